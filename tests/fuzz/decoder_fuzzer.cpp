// Fuzzes the image decoder, the code that meets hostile files: the format
// check, the size budget, libjpeg-turbo's path with its memory map and header
// cross-check, the metadata readers (orientation, colour profiles), libheif
// and libjxl, giflib, and Qt's readers for the other formats. Each input is
// decoded at full size and at a reduced size, as the view and the thumbnails
// do, a part of it is read as the view reads the parts of a picture too
// large to make whole, an animation's first frames are played at the reduced size, and the
// view's picture is made at 100 % with the file's metadata (exiv2), with
// the image budget set as in the program. Nothing may crash, leak or take
// more memory than the budget allows.
//
// The decoder reads a path, so each input is written over one file in the
// system's temporary folder (a tmpfs on most systems).

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryFile>

#include "image/animation.h"
#include "image/imageloader.h"
#include "image/picturemaker.h"
#include "image/zoom.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

QTemporaryFile *input = nullptr;

void decode(const QString &path)
{
    {
        ImageDecoder decoder(path);
        const QImage image = decoder.read();
        if (!image.isNull() && !fitsImageBudget(image.size()))
            std::abort();
    }
    ImageDecoder decoder(path);
    const QSize full = decoder.size();
    // About a fifth of each side, as a thumbnail of a photo asks for.
    const QSize atLeast = full.isValid() ? QSize(full.width() / 5 + 1, full.height() / 5 + 1)
                                         : QSize(64, 64);
    const QImage image = decoder.read(atLeast);
    // A reduced decode is never smaller than asked. (Qt's readers may give
    // more than a header declared; the budget bounds that, above.)
    if (!image.isNull() && full.isValid() && image.width() < full.width() && image.height() < full.height()
        && (image.width() < atLeast.width() || image.height() < atLeast.height()))
        std::abort();
    // Nor is a scaled one of another size than asked.
    const QSize small(atLeast.width() / 2 + 1, atLeast.height() / 2 + 1);
    const QImage scaled = ImageDecoder(path).readScaled(small);
    if (!scaled.isNull() && scaled.size() != small)
        std::abort();

    // The view's picture at 100 % with what the file says of it: drawn
    // reduced when it is beyond the budget, never beyond it.
    ViewSettings settings;
    settings.zoomType = R100;
    settings.wantInfo = true;
    const ViewPicture made = makeViewPicture(path, settings);
    if (!made.image.isNull() && !fitsImageBudget(made.image.size()))
        std::abort();

    // Parts of the picture, as the view reads the parts of one too large to
    // make whole (one decoder for all, the second below the first, the third
    // above): never of another size than asked.
    ImageDecoder parts(path);
    if (parts.readsWindows() && full.isValid()) {
        const QRect picture(QPoint(0, 0), full);
        for (const QRect &window : {QRect(full.width() / 3, full.height() / 3, full.width() / 3 + 1, full.height() / 4 + 1),
                                    QRect(0, int(qint64(full.height()) * 2 / 3), full.width(), full.height() / 3 + 1),
                                    QRect(0, 0, full.width() / 2 + 1, 1)}) {
            const QImage part = parts.readWindow(full, window & picture);
            if (!part.isNull() && part.size() != (window & picture).size())
                std::abort();
        }
    }

    const std::unique_ptr<Animation> animation = Animation::open(decoder.animation(), small);
    int delay = 0;
    for (int frame = 0; animation && frame < 64; ++frame) {
        const QImage next = animation->next(&delay);
        if (next.isNull())
            break;
        if (!fitsImageBudget(next.size()))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Each thread's GLib main context is freed as the thread ends, which the
    // leak check after an input can overtake; without GLib, Qt's own event
    // dispatcher leaves nothing to misread.
    qputenv("QT_NO_GLIB", "1");
    // The readers describe every damaged file on the way; here that is noise.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    static QGuiApplication app(*argc, *argv); // loads the image format plug-ins
    configureImageReading();
    static QTemporaryFile file;
    if (!file.open()) {
        std::fprintf(stderr, "cannot make a temporary file\n");
        std::abort();
    }
    input = &file;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!input->resize(0) || !input->seek(0)
        || input->write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size)
        || !input->flush())
        std::abort();
    decode(input->fileName());
    return 0;
}
