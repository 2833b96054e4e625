/*
 * Picks rows using one table of taken flags and four cursors that skip taken rows. Until a hint,
 * take() follows list order; afterwards it tries the visible rows, then the two outward cursors.
 * setVisible() moves those three cursors but keeps the flags.
 */
#include "thumbs/iconschedule.h"

#include <algorithm>

IconSchedule::IconSchedule(int rows_)
    : rows(std::max(rows_, 0))
    , taken(size_t(rows))
{
}

void IconSchedule::markDone(int row)
{
    if (row < 0 || row >= rows || taken[size_t(row)])
        return;
    taken[size_t(row)] = true;
    ++takenCount;
}

void IconSchedule::setVisible(int first, int last, int reach)
{
    first = std::max(first, 0);
    last = std::min(last, rows - 1);
    if (first > last)
        return;
    hinted_ = true;
    visibleFirst = first;
    visibleLast = last;
    lowest = reach < 0 ? 0 : std::max(first - reach, 0);
    // Capping reach keeps a huge value from overflowing the sum. With 10 rows, 3..5 visible and
    // reach 2, rows 1..7 qualify.
    highest = reach < 0 ? rows - 1 : std::min(last + std::min(reach, rows), rows - 1);
    inside = first;
    below = last + 1;
    above = first - 1;
    belowNext = true;
}

int IconSchedule::nextFree(int *cursor, int step, int low, int high) const
{
    while (*cursor >= low && *cursor <= high && taken[size_t(*cursor)])
        *cursor += step;
    return *cursor >= low && *cursor <= high ? *cursor : -1;
}

int IconSchedule::take()
{
    int row = -1;
    if (!hinted_) {
        row = nextFree(&inOrder, 1, 0, rows - 1);
    } else {
        row = nextFree(&inside, 1, visibleFirst, visibleLast);
        // The side flips after a successful try too: 6, 2, 7, 1 in that example.
        for (int side = 0; row < 0 && side < 2; ++side, belowNext = !belowNext)
            row = belowNext ? nextFree(&below, 1, lowest, highest) : nextFree(&above, -1, lowest, highest);
    }
    if (row < 0)
        return -1;
    taken[size_t(row)] = true;
    ++takenCount;
    return row;
}
