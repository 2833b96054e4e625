#pragma once

#include <QString>

class QWidget;
class SettingsStore;

// Writes `store` to the settings file at `path` (nothing when the path is
// empty: something else is in the file's place). What could not be written
// is said on standard error and to the user, in a message over `window`,
// who would otherwise find the settings gone, or changed back, at the next
// start.
void writeSettingsFile(QWidget *window, const SettingsStore &store, const QString &path);
