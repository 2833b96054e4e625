/*
 * Holds the settings in memory as variants under their key numbers, and supplies the defaults they
 * start from. The defaults come from a table expanded from the same macro as the key enum; those
 * that depend on the machine, the file manager's path and the application font, are worked out and
 * laid over it. Font weights are kept on the legacy scale, so they pass through a conversion on
 * the way in and out. One instance, made on first use, serves the whole process.
 */
#include "settings/settingsstore.h"

#include <QDir>
#include <QFont>
#include <QHash>
#include <QProcessEnvironment>

#include <array>
#include <cstdlib>

namespace {

// Placeholders of the key table; see settingkey.h.
const QVariant TEMBRISK_COMPUTED;
// A variant that holds an empty list, unlike the invalid variant above, so the key has a type from
// the start.
const QVariant TEMBRISK_TEXT_LIST = QStringList();

struct KeyRow {
    const char *name;
    QVariant defaultValue;
};

const std::array<KeyRow, KEYS_END + 1> &keyTable()
{
    // Row number equals key number: "_INI" is 0, the 115 settings follow, "_END" is 116, which
    // makes KEYS_END + 1 = 117 rows. Without the marker rows each lookup by key would be off by
    // one.
    static const std::array<KeyRow, KEYS_END + 1> table = {{
        {"_INI", QVariant()},
#define TEMBRISK_SETTING_ROW(name, defaultValue) {#name, QVariant(defaultValue)},
        TEMBRISK_SETTING_KEYS(TEMBRISK_SETTING_ROW)
#undef TEMBRISK_SETTING_ROW
        {"_END", QVariant()},
    }};
    return table;
}

// Qt 6's named weights against the legacy scale that the settings file keeps.
constexpr std::array<std::array<int, 2>, 9> legacyWeights = {{
    {0, QFont::Thin},
    {12, QFont::ExtraLight},
    {25, QFont::Light},
    {50, QFont::Normal},
    {57, QFont::Medium},
    {63, QFont::DemiBold},
    {75, QFont::Bold},
    {81, QFont::ExtraBold},
    {87, QFont::Black},
}};

// Converts along legacyWeights to the entry nearest to `weight`.
int nearestWeight(int weight, int from, int to)
{
    // `from` and `to` are columns: 0 the legacy scale, 1 Qt's. On a tie the lighter row stays, as
    // only a smaller distance replaces it: legacy 6 lies 6 from both 0 and 12 and gives Thin.
    // Values off the scale go to its end, so legacy 99 gives Black.
    int best = legacyWeights[0][to];
    int bestDistance = std::abs(weight - legacyWeights[0][from]);
    for (const auto &row : legacyWeights) {
        const int distance = std::abs(weight - row[from]);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = row[to];
        }
    }
    return best;
}

// The absolute clean form of a Windows path: backslashes become slashes, "."
// and ".." are resolved, and a path with a drive letter counts as absolute,
// whatever the platform this runs on.
QString windowsAbsoluteCleanPath(QString path)
{
    // Must come before cleanPath(), which treats a backslash as a separator on Windows only.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    path = QDir::cleanPath(path);
    const bool hasDrive = path.size() >= 2 && path.at(1) == QLatin1Char(':')
        && path.at(0).isLetter();
    // Elsewhere than on Windows, QDir would take "C:/Windows" for a relative path and put the
    // current directory before it.
    if (hasDrive)
        return path;
    return QDir(path).absolutePath();
}

} // namespace

// Both markers are valid here, so the upper bound is inclusive. The name is a string literal and
// is not to be freed.
const char *settingKeyName(int key)
{
    if (key < KEYS_INI || key > KEYS_END)
        return nullptr;
    return keyTable()[key].name;
}

namespace SettingEnums {
// A name's position is its number: in nodeComp "PATH" is 1 and "_END" 6. Inserting or reordering
// names renumbers those after them. The header's extern declarations let other files link to these
// const arrays.
const char *const actMode[] = {"NON", "BIN_FILE", "BIN_DIR_PLAIN", "BIN_DIR_FULL",
    "COLOR_FILE", "COLOR_DIR_PLAIN", "COLOR_DIR_FULL", "Y_FILE", "Y_DIR_PLAIN",
    "Y_DIR_FULL", "RE_DIR", "_END"};
const char *const nodeComp[] = {"NON", "PATH", "NAME", "LEVEL", "DATE", "SIZE", "_END"};
const char *const nodeName[] = {"NON", "ABS", "REL", "TERM", "_END"};
const char *const boundary[] = {"NON", "BD111", "BD110", "BD10", "BD00", "BF11", "BF10", "_END"};
const char *const levelFilter[] = {"NON", "ALL", "NE", "EQ", "OVER", "UNDER", "EQ_BOTH",
    "NE_BOTH", "_END"};
const char *const addTargetAct[] = {"NON", "MULTI_THREAD", "MODAL_PROGRESS", "_END"};
const char *const sortMode[] = {"NON", "ASCII", "NUM", "DATE", "SIZE", "_END"};
const char *const imgViewMode[] = {"NON", "SAME", "PAIR", "FREE", "_END"};
} // namespace SettingEnums

// Exact for the nine named weights (700 becomes 75); one between them is rounded, so 350, midway
// between Light and Normal, becomes 25 and reads back as 300.
int legacyFontWeight(int qtWeight)
{
    return nearestWeight(qtWeight, 1, 0);
}

int qtFontWeight(int legacyWeight)
{
    return nearestWeight(legacyWeight, 0, 1);
}

QFont storedFont(const SettingsStore &store)
{
    // QFont replaces a point size of zero or less by a default of its own, so a stored -1 still
    // gives a usable font.
    return QFont(store.getString(OPT_FONT_FAMILY), store.getInt(OPT_FONT_POINTSIZE),
                 qtFontWeight(store.getInt(OPT_FONT_WEIGHT)), store.getBool(OPT_FONT_ITALIC));
}

QString explorerPathFromEnvironment(const QStringList &environment)
{
    QHash<QString, QString> byName;
    for (const QString &entry : environment) {
        const QStringList parts = entry.split(QLatin1Char('='));
        if (parts.size() < 2)
            continue; // no "=": no value to take
        // Names are lowered because Windows ignores their case: "SystemRoot" and "SYSTEMROOT" are
        // one variable. Of duplicates the last wins.
        byName.insert(parts.at(0).toLower(), parts.at(1));
    }
    // Tried from the most specific to the least: "windir=C:\Windows" gives
    // "C:/Windows/explorer.exe", while the bare drive "C:" needs the usual folder added. With none
    // of the three the path is null.
    if (byName.contains(QStringLiteral("windir")))
        return windowsAbsoluteCleanPath(byName.value(QStringLiteral("windir"))
                                        + QStringLiteral("\\explorer.exe"));
    if (byName.contains(QStringLiteral("systemroot")))
        return windowsAbsoluteCleanPath(byName.value(QStringLiteral("systemroot"))
                                        + QStringLiteral("\\explorer.exe"));
    if (byName.contains(QStringLiteral("systemdrive")))
        return byName.value(QStringLiteral("systemdrive"))
            + QStringLiteral("/windows/explorer.exe");
    return QString();
}

SettingsStore &SettingsStore::instance()
{
    // Never deleted, so code that runs during static destruction can still read settings.
    static SettingsStore *store = new SettingsStore; // lives as long as the process
    return *store;
}

SettingsStore::SettingsStore()
{
    restoreDefaults();
}

// Drops every present value first. The order below matters: the table leaves the computed keys
// invalid, so they are filled in after it.
void SettingsStore::restoreDefaults()
{
    values.clear();
    const auto &table = keyTable();
    for (int key = KEYS_INI + 1; key < KEYS_END; ++key)
        values.insert(key, table[key].defaultValue);

    setString(EXPLORER_PATH,
              explorerPathFromEnvironment(QProcessEnvironment::systemEnvironment().toStringList()));

    // The application's font at this moment; one set later is not followed until the defaults are
    // restored again.
    const QFont font;
    setString(OPT_DEF_FONT_FAMILY, font.family());
    setInt(OPT_DEF_FONT_POINTSIZE, font.pointSize());
    setInt(OPT_DEF_FONT_WEIGHT, legacyFontWeight(font.weight()));
    setBool(OPT_DEF_FONT_ITALIC, font.italic());
    // Copied from the OPT_DEF_ keys, which must therefore be set first.
    setString(OPT_FONT_FAMILY, getString(OPT_DEF_FONT_FAMILY));
    setInt(OPT_FONT_POINTSIZE, getInt(OPT_DEF_FONT_POINTSIZE));
    setInt(OPT_FONT_WEIGHT, getInt(OPT_DEF_FONT_WEIGHT));
    setBool(OPT_FONT_ITALIC, getBool(OPT_DEF_FONT_ITALIC));
}

// A key without a value yields an invalid variant, which the getters turn into an empty string,
// false or 0.
QString SettingsStore::getString(int key) const
{
    return values.value(key).toString();
}

bool SettingsStore::getBool(int key) const
{
    return values.value(key).toBool();
}

int SettingsStore::getInt(int key) const
{
    return values.value(key).toInt();
}

// The setters check neither the key's range nor its type: the variant takes the type of the setter
// used, and the getters convert.
void SettingsStore::setString(int key, const QString &value)
{
    values.insert(key, value);
}

void SettingsStore::setBool(int key, bool value)
{
    values.insert(key, value);
}

void SettingsStore::setInt(int key, int value)
{
    values.insert(key, value);
}

void SettingsStore::setDouble(int key, double value)
{
    values.insert(key, value);
}

void SettingsStore::setStringList(int key, const QStringList &value)
{
    values.insert(key, value);
}
