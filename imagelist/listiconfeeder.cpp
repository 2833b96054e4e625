#include "imagelist/listiconfeeder.h"

#include "files/imagefilelist.h"
#include "thumbs/threadimglisticon.h"

#include <QListView>
#include <QPixmap>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace {

// While rows keep arriving, a pipeline is replaced for rows out of view at
// most this often: each replacement drops the images in hand.
constexpr qint64 restartPauseMs = 500;

} // namespace

ListIconFeeder::ListIconFeeder(QListView *listView, const ImageFileList *fileList, DecodePriority *viewFirst,
                               const SettingsStore &store, QObject *parent)
    : QObject(parent)
    , list(listView)
    , files(fileList)
    , settings(store)
    , priority(viewFirst)
    , hintTimer(new QTimer(this))
{
    // Scrolling, paging and resizing the list move the thumbnails' focus to
    // the rows in view, once the list has settled.
    hintTimer->setSingleShot(true);
    hintTimer->setInterval(20);
    connect(hintTimer, &QTimer::timeout, this, &ListIconFeeder::hintVisibleRows);
    for (QScrollBar *bar : {list->verticalScrollBar(), list->horizontalScrollBar()}) {
        connect(bar, &QScrollBar::valueChanged, hintTimer, qOverload<>(&QTimer::start));
        connect(bar, &QScrollBar::rangeChanged, hintTimer, qOverload<>(&QTimer::start));
    }
}

// No pipeline thread outlives the feeder: each one's destructor waits for it.
ListIconFeeder::~ListIconFeeder()
{
    stop();
    stopped.clear();
}

int ListIconFeeder::rowCount() const
{
    return files->count();
}

void ListIconFeeder::reset(int iconEdge)
{
    stop();
    edge = iconEdge;
    icons.clear();
    // Rows that arrive later count against the same budget.
    budget.reset(rowCount(), budgetBytes, qint64(std::max(edge, 1)) * std::max(edge, 1) * 4);
    if (edge <= 0 || rowCount() == 0)
        return;
    start({});
}

void ListIconFeeder::rowsChanged(const ListChange &change)
{
    if (edge <= 0)
        return;
    const int oldCount = rowCount() - int(change.inserted.size()) + int(change.removed.size());
    budget.remap(change);
    // The icons of files no longer listed go.
    for (auto it = icons.begin(); it != icons.end();)
        it = files->rowOf(it.key()) < 0 ? icons.erase(it) : std::next(it);
    // A pipeline's rows are the list's first ones while rows are only
    // appended; otherwise its hints would name the wrong rows.
    if (running && !change.onlyAppends(oldCount))
        stop();
    hintTimer->start();
}

// The budget counts the icons again at their rows; a running pipeline,
// whose rows are the old ones, gives way to one for the rows still missing
// (rows of unreadable files among them, whose empty icons are not kept).
void ListIconFeeder::reorder()
{
    if (edge <= 0)
        return;
    stop();
    budget.reset(rowCount(), budgetBytes, qint64(edge) * edge * 4);
    QList<int> dropped;
    for (auto it = icons.cbegin(); it != icons.cend(); ++it) {
        const int row = files->rowOf(it.key());
        if (row >= 0)
            dropped.append(budget.add(row, it->bytes));
    }
    for (const int row : std::as_const(dropped))
        setRowIcon(row, QIcon());
    // Rows without icons get theirs as after a reset, the ones in view first
    // once the list is laid out.
    if (icons.size() < rowCount())
        start(madeRows());
}

void ListIconFeeder::remake(int row)
{
    if (edge <= 0 || row < 0 || row >= rowCount())
        return;
    budget.forget(row);
    icons.remove(files->paths().at(row));
    if (running && row < runningRows)
        stop(); // it has made the row already, or would make it from the old file
    hintTimer->start();
}

bool ListIconFeeder::isWorking() const
{
    return running || hintTimer->isActive();
}

void ListIconFeeder::start(const std::vector<bool> &done, int first, int last, int reach)
{
    stop();
    running = new ThreadImgListIcon(files->paths(), QSize(edge, edge), list->devicePixelRatioF(), settings);
    runningRows = rowCount();
    sinceStart.start();
    running->skipRows(done);
    running->setDecodePriority(priority);
    if (first <= last)
        running->setVisibleRows(first, last, reach);
    // Signals still queued from a stopped or replaced pipeline are ignored:
    // its icons would land on the rows of another list.
    const quint64 mine = ++serial;
    connect(running, &ThreadImgListIcon::finished, this, [this, mine] {
        if (mine == serial)
            pipelineEnded();
    });
    connect(running, &ThreadImgListIcon::sig_icon, this, [this, mine](const QString &path, const QImage &icon) {
        if (mine == serial)
            placeIcon(path, icon.isNull() ? QIcon() : QIcon(QPixmap::fromImage(icon)));
    });
    running->start();
    // Once the list has laid out its rows, the ones in view come first.
    hintTimer->start(0);
}

void ListIconFeeder::stop()
{
    if (!running)
        return;
    disconnect(running, nullptr, this, nullptr);
    ++serial; // drops what the stopped pipeline has queued already
    running->slotStop();
    ThreadImgListIcon *pipeline = running;
    running = nullptr;
    stopped.emplace_back(pipeline);
    connect(pipeline, &ThreadImgListIcon::finished, this, [this, pipeline] { deleteEnded(pipeline); });
    // It may have ended before the connection was made.
    if (pipeline->isFinished())
        deleteEnded(pipeline);
}

void ListIconFeeder::deleteEnded(ThreadImgListIcon *pipeline)
{
    const auto it = std::find_if(stopped.begin(), stopped.end(),
                                 [pipeline](const auto &owned) { return owned.get() == pipeline; });
    if (it != stopped.end())
        stopped.erase(it); // finished() comes just before the thread ends: a short wait
}

void ListIconFeeder::pipelineEnded()
{
    if (!running)
        return;
    running->wait(); // finished() comes just before the threads have ended
    delete running;
    running = nullptr;
    // Rows that arrived while it ran have no icons yet.
    if (runningRows < rowCount())
        hintTimer->start();
}

void ListIconFeeder::placeIcon(const QString &path, const QIcon &icon)
{
    const int row = files->rowOf(path);
    if (row < 0 || edge <= 0)
        return;
    ++placed;
    const QSize pixels = icon.isNull() ? QSize() : icon.availableSizes().value(0);
    const qint64 bytes = pixels.isValid() ? qint64(pixels.width()) * pixels.height() * 4 : 0;
    setRowIcon(row, icon, bytes);
    for (const int dropped : budget.add(row, bytes))
        setRowIcon(dropped, QIcon());
}

// A row's height follows its icon, and the list repaints only the row's new
// rectangle: a row that shrinks (a panorama's icon arriving) would keep its
// old text below it. The old rectangle is repainted as well.
void ListIconFeeder::setRowIcon(int row, const QIcon &icon, qint64 bytes)
{
    const QString &path = files->paths().at(row);
    if (icon.isNull())
        icons.remove(path);
    else
        icons.insert(path, {icon, bytes});
    const QRect before = list->visualRect(list->model()->index(row, 0));
    Q_EMIT sig_iconChanged(row);
    list->viewport()->update(before);
}

// The rows in view. The list lays its rows out in order on a grid, line by
// line, so the top of a row's rectangle tells its line, whatever the size of
// the rectangle within its cell (a row without an icon or a text has hardly
// any, and hit tests miss it). The first and last rows are found by bisection
// on those tops; the result may take in the rows of one more line at the top.
std::pair<int, int> ListIconFeeder::rowsInView() const
{
    const int cellHeight = list->gridSize().isValid() ? list->gridSize().height() : 16;
    const int viewHeight = list->viewport()->height();
    // The first row whose top satisfies `below`, which holds for every row
    // of the lines after such a row's line; the row count when none does.
    const auto firstRowWhere = [this](auto below) {
        int low = 0;
        int high = list->model()->rowCount();
        while (low < high) {
            const int middle = low + (high - low) / 2;
            if (below(list->visualRect(list->model()->index(middle, 0)).top()))
                high = middle;
            else
                low = middle + 1;
        }
        return low;
    };
    const int first = firstRowWhere([cellHeight](int top) { return top > -cellHeight; });
    const int end = firstRowWhere([viewHeight](int top) { return top >= viewHeight; });
    return {first, end - 1};
}

std::vector<bool> ListIconFeeder::madeRows() const
{
    std::vector<bool> done(static_cast<size_t>(rowCount()));
    for (int row = 0; row < rowCount(); ++row)
        done[size_t(row)] = budget.isMade(row);
    return done;
}

void ListIconFeeder::hintVisibleRows()
{
    const int count = list->model() ? list->model()->rowCount() : 0;
    if (edge <= 0 || count == 0 || count != rowCount())
        return;
    // Rows not laid out yet have no place: every one would seem in view.
    if (list->visualRect(list->model()->index(count - 1, 0)).isEmpty()) {
        hintTimer->start();
        return;
    }
    const auto [first, last] = rowsInView();
    if (first > last)
        return;

    budget.setVisible(first, last);
    const int reach = budget.reach();
    const int low = reach < 0 ? 0 : std::max(first - reach, 0);
    const int high = reach < 0 ? count - 1 : std::min(last + reach, count - 1);
    // Rows the running pipeline will not make: rows it was not given, and
    // rows that gave their icons up to the budget.
    const int covered = running ? runningRows : 0;
    bool missing = false;
    bool missingInView = false;
    bool dropped = false;
    for (int row = low; row <= high && !dropped; ++row) {
        const bool lacking = !budget.isMade(row) && (row >= covered || budget.wasDropped(row));
        missing = missing || lacking;
        missingInView = missingInView || (lacking && row >= first && row <= last);
        dropped = budget.wasDropped(row);
    }
    if (running && !missing) {
        running->setVisibleRows(first, last, reach);
        return;
    }
    if (!missing)
        return;
    // While rows keep arriving, rows out of view wait a little, so that the
    // pipeline is not replaced for every batch.
    if (running && !missingInView && !dropped && sinceStart.elapsed() < restartPauseMs) {
        running->setVisibleRows(first, last, reach);
        hintTimer->start(int(restartPauseMs - sinceStart.elapsed()));
        return;
    }
    budget.forgetDropped();
    start(madeRows(), first, last, reach);
}
