#pragma once

#include <QObject>
#include <QString>

class DecodePriority;
class ImageFileList;
class PicturePreloader;
class PictureView;
struct ViewPicture;

// Gives the picture view the file list's current picture, made for the
// view's settings: one made ahead when there is one, otherwise made here.
// After each picture shown, the neighbours in the direction of paging are
// made ahead on the preloader's thread.
class PictureFeed : public QObject
{
    Q_OBJECT

public:
    // Decodes here go before the thumbnails' (`viewFirst`, which must
    // outlive the feed).
    PictureFeed(const ImageFileList *files, PictureView *view, DecodePriority *viewFirst, QObject *parent);
    ~PictureFeed() override;

    // A new folder: nothing made ahead applies any more; the picture of
    // `file`, when it is an image, is begun while the tree is listed.
    void restart(const QString &file);
    // Shows the current picture, waiting for it when it is being made; of
    // a file of pages, the page shown last of that file (the first for
    // another file).
    void show();
    // Shows page `page` (from 0) of the current file.
    void showPage(int page);
    // Shows the current picture when it is ready; otherwise it is made
    // first, off the GUI thread, and shown when ready, unless the list has
    // moved on by then (no backlog of turns builds up, and a picture passed
    // is abandoned in the making). sig_waiting says the view waits.
    void showSoon();
    // Shows the current picture when it is made within `waitMs`; one still
    // being made then is shown as showSoon() shows it.
    void showWithin(int waitMs);
    // +1 paging forward, -1 back: where the pictures made ahead lie.
    void setPagingDirection(int direction) { pagingDirection = direction; }

    // Whether pictures are made ahead and the shown one kept (on unless
    // set; off, every picture is made when shown: for benchmarks).
    void setPreparingAhead(bool on);
    // Pictures made when shown, and made ahead (for tests and benchmarks).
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
    void showPrepared(const QString &path);
    void prepareNeighbours();

    const ImageFileList *files;
    PictureView *view;
    DecodePriority *priority;
    PicturePreloader *preloader;
    QString awaitedPath; // the picture showSoon() waits for
    // The file whose page is shown, and that page. Pages after the first
    // are made when shown: the pictures made ahead are first pages.
    QString pagedPath;
    int page = 0;
    int pagingDirection = 1;
    bool shownDraft = false; // the picture shown is a draft, made in full next
    bool preparingAhead = true;
    int decodeCount = 0;
};
