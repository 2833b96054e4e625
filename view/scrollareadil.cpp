#include "view/scrollareadil.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>
#include <utility>

ScrollAreaDIL::ScrollAreaDIL(QWidget *parent)
    : QScrollArea(parent)
{
}

void ScrollAreaDIL::setMouseClickMode(int mode)
{
    clickAction_ = mode % 3; // C++'s remainder keeps the sign: -1 stays -1
    clickReverse_ = mode >= 3;
}

void ScrollAreaDIL::setMouseWheelMode(int mode)
{
    wheelAction_ = mode % 3;
    wheelReverse_ = mode >= 3;
    wheelTurned = 0;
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

// A window manager hands the window the activation around the click that
// asked for it, before the press or between the press and the release. A
// press within a moment of the window's coming back is that click; a press
// while the window is inactive acts at its release, unless the window has
// become active meanwhile (without a window manager it stays inactive, and
// clicks act). The first activation of all is the window being shown,
// which no click brought.
void ScrollAreaDIL::changeEvent(QEvent *event)
{
    QScrollArea::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !isActiveWindow())
        return;
    if (wasActive)
        reactivated.start();
    wasActive = true;
    pressWhileInactive = false;
}

void ScrollAreaDIL::mousePressEvent(QMouseEvent *event)
{
    constexpr int activationMs = 300;
    // A click that only brings the keyboard focus here from the list or the
    // strip, or the window to the front, neither zooms nor pages.
    const bool focusing = std::exchange(focusedByClick, false)
        || (reactivated.isValid() && reactivated.elapsed() < activationMs);
    reactivated.invalidate();
    pressButton = event->button();
    pressWhileInactive = !isActiveWindow();
    pressPos = event->position().toPoint();
    const bool left = event->button() == Qt::LeftButton;
    const bool withCtrl = event->modifiers().testFlag(Qt::ControlModifier);
    if (clickAction_ == Move) {
        pressScrollH = horizontalScrollBar()->value();
        pressScrollV = verticalScrollBar()->value();
        const bool nothingToScroll = horizontalScrollBar()->maximum() == horizontalScrollBar()->minimum()
            && verticalScrollBar()->maximum() == verticalScrollBar()->minimum();
        pressDrag = left && (nothingToScroll || withCtrl) ? PressDrag::TakesFile : PressDrag::Scrolls;
        return;
    }
    // With Ctrl the click waits for its release: the press may take the file.
    pressDrag = left && withCtrl ? PressDrag::TakesFile : PressDrag::Scrolls;
    if (pressDrag == PressDrag::TakesFile)
        stepAtRelease = !focusing && !pressWhileInactive;
    else if (!focusing && !pressWhileInactive)
        stepForButton(event->button());
}

void ScrollAreaDIL::stepForButton(Qt::MouseButton button)
{
    if (button == Qt::LeftButton)
        step(clickAction_, !clickReverse_);
    else if (button == Qt::RightButton)
        step(clickAction_, clickReverse_);
}

// In the Move modes a right click that did not drag opens the menu.
void ScrollAreaDIL::mouseReleaseEvent(QMouseEvent *event)
{
    const bool ofThePress = event->button() == pressButton;
    pressButton = Qt::NoButton;
    const PressDrag dragged = ofThePress ? std::exchange(pressDrag, PressDrag::Scrolls) : PressDrag::Scrolls;
    const bool stepNow = ofThePress && std::exchange(stepAtRelease, false);
    if (dragged == PressDrag::Done) {
        pressWhileInactive = false; // the press took the file: it is no click
        return;
    }
    if (stepNow) {
        stepForButton(event->button());
        return;
    }
    if (ofThePress && std::exchange(pressWhileInactive, false) && clickAction_ != Move) {
        stepForButton(event->button());
        return;
    }
    if (clickAction_ == Move && ofThePress && event->button() == Qt::RightButton
        && (event->position().toPoint() - pressPos).manhattanLength() < QApplication::startDragDistance())
        Q_EMIT sig_menuWanted(event->globalPosition().toPoint());
    else
        QScrollArea::mouseReleaseEvent(event);
}

// Qt gives a widget the focus of a click before the click itself: the press
// that follows at once is that click.
void ScrollAreaDIL::focusInEvent(QFocusEvent *event)
{
    QScrollArea::focusInEvent(event);
    if (event->reason() != Qt::MouseFocusReason)
        return;
    focusedByClick = true;
    QTimer::singleShot(0, this, [this] { focusedByClick = false; });
}

// The second press of a quick pair arrives as a double click.
void ScrollAreaDIL::mouseDoubleClickEvent(QMouseEvent *event)
{
    mousePressEvent(event);
}

void ScrollAreaDIL::mouseMoveEvent(QMouseEvent *event)
{
    if (pressDrag == PressDrag::TakesFile
        && (event->position().toPoint() - pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        pressDrag = PressDrag::Done;
        Q_EMIT sig_dragOutWanted();
    }
    if (clickAction_ != Move || pressDrag != PressDrag::Scrolls)
        return;
    QPoint delta = pressPos - event->position().toPoint();
    if (clickReverse_)
        delta = -delta;
    horizontalScrollBar()->setValue(pressScrollH + delta.x());
    verticalScrollBar()->setValue(pressScrollV + delta.y());
}

int ScrollAreaDIL::wheelAmount(int steps) const
{
    const int v = wheelReverse_ ? steps : -steps;
    // Truncated toward zero; bounded so that no sensitivity can overflow.
    return int(std::clamp(double(wheelSensitivity_) * v, -1e7, 1e7));
}

void ScrollAreaDIL::wheelEvent(QWheelEvent *event)
{
    // A tilt wheel reports x only; it acts like the vertical wheel.
    const QPoint angle = event->angleDelta();
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    if (delta == 0)
        return;
    constexpr int notch = 120;
    constexpr int eighths = 8;
    // One event steps through at most this many images or zoom rates.
    constexpr int maxSteps = 10;
    if ((delta > 0) != (wheelTurned > 0) && wheelTurned != 0)
        wheelTurned = 0; // the other way: what was left over is dropped
    // Bounded so that no delta, however large, can overflow the sum.
    wheelTurned += std::clamp(delta, -notch * 1000, notch * 1000);

    // With nothing to scroll up or down, Move's wheel turns the page.
    const bool nothingToScroll = verticalScrollBar()->maximum() == verticalScrollBar()->minimum();
    switch (wheelAction_) {
    case Move:
        if (!nothingToScroll) {
            const int steps = wheelTurned / eighths;
            wheelTurned -= steps * eighths;
            verticalScrollBar()->setValue(verticalScrollBar()->value() + wheelAmount(steps));
            break;
        }
        [[fallthrough]];
    case Zoom:
    case Page: {
        const int notches = wheelTurned / notch;
        wheelTurned -= notches * notch;
        const int amount = wheelAmount((notches > 0 ? 1 : -1) * notch / eighths);
        for (int i = 0; i < std::min(std::abs(notches), maxSteps) && amount != 0; ++i)
            step(wheelAction_ == Move ? int(Page) : wheelAction_, amount > 0);
        break;
    }
    default:
        wheelTurned = 0;
        break;
    }
}

void ScrollAreaDIL::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    Q_EMIT sig_resized();
}

bool ScrollAreaDIL::isViewKey(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers others = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (others != Qt::NoModifier)
        return false;
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Backspace:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Plus:
    case Qt::Key_Equal:
    case Qt::Key_Minus:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

void ScrollAreaDIL::keyPressEvent(QKeyEvent *event)
{
    // Shift is how + is typed on many keyboards; other modifiers leave the
    // key to the window's shortcuts.
    const Qt::KeyboardModifiers others = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (others != Qt::NoModifier) {
        QScrollArea::keyPressEvent(event);
        return;
    }
    // Receivers of a signal sent for a held key can tell it by
    // isRepeatingKey().
    const QScopedValueRollback<bool> repeat(repeatingKey, event->isAutoRepeat());
    // The arrows across and the page keys turn the page while the picture
    // fits the area, and scroll it while it does not.
    const bool fits = horizontalScrollBar()->maximum() == 0 && verticalScrollBar()->maximum() == 0;
    const int key = event->key();
    const bool across = key == Qt::Key_Right || key == Qt::Key_PageDown || key == Qt::Key_Left
        || key == Qt::Key_PageUp;
    if (across && !fits) {
        QScrollArea::keyPressEvent(event);
        return;
    }
    switch (key) {
    case Qt::Key_Space:
    case Qt::Key_Right:
    case Qt::Key_PageDown: Q_EMIT sig_nextPage(); break;
    case Qt::Key_Backspace:
    case Qt::Key_Left:
    case Qt::Key_PageUp: Q_EMIT sig_prevPage(); break;
    case Qt::Key_Home: Q_EMIT sig_firstPage(); break;
    case Qt::Key_End: Q_EMIT sig_lastPage(); break;
    case Qt::Key_Plus:
    case Qt::Key_Equal: Q_EMIT sig_zoomIn(); break;
    case Qt::Key_Minus: Q_EMIT sig_zoomOut(); break;
    default: QScrollArea::keyPressEvent(event); return;
    }
    event->accept();
}
