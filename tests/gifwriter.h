#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QRgb>
#include <QSize>

#include <gif_lib.h>

#include <functional>
#include <vector>

// GIF fixtures written with giflib's encoder (Qt cannot write GIF): a
// screen and frames of palette indices, with the control each frame gives.
namespace GifWriter {

struct Frame {
    QRect rect;
    std::function<int(int x, int y)> index; // of each pixel, relative to the frame
    QList<QRgb> palette; // empty: the screen's
    int transparent = -1;
    int disposal = 0; // DISPOSE_*
    int delayMs = 100;
    bool interlaced = false;
};

inline int appendTo(GifFileType *gif, const GifByteType *data, int length)
{
    static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(data), length);
    return length;
}

// A colour map of 256 entries, those past `colours` black.
inline ColorMapObject *mapOf(const QList<QRgb> &colours)
{
    ColorMapObject *map = GifMakeMapObject(256, nullptr);
    for (int i = 0; i < 256; ++i) {
        const QRgb c = i < colours.size() ? colours[i] : qRgb(0, 0, 0);
        map->Colors[i] = GifColorType{GifByteType(qRed(c)), GifByteType(qGreen(c)), GifByteType(qBlue(c))};
    }
    return map;
}

// The GIF; `loops` as in the loop extension (0: for ever), -1 for none.
inline QByteArray gifOf(const QSize &screen, const QList<QRgb> &palette, const QList<Frame> &frames, int loops = 0)
{
    QByteArray bytes;
    int error = 0;
    GifFileType *gif = EGifOpen(&bytes, appendTo, &error);
    EGifSetGifVersion(gif, true);
    ColorMapObject *screenMap = mapOf(palette);
    EGifPutScreenDesc(gif, screen.width(), screen.height(), 8, 0, screenMap);
    if (loops >= 0) {
        const GifByteType count[] = {1, GifByteType(loops & 0xff), GifByteType(loops >> 8)};
        EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
        EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0");
        EGifPutExtensionBlock(gif, 3, count);
        EGifPutExtensionTrailer(gif);
    }
    for (const Frame &frame : frames) {
        GraphicsControlBlock control{frame.disposal, false, frame.delayMs / 10, frame.transparent};
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
        ColorMapObject *map = frame.palette.isEmpty() ? nullptr : mapOf(frame.palette);
        const QRect &r = frame.rect;
        EGifPutImageDesc(gif, r.x(), r.y(), r.width(), r.height(), frame.interlaced, map);
        std::vector<GifPixelType> row(size_t(r.width()));
        // giflib takes an interlaced frame's rows in the order they are stored.
        std::vector<int> order;
        if (frame.interlaced) {
            for (const auto &[start, step] : {std::pair{0, 8}, std::pair{4, 8}, std::pair{2, 4}, std::pair{1, 2}})
                for (int y = start; y < r.height(); y += step)
                    order.push_back(y);
        } else {
            for (int y = 0; y < r.height(); ++y)
                order.push_back(y);
        }
        for (int y : order) {
            for (int x = 0; x < r.width(); ++x)
                row[size_t(x)] = GifPixelType(frame.index(x, y));
            EGifPutLine(gif, row.data(), r.width());
        }
        if (map) {
            // giflib keeps a copy of a frame's own map, and forgets it
            // unfreed at the next frame without one.
            GifFreeMapObject(gif->Image.ColorMap);
            gif->Image.ColorMap = nullptr;
            GifFreeMapObject(map);
        }
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(screenMap);
    return bytes;
}

} // namespace GifWriter
