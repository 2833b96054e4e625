#include "files/directorywalk.h"

#include "files/imagefiles.h"

#include <chrono>

DirectoryWalk::DirectoryWalk(const QString &dir)
{
    thread.start([this, dir] { run(dir); }, "DirectoryWalk");
}

DirectoryWalk::~DirectoryWalk()
{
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
    return endedChanged.wait_for(lock, std::chrono::milliseconds(ms), [this] { return ended; });
}

DirectoryWalk::Batch DirectoryWalk::take(int maxPaths)
{
    Batch batch;
    const std::lock_guard<std::mutex> lock(mutex);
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
    return batch;
}

void DirectoryWalk::run(const QString &dir)
{
    UnlistedEntries found;
    walkDirectoryTree(dir, true, [this](const QString &folder, const QStringList &names) {
        if (stopRequested)
            return false;
        const QString prefix = pathIn(folder, QString());
        QStringList images;
        for (const QString &name : names) {
            QString path = prefix + name;
            if (isImageFile(path))
                images.append(std::move(path));
        }
        const std::lock_guard<std::mutex> lock(mutex);
        paths.append(images);
        folders.append(folder);
        return true;
    }, &found);
    {
        const std::lock_guard<std::mutex> lock(mutex);
        ended = true;
        unlisted = found;
    }
    endedChanged.notify_all();
}
