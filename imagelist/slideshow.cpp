#include "imagelist/slideshow.h"

#include "imagelist/translatedentry.h"

#include <QAction>
#include <QCoreApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMenu>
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
    Q_EMIT sig_started();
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
        // Escape steps back one thing at a time: while a slideshow runs it
        // ends the slideshow and nothing else (not full screen, not the
        // window). Its press is taken here, after the offer as a shortcut.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            if (event->type() != QEvent::KeyPress)
                return QObject::eventFilter(watched, event);
            stop();
            return true;
        }
        if (key->keyCombination() != ownKey[0])
            stop();
    }
    return QObject::eventFilter(watched, event);
}

void Slideshow::addActions(QMenu *menu)
{
    toggle = translatedEntry(new QAction(window),
                             QT_TRANSLATE_NOOP("DlgImageList", "Slideshow"),
                             QT_TRANSLATE_NOOP("DlgImageList", "Show the next picture every few seconds"));
    toggle->setCheckable(true);
    toggle->setAutoRepeat(false);
    toggle->setShortcut(ownKey);
    window->addAction(toggle);
    menu->addAction(toggle);
    connect(toggle, &QAction::toggled, this, [this](bool on) {
        if (on)
            start();
        else
            stop();
    });
    connect(this, &Slideshow::sig_stopped, toggle, [this] { toggle->setChecked(false); });

    QAction *asked = translatedEntry(menu->addAction(QString()),
                                     QT_TRANSLATE_NOOP("DlgImageList", "Slideshow Interval"),
                                     QT_TRANSLATE_NOOP("DlgImageList", "Set the seconds each picture is shown"));
    connect(asked, &QAction::triggered, this, [this] {
        QInputDialog dialog(window);
        dialog.setInputMode(QInputDialog::DoubleInput);
        const QString title = QCoreApplication::translate("DlgImageList", "Slideshow Interval");
        dialog.setWindowTitle(title);
        dialog.setLabelText(QCoreApplication::translate("DlgImageList", "Seconds="));
        dialog.setDoubleRange(0.5, 3600.0);
        dialog.setDoubleDecimals(1);
        dialog.setDoubleValue(interval() / 1000.0);
        // Wide enough for its whole title beside the title bar's buttons: a
        // dialog sized to its few fields has the title cut.
        dialog.setMinimumWidth(dialog.fontMetrics().horizontalAdvance(title) + 160);
        if (dialog.exec() == QDialog::Accepted)
            setInterval(int(dialog.doubleValue() * 1000.0 + 0.5));
    });
}
