#pragma once

#include <QComboBox>
#include <QLabel>
#include <QIcon>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>

#include "imagelist/dlgimagelist.h"
#include "imagelist/listiconfeeder.h"
#include "imagelist/picturefeed.h"
#include "files/imagefilelist.h"
#include "image/imageloader.h"
#include "view/scrollareadil.h"
#include "view/tilecanvas.h"
#include "settings/settingsstore.h"
#include "testsupport.h"

#include <memory>

// Reaches the window's widgets by object name.
struct WindowParts
{
    explicit WindowParts(DlgImageList *w)
        : window(w)
        , list(w->findChild<QListView *>(QStringLiteral("list")))
        , label(w->findChild<QLabel *>(QStringLiteral("label")))
        , canvas(label->parentWidget()->findChild<TileCanvas *>(QStringLiteral("tiles")))
        , viewArea(w->findChild<ScrollAreaDIL *>(QStringLiteral("ScrollAreaDIL")))
        , cmbList(combo(QStringLiteral("cmbList")))
        , cmbIconSize(combo(QStringLiteral("cmbIconSize")))
        , cmbZoom(combo(QStringLiteral("cmbZoom")))
        , cmbRot(combo(QStringLiteral("cmbRot")))
        , cmbClick(combo(QStringLiteral("cmbClick")))
        , cmbWheel(combo(QStringLiteral("cmbWheel")))
    {
    }

    QComboBox *combo(const QString &name) const { return window->findChild<QComboBox *>(name); }
    QPushButton *button(const QString &name) const { return window->findChild<QPushButton *>(name); }
    QString currentName() const
    {
        const int i = window->currentImageIndex();
        return i >= 0 && i < window->imageFiles().size()
            ? window->imageFiles().at(i).section(QLatin1Char('/'), -1)
            : QString();
    }
    // The list's rows, as the view shows them.
    int rows() const { return list->model()->rowCount(); }
    QModelIndex index(int row) const { return list->model()->index(row, 0); }
    QString text(int row) const { return index(row).data().toString(); }
    QIcon icon(int row) const { return qvariant_cast<QIcon>(index(row).data(Qt::DecorationRole)); }
    QRect rect(int row) const { return list->visualRect(index(row)); }
    int currentRow() const { return list->currentIndex().row(); }
    // As a click on the row does.
    void setCurrentRow(int row) const
    {
        list->selectionModel()->setCurrentIndex(index(row), QItemSelectionModel::ClearAndSelect);
    }
    int rowsWithIcon() const
    {
        int n = 0;
        for (int row = 0; row < rows(); ++row)
            n += icon(row).isNull() ? 0 : 1;
        return n;
    }
    // The picture made for the view's settings, as shown (invalid while a
    // stand-in shows the one before it scaled, or in parts).
    QSize pixmapSize() const
    {
        return label->pixmap().isNull() || label->isHidden() ? QSize() : label->pixmap().size();
    }
    // The size of a picture shown in parts; invalid when it is not.
    QSize partsSize() const { return canvas->isShowing() ? canvas->size() : QSize(); }

    DlgImageList *window;
    QListView *list;
    QLabel *label;
    TileCanvas *canvas;
    ScrollAreaDIL *viewArea;
    QComboBox *cmbList;
    QComboBox *cmbIconSize;
    QComboBox *cmbZoom;
    QComboBox *cmbRot;
    QComboBox *cmbClick;
    QComboBox *cmbWheel;
};

namespace TestSupport {

// Every window test starts from the defaults and its own folder.
inline void resetSettings()
{
    // The store is one instance for the whole process, so values set by one test would otherwise
    // reach the next.
    SettingsStore::instance().restoreDefaults();
}

// Writes images named `names` (w x h, PNG unless the suffix says otherwise).
inline void makeImages(const QString &dir, const QStringList &names, QSize size = QSize(40, 30))
{
    for (const QString &name : names) {
        const QString path = dir + QLatin1Char('/') + name;
        // A name may hold a subfolder: for "sub/a.png", dir/sub is created first.
        QDir().mkpath(QFileInfo(path).path());
        const QString suffix = QFileInfo(name).suffix().toLower();
        const char *format = suffix == QLatin1String("jpg") ? "jpeg" : nullptr;
        makeImage(path, size.width(), size.height(), format);
    }
}

} // namespace TestSupport
