#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

#include "image/picturemaker.h"
#include "image/zoom.h"
#include "testsupport.h"
#include "view/pictureview.h"
#include "view/scrollareadil.h"
#include "view/tilecanvas.h"

// The picture view on its own: it is given pictures, asks for them again
// when what it shows changes, and keeps its zoom to itself.
class TestPictureView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void zoomSteps_data();
    void zoomSteps();
    void zoomTargets_data();
    void zoomTargets();
    void twoViewsEachShowTheirOwn();
    void fittedPictureFollowsTheSize();
    void zoomStepKeepsTheCentre();
    void missingPictureSaysWhy_data();
    void missingPictureSaysWhy();
    void fitKeys();
    void smallPicturesKeptAt100();
    void waitDimsThePictureAfterAMoment();
    void pictureTooLargeShownInParts_data();
    void pictureTooLargeShownInParts();
    void partsEnlargedLessThanTwiceInterpolate();

private:
    // A view that makes its picture of `path` whenever it asks, counting.
    struct Shown
    {
        PictureView *view;
        QString path;
        int made = 0;
    };
    void feed(Shown *shown);
    // Feeds the view and puts it on the screen at `size`.
    bool onScreen(Shown *shown, const QSize &size);
    // A picture of `size` whose pixels are `colour(x, y)`, saved as `name`.
    QString saved(const QSize &size, const std::function<QRgb(int, int)> &colour, const QString &name);
    static QSize shownSize(const PictureView &view);

    std::unique_ptr<QTemporaryDir> dir;
};

void TestPictureView::init()
{
    TestSupport::failOnUnexpectedWarnings();
    dir = std::make_unique<QTemporaryDir>();
}

void TestPictureView::feed(Shown *shown)
{
    connect(shown->view, &PictureView::sig_pictureWanted, shown->view, [shown] {
        ++shown->made;
        shown->view->showPicture(makeViewPicture(shown->path, shown->view->settings()));
    });
}

bool TestPictureView::onScreen(Shown *shown, const QSize &size)
{
    feed(shown);
    shown->view->resize(size);
    shown->view->show();
    return QTest::qWaitForWindowExposed(shown->view);
}

QString TestPictureView::saved(const QSize &size, const std::function<QRgb(int, int)> &colour, const QString &name)
{
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, colour(x, y));
    const QString path = dir->filePath(name);
    return picture.save(path) ? path : QString();
}

QSize TestPictureView::shownSize(const PictureView &view)
{
    const QPixmap pixmap = view.findChild<QLabel *>(QStringLiteral("label"))->pixmap();
    return pixmap.isNull() ? QSize() : pixmap.size();
}

void TestPictureView::zoomSteps_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("shownScale");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("next");
    QTest::newRow("a fixed rate steps to its neighbour") << int(R100) << 1.0 << +1 << int(R125);
    QTest::newRow("down from a fixed rate") << int(R100) << 1.0 << -1 << int(R075);
    QTest::newRow("nothing above the top") << int(R6400) << 64.0 << +1 << int(NON);
    QTest::newRow("nothing below the bottom") << int(R010) << 0.1 << -1 << int(NON);
    QTest::newRow("a fit at 30 % steps in to 50 %") << int(WITHIN_WH) << 0.3 << +1 << int(R050);
    QTest::newRow("a fit at 30 % steps out to 25 %") << int(WITHIN_WH) << 0.3 << -1 << int(R025);
    QTest::newRow("a fit on a rate leaves it") << int(WITHIN_W) << 0.5 << +1 << int(R075);
    QTest::newRow("a fit a hair below a rate leaves it") << int(WITHIN_H) << 0.49999 << -1 << int(R025);
    QTest::newRow("a fit beyond the top") << int(WITHIN_WH) << 100.0 << +1 << int(NON);
    QTest::newRow("no zoom counts by its scale") << int(NON) << 1.0 << +1 << int(R125);
}

void TestPictureView::zoomSteps()
{
    QFETCH(int, type);
    QFETCH(double, shownScale);
    QFETCH(int, direction);
    QFETCH(int, next);
    QCOMPARE(nextZoomStep(type, shownScale, direction), next);
}

// The size a picture is scaled to: a rate of its size (which may round to
// nothing), or the view area less its frame (and a scroll bar's room across
// a fit of one side), never less than a pixel each way.
void TestPictureView::zoomTargets_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<int>("type");
    QTest::addColumn<QSize>("shown");
    QTest::newRow("25 %") << QSize(1600, 1000) << int(R025) << QSize(400, 250);
    QTest::newRow("fitted") << QSize(1600, 1000) << int(WITHIN_WH) << QSize(396, 248);
    QTest::newRow("fitted across, taller than the view") << QSize(1000, 1600) << int(WITHIN_W) << QSize(378, 606);
    QTest::newRow("four pixels at 10 %, nothing") << QSize(4, 4) << int(R010) << QSize(0, 0);
    QTest::newRow("a sliver fitted") << QSize(1, 65535) << int(WITHIN_WH) << QSize(1, 298);
    QTest::newRow("a flat sliver fitted") << QSize(65535, 1) << int(WITHIN_WH) << QSize(398, 1);
}

void TestPictureView::zoomTargets()
{
    QFETCH(QSize, image);
    QFETCH(int, type);
    QFETCH(QSize, shown);
    QSize target;
    Qt::AspectRatioMode mode = Qt::IgnoreAspectRatio;
    QVERIFY(zoomTarget(image, type, QSize(400, 300), &target, &mode));
    QCOMPARE(scaledResultSize(image, target, mode), shown);
}

// Two views in one window, each with its own picture and zoom: a step of
// one neither draws nor changes the other.
void TestPictureView::twoViewsEachShowTheirOwn()
{
    TestSupport::makeImage(dir->filePath(QStringLiteral("wide.png")), 80, 40);
    TestSupport::makeImage(dir->filePath(QStringLiteral("tall.png")), 30, 60);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    Shown left{new PictureView(&window), dir->filePath(QStringLiteral("wide.png"))};
    Shown right{new PictureView(&window), dir->filePath(QStringLiteral("tall.png"))};
    layout->addWidget(left.view);
    layout->addWidget(right.view);
    feed(&left);
    feed(&right);

    left.view->setZoomType(R200);
    right.view->setZoomType(R050);
    QCOMPARE(shownSize(*left.view), QSize(160, 80));
    QCOMPARE(shownSize(*right.view), QSize(15, 30));
    QCOMPARE(left.made, 1);
    QCOMPARE(right.made, 1);

    QSignalSpy stepped(left.view, &PictureView::sig_zoomStepped);
    Q_EMIT left.view->area()->sig_zoomIn(); // a request only: the owner decides
    QCOMPARE(left.view->zoomType(), int(R200));
    left.view->zoomIn();
    QCOMPARE(stepped.count(), 1);
    QCOMPARE(stepped.at(0).at(0).toInt(), int(R400));
    QCOMPARE(shownSize(*left.view), QSize(320, 160));
    QCOMPARE(shownSize(*right.view), QSize(15, 30));
    QCOMPARE(right.made, 1);
    QCOMPARE(right.view->zoomType(), int(R050));

    right.view->setRotation(90);
    QCOMPARE(shownSize(*right.view), QSize(30, 15));
    QCOMPARE(left.made, 2);
    right.view->setRotation(90); // no change, no new picture
    QCOMPARE(right.made, 2);
}

// In a fit mode the picture is made again once the area's size has
// settled; at a fixed rate a resize makes nothing.
void TestPictureView::fittedPictureFollowsTheSize()
{
    TestSupport::makeImage(dir->filePath(QStringLiteral("p.png")), 800, 400);
    PictureView view;
    Shown shown{&view, dir->filePath(QStringLiteral("p.png"))};
    feed(&shown);
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setZoomType(WITHIN_WH);
    QCOMPARE(view.area()->size(), QSize(400, 300));
    QCOMPARE(shownSize(view), QSize(396, 198));
    view.resize(600, 300);
    QTRY_COMPARE_WITH_TIMEOUT(shownSize(view), QSize(596, 298), 10000);
    const int made = shown.made;

    view.setZoomType(R100);
    QCOMPARE(shown.made, made + 1);
    view.resize(500, 300);
    QTest::qWait(200); // longer than the settling time
    QCOMPARE(shown.made, made + 1);
}

// A step keeps the point of the picture at the centre of the area there.
void TestPictureView::zoomStepKeepsTheCentre()
{
    QImage picture(400, 400, QImage::Format_RGB32);
    picture.fill(Qt::white);
    const QString path = dir->filePath(QStringLiteral("p.png"));
    QVERIFY(picture.save(path));
    PictureView view;
    Shown shown{&view, path};
    feed(&shown);
    view.resize(200, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setScrollToStart(false);
    view.showPicture(makeViewPicture(path, view.settings())); // at 100 %, as it starts
    ScrollAreaDIL *area = view.area();
    QScrollBar *bar = area->horizontalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0); // laid out
    bar->setValue(bar->maximum()); // the centre lies right of the middle
    const double before = double(bar->value() + area->viewport()->width() / 2) / 400;
    view.zoomIn();
    QCOMPARE(view.zoomType(), int(R125));
    const double after = double(bar->value() + area->viewport()->width() / 2) / 500;
    QVERIFY2(qAbs(after - before) < 0.01, qPrintable(QStringLiteral("%1 %2").arg(before).arg(after)));
}

void TestPictureView::missingPictureSaysWhy_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("text");
    QTest::newRow("gone") << int(ReadFault::Missing) << "Cannot read this file: it does not exist";
    QTest::newRow("damaged") << int(ReadFault::Damaged) << "Cannot read this file: the picture is damaged";
    QTest::newRow("too large") << int(ReadFault::TooLarge) << "Out of memory: 64000 x 32000";
}

void TestPictureView::missingPictureSaysWhy()
{
    QFETCH(int, fault);
    QFETCH(QString, text);
    PictureView view;
    ViewPicture made;
    made.fault = ReadFault(fault);
    made.reportedSize = QSize(64000, 32000);
    view.showPicture(made);
    const QLabel *label = view.findChild<QLabel *>(QStringLiteral("label"));
    QCOMPARE(label->text(), text);
    QVERIFY(label->pixmap().isNull());
    QCOMPARE(view.shownScale(), 0.0);
}

QTEST_MAIN(TestPictureView)
#include "tst_pictureview.moc"

// F goes between the fit mode and the rate last in force, 1 to 100 %; each
// says so, and the picture is made for the new zoom.
void TestPictureView::fitKeys()
{
    const QString path = dir->filePath(QStringLiteral("p.png"));
    TestSupport::makeImage(path, 800, 400);
    PictureView view;
    Shown shown{&view, path};
    feed(&shown);
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSignalSpy stepped(&view, &PictureView::sig_zoomStepped);
    const auto press = [&view](Qt::Key key) {
        QTest::keyClick(view.area(), key);
        return view.zoomType();
    };
    QCOMPARE(press(Qt::Key_F), int(WITHIN_WH)); // before any fit: the whole picture
    QCOMPARE(shownSize(view), QSize(396, 198));
    QCOMPARE(press(Qt::Key_F), int(R100));
    QCOMPARE(shownSize(view), QSize(800, 400));
    view.setZoomType(R200);
    view.setZoomType(WITHIN_H);
    QCOMPARE(press(Qt::Key_F), int(R200));
    QCOMPARE(press(Qt::Key_F), int(WITHIN_H));
    view.zoomIn(); // a step is a rate of its own
    const int stepped_to = view.zoomType();
    QCOMPARE(press(Qt::Key_F), int(WITHIN_H));
    QCOMPARE(press(Qt::Key_F), stepped_to);
    QCOMPARE(press(Qt::Key_1), int(R100));
    QCOMPARE(shownSize(view), QSize(800, 400));
    QCOMPARE(press(Qt::Key_1), int(R100)); // already: nothing to say
    QList<int> said;
    for (const QList<QVariant> &args : stepped)
        said.append(args.at(0).toInt());
    QCOMPARE(said, (QList<int>{WITHIN_WH, R100, R200, WITHIN_H, stepped_to, WITHIN_H, stepped_to, R100}));
}

// With enlarging off, a fit mode shows a picture smaller than the area at
// 100 % and still shrinks a larger one; turning it off or on makes the
// picture again only in a fit mode.
void TestPictureView::smallPicturesKeptAt100()
{
    const QString icon = dir->filePath(QStringLiteral("icon.png"));
    const QString large = dir->filePath(QStringLiteral("large.png"));
    TestSupport::makeImage(icon, 16, 16);
    TestSupport::makeImage(large, 800, 400);
    PictureView view;
    Shown shown{&view, icon};
    feed(&shown);
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(view.enlargesSmall());
    view.setEnlargeSmall(false); // at 100 %: nothing to make again
    QCOMPARE(shown.made, 0);
    view.setZoomType(WITHIN_WH);
    QCOMPARE(shownSize(view), QSize(16, 16));
    QCOMPARE(view.shownScale(), 1.0);
    view.setEnlargeSmall(true);
    QCOMPARE(shownSize(view), QSize(298, 298));
    view.setEnlargeSmall(false);
    QCOMPARE(shownSize(view), QSize(16, 16));
    for (const int fit : {int(WITHIN_W), int(WITHIN_H)}) {
        view.setZoomType(fit);
        QCOMPARE(shownSize(view), QSize(16, 16));
    }
    shown.path = large;
    view.setZoomType(WITHIN_WH);
    QCOMPARE(shownSize(view), QSize(396, 198));
}

// A wait for the next picture dims the one shown only once it has lasted a
// moment; the picture that comes, or clearing, ends it.
void TestPictureView::waitDimsThePictureAfterAMoment()
{
    const QString path = dir->filePath(QStringLiteral("p.png"));
    TestSupport::makeImage(path, 80, 40);
    PictureView view;
    view.resize(200, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.showPicture(makeViewPicture(path, view.settings()));
    view.showWaiting();
    QVERIFY(!view.isDimmed());
    QTRY_VERIFY(view.isDimmed());
    view.showWaiting(); // still waiting: stays dimmed
    QVERIFY(view.isDimmed());
    view.showPicture(makeViewPicture(path, view.settings()));
    QVERIFY(!view.isDimmed());
    view.showWaiting();
    view.clear(); // before the moment is over: never dimmed
    QTest::qWait(300);
    QVERIFY(!view.isDimmed());
}

// A picture too large to make whole at its rate is shown in parts, made as
// the view scrolls: what is in view comes at the rate asked, with the pixels
// of that place (pixel squares from twice the size on, interpolated below),
// turned as the view turns; what is held follows the view. A picture wider
// than any image is read in parts from its file; a picture enlarged far (even
// within the budget) is enlarged from the picture held.
void TestPictureView::pictureTooLargeShownInParts_data()
{
    QTest::addColumn<QSize>("own");
    QTest::addColumn<int>("zoomType");
    QTest::addColumn<int>("rate");
    QTest::newRow("100 % of a picture wider than any image") << QSize(40000, 48) << int(R100) << 1;
    QTest::newRow("200 % of it, from its file") << QSize(40000, 48) << int(R200) << 2;
    QTest::newRow("6400 % of a small picture, from the picture held") << QSize(600, 40) << int(R6400) << 64;
    // Within the budget, but far larger than any view: not made whole.
    QTest::newRow("1600 % of a photo") << QSize(800, 600) << int(R1600) << 16;
}

void TestPictureView::pictureTooLargeShownInParts()
{
    QFETCH(QSize, own);
    QFETCH(int, zoomType);
    QFETCH(int, rate);
    const auto colour = [](int x, int y) { return qRgb(x % 256, (x / 256) % 256, y * 5); };
    const QString path = saved(own, colour, QStringLiteral("large.png"));
    QVERIFY(!path.isEmpty());
    PictureView view;
    Shown shown{&view, path};
    QVERIFY(onScreen(&shown, QSize(400, 300)));
    view.setZoomType(zoomType);
    if (shown.made == 0) // 100 %, as it starts
        view.showPicture(makeViewPicture(path, view.settings()));
    const int made = shown.made;
    QCOMPARE(view.shownScale(), double(rate));
    QVERIFY(!shownSize(view).isValid()); // no pixmap of it
    const PictureTiles *tiles = view.tileCanvas()->shownTiles();
    QVERIFY(tiles);
    QCOMPARE(view.tileCanvas()->size(), own * rate);
    const int side = PictureTiles::side;

    // The tile of `cell` once it is made, and whether its pixels are those
    // of the picture there; `upright` maps a pixel shown to the picture's.
    const auto madeRight = [&](const QPoint &cell, const std::function<QPoint(QPoint)> &upright) {
        QImage tile;
        if (!QTest::qWaitFor([&] { return !(tile = view.tileCanvas()->shownTiles()->tile(cell)).isNull(); }, 60000))
            return false;
        for (const QPoint at : {QPoint(0, 0), QPoint(tile.width() - 1, tile.height() - 1), QPoint(37, 11)}) {
            const QPoint in = upright(cell * side + at);
            if (tile.pixel(at) != colour(in.x(), in.y())) {
                qWarning() << "tile" << cell << "at" << at << "is not the picture's" << in;
                return false;
            }
        }
        return true;
    };
    // QPoint's own division rounds; a pixel shown lies in the one it divides into.
    const auto beneath = [rate](QPoint p) { return QPoint(p.x() / rate, p.y() / rate); };
    QVERIFY(madeRight(QPoint(0, 0), beneath));
    QCOMPARE(tiles->partsMade(), 1);
    // What is held follows the view (the two cells its width spans, one
    // around them, one more kept), not the picture's columns of cells.
    const int bound = 6;
    QVERIFY2(tiles->tilesHeld() <= bound, qPrintable(QString::number(tiles->tilesHeld())));

    QScrollBar *bar = view.area()->horizontalScrollBar();
    bar->setValue(bar->maximum());
    const int last = (own.width() * rate - 1) / side;
    QVERIFY(madeRight(QPoint(last, 0), beneath));
    QVERIFY(tiles->tile(QPoint(0, 0)).isNull()); // far from the view: dropped
    QVERIFY2(tiles->tilesHeld() <= bound, qPrintable(QString::number(tiles->tilesHeld())));

    // A wait dims it as it dims a picture made whole, until the next comes.
    view.showWaiting();
    QTRY_VERIFY(view.isDimmed());
    view.setRotation(90);
    QVERIFY(!view.isDimmed());
    QCOMPARE(shown.made, made + 1);
    QCOMPARE(view.tileCanvas()->size(), (own * rate).transposed());
    // Turned clockwise: the picture's left column is the top row shown.
    QVERIFY(madeRight(QPoint(0, 0), [&](QPoint p) { return beneath(QPoint(p.y(), own.height() * rate - 1 - p.x())); }));
}

// Enlarged by less than twice, a part is interpolated between the picture's
// pixels: across a ramp, each shown pixel takes the ramp's value at its place.
void TestPictureView::partsEnlargedLessThanTwiceInterpolate()
{
    const QSize own(22000, 4); // beyond the largest image at 150 %
    // Ten a pixel, so that a step shows.
    const QString path = saved(own, [](int x, int) { return qRgb(x % 25 * 10, 0, 0); }, QStringLiteral("ramp.png"));
    QVERIFY(!path.isEmpty());
    PictureView view;
    Shown shown{&view, path};
    QVERIFY(onScreen(&shown, QSize(400, 300)));
    view.setZoomType(R150);
    QVERIFY(view.tileCanvas()->shownTiles());
    QImage tile;
    QVERIFY(QTest::qWaitFor([&] { return !(tile = view.tileCanvas()->shownTiles()->tile(QPoint(0, 0))).isNull(); },
                            60000));
    for (int x = 1; x < 290; ++x) {
        const double at = (x + 0.5) / 1.5 - 0.5; // the place in the picture
        if (int(at) % 25 == 24)
            continue; // between the ramp's top and the next one's foot
        const double value = std::fmod(at, 25.0) * 10;
        QVERIFY2(qAbs(qRed(tile.pixel(x, 2)) - value) <= 0.51,
                 qPrintable(QStringLiteral("%1: %2, not %3").arg(x).arg(qRed(tile.pixel(x, 2))).arg(value)));
    }
}
