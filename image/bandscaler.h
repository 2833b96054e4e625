#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include <vector>

// Shrinks a picture as its rows arrive, so that a picture far larger than the
// one shown never exists whole: it holds the result, one row of sums and one
// row of the source at a time.
//
// Each pixel of the result is the average of the source area it covers (the
// source pixels its edges cut counted by the part inside), taken with the
// colours premultiplied by alpha so that transparent pixels lend no colour.
// That is the box filter Qt's smooth shrinking uses, so a picture shrunk here
// looks like one decoded whole and scaled after.
//
// Rows are given in the order they are stored, from the top or, for formats
// that store the bottom row first, from the bottom. Rows never given (a file
// cut short) leave their part of the result transparent, or black for an
// opaque picture.
//
// A window makes only part of the result, exactly as it would be in the
// whole: the tiles of a picture too large to make whole at the size shown.
// Rows before the window's are counted and skipped, and the window's
// rowsComplete() says when the rest are not needed.
class BandScaler
{
public:
    // Rows come in `format`: Format_Grayscale8 (a byte a pixel), or
    // Format_RGB32 or Format_ARGB32 (a QRgb a pixel), or Format_RGBA8888
    // for four bytes a pixel averaged each on its own (CMYK inks). The result
    // is in that format when `target` equals `source`; shrunk, a picture with
    // alpha comes out as Format_ARGB32_Premultiplied. `target` may be no
    // larger than `source` along either side.
    enum class Order { TopDown, BottomUp };
    BandScaler(const QSize &source, const QSize &target, QImage::Format format, Order order = Order::TopDown);

    // Rows of indices into `palette` packed `bits` to a pixel (1, 2 or 4,
    // the first pixel in the high bits, as PNG stores them), so that the
    // work a row costs follows its bytes rather than its pixels: a byte's
    // pixels are added up at once. The result is Format_RGB32, or
    // Format_ARGB32_Premultiplied when an entry has alpha; an index past
    // the palette is transparent black.
    BandScaler(const QSize &source, const QSize &target, const QList<QRgb> &palette, int bits);

    // False when the result could not be made (no memory, or sizes that are
    // empty or not a shrink).
    bool isValid() const
    {
        return madeFormat != QImage::Format_Invalid && !window.isEmpty() && !(resultMade && result.isNull());
    }

    // Makes only `window` of the result (cut to it), before any row is
    // given: image() is then of the window's size.
    void setWindow(const QRect &window);
    // The source columns the result needs from each row, from firstColumn():
    // all of them without a window (for packed indices, from a whole byte).
    int firstColumn() const { return columnsFrom; }
    int columnsNeeded() const { return columnCount; }
    // The first row the result needs, counted in the order rows come: rows
    // before it may be given as anything.
    int firstRowNeeded() const { return rowsFrom; }

    // The next row of `source.width()` pixels, or of those from source
    // column `rowStart` on (no further right than firstColumn()); rows past
    // the last are ignored.
    void addRow(const void *row, int rowStart = 0);
    // The next `count` rows, all like `row`: they cost what one row costs,
    // and a few operations for each row of the result they reach.
    void addRows(const void *row, qint64 count, int rowStart = 0);
    int rowsAdded() const { return added; }
    // Whether the rows added are all the result needs: with a window, the
    // rows after it are not read.
    bool rowsComplete() const { return added >= rowsEnd; }

    // The result, once the rows are given: rows that never came count as
    // empty, and the result's row that rows before them began is made of
    // what came. Give no rows after.
    QImage image();

private:
    struct Span {
        int first = 0;
        int last = 0;
        quint32 firstWeight = 0;
        quint32 lastWeight = 0;
    };

    void setUp(QImage::Format made);
    bool makeResult();
    void setSpans(int first, int end);
    void sumRow(const uchar *row);
    void sumPackedRow(const uchar *row);
    void expandPackedRow(const uchar *row, QRgb *out, int first, int end) const;
    void storeSums(size_t x, QRgb first, QRgb last, const quint32 (&middle)[4]);
    void addSums(quint64 weight);
    void emitRow(int targetRow);

    QSize source;
    QSize target;
    int channels = 4;
    int bits = 0; // packed indices; 0 for pixels
    std::vector<QRgb> palette; // premultiplied when shrinking
    struct ByteSum {
        quint16 channels[4] = {0, 0, 0, 0};
    };
    std::vector<ByteSum> suffixSums; // by place in a byte and the byte: its pixels from there on
    bool premultiply = false;
    bool identity = false;
    Order order = Order::TopDown;
    QImage::Format madeFormat = QImage::Format_Invalid; // of the result, once it can be made
    QImage result;
    bool resultMade = false;
    QRect window; // of the result made, in the whole result
    int columnsFrom = 0;
    int columnCount = 0;
    int rowsFrom = 0; // the source rows the window needs, counted in the order rows come
    int rowsEnd = 0;
    int added = 0;
    int targetRow = 0; // the row of the result being summed, counted in the order rows come
    std::vector<Span> spans; // the source pixels each pixel of a result row covers
    std::vector<uchar> previous; // the source row before, as given
    bool summed = false; // whether a row was summed, the one in `previous`
    std::vector<quint32> premultiplied; // one source row, premultiplied
    std::vector<quint32> rowSums; // one source row reduced to the result's width, per channel
    std::vector<quint64> sums; // the result row being summed, per channel
};
