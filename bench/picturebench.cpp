// The picture cases: each format of today's cameras decoded by us against
// its library's own command-line decoder; icons of HEIF photos with and
// without the thumbnail they carry; a photo with a Display P3 profile against
// the same photo untagged; shrinking against a Lanczos-3 reduction (PSNR);
// a 100-megapixel PNG fitted, against vipsthumbnail; and the processor time
// an animation takes.

#include "tests/psnr.h"
#include "bench/benchsupport.h"

#include <QApplication>
#include <QBuffer>
#include <QColorSpace>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "image/imageloader.h"
#include "image/picturemaker.h"
#include "image/picturetiles.h"
#include "imagelist/dlgimagelist.h"
#include "imagelist/listiconfeeder.h"
#include "imagelist/picturefeed.h"
#include "image/zoom.h"
#include "settings/settingsstore.h"
#include "thumbs/threadimglisticon.h"

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

// The fixtures and the icon case both loop over this count, so the two stay in step. Raising it
// makes the next fixture run add just the copies that are missing.
constexpr int heifIconCount = 20;
// Both sides are 0.172 of the source (4000 x 0.172 = 688, 3000 x 0.172 = 516), so the shape is
// kept and a single scale factor serves for the reference reduction.
constexpr QSize shrunkSize(688, 516); // 4000 x 3000 fitted to a small window

QString formatsDir(const QString &root)
{
    return root + QStringLiteral("/formats");
}

// Replaces what the file held. A short write counts as failure, just as a file that can't be
// opened does.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Puts the profile into an APP2 segment straight after the two-byte start-of-image marker and
// leaves the compressed pixels untouched. The input has to begin with that marker. The profile
// must fit one segment: the 16-bit length field allows 65,535 - 2 - 14 = 65,519 bytes of it.
QByteArray withIccProfile(const QByteArray &jpeg, const QByteArray &icc)
{
    // The length 14 is given because the literal has a NUL inside, at which a plain conversion
    // would stop. The two bytes after the NUL say that this is chunk 1 of 1.
    const QByteArray payload = QByteArray("ICC_PROFILE\0\x01\x01", 14) + icc;
    // A JPEG segment's length counts its own two bytes but not the marker. A profile of 500 bytes
    // gives a payload of 514 and a length of 516, written high byte first as 02 04.
    const int length = int(payload.size()) + 2;
    return jpeg.first(2) + QByteArray::fromHex("ffe2") + char(length >> 8) + char(length & 0xff) + payload
        + jpeg.mid(2);
}

// A page of 18-point text (24 pixels at 96 dpi), black on white.
QImage textPage()
{
    QImage page(4000, 3000, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    QFont font = painter.font();
    // A size in pixels keeps the text alike whatever resolution the screen reports; a size in
    // points would follow it.
    font.setPixelSize(24);
    painter.setFont(font);
    // Baselines run from 40 to 2984 in steps of 32, which makes 93 lines.
    for (int y = 40; y < page.height(); y += 32)
        painter.drawText(40, y, QStringLiteral("It was the best of times, it was the worst of times, it was the age of "
                                               "wisdom, it was the age of foolishness, it was the epoch of belief, "
                                               "it was the epoch of incredulity, it was the season of Light, 0123456789"));
    return page;
}

// Lanczos-3 reduction of `path` to `size` by vips, the reference.
QImage lanczos(const QString &path, const QSize &size, const QString &scratch)
{
    // Loaded whole just to learn its width; vips reads the file itself.
    const QImage whole(path);
    const QString out = scratch + QStringLiteral("/lanczos.png");
    // One factor, taken from the width, is applied to both sides, so `size` should have the shape
    // of the picture. For 688 out of 4000 it is 0.172.
    const double scale = double(size.width()) / whole.width();
    if (!runTool(QStringLiteral("vips"), {QStringLiteral("resize"), path, out, QString::number(scale, 'g', 10),
                                          QStringLiteral("--kernel"), QStringLiteral("lanczos3")}))
        return QImage();
    // Read into memory at once, so the next call may write over the same scratch file. Should vips
    // round a side differently, the copy cuts or pads at the right and bottom to give exactly
    // `size`.
    const QImage reduced(out);
    return reduced.size() == size ? reduced : reduced.copy(QRect(QPoint(0, 0), size));
}

// An illustration of 800 x 600: gradients, 2,500 curved shapes with
// translucent strokes, groups turned and scaled, and 200 labels; the same
// every time.
QByteArray illustration()
{
    quint32 seed = 12345;
    // A linear congruential generator that relies on unsigned arithmetic wrapping at 2^32. The low
    // 8 bits are shifted out because they repeat after short periods. Results run from 0 to range
    // - 1. The first call turns 12345 into 87,628,868, which shifted is 342,300, so the first stop
    // of gradient g0 gets the colour #05391c.
    const auto next = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % quint32(range));
    };
    QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"800\" height=\"600\" viewBox=\"0 0 800 600\"><defs>";
    // The 40 gradients are named g0 to g39, and the paths below pick theirs with next(40); the two
    // counts must change together. Even numbers are linear, odd ones radial.
    for (int i = 0; i < 40; ++i) {
        const bool radial = i % 2;
        svg += QStringLiteral("<%1 id=\"g%2\"%3><stop offset=\"0\" stop-color=\"#%4\"/><stop offset=\"1\" "
                              "stop-color=\"#%5\" stop-opacity=\"0.6\"/></%1>")
                   .arg(radial ? QStringLiteral("radialGradient") : QStringLiteral("linearGradient"))
                   .arg(i)
                   .arg(radial ? QStringLiteral(" cx=\"0.5\" cy=\"0.5\" r=\"0.5\"") : QString())
                   .arg(next(0xffffff), 6, 16, QLatin1Char('0'))
                   .arg(next(0xffffff), 6, 16, QLatin1Char('0'))
                   .toLatin1();
    }
    svg += "</defs><rect width=\"800\" height=\"600\" fill=\"url(#g0)\"/>";
    for (int group = 0; group < 25; ++group) {
        // The digit put after "0." is 5 to 9, so groups are scaled by 0.5 to 0.9.
        svg += QStringLiteral("<g transform=\"translate(%1 %2) rotate(%3) scale(0.%4)\">")
                   .arg(next(800))
                   .arg(next(600))
                   .arg(next(360))
                   .arg(5 + next(5))
                   .toLatin1();
        for (int i = 0; i < 100; ++i) {
            // The order of the calls to next() decides the drawing: one call added or moved
            // changes what is drawn after it. x and y lie between -300 and 299, around the group's
            // own origin.
            const int x = next(600) - 300, y = next(600) - 300;
            svg += QStringLiteral("<path d=\"M%1 %2 c%3 %4 %5 %6 %7 %8 s%9 %10 %11 %12 z\" fill=\"url(#g%13)\" "
                                  "stroke=\"#%14\" stroke-opacity=\"0.5\" stroke-width=\"%15\"/>")
                       .arg(x)
                       .arg(y)
                       .arg(next(200) - 100)
                       .arg(next(200) - 100)
                       .arg(next(200) - 100)
                       .arg(next(200) - 100)
                       .arg(next(200) - 100)
                       .arg(next(200) - 100)
                       .arg(next(200) - 100)
                       .arg(next(200) - 100)
                       .arg(next(200) - 100)
                       .arg(next(200) - 100)
                       .arg(next(40))
                       .arg(next(0xffffff), 6, 16, QLatin1Char('0'))
                       .arg(1 + next(4))
                       .toLatin1();
        }
        svg += "</g>";
    }
    for (int i = 0; i < 200; ++i)
        svg += QStringLiteral("<text x=\"%1\" y=\"%2\" font-family=\"sans-serif\" font-size=\"%3\">Label %4</text>")
                   .arg(next(760))
                   .arg(10 + next(590))
                   .arg(8 + next(12))
                   .arg(i)
                   .toLatin1();
    return svg + "</svg>";
}

// User and system time of this process over its threads together, so the difference of two calls
// can exceed the wall time between them. Child processes are not included.
double processCpuMs()
{
    struct rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Runs a new pipeline over the whole list three times and divides the median by the number of
// files, so the list must not be empty. What is compared is throughput, with whatever files the
// pipeline works on side by side, not the time one file takes.
double iconMsPerFile(const QStringList &paths)
{
    return medianMs(3, [&] {
        ThreadImgListIcon pipeline(paths, QSize(128, 128));
        // The spy is connected before the start, so a signal sent early is still recorded. wait()
        // runs the event loop meanwhile and returns at the signal or after ten minutes.
        QSignalSpy finished(&pipeline, &ThreadImgListIcon::finished);
        pipeline.start();
        finished.wait(600000);
    }) / paths.size();
}

} // namespace

// Makes what is missing and returns 1 at the first step that fails. Files are judged by their
// presence alone, so after changing how one is made, delete the old one to get the new. The
// exception is photo-p3.jpg, which is written on each run. The PNG comes first because the HEIC,
// AVIF and JPEG XL files are encoded from it.
int makePictureFixtures(const QString &root)
{
    const QString dir = formatsDir(root);
    // mkpath also creates the formats folder itself, which the files below need, and succeeds when
    // the folders are already there.
    QDir().mkpath(dir + QStringLiteral("/heif-thumbnailed"));
    QDir().mkpath(dir + QStringLiteral("/heif-plain"));
    QDir().mkpath(dir + QStringLiteral("/animation"));
    const QString source = root + QStringLiteral("/photos/photo000.jpg");
    const QString png = dir + QStringLiteral("/photo.png");
    // A missing or unreadable source photo gives a null image, whose save fails, so that case ends
    // here when the PNG has yet to be made.
    if (!QFile::exists(png) && !QImage(source).save(png))
        return 1;
    // The name is only used for the check; the tool writes where its arguments say, so both have
    // to mean the same file. For vips the part in brackets after a path holds options for saving,
    // not part of the name: "big.png[compression=6]" is found again as big.png.
    const auto make = [&](const QString &name, const QString &tool, const QStringList &arguments) {
        return QFile::exists(dir + QLatin1Char('/') + name) || runTool(tool, arguments);
    };
    if (!make(QStringLiteral("photo.heic"), QStringLiteral("heif-enc"),
              {QStringLiteral("-q"), QStringLiteral("80"), png, QStringLiteral("-o"), dir + QStringLiteral("/photo.heic")})
        || !make(QStringLiteral("thumbnailed.heic"), QStringLiteral("heif-enc"),
                 {QStringLiteral("-q"), QStringLiteral("80"), QStringLiteral("-t"), QStringLiteral("320"), png,
                  QStringLiteral("-o"), dir + QStringLiteral("/thumbnailed.heic")})
        || !make(QStringLiteral("photo.avif"), QStringLiteral("avifenc"),
                 {QStringLiteral("-s"), QStringLiteral("8"), QStringLiteral("-j"), QStringLiteral("all"), png,
                  dir + QStringLiteral("/photo.avif")})
        || !make(QStringLiteral("photo.jxl"), QStringLiteral("cjxl"), {png, dir + QStringLiteral("/photo.jxl")}))
        return 1;
    // The same photos over and over: the decoding is what is measured.
    for (int i = 0; i < heifIconCount; ++i)
        for (const auto &[from, to] : {std::pair{QStringLiteral("/thumbnailed.heic"), QStringLiteral("/heif-thumbnailed")},
                                       std::pair{QStringLiteral("/photo.heic"), QStringLiteral("/heif-plain")}}) {
            const QString copy = dir + to + QStringLiteral("/p%1.heic").arg(i, 2, 10, QLatin1Char('0'));
            // QFile::copy refuses to overwrite, so without the check a second run would fail here.
            if (!QFile::exists(copy) && !QFile::copy(dir + from, copy))
                return 1;
        }
    QFile photo(source);
    // Only the tag differs from photo000.jpg: the compressed pixels are the same, so a difference
    // in drawing time comes from handling the profile.
    if (!photo.open(QIODevice::ReadOnly)
        || !writeFile(dir + QStringLiteral("/photo-p3.jpg"),
                      withIccProfile(photo.readAll(), QColorSpace(QColorSpace::DisplayP3).iccProfile())))
        return 1;
    const QString text = dir + QStringLiteral("/text.png");
    if (!QFile::exists(text) && !textPage().save(text))
        return 1;
    // 11,548 x 8,661, the photo enlarged: about 170 MB of PNG.
    if (!make(QStringLiteral("big.png"), QStringLiteral("vips"),
              {QStringLiteral("resize"), source, dir + QStringLiteral("/big.png[compression=6]"), QStringLiteral("2.887")}))
        return 1;
    // 19,000 x 14,250, the photo enlarged again: beyond the image budget.
    if (!make(QStringLiteral("huge.jpg"), QStringLiteral("vips"),
              {QStringLiteral("resize"), source, dir + QStringLiteral("/huge.jpg[Q=85]"), QStringLiteral("4.75")}))
        return 1;
    const QString svg = dir + QStringLiteral("/illustration.svg");
    if (!QFile::exists(svg) && !writeFile(svg, illustration()))
        return 1;
    // 20 frames of 640 x 480, 100 ms each: a moving bar over a gradient.
    const QString gif = dir + QStringLiteral("/animation/moving.gif");
    // Nineteen duplicates and the original make 20 frames. Each is turned by 18 degrees times its
    // index, so the last stands at 342 degrees and the loop closes smoothly. The delay is in
    // hundredths of a second, so 10 is 100 ms, and a loop count of 0 repeats for ever. The GIF has
    // a folder to itself because the animation case opens the folder without naming a file.
    if (!QFile::exists(gif)
        && !runTool(QStringLiteral("convert"),
                    {QStringLiteral("-size"), QStringLiteral("640x480"), QStringLiteral("gradient:navy-orange"),
                     QStringLiteral("-duplicate"), QStringLiteral("19"), QStringLiteral("-fill"), QStringLiteral("white"),
                     QStringLiteral("-draw"), QStringLiteral("rectangle 0,200 640,280"), QStringLiteral("-distort"),
                     QStringLiteral("SRT"), QStringLiteral("%[fx:t*18]"), QStringLiteral("-set"), QStringLiteral("delay"),
                     QStringLiteral("10"), QStringLiteral("-loop"), QStringLiteral("0"), gif}))
        return 1;
    return 0;
}

// Fits the 100-megapixel PNG to 1200 x 800 once, and prints the time it
// took and the process's peak resident set in kB.
int measureFittedPng(const QString &root)
{
    ViewSettings settings;
    settings.zoomType = WITHIN_WH;
    settings.viewSize = QSize(1200, 800);
    QElapsedTimer clock;
    clock.start();
    const ViewPicture picture = makeViewPicture(formatsDir(root) + QStringLiteral("/big.png"), settings);
    const double elapsed = double(clock.nsecsElapsed()) / 1e6;
    // The peak covers the whole life of the process, so this is meant to run in a fresh one;
    // runPictureCases starts it that way. It is read while the picture is still held.
    const qint64 peakKb = peakResidentKb();
    // On failure nothing is printed, and the caller, finding other than two figures, reports the
    // case as failed.
    if (picture.image.isNull() || peakKb < 0)
        return 1;
    // runPictureCases splits this line at the spaces and expects exactly two figures, time first.
    // A figure added here has to be added there too.
    out << QString::number(elapsed, 'f', 1) << ' ' << peakKb << Qt::endl;
    return 0;
}

namespace {

// Shared by the process that makes the parts and by the vips crop they are compared with, so that
// both cover areas of the same size.
const QSize partsView(1600, 1000);

// The corners of the 270-megapixel JPEG where the view's parts are made.
QList<QPoint> partsCorners(const QSize &picture)
{
    // For 19,000 x 14,250 the second corner is (17400, 13250). The picture must be at least as
    // large as the view, or the corner turns negative. The number of corners also sets how many
    // figures measureParts prints.
    return {QPoint(0, 0), QPoint(picture.width() - partsView.width(), picture.height() - partsView.height())};
}

} // namespace

// Shows the 270-megapixel JPEG at 100 % as the view does, its picture
// reduced and then the parts of a view at its top left and its bottom
// right, and prints the time each took and the peak resident set in kB.
int measureParts(const QString &root)
{
    ViewSettings settings;
    settings.zoomType = R100;
    QElapsedTimer clock;
    clock.start();
    const ViewPicture picture = makeViewPicture(formatsDir(root) + QStringLiteral("/huge.jpg"), settings);
    const double reduced = double(clock.nsecsElapsed()) / 1e6;
    // Tiles are there only for a picture that is shown reduced first and completed in parts;
    // without them there is nothing to time.
    if (picture.tiles.isNull())
        return 1;
    PictureTiles tiles(picture.tiles);
    // The line is printed piece by piece: the reduced picture, one time per corner, then the peak.
    // If a corner fails, fewer than four figures are printed and the caller shows the row as
    // failed.
    out << QString::number(reduced, 'f', 1);
    for (const QPoint &corner : partsCorners(picture.tiles.size)) {
        clock.restart();
        const QRect view(corner, partsView);
        // This asks for the parts; the loop below then looks again and again until none of them is
        // null. The clock starts before the request, so the time covers the wait for the slowest
        // part.
        tiles.want(view);
        // The view is in pixels of the picture, the result in columns and rows of tiles. QRect's
        // bottom() and right() name the last row and column inside, hence the <= in the loops.
        const QRect cells = tiles.cellsOf(view);
        const bool made = waitUntil([&] {
            for (int y = cells.top(); y <= cells.bottom(); ++y)
                for (int x = cells.left(); x <= cells.right(); ++x)
                    if (tiles.tile(QPoint(x, y)).isNull())
                        return false;
            return true;
        });
        if (!made)
            return 1;
        out << ' ' << QString::number(double(clock.nsecsElapsed()) / 1e6, 'f', 1);
    }
    out << ' ' << peakResidentKb() << Qt::endl;
    return 0;
}

// Expects makePictureFixtures to have run. A decoder that fails shows up as "failed" in its row
// while the other cases go on; 1 is returned only when a window doesn't get shown. The cases
// depend on their order in one point: the cache directory changed for the HEIF icons stays changed
// for the rest.
int runPictureCases(const QString &root)
{
    const QString dir = formatsDir(root);
    QTemporaryDir scratch;

    // Decoding whole, against each library's own tool writing raw pixels
    // (on every core, as we decode, where the tool can).
    const QString y4m = scratch.filePath(QStringLiteral("out.y4m"));
    const QString ppm = scratch.filePath(QStringLiteral("out.ppm"));
    // One format: its label, the file inside the formats folder, and the command that decodes the
    // same file. The file is named twice, in `file` for our decoder and in `arguments` for the
    // tool.
    struct Decoder {
        QString what, file, tool;
        QStringList arguments;
    };
    const QList<Decoder> decoders{
        {QStringLiteral("HEIC"), QStringLiteral("photo.heic"), QStringLiteral("heif-convert"),
         {QStringLiteral("--quiet"), dir + QStringLiteral("/photo.heic"), y4m}},
        {QStringLiteral("AVIF"), QStringLiteral("photo.avif"), QStringLiteral("avifdec"),
         {QStringLiteral("-j"), QStringLiteral("all"), dir + QStringLiteral("/photo.avif"), y4m}},
        {QStringLiteral("JPEG XL"), QStringLiteral("photo.jxl"), QStringLiteral("djxl"),
         {dir + QStringLiteral("/photo.jxl"), ppm}}};
    for (const Decoder &decoder : decoders) {
        const QString path = dir + QLatin1Char('/') + decoder.file;
        // Gathers the results of both sides over their runs, so a single failed run, ours or the
        // tool's, turns the row into "failed" rather than showing a misleadingly short time.
        bool decoded = true;
        const double ours = medianMs(5, [&] { decoded &= !ImageDecoder(path).read().isNull(); });
        const double theirs = medianMs(5, [&] { decoded &= runTool(decoder.tool, decoder.arguments); });
        row(QStringLiteral("12-megapixel %1 decoded whole vs %2 (to %3)")
                .arg(decoder.what, decoder.tool, decoder.tool == QLatin1String("djxl") ? QStringLiteral("PPM")
                                                                                      : QStringLiteral("Y4M")),
            decoded ? ms(ours) : QStringLiteral("failed"), ms(theirs), ratio(ours / theirs), QStringLiteral("<= 1.1"));
    }

    // An SVG drawn at the size shown, at 100 % and 400 %, against
    // rsvg-convert drawing the same size (and writing it as PNG, which only
    // adds to its time).
    for (const int zoom : {1, 4}) {
        const QString path = dir + QStringLiteral("/illustration.svg");
        const QSize size = QSize(800, 600) * zoom;
        bool drawn = true;
        // Comparing the size also catches a failed drawing, since a null image is 0 x 0, and a
        // picture drawn at another size, whose time would not be comparable.
        const double ours = medianMs(5, [&] { drawn &= ImageDecoder(path).readScaled(size).size() == size; });
        const double theirs = medianMs(5, [&] {
            drawn &= runTool(QStringLiteral("rsvg-convert"),
                             {QStringLiteral("-z"), QString::number(zoom), QStringLiteral("-o"),
                              scratch.filePath(QStringLiteral("out.png")), path});
        });
        row(QStringLiteral("SVG illustration (2,500 shapes, 200 labels) drawn at %1 x %2 vs rsvg-convert (to PNG)")
                .arg(size.width())
                .arg(size.height()),
            drawn ? ms(ours) : QStringLiteral("failed"), ms(theirs), ratio(ours / theirs), QStringLiteral("<= 1.5"));
    }

    // Icons of HEIF photos, the cache off: with the thumbnail the file
    // carries, and without one.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("no-cache"))));
    // Opening for writing creates an empty plain file where the cache directory would be. No
    // directory can be made beneath a file, so thumbnails can't be stored there; otherwise the
    // second and third runs could read back the icons of the first.
    QFile(scratch.filePath(QStringLiteral("no-cache"))).open(QIODevice::WriteOnly);
    QStringList thumbnailed, plain;
    for (int i = 0; i < heifIconCount; ++i) {
        thumbnailed += dir + QStringLiteral("/heif-thumbnailed/p%1.heic").arg(i, 2, 10, QLatin1Char('0'));
        plain += dir + QStringLiteral("/heif-plain/p%1.heic").arg(i, 2, 10, QLatin1Char('0'));
    }
    const double withThumbnail = iconMsPerFile(thumbnailed);
    const double withoutThumbnail = iconMsPerFile(plain);
    // The ratio is turned round compared with the other rows: without over with, so 40 ms against
    // 10 ms gives 4, and larger is better.
    row(QStringLiteral("HEIC photo icons (128), embedded 320 x 240 thumbnail vs none (speed ratio)"),
        ms(withThumbnail) + QStringLiteral("/photo"), ms(withoutThumbnail) + QStringLiteral("/photo"),
        ratio(withoutThumbnail / withThumbnail), QStringLiteral("-"));

    // Drawing, and the quality of shrinking.
    // The two photos are drawn in turn, in two windows, so that whatever
    // else the machine does falls on both alike.
    SettingsStore::instance().setInt(DLG_IL_LIST_VIEW_MODE, 0);
    const QString photoDir = root + QStringLiteral("/photos");
    DlgImageList untaggedWindow, taggedWindow;
    for (auto [window, folder, file] : {std::tuple{&untaggedWindow, photoDir, QStringLiteral("photo000.jpg")},
                                        std::tuple{&taggedWindow, dir, QStringLiteral("photo-p3.jpg")}}) {
        window->resize(1200, 800);
        window->show();
        if (!QTest::qWaitForWindowExposed(window))
            return 1;
        // The box is found by its object name, and its entries follow the zoom types starting from
        // 1, hence the index one lower. Renaming the box or reordering its entries breaks this
        // line.
        window->findChild<QComboBox *>(QStringLiteral("cmbZoom"))->setCurrentIndex(WITHIN_WH - 1);
        window->pictures().setPreparingAhead(false); // every draw decodes
        window->setImagePath(folder, folder + QLatin1Char('/') + file);
    }
    // Fifteen single timings per window, taken alternately. Timing one window's fifteen first and
    // then the other's would let a passing load fall on one side only.
    QList<double> untaggedTimes, taggedTimes;
    for (int i = 0; i < 15; ++i)
        for (auto [window, times] : {std::pair{&untaggedWindow, &untaggedTimes}, std::pair{&taggedWindow, &taggedTimes}})
            times->append(medianMs(1, [&] { drawAgain(window); }));
    std::sort(untaggedTimes.begin(), untaggedTimes.end());
    std::sort(taggedTimes.begin(), taggedTimes.end());
    // Index 7 is the middle of 15 sorted values, the median; it has to follow if the number of
    // rounds changes.
    const double untagged = untaggedTimes.at(7);
    const double tagged = taggedTimes.at(7);
    untaggedWindow.close();
    taggedWindow.close();
    // djpeg decodes the full 12 megapixels and its output is discarded, so no disk write is
    // counted. Our side of the comparison also shrinks and draws.
    const double djpeg = medianMs(5, [&] {
        runTool(QStringLiteral("djpeg"), {QStringLiteral("-outfile"), QStringLiteral("/dev/null"),
                                          photoDir + QStringLiteral("/photo000.jpg")});
    });
    row(QStringLiteral("12-megapixel JPEG with a Display P3 profile drawn under withinWxH vs untagged (time ratio)"),
        ms(tagged), ms(untagged), ratio(tagged / untagged), QStringLiteral("<= 1.15"));
    row(QStringLiteral("12-megapixel JPEG with a Display P3 profile drawn under withinWxH vs djpeg"), ms(tagged),
        ms(djpeg), ratio(tagged / djpeg), QStringLiteral("-"));

    for (const auto &[what, path, target] :
         {std::tuple{QStringLiteral("4000 x 3000 page of 18-point text"), dir + QStringLiteral("/text.png"),
                     QStringLiteral(">= 25 dB")},
          std::tuple{QStringLiteral("12-megapixel photo"), photoDir + QStringLiteral("/photo000.jpg"),
                     QStringLiteral(">= 42 dB")}}) {
        // Brought to the same 32-bit format whatever the decoder returns, so that formats don't
        // enter the comparison.
        const QImage ours = ImageDecoder(path).readScaled(shrunkSize).convertToFormat(QImage::Format_RGB32);
        const QImage reference = lanczos(path, shrunkSize, scratch.path());
        // Picking the nearest pixel is the crudest way to shrink; its figure shows how far above
        // that floor ours lies.
        const QImage nearest = QImage(path).scaled(shrunkSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        row(QStringLiteral("%1 shrunk to 688 x 516: PSNR against Lanczos-3 (nearest pixel in the reference column)")
                .arg(what),
            QStringLiteral("%1 dB").arg(psnr(ours, reference), 0, 'f', 1),
            QStringLiteral("%1 dB").arg(psnr(nearest, reference), 0, 'f', 1), QStringLiteral("-"), target);
    }

    // The 100-megapixel PNG fitted to the window, in a process of its own
    // for its peak resident set, against vipsthumbnail making a JPEG of it.
    {
        QProcess fitted;
        // Starts this same program with the mode that runs measureFittedPng. Measured here, the
        // peak would include the memory of the cases before.
        fitted.start(QCoreApplication::applicationFilePath(), {QStringLiteral("pngfitted"), root});
        // -1 means no time limit; the default of 30 seconds could cut off a slow machine.
        fitted.waitForFinished(-1);
        // Splitting empty output gives one empty entry, not none, so a failed child is told apart
        // by the count of two.
        const QList<QByteArray> figures = fitted.readAllStandardOutput().trimmed().split(' ');
        const double ours = figures.size() == 2 ? figures.at(0).toDouble() : -1;
        const qint64 peakKb = figures.size() == 2 ? figures.at(1).toLongLong() : -1;
        // vipsthumbnail replaces %s by the input's base name, so the result lands in the scratch
        // folder as big.jpg.
        const double vips = medianMs(3, [&] {
            runTool(QStringLiteral("vipsthumbnail"),
                    {dir + QStringLiteral("/big.png"), QStringLiteral("--size"), QStringLiteral("1200x800"),
                     QStringLiteral("-o"), scratch.filePath(QStringLiteral("%s.jpg"))});
        });
        row(QStringLiteral("100-megapixel PNG fitted to 1200 x 800 vs vipsthumbnail"),
            ours < 0 ? QStringLiteral("failed") : ms(ours), ms(vips), ratio(ours / vips), QStringLiteral("-"));
        row(QStringLiteral("the same: peak resident set"), QStringLiteral("%1 MB").arg(peakKb / 1024),
            QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("< 300 MB"));
    }

    // The 270-megapixel JPEG at 100 %, in a process of its own for its peak
    // resident set: the parts of a view at its corners against vips cutting
    // the same part out of the file.
    {
        QProcess parts;
        parts.start(QCoreApplication::applicationFilePath(), {QStringLiteral("parts"), root});
        parts.waitForFinished(-1);
        const QList<QByteArray> figures = parts.readAllStandardOutput().trimmed().split(' ');
        // Four figures: the reduced picture, the two corners and the peak, in the order
        // measureParts prints them.
        const bool measured = figures.size() == 4;
        const QString huge = dir + QStringLiteral("/huge.jpg");
        const QSize size = ImageDecoder(huge).size();
        // Worked out again from the file's size, by the function the child uses, so vips cuts at
        // the places the child timed. The labels below follow the order of that list.
        const QList<QPoint> corners = partsCorners(size);
        const QStringList where = {QStringLiteral("top left"), QStringLiteral("bottom right")};
        row(QStringLiteral("270-megapixel JPEG at 100 %: shown reduced first, vs vipsthumbnail to 4096"),
            measured ? ms(figures.at(0).toDouble()) : QStringLiteral("failed"),
            ms(medianMs(3, [&] {
                runTool(QStringLiteral("vipsthumbnail"), {huge, QStringLiteral("--size"), QStringLiteral("4096"),
                                                          QStringLiteral("-o"), scratch.filePath(QStringLiteral("%s.v"))});
            })),
            QStringLiteral("-"), QStringLiteral("-"));
        for (int i = 0; i < corners.size(); ++i) {
            // Figure 0 is the reduced picture, so corner i is at i + 1.
            const double ours = measured ? figures.at(i + 1).toDouble() : -1;
            const double vips = medianMs(3, [&] {
                runTool(QStringLiteral("vips"),
                        {QStringLiteral("crop"), huge, scratch.filePath(QStringLiteral("part.v")),
                         QString::number(corners.at(i).x()), QString::number(corners.at(i).y()),
                         QString::number(partsView.width()), QString::number(partsView.height())});
            });
            row(QStringLiteral("the same: a 1600 x 1000 view's parts at its %1 vs vips crop").arg(where.at(i)),
                ours < 0 ? QStringLiteral("failed") : ms(ours), ms(vips), ratio(ours / vips), QStringLiteral("-"));
        }
        // The 1,033 MB are 19,000 x 14,250 pixels at 4 bytes each, divided by 1024 twice.
        row(QStringLiteral("the same: peak resident set (the whole picture: 1,033 MB)"),
            measured ? QStringLiteral("%1 MB").arg(figures.at(3).toLongLong() / 1024) : QStringLiteral("failed"),
            QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-"));
    }

    // An animation of 640 x 480 at 10 frames a second, played for 5 s.
    {
        DlgImageList window;
        window.resize(1200, 800);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return 1;
        window.findChild<QComboBox *>(QStringLiteral("cmbZoom"))->setCurrentIndex(R100 - 1);
        window.setImagePath(dir + QStringLiteral("/animation"), QString());
        // Opening the folder and the first decoding fall into this half second, which keeps them
        // out of the measured share.
        QTest::qWait(500);
        const double cpuBefore = processCpuMs();
        QElapsedTimer wall;
        wall.start();
        // qWait keeps the event loop running, so the animation goes on; a plain sleep would stop
        // it. Five seconds are about 50 frames, two and a half rounds of the GIF.
        QTest::qWait(5000);
        // Processor time over wall time, both in ms: 250 ms used in 5000 ms is 0.05, shown as 5.0
        // %. Threads working side by side add up, so 100 % is not a ceiling.
        const double share = (processCpuMs() - cpuBefore) / double(wall.elapsed());
        row(QStringLiteral("640 x 480 GIF at 10 frames a second, played 5 s: share of one core"),
            QStringLiteral("%1 %").arg(share * 100, 0, 'f', 1), QStringLiteral("-"), QStringLiteral("-"),
            QStringLiteral("< 10 %"));
    }
    return 0;
}
