#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QKeyEvent>
#include <QTest>

#include "image/zoom.h"
#include "view/pictureview.h"
#include "view/standin.h"
#include "windowfixture.h"

// A session of everything that shows a picture anew, driven as a user
// drives the window: the GUI thread decodes nothing at any step, and each
// step settles on the picture made for it.
class TestGuiThread : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void sessionDecodesNothingOnTheGuiThread();
    void stepsFasterThanPicturesShowOnlyTheLast();

private:
    std::unique_ptr<DlgImageList> openWindow();
    // The window's own view, not the comparison's pinned one.
    static PictureView *mainView(DlgImageList *window);
    // Every view shows the picture made for its settings, none a stand-in.
    bool settled(DlgImageList *window) const;
    std::unique_ptr<QTemporaryDir> dir;
};

void TestGuiThread::init()
{
    TestSupport::failOnUnexpectedWarnings();
    TestSupport::resetSettings();
    dir = std::make_unique<QTemporaryDir>();
}

std::unique_ptr<DlgImageList> TestGuiThread::openWindow()
{
    TestSupport::makeImages(dir->path(), {"a.png", "c.png"}, QSize(900, 600));
    TestSupport::makeImages(dir->path(), {"b.jpg"}, QSize(1600, 1200));
    TestSupport::makeImages(dir->path(), {"d.png"}, QSize(30, 20));
    auto w = std::make_unique<DlgImageList>(nullptr, SettingsStore::instance(), TestSupport::listingWaitMs);
    w->resize(800, 600);
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get()))
        return nullptr;
    w->setImagePath(dir->path(), dir->filePath(QStringLiteral("a.png")));
    return w;
}

PictureView *TestGuiThread::mainView(DlgImageList *window)
{
    for (PictureView *view : window->findChildren<PictureView *>())
        if (view->objectName() != QLatin1String("pinnedView"))
            return view;
    return nullptr;
}

bool TestGuiThread::settled(DlgImageList *window) const
{
    if (window->pictures().isWaiting())
        return false;
    for (const PictureView *view : window->findChildren<PictureView *>())
        if (view->isVisible() && (view->isEmpty() || view->findChild<StandIn *>()->isShowing()))
            return false;
    return true;
}

void TestGuiThread::sessionDecodesNothingOnTheGuiThread()
{
    auto w = openWindow();
    QVERIFY(w);
    WindowParts p(w.get());
    PictureView *view = mainView(w.get());
    QTRY_VERIFY(settled(w.get()));
    const int before = guiThreadDecodes();
    const auto act = [&](const QString &text) {
        QAction *action = TestSupport::findAction(w.get(), text);
        QVERIFY2(action, qPrintable(text));
        action->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(settled(w.get()), 30000);
    };
    const auto step = [&](bool in, int times) {
        for (int i = 0; i < times; ++i)
            Q_EMIT(in ? p.viewArea->sig_zoomIn() : p.viewArea->sig_zoomOut());
        QTRY_VERIFY_WITH_TIMEOUT(settled(w.get()), 30000);
    };
    step(true, 14); // up the ladder to 6400 %, shown in parts
    QVERIFY(view);
    QCOMPARE(view->zoomType(), int(R6400));
    step(false, 14); // down to 10 %
    QCOMPARE(view->zoomType(), int(R010));
    for (const int choice : {WITHIN_WH, WITHIN_W, R150}) {
        p.cmbZoom->setCurrentIndex(choice - 1);
        QTRY_VERIFY(settled(w.get()));
    }
    for (const int turn : {1, 2, 3, 0}) {
        p.cmbRot->setCurrentIndex(turn);
        QTRY_VERIFY(settled(w.get()));
    }
    p.cmbZoom->setCurrentIndex(WITHIN_WH - 1);
    w->resize(1000, 700);
    QTRY_VERIFY(settled(w.get()));
    for (const char *text : {"Enlarge Small Pictures", "Develop RAW", "Picture Info", "Sort Size", "Sort Date Taken",
                                "Sort Number", "Compare"})
        act(QString::fromLatin1(text));
    step(true, 2); // both views of the comparison
    QTest::keyClick(p.list, Qt::Key_Space);
    QTRY_VERIFY(settled(w.get()));
    act(QStringLiteral("Compare"));
    QTest::keyClick(p.list, Qt::Key_End); // the small picture, enlarged to fit
    QTRY_VERIFY(settled(w.get()));
    act(QStringLiteral("Enlarge Small Pictures"));
    act(QStringLiteral("Copy"));
    QTRY_VERIFY(QApplication::clipboard()->mimeData()->hasImage());
    QCOMPARE(guiThreadDecodes(), before);
}

// A held key steps faster than pictures are made: the view answers each step
// at once, and only the picture for the last one is shown.
void TestGuiThread::stepsFasterThanPicturesShowOnlyTheLast()
{
    auto w = openWindow();
    QVERIFY(w);
    WindowParts p(w.get());
    QTRY_VERIFY(settled(w.get()));
    int shown = 0;
    connect(&w->pictures(), &PictureFeed::sig_shown, this, [&shown] { ++shown; });
    for (int i = 0; i < 8; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Plus, Qt::NoModifier, QStringLiteral("+"), i > 0);
        QApplication::sendEvent(p.viewArea, &press);
        QVERIFY(mainView(w.get())->findChild<StandIn *>()->isShowing());
    }
    QCOMPARE(p.cmbZoom->currentIndex(), R3200 - 1); // eight rates up from 100 %
    QTRY_VERIFY(settled(w.get()));
    QCOMPARE(shown, 1);
    QCOMPARE(p.partsSize(), QSize(28800, 19200));
}

QTEST_MAIN(TestGuiThread)
#include "tst_guithread.moc"
