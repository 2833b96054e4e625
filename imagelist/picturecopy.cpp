#include "imagelist/picturecopy.h"

#include "image/imageloader.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QUrl>

PictureCopy::PictureCopy(QObject *parent)
    : QObject(parent)
{
    connect(this, &PictureCopy::sig_made, this, &PictureCopy::addPixels, Qt::QueuedConnection);
}

PictureCopy::~PictureCopy()
{
    {
        const std::lock_guard<std::mutex> lock(mutex);
        stopRequested = true;
        abandon = true;
    }
    changed.notify_all();
    worker.join();
}

void PictureCopy::copy(const QString &path)
{
    auto *copied = new QMimeData;
    copied->setUrls({QUrl::fromLocalFile(path)});
    QApplication::clipboard()->setMimeData(copied);
    if (!worker.isStarted())
        worker.start([this] { run(); }, "PictureCopy");
    {
        const std::lock_guard<std::mutex> lock(mutex);
        wanted = path;
        abandon = true;
    }
    changed.notify_all();
}

void PictureCopy::run()
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        changed.wait(lock, [this] { return stopRequested || !wanted.isEmpty(); });
        if (stopRequested)
            return;
        const QString path = wanted;
        wanted.clear();
        abandon = false;
        lock.unlock();
        ImageDecoder decoder(path);
        decoder.setStop(&abandon);
        const QImage picture = decoder.read();
        lock.lock();
        if (!abandon && !picture.isNull())
            Q_EMIT sig_made(path, picture);
    }
}

// Only while the clipboard still holds that file alone.
void PictureCopy::addPixels(const QString &path, const QImage &picture)
{
    QClipboard *clipboard = QApplication::clipboard();
    const QMimeData *held = clipboard->mimeData();
    const QList<QUrl> file{QUrl::fromLocalFile(path)};
    if (!held || held->hasImage() || held->urls() != file)
        return;
    auto *copied = new QMimeData;
    copied->setUrls(file);
    copied->setImageData(picture);
    clipboard->setMimeData(copied);
}
