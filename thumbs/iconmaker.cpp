#include "thumbs/iconmaker.h"

#include "image/imageloader.h"
#include "image/zoom.h"

#include <QImage>
#include <QPixmap>

// When the header tells the size, the decoder may shrink the image on the way
// (JPEG decodes at 1/2, 1/4 or 1/8 scale) to no less than the icon's size,
// and the last step scales to exactly the size the whole image would give.
QIcon makeIcon(const QString &path, const QSize &box)
{
    ImageDecoder decoder(path);
    const QSize full = decoder.size();
    const QSize icon = scaledResultSize(full, box, Qt::KeepAspectRatio);
    const bool sizeKnown = full.isValid() && !full.isEmpty();
    const QImage image = decoder.read(sizeKnown ? icon : QSize());
    if (image.isNull())
        return QIcon();
    const QImage scaled = decoder.reduced()
        ? image.scaled(icon, Qt::IgnoreAspectRatio, Qt::FastTransformation)
        : image.scaled(box, Qt::KeepAspectRatio, Qt::FastTransformation);
    return QIcon(QPixmap::fromImage(scaled));
}
