/*
 * Builds the strip's combos and matching submenus from one static table and keeps both showing the
 * same item. A user's pick in either goes through choose(), which records and shows the index
 * through reflect() before it emits sig_chosen. Loading uses reflect() alone, so stored choices
 * are shown without being announced. The table, combos, groups and indexes all share the order of
 * the Choice enumerators.
 */
#include "imagelist/choicetable.h"

#include "imagelist/translatedentry.h"

#include "image/zoom.h"
#include "settings/settingsstore.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QMenu>
#include <QWidget>

namespace {

// The six view-area mouse modes: action (mode % 3) reversed when mode >= 3.
const std::vector<const char *> mouseModes = {QT_TRANSLATE_NOOP("DlgImageList", "Move"),
    QT_TRANSLATE_NOOP("DlgImageList", "Zoom"), QT_TRANSLATE_NOOP("DlgImageList", "Page"),
    QT_TRANSLATE_NOOP("DlgImageList", "Move-R"), QT_TRANSLATE_NOOP("DlgImageList", "Zoom-R"),
    QT_TRANSLATE_NOOP("DlgImageList", "Page-R")};

// The loop needs the zoom constants to be consecutive: item i stands for type R010 + i, the same
// sum that the stored offset yields.
std::vector<int> zoomTypes()
{
    std::vector<int> types;
    for (int type = R010; type <= WITHIN_WH; ++type)
        types.push_back(type);
    return types;
}

// Rows must stand in the order of the Choice enumerators, because description() uses the
// enumerator as the row number. Within a row, texts and values must be equally long, as value()
// reads values at an item's index.
std::vector<ChoiceDescription> makeDescriptions()
{
    return {
        {Choice::ListMode, "cmbList", QT_TRANSLATE_NOOP("DlgImageList", "ListType ..."),
         {QT_TRANSLATE_NOOP("DlgImageList", "text only"), QT_TRANSLATE_NOOP("DlgImageList", "icon only"),
          QT_TRANSLATE_NOOP("DlgImageList", "icon & text")},
         {0, 1, 2},
         {QT_TRANSLATE_NOOP("DlgImageList", "filename only"),
          QT_TRANSLATE_NOOP("DlgImageList", "file image only"),
          QT_TRANSLATE_NOOP("DlgImageList", "filename and file image")},
         true, DLG_IL_LIST_VIEW_MODE, 0, 0},
        {Choice::IconSize, "cmbIconSize", QT_TRANSLATE_NOOP("DlgImageList", "IconSize ..."),
         {"32", "64", "128"}, {32, 64, 128}, {}, false, DLG_IL_ICON_SIZE, 0, 0},
        // A stored 0 (no zoom) is 100 %.
        {Choice::Zoom, "cmbZoom", QT_TRANSLATE_NOOP("DlgImageList", "Zoom ..."),
         std::vector<const char *>(zoomTypeTexts, zoomTypeTexts + (WITHIN_WH - R010 + 1)), zoomTypes(), {}, true,
         DLG_IL_ZOOM_TYPE, R010, R100 - R010},
        {Choice::Rotation, "cmbRot", QT_TRANSLATE_NOOP("DlgImageList", "Rotate ..."),
         {QT_TRANSLATE_NOOP("DlgImageList", "0"), QT_TRANSLATE_NOOP("DlgImageList", "90"),
          QT_TRANSLATE_NOOP("DlgImageList", "180"), QT_TRANSLATE_NOOP("DlgImageList", "270")},
         {0, 90, 180, 270}, {}, true, -1, 0, 0},
        {Choice::ClickMode, "cmbClick", QT_TRANSLATE_NOOP("DlgImageList", "Mouse Click Act ..."),
         mouseModes, {0, 1, 2, 3, 4, 5}, {}, true, DLG_IL_MOUSE_CLICK_MODE, 0, 2},
        {Choice::WheelMode, "cmbWheel", QT_TRANSLATE_NOOP("DlgImageList", "Mouse Wheel Act ..."),
         mouseModes, {0, 1, 2, 3, 4, 5}, {}, true, DLG_IL_MOUSE_WHEEL_MODE, 0, 0},
    };
}

// Translates at the time of the call, so the same table text gives the wording of whichever
// catalogue is installed then.
QString itemText(const ChoiceDescription &about, const char *text)
{
    return about.translated ? QCoreApplication::translate("DlgImageList", text) : QString::fromLatin1(text);
}

} // namespace

const std::vector<ChoiceDescription> &ChoiceTable::descriptions()
{
    static const std::vector<ChoiceDescription> table = makeDescriptions();
    return table;
}

const ChoiceDescription &ChoiceTable::description(Choice choice)
{
    return descriptions().at(size_t(choice));
}

ChoiceTable::ChoiceTable(QWidget *strip, QObject *parent)
    : QObject(parent)
{
    for (const ChoiceDescription &about : descriptions()) {
        QComboBox *combo = strip->findChild<QComboBox *>(QLatin1String(about.comboName));
        Q_ASSERT(combo);
        {
            // Filling an empty combo moves its current index, so its signals are held back until
            // the default is set.
            const QSignalBlocker quiet(combo);
            combo->clear();
            for (const char *text : about.texts)
                combo->addItem(itemText(about, text));
            combo->setCurrentIndex(about.defaultIndex);
        }
        const Choice choice = about.choice;
        // Takes the index recorded in this table as the reference: a signal that reports the
        // recorded index is ignored, so choose() runs just for a real change.
        connect(combo, &QComboBox::currentIndexChanged, this, [this, choice](int index) {
            if (index != this->index(choice))
                choose(choice, index);
        });
        combos.push_back(combo);
        // No submenu exists yet; reflect() skips a null group until addMenu() fills the slot.
        groups.push_back(nullptr);
        indexes.push_back(about.defaultIndex);
    }
}

void ChoiceTable::retranslate()
{
    for (const ChoiceDescription &about : descriptions()) {
        QComboBox *combo = comboOf(about.choice);
        // Replaces texts in place instead of refilling, so the current item stays selected and no
        // choice is made.
        for (int i = 0; i < combo->count() && size_t(i) < about.texts.size(); ++i)
            combo->setItemText(i, itemText(about, about.texts.at(size_t(i))));
    }
}

QMenu *ChoiceTable::addMenu(Choice choice, QMenu *menu)
{
    const ChoiceDescription &about = ChoiceTable::description(choice);
    auto *submenu = translatedTitle(new QMenu(menu), about.menuTitle);
    auto *group = new QActionGroup(submenu);
    for (size_t i = 0; i < about.texts.size(); ++i) {
        // An action created with the group as parent joins it, so the group's order is that of the
        // texts and an action's position is its item index.
        auto *action = new QAction(group);
        const char *tip = i < about.statusTips.size() ? about.statusTips.at(i) : nullptr;
        if (about.translated)
            translatedEntry(action, about.texts.at(i), tip);
        else
            action->setText(itemText(about, about.texts.at(i)));
        action->setCheckable(true);
        submenu->addAction(action);
    }
    // Store the group before calling reflect(), which finds it here to check the current entry.
    groups.at(size_t(choice)) = group;
    reflect(choice, index(choice));
    // The triggered signal comes from activating an entry, not from setChecked(), so the checks
    // made by reflect() do not come back as choices.
    connect(group, &QActionGroup::triggered, this, [this, choice, group](QAction *action) {
        choose(choice, int(group->actions().indexOf(action)));
    });
    menu->addMenu(submenu);
    return submenu;
}

int ChoiceTable::value(Choice choice) const
{
    const int at = index(choice);
    // For IconSize, index 1 gives 64; index -1 gives -1 without touching the values.
    return at >= 0 ? description(choice).values.at(size_t(at)) : -1;
}

void ChoiceTable::choose(Choice choice, int index)
{
    // Record first, then announce: a receiver of the signal that calls value() gets the new item.
    reflect(choice, index);
    Q_EMIT sig_chosen(choice, index);
}

// An index outside the items shows no item and checks no entry.
void ChoiceTable::reflect(Choice choice, int index)
{
    const size_t at = size_t(choice);
    const int count = int(description(choice).texts.size());
    // With the three icon sizes, 0 to 2 are kept, while 3 or -5 becomes -1.
    indexes.at(at) = index >= 0 && index < count ? index : -1;
    {
        const QSignalBlocker quiet(combos.at(at));
        combos.at(at)->setCurrentIndex(indexes.at(at));
    }
    if (QActionGroup *group = groups.at(at)) {
        const QList<QAction *> actions = group->actions();
        // The group is exclusive, so checking one entry unchecks the previous one; with no item to
        // check, that one has to be cleared by hand.
        if (indexes.at(at) >= 0)
            actions.at(indexes.at(at))->setChecked(true);
        else if (QAction *checked = group->checkedAction())
            checked->setChecked(false);
    }
}

void ChoiceTable::load(const SettingsStore &store)
{
    for (const ChoiceDescription &about : descriptions()) {
        int index = about.defaultIndex;
        if (about.key >= 0) {
            // Undoes the offset that save() adds. For ClickMode, a stored 7 is outside the six
            // items, so the default index 2 is shown.
            const int stored = store.getInt(SettingKey(about.key)) - about.storedOffset;
            if (stored >= 0 && stored < int(about.texts.size()))
                index = stored;
        }
        reflect(about.choice, index);
    }
}

void ChoiceTable::save(SettingsStore &store) const
{
    // Skips choices without a key, such as the rotation, and those showing no item, whose stored
    // value therefore stays as it was.
    for (const ChoiceDescription &about : descriptions())
        if (about.key >= 0 && index(about.choice) >= 0)
            store.setInt(SettingKey(about.key), index(about.choice) + about.storedOffset);
}
