#include <QBuffer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include "exifwriter.h"
#include "files/datetakenreader.h"
#include "image/metadataworker.h"
#include "testsupport.h"
#include "turnfixtures.h"

#include <thread>

// Metadata read in a worker process that is ended when its read is no
// longer wanted or takes longer than its share.
class TestMetadataWorker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void readsWhatTheFileSays();
    void givenUp_data();
    void givenUp();
    void dateSortStopsWhileAFileIsParsed();

private:
    // A one-pixel PNG whose XMP packet holds `properties` properties: exiv2
    // takes minutes over a hundred thousand of them.
    QString slowXmp(int properties);
    QTemporaryDir dir;
};

void TestMetadataWorker::init()
{
    TestSupport::failOnUnexpectedWarnings();
}

QString TestMetadataWorker::slowXmp(int properties)
{
    QImage pixel(1, 1, QImage::Format_RGB32);
    pixel.fill(Qt::gray);
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    pixel.save(&png, "png");
    QByteArray xmp = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                     "<rdf:Description rdf:about=\"\" xmlns:t=\"http://ns.example/t/\">";
    for (int i = 0; i < properties; ++i)
        xmp += "<t:p" + QByteArray::number(i) + ">v</t:p" + QByteArray::number(i) + ">";
    xmp += "</rdf:Description></rdf:RDF></x:xmpmeta>";
    const QByteArray bytes = png.data();
    const QByteArray itxt = TurnFixtures::pngChunk("iTXt", QByteArray("XML:com.adobe.xmp\0\0\0\0\0", 22) + xmp);
    // After the header chunk (8 bytes of signature, 25 of IHDR).
    const QString path = dir.filePath(QStringLiteral("slow%1.png").arg(properties));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes.first(33) + itxt + bytes.mid(33)) < 0)
        return QString();
    return path;
}

// What the worker reads is what the file says, the date with its offset.
void TestMetadataWorker::readsWhatTheFileSays()
{
    const QString path = dir.filePath(QStringLiteral("dated.jpg"));
    QVERIFY(writeJpegWithExif(path, {{"Exif.Photo.DateTimeOriginal", "2024:09:24 10:14:59"},
                                     {"Exif.Photo.OffsetTimeOriginal", "+09:00"}}));
    MetadataWorker worker;
    QDateTime taken;
    QCOMPARE(worker.readDateTaken(path, &taken), MetadataWorker::Outcome::Read);
    QCOMPARE(taken, QDateTime(QDate(2024, 9, 24), QTime(10, 14, 59), QTimeZone(9 * 3600)));
    PictureInfo info;
    QCOMPARE(worker.readInfo(path, &info), MetadataWorker::Outcome::Read);
    QVERIFY(std::any_of(info.facts.cbegin(), info.facts.cend(), [](const PictureInfo::Fact &fact) {
        return fact.label == "Date taken" && fact.value.contains(QStringLiteral("2024"));
    }));
    QCOMPARE(info.format, QStringLiteral("JPEG image"));
}

void TestMetadataWorker::givenUp_data()
{
    QTest::addColumn<bool>("stopped"); // or out of time
    QTest::newRow("no longer wanted") << true;
    QTest::newRow("beyond its share") << false;
}

// A read given up ends the worker in the parse it is in (which would go on
// for minutes); the next read starts another and reads as ever.
void TestMetadataWorker::givenUp()
{
    QFETCH(bool, stopped);
    const QString slow = slowXmp(160000);
    const QString plain = dir.filePath(QStringLiteral("plain.png"));
    TestSupport::makeImage(plain, 20, 10);
    MetadataWorker worker;
    std::atomic<bool> stop{false};
    std::thread stopper;
    if (stopped)
        stopper = std::thread([&stop] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            stop = true;
        });
    const int before = MetadataWorker::started();
    PictureInfo info;
    const MetadataWorker::Outcome outcome = worker.readInfo(slow, &info, &stop, stopped ? 600000 : 300);
    if (stopper.joinable())
        stopper.join();
    QCOMPARE(outcome, MetadataWorker::Outcome::GivenUp);
    QCOMPARE(MetadataWorker::started(), before + 1);
    QCOMPARE(worker.readInfo(plain, &info), MetadataWorker::Outcome::Read);
    QCOMPARE(info.format, QStringLiteral("PNG image"));
    QCOMPARE(MetadataWorker::started(), before + 2);
}

// Closing a folder sorted by date taken does not wait for a file whose
// metadata takes minutes to parse.
void TestMetadataWorker::dateSortStopsWhileAFileIsParsed()
{
    const QString slow = slowXmp(160000);
    const int givenUp = MetadataWorker::givenUp();
    {
        auto reader = std::make_unique<DateTakenReader>(1);
        const int before = MetadataWorker::started();
        reader->add({slow});
        QTRY_VERIFY(MetadataWorker::started() > before);
    }
    // The parse, which alone takes minutes, was ended by the stop rather
    // than waited for.
    QCOMPARE(MetadataWorker::givenUp(), givenUp + 1);
}

QTEST_GUILESS_MAIN(TestMetadataWorker)
#include "tst_metadataworker.moc"
