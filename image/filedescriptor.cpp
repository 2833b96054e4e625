/*
 * Owns Unix file descriptors and moves bytes through them. openRegular() hands out a descriptor
 * only for a regular file, and the free functions work on a plain fd that they never close. Reads
 * and writes interrupted by a signal are retried, and readAtMost() builds on readUpTo(), which
 * builds on readSome().
 */
#include "image/filedescriptor.h"

#ifdef Q_OS_UNIX

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FileDescriptor::~FileDescriptor()
{
    if (fd >= 0)
        ::close(fd);
}

FileDescriptor &FileDescriptor::operator=(FileDescriptor &&other) noexcept
{
    if (this != &other) {
        if (fd >= 0)
            ::close(fd);
        fd = other.fd;
        other.fd = -1;
    }
    return *this;
}

bool FileDescriptor::close()
{
    const int closing = fd;
    // Cleared before the call, so the destructor cannot close the same number again, even when
    // ::close fails.
    fd = -1;
    return closing < 0 || ::close(closing) == 0;
}

FileDescriptor FileDescriptor::openRegular(const QString &path, int *error, int flags)
{
    // Without O_NONBLOCK, opening a FIFO waits for a writer, for ever.
    FileDescriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | flags));
    struct stat info;
    int why = 0;
    // errno is saved at once, since closing the file below may overwrite it. O_NONBLOCK served
    // only the open and is taken off again, with the other status flags kept.
    if (!file.isOpen() || ::fstat(file.get(), &info) != 0)
        why = errno;
    else if (!S_ISREG(info.st_mode))
        why = EINVAL;
    else if (const int status = ::fcntl(file.get(), F_GETFL); status < 0 || ::fcntl(file.get(), F_SETFL, status & ~O_NONBLOCK) != 0)
        why = errno;
    if (error)
        *error = why;
    if (why != 0)
        file.close();
    return file;
}

bool writeAll(int fd, const char *data, size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0 && errno == EINTR)
            continue;
        // Zero bytes written counts as failure too, or the loop might never end.
        if (written <= 0)
            return false;
        data += written;
        length -= size_t(written);
    }
    return true;
}

ssize_t readSome(int fd, char *data, size_t length)
{
    ssize_t got = 0;
    do
        got = ::read(fd, data, length);
    while (got < 0 && errno == EINTR);
    return got;
}

bool readUpTo(int fd, qint64 most, QByteArray *bytes)
{
    bytes->clear();
    struct stat info;
    const qint64 expected = ::fstat(fd, &info) == 0 ? qint64(info.st_size) : 0;
    // Room for what the file says it holds (and a byte more, which says
    // whether it has grown), within `most`.
    bytes->resize(qsizetype(std::clamp<qint64>(expected + 1, 1, std::max<qint64>(most, 1))));
    qint64 got = 0;
    while (got < most) {
        // Doubling serves files that hold more than fstat said: with a reported size of 0 and
        // `most` 100, the buffer goes 1, 2, 4 and so on to 64, then 100.
        if (got == bytes->size())
            bytes->resize(qsizetype(std::min<qint64>(got * 2, most)));
        const ssize_t more = readSome(fd, bytes->data() + got, size_t(bytes->size() - got));
        if (more < 0) {
            bytes->clear();
            return false;
        }
        if (more == 0)
            break;
        got += more;
    }
    bytes->resize(qsizetype(got));
    return true;
}

bool readAtMost(int fd, qint64 most, QByteArray *bytes)
{
    // One byte past the limit tells a file of exactly `most` bytes from a longer one, which fails
    // instead of being cut short.
    if (!readUpTo(fd, most + 1, bytes))
        return false;
    if (bytes->size() > most) {
        bytes->clear();
        return false;
    }
    return true;
}

#endif
