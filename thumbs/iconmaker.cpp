#include "thumbs/iconmaker.h"

#include "image/imageloader.h"
#include "image/zoom.h"
#include "thumbs/thumbnailcache.h"

#include <QImage>
#include <QPixmap>

namespace {

QIcon iconOf(const QImage &image)
{
    return QIcon(QPixmap::fromImage(image));
}

// An image is worth a cache entry when it has at least 16 times the pixels of
// its thumbnail: reading the thumbnail back is then much cheaper than
// decoding the file again. Smaller ones are decoded each time.
bool worthCaching(const QSize &full, int edge)
{
    return qint64(full.width()) * full.height() >= 16LL * edge * edge;
}

} // namespace

// A valid thumbnail of the shared cache gives the icon without decoding; it is
// scaled to exactly the size the whole image would give. Otherwise, when the
// header tells the size, the decoder may shrink the image on the way (JPEG
// decodes at 1/2, 1/4 or 1/8 scale) to no less than the icon and the
// thumbnail need, and the last step scales to exactly the size the whole
// image would give.
QIcon makeIcon(const QString &path, const QSize &box)
{
    const ThumbnailCache cache(path, box);
    QImage thumbnail;
    QSize recorded;
    switch (cache.find(&thumbnail, &recorded)) {
    case ThumbnailCache::Lookup::Failed:
        return QIcon();
    case ThumbnailCache::Lookup::Hit:
        return iconOf(recorded.isValid()
                          ? thumbnail.scaled(scaledResultSize(recorded, box, Qt::KeepAspectRatio),
                                             Qt::IgnoreAspectRatio, Qt::FastTransformation)
                          : thumbnail.scaled(box, Qt::KeepAspectRatio, Qt::FastTransformation));
    case ThumbnailCache::Lookup::Miss:
        break;
    }

    ImageDecoder decoder(path);
    const QSize full = decoder.size();
    const QSize icon = scaledResultSize(full, box, Qt::KeepAspectRatio);
    const bool sizeKnown = full.isValid() && !full.isEmpty();
    const bool cached = sizeKnown && worthCaching(full, cache.edge());
    const QSize thumbnailSize =
        cached ? scaledResultSize(full, QSize(cache.edge(), cache.edge()), Qt::KeepAspectRatio) : QSize();
    const QImage image = decoder.read(sizeKnown ? icon.expandedTo(thumbnailSize) : QSize());
    if (image.isNull()) {
        cache.storeFailure();
        return QIcon();
    }
    if (cached)
        cache.store(image.scaled(thumbnailSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), full);
    return iconOf(decoder.reduced() ? image.scaled(icon, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                                    : image.scaled(box, Qt::KeepAspectRatio, Qt::FastTransformation));
}
