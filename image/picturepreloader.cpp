#include "image/picturepreloader.h"

#include "image/filestamp.h"

#include "image/imageloader.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>

PicturePreloader::PicturePreloader(DecodePriority *viewFirst, QObject *parent)
    : QObject(parent)
    , priority(viewFirst)
{
}

PicturePreloader::~PicturePreloader()
{
    {
        const std::lock_guard<std::mutex> lock(mutex);
        stopRequested = true;
        for (std::atomic<bool> &abandon : abandonMaking)
            abandon = true;
    }
    changed.notify_all();
    for (BackgroundThread &worker : workers)
        worker.join();
}

void PicturePreloader::setShown(const QString &path, const ViewSettings &settings, const ViewPicture &picture)
{
    if (picture.rendition == Rendition::Draft)
        startWorker();
    const std::lock_guard<std::mutex> lock(mutex);
    for (Entry &entry : entries)
        entry.shown = false;
    if (picture.rendition == Rendition::Draft) {
        // Kept, and made again in full before anything else.
        const auto same = std::find_if(entries.begin(), entries.end(), [&](const Entry &entry) {
            return entry.path == path && entry.page == picture.page && entry.settings == settings;
        });
        if (same != entries.end()) {
            same->shown = true;
            if (same->state == State::Queued && !same->draftMade) {
                same->picture = picture;
                same->stamp = picture.stamp;
                same->draftMade = true;
                same->tooLarge = false;
            }
        } else {
            Entry draft{path, picture.page, settings, State::Queued, picture.stamp, picture, true};
            draft.draftMade = true;
            entries.insert(entries.begin(), std::move(draft));
        }
        changed.notify_all();
        return;
    }
    drop([&](const Entry &entry) {
        return entry.path == path && entry.page == picture.page && entry.settings == settings
            && entry.state != State::Making;
    });
    entries.push_back(Entry{path, picture.page, settings, State::Ready, picture.stamp, picture, true, false});
}

void PicturePreloader::prepare(const QStringList &paths, const ViewSettings &settings, bool shownNext, int page)
{
    if (!paths.isEmpty())
        startWorker();
    {
        const std::lock_guard<std::mutex> lock(mutex);
        std::vector<Wanted> wanted;
        for (const QString &path : paths.mid(0, maxPrepared))
            wanted.push_back({path, wanted.empty() ? page : 0});
        // An entry in the making stays until it is done: the worker writes to it.
        drop([&](const Entry &entry) {
            return entry.state != State::Making
                && (entry.settings != settings || (!entry.shown && !isWanted(entry, wanted)));
        });
        for (const Wanted &one : wanted) {
            const bool known = std::any_of(entries.begin(), entries.end(), [&](const Entry &entry) {
                return Wanted{entry.path, entry.page} == one && entry.settings == settings;
            });
            if (!known)
                entries.push_back(Entry{one.path, one.page, settings, State::Queued, {}, {}, false, false, false});
        }
        reconsiderMaking(wanted, settings);
        for (Entry &entry : entries) {
            entry.shownNext = shownNext && !wanted.empty() && Wanted{entry.path, entry.page} == wanted.front();
            // Not kept beside the others, but the view waits for it now.
            if (entry.shownNext && entry.tooLarge && entry.state == State::Ready) {
                entry.state = State::Queued;
                entry.tooLarge = false;
            }
        }
        // The shown picture still to be made in full first, then the most
        // wanted, for the worker.
        const auto rank = [&wanted](const Entry &entry) {
            const auto at = std::find(wanted.begin(), wanted.end(), Wanted{entry.path, entry.page});
            return entry.shown ? -1 : at == wanted.end() ? maxPrepared : int(at - wanted.begin());
        };
        std::stable_sort(entries.begin(), entries.end(),
                         [&rank](const Entry &a, const Entry &b) { return rank(a) < rank(b); });
    }
    changed.notify_all();
}

bool PicturePreloader::isWanted(const Entry &entry, const std::vector<Wanted> &wanted)
{
    return std::find(wanted.begin(), wanted.end(), Wanted{entry.path, entry.page}) != wanted.end();
}

// The worker starts with the first picture to make: a window that shows none
// runs no thread.
void PicturePreloader::startWorker()
{
    if (workers[viewLane].isStarted())
        return;
    workers[viewLane].start([this] { run(viewLane); }, "PicturePreloader");
    workers[aheadLane].start([this] { run(aheadLane); }, "PictureAhead");
}

bool PicturePreloader::take(const QString &path, const ViewSettings &settings, ViewPicture *picture, bool wait,
                            int page)
{
    return takeWithin(path, settings, picture, wait ? -1 : 0, nullptr, page);
}

bool PicturePreloader::takeWithin(const QString &path, const ViewSettings &settings, ViewPicture *picture,
                                  int waitMs, bool *making, int page)
{
    std::unique_lock<std::mutex> lock(mutex);
    const auto find = [&] {
        return std::find_if(entries.begin(), entries.end(), [&](const Entry &entry) {
            return entry.path == path && entry.page == page && entry.settings == settings;
        });
    };
    // Still to come: being made (or, for a bounded wait, queued to be). A
    // draft is handed out at once, while the full picture is made.
    const auto pending = [&](bool queuedToo) {
        const auto entry = find();
        return entry != entries.end() && !entry->holdsDraft()
            && (entry->state == State::Making || (queuedToo && entry->state == State::Queued));
    };
    if (waitMs < 0)
        changed.wait(lock, [&] { return !pending(false); });
    else if (waitMs > 0)
        changed.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return !pending(true); });
    if (making)
        *making = pending(true);
    const auto it = find();
    if (it == entries.end() || it->tooLarge || (it->state != State::Ready && !it->holdsDraft()))
        return false;
    const Entry found = *it;
    lock.unlock();
    if (fileStamp(path) == found.stamp) {
        *picture = found.picture;
        return true;
    }
    // The file changed since: its picture is made again.
    lock.lock();
    const auto stale = find();
    if (stale != entries.end() && stale->state == State::Ready && stale->stamp == found.stamp) {
        stale->state = State::Queued;
        stale->picture = ViewPicture();
        stale->draftMade = false;
        changed.notify_all();
    }
    return false;
}

bool PicturePreloader::holds(const QString &path, const ViewSettings &settings, int page) const
{
    const std::lock_guard<std::mutex> lock(mutex);
    return std::any_of(entries.begin(), entries.end(), [&](const Entry &entry) {
        return entry.path == path && entry.page == page && entry.settings == settings && !entry.tooLarge;
    });
}

qint64 PicturePreloader::preparedBytes() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    qint64 bytes = 0;
    for (const Entry &entry : entries)
        if (!entry.shown)
            bytes += entry.picture.image.sizeInBytes();
    return bytes;
}

void PicturePreloader::clear()
{
    const std::lock_guard<std::mutex> lock(mutex);
    for (Entry &entry : entries)
        entry.shown = false;
    drop([](const Entry &entry) { return entry.state != State::Making; });
    reconsiderMaking({}, ViewSettings());
    changed.notify_all();
}

// The entries `unwanted` picks go; their pictures are freed by a lane, not
// by the caller (a picture of hundreds of megabytes takes the GUI thread
// tens of milliseconds to give back). Called with the mutex held.
void PicturePreloader::drop(const std::function<bool(const Entry &)> &unwanted)
{
    const auto gone = std::stable_partition(entries.begin(), entries.end(),
                                            [&](const Entry &entry) { return !unwanted(entry); });
    for (auto it = gone; it != entries.end(); ++it)
        released.push_back(std::move(it->picture));
    entries.erase(gone, entries.end());
}

// The pictures held, the shown one among them, stay within the image budget:
// one made ahead that would pass it is not kept (a large zoom rate), and not
// made again while it is wanted ahead. The one the view waits for is kept:
// the pictures made ahead give way to it, and the shown one goes when the
// view shows it, as it would for a picture the view made itself.
bool PicturePreloader::makeRoomFor(const Entry &made, qint64 bytes)
{
    const auto heldBesides = [&] {
        qint64 held = bytes;
        for (const Entry &entry : entries)
            if (&entry != &made && !(made.shownNext && entry.shown))
                held += entry.picture.image.sizeInBytes();
        return held;
    };
    if (made.shownNext && heldBesides() > imageBudgetBytes) {
        for (Entry &entry : entries)
            if (&entry != &made && !entry.shown && entry.state == State::Ready) {
                entry.picture = ViewPicture();
                entry.tooLarge = true;
            }
    }
    return heldBesides() <= imageBudgetBytes;
}

void PicturePreloader::reconsiderMaking(const std::vector<Wanted> &wanted, const ViewSettings &settings)
{
    for (Entry &entry : entries) {
        if (entry.state != State::Making)
            continue;
        entry.abandoned = entry.settings != settings || (!entry.shown && !isWanted(entry, wanted));
        if (entry.abandoned)
            abandonMaking[entry.lane] = true;
    }
}

// Each lane makes one picture at a time, the first entry still to be made
// that is its own: the view lane the shown picture and the one the view
// waits for, the ahead lane the others. The picture the view waits for so
// never queues behind one made ahead, which is abandoned meanwhile.
void PicturePreloader::run(int lane)
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        const auto queued = [this, lane] {
            return std::find_if(entries.begin(), entries.end(), [lane](const Entry &entry) {
                return entry.state == State::Queued && ((entry.shown || entry.shownNext) == (lane == viewLane));
            });
        };
        changed.wait(lock, [&] { return stopRequested || !released.empty() || queued() != entries.end(); });
        if (stopRequested)
            return;
        if (!released.empty()) {
            std::vector<ViewPicture> freed;
            freed.swap(released);
            lock.unlock();
            freed.clear();
            lock.lock();
            continue;
        }
        auto it = queued();
        it->state = State::Making;
        it->lane = lane;
        it->abandoned = false;
        abandonMaking[lane] = false;
        const Entry making = *it;
        lock.unlock();

        ViewPicture picture;
        {
            // Only the picture the view waits for holds the thumbnails back;
            // one made ahead takes its turn with them.
            const DecodePriority::ViewDecode first(making.shownNext ? priority : nullptr);
            picture = makeViewPicture(making.path, making.settings, &abandonMaking[lane], making.page,
                                      !making.draftMade);
        }
        ++madeCount;

        lock.lock();
        settle(lane, std::move(picture));
        changed.notify_all();
        lock.unlock();
        Q_EMIT sig_prepared(making.path);
        lock.lock();
    }
}

// Keeps what a lane made in its entry, unless it was abandoned meanwhile.
// Called with the mutex held.
void PicturePreloader::settle(int lane, ViewPicture picture)
{
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry &entry) {
        return entry.state == State::Making && entry.lane == lane;
    });
    if (it == entries.end())
        return;
    it->lane = -1;
    if (abandonMaking[lane]) {
        // Perhaps cut short: made again if it is wanted again.
        if (it->abandoned)
            entries.erase(it);
        else
            it->state = State::Queued;
        return;
    }
    // A draft is held until the full picture replaces it.
    const bool draft = picture.rendition == Rendition::Draft;
    it->state = draft ? State::Queued : State::Ready;
    it->draftMade = draft;
    it->stamp = picture.stamp;
    it->tooLarge = !makeRoomFor(*it, picture.image.sizeInBytes());
    it->picture = it->tooLarge ? ViewPicture() : std::move(picture);
}
