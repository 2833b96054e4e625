#pragma once

#include <QString>
#include <QStringList>

#include "files/imagefiles.h"
#include "image/backgroundthread.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

// Lists the image files of a folder tree on a background thread of its own
// (see BackgroundThread), in the order of listDirectoryFiles (image files
// only, see isImageFile).
//
// What crosses threads: the paths and folders found and not yet taken, and
// whether the walk has ended, under one mutex; the stop flag. All of it
// belongs to this walk.
//
// Stopping: stop() returns at once; the walk ends after the folder in hand.
// The destructor stops the walk and waits for its thread.
class DirectoryWalk
{
public:
    // The `known` folders are not listed again (see walkDirectoryTree).
    explicit DirectoryWalk(const QString &dir, const KnownFolders &known = {});
    ~DirectoryWalk();
    DirectoryWalk(const DirectoryWalk &) = delete;
    DirectoryWalk &operator=(const DirectoryWalk &) = delete;

    void stop();
    // Waits at most `ms` milliseconds for the walk to end; true when it has.
    bool waitForEnd(int ms);

    struct Batch
    {
        QStringList paths;   // image files, in walk order
        QStringList folders; // every folder listed, in walk order
        KnownFolders keys;   // the same folders by their keys
        bool ended = false;  // the walk has ended and this is the last of it
        UnlistedEntries unlisted; // the whole walk's, in the last batch
    };
    // What was found since the last call, at most `maxPaths` paths of it.
    Batch take(int maxPaths);

private:
    void run(const QString &dir, const KnownFolders &known);

    std::atomic<bool> stopRequested{false};
    std::mutex mutex; // guards the five below
    std::condition_variable endedChanged;
    QStringList paths;
    QStringList folders;
    KnownFolders keys;
    bool ended = false;
    UnlistedEntries unlisted;
    BackgroundThread thread; // last: joined before the rest goes
};
