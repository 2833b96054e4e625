#pragma once

#include <vector>

// Which row of a list to make an icon for next. Without a hint, list order.
// Once the list says which rows it shows, those rows come first, then the
// others outward from them, nearest first, alternating below and above. A new
// hint starts that order afresh around the new rows; rows taken already are
// never given out again.
//
// A reach limits how far from the visible rows the hinted order goes: rows
// farther away are not given out (until a hint brings them within reach).
// Rows can be marked done beforehand; they are never given out.
//
// Not thread-safe: the pipeline holds it under its lock. Each take() costs
// O(1) amortised for one hint.
class IconSchedule
{
public:
    explicit IconSchedule(int rows);

    // The next row, now taken; -1 when every row is taken.
    int take();
    // Rows first..last are visible (clamped to the list; an empty range is
    // ignored); with `reach` >= 0, only rows within that many rows of them
    // are given out.
    void setVisible(int first, int last, int reach = -1);
    // Marks a row as taken already.
    void markDone(int row);
    bool hinted() const { return hinted_; }
    int remaining() const { return rows - takenCount; }

private:
    // Advances `cursor` by `step` past taken rows within [low, high].
    int nextFree(int *cursor, int step, int low, int high) const;

    const int rows;
    std::vector<bool> taken;
    int takenCount = 0;
    bool hinted_ = false;
    int inOrder = 0;          // list order, without a hint
    int visibleFirst = 0;
    int visibleLast = -1;
    int lowest = 0;           // the rows within reach
    int highest = -1;
    int inside = 0;           // the visible rows, first to last
    int below = 0;            // after the visible rows, going down the list
    int above = -1;           // before them, going up
    bool belowNext = true;    // which side the next outward row comes from
};
