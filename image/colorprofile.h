#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <array>

// Converts `image`, in place, from the colour space that the ICC profile
// `iccProfile` describes to sRGB, the space the screen and the thumbnail
// cache are taken to be in. An untagged picture (an empty profile), a profile
// that is sRGB in all but name, one that describes neither an RGB nor a grey
// space and one that does not parse leave the image as it is. Alpha is kept.
//
// Any ICC v2 or v4 RGB profile is taken (matrix-shaper and LUT-based), and a
// grey one for a grey picture (its level in every colour of its pixels).
// Thread-safe: the thumbnail workers convert concurrently with the view.
void convertToSrgb(QImage *image, const QByteArray &iccProfile);

// Converts `image`, in place, from CMYK to sRGB: its pixels (Format_RGB32)
// hold the bytes C, M, Y, K (with `inverted`, 0 is full ink, as Adobe's JPEGs store
// it) in the colour space of the CMYK profile `iccProfile`, and become
// sRGB colours. Without a CMYK profile, through the standard one of
// offset printing on coated paper (see standardCmykProfile).
void convertCmykToSrgb(QImage *image, const QByteArray &iccProfile, bool inverted);

// The profile's own name (its description tag); empty when it has none or
// does not parse.
QString profileDescription(const QByteArray &iccProfile);

// Whether convertToSrgb would change pictures tagged with `iccProfile`.
bool convertsToSrgb(const QByteArray &iccProfile);

// The transforms made so far are kept, at most 32, by a digest of their
// profile: a folder shares a handful of profiles, and a profile (up to 4 MB)
// is not kept with its transform. A transform holds lcms2's own tables,
// resampled to a grid of its own whatever the profile's size (a few hundred
// kilobytes at most), so the cache holds some 16 MB at worst. The bytes the cache's keys hold (for
// tests).
qint64 transformCacheKeyBytes();

// An ICC profile for an RGB space of the given primaries and white point
// (CIE xy: red, green, blue, white) with sRGB's tone curve, or a plain power
// of `gamma` where one is given, as formats that describe colour by
// primaries (HEIF's nclx, JPEG XL, PNG's gAMA and cHRM) need one; empty when
// the values make no profile.
QByteArray rgbProfileFromPrimaries(const std::array<double, 8> &xy, double gamma = 0);
