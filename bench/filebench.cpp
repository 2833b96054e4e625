// Moving 1,000 photos out of the open folder with "Move to Folder...", within
// one file system and from a tmpfs to the disk, against mv (and cp -p then
// rm) of the same files; and the window's longest stall meanwhile.

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "bench/benchsupport.h"
#include "files/imagefilelist.h"
#include "image/zoom.h"
#include "imagelist/dlgimagelist.h"

#include <unistd.h>

namespace {

constexpr int movedCount = 1000;

// The 1,000 photos into `folder`, made anew.
bool fill(const QString &library, const QString &folder)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QStringList names = QDir(library).entryList(QDir::Files, QDir::Name);
    for (int i = 0; i < movedCount && i < names.size(); ++i)
        if (!QFile::copy(pathIn(library, names.at(i)), folder + QStringLiteral("/moved%1.jpg").arg(i, 4, 10, QLatin1Char('0'))))
            return false;
    return true;
}

struct Move
{
    double ms = -1;
    double worstStall = 0;
};

// The folder opened, every row selected, "Move to Folder..." answered with
// `target`: until the last file is there.
Move moveInWindow(const QString &from, const QString &target)
{
    Move move;
    auto window = shownWindow(0, WITHIN_WH);
    if (!window)
        return move;
    window->setImagePath(from, QString());
    if (!waitUntil([&] { return !window->isBusy() && !window->imageFileList().isListing(); }, 600000))
        return move;
    listOf(window.get())->selectAll();
    QAction *moveTo = nullptr;
    for (QAction *action : window->findChildren<QAction *>())
        if (action->text() == QLatin1String("Move to Folder..."))
            moveTo = action;
    if (!moveTo)
        return move;
    QTimer answer;
    QElapsedTimer timer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        auto *folders = dialog ? dialog->findChild<QListWidget *>(QStringLiteral("folderList")) : nullptr;
        if (!folders)
            return;
        answer.stop();
        auto *item = new QListWidgetItem(target, folders);
        item->setData(Qt::UserRole, target);
        folders->setCurrentItem(item);
        timer.start();
        dialog->accept();
    });
    answer.start(5);
    StallMeter stalls;
    moveTo->trigger();
    if (!waitUntil([&] { return window->imageFileList().count() == 0 && QDir(target).entryList(QDir::Files).size() >= movedCount; },
                         600000))
        return move;
    move.ms = double(timer.nsecsElapsed()) / 1e6;
    move.worstStall = stalls.worstOther;
    return move;
}

} // namespace

int runFileCases(const QString &root)
{
    const QString library = root + QStringLiteral("/library2");
    QTemporaryDir disk(root + QStringLiteral("/moves-XXXXXX"));
    QTemporaryDir memory(QStringLiteral("/dev/shm/tembrisk-bench-XXXXXX"));
    const struct
    {
        QString what;
        QString from;
        QString reference; // the shell command moving the same files
    } cases[] = {
        {QStringLiteral("within one file system"), disk.filePath(QStringLiteral("from")), QStringLiteral("mv \"$0\"/* \"$1\"/")},
        {QStringLiteral("from a tmpfs to the disk"), memory.filePath(QStringLiteral("from")),
         QStringLiteral("cp -p \"$0\"/* \"$1\"/ && rm \"$0\"/*")},
    };
    for (const auto &move : cases) {
        const QString target = disk.filePath(QStringLiteral("to"));
        // Neither side pays for writes made before it (the fixtures, the
        // other side's files): they are on the disk before each starts.
        const auto fresh = [&] {
            const bool filled = fill(library, move.from) && QDir(target).removeRecursively() && QDir().mkpath(target);
            ::sync();
            return filled;
        };
        if (!memory.isValid() || !fresh())
            return 1;
        const Move ours = moveInWindow(move.from, target);
        if (!fresh())
            return 1;
        QElapsedTimer timer;
        timer.start();
        const bool moved = runTool(QStringLiteral("sh"), {QStringLiteral("-c"), move.reference, move.from, target});
        const double theirs = double(timer.nsecsElapsed()) / 1e6;
        row(QStringLiteral("1,000 photos moved to a folder %1 vs %2").arg(move.what, move.reference.section(QLatin1Char(' '), 0, 0) == QLatin1String("mv") ? QStringLiteral("mv") : QStringLiteral("cp -p, then rm")),
            ours.ms < 0 ? QStringLiteral("failed") : ms(ours.ms), moved ? ms(theirs) : QStringLiteral("failed"),
            ratio(ours.ms / theirs), move.reference.startsWith(QLatin1String("mv")) ? QStringLiteral("<= 2.0") : QStringLiteral("<= 1.5"));
        row(QStringLiteral("the same: longest hold of the GUI thread"), ms(ours.worstStall), QStringLiteral("-"),
            QStringLiteral("-"), QStringLiteral("<= 50 ms"));
    }
    return 0;
}
