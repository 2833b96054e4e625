#pragma once

#include "files/filetransfer.h"
#include "image/filestamp.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <vector>

class FileJobs;
class ImageFileList;
class QWidget;

// Moving and copying files to a folder the user chooses (see FolderChoice
// and FileTransfer), and putting them back, as jobs of FileJobs. Moved rows
// leave the list at once; files that arrive in the open tree are listed as
// the disk is followed. What could not be done is said with sig_notice().
class FolderTransfers : public QObject
{
    Q_OBJECT

public:
    // A file as an action (or its undo) left it: from where, to where, and
    // as it is now where it is, so that neither an undo nor a redo takes a
    // file changed since.
    struct Placed
    {
        QString from;
        QString to;
        FileStamp stamp;
    };
    struct Done
    {
        FileTransfer::Kind kind = FileTransfer::Kind::Move;
        std::vector<Placed> files;
    };

    FolderTransfers(QWidget *window, ImageFileList *files, FileJobs *jobs);

    // Asks for a folder and moves or copies `paths` there; `done` is told
    // what went where, once, when anything did.
    void transfer(const QStringList &paths, FileTransfer::Kind kind, const std::function<void(const Done &)> &done);
    // The same to `folder`, without asking.
    void transferTo(const QStringList &paths, const QString &folder, FileTransfer::Kind kind, FileTransfer::Clash clash,
                    const std::function<void(const Done &)> &done);
    // Renames each of `paths` to its name in `newNames`, in its own folder,
    // never over a file; `done` is told which were.
    void rename(const QStringList &paths, const QStringList &newNames, const std::function<void(const Done &)> &done);
    // Puts back what an action did: moved files go back to their own paths,
    // copies are removed; a file changed since, or whose path is taken, is
    // left and a notice says why. `undone` is told which files were put back.
    void undo(const Done &done, const std::function<void(const Done &)> &undone);
    // Does again what undo() took back, to the same paths; `redone` is told
    // which files went.
    void redo(const Done &done, const std::function<void(const Done &)> &redone);
    // The folders chosen last, the latest first (at most ten).
    const QStringList &recentFolders() const { return recent; }

Q_SIGNALS:
    void sig_notice(const QString &text);

private:
    void tell(const QStringList &paths, const std::vector<FileTransfer::Outcome> &outcomes, const char *failure);
    // The rows of the files that went or came back.
    void follow(const Done &done, bool back);

    QWidget *window;
    ImageFileList *files;
    QStringList recent;
    FileJobs *jobs;
};
