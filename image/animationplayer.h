#pragma once

#include <QImage>
#include <QObject>
#include <QSize>

#include "image/animation.h"
#include "image/backgroundthread.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

// Plays an animation's frames off the GUI thread. A worker of its own (see
// BackgroundThread) decodes the next frame, scales it to the size shown and
// turns it, while the view shows the one before; the view takes it when it
// is due. However large the animation's canvas, the GUI thread only puts a
// frame of the shown size on the screen.
//
// What crosses threads: the frame made ahead and its delay, and whether the
// animation is over, under one mutex; the stop flag. The worker holds the
// reader's canvas and the frame in hand, and makes no frame until the one
// ahead is taken: at most two frames of the shown size are held.
//
// Order: a player that starts with the first frame on the screen already
// gives no picture at its first take(), only how long that frame stays. A
// player from a given frame (a step back) decodes the frames before it
// without giving them, and its first take() gives that frame. Each later
// take() gives the next frame and its delay, and every take() the frame's
// place in its pass, from 1. sig_ready() says, queued to the owner's
// thread, that take() has something. The destructor stops the worker and
// waits for it; it finishes the frame in hand first.
class AnimationPlayer : public QObject
{
    Q_OBJECT

public:
    // Frames of `source` from frame `from` (counted from 1; 0: from the
    // first, which is shown already), scaled to `frameSize` (as they come
    // when invalid) and turned by `rotation` degrees.
    AnimationPlayer(const AnimationSource &source, const QSize &frameSize, int rotation, int from = 0,
                    QObject *parent = nullptr);
    ~AnimationPlayer() override;

    // The next frame (null for the first, see above), how long it stays and
    // its place in its pass, when it is made; false while it is not, or
    // once the animation is over.
    bool take(QImage *frame, int *delayMs, int *number = nullptr);
    bool isOver() const;

Q_SIGNALS:
    void sig_ready();

private:
    void run(const AnimationSource &source, QSize frameSize, int rotation, int from);

    std::atomic<bool> stopRequested{false};
    mutable std::mutex mutex; // guards the five below
    std::condition_variable taken;
    QImage ahead;
    int aheadDelay = 0;
    int aheadNumber = 0;
    bool hasAhead = false;
    bool over = false;
    BackgroundThread worker; // last: joined before the rest goes
};
