#pragma once

#include <QSize>
#include <Qt>

// Zoom types: fixed rates R010..R6400 and three fit-to-view-area modes. The
// zoom combo lists types 1..17 in order (combo index = type - 1).
enum ZoomType {
    NON = 0,
    R010, R025, R050, R075, R100, R125, R150, R200, R400, R800, R1600, R2400, R3200, R6400,
    WITHIN_W, WITHIN_H, WITHIN_WH,
    ZoomType_END
};

// Enumerator names in value order, closed by "_END".
extern const char *const zoomTypeNames[];

// The combo and menu text of types 1..17 (index = type - 1), untranslated.
extern const char *const zoomTypeTexts[];

// The rate of a fixed type (single precision, as the ladder defines it);
// 0 for NON, 1 for R100 and for anything that is no fixed rate.
float zoomRate(int type);

bool isFixedRate(int type);
bool isFitMode(int type);

// The fixed rate a zoom step in `direction` (+1 in, -1 out) leads to from
// `type`: the neighbour on the ladder of fixed rates, or from any other type
// the first rate above or below `shownScale`, the scale it gave. NON when
// there is none (the ends of the ladder).
int nextZoomStep(int type, double shownScale, int direction);

// How an image of `imageSize` is scaled for zoom type `type` in a view area of
// `viewSize`: returns false when it is not scaled at all (R100, NON, unknown
// types); otherwise sets `target` and `mode` for QImage::scaled. For the fit
// modes, `target` is the size that a view area shows without a scroll bar
// across the direction that fits, less the view area's frame.
bool zoomTarget(const QSize &imageSize, int type, const QSize &viewSize, QSize *target,
                Qt::AspectRatioMode *mode);

// The size QImage::scaled produces for `target` with `mode`.
QSize scaledResultSize(const QSize &imageSize, const QSize &target, Qt::AspectRatioMode mode);
