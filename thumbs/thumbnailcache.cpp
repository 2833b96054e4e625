#include "thumbs/thumbnailcache.h"

#include "image/filestamp.h"

#include <QCoreApplication>

#include "image/imageloader.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QStandardPaths>
#include <QImageReader>
#include <QTemporaryFile>

#include <cstdio>
#include <cstring>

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

// A file changed this recently may still be being written. Either side of
// now: the clock of a network share may be a little ahead.
constexpr qint64 settleNs = 2000000000;

// Reads a thumbnail of the cache, its header first: a PNG larger than any
// thumbnail, or one that names another file, is never decoded.
QImage readThumbnail(const QString &path, const QString &uri)
{
    if (!QFileInfo(path).isFile())
        return QImage();
    {
        QImageReader header(path, "png");
        header.setAutoDetectImageFormat(false);
        const QSize size = header.size();
        if (!size.isValid() || size.width() > ThumbnailCache::largestEdge
            || size.height() > ThumbnailCache::largestEdge)
            return QImage();
        // Text that follows the pixels is checked once they are decoded.
        const QString named = header.text(QStringLiteral("Thumb::URI"));
        if (!named.isEmpty() && named != uri)
            return QImage();
    }
    return loadImageFile(path);
}

} // namespace

QString ThumbnailCache::folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        + QStringLiteral("/thumbnails");
}

QString thumbnailUri(const QString &absolutePath)
{
    static constexpr char allowed[] = "!$&'()*+,-./:=@_~";
    static constexpr char hex[] = "0123456789ABCDEF";
    QByteArray uri("file://");
    for (const char c : QFile::encodeName(absolutePath)) {
        const uchar byte = uchar(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')
            || (byte >= '0' && byte <= '9') || (byte != 0 && std::strchr(allowed, byte));
        if (plain) {
            uri += c;
        } else {
            uri += '%';
            uri += hex[byte >> 4];
            uri += hex[byte & 15];
        }
    }
    return QString::fromLatin1(uri);
}

ThumbnailCache::ThumbnailCache(const QString &filePath, const QSize &box)
    : large(box.width() > 128 || box.height() > 128)
{
    path = QFileInfo(filePath).absoluteFilePath();
    const FileStamp stamp = fileStamp(path);
    if (path.startsWith(folder() + QLatin1Char('/')) || !stamp.isValid())
        return;
    fileSize = stamp.size;
    mtimeNs = stamp.modifiedNs;
    uri = thumbnailUri(path);
    name = QString::fromLatin1(QCryptographicHash::hash(uri.toUtf8(), QCryptographicHash::Md5).toHex())
        + QStringLiteral(".png");
    usable = true;
}

void ThumbnailCache::followMove(const QString &from, const QString &to)
{
    const QString oldUri = thumbnailUri(QFileInfo(from).absoluteFilePath());
    const QString oldName =
        QString::fromLatin1(QCryptographicHash::hash(oldUri.toUtf8(), QCryptographicHash::Md5).toHex()) + QStringLiteral(".png");
    const QString base = folder() + QLatin1Char('/');
    for (const bool big : {false, true}) {
        const QString place = big ? QStringLiteral("large") : QStringLiteral("normal");
        const QString old = base + place + QLatin1Char('/') + oldName;
        // Most files moved have no thumbnail of a size: that costs one look.
        if (!QFileInfo(old).isFile())
            continue;
        const ThumbnailCache moved(to, big ? QSize(256, 256) : QSize(128, 128));
        if (!moved.usable || moved.name == oldName)
            return;
        const QImage image = readThumbnail(old, oldUri);
        if (image.isNull() || image.text(QStringLiteral("Thumb::URI")) != oldUri
            || image.text(QStringLiteral("Thumb::MTime")) != moved.mtimeText())
            continue;
        if (moved.write(place, image))
            QFile::remove(old);
    }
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
        // Other programs write here too: read with the same care as any image.
        const QImage image = readThumbnail(base + place + QLatin1Char('/') + name, uri);
        const QString recordedSize = image.text(QStringLiteral("Thumb::Size"));
        if (image.isNull() || image.text(QStringLiteral("Thumb::URI")) != uri
            || image.text(QStringLiteral("Thumb::MTime")) != mtimeText()
            || (!recordedSize.isEmpty() && recordedSize != QString::number(fileSize))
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

// Whether the file is as the cache first saw it, and has been so long
// enough that it is not being written.
bool ThumbnailCache::settled() const
{
    const qint64 age = QDateTime::currentMSecsSinceEpoch() * 1000000 - mtimeNs;
    return fileStamp(path) == FileStamp{fileSize, mtimeNs} && (age >= settleNs || age <= -settleNs);
}

void ThumbnailCache::store(const QImage &thumbnail, const QSize &fullSize) const
{
    if (!usable || thumbnail.isNull() || !settled())
        return;
    QImage image = thumbnail;
    image.setText(QStringLiteral("Thumb::Image::Width"), QString::number(fullSize.width()));
    image.setText(QStringLiteral("Thumb::Image::Height"), QString::number(fullSize.height()));
    write(large ? QStringLiteral("large") : QStringLiteral("normal"), image);
}

void ThumbnailCache::storeFailure(ReadFault fault) const
{
    const bool lasting = fault == ReadFault::NotAPicture || fault == ReadFault::Damaged;
    if (!usable || !lasting || !settled())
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
    tagged.setText(QStringLiteral("Thumb::MTime"), mtimeText());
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
