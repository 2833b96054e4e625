#pragma once

#include <QObject>

#include <vector>

class QActionGroup;
class QComboBox;
class QMenu;
class QWidget;
class SettingsStore;

// The strip's choices: each is offered twice, as a combo box of the strip
// and as a submenu of check entries in the context menu, and most are kept
// in the settings.
enum class Choice { ListMode, IconSize, Zoom, Rotation, ClickMode, WheelMode };

// One choice, as data: where it is offered, its items, where it is stored
// and what an item's index means there.
struct ChoiceDescription
{
    Choice choice;
    const char *comboName; // the strip's combo box
    const char *menuTitle; // translated in the context "DlgImageList"
    std::vector<const char *> texts;
    std::vector<int> values; // what each item stands for
    std::vector<const char *> statusTips;
    bool translated;       // false: the texts are numbers, shown as they are
    int key;               // settings key; -1: not kept (the default at every start)
    int storedOffset;      // the stored value is the index plus this
    int defaultIndex;      // for a stored value outside the items
};

// Makes the combos and submenus of every choice from one table and keeps
// them in step: whichever the user picks, the combo shows it, the submenu
// checks it, and sig_chosen() says so once. A combo picked again changes
// nothing; a menu entry picked again is applied again.
class ChoiceTable : public QObject
{
    Q_OBJECT

public:
    static const std::vector<ChoiceDescription> &descriptions();
    static const ChoiceDescription &description(Choice choice);

    // Fills the combo boxes that `strip` holds under the choices' names.
    explicit ChoiceTable(QWidget *strip, QObject *parent = nullptr);

    // Adds the choice's submenu to `menu`.
    QMenu *addMenu(Choice choice, QMenu *menu);

    int index(Choice choice) const { return indexes.at(size_t(choice)); }
    // What the item shown stands for (a list mode, an icon edge, a zoom
    // type, degrees, a mouse mode); -1 when no item is shown.
    int value(Choice choice) const;
    // Shows `index` and applies it (sig_chosen).
    void choose(Choice choice, int index);
    // Shows `index` without applying it: what is shown was changed
    // elsewhere (a zoom step of the view).
    void reflect(Choice choice, int index);

    // Shows the stored choices, each applied by nobody yet.
    void load(const SettingsStore &store);
    // The combos' items again, from the catalogue installed now (the menu
    // entries follow retranslateEntries()).
    void retranslate();
    void save(SettingsStore &store) const;

Q_SIGNALS:
    void sig_chosen(Choice choice, int index);

private:
    QComboBox *comboOf(Choice choice) const { return combos.at(size_t(choice)); }

    std::vector<QComboBox *> combos;
    std::vector<QActionGroup *> groups;
    std::vector<int> indexes;
};
