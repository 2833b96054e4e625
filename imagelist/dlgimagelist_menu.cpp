// The window's context menu. Every group of alternatives mirrors a combo box
// of the button frame: its check mark reads the combo, and its choice sets
// the combo and is applied once.

#include "imagelist/dlgimagelist.h"

#include "imagelist/scrollareadil.h"
#include "imagelist/slideshow.h"
#include "ui_dlgimagelistbase.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QInputDialog>
#include <QMenu>

namespace {

// A submenu whose entries form one exclusive group.
QMenu *addGroupMenu(QMenu *parentMenu, const QString &title, QActionGroup **group,
                    const QStringList &texts, const QStringList &statusTips, bool checkable,
                    QWidget *owner)
{
    auto *menu = new QMenu(title, owner);
    *group = new QActionGroup(owner);
    for (qsizetype i = 0; i < texts.size(); ++i) {
        auto *action = new QAction(texts.at(i), owner);
        action->setCheckable(checkable);
        if (i < statusTips.size())
            action->setStatusTip(statusTips.at(i));
        (*group)->addAction(action);
        menu->addAction(action);
    }
    parentMenu->addMenu(menu);
    return menu;
}

QStringList comboTexts(const QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts.append(combo->itemText(i));
    return texts;
}

// Checks the entry at `index`; an index outside the group leaves it unchanged.
void checkEntry(QActionGroup *group, int index)
{
    const QList<QAction *> actions = group->actions();
    if (index >= 0 && index < actions.size())
        actions.at(index)->setChecked(true);
}

int entryIndex(const QActionGroup *group, QAction *action)
{
    return int(group->actions().indexOf(action));
}

} // namespace

void DlgImageList::buildContextMenu()
{
    popupMenu = new QMenu(this);

    actOpenDir = new QAction(tr("Open Dir"), this);
    actOpenDir->setStatusTip(tr("Open Directory"));
    actOpenDir->setVisible(false);
    connect(actOpenDir, &QAction::triggered, this, &DlgImageList::slotOpenDir);
    popupMenu->addAction(actOpenDir);

    actOpenFile = new QAction(tr("Open File"), this);
    actOpenFile->setStatusTip(tr("Open File"));
    actOpenFile->setVisible(false);
    connect(actOpenFile, &QAction::triggered, this, &DlgImageList::slotOpenFile);
    popupMenu->addAction(actOpenFile);
    popupMenu->addSeparator();

    actViewButtonFrame = new QAction(tr("View Button Frame"), this);
    actViewButtonFrame->setStatusTip(tr("ON/OFF Button Frame"));
    actViewButtonFrame->setCheckable(true);
    actViewButtonFrame->setChecked(true);
    connect(actViewButtonFrame, &QAction::triggered, this, &DlgImageList::slotViewButtonFrame);
    popupMenu->addAction(actViewButtonFrame);
    popupMenu->addSeparator();

    menuListType = addGroupMenu(popupMenu, tr("ListType ..."), &grpListType,
                                comboTexts(ui->cmbList),
                                {tr("filename only"), tr("file image only"),
                                 tr("filename and file image")},
                                true, this);
    connect(grpListType, &QActionGroup::triggered, this, &DlgImageList::slotListTypeGroup);
    menuIconSize = addGroupMenu(popupMenu, tr("IconSize ..."), &grpIconSize,
                                comboTexts(ui->cmbIconSize), {}, true, this);
    connect(grpIconSize, &QActionGroup::triggered, this, &DlgImageList::slotIconSizeGroup);
    popupMenu->addSeparator();

    menuFile = addGroupMenu(popupMenu, tr("File ..."), &grpFile,
                            {tr("Start"), tr("Prev"), tr("Next"), tr("End"), tr("Sort Ascii"),
                             tr("Sort Number")},
                            {tr("Start Page"), tr("Prave Page"), tr("Next Page"), tr("End Page"),
                             tr("Sort FileName with ASCII"), tr("Sort FileName with NUMBER")},
                            false, this);
    const QList<QAction *> fileActions = grpFile->actions();
    actStart = fileActions.at(0);
    actPrev = fileActions.at(1);
    actNext = fileActions.at(2);
    actEnd = fileActions.at(3);
    actSortAscii = fileActions.at(4);
    actSortNumber = fileActions.at(5);
    menuFile->insertSeparator(actSortAscii);
    // The menu shows the keys that do the same anywhere in the window; the
    // view area handles them, so they are the menu's own only while it is open.
    const std::pair<QAction *, QKeySequence> keys[] = {{actStart, QKeySequence(Qt::Key_Home)},
        {actPrev, QKeySequence(Qt::Key_Backspace)}, {actNext, QKeySequence(Qt::Key_Space)},
        {actEnd, QKeySequence(Qt::Key_End)}};
    for (const auto &[action, key] : keys) {
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetShortcut);
    }
    connect(grpFile, &QActionGroup::triggered, this, &DlgImageList::slotFileGroup);
    buildSlideshowActions();
    popupMenu->addSeparator();

    menuZoom = addGroupMenu(popupMenu, tr("Zoom ..."), &grpZoom, zoomTexts, {}, true, this);
    connect(grpZoom, &QActionGroup::triggered, this, &DlgImageList::slotZoomGroup);
    menuRot = addGroupMenu(popupMenu, tr("Rotate ..."), &grpRot, rotationTexts, {}, true, this);
    connect(grpRot, &QActionGroup::triggered, this, &DlgImageList::slotRotGroup);
    popupMenu->addSeparator();

    menuMouseClickAct = addGroupMenu(popupMenu, tr("Mouse Click Act ..."), &grpMouseClickAct,
                                     comboTexts(ui->cmbClick), {}, true, this);
    connect(grpMouseClickAct, &QActionGroup::triggered, this,
            &DlgImageList::slotMouseClickActGroup);
    menuMouseWheelAct = addGroupMenu(popupMenu, tr("Mouse Wheel Act ..."), &grpMouseWheelAct,
                                     comboTexts(ui->cmbWheel), {}, true, this);
    connect(grpMouseWheelAct, &QActionGroup::triggered, this,
            &DlgImageList::slotMouseWheelActGroup);

    actMouseWheelSensitive = new QAction(tr("Mouse Wheel Sensitive"), this);
    actMouseWheelSensitive->setStatusTip(tr("Set Mouse Wheel Sensitive"));
    connect(actMouseWheelSensitive, &QAction::triggered, this,
            &DlgImageList::slotMouseWheelSensitive);
    popupMenu->addAction(actMouseWheelSensitive);

    buildFileActions();
}

// The slideshow's toggle is the window's own action, so that its key works
// wherever the focus is; its interval is asked like the wheel's rate.
void DlgImageList::buildSlideshowActions()
{
    const QKeySequence key(Qt::Key_F5);
    slideshow = new Slideshow(key, this);
    actSlideshow = new QAction(tr("Slideshow"), this);
    actSlideshow->setStatusTip(tr("Show the next picture every few seconds"));
    actSlideshow->setCheckable(true);
    actSlideshow->setAutoRepeat(false);
    actSlideshow->setShortcut(key);
    addAction(actSlideshow);
    popupMenu->addAction(actSlideshow);
    connect(actSlideshow, &QAction::toggled, this, [this](bool on) {
        if (on)
            slideshow->start();
        else
            slideshow->stop();
    });
    connect(slideshow, &Slideshow::sig_stopped, actSlideshow, [this] { actSlideshow->setChecked(false); });
    connect(slideshow, &Slideshow::sig_advance, this, &DlgImageList::showNextSlide);

    actSlideshowInterval = new QAction(tr("Slideshow Interval"), this);
    actSlideshowInterval->setStatusTip(tr("Set the seconds each picture is shown"));
    popupMenu->addAction(actSlideshowInterval);
    connect(actSlideshowInterval, &QAction::triggered, this, [this] {
        bool ok = false;
        const double seconds = QInputDialog::getDouble(this, tr("Slideshow Interval"), tr("Seconds="),
                                                       slideshow->interval() / 1000.0, 0.5, 3600.0, 1, &ok);
        if (ok)
            slideshow->setInterval(int(seconds * 1000.0 + 0.5));
    });
}

void DlgImageList::contextMenuEvent(QContextMenuEvent *event)
{
    checkEntry(grpListType, ui->cmbList->currentIndex());
    checkEntry(grpIconSize, ui->cmbIconSize->currentIndex());
    checkEntry(grpZoom, ui->cmbZoom->currentIndex());
    checkEntry(grpRot, ui->cmbRot->currentIndex());
    checkEntry(grpMouseClickAct, ui->cmbClick->currentIndex());
    checkEntry(grpMouseWheelAct, ui->cmbWheel->currentIndex());
    event->accept();

    // Right clicks in the view area belong to its mouse modes.
    const QRect viewRect(viewArea->mapTo(this, QPoint(0, 0)), viewArea->size());
    if (viewRect.contains(event->pos()))
        return;
    popupMenu->exec(event->globalPos());
}

void DlgImageList::slotListTypeGroup(QAction *action)
{
    const int idx = entryIndex(grpListType, action);
    setComboQuietly(ui->cmbList, idx);
    applyListViewMode(idx);
}

void DlgImageList::slotIconSizeGroup(QAction *action)
{
    const int idx = entryIndex(grpIconSize, action);
    setComboQuietly(ui->cmbIconSize, idx);
    applyIconSizeIndex(idx);
}

void DlgImageList::slotZoomGroup(QAction *action)
{
    const int idx = entryIndex(grpZoom, action);
    setComboQuietly(ui->cmbZoom, idx);
    applyZoomIndex(idx);
}

void DlgImageList::slotRotGroup(QAction *action)
{
    const int idx = entryIndex(grpRot, action);
    setComboQuietly(ui->cmbRot, idx);
    applyRotationIndex(idx);
}

void DlgImageList::slotMouseClickActGroup(QAction *action)
{
    const int idx = entryIndex(grpMouseClickAct, action);
    setComboQuietly(ui->cmbClick, idx);
    applyMouseClickMode(idx);
}

void DlgImageList::slotMouseWheelActGroup(QAction *action)
{
    const int idx = entryIndex(grpMouseWheelAct, action);
    setComboQuietly(ui->cmbWheel, idx);
    applyMouseWheelMode(idx);
}

// Sets a combo box without running its handler: the caller applies the
// choice itself, once.
void DlgImageList::setComboQuietly(QComboBox *combo, int index)
{
    const QSignalBlocker quiet(combo);
    combo->setCurrentIndex(index);
}

void DlgImageList::slotMouseWheelSensitive()
{
    bool ok = false;
    const double rate = QInputDialog::getDouble(this, tr("Mouse Wheel Sensitive"), tr("Rate="),
                                                wheelSensitivity, 0.0, 1000.0, 2, &ok);
    if (!ok)
        return;
    wheelSensitivity = float(rate);
    viewArea->setWheelSensitivity(wheelSensitivity);
}
