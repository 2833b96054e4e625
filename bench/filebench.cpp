// Moving 1,000 photos out of the open folder with "Move to Folder...", within
// one file system and from a tmpfs to the disk, against mv (and cp -p then
// rm) of the same files; and the window's longest stall meanwhile. Then the
// same photos moved into a folder within the open tree and back with Ctrl+Z:
// the longest stall each way.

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

#include <functional>
#include <memory>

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

QAction *actionNamed(const QWidget *window, const QString &text)
{
    for (QAction *action : window->findChildren<QAction *>())
        if (action->text() == text)
            return action;
    return nullptr;
}

// "Move to Folder..." answered with `target` as soon as its dialog shows;
// `timer` starts then.
void answerWith(QTimer *answer, const QString &target, QElapsedTimer *timer)
{
    QObject::connect(answer, &QTimer::timeout, [answer, target, timer] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        auto *folders = dialog ? dialog->findChild<QListWidget *>(QStringLiteral("folderList")) : nullptr;
        if (!folders)
            return;
        answer->stop();
        auto *item = new QListWidgetItem(target, folders);
        item->setData(Qt::UserRole, target);
        folders->setCurrentItem(item);
        timer->start();
        dialog->accept();
    });
    answer->start(5);
}

// The folder opened in a window and every row selected.
std::unique_ptr<DlgImageList> openedAndSelected(const QString &from)
{
    auto window = shownWindow(0, WITHIN_WH);
    if (!window)
        return nullptr;
    window->setImagePath(from, QString());
    if (!waitUntil([&] { return !window->isBusy() && !window->imageFileList().isListing(); }, 600000))
        return nullptr;
    listOf(window.get())->selectAll();
    return window;
}

// Every row selected, "Move to Folder..." answered with `target`: until
// `moved` says the files are there, and, with `undone`, Ctrl+Z until it says
// they are back.
Move moveInWindow(const QString &from, const QString &target, const std::function<bool(DlgImageList &)> &moved,
                  const std::function<bool(DlgImageList &)> &undone = {}, Move *back = nullptr)
{
    Move move;
    auto window = openedAndSelected(from);
    QAction *moveTo = window ? actionNamed(window.get(), QStringLiteral("Move to Folder...")) : nullptr;
    QAction *undo = window ? actionNamed(window.get(), QStringLiteral("Undo")) : nullptr;
    if (!moveTo || !undo)
        return move;
    QTimer answer;
    QElapsedTimer timer;
    answerWith(&answer, target, &timer);
    StallMeter stalls;
    moveTo->trigger();
    if (!waitUntil([&] { return moved(*window); }, 600000))
        return move;
    move.ms = double(timer.nsecsElapsed()) / 1e6;
    move.worstStall = stalls.worstOther;
    if (!undone || !waitUntil([&] { return undo->isEnabled(); }, 600000))
        return move;
    stalls.reset();
    timer.start();
    undo->trigger();
    if (waitUntil([&] { return undone(*window); }, 600000)) {
        back->ms = double(timer.nsecsElapsed()) / 1e6;
        back->worstStall = stalls.worstOther;
    }
    return move;
}

// How many of the list's rows lie in `folder` itself.
int rowsIn(DlgImageList &window, const QString &folder)
{
    int count = 0;
    for (const QString &path : window.imageFileList().paths())
        count += parentDirPath(path) == folder;
    return count;
}

// The photos moved into a folder within the open tree, and back.
int runMoveWithinTree(const QString &library, const QString &root)
{
    QTemporaryDir disk(root + QStringLiteral("/moves-XXXXXX"));
    const QString from = disk.filePath(QStringLiteral("from"));
    const QString sub = from + QStringLiteral("/sub");
    if (!fill(library, from) || !QDir().mkpath(sub))
        return 1;
    ::sync();
    Move back;
    const Move there = moveInWindow(
        from, sub, [&](DlgImageList &window) { return rowsIn(window, sub) == movedCount; },
        [&](DlgImageList &window) { return rowsIn(window, from) == movedCount; }, &back);
    row(QStringLiteral("1,000 photos moved into a folder within the open tree: longest hold of the GUI thread"),
        there.ms < 0 ? QStringLiteral("failed") : ms(there.worstStall), QStringLiteral("-"), QStringLiteral("-"),
        QStringLiteral("<= 50 ms"));
    row(QStringLiteral("the same moved back with Ctrl+Z: longest hold of the GUI thread"),
        back.ms < 0 ? QStringLiteral("failed") : ms(back.worstStall), QStringLiteral("-"), QStringLiteral("-"),
        QStringLiteral("<= 50 ms"));
    return 0;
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
        const Move ours = moveInWindow(move.from, target, [&](DlgImageList &window) {
            return window.imageFileList().count() == 0 && QDir(target).entryList(QDir::Files).size() >= movedCount;
        });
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
    return runMoveWithinTree(library, root);
}
