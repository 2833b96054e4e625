#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include "image/backgroundthread.h"
#include "image/decodepriority.h"
#include "image/filestamp.h"
#include "image/picturemaker.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

// Makes the pictures the view shows and will most likely show next, on
// background threads of its own (see BackgroundThread), at the size they
// will be shown (see makeViewPicture), so that a page turn finds its picture
// ready and a zoom step never waits on the GUI thread.
//
// It holds the shown picture (which shares its pixels with the view) and at
// most three prepared ones. A picture is handed out only for the settings it
// was made with, and only while its file has the modification time and size
// it had when the picture was begun.
//
// Two lanes make pictures, each one at a time: the view lane the picture the
// view waits for (and the shown one made in full), the ahead lane the ones
// made ahead, so that the first never queues behind the others. Each says
// what it made with sig_prepared(), queued to the GUI thread.
//
// What crosses threads: the entries (under one mutex), the stop flag and
// each lane's flag that abandons the picture in hand. A picture in the
// making that is no longer wanted is abandoned: the file's read and a decode
// that reads rows end at the next piece or row, and its picture is thrown
// away (made again if it is wanted again by then). The destructor stops the
// lanes and waits for them; it abandons the pictures in hand first.
//
// A picture that takes long to make (a camera RAW developed whole) is made
// as a quick draft first (Rendition::Draft), handed out and shown while the
// view lane makes it again in full; sig_prepared() says so each time.
class PicturePreloader : public QObject
{
    Q_OBJECT

public:
    static constexpr int maxPrepared = 3;

    // Its decoding goes before the thumbnails' (`viewFirst`, which must
    // outlive it; may be null).
    explicit PicturePreloader(DecodePriority *viewFirst = nullptr, QObject *parent = nullptr);
    ~PicturePreloader() override;

    // The picture of `path` now shown, made for `settings`: kept while the
    // view shows it, to be handed out again when the user comes back.
    void setShown(const QString &path, const ViewSettings &settings, const ViewPicture &picture);
    // The pictures wanted next, most wanted first (at most three); prepared
    // pictures not among them are dropped, and one in the making is
    // abandoned. With `shownNext`, the first is the one the view waits for,
    // and goes before the thumbnails. The first is page `page` (from 0) of
    // its file, the others first pages.
    void prepare(const QStringList &paths, const ViewSettings &settings, bool shownNext = false, int page = 0);
    // Page `page` of `path` for `settings` when it is prepared or shown and
    // its file has not changed since. With `wait`, a picture the worker is
    // making is waited for.
    bool take(const QString &path, const ViewSettings &settings, ViewPicture *picture, bool wait, int page = 0);
    // The same, waiting `waitMs` at most for one being made; `*making` says
    // whether it is still to come when it is not handed out.
    bool takeWithin(const QString &path, const ViewSettings &settings, ViewPicture *picture, int waitMs,
                    bool *making = nullptr, int page = 0);
    // Whether page `page` of `path` for `settings` is made, being made or
    // queued to be.
    bool holds(const QString &path, const ViewSettings &settings, int page = 0) const;
    // Drops every picture (a new folder).
    void clear();

    // Pictures made so far, and the bytes of those held besides the shown
    // one (for tests and benchmarks).
    int made() const { return madeCount; }
    qint64 preparedBytes() const;

Q_SIGNALS:
    void sig_prepared(const QString &path);

private:
    enum class State { Queued, Making, Ready };
    struct Entry
    {
        QString path;
        int page = 0;
        ViewSettings settings;
        State state = State::Queued;
        FileStamp stamp;
        ViewPicture picture;
        bool shown = false;
        bool tooLarge = false; // made, but not kept: see makeRoomFor()
        bool shownNext = false; // the view waits for it
        bool abandoned = false; // in the making, and no longer wanted
        bool draftMade = false; // the next making is the full picture
        int lane = -1;          // the lane making it
        // A draft to hand out until the full picture is made.
        bool holdsDraft() const { return draftMade && !tooLarge && !picture.image.isNull(); }
    };
    // A picture asked for: page `page` of `path`.
    struct Wanted
    {
        QString path;
        int page = 0;
        bool operator==(const Wanted &other) const { return path == other.path && page == other.page; }
    };
    static bool isWanted(const Entry &entry, const std::vector<Wanted> &wanted);
    // Abandons the entry in the making when it is not among `wanted` for
    // `settings`, or takes it back when it is. Called with the mutex held.
    void reconsiderMaking(const std::vector<Wanted> &wanted, const ViewSettings &settings);
    // Whether a picture of `bytes` made for `made` can be kept within the
    // image budget, making room when the view waits for it. Called with the
    // mutex held.
    bool makeRoomFor(const Entry &made, qint64 bytes);
    void drop(const std::function<bool(const Entry &)> &unwanted);
    void startWorker();
    static constexpr int viewLane = 0;
    static constexpr int aheadLane = 1;
    void run(int lane);
    void settle(int lane, ViewPicture picture);

    DecodePriority *const priority;
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> abandonMaking[2] = {false, false}; // a lane's picture in hand
    std::atomic<int> madeCount{0};
    mutable std::mutex mutex; // guards entries and released
    std::condition_variable changed;
    std::vector<Entry> entries;
    std::vector<ViewPicture> released; // dropped, for a lane to free
    BackgroundThread workers[2]; // the lanes, started by the first prepare()
};
