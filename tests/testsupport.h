#pragma once

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QString>
#include <QTest>

#include <functional>

#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport {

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

} // namespace TestSupport
