/*
 * Builds the window's one context menu in the constructor and leads each way of asking for it to
 * popup(), which shows it. Entries reach the view, the list or the page turner directly through
 * references kept for the window's life, while opening a path, switching the strip and choosing a
 * language only go out as signals for the owner to act on. Check marks are the state of the strip
 * entry; the language and keep-position marks are read afresh each time their submenu opens.
 * Visible texts are given as untranslated source strings to translatedEntry and translatedTitle,
 * under the context DlgImageList.
 */
#include "imagelist/windowmenu.h"

#include "files/imagefilelist.h"
#include "files/imagefiles.h"
#include "imagelist/catalogue.h"
#include "imagelist/choicetable.h"
#include "imagelist/fileactions.h"
#include "imagelist/pageturner.h"
#include "imagelist/slideshow.h"
#include "imagelist/translatedentry.h"
#include "view/pictureview.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QMenu>
#include <QShortcut>

#include <functional>

// The order of the calls in the body is the order of the entries on screen. `files` and `view` are
// kept as references, and the page turner is captured by reference in the file menu's handlers, so
// all three must outlive the use of this menu.
WindowMenu::WindowMenu(QWidget *owner, const Parts &parts)
    : QObject(owner)
    , window(owner)
    , files(parts.files)
    , view(parts.view)
    , menu(new QMenu(owner))
{
    // QT_TRANSLATE_NOOP only marks a string for the translation tools and yields it unchanged;
    // that is why the action starts with an empty text and the source strings are handed on.
    openDirEntry = translatedEntry(menu->addAction(QString(), this, &WindowMenu::openDir),
                                   QT_TRANSLATE_NOOP("DlgImageList", "Open Dir"),
                                   QT_TRANSLATE_NOOP("DlgImageList", "Open Directory"));
    openFileEntry = translatedEntry(menu->addAction(QString(), this, &WindowMenu::openFile),
                                    QT_TRANSLATE_NOOP("DlgImageList", "Open File"),
                                    QT_TRANSLATE_NOOP("DlgImageList", "Open File"));
    // Hidden until the owner calls setOpenEntriesVisible(true). The separator that follows is then
    // the first thing in the menu, and QMenu by default does not draw a leading one.
    setOpenEntriesVisible(false);
    menu->addSeparator();

    // The signal hangs on the action's triggered(), which comes after the check mark has flipped,
    // so a receiver that asks stripShown() gets the new state.
    stripEntry = translatedEntry(menu->addAction(QString(), this, &WindowMenu::sig_stripToggled),
                                 QT_TRANSLATE_NOOP("DlgImageList", "View Button Frame"),
                                 QT_TRANSLATE_NOOP("DlgImageList", "ON/OFF Button Frame"));
    stripEntry->setCheckable(true);
    stripEntry->setChecked(true);
    addLanguageMenu();
    menu->addSeparator();

    parts.choices.addMenu(Choice::ListMode, menu);
    parts.choices.addMenu(Choice::IconSize, menu);
    menu->addSeparator();
    addFileMenu(parts.pages);
    parts.slideshow.addActions(menu);
    menu->addSeparator();
    // addMenu returns the submenu it made, so the view's extra entries land below the zoom choices
    // in the same submenu.
    addZoomEntries(parts.choices.addMenu(Choice::Zoom, menu));
    parts.choices.addMenu(Choice::Rotation, menu);
    menu->addSeparator();
    parts.choices.addMenu(Choice::ClickMode, menu);
    parts.choices.addMenu(Choice::WheelMode, menu);
    translatedEntry(menu->addAction(QString(), this, &WindowMenu::askWheelSensitivity),
                    QT_TRANSLATE_NOOP("DlgImageList", "Mouse Wheel Sensitive"),
                    QT_TRANSLATE_NOOP("DlgImageList", "Set Mouse Wheel Sensitive"));

    // fileActions() dereferences this pointer, which is null until here.
    actions = new FileActions(window, menu, &files);
    // From the keyboard, wherever the focus is.
    for (const QKeySequence &key : {QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)})
        connect(new QShortcut(key, window), &QShortcut::activated, this, &WindowMenu::popupAtFocus);
    connect(&view, &PictureView::sig_menuWanted, this, &WindowMenu::popup);
    // A context menu event that a child ignores is passed up to its parent with its position
    // mapped, so this one filter also sees clicks on the children that do not take them.
    window->installEventFilter(this);
}

// Right clicks in the view belong to its mouse modes; in the Move modes the
// view asks for the menu itself (sig_menuWanted). Anywhere else in the window
// a right click opens it, and the keyboard's menu request opens it at the
// focus.
bool WindowMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != window || event->type() != QEvent::ContextMenu)
        return QObject::eventFilter(watched, event);
    auto *asked = static_cast<QContextMenuEvent *>(event);
    // Accepting stops the event from travelling on to a parent when the window is embedded in
    // another widget.
    asked->accept();
    // The event's position is relative to the window, so the view's rectangle is brought into the
    // same coordinates. With the view at (0, 40) and 800 by 600 large, a click at (10, 20) opens
    // the menu and one at (10, 40) does not.
    const QRect viewRect(view.mapTo(window, QPoint(0, 0)), view.size());
    if (asked->reason() != QContextMenuEvent::Mouse)
        popupAtFocus();
    else if (!viewRect.contains(asked->pos()))
        popup(asked->globalPos());
    // Handled even when the click lay in the view and nothing was opened, so no other handler of
    // the window opens a menu there.
    return true;
}

// Paging and sorting. The entries show the keys that do the same anywhere
// in the window; the view handles them, so they are the menu's own only
// while it is open.
void WindowMenu::addFileMenu(PageTurner &pages)
{
    QMenu *fileMenu = translatedTitle(menu->addMenu(QString()), QT_TRANSLATE_NOOP("DlgImageList", "File ..."));
    // The array lives only during this call; each handler is copied into its connection. An empty
    // key leaves the entry without a shortcut.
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
        {QT_TRANSLATE_NOOP("DlgImageList", "Sort Natural"),
         QT_TRANSLATE_NOOP("DlgImageList", "Sort by name, numbers as numbers, in the language's order"),
         [&pages] { pages.sort(ImageFileList::Order::Natural); }, QKeySequence()},
        {QT_TRANSLATE_NOOP("DlgImageList", "Sort Date Taken"),
         QT_TRANSLATE_NOOP("DlgImageList", "Sort by the dates the pictures were taken, as the camera recorded them"),
         [&pages] { pages.sort(ImageFileList::Order::Taken); }, QKeySequence()},
        {QT_TRANSLATE_NOOP("DlgImageList", "Sort Date Modified"), QT_TRANSLATE_NOOP("DlgImageList", "Sort by the files' dates"),
         [&pages] { pages.sort(ImageFileList::Order::Modified); }, QKeySequence()},
        {QT_TRANSLATE_NOOP("DlgImageList", "Sort Size"), QT_TRANSLATE_NOOP("DlgImageList", "Sort by the files' sizes"),
         [&pages] { pages.sort(ImageFileList::Order::Size); }, QKeySequence()},
        {QT_TRANSLATE_NOOP("DlgImageList", "Sort Type"), QT_TRANSLATE_NOOP("DlgImageList", "Sort by the files' suffixes"),
         [&pages] { pages.sort(ImageFileList::Order::Type); }, QKeySequence()},
        {QT_TRANSLATE_NOOP("DlgImageList", "Shuffle"), QT_TRANSLATE_NOOP("DlgImageList", "Every file once, in a random order"),
         [&pages] { pages.sort(ImageFileList::Order::Shuffle); }, QKeySequence()},
    };
    for (const auto &entry : entries) {
        // Rows 0 to 3 turn pages and row 4 is the first sort, so a paging row added or removed has
        // to move this index too.
        if (&entry == &entries[4]) // the sorts
            fileMenu->addSeparator();
        QAction *action = translatedEntry(fileMenu->addAction(QString(), this, entry.act), entry.text, entry.tip);
        action->setShortcut(entry.key);
        // The default context is the whole window, where the key would act as a shortcut beside
        // the view's own handling of it.
        action->setShortcutContext(Qt::WidgetShortcut);
    }
    // How the sorts run; the list is sorted again at once.
    fileMenu->addSeparator();
    // Makes a checkable entry that stores its flag through `set` and then sorts again. `set` is
    // captured by value because the argument is gone once addSwitch returns.
    const auto addSwitch = [&](const char *text, const char *tip, const std::function<void(bool)> &set) {
        QAction *action = translatedEntry(fileMenu->addAction(QString()), text, tip);
        action->setCheckable(true);
        connect(action, &QAction::toggled, this, [this, &pages, set](bool on) {
            set(on);
            // A list still in Walk order is not sorted by flipping a switch; the flag is stored
            // all the same.
            if (files.sortOrder() != ImageFileList::Order::Walk)
                pages.sort(files.sortOrder());
        });
    };
    addSwitch(QT_TRANSLATE_NOOP("DlgImageList", "Reverse Order"), QT_TRANSLATE_NOOP("DlgImageList", "Sort backwards"),
              [this](bool on) { files.setReversed(on); });
    addSwitch(QT_TRANSLATE_NOOP("DlgImageList", "Sort Across Folders"),
              QT_TRANSLATE_NOOP("DlgImageList", "Sort the whole tree as one list, not folder by folder"),
              [this](bool on) { files.setAcrossFolders(on); });
}

// Under the rates and fit modes: F's toggle, showing its key, whether the
// fit modes enlarge small pictures, whether camera RAW files are developed
// rather than shown by their previews, and whether paging keeps the place.
void WindowMenu::addZoomEntries(QMenu *zoomMenu)
{
    zoomMenu->addSeparator();
    QAction *toggle = translatedEntry(zoomMenu->addAction(QString(), &view, &PictureView::toggleFit),
                                      QT_TRANSLATE_NOOP("DlgImageList", "Fit or Rate"));
    toggle->setShortcut(QKeySequence(Qt::Key_F));
    toggle->setShortcutContext(Qt::WidgetShortcut);
    // For this entry and the next, the mark is set before the connection is made, so taking over
    // the view's state does not call back into the view.
    QAction *enlarge = translatedEntry(zoomMenu->addAction(QString()),
                                       QT_TRANSLATE_NOOP("DlgImageList", "Enlarge Small Pictures"));
    enlarge->setObjectName(QStringLiteral("actEnlargeSmall"));
    enlarge->setCheckable(true);
    enlarge->setChecked(view.enlargesSmall());
    connect(enlarge, &QAction::toggled, &view, &PictureView::setEnlargeSmall);
    QAction *develop = translatedEntry(zoomMenu->addAction(QString()), QT_TRANSLATE_NOOP("DlgImageList", "Develop RAW"),
                                       QT_TRANSLATE_NOOP("DlgImageList", "Show camera RAW files developed, not their previews"));
    develop->setCheckable(true);
    develop->setChecked(view.developsRaw());
    connect(develop, &QAction::toggled, &view, &PictureView::setDevelopRaw);
    // Paging keeps the zoom and the place scrolled to (the setting that
    // otherwise starts each picture at its top left).
    QAction *keep = translatedEntry(zoomMenu->addAction(QString()), QT_TRANSLATE_NOOP("DlgImageList", "Keep Position"),
                                    QT_TRANSLATE_NOOP("DlgImageList", "Keep the place scrolled to when paging"));
    keep->setCheckable(true);
    // The entry says the opposite of the view's flag: scrollsToStart() true shows it unchecked,
    // and a click then checks it and calls setScrollToStart(false). The write hangs on triggered()
    // rather than toggled(), so refreshing the mark here writes nothing back.
    connect(zoomMenu, &QMenu::aboutToShow, keep, [this, keep] { keep->setChecked(!view.scrollsToStart()); });
    connect(keep, &QAction::triggered, &view, [this](bool on) { view.setScrollToStart(!on); });
}

// Each language by its own name, so that a reader of either finds it; the
// one in force is checked.
void WindowMenu::addLanguageMenu()
{
    QMenu *languages = translatedTitle(menu->addMenu(QString()), QT_TRANSLATE_NOOP("DlgImageList", "Language"));
    // An action group is exclusive by default, so at most one language is checked.
    auto *group = new QActionGroup(languages);
    const struct
    {
        QString name;
        QString code;
    } entries[] = {{QString::fromUtf8("日本語"), QStringLiteral("ja")},
                   {QStringLiteral("English"), QStringLiteral("en")}};
    for (const auto &entry : entries) {
        QAction *action = languages->addAction(entry.name);
        action->setCheckable(true);
        // The code, not the shown name, is what is compared with installedLanguage() and sent with
        // the signal.
        action->setData(entry.code);
        group->addAction(action);
    }
    // Read again at each opening, so the mark follows the language really installed and not the
    // last click. If that is neither "ja" nor "en", no entry is checked.
    connect(languages, &QMenu::aboutToShow, group, [group] {
        for (QAction *action : group->actions())
            action->setChecked(action->data().toString() == installedLanguage());
    });
    // Only a user's choice triggers the group; the setChecked() calls above do not. Choosing the
    // language already in force is sent as well.
    connect(group, &QActionGroup::triggered, this,
            [this](QAction *action) { Q_EMIT sig_languageChosen(action->data().toString()); });
}

// Each call puts a separator before its entry. The menu does not take ownership of `action`, so it
// stays with the caller.
void WindowMenu::addEntry(QAction *action)
{
    menu->addSeparator();
    menu->addAction(action);
}

// A menu asked for from the keyboard opens on the focus: the list's current
// row when it is in view, the middle of any other widget.
QPoint WindowMenu::focusPos() const
{
    // focusWidget() is null when no child has had the focus; the window itself stands in then.
    QWidget *focus = window->focusWidget() ? window->focusWidget() : window;
    if (const auto *items = qobject_cast<const QAbstractItemView *>(focus)) {
        // Without a current index the rectangle is empty and intersects nothing, so the middle of
        // the widget is used, as for a row scrolled out of view. The rectangle is in viewport
        // coordinates, hence the mapping through the viewport and not the list.
        const QRect row = items->visualRect(items->currentIndex());
        if (items->viewport()->rect().intersects(row))
            return items->viewport()->mapToGlobal(row.center());
    }
    return focus->mapToGlobal(focus->rect().center());
}

void WindowMenu::popupAtFocus()
{
    popup(focusPos());
}

void WindowMenu::popup(const QPoint &globalPos)
{
    // exec() runs its own event loop and returns when the menu has closed, so a chosen entry's
    // handler has already run when popup() returns.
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

// setChecked() emits toggled() but not triggered(), so sig_stripToggled stays silent and an owner
// restoring the state is not called back.
void WindowMenu::setStripShown(bool shown)
{
    stripEntry->setChecked(shown);
}

QString WindowMenu::startFolder() const
{
    // The current list's folder may be gone or not yet set; the dialogs then start in the working
    // directory.
    return QFile::exists(files.dir()) ? files.dir() : QDir::currentPath();
}

void WindowMenu::openDir()
{
    const QString dir = QFileDialog::getExistingDirectory(window, QCoreApplication::translate("DlgImageList", "Open Directory"), startFolder(),
                                                          QFileDialog::ShowDirsOnly);
    // A cancelled dialog returns a null string, which does not exist as a path, so nothing is
    // sent. The empty second argument tells the receiver that a folder was chosen and no
    // particular file.
    if (QFile::exists(dir))
        Q_EMIT sig_openChosen(dir, QString());
}

void WindowMenu::openFile()
{
    const QString file = QFileDialog::getOpenFileName(window, QCoreApplication::translate("DlgImageList", "Open File"), startFolder(), QCoreApplication::translate("DlgImageList", "All (*.*)"));
    if (QFile::exists(file))
        Q_EMIT sig_openChosen(parentDirPath(file), file);
}

void WindowMenu::askWheelSensitivity()
{
    bool ok = false;
    // The dialog starts at the view's present rate and keeps the input within 0 to 1000 with two
    // decimals. `ok` stays false on cancel, and the view's rate is then left alone.
    const double rate = QInputDialog::getDouble(window, QCoreApplication::translate("DlgImageList", "Mouse Wheel Sensitive"), QCoreApplication::translate("DlgImageList", "Rate="),
                                                view.wheelSensitivity(), 0.0, 1000.0, 2, &ok);
    if (ok)
        view.setWheelSensitivity(float(rate));
}
