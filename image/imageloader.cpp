#include "image/imageloader.h"

#include "image/animation.h"
#include "image/colorprofile.h"
#include "image/filedescriptor.h"
#include "image/filestructure.h"
#include "image/imagemetadata.h"
#include "image/jpegwindow.h"
#include "image/formatreader.h"
#include "image/pngrows.h"

#include <QColorSpace>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QThread>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <atomic>
#include <cerrno>
#include <memory>

namespace {

constexpr qint64 budgetBytes = imageBudgetBytes;
constexpr int budgetMegabytes = int(imageBudgetBytes / (1024 * 1024));
constexpr int maxSide = 32767;

// Qt's readers that may look at a file's bytes, most specific signature
// first. "ppm" reads every portable bitmap variant (P1..P6). GIF and WebP
// are read by our own readers alone (see openFormatReader): a file with
// their signature that those refuse is damaged, not Qt's to try.
constexpr const char *knownFormats[] = {"png", "jpeg", "bmp", "tiff", "ppm", "xpm", "xbm"};

bool turnsQuarter(QImageIOHandler::Transformations transformation)
{
    return transformation & QImageIOHandler::TransformationRotate90;
}

QByteArray detectFormat(QIODevice *device)
{
    for (const char *format : knownFormats) {
        QImageReader probe(device, format);
        probe.setAutoDetectImageFormat(false);
        const bool canRead = probe.canRead();
        device->seek(0);
        if (canRead)
            return format;
    }
    return QByteArray();
}

} // namespace

bool fitsImageBudget(const QSize &size, int bytesPerPixel)
{
    return size.width() <= maxSide && size.height() <= maxSide
        && qint64(size.width()) * size.height() * bytesPerPixel <= budgetBytes;
}

void configureImageReading()
{
    QImageReader::setAllocationLimit(budgetMegabytes);
#ifdef __GLIBC__
    // Keep freed image buffers in the heap instead of handing them back to the
    // system: the next photo reuses memory that is already mapped. Mapping
    // tens of fresh megabytes for every image can cost more than decoding it
    // (three times as much on virtual machines that reclaim freed pages).
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, budgetMegabytes * 1024 * 1024);
#endif
}

namespace {

// Whether a file of `fileSize` bytes that begins with `head` is in one of
// the formats read here, as far as its first bytes tell.
bool recognised(const QByteArray &head, qint64 fileSize)
{
    if (formatReaderRecognises(head, fileSize))
        return true;
    QBuffer buffer;
    buffer.setData(head);
    buffer.open(QIODevice::ReadOnly);
    return !detectFormat(&buffer).isEmpty();
}

// Enough for every signature and header that recognised() looks at.
constexpr qint64 headBytes = 64 * 1024;

} // namespace

// The file is read into memory once, rather than mapped: a file that another
// program truncates while it is mapped would crash the reader. Its first
// bytes are read first and must be a picture's; a file larger than the image
// budget holds no image that fits it.
ImageDecoder::ImageDecoder(const QString &path, int pageWanted, const std::atomic<bool> *stopFlag)
    : page(std::max(0, pageWanted))
    , stop(stopFlag)
{
    if (!readFile(path))
        return;
    library = openFormatReader(bytes, page);
    if (library)
        library->setStop(stop);
    buffer.setBuffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray detected = library ? QByteArray() : detectFormat(&buffer);
    // TGA has no signature: it is whatever no other reader took.
    if (!library && detected.isEmpty())
        library = openTgaReader(bytes);
    if (library)
        takeLibraryHeader();
    else if (detected.isEmpty())
        readFault = ReadFault::Damaged; // its first bytes promised a picture
    else
        takeHeader(detected);
}

// Reads the file when its first bytes are a picture's and it is within the
// budget; false, with the fault said, otherwise.
bool ImageDecoder::readFile(const QString &path)
{
#ifdef Q_OS_UNIX
    // What is looked at is what is read: a FIFO or a device swapped in for
    // the file is never waited on or read.
    int why = 0;
    const FileDescriptor opened = FileDescriptor::openRegular(path, &why);
    QFile file;
    if (!opened.isOpen() || !file.open(opened.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        readFault = why == ENOENT || why == ENOTDIR   ? ReadFault::Missing
                    : why == EINVAL                   ? ReadFault::NotAPicture
                    : why == EACCES || why == EPERM   ? ReadFault::NoPermission
                                                      : ReadFault::ReadError;
        return false;
    }
#else
    const QFileInfo info(path);
    if (!info.exists()) {
        readFault = ReadFault::Missing;
        return false;
    }
    if (!info.isFile()) {
        readFault = ReadFault::NotAPicture;
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        readFault = info.isReadable() ? ReadFault::ReadError : ReadFault::NoPermission;
        return false;
    }
#endif
    const qint64 fileSize = file.size();
    if (fileSize == 0) {
        readFault = ReadFault::Empty;
        return false;
    }
    const qint64 headSize = std::min(fileSize, headBytes);
    bytes = file.read(headSize);
    if (bytes.size() != headSize) {
        readFault = ReadFault::ReadError;
        return false;
    }
    if (!recognised(bytes, fileSize)) {
        readFault = ReadFault::NotAPicture;
        return false;
    }
    if (fileSize > budgetBytes) {
        readFault = ReadFault::TooLarge;
        return false;
    }
    if (!readRest(&file, fileSize)) {
        readFault = ReadFault::ReadError;
        bytes.clear();
        return false;
    }
    return true;
}

// The rest of the file read straight in after the first bytes, with no
// second copy, in pieces between which a stop ends the read.
bool ImageDecoder::readRest(QFile *file, qint64 fileSize)
{
    const qint64 headSize = bytes.size();
    bytes.resize(fileSize);
    constexpr qint64 piece = 4 * 1024 * 1024;
    for (qint64 at = headSize; at < fileSize; at += piece) {
        const qint64 length = std::min(piece, fileSize - at);
        if (stopped() || file->read(bytes.data() + at, length) != length)
            return false;
    }
    return true;
}

void ImageDecoder::takeLibraryHeader()
{
    if (!fitsImageBudget(library->size(), library->bytesPerPixel())) {
        if (!library->shrinksWhileReading()) {
            library.reset();
            readFault = ReadFault::TooLarge;
            return;
        }
        wholeFits = false;
    }
    format = "library";
    pages = library->pageCount();
    declaredSize = library->size();
    iccProfile = library->iccProfile();
}

// A format of Qt's readers: the file's structure checked, its size,
// orientation and profile read.
void ImageDecoder::takeHeader(const QByteArray &detected)
{
    const FileStructure structure = checkFileStructure(detected, bytes);
    if (structure.refused) {
        readFault = ReadFault::Damaged;
        return;
    }
    if (structure.usable >= 0) {
        buffer.close();
        bytes = bytes.first(qsizetype(structure.usable)) + structure.closing;
        buffer.open(QIODevice::ReadOnly);
    }

    QImageReader header(&buffer, detected);
    header.setAutoDetectImageFormat(false);
    // Qt's TIFF reader gives the pages the reader here leaves.
    if (detected == "tiff") {
        pages = std::max(1, header.imageCount());
        if (page >= pages || (page > 0 && !header.jumpToImage(page))) {
            readFault = ReadFault::Damaged;
            return;
        }
    } else {
        page = 0;
    }
    const QSize size = header.size();
    if (detected == "jpeg") {
        const JpegMetadata metadata = readJpegMetadata(bytes);
        orientation = metadata.orientation;
        iccProfile = metadata.iccProfile;
        cmykInverted = metadata.adobe;
    } else {
        orientation = header.transformation();
        if (detected == "png") {
            iccProfile = readPngColourProfile(bytes);
            readsInRows = PngRows::readsInRows(bytes);
        }
    }
    buffer.seek(0);
    if (size.isValid() && !fitsImageBudget(size, structure.bytesPerPixel)) {
        // A JPEG, or a PNG read a row at a time, can still be decoded at a
        // reduced size that fits.
        if (detected != "jpeg" && !readsInRows) {
            readFault = ReadFault::TooLarge;
            return;
        }
        wholeFits = false;
    }
    format = detected;
    declaredSize = size;
}

ImageDecoder::~ImageDecoder() = default;

QSize ImageDecoder::size() const
{
    return turnsQuarter(orientation) ? declaredSize.transposed() : declaredSize;
}

QImage ImageDecoder::read(const QSize &atLeast)
{
    QImage image = decode(turnsQuarter(orientation) ? atLeast.transposed() : atLeast, false);
    if (stopped())
        return QImage();
    image = transformedPicture(image, orientation);
    convertToSrgb(&image, iccProfile);
    return image;
}

QImage ImageDecoder::readScaled(const QSize &size)
{
    const QSize stored = turnsQuarter(orientation) ? size.transposed() : size;
    QImage image = decode(stored, true);
    if (stopped())
        return QImage();
    image = transformedPicture(scalePicture(image, stored), orientation);
    convertToSrgb(&image, iccProfile);
    return image;
}

// A decode cut short by the stop gives a part of the picture, not worth
// turning or converting.
bool ImageDecoder::stopped() const
{
    return stop && stop->load(std::memory_order_relaxed);
}

namespace {

std::atomic<int> decodesOnGuiThread{0};

void countDecode()
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        ++decodesOnGuiThread;
}

} // namespace

int guiThreadDecodes()
{
    return decodesOnGuiThread;
}

// The picture as stored, or null with the reason in readFault.
QImage ImageDecoder::decode(const QSize &atLeast, bool exactly)
{
    countDecode();
    QImage image = decodeStored(atLeast, exactly);
    if (image.isNull() && readFault == ReadFault::None)
        readFault = library && library->passedBudget() ? ReadFault::TooLarge : ReadFault::Damaged;
    return image;
}

bool ImageDecoder::readsWindows() const
{
    return readsInRows || format == "jpeg" || (library && library->readsWindows());
}

QImage ImageDecoder::readWindow(const QSize &size, const QRect &window)
{
    const QSize stored = turnsQuarter(orientation) ? size.transposed() : size;
    const QRect part = untransformedRect(window, stored, orientation);
    countDecode();
    if (format.isEmpty() || part.isEmpty() || !fitsImageBudget(part.size()) || stored.width() > declaredSize.width()
        || stored.height() > declaredSize.height())
        return QImage();
    QImage image;
    bool cmyk = false;
    if (library)
        image = library->readWindow(stored, part);
    else if (readsInRows)
        image = (pngRows ? pngRows : pngRows = std::make_unique<PngRows::Stream>(bytes))->read(stored, part, stop);
    else if (format == "jpeg")
        image = (jpegRows ? jpegRows : jpegRows = std::make_unique<JpegWindow::Stream>(bytes))
                    ->read(stored, part, &cmyk, stop);
    if (cmyk)
        convertCmykToSrgb(&image, iccProfile, cmykInverted);
    else
        convertToSrgb(&image, iccProfile);
    return transformedPicture(image, orientation);
}

bool ImageDecoder::shrinksWhileReading() const
{
    return readsInRows || format == "jpeg" || (library && library->shrinksWhileReading());
}

Rendition ImageDecoder::rendition() const
{
    return library ? library->rendition() : Rendition::Picture;
}

void ImageDecoder::setDevelopWanted(bool wanted)
{
    if (library)
        library->setDevelopWanted(wanted);
}

void ImageDecoder::setDraftAllowed(bool allowed)
{
    if (library)
        library->setDraftAllowed(allowed);
}

void ImageDecoder::setStop(const std::atomic<bool> *flag)
{
    stop = flag;
    if (library)
        library->setStop(flag);
}

AnimationSource ImageDecoder::animation() const
{
    const QByteArray played = library ? library->animationFormat() : format;
    if (!Animation::plays(bytes, played))
        return {};
    return {bytes, played, iccProfile};
}

// The picture as stored (before its orientation), in its own colours (CMYK
// already made sRGB): whole, or reduced to no less than `atLeast` where the format allows it
// (to exactly `atLeast` where it shrinks to any size).
QImage ImageDecoder::decodeStored(const QSize &atLeast, bool exactly)
{
    if (format.isEmpty())
        return QImage();
    const bool drawnAnew = library && library->drawsAtAnySize() && atLeast.isValid();
    const bool shrinks = atLeast.isValid() && atLeast != declaredSize && atLeast.width() <= declaredSize.width()
        && atLeast.height() <= declaredSize.height();
    // A PNG wanted whole is read in rows too where a stop may end it.
    const bool stoppable = readsInRows && stop && (!atLeast.isValid() || atLeast == declaredSize);
    if (drawnAnew || stoppable || (shrinks && (readsInRows || (library && library->shrinksWhileReading())))) {
        // Shrunk as its rows are read, or a vector picture drawn anew: to the
        // size asked, or to the smallest of the picture's proportions that
        // covers it (no larger than the picture, unless drawn anew).
        const QSize asked = atLeast.isValid() ? atLeast : declaredSize;
        QSize size = exactly ? asked : declaredSize.scaled(asked, Qt::KeepAspectRatioByExpanding);
        if (!exactly && !drawnAnew)
            size = size.boundedTo(declaredSize);
        size = size.expandedTo(QSize(1, 1));
        if (!fitsImageBudget(size, library ? library->bytesPerShrunkPixel() : 4)) {
            readFault = ReadFault::TooLarge;
            return QImage();
        }
        return library ? library->readShrunk(size) : PngRows::read(bytes, size, stop);
    }
    if (library && wholeFits)
        return library->read(atLeast);
    if (format == "jpeg" && declaredSize.isValid()) {
        // libjpeg-turbo decodes several times faster than Qt's JPEG reader
        // and shrinks by any eighth on the way.
        const QSize size = atLeast.isValid() ? reducedDecodeSize(declaredSize, atLeast) : declaredSize;
        if (!fitsImageBudget(size)) {
            readFault = ReadFault::TooLarge;
            return QImage();
        }
        QImage image;
        bool cmyk = false;
        if (decodeJpeg(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size(), declaredSize, size, &image,
                       &cmyk)) {
            if (cmyk) {
                convertCmykToSrgb(&image, iccProfile, cmykInverted);
                iccProfile.clear(); // the picture is in sRGB now
            }
            return image;
        }
    }
    if (!wholeFits) {
        readFault = ReadFault::TooLarge;
        return QImage();
    }
    return readQt();
}

QImage ImageDecoder::readQt()
{
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    if (page > 0 && !reader.jumpToImage(page))
        return QImage();
    QImage image = reader.read();
    if (!image.isNull() && !fitsImageBudget(image.size())) {
        readFault = ReadFault::TooLarge;
        return QImage();
    }
    // Readers that parse a profile themselves (TIFF, Qt's JPEG reader) tag
    // the image with it.
    if (iccProfile.isEmpty() && image.colorSpace().isValid())
        iccProfile = image.colorSpace().iccProfile();
    return image;
}

QImage loadImageFile(const QString &path)
{
    return ImageDecoder(path).read();
}
