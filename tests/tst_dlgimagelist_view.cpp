#include <QApplication>
#include <QKeyEvent>
#include <QBuffer>
#include <QElapsedTimer>
#include <QTest>

#include "image/zoom.h"

#include <tiffio.h>
#include "view/pictureview.h"
#include "windowfixture.h"

// What the view area shows of pictures that are more than a plain raster:
// those a camera stored turned, and animations.
class TestDlgImageListView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void portraitPhotoDrawnUpright();
    void animationPlays_data();
    void animationPlays();
    void shortDelaysClamped();
    void animationHeldAndStepped();
    void pagesOfATiff();
    void playbackStops_data();
    void playbackStops();
    void hostileAnimationBounded();
    void pageTurnsUsePreparedPictures();
    void namedFileMadeOnceForTheView();
    void preparationDroppedOnChange_data();
    void preparationDroppedOnChange();
    void heldKeyBuildsNoBacklog();
    void pageTurnDoesNotWait();

private:
    // Copies the named fixtures into a folder of their own and opens it in a
    // shown window at 100 %.
    std::unique_ptr<DlgImageList> openShown(const QStringList &fixtures, const QByteArray &patched = {});

    // A shown window at 100 % on `count` pictures whose widths tell them
    // apart (100 + i pixels), the first one drawn.
    std::unique_ptr<DlgImageList> openPictures(int count);

    std::unique_ptr<QTemporaryDir> dir;
};

namespace {

const QString dataDir = QStringLiteral(TEMBRISK_TEST_DATA);

// The colour of the middle of the picture shown, and the colours seen in
// turn while the event loop runs for `ms` (each change of the pixmap once);
// sampling ends early once `enough` are seen.
QList<QRgb> coloursShown(QLabel *label, int ms, qsizetype enough = -1)
{
    QList<QRgb> seen;
    qint64 key = -1;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms && seen.size() != enough) {
        const QPixmap pixmap = label->pixmap();
        if (!pixmap.isNull() && pixmap.cacheKey() != key) {
            key = pixmap.cacheKey();
            const QImage image = pixmap.toImage();
            seen.append(image.pixel(image.width() / 2, image.height() / 2) | 0xff000000);
        }
        QTest::qWait(5);
    }
    return seen;
}

} // namespace

void TestDlgImageListView::init()
{
    TestSupport::failOnUnexpectedWarnings();
    TestSupport::resetSettings();
    dir = std::make_unique<QTemporaryDir>();
}

std::unique_ptr<DlgImageList> TestDlgImageListView::openShown(const QStringList &fixtures, const QByteArray &patched)
{
    for (const QString &name : fixtures)
        QFile::copy(dataDir + QLatin1Char('/') + name, dir->filePath(name));
    if (!patched.isEmpty()) {
        QFile file(dir->filePath(QStringLiteral("patched.gif")));
        if (file.open(QIODevice::WriteOnly))
            file.write(patched);
    }
    TestSupport::makeImage(dir->filePath(QStringLiteral("zz-still.png")), 16, 12);
    SettingsStore::instance().setInt(DLG_IL_ZOOM_TYPE, R100);
    auto w = std::make_unique<DlgImageList>(nullptr, SettingsStore::instance(), TestSupport::listingWaitMs);
    w->resize(600, 400);
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get()))
        qWarning("the window was not shown");
    w->setImagePath(dir->path(), QString());
    return w;
}

// A phone's portrait photo: stored 400 x 200 with EXIF orientation 6. It is
// fitted as the 200 x 400 picture it is, and the rotation combo turns that.
void TestDlgImageListView::portraitPhotoDrawnUpright()
{
    QImage stored(400, 200, QImage::Format_RGB32);
    stored.fill(Qt::blue);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 100; ++x)
            stored.setPixel(x, y, qRgb(255, 0, 0)); // the stored left is the upright top
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(stored.save(&buffer, "jpeg", 95));
    const QByteArray tiff = QByteArray::fromHex("4d4d002a00000008" "0001" "011200030000000100060000" "00000000");
    const QByteArray exif = QByteArray("Exif\0\0", 6) + tiff;
    jpeg.insert(2, QByteArray::fromHex("ffe1") + TestSupport::bigEndian16(int(exif.size()) + 2) + exif);
    QFile file(dir->filePath(QStringLiteral("portrait.jpg")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(jpeg);
    file.close();

    SettingsStore::instance().setInt(DLG_IL_ZOOM_TYPE, WITHIN_WH);
    DlgImageList w(nullptr, SettingsStore::instance(), TestSupport::listingWaitMs);
    WindowParts p(&w);
    p.viewArea->resize(400, 300);
    w.setImagePath(dir->path(), QString());
    QCOMPARE(p.pixmapSize(), QSize(148, 296));
    QImage shown = p.label->pixmap().toImage();
    QVERIFY(qRed(shown.pixel(74, 20)) > 200 && qBlue(shown.pixel(74, 20)) < 50);
    QVERIFY(qBlue(shown.pixel(74, 280)) > 200);

    p.cmbRot->setCurrentIndex(1); // 90: the upright picture lies on its side
    QTRY_COMPARE(p.pixmapSize(), QSize(396, 198));
    shown = p.label->pixmap().toImage();
    QVERIFY(qRed(shown.pixel(380, 99)) > 200);
    QVERIFY(qBlue(shown.pixel(20, 99)) > 200);
}

// Four frames of red, green (0, 128, 0), blue and white, 100 ms each, looping for ever.
void TestDlgImageListView::animationPlays_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::newRow("GIF") << "animated.gif";
    QTest::newRow("WebP") << "animated.webp";
}

void TestDlgImageListView::animationPlays()
{
    QFETCH(QString, fixture);
    auto w = openShown({fixture});
    WindowParts p(w.get());
    QCOMPARE(p.pixmapSize(), QSize(16, 12));
    // Six frames in turn (the bound is for a slow, busy machine).
    const QList<QRgb> seen = coloursShown(p.label, 20000, 6);
    QCOMPARE(seen.size(), 6);
    const QList<QRgb> cycle{qRgb(255, 0, 0), qRgb(0, 128, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)};
    const qsizetype start = cycle.indexOf(seen.first());
    QVERIFY(start >= 0);
    for (qsizetype i = 0; i < seen.size(); ++i) {
        const QRgb want = cycle.at((start + i) % cycle.size());
        QVERIFY2(qAbs(qRed(seen.at(i)) - qRed(want)) < 40 && qAbs(qGreen(seen.at(i)) - qGreen(want)) < 40
                     && qAbs(qBlue(seen.at(i)) - qBlue(want)) < 40,
                 qPrintable(QString::number(i) + QLatin1Char(' ') + QString::number(seen.at(i), 16)));
    }
    // Zoom applies to every frame.
    p.cmbZoom->setCurrentIndex(R200 - 1);
    QTest::qWait(250);
    QCOMPARE(p.pixmapSize(), QSize(32, 24));
}

// P holds an animation on its frame and lets it play on; , and . step one
// frame back and on (back from the first to the last); the status line
// says which frame is shown and that it is held. The keys reach the view
// from the list.
void TestDlgImageListView::animationHeldAndStepped()
{
    auto w = openShown({QStringLiteral("animated.gif")});
    WindowParts p(w.get());
    auto *view = w->findChild<PictureView *>();
    auto *status = w->findChild<QLabel *>(QStringLiteral("lblStatus"));
    QVERIFY(view && status);
    QList<int> frames;
    connect(view, &PictureView::sig_frameShown, this, [&frames](int frame, bool) { frames.append(frame); });
    // Once the first frame has come round again, the animation's length is known.
    QTRY_VERIFY_WITH_TIMEOUT(frames.size() >= 2 && frames.last() == 1 && frames.contains(4), 20000);
    const QList<QRgb> cycle{qRgb(255, 0, 0), qRgb(0, 128, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)};
    const auto shownColour = [&p] {
        const QImage image = p.label->pixmap().toImage();
        return image.pixel(image.width() / 2, image.height() / 2) | 0xff000000;
    };
    const auto key = [&p](Qt::Key k) { QTest::keyClick(p.list, k); };

    key(Qt::Key_P);
    QVERIFY(view->isHeld());
    const int held = view->frame();
    QVERIFY(held >= 1 && held <= 4);
    QVERIFY2(status->text().endsWith(QStringLiteral("frame %1, held").arg(held)), qPrintable(status->text()));
    QTest::qWait(500); // five of its delays
    QCOMPARE(view->frame(), held);
    QCOMPARE(shownColour(), cycle.at(held - 1));

    key(Qt::Key_Period);
    const int next = held % 4 + 1;
    QTRY_COMPARE(view->frame(), next);
    QCOMPARE(shownColour(), cycle.at(next - 1));
    key(Qt::Key_Comma);
    QTRY_COMPARE(view->frame(), held);
    QCOMPARE(shownColour(), cycle.at(held - 1));
    for (int back = held; back > 1; --back) {
        key(Qt::Key_Comma);
        QTRY_COMPARE(view->frame(), back - 1);
    }
    key(Qt::Key_Comma);
    QTRY_COMPARE(view->frame(), 4);
    QCOMPARE(shownColour(), cycle.at(3));
    QVERIFY(view->isHeld());

    key(Qt::Key_P);
    QVERIFY(!view->isHeld());
    QTRY_VERIFY_WITH_TIMEOUT(view->frame() != 4, 20000);
    QVERIFY2(!status->text().contains(QStringLiteral("held")), qPrintable(status->text()));
}

// A TIFF of three pages: Ctrl+Page Down and Ctrl+Page Up turn its pages,
// whichever reader takes each (the second is mirrored: Qt's), the status line
// says which is shown, a zoom keeps the page, and the file shown again
// starts at its first page. Its icon is the first page.
void TestDlgImageListView::pagesOfATiff()
{
    const QString path = dir->filePath(QStringLiteral("pages.tiff"));
    TIFF *tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    QVERIFY(tiff);
    const QList<std::pair<QSize, QRgb>> pages{{QSize(40, 30), qRgb(255, 0, 0)}, {QSize(32, 16), qRgb(0, 255, 0)},
                                              {QSize(30, 40), qRgb(0, 0, 255)}};
    for (int n = 0; n < pages.size(); ++n) {
        const auto &[size, colour] = pages.at(n);
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, quint32(size.width()));
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, quint32(size.height()));
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, quint16(8));
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, quint16(3));
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, quint16(PHOTOMETRIC_RGB));
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, quint16(PLANARCONFIG_CONTIG));
        TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, quint32(FILETYPE_PAGE));
        TIFFSetField(tiff, TIFFTAG_PAGENUMBER, quint16(n), quint16(pages.size()));
        std::vector<uchar> pixels(size_t(size.width() * size.height() * 3));
        for (size_t i = 0; i < pixels.size(); i += 3) {
            pixels[i] = uchar(qRed(colour));
            pixels[i + 1] = uchar(qGreen(colour));
            pixels[i + 2] = uchar(qBlue(colour));
        }
        if (n == 1)
            TIFFSetField(tiff, TIFFTAG_ORIENTATION, quint16(ORIENTATION_TOPRIGHT));
        for (int y = 0; y < size.height(); ++y)
            QVERIFY(TIFFWriteScanline(tiff, pixels.data() + size_t(y * size.width() * 3), quint32(y), 0) >= 0);
        QVERIFY(TIFFWriteDirectory(tiff));
    }
    TIFFClose(tiff);

    auto w = openShown({});
    WindowParts p(w.get());
    auto *status = w->findChild<QLabel *>(QStringLiteral("lblStatus"));
    QCOMPARE(w->imageFiles().first(), path);
    QCOMPARE(p.pixmapSize(), QSize(40, 30));
    QVERIFY2(status->text().contains(QStringLiteral("page 1 / 3")), qPrintable(status->text()));
    const auto shownColour = [&p] {
        const QImage image = p.label->pixmap().toImage();
        return image.pixel(image.width() / 2, image.height() / 2) | 0xff000000;
    };
    const auto key = [&p](Qt::Key k) { QTest::keyClick(p.list, k, Qt::ControlModifier); };

    key(Qt::Key_PageDown);
    QTRY_COMPARE(p.pixmapSize(), QSize(32, 16));
    QCOMPARE(shownColour(), qRgb(0, 255, 0));
    QVERIFY2(status->text().contains(QStringLiteral("page 2 / 3")), qPrintable(status->text()));
    key(Qt::Key_PageDown);
    QTRY_COMPARE(p.pixmapSize(), QSize(30, 40));
    key(Qt::Key_PageDown); // the last page stays
    QTRY_COMPARE(p.pixmapSize(), QSize(30, 40));
    key(Qt::Key_PageUp);
    QTRY_COMPARE(p.pixmapSize(), QSize(32, 16));
    p.cmbZoom->setCurrentIndex(R200 - 1);
    QTRY_COMPARE(p.pixmapSize(), QSize(64, 32));
    QVERIFY2(status->text().contains(QStringLiteral("page 2 / 3")), qPrintable(status->text()));

    p.setCurrentRow(1); // the still picture after it, 16 x 12 at 200 %
    QVERIFY2(!status->text().contains(QStringLiteral("page")), qPrintable(status->text()));
    QTRY_COMPARE(p.pixmapSize(), QSize(32, 24));
    p.setCurrentRow(0);
    QTRY_COMPARE(p.pixmapSize(), QSize(80, 60));
    QCOMPARE(shownColour(), qRgb(255, 0, 0));
}

// Frames that ask for no delay are shown 100 ms each, not as fast as the
// machine can decode them.
void TestDlgImageListView::shortDelaysClamped()
{
    QByteArray gif = TestSupport::fileBytes(dataDir + QStringLiteral("/animated.gif"));
    for (qsizetype at = gif.indexOf("\x21\xf9\x04"); at >= 0; at = gif.indexOf("\x21\xf9\x04", at + 1)) {
        gif[at + 4] = 0;
        gif[at + 5] = 0;
    }
    auto w = openShown({}, gif);
    WindowParts p(w.get());
    // Six frames take five delays of 100 ms at the least, however fast the
    // machine; a slow one only takes longer.
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(coloursShown(p.label, 20000, 6).size(), 6);
    QVERIFY2(clock.elapsed() >= 400, qPrintable(QString::number(clock.elapsed())));
}

void TestDlgImageListView::playbackStops_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("page turn") << "page";
    QTest::newRow("window hidden") << "hide";
    QTest::newRow("window minimised") << "minimise";
}

void TestDlgImageListView::playbackStops()
{
    QFETCH(QString, how);
    auto w = openShown({QStringLiteral("animated.gif")});
    WindowParts p(w.get());
    // Playing: a second frame comes (the bound is for a slow, busy machine).
    QCOMPARE(coloursShown(p.label, 10000, 2).size(), 2);
    if (how == QLatin1String("page"))
        p.button(QStringLiteral("btnNext"))->click();
    else if (how == QLatin1String("hide"))
        w->hide();
    else
        w->setWindowState(Qt::WindowMinimized);
    QTest::qWait(50);
    QCOMPARE(coloursShown(p.label, 400).size(), 1);
    if (how == QLatin1String("minimise")) {
        w->setWindowState(Qt::WindowNoState);
        QCOMPARE(coloursShown(p.label, 10000, 2).size(), 2); // and plays on when restored
    }
}

// 10,000 frames without delays on a screen of 4,000 x 4,000 pixels, 250 KB
// in all: it opens at once, shows a frame at most every 100 ms, and leaves
// the GUI thread free between frames.
void TestDlgImageListView::hostileAnimationBounded()
{
    QByteArray gif = QByteArray("GIF89a") + QByteArray::fromHex("a00fa00f" "800000") // 4000 x 4000, 2 colours
        + QByteArray::fromHex("000000ffffff")
        + QByteArray::fromHex("21ff0b") + "NETSCAPE2.0" + QByteArray::fromHex("03010000" "00");
    for (int i = 0; i < 10000; ++i)
        gif += QByteArray::fromHex("21f90400000000" "00") // no delay
            + QByteArray::fromHex("2c") + char(i % 200) + '\0' + QByteArray::fromHex("0000" "01000100" "00")
            + QByteArray::fromHex("02024c01" "00"); // one pixel
    gif += ';';
    QElapsedTimer opening;
    opening.start();
    auto w = openShown({}, gif);
    WindowParts p(w.get());
    // Bounds that only a hang exceeds: the machine may be slow and busy.
    QVERIFY2(opening.elapsed() < 60000, qPrintable(QString::number(opening.elapsed())));
    QCOMPARE(p.pixmapSize(), QSize(4000, 4000));

    // Frames come no faster than one per 100 ms, however long they take.
    qint64 longestGap = 0;
    QElapsedTimer clock, gap;
    clock.start();
    gap.start();
    int frames = 0;
    qint64 lastKey = p.label->pixmap().cacheKey();
    while (clock.elapsed() < 1500 || (frames < 2 && clock.elapsed() < 60000)) {
        QTest::qWait(5);
        longestGap = qMax(longestGap, gap.restart());
        if (p.label->pixmap().cacheKey() != lastKey) {
            lastKey = p.label->pixmap().cacheKey();
            ++frames;
        }
    }
    QVERIFY2(frames >= 2 && frames <= clock.elapsed() / 100 + 1,
             qPrintable(QStringLiteral("%1 frames in %2 ms").arg(frames).arg(clock.elapsed())));
    QVERIFY2(longestGap < 10000, qPrintable(QString::number(longestGap)));
}

std::unique_ptr<DlgImageList> TestDlgImageListView::openPictures(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names.append(QStringLiteral("p%1.png").arg(i, 2, 10, QLatin1Char('0')));
    for (int i = 0; i < count; ++i)
        TestSupport::makeImage(dir->filePath(names.at(i)), 100 + i, 80);
    SettingsStore::instance().setInt(DLG_IL_ZOOM_TYPE, R100);
    auto w = std::make_unique<DlgImageList>(nullptr, SettingsStore::instance(), TestSupport::listingWaitMs);
    w->resize(600, 400);
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get()))
        return nullptr;
    w->setImagePath(dir->path(), QString());
    return w;
}

// After a picture is drawn, the next one, the previous one and one more
// ahead are made in the background; a turn onto one of them decodes nothing.
void TestDlgImageListView::pageTurnsUsePreparedPictures()
{
    auto w = openPictures(6);
    QVERIFY(w);
    WindowParts p(w.get());
    QCOMPARE(p.pixmapSize(), QSize(100, 80));
    QCOMPARE(w->pictures().decodes(), 1);
    // p00 made as it was shown, p01 and p02 ahead.
    QTRY_COMPARE(w->pictures().prepared(), 3);
    QTest::qWait(50);
    QCOMPARE(w->pictures().prepared(), 3); // no more than that

    QTest::mouseClick(p.button(QStringLiteral("btnNext")), Qt::LeftButton);
    QCOMPARE(p.pixmapSize(), QSize(101, 80));
    QTRY_COMPARE(w->pictures().prepared(), 4); // p03; p00 is kept from before
    QTest::mouseClick(p.button(QStringLiteral("btnNext")), Qt::LeftButton);
    QCOMPARE(p.pixmapSize(), QSize(102, 80));
    QTest::mouseClick(p.button(QStringLiteral("btnBefore")), Qt::LeftButton);
    QCOMPARE(p.pixmapSize(), QSize(101, 80));
    QCOMPARE(w->pictures().decodes(), 1); // every turn found its picture made
}

// The first open of a window (its welcome shown) names a file: the picture
// begun while the tree is listed is made for the view's size, and drawn; the
// window makes no other.
void TestDlgImageListView::namedFileMadeOnceForTheView()
{
    for (const char *name : {"a.png", "b.png"})
        TestSupport::makeImage(dir->filePath(QString::fromLatin1(name)), 2000, 1000);
    SettingsStore::instance().setInt(DLG_IL_ZOOM_TYPE, WITHIN_WH);
    auto w = std::make_unique<DlgImageList>(nullptr, SettingsStore::instance(), TestSupport::listingWaitMs);
    w->resize(700, 500);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    WindowParts p(w.get());
    w->setImagePath(dir->path(), dir->filePath(QStringLiteral("b.png")));
    QSize target;
    Qt::AspectRatioMode aspect = Qt::KeepAspectRatio;
    QVERIFY(zoomTarget(QSize(2000, 1000), WITHIN_WH, p.viewArea->size(), &target, &aspect));
    QTRY_COMPARE(p.pixmapSize(), scaledResultSize(QSize(2000, 1000), target, aspect));
    QCOMPARE(w->pictures().decodes(), 0);
}

void TestDlgImageListView::preparationDroppedOnChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("zoom") << "zoom" << QSize(50, 40);
    QTest::newRow("rotation") << "rotation" << QSize(80, 101);
    QTest::newRow("view size") << "size" << QSize(101, 80);
    QTest::newRow("file rewritten") << "file" << QSize(77, 33);
}

// Pictures made ahead for other settings, or from a file that has changed
// since, are never shown: the turn decodes the picture as it is now.
void TestDlgImageListView::preparationDroppedOnChange()
{
    QFETCH(QString, change);
    QFETCH(QSize, expected);
    auto w = openPictures(4);
    QVERIFY(w);
    WindowParts p(w.get());
    if (change == QLatin1String("size"))
        p.cmbZoom->setCurrentIndex(WITHIN_W - 1);
    QTRY_VERIFY(w->pictures().prepared() >= 2);
    if (change == QLatin1String("zoom")) {
        p.cmbZoom->setCurrentIndex(R050 - 1);
    } else if (change == QLatin1String("rotation")) {
        p.cmbRot->setCurrentIndex(1);
    } else if (change == QLatin1String("size")) {
        w->resize(w->size() + QSize(200, 300));
        QTest::qWait(200);
        QSize target;
        Qt::AspectRatioMode aspect = Qt::KeepAspectRatio;
        QVERIFY(zoomTarget(QSize(101, 80), WITHIN_W, p.viewArea->size(), &target, &aspect));
        expected = scaledResultSize(QSize(101, 80), target, aspect);
    } else {
        QTest::qWait(20); // a later modification time
        TestSupport::makeImage(dir->filePath(QStringLiteral("p01.png")), 77, 33);
    }
    // Made again for what changed (off the GUI thread, as every page turn).
    QTest::mouseClick(p.button(QStringLiteral("btnNext")), Qt::LeftButton);
    QTRY_COMPARE(p.pixmapSize(), expected);
}

// A held paging key: the turns move through the list without waiting for
// pictures, and the view ends on the picture where the key was let go.
void TestDlgImageListView::heldKeyBuildsNoBacklog()
{
    auto w = openPictures(30);
    QVERIFY(w);
    WindowParts p(w.get());
    w->pictures().setPreparingAhead(false);
    const int before = guiThreadDecodes();
    for (int i = 0; i < 20; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), i > 0);
        QApplication::sendEvent(p.viewArea, &press);
    }
    QCOMPARE(w->currentImageIndex(), 20);
    QCOMPARE(p.currentRow(), 20);
    QTRY_COMPARE(p.pixmapSize(), QSize(120, 80));
    QCOMPARE(guiThreadDecodes(), before);
    // Nothing else is drawn afterwards.
    QTest::qWait(100);
    QCOMPARE(p.pixmapSize(), QSize(120, 80));
}

// A turn onto a picture not made yet moves the row and the status line at
// once and leaves the picture before it up; the new one is made off the GUI
// thread and replaces it when ready.
void TestDlgImageListView::pageTurnDoesNotWait()
{
    auto w = openPictures(4);
    QVERIFY(w);
    WindowParts p(w.get());
    w->pictures().setPreparingAhead(false);
    QTRY_COMPARE(p.pixmapSize(), QSize(100, 80));
    const int decodes = guiThreadDecodes();
    auto *status = w->findChild<QLabel *>(QStringLiteral("lblStatus"));
    for (const int row : {1, 2}) {
        QTest::keyClick(p.list, Qt::Key_Space);
        QCOMPARE(p.currentRow(), row);
        const QString name = QStringLiteral("p%1.png").arg(row, 2, 10, QLatin1Char('0'));
        QVERIFY2(status->text().startsWith(name + QStringLiteral("  ·  %1 / 4").arg(row + 1)), qPrintable(status->text()));
        QCOMPARE(p.pixmapSize(), QSize(100 + row - 1, 80)); // the one before, until the new one is made
        QTRY_COMPARE(p.pixmapSize(), QSize(100 + row, 80));
    }
    QCOMPARE(guiThreadDecodes(), decodes); // none on the GUI thread
}

QTEST_MAIN(TestDlgImageListView)
#include "tst_dlgimagelist_view.moc"
