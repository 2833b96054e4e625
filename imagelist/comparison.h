#pragma once

#include <QObject>
#include <QString>

class ImageFileList;
class PicturePreloader;
class PictureView;
class QAction;
class QScrollBar;
class QSplitter;
class QWidget;
struct ViewPicture;

// Two pictures side by side for culling: the one current when the
// comparison began stays pinned in the left view, and paging moves the
// right one. The pinned view follows the paged one: the same zoom type and
// rotation, and the same place, as fractions of each picture, when either
// is scrolled or dragged; a zoom step in either zooms both.
//
// The pinned picture is made on a thread of its own (a PicturePreloader)
// whenever the left view asks (its zoom or size changed); the view is
// dimmed meanwhile, as the paged one is while it waits.
//
// C, or the window's entry(), pins the file list's current picture; C
// again ends it (and so may the window: Escape, another folder).
class Comparison : public QObject
{
    Q_OBJECT

public:
    // Puts `paged` right of a pinned view of its own in pane(), shown only
    // while a comparison runs; the entry's key acts anywhere in `window`.
    Comparison(PictureView *paged, const ImageFileList *files, QWidget *window);

    QWidget *pane() const;
    QAction *entry() const { return toggle; }
    void setOnBlack(bool black);

    void start(const QString &path);
    void stop();
    bool isActive() const { return !pinnedPath.isEmpty(); }
    QString pinnedFile() const { return pinnedPath; }

Q_SIGNALS:
    void sig_started();
    void sig_stopped();

private:
    void followPaged();
    void showPinned();
    void showPrepared(const QString &path);
    void lockScrolling(QScrollBar *a, QScrollBar *b);

    QSplitter *views;
    PictureView *pinned;
    PicturePreloader *pinnedPictures;
    PictureView *paged;
    const ImageFileList *files;
    QAction *toggle;
    QString pinnedPath;
    bool following = false; // one bar is being set from the other
};
