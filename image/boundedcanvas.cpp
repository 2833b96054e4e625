/*
 * Paints onto an image through a second QPainter, checking primitives first so that drawing can be
 * cut off part way. A painter opened on the canvas gets its engine from paintEngine(); state
 * changes go straight to the inner painter, while shapes and pictures must pass mayDraw() and are
 * dropped once time is up or the stop flag is set. The dropped calls return as usual, so the
 * caller learns of a missed deadline by asking passedDeadline() afterwards.
 */
#include "image/boundedcanvas.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

// Hands every call on to a QPainter on the image. It claims every feature,
// so that the painter passes its state and primitives on unchanged (no
// emulation, which would draw differently), and keeps the inner painter's
// state equal to what the painter sends: the transform before a clip, which
// is set in the coordinates of the transform in force when it is sent.
class BoundedCanvas::Engine : public QPaintEngine
{
public:
    Engine(QImage *target, QDeadlineTimer until, const std::atomic<bool> *flag)
        : QPaintEngine(AllFeatures), image(target), deadline(until), stop(flag)
    {
    }

    // The device passed in is ignored: the inner painter opens on the image, and if that fails the
    // outer painter's begin fails too.
    bool begin(QPaintDevice *) override { return inner.begin(image); }
    bool end() override { return inner.end(); }
    Type type() const override { return User; }

    void updateState(const QPaintEngineState &painterState) override
    {
        const DirtyFlags dirty = painterState.state();
        if (dirty & DirtyTransform)
            inner.setTransform(painterState.transform());
        if (dirty & DirtyPen)
            inner.setPen(painterState.pen());
        if (dirty & DirtyBrush)
            inner.setBrush(painterState.brush());
        if (dirty & DirtyBrushOrigin)
            inner.setBrushOrigin(painterState.brushOrigin());
        if (dirty & DirtyFont)
            inner.setFont(painterState.font());
        if (dirty & DirtyBackground)
            inner.setBackground(painterState.backgroundBrush());
        if (dirty & DirtyBackgroundMode)
            inner.setBackgroundMode(painterState.backgroundMode());
        if (dirty & DirtyHints) {
            // Setting hints with true only adds to those already on, so the old ones are cleared
            // first; otherwise a hint the outer painter turned off would stay on here.
            inner.setRenderHints(inner.renderHints(), false);
            inner.setRenderHints(painterState.renderHints(), true);
        }
        if (dirty & DirtyCompositionMode)
            inner.setCompositionMode(painterState.compositionMode());
        if (dirty & DirtyOpacity)
            inner.setOpacity(painterState.opacity());
        if (dirty & DirtyClipEnabled)
            inner.setClipping(painterState.isClipEnabled());
        if (dirty & DirtyClipRegion)
            inner.setClipRegion(painterState.clipRegion(), painterState.clipOperation());
        if (dirty & DirtyClipPath)
            inner.setClipPath(painterState.clipPath(), painterState.clipOperation());
    }

    void drawPath(const QPainterPath &path) override
    {
        // The box of the control points holds the whole curve and is cheaper to find than its
        // exact bounds.
        if (mayDraw(path.controlPointRect()))
            inner.drawPath(path);
    }

    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
    {
        if (count <= 0)
            return;
        QRectF bounds(points[0], points[0]);
        for (int i = 1; i < count; ++i)
            bounds |= QRectF(points[i], points[i]);
        if (!mayDraw(bounds))
            return;
        switch (mode) {
        case PolylineMode:
            inner.drawPolyline(points, count);
            break;
        case OddEvenMode:
            inner.drawPolygon(points, count, Qt::OddEvenFill);
            break;
        case WindingMode:
        // A convex outline fills alike under either rule, so it can share the winding case.
        case ConvexMode:
            inner.drawPolygon(points, count, Qt::WindingFill);
            break;
        }
    }

    void drawRects(const QRectF *rects, int count) override
    {
        // Checked one by one, so a long batch can stop between two rectangles.
        for (int i = 0; i < count; ++i) {
            if (mayDraw(rects[i]))
                inner.drawRect(rects[i]);
        }
    }

    void drawEllipse(const QRectF &rect) override
    {
        if (mayDraw(rect))
            inner.drawEllipse(rect);
    }

    void drawImage(const QRectF &rect, const QImage &picture, const QRectF &source,
                   Qt::ImageConversionFlags flags) override
    {
        if (mayDraw(rect))
            inner.drawImage(rect, picture, source, flags);
    }

    void drawPixmap(const QRectF &rect, const QPixmap &pixmap, const QRectF &source) override
    {
        if (mayDraw(rect))
            inner.drawPixmap(rect, pixmap, source);
    }

    // Set by the first primitive refused for lateness and never cleared: a picture finished in
    // time leaves it false however late it is read, and a later painter on the same canvas draws
    // nothing once it is true.
    bool passedDeadline = false;

private:
    // Whether a primitive within `bounds` is drawn: its coordinates are
    // finite, and neither the deadline nor the stop has come.
    bool mayDraw(const QRectF &bounds)
    {
        // The stop flag is tested before the clock, so primitives refused by a stop don't count as
        // a missed deadline. Relaxed order is enough, as nothing read here depends on other data
        // written before the flag.
        if (passedDeadline || (stop && stop->load(std::memory_order_relaxed)))
            return false;
        if (deadline.hasExpired()) {
            passedDeadline = true;
            return false;
        }
        return std::isfinite(bounds.x()) && std::isfinite(bounds.y()) && std::isfinite(bounds.width())
            && std::isfinite(bounds.height());
    }

    // Not owned, and neither is the stop flag: both must outlive the engine.
    QImage *image;
    QPainter inner;
    QDeadlineTimer deadline;
    const std::atomic<bool> *stop;
};

BoundedCanvas::BoundedCanvas(QImage *target, QDeadlineTimer deadline, const std::atomic<bool> *stop)
    : image(target), engine(std::make_unique<Engine>(target, deadline, stop))
{
}

// Defined here because destroying the unique_ptr needs the complete Engine, which the header only
// declares.
BoundedCanvas::~BoundedCanvas() = default;

QPaintEngine *BoundedCanvas::paintEngine() const
{
    return engine.get();
}

bool BoundedCanvas::passedDeadline() const
{
    return engine->passedDeadline;
}

int BoundedCanvas::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
        return image->width();
    case PdmHeight:
        return image->height();
    case PdmWidthMM:
        return image->widthMM();
    case PdmHeightMM:
        return image->heightMM();
    case PdmNumColors:
        return image->colorCount();
    case PdmDepth:
        return image->depth();
    case PdmDpiX:
        return image->logicalDpiX();
    case PdmDpiY:
        return image->logicalDpiY();
    case PdmPhysicalDpiX:
        return image->physicalDpiX();
    case PdmPhysicalDpiY:
        return image->physicalDpiY();
    case PdmDevicePixelRatio:
        return int(image->devicePixelRatio());
    case PdmDevicePixelRatioScaled:
        // The plain ratio above loses its fraction, so 1.5 becomes 1; times Qt's scale of 65536 it
        // is kept, as 98304.
        return int(image->devicePixelRatio() * devicePixelRatioFScale());
    }
    return QPaintDevice::metric(metric);
}
