#include "thumbs/threadimglisticon.h"

#include "settings/settingsstore.h"
#include "thumbs/threadjoin.h"
#include "thumbs/tilstages.h"

#include <QSemaphore>

#include <atomic>

namespace {

// Shared by every pipeline of the process; the window runs one at a time.
std::atomic<bool> stopRequested{false};

} // namespace

ThreadImgListIcon::ThreadImgListIcon(const QStringList &paths_, const QSize &iconSize_)
    : paths(paths_)
    , iconSize(iconSize_)
    , stagePriority_(stagePriority(SettingsStore::instance().getInt(THREAD_PRIORITY)))
{
    setObjectName(QStringLiteral("ThreadImgListIcon")); // the thread's name in debuggers
    stopRequested = false;
}

ThreadImgListIcon::~ThreadImgListIcon()
{
    if (isRunning())
        slotStop();
    joinThread(this);
}

QThread::Priority ThreadImgListIcon::stagePriority(int setting)
{
    if (unsigned(setting) > unsigned(QThread::InheritPriority))
        return QThread::LowPriority;
    return QThread::Priority(setting);
}

bool ThreadImgListIcon::isStopRequested()
{
    return stopRequested;
}

void ThreadImgListIcon::slotStop()
{
    stopRequested = true;
}

void ThreadImgListIcon::emitIcon(const QString &fpath, const QIcon &icon)
{
    if (!stopRequested)
        Q_EMIT sig_icon(fpath, icon);
}

void ThreadImgListIcon::run()
{
    _TIL_State state;
    _TIL_PathQueue queue;
    QSemaphore freeSlots(1);
    QSemaphore usedSlots(0);

    _TIL_List2Path producer(paths, &freeSlots, &usedSlots, &queue, &state);
    _TIL_Path2Icon consumer(&freeSlots, &usedSlots, &queue, &state, iconSize, this);

    // Started at their priority directly: setting it afterwards races with a
    // stage that has already ended. InheritPriority keeps the controller's.
    producer.start(stagePriority_);
    consumer.start(stagePriority_);
    joinThread(&producer);
    joinThread(&consumer);
    markRunEnded(this);
}
