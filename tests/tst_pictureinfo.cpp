/*
 * Checks what the picture code reads out of image metadata: the printed facts, the tag list, the
 * GPS position, the colour profile's name and the date taken. Most cases write a small JPEG with
 * chosen EXIF tags into a temporary directory, then hand its bytes or its path to the reader and
 * compare the result. The rest call the formatting and parsing helpers directly with plain values.
 * Qt Test feeds the table-driven tests from the slot of the same name ending in _data, so a
 * column's name and type must match the QFETCH that reads it.
 */
#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include "image/colorprofile.h"
#include "image/pictureinfo.h"
#include "exifwriter.h"
#include "testsupport.h"

// What a file says of its picture: the facts people look for, printed as
// people read them, and every tag; damaged metadata gives what it can.
class TestPictureInfo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so the rule on warnings
    // holds for all of them.
    void init() { TestSupport::failOnUnexpectedWarnings(); }

    void cameraFacts();
    void positionSigns_data();
    void positionSigns();
    void nothingToSay_data();
    void nothingToSay();
    void exposures_data();
    void exposures();
    void profileNamed();
    void datesTaken_data();
    void datesTaken();
    void dateTakenOfAFile();

private:
    // A JPEG whose EXIF holds `tags` (key, value as exiv2 reads them).
    QByteArray jpegWith(const QList<QPair<const char *, const char *>> &tags);

    // Shared by the tests and deleted with its contents when the test object goes, so nothing here
    // cleans up after itself.
    QTemporaryDir dir;
    // Counts the files jpegWith has named, giving p0.jpg, p1.jpg and so on, so that no call
    // overwrites the file of an earlier one.
    int written = 0;
};

// Goes through a real file because the writer takes a path, while readPictureInfo takes bytes. An
// empty array means that the write or the reading back failed.
QByteArray TestPictureInfo::jpegWith(const QList<QPair<const char *, const char *>> &tags)
{
    const QString path = dir.filePath(QStringLiteral("p%1.jpg").arg(written++));
    if (!writeJpegWithExif(path, tags))
        return QByteArray();
    QFile read(path);
    return read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray();
}

void TestPictureInfo::cameraFacts()
{
    const QByteArray jpeg = jpegWith({{"Exif.Image.Make", "Tembrisk"},
                                      {"Exif.Image.Model", "Test One"},
                                      {"Exif.Photo.LensModel", "50mm F1.8"},
                                      {"Exif.Photo.ExposureTime", "1/250"},
                                      {"Exif.Photo.FNumber", "28/10"},
                                      {"Exif.Photo.ISOSpeedRatings", "200"},
                                      {"Exif.Photo.FocalLength", "50/1"},
                                      {"Exif.Photo.FocalLengthIn35mmFilm", "75"},
                                      {"Exif.Photo.DateTimeOriginal", "2026:03:12 09:45:12"},
                                      {"Exif.Photo.OffsetTimeOriginal", "+09:00"},
                                      {"Exif.Image.Orientation", "6"}});
    // Stops here if the JPEG could not be made, so that a failed write is not mistaken for missing
    // facts.
    QVERIFY(!jpeg.isEmpty());
    const PictureInfo info = readPictureInfo(jpeg);
    QStringList facts;
    for (const PictureInfo::Fact &fact : info.facts)
        facts.append(QString::fromLatin1(fact.label) + QStringLiteral(": ") + fact.value);
    // The make and the model are two tags but one fact, joined by a space. On failure the whole
    // list is printed, to show what was read instead.
    QVERIFY2(facts.contains(QStringLiteral("Camera: Tembrisk Test One")), qPrintable(facts.join('|')));
    QVERIFY(facts.contains(QStringLiteral("Lens: 50mm F1.8")));
    QVERIFY(facts.contains(QStringLiteral("Exposure: 1/250 s")));
    // The tag holds the fraction 28/10, which must be divided out to 2.8.
    QVERIFY(facts.contains(QStringLiteral("Aperture: f/2.8")));
    QVERIFY(facts.contains(QStringLiteral("ISO: 200")));
    // Either way of writing the 35 mm equivalent passes, with or without the decimal.
    QVERIFY2(facts.contains(QStringLiteral("Focal length: 50 mm (75.0 mm)"))
                 || facts.contains(QStringLiteral("Focal length: 50 mm (75 mm)")),
             qPrintable(facts.join('|')));
    // The fact keeps the camera's own clock time and shows the offset beside it; unlike
    // readDateTaken, it does not convert to UTC.
    QVERIFY(facts.contains(QStringLiteral("Date taken: 2026:03:12 09:45:12 +09:00")));
    QVERIFY2(info.format.contains(QStringLiteral("JPEG")), qPrintable(info.format));
    QVERIFY(!info.hasPosition);
    // Every tag, by exiv2's name.
    bool makeListed = false;
    for (const auto &tag : info.tags)
        makeListed = makeListed || (tag.first == QLatin1String("Exif.Image.Make") && tag.second == QLatin1String("Tembrisk"));
    QVERIFY(makeListed);
}

void TestPictureInfo::positionSigns_data()
{
    QTest::addColumn<QString>("latitudeRef");
    QTest::addColumn<QString>("longitudeRef");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    // EXIF stores degrees, minutes and seconds without a sign: 35 + 30/60 = 35.5 and 139 + 45/60 =
    // 139.75. Both rows use the same numbers, so only the reference letters can turn the result
    // negative.
    QTest::newRow("north east") << "N" << "E" << 35.5 << 139.75;
    QTest::newRow("south west") << "S" << "W" << -35.5 << -139.75;
}

void TestPictureInfo::positionSigns()
{
    QFETCH(QString, latitudeRef);
    QFETCH(QString, longitudeRef);
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    // The tag list holds bare char pointers, so these arrays must keep the bytes alive until
    // jpegWith returns.
    const QByteArray lat = latitudeRef.toLatin1();
    const QByteArray lon = longitudeRef.toLatin1();
    const QByteArray jpeg = jpegWith({{"Exif.GPSInfo.GPSLatitudeRef", lat.constData()},
                                      {"Exif.GPSInfo.GPSLatitude", "35/1 30/1 0/1"},
                                      {"Exif.GPSInfo.GPSLongitudeRef", lon.constData()},
                                      {"Exif.GPSInfo.GPSLongitude", "139/1 45/1 0/1"}});
    const PictureInfo info = readPictureInfo(jpeg);
    QVERIFY(info.hasPosition);
    QCOMPARE(info.latitude, latitude);
    QCOMPARE(info.longitude, longitude);
}

// No metadata, no picture, or metadata cut short: nothing said, nothing
// thrown.
void TestPictureInfo::nothingToSay_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("no picture") << QByteArray("not a picture at all");
    QByteArray cut = jpegWith({{"Exif.Image.Make", "Tembrisk"}, {"Exif.Photo.UserComment", "a long comment"}});
    // Forty bytes from the marker leave the six-byte Exif identifier and 34 bytes of the TIFF
    // data, which ends the block far short of the length it declares.
    QTest::newRow("EXIF cut short") << cut.first(cut.indexOf("Exif") + 40);
    QImage plain(8, 8, QImage::Format_RGB32);
    plain.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    plain.save(&buffer, "PNG");
    QTest::newRow("a PNG without metadata") << png;
}

void TestPictureInfo::nothingToSay()
{
    QFETCH(QByteArray, bytes);
    const PictureInfo info = readPictureInfo(bytes);
    // No facts at all also passes. Camera and Orientation are let through because damaged metadata
    // may still give up a tag or two.
    for (const PictureInfo::Fact &fact : info.facts)
        QVERIFY2(fact.label == "Camera" || fact.label == "Orientation", fact.label.constData());
    QVERIFY(!info.hasPosition);
}

void TestPictureInfo::exposures_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("a 250th") << 1.0 / 250 << "1/250 s";
    QTest::newRow("a third") << 1.0 / 3 << "1/3 s";
    QTest::newRow("two and a half") << 2.5 << "2.5 s";
    // Zero stands for no exposure time and must give empty text, not a division by zero or "0 s".
    QTest::newRow("none") << 0.0 << "";
}

void TestPictureInfo::exposures()
{
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(exposureText(seconds), text);
}

// A profile says its own name; no profile, or a damaged one, says none.
void TestPictureInfo::profileNamed()
{
    const QByteArray p3 = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    QVERIFY2(profileDescription(p3).contains(QStringLiteral("P3")), qPrintable(profileDescription(p3)));
    QCOMPARE(profileDescription(QByteArray()), QString());
    // An ICC header alone takes 128 bytes, so 40 bytes end inside it, before any tag that could
    // hold the name.
    QCOMPARE(profileDescription(p3.first(40)), QString());
}


void TestPictureInfo::datesTaken_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("subSeconds");
    QTest::addColumn<QString>("offset");
    QTest::addColumn<QDateTime>("expected");
    const QDate day(2026, 3, 12);
    const QTime time(9, 45, 12);
    QTest::newRow("local time without an offset") << "2026:03:12 09:45:12" << "" << "" << QDateTime(day, time);
    // UTC is the clock time minus the offset: 09:45:12 less nine hours is 00:45:12. In the next
    // row, taking away -05:30 adds, giving 15:15:12.
    QTest::newRow("ahead of UTC") << "2026:03:12 09:45:12" << "" << "+09:00"
                                  << QDateTime(day, QTime(0, 45, 12), QTimeZone::utc());
    QTest::newRow("behind UTC") << "2026:03:12 09:45:12" << "" << "-05:30"
                                << QDateTime(day, QTime(15, 15, 12), QTimeZone::utc());
    // The digits are read as decimals after the point, so "25" is 0.25 s, or 250 ms, and not 25
    // ms.
    QTest::newRow("sub-seconds as a fraction") << "2026:03:12 09:45:12" << "25" << ""
                                               << QDateTime(day, time.addMSecs(250));
    // Cut to 999 ms, not rounded: rounding 0.999999 s up would move the picture to midnight of the
    // next day.
    QTest::newRow("sub-seconds into the next day") << "2026:03:12 23:59:59" << "999999" << "+00:00"
                                                   << QDateTime(day, QTime(23, 59, 59, 999), QTimeZone::utc());
    QTest::newRow("an ISO date") << "2026-03-12T09:45:12" << "" << "" << QDateTime(day, time);
    // The date survives a bad offset and is then taken as local time, as if no offset were given.
    QTest::newRow("an offset out of range is left aside") << "2026:03:12 09:45:12" << "" << "+15:00" << QDateTime(day, time);
    QTest::newRow("a blank date") << "    :  :     :  :  " << "" << "" << QDateTime();
    QTest::newRow("no such month") << "2026:13:12 09:45:12" << "" << "" << QDateTime();
    QTest::newRow("cut short") << "2026:03:12 09:45" << "" << "" << QDateTime();
}

void TestPictureInfo::datesTaken()
{
    QFETCH(QString, date);
    QFETCH(QString, subSeconds);
    QFETCH(QString, offset);
    QFETCH(QDateTime, expected);
    const QDateTime taken = exifDateTime(date, subSeconds, offset);
    // Validity is compared first because an invalid date has no meaningful instant. Valid ones are
    // compared as milliseconds since the epoch, so local and UTC values match when they name the
    // same moment.
    QCOMPARE(taken.isValid(), expected.isValid());
    if (expected.isValid())
        QCOMPARE(taken.toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
}

// Read from the file itself; a file without the tag, or no picture, has
// no date.
void TestPictureInfo::dateTakenOfAFile()
{
    const QString dated = dir.filePath(QStringLiteral("dated.jpg"));
    QVERIFY(writeJpegWithExif(dated, {{"Exif.Photo.DateTimeOriginal", "2026:03:12 09:45:12"},
                                      {"Exif.Photo.SubSecTimeOriginal", "5"},
                                      {"Exif.Photo.OffsetTimeOriginal", "+09:00"}}));
    // Nine hours off 09:45:12 gives 00:45:12 UTC, and the sub-second "5" means half a second, 500
    // ms.
    QCOMPARE(readDateTaken(dated), QDateTime(QDate(2026, 3, 12), QTime(0, 45, 12, 500), QTimeZone::utc()));
    const QString undated = dir.filePath(QStringLiteral("undated.jpg"));
    // This file does carry EXIF, so it is the missing date tag that is tested, not missing
    // metadata.
    QVERIFY(writeJpegWithExif(undated, {{"Exif.Image.Make", "Tembrisk"}}));
    QVERIFY(!readDateTaken(undated).isValid());
    const QString text = dir.filePath(QStringLiteral("text.jpg"));
    QFile file(text);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    // Closing flushes the buffered text to disk before readDateTaken opens the same path.
    file.close();
    QVERIFY(!readDateTaken(text).isValid());
    QVERIFY(!readDateTaken(dir.filePath(QStringLiteral("missing.jpg"))).isValid());
}

// Runs without a GUI application, which QImage does not need. The moc output is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestPictureInfo)
#include "tst_pictureinfo.moc"
