/*
 * Sends hand-built mouse and wheel events to a ScrollAreaDIL and checks what comes of them: where
 * its scroll bars end up and which zoom, page, menu or drag-out signals it emits. Before a test
 * row, init() builds a 300x200 area around a much larger label and attaches four signal spies;
 * cleanup() takes both down again. A test sets the click or wheel mode first, then sends its
 * events through the helpers, and compares at the end. In the rows, modes 0, 1 and 2 are move,
 * zoom and page, 3 to 5 are the same actions reversed, and -1 is no mode.
 */
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "view/scrollareadil.h"
#include "testsupport.h"

// The view area's mouse modes, driven by synthesized events.
class TestScrollAreaDIL : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls init() before and cleanup() after each row of a data-driven test, not once per
    // method, so scroll positions, modes and signal counts do not carry over from one row to the
    // next.
    void init();
    void cleanup();

    void modeSplit_data();
    void modeSplit();
    void clicks_data();
    void clicks();
    void dragScrolls_data();
    void dragScrolls();
    void dragTakesTheFileOut_data();
    void dragTakesTheFileOut();
    void wheel_data();
    void wheel();
    void wheelSequence_data();
    void wheelSequence();
    void doubleClickIsAPress_data();
    void doubleClickIsAPress();
    void moveWheelPagesWhatFits_data();
    void moveWheelPagesWhatFits();
    void activatingClickOnlyActivates();
    void rightClickInMoveAsksForTheMenu();

private:
    void sendWheel(QPoint angle);
    void sendMouse(QEvent::Type type, Qt::MouseButton button, QPoint pos,
                   Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void click(Qt::MouseButton button, QPoint pos);
    void pressAndMove(Qt::MouseButton button, QPoint from, QPoint to);

    // The button of the latest press or release, which sendMouse() reports as held during a move.
    // A move is therefore meant to be sent between a press and its release.
    Qt::MouseButton lastButton = Qt::NoButton;

    // The area owns the label given to setWidget(). The spies watch this area and have to be made
    // anew whenever it is.
    std::unique_ptr<ScrollAreaDIL> area;
    std::unique_ptr<QSignalSpy> zoomIn, zoomOut, nextPage, prevPage;
};

void TestScrollAreaDIL::init()
{
    TestSupport::failOnUnexpectedWarnings();
    area = std::make_unique<ScrollAreaDIL>();
    auto *label = new QLabel;
    // Larger than the area in both directions, so that both scroll bars have a range. Tests that
    // need a picture without scrolling shrink this label themselves.
    label->setFixedSize(2000, 2000);
    area->setWidget(label);
    area->resize(300, 200);
    area->show();
    // setValue() clamps to the bar's current range, so the start position is set only once the
    // window is shown and laid out. 500 leaves room to scroll in either direction.
    QVERIFY(QTest::qWaitForWindowExposed(area.get()));
    area->horizontalScrollBar()->setValue(500);
    area->verticalScrollBar()->setValue(500);
    // Attached after the scrolling above, so the counts start at zero with the test's own events.
    zoomIn = std::make_unique<QSignalSpy>(area.get(), &ScrollAreaDIL::sig_zoomIn);
    zoomOut = std::make_unique<QSignalSpy>(area.get(), &ScrollAreaDIL::sig_zoomOut);
    nextPage = std::make_unique<QSignalSpy>(area.get(), &ScrollAreaDIL::sig_nextPage);
    prevPage = std::make_unique<QSignalSpy>(area.get(), &ScrollAreaDIL::sig_prevPage);
}

void TestScrollAreaDIL::cleanup()
{
    // The spies go before the area whose signals they are connected to.
    zoomIn.reset();
    zoomOut.reset();
    nextPage.reset();
    prevPage.reset();
    area.reset();
}

void TestScrollAreaDIL::sendWheel(QPoint angle)
{
    // The pixel delta is left null, so the angle is the only measure of the turn. Qt counts angles
    // in eighths of a degree: 120 is one notch of 15 degrees, negative when the wheel turns toward
    // the user.
    const QPointF pos(50, 50);
    QWheelEvent event(pos, area->mapToGlobal(pos), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // A scroll area receives its mouse and wheel events through the viewport. sendEvent() returns
    // after the event has been handled, so a caller can compare results straight away.
    QApplication::sendEvent(area->viewport(), &event);
}

// Sent directly: the view area leaves releases to the base class, which
// QTest's own helpers would report as unaccepted.
void TestScrollAreaDIL::sendMouse(QEvent::Type type, Qt::MouseButton button, QPoint pos,
                                  Qt::KeyboardModifiers modifiers)
{
    // Follows Qt's rule for buttons(): a press or double click includes its own button, a release
    // no longer does, and a move reports what is still down. A left press, move and release thus
    // carry left, left, none.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton
        : type == QEvent::MouseMove                                  ? Qt::MouseButtons(lastButton)
                                                                     : Qt::MouseButtons(button);
    if (type != QEvent::MouseMove)
        lastButton = button;
    // In Qt a move is caused by no button, so button() has to be NoButton even in the middle of a
    // drag.
    QMouseEvent event(type, pos, area->viewport()->mapToGlobal(pos),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, modifiers);
    QApplication::sendEvent(area->viewport(), &event);
}

// Press and release at the same point with no move between them, so the pointer travels no
// distance and nothing can pass for a drag.
void TestScrollAreaDIL::click(Qt::MouseButton button, QPoint pos)
{
    sendMouse(QEvent::MouseButtonPress, button, pos);
    sendMouse(QEvent::MouseButtonRelease, button, pos);
}

// The whole distance is covered in a single move. The release comes at the end point, so it adds
// no further travel.
void TestScrollAreaDIL::pressAndMove(Qt::MouseButton button, QPoint from, QPoint to)
{
    sendMouse(QEvent::MouseButtonPress, button, from);
    sendMouse(QEvent::MouseMove, button, to);
    sendMouse(QEvent::MouseButtonRelease, button, to);
}

// A reversed mode is its plain action plus 3: 4 splits into action 1 and 5 into action 2, both
// with reverse set. The value -1 lies outside that scheme and must come through unchanged, with
// reverse off.
void TestScrollAreaDIL::modeSplit_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("reverse");
    QTest::newRow("Move") << 0 << 0 << false;
    QTest::newRow("Page") << 2 << 2 << false;
    QTest::newRow("Zoom-R") << 4 << 1 << true;
    QTest::newRow("Page-R") << 5 << 2 << true;
    QTest::newRow("-1 stays -1") << -1 << -1 << false;
}

// The same number goes to the click and the wheel setter, because both have to split it alike.
void TestScrollAreaDIL::modeSplit()
{
    QFETCH(int, mode);
    QFETCH(int, action);
    QFETCH(bool, reverse);
    area->setMouseClickMode(mode);
    area->setMouseWheelMode(mode);
    QCOMPARE(area->clickAction(), action);
    QCOMPARE(area->clickReverse(), reverse);
    QCOMPARE(area->wheelAction(), action);
    QCOMPARE(area->wheelReverse(), reverse);
}

// Counts of zoomIn, zoomOut, nextPage, prevPage after one press.
void TestScrollAreaDIL::clicks_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QList<int>>("counts");
    QTest::newRow("Page left") << 2 << Qt::LeftButton << QList<int>{0, 0, 1, 0};
    QTest::newRow("Page right") << 2 << Qt::RightButton << QList<int>{0, 0, 0, 1};
    QTest::newRow("Page middle") << 2 << Qt::MiddleButton << QList<int>{0, 0, 0, 0};
    // Reversing swaps what the left and right buttons do: left gives the next page in mode 2 and
    // the previous one in mode 5. The middle button has no action either way.
    QTest::newRow("Page-R left") << 5 << Qt::LeftButton << QList<int>{0, 0, 0, 1};
    QTest::newRow("Zoom left") << 1 << Qt::LeftButton << QList<int>{1, 0, 0, 0};
    QTest::newRow("Zoom-R left") << 4 << Qt::LeftButton << QList<int>{0, 1, 0, 0};
    QTest::newRow("Zoom-R right") << 4 << Qt::RightButton << QList<int>{1, 0, 0, 0};
    QTest::newRow("Zoom-R middle") << 4 << Qt::MiddleButton << QList<int>{0, 0, 0, 0};
    QTest::newRow("Move emits nothing") << 0 << Qt::LeftButton << QList<int>{0, 0, 0, 0};
    QTest::newRow("no mode") << -1 << Qt::LeftButton << QList<int>{0, 0, 0, 0};
}

void TestScrollAreaDIL::clicks()
{
    QFETCH(int, mode);
    QFETCH(Qt::MouseButton, button);
    QFETCH(QList<int>, counts);
    area->setMouseClickMode(mode);
    click(button, QPoint(40, 40));
    // The extra parentheses keep the commas of the braced list from splitting the macro's
    // arguments. int() is needed because a braced list rejects a narrowing conversion of the
    // counts.
    QCOMPARE((QList<int>{int(zoomIn->count()), int(zoomOut->count()), int(nextPage->count()),
                         int(prevPage->count())}),
             counts);
}

void TestScrollAreaDIL::dragScrolls_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QPoint>("scroll");
    // The picture follows the pointer, so the bars move against it. From (100, 100) to (70, 90)
    // the pointer goes 30 left and 10 up, and the bars go from 500 to 530 and 510. Move-R
    // subtracts the same amounts, giving 470 and 490.
    QTest::newRow("Move left") << 0 << Qt::LeftButton << QPoint(530, 510);
    QTest::newRow("Move right button") << 0 << Qt::RightButton << QPoint(530, 510);
    QTest::newRow("Move-R") << 3 << Qt::LeftButton << QPoint(470, 490);
    QTest::newRow("Page does not scroll") << 2 << Qt::MiddleButton << QPoint(500, 500);
}

void TestScrollAreaDIL::dragScrolls()
{
    QFETCH(int, mode);
    QFETCH(Qt::MouseButton, button);
    QFETCH(QPoint, scroll);
    area->setMouseClickMode(mode);
    pressAndMove(button, QPoint(100, 100), QPoint(70, 90));
    QCOMPARE(QPoint(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value()),
             scroll);
}

// A drag with the left button takes the file out with Ctrl held, and in Move
// where there is nothing to scroll; once, without scrolling, zooming or
// paging. A Ctrl click of Zoom or Page that does not drag acts at its
// release.
void TestScrollAreaDIL::dragTakesTheFileOut_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    // Pixels to the left for each of two moves, so the pointer ends twice as far away: 30 makes 60
    // pixels, while 2 makes only 4, too little to count as a drag.
    QTest::addColumn<int>("moved");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<int>("steps"); // zoom and page signals
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    QTest::newRow("fitted picture dragged") << 0 << true << Qt::LeftButton << none << 30 << true << 0;
    QTest::newRow("fitted, Move-R") << 3 << true << Qt::LeftButton << none << 30 << true << 0;
    QTest::newRow("fitted, moved less than a drag") << 0 << true << Qt::LeftButton << none << 2 << false << 0;
    QTest::newRow("fitted, right button") << 0 << true << Qt::RightButton << none << 30 << false << 0;
    QTest::newRow("larger picture scrolls") << 0 << false << Qt::LeftButton << none << 30 << false << 0;
    QTest::newRow("larger picture with Ctrl") << 0 << false << Qt::LeftButton << ctrl << 30 << true << 0;
    // Without Ctrl, Zoom acts at the press, before a drag can be recognised, hence one step and
    // nothing taken. With Ctrl and the left button the action waits: a drag replaces it, and a
    // release without a drag carries it out. The right button never takes the file out, so Ctrl
    // does not hold it back.
    QTest::newRow("Zoom: the press zooms") << 1 << true << Qt::LeftButton << none << 30 << false << 1;
    QTest::newRow("Page with Ctrl: taken, no page") << 2 << false << Qt::LeftButton << ctrl << 30 << true << 0;
    QTest::newRow("Page with Ctrl, no drag: pages") << 2 << false << Qt::LeftButton << ctrl << 2 << false << 1;
    QTest::newRow("Zoom, right button with Ctrl: zooms") << 1 << true << Qt::RightButton << ctrl << 30 << false << 1;
}

void TestScrollAreaDIL::dragTakesTheFileOut()
{
    QFETCH(int, mode);
    QFETCH(bool, fits);
    QFETCH(Qt::MouseButton, button);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, moved);
    QFETCH(bool, taken);
    QFETCH(int, steps);
    if (fits) {
        area->widget()->setFixedSize(100, 100);
        // The new label size reaches the scroll bars through the event loop, so the range is
        // polled until it has gone.
        QTRY_COMPARE(area->verticalScrollBar()->maximum(), 0);
    }
    area->setMouseClickMode(mode);
    QSignalSpy out(area.get(), &ScrollAreaDIL::sig_dragOutWanted);
    // Read after the label may have shrunk, because losing their range also moves the bars from
    // 500 to 0.
    const QPoint scrolled(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value());
    sendMouse(QEvent::MouseButtonPress, button, QPoint(100, 100), modifiers);
    // Two moves rather than one: the second arrives when the drag has already been recognised and
    // must not emit the signal again.
    sendMouse(QEvent::MouseMove, button, QPoint(100 - moved, 100), modifiers);
    sendMouse(QEvent::MouseMove, button, QPoint(100 - 2 * moved, 100), modifiers);
    sendMouse(QEvent::MouseButtonRelease, button, QPoint(100 - 2 * moved, 100), modifiers);
    QCOMPARE(out.count(), taken ? 1 : 0);
    QCOMPARE(zoomIn->count() + zoomOut->count() + nextPage->count() + prevPage->count(), steps);
    const QPoint now(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value());
    // Only a larger picture in Move mode that was not taken out may scroll, and then by both moves
    // together: with 30 a move the horizontal bar goes from 500 to 560.
    if (fits || taken || mode != 0)
        QCOMPARE(now, scrolled);
    else
        QCOMPARE(now, scrolled + QPoint(2 * moved, 0));
}

// One wheel event: the vertical scroll bar's change, or which signal it emits.
void TestScrollAreaDIL::wheel_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<float>("sensitivity");
    QTest::addColumn<QPoint>("angle");
    QTest::addColumn<int>("scrolled");
    QTest::addColumn<QString>("signal");

    // The distances agree with angle / 8 * sensitivity: 120 / 8 is 15, times 5 is 75. An angle of
    // 7 does not make one whole eighth and moves nothing.
    QTest::newRow("move toward user") << 0 << 5.0f << QPoint(0, -120) << 75 << "";
    QTest::newRow("move away from user") << 0 << 5.0f << QPoint(0, 120) << -75 << "";
    QTest::newRow("move reversed") << 3 << 5.0f << QPoint(0, 120) << 75 << "";
    // The angle is purely horizontal here, yet the vertical bar moves; wheel() also checks that
    // the horizontal bar stays at 500.
    QTest::newRow("tilt acts as vertical") << 0 << 1.0f << QPoint(-120, 0) << 15 << "";
    QTest::newRow("delta below 8 does not move") << 0 << 5.0f << QPoint(0, -7) << 0 << "";
    QTest::newRow("sensitivity 0 does not move") << 0 << 0.0f << QPoint(0, -120) << 0 << "";
    QTest::newRow("page toward user") << 2 << 5.0f << QPoint(0, -120) << 0 << "next";
    QTest::newRow("page away") << 2 << 5.0f << QPoint(0, 120) << 0 << "prev";
    QTest::newRow("page-R toward user") << 5 << 5.0f << QPoint(0, -120) << 0 << "prev";
    QTest::newRow("page part of a notch waits") << 2 << 5.0f << QPoint(0, -7) << 0 << "";
    QTest::newRow("page-R part of a notch waits") << 5 << 5.0f << QPoint(0, 7) << 0 << "";
    // By the same sum a notch is worth 15 * 0.06 = 0.9, less than one whole unit, and no page is
    // turned.
    QTest::newRow("page sensitivity 0.06 is no step") << 2 << 0.06f << QPoint(0, -120) << 0 << "";
    QTest::newRow("zoom toward user") << 1 << 5.0f << QPoint(0, -120) << 0 << "in";
    QTest::newRow("zoom sensitivity 0 is no step") << 1 << 0.0f << QPoint(0, -120) << 0 << "";
    QTest::newRow("zoom-R toward user") << 4 << 5.0f << QPoint(0, -120) << 0 << "out";
    QTest::newRow("no mode") << -1 << 5.0f << QPoint(0, -120) << 0 << "";
    QTest::newRow("sensitivity 10") << 0 << 10.0f << QPoint(0, -120) << 150 << "";
    QTest::newRow("huge amount clamps") << 0 << 1000.0f << QPoint(0, -1200000) << INT_MAX << "";
}

void TestScrollAreaDIL::wheel()
{
    QFETCH(int, mode);
    QFETCH(float, sensitivity);
    QFETCH(QPoint, angle);
    QFETCH(int, scrolled);
    QFETCH(QString, signal);

    area->setMouseWheelMode(mode);
    area->setWheelSensitivity(sensitivity);
    sendWheel(angle);
    // INT_MAX in a row stands for the end of the bar, whose exact value depends on how much room
    // the frame and the other bar leave.
    if (scrolled == INT_MAX)
        QCOMPARE(area->verticalScrollBar()->value(), area->verticalScrollBar()->maximum());
    else
        QCOMPARE(area->verticalScrollBar()->value() - 500, scrolled);
    QCOMPARE(area->horizontalScrollBar()->value(), 500);
    // An empty signal name matches none of the four, so such a row demands that every count is
    // zero.
    QCOMPARE(zoomIn->count(), signal == "in" ? 1 : 0);
    QCOMPARE(zoomOut->count(), signal == "out" ? 1 : 0);
    QCOMPARE(nextPage->count(), signal == "next" ? 1 : 0);
    QCOMPARE(prevPage->count(), signal == "prev" ? 1 : 0);
}

// Many small deltas, as touchpads and high-resolution wheels send them: the
// signals, in order (i in, o out, n next, p previous), and the scrolling.
void TestScrollAreaDIL::wheelSequence_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<float>("sensitivity");
    QTest::addColumn<QList<int>>("deltas");
    QTest::addColumn<QString>("signals");
    QTest::addColumn<int>("scrolled");

    // 15 times -8 is -120, exactly one notch in total.
    const QList<int> notchIn15 = QList<int>(15, -8);
    QTest::newRow("page: a notch in 15 parts is one step") << 2 << 5.0f << notchIn15 << "n" << 0;
    QTest::newRow("page: 40 at a time, 3 notches")
        << 2 << 5.0f << QList<int>(9, -40) << "nnn" << 0;
    // The turn to 30 discards the -100 before it, and the turn back discards the 30. The last two
    // deltas then make -120, one notch and one page.
    QTest::newRow("page: turning back drops the part")
        << 2 << 5.0f << QList<int>{-100, 30, -100, -20} << "n" << 0;
    QTest::newRow("page-R: away from the user") << 5 << 5.0f << QList<int>(4, 30) << "n" << 0;
    QTest::newRow("page: two notches at once, two steps") << 2 << 5.0f << QList<int>{-240} << "nn" << 0;
    QTest::newRow("page: at most ten steps an event")
        << 2 << 5.0f << QList<int>{-120 * 50} << "nnnnnnnnnn" << 0;
    QTest::newRow("zoom: small deltas away zoom out once")
        << 1 << 5.0f << QList<int>(12, 10) << "o" << 0;
    QTest::newRow("zoom: sensitivity 0 never steps") << 1 << 0.0f << QList<int>(3, -120) << "" << 0;
    // Each -6 is too small to move anything alone. Together they make -24, and 24 / 8 * 5 is 15.
    QTest::newRow("move: remainders add up") << 0 << 5.0f << QList<int>(4, -6) << "" << 15;
    QTest::newRow("move: 15 parts of a notch as one notch") << 0 << 5.0f << notchIn15 << "" << 75;
    QTest::newRow("move: turning back drops the part")
        << 0 << 1.0f << QList<int>{-7, 7, -7} << "" << 0;
    // Dividing each 60 by 8 separately would give 7 + 7 = 14; keeping the remainder of 4 for the
    // second event gives 7 + 8 = 15. Reversal makes it negative.
    QTest::newRow("move-R") << 3 << 1.0f << QList<int>(2, -60) << "" << -15;
}

void TestScrollAreaDIL::wheelSequence()
{
    QFETCH(int, mode);
    QFETCH(float, sensitivity);
    QFETCH(QList<int>, deltas);
    QFETCH(QString, signals);
    QFETCH(int, scrolled);
    area->setMouseWheelMode(mode);
    area->setWheelSensitivity(sensitivity);
    // One string fed by the four signals shows their order, which separate counts would not. The
    // lambdas hold it by reference, so the area must not get wheel events after this method
    // returns.
    QString seen;
    connect(area.get(), &ScrollAreaDIL::sig_zoomIn, this, [&] { seen += 'i'; });
    connect(area.get(), &ScrollAreaDIL::sig_zoomOut, this, [&] { seen += 'o'; });
    connect(area.get(), &ScrollAreaDIL::sig_nextPage, this, [&] { seen += 'n'; });
    connect(area.get(), &ScrollAreaDIL::sig_prevPage, this, [&] { seen += 'p'; });
    for (int delta : deltas)
        sendWheel(QPoint(0, delta));
    QCOMPARE(seen, signals);
    QCOMPARE(area->verticalScrollBar()->value() - 500, scrolled);
}

// Two quick clicks: the second press arrives as a double click and counts.
void TestScrollAreaDIL::doubleClickIsAPress_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<int>>("counts"); // zoomIn, zoomOut, nextPage, prevPage
    // Qt delivers two quick clicks as press, release, double click, release. Counting only plain
    // presses would give 1 here instead of 2.
    QTest::newRow("Page") << 2 << QList<int>{0, 0, 2, 0};
    QTest::newRow("Zoom") << 1 << QList<int>{2, 0, 0, 0};
    QTest::newRow("Page-R") << 5 << QList<int>{0, 0, 0, 2};
}

void TestScrollAreaDIL::doubleClickIsAPress()
{
    QFETCH(int, mode);
    QFETCH(QList<int>, counts);
    area->setMouseClickMode(mode);
    click(Qt::LeftButton, QPoint(40, 40));
    sendMouse(QEvent::MouseButtonDblClick, Qt::LeftButton, QPoint(40, 40));
    sendMouse(QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(40, 40));
    QCOMPARE((QList<int>{int(zoomIn->count()), int(zoomOut->count()), int(nextPage->count()),
                         int(prevPage->count())}),
             counts);
}

// In Move mode the wheel scrolls what it can scroll (up and down) and turns
// the page when there is nothing.
void TestScrollAreaDIL::moveWheelPagesWhatFits_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QPoint>("angle");
    QTest::addColumn<QString>("signal");
    QTest::newRow("fits, toward the user") << QSize(100, 100) << 0 << QPoint(0, -120) << "next";
    QTest::newRow("fits, away") << QSize(100, 100) << 0 << QPoint(0, 120) << "prev";
    QTest::newRow("fits, Move-R") << QSize(100, 100) << 3 << QPoint(0, -120) << "prev";
    // Half a notch turns no page even when nothing can scroll: paging waits for the full 120, as
    // it does in Page mode.
    QTest::newRow("fits, part of a notch") << QSize(100, 100) << 0 << QPoint(0, -60) << "";
    // The horizontal bar has a range here, but the wheel moves only the vertical one in Move mode,
    // so the page is turned.
    QTest::newRow("only wider: nothing up or down") << QSize(2000, 100) << 0 << QPoint(0, -120) << "next";
    QTest::newRow("taller: scrolls") << QSize(100, 2000) << 0 << QPoint(0, -120) << "";
}

void TestScrollAreaDIL::moveWheelPagesWhatFits()
{
    QFETCH(QSize, picture);
    QFETCH(int, mode);
    QFETCH(QPoint, angle);
    QFETCH(QString, signal);
    area->widget()->setFixedSize(picture);
    // Waits until the vertical bar has a range exactly when the picture is taller than the 200
    // pixel area. Only then is the start value read, since shrinking can move the bar.
    QTRY_COMPARE(area->verticalScrollBar()->maximum() > 0, picture.height() > 200);
    const int before = area->verticalScrollBar()->value();
    area->setMouseWheelMode(mode);
    area->setWheelSensitivity(5);
    sendWheel(angle);
    QCOMPARE(nextPage->count(), signal == "next" ? 1 : 0);
    QCOMPARE(prevPage->count(), signal == "prev" ? 1 : 0);
    QCOMPARE(area->verticalScrollBar()->value() != before, picture.height() > 200);
}

// A click that brings the window to the front (it becomes active between
// the press and the release) only does that; a click on a window that stays
// inactive (no window manager) acts at its release; once the window is
// active, clicks act at once.
void TestScrollAreaDIL::activatingClickOnlyActivates()
{
    area->setMouseClickMode(2); // Page
    // A second window to take the activation away from the area, so that the next press meets an
    // inactive window.
    QWidget other;
    other.resize(100, 100);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QVERIFY(!area->isActiveWindow());
    // The press alone cannot tell whether it will activate the window, so its action is held back.
    // Here the window is active by the release, and the click is dropped.
    sendMouse(QEvent::MouseButtonPress, Qt::LeftButton, QPoint(40, 40));
    area->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(area.get()));
    sendMouse(QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(40, 40));
    QCOMPARE(nextPage->count(), 0);

    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    // The window stays inactive through this click. The press turns no page, and the release
    // carries out the action that was held back.
    sendMouse(QEvent::MouseButtonPress, Qt::RightButton, QPoint(40, 40));
    QCOMPARE(prevPage->count(), 0);
    sendMouse(QEvent::MouseButtonRelease, Qt::RightButton, QPoint(40, 40));
    QCOMPARE(prevPage->count(), 1);

    area->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(area.get()));
    QTest::qWait(400); // longer than a click that brought it can lag behind
    // With the window already active the page turns at the press. The release must not count it a
    // second time, so the count stays at 1.
    sendMouse(QEvent::MouseButtonPress, Qt::LeftButton, QPoint(40, 40));
    QCOMPARE(nextPage->count(), 1);
    sendMouse(QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(40, 40));
    QCOMPARE(nextPage->count(), 1);
}

// In Move mode a right click asks for the menu where it was made; a drag,
// or another button, does not.
void TestScrollAreaDIL::rightClickInMoveAsksForTheMenu()
{
    QSignalSpy menu(area.get(), &ScrollAreaDIL::sig_menuWanted);
    area->setMouseClickMode(0);
    click(Qt::LeftButton, QPoint(40, 40));
    // The right button drags in Move mode too, so press and movement have to be told apart before
    // a menu is asked for. Going 50 pixels right and down takes the horizontal bar from 500 to
    // 450.
    pressAndMove(Qt::RightButton, QPoint(40, 40), QPoint(90, 90));
    QCOMPARE(menu.count(), 0);
    QCOMPARE(area->horizontalScrollBar()->value(), 450); // dragged
    click(Qt::RightButton, QPoint(40, 40));
    QCOMPARE(menu.count(), 1);
    // The signal carries the click's position in screen coordinates, mapped from the viewport.
    QCOMPARE(menu.at(0).at(0).toPoint(), area->viewport()->mapToGlobal(QPoint(40, 40)));
    // In Page mode the same click turns back a page and leaves the menu count at 1. A
    // previous-page total of 1 also shows that the clicks in Move mode turned no page.
    area->setMouseClickMode(2);
    click(Qt::RightButton, QPoint(40, 40));
    QCOMPARE(menu.count(), 1);
    QCOMPARE(prevPage->count(), 1);
}

// Builds main() and runs the private slots as tests. The .moc include after it is needed because a
// class with Q_OBJECT is defined in this .cpp.
QTEST_MAIN(TestScrollAreaDIL)
#include "tst_scrollareadil.moc"
