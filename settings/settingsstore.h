#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

class QFont;
class QIODevice;

#include "settings/fileencoding.h"
#include "settings/settingkey.h"

// The process's settings: one value for every key of the family's key table,
// persisted in a line-oriented file (see load() and save()).
//
// The store reports nothing: a getter on a key without a value converts an
// invalid QVariant (empty text, false, 0), and a file that cannot be read or
// written leaves the store, or the file on disk, as it was.
//
// Not thread-safe; everything runs on the GUI thread.
class SettingsStore
{
public:
    // The process's store, created and filled with defaults on the first call.
    static SettingsStore &instance();

    // A store holding the defaults of every key 1..115.
    SettingsStore();

    // Forgets every value and fills the defaults again.
    void restoreDefaults();

    QString getString(int key) const;
    bool getBool(int key) const;
    int getInt(int key) const;

    void setString(int key, const QString &value);
    void setBool(int key, bool value);
    void setInt(int key, int value);
    void setDouble(int key, double value);
    void setStringList(int key, const QStringList &value);

    // The raw stored value (invalid when the key holds none).
    QVariant value(int key) const { return values.value(key); }
    bool contains(int key) const { return values.contains(key); }

    enum class LoadResult {
        Read,
        Missing,    // no file: the store is unchanged
        NotAFile,   // a folder, FIFO or device: not opened, not to be saved over
        TooLarge,   // over maxFileBytes: not read, not to be saved over
        Unreadable, // could not be opened or read: the store is unchanged
    };
    // No real settings file comes near this; a larger one is no settings
    // file, and reading it would cost seconds and gigabytes.
    static constexpr qint64 maxFileBytes = 1024 * 1024;

    // Reads the settings file over the current values. An empty path means
    // BIN_DIR + "/nalt.ini". Only a regular file of at most maxFileBytes is
    // read; anything else changes nothing. The file's encoding is kept for
    // save() (see FileEncoding).
    LoadResult load(const QString &path);
    // Whether the file a load gave `result` for may be written: not when
    // something other than a settings file is in its place.
    static bool mayOverwrite(LoadResult result)
    {
        return result != LoadResult::NotAFile && result != LoadResult::TooLarge;
    }
    // One line saying why the settings at `path` were not read; empty when
    // there is nothing to say.
    static QString loadMessage(LoadResult result, const QString &path);

    // Rewrites the settings file from the store. An empty path means the
    // application directory + "/nalt.ini". The file is replaced as a whole or
    // not at all: a failed write leaves the previous file untouched; only a
    // writable file in a folder that is not writable is written in place.
    // Returns whether the file was written, and otherwise why not in
    // `errorString` (when given). In a CP932 file, a value CP932 cannot hold
    // is not written: the value the file had stays (other tools of the
    // family read the file as CP932), and its key is named in `unsaved`.
    bool save(const QString &path, QString *errorString = nullptr, QStringList *unsaved = nullptr) const;

    // Reads a settings file's bytes (at most maxFileBytes of them) from an
    // open device over the current values, then applies the load-time range
    // checks.
    void read(QIODevice *device);
    void readBytes(QByteArrayView bytes);

    // The encoding save() writes in: the one the last file read was in.
    FileEncoding fileEncoding() const { return encoding; }

    // The file's lines as save() writes them, without line ends.
    QStringList fileLines() const;
    // The bytes save() writes, and the keys whose values it leaves as read.
    QByteArray fileContent(QStringList *unsaved = nullptr) const;

    // Reads settings-file lines over the current values, then applies the
    // load-time range checks.
    void readLines(const QStringList &lines);

private:
    void readLine(const QString &line);
    void applyRangeChecks();

    QMap<int, QVariant> values;
    QMap<int, QVariant> valuesRead; // as the last file read left them
    FileEncoding encoding = FileEncoding::System;
};

// The default of EXPLORER_PATH from an environment given as NAME=value entries
// (names compared without regard to case). Windows variables give a Windows
// path on every platform; without them the result is empty.
QString explorerPathFromEnvironment(const QStringList &environment);

// Font weights: the settings file keeps the legacy 0..99 scale (50 normal,
// 75 bold) that the family's other tools read; Qt 6 uses 1..1000.
int legacyFontWeight(int qtWeight);
int qtFontWeight(int legacyWeight);

// The program's font as the store keeps it (family, point size, weight and
// italic).
QFont storedFont(const SettingsStore &store);
