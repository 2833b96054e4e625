#pragma once

#include <QByteArray>
#include <QByteArrayView>

// An SVG file made fit to hand to QtSvg: what QtSvg would read from outside
// the file, and work that a few bytes can multiply beyond any picture, are
// taken out or refused before QtSvg sees the document.
//
// - SVGZ is inflated here, to at most maxXmlBytes.
// - The document is read with Qt's stream reader and written again without
//   its DTD, comments and processing instructions (QtSvg reads any file an
//   xml-stylesheet instruction names). Entities are expanded by the reader,
//   which refuses one that expands past its limit; what they expand to
//   counts against maxXmlBytes.
// - An <image> is kept only when it embeds a PNG or JPEG whose structure
//   passes the checks of a file's, of at most maxEmbeddedPixels in all: QtSvg
//   would load any file an <image> names, with every image plug-in
//   installed. Others are left out, and the rest of the picture is drawn.
// - The elements are counted as written (at most maxElements) and as drawn,
//   each <use> drawing what it names once more (at most maxDrawnElements):
//   a few nested <use> elements can stand for billions. QtSvg matches every
//   style sheet rule against every element: their product is bounded too
//   (maxStyleMatches). A gradient keeps its first maxStops stops.
// - Entities (at most maxEntities) may not expand to more than maxXmlBytes
//   in all, counted before anything is expanded.
//
// A document cut short keeps what was written before the cut.
class SvgDocument
{
public:
    enum class Outcome {
        Ready,
        NotSvg,   // not an SVG document
        Damaged,  // not well formed, or compressed data that does not inflate
        TooCostly // past one of the limits above
    };

    static constexpr qsizetype maxXmlBytes = 64 * 1024 * 1024;
    static constexpr qint64 maxElements = 500000;
    static constexpr qint64 maxDrawnElements = 1000000;
    static constexpr qint64 maxEmbeddedPixels = 32 * 1024 * 1024;
    static constexpr qint64 maxStyleMatches = 8 * 1000 * 1000;
    static constexpr int maxStops = 1024;
    static constexpr int maxEntities = 1000;

    // Whether a file that begins with `head` is an SVG document (plain or
    // gzip-compressed) as far as its first bytes tell: its first element,
    // after any prolog, is <svg>.
    static bool recognises(QByteArrayView head);
    static SvgDocument prepare(QByteArrayView file);

    Outcome outcome() const { return result; }
    // The document QtSvg is given (for Ready).
    const QByteArray &xml() const { return written; }
    // Its elements as written.
    qint64 elements() const { return elementCount; }

private:
    Outcome result = Outcome::Damaged;
    QByteArray written;
    qint64 elementCount = 0;
};
