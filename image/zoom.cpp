#include "image/zoom.h"

#include <QtGlobal>

#include <array>

const char *const zoomTypeNames[] = {"NON", "R010", "R025", "R050", "R075", "R100", "R125",
    "R150", "R200", "R400", "R800", "R1600", "R2400", "R3200", "R6400", "WITHIN_W", "WITHIN_H",
    "WITHIN_WH", "_END"};

const char *const zoomTypeTexts[] = {QT_TRANSLATE_NOOP("DlgImageList", "10%"),
    QT_TRANSLATE_NOOP("DlgImageList", "25%"), QT_TRANSLATE_NOOP("DlgImageList", "50%"),
    QT_TRANSLATE_NOOP("DlgImageList", "75%"), QT_TRANSLATE_NOOP("DlgImageList", "100%"),
    QT_TRANSLATE_NOOP("DlgImageList", "125%"), QT_TRANSLATE_NOOP("DlgImageList", "150%"),
    QT_TRANSLATE_NOOP("DlgImageList", "200%"), QT_TRANSLATE_NOOP("DlgImageList", "400%"),
    QT_TRANSLATE_NOOP("DlgImageList", "800%"), QT_TRANSLATE_NOOP("DlgImageList", "1600%"),
    QT_TRANSLATE_NOOP("DlgImageList", "2400%"), QT_TRANSLATE_NOOP("DlgImageList", "3200%"),
    QT_TRANSLATE_NOOP("DlgImageList", "6400%"), QT_TRANSLATE_NOOP("DlgImageList", "withinW"),
    QT_TRANSLATE_NOOP("DlgImageList", "withinH"), QT_TRANSLATE_NOOP("DlgImageList", "withinWxH")};

namespace {

constexpr std::array<float, 15> rates = {
    0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 1.0f, 1.25f, 1.5f, 2.0f, 4.0f, 8.0f, 16.0f, 24.0f, 32.0f, 64.0f};

// Room for the scroll bar across the direction in which an expanded image
// overflows, and for the view area's frame.
constexpr int scrollBarRoom = 20;
constexpr int frameRoom = 2;

} // namespace

bool isFixedRate(int type)
{
    return type >= R010 && type <= R6400;
}

int nextZoomStep(int type, double shownScale, int direction)
{
    if (isFixedRate(type)) {
        const int next = type + direction;
        return isFixedRate(next) ? next : int(NON);
    }
    // A rate within a hair of the shown scale counts as the same.
    if (direction > 0) {
        for (int step = R010; step <= R6400; ++step)
            if (zoomRate(step) > shownScale * 1.001)
                return step;
    } else {
        for (int step = R6400; step >= R010; --step)
            if (zoomRate(step) < shownScale * 0.999)
                return step;
    }
    return NON;
}

bool isFitMode(int type)
{
    return type >= WITHIN_W && type <= WITHIN_WH;
}

float zoomRate(int type)
{
    if (type >= NON && type <= R6400)
        return rates[type];
    return 1.0f;
}

bool zoomTarget(const QSize &imageSize, int type, const QSize &viewSize, QSize *target,
                Qt::AspectRatioMode *mode)
{
    // A rate may round a small picture to nothing, which then shows the
    // out-of-memory text with 0 and 0.
    if (isFixedRate(type) && type != R100) {
        *target = imageSize * double(zoomRate(type));
        *mode = Qt::KeepAspectRatio;
        return true;
    }
    if (!isFitMode(type))
        return false;

    const int vw = viewSize.width();
    const int vh = viewSize.height();
    // Single precision, as the ladder is; a zero width gives NaN and a false test.
    const float imageRatio = float(imageSize.height()) / float(imageSize.width());
    const float areaRatio = float(vh) / float(vw);
    const bool imageTaller = areaRatio < imageRatio;

    QSize box(vw, vh);
    *mode = Qt::KeepAspectRatio;
    if (type == WITHIN_W && imageTaller) {
        box = QSize(vw - scrollBarRoom, vh);
        *mode = Qt::KeepAspectRatioByExpanding;
    } else if (type == WITHIN_H && !imageTaller) {
        box = QSize(vw, vh - scrollBarRoom);
        *mode = Qt::KeepAspectRatioByExpanding;
    }
    QSize fitted = imageSize;
    fitted.scale(box, *mode);
    // However thin the picture, a fit keeps a pixel of it each way.
    const QSize least = imageSize.isEmpty() ? QSize(0, 0) : QSize(1, 1);
    *target = (fitted - QSize(frameRoom, frameRoom)).expandedTo(least);
    return true;
}

QSize scaledResultSize(const QSize &imageSize, const QSize &target, Qt::AspectRatioMode mode)
{
    if (target.isEmpty())
        return QSize(0, 0); // QImage::scaled gives a null image
    if (imageSize.isEmpty())
        return target;
    const QSize result = imageSize.scaled(target, mode);
    return QSize(qMax(result.width(), 1), qMax(result.height(), 1));
}
