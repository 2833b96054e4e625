#include "thumbs/tilstages.h"

#include "image/imageloader.h"
#include "image/zoom.h"
#include "thumbs/threadimglisticon.h"
#include "thumbs/threadjoin.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <atomic>

namespace {

// How long one wait of the consumer lasts when nothing wakes it; a stop is
// seen after at most this long.
constexpr int pollMs = 200;

// Counts the consumer's waits on an empty queue after the producer finished.
// Never reset: once it has passed the limit, such a consumer ends at once.
std::atomic<int> endWaitCount{0};
constexpr int endWaitLimit = 25;

bool stopped()
{
    return ThreadImgListIcon::isStopRequested();
}

// The icon is the whole image fitted into the box without smoothing. When the
// header tells the size, the decoder may shrink the image on the way (JPEG
// decodes at 1/2, 1/4 or 1/8 scale) to no less than the icon's size, and the
// last step scales to exactly the size the whole image would have given.
QIcon makeIcon(const QString &path, const QSize &box)
{
    ImageDecoder decoder(path);
    const QSize full = decoder.size();
    const QSize icon = scaledResultSize(full, box, Qt::KeepAspectRatio);
    const bool sizeKnown = full.isValid() && !full.isEmpty();
    const QImage image = decoder.read(sizeKnown ? icon : QSize());
    if (image.isNull())
        return QIcon();
    const QImage scaled = decoder.reduced()
        ? image.scaled(icon, Qt::IgnoreAspectRatio, Qt::FastTransformation)
        : image.scaled(box, Qt::KeepAspectRatio, Qt::FastTransformation);
    return QIcon(QPixmap::fromImage(scaled));
}

} // namespace

int _TIL_State::get() const
{
    const std::lock_guard lock(mutex);
    return state;
}

void _TIL_State::set(int value)
{
    const std::lock_guard lock(mutex);
    state = value;
    changed.notify_all();
}

int _TIL_State::waitWhile(int value, int ms) const
{
    std::unique_lock lock(mutex);
    if (state == value)
        changed.wait_for(lock, std::chrono::milliseconds(ms));
    return state;
}

void _TIL_PathQueue::push(const QString &path)
{
    const std::lock_guard lock(mutex);
    paths.append(path);
    pushed.notify_all();
}

QString _TIL_PathQueue::pop()
{
    const std::lock_guard lock(mutex);
    return paths.isEmpty() ? QString() : paths.takeFirst();
}

qsizetype _TIL_PathQueue::count() const
{
    const std::lock_guard lock(mutex);
    return paths.size();
}

void _TIL_PathQueue::waitForPath(int ms) const
{
    std::unique_lock lock(mutex);
    if (paths.isEmpty())
        pushed.wait_for(lock, std::chrono::milliseconds(ms));
}

_TIL_List2Path::_TIL_List2Path(const QStringList &paths_, QSemaphore *freeSlots_,
                               QSemaphore *usedSlots_, _TIL_PathQueue *queue_, _TIL_State *state_)
    : paths(paths_)
    , freeSlots(freeSlots_)
    , usedSlots(usedSlots_)
    , queue(queue_)
    , state(state_)
{
    setObjectName(QStringLiteral("_TIL_List2Path"));
}

void _TIL_List2Path::run()
{
    for (const QString &path : paths) {
        if (stopped())
            break;
        freeSlots->acquire(); // the consumer has finished the previous path
        queue->push(path);
        usedSlots->release();
        state->set(_TIL_State::HandedOver);
    }
    // Nothing handed over (an empty list, or an early stop): hand over the
    // empty path, so the consumer leaves its start wait and ends.
    if (state->get() == _TIL_State::Waiting) {
        freeSlots->acquire();
        queue->push(QString());
        usedSlots->release();
        state->set(_TIL_State::HandedOver);
    }
    state->set(_TIL_State::Finished);
    markRunEnded(this);
}

_TIL_Path2Icon::_TIL_Path2Icon(QSemaphore *freeSlots_, QSemaphore *usedSlots_,
                               _TIL_PathQueue *queue_, _TIL_State *state_, const QSize &iconSize_,
                               ThreadImgListIcon *owner_)
    : freeSlots(freeSlots_)
    , usedSlots(usedSlots_)
    , queue(queue_)
    , state(state_)
    , iconSize(iconSize_)
    , owner(owner_)
{
    setObjectName(QStringLiteral("_TIL_Path2Icon"));
}

void _TIL_Path2Icon::run()
{
    consume();
    markRunEnded(this);
}

void _TIL_Path2Icon::consume()
{
    // Start wait: woken by the first hand-over.
    while (state->waitWhile(_TIL_State::Waiting, pollMs) == _TIL_State::Waiting) {
        if (stopped())
            break;
    }

    for (;;) {
        if (state->get() == _TIL_State::Finished && queue->count() == 0)
            return;

        // Empty-queue wait: woken by the next hand-over.
        while (queue->count() == 0) {
            if (stopped())
                break;
            queue->waitForPath(pollMs);
            if (state->get() == _TIL_State::Finished && endWaitCount.fetch_add(1) > endWaitLimit)
                break;
        }
        if (queue->count() == 0 && state->get() == _TIL_State::Finished
            && endWaitCount > endWaitLimit)
            return;
        if (stopped()) {
            freeSlots->release(); // lets a producer waiting for a slot see the stop
            return;
        }

        usedSlots->acquire();
        const QString path = queue->pop();
        const QIcon icon = makeIcon(path, iconSize);
        if (!stopped())
            owner->emitIcon(path, icon);
        freeSlots->release();
    }
}
