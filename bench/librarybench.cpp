// Opening a large library in the window, listing a large tree against find,
// and the peak resident set of thumbnailing the photos.

#include "bench/benchsupport.h"

#include "files/imagefiles.h"
#include "imagelist/dlgimagelist.h"
#include "imagelist/listiconfeeder.h"
#include "settings/settingkey.h"
#include "settings/settingsstore.h"

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QListView>
#include <QTest>

bool rowsHaveIcons(const QListView *list, int first, int last)
{
    for (int row = first; row <= last; ++row)
        if (!rowHasIcon(list, row))
            return false;
    return true;
}

// Prints: the time until every icon that the budget holds was made, the peak
// resident set (kB), the worst stall while thumbnails run (folder switches
// in mid-run included), the worst stall of opening the folder, the time the
// visible rows wait for their icons after a jump to the middle, and the
// bytes of icons held at the end.
int measureLibrary(const QString &root, const QString &libraryFolder, int count)
{
    SettingsStore::instance().setInt(DLG_IL_LIST_VIEW_MODE, 2);
    SettingsStore::instance().setInt(DLG_IL_ICON_SIZE, 2);
    const QString library = root + libraryFolder;
    const QString other = root + QStringLiteral("/library2");
    DlgImageList window;
    window.resize(1200, 800);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    QListView *list = listOf(&window);
    StallMeter stalls;
    const auto open = [&](const QString &folder) {
        stalls.mark();
        window.setImagePath(folder, QString());
    };

    QElapsedTimer timer;
    timer.start();
    open(library);
    if (!waitUntil([&] { return !window.isBusy(); }, 600000))
        return 1;
    const double allMs = double(timer.nsecsElapsed()) / 1e6;

    // Folder switches while the thumbnails run.
    for (int i = 0; i < 3; ++i) {
        open(other);
        QTest::qWait(300);
        open(library);
        QTest::qWait(300);
    }

    // A jump to the middle right after opening.
    open(library);
    QTest::qWait(50);
    const int middle = count / 2;
    // A tree that is still being listed has its middle row soon.
    if (!waitUntil([&] { return listRows(list) > middle + 4; }, 600000))
        return 1;
    timer.restart();
    list->scrollTo(list->model()->index(middle, 0), QAbstractItemView::PositionAtCenter);
    if (!waitUntil([&] { return rowsHaveIcons(list, middle - 4, middle + 4); }, 600000))
        return 1;
    const double jumpMs = double(timer.nsecsElapsed()) / 1e6;
    if (!waitUntil([&] { return !window.isBusy() && window.thumbnails().stoppingPipelines() == 0; }, 600000))
        return 1;

    const qint64 peak = peakResidentKb();
    if (peak < 0)
        return 1;
    out << allMs << ' ' << peak << ' ' << stalls.worstOther << ' ' << stalls.worstMarked << ' '
        << jumpMs << ' ' << window.thumbnails().bytesHeld() << Qt::endl;
    return 0;
}

int measureListing(const QString &root)
{
    const QString tree = root + QStringLiteral("/tree");
    qsizetype listed = 0;
    const double listing = medianMs(5, [&] {
        QStringList files;
        listDirectoryFiles(tree, &files, true);
        files.removeIf([](const QString &path) { return !isImageFile(path); });
        listed = files.size();
    });
    const double find = medianMs(5, [&] {
        runTool(QStringLiteral("find"), {tree, QStringLiteral("-type"), QStringLiteral("f")});
    });
    row(QStringLiteral("listing 100,000 files (%1 images) vs find").arg(listed), ms(listing),
        ms(find), ratio(listing / find), QStringLiteral("<= 3.0"));
    return 0;
}


int measurePeakRss(const QString &root)
{
    SettingsStore::instance().setInt(DLG_IL_LIST_VIEW_MODE, 1);
    SettingsStore::instance().setInt(DLG_IL_ICON_SIZE, 2);
    DlgImageList window;
    window.setImagePath(root + QStringLiteral("/photos"), QString());
    if (!waitUntil([&] { return !window.isBusy(); }, 600000))
        return 1;
    const qint64 peakKb = peakResidentKb();
    if (peakKb < 0)
        return 1;
    out << peakKb << Qt::endl;
    return 0;
}
