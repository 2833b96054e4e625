#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#ifdef Q_OS_UNIX

// A file descriptor owned by one object, closed with it, and the few calls
// around it that retry what a signal interrupts.
class FileDescriptor
{
public:
    explicit FileDescriptor(int value = -1) : fd(value) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor &&other) noexcept : fd(other.fd) { other.fd = -1; }
    FileDescriptor &operator=(FileDescriptor &&other) noexcept;
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    int get() const { return fd; }
    bool isOpen() const { return fd >= 0; }
    // Closes it, reporting the error a deferred write may only show now.
    bool close();

    // A file of the listed tree opened for reading as a picture is: a regular
    // file, and nothing else that has its name (a FIFO put there is not
    // waited on, a device not read). Closed with `*error` (an errno value)
    // set otherwise; EINVAL for what is no regular file. `flags` are added
    // to the open's (O_NOFOLLOW, say).
    static FileDescriptor openRegular(const QString &path, int *error = nullptr, int flags = 0);

private:
    int fd;
};

// Writes all `length` bytes; false with errno set when it cannot.
bool writeAll(int fd, const char *data, size_t length);
// One read(), retried when a signal interrupts it.
ssize_t readSome(int fd, char *data, size_t length);
// Up to `most` bytes from the descriptor's position: false when a read
// fails.
bool readUpTo(int fd, qint64 most, QByteArray *bytes);
// The bytes from the descriptor's position to the end, at most `most` of
// them: false when reading fails or there are more.
bool readAtMost(int fd, qint64 most, QByteArray *bytes);

#endif
