#include "imagelist/imagelistmodel.h"

#include <QMimeData>
#include <QUrl>

#include <algorithm>

#include "files/imagefilelist.h"
#include "files/imagefiles.h"

#include <QDir>

ImageListModel::ImageListModel(const ImageFileList *fileList, QObject *parent)
    : QAbstractListModel(parent)
    , files(fileList)
{
}

void ImageListModel::setIconSource(std::function<QIcon(const QString &)> source)
{
    icons = std::move(source);
}

void ImageListModel::setLabel(Label said)
{
    label = said;
}

void ImageListModel::reload()
{
    beginResetModel();
    shown = files->paths();
    endResetModel();
}

// Runs of neighbouring rows go and come at once: removals from the last
// run, so that the rows named before them stay where they were, then
// insertions from the first.
namespace {

// Runs of neighbouring rows in `rows` (ascending).
qsizetype runsIn(const QList<int> &rows)
{
    qsizetype runs = 0;
    for (qsizetype i = 0; i < rows.size(); ++i)
        runs += i == 0 || rows.at(i) != rows.at(i - 1) + 1;
    return runs;
}

// Each run announced moves every row after it; beyond this many runs the
// rows are shown anew at once, which costs one pass.
constexpr qsizetype maxRunsAnnounced = 64;

} // namespace

void ImageListModel::apply(const ListChange &change)
{
    if (runsIn(change.removed) + runsIn(change.inserted) > maxRunsAnnounced) {
        reload();
        for (const int row : change.rewritten)
            iconChanged(row);
        return;
    }
    const QList<int> &removed = change.removed;
    for (qsizetype end = removed.size(); end > 0;) {
        qsizetype begin = end - 1;
        while (begin > 0 && removed.at(begin - 1) == removed.at(begin) - 1)
            --begin;
        beginRemoveRows(QModelIndex(), removed.at(begin), removed.at(end - 1));
        shown.remove(removed.at(begin), end - begin);
        endRemoveRows();
        end = begin;
    }
    const QList<int> &inserted = change.inserted;
    for (qsizetype begin = 0; begin < inserted.size();) {
        qsizetype end = begin + 1;
        while (end < inserted.size() && inserted.at(end) == inserted.at(end - 1) + 1)
            ++end;
        const int first = inserted.at(begin);
        beginInsertRows(QModelIndex(), first, inserted.at(end - 1));
        for (int row = first; row <= inserted.at(end - 1); ++row)
            shown.insert(row, files->paths().value(row));
        endInsertRows();
        begin = end;
    }
    // A list changed otherwise than the change says is shown anew.
    if (shown.size() != files->paths().size())
        reload();
    shown = files->paths(); // one copy again
    for (const int row : change.rewritten)
        iconChanged(row);
}

void ImageListModel::iconChanged(int row)
{
    if (row >= 0 && row < shown.size())
        Q_EMIT dataChanged(index(row), index(row), {Qt::DecorationRole});
}

int ImageListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(shown.size());
}

QVariant ImageListModel::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    if (!index.isValid() || row >= shown.size())
        return QVariant();
    const QString &path = shown.at(row);
    switch (role) {
    case Qt::DisplayRole:
        switch (label) {
        case Label::None: return QString();
        case Label::FileName: return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        case Label::PathBelowFolder: return rowText(path);
        }
        return QString();
    case Qt::EditRole:
        return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    case Qt::ToolTipRole:
        return QDir::toNativeSeparators(path);
    case Qt::DecorationRole: {
        // A row without an icon has no decoration, not an empty one.
        const QIcon icon = icons ? icons(path) : QIcon();
        return icon.isNull() ? QVariant() : QVariant(icon);
    }
    default:
        return QVariant();
    }
}

// Listed paths are the folder's own part and the path below it; the text is
// that path, cut off without QDir's cleaning of each one.
QString ImageListModel::rowText(const QString &path) const
{
    const QString prefix = pathIn(files->dir(), QString());
    return path.startsWith(prefix) ? path.mid(prefix.size()) : QDir(files->dir()).relativeFilePath(path);
}

Qt::ItemFlags ImageListModel::flags(const QModelIndex &index) const
{
    const Qt::ItemFlags base = QAbstractListModel::flags(index);
    return index.isValid() ? base | Qt::ItemIsDragEnabled | (rename ? Qt::ItemIsEditable : Qt::NoItemFlags) : base;
}

void ImageListModel::setRenamer(std::function<void(const QString &, const QString &)> renamer)
{
    rename = std::move(renamer);
}

bool ImageListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= shown.size() || role != Qt::EditRole || !rename)
        return false;
    const QString path = shown.at(index.row());
    const QString typed = value.toString();
    // Once the editor has closed: the rename moves the row it edits.
    if (typed != path.mid(path.lastIndexOf(QLatin1Char('/')) + 1))
        QMetaObject::invokeMethod(this, [this, path, typed] { rename(path, typed); }, Qt::QueuedConnection);
    return false; // the row changes as the list follows the file
}

QStringList ImageListModel::mimeTypes() const
{
    return {QStringLiteral("text/uri-list")};
}

QMimeData *ImageListModel::mimeData(const QModelIndexList &indexes) const
{
    QList<int> rows;
    for (const QModelIndex &index : indexes)
        if (index.isValid() && index.row() < shown.size())
            rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QList<QUrl> urls;
    for (const int row : std::as_const(rows))
        urls.append(QUrl::fromLocalFile(shown.at(row)));
    auto *data = new QMimeData;
    data->setUrls(urls);
    data->setData(QLatin1String(ownRowsFormat), QByteArray());
    return data;
}
