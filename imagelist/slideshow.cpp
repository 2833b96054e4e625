#include "imagelist/slideshow.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>

Slideshow::Slideshow(const QKeySequence &key, QObject *parent)
    : QObject(parent)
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
    // offered as a shortcut override first, so that is where keys are seen.
    QCoreApplication::instance()->installEventFilter(this);
}

void Slideshow::stop()
{
    if (!timer->isActive())
        return;
    timer->stop();
    QCoreApplication::instance()->removeEventFilter(this);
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
