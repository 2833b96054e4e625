#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

#include "app/version.h"

class DlgImageList;

// The resource path of the program's catalogue for the LANG setting: the
// lowered setting when such a catalogue exists, otherwise "ja" on a Japanese
// system and "en" elsewhere.
QString programCataloguePath(const QString &langSetting, QLocale::Language systemLanguage);

// Where the settings file lives: "tembrisk.ini" beside the executable when
// that folder already holds one or can be written (the portable use), else in
// the user's configuration folder (`configDir`, created when missing), so that
// a system-wide install still keeps its settings.
QString settingsFilePath(const QString &applicationDir, const QString &configDir);

// QDir(QDir::cleanPath(path)).absolutePath().
QString absoluteCleanPath(const QString &path);

// Opens the first command-line argument in the window when it names an
// existing folder, or an existing file (its folder, with it current).
void openCommandLinePath(DlgImageList *window, const QStringList &arguments);
