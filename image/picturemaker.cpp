#include "image/picturemaker.h"

#include "image/animation.h"
#include "image/colorprofile.h"
#include "image/imageloader.h"
#include "image/metadataworker.h"
#include "image/zoom.h"

#include <QCoreApplication>
#include <QTransform>

#include <algorithm>
#include <cmath>

// At a device pixel ratio above 1 the picture is made at device pixels: fit
// modes fill the area's device pixels, and a fixed rate counts image pixels
// against device pixels, so nothing is stretched.
namespace {

// What the info panel shows of a file whose metadata was given up.
PictureInfo unreadInfo()
{
    PictureInfo info;
    info.facts.append({QT_TRANSLATE_NOOP("DlgImageList", "Metadata"),
                       QCoreApplication::translate("DlgImageList", "Not read: it took too long")});
    return info;
}

// The size a picture of `image` pixels (turned) is scaled to for `settings`,
// if it is scaled at all.
bool scaleTarget(const QSize &image, const ViewSettings &settings, QSize *target, Qt::AspectRatioMode *aspect)
{
    if (!zoomTarget(image, settings.zoomType, settings.viewSize, target, aspect))
        return false;
    if (!isFitMode(settings.zoomType))
        return true;
    *target = *target * settings.pixelRatio;
    // Not enlarged, a small picture is shown as it is.
    const QSize fitted = scaledResultSize(image, *target, *aspect);
    return settings.enlargeSmall || image.isEmpty() || fitted.width() < image.width()
        || fitted.height() < image.height();
}

} // namespace

QSize viewPictureSize(const QSize &upright, const ViewSettings &settings)
{
    const bool quarterTurn = settings.rotation == 90 || settings.rotation == 270;
    const QSize turned = quarterTurn ? upright.transposed() : upright;
    QSize target;
    Qt::AspectRatioMode aspect = Qt::KeepAspectRatio;
    if (upright.isEmpty() || !scaleTarget(turned, settings, &target, &aspect))
        return turned;
    return scaledResultSize(turned, target, aspect);
}

ViewPicture makeViewPicture(const QString &path, const ViewSettings &settings, const std::atomic<bool> *stop,
                            int page, bool draftAllowed)
{
    ViewPicture made;
    made.stamp = fileStamp(path);
    const bool quarterTurn = settings.rotation == 90 || settings.rotation == 270;
    QSize target;
    Qt::AspectRatioMode aspect = Qt::KeepAspectRatio;
    // The size a picture of `image` pixels is shown at, if it is scaled.
    const auto targetFor = [&](const QSize &image) { return scaleTarget(image, settings, &target, &aspect); };

    // The picture is decoded and scaled in one step, straight to the size
    // shown, when the header tells its size; otherwise it is decoded whole
    // and scaled after. Sizes are taken after rotation: 90 and 270 swap
    // width and height.
    ImageDecoder decoder(path, page, stop);
    decoder.setDevelopWanted(settings.developRaw);
    decoder.setDraftAllowed(draftAllowed);
    // As tagged: a CMYK picture's profile is used up by its conversion.
    const QByteArray taggedProfile = settings.wantInfo ? decoder.profile() : QByteArray();
    made.pages = decoder.pageCount();
    made.page = std::min(page, made.pages - 1);
    QSize upright = decoder.size();
    QImage picture;
    if (!upright.isValid()) {
        picture = decoder.read();
        upright = picture.isNull() ? QSize(0, 0) : picture.size();
    }
    QSize size = quarterTurn ? upright.transposed() : upright;
    // A picture beyond the image budget at the size asked (or with a side
    // beyond the largest image's) is shown in parts at that size where the
    // format reads parts, or where the picture at its own size fits and is
    // enlarged: the view shows a stand-in (the picture reduced within the
    // budget, or at its own size) and makes the parts in view over it. A
    // format that only shrinks as it reads is shown reduced within the budget
    // (the status line then says the rate it got). Anything else is not made
    // at all: asking Qt for it would take minutes and gigabytes before failing.
    const QSize own = size;
    // So is a still picture enlarged at a fixed rate far beyond the view (a
    // few hundred per cent), from the picture at its own size: neither the
    // enlargement's memory nor its scaling on the caller's thread is paid.
    // Animations and vector pictures (drawn anew at each size) are made whole
    // while they fit.
    const auto enlargedFar = [&](const QSize &wanted) {
        return !isFitMode(settings.zoomType) && (wanted.width() > own.width() || wanted.height() > own.height())
            && qint64(wanted.width()) * wanted.height() * 4 > imageBudgetBytes / 16 && !decoder.drawsAtAnySize()
            && decoder.animation().isNull();
    };
    const auto inParts = [&](const QSize &wanted) {
        if (wanted.isEmpty() || (fitsImageBudget(wanted) && !enlargedFar(wanted)))
            return QImage();
        const bool enlarged = wanted.width() > own.width() || wanted.height() > own.height();
        const TileSource tiles{path,     made.page, made.stamp, quarterTurn ? wanted.transposed() : wanted,
                               settings.rotation, upright, QImage()};
        if (enlarged && fitsImageBudget(upright)) {
            QImage whole = picture.isNull() ? decoder.read() : picture;
            // A draft stands in at the size of the picture it is a draft of.
            whole = scalePicture(whole, upright);
            if (!whole.isNull()) {
                made.tiles = tiles;
                made.tiles.whole = whole;
            }
            return whole;
        }
        if (!decoder.shrinksWhileReading() || !picture.isNull() || (enlarged && !decoder.readsWindows()))
            return QImage();
        constexpr qint64 reducedBytes = imageBudgetBytes / 16;
        constexpr int longestSide = 16384;
        const QSize base = enlarged ? own : wanted;
        const double area = double(base.width()) * double(base.height()) * 4;
        const double factor = std::min({std::sqrt(double(reducedBytes) / area), double(longestSide) / base.width(),
                                        double(longestSide) / base.height(), 1.0});
        const QSize reduced = (QSizeF(base) * factor).toSize().expandedTo(QSize(1, 1));
        made.frameSize = quarterTurn ? reduced.transposed() : reduced;
        if (decoder.readsWindows())
            made.tiles = tiles;
        return decoder.readScaled(made.frameSize);
    };
    if (targetFor(size)) {
        const QSize result = scaledResultSize(size, target, aspect);
        made.frameSize = quarterTurn ? result.transposed() : result;
        size = target;
        if (upright.isEmpty() || target.isEmpty() || !fitsImageBudget(result) || enlargedFar(result)) {
            picture = inParts(result);
        } else {
            picture = picture.isNull() ? decoder.readScaled(made.frameSize) : scalePicture(picture, made.frameSize);
            // A header that decodes to nothing reports as an unreadable file.
            if (picture.isNull() && targetFor(QSize(0, 0)))
                size = target;
        }
    } else if (picture.isNull() && !upright.isEmpty()) {
        picture = fitsImageBudget(size) ? decoder.read() : inParts(size);
        // A draft stands in at the size of the picture it is a draft of.
        if (!picture.isNull() && decoder.rendition() == Rendition::Draft && picture.size() != upright)
            picture = scalePicture(picture, upright);
        if (picture.isNull())
            size = QSize(0, 0);
    }

    if (!upright.isEmpty())
        made.pictureSize = upright;
    if (stop && stop->load(std::memory_order_relaxed))
        return made; // cut short, and thrown away
    if (picture.isNull()) {
        made.reportedSize = size;
        made.fault = decoder.fault();
        return made;
    }
    made.rendition = decoder.rendition();
    if (settings.wantInfo) {
        // Read apart, and given up when it takes too long or the picture is
        // no longer wanted.
        if (MetadataWorker::forThisThread().readInfo(path, &made.info, stop) == MetadataWorker::Outcome::GivenUp)
            made.info = unreadInfo();
        // Untagged pictures are shown as sRGB.
        const QString profile = profileDescription(taggedProfile);
        made.info.facts.prepend({QT_TRANSLATE_NOOP("DlgImageList", "Colour profile"),
                                 profile.isEmpty() ? QStringLiteral("sRGB") : profile});
    }
    const int shownWidth = made.tiles.isNull() ? picture.width() : made.tiles.size.width();
    made.scale = upright.width() > 0 ? double(shownWidth) / upright.width() : 0;
    made.image = rotatedPicture(picture, settings.rotation);
    made.animation = decoder.animation();
    return made;
}

QImage rotatedPicture(const QImage &image, int degrees)
{
    if (degrees != 90 && degrees != 180 && degrees != 270)
        return image;
    return image.transformed(QTransform().rotate(degrees));
}
