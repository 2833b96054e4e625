#pragma once

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QString>
#include <QTest>

#include "files/imagefilelist.h"
#include "thumbs/threadimglisticon.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <cstdlib>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport {

// Every test program keeps its caches (the shared thumbnail cache among them)
// and configuration in folders of its own, made before main() runs and
// removed at its exit, never in the user's.
class PrivateUserFolders
{
public:
    PrivateUserFolders()
    {
        QByteArray pattern = QFile::encodeName(QDir::tempPath()) + "/tembrisk-test-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            qFatal("cannot make a private home for the test");
        root = QFile::decodeName(pattern);
        qputenv("XDG_CACHE_HOME", pattern + "/cache");
        qputenv("XDG_CONFIG_HOME", pattern + "/config");
        qputenv("XDG_DATA_HOME", pattern + "/data");
        QDir().mkpath(QFile::decodeName(pattern + "/data"));
    }
    ~PrivateUserFolders() { QDir(root).removeRecursively(); }
    QString root;
};
inline const PrivateUserFolders privateUserFolders;

// A folder of a test lists in a few milliseconds, but a test's timing is not
// its own (sanitizers, a busy machine): the lists and windows of the tests
// are made to wait this long for their listing, so that a small tree is
// complete when the open returns. Tests of the listing in batches set a
// bound of 0 on their list.
inline constexpr int listingWaitMs = 60000;

// Runs `check` in a child process; true when it returned true there. For
// checks that change what the whole process may do (limits, its user).
inline bool trueInChild(const std::function<bool()> &check)
{
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0)
        _exit(check() ? 0 : 1);
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The same in a child that is an ordinary user: root reads and writes
// anything, so a test of refused access drops it first.
inline bool trueAsOrdinaryUser(const std::function<bool()> &check)
{
    return trueInChild([&] {
        return (::geteuid() != 0 || (setgid(65534) == 0 && setuid(65534) == 0)) && check();
    });
}

// Watches a call that must not block. Once `ms` have passed without
// finish(), it runs `unblock` (again and again, until finish()), so that a
// call blocked for ever returns and the test fails instead of hanging;
// whether the call returned in time is what finish() says.
class BlockingWatch
{
public:
    BlockingWatch(int ms, std::function<void()> unblock)
        : watcher([this, ms, unblock = std::move(unblock)] {
            std::unique_lock<std::mutex> lock(mutex);
            if (finished.wait_for(lock, std::chrono::milliseconds(ms), [this] { return done; }))
                return;
            fired = true;
            while (!finished.wait_for(lock, std::chrono::milliseconds(10), [this] { return done; })) {
                lock.unlock();
                unblock();
                lock.lock();
            }
        })
    {
    }
    ~BlockingWatch() { finish(); }
    BlockingWatch(const BlockingWatch &) = delete;
    BlockingWatch &operator=(const BlockingWatch &) = delete;

    // The call returned: true when it did so in time, without being unblocked.
    bool finish()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        finished.notify_all();
        if (watcher.joinable())
            watcher.join();
        return !fired;
    }

private:
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool fired = false;
    std::thread watcher;
};

// What unblocks a reader waiting in open() on the FIFO `path`: a writer that
// comes and goes (the reader then reads the end of the file).
inline std::function<void()> fifoWriter(const QString &path)
{
    return [name = QFile::encodeName(path)] {
        const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
    };
}

// The whole content of a file; empty when it cannot be read.
inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Call from init(): any Qt warning fails the running test, except the offscreen
// platform's notices of what it cannot do (size hints, raising, grabbing).
inline void failOnUnexpectedWarnings()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^(?!This plugin does not support ).*")));
}

// Saves a solid image of the given size and format; fails the test otherwise.
inline void makeImage(const QString &path, int width, int height, const char *format = nullptr,
                      QColor colour = Qt::red)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QVERIFY2(image.save(path, format), qPrintable(path));
}

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 when unreadable.
inline qint64 procStatusKb(const QByteArray &field)
{
    const QByteArray prefix = field + ':';
    for (const QByteArray &line : fileBytes(QStringLiteral("/proc/self/status")).split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Starts a new peak of resident memory (VmHWM) from the present use.
inline bool resetPeakMemory()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// Two bytes, most significant first, as JPEG and PNG lengths are written.
inline QByteArray bigEndian16(int v)
{
    QByteArray bytes(2, '\0');
    bytes[0] = char((v >> 8) & 0xff);
    bytes[1] = char(v & 0xff);
    return bytes;
}

// A grey baseline JPEG of any size, written byte by byte: one component, and
// Huffman tables of a single one-bit code each, so that every 8 x 8 block
// holds only a DC difference of 0 and costs two bits. 17,000 x 17,000 pixels
// take about 1.1 MB.
inline QByteArray flatJpeg(int width, int height)
{
    const QByteArray oneCode = QByteArray::fromHex("01") + QByteArray(16, '\0'); // 1 code of length 1, symbol 0
    const qint64 blocks = qint64((width + 7) / 8) * ((height + 7) / 8);
    return QByteArray::fromHex("ffd8" "ffdb004300") + QByteArray(64, '\1') // quantisation table of ones
        + QByteArray::fromHex("ffc0000b08") + bigEndian16(height) + bigEndian16(width)
        + QByteArray::fromHex("01011100") // component 1, no subsampling, table 0
        + QByteArray::fromHex("ffc4001400") + oneCode // DC table 0
        + QByteArray::fromHex("ffc4001410") + oneCode // AC table 0
        + QByteArray::fromHex("ffda000801010000003f00")
        + QByteArray(qsizetype((blocks * 2 + 7) / 8), '\0') + QByteArray::fromHex("ffd9");
}

// Threads of the thumbnail pipeline alive now, counted by their names in
// /proc (Qt's own pool threads come and go on their own and are not counted).
inline int pipelineThreadCount()
{
    int count = 0;
    const QString tasks = QStringLiteral("/proc/self/task");
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QByteArray name = fileBytes(tasks + '/' + task + QStringLiteral("/comm"));
        if (name.startsWith("ThreadImgList"))
            ++count;
    }
    return count;
}

// The first action below `root` with this text; null when there is none.
inline QAction *findAction(const QObject *root, const QString &text)
{
    for (QAction *action : root->findChildren<QAction *>())
        if (action->text() == text)
            return action;
    return nullptr;
}

// Counts the emissions of a signal that another thread emits. (QSignalSpy
// records on the emitting thread without a lock, so reading it here while
// that thread runs is a data race.)
class EmitCount : public QObject
{
public:
    template <typename Signal>
    EmitCount(const typename QtPrivate::FunctionPointer<Signal>::Object *sender, Signal signal)
    {
        connect(sender, signal, this, [this] { ++emitted; }, Qt::DirectConnection);
    }
    int count() const { return emitted; }
    // Runs the event loop until `n` emissions have been counted.
    bool waitFor(int n, int timeoutMs) const
    {
        return QTest::qWaitFor([&] { return emitted >= n; }, timeoutMs);
    }

private:
    std::atomic<int> emitted{0};
};

// What the pipeline delivered for one path: the path as emitted and the
// icon's size (invalid for an empty icon).
struct IconDelivery {
    QString path;
    QSize size;
};

inline QSize iconPixelSize(const QIcon &icon)
{
    const QList<QSize> sizes = icon.availableSizes();
    return icon.isNull() || sizes.isEmpty() ? QSize() : sizes.first();
}

inline QSize iconPixelSize(const QImage &icon)
{
    return icon.isNull() ? QSize() : icon.size();
}

// Runs a pipeline over `paths` to its end and returns what it delivered, in
// the order it came; warns (failing the test) when it does not finish in time.
// `beforeStart` may give the pipeline hints or rows to skip.
inline QList<IconDelivery> runPipeline(const QStringList &paths, QSize box, int timeoutMs = 15000,
                                       const std::function<void(ThreadImgListIcon &)> &beforeStart = {})
{
    QList<IconDelivery> delivered;
    ThreadImgListIcon pipeline(paths, box);
    if (beforeStart)
        beforeStart(pipeline);
    QObject receiver;
    QObject::connect(&pipeline, &ThreadImgListIcon::sig_icon, &receiver,
                     [&](const QString &path, const QImage &icon) {
                         delivered.append({path, iconPixelSize(icon)});
                     });
    const EmitCount finished(&pipeline, &ThreadImgListIcon::finished);
    pipeline.start();
    if (!finished.waitFor(1, timeoutMs))
        qWarning("the pipeline did not finish");
    QCoreApplication::processEvents(); // icons queued just before the end
    return delivered;
}

} // namespace TestSupport
