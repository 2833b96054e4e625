/*
 * Drives a DlgImageList window through its context menu, then compares what the combo boxes, the
 * view, the list and the settings store hold. Tests run on a fresh window over reset settings and
 * find menus and actions by their visible text through popup(), submenu() and entry(), so the
 * wording is itself under test. Triggering an entry that opens a dialog does not return until the
 * dialog is closed. Such tests therefore queue a zero timer first, whose lambda answers the dialog
 * from inside its event loop. menuOpensOn() uses the same trick to notice and close the menu.
 */
#include <QAction>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFrame>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

#include "imagelist/catalogue.h"
#include "imagelist/slideshow.h"
#include "view/pictureview.h"
#include "windowfixture.h"

// The context menu: its entries, its check marks, and how its groups act
// through the combo boxes.
class TestDlgImageListMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { configureImageReading(); }
    void init();
    // Runs after a failed check too, so the window is gone before the next init() resets the
    // settings.
    void cleanup() { window.reset(); }

    void structure();
    void openEntriesOnlyWhenStandalone();
    void checkMarksFollowCombos();
    void groupsActThroughCombos_data();
    void groupsActThroughCombos();
    void iconSizeInTextMode();
    void buttonFrameToggles();
    void sensitivityDialog_data();
    void sensitivityDialog();
    void slideshowIntervalDialog();
    void openDialogs_data();
    void openDialogs();
    void rightClickRule_data();
    void rightClickRule();
    void menuFromTheKeyboard_data();
    void menuFromTheKeyboard();
    void rightClickInTheView_data();
    void rightClickInTheView();
    void languageSwitchedAtOnce();
    void reverseSortsAgainAtOnce();

private:
    QMenu *popup() const;
    QMenu *submenu(const QString &title) const;
    QAction *entry(const QString &menuTitle, const QString &text) const;
    // Sends a context-menu request at `pos` (window coordinates) and reports
    // whether the menu opened; an open menu is closed again.
    bool menuOpensAt(QPoint pos);
    // Whether `act` opens the menu; an open menu is closed again.
    bool menuOpensOn(const std::function<void()> &act);

    // Replaced for each test and each data row. languageSwitchedAtOnce() also replaces it part way
    // through, so pointers into the earlier window must not be kept across that.
    std::unique_ptr<DlgImageList> window;
};

// Qt Test calls this before each test function and again for each data row, so rows cannot see one
// another's changes. The settings are reset before the window is built, because the window is
// handed the store in its constructor.
void TestDlgImageListMenu::init()
{
    TestSupport::failOnUnexpectedWarnings();
    TestSupport::resetSettings();
    window = std::make_unique<DlgImageList>(nullptr, SettingsStore::instance(), TestSupport::listingWaitMs);
}

// The context menu is told apart from other menus directly under the window by its empty title.
// Giving it a title would make this return null and break the lookups that pass an empty menu
// title to entry().
QMenu *TestDlgImageListMenu::popup() const
{
    for (QMenu *menu : window->findChildren<QMenu *>(Qt::FindDirectChildrenOnly))
        if (menu->title().isEmpty())
            return menu;
    return nullptr;
}

// Searches at any depth, since a submenu need not be a direct child of the window. The title must
// match whole and in the language in force; the first match wins, and null means there is none.
QMenu *TestDlgImageListMenu::submenu(const QString &title) const
{
    for (QMenu *menu : window->findChildren<QMenu *>())
        if (menu->title() == title)
            return menu;
    return nullptr;
}

// An empty menu title stands for the context menu itself. The menu must exist; only a missing
// action gives null.
QAction *TestDlgImageListMenu::entry(const QString &menuTitle, const QString &text) const
{
    const QMenu *menu = menuTitle.isEmpty() ? popup() : submenu(menuTitle);
    for (QAction *action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// Pins the order, wording, status tips and shortcuts of the entries. The checks by index further
// down depend on that order, so an inserted entry means changing the lists and the indices
// together.
void TestDlgImageListMenu::structure()
{
    QMenu *menu = popup();
    QVERIFY(menu);
    // The paging entries show the keys that page anywhere in the window.
    QCOMPARE(entry(QStringLiteral("File ..."), QStringLiteral("Start"))->shortcut(), QKeySequence(Qt::Key_Home));
    QCOMPARE(entry(QStringLiteral("File ..."), QStringLiteral("Prev"))->shortcut(), QKeySequence(Qt::Key_Backspace));
    QCOMPARE(entry(QStringLiteral("File ..."), QStringLiteral("Next"))->shortcut(), QKeySequence(Qt::Key_Space));
    QCOMPARE(entry(QStringLiteral("File ..."), QStringLiteral("End"))->shortcut(), QKeySequence(Qt::Key_End));
    // Separators become "-", so an entry that slips from one group into the next fails the
    // comparison even if the order of the texts is unchanged.
    QStringList entries;
    for (const QAction *action : menu->actions())
        entries.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    QCOMPARE(entries, (QStringList{"Open Dir", "Open File", "-", "View Button Frame", "Language", "-",
                                   "ListType ...", "IconSize ...", "-", "File ...", "Slideshow",
                                   "Slideshow Interval", "-", "Zoom ...",
                                   "Rotate ...", "-", "Mouse Click Act ...", "Mouse Wheel Act ...",
                                   "Mouse Wheel Sensitive", "-", "Move to Trash", "Undo", "Redo", "Rename", "Move to Folder...", "Copy to Folder...", "Pinned Folders", "Rotate Left and Save", "Rotate Right and Save", "Flip and Save", "Copy", "Open Containing Folder",
                                   "Open With Default Application", "-", "Compare", "-", "Picture Info"}));
    QCOMPARE(entry("", "Open Dir")->statusTip(), QStringLiteral("Open Directory"));
    QCOMPARE(entry("", "View Button Frame")->statusTip(), QStringLiteral("ON/OFF Button Frame"));
    QCOMPARE(entry("", "Mouse Wheel Sensitive")->statusTip(), QStringLiteral("Set Mouse Wheel Sensitive"));
    QCOMPARE(entry("ListType ...", "icon & text")->statusTip(), QStringLiteral("filename and file image"));

    // Text and status tip are joined, as in "Start|Start Page", so one comparison covers the
    // order, the wording and the tips.
    QStringList file;
    for (const QAction *action : submenu("File ...")->actions())
        file.append(action->isSeparator() ? QStringLiteral("-") : action->text() + '|' + action->statusTip());
    QCOMPARE(file, (QStringList{"Start|Start Page", "Prev|Prave Page", "Next|Next Page",
                                "End|End Page", "-", "Sort Ascii|Sort FileName with ASCII",
                                "Sort Number|Sort FileName with NUMBER",
                                "Sort Natural|Sort by name, numbers as numbers, in the language's order",
                                "Sort Date Taken|Sort by the dates the pictures were taken, as the camera recorded them",
                                "Sort Date Modified|Sort by the files' dates", "Sort Size|Sort by the files' sizes",
                                "Sort Type|Sort by the files' suffixes", "Shuffle|Every file once, in a random order", "-",
                                "Reverse Order|Sort backwards",
                                "Sort Across Folders|Sort the whole tree as one list, not folder by folder"}));
    QVERIFY(!entry("File ...", "Start")->isCheckable());
    // The rates and fit modes, then F's toggle, whether fits enlarge and
    // whether camera RAW files are developed.
    const QList<QAction *> zoom = submenu("Zoom ...")->actions();
    // actions() lists separators too, so the 22 includes the one at 17: indices 0 to 16 lie before
    // it and 18 to 21 after it.
    QCOMPARE(zoom.size(), 22);
    QCOMPARE(zoom.at(20)->text(), QStringLiteral("Develop RAW"));
    QCOMPARE(zoom.at(21)->text(), QStringLiteral("Keep Position"));
    QVERIFY(zoom.at(20)->isCheckable() && !zoom.at(20)->isChecked());
    QCOMPARE(zoom.at(16)->text(), QStringLiteral("withinWxH"));
    QVERIFY(zoom.at(17)->isSeparator());
    QCOMPARE(zoom.at(18)->text(), QStringLiteral("Fit or Rate"));
    QCOMPARE(zoom.at(18)->shortcut(), QKeySequence(Qt::Key_F));
    QCOMPARE(zoom.at(19)->text(), QStringLiteral("Enlarge Small Pictures"));
    QVERIFY(zoom.at(19)->isCheckable() && zoom.at(19)->isChecked());
    auto *view = window->findChild<PictureView *>();
    // trigger() flips a checkable action first and then reports it. This entry starts checked, so
    // the view stops enlarging; the RAW entry below starts unchecked, so the same call turns
    // developing on.
    zoom.at(19)->trigger();
    QVERIFY(!view->enlargesSmall());
    zoom.at(20)->trigger();
    QVERIFY(view->developsRaw());
    // Checked as the setting stands when the menu opens.
    view->setScrollToStart(false);
    // The menu is never opened here, so its signal is emitted by hand to refresh the mark. The
    // mark is the inverse of the view's flag: scrolling to the start is off, so "Keep Position" is
    // checked, and unchecking it turns scrolling to the start on again.
    Q_EMIT submenu("Zoom ...")->aboutToShow();
    QVERIFY(zoom.at(21)->isChecked());
    zoom.at(21)->trigger();
    QVERIFY(view->scrollsToStart());
    // Triggered at the zoom the window started with, the toggle moves the combo box to the fit
    // mode withinWxH.
    zoom.at(18)->trigger();
    QCOMPARE(window->findChild<QComboBox *>("cmbZoom")->currentText(), QStringLiteral("withinWxH"));
    QCOMPARE(submenu("IconSize ...")->actions().at(2)->text(), QStringLiteral("128"));
    QCOMPARE(submenu("Mouse Wheel Act ...")->actions().at(5)->text(), QStringLiteral("Page-R"));
    QVERIFY(entry("Rotate ...", "270")->isCheckable());
    // An exclusive group keeps one angle checked at a time, so choosing another clears the old
    // mark.
    QVERIFY(entry("Rotate ...", "270")->actionGroup()->isExclusive());
}

void TestDlgImageListMenu::openEntriesOnlyWhenStandalone()
{
    // An action's isVisible() is its own flag and not whether it is on screen, so the window need
    // not be shown for this test. A new window starts out not standalone.
    QVERIFY(!entry("", "Open Dir")->isVisible());
    QVERIFY(!entry("", "Open File")->isVisible());
    window->setStandalone(true, QString());
    QVERIFY(entry("", "Open Dir")->isVisible());
    QVERIFY(entry("", "Open File")->isVisible());
    // The switch works both ways: leaving standalone mode hides the entries again.
    window->setStandalone(false, QString());
    QVERIFY(!entry("", "Open File")->isVisible());
}

void TestDlgImageListMenu::checkMarksFollowCombos()
{
    WindowParts p(window.get());
    // The indices are positions in the combo boxes: 7 is "200%" for the zoom, 3 is "Move-R" for
    // the click and 2 is "icon & text" for the list, as the checks below expect.
    p.cmbZoom->setCurrentIndex(7);
    p.cmbClick->setCurrentIndex(3);
    p.cmbList->setCurrentIndex(2);
    // The marks follow at once, before the menu is opened.
    QVERIFY(entry("Zoom ...", "200%")->isChecked());
    QVERIFY(entry("Mouse Click Act ...", "Move-R")->isChecked());
    QVERIFY(entry("ListType ...", "icon & text")->isChecked());
    // The combo boxes for rotation, icon size and wheel were not touched, so these marks must
    // already match the values the window started with.
    QVERIFY(entry("Rotate ...", "0")->isChecked());
    QVERIFY(entry("IconSize ...", "32")->isChecked());
    QVERIFY(entry("Mouse Wheel Act ...", "Move")->isChecked());
}

// Each row names a submenu, an entry in it and the combo box that must end up showing the same
// text. The two "equal to combo" rows choose the value already in force, where the combo box has
// nothing to change.
void TestDlgImageListMenu::groupsActThroughCombos_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("combo");
    QTest::newRow("zoom") << "Zoom ..." << "200%" << "cmbZoom";
    QTest::newRow("zoom equal to combo") << "Zoom ..." << "100%" << "cmbZoom";
    QTest::newRow("rotate") << "Rotate ..." << "180" << "cmbRot";
    QTest::newRow("wheel Page-R") << "Mouse Wheel Act ..." << "Page-R" << "cmbWheel";
    QTest::newRow("click Zoom") << "Mouse Click Act ..." << "Zoom" << "cmbClick";
    QTest::newRow("list icon only") << "ListType ..." << "icon only" << "cmbList";
    QTest::newRow("list equal to combo") << "ListType ..." << "text only" << "cmbList";
}

void TestDlgImageListMenu::groupsActThroughCombos()
{
    QFETCH(QString, menu);
    QFETCH(QString, text);
    QFETCH(QString, combo);
    QTemporaryDir dir;
    TestSupport::makeImages(dir.path(), {"a.png"}, QSize(40, 20));
    window->setImagePath(dir.path(), QString());
    WindowParts p(window.get());

    QAction *action = entry(menu, text);
    QVERIFY(action);
    window->pictures().setPreparingAhead(false); // every drawing decodes, so each counts
    // Read after the folder was opened, so the difference below counts only the decoding that the
    // trigger causes.
    const int decodes = window->pictures().decodes();
    action->trigger();
    QCOMPARE(p.combo(combo)->currentText(), text);
    // A choice is applied once: a new zoom or angle decodes the picture
    // once, and the zoom in force none (the picture shown is that one).
    if (combo == "cmbZoom" || combo == "cmbRot")
        QCOMPARE(window->pictures().decodes(), decodes + (text == "100%" ? 0 : 1));
    // The 40 x 20 picture becomes 80 x 40 at 200% and keeps its size at 100%. The check is retried
    // because the new pixmap may arrive after the trigger returns.
    if (combo == "cmbZoom")
        QTRY_COMPARE(p.pixmapSize(), text == "200%" ? QSize(80, 40) : QSize(40, 20));
    // Half a turn keeps width and height, so the size is 40 x 20 again; a quarter turn would give
    // 20 x 40.
    if (combo == "cmbRot")
        QTRY_COMPARE(p.pixmapSize(), QSize(40, 20));
    // The view holds "Page-R" as two values, the action 2 and a reverse flag, so both must be set.
    if (combo == "cmbWheel") {
        QCOMPARE(p.viewArea->wheelAction(), 2);
        QVERIFY(p.viewArea->wheelReverse());
    }
    if (combo == "cmbClick")
        QCOMPARE(p.viewArea->clickAction(), 1);
    if (combo == "cmbList") {
        // The icon size can be picked only while the list shows icons. Changing the view mode must
        // not lose rows either, hence the single file is counted again.
        QCOMPARE(p.cmbIconSize->isEnabled(), text != "text only");
        QCOMPARE(p.list->viewMode(), text == "text only" ? QListView::ListMode : QListView::IconMode);
        QCOMPARE(p.rows(), 1);
    }
    // The store is compared after an explicit save; what it keeps for the list type is the index
    // in the combo box, not the text.
    window->saveWindowState();
    if (combo == "cmbList")
        QCOMPARE(SettingsStore::instance().getInt(DLG_IL_LIST_VIEW_MODE), p.cmbList->currentIndex());
}

// An icon size chosen while the list shows text only is remembered but not applied: the combo box
// takes 64 and stays disabled, the list stays in list mode, and the size takes effect once icons
// are shown.
void TestDlgImageListMenu::iconSizeInTextMode()
{
    WindowParts p(window.get());
    entry("IconSize ...", "64")->trigger();
    QCOMPARE(p.cmbIconSize->currentText(), QStringLiteral("64"));
    QVERIFY(!p.cmbIconSize->isEnabled());
    QCOMPARE(p.list->viewMode(), QListView::ListMode);
    entry("ListType ...", "icon only")->trigger();
    QCOMPARE(p.list->iconSize(), QSize(64, 64));
}

void TestDlgImageListMenu::buttonFrameToggles()
{
    // A widget counts as visible only when its ancestors are shown, so without this the last check
    // could not succeed.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto *frame = window->findChild<QFrame *>(QStringLiteral("frmComBtn"));
    entry("", "View Button Frame")->trigger();
    QVERIFY(!frame->isVisible());
    // Saved while the frame is hidden, so that the stored value must be false.
    window->saveWindowState();
    QCOMPARE(SettingsStore::instance().getBool(DLG_IL_VIEW_BUTTON_FRAME), false);
    entry("", "View Button Frame")->trigger();
    QVERIFY(frame->isVisible());
}

// "rate" is what the view must use in full and "saved" is the whole number left in the settings:
// 2.75 is stored as 2, 0.5 as 1 and 0 as 0.
void TestDlgImageListMenu::sensitivityDialog_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<float>("rate");
    QTest::addColumn<int>("saved"); // the fraction cut, but never to 0 from above
    QTest::newRow("accepted") << true << "2.75" << 2.75f << 2;
    QTest::newRow("zero accepted") << true << "0" << 0.0f << 0;
    QTest::newRow("a half is kept as 1") << true << "0.5" << 0.5f << 1;
    QTest::newRow("the maximum") << true << "1000" << 1000.0f << 1000;
    // 9 is typed and then rejected, so the 5 in force before stays in the view and in the
    // settings.
    QTest::newRow("cancelled") << false << "9" << 5.0f << 5;
}

void TestDlgImageListMenu::sensitivityDialog()
{
    QFETCH(bool, accept);
    QFETCH(QString, typed);
    QFETCH(float, rate);
    QFETCH(int, saved);
    bool seen = false;
    // Queued before the trigger, which blocks until the dialog closes; the lambda runs inside the
    // dialog's loop, while the locals it captures by reference are still alive. If no dialog is
    // up, "seen" stays false and the test fails after the trigger.
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // The result goes into a flag because a failing QVERIFY would return from the lambda
        // before the dialog is answered, leaving the trigger blocked.
        seen = dialog->windowTitle() == "Mouse Wheel Sensitive" && dialog->labelText() == "Rate="
            && dialog->doubleDecimals() == 2 && dialog->doubleMinimum() == 0.0
            && dialog->doubleMaximum() == 1000.0 && dialog->doubleValue() == 5.0;
        auto *spin = dialog->findChild<QDoubleSpinBox *>();
        // Selecting the old value makes the typed digits replace it instead of being added to it.
        spin->selectAll();
        QTest::keyClicks(spin, typed);
        // Makes the spin box take its text as the value before the dialog is closed.
        spin->interpretText();
        accept ? dialog->accept() : dialog->reject();
    });
    entry("", "Mouse Wheel Sensitive")->trigger();
    QVERIFY(seen);
    WindowParts p(window.get());
    QCOMPARE(p.viewArea->wheelSensitivity(), rate);
    window->saveWindowState();
    QCOMPARE(SettingsStore::instance().getInt(DLG_IL_MOUSE_WHEEL_SENSITIVE), saved);
}

// The interval dialog shows its whole title (it is made wide enough for it)
// and sets the seconds each picture is shown.
void TestDlgImageListMenu::slideshowIntervalDialog()
{
    bool seen = false;
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // As in sensitivityDialog(), the findings are kept in a flag so that the dialog is
        // answered whatever they are. The interval starts at 4 seconds.
        seen = dialog->windowTitle() == "Slideshow Interval" && dialog->labelText() == "Seconds="
            && dialog->doubleValue() == 4.0
            && dialog->minimumWidth() > dialog->fontMetrics().horizontalAdvance(dialog->windowTitle());
        auto *spin = dialog->findChild<QDoubleSpinBox *>();
        spin->selectAll();
        QTest::keyClicks(spin, "2.5");
        spin->interpretText();
        dialog->accept();
    });
    entry("", "Slideshow Interval")->trigger();
    QVERIFY(seen);
    auto *slideshow = window->findChild<Slideshow *>();
    QVERIFY(slideshow);
    // The dialog takes seconds and the slideshow holds milliseconds, so 2.5 becomes 2500.
    QCOMPARE(slideshow->interval(), 2500);
}

void TestDlgImageListMenu::openDialogs_data()
{
    QTest::addColumn<QString>("entryText");
    QTest::addColumn<QString>("chosen"); // relative to the folder; empty: cancel
    QTest::addColumn<QString>("current");
    QTest::newRow("open dir") << "Open Dir" << "pics" << "a.png";
    QTest::newRow("open file") << "Open File" << "pics/b.png" << "b.png";
    // Choosing a file that is no picture still opens its folder, and the first picture there,
    // a.png, becomes the current one.
    QTest::newRow("open a file that is no image") << "Open File" << "pics/notes.txt" << "a.png";
    // After a cancel no folder is opened, so there is no current name.
    QTest::newRow("cancelled") << "Open Dir" << "" << "";
}

// The standard dialogs, answered by a timer as a user would answer them.
void TestDlgImageListMenu::openDialogs()
{
    QFETCH(QString, entryText);
    QFETCH(QString, chosen);
    QFETCH(QString, current);
    QTemporaryDir dir;
    TestSupport::makeImages(dir.filePath(QStringLiteral("pics")), {"a.png", "b.png"});
    QFile notes(dir.filePath(QStringLiteral("pics/notes.txt")));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.close();
    // The two Open entries are available only in a standalone window.
    window->setStandalone(true, dir.filePath(QStringLiteral("tembrisk.ini")));

    QString caption;
    // If no file dialog is up when this runs, "caption" stays empty and the comparison after the
    // trigger fails.
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        caption = dialog->windowTitle();
        if (chosen.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->setDirectory(dir.path());
        dialog->selectFile(dir.filePath(chosen));
        // QFileDialog keeps accept() protected, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept"); // as the Open button does
    });
    entry("", entryText)->trigger();
    QCOMPARE(caption, entryText == "Open Dir" ? QStringLiteral("Open Directory") : QStringLiteral("Open File"));
    QCOMPARE(WindowParts(window.get()).currentName(), current);
}

// Runs the act and tells whether the window's own context menu came up. Another popup, such as a
// combo box's list, is closed as well but counts as not opened.
bool TestDlgImageListMenu::menuOpensOn(const std::function<void()> &act)
{
    bool opened = false;
    // If the act blocks while the menu is open, this fires inside the menu's loop and closes it so
    // that the act can return. Otherwise processEvents() below must run it before this function
    // ends, because it refers to the local "opened" and would close a later menu.
    QTimer::singleShot(0, this, [&] {
        if (QWidget *menu = QApplication::activePopupWidget()) {
            opened = menu == popup();
            menu->close();
        }
    });
    act();
    // A menu that did not open leaves the check above to the next loop.
    QCoreApplication::processEvents();
    return opened;
}

bool TestDlgImageListMenu::menuOpensAt(QPoint pos)
{
    // The event goes straight to the window and not to the child under the point, so the window
    // has to judge by the position alone whether to open the menu.
    return menuOpensOn([&] {
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, window->mapToGlobal(pos));
        QApplication::sendEvent(window.get(), &event);
    });
}

// "where" is the object name of a widget, except for "margin" and "corner", which rightClickRule()
// turns into points itself.
void TestDlgImageListMenu::rightClickRule_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("opens");
    QTest::newRow("list") << "list" << true;
    QTest::newRow("paging button") << "btnNext" << true;
    QTest::newRow("window margin") << "margin" << true;
    QTest::newRow("view area") << "ScrollAreaDIL" << false;
    QTest::newRow("view area corner") << "corner" << false;
}

void TestDlgImageListMenu::rightClickRule()
{
    QFETCH(QString, where);
    QFETCH(bool, opens);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // The point used for "margin": just inside the window's top left corner.
    QPoint pos(2, 2);
    if (where == "corner") {
        const QWidget *view = window->findChild<QWidget *>("ScrollAreaDIL");
        // The last pixel that still belongs to the view: for a view of 400 x 300 it is (399, 299).
        // The menu must stay closed right up to the edge.
        pos = view->mapTo(window.get(), QPoint(view->width() - 1, view->height() - 1));
    } else if (where != "margin") {
        const QWidget *widget = window->findChild<QWidget *>(where);
        // menuOpensAt() takes window coordinates, so the widget's centre is mapped to the window
        // first.
        pos = widget->mapTo(window.get(), widget->rect().center());
    }
    QCOMPARE(menuOpensAt(pos), opens);
}

// The Menu key and Shift+F10 open the menu wherever the focus is.
void TestDlgImageListMenu::menuFromTheKeyboard_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // Four widgets with two key combinations each give eight rows, named for example "list, Menu".
    // Key and modifiers are passed as int and cast back in the test.
    for (const char *where : {"list", "ScrollAreaDIL", "cmbZoom", "btnNext"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1, Menu").arg(QLatin1String(where))))
            << where << int(Qt::Key_Menu) << int(Qt::NoModifier);
        QTest::newRow(qPrintable(QStringLiteral("%1, Shift+F10").arg(QLatin1String(where))))
            << where << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    }
}

void TestDlgImageListMenu::menuFromTheKeyboard()
{
    QFETCH(QString, where);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    window->show();
    // Waits for an active window and not merely an exposed one, because a widget gets the keyboard
    // focus only in the active window.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QWidget *focus = window->findChild<QWidget *>(where);
    focus->setFocus();
    QVERIFY(menuOpensOn([&] { QTest::keyClick(focus, Qt::Key(key), Qt::KeyboardModifiers(modifiers)); }));
    // F10 without Shift must leave the menu closed, so it is the modifier that makes the
    // difference.
    QVERIFY(!menuOpensOn([&] { QTest::keyClick(focus, Qt::Key_F10); }));
}

// In the Move modes a right click in the view opens the menu, a right drag
// only drags; in Page mode the right button turns the page back.
void TestDlgImageListMenu::rightClickInTheView_data()
{
    // "clickMode" is an index in cmbClick and "dragBy" the distance in pixels, both across and
    // down, between press and release. The test starts on 2.png, so "1.png" in the Page row means
    // that the page was turned back.
    QTest::addColumn<int>("clickMode");
    QTest::addColumn<int>("dragBy");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("current");
    QTest::newRow("Move, a click") << 0 << 0 << true << "2.png";
    QTest::newRow("Move-R, a click") << 3 << 0 << true << "2.png";
    QTest::newRow("Move, a drag") << 0 << 40 << false << "2.png";
    QTest::newRow("Page") << 2 << 0 << false << "1.png";
    QTest::newRow("Zoom") << 1 << 0 << false << "2.png";
}

void TestDlgImageListMenu::rightClickInTheView()
{
    QFETCH(int, clickMode);
    QFETCH(int, dragBy);
    QFETCH(bool, opens);
    QFETCH(QString, current);
    QTemporaryDir dir;
    TestSupport::makeImages(dir.path(), {"1.png", "2.png", "3.png"});
    window->findChild<QComboBox *>("cmbClick")->setCurrentIndex(clickMode);
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    window->setImagePath(dir.path(), dir.filePath(QStringLiteral("2.png")));
    WindowParts p(window.get());
    p.viewArea->setFocus(); // a click that only brings the focus does nothing else
    QWidget *viewport = p.viewArea->viewport();
    const QPoint from(20, 20);
    // A drag by 40 goes from (20, 20) to (60, 60). With 0 the move event lands on the point of the
    // press, which must still count as a click.
    const QPoint to = from + QPoint(dragBy, dragBy);
    // Builds the events as Qt delivers them: a move names no button of its own and only lists the
    // held ones, and a release no longer lists the button that was let go.
    const auto send = [viewport](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        QMouseEvent event(type, at, viewport->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::RightButton,
                          held, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    };
    // Press, move and release form one act, so the answer covers the whole gesture and not a
    // single event of it.
    QCOMPARE(menuOpensOn([&] {
                 send(QEvent::MouseButtonPress, from, Qt::RightButton);
                 send(QEvent::MouseMove, to, Qt::RightButton);
                 send(QEvent::MouseButtonRelease, to, Qt::NoButton);
             }),
             opens);
    QCOMPARE(p.currentName(), current);
}

// "Language" swaps the catalogue: the strip, the menu, the status line and
// the view's words change at once, the choice is kept as LANG, and the entry
// in force is checked.
void TestDlgImageListMenu::languageSwitchedAtOnce()
{
    // The catalogue is installed before the window is built anew, so this window starts out in
    // Japanese; the one from init() was built before that.
    QVERIFY(installProgramCatalogue(QStringLiteral(":/nalt_ja.qm")));
    window = std::make_unique<DlgImageList>(nullptr, SettingsStore::instance(), TestSupport::listingWaitMs);
    QTemporaryDir dir;
    TestSupport::makeImages(dir.path(), {"1.png"});
    QFile broken(dir.filePath(QStringLiteral("2.png")));
    // A file that cannot be read makes the view show a message, which gives the test words in the
    // view to compare.
    QVERIFY(broken.open(QIODevice::WriteOnly) && broken.write("not a picture") > 0);
    broken.close();
    window->setImagePath(dir.path(), dir.filePath(QStringLiteral("2.png")));
    WindowParts p(window.get());
    auto *button = window->findChild<QPushButton *>(QStringLiteral("btnStart"));
    // Takes one text each from the menu, a combo box, a tooltip and the view. They are read afresh
    // on every call, so the same lambda serves before and after a switch.
    const auto texts = [&] {
        return QStringList{popup()->actions().first()->text(), p.cmbList->itemText(0), button->toolTip(),
                           p.label->text()};
    };
    const QStringList japanese = texts();
    // Makes sure the start is not English already; otherwise the comparison after the switch would
    // prove nothing.
    QVERIFY2(!japanese.contains(QStringLiteral("Open Dir")) && !japanese.contains(QStringLiteral("text only")),
             qPrintable(japanese.join('|')));
    QMenu *languages = submenu(QString::fromUtf8("言語 (Language)"));
    QVERIFY(languages);

    const QList<QAction *> choices = languages->actions();
    QCOMPARE(choices.size(), 2);
    QCOMPARE(choices.at(0)->text(), QString::fromUtf8("日本語"));
    QCOMPARE(choices.at(1)->text(), QStringLiteral("English"));
    // The check marks are brought up to date when the submenu is about to open, so the signal is
    // emitted by hand.
    Q_EMIT languages->aboutToShow();
    QVERIFY(choices.at(0)->isChecked() && !choices.at(1)->isChecked());
    choices.at(1)->trigger();
    QCoreApplication::processEvents(); // the change is posted
    QCOMPARE(installedLanguage(), QStringLiteral("en"));
    QCOMPARE(SettingsStore::instance().getString(LANG), QStringLiteral("en"));
    QCOMPARE(texts(), (QStringList{"Open Dir", "text only", "Jump Start", "Cannot read this file: not a picture"}));
    QVERIFY(submenu(QStringLiteral("Language")));
    QCOMPARE(entry("Zoom ...", "Enlarge Small Pictures")->text(), QStringLiteral("Enlarge Small Pictures"));
    // The submenu and its actions were fetched before the switch and are used again here, so a
    // language change must rename them in place and not build new ones.
    Q_EMIT languages->aboutToShow();
    QVERIFY(choices.at(1)->isChecked() && !choices.at(0)->isChecked());

    choices.at(0)->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(SettingsStore::instance().getString(LANG), QStringLiteral("ja"));
    // Switching back must restore exactly the texts recorded at the start.
    QCOMPARE(texts(), japanese);
    // The catalogue belongs to the program and not to one window, so it outlives this test.
    // English is put back because the next test looks up its entries by their English texts.
    QVERIFY(installProgramCatalogue(QStringLiteral(":/nalt_en.qm")));
    QCoreApplication::processEvents();
    QVERIFY(!installProgramCatalogue(QStringLiteral(":/nalt_fr.qm"))); // none: the one in force stays
    QCOMPARE(installedLanguage(), QStringLiteral("en"));
}

// Checking "Reverse Order" sorts the list again at once, by the sort in
// force; before any sort it waits for one.
void TestDlgImageListMenu::reverseSortsAgainAtOnce()
{
    // The names are chosen so that the sorts differ: by numbers the order is p1, p2, p10, by
    // characters p1, p10, p2.
    QTemporaryDir dir;
    TestSupport::makeImages(dir.path(), {"p1.png", "p2.png", "p10.png"});
    window->setImagePath(dir.path(), QString());
    const auto names = [this] {
        QStringList shown;
        for (const QString &path : window->imageFiles())
            shown.append(path.section(QLatin1Char('/'), -1));
        return shown;
    };
    QAction *reverse = entry("File ...", "Reverse Order");
    QVERIFY(reverse && reverse->isCheckable());
    entry("File ...", "Sort Natural")->trigger();
    QCOMPARE(names(), (QStringList{"p1.png", "p2.png", "p10.png"}));
    // Only the check mark changes here; no sort entry is triggered, so the new order must come
    // from the toggle itself.
    reverse->trigger();
    QCOMPARE(names(), (QStringList{"p10.png", "p2.png", "p1.png"}));
    QCOMPARE(window->currentImageIndex(), 0);
    // The mark stays on for a later sort: the character order p1, p10, p2 comes out as p2, p10,
    // p1.
    entry("File ...", "Sort Ascii")->trigger(); // backwards too
    QCOMPARE(names(), (QStringList{"p2.png", "p10.png", "p1.png"}));
}

// Supplies a main() with the QApplication that widgets need. The .moc include after it is required
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestDlgImageListMenu)
#include "tst_dlgimagelist_menu.moc"
