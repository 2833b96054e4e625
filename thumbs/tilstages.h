#pragma once

// The two stages of ThreadImgListIcon and what they share. Each shared object
// takes its own mutex for single accesses only, so no thread ever holds two.
// The locks are the standard library's, which ThreadSanitizer understands.

#include <QSemaphore>
#include <QSize>
#include <QStringList>
#include <QThread>

#include <condition_variable>
#include <mutex>

class ThreadImgListIcon;

// The producer's progress: 1 nothing handed over yet, 2 at least one path
// handed over, 3 the producer has finished.
class _TIL_State
{
public:
    enum { Waiting = 1, HandedOver = 2, Finished = 3 };

    int get() const;
    void set(int value);
    // Waits up to `ms` while the state equals `value`; returns the state.
    int waitWhile(int value, int ms) const;

private:
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    int state = Waiting;
};

// First in, first out; wakes a waiting consumer on every push.
class _TIL_PathQueue
{
public:
    void push(const QString &path);
    QString pop();
    qsizetype count() const;
    // Waits up to `ms` while the queue is empty.
    void waitForPath(int ms) const;

private:
    mutable std::mutex mutex;
    mutable std::condition_variable pushed;
    QStringList paths;
};

class _TIL_List2Path : public QThread
{
public:
    _TIL_List2Path(const QStringList &paths, QSemaphore *freeSlots, QSemaphore *usedSlots,
                   _TIL_PathQueue *queue, _TIL_State *state);

protected:
    void run() override;

private:
    const QStringList paths;
    QSemaphore *const freeSlots;
    QSemaphore *const usedSlots;
    _TIL_PathQueue *const queue;
    _TIL_State *const state;
};

class _TIL_Path2Icon : public QThread
{
public:
    _TIL_Path2Icon(QSemaphore *freeSlots, QSemaphore *usedSlots, _TIL_PathQueue *queue,
                   _TIL_State *state, const QSize &iconSize, ThreadImgListIcon *owner);

protected:
    void run() override;

private:
    void consume();

    QSemaphore *const freeSlots;
    QSemaphore *const usedSlots;
    _TIL_PathQueue *const queue;
    _TIL_State *const state;
    const QSize iconSize;
    ThreadImgListIcon *const owner;
};
