#include <QClipboard>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

#include "windowfixture.h"


// Acting on the shown file: the clipboard.
class TestFileActions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void copyGivesPixelsAndFile();

private:
    std::unique_ptr<DlgImageList> openWindow(const QString &current);

    std::unique_ptr<QTemporaryDir> dir;
};

void TestFileActions::init()
{
    TestSupport::failOnUnexpectedWarnings();
    TestSupport::resetSettings();
    dir = std::make_unique<QTemporaryDir>();
    TestSupport::makeImages(dir->path(), {"1.png", "2.png", "3.png"});
}

std::unique_ptr<DlgImageList> TestFileActions::openWindow(const QString &current)
{
    auto w = std::make_unique<DlgImageList>();
    w->setImagePath(dir->path(), dir->filePath(current));
    // Keys of the window's actions reach an active window only.
    w->show();
    QApplication::setActiveWindow(w.get());
    if (!QTest::qWaitForWindowActive(w.get()))
        return nullptr;
    return w;
}

// Ctrl+C gives the picture's pixels and the file, as file managers paste it.
void TestFileActions::copyGivesPixelsAndFile()
{
    auto w = openWindow(QStringLiteral("3.png"));
    QVERIFY(w);
    WindowParts p(w.get());
    QTest::keyClick(p.cmbZoom, Qt::Key_C, Qt::ControlModifier);
    const QMimeData *data = QApplication::clipboard()->mimeData();
    QVERIFY(data);
    QCOMPARE(data->urls(), QList<QUrl>{QUrl::fromLocalFile(dir->filePath(QStringLiteral("3.png")))});
    QVERIFY(data->hasFormat(QStringLiteral("text/uri-list")));
    QCOMPARE(qvariant_cast<QImage>(data->imageData()).size(), QSize(40, 30));
}

QTEST_MAIN(TestFileActions)
#include "tst_fileactions.moc"
