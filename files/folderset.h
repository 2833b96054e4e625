#pragma once

#include <QSet>
#include <QString>
#include <QStringView>

// A set of folders that a listed path is looked up in without making a
// string: most paths of a large list are in none of them, and one lookup
// per row, or per folder above a row, keeps following the disk linear in
// the rows. The hash of a view equals the hash of the string it shows.
class FolderSet
{
public:
    FolderSet() = default;
    template <typename Folders>
    explicit FolderSet(const Folders &some)
    {
        for (const QString &folder : some)
            insert(folder);
    }

    void insert(const QString &folder)
    {
        folders.insert(folder);
        hashes.insert(qHash(QStringView(folder)));
    }
    bool isEmpty() const { return folders.isEmpty(); }
    bool contains(QStringView folder) const
    {
        return hashes.contains(qHash(folder)) && folders.contains(folder.toString());
    }

    // The folder part of `path` ("/a.png" lies in "/").
    static QStringView folderOf(QStringView path)
    {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        return slash == 0 ? path.left(1) : path.left(slash < 0 ? 0 : slash);
    }
    // Whether `path` is one of the folders or lies below one.
    bool holds(QStringView path) const { return contains(path) || holdsAbove(path); }
    // Whether `path` lies below one of the folders; looks at each folder
    // above it once.
    bool holdsAbove(QStringView path) const
    {
        for (QStringView above = folderOf(path); !above.isEmpty(); above = folderOf(above)) {
            if (contains(above))
                return true;
            if (above.size() == 1)
                break; // the root
        }
        return false;
    }

private:
    QSet<QString> folders;
    QSet<size_t> hashes;
};
