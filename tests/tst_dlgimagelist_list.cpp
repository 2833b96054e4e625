#include <QScrollBar>
#include <QWheelEvent>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QAction>
#include <QDeadlineTimer>
#include <QSignalSpy>

#include "imagelist/gridcelldelegate.h"
#include "imagelist/imagelistmodel.h"
#include "imagelist/listiconfeeder.h"
#include "thumbs/threadimglisticon.h"
#include "thumbs/iconbudget.h"
#include "windowfixture.h"

#include <QThread>

#include <algorithm>
#include <vector>

namespace {

// The list's parts without the window: the file list of a folder, the model
// over it, a list view in the icon mode and the feeder of its icons.
struct IconRig
{
    explicit IconRig(const QString &folder, int edge)
    {
        files.open(folder, QString());
        model.setIconSource([this](const QString &path) { return feeder.icon(path); });
        QObject::connect(&feeder, &ListIconFeeder::sig_iconChanged, &model, &ImageListModel::iconChanged);
        view.setModel(&model);
        view.setItemDelegate(new GridCellDelegate(&view));
        view.setViewMode(QListView::IconMode);
        view.setUniformItemSizes(true);
        view.setIconSize(QSize(edge, edge + 20));
        view.setGridSize(QSize(edge + 6, edge + 26));
        model.reload();
    }
    ImageFileList files{nullptr, TestSupport::listingWaitMs};
    QListView view;
    ImageListModel model{&files};
    ListIconFeeder feeder{&view, &files, nullptr, SettingsStore::instance(), nullptr};
};

} // namespace

// The window's list in its three view modes, and the thumbnails filling it.
class TestDlgImageListList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { configureImageReading(); }
    void init();

    void rowsAndSizesPerMode_data();
    void rowsAndSizesPerMode();
    void textModeRestoresDefaults();
    void iconSizeInTextModeDoesNotRebuild();
    void iconsLandOnTheirRows();
    void iconAfterResortFollowsPath();
    void staleIconsAreDropped();
    void switchingModesMidRun();
    void openingAnotherFolderMidRun();
    void closingMidRun();
    void switchingDoesNotWaitForDecodes_data();
    void switchingDoesNotWaitForDecodes();
    void visibleRowsGetIconsFirst();
    void budgetDropsFarthest_data();
    void budgetDropsFarthest();
    void budgetDropsAndRestoresIcons();
    void emptyFolderStartsNoPipeline();
    void rowsWithoutIconsFillTheirCells_data();
    void rowsWithoutIconsFillTheirCells();
    void shrinkingRowIsRepainted();
    void resizeKeepsTheListsPlace_data();
    void resizeKeepsTheListsPlace();
    void wheelScrollsRowsInEveryWay();
    void selectionOfSeveralRows();
    void currentIconFramed();
    void rowsComingBeforeKeepThePlace_data();
    void rowsComingBeforeKeepThePlace();

private:
    // Waits until the window's pipeline has ended and been deleted.
    static bool pipelineDone(DlgImageList *w)
    {
        return QTest::qWaitFor([w] { return !w->thumbnails().pipeline(); }, 15000);
    }
    QStringList makeFolder(int count, QSize size = QSize(40, 30));

    std::unique_ptr<QTemporaryDir> dir;
};

void TestDlgImageListList::init()
{
    TestSupport::failOnUnexpectedWarnings();
    TestSupport::resetSettings();
    dir = std::make_unique<QTemporaryDir>();
}

// `count` copies of one image in the folder "sub", named in list order.
QStringList TestDlgImageListList::makeFolder(int count, QSize size)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names.append(QStringLiteral("sub/p%1.png").arg(i, 3, 10, QLatin1Char('0')));
    TestSupport::makeImages(dir->path(), names.mid(0, 1), size);
    for (const QString &name : names.mid(1))
        QFile::copy(dir->filePath(names.first()), dir->filePath(name));
    return names;
}

void TestDlgImageListList::rowsAndSizesPerMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("sizeIndex");
    QTest::addColumn<QSize>("icon");
    QTest::addColumn<QSize>("grid");
    QTest::addColumn<bool>("texts");
    QTest::newRow("icon only 32") << 1 << 0 << QSize(32, 32) << QSize(38, 38) << false;
    QTest::newRow("icon only 128") << 1 << 2 << QSize(128, 128) << QSize(134, 134) << false;
    QTest::newRow("icon & text 32") << 2 << 0 << QSize(32, 52) << QSize(38, 58) << true;
    QTest::newRow("icon & text 64") << 2 << 1 << QSize(64, 84) << QSize(70, 90) << true;
}

void TestDlgImageListList::rowsAndSizesPerMode()
{
    QFETCH(int, mode);
    QFETCH(int, sizeIndex);
    QFETCH(QSize, icon);
    QFETCH(QSize, grid);
    QFETCH(bool, texts);
    const QStringList names = makeFolder(3);
    auto w = std::make_unique<DlgImageList>(nullptr, SettingsStore::instance(), TestSupport::listingWaitMs);
    WindowParts p(w.get());
    w->setImagePath(dir->path(), QString());
    QCOMPARE(p.text(1), names.at(1));
    QCOMPARE(p.list->viewMode(), QListView::ListMode);

    p.cmbIconSize->setCurrentIndex(sizeIndex);
    p.cmbList->setCurrentIndex(mode);
    QVERIFY(p.cmbIconSize->isEnabled());
    QCOMPARE(p.list->viewMode(), QListView::IconMode);
    QCOMPARE(p.list->iconSize(), icon);
    QCOMPARE(p.list->gridSize(), grid);
    QCOMPARE(p.list->movement(), QListView::Static);
    QCOMPARE(p.rows(), 3);
    // Under an icon, the file's name alone: the folder is in the tool tip.
    QCOMPARE(p.text(2), texts ? QStringLiteral("p002.png") : QString());
    QCOMPARE(p.currentRow(), 0);
    QVERIFY(pipelineDone(w.get()));
    QCOMPARE(p.rowsWithIcon(), 3);
}

void TestDlgImageListList::textModeRestoresDefaults()
{
    makeFolder(20);
    auto w = std::make_unique<DlgImageList>(nullptr, SettingsStore::instance(), TestSupport::listingWaitMs);
    WindowParts p(w.get());
    const QSize icon0 = p.list->iconSize();
    const QSize grid0 = p.list->gridSize();
    w->setImagePath(dir->path(), QString());
    p.cmbList->setCurrentIndex(1);
    // Hold the icons in flight: without running the event loop, wait until
    // the pipeline has ended. Every icon it made now waits in the window's
    // event queue, and the switch to text comes before any is delivered.
    QDeadlineTimer deadline(20000);
    while (!w->thumbnails().pipeline()->isFinished() && !deadline.hasExpired())
        QThread::msleep(5);
    QVERIFY(w->thumbnails().pipeline()->isFinished());
    p.cmbList->setCurrentIndex(0);
    QVERIFY(!p.cmbIconSize->isEnabled());
    QVERIFY(!w->thumbnails().pipeline()); // switching to text stops the thumbnails
    QCOMPARE(p.list->iconSize(), icon0);
    QCOMPARE(p.list->gridSize(), grid0);
    QCOMPARE(p.list->spacing(), 1);
    QCOMPARE(p.list->viewMode(), QListView::ListMode);
    QCoreApplication::processEvents();
    QCOMPARE(p.rowsWithIcon(), 0); // the queued icons found no text row
}

void TestDlgImageListList::iconSizeInTextModeDoesNotRebuild()
{
    makeFolder(2);
    auto w = std::make_unique<DlgImageList>(nullptr, SettingsStore::instance(), TestSupport::listingWaitMs);
    WindowParts p(w.get());
    w->setImagePath(dir->path(), QString());
    const QSignalSpy rebuilt(p.list->model(), &QAbstractItemModel::modelReset);
    p.cmbIconSize->setCurrentIndex(2);
    QCOMPARE(rebuilt.count(), 0);
    QVERIFY(!w->thumbnails().pipeline());
    p.cmbList->setCurrentIndex(1); // the stored size applies now
    QCOMPARE(p.list->iconSize(), QSize(128, 128));
}

void TestDlgImageListList::iconsLandOnTheirRows()
{
    TestSupport::makeImages(dir->path(), {"a_wide.png"}, QSize(80, 20));
    TestSupport::makeImages(dir->path(), {"b_tall.png"}, QSize(20, 80));
    QFile bad(dir->filePath(QStringLiteral("c_bad.png")));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("nothing");
    bad.close();
    auto w = std::make_unique<DlgImageList>(nullptr, SettingsStore::instance(), TestSupport::listingWaitMs);
    WindowParts p(w.get());
    p.cmbList->setCurrentIndex(2);
    w->setImagePath(dir->path(), QString());
    QVERIFY(pipelineDone(w.get()));
    QCOMPARE(p.icon(0).availableSizes().value(0), QSize(32, 8));
    QCOMPARE(p.icon(1).availableSizes().value(0), QSize(8, 32));
    QVERIFY(p.icon(2).isNull());
}

void TestDlgImageListList::iconAfterResortFollowsPath()
{
    TestSupport::makeImages(dir->path(), {"x10.png"}, QSize(80, 20));
    TestSupport::makeImages(dir->path(), {"x9.png"}, QSize(20, 80));
    auto w = std::make_unique<DlgImageList>(nullptr, SettingsStore::instance(), TestSupport::listingWaitMs);
    WindowParts p(w.get());
    p.cmbList->setCurrentIndex(1);
    w->setImagePath(dir->path(), QString());
    QAction *sortNumber = TestSupport::findAction(w.get(), QStringLiteral("Sort Number"));
    QVERIFY(sortNumber);
    sortNumber->trigger();
    QVERIFY(pipelineDone(w.get()));
    QCOMPARE(w->imageFiles().first(), dir->filePath(QStringLiteral("x9.png")));
    QCOMPARE(p.icon(0).availableSizes().value(0), QSize(8, 32));
    QCOMPARE(p.icon(1).availableSizes().value(0), QSize(32, 8));
    // Sorted again with every icon made: none is made again.
    const int placed = w->thumbnails().iconsPlaced();
    TestSupport::findAction(w.get(), QStringLiteral("Sort Natural"))->trigger();
    QVERIFY(pipelineDone(w.get()));
    QCOMPARE(w->imageFiles().first(), dir->filePath(QStringLiteral("x9.png")));
    QCOMPARE(TestSupport::findAction(w.get(), QStringLiteral("Reverse Order"))->isChecked(), false);
    TestSupport::findAction(w.get(), QStringLiteral("Reverse Order"))->trigger();
    QVERIFY(pipelineDone(w.get()));
    QCOMPARE(w->imageFiles().first(), dir->filePath(QStringLiteral("x10.png")));
    QCOMPARE(p.icon(0).availableSizes().value(0), QSize(32, 8));
    QCOMPARE(w->thumbnails().iconsPlaced(), placed);
}

// Icons a stopped pipeline has queued land nowhere, and icons of paths
// that are not listed change no row.
void TestDlgImageListList::staleIconsAreDropped()
{
    makeFolder(4);
    IconRig rig(dir->filePath(QStringLiteral("sub")), 32);
    rig.feeder.reset(32);
    // Nothing is delivered while the GUI thread waits: every icon, and the
    // pipeline's end, wait in its queue.
    const ThreadImgListIcon *pipeline = rig.feeder.pipeline();
    QDeadlineTimer hang(60000);
    while (!pipeline->isFinished() && !hang.hasExpired())
        QThread::msleep(5);
    QVERIFY(pipeline->isFinished());
    rig.feeder.stop();
    QCoreApplication::processEvents();
    QCOMPARE(rig.feeder.iconsPlaced(), 0);

    QPixmap pixmap(4, 4);
    pixmap.fill(Qt::red);
    rig.feeder.placeIcon(dir->filePath(QStringLiteral("gone.png")), QIcon(pixmap));
    rig.feeder.placeIcon(QString(), QIcon(pixmap));
    QCOMPARE(rig.feeder.iconsPlaced(), 0);
    rig.feeder.placeIcon(rig.files.paths().at(1), QIcon(pixmap));
    QVERIFY(!qvariant_cast<QIcon>(rig.model.index(1).data(Qt::DecorationRole)).isNull());

    const int placed = rig.feeder.iconsPlaced();
    rig.feeder.reset(32); // a running pipeline's icons do land
    QTRY_COMPARE_WITH_TIMEOUT(rig.feeder.iconsPlaced(), placed + 4, 60000);
}

void TestDlgImageListList::switchingModesMidRun()
{
    makeFolder(60, QSize(600, 400));
    auto w = std::make_unique<DlgImageList>(nullptr, SettingsStore::instance(), TestSupport::listingWaitMs);
    WindowParts p(w.get());
    p.cmbList->setCurrentIndex(1);
    w->setImagePath(dir->path(), QString());
    QVERIFY(w->thumbnails().pipeline());
    p.cmbList->setCurrentIndex(2);
    p.cmbIconSize->setCurrentIndex(1);
    QVERIFY(pipelineDone(w.get()));
    QCOMPARE(p.list->iconSize(), QSize(64, 84));
    QCOMPARE(p.rowsWithIcon(), 60);
    QCOMPARE(p.icon(59).availableSizes().value(0), QSize(64, 42));
}

void TestDlgImageListList::openingAnotherFolderMidRun()
{
    makeFolder(40, QSize(600, 400));
    const QString other = dir->filePath(QStringLiteral("other"));
    TestSupport::makeImages(other, {"a.png", "b.png"}, QSize(10, 10));
    auto w = std::make_unique<DlgImageList>(nullptr, SettingsStore::instance(), TestSupport::listingWaitMs);
    WindowParts p(w.get());
    p.cmbList->setCurrentIndex(1);
    w->setImagePath(dir->filePath(QStringLiteral("sub")), QString());
    w->setImagePath(other, QString());
    QVERIFY(pipelineDone(w.get()));
    QTest::qWait(50); // late icons of the first folder find no row
    QCOMPARE(p.rows(), 2);
    QCOMPARE(p.rowsWithIcon(), 2);
}

void TestDlgImageListList::closingMidRun()
{
    makeFolder(20, QSize(3000, 3000)); // seconds of work, if nothing stopped it
    auto w = std::make_unique<DlgImageList>(nullptr, SettingsStore::instance(), TestSupport::listingWaitMs);
    WindowParts(w.get()).cmbList->setCurrentIndex(1);
    w->setImagePath(dir->filePath(QStringLiteral("sub")), QString());
    QVERIFY(w->thumbnails().pipeline());
    QTRY_VERIFY(TestSupport::pipelineThreadCount() > 0);
    w.reset(); // stops and deletes the pipeline first
    // No thread of the pipeline outlives the window (wait() returns a moment
    // before the system thread leaves /proc).
    QTRY_COMPARE_WITH_TIMEOUT(TestSupport::pipelineThreadCount(), 0, 1000);
}

void TestDlgImageListList::switchingDoesNotWaitForDecodes_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("another folder") << "folder";
    QTest::newRow("another mode") << "mode";
    QTest::newRow("another size") << "size";
    QTest::newRow("a sort") << "sort";
}

// Every worker is busy with a large image when the list changes: the change
// must not wait for those decodes. They finish in the background, their icons
// are dropped, and the stopped pipeline is deleted when it ends.
void TestDlgImageListList::switchingDoesNotWaitForDecodes()
{
    QFETCH(QString, change);
    const QStringList big = makeFolder(8, QSize(5000, 5000));
    // The shown image, drawn again by some of the changes, is a small one.
    TestSupport::makeImage(dir->filePath(big.first()), 40, 30);
    const QString other = dir->filePath(QStringLiteral("other"));
    TestSupport::makeImages(other, {"a.png", "b.png"}, QSize(10, 10));
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!loadImageFile(dir->filePath(big.last())).isNull());
    const qint64 oneDecode = timer.elapsed();

    auto w = std::make_unique<DlgImageList>(nullptr, SettingsStore::instance(), TestSupport::listingWaitMs);
    WindowParts p(w.get());
    p.cmbList->setCurrentIndex(1);
    w->setImagePath(dir->filePath(QStringLiteral("sub")), QString());
    // A worker for each large image (the small one's ends at once).
    QTRY_VERIFY(TestSupport::pipelineThreadCount() >= std::min(QThread::idealThreadCount(), int(big.size()) - 1));
    QTest::qWait(int(oneDecode / 4)); // the workers are well into their images

    if (change == QLatin1String("folder"))
        w->setImagePath(other, QString());
    else if (change == QLatin1String("mode"))
        p.cmbList->setCurrentIndex(2);
    else if (change == QLatin1String("size"))
        p.cmbIconSize->setCurrentIndex(2);
    else
        TestSupport::findAction(w.get(), QStringLiteral("Sort Number"))->trigger();
    // The pipeline stopped is still finishing its images: the change did
    // not wait for it.
    QCOMPARE(w->thumbnails().stoppingPipelines(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(w->thumbnails().stoppingPipelines(), 0, 30000);
    if (change == QLatin1String("folder")) {
        QVERIFY(pipelineDone(w.get()));
        QCOMPARE(p.rowsWithIcon(), 2);
    }
}

// Jumping far down a long list: the rows shown get their icons long before
// the pipeline reaches them in list order. The order icons arrive in is
// compared, not how many a poll finds, and with a margin no speed reaches:
// before the jump takes effect the workers go down from the top, which
// would have to reach half way for a row in view to come after row 400.
void TestDlgImageListList::visibleRowsGetIconsFirst()
{
    makeFolder(1000, QSize(800, 600));
    auto w = std::make_unique<DlgImageList>(nullptr, SettingsStore::instance(), TestSupport::listingWaitMs);
    WindowParts p(w.get());
    w->resize(600, 400);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    p.cmbList->setCurrentIndex(1);
    std::vector<int> arrived; // rows, in the order their icons came
    connect(p.list->model(), &QAbstractItemModel::dataChanged, this,
            [&](const QModelIndex &from, const QModelIndex &to) {
                for (int row = from.row(); row <= to.row(); ++row)
                    if (!p.icon(row).isNull() && std::find(arrived.cbegin(), arrived.cend(), row) == arrived.cend())
                        arrived.push_back(row);
            });
    w->setImagePath(dir->filePath(QStringLiteral("sub")), QString());
    p.list->scrollTo(p.index(800), QAbstractItemView::PositionAtCenter);
    QTRY_VERIFY_WITH_TIMEOUT(!p.icon(800).isNull(), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!p.icon(400).isNull(), 60000);
    const auto place = [&](int row) { return std::find(arrived.cbegin(), arrived.cend(), row) - arrived.cbegin(); };
    QStringList late;
    int inView = 0;
    for (int row = 0; row < p.rows(); ++row) {
        if (!p.rect(row).intersects(p.list->viewport()->rect()))
            continue;
        ++inView;
        if (place(row) > place(400))
            late.append(QString::number(row));
    }
    QVERIFY(inView > 0);
    QVERIFY2(late.isEmpty(), qPrintable(QStringLiteral("rows in view after row 400: ") + late.join(QLatin1Char(' '))));
}

void TestDlgImageListList::budgetDropsFarthest_data()
{
    QTest::addColumn<QList<int>>("added"); // rows getting icons of 100 bytes, in turn
    QTest::addColumn<QList<int>>("dropped");
    QTest::addColumn<int>("reach");
    // Ten rows, four icons' worth of budget, rows 4 and 5 in view.
    QTest::newRow("within the budget") << QList<int>{4, 5, 3, 6} << QList<int>{} << 1;
    QTest::newRow("farthest first") << QList<int>{4, 5, 3, 6, 0, 9} << QList<int>{0, 9} << 1;
    QTest::newRow("the far side of the view") << QList<int>{4, 5, 8, 3, 2} << QList<int>{8} << 1;
    QTest::newRow("visible rows are kept") << QList<int>{0, 1, 4, 5, 2, 3} << QList<int>{0, 1} << 1;
}

void TestDlgImageListList::budgetDropsFarthest()
{
    QFETCH(QList<int>, added);
    QFETCH(QList<int>, dropped);
    QFETCH(int, reach);
    IconBudget budget;
    budget.reset(10, 400, 100);
    budget.setVisible(4, 5);
    QCOMPARE(budget.reach(), reach);
    QList<int> seen;
    for (const int row : added)
        seen += budget.add(row, 100);
    QCOMPARE(seen, dropped);
    QVERIFY(budget.held() <= 400);
    for (const int row : dropped)
        QVERIFY(budget.wasDropped(row) && !budget.isMade(row));

    budget.reset(4, 400, 100); // all fit: no reach, nothing dropped
    QCOMPARE(budget.reach(), -1);
}

// A list whose icons exceed the budget keeps those near the view; scrolled
// away and back, the rows get their icons again.
void TestDlgImageListList::budgetDropsAndRestoresIcons()
{
    makeFolder(300, QSize(48, 48)); // icons of 32 x 32
    auto w = std::make_unique<DlgImageList>(nullptr, SettingsStore::instance(), TestSupport::listingWaitMs);
    WindowParts p(w.get());
    w->thumbnails().setBudget(60 * 32 * 32 * 4); // 60 icons of 32 x 32
    w->resize(500, 300);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    p.cmbList->setCurrentIndex(1);
    w->setImagePath(dir->filePath(QStringLiteral("sub")), QString());
    QVERIFY(pipelineDone(w.get()));
    QVERIFY(!p.icon(0).isNull());
    QVERIFY(p.icon(299).isNull());
    QVERIFY(p.rowsWithIcon() <= 60);
    QVERIFY(w->thumbnails().bytesHeld() <= 60 * 32 * 32 * 4);

    p.list->scrollToBottom();
    QTRY_VERIFY_WITH_TIMEOUT(!p.icon(299).isNull(), 10000);
    QVERIFY(pipelineDone(w.get()));
    QVERIFY(p.icon(0).isNull());
    QVERIFY(p.rowsWithIcon() <= 60);

    p.list->scrollToTop();
    QTRY_VERIFY_WITH_TIMEOUT(!p.icon(0).isNull(), 10000);
    QVERIFY(pipelineDone(w.get()));
    QVERIFY(p.rowsWithIcon() <= 60);
    QVERIFY(w->thumbnails().bytesHeld() <= 60 * 32 * 32 * 4);
}

void TestDlgImageListList::emptyFolderStartsNoPipeline()
{
    auto w = std::make_unique<DlgImageList>(nullptr, SettingsStore::instance(), TestSupport::listingWaitMs);
    WindowParts p(w.get());
    p.cmbList->setCurrentIndex(2);
    QCOMPARE(p.rows(), 0);
    QVERIFY(!w->thumbnails().pipeline());
    QCOMPARE(p.currentRow(), -1);
}

// In the icon modes a row is as wide as its grid cell, and a row without an
// icon (still to come, given up to the budget, or not to be made) as high as
// the largest icon: it can be clicked as easily as any.
void TestDlgImageListList::rowsWithoutIconsFillTheirCells_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("icon only") << 1;
    QTest::newRow("icon & text") << 2;
}

void TestDlgImageListList::rowsWithoutIconsFillTheirCells()
{
    QFETCH(int, mode);
    const QStringList names = makeFolder(2);
    QFile broken(dir->filePath(QStringLiteral("sub/p002.png")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not an image");
    broken.close();
    auto w = std::make_unique<DlgImageList>(nullptr, SettingsStore::instance(), TestSupport::listingWaitMs);
    WindowParts p(w.get());
    w->resize(600, 400);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    p.cmbList->setCurrentIndex(mode);
    w->setImagePath(dir->filePath(QStringLiteral("sub")), QString());
    // Before any icon has come, every row already has its full size.
    const QRect waiting = p.rect(2);
    QVERIFY(pipelineDone(w.get()));
    QVERIFY(!p.icon(0).isNull());
    const QRect made = p.rect(0);
    const QRect failed = p.rect(2);
    QCOMPARE(made.width(), p.list->gridSize().width());
    QVERIFY(made.height() > p.list->iconSize().height() / 2);
    for (const QRect &row : {waiting, failed}) {
        QCOMPARE(row.width(), made.width());
        QVERIFY2(row.height() >= made.height(), qPrintable(QString::number(row.height())));
    }
    QCOMPARE(p.list->indexAt(failed.center()).row(), 2);
    QCOMPARE(p.list->indexAt(failed.topLeft() + QPoint(2, 2)).row(), 2);
}

// Records the regions a widget paints.
class PaintRecorder : public QObject
{
public:
    QRegion painted;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        return false;
    }
};

// A panorama's icon, lower than the row was drawn for without one: the
// rows keep one size, and the whole row is repainted, so that no old text
// stays below the new icon.
void TestDlgImageListList::shrinkingRowIsRepainted()
{
    makeFolder(2);
    IconRig rig(dir->filePath(QStringLiteral("sub")), 64);
    rig.view.resize(400, 300);
    rig.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.view));
    QTest::qWait(50); // the list has laid out and painted its rows
    const QRect before = rig.view.visualRect(rig.model.index(1));
    PaintRecorder recorder;
    rig.view.viewport()->installEventFilter(&recorder);
    rig.feeder.reset(64);
    rig.feeder.stop(); // only the icon below counts
    QPixmap panorama(64, 4);
    panorama.fill(Qt::darkGreen);
    rig.feeder.placeIcon(rig.files.paths().at(1), QIcon(panorama));
    QCOMPARE(rig.view.visualRect(rig.model.index(1)), before);
    // The repaint the icon asks for, and nothing later that might cover it.
    QVERIFY(QTest::qWaitFor([&] { return !recorder.painted.isEmpty(); }, 1000));
    QVERIFY((QRegion(before) - recorder.painted).isEmpty()); // QRegion::contains() means overlaps
}

// A resize lays the rows out again: the current row, when it was in view,
// stays in view, and otherwise the first row in view stays first.
void TestDlgImageListList::resizeKeepsTheListsPlace_data()
{
    QTest::addColumn<bool>("currentInView");
    QTest::newRow("the current row") << true;
    QTest::newRow("the first row in view") << false;
}

void TestDlgImageListList::resizeKeepsTheListsPlace()
{
    QFETCH(bool, currentInView);
    makeFolder(400);
    auto w = std::make_unique<DlgImageList>(nullptr, SettingsStore::instance(), TestSupport::listingWaitMs);
    WindowParts p(w.get());
    w->resize(700, 500);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    p.cmbList->setCurrentIndex(1); // icon only, 32
    w->setImagePath(dir->filePath(QStringLiteral("sub")), QString());
    p.setCurrentRow(250);
    if (!currentInView)
        p.list->scrollTo(p.index(120), QAbstractItemView::PositionAtTop);
    const QRect view = p.list->viewport()->rect();
    for (const int width : {500, 900, 640}) {
        const QModelIndex first = p.list->indexAt(view.topLeft() + QPoint(2, 2));
        QVERIFY(first.isValid());
        w->resize(width, 500);
        QTest::qWait(50);
        if (currentInView) {
            QTRY_VERIFY(view.intersects(p.rect(250)));
        } else { // in the first line in view, wherever the line breaks now
            QTRY_VERIFY(p.list->visualRect(first).top() >= 0
                        && p.list->visualRect(first).top() < p.list->gridSize().height());
        }
    }
    // A switch of the list's mode keeps the current row in view.
    for (const int mode : {0, 2, 1}) {
        p.cmbList->setCurrentIndex(mode);
        QTRY_VERIFY2(view.intersects(p.rect(250)), qPrintable(QString::number(mode)));
    }
}

// A wheel notch scrolls three rows in an icon mode, whether the window
// started in it or the mode was switched to while icons were being made.
void TestDlgImageListList::wheelScrollsRowsInEveryWay()
{
    makeFolder(400);
    QList<int> steps;
    for (const bool switched : {false, true}) {
        if (!switched)
            SettingsStore::instance().setInt(DLG_IL_LIST_VIEW_MODE, 2);
        auto w = std::make_unique<DlgImageList>(nullptr, SettingsStore::instance(), TestSupport::listingWaitMs);
        WindowParts p(w.get());
        w->resize(600, 500);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->setImagePath(dir->filePath(QStringLiteral("sub")), QString());
        if (switched) {
            p.cmbList->setCurrentIndex(2);
            QCOMPARE(p.list->viewMode(), QListView::IconMode);
        }
        QScrollBar *bar = p.list->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        const int before = bar->value();
        const QPoint at = p.list->viewport()->rect().center();
        QWheelEvent wheel(at, p.list->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(p.list->viewport(), &wheel);
        steps.append(bar->value() - before);
        SettingsStore::instance().restoreDefaults();
    }
    QCOMPARE(steps.at(0), steps.at(1));
    QVERIFY2(steps.at(0) >= 3 * 32, qPrintable(QString::number(steps.at(0))));
}

// Several rows may be selected; the current one is shown. The selection
// stays when rows come or go elsewhere, and a page turn makes the new row
// current alone.
void TestDlgImageListList::selectionOfSeveralRows()
{
    makeFolder(5);
    auto w = std::make_unique<DlgImageList>(nullptr, SettingsStore::instance(), TestSupport::listingWaitMs);
    WindowParts p(w.get());
    w->setImagePath(dir->filePath(QStringLiteral("sub")), QString());
    QCOMPARE(p.list->selectionMode(), QAbstractItemView::ExtendedSelection);
    p.setCurrentRow(1);
    p.list->selectionModel()->select(p.index(2), QItemSelectionModel::Select);
    QCOMPARE(w->currentImageIndex(), 1);
    QCOMPARE(p.list->selectionModel()->selectedRows().size(), 2);

    w->imageFileList().forget(w->imageFiles().at(4));
    QCOMPARE(p.rows(), 4);
    QCOMPARE(p.currentRow(), 1);
    QCOMPARE(p.list->selectionModel()->selectedRows().size(), 2);

    p.button(QStringLiteral("btnNext"))->click();
    QCOMPARE(w->currentImageIndex(), 2);
    QCOMPARE(p.list->selectionModel()->selectedRows(), QModelIndexList{p.index(2)});
}

// Under icons alone the current row is framed in the highlight colour, and
// only it; under icons with names the name's highlight marks it.
void TestDlgImageListList::currentIconFramed()
{
    makeFolder(4);
    IconRig rig(dir->path(), 32);
    rig.view.setIconSize(QSize(32, 32));
    rig.view.setGridSize(QSize(38, 38));
    rig.model.setLabel(ImageListModel::Label::None);
    rig.model.reload();
    rig.view.resize(200, 200);
    rig.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.view));
    rig.view.setCurrentIndex(rig.model.index(1));
    const QColor highlight = rig.view.palette().color(QPalette::Active, QPalette::Highlight);
    const auto edgeColour = [&rig](int row) {
        const QImage shot = rig.view.viewport()->grab().toImage();
        const QRect cell = rig.view.visualRect(rig.model.index(row));
        return shot.pixelColor(cell.left() + 1, cell.center().y());
    };
    QTRY_COMPARE(edgeColour(1), highlight);
    QVERIFY(edgeColour(2) != highlight);

    rig.model.setLabel(ImageListModel::Label::FileName);
    rig.model.reload();
    rig.view.setCurrentIndex(rig.model.index(1));
    QTRY_VERIFY(edgeColour(1) != highlight);
}

// Rows that arrive or leave before the ones in view do not move them: the
// current row stays where it stood, or, when the user scrolled away from it,
// the first row in view does.
void TestDlgImageListList::rowsComingBeforeKeepThePlace_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("currentInView");
    QTest::newRow("text rows, the current row") << 0 << true;
    QTest::newRow("text rows, scrolled away") << 0 << false;
    QTest::newRow("icons, the current row") << 2 << true;
    QTest::newRow("icons, scrolled away") << 2 << false;
}

void TestDlgImageListList::rowsComingBeforeKeepThePlace()
{
    QFETCH(int, mode);
    QFETCH(bool, currentInView);
    const QStringList names = makeFolder(300);
    auto w = std::make_unique<DlgImageList>(nullptr, SettingsStore::instance(), TestSupport::listingWaitMs);
    WindowParts p(w.get());
    w->resize(700, 500);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    p.cmbList->setCurrentIndex(mode);
    w->setImagePath(dir->filePath(QStringLiteral("sub")), QString());
    p.setCurrentRow(200);
    p.list->scrollTo(p.index(currentInView ? 195 : 100), QAbstractItemView::PositionAtTop);
    // The current row, or the first in view (on a grid, the first of its line).
    QString anchor;
    const auto topOf = [&] {
        const int row = w->imageFileList().rowOf(anchor);
        return row < 0 ? -1 : p.list->visualRect(p.index(row)).top();
    };
    const auto takeAnchor = [&] {
        anchor = currentInView ? w->imageFileList().currentPath()
                               : w->imageFileList().paths().value(p.list->indexAt(QPoint(2, 2)).row());
        return topOf();
    };
    int before = takeAnchor();
    QVERIFY(before >= 0 && before < p.list->viewport()->height());

    for (int i = 0; i < 25; ++i) // names before every listed one
        QVERIFY(QFile::copy(dir->filePath(names.first()), dir->filePath(QStringLiteral("sub/a%1.png").arg(i))));
    QTRY_COMPARE_WITH_TIMEOUT(p.rows(), 325, 20000);
    QTRY_COMPARE(topOf(), before);
    QCOMPARE(w->imageFileList().currentPath(), dir->filePath(names.at(200)));
    before = takeAnchor();
    for (int i = 0; i < 10; ++i)
        QVERIFY(QFile::remove(dir->filePath(QStringLiteral("sub/a%1.png").arg(i))));
    QTRY_COMPARE_WITH_TIMEOUT(p.rows(), 315, 20000);
    QTRY_COMPARE(topOf(), before);
}

QTEST_MAIN(TestDlgImageListList)
#include "tst_dlgimagelist_list.moc"
