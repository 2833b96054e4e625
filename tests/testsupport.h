#pragma once

#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QString>
#include <QTest>

namespace TestSupport {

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
