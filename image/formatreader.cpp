/*
 * Picks a decoder for a file by asking each built-in reader in turn whether it recognises the
 * bytes, and opening the first that does. The order matters where signatures overlap, and the
 * readers for AVIF, HEIF, JPEG XL and camera RAW take part only when their macros are defined. TGA
 * has its own entry point, while the recognition check asks about signatures without opening a
 * reader.
 */
#include "image/formatreader.h"

#include "image/bmpreader.h"
#include "image/gifreader.h"
#include "image/svgreader.h"
#include "image/tgareader.h"
#include "image/tiffstrips.h"
#include "image/webpreader.h"

#ifdef TEMBRISK_HAVE_AVIF
#include "image/avifreader.h"
#endif
#ifdef TEMBRISK_HAVE_HEIF
#include "image/heifreader.h"
#endif
#ifdef TEMBRISK_HAVE_JXL
#include "image/jxlreader.h"
#endif
#ifdef TEMBRISK_HAVE_RAW
#include "image/rawreader.h"
#endif

// Only TiffStrips is given `page`; with a GIF, page 3 opens the same reader as page 0.
std::unique_ptr<FormatReader> openFormatReader(QByteArrayView data, int page)
{
#ifdef TEMBRISK_HAVE_AVIF
    // An AVIF libavif does not take (an HEVC item under an AVIF brand) is
    // libheif's to try.
    if (AvifReader::recognises(data)) {
        if (std::unique_ptr<FormatReader> reader = AvifReader::open(data))
            return reader;
    }
#endif
#ifdef TEMBRISK_HAVE_HEIF
    // From here a recognised format is settled: a null from open() is returned as it is, and no
    // later reader is tried.
    if (HeifReader::recognises(data))
        return HeifReader::open(data);
#endif
#ifdef TEMBRISK_HAVE_JXL
    if (JxlReader::recognises(data))
        return JxlReader::open(data);
#endif
    if (GifReader::recognises(data))
        return GifReader::open(data);
    if (WebpReader::recognises(data))
        return WebpReader::open(data);
    if (BmpReader::recognises(data))
        return BmpReader::open(data);
#ifdef TEMBRISK_HAVE_RAW
    // Camera RAW files are TIFFs, most of them: LibRaw looks first.
    if (RawReader::recognises(data)) {
        // A null falls through, so a TIFF that RawReader recognises but cannot open still reaches
        // TiffStrips.
        if (std::unique_ptr<FormatReader> reader = RawReader::open(data))
            return reader;
    }
#endif
    // A TIFF this reader leaves is Qt's to read.
    if (TiffStrips::recognises(data))
        return TiffStrips::open(data, page);
    if (SvgReader::recognises(data))
        return SvgReader::open(data);
    return nullptr;
}

std::unique_ptr<FormatReader> openTgaReader(QByteArrayView data)
{
    // No recognises() call comes first, so open() alone decides whether the bytes are taken.
    return TgaReader::open(data);
}

bool formatReaderRecognises(QByteArrayView head, qint64 fileSize)
{
#ifdef TEMBRISK_HAVE_AVIF
    if (AvifReader::recognises(head))
        return true;
#endif
#ifdef TEMBRISK_HAVE_HEIF
    if (HeifReader::recognises(head))
        return true;
#endif
#ifdef TEMBRISK_HAVE_JXL
    if (JxlReader::recognises(head))
        return true;
#endif
#ifdef TEMBRISK_HAVE_RAW
    if (RawReader::recognises(head))
        return true;
#endif
    return GifReader::recognises(head) || WebpReader::recognises(head) || BmpReader::recognises(head)
        || SvgReader::recognises(head) || TgaReader::recognises(head, fileSize);
}

QList<QByteArray> readerFormats()
{
    QList<QByteArray> formats;
#ifdef TEMBRISK_HAVE_HEIF
    formats += HeifReader::formats();
#endif
#ifdef TEMBRISK_HAVE_AVIF
    // HeifReader may have listed "avif" already; the check keeps it from appearing twice.
    if (!formats.contains("avif"))
        formats += "avif";
#endif
#ifdef TEMBRISK_HAVE_JXL
    formats += "jxl";
#endif
    return formats;
}
