/*
 * Checks the status line at two levels: the text built from a StatusFacts value, and the lblStatus
 * label that a DlgImageList window keeps up to date. The text tests fill the facts by hand and
 * compare whole strings, so the order of the parts, their separators and the number formats are
 * all fixed here. The window tests write small pictures to a temporary folder, open them with
 * setImagePath and read the label back. They reach the controls through WindowParts or by object
 * name, and wait on the event loop where layout decides the result.
 */
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "imagelist/statusline.h"
#include "windowfixture.h"

// The line under the view: what it says, and that the window keeps it true.
class TestStatusLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test function and again for each data row. The windows below
    // share SettingsStore::instance(), so without the reset a setting stored in one row could
    // reach the next.
    void init()
    {
        TestSupport::failOnUnexpectedWarnings();
        TestSupport::resetSettings();
    }
    // A slot ending in _data isn't run as a test of its own: it supplies the rows for the slot
    // with the same name before the suffix, so the two must be renamed together.
    void text_data();
    void text();
    void animationFrame();
    void longPathCutInTheMiddle();
    void window_data();
    void window();
    void hiddenWithTheStrip();
    void rawSaysWhatIsShown();
    void saysHowManyAreSelected();
    void fittedToTheWindow();
};

void TestStatusLine::text_data()
{
    QTest::addColumn<int>("fileBytes");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<bool>("listing");
    QTest::addColumn<bool>("fitted");
    QTest::addColumn<QString>("expected");
    const QString start = QStringLiteral("trip/IMG 1.jpg  ·  3 / 1,200  ·  4,000 × 3,000  ·  ");
    // 3355443 bytes is just under 3.2 × 1,048,576, so this row checks both the 1024-based units
    // and the rounding to one decimal.
    QTest::newRow("at 100 %") << 3355443 << 1.0 << 0 << false << false << start + "3.2 MB  ·  100 %";
    // 0.2345 is 23.45 %, shown as a whole 23 %, whereas the 2.5 % of the small zoom row keeps its
    // decimal.
    QTest::newRow("fitted, turned") << 900 * 1024 << 0.2345 << 90 << false << true
                                    << start + "900 KB  ·  fit, 23 %  ·  90°";
    QTest::newRow("small zoom") << 512 << 0.025 << 0 << false << false << start + "512 B  ·  2.5 %";
    // A zoom of 0 means nothing is drawn. The zoom part is then left out altogether, including the
    // "fit" that the fitted flag would otherwise add.
    QTest::newRow("not drawn, in a fit mode") << 10 << 0.0 << 0 << false << true << start + "10 B";
    // The listing mark sits right after the row count, in the middle of the shared start, so this
    // row spells out its whole text.
    QTest::newRow("still listing") << 2048 << 2.0 << 270 << true << false
                                   << QStringLiteral("trip/IMG 1.jpg  ·  3 / 1,200 (listing)  ·  4,000 × 3,000  ·  "
                                                     "2 KB  ·  200 %  ·  270°");
}

void TestStatusLine::text()
{
    QFETCH(int, fileBytes);
    QFETCH(double, zoom);
    QFETCH(int, rotation);
    QFETCH(bool, listing);
    QFETCH(bool, fitted);
    QFETCH(QString, expected);
    StatusFacts facts;
    facts.relativePath = QStringLiteral("trip/IMG 1.jpg");
    // Rows count from 0 in the facts and from 1 in the text: row 2 of 1200 reads "3 / 1,200".
    facts.row = 2;
    facts.rows = 1200;
    facts.listing = listing;
    facts.pictureSize = QSize(4000, 3000);
    facts.fileBytes = fileBytes;
    facts.zoom = zoom;
    facts.fitted = fitted;
    facts.rotation = rotation;
    // Numbers as the locale writes them.
    QCOMPARE(statusText(facts, QLocale(QLocale::English, QLocale::UnitedStates)), expected);
    // The C locale writes no group separators, so commas between two digits are removed from the
    // expected text: "4,000 × 3,000" becomes "4000 × 3000". The replace changes expected in place,
    // so this must stay its last use.
    QCOMPARE(statusText(facts, QLocale::c()), expected.replace(QRegularExpression(QStringLiteral("(\\d),(\\d)")),
                                                               QStringLiteral("\\1\\2")));
    // Default facts give an empty line, with no stray separators.
    QCOMPARE(statusText(StatusFacts(), QLocale::c()), QString());
}

// An animation's frame comes last, and says when it is held; a still
// picture has none.
void TestStatusLine::animationFrame()
{
    // Row count, picture size and file size keep their defaults here, and each part without a
    // value drops out together with its separator.
    StatusFacts facts;
    facts.relativePath = QStringLiteral("loop.gif");
    facts.zoom = 1;
    QCOMPARE(statusText(facts, QLocale::c()), QStringLiteral("loop.gif  ·  100 %"));
    // Unlike the row, the frame is shown as given: 4 reads "frame 4".
    facts.frame = 4;
    QCOMPARE(statusText(facts, QLocale::c()), QStringLiteral("loop.gif  ·  100 %  ·  frame 4"));
    facts.frameHeld = true;
    QCOMPARE(statusText(facts, QLocale::c()), QStringLiteral("loop.gif  ·  100 %  ·  frame 4, held"));
    // A slideshow running says so last, with its interval.
    facts.slideshowMs = 4000;
    QCOMPARE(statusText(facts, QLocale::c()),
             QStringLiteral("loop.gif  ·  100 %  ·  frame 4, held  ·  ▶ slideshow, 4 s"));
    facts.slideshowMs = 2500;
    QVERIFY(statusText(facts, QLocale::c()).endsWith(QStringLiteral("▶ slideshow, 2.5 s")));
}

// The window fills it from the picture drawn: its upright size (however it
// is turned), the zoom in effect (in a fit mode, what the fit gave) and the
// file's place, size and date.
// Where the line is too narrow, the path gives way in its middle and the
// facts after it stay whole; where it fits, nothing is cut.
void TestStatusLine::longPathCutInTheMiddle()
{
    StatusFacts facts;
    facts.relativePath = QStringLiteral("2026/2026-03 Spring trip to the mountains/IMG_20260312_094512.jpg");
    facts.row = 0;
    facts.rows = 9;
    facts.pictureSize = QSize(4000, 3000);
    facts.zoom = 0.25;
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    // The braces matter: with QFont() in their place, this line would declare a function instead
    // of an object.
    const QFontMetrics metrics(QFont{});
    const QString whole = statusText(facts, locale);
    // A width exactly equal to the text's own counts as fitting, so nothing is cut at the
    // boundary.
    QCOMPARE(statusTextFitted(facts, locale, metrics, metrics.horizontalAdvance(whole)), whole);

    const QString after = QStringLiteral("  ·  1 / 9  ·  4,000 × 3,000  ·  25 %");
    // Leaves room for the facts plus a sample path much shorter than the real one, which forces a
    // cut. Measuring with the same metrics keeps the test independent of the font installed.
    const int width = metrics.horizontalAdvance(after) + metrics.horizontalAdvance(QStringLiteral("2026/2026-03 … 094512.jpg"));
    const QString fitted = statusTextFitted(facts, locale, metrics, width);
    QVERIFY2(fitted.endsWith(QStringLiteral(".jpg") + after), qPrintable(fitted));
    QVERIFY2(fitted.startsWith(QStringLiteral("2026/")) && fitted.contains(QStringLiteral("…")), qPrintable(fitted));
    QVERIFY(metrics.horizontalAdvance(fitted) <= width);
}

void TestStatusLine::window_data()
{
    QTest::addColumn<int>("zoomIndex");
    QTest::addColumn<int>("rotationIndex");
    QTest::addColumn<QString>("zoom");
    // The first two numbers are positions in the window's zoom and rotation boxes, so reordering
    // the entries of either box means changing these rows.
    QTest::newRow("100%") << 4 << 0 << "100 %";
    QTest::newRow("50%, turned 90") << 2 << 1 << "50 %  ·  90°";
    QTest::newRow("withinWxH") << 16 << 0 << "";
}

void TestStatusLine::window()
{
    QFETCH(int, zoomIndex);
    QFETCH(int, rotationIndex);
    QFETCH(QString, zoom);
    QTemporaryDir dir;
    TestSupport::makeImages(dir.path(), {"a.png", "sub/b.png"}, QSize(800, 600));
    DlgImageList window(nullptr, SettingsStore::instance(), TestSupport::listingWaitMs);
    WindowParts p(&window);
    // View size, zoom and rotation are set before the picture is opened, so the text read after
    // setImagePath must already reflect them.
    p.viewArea->resize(400, 300);
    p.cmbZoom->setCurrentIndex(zoomIndex);
    p.cmbRot->setCurrentIndex(rotationIndex);
    window.setImagePath(dir.path(), dir.filePath(QStringLiteral("sub/b.png")));
    const auto *status = window.findChild<QLabel *>(QStringLiteral("lblStatus"));
    QVERIFY(status);
    const QString text = status->text();
    // The size stays 800 × 600 in the row turned by 90° too, since the upright size is reported.
    // The label is read with no wait, so it has to be complete when setImagePath returns.
    QVERIFY2(text.startsWith(QStringLiteral("sub/b.png  ·  2 / 2  ·  800 × 600  ·  ")), qPrintable(text));
    // The percentage comes from the pixmap actually drawn: one 400 wide, from a picture 800 wide,
    // would give "fit, 50 %".
    if (zoom.isEmpty()) // fitted: the percentage the fit gave
        zoom = QStringLiteral("fit, %1 %").arg(qRound(100.0 * p.pixmapSize().width() / 800));
    QVERIFY2(text.endsWith(QStringLiteral("  ·  ") + zoom), qPrintable(text));
    // The encoded size of the PNG isn't fixed by the test, so either unit is accepted.
    QVERIFY2(text.contains(QStringLiteral(" KB  ·  ")) || text.contains(QStringLiteral(" B  ·  ")), qPrintable(text));

    window.setImagePath(dir.path(), dir.filePath(QStringLiteral("a.png")));
    QVERIFY(status->text().startsWith(QStringLiteral("a.png  ·  1 / 2  ·  ")));
}

void TestStatusLine::hiddenWithTheStrip()
{
    DlgImageList window(nullptr, SettingsStore::instance(), TestSupport::listingWaitMs);
    window.show();
    // isVisible() is true only once the window itself is shown, so the checks below need this
    // wait.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto *status = window.findChild<QLabel *>(QStringLiteral("lblStatus"));
    QVERIFY(status->isVisible());
    QAction *toggle = nullptr;
    // The action is looked up by its exact text, so rewording the menu entry breaks this test.
    for (QAction *action : window.findChildren<QAction *>())
        if (action->text() == QLatin1String("View Button Frame"))
            toggle = action;
    QVERIFY(toggle);
    toggle->trigger();
    QVERIFY(!status->isVisible());
    QVERIFY(!WindowParts(&window).cmbZoom->isVisible());
    toggle->trigger();
    QVERIFY(status->isVisible());
}

// The shown line follows the window's width.
void TestStatusLine::fittedToTheWindow()
{
    QTemporaryDir dir;
    const QString folder = QStringLiteral("a folder with a name long enough to fill the status line on its own");
    TestSupport::makeImages(dir.path(), {folder + "/b.png"});
    DlgImageList window(nullptr, SettingsStore::instance(), TestSupport::listingWaitMs);
    window.resize(700, 400);
    window.setImagePath(dir.path(), QString());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto *status = window.findChild<QLabel *>(QStringLiteral("lblStatus"));
    // The label gets its width from layout, which runs through the event loop, hence the retrying
    // check here and after the second resize.
    QTRY_VERIFY2(status->text().contains(QStringLiteral("…")), qPrintable(status->text()));
    QVERIFY2(status->text().endsWith(QStringLiteral(" %")), qPrintable(status->text()));
    QVERIFY(status->fontMetrics().horizontalAdvance(status->text()) <= status->contentsRect().width());

    window.resize(1500, 400);
    // A cut path has lost its middle, so the window must build the line again from the facts when
    // it widens, not reuse the shown text.
    QTRY_VERIFY2(status->text().startsWith(folder + "/b.png"), qPrintable(status->text()));
}

// A camera RAW says whether its preview, its developed raw or a draft of
// that is shown.
void TestStatusLine::rawSaysWhatIsShown()
{
    StatusFacts facts;
    facts.relativePath = QStringLiteral("IMG_0001.CR3");
    facts.zoom = 0.5;
    facts.rotation = 90;
    QCOMPARE(statusText(facts, QLocale::c()), QStringLiteral("IMG_0001.CR3  ·  50 %  ·  90°"));
    // The rendition goes between zoom and rotation. Left at its default, as above, it adds
    // nothing.
    facts.rendition = Rendition::Preview;
    QCOMPARE(statusText(facts, QLocale::c()), QStringLiteral("IMG_0001.CR3  ·  50 %  ·  RAW preview  ·  90°"));
    facts.rendition = Rendition::Developed;
    QCOMPARE(statusText(facts, QLocale::c()), QStringLiteral("IMG_0001.CR3  ·  50 %  ·  RAW developed  ·  90°"));
    facts.rendition = Rendition::Draft;
    QCOMPARE(statusText(facts, QLocale::c()),
             QStringLiteral("IMG_0001.CR3  ·  50 %  ·  RAW draft, developing  ·  90°"));
}

// More than one row selected: the line says how many.
void TestStatusLine::saysHowManyAreSelected()
{
    QTemporaryDir dir;
    TestSupport::makeImages(dir.path(), {"a.png", "b.png", "c.png"});
    DlgImageList window(nullptr, SettingsStore::instance(), TestSupport::listingWaitMs);
    WindowParts p(&window);
    window.setImagePath(dir.path(), QString());
    const auto *status = window.findChild<QLabel *>(QStringLiteral("lblStatus"));
    QVERIFY(!status->text().contains(QStringLiteral("selected")));
    p.list->selectAll();
    // Selecting all rows leaves the position at the first one, and the count follows directly
    // after it.
    QVERIFY2(status->text().contains(QStringLiteral("1 / 3  ·  3 selected")), qPrintable(status->text()));
    // Making one row current reduces the selection to that row, and the count must go with no
    // event loop run in between.
    p.setCurrentRow(1);
    QVERIFY2(!status->text().contains(QStringLiteral("selected")), qPrintable(status->text()));
}

// Provides a main() with a QApplication, which the widgets and font metrics need. The moc file is
// included below because the Q_OBJECT class is declared in this source file rather than in a
// header.
QTEST_MAIN(TestStatusLine)
#include "tst_statusline.moc"
