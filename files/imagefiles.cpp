#include "files/imagefiles.h"

#include "files/pseudofilesystems.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QDirIterator>
#include <QFileInfo>
#include <QMultiMap>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#endif

namespace {

const QStringList imageSuffixes = {
    QStringLiteral("jpg"), QStringLiteral("png"), QStringLiteral("jpeg"), QStringLiteral("gif"),
    QStringLiteral("bmp"), QStringLiteral("pbm"), QStringLiteral("pgm"), QStringLiteral("tiff"),
    QStringLiteral("xbm"), QStringLiteral("xpm"), QStringLiteral("tif"), QStringLiteral("webp"),
    QStringLiteral("tga"), QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("avif"),
    QStringLiteral("jxl"), QStringLiteral("svg"), QStringLiteral("svgz"),
#ifdef TEMBRISK_HAVE_RAW
    // Camera RAW, read by LibRaw.
    QStringLiteral("dng"), QStringLiteral("cr2"), QStringLiteral("cr3"), QStringLiteral("crw"),
    QStringLiteral("nef"), QStringLiteral("nrw"), QStringLiteral("arw"), QStringLiteral("srf"),
    QStringLiteral("sr2"), QStringLiteral("raf"), QStringLiteral("orf"), QStringLiteral("rw2"),
    QStringLiteral("pef"), QStringLiteral("srw"), QStringLiteral("x3f"), QStringLiteral("3fr"),
    QStringLiteral("erf"), QStringLiteral("kdc"), QStringLiteral("mrw"), QStringLiteral("iiq"),
    QStringLiteral("rwl"),
#endif
};

#ifdef Q_OS_UNIX
// One pass over a folder: its files' and its subfolders' names, each sorted
// (hidden ones and anything but files, folders and links to them left out).
// Returns how many entries cannot be listed: a name that does not decode
// from the file system's encoding, or a path too long to open.
int readFolder(const QString &dir, QStringList *files, QStringList *subdirs)
{
    const QByteArray encodedDir = QFile::encodeName(dir);
    DIR *stream = ::opendir(encodedDir.constData());
    if (!stream)
        return 0;
    const QByteArray prefix = encodedDir.endsWith('/') ? encodedDir : encodedDir + '/';
    int unlisted = 0;
    while (const dirent *entry = ::readdir(stream)) {
        const QByteArrayView raw(entry->d_name);
        if (raw.startsWith('.'))
            continue;
        QByteArray path = prefix;
        path += raw;
        const QString name = QFile::decodeName(entry->d_name);
        const bool ascii = std::all_of(raw.begin(), raw.end(), [](char c) { return uchar(c) < 0x80; });
        if (path.size() >= PATH_MAX || (!ascii && QFile::encodeName(name) != raw)) {
            ++unlisted;
            continue;
        }
        unsigned char type = entry->d_type;
        if (type == DT_LNK || type == DT_UNKNOWN) {
            struct stat status = {};
            if (::stat(path.constData(), &status) != 0)
                continue; // a broken link
            type = S_ISDIR(status.st_mode) ? DT_DIR : S_ISREG(status.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type == DT_DIR)
            subdirs->append(name);
        else if (type == DT_REG)
            files->append(name);
    }
    ::closedir(stream);
    std::sort(files->begin(), files->end());
    std::sort(subdirs->begin(), subdirs->end());
    return unlisted;
}
#else
int readFolder(const QString &dir, QStringList *files, QStringList *subdirs)
{
    QDirIterator it(dir, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        if (it.fileInfo().isDir())
            subdirs->append(it.fileName());
        else
            files->append(it.fileName());
    }
    std::sort(files->begin(), files->end());
    std::sort(subdirs->begin(), subdirs->end());
    return 0;
}
#endif

} // namespace

// stat() finds the device and inode in time linear in the path;
// canonicalFilePath() takes a system call per component, which made a chain
// of 2,000 nested folders take minutes.
QString folderKey(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        return QString();
    return QString::number(quint64(status.st_dev)) + QLatin1Char(':') + QString::number(quint64(status.st_ino));
#else
    return QFileInfo(path).canonicalFilePath();
#endif
}

QString pathIn(const QString &folder, const QString &name)
{
    return folder == QLatin1String("/") ? folder + name : folder + QLatin1Char('/') + name;
}

void walkDirectoryTree(const QString &dir, bool recursive, const FolderVisitor &visit,
                       UnlistedEntries *unlisted, const KnownFolders &known)
{
    // A folder listed already is passed over while its path still leads to
    // it: this is a second way in. One that has moved is listed anew.
    const auto listedAlready = [&known](const QString &key, const QString &path) {
        const auto it = known.constFind(key);
        return it != known.cend() && *it != path && folderKey(*it) == key;
    };
    const PseudoFileSystems pseudo;
    const QString rootKey = folderKey(dir);
    if (pseudo.holds(dir) || listedAlready(rootKey, dir))
        return;
    QSet<QString> visited{rootKey};
    // Folders still to list with their keys, the next one last.
    QList<std::pair<QString, QString>> pending{{dir, rootKey}};
    while (!pending.isEmpty()) {
        const auto [current, currentKey] = pending.takeLast();
        QStringList files;
        QStringList subdirs;
        const int unreadable = readFolder(current, &files, &subdirs);
        if (unlisted)
            unlisted->add(current, unreadable);
        if (!visit(current, currentKey, files) || !recursive)
            break;
        // Claimed in name order, so the first way into a folder wins; pushed
        // in reverse, so the first subfolder is listed next.
        QList<std::pair<QString, QString>> entered;
        for (const QString &name : std::as_const(subdirs)) {
            const QString path = pathIn(current, name);
            const QString key = folderKey(path);
            if (key.isEmpty() || visited.contains(key) || pseudo.holds(path) || listedAlready(key, path))
                continue;
            visited.insert(key);
            entered.append({path, key});
        }
        std::reverse(entered.begin(), entered.end());
        pending.append(entered);
    }
}

bool listDirectoryFiles(const QString &dir, QStringList *out, bool recursive)
{
    if (!QFile::exists(dir))
        return false;
    out->clear();
    walkDirectoryTree(dir, recursive, [out](const QString &folder, const QString &, const QStringList &names) {
        // One allocation a path: the folder's part is made once.
        const QString prefix = pathIn(folder, QString());
        for (const QString &name : names)
            out->append(prefix + name);
        return true;
    });
    return true;
}

bool isImageFile(const QString &path)
{
    // The suffix as QFileInfo::suffix() gives it, compared without building
    // a string per file (the suffixes are ASCII, so folding case is lowering).
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot <= path.lastIndexOf(QLatin1Char('/')))
        return false;
    const QStringView suffix = QStringView(path).mid(dot + 1);
    return std::any_of(imageSuffixes.cbegin(), imageSuffixes.cend(), [suffix](const QString &image) {
        return suffix.compare(image, Qt::CaseInsensitive) == 0;
    });
}

QString parentDirPath(const QString &path)
{
    QStringList parts = path.split(QLatin1Char('/'));
    parts.removeLast();
    // A file at the root ("/a.jpg") lies in "/", not in "".
    if (parts.size() == 1 && parts.first().isEmpty())
        return QStringLiteral("/");
    return parts.join(QLatin1Char('/'));
}

QString fileNameOf(const QString &path)
{
    return path.split(QLatin1Char('/')).constLast();
}

QString renamedName(const QString &oldName, const QString &typed)
{
    const QString name = typed.trimmed();
    const qsizetype dot = oldName.lastIndexOf(QLatin1Char('.'));
    if (name.isEmpty() || name.contains(QLatin1Char('.')) || dot <= 0)
        return name;
    return name + oldName.mid(dot);
}

QString patternName(const QString &oldName, const QString &pattern, int number, int count)
{
    QString name = pattern.trimmed();
    const qsizetype first = name.indexOf(QLatin1Char('#'));
    if (first < 0) {
        const int digits = int(QString::number(std::max(count, 1)).size());
        name += QLatin1Char('-') + QStringLiteral("%1").arg(number, digits, 10, QLatin1Char('0'));
    } else {
        qsizetype end = first;
        while (end < name.size() && name.at(end) == QLatin1Char('#'))
            ++end;
        name.replace(first, end - first, QStringLiteral("%1").arg(number, int(end - first), 10, QLatin1Char('0')));
    }
    return renamedName(oldName, name);
}

QString fileNameProblem(const QString &name)
{
    if (name.isEmpty())
        return QCoreApplication::translate("DlgImageList", "the name is empty");
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QCoreApplication::translate("DlgImageList", "the name is reserved");
    if (name.contains(QLatin1Char('/')) || name.contains(QChar(0)) || name.contains(QDir::separator()))
        return QCoreApplication::translate("DlgImageList", "a name cannot hold a folder separator");
    constexpr qsizetype longestName = 255; // bytes, as file systems count them
    if (QFile::encodeName(name).size() > longestName)
        return QCoreApplication::translate("DlgImageList", "the name is too long");
    return QString();
}

void sortAscii(QStringList *paths)
{
    std::sort(paths->begin(), paths->end());
}

namespace {

// The last run of digits in the file's name, when it fits an int.
bool lastNumberIn(const QString &path, int *number)
{
    // Unicode properties make \d and \D mean what they did for the program's
    // earlier regular expressions: any decimal digit.
    static const QRegularExpression lastNumber(QStringLiteral("(\\d+)\\D*$"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = lastNumber.match(fileNameOf(path));
    bool ok = false;
    *number = match.hasMatch() ? match.captured(1).toInt(&ok, 10) : 0;
    return ok;
}

} // namespace

void sortByNumber(QStringList *paths)
{
    QMultiMap<int, QString> byNumber;
    QStringList leftover;
    for (const QString &path : std::as_const(*paths)) {
        int number = 0;
        if (lastNumberIn(path, &number))
            byNumber.insert(number, path);
        else
            leftover.append(path);
    }

    paths->clear();
    for (const int number : byNumber.uniqueKeys()) {
        QStringList same = byNumber.values(number);
        std::sort(same.begin(), same.end());
        paths->append(same);
    }
    std::sort(leftover.begin(), leftover.end());
    paths->append(leftover);
}

bool numberOrderLess(const QString &a, const QString &b)
{
    int numberA = 0;
    int numberB = 0;
    const bool numberedA = lastNumberIn(a, &numberA);
    const bool numberedB = lastNumberIn(b, &numberB);
    if (numberedA != numberedB)
        return numberedA;
    if (numberedA && numberA != numberB)
        return numberA < numberB;
    return a < b;
}

bool walkOrderLess(qsizetype rootLength, const QString &a, const QString &b)
{
    const QStringView restA = QStringView(a).mid(rootLength);
    const QStringView restB = QStringView(b).mid(rootLength);
    qsizetype startA = 0;
    qsizetype startB = 0;
    for (;;) {
        const qsizetype endA = restA.indexOf(QLatin1Char('/'), startA);
        const qsizetype endB = restB.indexOf(QLatin1Char('/'), startB);
        const QStringView partA = restA.mid(startA, endA < 0 ? -1 : endA - startA);
        const QStringView partB = restB.mid(startB, endB < 0 ? -1 : endB - startB);
        // A folder's files come before its subfolders.
        if ((endA < 0) != (endB < 0))
            return endA < 0;
        if (partA != partB || endA < 0)
            return partA.compare(partB) < 0;
        startA = endA + 1;
        startB = endB + 1;
    }
}
