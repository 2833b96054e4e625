#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QRect>
#include <QSize>

#include <atomic>
#include <memory>

class BandScaler;

// Part of a JPEG at a size it is shown at, read with libjpeg so that only
// that part is ever held: the rows above it are skipped (their data is still
// decoded, but not drawn), the columns outside it are not drawn, and the rows
// below it are not read. The picture is decoded at the smallest eighth of its
// size that covers `size` and shrunk from there (see BandScaler), so a part
// comes out exactly as it would in the whole picture at that size.
//
// A progressive JPEG must keep the coefficients of the whole picture to
// decode any row; where that would take more than the image budget, no part
// is given.
namespace JpegWindow {

// Part `window` of the JPEG `data` at `size` (no larger than the picture),
// as stored (not turned), in Format_RGB32; CMYK comes out as its four inks a
// pixel, for the caller to convert (`*cmyk` says so). Null when the data is
// no JPEG it can read; a file cut short gives the rows that arrived. Once
// `stop` is set, what was read so far is given.
QImage read(QByteArrayView data, const QSize &size, const QRect &window, bool *cmyk,
            const std::atomic<bool> *stop = nullptr);

// The parts of one JPEG read on from where the last part ended: parts made
// down the picture (as it is scrolled down), at one size and within the
// columns of the first, each cost only the rows below the one before; any
// other part begins the file again.
class Stream
{
public:
    // `data` must outlive the stream.
    explicit Stream(QByteArrayView data);
    ~Stream();
    Stream(const Stream &) = delete;
    Stream &operator=(const Stream &) = delete;

    // As read() gives it.
    QImage read(const QSize &size, const QRect &window, bool *cmyk, const std::atomic<bool> *stop = nullptr);
    // The passes begun from the file's start so far (for tests).
    int passes() const { return passCount; }

private:
    struct Pass;
    bool start(const QSize &size);
    bool goesOn(const BandScaler &scaler) const;
    void readRows(BandScaler *scaler, const std::atomic<bool> *stop);

    QByteArrayView data;
    std::unique_ptr<Pass> pass;
    int passCount = 0;
};

} // namespace JpegWindow
