/*
 * Checks that the six choice combos of a strip, the submenus made beside them and the value the
 * table reports stay in step. init() builds a bare strip with the named combos, lays a ChoiceTable
 * over it and has it fill one menu; the tests then change one side and read the other through
 * combo() and entry(). A QSignalSpy on sig_chosen tells a choice made by the user, which must be
 * signalled, from one merely shown or loaded, which must not. The last test takes the choices
 * through a SettingsStore and back.
 */
#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include "image/zoom.h"
#include "imagelist/choicetable.h"
#include "settings/settingsstore.h"
#include "testsupport.h"

// Choice passes through QVariant in the data columns and in the spy's recorded arguments, which
// needs the type declared to Qt's meta type system.
Q_DECLARE_METATYPE(Choice)

// The strip's choices on their own: a strip of the six combos and a menu,
// made from the table and kept in step with each other.
class TestChoiceTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test and each data row, so no row starts from the choices
    // another one made.
    void init();

    void madeFromTheTable();
    void comboAndMenuAgree_data();
    void comboAndMenuAgree();
    void reflectingAppliesNothing();
    void loadAndSave_data();
    void loadAndSave();

private:
    QComboBox *combo(Choice choice) const;
    QAction *entry(Choice choice, int index) const;

    // Owns the combos and the menu as their Qt parent. init() replaces it, which deletes those of
    // the row before.
    std::unique_ptr<QWidget> strip;
    QMenu *menu = nullptr;
    ChoiceTable *table = nullptr;
};

void TestChoiceTable::init()
{
    TestSupport::failOnUnexpectedWarnings();
    strip = std::make_unique<QWidget>();
    // The combos stand empty under the names in the descriptions; the table made next is what
    // fills them with items.
    for (const ChoiceDescription &about : ChoiceTable::descriptions())
        (new QComboBox(strip.get()))->setObjectName(QLatin1String(about.comboName));
    table = new ChoiceTable(strip.get(), strip.get());
    menu = new QMenu(strip.get());
    // Submenus are added in the order of the descriptions, and entry() finds them by int(choice):
    // the two orders have to agree.
    for (const ChoiceDescription &about : ChoiceTable::descriptions())
        table->addMenu(about.choice, menu);
}

QComboBox *TestChoiceTable::combo(Choice choice) const
{
    return strip->findChild<QComboBox *>(QLatin1String(ChoiceTable::description(choice).comboName));
}

QAction *TestChoiceTable::entry(Choice choice, int index) const
{
    return menu->actions().at(int(choice))->menu()->actions().at(index);
}

void TestChoiceTable::madeFromTheTable()
{
    QCOMPARE(menu->actions().size(), 6);
    for (const ChoiceDescription &about : ChoiceTable::descriptions()) {
        QComboBox *box = combo(about.choice);
        QMenu *submenu = menu->actions().at(int(about.choice))->menu();
        QCOMPARE(box->count(), int(about.texts.size()));
        QCOMPARE(submenu->actions().size(), int(about.texts.size()));
        // Texts and values are parallel lists: index 3 of the rotation is the text "270" and the
        // value 270.
        QCOMPARE(about.values.size(), about.texts.size());
        QVERIFY(submenu->actions().first()->actionGroup()->isExclusive());
        for (int i = 0; i < box->count(); ++i)
            QCOMPARE(submenu->actions().at(i)->text(), box->itemText(i));
        // Each starts at its default, shown on both sides.
        QCOMPARE(box->currentIndex(), about.defaultIndex);
        QVERIFY(entry(about.choice, about.defaultIndex)->isChecked());
    }
    QCOMPARE(combo(Choice::Zoom)->itemText(16), QStringLiteral("withinWxH"));
    // value() gives what the choice stands for, not its index: the zoom starts at index 4 and
    // reports R100.
    QCOMPARE(table->value(Choice::Zoom), int(R100));
    QCOMPARE(table->value(Choice::ClickMode), 2);
    QCOMPARE(entry(Choice::ListMode, 2)->statusTip(), QStringLiteral("filename and file image"));
}

void TestChoiceTable::comboAndMenuAgree_data()
{
    QTest::addColumn<Choice>("choice");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("byMenu");
    QTest::addColumn<int>("value");
    QTest::newRow("zoom 200 % in the combo") << Choice::Zoom << 7 << false << int(R200);
    QTest::newRow("zoom withinW in the menu") << Choice::Zoom << 14 << true << int(WITHIN_W);
    // Triggering the entry already checked still counts as a choice, so one signal is expected
    // although nothing moves.
    QTest::newRow("the zoom in force again in the menu") << Choice::Zoom << 4 << true << int(R100);
    QTest::newRow("rotation 270 in the menu") << Choice::Rotation << 3 << true << 270;
    QTest::newRow("icon size 128 in the combo") << Choice::IconSize << 2 << false << 128;
    QTest::newRow("icon only in the menu") << Choice::ListMode << 1 << true << 1;
    QTest::newRow("wheel Page-R in the combo") << Choice::WheelMode << 5 << false << 5;
    QTest::newRow("click Move in the menu") << Choice::ClickMode << 0 << true << 0;
}

// Whichever side the user picks, the other follows and the choice is
// applied once.
void TestChoiceTable::comboAndMenuAgree()
{
    QFETCH(Choice, choice);
    QFETCH(int, index);
    QFETCH(bool, byMenu);
    QFETCH(int, value);
    QSignalSpy chosen(table, &ChoiceTable::sig_chosen);
    if (byMenu)
        entry(choice, index)->trigger();
    else
        combo(choice)->setCurrentIndex(index);
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0).at(0).value<Choice>(), choice);
    QCOMPARE(chosen.at(0).at(1).toInt(), index);
    QCOMPARE(combo(choice)->currentIndex(), index);
    QVERIFY(entry(choice, index)->isChecked());
    QCOMPARE(table->value(choice), value);

    // Picking the item the combo shows again changes nothing.
    combo(choice)->setCurrentIndex(index);
    // Still one, because QComboBox reports only a change of index, unlike a menu entry triggered
    // twice.
    QCOMPARE(chosen.count(), 1);
}

// What changed elsewhere (a zoom step) is shown, not applied again; an
// index outside the items shows nothing on either side.
void TestChoiceTable::reflectingAppliesNothing()
{
    QSignalSpy chosen(table, &ChoiceTable::sig_chosen);
    // The zoom types follow each other from R010 on in the order of the items, so R400 - R010 is
    // the index of "400%".
    table->reflect(Choice::Zoom, R400 - R010);
    QCOMPARE(combo(Choice::Zoom)->currentText(), QStringLiteral("400%"));
    QVERIFY(entry(Choice::Zoom, R400 - R010)->isChecked());
    // The zoom has 17 items, so 40 lies past the end; -1 is QComboBox's index for no selection.
    table->reflect(Choice::Zoom, 40);
    QCOMPARE(combo(Choice::Zoom)->currentIndex(), -1);
    QVERIFY(!entry(Choice::Zoom, R400 - R010)->isChecked());
    QCOMPARE(table->value(Choice::Zoom), -1);
    QCOMPARE(chosen.count(), 0);
}

void TestChoiceTable::loadAndSave_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("stored");
    QTest::addColumn<Choice>("choice");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("saved");
    QTest::newRow("list mode") << int(DLG_IL_LIST_VIEW_MODE) << 2 << Choice::ListMode << "icon & text" << 2;
    // No item stands for 7 among the three, so the default is shown and the save writes 0 in its
    // place.
    QTest::newRow("list mode outside") << int(DLG_IL_LIST_VIEW_MODE) << 7 << Choice::ListMode << "text only" << 0;
    QTest::newRow("icon size") << int(DLG_IL_ICON_SIZE) << 1 << Choice::IconSize << "64" << 1;
    QTest::newRow("zoom type") << int(DLG_IL_ZOOM_TYPE) << int(WITHIN_H) << Choice::Zoom << "withinH" << int(WITHIN_H);
    QTest::newRow("no zoom is 100 %") << int(DLG_IL_ZOOM_TYPE) << int(NON) << Choice::Zoom << "100%" << int(R100);
    QTest::newRow("zoom outside") << int(DLG_IL_ZOOM_TYPE) << 99 << Choice::Zoom << "100%" << int(R100);
    QTest::newRow("click mode") << int(DLG_IL_MOUSE_CLICK_MODE) << 4 << Choice::ClickMode << "Zoom-R" << 4;
    QTest::newRow("click outside") << int(DLG_IL_MOUSE_CLICK_MODE) << 8 << Choice::ClickMode << "Page" << 2;
    QTest::newRow("wheel below") << int(DLG_IL_MOUSE_WHEEL_MODE) << -4 << Choice::WheelMode << "Move" << 0;
}

void TestChoiceTable::loadAndSave()
{
    QFETCH(int, key);
    QFETCH(int, stored);
    QFETCH(Choice, choice);
    QFETCH(QString, shown);
    QFETCH(int, saved);
    SettingsStore store;
    store.setInt(key, stored);
    QSignalSpy chosen(table, &ChoiceTable::sig_chosen);
    table->load(store);
    QCOMPARE(chosen.count(), 0); // the owner applies what was loaded
    QCOMPARE(combo(choice)->currentText(), shown);
    QVERIFY(entry(choice, combo(choice)->currentIndex())->isChecked());

    table->choose(Choice::Rotation, 2); // the rotation is never kept
    SettingsStore written;
    // A value no choice saves: were the key left unwritten, -100 would remain and the comparison
    // would fail.
    written.setInt(key, -100);
    table->save(written);
    QCOMPARE(written.getInt(key), saved);
    SettingsStore again;
    table->load(again);
    QCOMPARE(table->value(Choice::Rotation), 0);
}

QTEST_MAIN(TestChoiceTable)
#include "tst_choicetable.moc"
