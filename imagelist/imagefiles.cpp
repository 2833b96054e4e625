#include "imagelist/imagefiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMultiMap>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

const QStringList imageSuffixes = {
    QStringLiteral("jpg"), QStringLiteral("png"), QStringLiteral("jpeg"), QStringLiteral("gif"),
    QStringLiteral("bmp"), QStringLiteral("pbm"), QStringLiteral("pgm"), QStringLiteral("tiff"),
    QStringLiteral("xbm"), QStringLiteral("xpm"), QStringLiteral("tif"), QStringLiteral("webp"),
    QStringLiteral("tga"), QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("avif"),
    QStringLiteral("jxl")};

// One pass over a folder: its files' and its subfolders' names, each sorted.
void readFolder(const QString &dir, QStringList *files, QStringList *subdirs)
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
}

// A path inside `folder`. The folder is used as passed, except that the
// root's entries are "/name", not "//name".
QString pathIn(const QString &folder, const QString &name)
{
    return folder == QLatin1String("/") ? folder + name : folder + QLatin1Char('/') + name;
}

} // namespace

bool listDirectoryFiles(const QString &dir, QStringList *out, bool recursive)
{
    if (!QFile::exists(dir))
        return false;
    out->clear();

    QSet<QString> visited{QFileInfo(dir).canonicalFilePath()};
    // Folders still to list, the next one last.
    QStringList pending{dir};
    while (!pending.isEmpty()) {
        const QString current = pending.takeLast();
        QStringList files;
        QStringList subdirs;
        readFolder(current, &files, &subdirs);
        // One allocation a path: the folder's part is made once.
        const QString prefix = pathIn(current, QString());
        for (const QString &name : std::as_const(files))
            out->append(prefix + name);
        if (!recursive)
            break;
        // Claimed in name order, so the first way into a folder wins; pushed
        // in reverse, so the first subfolder is listed next.
        QStringList entered;
        for (const QString &name : std::as_const(subdirs)) {
            const QString path = pathIn(current, name);
            const QString canonical = QFileInfo(path).canonicalFilePath();
            if (canonical.isEmpty() || visited.contains(canonical))
                continue;
            visited.insert(canonical);
            entered.append(path);
        }
        std::reverse(entered.begin(), entered.end());
        pending.append(entered);
    }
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

void sortAscii(QStringList *paths)
{
    std::sort(paths->begin(), paths->end());
}

void sortByNumber(QStringList *paths)
{
    // Unicode properties make \d and \D mean what they did for the program's
    // earlier regular expressions: any decimal digit.
    static const QRegularExpression lastNumber(QStringLiteral("(\\d+)\\D*$"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    QMultiMap<int, QString> byNumber;
    QStringList leftover;
    for (const QString &path : std::as_const(*paths)) {
        const QRegularExpressionMatch match = lastNumber.match(fileNameOf(path));
        bool ok = false;
        const int number = match.hasMatch() ? match.captured(1).toInt(&ok, 10) : 0;
        if (ok)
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
