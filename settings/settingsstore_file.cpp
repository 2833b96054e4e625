// The settings file: one line per key, "NAME<TAB>TAG<TAB>VALUE", in the
// system's 8-bit encoding (or the one the file was found in), read over the
// store and rewritten whole.

#include "settings/settingsstore.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <vector>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const QString defaultFileName = QStringLiteral("nalt.ini");

// Keys that save() writes, in file order. VERSION, BIN_DIR, the sampled
// default font and CONFIRM_CLOSE_EVENT are never written.
const QList<int> &savedKeys()
{
    static const QList<int> keys = [] {
        QList<int> list;
        for (int key = LANG; key <= OPT_FONT_ITALIC; ++key)
            list.append(key);
        list.append(DUST_PATH);
        list.append(CLEAR_DUST_AT_END);
        for (int key = MAINWINDOW_X; key <= DDEBUG; ++key)
            list.append(key);
        return list;
    }();
    return keys;
}

struct RangeCheck {
    int key;
    int upper; // allowed: lower..upper
    int reset;
    int lower = 0;
};

// Applied in this order after every load. The window's keys come last: its
// list modes (3), icon sizes (3), zoom types (0..17, 0 read as 100 %) and
// mouse modes (6) are what its combos hold, and a pane of negative width
// would vanish. Window sizes are bounded by the screen when they are used.
constexpr RangeCheck rangeChecks[] = {
    {NODE_LEVEL_DEF, 256, 0},
    {EDGE_LEVEL_DEF, 256, 0},
    {ACT_MODE, 10, 0},
    {VIEW_EDGE_FILTER_LEVEL_ENUM, 7, 1},
    {VIEW_NODE_FILTER_LEVEL_ENUM, 7, 1},
    {VIEW_NODE_COMP, 5, 1},
    {VIEW_NODE_NAME, 3, 0},
    {OPT_ADD_TARGET_ACT, 2, 1},
    {IMG_VIEW_MODE_ENUM, 3, 1},
    {DLG_IL_LIST_VIEW_MODE, 2, 0},
    {DLG_IL_ICON_SIZE, 2, 0},
    {DLG_IL_ZOOM_TYPE, 17, 0},
    {DLG_IL_MOUSE_CLICK_MODE, 5, 2},
    {DLG_IL_MOUSE_WHEEL_MODE, 5, 0},
    {DLG_IL_SPLIT_SIZE0, 1 << 16, 50},
    {DLG_IL_SPLIT_SIZE1, 1 << 16, 100},
    {DLG_IMAGE_LIST_W, 1 << 16, -1, -1},
    {DLG_IMAGE_LIST_H, 1 << 16, -1, -1},
};

// The key of a name as written in the file; KEYS_INI when no key has that name.
// A sorted table searched without making a string: the reader looks up every
// line of a file this way.
int keyByName(QStringView name)
{
    using Entry = std::pair<QLatin1String, int>;
    static const std::vector<Entry> sorted = [] {
        std::vector<Entry> entries;
        for (int key = KEYS_INI; key <= KEYS_END; ++key)
            entries.emplace_back(QLatin1String(settingKeyName(key)), key);
        std::sort(entries.begin(), entries.end(),
                  [](const Entry &a, const Entry &b) { return a.first.compare(b.first) < 0; });
        return entries;
    }();
    const auto at = std::lower_bound(sorted.begin(), sorted.end(), name,
                                     [](const Entry &entry, QStringView wanted) {
                                         return QStringView(wanted).compare(entry.first) > 0;
                                     });
    return at != sorted.end() && name.compare(at->first) == 0 ? at->second : KEYS_INI;
}

// Cuts a line at every single white-space character, keeping empty fields.
QList<QStringView> splitFields(QStringView line)
{
    QList<QStringView> fields;
    qsizetype start = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line.at(i).isSpace()) {
            fields.append(line.mid(start, i - start));
            start = i + 1;
        }
    }
    fields.append(line.mid(start));
    return fields;
}

// The tag and value text that a stored value is written with; an empty tag
// means that no line is written.
QPair<QString, QString> tagAndText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
        return {QStringLiteral("I"), QString::number(value.toInt(), 10)};
    case QMetaType::Double:
        return {QStringLiteral("D"), QString::number(value.toDouble(), 'g', 6)};
    case QMetaType::QString:
        return {QStringLiteral("S"), value.toString()};
    case QMetaType::Bool:
        return {QStringLiteral("B"), value.toBool() ? QStringLiteral("1") : QStringLiteral("0")};
    case QMetaType::QColor:
        return {QStringLiteral("C"), value.value<QColor>().name()};
    case QMetaType::QStringList:
        return {QStringLiteral("SL"), value.toStringList().join(QLatin1Char(' '))};
    case QMetaType::QVariantList: {
        const QVariantList colours = value.toList();
        if (colours.isEmpty())
            return {};
        QStringList names;
        for (const QVariant &colour : colours)
            names.append(colour.value<QColor>().name());
        return {QStringLiteral("CL"), names.join(QLatin1Char(' '))};
    }
    default:
        return {};
    }
}

// Appends the line of `key` holding `value`, without its line end; false
// (and nothing appended) when such a value is written as no line at all.
bool appendFileLine(QString *out, int key, const QVariant &value)
{
    const auto [tag, text] = tagAndText(value);
    if (tag.isEmpty())
        return false;
    out->append(QLatin1String(settingKeyName(key)))
        .append(QLatin1Char('\t'))
        .append(tag)
        .append(QLatin1Char('\t'))
        .append(text);
    return true;
}

} // namespace

// Only a regular file is opened: opening a FIFO would wait for a writer for
// ever, and a device or a huge file would never end.
SettingsStore::LoadResult SettingsStore::load(const QString &path)
{
    const QString filePath = path.isEmpty()
        ? getString(BIN_DIR) + QLatin1Char('/') + defaultFileName
        : path;
    const QFileInfo info(filePath);
    if (!info.exists())
        return LoadResult::Missing;
    if (!info.isFile())
        return LoadResult::NotAFile;
    if (info.size() > maxFileBytes)
        return LoadResult::TooLarge;
    QFile file(filePath);
#ifdef Q_OS_UNIX
    // What was looked at may be swapped for a FIFO before the open: it is
    // opened without waiting, and what was opened is looked at again.
    const int fd = ::open(QFile::encodeName(filePath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return LoadResult::Unreadable;
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return LoadResult::NotAFile;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return LoadResult::Unreadable;
    }
#else
    if (!file.open(QIODevice::ReadOnly))
        return LoadResult::Unreadable;
#endif
    const QByteArray bytes = file.read(maxFileBytes + 1);
    if (bytes.size() > maxFileBytes)
        return LoadResult::TooLarge; // it grew since it was looked at
    if (file.error() != QFileDevice::NoError)
        return LoadResult::Unreadable;
    readBytes(bytes);
    return LoadResult::Read;
}

QString SettingsStore::loadMessage(LoadResult result, const QString &path)
{
    const QString file = QDir::toNativeSeparators(path);
    switch (result) {
    case LoadResult::NotAFile:
        return QCoreApplication::translate("SettingsStore",
                                           "The settings were not read: %1 is not a regular file, "
                                           "and they will not be saved there.")
            .arg(file);
    case LoadResult::TooLarge:
        return QCoreApplication::translate("SettingsStore",
                                           "The settings were not read: %1 is larger than %2 KB, "
                                           "too large for a settings file, and will not be saved over.")
            .arg(file)
            .arg(maxFileBytes / 1024);
    case LoadResult::Unreadable:
        return QCoreApplication::translate("SettingsStore",
                                           "The settings were not read: %1 could not be read.")
            .arg(file);
    case LoadResult::Read:
    case LoadResult::Missing:
        break;
    }
    return QString();
}

void SettingsStore::read(QIODevice *device)
{
    readBytes(device->read(maxFileBytes));
}

// Lines end at LF; a CR before it (a file from Windows) is dropped.
void SettingsStore::readBytes(QByteArrayView bytes)
{
    DecodedFile decoded = decodeFileText(bytes);
    encoding = decoded.encoding;
    QStringList lines = decoded.text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast(); // the last line's end
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    readLines(lines);
}

void SettingsStore::readLines(const QStringList &lines)
{
    for (const QString &line : lines)
        readLine(line);
    applyRangeChecks();
    valuesRead = values;
}

void SettingsStore::readLine(const QString &line)
{
    const QList<QStringView> fields = splitFields(line);
    if (fields.size() < 2)
        return;
    const int key = keyByName(fields.at(0));
    if (key == KEYS_INI)
        return;

    const QStringView tag = fields.at(1);
    const bool hasValueField = fields.size() >= 3;
    if (tag == QLatin1String("I")) {
        if (hasValueField)
            setInt(key, fields.at(2).toInt(nullptr, 10));
    } else if (tag == QLatin1String("D")) {
        if (hasValueField)
            setDouble(key, fields.at(2).toDouble());
    } else if (tag == QLatin1String("S")) {
        // The text is the rest of the line behind the tag, so inner spaces survive.
        const qsizetype tagAt = line.indexOf(QLatin1Char('S'), fields.at(0).size());
        QString text = line.mid(tagAt + 1).trimmed();
        if (text.isNull())
            text = QLatin1String("");
        setString(key, text);
    } else if (tag == QLatin1String("B")) {
        if (hasValueField)
            setBool(key, fields.at(2).toInt(nullptr, 10) != 0);
    } else if (tag == QLatin1String("C")) {
        if (hasValueField)
            values.insert(key, QColor::fromString(fields.at(2)));
    } else if (tag == QLatin1String("SL")) {
        QStringList items;
        for (qsizetype i = 2; i < fields.size(); ++i)
            items.append(fields.at(i).toString());
        setStringList(key, items);
    } else if (tag == QLatin1String("CL")) {
        QVariantList colours;
        for (qsizetype i = 2; i < fields.size(); ++i)
            colours.append(QColor::fromString(fields.at(i)));
        values.insert(key, colours);
    }
}

void SettingsStore::applyRangeChecks()
{
    for (const RangeCheck &check : rangeChecks) {
        const int value = getInt(check.key);
        if (value < check.lower || value > check.upper)
            setInt(check.key, check.reset);
    }
}

QStringList SettingsStore::fileLines() const
{
    QStringList lines;
    lines.reserve(savedKeys().size());
    QString line;
    for (int key : savedKeys()) {
        line.clear();
        if (appendFileLine(&line, key, values.value(key)))
            lines.append(line);
    }
    return lines;
}

QByteArray SettingsStore::fileContent(QStringList *unsaved) const
{
    QString content;
    content.reserve(savedKeys().size() * 40);
    QString line;
    for (int key : savedKeys()) {
        line.clear();
        if (!appendFileLine(&line, key, values.value(key)))
            continue;
        if (encoding == FileEncoding::Cp932 && !holdsInCp932(line)) {
            if (unsaved)
                unsaved->append(QString::fromLatin1(settingKeyName(key)));
            line.clear();
            if (!appendFileLine(&line, key, valuesRead.value(key)) || !holdsInCp932(line))
                continue;
        }
        content.append(line);
        content.append(QLatin1Char('\n'));
    }
    return encodeFileText(content, encoding);
}

bool SettingsStore::save(const QString &path, QString *errorString, QStringList *unsaved) const
{
    const QString filePath = path.isEmpty()
        ? QCoreApplication::applicationDirPath() + QLatin1Char('/') + defaultFileName
        : path;

    const QByteArray bytes = fileContent(unsaved);
    // Written to a temporary file that replaces the old one only when every
    // byte has reached the disk: a full disk or a size limit keeps the old
    // file. Only a writable file in a folder that is not writable (where no
    // temporary file can be made) is written in place.
    QSaveFile file(filePath);
    file.setDirectWriteFallback(true);
    const auto fail = [&](const QString &reason) {
        if (errorString)
            *errorString = reason;
        return false;
    };
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Unbuffered))
        return fail(file.errorString());
    if (file.write(bytes) != bytes.size() || !file.flush()
        || file.error() != QFileDevice::NoError) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return fail(reason);
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}
