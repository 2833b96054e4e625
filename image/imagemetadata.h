#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImageIOHandler>

// What a file says about how its pixels are meant to be seen, read straight
// from the file's own structure without decoding anything: the orientation a
// camera recorded (EXIF) and the embedded colour profile. Every reader
// here is bounded by the data it is given and tolerates any byte sequence;
// a structure that does not parse gives no orientation and no profile.

// The orientation an EXIF block (the TIFF-structured data after "Exif\0\0")
// records in its first IFD, as the transformation that makes the picture
// upright; none when absent or out of range.
QImageIOHandler::Transformations exifOrientation(QByteArrayView exif);

// The EXIF orientation and ICC profile (APP2 "ICC_PROFILE" chunks put back
// together in their sequence order) of a JPEG, read from the segments before
// its first scan.
struct JpegMetadata
{
    QImageIOHandler::Transformations orientation = QImageIOHandler::TransformationNone;
    QByteArray iccProfile;
    // An Adobe APP14 segment: the CMYK such a file holds is stored
    // inverted (0 for full ink), as Photoshop writes it.
    bool adobe = false;
};
JpegMetadata readJpegMetadata(QByteArrayView data);

// The colour space a PNG is in, as an ICC profile: its iCCP chunk,
// inflated, or one made from its gAMA and cHRM chunks; empty for sRGB (an
// sRGB chunk) and untagged pictures.
QByteArray readPngColourProfile(QByteArrayView data);

// The ICC profile of a WebP's ICCP chunk; empty without one.
QByteArray readWebpIccProfile(QByteArrayView data);

// The largest embedded profile taken: real profiles are a few kilobytes (a
// printer's LUT profile a few hundred).
constexpr qsizetype maxIccProfileBytes = 4 * 1024 * 1024;
