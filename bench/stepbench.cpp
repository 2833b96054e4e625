// The view's steps: zoom, rotation and refit over large pictures (and the
// picture cases' SVG and a camera RAW developed), measured as
// how long each held the GUI thread and how long until the exact picture was
// on the screen, against the time the same picture takes to make alone; a
// held + key; and a window edge dragged over a fitted picture.
//
// The window is 1200 x 800 on the offscreen platform; a stall is the longest
// gap between the ticks of a 5 ms timer on the GUI thread (see StallMeter).

#include "benchsupport.h"

#include "image/picturemaker.h"
#include "image/zoom.h"
#include "imagelist/dlgimagelist.h"
#include "imagelist/picturefeed.h"
#include "view/pictureview.h"
#include "view/scrollareadil.h"
#include "view/standin.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTest>

namespace {

QString stepsDir(const QString &root)
{
    return root + QStringLiteral("/steps");
}

PictureView *mainView(DlgImageList *window)
{
    for (PictureView *view : window->findChildren<PictureView *>())
        if (view->objectName() != QLatin1String("pinnedView"))
            return view;
    return nullptr;
}

// The exact picture for the view's settings is on the screen.
bool settled(DlgImageList *window)
{
    const PictureView *view = mainView(window);
    return !window->pictures().isWaiting() && !view->isEmpty() && !view->findChild<StandIn *>()->isShowing();
}

struct Step
{
    const char *what;
    const char *combo;
    int index;
};

// 54 megapixels of PNG and 12 of JPEG, made once.
int makeStepFixtures(const QString &root)
{
    QDir().mkpath(stepsDir(root));
    for (const auto &[name, size] : {std::pair{"big.png", QSize(9000, 6000)}, std::pair{"photo.jpg", QSize(4000, 3000)}}) {
        const QString path = stepsDir(root) + QLatin1Char('/') + QLatin1String(name);
        if (!QFile::exists(path) && !photoLike(size, 7).save(path, nullptr, 90))
            return 1;
    }
    return 0;
}

// Each step through the window's own combo boxes, from the picture of `path`
// fitted (a camera RAW developed when `develop`).
void measureSteps(const QString &path, bool develop)
{
    if (!QFile::exists(path))
        return;
    auto window = shownWindow(0, WITHIN_WH);
    window->setImagePath(QFileInfo(path).path(), path);
    waitUntil([&] { return settled(window.get()); });
    if (develop) {
        for (QAction *action : window->findChildren<QAction *>())
            if (action->text() == QLatin1String("Develop RAW"))
                action->trigger();
        waitUntil([&] { return settled(window.get()); });
    }
    const Step steps[] = {{"50 %", "cmbZoom", R050 - 1},  {"400 %", "cmbZoom", R400 - 1}, {"fit", "cmbZoom", WITHIN_WH - 1},
                          {"90°", "cmbRot", 1},           {"0°", "cmbRot", 0},           {"100 %", "cmbZoom", R100 - 1}};
    const QString name = QFileInfo(path).fileName() + (develop ? QStringLiteral(" developed") : QString());
    for (const Step &step : steps) {
        auto *combo = window->findChild<QComboBox *>(QLatin1String(step.combo));
        StallMeter stalls;
        QElapsedTimer clock;
        clock.start();
        combo->setCurrentIndex(step.index);
        const double held = double(clock.nsecsElapsed()) / 1e6;
        waitUntil([&] { return settled(window.get()); });
        const double shown = double(clock.nsecsElapsed()) / 1e6;
        const ViewSettings settings = mainView(window.get())->settings();
        const double alone = medianMs(3, [&] { makeViewPicture(path, settings); });
        row(QStringLiteral("%1 to %2: GUI thread held / longest stall").arg(name, QString::fromUtf8(step.what)),
            ms(held) + QStringLiteral(" / ") + ms(std::max(held, stalls.worstOther)), QStringLiteral("-"),
            QStringLiteral("-"), QStringLiteral("<= 16 ms"));
        row(QStringLiteral("%1 to %2: exact picture shown / made alone").arg(name, QString::fromUtf8(step.what)),
            ms(shown), ms(alone), ratio(shown / alone), QStringLiteral("<= 1.2 x"));
    }
}

// + held for 2 s at 30 repeats a second over the fitted PNG, then back.
void measureHeldPlus(const QString &root)
{
    auto window = shownWindow(0, WITHIN_WH);
    window->setImagePath(stepsDir(root), stepsDir(root) + QStringLiteral("/big.png"));
    waitUntil([&] { return settled(window.get()); });
    auto *area = window->findChild<ScrollAreaDIL *>(QStringLiteral("ScrollAreaDIL"));
    StallMeter stalls;
    QTimer repeat;
    int sent = 0;
    QObject::connect(&repeat, &QTimer::timeout, area, [&] {
        QCoreApplication::postEvent(area, new QKeyEvent(QEvent::KeyPress, Qt::Key_Plus, Qt::NoModifier,
                                                        QStringLiteral("+"), sent++ > 0));
    });
    QElapsedTimer clock;
    clock.start();
    repeat.start(33);
    while (clock.elapsed() < 2000)
        QTest::qWait(5);
    repeat.stop();
    const double released = double(clock.nsecsElapsed()) / 1e6;
    const double worst = stalls.worstOther;
    waitUntil([&] { return settled(window.get()); });
    const double settledMs = double(clock.nsecsElapsed()) / 1e6 - released;
    const ViewSettings settings = mainView(window.get())->settings();
    const double alone = medianMs(3, [&] { makeViewPicture(stepsDir(root) + QStringLiteral("/big.png"), settings); });
    row(QStringLiteral("+ held 2 s over big.png (%1 steps): longest stall").arg(sent), ms(worst), QStringLiteral("-"),
        QStringLiteral("-"), QStringLiteral("<= 30 ms"));
    row(QStringLiteral("the same: settled after the release / one picture made alone"), ms(settledMs), ms(alone),
        ratio(settledMs / alone), QStringLiteral("<= 1 x"));
}

// The window's edge dragged for 2 s over the fitted PNG, a size each frame.
void measureEdgeDrag(const QString &root)
{
    auto window = shownWindow(0, WITHIN_WH);
    window->setImagePath(stepsDir(root), stepsDir(root) + QStringLiteral("/big.png"));
    waitUntil([&] { return settled(window.get()); });
    StallMeter stalls;
    QElapsedTimer clock;
    clock.start();
    int frames = 0;
    while (clock.elapsed() < 2000) {
        window->resize(1200 - (frames % 60) * 5, 800);
        ++frames;
        QTest::qWait(16);
    }
    const double worst = stalls.worstOther;
    waitUntil([&] { return settled(window.get()); });
    row(QStringLiteral("window edge dragged 2 s over big.png (%1 sizes): longest stall").arg(frames), ms(worst),
        QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("<= 30 ms"));
}

} // namespace

int runStepCases(const QString &root)
{
    if (makeStepFixtures(root))
        return 1;
    for (const QString &name : {QStringLiteral("big.png"), QStringLiteral("photo.jpg")})
        measureSteps(stepsDir(root) + QLatin1Char('/') + name, false);
    // The picture cases' 270-megapixel JPEG and SVG, and a camera RAW, where
    // their fixtures were made.
    measureSteps(root + QStringLiteral("/formats/huge.jpg"), false);
    measureSteps(root + QStringLiteral("/formats/illustration.svg"), false);
    measureSteps(root + QStringLiteral("/raw/raw00.dng"), true);
    measureHeldPlus(root);
    measureEdgeDrag(root);
    return 0;
}
