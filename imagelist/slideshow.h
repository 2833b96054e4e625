#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>

class QAction;
class QMenu;
class QTimer;
class QWidget;

// Pages forward every interval (4 s unless set) while it runs. The window
// stops it at the end of the list; any key pressed in the window stops it
// too, except its own key, which the window's toggle acts on. The interval
// lasts until the program ends and is not saved.
class Slideshow : public QObject
{
    Q_OBJECT

public:
    static constexpr int defaultIntervalMs = 4000;

    // Runs in `window`, whose keys it watches while it runs.
    Slideshow(const QKeySequence &ownKey, QWidget *window);

    // The toggle (the window's own action, so that its key works wherever
    // the focus is; checked while it runs) and the entry that asks for the
    // interval, added to `menu`.
    void addActions(QMenu *menu);

    void start();
    void stop();
    bool isRunning() const;
    void setInterval(int ms);
    int interval() const;

Q_SIGNALS:
    // Time to show the next picture.
    void sig_advance();
    // It started, and it stopped, whatever stopped it.
    void sig_started();
    void sig_stopped();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *window;
    QList<QPointer<QWidget>> listened; // while it runs
    QTimer *timer = nullptr;
    QKeySequence ownKey;
    QAction *toggle = nullptr;
};
