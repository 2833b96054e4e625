#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "image/picturemaker.h"
#include "image/zoom.h"
#include "testsupport.h"
#include "view/pictureview.h"
#include "view/scrollareadil.h"
#include "view/standin.h"

// The view's answer to a step, before the picture made for it comes.
class TestViewSteps : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { TestSupport::failOnUnexpectedWarnings(); }
    void stepAnsweredAtOnce_data();
    void stepAnsweredAtOnce();
    void sizeBackStillReplacesTheStandIn();
    void windowStateChangeRefitsAtOnce();

private:
    // The picture in the label (the one made for the view's settings).
    static QSize shownSize(const PictureView &view)
    {
        const QPixmap pixmap = view.findChild<QLabel *>(QStringLiteral("label"))->pixmap();
        return pixmap.isNull() ? QSize() : pixmap.size();
    }
    QTemporaryDir dir;
};

void TestViewSteps::stepAnsweredAtOnce_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QSize>("standsFor");
    QTest::addColumn<QPoint>("redCorner"); // where the red corner lies in it
    QTest::newRow("zoom in") << "in" << QSize(500, 375) << QPoint(0, 0);
    QTest::newRow("zoom out") << "out" << QSize(300, 225) << QPoint(0, 0);
    QTest::newRow("turn 90") << "90" << QSize(300, 400) << QPoint(299, 0);
    QTest::newRow("turn 180") << "180" << QSize(400, 300) << QPoint(399, 299);
    QTest::newRow("fit") << "fit" << QSize(197, 148) << QPoint(0, 0);
}

// A step shows the picture it has, scaled and turned by the painter, in the
// frame it is asked in, centred where the view was; the picture made for it
// then takes its place without moving the view.
void TestViewSteps::stepAnsweredAtOnce()
{
    QFETCH(QString, step);
    QFETCH(QSize, standsFor);
    QFETCH(QPoint, redCorner);
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            picture.setPixel(x, y, qRgb(255, 0, 0));
    const QString path = dir.filePath(QStringLiteral("p.png"));
    QVERIFY(picture.save(path));
    PictureView view;
    view.resize(200, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setScrollToStart(false);
    view.showPicture(makeViewPicture(path, view.settings()));
    ScrollAreaDIL *area = view.area();
    QTRY_VERIFY(area->horizontalScrollBar()->maximum() > 0);
    area->horizontalScrollBar()->setValue(120);
    area->verticalScrollBar()->setValue(40);
    // The point of the picture at the centre of the area, as fractions.
    const auto centre = [area](const QSize &of) {
        const QSize shown = area->viewport()->size();
        return QPointF((area->horizontalScrollBar()->value() + shown.width() / 2.0) / of.width(),
                       (area->verticalScrollBar()->value() + shown.height() / 2.0) / of.height());
    };
    const QPointF before = centre(QSize(400, 300));
    QSignalSpy wanted(&view, &PictureView::sig_pictureWanted);
    if (step == "in")
        view.zoomIn();
    else if (step == "out")
        view.zoomOut();
    else if (step == "fit")
        view.setZoomType(WITHIN_WH);
    else
        view.setRotation(step.toInt());
    QCOMPARE(wanted.count(), 1);
    auto *standIn = view.findChild<StandIn *>();
    QVERIFY(standIn && standIn->isShowing());
    QCOMPARE(standIn->size(), standsFor);
    QCOMPARE(shownSize(view), QSize(400, 300)); // still the one before, hidden
    // Turned clockwise, a point at (x, y) comes to (1 - y, x).
    const QPointF kept = step == "90" ? QPointF(1 - before.y(), before.x())
        : step == "180"               ? QPointF(1 - before.x(), 1 - before.y())
                                      : before;
    const QPointF now = centre(standsFor);
    if (step != "fit") // a fitted picture is seen whole
        QVERIFY2(qAbs(now.x() - kept.x()) < 0.01 && qAbs(now.y() - kept.y()) < 0.01,
                 qPrintable(QStringLiteral("%1,%2 for %3,%4").arg(now.x()).arg(now.y()).arg(kept.x()).arg(kept.y())));
    const QImage drawn = standIn->grab().toImage();
    QCOMPARE(QColor(drawn.pixel(redCorner)), QColor(Qt::red));
    const QPoint scrolled(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value());

    view.showPicture(makeViewPicture(path, view.settings()), true);
    QVERIFY(!standIn->isShowing());
    QCOMPARE(shownSize(view), standsFor);
    QCOMPARE(QPoint(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value()), scrolled);
}

// A window dragged out and back to the size its fitted picture was made for
// ends on that picture, not on the stand-in of the sizes between.
void TestViewSteps::sizeBackStillReplacesTheStandIn()
{
    const QString path = dir.filePath(QStringLiteral("fitted.png"));
    TestSupport::makeImage(path, 800, 600);
    PictureView view;
    connect(&view, &PictureView::sig_pictureWanted, &view,
            [&] { view.showPicture(makeViewPicture(path, view.settings()), true); });
    view.resize(300, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setZoomType(WITHIN_WH);
    QCOMPARE(shownSize(view), QSize(297, 223));
    auto *standIn = view.findChild<StandIn *>();
    view.resize(360, 300); // the first size of a drag: made at once
    QTRY_VERIFY(!standIn->isShowing());
    const QSize made = shownSize(view);
    QVERIFY(made.width() > 297);
    view.resize(420, 300); // the next ones are scaled until the drag settles
    QTRY_VERIFY(standIn->isShowing());
    view.resize(360, 300);
    QTRY_VERIFY(!standIn->isShowing());
    QCOMPARE(shownSize(view), made);
}

// Maximised or restored, the window's next size is its last: the fitted
// picture is asked for in the next turn of the event loop, not once a drag
// would have settled.
void TestViewSteps::windowStateChangeRefitsAtOnce()
{
    const QString path = dir.filePath(QStringLiteral("fitted.png"));
    TestSupport::makeImage(path, 800, 600);
    PictureView view;
    int asked = 0;
    connect(&view, &PictureView::sig_pictureWanted, &view, [&] {
        ++asked;
        view.showPicture(makeViewPicture(path, view.settings()), true);
    });
    view.resize(300, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setZoomType(WITHIN_WH);
    QTRY_VERIFY(!view.findChild<StandIn *>()->isShowing());
    const int before = asked;
    view.settleSoon();
    view.resize(500, 400);
    QCoreApplication::processEvents();
    QCOMPARE(asked, before + 1);
    QCOMPARE(shownSize(view), viewPictureSize(QSize(800, 600), view.settings()));
}

QTEST_MAIN(TestViewSteps)
#include "tst_viewsteps.moc"
