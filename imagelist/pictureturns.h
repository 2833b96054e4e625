#pragma once

#include "files/keptoriginal.h"
#include "files/losslessturn.h"
#include "image/filestamp.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class FileJobs;
class ImageFileList;
class QWidget;

// Turning the files chosen and saving them in place (see LosslessTurn), as a
// job of FileJobs, and taking the turns back. Whether a JPEG's edge may be
// trimmed is asked once an action, when one would be. The list is told of
// the files rewritten: their icons and the picture shown are made again.
// What each file held before is kept on the disk (see KeptOriginal), and a
// file whose original cannot be kept is put back as it was. What could not
// be done is said with sig_notice().
class PictureTurns : public QObject
{
    Q_OBJECT

public:
    // A file as a turn left it: what it held before, and as it is now, so
    // that an undo never takes back a file changed since.
    struct Turned
    {
        QString path;
        std::shared_ptr<const KeptOriginal> original; // null once it is put back
        FileStamp stamp;
    };
    struct Done
    {
        LosslessTurn::Turn turn = LosslessTurn::Turn::Right;
        bool trim = false;
        std::vector<Turned> files;
    };

    PictureTurns(QWidget *window, ImageFileList *files, FileJobs *jobs);

    void turn(const QStringList &paths, LosslessTurn::Turn turn, const std::function<void(const Done &)> &done);
    // Gives the files turned their bytes back; `undone` is told which got
    // them.
    void undo(const Done &done, const std::function<void(const Done &)> &undone);
    // Turns again the files an undo gave their bytes back.
    void redo(const Done &done, const std::function<void(const Done &)> &redone);

Q_SIGNALS:
    void sig_notice(const QString &text);

private:
    void run(const QStringList &paths, LosslessTurn::Turn turn, bool trim, const std::function<void(const Done &)> &done);

    QWidget *window;
    ImageFileList *files;
    FileJobs *jobs;
    KeptOriginal::Folder kept;
};
