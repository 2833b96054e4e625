// PictureView: playing an animated picture, and its keys.

#include "view/pictureview.h"

#include "image/animationplayer.h"

#include <QKeyEvent>
#include <QTimer>

#include <algorithm>

// An animated picture plays from its first frame, which is shown already,
// while the view is shown and neither the window nor the user holds it.
// Its frames are made off the GUI thread at the size shown (see
// AnimationPlayer); each goes up once the one before has been shown for its
// delay and it is made, whichever comes last. A step back starts a player
// from the frame before.
void PictureView::startAnimation(const AnimationSource &source, int from)
{
    if (source.isNull())
        return;
    playing = source;
    player = std::make_unique<AnimationPlayer>(source, frameSize, rotation_, from);
    connect(player.get(), &AnimationPlayer::sig_ready, this, &PictureView::showNextFrame);
    frameDue = true;
    // The player may have said so before the connection was made.
    showNextFrame();
}

void PictureView::stopAnimation()
{
    frameTimer->stop();
    player.reset();
    frameDue = false;
    stepWanted = false;
}

void PictureView::showNextFrame()
{
    if (!player || !frameDue || paused || !isVisible() || window()->isMinimized() || (heldByUser && !stepWanted))
        return;
    QImage frame;
    int delay = 0;
    int number = 0;
    if (!player->take(&frame, &delay, &number)) {
        if (player->isOver())
            stopAnimation();
        return;
    }
    if (!frame.isNull())
        setImage(frame);
    if (number == 1 && frameNumber > 1)
        framesInPass = std::max(framesInPass, frameNumber);
    frameNumber = number;
    frameDue = false;
    stepWanted = false;
    Q_EMIT sig_frameShown(frameNumber, heldByUser);
    if (!heldByUser)
        frameTimer->start(delay);
}

void PictureView::holdOrPlay()
{
    if (playing.isNull())
        return;
    heldByUser = !heldByUser;
    Q_EMIT sig_frameShown(frameNumber, heldByUser);
    if (heldByUser) {
        frameTimer->stop();
    } else if (player) {
        frameDue = true;
        showNextFrame();
    }
}

void PictureView::stepFrame(int direction)
{
    if (playing.isNull())
        return;
    if (!heldByUser) {
        heldByUser = true;
        frameTimer->stop();
        Q_EMIT sig_frameShown(frameNumber, heldByUser);
    }
    if (direction < 0) {
        const int back = frameNumber > 1 ? frameNumber - 1 : framesInPass;
        if (back < 1)
            return;
        stopAnimation();
        stepWanted = true;
        startAnimation(playing, back);
        return;
    }
    // An animation that ended steps on from its start.
    if (!player)
        startAnimation(playing, 1);
    stepWanted = true;
    frameDue = true;
    showNextFrame();
}

void PictureView::setPaused(bool pause)
{
    paused = pause;
    if (pause) {
        frameTimer->stop();
    } else if (player && !frameTimer->isActive()) {
        frameDue = true;
        showNextFrame();
    }
}

bool PictureView::isPlaying() const
{
    return player && !paused && !player->isOver();
}

bool PictureView::takeAnimationKey(const QKeyEvent *event)
{
    if (playing.isNull() || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    switch (event->key()) {
    case Qt::Key_P:
        holdOrPlay();
        return true;
    case Qt::Key_Comma:
        stepFrame(-1);
        return true;
    case Qt::Key_Period:
        stepFrame(+1);
        return true;
    default:
        return false;
    }
}
