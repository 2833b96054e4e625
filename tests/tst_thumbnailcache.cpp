#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <future>
#include <optional>

#include "image/decodepriority.h"
#include "image/imageloader.h"
#include "testsupport.h"
#include "thumbs/iconmaker.h"
#include "thumbs/thumbnailcache.h"

#include <sys/stat.h>

// The thumbnail cache shared with the desktop, as the icons use it. Each test
// program has a cache folder of its own (see TestSupport).
class TestThumbnailCache : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        configureImageReading();
        // The program names its failure entries after itself, as here.
        QCoreApplication::setApplicationName(QStringLiteral("tembrisk"));
        QCoreApplication::setApplicationVersion(QStringLiteral("1.2.3"));
    }
    void init();

    void missWritesThenHitReads();
    void cachedIconsDoNotWaitForTheView();
    void newerFileIsDecodedAgain();
    void ourEarlierThumbnailsMadeAgain();
    void thumbnailOfAnotherProgram();
    void failureRecordedUntilTheFileChanges();
    void unwritableCacheIsSkipped();
    void notCached_data();
    void notCached();
    void onlyLastingFailuresRecorded_data();
    void onlyLastingFailuresRecorded();
    void changingFileNotStored();
    void recordedSizeChecked();
    void oversizedThumbnailNeverDecoded();
    void thumbnailsFollowAMove();
    void urisAsGlibMakesThem_data();
    void urisAsGlibMakesThem();

private:
    // Dates the file's last change a minute back: the cache stores nothing
    // for a file changed in the last two seconds.
    static void settle(const QString &path);
    // Where the standard puts the thumbnail of `path` in `place`.
    static QString entry(const QString &place, const QString &path);
    // The colour in the middle of the icon, within a JPEG's rounding of `expected`.
    static bool iconIs(const QImage &image, QColor expected);
    // Paints a cached thumbnail over in `colour`, keeping its text.
    static void repaint(const QString &file, QColor colour);
    // Writes a red photo at `photo` and caches its thumbnail, painted blue:
    // a blue icon comes from the cache, a red one from the file. Returns
    // the thumbnail's path.
    static QString photoWithBlueThumbnail(const QString &photo);

    std::unique_ptr<QTemporaryDir> dir;
};

void TestThumbnailCache::init()
{
    TestSupport::failOnUnexpectedWarnings();
    dir = std::make_unique<QTemporaryDir>();
    QDir(ThumbnailCache::folder()).removeRecursively();
}

QString TestThumbnailCache::entry(const QString &place, const QString &path)
{
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
    return ThumbnailCache::folder() + '/' + place + '/'
        + QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) + ".png";
}

void TestThumbnailCache::settle(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
}

bool TestThumbnailCache::iconIs(const QImage &image, QColor expected)
{
    const QColor seen = image.pixelColor(image.width() / 2, image.height() / 2);
    return qAbs(seen.red() - expected.red()) < 8 && qAbs(seen.green() - expected.green()) < 8
        && qAbs(seen.blue() - expected.blue()) < 8;
}

void TestThumbnailCache::repaint(const QString &file, QColor colour)
{
    QImage image(file);
    const QStringList keys = image.textKeys();
    QImage painted(image.size(), QImage::Format_RGB32);
    painted.fill(colour);
    for (const QString &key : keys)
        painted.setText(key, image.text(key));
    QVERIFY(painted.save(file, "png"));
}

QString TestThumbnailCache::photoWithBlueThumbnail(const QString &photo)
{
    TestSupport::makeImage(photo, 800, 600, "jpeg", Qt::red);
    settle(photo);
    makeIconImage(photo, QSize(32, 32));
    const QString cached = entry(QStringLiteral("normal"), photo);
    repaint(cached, Qt::blue);
    return cached;
}

// While the view decodes, an icon the cache holds is read at once; one that
// must be decoded waits until the view is done.
void TestThumbnailCache::cachedIconsDoNotWaitForTheView()
{
    const QString photo = dir->filePath(QStringLiteral("cached.jpg"));
    photoWithBlueThumbnail(photo);
    const QString other = dir->filePath(QStringLiteral("other.jpg"));
    TestSupport::makeImage(other, 800, 600, "jpeg", Qt::red);
    settle(other);
    DecodePriority priority;
    std::optional<DecodePriority::ViewDecode> viewDecoding(&priority);
    auto cached = std::async(std::launch::async, [&] { return makeIconImage(photo, QSize(32, 32), 1.0, &priority); });
    auto decoded = std::async(std::launch::async, [&] { return makeIconImage(other, QSize(32, 32), 1.0, &priority); });
    // Released before the futures wait for their threads, should a check fail.
    const std::unique_ptr<void, std::function<void(void *)>> release(&viewDecoding, [&](void *) { viewDecoding.reset(); });
    QVERIFY(cached.wait_for(std::chrono::seconds(60)) == std::future_status::ready);
    QVERIFY(iconIs(cached.get(), Qt::blue));
    QVERIFY(decoded.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready);
    viewDecoding.reset();
    QVERIFY(decoded.wait_for(std::chrono::seconds(60)) == std::future_status::ready);
    QVERIFY(iconIs(decoded.get(), Qt::red));
}

// A photo's first icon is decoded and written to "normal" (the icons are at
// most 128 pixels); the next comes from there, at exactly the same size.
void TestThumbnailCache::missWritesThenHitReads()
{
    const QString photo = dir->filePath(QStringLiteral("photo.jpg"));
    TestSupport::makeImage(photo, 1001, 333, "jpeg", Qt::red);
    settle(photo);
    const QImage fresh = makeIconImage(photo, QSize(64, 64));
    QCOMPARE(TestSupport::iconPixelSize(fresh), QSize(64, 21));

    const QString cached = entry(QStringLiteral("normal"), photo);
    QVERIFY(QFileInfo::exists(cached));
    const QImage thumbnail(cached);
    QCOMPARE(thumbnail.size(), QSize(128, 42));
    QCOMPARE(thumbnail.text(QStringLiteral("Thumb::URI")), QUrl::fromLocalFile(photo).toString());
    QCOMPARE(thumbnail.text(QStringLiteral("Thumb::MTime")),
             QString::number(QFileInfo(photo).lastModified().toSecsSinceEpoch()));
    QCOMPARE(QFileInfo(cached).permissions() & 0x7777, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                            | QFileDevice::ReadUser | QFileDevice::WriteUser);
    for (const QString &folder : {ThumbnailCache::folder(), ThumbnailCache::folder() + "/normal"}) {
        struct stat info = {};
        QCOMPARE(::stat(QFile::encodeName(folder).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0700));
    }
    QCOMPARE(QDir(ThumbnailCache::folder() + "/normal").entryList(QDir::Files | QDir::Hidden).size(), 1);

    repaint(cached, Qt::blue);
    const QImage hit = makeIconImage(photo, QSize(64, 64));
    QCOMPARE(TestSupport::iconPixelSize(hit), QSize(64, 21));
    QVERIFY(iconIs(hit, Qt::blue));
    QCOMPARE(TestSupport::iconPixelSize(makeIconImage(photo, QSize(128, 128))), QSize(128, 42));
}

void TestThumbnailCache::newerFileIsDecodedAgain()
{
    const QString photo = dir->filePath(QStringLiteral("photo.jpg"));
    const QString cached = photoWithBlueThumbnail(photo);

    QFile file(photo);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    file.close();
    QVERIFY(iconIs(makeIconImage(photo, QSize(32, 32)), Qt::red));
    QCOMPARE(QImage(cached).text(QStringLiteral("Thumb::MTime")),
             QString::number(QFileInfo(photo).lastModified().toSecsSinceEpoch()));
}

// Thumbnails our earlier versions wrote were stored unturned and in the
// file's own colours: they are made again; those we write now are used.
void TestThumbnailCache::ourEarlierThumbnailsMadeAgain()
{
    const QString photo = dir->filePath(QStringLiteral("photo.jpg"));
    const QString cached = photoWithBlueThumbnail(photo);
    QVERIFY(iconIs(makeIconImage(photo, QSize(32, 32)), Qt::blue));

    QImage earlier(cached);
    earlier.setText(QStringLiteral("Software"), QStringLiteral("Tembrisk"));
    QVERIFY(earlier.save(cached, "png"));
    QVERIFY(iconIs(makeIconImage(photo, QSize(32, 32)), Qt::red));
    QVERIFY(QImage(cached).text(QStringLiteral("Software")) != QLatin1String("Tembrisk"));
}

// A file manager's thumbnail in "large", without the image's own size: used
// for small icons too, fitted into the box.
void TestThumbnailCache::thumbnailOfAnotherProgram()
{
    const QString photo = dir->filePath(QStringLiteral("photo.png"));
    TestSupport::makeImage(photo, 1200, 900, "png", Qt::red);
    QImage theirs(256, 192, QImage::Format_RGB32);
    theirs.fill(Qt::green);
    theirs.setText(QStringLiteral("Thumb::URI"), QUrl::fromLocalFile(photo).toString());
    theirs.setText(QStringLiteral("Thumb::MTime"), QString::number(QFileInfo(photo).lastModified().toSecsSinceEpoch()));
    QVERIFY(QDir().mkpath(ThumbnailCache::folder() + "/large"));
    QVERIFY(theirs.save(entry(QStringLiteral("large"), photo)));

    const QImage icon = makeIconImage(photo, QSize(64, 64));
    QCOMPARE(TestSupport::iconPixelSize(icon), QSize(64, 48));
    QVERIFY(iconIs(icon, Qt::green));
    QVERIFY(!QFileInfo::exists(entry(QStringLiteral("normal"), photo))); // nothing decoded, nothing written
}

// A failure stands while the file's time and size stay as recorded; a change
// of either has the file decoded again.
void TestThumbnailCache::failureRecordedUntilTheFileChanges()
{
    const QString broken = dir->filePath(QStringLiteral("broken.png"));
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not an image at all");
    file.close();
    settle(broken);
    const QDateTime written = QFileInfo(broken).lastModified();
    QVERIFY(makeIconImage(broken, QSize(32, 32)).isNull());
    const QString failure = entry(QStringLiteral("fail/tembrisk-1.2.3"), broken);
    QVERIFY(QFileInfo::exists(failure));

    // A good image now, with the old time but another size.
    TestSupport::makeImage(broken, 1000, 1000, "png");
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(written, QFileDevice::FileModificationTime));
    file.close();
    QCOMPARE(TestSupport::iconPixelSize(makeIconImage(broken, QSize(32, 32))), QSize(32, 32));

    // Recorded for the file as it is: it stands until the time changes.
    ThumbnailCache(broken, QSize(32, 32)).storeFailure(ReadFault::NotAPicture);
    QVERIFY(makeIconImage(broken, QSize(32, 32)).isNull());
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(written.addSecs(5), QFileDevice::FileModificationTime));
    file.close();
    QCOMPARE(TestSupport::iconPixelSize(makeIconImage(broken, QSize(32, 32))), QSize(32, 32));
}

// The cache folder cannot exist (a file stands in its way): icons are made
// as ever, and nothing is said.
void TestThumbnailCache::unwritableCacheIsSkipped()
{
    const QByteArray saved = qgetenv("XDG_CACHE_HOME");
    const QString blocker = dir->filePath(QStringLiteral("blocker"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    qputenv("XDG_CACHE_HOME", QFile::encodeName(blocker + "/cache"));
    const QString photo = dir->filePath(QStringLiteral("photo.jpg"));
    TestSupport::makeImage(photo, 1600, 1200, "jpeg");
    const QSize size = TestSupport::iconPixelSize(makeIconImage(photo, QSize(128, 128)));
    qputenv("XDG_CACHE_HOME", saved);
    QCOMPARE(size, QSize(128, 96));
    QCOMPARE(QFileInfo(blocker).size(), 0);
}

void TestThumbnailCache::notCached_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QSize>("size");
    QTest::newRow("small image: decoding it costs no more") << "" << QSize(320, 240);
    QTest::newRow("a file inside the thumbnail folder") << "thumbnails" << QSize(1600, 1200);
}

void TestThumbnailCache::notCached()
{
    QFETCH(QString, where);
    QFETCH(QSize, size);
    const QString folder = where.isEmpty() ? dir->path() : ThumbnailCache::folder() + "/large";
    QVERIFY(QDir().mkpath(folder));
    const QString image = folder + QStringLiteral("/image.jpg");
    TestSupport::makeImage(image, size.width(), size.height(), "jpeg");
    settle(image);
    QVERIFY(!makeIconImage(image, QSize(128, 128)).isNull());
    QVERIFY(!QFileInfo::exists(entry(QStringLiteral("normal"), image)));
    QVERIFY(!QFileInfo::exists(entry(QStringLiteral("large"), image)));
}

// A failure is recorded only when it lasts until the file changes: a file
// that is no picture, or a damaged one. Permissions, memory and read errors
// pass, and the file is decoded again next time.
void TestThumbnailCache::onlyLastingFailuresRecorded_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<bool>("recorded");
    QTest::newRow("not a picture") << int(ReadFault::NotAPicture) << true;
    QTest::newRow("damaged") << int(ReadFault::Damaged) << true;
    QTest::newRow("no permission") << int(ReadFault::NoPermission) << false;
    QTest::newRow("too large for memory") << int(ReadFault::TooLarge) << false;
    QTest::newRow("a read error") << int(ReadFault::ReadError) << false;
    QTest::newRow("empty, perhaps still being copied") << int(ReadFault::Empty) << false;
    QTest::newRow("gone") << int(ReadFault::Missing) << false;
}

void TestThumbnailCache::onlyLastingFailuresRecorded()
{
    QFETCH(int, fault);
    QFETCH(bool, recorded);
    const QString path = dir->filePath(QStringLiteral("file.jpg"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("some bytes");
    file.close();
    settle(path);
    ThumbnailCache(path, QSize(32, 32)).storeFailure(ReadFault(fault));
    QCOMPARE(QFileInfo::exists(entry(QStringLiteral("fail/tembrisk-1.2.3"), path)), recorded);
}

// A file written while it is decoded, or just written, may be half there:
// neither its thumbnail nor its failure is kept, and it is decoded again.
void TestThumbnailCache::changingFileNotStored()
{
    const QString photo = dir->filePath(QStringLiteral("photo.jpg"));
    TestSupport::makeImage(photo, 1600, 1200, "jpeg", Qt::red);
    QVERIFY(!makeIconImage(photo, QSize(64, 64)).isNull());
    QVERIFY(!QFileInfo::exists(entry(QStringLiteral("normal"), photo))); // written just now

    settle(photo);
    const ThumbnailCache cache(photo, QSize(64, 64));
    const QImage thumbnail = loadImageFile(photo).scaled(128, 96);
    QFile file(photo);
    QVERIFY(file.open(QIODevice::Append));
    file.write("more bytes arrive"); // the copy goes on
    file.close();
    settle(photo);
    cache.store(thumbnail, QSize(1600, 1200));
    cache.storeFailure(ReadFault::Damaged);
    QVERIFY(!QFileInfo::exists(entry(QStringLiteral("normal"), photo)));
    QVERIFY(!QFileInfo::exists(entry(QStringLiteral("fail/tembrisk-1.2.3"), photo)));

    QVERIFY(!makeIconImage(photo, QSize(64, 64)).isNull()); // settled now
    QVERIFY(QFileInfo::exists(entry(QStringLiteral("normal"), photo)));
}

// A thumbnail that records another file size than the file has is of
// another file (a copy finished in the same second, say).
void TestThumbnailCache::recordedSizeChecked()
{
    const QString photo = dir->filePath(QStringLiteral("photo.jpg"));
    const QString cached = photoWithBlueThumbnail(photo);
    QVERIFY(iconIs(makeIconImage(photo, QSize(32, 32)), Qt::blue));

    QImage other(cached);
    other.setText(QStringLiteral("Thumb::Size"), QString::number(QFileInfo(photo).size() + 1));
    QVERIFY(other.save(cached, "png"));
    QVERIFY(iconIs(makeIconImage(photo, QSize(32, 32)), Qt::red));
}

// A "thumbnail" in the cache of 4096 pixels a side would take 64 MB to
// decode: it is refused from its header, and the file is decoded instead.
void TestThumbnailCache::oversizedThumbnailNeverDecoded()
{
    const QString photo = dir->filePath(QStringLiteral("photo.png"));
    TestSupport::makeImage(photo, 640, 480, "png", Qt::red);
    settle(photo);
    const QString cached = entry(QStringLiteral("large"), photo);
    QVERIFY(QDir().mkpath(QFileInfo(cached).path()));
    {
        QImage bomb(4096, 4096, QImage::Format_RGB32);
        bomb.fill(Qt::green);
        bomb.setText(QStringLiteral("Thumb::URI"), thumbnailUri(photo));
        bomb.setText(QStringLiteral("Thumb::MTime"),
                     QString::number(QFileInfo(photo).lastModified().toSecsSinceEpoch()));
        QVERIFY(bomb.save(cached, "png"));
    }
    QVERIFY(QFileInfo(cached).size() < 1024 * 1024);
    // Measured here, not in a child: Qt's scaling threads do not survive a fork.
    QVERIFY(TestSupport::resetPeakMemory());
    const qint64 before = TestSupport::procStatusKb("VmRSS");
    QElapsedTimer timer;
    timer.start();
    const QImage icon = makeIconImage(photo, QSize(256, 256));
    const qint64 ms = timer.elapsed();
    const qint64 grownMb = (TestSupport::procStatusKb("VmHWM") - before) / 1024;
    const bool cheap = iconIs(icon, Qt::red) && grownMb < 50 && ms < 1000;
    QVERIFY2(cheap, qPrintable(QStringLiteral("the file's own icon, within 50 MB and 1 s: %1 MB, %2 ms")
                                   .arg(grownMb).arg(ms)));
}

// The names of thumbnails as GLib-based desktops make them, computed once
// with `gio info` (its uri line) and md5sum.
// A file renamed or moved takes its thumbnails of both classes with it,
// under its new URI; one made for another version of the file stays.
void TestThumbnailCache::thumbnailsFollowAMove()
{
    const QString before = dir->filePath(QStringLiteral("before.jpg"));
    TestSupport::makeImage(before, 1600, 1200, "jpeg", Qt::red);
    settle(before);
    QVERIFY(!makeIconImage(before, QSize(64, 64)).isNull());
    QVERIFY(!makeIconImage(before, QSize(200, 200)).isNull());
    for (const char *place : {"normal", "large"})
        QVERIFY(QFileInfo::exists(entry(QLatin1String(place), before)));
    repaint(entry(QStringLiteral("normal"), before), Qt::blue);

    const QString after = dir->filePath(QStringLiteral("sub folder/after.jpg"));
    QVERIFY(QDir().mkpath(QFileInfo(after).path()));
    QVERIFY(QFile::rename(before, after));
    ThumbnailCache::followMove(before, after);
    for (const char *place : {"normal", "large"}) {
        QVERIFY(!QFileInfo::exists(entry(QLatin1String(place), before)));
        QVERIFY(QFileInfo::exists(entry(QLatin1String(place), after)));
    }
    QImage thumbnail;
    QSize full;
    QCOMPARE(ThumbnailCache(after, QSize(64, 64)).find(&thumbnail, &full), ThumbnailCache::Lookup::Hit);
    QVERIFY(iconIs(thumbnail, Qt::blue)); // the very thumbnail, not one made again
    QCOMPARE(full, QSize(1600, 1200));

    // Moved back after it changed: its old thumbnails are not its own.
    QFile file(after);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-30), QFileDevice::FileModificationTime));
    file.close();
    QVERIFY(QFile::rename(after, before));
    ThumbnailCache::followMove(after, before);
    QVERIFY(QFileInfo::exists(entry(QStringLiteral("normal"), after)));
    QVERIFY(!QFileInfo::exists(entry(QStringLiteral("normal"), before)));
}

void TestThumbnailCache::urisAsGlibMakesThem_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QByteArray>("md5");
    const auto row = [](const char *name, const char *path, const char *uri, const char *md5) {
        QTest::newRow(name) << QString::fromUtf8(path) << QString::fromLatin1(uri) << QByteArray(md5);
    };
    row("space", "/tmp/uri/a b.png", "file:///tmp/uri/a%20b.png", "afdda359cb8de32a9f17b07d30896d35");
    row("brackets", "/tmp/uri/[x].png", "file:///tmp/uri/%5Bx%5D.png", "ff44b90026191226acb494027038d3a0");
    row("semicolon", "/tmp/uri/semi;colon.png", "file:///tmp/uri/semi%3Bcolon.png",
        "e4fc8d1b2619fceb000a4aac788933ed");
    row("Japanese", "/tmp/uri/日本.png", "file:///tmp/uri/%E6%97%A5%E6%9C%AC.png",
        "81c3958e99522af7dd6cdbbe355196f5");
    row("accent", "/tmp/uri/é.png", "file:///tmp/uri/%C3%A9.png", "e7aef788831d9f2d23177fe1bc1ded12");
    row("percent", "/tmp/uri/100%.png", "file:///tmp/uri/100%25.png", "3fa8e448ea0653ae1f69c3fe181ecaf9");
    row("kept as they are", "/tmp/uri/plus+amp&eq=.png", "file:///tmp/uri/plus+amp&eq=.png",
        "f567c18134ef3d89842a470f74b335b2");
    row("quote, hash, question mark", "/tmp/uri/quote'\"#?.png", "file:///tmp/uri/quote'%22%23%3F.png",
        "cf238b36abf0528b31e71bee366cbaee");
    row("marks kept", "/tmp/uri/tilde~!$*(),.png", "file:///tmp/uri/tilde~!$*(),.png",
        "f0feab7a42239900cefd42c780b2fac2");
    row("backslash", "/tmp/uri/back\\slash.png", "file:///tmp/uri/back%5Cslash.png",
        "e79fb290103d339212481a7d5f456d6d");
    row("the rest escaped", "/tmp/uri/pipe|{}^`<>.png", "file:///tmp/uri/pipe%7C%7B%7D%5E%60%3C%3E.png",
        "d8cbcd12591778625d19622ac0c9d0a4");
}

void TestThumbnailCache::urisAsGlibMakesThem()
{
    QFETCH(QString, path);
    QFETCH(QString, uri);
    QFETCH(QByteArray, md5);
    QCOMPARE(thumbnailUri(path), uri);
    QCOMPARE(QCryptographicHash::hash(uri.toLatin1(), QCryptographicHash::Md5).toHex(), md5);
}

QTEST_GUILESS_MAIN(TestThumbnailCache)
#include "tst_thumbnailcache.moc"
