#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <QTimer>

class DlgImageList;
class QListView;
class QWidget;

#include <functional>
#include <memory>

// What every benchmark case shares: timing, running the reference tools and
// printing a row of the results table.

extern QTextStream out;

// Smooth colour fields with edges and grain: compresses like a photo.
QImage photoLike(QSize size, quint32 seed);

// Median milliseconds of `runs` runs of `work`.
double medianMs(int runs, const std::function<void()> &work);

// Runs a tool to its end, its output discarded; true when it succeeded.
bool runTool(const QString &program, const QStringList &arguments,
             const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

void row(const QString &what, const QString &ours, const QString &theirs, const QString &ratio,
         const QString &target);
QString ms(double value);

// This process's peak resident set in kB (VmHWM), or -1.
qint64 peakResidentKb();

// A window of 1200 x 800 in `listMode` with `zoomType`, the settings
// otherwise at their defaults, shown and exposed; null when it is not.
std::unique_ptr<DlgImageList> shownWindow(int listMode, int zoomType);

// Draws the window's current picture anew and returns once it is shown
// (it is made off the GUI thread).
void drawAgain(DlgImageList *window);

// The window's list: its rows, the current one, and whether a row has its icon.
QListView *listOf(const QWidget *window);
int listRows(const QListView *list);
void setCurrentRow(QListView *list, int row);
bool rowHasIcon(const QListView *list, int row);
QString ratio(double value);

// Runs the GUI thread's events until `done` holds (looked at every
// millisecond) or `timeoutMs` has passed; whether it holds. Unlike
// QTest::qWaitFor it never sleeps the thread, whose timers, stalls and
// times the cases measure.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 600000);

// The longest gap between the ticks of a 5 ms timer on the GUI thread; the
// gaps that span a call the caller marks (opening a folder) are kept apart.
class StallMeter : public QObject
{
public:
    StallMeter();
    void mark() { marked = true; }
    void reset() { worstOther = worstMarked = 0; }
    double worstOther = 0;
    double worstMarked = 0;

private:
    QElapsedTimer timer;
    QTimer ticks;
    double last = 0;
    bool marked = false;
};

// The picture cases: decoding the formats of today's cameras and phones,
// colour profiles, the quality of shrinking, and animation.
int makePictureFixtures(const QString &root);
int runPictureCases(const QString &root);
int measureFittedPng(const QString &root);
int measureParts(const QString &root);

// The browsing cases: page turns with pictures made ahead, a held paging key,
// opening large trees, and following the disk.
int runBrowsingCases(const QString &root);

// Whether rows first..last of the window's list have their icons.
bool rowsHaveIcons(const QListView *list, int first, int last);
// Opens `libraryFolder` below `root` (`count` small images) in the window
// and prints its timings; lists the 100,000-file tree against find.
int measureLibrary(const QString &root, const QString &libraryFolder, int count);
int measureListing(const QString &root);
// Thumbnails the photos in the window and prints the peak resident set.
int measurePeakRss(const QString &root);

// The view's zoom, rotation and refit steps over large pictures, a held +
// key and a dragged window edge.
int runStepCases(const QString &root);

// Storms of changes in the open 100,000-file tree.
int runStormCases(const QString &root);

// A photographer's library: camera RAW shown from its preview, the dates
// taken read for the sort, and paging with the info panel open.
int makePhotoFixtures(const QString &root);
int runPhotoCases(const QString &root);

// Moving 1,000 photos to a folder from the window, against mv.
int runFileCases(const QString &root);
