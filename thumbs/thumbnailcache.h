#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include "image/imageloader.h"

// The thumbnail cache that desktops share (freedesktop.org's Thumbnail
// Managing Standard): under $XDG_CACHE_HOME/thumbnails, "normal" holds
// thumbnails of up to 128 pixels and "large" of up to 256, each named by the
// MD5 of the file's URI (as GLib writes it, see thumbnailUri) with ".png", and
// valid while its Thumb::URI, Thumb::MTime and (when it has one) Thumb::Size
// match the file. Thumbnails other programs made are read as well, their
// header first: one larger than the standard's largest (1024 pixels a side)
// or naming another file is never decoded. A file that is no picture, or a
// damaged one, gets an entry under "fail", so it is not decoded again until
// it changes; a failure that may pass (permissions, memory, a read error) is
// never recorded.
//
// Nothing is stored for a file that changed since the cache looked at it (it
// was being written while decoded) or that changed in the last two seconds
// (a copy may still be under way): it is decoded again next time.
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
    // Records that the file cannot be decoded, when `fault` lasts until the
    // file changes: it is no picture, or a damaged one.
    void storeFailure(ReadFault fault) const;

    // The file at `from` is at `to` now (renamed or moved, unchanged): its
    // thumbnails of both classes take its new name, so that it is not made
    // again. Thumbnails that do not match the file stay where they are.
    static void followMove(const QString &from, const QString &to);

    // $XDG_CACHE_HOME/thumbnails (~/.cache/thumbnails by default).
    static QString folder();

    // The largest thumbnail the standard knows ("xx-large"), a side.
    static constexpr int largestEdge = 1024;

private:
    bool write(const QString &subfolder, const QImage &image) const;
    bool settled() const;
    // Thumb::MTime: whole seconds since the epoch.
    QString mtimeText() const { return QString::number(mtimeNs / 1000000000); }

    QString path;
    QString uri;
    qint64 mtimeNs = 0;
    qint64 fileSize = -1;
    QString name; // <md5 of the URI>.png
    bool large = false;
    bool usable = false;
};

// The file:// URI of an absolute local path as GLib's g_filename_to_uri makes
// it, and so as the desktops' file managers name their thumbnails: every byte
// of the path outside A-Z, a-z, 0-9 and !$&'()*+,-./:=@_~ is escaped as %XX.
QString thumbnailUri(const QString &absolutePath);
