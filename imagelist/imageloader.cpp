#include "imagelist/imageloader.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace {

constexpr qint64 budgetBytes = 1024LL * 1024 * 1024;
constexpr int budgetMegabytes = 1024;
constexpr int maxSide = 32767;

// The readers that may look at a file's bytes, most specific signature first.
// "ppm" reads every portable bitmap variant (P1..P6).
constexpr const char *knownFormats[] = {"png", "jpeg", "gif", "bmp", "tiff", "ppm", "xpm", "xbm"};

QByteArray detectFormat(QFile *file)
{
    for (const char *format : knownFormats) {
        QImageReader probe(file, format);
        probe.setAutoDetectImageFormat(false);
        const bool canRead = probe.canRead();
        file->seek(0);
        if (canRead)
            return format;
    }
    return QByteArray();
}

} // namespace

bool fitsImageBudget(const QSize &size)
{
    return size.width() <= maxSide && size.height() <= maxSide
        && qint64(size.width()) * size.height() * 4 <= budgetBytes;
}

void configureImageReading()
{
    QImageReader::setAllocationLimit(budgetMegabytes);
}

QImage loadImageFile(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return QImage();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QImage();

    const QByteArray format = detectFormat(&file);
    if (format.isEmpty())
        return QImage();

    QImageReader reader(&file, format);
    reader.setAutoDetectImageFormat(false);
    const QSize declared = reader.size();
    if (declared.isValid() && !fitsImageBudget(declared))
        return QImage();

    QImage image = reader.read();
    if (!image.isNull() && !fitsImageBudget(image.size()))
        return QImage();
    return image;
}
