#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// The thumbnail cache that desktops share (freedesktop.org's Thumbnail
// Managing Standard): under $XDG_CACHE_HOME/thumbnails, "normal" holds
// thumbnails of up to 128 pixels and "large" of up to 256, each named by the
// MD5 of the file's URI with ".png", and valid while its Thumb::URI and
// Thumb::MTime text match the file. Thumbnails other programs made are read
// as well. A file that could not be decoded gets an entry under "fail", so it
// is not decoded again until it changes.
//
// Writing is atomic (a temporary file renamed into place), files are 0600 and
// folders 0700. Nothing is read or written for files inside the thumbnail
// folder itself; a cache that cannot be written is skipped silently.
// Thread-safe: the thumbnail workers use it concurrently.
class ThumbnailCache
{
public:
    enum class Lookup { Miss, Hit, Failed };

    // The cache for the file at `path` (made absolute), for icons that fit
    // in `box`.
    ThumbnailCache(const QString &path, const QSize &box);

    // Looks for a valid thumbnail: on a hit, sets `thumbnail`, and
    // `fullSize` to the image's own size when the thumbnail records it
    // (invalid otherwise). Failed: the file is known not to decode.
    Lookup find(QImage *thumbnail, QSize *fullSize) const;

    // The size a thumbnail of this cache's class fits in (128 or 256).
    int edge() const { return large ? 256 : 128; }

    // Stores a thumbnail made from the whole image, of `fullSize` pixels.
    void store(const QImage &thumbnail, const QSize &fullSize) const;
    // Records that the file cannot be decoded.
    void storeFailure() const;

    // $XDG_CACHE_HOME/thumbnails (~/.cache/thumbnails by default).
    static QString folder();

private:
    bool write(const QString &subfolder, const QImage &image) const;

    QString uri;
    QString mtime;
    qint64 fileSize = -1;
    QString name; // <md5 of the URI>.png
    bool large = false;
    bool usable = false;
};
