#pragma once

#include <QDateTime>
#include <QFontMetrics>
#include <QLabel>
#include <QLocale>
#include <QSize>
#include <QString>

#include "image/formatreader.h"

class Slideshow;

struct ViewPicture;

// What the line under the view says about the picture shown: all of it is
// known from the list, the picture's decode and one stat of the file.
struct StatusFacts
{
    QString relativePath; // below the open folder; empty: nothing shown
    int row = -1;         // of the shown file in the list
    int rows = 0;
    bool listing = false; // rows are still being found
    int selected = 0;     // rows selected in the list; said when more than one
    QSize pictureSize;    // upright pixels; invalid when unknown
    qint64 fileBytes = -1;
    QDateTime modified;
    double zoom = 0; // shown pixels per picture pixel; 0: no picture shown
    bool fitted = false; // the zoom is a fit mode's
    Rendition rendition = Rendition::Picture; // of a camera RAW: its preview or developed
    int rotation = 0;
    int page = 0; // of a file of pages, from 0
    int pages = 1;
    int frame = 0; // of an animation, from 1; 0: none
    bool frameHeld = false;
    int slideshowMs = 0; // the slideshow's interval while it runs; 0: none
};

// "dir/name.jpg · 3 / 120 · page 2 / 5 · 4000 × 3000 · 3.2 MB · <date> ·
// fit, 25 % · 90° · frame 4 · ▶ slideshow, 4 s", each part left out when it is
// not known (or the rotation is 0, the file has one page, the picture is no
// animation, no slideshow runs).
QString statusText(const StatusFacts &facts, const QLocale &locale);

// The same, fitted into `width` pixels of `metrics`: the path is cut in its
// middle, so that the file name's end and every fact after it stay in view.
QString statusTextFitted(const StatusFacts &facts, const QLocale &locale, const QFontMetrics &metrics, int width);

// The line under the view: the facts, fitted to its width whenever that
// changes; the tool tip gives the whole path.
class StatusLine : public QLabel
{
public:
    explicit StatusLine(QWidget *parent = nullptr);

    const StatusFacts &facts() const { return shown; }
    void setFacts(const StatusFacts &facts);
    // The picture of `path`, in the open folder `folder`, as drawn: its
    // size, its zoom (0: not drawn), whether a fit mode gave it, and its
    // rotation; the file's size and date are read now. The place in the
    // list stays.
    void showPicture(const QString &folder, const QString &path, QSize pictureSize, double zoom, bool fitted,
                     int rotation);
    // The picture of `path` as made (an empty one while it is being made):
    // its size, zoom, page and, of a RAW, what is shown.
    void showDrawn(const QString &folder, const QString &path, const ViewPicture &made, bool fitted, int rotation);
    // Nothing shown: the list is empty.
    void showNothing();
    // The shown file's place in the list, which may have changed since it
    // was drawn.
    void setPlace(int row, int rows, bool listing);
    // The animation's frame shown, and whether it is held (0: none); kept
    // across showPicture(), which the view's news may come before.
    void setFrame(int frame, bool held);
    // The slideshow's interval while it runs (0: none runs).
    void setSlideshow(int intervalMs);
    // Says so whenever `slideshow` starts or stops.
    void followSlideshow(const Slideshow &slideshow);
    void setSelected(int rows);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refit();

    StatusFacts shown;
};
