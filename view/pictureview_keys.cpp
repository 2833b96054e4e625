// PictureView: the keys it takes from the window's other widgets.

#include "view/pictureview.h"

#include "view/scrollareadil.h"

#include <QCoreApplication>
#include <QKeyEvent>

// From here on the widget's events pass through eventFilter first, which can swallow a key before
// the widget sees it.
void PictureView::takeKeysOf(QWidget *widget)
{
    widget->installEventFilter(this);
}

bool PictureView::eventFilter(QObject *watched, QEvent *event)
{
    // The flag is cleared first, so later paints ask for nothing. The signal is queued to reach
    // its receivers after this paint, not in the middle of it.
    if (event->type() == QEvent::Paint && watched == scrollArea->viewport() && fitOnFirstPaint) {
        fitOnFirstPaint = false;
        QMetaObject::invokeMethod(this, &PictureView::sig_pictureWanted, Qt::QueuedConnection);
    }
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (takeAnimationKey(key) || takePageKey(key) || takeZoomKey(key))
        return true;
    // The area's own keys are not sent back to it; they go on to its normal handling.
    if (watched != scrollArea && ScrollAreaDIL::isViewKey(key)) {
        QCoreApplication::sendEvent(area(), event);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool PictureView::takePageKey(const QKeyEvent *event)
{
    if (pageCount < 2 || (event->modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier)
        return false;
    const int step = event->key() == Qt::Key_PageDown ? 1 : event->key() == Qt::Key_PageUp ? -1 : 0;
    if (step == 0)
        return false;
    // Pages count from 0: with 3 pages and page 2 shown, Page Down wants 3, which is out of range.
    // Nothing is emitted then, but the key still counts as taken and goes no further.
    const int wanted = shownPage + step;
    if (wanted >= 0 && wanted < pageCount)
        Q_EMIT sig_pageWanted(wanted);
    return true;
}

// F and 1, typed with Shift or on the keypad too; the list's typing does
// not get them.
bool PictureView::takeZoomKey(const QKeyEvent *event)
{
    if ((event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) != Qt::NoModifier)
        return false;
    if (event->key() == Qt::Key_F)
        toggleFit();
    else if (event->key() == Qt::Key_1)
        showActualSize();
    else
        return false;
    return true;
}
