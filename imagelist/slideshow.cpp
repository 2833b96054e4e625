#include "imagelist/slideshow.h"

#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

Slideshow::Slideshow(const QKeySequence &key, QWidget *shownIn)
    : QObject(shownIn)
    , window(shownIn)
    , timer(new QTimer(this))
    , ownKey(key)
{
    timer->setInterval(defaultIntervalMs);
    connect(timer, &QTimer::timeout, this, &Slideshow::sig_advance);
}

void Slideshow::start()
{
    if (timer->isActive())
        return;
    timer->start();
    // Keys bound to shortcuts never arrive as key presses; every key press is
    // offered as a shortcut override first, so that is where keys are seen:
    // at whichever of the window's widgets has the focus.
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    widgets.append(window);
    for (QWidget *widget : std::as_const(widgets)) {
        widget->installEventFilter(this);
        listened.append(widget);
    }
}

void Slideshow::stop()
{
    if (!timer->isActive())
        return;
    timer->stop();
    for (const QPointer<QWidget> &widget : std::as_const(listened))
        if (widget)
            widget->removeEventFilter(this);
    listened.clear();
    Q_EMIT sig_stopped();
}

bool Slideshow::isRunning() const
{
    return timer->isActive();
}

void Slideshow::setInterval(int ms)
{
    timer->setInterval(ms);
}

int Slideshow::interval() const
{
    return timer->interval();
}

bool Slideshow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->keyCombination() != ownKey[0])
            stop();
    }
    return QObject::eventFilter(watched, event);
}
