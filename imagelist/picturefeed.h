#pragma once

#include <QObject>
#include <QString>

class DecodePriority;
class ImageFileList;
class PicturePreloader;
class PictureView;
struct ViewPicture;
struct ViewSettings;

// Gives the picture view the file list's current picture, made for the
// view's settings, always off the GUI thread: one made ahead or kept from
// before is shown at once; otherwise it is asked of the preloader's thread
// and shown when it comes, unless the list or the view's settings have moved
// on by then. A new request overtakes the one before (the next zoom step,
// the next page), which is abandoned in the making, so steps faster than
// pictures are made leave only the last to make. After each picture shown,
// the neighbours in the direction of paging are made ahead.
class PictureFeed : public QObject
{
    Q_OBJECT

public:
    // Its decoding goes before the thumbnails' (`viewFirst`, which must
    // outlive the feed).
    PictureFeed(const ImageFileList *files, PictureView *view, DecodePriority *viewFirst, QObject *parent);
    ~PictureFeed() override;

    // A new folder: nothing made ahead applies any more; the picture of
    // `file`, when it is an image, is begun while the tree is listed.
    void restart(const QString &file);
    // Shows the current picture for the view's settings, at once when it is
    // ready, otherwise when it is made (sig_waiting says a new file is
    // awaited); of a file of pages, the page shown last of that file (the
    // first for another file).
    void show();
    // Shows page `page` (from 0) of the current file.
    void showPage(int page);
    // Shows the current picture at once when it is made within `waitMs`
    // (the window's first picture, while it opens); otherwise as show().
    void showWithin(int waitMs);
    // Whether a picture asked for is still to be shown.
    bool isWaiting() const { return !awaitedPath.isEmpty(); }
    // +1 paging forward, -1 back: where the pictures made ahead lie.
    void setPagingDirection(int direction) { pagingDirection = direction; }

    // Whether pictures are made ahead and the shown one kept (on unless
    // set; off, every picture is made when shown: for benchmarks).
    void setPreparingAhead(bool on);
    // Pictures asked for that were neither made nor in the making (made when
    // shown), and pictures made (for tests and benchmarks).
    int decodes() const { return decodeCount; }
    int prepared() const;
    qint64 preparedBytes() const;

Q_SIGNALS:
    // The view shows the picture of `path` (or says why there is none).
    void sig_shown(const QString &path, const ViewPicture &made);
    // The picture of `path` is being made for the view, which shows the
    // one before it meanwhile.
    void sig_waiting(const QString &path);

private:
    void request(const QString &path, int page);
    void showPrepared(const QString &path);
    void display(const QString &path, const ViewSettings &settings, const ViewPicture &made);
    void prepareNeighbours();

    const ImageFileList *files;
    PictureView *view;
    DecodePriority *priority;
    PicturePreloader *preloader;
    // The picture asked for and not shown yet (empty path: none).
    QString awaitedPath;
    int awaitedPage = 0;
    // The file whose page is shown, and that page.
    QString pagedPath;
    int page = 0;
    int pagingDirection = 1;
    bool shownDraft = false; // the picture shown is a draft, made in full next
    bool preparingAhead = true;
    int decodeCount = 0;
};
