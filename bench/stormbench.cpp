// The list following storms of changes in the open 100,000-file tree: every
// file touched by another program, and every folder to be read again (as
// after the kernel's queue of changes overflowed) with a file gone from each.
// The window is 1200 x 800 on the offscreen platform, text only.

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

#include "bench/benchsupport.h"
#include "files/folderwatcher.h"
#include "files/imagefilelist.h"
#include "image/zoom.h"
#include "imagelist/dlgimagelist.h"
#include "settings/settingsstore.h"

#include <functional>
#include <memory>

namespace {

struct Storm
{
    double settled = -1; // from the storm's end to the list following it
    double worstStall = 0;
};

std::unique_ptr<DlgImageList> windowOn(const QString &tree)
{
    auto window = shownWindow(0, WITHIN_WH);
    if (!window)
        return nullptr;
    window->setImagePath(tree, QString());
    while (window->imageFileList().isListing())
        QTest::qWait(5);
    QTest::qWait(500);
    return window;
}

// Waits up to a minute for `done`, counting from now.
double waitFor(const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60000 && !done())
        QTest::qWait(1);
    return done() ? double(clock.nsecsElapsed()) / 1e6 : -1;
}

bool runInTree(const QString &tree, const QString &script)
{
    QProcess shell;
    shell.setWorkingDirectory(tree);
    shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), script});
    while (shell.state() != QProcess::NotRunning)
        QTest::qWait(1);
    return shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0;
}

// Every file of the tree touched: each listed row is written anew. Where the
// kernel's queue overflows, the folders are read again and the rows stand;
// the list has followed once no change has come for two seconds.
Storm touchEverything(const QString &tree)
{
    Storm storm;
    auto window = windowOn(tree);
    if (!window)
        return storm;
    ImageFileList &files = window->imageFileList();
    QElapsedTimer sinceTouch;
    double lastChange = 0;
    QObject::connect(&files, &ImageFileList::sig_changed, window.get(), [&](const ListChange &) {
        if (sinceTouch.isValid())
            lastChange = double(sinceTouch.nsecsElapsed()) / 1e6;
    });
    StallMeter stalls;
    if (!runInTree(tree, QStringLiteral("find . -type f ! -name done -exec touch {} +")))
        return storm;
    sinceTouch.start();
    if (waitFor([&] { return double(sinceTouch.nsecsElapsed()) / 1e6 > lastChange + 2000; }) < 0)
        return storm;
    storm.settled = lastChange;
    storm.worstStall = stalls.worstOther;
    return storm;
}

// A file gone from each folder, and every folder to be read again.
Storm readEveryFolderAgain(const QString &tree)
{
    Storm storm;
    auto window = windowOn(tree);
    if (!window)
        return storm;
    ImageFileList &files = window->imageFileList();
    const int before = files.count();
    StallMeter stalls;
    if (!runInTree(tree, QStringLiteral("find . -name f0.jpg -delete")))
        return storm;
    for (const QString &folder : files.folderWatcher().watchedFolders())
        Q_EMIT files.folderWatcher().sig_changed(folder, QString());
    storm.settled = waitFor([&] { return files.count() == before - 1000; });
    QTest::qWait(100);
    storm.worstStall = stalls.worstOther;
    runInTree(tree, QStringLiteral("find . -type d -name 'e*' -exec sh -c ': > \"$1/f0.jpg\"' _ {} \\;"));
    return storm;
}

} // namespace

int runStormCases(const QString &root)
{
    const QString tree = root + QStringLiteral("/tree");
    const Storm touched = touchEverything(tree);
    row(QStringLiteral("every file of the open 100,000-file tree touched: the list follows in"),
        touched.settled < 0 ? QStringLiteral("not within 60 s") : ms(touched.settled), QStringLiteral("-"),
        QStringLiteral("-"), QStringLiteral("<= 2000 ms"));
    row(QStringLiteral("the same: longest stall"), ms(touched.worstStall), QStringLiteral("-"), QStringLiteral("-"),
        QStringLiteral("<= 50 ms"));
    const Storm reread = readEveryFolderAgain(tree);
    row(QStringLiteral("a file deleted in each of 1,000 folders, every folder read again: the list follows in"),
        reread.settled < 0 ? QStringLiteral("not within 60 s") : ms(reread.settled), QStringLiteral("-"),
        QStringLiteral("-"), QStringLiteral("<= 2000 ms"));
    row(QStringLiteral("the same: longest stall"), ms(reread.worstStall), QStringLiteral("-"), QStringLiteral("-"),
        QStringLiteral("<= 50 ms"));
    return 0;
}
