#pragma once

#include <QList>

#include <vector>

// What changed in a list at once: the rows that went, then the rows that
// came. Removing `removed` (rows before the change, ascending) and then
// inserting `inserted` (rows after it, ascending) turns the old rows into the
// new ones.
struct ListChange
{
    QList<int> removed;
    QList<int> inserted;
    // Rows (after the change) whose files were written anew.
    QList<int> rewritten;
    // The current file went, or was written anew: the current row must be
    // drawn again (with no rows left, the view is cleared).
    bool redrawCurrent = false;

    bool isEmpty() const { return removed.isEmpty() && inserted.isEmpty() && rewritten.isEmpty(); }
    // Only rows added after the last old one.
    bool onlyAppends(int oldCount) const { return removed.isEmpty() && (inserted.isEmpty() || inserted.first() >= oldCount); }
};

// `values`, one per old row, carried to the new rows; inserted rows get `fill`.
template <typename T>
std::vector<T> remapRows(const std::vector<T> &values, const ListChange &change, const T &fill)
{
    std::vector<T> kept;
    kept.reserve(values.size());
    qsizetype nextRemoved = 0;
    for (size_t row = 0; row < values.size(); ++row) {
        if (nextRemoved < change.removed.size() && change.removed.at(nextRemoved) == int(row))
            ++nextRemoved;
        else
            kept.push_back(values[row]);
    }
    std::vector<T> result;
    result.reserve(kept.size() + size_t(change.inserted.size()));
    size_t from = 0;
    for (const int row : change.inserted) {
        while (int(result.size()) < row && from < kept.size())
            result.push_back(kept[from++]);
        result.push_back(fill);
    }
    result.insert(result.end(), kept.begin() + qsizetype(from), kept.end());
    return result;
}
