/*
 * Gives the benchmark cases their clocks, their table output, their windows and their test
 * pictures. A case usually gets a window from shownWindow, drives it through the list helpers,
 * waits by running the event loop, and prints its figures with row. The waiting and the stall
 * meter both depend on the GUI thread's event loop, so they have to be used on that thread.
 * Settings are shared by the whole process, which is why each new window resets them first.
 */
#include "bench/benchsupport.h"

#include "imagelist/dlgimagelist.h"
#include "imagelist/picturefeed.h"
#include "settings/settingsstore.h"

#include <QFile>
#include <QTest>

#include <QIcon>
#include <QListView>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QList>
#include <QPainter>
#include <QRandomGenerator>
#include <QProcess>

#include <algorithm>

QTextStream out(stdout);

// Needs at least one run. Three runs give the middle time (index 1); an even count such as 4 gives
// the upper of the two middle ones (index 2).
double medianMs(int runs, const std::function<void()> &work)
{
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.append(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

bool runTool(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    // There is no time limit, so a tool that hangs holds the benchmark. A program that cannot be
    // started makes waitForFinished return false.
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

void row(const QString &what, const QString &ours, const QString &theirs, const QString &ratio,
         const QString &target)
{
    // Qt::endl flushes, so a row can be read as soon as its case is done.
    out << "| " << what << " | " << ours << " | " << theirs << " | " << ratio << " | " << target
        << " |" << Qt::endl;
}

QString ms(double value)
{
    return QString::number(value, 'f', 1) + QStringLiteral(" ms");
}

qint64 peakResidentKb()
{
    // A line such as "VmHWM: 123456 kB" yields 123456. The kernel keeps this peak for the life of
    // the process, so the figure includes whatever ran earlier in it.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

std::unique_ptr<DlgImageList> shownWindow(int listMode, int zoomType)
{
    // The store outlives the windows, so the defaults wipe out what an earlier case set. All of
    // this comes before the window is built.
    SettingsStore::instance().restoreDefaults();
    SettingsStore::instance().setInt(DLG_IL_LIST_VIEW_MODE, listMode);
    SettingsStore::instance().setInt(DLG_IL_ZOOM_TYPE, zoomType);
    auto window = std::make_unique<DlgImageList>();
    window->resize(1200, 800);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    return window;
}

// Returns as the picture is shown, not at the next look.
void drawAgain(DlgImageList *window)
{
    QEventLoop loop;
    QObject::connect(&window->pictures(), &PictureFeed::sig_shown, &loop, &QEventLoop::quit);
    window->showCurrentImage();
    // A picture shown during the call above has already sent its signal, and quitting a loop that
    // is not running does nothing. Entering the loop then would wait forever, hence the check.
    if (window->pictures().isWaiting())
        loop.exec();
}

QString ratio(double value)
{
    return QString::number(value, 'f', 2);
}

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer look;
    look.setTimerType(Qt::PreciseTimer);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    look.start(1);
    // The loop is the receiver, so a timeout still pending when the function returns is dropped
    // with it.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    // Asked once more, so that a condition met just as the time ran out still counts.
    return done();
}

StallMeter::StallMeter()
{
    timer.start();
    ticks.setInterval(5);
    QObject::connect(&ticks, &QTimer::timeout, this, [this] {
        // The field last holds the time of the previous tick. With ticks at 5 ms and 47 ms the gap
        // is 42 ms, and last moves on to 47. An idle thread gives gaps of about 5 ms, so that is
        // the floor of every figure.
        const double gap = double(timer.nsecsElapsed()) / 1e6 - last;
        last += gap;
        // A mark applies to the next tick alone, the one that ends the gap spanning the marked
        // call, and is cleared below.
        double &worst = marked ? worstMarked : worstOther;
        worst = std::max(worst, gap);
        marked = false;
    });
    ticks.start();
}

QListView *listOf(const QWidget *window)
{
    return window->findChild<QListView *>(QStringLiteral("list"));
}

int listRows(const QListView *list)
{
    return list->model()->rowCount();
}

void setCurrentRow(QListView *list, int row)
{
    // Moves the current row and the selection together; setting the current index alone would
    // leave the old selection standing.
    list->selectionModel()->setCurrentIndex(list->model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
}

bool rowHasIcon(const QListView *list, int row)
{
    return !qvariant_cast<QIcon>(list->model()->index(row, 0).data(Qt::DecorationRole)).isNull();
}

QImage photoLike(QSize size, quint32 seed)
{
    // Colours, places and grain all come from this one seeded generator, so a build makes the same
    // picture again from the same size and seed.
    QRandomGenerator random(seed);
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, size.width(), size.height());
    sky.setColorAt(0, QColor::fromHsv(int(random.bounded(360)), 120, 230));
    sky.setColorAt(1, QColor::fromHsv(int(random.bounded(360)), 200, 90));
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 60; ++i) {
        QRadialGradient blob(random.bounded(size.width()), random.bounded(size.height()),
                             100 + random.bounded(900));
        blob.setColorAt(0, QColor::fromHsv(int(random.bounded(360)), 180, 220, 200));
        blob.setColorAt(1, Qt::transparent);
        painter.setBrush(blob);
        painter.drawRect(image.rect());
    }
    // The painter has to let go of the image before its pixels are written directly.
    painter.end();
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // The grain runs from -8 to 8 and is the same for the three channels, so it changes
            // brightness and hardly the hue. The bounds stop a channel from wrapping: 250 + 8 is
            // stored as 255.
            const int grain = int(random.bounded(17)) - 8;
            const QRgb p = line[x];
            line[x] = qRgb(qBound(0, qRed(p) + grain, 255), qBound(0, qGreen(p) + grain, 255),
                           qBound(0, qBlue(p) + grain, 255));
        }
    }
    return image;
}
