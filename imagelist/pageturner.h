#pragma once

#include "files/imagefilelist.h"

#include <QObject>

class ListPane;
class QAbstractButton;
class PictureFeed;
class PictureView;
class Slideshow;

// Moves the current file through the list and shows where it went: the new
// row is selected and its picture drawn, at once for a turn by a held key
// (see PictureFeed::show). Sorting keeps the current file and redraws
// the list. Each step of the slideshow turns a page; the show ends at the
// last picture, or waits there while the folder is still being listed.
class PageTurner : public QObject
{
    Q_OBJECT

public:
    PageTurner(ImageFileList &files, ListPane &pane, PictureFeed &feed, const PictureView &view,
               Slideshow &slideshow, QObject *parent);

    void goStart();
    void goEnd();
    void goPrev();
    void goNext();
    void sort(ImageFileList::Order order);
    // The strip's paging buttons turn pages as their keys do.
    void takeButtons(QAbstractButton *start, QAbstractButton *prev, QAbstractButton *next, QAbstractButton *end);

private:
    void turn(bool moved, int direction);
    void showNextSlide();

    ImageFileList &files;
    ListPane &pane;
    PictureFeed &feed;
    const PictureView &view;
    Slideshow &slideshow;
};
