#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QPair>
#include <QString>
#include <QTreeView>

// Every tag a picture's file holds (EXIF, IPTC, XMP), as a table of names
// and values: a view over the list as read, however long, so that showing
// a hundred thousand tags costs the rows on screen, not the whole text.
class TagTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    void setTags(const QList<QPair<QString, QString>> &tags);
    const QList<QPair<QString, QString>> &tags() const { return shown; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<QPair<QString, QString>> shown;
};

// The table's view: rows of one height (so that a long list lays out at
// once), several selectable; the copy key copies the rows selected, a name
// and its value a line, as the text of the panel is copied.
class TagTableView : public QTreeView
{
    Q_OBJECT

public:
    explicit TagTableView(QWidget *parent = nullptr);
    // The rows selected, as copied.
    QString selectedText() const;
    // The names' column as wide as the names of the first rows, within
    // most of the view: measuring every row of a long list would cost as
    // much as showing it whole.
    void fitNames();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
