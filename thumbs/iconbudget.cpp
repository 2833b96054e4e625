/*
 * Accounts for the memory icons take, row by row, and names the rows to give up when the total
 * passes the budget. The sizes, the states, the ordered set of rows with icons and the running
 * total must change together. reset() comes first, and setVisible() should be current before
 * add(), which measures distance from the visible rows.
 */
#include "thumbs/iconbudget.h"

#include <algorithm>

void IconBudget::reset(int rows, qint64 budgetBytes, qint64 iconBytes)
{
    budget = budgetBytes;
    maxIconBytes = std::max<qint64>(iconBytes, 1);
    rowCount = std::max(rows, 0);
    visibleFirst = 0;
    // A last row before the first makes the visible range empty.
    visibleLast = -1;
    bytes.assign(size_t(rowCount), 0);
    states.assign(size_t(rowCount), Missing);
    withIcons.clear();
    heldBytes = 0;
}

void IconBudget::setVisible(int first, int last)
{
    visibleFirst = first;
    visibleLast = last;
}

int IconBudget::reach() const
{
    // With a budget of 100, icons of 10, 20 rows and 4 visible, 10 fit, leaving (10 - 4) / 2 = 3
    // rows on each side. -1 means every row fits.
    const qint64 fits = budget / maxIconBytes;
    if (fits >= rowCount)
        return -1;
    const qint64 visible = std::max(visibleLast - visibleFirst + 1, 0);
    return int(std::max<qint64>((fits - visible) / 2, 0));
}

QList<int> IconBudget::add(int row, qint64 size)
{
    QList<int> drop;
    if (row < 0 || row >= rowCount)
        return drop;
    // Only the difference counts, so adding a row again does not count it twice.
    heldBytes += size - bytes[size_t(row)];
    bytes[size_t(row)] = size;
    states[size_t(row)] = Made;
    if (size > 0)
        withIcons.insert(row);
    else
        withIcons.erase(row);

    const double centre = (visibleFirst + std::max(visibleLast, visibleFirst)) / 2.0;
    while (heldBytes > budget && !withIcons.empty()) {
        const int low = *withIcons.begin();
        const int high = *withIcons.rbegin();
        // The farthest row is always at one end of the set. With rows 10 to 19 visible the centre
        // is 14.5: of rows 2 and 30, row 30 goes. A tie takes the higher.
        const int victim = centre - low > high - centre ? low : high;
        // If the farthest is visible, so are all the others: stop, even over budget.
        if (victim >= visibleFirst && victim <= visibleLast)
            break;
        heldBytes -= bytes[size_t(victim)];
        bytes[size_t(victim)] = 0;
        states[size_t(victim)] = Dropped;
        withIcons.erase(victim);
        drop.append(victim);
    }
    return drop;
}

void IconBudget::forgetDropped()
{
    std::replace(states.begin(), states.end(), Dropped, Missing);
}

void IconBudget::remap(const ListChange &change)
{
    bytes = remapRows<qint64>(bytes, change, 0);
    states = remapRows<State>(states, change, Missing);
    rowCount = int(states.size());
    // Rebuilt from the remapped sizes, since row numbers have moved.
    withIcons.clear();
    heldBytes = 0;
    for (int row = 0; row < rowCount; ++row) {
        heldBytes += bytes[size_t(row)];
        if (bytes[size_t(row)] > 0)
            withIcons.insert(row);
    }
}

void IconBudget::forget(int row)
{
    if (row < 0 || row >= rowCount)
        return;
    heldBytes -= bytes[size_t(row)];
    bytes[size_t(row)] = 0;
    states[size_t(row)] = Missing;
    withIcons.erase(row);
}
