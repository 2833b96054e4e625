#include "thumbs/iconmaker.h"

#include "image/decodepriority.h"
#include "image/imageloader.h"
#include "image/zoom.h"
#include "thumbs/thumbnailcache.h"


namespace {

QImage iconOf(QImage image, qreal pixelRatio)
{
    image.setDevicePixelRatio(pixelRatio);
    return image;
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
// header tells the size, the decoder may shrink the picture on the way (JPEG
// decodes at 1/2, 1/4 or 1/8 scale) to no less than the icon and the
// thumbnail need, and the last step scales to exactly the size the whole
// picture would give. Pictures come upright and in sRGB, as the cache's
// other readers expect them too.
QImage makeIconImage(const QString &path, const QSize &logicalBox, qreal pixelRatio, DecodePriority *viewFirst)
{
    const QSize box = logicalBox * pixelRatio;
    const ThumbnailCache cache(path, box);
    QImage thumbnail;
    QSize recorded;
    switch (cache.find(&thumbnail, &recorded)) {
    case ThumbnailCache::Lookup::Failed:
        return QImage();
    case ThumbnailCache::Lookup::Hit:
        return iconOf(scalePicture(thumbnail, scaledResultSize(recorded.isValid() ? recorded : thumbnail.size(),
                                                               box, Qt::KeepAspectRatio)),
                      pixelRatio);
    case ThumbnailCache::Lookup::Miss:
        break;
    }

    if (viewFirst)
        viewFirst->waitForView();
    ImageDecoder decoder(path);
    const QSize declared = decoder.size();
    const bool sizeKnown = declared.isValid() && !declared.isEmpty();
    const bool cached = sizeKnown && worthCaching(declared, cache.edge());
    const QSize thumbnailSize =
        cached ? scaledResultSize(declared, QSize(cache.edge(), cache.edge()), Qt::KeepAspectRatio) : QSize();
    const QImage image = decoder.read(
        sizeKnown ? scaledResultSize(declared, box, Qt::KeepAspectRatio).expandedTo(thumbnailSize) : QSize());
    if (image.isNull()) {
        cache.storeFailure(decoder.fault());
        return QImage();
    }
    const QSize full = sizeKnown ? declared : image.size();
    if (cached)
        cache.store(scalePicture(image, thumbnailSize), full);
    return iconOf(scalePicture(image, scaledResultSize(full, box, Qt::KeepAspectRatio)), pixelRatio);
}
