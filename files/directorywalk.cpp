#include "files/directorywalk.h"

#include "files/imagefiles.h"

#include <chrono>

DirectoryWalk::DirectoryWalk(const QString &dir, const KnownFolders &known)
{
    thread.start([this, dir, known] { run(dir, known); }, "DirectoryWalk");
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
    batch.keys.swap(keys);
    return batch;
}

void DirectoryWalk::run(const QString &dir, const KnownFolders &known)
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
        const QString key = folderKey(folder);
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
