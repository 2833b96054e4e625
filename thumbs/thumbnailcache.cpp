#include "thumbs/thumbnailcache.h"

#include <QCoreApplication>

#include "image/imageloader.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// What our thumbnails say they were made by. Those of earlier versions (the
// bare name) were stored as the file lay, unturned and in its own colours,
// and are made again.
const QString software = QStringLiteral("Tembrisk (upright, sRGB)");
const QString earlierSoftware = QStringLiteral("Tembrisk");

const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
const QFileDevice::Permissions ownerFolder = ownerOnly | QFileDevice::ExeOwner;

// The failure entries of this program, as the standard names them: after
// the application's name and version, which the program sets at its start.
QString failFolder()
{
    return QStringLiteral("fail/") + QCoreApplication::applicationName() + QLatin1Char('-')
        + QCoreApplication::applicationVersion();
}

// Makes `relative` below `base`, each new folder 0700.
bool makeFolders(const QString &base, const QString &relative)
{
    QString path = base;
    if (!QFileInfo(base).isDir() && (!QDir().mkpath(base) || !QFile::setPermissions(base, ownerFolder)))
        return false;
    for (const QString &part : relative.split(QLatin1Char('/'))) {
        path += QLatin1Char('/') + part;
        if (QFileInfo(path).isDir())
            continue;
        if (!QDir().mkdir(path) || !QFile::setPermissions(path, ownerFolder))
            return false;
    }
    return true;
}

// The file's modification time in whole seconds since the epoch. Read with
// stat() where there is one: QFileInfo::lastModified() converts to local time
// through the C library's time-zone state, which the workers would all share.
qint64 modifiedSecs(const QFileInfo &info)
{
#ifdef Q_OS_UNIX
    struct stat status = {};
    if (::stat(QFile::encodeName(info.absoluteFilePath()).constData(), &status) == 0)
        return qint64(status.st_mtime);
#endif
    return info.lastModified().toSecsSinceEpoch();
}

} // namespace

QString ThumbnailCache::folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        + QStringLiteral("/thumbnails");
}

ThumbnailCache::ThumbnailCache(const QString &path, const QSize &box)
    : large(box.width() > 128 || box.height() > 128)
{
    const QFileInfo info(path);
    const QString absolute = info.absoluteFilePath();
    if (!info.isFile() || absolute.startsWith(folder() + QLatin1Char('/')))
        return;
    uri = QString::fromLatin1(QUrl::fromLocalFile(absolute).toEncoded());
    mtime = QString::number(modifiedSecs(info));
    fileSize = info.size();
    name = QString::fromLatin1(QCryptographicHash::hash(uri.toUtf8(), QCryptographicHash::Md5).toHex())
        + QStringLiteral(".png");
    usable = true;
}

ThumbnailCache::Lookup ThumbnailCache::find(QImage *thumbnail, QSize *fullSize) const
{
    if (!usable)
        return Lookup::Miss;
    const QString base = folder() + QLatin1Char('/');
    // A large thumbnail serves small icons too, a normal one only those.
    QStringList places{failFolder()};
    places += large ? QStringList{QStringLiteral("large")}
                    : QStringList{QStringLiteral("normal"), QStringLiteral("large")};
    for (const QString &place : places) {
        const QString path = base + place + QLatin1Char('/') + name;
        if (!QFileInfo::exists(path))
            continue;
        // Other programs write here too: read with the same care as any image.
        const QImage image = loadImageFile(path);
        if (image.isNull() || image.text(QStringLiteral("Thumb::URI")) != uri
            || image.text(QStringLiteral("Thumb::MTime")) != mtime
            || (place != places.first() && image.text(QStringLiteral("Software")) == earlierSoftware))
            continue;
        if (place == places.first())
            return Lookup::Failed;
        *thumbnail = image;
        *fullSize = QSize(image.text(QStringLiteral("Thumb::Image::Width")).toInt(),
                          image.text(QStringLiteral("Thumb::Image::Height")).toInt());
        if (fullSize->isEmpty())
            *fullSize = QSize();
        return Lookup::Hit;
    }
    return Lookup::Miss;
}

void ThumbnailCache::store(const QImage &thumbnail, const QSize &fullSize) const
{
    if (!usable || thumbnail.isNull())
        return;
    QImage image = thumbnail;
    image.setText(QStringLiteral("Thumb::Image::Width"), QString::number(fullSize.width()));
    image.setText(QStringLiteral("Thumb::Image::Height"), QString::number(fullSize.height()));
    write(large ? QStringLiteral("large") : QStringLiteral("normal"), image);
}

void ThumbnailCache::storeFailure() const
{
    if (!usable)
        return;
    QImage mark(1, 1, QImage::Format_ARGB32);
    mark.fill(Qt::transparent);
    write(failFolder(), mark);
}

// Written to a temporary file beside its place (0600 from the start) and
// renamed over it, so a reader never sees half a thumbnail. The file needs
// no flush to the disk: a thumbnail lost in a crash is made again.
bool ThumbnailCache::write(const QString &subfolder, const QImage &image) const
{
    const QString base = folder();
    if (!makeFolders(base, subfolder))
        return false;
    QImage tagged = image;
    tagged.setText(QStringLiteral("Thumb::URI"), uri);
    tagged.setText(QStringLiteral("Thumb::MTime"), mtime);
    tagged.setText(QStringLiteral("Thumb::Size"), QString::number(fileSize));
    tagged.setText(QStringLiteral("Software"), software);

    const QString target = base + QLatin1Char('/') + subfolder + QLatin1Char('/') + name;
    QTemporaryFile temporary(target + QStringLiteral(".XXXXXX"));
    if (!temporary.open())
        return false;
    QImageWriter writer(&temporary, "png");
    // A light compression: Qt's default takes 5 ms for a 128 x 96 thumbnail,
    // a sixth of decoding a 12-megapixel photo; this takes 1.3 ms for a file
    // a fifth larger.
    writer.setQuality(80);
    if (!writer.write(tagged) || !temporary.flush() || !temporary.setPermissions(ownerOnly))
        return false;
    temporary.close();
    if (std::rename(QFile::encodeName(temporary.fileName()).constData(),
                    QFile::encodeName(target).constData()) != 0)
        return false;
    temporary.setAutoRemove(false);
    return true;
}
