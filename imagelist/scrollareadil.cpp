/*
 * Turns mouse clicks, drags and the wheel into scrolling, or into zoom and page signals for others
 * to act on. Two mode numbers, one for the buttons and one for the wheel, each pack an action and
 * a reversed flag. A drag scrolls from the positions saved at the press, so the press must come
 * before the moves.
 */
#include "imagelist/scrollareadil.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

ScrollAreaDIL::ScrollAreaDIL(QWidget *parent)
    : QScrollArea(parent)
{
}

void ScrollAreaDIL::setMouseClickMode(int mode)
{
    // Mode 4, for example, is action 1 reversed.
    clickAction_ = mode % 3; // C++'s remainder keeps the sign: -1 stays -1
    clickReverse_ = mode >= 3;
}

void ScrollAreaDIL::setMouseWheelMode(int mode)
{
    wheelAction_ = mode % 3;
    wheelReverse_ = mode >= 3;
}

void ScrollAreaDIL::setWheelSensitivity(float rate)
{
    wheelSensitivity_ = rate;
}

void ScrollAreaDIL::step(int action, bool forward)
{
    if (action == Zoom)
        Q_EMIT forward ? sig_zoomIn() : sig_zoomOut();
    else if (action == Page)
        Q_EMIT forward ? sig_nextPage() : sig_prevPage();
}

void ScrollAreaDIL::mousePressEvent(QMouseEvent *event)
{
    if (clickAction_ == Move) {
        pressPos = event->position().toPoint();
        pressScrollH = horizontalScrollBar()->value();
        pressScrollV = verticalScrollBar()->value();
        return;
    }
    if (event->button() == Qt::LeftButton)
        step(clickAction_, !clickReverse_);
    else if (event->button() == Qt::RightButton)
        step(clickAction_, clickReverse_);
}

void ScrollAreaDIL::mouseMoveEvent(QMouseEvent *event)
{
    if (clickAction_ != Move)
        return;
    QPoint delta = pressPos - event->position().toPoint();
    if (clickReverse_)
        delta = -delta;
    // Measured from the press, not from the last move, so a bar stopped at its limit adds no
    // drift: pressed at x 100 with the bar at 200, a pointer at 70 gives 230.
    horizontalScrollBar()->setValue(pressScrollH + delta.x());
    verticalScrollBar()->setValue(pressScrollV + delta.y());
}

void ScrollAreaDIL::wheelEvent(QWheelEvent *event)
{
    // A tilt wheel reports x only; it acts like the vertical wheel.
    const QPoint angle = event->angleDelta();
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    // A usual notch of 120 gives 15 steps; unreversed at sensitivity 2 that is -30, which scrolls
    // up by 30 or steps backward once.
    const int steps = delta / 8;
    const int v = wheelReverse_ ? steps : -steps;
    // Truncated toward zero; bounded so that no sensitivity can overflow.
    const int amount = int(std::clamp(double(wheelSensitivity_) * v, -1e7, 1e7));

    switch (wheelAction_) {
    case Move:
        verticalScrollBar()->setValue(verticalScrollBar()->value() + amount);
        break;
    case Zoom:
    case Page:
        step(wheelAction_, amount > 0);
        break;
    default:
        break;
    }
}
