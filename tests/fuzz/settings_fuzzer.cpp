// Fuzzes the settings file reader: any bytes must read without a crash, and
// the file written from what was read must read back to itself (the saved
// file is a fixed point of reading and saving).
//
// The one exception is part of the file format: a colour list without
// elements is written as no line at all, so such a key comes back as its
// default. Those keys are left out of the comparison.

#include <QBuffer>
#include <QGuiApplication>
#include <QSet>

#include "settings/settingsstore.h"

#include <cstdlib>
#include <cstdio>

namespace {

QStringList comparableLines(const SettingsStore &store, const SettingsStore &first)
{
    QSet<QString> emptyColourLists;
    for (int key = KEYS_INI; key <= KEYS_END; ++key) {
        const QVariant value = first.value(key);
        if (value.typeId() == QMetaType::QVariantList && value.toList().isEmpty())
            emptyColourLists.insert(QLatin1String(settingKeyName(key)));
    }
    QStringList lines = store.fileLines();
    lines.removeIf([&](const QString &line) {
        return emptyColourLists.contains(line.section(QLatin1Char('\t'), 0, 0));
    });
    return lines;
}

SettingsStore readBytes(const QByteArray &bytes)
{
    static const SettingsStore defaults; // filling the defaults reads the environment
    SettingsStore store = defaults;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    store.read(&buffer);
    return store;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv); // the store samples the default font
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const SettingsStore first = readBytes(input);
    const QByteArray saved = first.fileContent();
    const SettingsStore second = readBytes(saved);
    // Nearly always the same bytes; only then is the line-by-line comparison
    // (with its exception) needed.
    if (second.fileContent() != saved
        && comparableLines(second, first) != comparableLines(first, first)) {
        std::fprintf(stderr, "saved file is not a fixed point:\n%s\n---\n%s\n",
                     saved.constData(), second.fileContent().constData());
        std::abort();
    }
    return 0;
}
