// The photographer's cases: a camera RAW shown from its embedded preview
// against a JPEG of the preview's size (and LibRaw's own extraction of the
// preview), RAW icons against JPEG icons, and a library of 20,000 photos
// sorted by the date taken in the window against exiftool reading the same
// dates.

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

#include "bench/benchsupport.h"
#include "dngwriter.h"
#include "exifwriter.h"
#include "files/imagefilelist.h"
#include "image/pictureinfo.h"
#include "image/picturemaker.h"
#include "image/zoom.h"
#include "imagelist/dlgimagelist.h"
#include "thumbs/iconmaker.h"

namespace {

constexpr int datedCount = 20000;
constexpr int rawCount = 40;
constexpr QSize rawSize(800, 600);
constexpr QSize previewSize(1600, 1200);
// The date that marks a template's place, written over in each copy.
constexpr char templateDate[] = "2000:01:01 00:00:00";

QString datedDir(const QString &root)
{
    return root + QStringLiteral("/dated");
}

QString rawDir(const QString &root)
{
    return root + QStringLiteral("/raw");
}

// 20,000 photos, their dates taken spread over ten years and unrelated to
// their names: 50 pictures with EXIF, copied, each copy's date written in.
bool makeDated(const QString &root)
{
    const QString dir = datedDir(root);
    QDir().mkpath(dir);
    QList<QByteArray> templates;
    for (int i = 0; i < 50; ++i) {
        const QString path = dir + QStringLiteral("/template.jpg");
        if (!writeJpegWithExif(path,
                               {{"Exif.Image.Make", "Tembrisk"},
                                {"Exif.Image.Model", "Bench"},
                                {"Exif.Photo.DateTimeOriginal", templateDate},
                                {"Exif.Photo.OffsetTimeOriginal", "+09:00"},
                                {"Exif.Photo.ExposureTime", "1/250"}},
                               photoLike(QSize(320, 240), quint32(7000 + i))))
            return false;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        templates.append(file.readAll());
        file.remove();
    }
    QRandomGenerator random(42);
    const QDateTime start(QDate(2016, 1, 1), QTime(0, 0));
    for (int i = 0; i < datedCount; ++i) {
        const QString path = dir + QStringLiteral("/IMG_%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
        QByteArray bytes = templates.at(i % 50);
        const QByteArray date = start.addSecs(qint64(random.bounded(10 * 365 * 24 * 3600)))
                                    .toString(QStringLiteral("yyyy:MM:dd HH:mm:ss"))
                                    .toLatin1();
        const qsizetype at = bytes.indexOf(templateDate);
        if (at < 0)
            return false;
        bytes.replace(at, date.size(), date);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
    }
    return true;
}

// 40 DNG files with a photo-like preview of 1600 x 1200, and that preview
// as a JPEG of its own beside each.
bool makeRaws(const QString &root)
{
    const QString dir = rawDir(root);
    QDir().mkpath(dir);
    for (int i = 0; i < rawCount; ++i) {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(90);
        if (!writer.write(photoLike(previewSize, quint32(9000 + i))))
            return false;
        const QString name = dir + QStringLiteral("/raw%1").arg(i, 2, 10, QLatin1Char('0'));
        QFile preview(name + QStringLiteral(".jpg"));
        if (!preview.open(QIODevice::WriteOnly) || preview.write(jpeg) != jpeg.size())
            return false;
        if (!DngWriter::write(name + QStringLiteral(".dng"), rawSize, previewSize, 1, QSize(),
                              std::vector<unsigned char>(jpeg.cbegin(), jpeg.cend())))
            return false;
    }
    return true;
}

QAction *actionNamed(const QWidget *window, const QString &text)
{
    for (QAction *action : window->findChildren<QAction *>())
        if (action->text() == text)
            return action;
    return nullptr;
}

struct Sorting
{
    double finalMs = -1; // from the sort chosen to the order final
    double worstStall = 0;
    bool ordered = false; // the rows are in the order of their dates
};

// The folder opened in the window (icon & text), then "Sort Date Taken"
// chosen: until the last row is in place.
Sorting sortByDateTaken(const QString &folder)
{
    Sorting sorting;
    auto window = shownWindow(2, WITHIN_WH);
    if (!window)
        return sorting;
    window->setImagePath(folder, QString());
    ImageFileList &files = window->imageFileList();
    if (!waitUntil([&] { return !window->isBusy() && !files.isListing(); }, 600000))
        return sorting;
    QAction *sort = actionNamed(window.get(), QStringLiteral("Sort Date Taken"));
    if (!sort)
        return sorting;
    StallMeter stalls;
    QElapsedTimer timer;
    timer.start();
    sort->trigger();
    if (!waitUntil([&] { return !files.isSorting(); }, 600000))
        return sorting;
    sorting.finalMs = double(timer.nsecsElapsed()) / 1e6;
    sorting.worstStall = stalls.worstOther;
    // Each row's date from exiv2 again, and in order.
    sorting.ordered = true;
    qint64 last = std::numeric_limits<qint64>::min();
    for (int row = 0; row < files.count(); row += 97) {
        const qint64 taken = readDateTaken(files.paths().at(row)).toMSecsSinceEpoch();
        sorting.ordered = sorting.ordered && taken >= last;
        last = taken;
    }
    return sorting;
}

} // namespace

int makePhotoFixtures(const QString &root)
{
    if (!QFile::exists(datedDir(root) + QStringLiteral("/IMG_%1.jpg").arg(datedCount - 1, 5, 10, QLatin1Char('0')))
        && !makeDated(root))
        return 1;
    if (!QFile::exists(rawDir(root) + QStringLiteral("/raw%1.dng").arg(rawCount - 1, 2, 10, QLatin1Char('0')))
        && !makeRaws(root))
        return 1;
    return 0;
}

int runPhotoCases(const QString &root)
{
    // Shown fitted into 1200 x 800, as the view does, from a file in the
    // page cache.
    ViewSettings fitted;
    fitted.zoomType = WITHIN_WH;
    fitted.viewSize = QSize(1200, 800);
    const QString raw = rawDir(root) + QStringLiteral("/raw00.dng");
    const QString jpeg = rawDir(root) + QStringLiteral("/raw00.jpg");
    bool shown = true;
    const double fromRaw = medianMs(9, [&] { shown &= !makeViewPicture(raw, fitted).image.isNull(); });
    const double fromJpeg = medianMs(9, [&] { shown &= !makeViewPicture(jpeg, fitted).image.isNull(); });
    row(QStringLiteral("camera RAW (DNG) shown fitted from its 1600 x 1200 preview vs a JPEG of that size"),
        shown ? ms(fromRaw) : QStringLiteral("failed"), ms(fromJpeg), ratio(fromRaw / fromJpeg), QStringLiteral("<= 1.2"));
    QTemporaryDir scratch;
    const QString dcrawEmu = QStandardPaths::findExecutable(QStringLiteral("dcraw_emu"));
    if (!dcrawEmu.isEmpty()) {
        QFile::copy(raw, scratch.filePath(QStringLiteral("raw.dng")));
        const QString copy = scratch.filePath(QStringLiteral("raw.dng"));
        const double theirs = medianMs(9, [&] { runTool(dcrawEmu, {QStringLiteral("-e"), copy}); });
        row(QStringLiteral("the same vs dcraw_emu -e (the preview written out, not decoded)"), ms(fromRaw), ms(theirs),
            ratio(fromRaw / theirs), QStringLiteral("-"));
    }

    // Icons of 128 with the thumbnail cache off, so that every one is made.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("plain-file/cache"))));
    QFile(scratch.filePath(QStringLiteral("plain-file"))).open(QIODevice::WriteOnly);
    const QSize box(128, 128);
    bool made = true;
    const auto icons = [&](const QString &suffix) {
        return medianMs(3, [&] {
            for (int i = 0; i < rawCount; ++i)
                made &= !makeIconImage(rawDir(root) + QStringLiteral("/raw%1.").arg(i, 2, 10, QLatin1Char('0')) + suffix,
                                       box)
                             .isNull();
        });
    };
    const double rawIcons = icons(QStringLiteral("dng"));
    const double jpegIcons = icons(QStringLiteral("jpg"));
    row(QStringLiteral("icons of 40 camera RAW files (from their previews) vs 40 JPEGs of the previews' size"),
        made ? ms(rawIcons) : QStringLiteral("failed"), ms(jpegIcons), ratio(rawIcons / jpegIcons),
        QStringLiteral("<= 1.2"));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("cache"))));

    const Sorting sorting = sortByDateTaken(datedDir(root));
    const QString exiftool = QStandardPaths::findExecutable(QStringLiteral("exiftool"));
    double theirs = -1;
    if (!exiftool.isEmpty()) {
        QElapsedTimer timer;
        timer.start();
        if (runTool(exiftool, {QStringLiteral("-fast2"), QStringLiteral("-DateTimeOriginal"), datedDir(root)}))
            theirs = double(timer.nsecsElapsed()) / 1e6;
    }
    row(QStringLiteral("20,000 photos sorted by date taken in the window: the order final vs exiftool -fast2 "
                       "reading their dates"),
        sorting.finalMs < 0 ? QStringLiteral("failed") : ms(sorting.finalMs) + (sorting.ordered ? QString() : QStringLiteral(" (NOT in order)")),
        theirs < 0 ? QStringLiteral("-") : ms(theirs), theirs < 0 ? QStringLiteral("-") : ratio(sorting.finalMs / theirs),
        QStringLiteral("<= 3.0"));
    row(QStringLiteral("the same: longest hold of the GUI thread"), ms(sorting.worstStall), QStringLiteral("-"),
        QStringLiteral("-"), QStringLiteral("<= 50 ms"));
    return 0;
}
