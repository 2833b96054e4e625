#pragma once

#include "image/formatreader.h"

#include <chrono>
#include <memory>

class QSvgRenderer;

// SVG and SVGZ, drawn by QtSvg at whatever size is asked (a vector picture
// is drawn anew at each size, never scaled from a bitmap). The document is
// made safe first (see SvgDocument); drawing stops at a deadline that grows
// with the elements the file holds and the size drawn, and a picture that
// does not finish by then is not given.
//
// Only a GUI application (QGuiApplication) draws SVG: elsewhere no file is
// opened.
//
// size() is the picture's own size: its width and height, or its view box
// where those are relative or missing.
class SvgReader : public FormatReader
{
public:
    static bool recognises(QByteArrayView head);
    static std::unique_ptr<FormatReader> open(QByteArrayView data);
    ~SvgReader() override;

    QSize size() const override { return pictureSize; }
    int bytesPerPixel() const override { return 4; }
    QImage read(const QSize &atLeast) override;
    bool shrinksWhileReading() const override { return true; }
    bool drawsAtAnySize() const override { return true; }
    QImage readShrunk(const QSize &size) override;
    bool passedBudget() const override { return tooSlow; }

private:
    SvgReader(std::unique_ptr<QSvgRenderer> renderer, const QSize &size, qint64 elements);

    std::chrono::milliseconds allowedFor(const QSize &size) const;

    std::unique_ptr<QSvgRenderer> renderer;
    QSize pictureSize;
    qint64 elements;
    bool tooSlow = false;
};
