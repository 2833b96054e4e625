// Measures the viewer against the tools that bound it: the thumbnail pipeline
// against a plain decode loop and vipsthumbnail, the folder walk against find,
// and drawing a photo against djpeg. Every figure is the median of several
// runs in this process, and every ratio compares figures of the same run.
//
//   tembrisk_bench fixtures DIR   make the fixtures (skips what exists)
//   tembrisk_bench run DIR        run every case and print a Markdown table
//   tembrisk_bench pictures DIR   only the picture cases
//   tembrisk_bench browsing DIR   only the browsing cases (page turns, opening
//                                 large trees, following the disk)
//   tembrisk_bench steps DIR      only the view's zoom, rotation and refit steps
//   tembrisk_bench storms DIR     only the storms of changes in the open tree
//   tembrisk_bench photographer DIR  only camera RAW and the sort by date taken
//   tembrisk_bench files DIR      only moving 1,000 photos to a folder
//   tembrisk_bench windowicons DIR  only the icons of 40 photos in the window,
//                                 cold and warm cache
//   tembrisk_bench rss DIR        (internal) thumbnail the photos in the
//                                 window and print the peak resident set
//   tembrisk_bench pngfitted DIR  (internal) fit the 100-megapixel PNG to the
//                                 window's size and print the time and the
//                                 peak resident set
//   tembrisk_bench parts DIR      (internal) show the 270-megapixel JPEG at
//                                 100 % in parts and print the times and the
//                                 peak resident set
//   tembrisk_bench library DIR    (internal) open the 20,000 small images in
//                                 the window and print its timings
//   tembrisk_bench library100k DIR  (internal) the same with 100,000
//
// The thumbnail cache is pointed at temporary folders (or at nothing), never
// at the user's.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QListView>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include "bench/benchsupport.h"
#include "imagelist/dlgimagelist.h"
#include "imagelist/listiconfeeder.h"
#include "imagelist/picturefeed.h"
#include "files/imagefiles.h"
#include "image/imageloader.h"
#include "view/scrollareadil.h"
#include "image/zoom.h"
#include "settings/settingsstore.h"
#include "thumbs/threadimglisticon.h"

#include <algorithm>
#include <functional>
#include <tuple>

namespace {

constexpr int photoCount = 200;
constexpr QSize photoSize(4000, 3000);
constexpr int smallCount = 200;
constexpr QSize smallSize(800, 600);
constexpr int treeFolders = 1000;
constexpr int filesPerFolder = 100;
constexpr int iconEdge = 128;
constexpr int libraryCount = 20000;
constexpr int bigLibraryCount = 100000;
constexpr int switchCount = 2000;
constexpr QSize librarySize(320, 240);

QStringList filesIn(const QString &dir)
{
    QStringList files;
    for (const QString &name : QDir(dir).entryList(QDir::Files, QDir::Name))
        files.append(dir + QLatin1Char('/') + name);
    return files;
}

int makeFixtures(const QString &root)
{
    const QString photos = root + QStringLiteral("/photos");
    const QString small = root + QStringLiteral("/small");
    const QString tree = root + QStringLiteral("/tree");
    QDir().mkpath(photos);
    QDir().mkpath(small);
    for (int i = 0; i < photoCount; ++i) {
        const QString path = photos + QStringLiteral("/photo%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
        if (QFile::exists(path))
            continue;
        QImageWriter writer(path, "jpeg");
        writer.setQuality(90);
        if (!writer.write(photoLike(photoSize, quint32(i + 1))))
            return 1;
    }
    for (int i = 0; i < smallCount; ++i) {
        const QString path = small + QStringLiteral("/small%1.png").arg(i, 3, 10, QLatin1Char('0'));
        if (!QFile::exists(path) && !photoLike(smallSize, quint32(1000 + i)).save(path, "png"))
            return 1;
    }
    // A photo library's worth of small JPEGs: 50 different pictures, copied.
    for (const auto &[folder, count] : {std::pair{QStringLiteral("/library"), libraryCount},
                                        std::pair{QStringLiteral("/library2"), switchCount},
                                        std::pair{QStringLiteral("/library100k"), bigLibraryCount}}) {
        const QString dir = root + folder;
        QDir().mkpath(dir);
        for (int i = 0; i < count; ++i) {
            const QString path = dir + QStringLiteral("/img%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
            if (QFile::exists(path))
                continue;
            if (i < 50 ? !photoLike(librarySize, quint32(5000 + i)).save(path, "jpeg", 85)
                       : !QFile::copy(dir + QStringLiteral("/img%1.jpg").arg(i % 50, 5, 10, QLatin1Char('0')), path))
                return 1;
        }
    }
    if (!QFile::exists(tree + QStringLiteral("/done"))) {
        const char *suffixes[] = {"jpg", "png", "txt", "JPEG", "gif"};
        for (int f = 0; f < treeFolders; ++f) {
            const QString folder = tree + QStringLiteral("/d%1/e%2").arg(f / 10).arg(f % 10);
            QDir().mkpath(folder);
            for (int n = 0; n < filesPerFolder; ++n) {
                QFile file(folder + QStringLiteral("/f%1.%2").arg(n).arg(QLatin1String(suffixes[n % 5])));
                if (!file.open(QIODevice::WriteOnly))
                    return 1;
            }
        }
        QFile done(tree + QStringLiteral("/done"));
        if (!done.open(QIODevice::WriteOnly))
            return 1;
    }
    out << "fixtures ready in " << root << Qt::endl;
    return 0;
}

struct PipelineRun {
    double totalMs = 0;
    double firstIconMs = 0;
};

// Points the thumbnail cache at `folder`; a path below a plain file turns it
// off (the cache is skipped when it cannot be written).
void useCache(const QString &folder)
{
    qputenv("XDG_CACHE_HOME", QFile::encodeName(folder));
}

PipelineRun runPipeline(const QStringList &paths, int workers = 0)
{
    PipelineRun run;
    QElapsedTimer timer;
    ThreadImgListIcon pipeline(paths, QSize(iconEdge, iconEdge));
    pipeline.setWorkerLimit(workers);
    QObject::connect(&pipeline, &ThreadImgListIcon::sig_icon, &pipeline, [&] {
        if (run.firstIconMs == 0)
            run.firstIconMs = double(timer.nsecsElapsed()) / 1e6;
    }, Qt::DirectConnection);
    QSignalSpy finished(&pipeline, &ThreadImgListIcon::finished);
    timer.start();
    pipeline.start();
    finished.wait(600000);
    run.totalMs = double(timer.nsecsElapsed()) / 1e6;
    return run;
}

// The fastest in-process decode: the reader shrinks JPEGs while decoding.
void plainLoop(const QStringList &paths)
{
    for (const QString &path : paths) {
        QImageReader reader(path);
        const QSize full = reader.size();
        const QSize icon = full.scaled(iconEdge, iconEdge, Qt::KeepAspectRatio);
        reader.setScaledSize(reducedDecodeSize(full, icon));
        const QImage image = reader.read().scaled(icon, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        if (image.isNull())
            qWarning("cannot decode %s", qPrintable(path));
    }
}

// Median of three pipeline runs.
double pipelineMs(const QStringList &paths, int workers = 0)
{
    QList<double> times;
    for (int i = 0; i < 3; ++i)
        times.append(runPipeline(paths, workers).totalMs);
    std::sort(times.begin(), times.end());
    return times.at(1);
}

// vipsthumbnail on one thread, or (threads 0) on as many as it likes.
double vipsThumbnails(const QStringList &paths, const QString &outDir, int threads = 1)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (threads > 0)
        environment.insert(QStringLiteral("VIPS_CONCURRENCY"), QString::number(threads));
    else
        environment.remove(QStringLiteral("VIPS_CONCURRENCY"));
    QStringList arguments{QStringLiteral("--size"), QStringLiteral("%1x%1").arg(iconEdge),
                          QStringLiteral("-o"), outDir + QStringLiteral("/%s.jpg")};
    arguments.append(paths);
    return medianMs(3, [&] {
        if (!runTool(QStringLiteral("vipsthumbnail"), arguments, environment))
            qWarning("vipsthumbnail failed");
    });
}

qint64 peakRssKb(const QString &root, const QString &self)
{
    QProcess process;
    process.start(self, {QStringLiteral("rss"), root});
    process.waitForFinished(-1);
    return process.readAllStandardOutput().trimmed().toLongLong();
}

// The icons of the photos in `folder` in the window (icon only, 128, the
// picture fitted): from the end of the open (the tree listed, the first
// picture drawn) until every row has its icon.
double windowIconsMs(const QString &folder)
{
    SettingsStore &store = SettingsStore::instance();
    store.setInt(DLG_IL_LIST_VIEW_MODE, 1);
    store.setInt(DLG_IL_ICON_SIZE, 2);
    store.setInt(DLG_IL_ZOOM_TYPE, WITHIN_WH);
    DlgImageList window;
    window.resize(1200, 800);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return -1;
    window.setImagePath(folder, QString()); // lists and draws the first picture
    QElapsedTimer timer;
    timer.start();
    const QListView *list = listOf(&window);
    if (!waitUntil([&] { return listRows(list) > 0 && rowsHaveIcons(list, 0, listRows(list) - 1); }, 600000))
        return -1;
    const double elapsed = double(timer.nsecsElapsed()) / 1e6;
    store.restoreDefaults();
    return elapsed;
}

// 40 of the photos in the window: the icons of a warm cache come at once,
// whatever pictures the view makes meanwhile.
int measureWindowIcons(const QString &root, const QString &scratch)
{
    const QStringList photos = filesIn(root + QStringLiteral("/photos"));
    const QString forty = scratch + QStringLiteral("/forty");
    QDir().mkpath(forty);
    for (const QString &photo : photos.mid(0, 40)) {
        // Copied as they were: the cache takes no file written a moment ago.
        QFile copy(forty + QLatin1Char('/') + QFileInfo(photo).fileName());
        if (QFile::copy(photo, copy.fileName()) && copy.open(QIODevice::ReadWrite))
            copy.setFileTime(QFileInfo(photo).lastModified(), QFileDevice::FileModificationTime);
    }
    QList<double> windowColds, windowWarms;
    for (int i = 0; i < 3; ++i) {
        useCache(scratch + QStringLiteral("/window-cache-%1").arg(i));
        windowColds.append(windowIconsMs(forty));
        windowWarms.append(windowIconsMs(forty));
    }
    std::sort(windowColds.begin(), windowColds.end());
    std::sort(windowWarms.begin(), windowWarms.end());
    row(QStringLiteral("40 photos in the window, every icon after the open, warm cache vs cold (speed ratio)"),
        ms(windowWarms.at(1)), ms(windowColds.at(1)), ratio(windowColds.at(1) / windowWarms.at(1)),
        QStringLiteral(">= 10"));
    return windowColds.first() < 0 || windowWarms.first() < 0 ? 1 : 0;
}

int runAll(const QString &root, const QString &self)
{
    const QStringList photos = filesIn(root + QStringLiteral("/photos"));
    const QStringList small = filesIn(root + QStringLiteral("/small"));
    if (photos.size() != photoCount || small.size() != smallCount) {
        out << "run `tembrisk_bench fixtures " << root << "` first" << Qt::endl;
        return 1;
    }
    QTemporaryDir scratch;

    out << "| case | Tembrisk | reference | ratio | target |" << Qt::endl;
    out << "|---|---|---|---|---|" << Qt::endl;

    // Thumbnails of the photos, with the cache off: decoding speed alone.
    const QString noCache = scratch.filePath(QStringLiteral("plain-file/cache"));
    QFile plainFile(scratch.filePath(QStringLiteral("plain-file")));
    if (!plainFile.open(QIODevice::WriteOnly))
        return 1;
    plainFile.close();
    useCache(noCache);
    QList<PipelineRun> runs;
    for (int i = 0; i < 3; ++i)
        runs.append(runPipeline(photos));
    std::sort(runs.begin(), runs.end(),
              [](const PipelineRun &a, const PipelineRun &b) { return a.totalMs < b.totalMs; });
    const PipelineRun pipeline = runs.at(1);
    const double oneWorker = pipelineMs(photos, 1);
    const double loop = medianMs(3, [&] { plainLoop(photos); });
    const double vips = vipsThumbnails(photos, scratch.path());
    const double vipsThreads = vipsThumbnails(photos, scratch.path(), 0);
    const double perPhoto = pipeline.totalMs / photoCount;
    const QString cores = QString::number(QThread::idealThreadCount());
    row(QStringLiteral("photo thumbnails, %1 workers vs vipsthumbnail on 1 thread (speed ratio)").arg(cores),
        ms(perPhoto) + QStringLiteral("/photo"), ms(vips / photoCount) + QStringLiteral("/photo"),
        ratio(vips / pipeline.totalMs), QStringLiteral(">= 1.8"));
    row(QStringLiteral("photo thumbnails, %1 workers vs vipsthumbnail with its own threads (speed ratio)").arg(cores),
        ms(perPhoto) + QStringLiteral("/photo"), ms(vipsThreads / photoCount) + QStringLiteral("/photo"),
        ratio(vipsThreads / pipeline.totalMs), QStringLiteral("-"));
    row(QStringLiteral("photo thumbnails, %1 workers vs 1 worker (speed ratio)").arg(cores),
        ms(perPhoto) + QStringLiteral("/photo"), ms(oneWorker / photoCount) + QStringLiteral("/photo"),
        ratio(oneWorker / pipeline.totalMs), QStringLiteral(">= 1.7"));
    row(QStringLiteral("photo thumbnails, 1 worker vs plain decode loop (time ratio)"),
        ms(oneWorker / photoCount) + QStringLiteral("/photo"), ms(loop / photoCount) + QStringLiteral("/photo"),
        ratio(oneWorker / loop), QStringLiteral("<= 1.10"));
    row(QStringLiteral("time to the first icon"), ms(pipeline.firstIconMs), QStringLiteral("-"),
        QStringLiteral("-"), QStringLiteral("< 150 ms"));

    // Thumbnails of the PNGs.
    const double smallAll = pipelineMs(small);
    const double smallVips = vipsThumbnails(small, scratch.path());
    const double smallVipsThreads = vipsThumbnails(small, scratch.path(), 0);
    row(QStringLiteral("PNG thumbnails, %1 workers vs vipsthumbnail on 1 thread (speed ratio)").arg(cores),
        ms(smallAll / smallCount) + QStringLiteral("/image"),
        ms(smallVips / smallCount) + QStringLiteral("/image"), ratio(smallVips / smallAll),
        QStringLiteral(">= 3.0"));
    row(QStringLiteral("PNG thumbnails, %1 workers vs vipsthumbnail with its own threads (speed ratio)").arg(cores),
        ms(smallAll / smallCount) + QStringLiteral("/image"),
        ms(smallVipsThreads / smallCount) + QStringLiteral("/image"), ratio(smallVipsThreads / smallAll),
        QStringLiteral("-"));

    // The thumbnail cache: with it off, cold (an empty cache, which the run
    // fills) and warm (the same cache again), in turn, three times; each
    // figure is a median of its three.
    const auto offColdWarm = [&](const QStringList &paths, double *off, double *cold, double *warm) {
        QList<double> offs, colds, warms;
        for (int i = 0; i < 3; ++i) {
            useCache(noCache);
            offs.append(runPipeline(paths).totalMs);
            useCache(scratch.filePath(QStringLiteral("cache-%1-%2").arg(paths.size()).arg(i)));
            colds.append(runPipeline(paths).totalMs);
            warms.append(runPipeline(paths).totalMs);
        }
        for (QList<double> *times : {&offs, &colds, &warms})
            std::sort(times->begin(), times->end());
        *off = offs.at(1);
        *cold = colds.at(1);
        *warm = warms.at(1);
    };
    double photosOff = 0, photosCold = 0, photosWarm = 0;
    offColdWarm(photos, &photosOff, &photosCold, &photosWarm);
    row(QStringLiteral("photo thumbnails, warm cache vs cold (speed ratio)"), ms(photosWarm),
        ms(photosCold), ratio(photosCold / photosWarm), QStringLiteral(">= 10"));
    row(QStringLiteral("photo thumbnails, cold cache vs cache off (time ratio)"), ms(photosCold),
        ms(photosOff), ratio(photosCold / photosOff), QStringLiteral("<= 1.10"));

    measureWindowIcons(root, scratch.path());

    const QStringList library = filesIn(root + QStringLiteral("/library"));
    double libraryOff = 0, libraryCold = 0, libraryWarm = 0;
    offColdWarm(library, &libraryOff, &libraryCold, &libraryWarm);
    row(QStringLiteral("20,000 JPEGs of 320 x 240, every icon, cold cache vs cache off (time ratio)"),
        ms(libraryCold), ms(libraryOff), ratio(libraryCold / libraryOff), QStringLiteral("<= 1.10"));
    row(QStringLiteral("20,000 JPEGs of 320 x 240, warm cache vs cold (speed ratio; too small to cache)"),
        ms(libraryWarm), ms(libraryCold), ratio(libraryCold / libraryWarm), QStringLiteral("-"));

    // The libraries in the window, each in a process of its own for its peak
    // memory. The targets are set for 20,000 images; 100,000 shows the scale.
    for (const auto &[command, name, scaled] : {std::tuple{"library", "20,000", false},
                                                std::tuple{"library100k", "100,000", true}}) {
        QProcess window;
        window.start(self, {QString::fromLatin1(command), root});
        window.waitForFinished(-1);
        const QList<QByteArray> figures = window.readAllStandardOutput().trimmed().split(' ');
        if (figures.size() != 6) {
            qWarning("the %s run failed", command);
            continue;
        }
        const QString in = QStringLiteral("%1 JPEGs in the window").arg(QLatin1String(name));
        const auto target = [scaled](const char *text) {
            return scaled ? QStringLiteral("-") : QString::fromLatin1(text);
        };
        row(in + QStringLiteral(" (icon & text, 128): every icon the budget holds"),
            ms(figures.at(0).toDouble()), QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-"));
        row(in + QStringLiteral(": peak resident set"),
            QStringLiteral("%1 MB").arg(figures.at(1).toLongLong() / 1024), QStringLiteral("-"),
            QStringLiteral("-"), target("< 400 MB"));
        row(in + QStringLiteral(": longest GUI stall while thumbnails run, folder switches included"),
            ms(figures.at(2).toDouble()), QStringLiteral("-"), QStringLiteral("-"), target("< 50 ms"));
        row(in + QStringLiteral(": longest stall of opening the folder (listing and rows)"),
            ms(figures.at(3).toDouble()), QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-"));
        row(in + QStringLiteral(": the visible rows' icons after a jump to the middle"),
            ms(figures.at(4).toDouble()), QStringLiteral("-"), QStringLiteral("-"), target("< 300 ms"));
        row(in + QStringLiteral(": icons held at the end"),
            QStringLiteral("%1 MB").arg(figures.at(5).toLongLong() / (1024 * 1024)), QStringLiteral("-"),
            QStringLiteral("-"), QStringLiteral("<= 256 MB"));
    }

    measureListing(root);

    // Drawing one photo.
    DlgImageList window;
    window.resize(1200, 800);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    window.pictures().setPreparingAhead(false); // every draw decodes
    window.setImagePath(root + QStringLiteral("/photos"), QString());
    auto *zoom = window.findChild<QComboBox *>(QStringLiteral("cmbZoom"));
    const double djpeg = medianMs(5, [&] {
        runTool(QStringLiteral("djpeg"), {QStringLiteral("-outfile"), QStringLiteral("/dev/null"),
                                          photos.first()});
    });
    zoom->setCurrentIndex(WITHIN_WH - 1);
    const double fitted = medianMs(5, [&] { drawAgain(&window); });
    zoom->setCurrentIndex(R100 - 1);
    const double full = medianMs(5, [&] { drawAgain(&window); });
    row(QStringLiteral("12-megapixel JPEG drawn under withinWxH vs djpeg"), ms(fitted), ms(djpeg),
        ratio(fitted / djpeg), QStringLiteral("<= 0.7"));
    row(QStringLiteral("12-megapixel JPEG drawn at 100 % vs djpeg"), ms(full), ms(djpeg),
        ratio(full / djpeg), QStringLiteral("<= 1.2"));

    zoom->setCurrentIndex(WITHIN_WH - 1);
    auto *view = window.findChild<ScrollAreaDIL *>(QStringLiteral("ScrollAreaDIL"));
    const double paging = medianMs(3, [&] {
        setCurrentRow(listOf(&window), 0);
        for (int i = 0; i < 50; ++i)
            Q_EMIT view->sig_nextPage();
    });
    row(QStringLiteral("paging through 50 photos under withinWxH"),
        ms(paging / 50) + QStringLiteral("/photo"), ms(djpeg) + QStringLiteral(" (djpeg)"),
        ratio(paging / 50 / djpeg), QStringLiteral("-"));
    window.close();

    const qint64 rss = peakRssKb(root, self);
    row(QStringLiteral("peak resident set, thumbnailing 200 photos at 128"),
        QStringLiteral("%1 MB").arg(rss / 1024), QStringLiteral("-"), QStringLiteral("-"),
        QStringLiteral("< 300 MB"));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    configureImageReading();
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) {
        out << "usage: tembrisk_bench fixtures|run|pictures|browsing|steps|storms|photographer|files|listing|windowicons|rss|pngfitted|parts|library|library100k DIR"
            << Qt::endl;
        return 2;
    }
    const QString command = arguments.at(1);
    const QString root = arguments.at(2);
    // A cache of this run's own until a case chooses another.
    const QTemporaryDir cacheHome;
    useCache(cacheHome.path());
    if (command == QLatin1String("fixtures"))
        return makeFixtures(root) || makePictureFixtures(root) || makePhotoFixtures(root);
    if (command == QLatin1String("run"))
        return runAll(root, QCoreApplication::applicationFilePath()) || runPictureCases(root)
            || runBrowsingCases(root) || runStepCases(root) || runStormCases(root) || runPhotoCases(root) || runFileCases(root);
    if (command == QLatin1String("pictures"))
        return runPictureCases(root);
    if (command == QLatin1String("browsing"))
        return runBrowsingCases(root);
    if (command == QLatin1String("storms"))
        return runStormCases(root);
    if (command == QLatin1String("steps"))
        return runStepCases(root);
    if (command == QLatin1String("photographer"))
        return runPhotoCases(root);
    if (command == QLatin1String("files"))
        return runFileCases(root);
    if (command == QLatin1String("listing"))
        return measureListing(root);
    if (command == QLatin1String("rss"))
        return measurePeakRss(root);
    if (command == QLatin1String("pngfitted"))
        return measureFittedPng(root);
    if (command == QLatin1String("parts"))
        return measureParts(root);
    if (command == QLatin1String("windowicons"))
        return measureWindowIcons(root, cacheHome.path());
    if (command == QLatin1String("library"))
        return measureLibrary(root, QStringLiteral("/library"), libraryCount);
    if (command == QLatin1String("library100k"))
        return measureLibrary(root, QStringLiteral("/library100k"), bigLibraryCount);
    return 2;
}
