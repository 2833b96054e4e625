#pragma once

#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QString>
#include <QTest>

#include <functional>

#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport {

// Runs `check` in a child process that is an ordinary user (root reads and
// writes anything, so a test of refused access drops it first); true when
// `check` returned true there.
inline bool trueAsOrdinaryUser(const std::function<bool()> &check)
{
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        if (::geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(2);
        _exit(check() ? 0 : 1);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
