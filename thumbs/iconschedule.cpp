#include "thumbs/iconschedule.h"

#include <algorithm>

IconSchedule::IconSchedule(int rows_)
    : rows(std::max(rows_, 0))
    , taken(size_t(rows))
{
}

void IconSchedule::setVisible(int first, int last)
{
    first = std::max(first, 0);
    last = std::min(last, rows - 1);
    if (first > last)
        return;
    hinted_ = true;
    visibleFirst = first;
    visibleLast = last;
    inside = first;
    below = last + 1;
    above = first - 1;
    belowNext = true;
}

int IconSchedule::nextFree(int *cursor, int step, int limit) const
{
    while (*cursor >= 0 && *cursor < limit && taken[size_t(*cursor)])
        *cursor += step;
    return *cursor >= 0 && *cursor < limit ? *cursor : -1;
}

int IconSchedule::take()
{
    int row = -1;
    if (!hinted_) {
        row = nextFree(&inOrder, 1, rows);
    } else {
        row = nextFree(&inside, 1, visibleLast + 1);
        for (int side = 0; row < 0 && side < 2; ++side, belowNext = !belowNext)
            row = belowNext ? nextFree(&below, 1, rows) : nextFree(&above, -1, rows);
    }
    if (row < 0)
        return -1;
    taken[size_t(row)] = true;
    ++takenCount;
    return row;
}
