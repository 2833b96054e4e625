#pragma once

#include <QCoreApplication>
#include <QHash>
#include <QString>

#include <functional>
#include <vector>

// Moves and copies files into a folder, never over another file, and never
// leaving one half-written where a whole file should be:
//
// - A name taken in the folder is numbered ("photo (2).jpg") or the file is
//   skipped, as the caller chooses.
// - Within one file system a move is one rename that cannot replace.
// - Otherwise (and for every copy) the bytes are written to a temporary name
//   in the folder (".tembrisk-partial-PID-…"), compared with the source (the
//   size, and the bytes of files up to 64 MB), flushed to the disk, and only
//   then renamed to their name; a move removes the source last. Where any
//   step fails the temporary file goes and the source stays whole. The
//   folder is opened once and every step made in it, so that a folder
//   swapped meanwhile (for a link, say) takes nothing and keeps nothing.
// - A source written to meanwhile (another program saving it) is never
//   lost: a copy made while it changed is not kept, and a move whose source
//   changed after its copy was made keeps both and says so. A change is
//   told by the file's identity, size, modification and change times,
//   whatever its size.
// - An interrupted transfer (the program killed, the power cut) leaves the
//   source whole and at most a temporary file; the next transfer into that
//   folder removes those of processes no longer running.
//
// The copy keeps the file's modification time and permissions. Any thread may
// call it; it holds no state between calls.
class FileTransfer
{
    Q_DECLARE_TR_FUNCTIONS(FileTransfer)

public:
    enum class Kind { Move, Copy };
    // What to do when the file's name is taken in the folder.
    enum class Clash { Number, Skip };

    struct Outcome
    {
        // Staged: copied under a temporary name, done once settled (see
        // Staging).
        enum Status { Done, Skipped, Failed, Staged };
        Status status = Failed;
        QString target; // where the file went (Done)
        QString error;  // why not (Failed), translated
    };

    // Called after each block copied with the bytes copied so far.
    using Progress = std::function<void(qint64 copied)>;

    static Outcome transfer(const QString &path, const QString &folder, Kind kind, Clash clash,
                            const Progress &progress = {});

    // Many files moved or copied with one flush of the disk: each is staged
    // (a move within one file system is done at once; any other copy is made
    // and checked under its temporary name), and settle() flushes the copies
    // staged with one sync of their file system, gives them their names and
    // only then removes the sources of moves. Copies never settled are
    // removed. One thread uses a staging.
    class Staging
    {
    public:
        Staging();
        ~Staging();
        Staging(const Staging &) = delete;
        Staging &operator=(const Staging &) = delete;

        // As transfer() and placeAs(), but a copy is left Staged.
        Outcome stageInto(const QString &path, const QString &folder, Kind kind, Clash clash,
                          const Progress &progress = {});
        Outcome stageAs(const QString &path, const QString &target, Kind kind, const Progress &progress = {});
        // The outcome of each file staged since the last settle(), in turn.
        std::vector<Outcome> settle();
        bool isEmpty() const { return staged.empty(); }
        // Enough is staged to be settled now.
        bool isFull() const;

    private:
        struct Staged;
        Outcome stage(Staged file, const Progress &progress);
        Outcome copyToStage(Staged file, const Progress &progress);
        Outcome giveName(const Staged &file);
        void removeMovedSources(std::vector<Outcome> *outcomes);
        QString canonicalFolder(const QString &folder);
        // The folder open, once: every file of the staging is made, named
        // and removed in it through its descriptor.
        int openFolder(const QString &folder);
        bool syncFolders();
        void closeFolders();
        std::vector<Staged> staged;
        qint64 bytes = 0;
        QHash<QString, QString> canonicalFolders;
        struct Folder
        {
            QString path;
            int fd = -1;
        };
        std::vector<Folder> folders; // the folders copied into since the last settling
    };

    // Moves or copies the file `path` to the path `target` itself, by the
    // same steps, failing when a file is there.
    static Outcome placeAs(const QString &path, const QString &target, Kind kind);

    // Writes `bytes` over the file `path` through a flushed temporary file
    // beside it, renamed over it, its permissions kept; the error when it
    // cannot (the file is then as it was).
    static QString replaceFile(const QString &path, const QByteArray &bytes);

    // `name` in `folder` when it is free, otherwise the first free
    // "base (n).suffix" from 2 on.
    static QString freeName(const QString &folder, const QString &name);

    // Removes the temporary files that transfers into `folder` left behind
    // when their processes ended before them; returns how many.
    static int removeLeftovers(const QString &folder);
    // Whether `name` is `prefix`, a process number and "-…", of a process of
    // this machine no longer running.
    static bool leftByEndedProcess(const QString &name, QLatin1String prefix);

    static constexpr const char *partialPrefix = ".tembrisk-partial-";
    // Files up to this size are compared byte for byte after the copy.
    static constexpr qint64 comparedBytes = 64LL * 1024 * 1024;
};
