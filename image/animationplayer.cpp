/*
 * Passes frames from a worker to the view through a slot that holds one frame. run() decodes,
 * scales and turns a frame, waits on `taken` until the slot is empty, fills it and emits
 * sig_ready(); take() empties it and wakes the worker. The end goes the same way, so isOver()
 * turns true only after the last frame has been taken.
 */
#include "image/animationplayer.h"

#include "image/imageloader.h"
#include "image/picturemaker.h"

AnimationPlayer::AnimationPlayer(const AnimationSource &source, const QSize &frameSize, int rotation, int from,
                                 QObject *parent)
    : QObject(parent)
{
    worker.start([this, source, frameSize, rotation, from] { run(source, frameSize, rotation, from); },
                 "AnimationPlay");
}

AnimationPlayer::~AnimationPlayer()
{
    {
        const std::lock_guard lock(mutex);
        // Set under the mutex although atomic: otherwise the worker could test it, miss the
        // notification and then sleep, and join() would never return.
        stopRequested = true;
    }
    taken.notify_all();
    worker.join();
}

bool AnimationPlayer::take(QImage *frame, int *delayMs, int *number)
{
    {
        const std::lock_guard lock(mutex);
        if (!hasAhead)
            return false;
        *frame = std::move(ahead);
        *delayMs = aheadDelay;
        if (number)
            *number = aheadNumber;
        ahead = QImage();
        hasAhead = false;
    }
    taken.notify_all();
    return true;
}

bool AnimationPlayer::isOver() const
{
    const std::lock_guard lock(mutex);
    return over && !hasAhead;
}

void AnimationPlayer::run(const AnimationSource &source, QSize frameSize, int rotation, int from)
{
    const std::unique_ptr<Animation> animation = Animation::open(source, frameSize);
    int delay = 0;
    // The frames before the first given are decoded only.
    for (int skipped = 1; animation && skipped < from && !stopRequested; ++skipped)
        if (animation->next(&delay).isNull())
            break;
    // With `from` 3 the loop above drops frames 1 and 2; with 0 or 1 it drops none.
    for (bool first = true; !stopRequested; first = false) {
        const QImage decoded = animation ? animation->next(&delay) : QImage();
        // A frame that does not decode ends the animation, like its end.
        const bool ended = decoded.isNull();
        // The first frame is on the screen already: only its delay counts.
        QImage frame;
        if (!ended && (!first || from > 0))
            frame = rotatedPicture(frameSize.isValid() ? scalePicture(decoded, frameSize) : decoded, rotation);
        std::unique_lock lock(mutex);
        taken.wait(lock, [this] { return stopRequested || !hasAhead; });
        if (stopRequested)
            return;
        if (ended) {
            over = true;
        } else {
            ahead = std::move(frame);
            aheadDelay = delay;
            aheadNumber = animation->frameNumber();
            hasAhead = true;
        }
        // Unlocked before the signal, so that a directly connected slot can call take(), which
        // locks the same mutex.
        lock.unlock();
        Q_EMIT sig_ready();
        if (ended)
            return;
    }
}
