#pragma once

#include "files/listchange.h"

#include <QList>

#include <set>
#include <vector>

// Keeps the list's icons within a budget of bytes. When the icons of a list
// would exceed it, the rows farthest from the visible ones give theirs up
// (they are "dropped", and made again when they come near the view). A list
// whose icons all fit never drops any.
//
// It only counts: the icon feeder holds and drops the icons it names.
class IconBudget
{
public:
    static constexpr qint64 defaultBytes = 256LL * 1024 * 1024;

    // A fresh list of `rows` rows, whose icons take at most `iconBytes` each.
    void reset(int rows, qint64 budgetBytes, qint64 iconBytes);
    void setVisible(int first, int last);

    // How many rows beyond the visible ones may hold icons, on each side;
    // -1 when every row may.
    int reach() const;

    // Row `row` got an icon of `bytes`; returns the rows that must give
    // theirs up now, farthest first. Visible rows never do.
    QList<int> add(int row, qint64 bytes);

    // A new pipeline makes the dropped rows again: they count as missing.
    void forgetDropped();
    // The rows changed as `change` says; each kept row keeps its icon.
    void remap(const ListChange &change);
    // The row's icon is out of date (its file changed): it counts as missing.
    void forget(int row);

    // Whether the row's icon was delivered (an empty one for a file that
    // cannot be read counts) and not dropped since.
    bool isMade(int row) const { return state(row) == Made; }
    bool wasDropped(int row) const { return state(row) == Dropped; }
    qint64 held() const { return heldBytes; }

private:
    qint64 budget = defaultBytes;
    qint64 maxIconBytes = 1;
    int rowCount = 0;
    int visibleFirst = 0;
    int visibleLast = -1;
    enum State : unsigned char { Missing, Made, Dropped };
    State state(int row) const { return row >= 0 && row < rowCount ? states[size_t(row)] : Missing; }

    std::vector<qint64> bytes;  // per row; 0: no icon
    std::vector<State> states;
    std::set<int> withIcons;
    qint64 heldBytes = 0;
};
