/*
 * Hands metadata reads to a child process and brings the answers back over a socket pair. A read
 * goes through ask(), which packs the kind and the path, and exchange(), which spawns the worker
 * on first need, sends one request and waits for one reply; serve() is the loop at the other end.
 * Both directions use the same frame: a four-byte length in the machine's own byte order, then
 * that many bytes. The pid and the channel are set and cleared together, and a pid below zero
 * means that no worker is running.
 */
#include "image/metadataworker.h"

#include "image/filedescriptor.h"
#include "image/imageloader.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <cerrno>
#include <csignal>
#include <functional>

#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program; start() passes it on so that the worker gets the
// viewer's environment.
extern char **environ;

namespace {

// The kind is the first byte of a request, so both ends must agree on these values.
enum Request : quint8 { Info = 1, DateTaken = 2 };

// A reply larger than this is no metadata of any picture's.
constexpr quint32 largestFrame = 256u * 1024 * 1024;

// Atomic because each thread may have its own worker, while the counts are for the whole process.
std::atomic<int> workersStarted{0};
std::atomic<int> readsGivenUp{0};

// The worker beside the program, below it in libexec when installed, or one
// folder up (the tests and benchmarks of a build): empty when there is none.
QString workerProgram()
{
    // Looked up once per process, and an empty result is kept too: a worker installed later is not
    // noticed until the next run.
    static const QString found = [] {
        // applicationDirPath() needs an application object; without one the folder is taken from
        // the running executable's link, its last section cut off.
        const QString here =
            QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().section(QLatin1Char('/'), 0, -2);
        // From /usr/bin this tries /usr/bin, then /usr/libexec/tembrisk, then /usr; the first
        // executable file wins.
        for (const QString &place : {QStringLiteral("/"), QStringLiteral("/../libexec/tembrisk/"), QStringLiteral("/../")}) {
            const QFileInfo program(here + place + QStringLiteral("tembrisk-worker"));
            if (program.isFile() && program.isExecutable())
                return program.canonicalFilePath();
        }
        return QString();
    }();
    return found;
}

bool sendAll(int fd, const char *data, qsizetype length)
{
    while (length > 0) {
        // MSG_NOSIGNAL turns a write to a dead worker into an error; otherwise SIGPIPE would end
        // the viewer. A send may take part of the data, hence the loop.
        const ssize_t sent = ::send(fd, data, size_t(length), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        data += sent;
        length -= sent;
    }
    return true;
}

bool sendFrame(int fd, const QByteArray &payload)
{
    const quint32 length = quint32(payload.size());
    return sendAll(fd, reinterpret_cast<const char *>(&length), sizeof length)
        && sendAll(fd, payload.constData(), payload.size());
}

// `length` bytes into `data`, waiting in short steps so that `giveUp` is
// asked between them; false when it says so, or the other end is gone.
bool receiveAll(int fd, char *data, qsizetype length, const std::function<bool()> &giveUp)
{
    while (length > 0) {
        pollfd wanted{fd, POLLIN, 0};
        const int ready = ::poll(&wanted, 1, 10);
        if (ready < 0 && errno != EINTR)
            return false;
        // Asked even when data is ready, so a reply that trickles in cannot outlast the deadline.
        // A length of zero never gets here and succeeds at once.
        if (giveUp && giveUp())
            return false;
        // Nothing arrived within the 10 ms, or a signal cut the wait short: wait again.
        if (ready <= 0)
            continue;
        const ssize_t got = ::recv(fd, data, size_t(length), 0);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero bytes mean that the other end has closed.
        if (got <= 0)
            return false;
        data += got;
        length -= got;
    }
    return true;
}

bool receiveFrame(int fd, QByteArray *payload, const std::function<bool()> &giveUp)
{
    quint32 length = 0;
    // The length is checked before the buffer is resized, so a garbled one cannot ask for
    // gigabytes.
    if (!receiveAll(fd, reinterpret_cast<char *>(&length), sizeof length, giveUp) || length > largestFrame)
        return false;
    payload->resize(qsizetype(length));
    return receiveAll(fd, payload->data(), payload->size(), giveUp);
}

// The order of the fields must match operator>> below, which has nothing but the order to tell
// them apart.
QDataStream &operator<<(QDataStream &out, const PictureInfo &info)
{
    out << qint32(info.facts.size());
    for (const PictureInfo::Fact &fact : info.facts)
        out << fact.label << fact.value;
    return out << info.tags << info.format << info.hasPosition << info.latitude << info.longitude;
}

QDataStream &operator>>(QDataStream &in, PictureInfo &info)
{
    qint32 facts = 0;
    in >> facts;
    // The status check ends the loop when the data runs out, whatever count was announced.
    for (qint32 i = 0; i < facts && in.status() == QDataStream::Ok; ++i) {
        PictureInfo::Fact fact;
        in >> fact.label >> fact.value;
        info.facts.append(fact);
    }
    return in >> info.tags >> info.format >> info.hasPosition >> info.latitude >> info.longitude;
}

PictureInfo infoOfFile(const QString &path)
{
    QByteArray bytes;
    const FileDescriptor file = FileDescriptor::openRegular(path);
    // A failed read leaves no half-filled buffer to parse; readPictureInfo() gives an empty result
    // for no bytes.
    if (file.isOpen() && !readAtMost(file.get(), imageBudgetBytes, &bytes))
        bytes.clear();
    return readPictureInfo(bytes);
}

// What the worker answers one request with.
QByteArray answer(const QByteArray &request)
{
    QDataStream in(request);
    quint8 kind = 0;
    QString path;
    in >> kind >> path;
    QByteArray reply;
    QDataStream out(&reply, QIODevice::WriteOnly);
    if (kind == DateTaken) {
        out << readDateTaken(path);
    } else if (kind == Info) {
        out << infoOfFile(path);
    }
    return reply;
}

} // namespace

MetadataWorker::MetadataWorker() = default;

MetadataWorker::~MetadataWorker()
{
    end();
}

MetadataWorker &MetadataWorker::forThisThread()
{
    // One worker per thread means that pid and channel need no lock.
    thread_local MetadataWorker mine;
    return mine;
}

int MetadataWorker::started()
{
    return workersStarted;
}

int MetadataWorker::givenUp()
{
    return readsGivenUp;
}

MetadataWorker::Outcome MetadataWorker::readInfo(const QString &path, PictureInfo *info, const std::atomic<bool> *stop,
                                                 int ms)
{
    return ask(Info, path, info, [&path] { return infoOfFile(path); }, stop, ms);
}

MetadataWorker::Outcome MetadataWorker::readDateTaken(const QString &path, QDateTime *taken,
                                                      const std::atomic<bool> *stop, int ms)
{
    // The :: picks the free function; the member of the same name would hide it.
    return ask(DateTaken, path, taken, [&path] { return ::readDateTaken(path); }, stop, ms);
}

// Asks the worker, or reads here (`readHere`) where there is none.
template <typename Value, typename ReadHere>
MetadataWorker::Outcome MetadataWorker::ask(quint8 kind, const QString &path, Value *value, ReadHere readHere,
                                            const std::atomic<bool> *stop, int ms)
{
    // Without a worker the read blocks until it is done; `stop` and `ms` play no part.
    if (workerProgram().isEmpty()) {
        *value = readHere();
        return Outcome::Read;
    }
    QByteArray request;
    QDataStream(&request, QIODevice::WriteOnly) << kind << path;
    QByteArray reply;
    if (!exchange(request, &reply, stop, ms))
        return Outcome::GivenUp;
    *value = Value();
    // The value was reset above because operator>> appends facts to those already there. After
    // GivenUp the caller's value is untouched.
    QDataStream in(reply);
    in >> *value;
    return Outcome::Read;
}

// A worker that does not answer in time, or is no longer wanted, is ended:
// the parse it is in cannot be stopped any other way.
bool MetadataWorker::exchange(const QByteArray &request, QByteArray *reply, const std::atomic<bool> *stop, int ms)
{
    if (pid < 0 && !start())
        return false;
    // One deadline covers the whole reply, including the time a freshly spawned worker takes to
    // load.
    const QDeadlineTimer deadline(ms);
    const auto giveUp = [&] { return (stop && stop->load(std::memory_order_relaxed)) || deadline.hasExpired(); };
    if (sendFrame(channel, request) && receiveFrame(channel, reply, giveUp))
        return true;
    // A crashed worker ends up here as well. It must be ended even if it still runs: its late
    // reply would otherwise be read as the answer to the next request.
    ++readsGivenUp;
    end();
    return false;
}

bool MetadataWorker::start()
{
    const QByteArray program = QFile::encodeName(workerProgram());
    int pair[2];
    // Close-on-exec keeps our end out of the worker, which would otherwise hold its own peer open
    // and never see the end of its input. The dup2 copies below do not carry the flag.
    if (program.isEmpty() || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pair[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pair[1], STDOUT_FILENO);
    char serveArgument[] = "--serve-metadata";
    char *arguments[] = {const_cast<char *>(program.constData()), serveArgument, nullptr};
    // posix_spawn returns the error number itself, not -1 with errno.
    const int spawned = ::posix_spawn(&pid, program.constData(), &actions, nullptr, arguments, environ);
    // Our copy of the worker's end is closed next; while it stayed open, the worker's death would
    // not show as end of data in receiveAll().
    posix_spawn_file_actions_destroy(&actions);
    ::close(pair[1]);
    if (spawned != 0) {
        // The pid is unspecified after a failed spawn; -1 restores the state without a worker.
        pid = -1;
        ::close(pair[0]);
        return false;
    }
    channel = pair[0];
    ++workersStarted;
    return true;
}

void MetadataWorker::end()
{
    if (pid < 0)
        return;
    ::kill(pid, SIGKILL);
    // Reaps the child so that no zombie stays behind; a signal merely restarts the wait.
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    ::close(channel);
    pid = -1;
    channel = -1;
}

int MetadataWorker::serve(int in, int out)
{
    QByteArray request;
    // The empty function means waiting without a limit. The loop ends normally when the viewer
    // closes its end or is gone.
    while (receiveFrame(in, &request, {}))
        if (!sendFrame(out, answer(request)))
            return 1;
    return 0;
}
