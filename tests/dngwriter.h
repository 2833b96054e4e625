#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

#include <tiffio.h>
#include <turbojpeg.h>

#include <vector>

// Small DNG files, as cameras and converters write them: IFD 0 holds a JPEG
// preview (kept as it is in one strip), its sub-IFD the raw data, a mosaic
// of 16-bit samples behind an RGGB colour filter array.
//
// The two tell apart which was shown: the preview's left half is red, its
// top half green (so its top right is green); the raw's left half is lit
// only behind red filters and its right half only behind blue ones (so the
// developed picture's top right is blue).
namespace DngWriter {

inline std::vector<unsigned char> previewJpeg(const QSize &size)
{
    std::vector<unsigned char> rgb(size_t(size.width()) * size_t(size.height()) * 3);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            unsigned char *pixel = &rgb[(size_t(y) * size_t(size.width()) + size_t(x)) * 3];
            pixel[0] = x < size.width() / 2 ? 255 : 0;
            pixel[1] = y < size.height() / 2 ? 255 : 0;
            pixel[2] = 64;
        }
    }
    tjhandle encoder = tjInitCompress();
    unsigned char *out = nullptr;
    unsigned long length = 0;
    const bool made = tjCompress2(encoder, rgb.data(), size.width(), 0, size.height(), TJPF_RGB, &out, &length,
                                  TJSAMP_420, 90, 0)
        == 0;
    std::vector<unsigned char> jpeg;
    if (made)
        jpeg.assign(out, out + length);
    tjFree(out);
    tjDestroy(encoder);
    return jpeg;
}

// `declared`: the raw's size as the file says it (the samples written are
// those of `raw`, which a hostile file may not match). An empty preview
// size writes none; `previewBytes`, a JPEG of the preview's size, is written
// in place of the drawn one.
inline bool write(const QString &path, const QSize &raw, const QSize &preview, int orientation = 1,
                  QSize declared = QSize(), const std::vector<unsigned char> &previewBytes = {})
{
    if (!declared.isValid())
        declared = raw;
    TIFF *tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tiff)
        return false;
    const unsigned char version[4] = {1, 4, 0, 0};
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const float neutral[3] = {1, 1, 1};
    toff_t subIfd[1] = {0};
    bool ok = true;
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, orientation);
    TIFFSetField(tiff, TIFFTAG_MAKE, "Tembrisk");
    TIFFSetField(tiff, TIFFTAG_MODEL, "Test");
    TIFFSetField(tiff, TIFFTAG_DNGVERSION, version);
    TIFFSetField(tiff, TIFFTAG_UNIQUECAMERAMODEL, "Tembrisk Test");
    TIFFSetField(tiff, TIFFTAG_COLORMATRIX1, 9, identity);
    TIFFSetField(tiff, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
    TIFFSetField(tiff, TIFFTAG_SUBIFD, 1, subIfd);
    if (!preview.isEmpty()) {
        const std::vector<unsigned char> jpeg = previewBytes.empty() ? previewJpeg(preview) : previewBytes;
        TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, preview.width());
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, preview.height());
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, preview.height());
        ok = ok && !jpeg.empty();
        ok = ok && TIFFWriteRawStrip(tiff, 0, const_cast<unsigned char *>(jpeg.data()), tmsize_t(jpeg.size())) >= 0;
    } else {
        TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 1);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 1);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        unsigned char dot = 0;
        ok = ok && TIFFWriteEncodedStrip(tiff, 0, &dot, 1) >= 0;
    }
    ok = ok && TIFFWriteDirectory(tiff);

    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, declared.width());
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, declared.height());
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, 32803); // colour filter array
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, declared.height());
    const short repeat[2] = {2, 2};
    const unsigned char pattern[4] = {0, 1, 1, 2}; // R G / G B
    const quint32 white = 65535; // a LONG, as libtiff takes the tag
    TIFFSetField(tiff, TIFFTAG_CFAREPEATPATTERNDIM, repeat);
    TIFFSetField(tiff, TIFFTAG_CFAPATTERN, 4, pattern);
    TIFFSetField(tiff, TIFFTAG_WHITELEVEL, 1, &white);
    std::vector<unsigned short> samples(size_t(raw.width()) * size_t(raw.height()));
    for (int y = 0; y < raw.height(); ++y) {
        for (int x = 0; x < raw.width(); ++x) {
            const bool red = !(y & 1) && !(x & 1);
            const bool blue = (y & 1) && (x & 1);
            samples[size_t(y) * size_t(raw.width()) + size_t(x)] = (x < raw.width() / 2 ? red : blue) ? 60000 : 3000;
        }
    }
    // Written as they are: a declared size may not match them.
    ok = ok && TIFFWriteRawStrip(tiff, 0, samples.data(), tmsize_t(samples.size() * 2)) >= 0;
    ok = ok && TIFFWriteDirectory(tiff);
    TIFFClose(tiff);
    return ok;
}

} // namespace DngWriter
