#pragma once

#include <QIcon>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QThread>

// The thumbnail pipeline: turns a list of image paths into list icons on
// background threads, one path at a time, in list order.
//
// Threads: run() is the controller; it starts a producer (_TIL_List2Path),
// which hands the paths over one by one, and a consumer (_TIL_Path2Icon),
// which decodes each image, scales it into the icon box and emits it. The
// producer hands the next path over only after the consumer has finished the
// previous one, so one decoded image exists at a time.
//
// What it shares: nothing but its own copy of the paths, its signals, and a
// process-wide stop flag (so at most one pipeline may run at a time).
//
// Signals, both emitted outside the GUI thread (receivers there get them
// queued):
//   sig_icon(fpath, icon)  once per path, in list order; fpath exactly as
//                          listed; icon is null when the file cannot be read
//                          as an image. An empty list yields one sig_icon for
//                          the empty path.
//   finished()             after both stages have ended.
//
// Stopping: slotStop() raises the stop flag and returns at once. No sig_icon
// is emitted after it returns, except one already being emitted. Every stage
// sees the flag within 200 ms or after the image in hand, and finished()
// follows. The destructor stops a running pipeline and waits for it.
class ThreadImgListIcon : public QThread
{
    Q_OBJECT

public:
    // Reads THREAD_PRIORITY (on the caller's thread) for the two stages.
    ThreadImgListIcon(const QStringList &paths, const QSize &iconSize);
    ~ThreadImgListIcon() override;

    // Emits sig_icon unless a stop was requested. Called by the consumer.
    void emitIcon(const QString &fpath, const QIcon &icon);

    static bool isStopRequested();

    // The stages' priority for a THREAD_PRIORITY value: 0..7 are QThread's
    // priorities (7 inherits), anything else is LowPriority.
    static QThread::Priority stagePriority(int setting);
    QThread::Priority priority() const { return stagePriority_; }

Q_SIGNALS:
    void sig_icon(QString fpath, QIcon icon);

public Q_SLOTS:
    void slotStop();

protected:
    void run() override;

private:
    const QStringList paths;
    const QSize iconSize;
    const QThread::Priority stagePriority_;
};
