#pragma once

#include <QDeadlineTimer>
#include <QImage>
#include <QPaintDevice>

#include <atomic>
#include <memory>

// A paint device that draws onto a QImage, as a QPainter on the image would,
// until a deadline passes or a stop flag is set: from then on it draws
// nothing more, so that a painter driven by a file's content (a vector
// picture of a million shapes, each as large as the picture) costs a bounded
// time. Each drawing call is checked, so a single call costs what it covers
// of the image at most.
//
// Coordinates that are not finite are not drawn.
class BoundedCanvas : public QPaintDevice
{
public:
    BoundedCanvas(QImage *image, QDeadlineTimer deadline, const std::atomic<bool> *stop = nullptr);
    ~BoundedCanvas() override;

    QPaintEngine *paintEngine() const override;
    // Whether drawing stopped at the deadline (not at the stop flag) before
    // everything was drawn.
    bool passedDeadline() const;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    class Engine;

    QImage *image;
    std::unique_ptr<Engine> engine;
};
