#include <QElapsedTimer>
#include <QAction>
#include <QDialog>
#include <QFile>
#include <QFrame>
#include <QMessageBox>
#include <QPushButton>
#include <QMimeData>
#include <QDrag>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTemporaryFile>
#include <QTextBrowser>
#include <QTimer>
#include <QScreen>
#include <QTransform>
#include <QHelpEvent>
#include <QScrollBar>
#include <QToolTip>
#include <QUrl>

#include "image/zoom.h"
#include "imagelist/slideshow.h"
#include "imagelist/welcomepane.h"
#include "image/picturemaker.h"
#include "view/pictureview.h"
#include "windowfixture.h"

#include <cstdio>

#include <unistd.h>

// The window: its first state, the settings it loads and saves, opening and
// paging through folders, and drawing the current image.
class TestDlgImageList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once, before the first init(), so what it sets up holds for the whole run
    // and is not renewed between tests.
    void initTestCase() { configureImageReading(); }
    void init();

    void firstRunState();
    void geometryRestore_data();
    void geometryRestore();
    void geometryOffScreen_data();
    void geometryOffScreen();
    void stateSavedOnHideAndClose();
    void escapeKeepsSettingsWhenStandalone();
    void hostedWindowWritesNoFile();
    void failedSaveReported_data();
    void failedSaveReported();
    void outOfRangeSettingsAreHarmless();
    void sensitivityRestoredAndSaved();
    void buttonFrameRemembered();
    void standaloneAppliesFont();
    void welcomeOffersRecentFolders();
    void compareKeepsOnePinned();
    void infoPanelFollowsThePicture();

    void opensFolderAndFile();
    void folderWithoutImagesChangesNothing();
    void largeTreeStreamsIn_data();
    void largeTreeStreamsIn();
    void closingStopsTheWalk();
    void streamedRowsKeepTheIconBudget();
    void windowFollowsTheDisk();
    void textRowsAsWideAsTheList();
    void pagingStopsAtEnds();
    void pagingOnEmptyList();
    void viewAreaSignalsPage();
    void viewAreaKeys_data();
    void viewAreaKeys();
    void pageKeysScrollLargePictures();
    void focusClickDoesNotPage();
    void fullScreenKeys();
    void slideshowEndsAtTheEndOrOnAKey();
    void fullScreenShowsThePictureAlone_data();
    void fullScreenShowsThePictureAlone();
    void sortsReorderOnce();
    void dropOpensOnePath_data();
    void dropOpensOnePath();
    void rowsDragOutTheirFiles();
    void pictureDragsOutItsFile();
    void dragAcceptance_data();
    void dragAcceptance();

    void fixedRates_data();
    void fixedRates();
    void fitModes_data();
    void fitModes();
    void rotationWithZoom_data();
    void rotationWithZoom();
    void fitModeRedrawnOnFirstShow();
    void fitFollowsViewArea_data();
    void fitFollowsViewArea();
    void bigJpegDrawnReduced_data();
    void bigJpegDrawnReduced();
    void reducedDecodeKeepsShownSize_data();
    void reducedDecodeKeepsShownSize();
    void zoomSteps_data();
    void zoomSteps();
    void zoomKeepsTheCentre();
    void hugeZoomShownInParts();
    void unreadableFile_data();
    void unreadableFile();
    void scrollResetOnRedraw_data();
    void scrollResetOnRedraw();

private:
    // The window has no parent, so the returned pointer is its only owner and deletes it at the
    // end of the test, or earlier where a test resets it.
    std::unique_ptr<DlgImageList> makeWindow();
    // Puts one picture of the given size into the subfolder "one" and opens that folder, which
    // makes the picture current. A second call with the same name writes over the first file.
    void openOne(DlgImageList *w, QSize size, const QString &name = QStringLiteral("a.png"));

    // The folder of the running row. Data functions run before init() does, so they cannot use its
    // path and have to work with placeholders such as "<dir>".
    std::unique_ptr<QTemporaryDir> dir;
};

namespace {

// Delivered as a drag over the window is: the drop reaches only a widget
// that accepted the drag's entry, after which the drag is over. Whether the
// entry was accepted is returned.
bool dragOnto(QWidget *window, const QMimeData *data, Qt::DropAction action, QDropEvent *drop = nullptr)
{
    QDragEnterEvent enter(QPoint(5, 5), action, data, Qt::LeftButton, Qt::NoModifier);
    enter.ignore();
    QCoreApplication::sendEvent(window, &enter);
    if (drop) {
        QCoreApplication::sendEvent(window, drop);
    } else if (enter.isAccepted()) {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(window, &leave);
    }
    return enter.isAccepted();
}

} // namespace

// Runs before each test and each data row. The reset keeps values that one test stored out of the
// next test's window, and replacing the temporary folder removes the old one with its files.
void TestDlgImageList::init()
{
    TestSupport::failOnUnexpectedWarnings();
    TestSupport::resetSettings();
    dir = std::make_unique<QTemporaryDir>();
}

std::unique_ptr<DlgImageList> TestDlgImageList::makeWindow()
{
    // Many tests compare rows straight after setImagePath(), which works only if a small folder is
    // listed by the time it returns. Tests that want the listing still going set the bound to 0 on
    // the window they get.
    return std::make_unique<DlgImageList>(nullptr, SettingsStore::instance(), TestSupport::listingWaitMs);
}

void TestDlgImageList::openOne(DlgImageList *w, QSize size, const QString &name)
{
    const QString folder = dir->filePath(QStringLiteral("one"));
    QDir().mkpath(folder);
    TestSupport::makeImage(folder + '/' + name, size.width(), size.height());
    w->setImagePath(folder, QString());
}

void TestDlgImageList::firstRunState()
{
    auto w = makeWindow();
    WindowParts p(w.get());
    QCOMPARE(w->objectName(), QStringLiteral("DlgImageListBase"));
    // Two thirds of the screen, centred; narrow enough for half of a small
    // screen.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(w->size(), area.size() * 2 / 3);
    QCOMPARE(w->geometry().center(), area.center());
    QVERIFY2(w->minimumSizeHint().width() <= 640, qPrintable(QString::number(w->minimumSizeHint().width())));
    QVERIFY(w->findChild<QFrame *>(QStringLiteral("frmComBtn")));
    QVERIFY(p.list && p.label && p.viewArea);
    QVERIFY(!w->findChild<QScrollArea *>(QStringLiteral("scrollArea")));
    QCOMPARE(p.viewArea->widget()->findChild<QLabel *>(QStringLiteral("label")), p.label);

    const auto items = [](QComboBox *c) {
        QStringList texts;
        for (int i = 0; i < c->count(); ++i)
            texts.append(c->itemText(i));
        return texts;
    };
    QCOMPARE(items(p.cmbList), (QStringList{"text only", "icon only", "icon & text"}));
    QCOMPARE(items(p.cmbIconSize), (QStringList{"32", "64", "128"}));
    QCOMPARE(items(p.cmbZoom),
             (QStringList{"10%", "25%", "50%", "75%", "100%", "125%", "150%", "200%", "400%",
                          "800%", "1600%", "2400%", "3200%", "6400%", "withinW", "withinH",
                          "withinWxH"}));
    QCOMPARE(items(p.cmbRot), (QStringList{"0", "90", "180", "270"}));
    const QStringList modes{"Move", "Zoom", "Page", "Move-R", "Zoom-R", "Page-R"};
    QCOMPARE(items(p.cmbClick), modes);
    QCOMPARE(items(p.cmbWheel), modes);
    QCOMPARE(p.cmbZoom->toolTip(), QStringLiteral("Set Zoom Rate"));
    QCOMPARE(p.button("btnStart")->text(), QStringLiteral("| <-"));
    QCOMPARE(p.button("btnEnd")->toolTip(), QStringLiteral("Jump End"));

    QCOMPARE(p.cmbList->currentText(), QStringLiteral("text only"));
    QVERIFY(!p.cmbIconSize->isEnabled());
    QCOMPARE(p.cmbZoom->currentText(), QStringLiteral("100%"));
    QCOMPARE(p.cmbRot->currentText(), QStringLiteral("0"));
    QCOMPARE(p.cmbClick->currentText(), QStringLiteral("Page"));
    QCOMPARE(p.cmbWheel->currentText(), QStringLiteral("Move"));
    QCOMPARE(p.viewArea->clickAction(), 2);
    QCOMPARE(p.viewArea->wheelAction(), 0);
    QCOMPARE(p.viewArea->wheelSensitivity(), 5.0f);
    QCOMPARE(w->currentImageIndex(), -1);
    QVERIFY(w->windowFlags() & Qt::WindowMinMaxButtonsHint);
    QVERIFY(w->acceptDrops());

    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QVERIFY(w->findChild<QFrame *>(QStringLiteral("frmComBtn"))->isVisible());
    // The list and the view; the info pane beside them is hidden.
    const QList<int> panes = w->findChild<QSplitter *>()->sizes();
    QCOMPARE(panes.size(), 3);
    QVERIFY2(panes.at(0) < panes.at(1), "the view pane is the wider one");
    QCOMPARE(panes.at(2), 0);
}

void TestDlgImageList::geometryRestore_data()
{
    // The position and the size are restored apart from each other: a row may have a usable
    // position and no size, or a size and no position. `moved` says whether the stored position is
    // expected to be used.
    QTest::addColumn<QList<int>>("stored"); // x, y, w, h
    QTest::addColumn<bool>("moved");
    QTest::addColumn<QSize>("size");
    QTest::newRow("all stored") << QList<int>{30, 40, 500, 300} << true << QSize(500, 300);
    // An x of -1 stands for no position at all, so the 300 stored for y is not used either.
    QTest::newRow("x is -1") << QList<int>{-1, 300, 500, 300} << false << QSize(500, 300);
    // No size saved: two thirds of the 800 x 800 offscreen screen.
    QTest::newRow("width 0") << QList<int>{30, 40, 0, 300} << true << QSize(533, 533);
    QTest::newRow("defaults: centred") << QList<int>{-1, -1, -1, -1} << false << QSize(533, 533);
    // From x = -400 a width of 500 reaches to x = 99, so 100 columns and the top edge are on the
    // screen and the position is kept.
    QTest::newRow("partly on the screen") << QList<int>{-400, 10, 500, 300} << true << QSize(500, 300);
    // No larger than the screen (the offscreen one is 800 x 800): a window
    // of 100,000 pixels square would take gigabytes.
    QTest::newRow("taller than the screen") << QList<int>{-1, -1, 700, 16000} << false << QSize(700, 800);
    QTest::newRow("100,000 square") << QList<int>{0, 0, 100000, 100000} << true << QSize(800, 800);
}

// A geometry saved on a monitor that is no longer connected: centred on the
// primary screen, no larger than it.
void TestDlgImageList::geometryOffScreen_data()
{
    QTest::addColumn<QPoint>("stored");
    QTest::addColumn<QSize>("storedSize");
    QTest::newRow("right of the screen") << QPoint(5000, 100) << QSize(500, 300);
    QTest::newRow("above it") << QPoint(10, -2000) << QSize(500, 300);
    // From y = -290 a height of 300 reaches to y = 9. Ten rows are on the screen, but the top edge
    // is not, so the window could not be dragged back and counts as off the screen.
    QTest::newRow("only the bottom edge on it") << QPoint(10, -290) << QSize(500, 300);
    // Both rules at once: the window ends at x = -4001, so it is centred, and 5000 x 4000 is cut
    // down to the screen.
    QTest::newRow("larger than the screen") << QPoint(-9000, 40) << QSize(5000, 4000);
}

void TestDlgImageList::geometryOffScreen()
{
    QFETCH(QPoint, stored);
    QFETCH(QSize, storedSize);
    SettingsStore &store = SettingsStore::instance();
    store.setInt(DLG_IMAGE_LIST_X, stored.x());
    store.setInt(DLG_IMAGE_LIST_Y, stored.y());
    store.setInt(DLG_IMAGE_LIST_W, storedSize.width());
    store.setInt(DLG_IMAGE_LIST_H, storedSize.height());
    // The geometry is read while the window is made, so all four values have to be in the store by
    // now.
    auto w = makeWindow();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The window may not shrink below its own minimum size.
    const QSize size = storedSize.boundedTo(area.size()).expandedTo(w->minimumSize());
    QCOMPARE(w->size(), size);
    // For 500 x 300 on the 800 x 800 screen the centre is (399, 399), which puts the window at
    // (149, 249).
    const QPoint centred = area.center() - QPoint(size.width() / 2, size.height() / 2);
    // A minimum width above the screen's would give a negative centred position, so the window is
    // held at the left and top edges of the area.
    QCOMPARE(w->pos(), QPoint(std::max(centred.x(), area.left()), std::max(centred.y(), area.top())));
    QVERIFY(area.contains(w->pos())); // the title bar can be reached
}

void TestDlgImageList::geometryRestore()
{
    QFETCH(QList<int>, stored);
    QFETCH(bool, moved);
    QFETCH(QSize, size);
    SettingsStore &store = SettingsStore::instance();
    store.setInt(DLG_IMAGE_LIST_X, stored.at(0));
    store.setInt(DLG_IMAGE_LIST_Y, stored.at(1));
    store.setInt(DLG_IMAGE_LIST_W, stored.at(2));
    store.setInt(DLG_IMAGE_LIST_H, stored.at(3));
    auto w = makeWindow();
    QCOMPARE(w->size(), size);
    // Not moved: where a window that was never moved stands, or centred when
    // no size was saved either.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint centred = area.center() - QPoint(size.width() / 2, size.height() / 2);
    // Three cases: a stored position is used as it is; with neither position nor size the window
    // is centred; with a size only it stands where a dialog that was never moved does, which a
    // fresh QDialog tells.
    const QPoint expected = moved ? QPoint(stored.at(0), stored.at(1))
        : stored.at(2) <= 0           ? centred
                                      : QDialog().pos();
    QCOMPARE(w->pos(), expected);
}

void TestDlgImageList::stateSavedOnHideAndClose()
{
    const QString settings = dir->filePath(QStringLiteral("tembrisk.ini"));
    auto w = makeWindow();
    // Only a standalone window with a file path writes a settings file; hostedWindowWritesNoFile()
    // covers the other kind.
    w->setStandalone(true, settings);
    WindowParts p(w.get());
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    w->resize(900, 320); // wider than the screen: saved as wide as the screen
    p.cmbZoom->setCurrentIndex(7);  // 200%
    p.cmbRot->setCurrentIndex(1);   // 90, never saved
    p.cmbWheel->setCurrentIndex(5);
    p.cmbList->setCurrentIndex(2);
    w->hide();
    SettingsStore &store = SettingsStore::instance();
    // The zoom is stored as its type, which is the combo index plus one: index 7 is saved as 8.
    // The other choices are saved as their index.
    QCOMPARE(store.getInt(DLG_IL_ZOOM_TYPE), 8);
    QCOMPARE(store.getInt(DLG_IL_MOUSE_WHEEL_MODE), 5);
    QCOMPARE(store.getInt(DLG_IL_LIST_VIEW_MODE), 2);
    const int screenWidth = QGuiApplication::primaryScreen()->availableVirtualGeometry().width();
    // On the offscreen screen the smaller of 900 and 800 is taken, so 800 is stored.
    QCOMPARE(store.getInt(DLG_IMAGE_LIST_W), std::min(900, screenWidth));
    QVERIFY(!QFile::exists(settings)); // a hide writes no file

    // Shown again because the hide wrote no file: whatever is in the file afterwards comes from
    // the close.
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QVERIFY(w->close());
    QVERIFY(!w->isVisible());
    // A store of its own, so that the values compared come from the file and not from the shared
    // store, which already holds them.
    SettingsStore saved;
    saved.load(settings);
    QCOMPARE(saved.getInt(DLG_IL_ZOOM_TYPE), 8);
    QCOMPARE(saved.getInt(DLG_IMAGE_LIST_H), 320);

    // The next window starts as this one was left, but with rotation 0.
    TestSupport::resetSettings();
    // The shared store has just been reset, so the next window can know the choices only from the
    // file.
    SettingsStore::instance().load(settings);
    auto next = makeWindow();
    WindowParts q(next.get());
    QCOMPARE(q.cmbZoom->currentText(), QStringLiteral("200%"));
    QCOMPARE(q.cmbWheel->currentText(), QStringLiteral("Page-R"));
    QCOMPARE(q.cmbList->currentText(), QStringLiteral("icon & text"));
    // The list mode "icon & text" came back from the file, and it has to enable the icon size as
    // picking it by hand would.
    QVERIFY(q.cmbIconSize->isEnabled());
    QCOMPARE(next->size(), QSize(std::min(900, screenWidth), 320));
}

void TestDlgImageList::escapeKeepsSettingsWhenStandalone()
{
    const QString settings = dir->filePath(QStringLiteral("tembrisk.ini"));
    auto w = makeWindow();
    w->setStandalone(true, settings);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    WindowParts(w.get()).cmbClick->setCurrentIndex(4);
    // Escape leaves a dialog through reject() rather than close(), so saving on this way out is
    // checked apart from the close button's way.
    QTest::keyClick(w.get(), Qt::Key_Escape);
    QVERIFY(!w->isVisible());
    SettingsStore saved;
    saved.load(settings);
    QCOMPARE(saved.getInt(DLG_IL_MOUSE_CLICK_MODE), 4);
}

void TestDlgImageList::hostedWindowWritesNoFile()
{
    const QString settings = dir->filePath(QStringLiteral("tembrisk.ini"));
    // Without setStandalone() the window belongs to a host program, and it is left here in both
    // ways, with Escape and by closing.
    auto w = makeWindow();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QTest::keyClick(w.get(), Qt::Key_Escape);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    w->close();
    QVERIFY(!QFile::exists(settings));
    // Looks for files of any name, so that one written under another name than the expected one
    // would be noticed too.
    QVERIFY(QDir(dir->path()).entryList(QDir::Files).isEmpty());
}

void TestDlgImageList::failedSaveReported_data()
{
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("closed") << false;
    QTest::newRow("left with Escape") << true;
}

// A settings file that cannot be written is named, with the reason, on
// standard error and in a message box, and the window still closes.
void TestDlgImageList::failedSaveReported()
{
    QFETCH(bool, byEscape);
    // The folder "missing" is never made, so opening the file for writing fails with the system's
    // "No such file" reason.
    const QString settings = dir->filePath(QStringLiteral("missing/tembrisk.ini"));
    QTemporaryFile errors;
    QVERIFY(errors.open());
    // Text still in the buffer belongs to the real standard error; without the flush it would end
    // up in the temporary file.
    std::fflush(stderr);
    // A copy of the descriptor is kept to restore it later. Putting the temporary file in its
    // place catches everything written to standard error, whether through stdio or directly.
    const int savedStderr = ::dup(STDERR_FILENO);
    ::dup2(errors.handle(), STDERR_FILENO);

    auto w = makeWindow();
    w->setStandalone(true, settings);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QString boxText;
    // The message box runs an event loop of its own and holds up the call that closes the window.
    // The timer is therefore set beforehand: it fires inside that loop, notes the text and accepts
    // the box. Without it the test would wait for ever. If no box appears, the text stays empty
    // and the check below fails.
    QTimer::singleShot(0, this, [&boxText] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            boxText = box->text();
            box->accept();
        }
    });
    if (byEscape)
        QTest::keyClick(w.get(), Qt::Key_Escape);
    else
        w->close();

    // Restored before the checks, because a failing one returns at once and would leave standard
    // error redirected for the tests that follow. The flush comes first, so that buffered text
    // still reaches the temporary file.
    std::fflush(stderr);
    ::dup2(savedStderr, STDERR_FILENO);
    ::close(savedStderr);
    QVERIFY(!w->isVisible());
    QVERIFY2(boxText.contains(settings) && boxText.contains(QStringLiteral("No such file")), qPrintable(boxText));
    // Read by name while the QTemporaryFile is still in scope, since the file is removed when that
    // object goes.
    const QByteArray said = TestSupport::fileBytes(errors.fileName());
    QVERIFY2(said.contains(settings.toUtf8()) && said.contains("No such file"), said.constData());
}

// Values no item stands for (an edited settings file) are read as the
// defaults, which the next save writes back.
void TestDlgImageList::outOfRangeSettingsAreHarmless()
{
    SettingsStore &store = SettingsStore::instance();
    store.setInt(DLG_IL_LIST_VIEW_MODE, 7);
    store.setInt(DLG_IL_ICON_SIZE, 9);
    store.setInt(DLG_IL_ZOOM_TYPE, 99);
    store.setInt(DLG_IL_MOUSE_CLICK_MODE, 8);
    store.setInt(DLG_IL_MOUSE_WHEEL_MODE, -4);
    // All five values are out of range together, so a window that used even one of them as an
    // index would show it here.
    auto w = makeWindow();
    WindowParts p(w.get());
    QCOMPARE(p.cmbList->currentText(), QStringLiteral("text only"));
    QCOMPARE(p.cmbIconSize->currentText(), QStringLiteral("32"));
    QCOMPARE(p.cmbZoom->currentText(), QStringLiteral("100%"));
    QCOMPARE(p.cmbClick->currentText(), QStringLiteral("Page"));
    QCOMPARE(p.cmbWheel->currentText(), QStringLiteral("Move"));
    // The view area keeps its own copy of the two actions, so the replaced values have to reach it
    // as well as the combos.
    QCOMPARE(p.viewArea->clickAction(), 2);
    QCOMPARE(p.viewArea->wheelAction(), 0);

    TestSupport::makeImages(dir->path(), {"a.png", "b.png"});
    w->setImagePath(dir->path(), QString());
    QCOMPARE(p.rows(), 2);
    // Opening and drawing have to work with the replaced values too: 40 x 30 is the test picture
    // at 100 %.
    QCOMPARE(p.pixmapSize(), QSize(40, 30));
    // Called directly, so the window need not be shown and hidden to save.
    w->saveWindowState();
    QCOMPARE(store.getInt(DLG_IL_LIST_VIEW_MODE), 0);
    QCOMPARE(store.getInt(DLG_IL_ICON_SIZE), 0);
    QCOMPARE(store.getInt(DLG_IL_ZOOM_TYPE), int(R100));
    // The default of the click mode is 2, "Page", so falling back is not the same as writing 0.
    QCOMPARE(store.getInt(DLG_IL_MOUSE_CLICK_MODE), 2);
    QCOMPARE(store.getInt(DLG_IL_MOUSE_WHEEL_MODE), 0);
}

// A whole sensitivity comes back from the store and goes back unchanged
// (fractions are cut when saved: see the menu test).
void TestDlgImageList::sensitivityRestoredAndSaved()
{
    // Differs from the default of 5, so the 3 read back can only have come from the store.
    SettingsStore::instance().setInt(DLG_IL_MOUSE_WHEEL_SENSITIVE, 3);
    auto w = makeWindow();
    WindowParts p(w.get());
    QCOMPARE(p.viewArea->wheelSensitivity(), 3.0f);
    w->saveWindowState();
    QCOMPARE(SettingsStore::instance().getInt(DLG_IL_MOUSE_WHEEL_SENSITIVE), 3);
}

void TestDlgImageList::buttonFrameRemembered()
{
    SettingsStore::instance().setBool(DLG_IL_VIEW_BUTTON_FRAME, false);
    auto w = makeWindow();
    w->show();
    // A child of a hidden window is never visible, so without showing the window the next check
    // would hold whatever was stored.
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QVERIFY(!w->findChild<QFrame *>(QStringLiteral("frmComBtn"))->isVisible());
    w->hide();
    QCOMPARE(SettingsStore::instance().getBool(DLG_IL_VIEW_BUTTON_FRAME), false);
}

// The window leaves the application's font to the program's start, which
// takes it from the store.
void TestDlgImageList::standaloneAppliesFont()
{
    const QFont before = QApplication::font();
    SettingsStore store;
    store.setString(OPT_FONT_FAMILY, QStringLiteral("Serif"));
    store.setInt(OPT_FONT_POINTSIZE, 17);
    store.setInt(OPT_FONT_WEIGHT, 75);
    store.setBool(OPT_FONT_ITALIC, true);
    // The stored weight 75 has to come out as QFont::Bold, and the size and slant have to survive
    // as well.
    const QFont font = storedFont(store);
    QCOMPARE(font.family(), QStringLiteral("Serif"));
    QCOMPARE(font.pointSize(), 17);
    QCOMPARE(font.weight(), int(QFont::Bold));
    QVERIFY(font.italic());
    // The window gets a store whose font differs from the application's, so a font set by the
    // constructor or by setStandalone() would show as a difference from `before`.
    DlgImageList w(nullptr, store, TestSupport::listingWaitMs);
    w.setStandalone(true, dir->filePath(QStringLiteral("x.ini")));
    QCOMPARE(QApplication::font(), before);
}

void TestDlgImageList::opensFolderAndFile()
{
    const QString d = dir->path();
    // The names are given out of order on purpose: the list has to come back sorted, with the
    // subfolder's file after those of the folder itself.
    TestSupport::makeImages(d, {"b.png", "a.png", "s/c.png"});
    QFile text(d + "/notes.txt");
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.close();

    auto w = makeWindow();
    WindowParts p(w.get());
    w->setImagePath(d, QString());
    QCOMPARE(w->imageFiles(), (QStringList{d + "/a.png", d + "/b.png", d + "/s/c.png"}));
    QCOMPARE(w->currentImageIndex(), 0);
    QCOMPARE(p.rows(), 3);
    // A row shows the path relative to the opened folder, not just the file name, so equal names
    // in different subfolders can be told apart.
    QCOMPARE(p.text(2), QStringLiteral("s/c.png"));
    QCOMPARE(p.currentRow(), 0);
    QCOMPARE(p.pixmapSize(), QSize(40, 30));

    w->openPath(d + "/s/c.png");
    QCOMPARE(p.currentName(), QStringLiteral("c.png"));
    QCOMPARE(w->imageFiles().size(), 1); // the file's own folder
    w->openPath(d + "/notes.txt");        // not an image: its folder, first image current
    QCOMPARE(w->currentImageIndex(), 0);
    QCOMPARE(p.currentName(), QStringLiteral("a.png"));
    w->openPath(d + "/missing");          // nothing happens
    // Three files are the listing of the whole folder opened through notes.txt: the missing path
    // did not replace or empty it.
    QCOMPARE(w->imageFiles().size(), 3);
}

void TestDlgImageList::folderWithoutImagesChangesNothing()
{
    auto w = makeWindow();
    WindowParts p(w.get());
    openOne(w.get(), QSize(20, 10));
    w->openPath(dir->path() + "/one/a.png");
    const QString empty = dir->filePath(QStringLiteral("empty"));
    QDir().mkpath(empty);
    // The list is emptied, but the view keeps the last picture. This differs from a folder that
    // becomes empty while it is open, where the view is cleared too: see windowFollowsTheDisk().
    w->setImagePath(empty, QString());
    QCOMPARE(p.rows(), 0);
    QCOMPARE(p.pixmapSize(), QSize(20, 10)); // still showing the old image
    QVERIFY(w->imageFiles().isEmpty());
}

void TestDlgImageList::largeTreeStreamsIn_data()
{
    // The index in the list mode combo: 0 shows texts only, 2 shows icons as well.
    QTest::addColumn<int>("mode");
    QTest::newRow("text only") << 0;
    QTest::newRow("icon & text") << 2;
}

// A tree that takes longer than the listing bound: the named file is drawn
// at once, the rows arrive in batches with their texts (and icons), the named
// row becomes current, and a line under the list says it is still listing.
void TestDlgImageList::largeTreeStreamsIn()
{
    QFETCH(int, mode);
    QStringList names;
    for (int f = 0; f < 12; ++f)
        for (int i = 0; i < 10; ++i)
            names.append(QStringLiteral("d%1/p%2.png").arg(f, 2, 10, QLatin1Char('0')).arg(i));
    TestSupport::makeImages(dir->path(), names, QSize(30, 20));
    auto w = makeWindow();
    WindowParts p(w.get());
    p.cmbList->setCurrentIndex(mode);
    w->imageFileList().setListingBound(0);
    w->imageFileList().setBatchLimit(7);
    const QString named = dir->path() + "/d09/p3.png";
    w->setImagePath(dir->path(), named);
    QLabel *listing = w->findChild<QLabel *>(QStringLiteral("lblListing"));
    QVERIFY(listing);
    QVERIFY(!listing->isHidden());
    // Made in the background, without holding up the open.
    QCOMPARE(w->pictures().decodes(), 0);
    QCOMPARE(w->imageFileList().currentPath(), named);
    QTRY_COMPARE(p.pixmapSize(), QSize(30, 20));

    QTRY_VERIFY_WITH_TIMEOUT(!w->imageFileList().isListing(), 10000);
    QVERIFY(listing->isHidden());
    QCOMPARE(p.rows(), names.size());
    // Text rows say the path below the folder, labels under icons the name.
    for (int row = 0; row < names.size(); ++row)
        QCOMPARE(p.text(row), mode == 0 ? names.at(row) : names.at(row).section(QLatin1Char('/'), -1));
    QCOMPARE(w->currentImageIndex(), 93);
    QCOMPARE(p.currentRow(), 93);
    if (mode == 2) {
        const auto withoutIcon = [&] {
            int missing = 0;
            for (int row = 0; row < p.rows(); ++row)
                missing += p.icon(row).isNull() ? 1 : 0;
            return missing;
        };
        QTRY_COMPARE_WITH_TIMEOUT(withoutIcon(), 0, 15000);
    }
}

// Rows that arrive in batches count against the icon budget as a list
// opened whole does: the rows far from the view get no icon made at all.
void TestDlgImageList::streamedRowsKeepTheIconBudget()
{
    // 30 folders of 10 pictures, far more rows than fit into the small window or into the budget.
    QStringList names;
    for (int i = 0; i < 300; ++i)
        names.append(QStringLiteral("d%1/p%2.png").arg(i / 10, 2, 10, QLatin1Char('0')).arg(i % 10));
    TestSupport::makeImages(dir->path(), names, QSize(8, 8));
    auto w = makeWindow();
    WindowParts p(w.get());
    p.cmbList->setCurrentIndex(1);
    w->resize(400, 300);
    // The window has to be laid out, since which rows are near the view depends on the size of the
    // list.
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // A pixel takes 4 bytes, so the budget is 80 * 4096 = 327,680 bytes.
    w->thumbnails().setBudget(80 * 32 * 32 * 4); // 80 icons of 32 x 32; the list shows 56
    w->imageFileList().setListingBound(0);
    w->imageFileList().setBatchLimit(20);
    w->setImagePath(dir->path(), QString());
    // Waits for the whole window to come to rest, not just for the listing: a row without an icon
    // proves nothing while icons are still being made.
    QTRY_VERIFY_WITH_TIMEOUT(!w->isBusy(), 15000);
    QCOMPARE(p.rows(), 300);
    QVERIFY(!p.icon(0).isNull());
    // The last row is far from the view, which stays at the top, so it must have no icon.
    QVERIFY(p.icon(299).isNull());
    // Counts the icons placed, not those held at the end: making all 300 and dropping most of them
    // again would keep to the budget in bytes but fail here.
    QVERIFY2(w->thumbnails().iconsPlaced() < 150, qPrintable(QString::number(w->thumbnails().iconsPlaced())));
    QVERIFY(w->thumbnails().bytesHeld() <= 80 * 32 * 32 * 4);
}

// Closing the window mid-walk stops the walk; nothing of it runs on.
void TestDlgImageList::closingStopsTheWalk()
{
    // Both %1 are replaced by the same number, giving 200 folders with a subfolder each, so the
    // walk has many steps left when it is interrupted.
    QStringList names;
    for (int f = 0; f < 200; ++f)
        names.append(QStringLiteral("d%1/e%1/p.png").arg(f));
    TestSupport::makeImages(dir->path(), names, QSize(2, 2));
    auto w = makeWindow();
    w->imageFileList().setListingBound(0);
    w->imageFileList().setBatchLimit(1);
    w->setImagePath(dir->path(), QString());
    QVERIFY(w->imageFileList().isListing());
    const QString other = dir->filePath(QStringLiteral("d7"));
    // Opening another folder in the middle of a walk has to end the first one.
    w->setImagePath(other, QString());
    QTRY_VERIFY(!w->imageFileList().isListing());
    // Only the one file of the second folder may be listed; rows of the first walk arriving late
    // would show here.
    QCOMPARE(w->imageFiles(), QStringList{other + "/e7/p.png"});
    // A new walk is started so that the window is destroyed while one is under way.
    w->setImagePath(dir->path(), QString());
    QVERIFY(w->imageFileList().isListing());
    w.reset(); // the walk is stopped and waited for
}

// Another program changes the open folder: the rows follow (with icons),
// the view moves on from a deleted current file and redraws a rewritten
// one, and shows nothing once the folder is empty.
void TestDlgImageList::windowFollowsTheDisk()
{
    // Every picture has a width of its own, so the size of the pixmap tells which file is drawn:
    // 10 is a.png, 20 is b.png and 30 is c.png.
    TestSupport::makeImages(dir->path(), {"a.png"}, QSize(10, 10));
    TestSupport::makeImages(dir->path(), {"b.png"}, QSize(20, 10));
    TestSupport::makeImages(dir->path(), {"c.png"}, QSize(30, 10));
    auto w = makeWindow();
    WindowParts p(w.get());
    p.cmbList->setCurrentIndex(2);
    w->setImagePath(dir->path(), dir->path() + "/b.png");
    QCOMPARE(p.pixmapSize(), QSize(20, 10));

    QVERIFY(QFile::remove(dir->path() + "/b.png"));
    // The change is noticed some time after the file is removed, so the rows are waited for.
    QTRY_COMPARE_WITH_TIMEOUT(p.rows(), 2, 1500);
    QCOMPARE(p.pixmapSize(), QSize(30, 10)); // the next one, c.png
    QCOMPARE(p.currentRow(), 1);

    // bb.png sorts between a.png and c.png, so a row is put in before the current one: its number
    // goes from 1 to 2 while the picture stays the same.
    TestSupport::makeImages(dir->path(), {"bb.png"}, QSize(40, 10));
    QTRY_COMPARE_WITH_TIMEOUT(p.rows(), 3, 1500);
    QCOMPARE(p.text(1), QStringLiteral("bb.png"));
    QCOMPARE(p.currentRow(), 2); // c.png stays current
    QCOMPARE(p.pixmapSize(), QSize(30, 10));
    QTRY_VERIFY_WITH_TIMEOUT(!p.icon(1).isNull(), 5000);

    // Written again under the same name with another size: neither the list nor the current row
    // changes, only the picture has to be read anew.
    TestSupport::makeImages(dir->path(), {"c.png"}, QSize(50, 10));
    QTRY_COMPARE_WITH_TIMEOUT(p.pixmapSize(), QSize(50, 10), 1500);

    for (const char *name : {"a.png", "bb.png", "c.png"})
        QVERIFY(QFile::remove(dir->path() + '/' + name));
    QTRY_COMPARE_WITH_TIMEOUT(p.rows(), 0, 1500);
    // An invalid size means that the label has no pixmap: the deleted picture is not left
    // standing.
    QCOMPARE(p.pixmapSize(), QSize());
    QCOMPARE(w->currentImageIndex(), -1);
}

// Text rows share one size: as wide as the list, so a long name is cut in
// the middle (its end shows) rather than scrolled to; the rows follow the
// list's width. Every row's tool tip is its whole path, in every mode.
void TestDlgImageList::textRowsAsWideAsTheList()
{
    const QString longName = QStringLiteral("a rather long folder name/and a long file name as well (2).png");
    TestSupport::makeImages(dir->path(), {"a.png", "b.png"});
    auto w = makeWindow();
    WindowParts p(w.get());
    w->resize(700, 300);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    w->setImagePath(dir->path(), QString());
    // The long name is added after the folder was opened, so the row width also has to hold for a
    // row that arrives later.
    TestSupport::makeImages(dir->path(), {longName});
    QTRY_COMPARE_WITH_TIMEOUT(p.rows(), 3, 1500);
    QCOMPARE(p.list->textElideMode(), Qt::ElideMiddle);
    // Both widths are worked out afresh at each call, so they can be waited for and used again
    // after the window is resized.
    const auto rowWidth = [&] { return p.rect(2).width(); };
    // The spacing stands on both sides of a row, hence twice.
    const auto listWidth = [&] { return p.list->viewport()->width() - 2 * p.list->spacing(); };
    QTRY_COMPARE(rowWidth(), listWidth());
    QVERIFY(rowWidth() < p.list->fontMetrics().horizontalAdvance(longName)); // so it is cut
    QVERIFY(!p.list->horizontalScrollBar()->isVisible());
    QCOMPARE(p.rect(0).height(), p.rect(2).height());

    // Wider than before, so rows that kept their first width would now be too narrow.
    w->resize(900, 300);
    QTRY_COMPARE(rowWidth(), listWidth());

    for (const int mode : {0, 2}) {
        p.cmbList->setCurrentIndex(mode);
        // A change of mode lays the rows out again; the rectangle is used only once it is valid.
        QTRY_VERIFY(p.rect(2).isValid());
        const QRect row = p.rect(2);
        // Stands in for the mouse resting on the row: the list gets the same event that Qt sends
        // when a tool tip is due.
        QHelpEvent help(QEvent::ToolTip, row.center(), p.list->viewport()->mapToGlobal(row.center()));
        QApplication::sendEvent(p.list->viewport(), &help);
        QTRY_COMPARE(QToolTip::text(), dir->filePath(longName));
        // Both modes show the same text, so a tip left standing from the first could satisfy the
        // check for the second.
        QToolTip::hideText();
    }
}

void TestDlgImageList::viewAreaKeys_data()
{
    QTest::addColumn<QString>("where"); // the widget with the focus
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("current"); // from 2.png at 100 %
    QTest::addColumn<int>("zoomType");
    for (const char *where : {"ScrollAreaDIL", "list", "cmbZoom", "btnNext"}) {
        const auto row = [where](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(where), QLatin1String(name))))
                << QString::fromLatin1(where);
        };
        row("Space: next") << int(Qt::Key_Space) << 0 << "3.png" << int(R100);
        row("Backspace: previous") << int(Qt::Key_Backspace) << 0 << "1.png" << int(R100);
        row("Home: first") << int(Qt::Key_Home) << 0 << "1.png" << int(R100);
        row("End: last") << int(Qt::Key_End) << 0 << "4.png" << int(R100);
        row("Right: next, as it fits") << int(Qt::Key_Right) << 0 << "3.png" << int(R100);
        row("Page Down: next") << int(Qt::Key_PageDown) << 0 << "3.png" << int(R100);
        row("Left: previous") << int(Qt::Key_Left) << 0 << "1.png" << int(R100);
        row("Page Up: previous") << int(Qt::Key_PageUp) << 0 << "1.png" << int(R100);
        row("+: zoom in") << int(Qt::Key_Plus) << int(Qt::ShiftModifier) << "2.png" << int(R125);
        row("= (+ unshifted): zoom in") << int(Qt::Key_Equal) << 0 << "2.png" << int(R125);
        row("keypad +") << int(Qt::Key_Plus) << int(Qt::KeypadModifier) << "2.png" << int(R125);
        row("-: zoom out") << int(Qt::Key_Minus) << 0 << "2.png" << int(R075);
        row("F: fit") << int(Qt::Key_F) << 0 << "2.png" << int(WITHIN_WH);
        row("Shift+F: fit") << int(Qt::Key_F) << int(Qt::ShiftModifier) << "2.png" << int(WITHIN_WH);
        if (qstrcmp(where, "btnNext") != 0) // a button takes Space for a click, whatever the modifiers
            row("Ctrl+Space: not ours") << int(Qt::Key_Space) << int(Qt::ControlModifier) << "2.png" << int(R100);
    }
    QTest::newRow("list, 1 after F: 100 %, not typed") << "list" << int(Qt::Key_1) << 0 << "2.png" << int(R100);
    QTest::newRow("ScrollAreaDIL, Down: scrolls only") << "ScrollAreaDIL" << int(Qt::Key_Down) << 0 << "2.png"
                                                       << int(R100);
}

// The keys act whatever the click and wheel modes are (here Move for both),
// and wherever the focus is: the view, the list, a combo or a button.
void TestDlgImageList::viewAreaKeys()
{
    QFETCH(QString, where);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, current);
    QFETCH(int, zoomType);
    TestSupport::makeImages(dir->path(), {"1.png", "2.png", "3.png", "4.png"});
    SettingsStore::instance().setInt(DLG_IL_MOUSE_CLICK_MODE, 0);
    auto w = makeWindow();
    WindowParts p(w.get());
    w->setImagePath(dir->path(), dir->filePath(QStringLiteral("2.png")));
    QWidget *focus = w->findChild<QWidget *>(where);
    QVERIFY(focus);
    if (key == Qt::Key_1)
        QTest::keyClick(focus, Qt::Key_F);
    QTest::keyClick(focus, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(p.currentName(), current);
    QCOMPARE(p.cmbZoom->currentIndex(), zoomType - 1);
}

// A picture larger than the area: the arrows across and the page keys scroll
// it rather than turn the page.
void TestDlgImageList::pageKeysScrollLargePictures()
{
    // At 100 % a side of 3000 is far more than the 800 pixels of the screen, so the picture
    // overflows both ways.
    TestSupport::makeImages(dir->path(), {"1.png", "2.png", "3.png"}, QSize(3000, 3000));
    auto w = makeWindow();
    WindowParts p(w.get());
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    w->setImagePath(dir->path(), dir->filePath(QStringLiteral("2.png")));
    // The scroll bars get their range with the layout; a key sent earlier would find nothing to
    // scroll and turn the page.
    QTRY_VERIFY(p.viewArea->verticalScrollBar()->maximum() > 0);
    for (const Qt::Key key : {Qt::Key_Right, Qt::Key_PageDown}) {
        // The keys go to the list, yet it is the view that has to scroll.
        QTest::keyClick(p.list, key);
        QCOMPARE(p.currentName(), QStringLiteral("2.png"));
    }
    QVERIFY(p.viewArea->horizontalScrollBar()->value() > 0);
    QVERIFY(p.viewArea->verticalScrollBar()->value() > 0);
}

// Clicking the view to give it the focus does not turn the page; the next
// click does.
void TestDlgImageList::focusClickDoesNotPage()
{
    TestSupport::makeImages(dir->path(), {"1.png", "2.png", "3.png"});
    auto w = makeWindow(); // click mode Page
    WindowParts p(w.get());
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    w->setImagePath(dir->path(), QString());
    // The focus has to be elsewhere first, or the click below would be an ordinary one and turn
    // the page.
    p.list->setFocus();
    QTRY_VERIFY(p.list->hasFocus());
    QTest::mouseClick(p.viewArea->viewport(), Qt::LeftButton);
    QCOMPARE(p.currentName(), QStringLiteral("1.png"));
    QVERIFY(p.viewArea->hasFocus());
    // The view has the focus by now, so the same click is taken as a command and pages from 1.png
    // to 2.png.
    QTest::mouseClick(p.viewArea->viewport(), Qt::LeftButton);
    QCOMPARE(p.currentName(), QStringLiteral("2.png"));
}

// F11 toggles full screen, where the picture is shown on black; Escape
// leaves full screen before it closes.
void TestDlgImageList::fullScreenKeys()
{
    auto w = makeWindow();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    const QSize normal = w->size();
    QWidget *viewArea = WindowParts(w.get()).viewArea;
    // No picture is open, so the pixel near the corner shows the background. It is grabbed anew at
    // each call, as the colour has to change with the state.
    const auto corner = [viewArea] { return viewArea->grab().toImage().pixelColor(4, 4); };
    QVERIFY(corner() != QColor(Qt::black));
    QTest::keyClick(viewArea, Qt::Key_F11);
    QVERIFY(w->isFullScreen());
    QCOMPARE(corner(), QColor(Qt::black));
    w->hide(); // hiding saves the state, but not the full-screen geometry
    // (never saved wider than the screen, which the offscreen window's
    // minimum width exceeds)
    const QSize screen = QGuiApplication::primaryScreen()->availableVirtualGeometry().size();
    // The width from before F11 is expected in the store, cut to the screen where it is larger.
    QCOMPARE(SettingsStore::instance().getInt(DLG_IMAGE_LIST_W), std::min(normal.width(), screen.width()));
    w->show();
    // The first Escape only leaves full screen, and the window stays open. Further down the same
    // key closes it, as no full screen is left to leave.
    QTest::keyClick(w.get(), Qt::Key_Escape);
    QVERIFY(!w->isFullScreen());
    QVERIFY(w->isVisible());
    QVERIFY(corner() != QColor(Qt::black));
    // Entered from the list and left from the window itself, so F11 does not depend on which part
    // has the focus.
    QTest::keyClick(WindowParts(w.get()).list, Qt::Key_F11);
    QVERIFY(w->isFullScreen());
    QTest::keyClick(w.get(), Qt::Key_F11);
    QVERIFY(!w->isFullScreen());
    QTest::keyClick(w.get(), Qt::Key_Escape);
    QVERIFY(!w->isVisible());
}

// F5, wherever the focus is, pages forward every interval until the last
// picture; any other key stops it where it is (Escape does nothing else), and
// F5 again or hiding the window stops it too.
void TestDlgImageList::slideshowEndsAtTheEndOrOnAKey()
{
    TestSupport::makeImages(dir->path(), {"1.png", "2.png", "3.png", "4.png"});
    auto w = makeWindow();
    WindowParts p(w.get());
    w->setImagePath(dir->path(), QString());
    w->show();
    QApplication::setActiveWindow(w.get());
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    auto *slideshow = w->findChild<Slideshow *>();
    QVERIFY(slideshow);
    // In milliseconds: a page every four seconds unless set otherwise.
    QCOMPARE(slideshow->interval(), 4000);
    // Short enough for the three page turns from 1.png to 4.png to be over almost at once.
    slideshow->setInterval(20);

    QTest::keyClick(p.list, Qt::Key_F5);
    QVERIFY(slideshow->isRunning());
    QTRY_COMPARE(p.currentName(), QStringLiteral("4.png"));
    // Waited for separately, because the last picture may be shown before the slideshow has
    // noticed that there is no next one.
    QTRY_VERIFY(!slideshow->isRunning());

    // Started from the strip, stopped from the view before its first page.
    slideshow->setInterval(3600 * 1000);
    QTest::keyClick(p.list, Qt::Key_Home);
    QTest::keyClick(p.cmbZoom, Qt::Key_F5);
    QVERIFY(slideshow->isRunning());
    QTest::keyClick(p.viewArea, Qt::Key_A);
    QVERIFY(!slideshow->isRunning());
    // The key stopped the slideshow and did nothing else: the page is the one that Home went to.
    QCOMPARE(p.currentName(), QStringLiteral("1.png"));

    // The picture is shown on black while the slideshow runs.
    const auto corner = [&p] { return p.viewArea->grab().toImage().pixelColor(4, 4); };
    auto *status = w->findChild<QLabel *>(QStringLiteral("lblStatus"));
    QVERIFY(status);
    QTest::keyClick(p.list, Qt::Key_F5);
    QVERIFY(slideshow->isRunning());
    QCOMPARE(corner(), QColor(Qt::black));
    // The status line gives the interval in seconds with digit grouping: 3600 * 1000 ms is shown
    // as 3,600 s.
    QVERIFY2(status->text().endsWith(QStringLiteral("▶ slideshow, 3,600 s")), qPrintable(status->text()));
    QTest::keyClick(p.list, Qt::Key_F5);
    QVERIFY(!slideshow->isRunning());
    // Stopping takes the black background away again, as the window is not in full screen here.
    QVERIFY(corner() != QColor(Qt::black));
    QVERIFY(!status->text().contains(QStringLiteral("slideshow")));

    // Escape steps back one thing at a time: the slideshow, then full
    // screen, then the window.
    QTest::keyClick(p.list, Qt::Key_F11);
    QVERIFY(w->isFullScreen());
    // Full screen and slideshow are both on, so the next two Escapes show which of them is left
    // first.
    QTest::keyClick(p.list, Qt::Key_F5);
    QVERIFY(slideshow->isRunning());
    QTest::keyClick(p.viewArea, Qt::Key_Escape);
    QVERIFY(!slideshow->isRunning());
    QVERIFY(w->isFullScreen());
    QVERIFY(w->isVisible());
    QTest::keyClick(p.viewArea, Qt::Key_Escape);
    QVERIFY(!w->isFullScreen());
    QVERIFY(w->isVisible());

    // A hidden window's slideshow stops.
    QTest::keyClick(p.list, Qt::Key_F5);
    w->hide();
    QVERIFY(!slideshow->isRunning());
}

// Full screen shows the picture alone; leaving it brings back what was shown
// (a hidden strip stays hidden).
void TestDlgImageList::fullScreenShowsThePictureAlone_data()
{
    QTest::addColumn<bool>("stripShown");
    QTest::newRow("strip shown") << true;
    QTest::newRow("strip hidden") << false;
}

void TestDlgImageList::fullScreenShowsThePictureAlone()
{
    QFETCH(bool, stripShown);
    SettingsStore::instance().setBool(DLG_IL_VIEW_BUTTON_FRAME, stripShown);
    TestSupport::makeImages(dir->path(), {"1.png"});
    auto w = makeWindow();
    WindowParts p(w.get());
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    w->setImagePath(dir->path(), QString());
    auto *status = w->findChild<QLabel *>(QStringLiteral("lblStatus"));
    QCOMPARE(p.list->isVisible(), true);
    QCOMPARE(status->isVisible(), stripShown);
    QTest::keyClick(p.viewArea, Qt::Key_F11);
    QTRY_VERIFY(w->isFullScreen());
    QVERIFY(!p.list->isVisible());
    QVERIFY(!p.cmbZoom->isVisible());
    QVERIFY(!status->isVisible());
    QVERIFY(p.viewArea->isVisible());
    QTRY_COMPARE(p.viewArea->mapTo(w.get(), QPoint(0, 0)).x(), 0); // no margin either
    QTest::keyClick(p.viewArea, Qt::Key_F11);
    QTRY_VERIFY(!w->isFullScreen());
    QVERIFY(p.list->isVisible());
    QCOMPARE(p.cmbZoom->isVisible(), stripShown);
    QCOMPARE(status->isVisible(), stripShown);
}

void TestDlgImageList::pagingStopsAtEnds()
{
    TestSupport::makeImages(dir->path(), {"1.png", "2.png", "3.png"});
    auto w = makeWindow();
    WindowParts p(w.get());
    w->setImagePath(dir->path(), QString());
    // The first picture is current, so stepping back has to leave index 0 as it is rather than go
    // to -1 or round to the end.
    QTest::mouseClick(p.button("btnBefore"), Qt::LeftButton);
    QCOMPARE(w->currentImageIndex(), 0);
    QTest::mouseClick(p.button("btnEnd"), Qt::LeftButton);
    QCOMPARE(p.currentName(), QStringLiteral("3.png"));
    QCOMPARE(p.currentRow(), 2);
    // The same at the other end: of three pictures, 2 is the last index.
    QTest::mouseClick(p.button("btnNext"), Qt::LeftButton);
    QCOMPARE(w->currentImageIndex(), 2);
    QTest::mouseClick(p.button("btnBefore"), Qt::LeftButton);
    QCOMPARE(p.currentName(), QStringLiteral("2.png"));
    QTest::mouseClick(p.button("btnStart"), Qt::LeftButton);
    QCOMPARE(w->currentImageIndex(), 0);
    // Selecting a row is the way from the list to the window; the buttons above went from the
    // window to the list.
    p.setCurrentRow(1);
    QCOMPARE(w->currentImageIndex(), 1);
}

void TestDlgImageList::pagingOnEmptyList()
{
    auto w = makeWindow();
    WindowParts p(w.get());
    QTest::mouseClick(p.button("btnNext"), Qt::LeftButton);
    QCOMPARE(w->currentImageIndex(), -1);
    QTest::mouseClick(p.button("btnBefore"), Qt::LeftButton);
    // From -1 the step back gives 0 although there is no file at that index. Code that takes the
    // current index must therefore check it against the list, not only against -1.
    QCOMPARE(w->currentImageIndex(), 0); // lowered, but never below 0
    QTest::mouseClick(p.button("btnEnd"), Qt::LeftButton);
    QCOMPARE(w->currentImageIndex(), 0);
    // Neither a picture nor an error text: an index without a file draws nothing.
    QVERIFY(p.label->pixmap().isNull());
    QVERIFY(p.label->text().isEmpty());
}

void TestDlgImageList::viewAreaSignalsPage()
{
    TestSupport::makeImages(dir->path(), {"1.png", "2.png"});
    auto w = makeWindow();
    WindowParts p(w.get());
    w->setImagePath(dir->path(), QString());
    // The signals are emitted directly, so this checks how the window answers them, apart from the
    // clicks, wheel turns and keys that raise them.
    Q_EMIT p.viewArea->sig_nextPage();
    QCOMPARE(p.currentName(), QStringLiteral("2.png"));
    // On the last picture the signal is ignored; the next one backwards then starts from 2.png.
    Q_EMIT p.viewArea->sig_nextPage();
    QCOMPARE(p.currentName(), QStringLiteral("2.png"));
    Q_EMIT p.viewArea->sig_prevPage();
    QCOMPARE(p.currentName(), QStringLiteral("1.png"));
}

void TestDlgImageList::sortsReorderOnce()
{
    const QString d = dir->path();
    // Chosen so that the two orders differ: by text, img10 comes before img9; by number, 9 comes
    // before 10.
    TestSupport::makeImages(d, {"img10.png", "img9.png", "Img1.png"});
    auto w = makeWindow();
    WindowParts p(w.get());
    w->setImagePath(d, d + "/img9.png");
    QCOMPARE(p.currentName(), QStringLiteral("img9.png"));

    QAction *sortNumber = TestSupport::findAction(w.get(), QStringLiteral("Sort Number"));
    QVERIFY(sortNumber);
    sortNumber->trigger();
    QCOMPARE(w->imageFiles(), (QStringList{d + "/Img1.png", d + "/img9.png", d + "/img10.png"}));
    // Sorting makes the first row current, although img9.png was current before.
    QCOMPARE(w->currentImageIndex(), 0);
    QCOMPARE(p.text(1), QStringLiteral("img9.png"));

    w->setImagePath(d, QString()); // the next open comes back in listing order
    // Sorting applies to the list at hand only: a new open has img10.png at index 1 again, where
    // the sorted list had img9.png.
    QCOMPARE(w->imageFiles().at(1), d + "/img10.png");
}

void TestDlgImageList::dropOpensOnePath_data()
{
    // "<dir>" is replaced in the test, as the temporary folder for a row does not exist yet when
    // this table is made. `files` is the length of the list after the drop, and 0 means that
    // nothing was opened.
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<Qt::DropAction>("action");
    QTest::addColumn<int>("files");
    QTest::newRow("one folder") << QList<QUrl>{QUrl::fromLocalFile("<dir>")} << Qt::CopyAction << 2;
    // A dropped file opens its whole folder, hence two files, with the dropped one current.
    QTest::newRow("one file") << QList<QUrl>{QUrl::fromLocalFile("<dir>/b.png")} << Qt::MoveAction << 2;
    QTest::newRow("two files") << QList<QUrl>{QUrl::fromLocalFile("<dir>/a.png"),
                                              QUrl::fromLocalFile("<dir>/b.png")}
                               << Qt::CopyAction << 0;
    QTest::newRow("not local") << QList<QUrl>{QUrl("https://example.invalid/a.png")}
                               << Qt::CopyAction << 0;
    QTest::newRow("link action") << QList<QUrl>{QUrl::fromLocalFile("<dir>")} << Qt::LinkAction << 0;
}

void TestDlgImageList::dropOpensOnePath()
{
    QFETCH(QList<QUrl>, urls);
    QFETCH(Qt::DropAction, action);
    QFETCH(int, files);
    TestSupport::makeImages(dir->path(), {"a.png", "b.png"});
    for (QUrl &url : urls)
        if (url.isLocalFile())
            url = QUrl::fromLocalFile(url.toLocalFile().replace("<dir>", dir->path()));
    auto w = makeWindow();
    QMimeData data;
    data.setUrls(urls);
    QDropEvent drop(QPointF(10, 10), action, &data, Qt::LeftButton, Qt::NoModifier);
    dragOnto(w.get(), &data, action, &drop);
    QCOMPARE(w->imageFiles().size(), files);
    QCOMPARE(drop.isAccepted(), action != Qt::LinkAction);
    if (files)
        QCOMPARE(WindowParts(w.get()).currentName(),
                 urls.first().fileName() == "b.png" ? QStringLiteral("b.png") : QStringLiteral("a.png"));
}

// Rows dragged out offer their files in every list mode; dropped back on the
// window they open nothing.
void TestDlgImageList::rowsDragOutTheirFiles()
{
    TestSupport::makeImages(dir->path(), {"a.png", "b.png", "c.png"});
    auto w = makeWindow();
    WindowParts p(w.get());
    w->setImagePath(dir->path(), dir->filePath(QStringLiteral("b.png")));
    for (const int mode : {0, 1, 2}) {
        p.cmbList->setCurrentIndex(mode);
        QVERIFY(p.list->dragEnabled());
        QCOMPARE(p.list->dragDropMode(), QAbstractItemView::DragOnly);
        QVERIFY(p.list->model()->flags(p.index(0)) & Qt::ItemIsDragEnabled);
    }
    std::unique_ptr<QMimeData> data(p.list->model()->mimeData({p.index(2), p.index(0), p.index(2)}));
    QCOMPARE(data->urls(), (QList<QUrl>{QUrl::fromLocalFile(dir->filePath(QStringLiteral("a.png"))),
                                        QUrl::fromLocalFile(dir->filePath(QStringLiteral("c.png")))}));
    QVERIFY(p.list->model()->supportedDragActions() & Qt::MoveAction);
    // Dropped back onto the window, its own rows open nothing.
    QVERIFY(!dragOnto(w.get(), data.get(), Qt::CopyAction));
    QCOMPARE(w->imageFiles().size(), 3);
    QCOMPARE(p.currentName(), QStringLiteral("b.png"));
}

// The picture dragged with Ctrl held offers the current file, as its row
// would, and does not page (the click mode is Page).
void TestDlgImageList::pictureDragsOutItsFile()
{
    TestSupport::makeImages(dir->path(), {"a.png", "b.png"});
    auto w = makeWindow();
    w->resize(600, 400);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    w->setImagePath(dir->path(), dir->filePath(QStringLiteral("b.png")));
    QWidget *area = w->findChild<QScrollArea *>(QStringLiteral("ScrollAreaDIL"))->viewport();
    // What the drag offers, read while it runs (where the platform runs one)
    // or once it has returned, before it is deleted.
    QList<QUrl> offered;
    const auto readDrag = [&] {
        if (auto *drag = w->findChild<QDrag *>(); drag && offered.isEmpty())
            offered = drag->mimeData()->urls();
    };
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        readDrag();
        if (!offered.isEmpty())
            QDrag::cancel();
    });
    look.start(5);
    const QPoint from = area->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, from, area->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::ControlModifier);
    QApplication::sendEvent(area, &press);
    const QPoint to = from + QPoint(40, 0);
    QMouseEvent move(QEvent::MouseMove, to, area->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::ControlModifier);
    QApplication::sendEvent(area, &move);
    readDrag();
    QCOMPARE(offered, QList<QUrl>{QUrl::fromLocalFile(dir->filePath(QStringLiteral("b.png")))});
    QMouseEvent release(QEvent::MouseButtonRelease, to, area->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::ControlModifier);
    QApplication::sendEvent(area, &release);
    QCOMPARE(w->currentImageIndex(), 1);
}

void TestDlgImageList::dragAcceptance_data()
{
    QTest::addColumn<bool>("withUrls");
    QTest::addColumn<Qt::DropAction>("action");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("files copied") << true << Qt::CopyAction << true;
    QTest::newRow("files moved") << true << Qt::MoveAction << true;
    QTest::newRow("link only") << true << Qt::LinkAction << false;
    QTest::newRow("plain text") << false << Qt::CopyAction << false;
}

void TestDlgImageList::dragAcceptance()
{
    QFETCH(bool, withUrls);
    QFETCH(Qt::DropAction, action);
    QFETCH(bool, accepted);
    auto w = makeWindow();
    QMimeData data;
    if (withUrls)
        data.setUrls({QUrl::fromLocalFile(dir->path())});
    else
        data.setText(QStringLiteral("text"));
    QCOMPARE(dragOnto(w.get(), &data, action), accepted);
}

void TestDlgImageList::fixedRates_data()
{
    // Sides are rounded to the nearest pixel with halves going up: 7 x 3 at 50 % is 3.5 x 1.5 and
    // becomes 4 x 2.
    QTest::addColumn<QSize>("image");
    QTest::addColumn<int>("zoomIndex");
    QTest::addColumn<QSize>("shown");   // invalid: the out-of-memory text
    QTest::addColumn<QString>("text");
    // 10 % of 4 is 0.4, which rounds to 0. A picture without pixels cannot be shown, and the text
    // for pictures that cannot be made reports the size that was asked for. With 5 the result is
    // 0.5, which rounds to 1 and is drawn.
    QTest::newRow("4x4 at 10%") << QSize(4, 4) << 0 << QSize() << "Out of memory: 0 x 0";
    QTest::newRow("5x5 at 10%") << QSize(5, 5) << 0 << QSize(1, 1) << "";
    QTest::newRow("100x60 at 25%") << QSize(100, 60) << 1 << QSize(25, 15) << "";
    QTest::newRow("7x3 at 50%") << QSize(7, 3) << 2 << QSize(4, 2) << "";
    QTest::newRow("40x30 at 100%") << QSize(40, 30) << 4 << QSize(40, 30) << "";
    QTest::newRow("40x30 at 150%") << QSize(40, 30) << 6 << QSize(60, 45) << "";
    QTest::newRow("10x10 at 3200%") << QSize(10, 10) << 12 << QSize(320, 320) << "";
}

void TestDlgImageList::fixedRates()
{
    QFETCH(QSize, image);
    QFETCH(int, zoomIndex);
    QFETCH(QSize, shown);
    QFETCH(QString, text);
    auto w = makeWindow();
    WindowParts p(w.get());
    // Set before the open, so the picture is drawn at this rate from the start.
    p.cmbZoom->setCurrentIndex(zoomIndex);
    openOne(w.get(), image);
    QCOMPARE(p.pixmapSize(), shown);
    QCOMPARE(p.label->text(), text);
}

// View area 400 x 300; `target` is what the out-of-memory text would report,
// `shown` what QImage::scaled makes of it.
void TestDlgImageList::fitModes_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<int>("zoomType");
    QTest::addColumn<QSize>("shown");
    // The type fixes one side and the other follows from the picture's ratio: 396 wide, 4 less
    // than the area, gives 396 / 2 = 198 high.
    QTest::newRow("wide, withinW") << QSize(800, 400) << 15 << QSize(396, 198);
    QTest::newRow("wide, withinWxH") << QSize(800, 400) << 17 << QSize(396, 198);
    // Fitted by height, the picture is 558 wide and overflows the 400 of the area. Here the height
    // is 279, 21 less than the area, rather than 4 less. The tall picture fitted by width is the
    // mirror case: 379 wide and 758 high.
    QTest::newRow("wide, withinH") << QSize(800, 400) << 16 << QSize(558, 279);
    QTest::newRow("tall, withinW") << QSize(400, 800) << 15 << QSize(379, 758);
    QTest::newRow("tall, withinH") << QSize(400, 800) << 16 << QSize(148, 296);
    QTest::newRow("tall, withinWxH") << QSize(400, 800) << 17 << QSize(148, 296);
    QTest::newRow("same ratio takes the wide column") << QSize(800, 600) << 16 << QSize(398, 298);
    QTest::newRow("small image enlarged") << QSize(40, 30) << 17 << QSize(397, 298);
}

void TestDlgImageList::fitModes()
{
    QFETCH(QSize, image);
    QFETCH(int, zoomType);
    QFETCH(QSize, shown);
    auto w = makeWindow();
    WindowParts p(w.get());
    // The window is never shown, so no layout changes this size again and the expected numbers
    // hold exactly.
    p.viewArea->resize(400, 300);
    p.cmbZoom->setCurrentIndex(zoomType - 1);
    openOne(w.get(), image);
    QCOMPARE(p.pixmapSize(), shown);
}

void TestDlgImageList::rotationWithZoom_data()
{
    QTest::addColumn<int>("rotIndex");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("marked"); // where the marked corner lands
    // At 50 % the red corner of 40 x 40 covers 20 x 20 pixels, and each point lies well inside it.
    // Turned by 90 degrees it covers x from 180 to 199 and y from 0 to 19, where (194, 5) is.
    QTest::newRow("0") << 0 << QSize(400, 200) << QPoint(5, 5);
    QTest::newRow("90 clockwise") << 1 << QSize(200, 400) << QPoint(194, 5);
    QTest::newRow("180") << 2 << QSize(400, 200) << QPoint(394, 194);
    QTest::newRow("270 clockwise") << 3 << QSize(200, 400) << QPoint(5, 394);
}

// An 800 x 400 picture at 50 %, its top left corner marked red: the turn
// must carry the corner clockwise, and nothing else may be red.
void TestDlgImageList::rotationWithZoom()
{
    QFETCH(int, rotIndex);
    QFETCH(QSize, size);
    QFETCH(QPoint, marked);
    QImage image(800, 400, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    const QString folder = dir->filePath(QStringLiteral("turn"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(image.save(folder + QStringLiteral("/corner.png")));

    auto w = makeWindow();
    WindowParts p(w.get());
    w->setImagePath(folder, QString());
    p.cmbZoom->setCurrentIndex(2); // 50 %
    p.cmbRot->setCurrentIndex(rotIndex);
    QTRY_COMPARE(p.pixmapSize(), size);
    const QImage shown = p.label->pixmap().toImage();
    QCOMPARE(QColor(shown.pixel(marked)), QColor(Qt::red));
    const QPoint opposite(size.width() - 1 - marked.x(), size.height() - 1 - marked.y());
    QCOMPARE(QColor(shown.pixel(opposite)), QColor(Qt::blue));
    const QPoint across(size.width() - 1 - marked.x(), marked.y());
    QCOMPARE(QColor(shown.pixel(across)), QColor(Qt::blue));
}

// Startup opens the command-line path before the window is shown: the fit is
// made again once the view area has its real size.
void TestDlgImageList::fitModeRedrawnOnFirstShow()
{
    SettingsStore::instance().setInt(DLG_IL_ZOOM_TYPE, WITHIN_WH);
    auto w = makeWindow();
    WindowParts p(w.get());
    openOne(w.get(), QSize(2000, 1000));
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    const QSize view = p.viewArea->size();
    QVERIFY2(view.width() > 250, "the view area is laid out");
    // Fitted to the shown view area (the window may still settle by a few
    // pixels), not to the default size of a widget never laid out.
    QTRY_VERIFY(p.pixmapSize().width() > view.width() * 9 / 10);
    QVERIFY(p.pixmapSize().width() <= view.width());
    QVERIFY2(p.pixmapSize().width() > view.width() * 9 / 10, qPrintable(QString::number(p.pixmapSize().width())));
}

void TestDlgImageList::fitFollowsViewArea_data()
{
    QTest::addColumn<int>("zoomType");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("redrawn");
    for (int type : {int(WITHIN_W), int(WITHIN_H), int(WITHIN_WH)})
        QTest::addRow("%s, window resized", zoomTypeNames[type]) << type << "window" << true;
    QTest::newRow("withinWxH, splitter moved") << int(WITHIN_WH) << "splitter" << true;
    QTest::newRow("withinWxH, button frame hidden") << int(WITHIN_WH) << "frame" << true;
    // The counter-case: at 50 % the size depends on the picture alone, so the view area may change
    // without a redraw.
    QTest::newRow("a fixed rate is not redrawn") << int(R050) << "window" << false;
}

// A fitted image follows the view area's size once it settles, with one
// redraw for a burst of sizes; a fixed rate stays as it is.
void TestDlgImageList::fitFollowsViewArea()
{
    QFETCH(int, zoomType);
    QFETCH(QString, change);
    QFETCH(bool, redrawn);
    SettingsStore::instance().setInt(DLG_IL_ZOOM_TYPE, zoomType);
    auto w = makeWindow();
    WindowParts p(w.get());
    w->resize(900, 600);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    openOne(w.get(), QSize(1600, 1000));
    // Showing the window changes the view area too. The redraws from that have to be over before
    // the pixmap is noted, or they would be taken for answers to the change below.
    QTest::qWait(300); // the window settles
    // The cache key changes with each new pixmap, so it shows a redraw even when the new picture
    // has the same size.
    const qint64 before = p.label->pixmap().cacheKey();
    const QSize sizeBefore = p.pixmapSize();

    if (change == QLatin1String("window")) {
        // Four sizes in a row without returning to the event loop: 850 x 575, 800 x 550, 750 x 525
        // and 700 x 500.
        for (int width : {850, 800, 750, 700})
            w->resize(width, 600 - (900 - width) / 2);
    } else if (change == QLatin1String("splitter")) {
        QSplitter *splitter = w->findChild<QSplitter *>();
        splitter->setSizes({splitter->width() / 2, splitter->width() / 2});
    } else {
        w->findChild<QFrame *>(QStringLiteral("frmComBtn"))->hide();
    }
    QVERIFY(p.viewArea->size() != sizeBefore);
    // Still the old pixmap, since the redraw waits until the size has settled and no events have
    // run yet.
    QCOMPARE(p.label->pixmap().cacheKey(), before); // not once per size

    if (!redrawn) {
        // Long enough for a redraw to have happened if one were due; only then does an unchanged
        // key mean something.
        QTest::qWait(300);
        QCOMPARE(p.label->pixmap().cacheKey(), before);
        QCOMPARE(p.pixmapSize(), sizeBefore);
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(p.label->pixmap().cacheKey() != before, 1000);
    const qint64 after = p.label->pixmap().cacheKey();
    QSize target;
    Qt::AspectRatioMode mode;
    // The expected size is worked out from the view area as it is now, so the redraw has to have
    // used the last size of the burst, not the first.
    QVERIFY(zoomTarget(QSize(1600, 1000), zoomType, p.viewArea->size(), &target, &mode));
    QCOMPARE(p.pixmapSize(), scaledResultSize(QSize(1600, 1000), target, mode));
    // A second redraw would come late, so it is given time to appear before the key is compared
    // again.
    QTest::qWait(300);
    QCOMPARE(p.label->pixmap().cacheKey(), after); // one redraw for the burst
}

void TestDlgImageList::bigJpegDrawnReduced_data()
{
    QTest::addColumn<int>("zoomType");
    QTest::addColumn<QSize>("shown");
    QTest::addColumn<bool>("inParts");
    QTest::newRow("withinWxH") << int(WITHIN_WH) << QSize(298, 298) << false;
    QTest::newRow("10 %") << int(R010) << QSize(1700, 1700) << false;
    // Beyond the budget at 100 %: shown in parts at that rate.
    QTest::newRow("100 %") << int(R100) << QSize(17000, 17000) << true;
}

// A JPEG beyond the image budget is shown where a reduced decode fits it,
// and at 100 % in parts made as the view scrolls.
void TestDlgImageList::bigJpegDrawnReduced()
{
    QFETCH(int, zoomType);
    QFETCH(QSize, shown);
    QFETCH(bool, inParts);
    const QString folder = dir->filePath(QStringLiteral("big"));
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/huge.jpg"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(TestSupport::flatJpeg(17000, 17000));
    file.close();

    auto w = makeWindow();
    WindowParts p(w.get());
    p.viewArea->resize(400, 300);
    p.cmbZoom->setCurrentIndex(zoomType - 1);
    w->setImagePath(folder, QString());
    QCOMPARE(inParts ? p.partsSize() : p.pixmapSize(), shown);
    QCOMPARE(p.label->text(), QString());
}

// A JPEG shown smaller than its file is decoded at a reduced scale; what is
// shown must have exactly the size that decoding it whole would give.
void TestDlgImageList::reducedDecodeKeepsShownSize_data()
{
    QTest::addColumn<int>("zoomType");
    QTest::addColumn<int>("rotation");
    // Seven zoom types with two rotations each make 14 rows. The turned ones matter because the
    // fit then goes by the swapped sides.
    for (int type : {int(R010), int(R025), int(R050), int(R075), int(WITHIN_W), int(WITHIN_H),
                     int(WITHIN_WH)})
        for (int degrees : {0, 90})
            QTest::addRow("%s, %d", zoomTypeNames[type], degrees) << type << degrees;
}

void TestDlgImageList::reducedDecodeKeepsShownSize()
{
    QFETCH(int, zoomType);
    QFETCH(int, rotation);
    const QString folder = dir->filePath(QStringLiteral("one"));
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/photo.jpg");
    // Neither side divides evenly: 1603 = 8 * 200 + 3 and 1201 = 8 * 150 + 1. A reduced decode has
    // to round, so a size worked out from the reduced picture instead of the file's would tend to
    // be off by a pixel.
    TestSupport::makeImage(path, 1603, 1201, "jpeg");

    auto w = makeWindow();
    WindowParts p(w.get());
    p.viewArea->resize(400, 300);
    p.cmbZoom->setCurrentIndex(zoomType - 1);
    // The items are 90 degrees apart, so 90 is index 1.
    p.cmbRot->setCurrentIndex(rotation / 90);
    w->setImagePath(folder, QString());

    // The plain way: decode whole, rotate, scale.
    QImage whole(path);
    // Turned before the target is worked out, because the fit depends on which side is the wide
    // one: 1603 x 1201 becomes 1201 x 1603.
    whole = whole.transformed(QTransform().rotate(rotation), Qt::FastTransformation);
    QSize target;
    Qt::AspectRatioMode mode;
    QVERIFY(zoomTarget(whole.size(), zoomType, QSize(400, 300), &target, &mode));
    QCOMPARE(p.pixmapSize(), whole.scaled(target, mode, Qt::FastTransformation).size());
}

void TestDlgImageList::zoomSteps_data()
{
    // An index into the zoom combo: 0 to 13 are the fixed rates and 14 to 16 the fitted ones.
    QTest::addColumn<int>("startIndex");
    QTest::addColumn<bool>("in");
    QTest::addColumn<QString>("after");
    QTest::newRow("100% in") << 4 << true << "125%";
    QTest::newRow("100% out") << 4 << false << "75%";
    // 800 x 600 fitted into 400 x 300 shows at about 49.6 %.
    QTest::newRow("withinWxH in: the rate above the fit") << 16 << true << "50%";
    QTest::newRow("withinWxH out: the rate below it") << 16 << false << "25%";
    QTest::newRow("withinW out") << 14 << false << "25%";
    // The last fixed rate. The items after it are the fitted zooms, which a step must not run into
    // although they have higher indexes.
    QTest::newRow("6400% in stays") << 13 << true << "6400%";
    QTest::newRow("10% out stays") << 0 << false << "10%";
}

void TestDlgImageList::zoomSteps()
{
    QFETCH(int, startIndex);
    QFETCH(bool, in);
    QFETCH(QString, after);
    auto w = makeWindow();
    WindowParts p(w.get());
    p.viewArea->resize(400, 300);
    p.cmbZoom->setCurrentIndex(startIndex);
    openOne(w.get(), QSize(800, 600));
    p.label->setText(QStringLiteral("marker")); // a redraw would replace it
    if (in)
        Q_EMIT p.viewArea->sig_zoomIn();
    else
        Q_EMIT p.viewArea->sig_zoomOut();
    QCOMPARE(p.cmbZoom->currentText(), after);
    if (p.cmbZoom->currentIndex() != startIndex)
        QTRY_VERIFY(p.label->text() != QLatin1String("marker"));
    else
        QCOMPARE(p.label->text(), QStringLiteral("marker"));
}

// A zoom step keeps the point at the centre of the area where it was; a
// picture smaller than the area stands in its middle.
void TestDlgImageList::zoomKeepsTheCentre()
{
    auto w = makeWindow();
    WindowParts p(w.get());
    w->resize(700, 500);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    p.cmbZoom->setCurrentIndex(4); // 100 %
    openOne(w.get(), QSize(2000, 1600));
    QScrollBar *across = p.viewArea->horizontalScrollBar();
    QScrollBar *down = p.viewArea->verticalScrollBar();
    QTRY_VERIFY(across->maximum() > 0);
    across->setValue(600);
    down->setValue(300);
    const QSize view = p.viewArea->viewport()->size();
    const QPointF centre((600 + view.width() / 2.0) / 2000, (300 + view.height() / 2.0) / 1600);
    Q_EMIT p.viewArea->sig_zoomIn(); // 125 %
    QTRY_COMPARE(p.pixmapSize(), QSize(2500, 2000));
    QVERIFY(qAbs((across->value() + view.width() / 2.0) / 2500 - centre.x()) < 0.002);
    QVERIFY(qAbs((down->value() + view.height() / 2.0) / 2000 - centre.y()) < 0.002);

    for (int i = 0; i < 6; ++i) // down to 10 %: smaller than the area
        Q_EMIT p.viewArea->sig_zoomOut();
    QTRY_COMPARE(p.pixmapSize(), QSize(200, 160));
    const auto offCentre = [&] {
        const QPoint middle = p.label->mapTo(p.viewArea->viewport(), p.label->rect().center());
        const QPoint area = p.viewArea->viewport()->rect().center();
        return std::max(qAbs(middle.x() - area.x()), qAbs(middle.y() - area.y()));
    };
    QTRY_VERIFY2(offCentre() <= 1, qPrintable(QString::number(offCentre())));
    QCOMPARE(p.label->alignment(), Qt::AlignCenter);
}

// A zoom whose picture would be far beyond the budget shows it in parts at
// once, holding the picture at its own size, never the enlargement.
void TestDlgImageList::hugeZoomShownInParts()
{
    auto w = makeWindow();
    WindowParts p(w.get());
    openOne(w.get(), QSize(1000, 1000));
    p.cmbZoom->setCurrentIndex(13); // 6400 %
    QTRY_COMPARE(p.partsSize(), QSize(64000, 64000));
    QCOMPARE(p.label->text(), QString());
    QVERIFY(p.label->pixmap().isNull());
    // What is held is the picture at its own size, never the enlargement.
    const PictureTiles *tiles = p.canvas->shownTiles();
    QVERIFY(tiles);
    QCOMPARE(tiles->source().whole.size(), QSize(1000, 1000));
}

// The view says why a file gives no picture, whatever the zoom; only a
// picture too large at the size asked reports that size.
void TestDlgImageList::unreadableFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("change"); // done to the file after it is listed
    QTest::addColumn<int>("zoomIndex");
    QTest::addColumn<QString>("text");
    // The length is given because the bytes contain zeros, at which a plain C string would end.
    const QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0", 29);
    QTest::newRow("not a picture, 100%") << QByteArray("this is no image") << "" << 4
                                         << "Cannot read this file: not a picture";
    QTest::newRow("not a picture, fitted") << QByteArray("this is no image") << "" << 16
                                           << "Cannot read this file: not a picture";
    QTest::newRow("empty") << QByteArray() << "" << 4 << "Cannot read this file: it is empty";
    QTest::newRow("deleted") << QByteArray("this is no image") << "delete" << 4
                             << "Cannot read this file: it does not exist";
    QTest::newRow("no permission") << QByteArray("this is no image") << "chmod" << 4
                                   << "Cannot read this file: permission denied";
    // The start is recognised as a picture and what follows cannot be decoded, so the reason is
    // damage and not "not a picture".
    QTest::newRow("damaged") << png + QByteArray(64, 'x') << "" << 4
                             << "Cannot read this file: the picture is damaged";
    // A sound picture of 4 x 4 with its 16 bytes, recognised by its content despite the .jpg name.
    // Reading it is no trouble; only the size at 10 % comes to nothing.
    QTest::newRow("4x4 at 10%") << QByteArray("P5 4 4 255\n") + QByteArray(16, '\x80') << "" << 0
                                << "Out of memory: 0 x 0";
}

void TestDlgImageList::unreadableFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, change);
    QFETCH(int, zoomIndex);
    QFETCH(QString, text);
    QFile bogus(dir->filePath(QStringLiteral("bogus.jpg")));
    QVERIFY(bogus.open(QIODevice::WriteOnly));
    bogus.write(content);
    bogus.close();
    auto w = makeWindow();
    WindowParts p(w.get());
    p.viewArea->resize(400, 300);
    p.cmbZoom->setCurrentIndex(zoomIndex);
    w->setImagePath(dir->path(), QString());
    QCOMPARE(w->imageFiles().size(), 1); // listed by its suffix
    if (change == QLatin1String("delete"))
        QVERIFY(bogus.remove());
    if (change == QLatin1String("chmod")) {
        QVERIFY(bogus.setPermissions(QFileDevice::WriteOwner));
        // Root reads any file: the picture is made as an ordinary user, who
        // may enter the folder but not read the file, and shown as it came.
        QVERIFY(QFile::setPermissions(dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                          | QFileDevice::ExeOwner | QFileDevice::ExeOther));
        const ViewSettings settings = w->findChild<PictureView *>()->settings();
        QVERIFY(TestSupport::trueAsOrdinaryUser([&] {
            return makeViewPicture(bogus.fileName(), settings).fault == ReadFault::NoPermission;
        }));
    }
    if (change == QLatin1String("chmod") && ::geteuid() == 0) {
        ViewPicture refused;
        refused.fault = ReadFault::NoPermission;
        w->findChild<PictureView *>()->showPicture(refused);
    } else if (!change.isEmpty()) {
        w->showCurrentImage();
    }
    QTRY_COMPARE(p.label->text(), text);
    QVERIFY(p.label->pixmap().isNull());
}

void TestDlgImageList::scrollResetOnRedraw_data()
{
    QTest::addColumn<bool>("reset");
    QTest::newRow("reset") << true;
    QTest::newRow("kept") << false;
}

void TestDlgImageList::scrollResetOnRedraw()
{
    QFETCH(bool, reset);
    SettingsStore::instance().setBool(DLG_IL_INIT_SCROLL_AT_REDRAW, reset);
    TestSupport::makeImages(dir->path(), {"1.png", "2.png"}, QSize(1200, 1200));
    auto w = makeWindow();
    WindowParts p(w.get());
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    w->setImagePath(dir->path(), QString());
    QTRY_VERIFY(p.viewArea->verticalScrollBar()->maximum() > 100); // laid out
    p.viewArea->verticalScrollBar()->setValue(100);
    Q_EMIT p.viewArea->sig_nextPage();
    QCOMPARE(w->currentImageIndex(), 1);
    // Shown once the status line has its size, in the locale's digits.
    QTRY_VERIFY(w->findChild<QLabel *>(QStringLiteral("lblStatus"))->text().contains(QStringLiteral(" × ")));
    QCOMPARE(p.viewArea->verticalScrollBar()->value(), reset ? 0 : 100);
}

// With nothing open the view says how to start and offers the folders
// opened last, the latest first, kept in the settings; one that went since
// is said so and left out.
void TestDlgImageList::welcomeOffersRecentFolders()
{
    // Names the settings file's lists would cut at their spaces.
    const QString a = dir->filePath(QStringLiteral("a trip"));
    const QString b = dir->filePath(QString::fromUtf8("b 写真\t%20"));
    const QString empty = dir->filePath(QStringLiteral("empty"));
    TestSupport::makeImages(a, {"1.png"});
    TestSupport::makeImages(b, {"2.png"});
    QVERIFY(QDir().mkpath(empty));
    const auto recentButtons = [](DlgImageList *w) {
        QStringList shown;
        for (QPushButton *button : w->findChild<QWidget *>(QStringLiteral("lblWelcome"))
                                       ->parentWidget()
                                       ->findChildren<QPushButton *>())
            if (button->isFlat() && button->isVisible())
                shown.append(button->toolTip());
        return shown;
    };
    {
        auto w = makeWindow();
        w->setStandalone(true, QString());
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QVERIFY(w->findChild<QLabel *>(QStringLiteral("lblWelcome"))->isVisible());
        QVERIFY(w->findChild<QPushButton *>(QStringLiteral("btnOpenFolder"))->isVisible());
        QVERIFY(recentButtons(w.get()).isEmpty());
        for (const QString &folder : {a, b, empty, a})
            w->setImagePath(folder, QString());
        QVERIFY(!w->findChild<QLabel *>(QStringLiteral("lblWelcome"))->isVisible());
        w->close();
    }
    // A folder without pictures is not kept; the list comes back whole from
    // the settings file.
    const QString file = dir->filePath(QStringLiteral("tembrisk.ini"));
    QVERIFY(SettingsStore::instance().save(file));
    SettingsStore::instance().restoreDefaults();
    QCOMPARE(SettingsStore::instance().load(file), SettingsStore::LoadResult::Read);
    QCOMPARE(recentFoldersFromSetting(SettingsStore::instance().value(RECENT_FILE_LIST).toStringList()),
             (QStringList{a, b}));

    auto w = makeWindow();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QCOMPARE(recentButtons(w.get()),
             (QStringList{QDir::toNativeSeparators(a), QDir::toNativeSeparators(b)}));
    QVERIFY(!w->findChild<QPushButton *>(QStringLiteral("btnOpenFolder"))->isVisible()); // not stand-alone
    QVERIFY(QDir(b).removeRecursively());
    for (QPushButton *button : w->findChildren<QPushButton *>())
        if (button->isFlat() && button->toolTip() == QDir::toNativeSeparators(b))
            button->click();
    QCOMPARE(recentButtons(w.get()), QStringList{QDir::toNativeSeparators(a)});
    QVERIFY(w->findChild<QLabel *>(QStringLiteral("lblNotice"))->text().contains(QStringLiteral("could not be opened")));
    for (QPushButton *button : w->findChildren<QPushButton *>())
        if (button->isFlat() && button->toolTip() == QDir::toNativeSeparators(a))
            button->click();
    WindowParts p(w.get());
    QCOMPARE(p.currentName(), QStringLiteral("1.png"));
    QVERIFY(!w->findChild<QLabel *>(QStringLiteral("lblWelcome"))->isVisible());
}

// C pins the current picture on the left; paging moves the right one, the
// zoom and the place are shared; Escape ends the comparison before it closes
// the window.
void TestDlgImageList::compareKeepsOnePinned()
{
    TestSupport::makeImage(dir->filePath(QStringLiteral("1.png")), 900, 700);
    TestSupport::makeImage(dir->filePath(QStringLiteral("2.png")), 1800, 1400);
    TestSupport::makeImage(dir->filePath(QStringLiteral("3.png")), 900, 700);
    auto w = makeWindow(); // 100 %
    WindowParts p(w.get());
    w->resize(900, 500);
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    w->setImagePath(dir->path(), QString());
    auto *pinned = w->findChild<PictureView *>(QStringLiteral("pinnedView"));
    QVERIFY(pinned && !pinned->isVisible());
    const auto pinnedSize = [pinned] {
        return pinned->findChild<QLabel *>(QStringLiteral("label"))->pixmap().size();
    };
    QTest::keyClick(p.list, Qt::Key_C);
    QVERIFY(pinned->isVisible());
    // Made in the background: not by the key's handler.
    QVERIFY(pinnedSize().isEmpty());
    QTRY_COMPARE(pinnedSize(), QSize(900, 700));
    QTest::keyClick(p.list, Qt::Key_Space);
    QTRY_COMPARE(p.pixmapSize(), QSize(1800, 1400));
    QCOMPARE(pinnedSize(), QSize(900, 700)); // pinned
    QTest::keyClick(p.list, Qt::Key_Minus);
    QCOMPARE(pinned->zoomType(), int(R075));
    QTRY_COMPARE(pinnedSize(), QSize(675, 525));
    // The same place of each picture: half way along, whatever their sizes.
    QScrollBar *right = p.viewArea->verticalScrollBar();
    QScrollBar *left = pinned->area()->verticalScrollBar();
    QTRY_VERIFY(right->maximum() > 0 && left->maximum() > 0);
    right->setValue(right->maximum() / 2);
    QVERIFY(qAbs(double(left->value()) / left->maximum() - 0.5) < 0.02);

    QTest::keyClick(p.list, Qt::Key_Escape);
    QVERIFY(!pinned->isVisible());
    QVERIFY(w->isVisible());
    QTest::keyClick(p.list, Qt::Key_C);
    QVERIFY(pinned->isVisible());
    QTest::keyClick(p.list, Qt::Key_C);
    QVERIFY(!pinned->isVisible());
    QTest::keyClick(p.list, Qt::Key_Escape);
    QTRY_VERIFY(!w->isVisible());
}

// I shows what the file says beside the view; it follows page turns, and
// Escape hides it before it closes the window.
void TestDlgImageList::infoPanelFollowsThePicture()
{
    TestSupport::makeImages(dir->path(), {"first.png", "second.png"}, QSize(300, 200));
    auto w = makeWindow();
    WindowParts p(w.get());
    w->resize(1000, 500);
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    w->setImagePath(dir->path(), QString());
    auto *panel = w->findChild<QWidget *>(QStringLiteral("infoPanel"));
    auto *text = panel->findChild<QTextBrowser *>(QStringLiteral("infoText"));
    QVERIFY(!panel->isVisible());
    QTest::keyClick(p.list, Qt::Key_I);
    QVERIFY(panel->isVisible());
    QVERIFY(panel->width() >= 200);
    QTRY_VERIFY2(text->toPlainText().contains(QStringLiteral("first.png")), qPrintable(text->toPlainText()));
    QVERIFY(text->toPlainText().contains(QStringLiteral("300 × 200")));
    QVERIFY2(text->toPlainText().contains(QStringLiteral("PNG")), qPrintable(text->toPlainText()));
    QVERIFY2(text->toPlainText().contains(QStringLiteral("Colour profile\nsRGB")), qPrintable(text->toPlainText()));
    QTest::keyClick(p.list, Qt::Key_Space);
    QTRY_VERIFY(text->toPlainText().contains(QStringLiteral("second.png")));
    QTest::keyClick(p.list, Qt::Key_Escape);
    QVERIFY(!panel->isVisible());
    QVERIFY(w->isVisible());
}

// QTEST_MAIN makes the QApplication that the window and its widgets need.
QTEST_MAIN(TestDlgImageList)
#include "tst_dlgimagelist.moc"
