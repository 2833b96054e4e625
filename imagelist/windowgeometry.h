#pragma once

class QWidget;
class SettingsStore;

// Where the window stands and how large it is, as the settings keep it.
namespace WindowGeometry {

// Puts `window` where the store says, no larger than the desktop it is on.
// Without a saved size (the first start) it takes two thirds of the primary
// screen's available area, centred unless a place was saved, once only
// (`*defaultGiven` says whether it was given already), so that a size given
// before the window is shown stands. A place whose title bar would lie on
// no screen (a monitor that is gone) becomes the middle of the primary one.
void restore(QWidget *window, const SettingsStore &store, bool *defaultGiven);
// Keeps the window's place and size, no larger than the desktop.
void save(const QWidget *window, SettingsStore &store);
// Lets the combos and buttons of `strip` narrow below their texts (which are
// then cut), so that the window fits half of a small screen.
void letShrink(QWidget *strip);

} // namespace WindowGeometry
