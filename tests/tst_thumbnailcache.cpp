#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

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
    void newerFileIsDecodedAgain();
    void ourEarlierThumbnailsMadeAgain();
    void thumbnailOfAnotherProgram();
    void failureRecordedUntilTheFileChanges();
    void unwritableCacheIsSkipped();
    void notCached_data();
    void notCached();

private:
    // Where the standard puts the thumbnail of `path` in `place`.
    static QString entry(const QString &place, const QString &path);
    // The colour in the middle of the icon, within a JPEG's rounding of `expected`.
    static bool iconIs(const QIcon &icon, QColor expected);
    // Paints a cached thumbnail over in `colour`, keeping its text.
    static void repaint(const QString &file, QColor colour);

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

bool TestThumbnailCache::iconIs(const QIcon &icon, QColor expected)
{
    const QImage image = icon.pixmap(TestSupport::iconPixelSize(icon)).toImage();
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

// A photo's first icon is decoded and written to "normal" (the icons are at
// most 128 pixels); the next comes from there, at exactly the same size.
void TestThumbnailCache::missWritesThenHitReads()
{
    const QString photo = dir->filePath(QStringLiteral("photo.jpg"));
    TestSupport::makeImage(photo, 1001, 333, "jpeg", Qt::red);
    const QIcon fresh = makeIcon(photo, QSize(64, 64));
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
    const QIcon hit = makeIcon(photo, QSize(64, 64));
    QCOMPARE(TestSupport::iconPixelSize(hit), QSize(64, 21));
    QVERIFY(iconIs(hit, Qt::blue));
    QCOMPARE(TestSupport::iconPixelSize(makeIcon(photo, QSize(128, 128))), QSize(128, 42));
}

void TestThumbnailCache::newerFileIsDecodedAgain()
{
    const QString photo = dir->filePath(QStringLiteral("photo.jpg"));
    TestSupport::makeImage(photo, 800, 600, "jpeg", Qt::red);
    makeIcon(photo, QSize(32, 32));
    const QString cached = entry(QStringLiteral("normal"), photo);
    repaint(cached, Qt::blue);

    QFile file(photo);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    file.close();
    QVERIFY(iconIs(makeIcon(photo, QSize(32, 32)), Qt::red));
    QCOMPARE(QImage(cached).text(QStringLiteral("Thumb::MTime")),
             QString::number(QFileInfo(photo).lastModified().toSecsSinceEpoch()));
}

// Thumbnails our earlier versions wrote were stored unturned and in the
// file's own colours: they are made again; those we write now are used.
void TestThumbnailCache::ourEarlierThumbnailsMadeAgain()
{
    const QString photo = dir->filePath(QStringLiteral("photo.jpg"));
    TestSupport::makeImage(photo, 800, 600, "jpeg", Qt::red);
    makeIcon(photo, QSize(32, 32));
    const QString cached = entry(QStringLiteral("normal"), photo);
    repaint(cached, Qt::blue);
    QVERIFY(iconIs(makeIcon(photo, QSize(32, 32)), Qt::blue));

    QImage earlier(cached);
    earlier.setText(QStringLiteral("Software"), QStringLiteral("Tembrisk"));
    QVERIFY(earlier.save(cached, "png"));
    QVERIFY(iconIs(makeIcon(photo, QSize(32, 32)), Qt::red));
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

    const QIcon icon = makeIcon(photo, QSize(64, 64));
    QCOMPARE(TestSupport::iconPixelSize(icon), QSize(64, 48));
    QVERIFY(iconIs(icon, Qt::green));
    QVERIFY(!QFileInfo::exists(entry(QStringLiteral("normal"), photo))); // nothing decoded, nothing written
}

void TestThumbnailCache::failureRecordedUntilTheFileChanges()
{
    const QString broken = dir->filePath(QStringLiteral("broken.png"));
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not an image at all");
    file.close();
    const QDateTime written = QFileInfo(broken).lastModified();
    QVERIFY(makeIcon(broken, QSize(32, 32)).isNull());
    QVERIFY(QFileInfo::exists(entry(QStringLiteral("fail/tembrisk-1.2.3"), broken)));

    // A good image now, but with the old time: the failure stands.
    TestSupport::makeImage(broken, 1000, 1000, "png");
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(written, QFileDevice::FileModificationTime));
    file.close();
    QVERIFY(makeIcon(broken, QSize(32, 32)).isNull());

    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(written.addSecs(5), QFileDevice::FileModificationTime));
    file.close();
    QCOMPARE(TestSupport::iconPixelSize(makeIcon(broken, QSize(32, 32))), QSize(32, 32));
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
    const QSize size = TestSupport::iconPixelSize(makeIcon(photo, QSize(128, 128)));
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
    QVERIFY(!makeIcon(image, QSize(128, 128)).isNull());
    QVERIFY(!QFileInfo::exists(entry(QStringLiteral("normal"), image)));
    QVERIFY(!QFileInfo::exists(entry(QStringLiteral("large"), image)));
}

QTEST_MAIN(TestThumbnailCache)
#include "tst_thumbnailcache.moc"
