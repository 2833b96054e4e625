#pragma once

#include <QImage>
#include <QObject>
#include <QString>

#include "image/backgroundthread.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

// Copies a picture to the clipboard: at once as its file (as file managers
// paste it), and as its pixels (for programs that paste pictures) once they
// are decoded off the GUI thread, unless something else was copied by then.
//
// What crosses threads: the path wanted and the stop flag, under one mutex;
// the pixels come back by sig_made, queued to the GUI thread. A new copy
// abandons the decode of the one before. The destructor stops the worker
// and waits for it.
class PictureCopy : public QObject
{
    Q_OBJECT

public:
    explicit PictureCopy(QObject *parent = nullptr);
    ~PictureCopy() override;

    void copy(const QString &path);

Q_SIGNALS:
    void sig_made(const QString &path, const QImage &picture);

private:
    void run();
    void addPixels(const QString &path, const QImage &picture);

    std::mutex mutex; // guards wanted and stopRequested
    std::condition_variable changed;
    QString wanted;
    bool stopRequested = false;
    std::atomic<bool> abandon{false};
    BackgroundThread worker;
};
