#pragma once

#include <QImage>
#include <QPixmap>
#include <QWidget>

// What the view shows between a zoom step, a rotation or a new size and the
// picture made for it: the picture it had, scaled and turned by the painter
// to the size and rotation asked. Only the part in view is drawn, so a step
// costs one frame whatever the size it stands in for.
class StandIn : public QWidget
{
    Q_OBJECT

public:
    explicit StandIn(QWidget *parent = nullptr);

    // Stands in with `pixmap` or, when it is null, `image` (the picture shown,
    // made turned by `madeRotation` degrees clockwise).
    void setSource(const QPixmap &pixmap, const QImage &image, int madeRotation);
    // Shown at `size` (device-independent pixels), turned by `rotation`.
    void standFor(const QSize &size, int rotation);
    void clear();
    bool hasSource() const { return !pixmap.isNull() || !image.isNull(); }
    bool isShowing() const { return showing; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap pixmap;
    QImage image;
    int sourceRotation = 0;
    int shownRotation = 0;
    bool showing = false;
};
