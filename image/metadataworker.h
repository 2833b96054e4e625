#pragma once

#include <QDateTime>
#include <QString>

#include "image/pictureinfo.h"

#include <atomic>

#include <sys/types.h>

// Reads what a file says of its picture (readPictureInfo, readDateTaken) in
// a worker process of its own, the program tembrisk-worker beside the
// viewer, so that a read can be given up: when `stop` is set (the next
// picture, another folder, closing) or the read has taken its share of time
// (a packet of a hundred thousand XMP properties parses for minutes), the
// worker is ended and the next read starts another. A crash of the parser
// ends the worker alone.
//
// One object serves one thread at a time; each thread that reads keeps one
// (see forThisThread()). Where no worker program is found, the reads are
// made on the calling thread, as before, and cannot be given up.
class MetadataWorker
{
public:
    enum class Outcome { Read, GivenUp };

    // How long one file's read may take.
    static constexpr int shareMs = 3000;

    MetadataWorker();
    ~MetadataWorker();
    MetadataWorker(const MetadataWorker &) = delete;
    MetadataWorker &operator=(const MetadataWorker &) = delete;

    // The calling thread's own, ended with the thread.
    static MetadataWorker &forThisThread();

    Outcome readInfo(const QString &path, PictureInfo *info, const std::atomic<bool> *stop = nullptr,
                     int ms = shareMs);
    Outcome readDateTaken(const QString &path, QDateTime *taken, const std::atomic<bool> *stop = nullptr,
                          int ms = shareMs);

    // Workers started, and reads given up, so far in this process (for
    // tests).
    static int started();
    static int givenUp();

    // The worker's side: answers requests read from `in` on `out` until
    // `in` ends. Returns the process's exit status.
    static int serve(int in, int out);

private:
    template <typename Value, typename ReadHere>
    Outcome ask(quint8 kind, const QString &path, Value *value, ReadHere readHere, const std::atomic<bool> *stop,
                int ms);
    bool exchange(const QByteArray &request, QByteArray *reply, const std::atomic<bool> *stop, int ms);
    bool start();
    void end();

    pid_t pid = -1;
    int channel = -1; // our end of the socket pair
};
