#pragma once

#include <QAbstractListModel>
#include <QIcon>

#include <functional>

class ImageFileList;
struct ListChange;

// The window's list as a model over the file list: row i is the file list's
// row i. A row's text is its label (see Label), its tool tip the whole path,
// made when asked, and its icon whatever the icon source has for its path. Rows go and come through the model's own
// signals as the file list changes; nothing is copied per row.
class ImageListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit ImageListModel(const ImageFileList *files, QObject *parent = nullptr);

    // What a row says: nothing (under icons alone), the file's name (under an
    // icon, whose cell is too narrow for more: the folders of a tree would
    // leave every label alike), or its path below the open folder (in rows
    // of text).
    enum class Label { None, FileName, PathBelowFolder };

    // The icon of a path; none unless set.
    void setIconSource(std::function<QIcon(const QString &path)> source);
    // Where a name typed in a row's editor goes: the model renames nothing
    // itself, the list follows the file renamed.
    void setRenamer(std::function<void(const QString &path, const QString &typed)> renamer);
    void setLabel(Label label);

    // The file list was refilled (opened, sorted) or the rows are to be
    // shown anew (another list mode).
    void reload();
    // The file list changed as `change` says.
    void apply(const ListChange &change);
    // The icon of the row's path changed.
    void iconChanged(int row);

    // The path a row shows, which may still be the one before a change.
    QString pathOf(int row) const { return shown.value(row); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // A row's editor edits its file's name.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // Rows dragged out of the window offer their files, as file managers
    // take them (copied unless the receiver is told to move them), marked as
    // this window's own rows (see isOwnDrag).
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction | Qt::MoveAction; }
    static constexpr const char *ownRowsFormat = "application/x-tembrisk-rows";

private:
    QString rowText(const QString &path) const;

    const ImageFileList *files;
    // The rows the views know of: the file list's paths (sharing their
    // storage), except while a change is being announced run by run.
    QStringList shown;
    Label label = Label::PathBelowFolder;
    std::function<QIcon(const QString &)> icons;
    std::function<void(const QString &, const QString &)> rename;
};
