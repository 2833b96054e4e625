#pragma once

#include <QObject>
#include <QString>

class PictureView;
class QScrollBar;

// Two pictures side by side for culling: the one current when the
// comparison began stays pinned in the left view, and paging moves the
// right one. The pinned view follows the paged one: the same zoom type and
// rotation, and the same place, as fractions of each picture, when either
// is scrolled or dragged; a zoom step in either zooms both.
//
// The pinned picture is made here, on the GUI thread, whenever the left
// view asks (its zoom or size changed): one picture, already shown once.
class Comparison : public QObject
{
    Q_OBJECT

public:
    // `pinned` is shown only while a comparison runs.
    Comparison(PictureView *pinned, PictureView *paged, QObject *parent = nullptr);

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
    void lockScrolling(QScrollBar *a, QScrollBar *b);

    PictureView *pinned;
    PictureView *paged;
    QString pinnedPath;
    bool following = false; // one bar is being set from the other
};
