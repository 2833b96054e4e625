// The window's context menu: the strip's choices again (made by the choice
// table, which keeps them in step with the combos), opening, paging and
// sorting, the slideshow, and acting on the shown file.

#include "imagelist/dlgimagelist.h"

#include "imagelist/fileactions.h"
#include "imagelist/slideshow.h"
#include "view/pictureview.h"
#include "ui_dlgimagelistbase.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QInputDialog>
#include <QMenu>

void DlgImageList::buildContextMenu()
{
    popupMenu = new QMenu(this);
    actOpenDir = popupMenu->addAction(tr("Open Dir"), this, &DlgImageList::slotOpenDir);
    actOpenDir->setStatusTip(tr("Open Directory"));
    actOpenDir->setVisible(false);
    actOpenFile = popupMenu->addAction(tr("Open File"), this, &DlgImageList::slotOpenFile);
    actOpenFile->setStatusTip(tr("Open File"));
    actOpenFile->setVisible(false);
    popupMenu->addSeparator();

    actViewButtonFrame = popupMenu->addAction(tr("View Button Frame"), this, &DlgImageList::showStripAndStatus);
    actViewButtonFrame->setStatusTip(tr("ON/OFF Button Frame"));
    actViewButtonFrame->setCheckable(true);
    actViewButtonFrame->setChecked(true);
    popupMenu->addSeparator();

    choices->addMenu(Choice::ListMode, popupMenu);
    choices->addMenu(Choice::IconSize, popupMenu);
    popupMenu->addSeparator();
    buildFileMenu();
    buildSlideshowActions();
    popupMenu->addSeparator();
    choices->addMenu(Choice::Zoom, popupMenu);
    choices->addMenu(Choice::Rotation, popupMenu);
    popupMenu->addSeparator();
    choices->addMenu(Choice::ClickMode, popupMenu);
    choices->addMenu(Choice::WheelMode, popupMenu);
    popupMenu->addAction(tr("Mouse Wheel Sensitive"), this, &DlgImageList::slotMouseWheelSensitive)
        ->setStatusTip(tr("Set Mouse Wheel Sensitive"));

    fileActions = new FileActions(this, popupMenu, files);
    connect(fileActions, &FileActions::sig_notice, this, &DlgImageList::addNotice);
}

// Paging and sorting. The entries show the keys that do the same anywhere
// in the window; the view handles them, so they are the menu's own only
// while it is open.
void DlgImageList::buildFileMenu()
{
    QMenu *menu = popupMenu->addMenu(tr("File ..."));
    const struct
    {
        QString text;
        QString tip;
        void (DlgImageList::*act)();
        QKeySequence key;
    } entries[] = {
        {tr("Start"), tr("Start Page"), &DlgImageList::goStart, QKeySequence(Qt::Key_Home)},
        {tr("Prev"), tr("Prave Page"), &DlgImageList::goPrev, QKeySequence(Qt::Key_Backspace)},
        {tr("Next"), tr("Next Page"), &DlgImageList::goNext, QKeySequence(Qt::Key_Space)},
        {tr("End"), tr("End Page"), &DlgImageList::goEnd, QKeySequence(Qt::Key_End)},
        {tr("Sort Ascii"), tr("Sort FileName with ASCII"), &DlgImageList::sortByName, QKeySequence()},
        {tr("Sort Number"), tr("Sort FileName with NUMBER"), &DlgImageList::sortByNumber, QKeySequence()},
    };
    for (const auto &entry : entries) {
        if (entry.act == &DlgImageList::sortByName)
            menu->addSeparator();
        QAction *action = menu->addAction(entry.text, this, entry.act);
        action->setStatusTip(entry.tip);
        action->setShortcut(entry.key);
        action->setShortcutContext(Qt::WidgetShortcut);
    }
}

void DlgImageList::buildSlideshowActions()
{
    slideshow = new Slideshow(QKeySequence(Qt::Key_F5), this);
    slideshow->addActions(popupMenu);
    connect(slideshow, &Slideshow::sig_advance, this, &DlgImageList::showNextSlide);
}

// Right clicks in the view belong to its mouse modes.
void DlgImageList::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    const QRect viewRect(view->mapTo(this, QPoint(0, 0)), view->size());
    if (!viewRect.contains(event->pos()))
        popupMenu->exec(event->globalPos());
}

void DlgImageList::slotMouseWheelSensitive()
{
    bool ok = false;
    const double rate = QInputDialog::getDouble(this, tr("Mouse Wheel Sensitive"), tr("Rate="),
                                                view->wheelSensitivity(), 0.0, 1000.0, 2, &ok);
    if (ok)
        view->setWheelSensitivity(float(rate));
}
