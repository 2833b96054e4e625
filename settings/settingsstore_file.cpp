// The settings file: one line per key, "NAME<TAB>TAG<TAB>VALUE", in the
// system's 8-bit encoding, read over the store and rewritten whole.

#include "settings/settingsstore.h"

#include <QColor>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextStream>

namespace {

const QString defaultFileName = QStringLiteral("nalt.ini");

// Keys that save() writes, in file order. VERSION, BIN_DIR, the sampled
// default font and CONFIRM_CLOSE_EVENT are never written.
QList<int> savedKeys()
{
    QList<int> keys;
    for (int key = LANG; key <= OPT_FONT_ITALIC; ++key)
        keys.append(key);
    keys.append(DUST_PATH);
    keys.append(CLEAR_DUST_AT_END);
    for (int key = MAINWINDOW_X; key <= DDEBUG; ++key)
        keys.append(key);
    return keys;
}

struct RangeCheck {
    int key;
    int upper; // allowed: 0..upper
    int reset;
};

// Applied in this order after every load.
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
};

const QHash<QString, int> &keysByName()
{
    static const QHash<QString, int> byName = [] {
        QHash<QString, int> names;
        for (int key = _INI; key <= _END; ++key)
            names.insert(QString::fromLatin1(settingKeyName(key)), key);
        return names;
    }();
    return byName;
}

// Cuts a line at every single white-space character, keeping empty fields.
QStringList splitFields(const QString &line)
{
    QStringList fields;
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

} // namespace

void SettingsStore::load(const QString &path)
{
    const QString filePath = path.isEmpty()
        ? getString(BIN_DIR) + QLatin1Char('/') + defaultFileName
        : path;
    if (!QFile::exists(filePath))
        return;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    read(&file);
}

void SettingsStore::read(QIODevice *device)
{
    QTextStream stream(device);
    stream.setEncoding(QStringConverter::System);
    QStringList lines;
    while (!stream.atEnd())
        lines.append(stream.readLine());
    readLines(lines);
}

void SettingsStore::readLines(const QStringList &lines)
{
    for (const QString &line : lines)
        readLine(line);
    applyRangeChecks();
}

void SettingsStore::readLine(const QString &line)
{
    const QStringList fields = splitFields(line);
    if (fields.size() < 2)
        return;
    const int key = keysByName().value(fields.at(0), _INI);
    if (key == _INI)
        return;

    const QString &tag = fields.at(1);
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
        setStringList(key, fields.mid(2));
    } else if (tag == QLatin1String("CL")) {
        QVariantList colours;
        for (const QString &name : fields.mid(2))
            colours.append(QColor::fromString(name));
        values.insert(key, colours);
    }
}

void SettingsStore::applyRangeChecks()
{
    for (const RangeCheck &check : rangeChecks) {
        const int value = getInt(check.key);
        if (value < 0 || value > check.upper)
            setInt(check.key, check.reset);
    }
}

QStringList SettingsStore::fileLines() const
{
    QStringList lines;
    for (int key : savedKeys()) {
        const auto [tag, text] = tagAndText(values.value(key));
        if (tag.isEmpty())
            continue;
        lines.append(QString::fromLatin1(settingKeyName(key)) + QLatin1Char('\t') + tag
                     + QLatin1Char('\t') + text);
    }
    return lines;
}

QByteArray SettingsStore::fileContent() const
{
    QString content;
    for (const QString &line : fileLines())
        content += line + QLatin1Char('\n');
    QStringEncoder encode(QStringConverter::System);
    return encode(content);
}

bool SettingsStore::save(const QString &path) const
{
    const QString filePath = path.isEmpty()
        ? QCoreApplication::applicationDirPath() + QLatin1Char('/') + defaultFileName
        : path;

    const QByteArray bytes = fileContent();
    // Written to a temporary file that replaces the old one only when every
    // byte has reached the disk: a full disk or a size limit keeps the old file.
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Unbuffered))
        return false;
    if (file.write(bytes) != bytes.size() || !file.flush()
        || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
