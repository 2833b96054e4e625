/*
 * Lists the image files below a folder on a worker thread, which starts in the constructor and
 * gathers results one folder at a time under a mutex. The owner polls take() for batches until one
 * says ended, and can block in waitForEnd(). A stopped walk ends the same way, so ended alone does
 * not mean the tree was covered.
 */
#include "files/directorywalk.h"

#include "files/imagefiles.h"

#include <chrono>

DirectoryWalk::DirectoryWalk(const QString &dir, const KnownFolders &known)
{
    // The walk reads a table of its own: one shared with the caller's, which
    // the caller goes on filling, would be written in place once the walk's
    // reference has gone, with nothing ordering that write after the walk's
    // reads.
    KnownFolders own;
    own.reserve(known.size());
    for (auto it = known.cbegin(); it != known.cend(); ++it)
        own.insert(it.key(), it.value());
    thread.start([this, dir, own = std::move(own)] { run(dir, own); }, "DirectoryWalk");
}

DirectoryWalk::~DirectoryWalk()
{
    // Without the stop request, the join would wait for the whole walk.
    stop();
    thread.join();
}

void DirectoryWalk::stop()
{
    stopRequested = true;
}

bool DirectoryWalk::waitForEnd(int ms)
{
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate also catches a walk that ended before the wait began; a timeout returns false.
    return endedChanged.wait_for(lock, std::chrono::milliseconds(ms), [this] { return ended; });
}

DirectoryWalk::Batch DirectoryWalk::take(int maxPaths)
{
    Batch batch;
    const std::lock_guard<std::mutex> lock(mutex);
    // Ended is passed on only with the last paths: 250 waiting and maxPaths 100 give 100, 100,
    // then 50 with ended.
    if (paths.size() <= maxPaths) {
        batch.paths.swap(paths);
        batch.ended = ended;
        if (ended)
            batch.unlisted = unlisted;
    } else {
        batch.paths = paths.mid(0, maxPaths);
        paths.remove(0, maxPaths);
    }
    batch.folders.swap(folders);
    batch.keys.swap(keys);
    return batch;
}

void DirectoryWalk::run(const QString &dir, const KnownFolders &known)
{
    UnlistedEntries found;
    walkDirectoryTree(dir, true, [this](const QString &folder, const QString &key, const QStringList &names) {
        if (stopRequested)
            return false;
        const QString prefix = pathIn(folder, QString());
        QStringList images;
        for (const QString &name : names) {
            QString path = prefix + name;
            if (isImageFile(path))
                images.append(std::move(path));
        }
        // Names are filtered before locking, so take() waits only for the appends.
        const std::lock_guard<std::mutex> lock(mutex);
        paths.append(images);
        folders.append(folder);
        keys.insert(key, folder);
        return true;
    }, &found, known);
    {
        const std::lock_guard<std::mutex> lock(mutex);
        ended = true;
        unlisted = found;
    }
    endedChanged.notify_all();
}
