// The browsing cases: how long a page turn takes with the neighbours made
// ahead and without, what a held paging key does, how long opening a large
// tree holds the window, and how quickly the list follows files copied in.
// The window is 1200 x 800 on the offscreen platform; stalls are the longest
// gaps of a 5 ms timer on the GUI thread.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QProcess>
#include <QTest>

#include "bench/benchsupport.h"
#include "image/zoom.h"
#include "imagelist/dlgimagelist.h"
#include "imagelist/listiconfeeder.h"
#include "imagelist/picturefeed.h"
#include "files/imagefilelist.h"
#include "files/imagefiles.h"
#include "view/scrollareadil.h"
#include "settings/settingsstore.h"

#include <algorithm>
#include <memory>
#include <tuple>

namespace {

// The pause before each turn, in which neighbours can be made ahead. The table text in
// runBrowsingCases spells out 400 ms, so the two have to change together.
constexpr int turnPaceMs = 400;
constexpr int turnCount = 25;
// At one press every 33 ms this makes about 60 presses. The table text says 2 s in words.
constexpr int holdMs = 2000;
constexpr int repeatMs = 33; // a usual key repeat rate: 30 a second
constexpr int copiedCount = 1000;

// Takes its own copy of the values, so sorting leaves the caller's order alone; there must be at
// least one. With 25 values, 0.5 picks index 12 and 0.9 picks index 22 (22.5 cut down). A fraction
// of 1 would give index 25 and is held to the last, 24.
double percentile(QList<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    return values.at(std::min<qsizetype>(qsizetype(fraction * double(values.size())), values.size() - 1));
}

void pressSpace(QWidget *view, bool repeat)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), repeat);
    // sendEvent returns once the event is handled, so a clock read around this call measures the
    // handling itself. It does not take ownership, which is why the event can live on the stack.
    QApplication::sendEvent(view, &press);
}

// What one series of page turns gave; the times are in milliseconds.
struct Turns
{
    double median = 0;
    double p90 = 0;
    double rowMedian = 0; // from the key to the row and status line moved
    // The largest amount seen just before a key press, not a continuous maximum.
    qint64 preparedBytes = 0;
};

// Space at a person's pace; each figure is from the key to the picture
// painted (a picture not made yet comes later, through the event loop).
Turns pageTurns(DlgImageList *window, bool ahead)
{
    auto *view = window->findChild<ScrollAreaDIL *>(QStringLiteral("ScrollAreaDIL"));
    auto *label = window->findChild<QLabel *>(QStringLiteral("label"));
    window->pictures().setPreparingAhead(ahead);
    // Each series starts on the first row, so series with different settings turn through the same
    // pictures.
    setCurrentRow(listOf(window), 0);
    Turns turns;
    QList<double> times;
    QList<double> rowTimes;
    for (int i = 0; i < turnCount; ++i) {
        QTest::qWait(turnPaceMs);
        // Read after the pause, when the feed has had the longest time to fill up.
        turns.preparedBytes = std::max(turns.preparedBytes, window->pictures().preparedBytes());
        // A pixmap's cache key changes when another one takes its place, which tells that a new
        // picture arrived without comparing pixels.
        const qint64 before = label->pixmap().cacheKey();
        QElapsedTimer timer;
        timer.start();
        pressSpace(view, false);
        // Taken as soon as the key is handled, whether or not the picture has come.
        rowTimes.append(double(timer.nsecsElapsed()) / 1e6);
        // Polls without sleeping, so the time is not rounded up to a timer's step. After 10 s the
        // turn is given up and goes into the figures with the time spent so far.
        while (label->pixmap().cacheKey() == before && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        // Paints now instead of at a later paint event, so that painting is part of the measured
        // time.
        label->repaint();
        times.append(double(timer.nsecsElapsed()) / 1e6);
    }
    turns.median = percentile(times, 0.5);
    turns.p90 = percentile(times, 0.9);
    turns.rowMedian = percentile(rowTimes, 0.5);
    return turns;
}

// What holding the key gave: the longest gap between ticks while it was down, how long pictures
// kept changing after its release, and how many rows it moved. Times are in milliseconds.
struct Hold
{
    double worstStall = 0;
    double afterRelease = 0;
    bool endsOnCurrent = false;
    int turns = 0;
};

// The key held: repeats are posted at the repeat rate, as the window system
// sends them, and queue up while the GUI thread is busy.
Hold holdSpace(DlgImageList *window)
{
    auto *view = window->findChild<ScrollAreaDIL *>(QStringLiteral("ScrollAreaDIL"));
    auto *label = window->findChild<QLabel *>(QStringLiteral("label"));
    window->pictures().setPreparingAhead(true);
    setCurrentRow(listOf(window), 0);
    // Lets the first picture and its neighbours settle, so that their work is not counted as a
    // stall of the held key.
    QTest::qWait(500);
    const int start = window->currentImageIndex();
    Hold hold;
    StallMeter stalls;
    QTimer repeat;
    int sent = 0;
    // The first press is sent as a fresh one and the later ones as auto-repeats, because sent is 0
    // only once. postEvent takes ownership, so each event is allocated anew.
    QObject::connect(&repeat, &QTimer::timeout, view, [&] {
        QCoreApplication::postEvent(view, new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier,
                                                        QStringLiteral(" "), sent++ > 0));
    });
    QElapsedTimer clock;
    clock.start();
    repeat.start(repeatMs);
    // Waiting here runs the event loop, which fires the repeat timer, delivers the posted keys and
    // lets the stall meter tick.
    while (clock.elapsed() < holdMs)
        QTest::qWait(5);
    // Presses already queued are still delivered afterwards; their effect is what the release
    // figure catches.
    repeat.stop();
    const double released = double(clock.nsecsElapsed()) / 1e6;
    // Read before the watch below, so that figure covers the held key alone.
    hold.worstStall = stalls.worstOther;
    // The view goes on while it changes pictures after the release.
    qint64 key = label->pixmap().cacheKey();
    // Starting from the release makes the result 0 when nothing changes any more. With a release
    // at 2003 ms and the last change at 2103 ms it is 100 ms.
    double lastChange = released;
    // Watches for a fixed 1.5 s, since a pause between two pictures does not prove that the view
    // has finished. A change later than that is missed.
    while (double(clock.nsecsElapsed()) / 1e6 < released + 1500) {
        QTest::qWait(2);
        if (label->pixmap().cacheKey() != key) {
            key = label->pixmap().cacheKey();
            lastChange = double(clock.nsecsElapsed()) / 1e6;
        }
    }
    hold.afterRelease = lastChange - released;
    // Counts rows moved, which need not equal the number of presses sent.
    hold.turns = window->currentImageIndex() - start;
    const QString current = window->imageFiles().value(window->currentImageIndex());
    QImage shown = label->pixmap().toImage();
    window->showCurrentImage(); // the picture as drawn for the current row
    hold.endsOnCurrent = !current.isEmpty() && label->pixmap().toImage() == shown;
    return hold;
}

// Medians over the runs of openTree, in milliseconds. While the runs are checked, a lastRow of -1
// marks a failure.
struct Opening
{
    double worstStall = 0;
    double firstPicture = 0;
    double lastRow = 0;
    // The time to walk and filter the same tree with plain calls and no window, as the yardstick
    // for lastRow.
    double synchronous = 0;
};

// Opens `tree` with a photo named that the walk lists last, in list mode
// `listMode`.
Opening openTree(const QString &tree, const QString &photo, int listMode)
{
    QStringList listing;
    listDirectoryFiles(tree, &listing, true);
    listing.removeIf([](const QString &path) { return !isImageFile(path); });
    // "~" comes after the ASCII letters and digits, which puts the file behind its neighbours in
    // the last folder. The tree must hold at least one image for constLast to be valid.
    const QString named = parentDirPath(listing.constLast()) + QStringLiteral("/~named.jpg");
    QFile::copy(photo, named);
    Opening opening;
    // Timed after the copy, so the named file is part of the walk. The listing left by the last
    // run is also what each window's list is checked against.
    opening.synchronous = medianMs(3, [&] {
        listDirectoryFiles(tree, &listing, true);
        listing.removeIf([](const QString &path) { return !isImageFile(path); });
    });
    QList<double> stalls;
    QList<double> firsts;
    QList<double> lasts;
    // A new window for each run, so that no run finds the list or picture of the one before.
    for (int run = 0; run < 3; ++run) {
        auto window = shownWindow(listMode, WITHIN_WH);
        if (!window)
            return opening;
        auto *label = window->findChild<QLabel *>(QStringLiteral("label"));
        StallMeter meter;
        QElapsedTimer clock;
        clock.start();
        window->setImagePath(tree, named);
        // How long the call itself kept the thread. No tick can arrive meanwhile, so it is
        // measured directly and joined with the meter's figure below.
        const double held = double(clock.nsecsElapsed()) / 1e6;
        // -1 stands for no picture yet; if one is there when the call returns, its time is the
        // call's own.
        double first = label->pixmap().isNull() ? -1 : held;
        // Goes on until both the walk and the first picture are done, or for 60 s at most. A walk
        // cut short is caught by the count check below.
        while ((window->imageFileList().isListing() || first < 0) && clock.elapsed() < 60000) {
            QTest::qWait(1);
            if (first < 0 && !label->pixmap().isNull())
                first = double(clock.nsecsElapsed()) / 1e6;
        }
        lasts.append(double(clock.nsecsElapsed()) / 1e6);
        firsts.append(first);
        // Leaves time for the tick that ends a stall at the very end of the listing; without it
        // that gap would be missed.
        QTest::qWait(50);
        stalls.append(std::max(held, meter.worstOther));
        // The timings count only if the file list, the visible rows and the current file agree
        // with the plain walk. One bad run discards them all, and the caller gets an Opening full
        // of zeros.
        if (window->imageFiles().size() != listing.size()
            || listRows(listOf(window.get())) != listing.size()
            || window->imageFiles().value(window->currentImageIndex()) != named)
            opening.lastRow = -1;
    }
    // Done before the verdict, so that a failed check also leaves the tree without the extra file.
    QFile::remove(named);
    if (opening.lastRow < 0)
        return Opening();
    opening.worstStall = percentile(stalls, 0.5);
    opening.firstPicture = percentile(firsts, 0.5);
    opening.lastRow = percentile(lasts, 0.5);
    return opening;
}

struct Following
{
    // Milliseconds from the end of the copy to the complete list; -1 when that did not happen
    // within 5 s or no window could be shown.
    double delay = -1;
    double worstStall = 0;
};

// 1,000 files copied into the open 20,000-image folder by another program.
Following copyInto(const QString &library, const QString &source)
{
    Following following;
    auto window = shownWindow(0, WITHIN_WH);
    if (!window)
        return following;
    window->setImagePath(library, QString());
    // The count taken next is the base for the expected total, so the first listing has to be
    // complete.
    while (window->imageFileList().isListing())
        QTest::qWait(5);
    const int before = int(window->imageFiles().size());
    const QStringList names = QDir(source).entryList(QDir::Files, QDir::Name);
    QStringList copies;
    for (const QString &name : names)
        copies.append(source + QLatin1Char('/') + name);
    StallMeter stalls;
    QProcess copy;
    // cp takes all the sources first and the target folder last. As a separate process it changes
    // the folder without the window being told by its own code.
    copy.start(QStringLiteral("cp"), copies + QStringList{library});
    // The event loop keeps running during the copy, so the window can follow along and its stalls
    // are measured.
    while (copy.state() != QProcess::NotRunning)
        QTest::qWait(1);
    // Starts when the copy has ended, so a list that kept up all along gives a delay near 0.
    QElapsedTimer clock;
    clock.start();
    QListView *list = listOf(window.get());
    // Both the file list and the rows of the view have to reach the new total: 20,000 files and
    // 1,000 copies make 21,000.
    while (clock.elapsed() < 5000 && (window->imageFiles().size() != before + names.size()
                                      || listRows(list) != before + names.size()))
        QTest::qWait(1);
    if (window->imageFiles().size() == before + names.size())
        following.delay = double(clock.nsecsElapsed()) / 1e6;
    QTest::qWait(50);
    following.worstStall = stalls.worstOther;
    // Takes the copies out again, so the next run starts from the same library.
    for (const QString &name : names)
        QFile::remove(library + QLatin1Char('/') + name);
    return following;
}

} // namespace

// Returns 1 when the first window cannot be shown and 0 otherwise. The targets are printed beside
// the figures and do not affect the result.
int runBrowsingCases(const QString &root)
{
    const QString photos = root + QStringLiteral("/photos");
    const QString library = root + QStringLiteral("/library");
    const QString copies = root + QStringLiteral("/copy1000");
    // The folder is made once and reused by later runs. Its files are numbered with four digits,
    // so index 7 becomes copied0007.jpg, and there are fewer than 1,000 if library2 holds fewer.
    if (!QDir(copies).exists()) {
        QDir().mkpath(copies);
        const QStringList names = QDir(root + QStringLiteral("/library2")).entryList(QDir::Files, QDir::Name);
        for (int i = 0; i < copiedCount && i < names.size(); ++i)
            QFile::copy(root + QStringLiteral("/library2/") + names.at(i),
                        copies + QStringLiteral("/copied%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
    }

    auto window = shownWindow(0, WITHIN_WH);
    if (!window)
        return 1;
    window->setImagePath(photos, QString());
    const Turns cold = pageTurns(window.get(), false);
    const Turns ahead = pageTurns(window.get(), true);
    // The ratio is the time made ahead divided by the time not made ahead, so 4 ms against 80 ms
    // prints 0.05 and smaller is better.
    row(QStringLiteral("page turn every 400 ms, 12-megapixel photos, withinWxH, made ahead vs not: median"),
        ms(ahead.median), ms(cold.median), ratio(ahead.median / cold.median), QStringLiteral("<= 5 ms"));
    row(QStringLiteral("the same: 90th percentile"), ms(ahead.p90), ms(cold.p90), ratio(ahead.p90 / cold.p90),
        QStringLiteral("<= 10 ms"));
    row(QStringLiteral("the same, not made ahead: the row and the status line moved, median"), ms(cold.rowMedian),
        QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("<= 50 ms"));
    // The info panel reads the file's metadata with the picture, ahead too.
    QTest::keyClick(listOf(window.get()), Qt::Key_I);
    const Turns withInfo = pageTurns(window.get(), true);
    // The second press closes the panel again, so the held-key case below runs without it.
    QTest::keyClick(listOf(window.get()), Qt::Key_I);
    row(QStringLiteral("the same, made ahead, with the info panel open vs closed: median"), ms(withInfo.median),
        ms(ahead.median), QStringLiteral("%1 ms").arg(withInfo.median - ahead.median, 0, 'f', 1),
        QStringLiteral("<= +2 ms"));
    // Three pictures of 1200 x 800 at 4 bytes a pixel would be 11,520,000 bytes, printed as 11.0
    // MB.
    row(QStringLiteral("the same: pictures held ahead, at most"),
        QStringLiteral("%1 MB").arg(double(ahead.preparedBytes) / (1024 * 1024), 0, 'f', 1),
        QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("3 pictures"));

    const Hold hold = holdSpace(window.get());
    row(QStringLiteral("Space held 2 s (%1 turns): longest stall").arg(hold.turns), ms(hold.worstStall),
        QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("<= 100 ms"));
    // The ratio column carries words here: whether the view came to rest on the current row.
    row(QStringLiteral("Space held 2 s: the view changes after the release for"), ms(hold.afterRelease),
        QStringLiteral("-"), hold.endsOnCurrent ? QStringLiteral("ends on the current row") : QStringLiteral("NOT on the current row"),
        QStringLiteral("<= 150 ms"));
    // Destroyed before the next cases, so that its timers and pending work do not share the GUI
    // thread with the windows being timed.
    window.reset();

    const QString tree = root + QStringLiteral("/tree");
    // The last value is the list mode given to the window: 0 for text only, 2 for icon and text.
    // The large tree is opened in both, which shows what the icons cost.
    for (const auto &[name, folder, mode] : {std::tuple{QStringLiteral("20,000 images in one folder (text only)"), library, 0},
                                             std::tuple{QStringLiteral("100,000 files in 1,000 folders (text only)"), tree, 0},
                                             std::tuple{QStringLiteral("100,000 files in 1,000 folders (icon & text)"), tree, 2}}) {
        const Opening opening = openTree(folder, photos + QStringLiteral("/photo000.jpg"), mode);
        row(QStringLiteral("opening %1: longest hold of the GUI thread").arg(name),
            ms(opening.worstStall), QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("<= 50 ms"));
        row(QStringLiteral("the same: the named file drawn"), ms(opening.firstPicture), QStringLiteral("-"),
            QStringLiteral("-"), QStringLiteral("<= 100 ms"));
        // Listing in the window against the plain walk: 300 ms against 200 ms prints 1.50.
        row(QStringLiteral("the same: the last row vs listing the tree synchronously"), ms(opening.lastRow),
            ms(opening.synchronous), ratio(opening.lastRow / opening.synchronous), QStringLiteral("-"));
    }

    const Following following = copyInto(library, copies);
    row(QStringLiteral("1,000 JPEGs copied into the open 20,000: list right after the copy ended"),
        following.delay < 0 ? QStringLiteral("not within 5 s") : ms(following.delay), QStringLiteral("-"),
        QStringLiteral("-"), QStringLiteral("<= 1000 ms"));
    row(QStringLiteral("the same: longest stall while copying"), ms(following.worstStall), QStringLiteral("-"),
        QStringLiteral("-"), QStringLiteral("<= 50 ms"));
    return 0;
}
