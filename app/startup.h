#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

#include "app/version.h"
#include "imagelist/catalogue.h"
#include "settings/settingsstore.h"

class DlgImageList;

// Where the settings are saved, and where they are read at start.
struct SettingsLocation
{
    QString file;
    QString firstRead;
};

// The settings file is "tembrisk.ini" beside the executable when the settings
// can be saved there (the portable use): the file is writable, or there is
// none yet and the folder is writable. Otherwise it is the one in the user's
// configuration folder (`configDir`, created when missing), so that a
// system-wide install keeps each user's settings; until that one exists, the
// file beside the executable, if any, gives the first values.
SettingsLocation settingsLocation(const QString &applicationDir, const QString &configDir);

// Where the window saves the settings: nowhere (empty) when something other
// than a settings file stands in the place of the one it would save over.
QString settingsSavePath(const SettingsLocation &location, SettingsStore::LoadResult loaded);

// QDir(QDir::cleanPath(path)).absolutePath().
QString absoluteCleanPath(const QString &path);

// What `tembrisk --help` prints.
QString usageText();

// The local path a command-line argument names: a file:// URL is taken as
// its path, anything else as it stands.
QString commandLinePath(const QString &argument);

// Why `path` cannot be opened as a folder or an image file (translated);
// empty when it can.
QString unopenableReason(const QString &path);

// Opens the first command-line argument that names an existing folder, or an
// existing file (its folder, with it current), trying them in order. Each one
// tried before it, or all of them when none opens, is reported on standard
// error and in the window.
void openCommandLinePath(DlgImageList *window, const QStringList &arguments);
