#pragma once

#include <QLocale>
#include <QString>

// The program's translation catalogues, ":/nalt_ja.qm" and ":/nalt_en.qm".

// The resource path of the catalogue for the LANG setting: the lowered
// setting when such a catalogue exists, otherwise "ja" on a Japanese system
// and "en" elsewhere.
QString programCataloguePath(const QString &langSetting, QLocale::Language systemLanguage);

// Installs the catalogue at `path` on the application in place of the one
// this installed before, so that every window is told the language changed.
// False when it cannot be loaded: the one before stays.
bool installProgramCatalogue(const QString &path);

// The language code of the catalogue installed ("ja", "en"); empty when none is.
QString installedLanguage();
