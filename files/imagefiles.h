#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

// Lists the regular files of `dir` into `out` as dir + "/" + the path below it.
// With `recursive`, the whole tree in pre-order: a folder's files by name,
// then each subfolder's tree in name order. Names sort by UTF-16 code unit
// (upper case first); hidden entries and anything but files, folders and links
// to them are left out. A folder reached again through a link (a cycle, or a
// second link to it) is not entered again, nor is a folder on one of the
// kernel's pseudo file systems (see PseudoFileSystems). Returns false, leaving `out`
// untouched, when `dir` does not exist.
bool listDirectoryFiles(const QString &dir, QStringList *out, bool recursive);

// Called with each folder the walk lists (the root as passed, the others as
// pathIn(parent, name)), its key (see folderKey) and its files' names in
// order; returning false ends the walk.
using FolderVisitor = std::function<bool(const QString &folder, const QString &key, const QStringList &names)>;

// Entries of a tree that a walk finds but cannot list: names that are not
// valid in the file system's encoding (no path Qt opens can name them) and
// paths longer than the system allows (a folder so deep is not entered).
struct UnlistedEntries
{
    int count = 0;
    QString firstFolder; // the first folder that holds one

    void add(const QString &folder, int entries)
    {
        if (entries > 0 && count == 0)
            firstFolder = folder;
        count += entries;
    }
};

// What tells folders apart however they are reached (through links, or bind
// mounts): the device and inode, as text. Empty when `path` is no folder
// that can be looked at.
QString folderKey(const QString &path);

// Folders listed already, by their keys (see folderKey), each with the path
// it was listed under.
using KnownFolders = QHash<QString, QString>;

// The walk behind listDirectoryFiles, one folder at a time; what it cannot
// list is counted in `unlisted` when given. Each folder is listed once,
// however many ways lead to it; the `known` ones are not listed again (the
// root included) while their paths still lead to them.
void walkDirectoryTree(const QString &dir, bool recursive, const FolderVisitor &visit,
                       UnlistedEntries *unlisted = nullptr, const KnownFolders &known = {});

// A path inside `folder`: folder + "/" + name, the folder used as passed,
// except that the root's entries are "/name", not "//name".
QString pathIn(const QString &folder, const QString &name);

// True when the file's suffix, lower-cased, is one of the listed image suffixes
// (jpg, png, jpeg, gif, bmp, pbm, pgm, tiff, xbm, xpm, tif, webp, tga, heic,
// heif, avif, jxl, svg, svgz). Suffixes decide what is listed; the content
// decides how a file is read.
bool isImageFile(const QString &path);

// The name a file called `oldName` gets when the user types `typed`: typed
// without a suffix, it keeps the old one.
QString renamedName(const QString &oldName, const QString &typed);
// The name the file called `oldName` gets as file `number` (from 1) of
// `count` renamed by `pattern`: its run of "#" is the number, padded with
// zeros to the run's length ("holiday-###": holiday-001), and a pattern
// without one gets "-" and the number, as many digits as `count` has.
// Renamed through renamedName(), so that the file keeps its suffix.
QString patternName(const QString &oldName, const QString &pattern, int number, int count);
// Why `name` cannot name a file in a folder (empty, ".", "..", holding a
// separator or a NUL, longer than the file system takes); empty when it can.
QString fileNameProblem(const QString &name);

// The path without its last "/"-separated part ("C:/a/b.jpg" gives "C:/a",
// "/b.jpg" gives "/", a path without "/" gives ""). Only "/" separates.
QString parentDirPath(const QString &path);

// The last "/"-separated part of the path.
QString fileNameOf(const QString &path);

// Sorts paths by QString's operator< (UTF-16 code units).
void sortAscii(QStringList *paths);

// Sorts paths by the last run of digits in their file names (numerically,
// paths with one number by path), then appends the paths whose names hold no
// number that fits an int, by path.
void sortByNumber(QStringList *paths);

// Whether `a` comes before `b` in sortByNumber's order.
bool numberOrderLess(const QString &a, const QString &b);

// Whether `a` comes before `b` in the walk's order, both being paths below
// the same folder whose own part is the first `rootLength` characters.
bool walkOrderLess(qsizetype rootLength, const QString &a, const QString &b);
