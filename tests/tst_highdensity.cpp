#include <QTest>

#include "image/zoom.h"
#include "windowfixture.h"

// On a screen of two device pixels to the pixel (QT_SCALE_FACTOR=2, set by
// CTest), pictures and icons are made at device pixels and carry the ratio:
// nothing is drawn at half the resolution and stretched.
class TestHighDensity : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        TestSupport::failOnUnexpectedWarnings();
        TestSupport::resetSettings();
    }
    void pictureAtDevicePixels();
    void iconsAtDevicePixels();
};

void TestHighDensity::pictureAtDevicePixels()
{
    QTemporaryDir dir;
    TestSupport::makeImage(dir.filePath(QStringLiteral("wide.png")), 1600, 1000);
    SettingsStore::instance().setInt(DLG_IL_ZOOM_TYPE, WITHIN_WH);
    DlgImageList w(nullptr, SettingsStore::instance(), TestSupport::listingWaitMs);
    WindowParts p(&w);
    QCOMPARE(w.devicePixelRatioF(), 2.0);
    p.viewArea->resize(400, 300);
    w.setImagePath(dir.path(), QString());
    const QPixmap shown = p.label->pixmap();
    QCOMPARE(shown.devicePixelRatio(), 2.0);
    // Fitted within 398 x 248 logical pixels (400 x 250 less the frame):
    // 796 x 496 device pixels, of which the picture takes 793 x 496.
    QCOMPARE(shown.size(), QSize(793, 496));

    // A fixed rate counts image pixels against device pixels.
    p.cmbZoom->setCurrentIndex(R050 - 1);
    QTRY_COMPARE(p.pixmapSize(), QSize(800, 500));
    QCOMPARE(p.label->pixmap().devicePixelRatio(), 2.0);
}

void TestHighDensity::iconsAtDevicePixels()
{
    QTemporaryDir dir;
    TestSupport::makeImage(dir.filePath(QStringLiteral("a.png")), 400, 200);
    SettingsStore::instance().setInt(DLG_IL_LIST_VIEW_MODE, 1);
    SettingsStore::instance().setInt(DLG_IL_ICON_SIZE, 1); // 64
    DlgImageList w(nullptr, SettingsStore::instance(), TestSupport::listingWaitMs);
    WindowParts p(&w);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.setImagePath(dir.path(), QString());
    QTRY_VERIFY(!p.icon(0).isNull());
    const QPixmap icon = p.icon(0).pixmap(QSize(64, 64), 2.0);
    QCOMPARE(icon.size(), QSize(128, 64));
    QCOMPARE(TestSupport::iconPixelSize(p.icon(0)), QSize(128, 64));
}

QTEST_MAIN(TestHighDensity)
#include "tst_highdensity.moc"
