/*
 * Decoding takes two steps over one open file. The constructor settles the format and checks the
 * size the header declares, leaving the file at its start; read() then decodes from there with
 * that format fixed. An empty format stands for every refusal, whether of path, content or size,
 * and read() answers it with a null image.
 */
#include "imagelist/imageloader.h"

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
        // Rewinds after a match too, since the caller's next reader starts from the current
        // position.
        file->seek(0);
        if (canRead)
            return format;
    }
    return QByteArray();
}

// Rounds up for positive values: 1001 by 8 is 1008 / 8 = 126, not 125.
int ceilDiv(int value, int divisor)
{
    return (value + divisor - 1) / divisor;
}

} // namespace

bool fitsImageBudget(const QSize &size)
{
    // The product is taken in 64 bits, as large sides would overflow int. 16384 x 16384 takes
    // exactly the budget and passes.
    return size.width() <= maxSide && size.height() <= maxSide
        && qint64(size.width()) * size.height() * 4 <= budgetBytes;
}

void configureImageReading()
{
    QImageReader::setAllocationLimit(budgetMegabytes);
}

QSize reducedDecodeSize(const QSize &full, const QSize &atLeast)
{
    // Stays at full size when even half is too small. For 4000 x 3000 and at least 900 x 700, 1000
    // x 750 is kept because 500 x 375 falls short.
    QSize best = full;
    for (int divisor = 2; divisor <= 8; divisor *= 2) {
        const QSize reduced(ceilDiv(full.width(), divisor), ceilDiv(full.height(), divisor));
        if (reduced.width() < atLeast.width() || reduced.height() < atLeast.height())
            break;
        best = reduced;
    }
    return best;
}

ImageDecoder::ImageDecoder(const QString &path)
    : file(path)
{
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return;
    format = detectFormat(&file);
    if (format.isEmpty())
        return;
    QImageReader header(&file, format);
    header.setAutoDetectImageFormat(false);
    const QSize size = header.size();
    file.seek(0);
    // A header without a valid size passes here; read() checks the decoded image instead.
    if (size.isValid() && !fitsImageBudget(size)) {
        format.clear();
        return;
    }
    declaredSize = size;
}

QImage ImageDecoder::read(const QSize &atLeast)
{
    if (format.isEmpty())
        return QImage();
    QImageReader reader(&file, format);
    reader.setAutoDetectImageFormat(false);
    // Only JPEG shrinks while decoding; other readers would decode whole and
    // then scale smoothly, which costs more than it saves.
    if (atLeast.isValid() && declaredSize.isValid() && format == "jpeg") {
        const QSize reduced = reducedDecodeSize(declaredSize, atLeast);
        if (reduced != declaredSize) {
            reader.setScaledSize(reduced);
            decodedReduced = true;
        }
    }
    QImage image = reader.read();
    if (!image.isNull() && !fitsImageBudget(image.size()))
        return QImage();
    if (decodedReduced && image.size() != reader.scaledSize())
        decodedReduced = false; // the reader ignored the request
    return image;
}

QImage loadImageFile(const QString &path)
{
    return ImageDecoder(path).read();
}
