#include "imagelist/windowmenu.h"

#include "files/imagefilelist.h"
#include "files/imagefiles.h"
#include "imagelist/choicetable.h"
#include "imagelist/fileactions.h"
#include "imagelist/pageturner.h"
#include "imagelist/slideshow.h"
#include "view/pictureview.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMenu>

#include <functional>

WindowMenu::WindowMenu(QWidget *owner, const Parts &parts)
    : QObject(owner)
    , window(owner)
    , files(parts.files)
    , menu(new QMenu(owner))
{
    openDirEntry = menu->addAction(QCoreApplication::translate("DlgImageList", "Open Dir"), this, &WindowMenu::openDir);
    openDirEntry->setStatusTip(QCoreApplication::translate("DlgImageList", "Open Directory"));
    openFileEntry = menu->addAction(QCoreApplication::translate("DlgImageList", "Open File"), this, &WindowMenu::openFile);
    openFileEntry->setStatusTip(QCoreApplication::translate("DlgImageList", "Open File"));
    setOpenEntriesVisible(false);
    menu->addSeparator();

    stripEntry = menu->addAction(QCoreApplication::translate("DlgImageList", "View Button Frame"), this, &WindowMenu::sig_stripToggled);
    stripEntry->setStatusTip(QCoreApplication::translate("DlgImageList", "ON/OFF Button Frame"));
    stripEntry->setCheckable(true);
    stripEntry->setChecked(true);
    menu->addSeparator();

    parts.choices.addMenu(Choice::ListMode, menu);
    parts.choices.addMenu(Choice::IconSize, menu);
    menu->addSeparator();
    addFileMenu(parts.pages);
    parts.slideshow.addActions(menu);
    menu->addSeparator();
    PictureView &view = parts.view;
    addZoomEntries(parts.choices.addMenu(Choice::Zoom, menu), view);
    parts.choices.addMenu(Choice::Rotation, menu);
    menu->addSeparator();
    parts.choices.addMenu(Choice::ClickMode, menu);
    parts.choices.addMenu(Choice::WheelMode, menu);
    menu->addAction(QCoreApplication::translate("DlgImageList", "Mouse Wheel Sensitive"), this, [this, &view] { askWheelSensitivity(view); })
        ->setStatusTip(QCoreApplication::translate("DlgImageList", "Set Mouse Wheel Sensitive"));

    actions = new FileActions(window, menu, &files);
}

// Paging and sorting. The entries show the keys that do the same anywhere
// in the window; the view handles them, so they are the menu's own only
// while it is open.
void WindowMenu::addFileMenu(PageTurner &pages)
{
    QMenu *fileMenu = menu->addMenu(QCoreApplication::translate("DlgImageList", "File ..."));
    const struct
    {
        const char *text;
        const char *tip;
        std::function<void()> act;
        QKeySequence key;
    } entries[] = {
        {QT_TRANSLATE_NOOP("DlgImageList", "Start"), QT_TRANSLATE_NOOP("DlgImageList", "Start Page"),
         [&pages] { pages.goStart(); }, QKeySequence(Qt::Key_Home)},
        {QT_TRANSLATE_NOOP("DlgImageList", "Prev"), QT_TRANSLATE_NOOP("DlgImageList", "Prave Page"),
         [&pages] { pages.goPrev(); }, QKeySequence(Qt::Key_Backspace)},
        {QT_TRANSLATE_NOOP("DlgImageList", "Next"), QT_TRANSLATE_NOOP("DlgImageList", "Next Page"),
         [&pages] { pages.goNext(); }, QKeySequence(Qt::Key_Space)},
        {QT_TRANSLATE_NOOP("DlgImageList", "End"), QT_TRANSLATE_NOOP("DlgImageList", "End Page"),
         [&pages] { pages.goEnd(); }, QKeySequence(Qt::Key_End)},
        {QT_TRANSLATE_NOOP("DlgImageList", "Sort Ascii"), QT_TRANSLATE_NOOP("DlgImageList", "Sort FileName with ASCII"),
         [&pages] { pages.sort(ImageFileList::Order::Ascii); }, QKeySequence()},
        {QT_TRANSLATE_NOOP("DlgImageList", "Sort Number"), QT_TRANSLATE_NOOP("DlgImageList", "Sort FileName with NUMBER"),
         [&pages] { pages.sort(ImageFileList::Order::Number); }, QKeySequence()},
    };
    for (const auto &entry : entries) {
        if (&entry == &entries[4]) // the sorts
            fileMenu->addSeparator();
        QAction *action =
            fileMenu->addAction(QCoreApplication::translate("DlgImageList", entry.text), this, entry.act);
        action->setStatusTip(QCoreApplication::translate("DlgImageList", entry.tip));
        action->setShortcut(entry.key);
        action->setShortcutContext(Qt::WidgetShortcut);
    }
}

// Under the rates and fit modes: F's toggle, showing its key, and whether
// the fit modes enlarge small pictures.
void WindowMenu::addZoomEntries(QMenu *zoomMenu, PictureView &view)
{
    zoomMenu->addSeparator();
    QAction *toggle = zoomMenu->addAction(QCoreApplication::translate("DlgImageList", "Fit or Rate"), &view,
                                          &PictureView::toggleFit);
    toggle->setShortcut(QKeySequence(Qt::Key_F));
    toggle->setShortcutContext(Qt::WidgetShortcut);
    QAction *enlarge = zoomMenu->addAction(QCoreApplication::translate("DlgImageList", "Enlarge Small Pictures"));
    enlarge->setObjectName(QStringLiteral("actEnlargeSmall"));
    enlarge->setCheckable(true);
    enlarge->setChecked(view.enlargesSmall());
    connect(enlarge, &QAction::toggled, &view, &PictureView::setEnlargeSmall);
}

void WindowMenu::popup(const QPoint &globalPos)
{
    menu->exec(globalPos);
}

void WindowMenu::setOpenEntriesVisible(bool visible)
{
    openDirEntry->setVisible(visible);
    openFileEntry->setVisible(visible);
}

bool WindowMenu::stripShown() const
{
    return stripEntry->isChecked();
}

void WindowMenu::setStripShown(bool shown)
{
    stripEntry->setChecked(shown);
}

QString WindowMenu::startFolder() const
{
    return QFile::exists(files.dir()) ? files.dir() : QDir::currentPath();
}

void WindowMenu::openDir()
{
    const QString dir = QFileDialog::getExistingDirectory(window, QCoreApplication::translate("DlgImageList", "Open Directory"), startFolder(),
                                                          QFileDialog::ShowDirsOnly);
    if (QFile::exists(dir))
        Q_EMIT sig_openChosen(dir, QString());
}

void WindowMenu::openFile()
{
    const QString file = QFileDialog::getOpenFileName(window, QCoreApplication::translate("DlgImageList", "Open File"), startFolder(), QCoreApplication::translate("DlgImageList", "All (*.*)"));
    if (QFile::exists(file))
        Q_EMIT sig_openChosen(parentDirPath(file), file);
}

void WindowMenu::askWheelSensitivity(PictureView &view)
{
    bool ok = false;
    const double rate = QInputDialog::getDouble(window, QCoreApplication::translate("DlgImageList", "Mouse Wheel Sensitive"), QCoreApplication::translate("DlgImageList", "Rate="),
                                                view.wheelSensitivity(), 0.0, 1000.0, 2, &ok);
    if (ok)
        view.setWheelSensitivity(float(rate));
}
