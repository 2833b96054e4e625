#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "image/imageloader.h"
#include "image/picturemaker.h"
#include "image/svgdocument.h"
#include "image/zoom.h"
#include "testsupport.h"

#include <zlib.h>

Q_DECLARE_METATYPE(ReadFault)

// SVG pictures: drawn anew at each size, never reading anything outside the
// file, and bounded in time and memory whatever the file asks for.
class TestVectorPicture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { configureImageReading(); }
    void init() { TestSupport::failOnUnexpectedWarnings(); }

    void drawnAtEverySize_data();
    void drawnAtEverySize();
    void outsideReferencesNeverRead();
    void hostileDocumentsBounded_data();
    void hostileDocumentsBounded();
    void gradientStopsCut();

private:
    QString write(const QString &name, const QByteArray &bytes);

    QTemporaryDir folder;
};

namespace {

const QByteArray svgOpen = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\"";

// A black triangle over the top left half of a white 10 x 10 square.
QByteArray triangle(const QByteArray &prolog = QByteArray(), const QByteArray &ink = "#000")
{
    return prolog + svgOpen + " width=\"10\" height=\"10\" viewBox=\"0 0 100 100\">"
        + "<rect width=\"100\" height=\"100\" fill=\"#fff\"/><polygon points=\"0,0 100,0 0,100\" fill=\"" + ink
        + "\"/></svg>";
}

QByteArray gzipped(const QByteArray &data)
{
    z_stream stream = {};
    // 16 added to the window's bits writes a gzip member.
    if (deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return QByteArray();
    QByteArray out(int(deflateBound(&stream, uLong(data.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.truncate(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return result == Z_STREAM_END ? out : QByteArray();
}

QByteArray pngOf(QColor colour, QSize size = QSize(4, 4))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

// Where each row of the picture turns from black to white.
QList<int> edgeOfEachRow(const QImage &image)
{
    QList<int> edges;
    for (int y = 0; y < image.height(); ++y) {
        int x = 0;
        while (x < image.width() && qGray(image.pixel(x, y)) < 128)
            ++x;
        edges.append(x);
    }
    return edges;
}

} // namespace

QString TestVectorPicture::write(const QString &name, const QByteArray &bytes)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

void TestVectorPicture::drawnAtEverySize_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("plain") << "plain.svg" << triangle();
    QTest::newRow("compressed") << "compressed.svgz" << gzipped(triangle());
    QTest::newRow("prolog, comments and an entity")
        << "prolog.svg"
        << triangle("\xef\xbb\xbf<?xml version=\"1.0\"?>\n<!-- drawn by hand -->\n"
                    "<!DOCTYPE svg [<!ENTITY ink \"#000\">]>\n",
                    "&ink;");
    // The content decides the format, not the name.
    QTest::newRow("named as a PNG") << "named.png" << triangle();
}

// At 400 % the triangle's edge moves a pixel each row: drawn at that size,
// not a 10 x 10 bitmap scaled, whose edge would move four pixels every
// fourth row.
void TestVectorPicture::drawnAtEverySize()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    const QString path = write(name, bytes);
    QVERIFY(!path.isEmpty());

    ViewSettings settings;
    settings.zoomType = R400;
    settings.viewSize = QSize(300, 200);
    const ViewPicture large = makeViewPicture(path, settings);
    QCOMPARE(large.fault, ReadFault::None);
    QCOMPARE(large.pictureSize, QSize(10, 10));
    QCOMPARE(large.image.size(), QSize(40, 40));
    const QList<int> edges = edgeOfEachRow(large.image);
    for (int y = 1; y < 36; ++y)
        QVERIFY2(edges.at(y) == edges.at(y - 1) - 1, qPrintable(QStringLiteral("row %1: %2 after %3")
                                                                     .arg(y)
                                                                     .arg(edges.at(y))
                                                                     .arg(edges.at(y - 1))));

    settings.zoomType = WITHIN_WH;
    const ViewPicture fitted = makeViewPicture(path, settings);
    const int side = fitted.image.height();
    QCOMPARE(fitted.image.width(), side);
    QVERIFY2(side > 190 && side <= 200, qPrintable(QString::number(side)));
    QVERIFY(qAbs(edgeOfEachRow(fitted.image).at(side / 2) - (side - side / 2)) <= 1);

    // The icon: drawn at the smallest size that covers the box asked.
    ImageDecoder icon(path);
    QCOMPARE(icon.read(QSize(6, 3)).size(), QSize(6, 6));
}

// The file names an image on disk twice (relative and absolute) and a style
// sheet on disk; none is read. Its embedded PNG is drawn.
void TestVectorPicture::outsideReferencesNeverRead()
{
    const QByteArray red = pngOf(Qt::red);
    QVERIFY(!write("red.png", red).isEmpty());
    const QString sheet = write("sheet.css", "rect { fill: #f00 }");
    QVERIFY(!sheet.isEmpty());
    const QByteArray document = "<?xml-stylesheet type=\"text/css\" href=\"" + QFile::encodeName(sheet) + "\"?>"
        + svgOpen + " width=\"40\" height=\"10\">"
        + "<image width=\"10\" height=\"10\" xlink:href=\"red.png\"/>"
        + "<image x=\"10\" width=\"10\" height=\"10\" xlink:href=\"" + QFile::encodeName(folder.filePath("red.png"))
        + "\"/>" + "<image x=\"20\" width=\"10\" height=\"10\" xlink:href=\"data:image/png;base64,"
        + pngOf(Qt::green).toBase64() + "\"/>" + "<rect x=\"30\" width=\"10\" height=\"10\" fill=\"#00f\"/></svg>";
    const QString path = write("references.svg", document);

    ImageDecoder decoder(path);
    const QImage picture = decoder.read();
    QCOMPARE(picture.size(), QSize(40, 10));
    QCOMPARE(qAlpha(picture.pixel(5, 5)), 0);
    QCOMPARE(qAlpha(picture.pixel(15, 5)), 0);
    QCOMPARE(picture.pixelColor(25, 5), QColor(Qt::green));
    QCOMPARE(picture.pixelColor(35, 5), QColor(Qt::blue));
}

void TestVectorPicture::hostileDocumentsBounded_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Fitted in 300 x 200: the fault (a picture is drawn for None).
    QTest::addColumn<ReadFault>("fault");

    QByteArray laughs = "<!DOCTYPE svg [<!ENTITY l0 \"lol\">";
    for (int i = 1; i < 10; ++i)
        laughs += QStringLiteral("<!ENTITY l%1 \"%2\">").arg(i).arg(QStringLiteral("&l%1;").arg(i - 1).repeated(10)).toUtf8();
    QTest::newRow("entities nested a billion times") << laughs + "]>" + svgOpen + "><text>&l9;</text></svg>"
                                                     << ReadFault::Damaged;
    QTest::newRow("a long entity referred to often")
        << "<!DOCTYPE svg [<!ENTITY a \"" + QByteArray(4000, 'a') + "\">]>" + svgOpen + "><text>"
               + QByteArray("&a;").repeated(20000) + "</text></svg>"
        << ReadFault::Damaged;

    // Three levels of a thousand <use> each: a billion rectangles drawn.
    QByteArray uses = svgOpen + "><defs><rect id=\"u0\" width=\"9\" height=\"9\"/>";
    for (int level = 1; level <= 3; ++level) {
        uses += "<g id=\"u" + QByteArray::number(level) + "\">"
            + ("<use xlink:href=\"#u" + QByteArray::number(level - 1) + "\"/>").repeated(1000) + "</g>";
    }
    QTest::newRow("use multiplied") << uses + "</defs><use xlink:href=\"#u3\"/></svg>" << ReadFault::Damaged;

    // 400,000 rectangles as large as the picture, within the count of what
    // is drawn: each costs what it covers, so drawing stops at its deadline.
    QTest::newRow("drawing past its deadline")
        << svgOpen + " width=\"300\" height=\"200\"><defs><rect id=\"r\" width=\"300\" height=\"200\" fill-opacity=\"0.5\"/>"
               + "<g id=\"g\">" + QByteArray("<use xlink:href=\"#r\"/>").repeated(1000) + "</g></defs>"
               + QByteArray("<use xlink:href=\"#g\"/>").repeated(400) + "</svg>"
        << ReadFault::TooLarge;

    QByteArray rules, styled;
    for (int i = 0; i < 3000; ++i) {
        rules += ".c" + QByteArray::number(i) + "{fill:#123}";
        styled += "<rect class=\"c" + QByteArray::number(i) + "\" width=\"1\" height=\"1\"/>";
    }
    QTest::newRow("style rules times elements") << svgOpen + "><style>" + rules + "</style>" + styled + "</svg>"
                                                << ReadFault::Damaged;

    QTest::newRow("inflates past the bound")
        << gzipped(svgOpen + ">" + QByteArray(SvgDocument::maxXmlBytes + 1, ' ') + "</svg>") << ReadFault::Damaged;
    QTest::newRow("nested deeper than drawn") << svgOpen + ">" + QByteArray("<g>").repeated(100000) + "</svg>"
                                              << ReadFault::Damaged;
    QTest::newRow("not well formed") << svgOpen + "><rect width=\"1\" height=\"1\"></g></svg>" << ReadFault::Damaged;

    // Bounded, and drawn.
    QTest::newRow("a gradient of 200,000 stops")
        << svgOpen + " width=\"30\" height=\"20\"><defs><linearGradient id=\"g\">"
               + QByteArray("<stop offset=\"0.5\" stop-color=\"red\"/>").repeated(200000)
               + "</linearGradient></defs><rect width=\"30\" height=\"20\" fill=\"url(#g)\"/></svg>"
        << ReadFault::None;
    QByteArray hugePng = pngOf(Qt::red);
    // Its header (after the 8-byte signature and the chunk's length and
    // type) declares 30,000 x 30,000, under a checksum that matches.
    hugePng.replace(16, 8, QByteArray::fromHex("0000753000007530"));
    const uLong crc = crc32(0, reinterpret_cast<const Bytef *>(hugePng.constData() + 12), 17);
    hugePng.replace(29, 4, QByteArray::fromHex(QByteArray::number(quint32(crc), 16).rightJustified(8, '0')));
    QTest::newRow("an embedded PNG of a gigapixel")
        << svgOpen + " width=\"30\" height=\"20\"><image width=\"30\" height=\"20\" xlink:href=\"data:image/png;base64,"
               + hugePng.toBase64() + "\"/></svg>"
        << ReadFault::None;
    QTest::newRow("a billion pixels wide") << svgOpen + " width=\"1000000000\" height=\"10\"><rect width=\"1e9\" "
                                                        "height=\"10\"/></svg>"
                                           << ReadFault::None;
    QTest::newRow("a view box of 1e300") << svgOpen + " viewBox=\"0 0 1e300 1e300\"><circle r=\"1e299\"/></svg>"
                                         << ReadFault::Damaged;
}

// Each is refused, or drawn within the image budget. What each would cost
// unbounded (minutes and gigabytes) shows as a fault here, or as memory, or
// in the work counted below (the gradient's stops).
void TestVectorPicture::hostileDocumentsBounded()
{
    QFETCH(QByteArray, bytes);
    QFETCH(ReadFault, fault);
    const QString path = write(QStringLiteral("hostile.svg"), bytes);
    QVERIFY(!path.isEmpty());
    QVERIFY(TestSupport::resetPeakMemory());
    // What the row adds to what the process holds already (under the
    // address sanitizer that includes the earlier rows' freed memory).
    const qint64 before = TestSupport::procStatusKb("VmRSS");
    ViewSettings settings;
    settings.zoomType = WITHIN_WH;
    settings.viewSize = QSize(300, 200);
    const ViewPicture made = makeViewPicture(path, settings);
    QCOMPARE(made.fault, fault);
    QCOMPARE(made.image.isNull(), fault != ReadFault::None);
    const qint64 grown = TestSupport::procStatusKb("VmHWM") - before;
    QVERIFY2(grown < 512 * 1024, qPrintable(QString::number(grown)));
}

// QtSvg adds each stop to a sorted list, in time growing with the square of
// their number: of 200,000 stops, the first SvgDocument::maxStops reach it.
void TestVectorPicture::gradientStopsCut()
{
    const QByteArray stops = QByteArray("<stop offset=\"0.5\" stop-color=\"red\"/>").repeated(200000);
    const SvgDocument document = SvgDocument::prepare(svgOpen + " width=\"30\" height=\"20\"><defs><linearGradient id=\"g\">"
                                                      + stops + "</linearGradient></defs></svg>");
    QCOMPARE(document.outcome(), SvgDocument::Outcome::Ready);
    QCOMPARE(document.xml().count("<stop"), qsizetype(SvgDocument::maxStops));
}

QTEST_MAIN(TestVectorPicture)
#include "tst_vectorpicture.moc"
