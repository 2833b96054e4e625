#pragma once

#include <QCoreApplication>
#include <QString>

// Moves files to the desktop's trash and puts them back; a file is never
// deleted outright. On Linux and the other free desktops this is the
// freedesktop.org trash, written here rather than through QFile::moveToTrash,
// which spins for ever when the trash's info file cannot be written:
//
// - A file on the same file system as $XDG_DATA_HOME (or ~/.local/share)
//   goes to the home trash, $XDG_DATA_HOME/Trash, made when it is missing.
// - A file on another file system goes to that file system's own trash at
//   its top folder: $topdir/.Trash/$uid when the administrator made
//   $topdir/.Trash (a sticky folder, no link), otherwise $topdir/.Trash-$uid.
//   It is never copied to the home trash across file systems.
//
// A file goes in by one rename, after its info file (what it was called, and
// when) has been written whole under a name of its own; where either step
// fails, the file stays where it was and `error` says why. Putting a file
// back renames it to its own path, never over a file that has taken that
// path since. Elsewhere the platform's trash (QFile::moveToTrash) is used.
//
// Only the GUI thread calls it; it holds no state between calls.
class DesktopTrash
{
    Q_DECLARE_TR_FUNCTIONS(DesktopTrash)

public:
    // A file in the trash, as moveToTrash left it. The info file's content
    // and the file's identity tell it from whatever another program may put
    // under the same names later (after emptying the trash).
    struct Trashed
    {
        QString originalPath;
        QString trashedPath; // the file itself, inside the trash
        QString infoPath;    // its info file; empty where the platform keeps none
        QByteArray info;     // what the info file said
        qint64 device = -1;  // the file's device, inode and size (-1: unknown)
        qint64 inode = -1;
        qint64 size = -1;
    };
    struct Outcome
    {
        bool done = false;
        Trashed file;
        QString error; // why not, translated; empty when done
        bool pathTaken = false; // putting back: a file holds the path now
    };

    static Outcome moveToTrash(const QString &path);
    // Puts `file` back to its own path and removes its info file; refused
    // when the trash holds another file or entry under its names now.
    static Outcome putBack(const Trashed &file);

    // Moves `path` into the trash folder `trashRoot` (with files/ and info/
    // inside, made when missing). A trash at a file system's top folder
    // `topdir` records the path relative to it; the home trash (empty
    // `topdir`) records it whole.
    static Outcome moveInto(const QString &trashRoot, const QString &topdir, const QString &path);
    // The trash folder `path` goes to, and the top folder its path is
    // recorded against (empty for the home trash); empty with `error` set
    // when there is none.
    static QString trashFor(const QString &path, QString *topdir, QString *error);
};

// Renames `from` to `to` unless something is there: one rename that cannot
// replace, where the system has one. False, with errno saying why, otherwise.
bool renameNoReplace(const QString &from, const QString &to);
