/*
 * Checks a settings store from its defaults to the bytes it leaves on disk. A line of a settings
 * file holds a key name, a type tag and a value; the tests follow such lines as they are parsed
 * into typed values by key number, range-checked, and written back by save(). Further tests put
 * damaged, mixed-encoding, oversized, read-only or non-regular files in the way and demand that a
 * failed save leaves the old file whole, and that a refused load changes nothing. Files are made
 * in temporary folders, and outcomes are compared as raw bytes where encoding matters.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "settings/settingsstore.h"
#include "testsupport.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>
#include <fcntl.h>

#include <atomic>
#include <thread>

// The class keeps no state between tests. Each test builds its own store, except instanceIsOne(),
// which changes the shared one and therefore has to put it back.
class TestSettingsStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { TestSupport::failOnUnexpectedWarnings(); }

    void keyTable_data();
    void keyTable();
    void markersHoldNothing();
    void instanceIsOne();
    void settersChangeType();
    void fontDefaultsCopied();
    void fontWeightScale_data();
    void fontWeightScale();
    void explorerPath_data();
    void explorerPath();

    void freshFileLines();
    void readRules_data();
    void readRules();
    void rangeChecks_data();
    void rangeChecks();
    void roundTripThroughFile();
    void emptyTextListRoundTrip();
    void emptyColourListWritesNoLine();
    void versionReadButNotWritten();
    void missingFileChangesNothing();
    void emptyPathFallsBackToNaltIni();
    void failedSaveKeepsOldFile();
    void shortWriteKeepsOldFile();
    void readOnlyPlaces_data();
    void readOnlyPlaces();
    void folderAsSettingsFile();
    void garbageFileReadsQuickly();
    void fileEncodings_data();
    void fileEncodings();
    void cp932FileKeepsItsEncoding();
    void mixedFileKeepsEachLine();
    void refusedFiles_data();
    void refusedFiles();
    void swappedInFifoNeverBlocks();
};

// Every key: number, name, stored type and default of a fresh store. Keys
// whose default depends on the machine carry an invalid expected value.
void TestSettingsStore::keyTable_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("expected");

    const int S = QMetaType::QString, I = QMetaType::Int, B = QMetaType::Bool,
              D = QMetaType::Double, L = QMetaType::QStringList;
    // The literal decides the type held in the variant: a quoted text becomes a QString, 8 an int,
    // true a bool and 0.8 a double.
    struct Row { int key; const char *name; int type; QVariant value; };
    const Row rows[] = {
        {1, "VERSION", S, "1.6.0"}, {2, "BIN_DIR", S, "./"}, {3, "LANG", S, "ja"},
        {4, "NODE_LEVEL_DEF", I, 0}, {5, "EDGE_LEVEL_DEF", I, 0}, {6, "FC_NSIZE", I, 128},
        {7, "FC_N_DIV_X", I, 4}, {8, "FC_N_DIV_Y", I, 4}, {9, "FC_COLOR_VAL_SAMP", I, 32},
        {10, "CDP_SIM_VAL_SINGLE", B, true}, {11, "KDTREE_NLEAF", I, 0},
        {12, "THREAD_BUFSIZE_TARGET", I, 10}, {13, "THREAD_BUFSIZE_NODE", I, 10000},
        {14, "THREAD_BUFSIZE_EDGE", I, 1000}, {15, "THREAD_BUFSIZE_RENODE", I, 1000},
        {16, "THREAD_BUFSIZE_REEDGE", I, 1000}, {17, "THREAD_PRIORITY", I, 2},
        {18, "CMD_STACK_SIZE", I, 10}, {19, "KB_LEVEL_PLUS", S, "z"},
        {20, "KB_LEVEL_MINUS", S, "x"}, {21, "KB_REVIEW", S, "r"},
        {22, "EXPLORER_PATH", S, QVariant()}, {23, "BROWSER_PATH", S, "rundll32"},
        {24, "BROWSER_ARG_LIST", L, QStringList()}, {25, "INIT_AUTO_LOAD", B, true},
        {26, "LOAD_SAFE", B, false}, {27, "RECENT_FILE_LIST", L, QStringList()},
        {28, "RECENT_FILE_MAX", I, 8}, {29, "ACT_MODE", I, 0},
        {30, "TABLE_STATE", S, "0,1,2,3,4,5,6,7//100,100,50,100,100,50,100,50"},
        {31, "VIEW_COL_THUMB_A", B, true}, {32, "VIEW_COL_NAME_A", B, true},
        {33, "VIEW_COL_LEVEL_A", B, false}, {34, "VIEW_COL_THUMB_B", B, true},
        {35, "VIEW_COL_NAME_B", B, true}, {36, "VIEW_COL_LEVEL_B", B, false},
        {37, "VIEW_COL_SIM_VAL", B, true}, {38, "VIEW_COL_SIM_LV", B, false},
        {39, "VIEW_LIMIT_EDGE", I, 1000}, {40, "VIEW_LIMIT_EDGE1", I, 150},
        {41, "VIEW_LIMIT_EDGE2", I, 500}, {42, "VIEW_LIMIT_EDGE3", I, 1000},
        {43, "VIEW_LIMIT_EDGE4", I, -1}, {44, "VIEW_LIMIT_EDGE5", I, -1},
        {45, "SIM_VAL_FORMAT", S, "%6.4f"}, {46, "VIEW_SIM_TYPE", I, 0},
        {47, "VIEW_SIM_VAL_LIMIT_VIEW", D, 0.8}, {48, "VIEW_SIM_VAL_LIMIT_EDGE", D, 0.7},
        {49, "VIEW_EDGE_FILTER_LEVEL_ENUM", I, 1}, {50, "VIEW_EDGE_FILTER_LEVEL_VAL", I, 0},
        {51, "VIEW_NODE_FILTER_LEVEL_ENUM", I, 1}, {52, "VIEW_NODE_FILTER_LEVEL_VAL", I, 0},
        {53, "VIEW_NODE_COMP_INV_ORDER", B, false}, {54, "VIEW_NODE_COMP", I, 1},
        {55, "VIEW_NODE_NAME", I, 0}, {56, "VIEW_THUMBNAIL", B, false},
        {57, "VIEW_THUMBNAIL_SIZE_W", I, 32}, {58, "VIEW_THUMBNAIL_SIZE_H", I, 32},
        {59, "VIEW_THUMBNAIL_SIZE1", I, 32}, {60, "VIEW_THUMBNAIL_SIZE2", I, 64},
        {61, "VIEW_THUMBNAIL_SIZE3", I, 128}, {62, "ALWAYS_VIEW_DATA_INFO", B, true},
        {63, "OPT_ADD_TARGET_ACT", I, 1}, {64, "OPT_AUTO_RESIZE_RC", B, false},
        {65, "OPT_FONT_FAMILY", S, QVariant()}, {66, "OPT_FONT_POINTSIZE", I, QVariant()},
        {67, "OPT_FONT_WEIGHT", I, QVariant()}, {68, "OPT_FONT_ITALIC", B, QVariant()},
        {69, "OPT_DEF_FONT_FAMILY", S, QVariant()}, {70, "OPT_DEF_FONT_POINTSIZE", I, QVariant()},
        {71, "OPT_DEF_FONT_WEIGHT", I, QVariant()}, {72, "OPT_DEF_FONT_ITALIC", B, QVariant()},
        {73, "DUST_PATH", S, "./dust"}, {74, "CLEAR_DUST_AT_END", B, false},
        {75, "CONFIRM_CLOSE_EVENT", B, true}, {76, "MAINWINDOW_X", I, -1},
        {77, "MAINWINDOW_Y", I, -1}, {78, "MAINWINDOW_WIDTH", I, 500},
        {79, "MAINWINDOW_HEIGHT", I, 200}, {80, "MAINWINDOW_STATE", S, ""},
        {81, "FRM_DIRCATE_GROUPING", B, true}, {82, "FRM_DIRCATE_CTFILE_USE", B, true},
        {83, "FRM_DIRCATE_CTFILE", S, ""}, {84, "FRM_DIRCATE_DC_ACT_MODE", I, 0},
        {85, "FRM_DIRCATE_TREE_SORT", B, true}, {86, "VIEW_FILE_INFO_DETAIL", B, true},
        {87, "IMG_VIEW_MODE_ENUM", I, 1}, {88, "DLG_FILE_VIEW_X", I, -1},
        {89, "DLG_FILE_VIEW_Y", I, -1}, {90, "DLG_FILE_VIEW_WIDTH", I, -1},
        {91, "DLG_FILE_VIEW_HEIGHT", I, -1}, {92, "HIDE_FILE_VIEW_DIFF_SIM_VAL", B, true},
        {93, "DLG_IMAGE_VIEWER_X", I, -1}, {94, "DLG_IMAGE_VIEWER_Y", I, -1},
        {95, "DLG_IMAGE_VIEWER_WIDTH", I, -1}, {96, "DLG_IMAGE_VIEWER_HEIGHT", I, -1},
        {97, "DLG_DIR_EDIT_X", I, -1}, {98, "DLG_DIR_EDIT_Y", I, -1},
        {99, "DLG_DIR_EDIT_W", I, -1}, {100, "DLG_DIR_EDIT_H", I, -1},
        {101, "DLG_IMAGE_LIST_X", I, -1}, {102, "DLG_IMAGE_LIST_Y", I, -1},
        {103, "DLG_IMAGE_LIST_W", I, -1}, {104, "DLG_IMAGE_LIST_H", I, -1},
        {105, "DLG_IL_VIEW_BUTTON_FRAME", B, true}, {106, "DLG_IL_LIST_VIEW_MODE", I, 0},
        {107, "DLG_IL_ICON_SIZE", I, 0}, {108, "DLG_IL_ZOOM_TYPE", I, 0},
        {109, "DLG_IL_MOUSE_CLICK_MODE", I, 2}, {110, "DLG_IL_MOUSE_WHEEL_MODE", I, 0},
        {111, "DLG_IL_MOUSE_WHEEL_SENSITIVE", I, 5}, {112, "DLG_IL_INIT_SCROLL_AT_REDRAW", B, true},
        {113, "DLG_IL_SPLIT_SIZE0", I, 50}, {114, "DLG_IL_SPLIT_SIZE1", I, 100},
        {115, "DDEBUG", B, false},
    };
    // The keys run from 1 to 115 without a gap. As the numbers are spelled out here, a key
    // inserted in the middle shifts the names after it and makes their rows fail, where a table
    // built from the enum would shift along unnoticed.
    QCOMPARE(int(std::size(rows)), 115);
    for (const Row &row : rows)
        QTest::newRow(row.name) << row.key << QString::fromLatin1(row.name) << row.type << row.value;
}

void TestSettingsStore::keyTable()
{
    QFETCH(int, key);
    QFETCH(QString, name);
    QFETCH(int, type);
    QFETCH(QVariant, expected);

    const SettingsStore store;
    QCOMPARE(QString::fromLatin1(settingKeyName(key)), name);
    QVERIFY(store.contains(key));
    // The type is compared on its own because QVariant can treat values of different numeric types
    // as equal: an int 1 and a double 1.0 would pass the value check.
    QCOMPARE(store.value(key).typeId(), type);
    if (expected.isValid())
        QCOMPARE(store.value(key), expected);
}

// The two markers have names but no values. Reading them, or a number far outside the table such
// as 500, yields an empty text or 0 instead of failing. Past _END there is no name either:
// settingKeyName(117) is a null pointer and must be tested before it is made into a string.
void TestSettingsStore::markersHoldNothing()
{
    const SettingsStore store;
    QVERIFY(!store.contains(KEYS_INI));
    QVERIFY(!store.contains(KEYS_END));
    QCOMPARE(store.getString(KEYS_END), QString());
    QCOMPARE(store.getInt(KEYS_INI), 0);
    QCOMPARE(store.getInt(500), 0);
    QCOMPARE(QString::fromLatin1(settingKeyName(KEYS_INI)), QStringLiteral("_INI"));
    QCOMPARE(QString::fromLatin1(settingKeyName(KEYS_END)), QStringLiteral("_END"));
    QVERIFY(!settingKeyName(117));
}

void TestSettingsStore::instanceIsOne()
{
    SettingsStore &first = SettingsStore::instance();
    first.setString(KB_REVIEW, QStringLiteral("q"));
    QCOMPARE(&SettingsStore::instance(), &first);
    QCOMPARE(SettingsStore::instance().getString(KB_REVIEW), QStringLiteral("q"));
    // The store is shared by the whole process, so the changed key is put back. "r" is the default
    // of KB_REVIEW in the key table.
    first.restoreDefaults();
    QCOMPARE(first.getString(KB_REVIEW), QStringLiteral("r"));
}

// A setter replaces the type along with the value; a key is not tied to the type of its default.
// The getters convert when asked, so the text "12" reads as the number 12 and the double 2.5 as
// the text "2.5".
void TestSettingsStore::settersChangeType()
{
    SettingsStore store;
    store.setString(DLG_IMAGE_LIST_X, QStringLiteral("12"));
    QCOMPARE(store.getInt(DLG_IMAGE_LIST_X), 12);
    QCOMPARE(store.value(DLG_IMAGE_LIST_X).typeId(), int(QMetaType::QString));
    store.setDouble(FC_NSIZE, 2.5);
    QCOMPARE(store.getString(FC_NSIZE), QStringLiteral("2.5"));
}

void TestSettingsStore::fontDefaultsCopied()
{
    const SettingsStore store;
    const QFont font;
    QCOMPARE(store.getString(OPT_DEF_FONT_FAMILY), font.family());
    QCOMPARE(store.getInt(OPT_DEF_FONT_WEIGHT), 50); // the default font is of normal weight
    // The four font keys and their four OPT_DEF_ counterparts stand in the same order (65 to 68
    // and 69 to 72), so one offset addresses a matching pair. Reordering one group alone breaks
    // this.
    for (int offset = 0; offset < 4; ++offset)
        QCOMPARE(store.value(OPT_FONT_FAMILY + offset), store.value(OPT_DEF_FONT_FAMILY + offset));
}

// The store keeps weights on the older Qt scale of 0 to 99, while QFont now uses 100 to 900: 50
// stands for 400, 75 for 700 and 87 for 900. Both conversions are checked, so each pair must
// survive the way there and back.
void TestSettingsStore::fontWeightScale_data()
{
    QTest::addColumn<int>("legacy");
    QTest::addColumn<int>("qt");
    QTest::newRow("normal") << 50 << int(QFont::Normal);
    QTest::newRow("bold") << 75 << int(QFont::Bold);
    QTest::newRow("thin") << 0 << int(QFont::Thin);
    QTest::newRow("black") << 87 << int(QFont::Black);
}

void TestSettingsStore::fontWeightScale()
{
    QFETCH(int, legacy);
    QFETCH(int, qt);
    QCOMPARE(qtFontWeight(legacy), qt);
    QCOMPARE(legacyFontWeight(qt), legacy);
}

void TestSettingsStore::explorerPath_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("expected");
    // Backslashes become forward slashes and the program name is appended. The next row shows that
    // a trailing backslash does not lead to a double slash.
    QTest::newRow("windir") << QStringList{"PATH=/bin", "windir=C:\\WINDOWS"}
                            << "C:/WINDOWS/explorer.exe";
    QTest::newRow("name case ignored") << QStringList{"WinDir=C:\\WINDOWS\\"}
                                       << "C:/WINDOWS/explorer.exe";
    // The variable's name decides, not its place in the list: windir is used even though
    // SystemRoot comes first.
    QTest::newRow("windir before systemroot")
        << QStringList{"SystemRoot=D:\\Win", "windir=C:\\W"} << "C:/W/explorer.exe";
    // The path is cleaned as well: Win\.. cancels out, which leaves D:/NT.
    QTest::newRow("systemroot") << QStringList{"SystemRoot=D:\\Win\\..\\NT"}
                                << "D:/NT/explorer.exe";
    // A drive alone lacks the Windows folder, so /windows is inserted before the program name.
    QTest::newRow("systemdrive taken unchanged") << QStringList{"SystemDrive=C:"}
                                                 << "C:/windows/explorer.exe";
    // Both entries count as the same variable since case is ignored, and the later value, B:,
    // replaces the earlier one.
    QTest::newRow("later entry wins") << QStringList{"windir=A:", "WINDIR=B:"}
                                      << "B:/explorer.exe";
    // Only the text between the first and the second equals sign is used, so X:=Y gives X:.
    QTest::newRow("value cut at second =") << QStringList{"systemdrive=X:=Y"}
                                           << "X:/windows/explorer.exe";
    QTest::newRow("entry without = skipped") << QStringList{"windir", "HOME=/root"} << QString();
    QTest::newRow("none") << QStringList{"HOME=/root"} << QString();
}

void TestSettingsStore::explorerPath()
{
    QFETCH(QStringList, environment);
    QFETCH(QString, expected);
    QCOMPARE(explorerPathFromEnvironment(environment), expected);
}

void TestSettingsStore::freshFileLines()
{
    SettingsStore store;
    const QStringList lines = store.fileLines();
    // 115 keys less the seven that are never written: VERSION, BIN_DIR, the four OPT_DEF_FONT keys
    // and CONFIRM_CLOSE_EVENT.
    QCOMPARE(lines.size(), 108);
    // Lines follow key order, so an index is the key number minus 1 and minus the unwritten keys
    // before it. LANG is key 3 with two before it, giving 0; DUST_PATH is 73 with six before it,
    // giving 66; DDEBUG is 115 with seven before it, giving 107.
    QCOMPARE(lines.at(0), QStringLiteral("LANG\tS\tja"));
    QCOMPARE(lines.at(1), QStringLiteral("NODE_LEVEL_DEF\tI\t0"));
    QCOMPARE(lines.at(3), QStringLiteral("FC_NSIZE\tI\t128"));
    QCOMPARE(lines.at(7), QStringLiteral("CDP_SIM_VAL_SINGLE\tB\t1"));
    QCOMPARE(lines.at(16), QStringLiteral("KB_LEVEL_PLUS\tS\tz"));
    QVERIFY(lines.at(19).startsWith(QStringLiteral("EXPLORER_PATH\tS\t")));
    QCOMPARE(lines.at(21), QStringLiteral("BROWSER_ARG_LIST\tSL\t"));
    QCOMPARE(lines.at(27), QStringLiteral("TABLE_STATE\tS\t0,1,2,3,4,5,6,7//100,100,50,100,100,50,100,50"));
    QCOMPARE(lines.at(42), QStringLiteral("SIM_VAL_FORMAT\tS\t%6.4f"));
    QCOMPARE(lines.at(44), QStringLiteral("VIEW_SIM_VAL_LIMIT_VIEW\tD\t0.8"));
    QVERIFY(lines.at(62).startsWith(QStringLiteral("OPT_FONT_FAMILY\tS\t")));
    QCOMPARE(lines.at(65), QStringLiteral("OPT_FONT_ITALIC\tB\t0"));
    QCOMPARE(lines.at(66), QStringLiteral("DUST_PATH\tS\t./dust"));
    QCOMPARE(lines.at(67), QStringLiteral("CLEAR_DUST_AT_END\tB\t0"));
    QCOMPARE(lines.at(68), QStringLiteral("MAINWINDOW_X\tI\t-1"));
    QCOMPARE(lines.at(93), QStringLiteral("DLG_IMAGE_LIST_X\tI\t-1"));
    QCOMPARE(lines.at(107), QStringLiteral("DDEBUG\tB\t0"));
    // The match is on part of a line, so OPT_DEF_FONT covers its four keys at once.
    for (const char *never : {"VERSION", "BIN_DIR", "OPT_DEF_FONT", "CONFIRM_CLOSE_EVENT"})
        QVERIFY(lines.filter(QLatin1String(never)).isEmpty());
}

// Single lines read over a fresh store: the key it touches and what it holds then.
void TestSettingsStore::readRules_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("key");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("I") << "FC_NSIZE\tI\t-42" << int(FC_NSIZE) << QVariant(-42);
    // A value that is no number is still stored, as 0; the default of 128 does not come back. Only
    // a line with no value field leaves the key alone, as the next row shows.
    QTest::newRow("I not a number") << "FC_NSIZE\tI\tabc" << int(FC_NSIZE) << QVariant(0);
    QTest::newRow("I without value field skipped") << "FC_NSIZE\tI" << int(FC_NSIZE) << QVariant(128);
    QTest::newRow("D") << "VIEW_SIM_TYPE\tD\t0.25" << int(VIEW_SIM_TYPE) << QVariant(0.25);
    QTest::newRow("B nonzero") << "LOAD_SAFE\tB\t7" << int(LOAD_SAFE) << QVariant(true);
    // A B value is read as a number, and a word counts as 0. "yes" therefore turns the default of
    // true into false.
    QTest::newRow("B text is false") << "INIT_AUTO_LOAD\tB\tyes" << int(INIT_AUTO_LOAD) << QVariant(false);
    // The value of an S line is the whole rest of the line, not just its third field, so a TAB
    // inside it survives while blanks at either end are removed.
    QTest::newRow("S keeps inner spaces, trims ends")
        << "OPT_FONT_FAMILY\tS\t  Noto Sans\tCJK  " << int(OPT_FONT_FAMILY)
        << QVariant(QStringLiteral("Noto Sans\tCJK"));
    QTest::newRow("S separated by spaces") << "LANG S en" << int(LANG) << QVariant(QStringLiteral("en"));
    QTest::newRow("S empty") << "KB_REVIEW\tS" << int(KB_REVIEW) << QVariant(QStringLiteral(""));
    // The tag in the file decides the stored type, even for a key whose default is an integer.
    QTest::newRow("S changes type of an integer key") << "FC_NSIZE\tS\t12" << int(FC_NSIZE)
                                                      << QVariant(QStringLiteral("12"));
    // Both blanks and TABs separate list items, so an item that contains a blank comes back as
    // two.
    QTest::newRow("SL items split at spaces") << "RECENT_FILE_LIST\tSL\ta b\tc" << int(RECENT_FILE_LIST)
                                              << QVariant(QStringList{"a", "b", "c"});
    // An empty field reads as a list holding one empty text, not as an empty list.
    QTest::newRow("SL empty field") << "BROWSER_ARG_LIST\tSL\t" << int(BROWSER_ARG_LIST)
                                    << QVariant(QStringList{QString()});
    QTest::newRow("C") << "FC_NSIZE\tC\t#FF8000" << int(FC_NSIZE) << QVariant(QColor(255, 128, 0));
    // The second TAB leaves an empty field where the tag should be, so the line is dropped and the
    // default "ja" stays.
    QTest::newRow("two TABs skip the line") << "LANG\t\tS\ten" << int(LANG) << QVariant(QStringLiteral("ja"));
    QTest::newRow("tag is case-sensitive") << "LANG\ts\ten" << int(LANG) << QVariant(QStringLiteral("ja"));
    QTest::newRow("unknown tag") << "LANG\tX\ten" << int(LANG) << QVariant(QStringLiteral("ja"));
    QTest::newRow("name only") << "LANG" << int(LANG) << QVariant(QStringLiteral("ja"));
    // _END can be given a value by a file, while _INI is refused; readRules() checks the latter in
    // every row.
    QTest::newRow("_END accepted") << "_END\tI\t3" << int(KEYS_END) << QVariant(3);
}

void TestSettingsStore::readRules()
{
    QFETCH(QString, line);
    QFETCH(int, key);
    QFETCH(QVariant, expected);

    SettingsStore store;
    // Two lines that must have no effect go along with each row: one for the _INI marker and one
    // with an unknown name. They must neither store anything nor stop the row's own line from
    // being read.
    store.readLines({line, QStringLiteral("_INI\tI\t5"), QStringLiteral("NO_SUCH_KEY\tI\t5")});
    QCOMPARE(store.value(key), expected);
    QVERIFY(!store.contains(KEYS_INI));
}

void TestSettingsStore::rangeChecks_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("expected");
    // A value out of range is replaced by the key's default and not moved to the nearest limit:
    // 257 becomes 0, not 256. The default need not be 0, as the rows that fall back to 1, 2, 50 or
    // -1 show.
    QTest::newRow("level 256 kept") << int(NODE_LEVEL_DEF) << 256 << 256;
    QTest::newRow("level 257 reset") << int(NODE_LEVEL_DEF) << 257 << 0;
    QTest::newRow("level -1 reset") << int(EDGE_LEVEL_DEF) << -1 << 0;
    QTest::newRow("act mode 10 kept") << int(ACT_MODE) << 10 << 10;
    QTest::newRow("act mode 11 reset") << int(ACT_MODE) << 11 << 0;
    QTest::newRow("edge filter 8 to 1") << int(VIEW_EDGE_FILTER_LEVEL_ENUM) << 8 << 1;
    QTest::newRow("node filter -3 to 1") << int(VIEW_NODE_FILTER_LEVEL_ENUM) << -3 << 1;
    QTest::newRow("node comp 6 to 1") << int(VIEW_NODE_COMP) << 6 << 1;
    QTest::newRow("node name 4 to 0") << int(VIEW_NODE_NAME) << 4 << 0;
    QTest::newRow("add target 3 to 1") << int(OPT_ADD_TARGET_ACT) << 3 << 1;
    QTest::newRow("img view mode 3 kept") << int(IMG_VIEW_MODE_ENUM) << 3 << 3;
    QTest::newRow("img view mode 4 to 1") << int(IMG_VIEW_MODE_ENUM) << 4 << 1;
    QTest::newRow("list mode 3 to 0") << int(DLG_IL_LIST_VIEW_MODE) << 3 << 0;
    QTest::newRow("icon size 99 to 0") << int(DLG_IL_ICON_SIZE) << 99 << 0;
    QTest::newRow("icon size 2 kept") << int(DLG_IL_ICON_SIZE) << 2 << 2;
    QTest::newRow("zoom type -5 to 0") << int(DLG_IL_ZOOM_TYPE) << -5 << 0;
    QTest::newRow("zoom type 17 kept") << int(DLG_IL_ZOOM_TYPE) << 17 << 17;
    QTest::newRow("click mode 6 to 2") << int(DLG_IL_MOUSE_CLICK_MODE) << 6 << 2;
    QTest::newRow("wheel mode -1 to 0") << int(DLG_IL_MOUSE_WHEEL_MODE) << -1 << 0;
    QTest::newRow("negative pane to 50") << int(DLG_IL_SPLIT_SIZE0) << -300 << 50;
    // -1 is the default of the window sizes and has to pass the check even though other negative
    // sizes do not: -7 is reset to -1.
    QTest::newRow("window width -1 kept") << int(DLG_IMAGE_LIST_W) << -1 << -1;
    QTest::newRow("window height -7 to -1") << int(DLG_IMAGE_LIST_H) << -7 << -1;
    QTest::newRow("window width 100000 to -1") << int(DLG_IMAGE_LIST_W) << 100000 << -1;
    // Window positions are not range-checked, so even an absurd coordinate is kept.
    QTest::newRow("unchecked key keeps any value") << int(DLG_IMAGE_LIST_X) << -99999 << -99999;
}

void TestSettingsStore::rangeChecks()
{
    QFETCH(int, key);
    QFETCH(int, stored);
    QFETCH(int, expected);

    SettingsStore store;
    // The value comes in as a line because the checks run after reading. setInt() stores what it
    // is given, out of range or not.
    store.readLines({QString::fromLatin1(settingKeyName(key)) + "\tI\t" + QString::number(stored)});
    QCOMPARE(store.getInt(key), expected);
    // A reset must leave an integer behind, not merely something that converts to the right
    // number.
    QCOMPARE(store.value(key).typeId(), int(QMetaType::Int));
}

void TestSettingsStore::roundTripThroughFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tembrisk.ini"));

    SettingsStore written;
    written.setString(OPT_FONT_FAMILY, QStringLiteral("Noto Sans CJK JP"));
    written.setDouble(VIEW_SIM_VAL_LIMIT_EDGE, 0.123456789);
    written.setStringList(RECENT_FILE_LIST, {"a", "b"});
    written.setInt(DLG_IMAGE_LIST_W, 640);
    written.setBool(DDEBUG, true);
    QVERIFY(written.save(path));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // A double is written with six digits, so 0.123456789 becomes 0.123457. What is loaded again
    // below is compared with the rounded number.
    QVERIFY(bytes.contains("VIEW_SIM_VAL_LIMIT_EDGE\tD\t0.123457\n"));
    // DDEBUG is the last key, and its line too ends with a line break.
    QVERIFY(bytes.endsWith("DDEBUG\tB\t1\n"));

    SettingsStore read;
    read.load(path);
    QCOMPARE(read.getString(OPT_FONT_FAMILY), QStringLiteral("Noto Sans CJK JP"));
    QCOMPARE(read.value(VIEW_SIM_VAL_LIMIT_EDGE), QVariant(0.123457));
    QCOMPARE(read.value(RECENT_FILE_LIST), QVariant(QStringList{"a", "b"}));
    QCOMPARE(read.getInt(DLG_IMAGE_LIST_W), 640);
    QCOMPARE(read.getBool(DDEBUG), true);
    QCOMPARE(read.fileLines(), written.fileLines().replaceInStrings("0.123456789", "0.123457"));
}

void TestSettingsStore::emptyTextListRoundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.ini"));
    SettingsStore store;
    QVERIFY(store.save(path));
    SettingsStore read;
    read.load(path);
    // An empty list does not come back as one: its line has an empty value field, which reads as
    // one empty text. The line written from that is the same again, so further saves do not change
    // the file.
    QCOMPARE(read.value(BROWSER_ARG_LIST), QVariant(QStringList{QString()}));
    // Index 21 is BROWSER_ARG_LIST, key 24, less the two unwritten keys before it and 1 for
    // counting from zero.
    QCOMPARE(read.fileLines().at(21), QStringLiteral("BROWSER_ARG_LIST\tSL\t"));
}

void TestSettingsStore::emptyColourListWritesNoLine()
{
    SettingsStore store;
    // A CL line without items stores an empty colour list in KB_REVIEW. In the other line a colour
    // may be given by code or by name.
    store.readLines({QStringLiteral("KB_REVIEW\tCL"), QStringLiteral("KB_LEVEL_PLUS\tCL\t#102030 red")});
    QCOMPARE(store.value(KB_REVIEW), QVariant(QVariantList()));
    const QStringList lines = store.fileLines();
    // One less than the 108 lines of a fresh store, because an empty colour list writes no line,
    // whereas an empty text list does.
    QCOMPARE(lines.size(), 107);
    QVERIFY(lines.filter(QStringLiteral("KB_REVIEW")).isEmpty());
    // Colours are written as lower-case codes whatever form they were read in: red becomes
    // #ff0000.
    QVERIFY(lines.contains(QStringLiteral("KB_LEVEL_PLUS\tCL\t#102030 #ff0000")));
}

void TestSettingsStore::versionReadButNotWritten()
{
    SettingsStore store;
    // The value from the file replaces the built-in one in memory, but the key is left out on
    // writing.
    store.readLines({QStringLiteral("VERSION\tS\t9.9")});
    QCOMPARE(store.getString(VERSION), QStringLiteral("9.9"));
    QVERIFY(store.fileLines().filter(QStringLiteral("VERSION")).isEmpty());
}

void TestSettingsStore::missingFileChangesNothing()
{
    QTemporaryDir dir;
    SettingsStore store;
    store.setInt(NODE_LEVEL_DEF, 999); // out of range, but no file means no checks
    store.load(dir.filePath(QStringLiteral("none.ini")));
    QCOMPARE(store.getInt(NODE_LEVEL_DEF), 999);

    const QString empty = dir.filePath(QStringLiteral("empty.ini"));
    QFile file(empty);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The store still holds 999 from above. Opening succeeds this time, so the checks run although
    // there is no line to read, and 999 goes back to the default 0.
    store.load(empty);
    QCOMPARE(store.getInt(NODE_LEVEL_DEF), 0); // an empty file still runs the checks
}

void TestSettingsStore::emptyPathFallsBackToNaltIni()
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("nalt.ini")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // One line ends in CR LF and the other in LF alone. Both must be accepted, and no carriage
    // return may stick to the value "en".
    file.write("LANG\tS\ten\r\nKB_REVIEW\tS\tq\n");
    file.close();

    SettingsStore store;
    // With an empty path, load() looks for nalt.ini in the folder BIN_DIR names, so that key has
    // to be set before the call.
    store.setString(BIN_DIR, dir.path());
    store.load(QString());
    QCOMPARE(store.getString(LANG), QStringLiteral("en"));
    QCOMPARE(store.getString(KB_REVIEW), QStringLiteral("q"));
}

void TestSettingsStore::failedSaveKeepsOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tembrisk.ini"));
    SettingsStore store;
    QVERIFY(store.save(path));
    // Takes away write permission, so an ordinary user's next save to this path must be refused.
    QFile::setPermissions(path, QFile::ReadOwner);
    store.setString(LANG, QStringLiteral("en"));
    if (::geteuid() != 0) // root may write a read-only file
        QVERIFY(!store.save(path));
    // save() does not create missing folders; it reports failure.
    QVERIFY(!store.save(dir.filePath(QStringLiteral("missing/dir/tembrisk.ini"))));
    QVERIFY(!store.save(dir.path())); // a folder is no settings file
    QVERIFY(QFileInfo(dir.path()).isDir());
}

// A file-size limit makes the write come up short; the old file must survive
// whole and no temporary file may be left behind.
void TestSettingsStore::shortWriteKeepsOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tembrisk.ini"));
    SettingsStore store;
    QVERIFY(store.save(path));
    const QByteArray before = TestSupport::fileBytes(path);
    // The old file has to be well above the 1024 bytes allowed below, or the limit would never cut
    // the write short.
    QVERIFY(before.size() > 2000);

    const bool refused = TestSupport::trueInChild([&] {
        // By default this signal ends the process when the limit is passed. Ignored, it lets the
        // write fail with an error that save() can report.
        std::signal(SIGXFSZ, SIG_IGN);
        // Both the soft and the hard limit are lowered, and an ordinary process cannot raise a
        // hard limit again. It must therefore not be set in the process that runs the remaining
        // tests.
        struct rlimit limit = {1024, 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        SettingsStore changed;
        changed.setString(LANG, QStringLiteral("en"));
        return !changed.save(path);
    });
    QVERIFY2(refused, "the save reported its failure");
    QCOMPARE(TestSupport::fileBytes(path), before);
    // Hidden files are listed too, as a leftover temporary file may have a name that starts with a
    // dot.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("tembrisk.ini")});
}

void TestSettingsStore::readOnlyPlaces_data()
{
    QTest::addColumn<bool>("folderWritable");
    QTest::addColumn<bool>("fileWritable");
    QTest::addColumn<bool>("saved");
    // The file's own permission counts, not only the folder's. In a writable folder a new file
    // could be renamed over the read-only one, and the save must refuse all the same.
    QTest::newRow("read-only file: refused") << true << false << false;
    QTest::newRow("read-only folder and file: refused") << false << false << false;
    QTest::newRow("writable file in a read-only folder: saved in place") << false << true << true;
}

// A refused save leaves the old file whole; a writable file in a folder that
// is not writable is written in place, as no temporary file can be made.
// Either way no other file appears. Run as an ordinary user.
void TestSettingsStore::readOnlyPlaces()
{
    QFETCH(bool, folderWritable);
    QFETCH(bool, fileWritable);
    QFETCH(bool, saved);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tembrisk.ini"));
    SettingsStore store;
    // The file has to exist before the permissions are narrowed, and its bytes are what a refused
    // save is measured against.
    QVERIFY(store.save(path));
    const QByteArray before = TestSupport::fileBytes(path);

    // QTemporaryDir makes its folder private to the owner. Others need the right to read and to
    // enter it before they can reach the file at all.
    const auto read = QFileDevice::ReadOwner | QFileDevice::ReadOther;
    const auto enter = QFileDevice::ExeOwner | QFileDevice::ExeOther;
    // Write permission is given to others but not to the owner, so the row that expects a save
    // depends on the code running as a user who does not own these files.
    QVERIFY(QFile::setPermissions(dir.path(), read | enter
                                  | (folderWritable ? QFileDevice::WriteOther : QFileDevice::Permissions())));
    QVERIFY(QFile::setPermissions(path, read | (fileWritable ? QFileDevice::WriteOther : QFileDevice::Permissions())));

    SettingsStore changed;
    changed.setString(LANG, QStringLiteral("en"));
    const bool result = TestSupport::trueAsOrdinaryUser([&] {
        QString reason;
        // A reason must be given exactly when the save is refused: the text is empty after success
        // and filled after failure.
        return changed.save(path, &reason) == saved && reason.isEmpty() == saved;
    });
    // Permissions are restored before the checks, because a failing check returns at once and the
    // temporary folder could then not be emptied.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QVERIFY2(result, "saved or refused as expected, with a reason when refused");
    // After a save in place the file must match the changed store's content in full, with nothing
    // left over from the old text; after a refusal it must match the old bytes.
    QCOMPARE(TestSupport::fileBytes(path), saved ? changed.fileContent() : before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"tembrisk.ini"});
}

void TestSettingsStore::folderAsSettingsFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tembrisk.ini"));
    // A folder with the settings file's name, so the path exists but cannot be read as a file.
    QVERIFY(QDir().mkdir(path));
    SettingsStore store;
    store.setInt(NODE_LEVEL_DEF, 999);
    store.load(path); // cannot be read: nothing changes, no range checks
    QCOMPARE(store.getInt(NODE_LEVEL_DEF), 999);
    QVERIFY(!store.save(path));
    QVERIFY(QFileInfo(path).isDir());
}

// Random bytes up to the size limit: read in reasonable time, and whatever the
// bytes set, the checked keys stay in range and the store still saves.
void TestSettingsStore::garbageFileReadsQuickly()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tembrisk.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator random(42);
    // Four chunks of a quarter each bring the file up to the size limit but not over it, so it is
    // still read.
    QByteArray chunk(SettingsStore::maxFileBytes / 4, '\0');
    for (int i = 0; i < 4; ++i) {
        // fillRange() counts 32-bit words, hence the division by four.
        random.fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
        // Some lines that name real keys, so the garbage reaches the parser;
        // the last one read must win.
        const QByteArray lines = "\nNODE_LEVEL_DEF\tI\t" + QByteArray::number(100 + i) + "\nLANG\tS\t\xff";
        // Overwrites as many bytes as it inserts, so the chunk keeps its size. The text starts
        // with a line break, which ends the random line before it and puts the key name at the
        // start of a line.
        chunk.replace(i * 1000, lines.size(), lines);
        QCOMPARE(file.write(chunk), chunk.size());
    }
    file.close();

    QElapsedTimer timer;
    timer.start();
    SettingsStore store;
    QCOMPARE(store.load(path), SettingsStore::LoadResult::Read);
    QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed())));
    // The chunks set the level to 100, 101, 102 and 103 in turn. The last one wins, and as it is
    // within the allowed 0 to 256 the range check keeps it.
    QCOMPARE(store.getInt(NODE_LEVEL_DEF), 103);
    QVERIFY(store.save(dir.filePath(QStringLiteral("again.ini"))));
}

// The family's tools write the file in CP932; a file in no encoding at all
// keeps the bytes it has. Either way a value the program did not change is
// written back byte for byte, and a changed one is written.
void TestSettingsStore::fileEncodings_data()
{
    QTest::addColumn<QByteArray>("value");    // DUST_PATH as the file holds it
    QTest::addColumn<QString>("text");         // as the program sees it; null: not checked
    QTest::addColumn<int>("encoding");
    QTest::newRow("UTF-8") << QByteArray("C:\\\xe3\x81\x94\xe3\x81\xbf") << QString::fromUtf8("C:\\ごみ")
                           << int(FileEncoding::System);
    // "C:\ゴミ箱\表①": 0x5c, the second byte of 表, is a backslash in ASCII;
    // ① is one of CP932's own additions to Shift-JIS.
    QTest::newRow("CP932") << QByteArray("C:\\\x83\x53\x83\x7e\x94\xa0\\\x95\x5c\x87\x40")
                           << QString::fromUtf8("C:\\ゴミ箱\\表①") << int(FileEncoding::Cp932);
    QTest::newRow("neither") << QByteArray("C:\\\xff\xfe\x80 x\xe3\x81") << QString()
                             << int(FileEncoding::SystemKeepingBytes);
}

void TestSettingsStore::fileEncodings()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, text);
    QFETCH(int, encoding);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tembrisk.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The value under test sits between two plain lines, so it is also seen whether odd bytes
    // upset the line that follows.
    file.write("LANG\tS\tja\r\nDUST_PATH\tS\t" + value + "\r\nKB_REVIEW\tS\tq\r\n");
    file.close();

    SettingsStore store;
    QCOMPARE(store.load(path), SettingsStore::LoadResult::Read);
    QCOMPARE(int(store.fileEncoding()), encoding);
    if (!text.isNull())
        QCOMPARE(store.getString(DUST_PATH), text);
    QCOMPARE(store.getString(KB_REVIEW), QStringLiteral("q"));
    // Only LANG is changed. DUST_PATH is never set by the program, so its bytes must come back as
    // they were.
    store.setString(LANG, QString::fromUtf8("en"));
    QVERIFY(store.save(path));
    const QList<QByteArray> lines = TestSupport::fileBytes(path).split('\n');
    // The lines were read with CR LF but are compared without a carriage return: saving writes
    // plain line breaks and keeps only the values byte for byte.
    QVERIFY(lines.contains("DUST_PATH\tS\t" + value));
    QVERIFY(lines.contains("LANG\tS\ten"));
    QVERIFY(lines.contains("KB_REVIEW\tS\tq"));
}

// A file with a UTF-8 line and a CP932 line is read as UTF-8 with the bytes
// it cannot decode kept: the UTF-8 value reads right (its bytes would also
// pass for CP932, garbled), and saving writes both lines back as they were.
void TestSettingsStore::mixedFileKeepsEachLine()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tembrisk.ini"));
    const QByteArray utf8 = "DUST_PATH\tS\t/home/u/\xe3\x82\xb4\xe3\x83\x9f\xe7\xae\xb1"; // ゴミ箱
    const QByteArray cp932 = "KB_REVIEW\tS\t\x83\x53\x83\x7e"; // ゴミ
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("LANG\tS\tja\r\n" + utf8 + "\r\n" + cp932 + "\r\n");
    file.close();

    SettingsStore store;
    QCOMPARE(store.load(path), SettingsStore::LoadResult::Read);
    // The encoding is chosen for the file as a whole, not line by line. One line that is not UTF-8
    // is enough to switch to keeping bytes.
    QCOMPARE(int(store.fileEncoding()), int(FileEncoding::SystemKeepingBytes));
    QCOMPARE(store.getString(DUST_PATH), QString::fromUtf8("/home/u/ゴミ箱"));
    store.setString(LANG, QStringLiteral("en"));
    QVERIFY(store.save(path));
    const QList<QByteArray> lines = TestSupport::fileBytes(path).split('\n');
    // Compared as raw bytes, since a decoded comparison could hide that one line had been
    // converted to the other's encoding.
    QVERIFY(lines.contains(utf8));
    QVERIFY(lines.contains(cp932));
    QVERIFY(lines.contains("LANG\tS\ten"));
}

// A CP932 file is read as CP932 by the family's other tools: a changed value
// that CP932 cannot hold is not written; the value the file had stays, the
// key is named, and every other line is written in CP932 as before.
void TestSettingsStore::cp932FileKeepsItsEncoding()
{
    SettingsStore store;
    store.readBytes("DUST_PATH\tS\t\x83\x53\x83\x7e\nLANG\tS\tja\n");
    QCOMPARE(store.fileEncoding(), FileEncoding::Cp932);
    // An emoji lies outside what CP932 can express, so this change cannot be written.
    store.setString(LANG, QString::fromUtf8("\U0001F600"));
    // This text is changed as well but fits CP932, so it has to appear in that encoding and not as
    // UTF-8.
    store.setString(DUST_PATH, QString::fromUtf8("C:\\ゴミ箱"));
    QStringList unsaved;
    // The names of the keys whose new values could not be written are put in the list. The content
    // is produced all the same.
    const QByteArray content = store.fileContent(&unsaved);
    QCOMPARE(unsaved, QStringList{QStringLiteral("LANG")});
    // The old value "ja" is still there. The line may be the first of the content, with no line
    // break before it, hence the second test.
    QVERIFY(content.contains("\nLANG\tS\tja\n") || content.startsWith("LANG\tS\tja\n"));
    QVERIFY(content.contains("DUST_PATH\tS\tC:\\\x83\x53\x83\x7e\x94\xa0\n"));
    // Reading the result again finds CP932, so no line slipped in that would turn the file into a
    // mixed one.
    QCOMPARE(decodeFileText(content).encoding, FileEncoding::Cp932);
}

// Only a regular file of sane size is read; what is in its place is left as
// it is, and is not to be saved over. None of them may block or take long.
void TestSettingsStore::refusedFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("result");
    QTest::newRow("FIFO") << "fifo" << int(SettingsStore::LoadResult::NotAFile);
    QTest::newRow("folder") << "folder" << int(SettingsStore::LoadResult::NotAFile);
    QTest::newRow("1 GB file") << "huge" << int(SettingsStore::LoadResult::TooLarge);
    QTest::newRow("just over the limit") << "over" << int(SettingsStore::LoadResult::TooLarge);
    QTest::newRow("a device, through a link") << "device" << int(SettingsStore::LoadResult::NotAFile);
    QTest::newRow("missing") << "missing" << int(SettingsStore::LoadResult::Missing);
}

void TestSettingsStore::refusedFiles()
{
    QFETCH(QString, kind);
    QFETCH(int, result);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tembrisk.ini"));
    // A valid line within range: if a refused file were read after all, the level would turn into
    // 7 and the last checks would show it.
    const QByteArray line = "NODE_LEVEL_DEF\tI\t7\n";
    if (kind == QLatin1String("fifo")) {
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == QLatin1String("device")) {
        // The link leads to a device that delivers zeros without end. The test has to be made on
        // what the link points to, and reading until the end would never finish.
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (kind != QLatin1String("missing")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(line);
        // Sparse: the size is there without the bytes.
        QVERIFY(file.resize(kind == QLatin1String("huge") ? 1024LL * 1024 * 1024
                                                          : SettingsStore::maxFileBytes + 1));
    }
    SettingsStore store;
    store.setInt(NODE_LEVEL_DEF, 999); // no range checks either: nothing was read
    TestSupport::BlockingWatch watch(30000, TestSupport::fifoWriter(path));
    const auto loaded = SettingsStore::LoadResult(store.load(path));
    QVERIFY(watch.finish()); // a FIFO is not waited on, a device not read to its end
    QCOMPARE(int(loaded), result);
    QCOMPARE(store.getInt(NODE_LEVEL_DEF), 999);
    // Only a missing file leaves the path free for a later save. The other results mean that
    // something is there which was not read, and saving would destroy it.
    QCOMPARE(SettingsStore::mayOverwrite(loaded), kind == QLatin1String("missing"));
    // A refusal is reported with the path in its message. A missing file is normal at a first
    // start, and its message does not mention the path.
    QCOMPARE(SettingsStore::loadMessage(loaded, path).contains(path), kind != QLatin1String("missing"));
}

// Another program swaps a FIFO and a file in turn at the settings file's path
// while it is loaded, again and again: a FIFO put there between the look at
// the file and its open must not block the load (it would never end).
void TestSettingsStore::swappedInFifoNeverBlocks()
{
    QTemporaryDir dir;
    // The native file names are prepared up front, so the thread below works with system calls on
    // fixed byte strings.
    const QByteArray target = QFile::encodeName(dir.filePath(QStringLiteral("tembrisk.ini")));
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("fifo")));
    const QByteArray plain = QFile::encodeName(dir.filePath(QStringLiteral("plain")));
    std::atomic<bool> done{false};
    std::atomic<int> swaps{0};
    // No check that can return early may stand between here and join(): destroying a thread that
    // has not been joined ends the program.
    std::thread swapper([&] {
        while (!done) {
            // Each file is made under a side name and then renamed over the target. A rename
            // replaces it in one step, so after the first round the path is never empty, only a
            // FIFO or a plain file.
            if (::mkfifo(fifo.constData(), 0600) == 0)
                ::rename(fifo.constData(), target.constData());
            const int fd = ::open(plain.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd >= 0) {
                ::close(fd);
                ::rename(plain.constData(), target.constData());
            }
            ++swaps;
        }
    });
    int answered = 0;
    for (int load = 0; load < 3000; ++load) {
        SettingsStore store;
        const SettingsStore::LoadResult result = store.load(QFile::decodeName(target));
        // Missing is a valid answer as well, since the first loads can run before the thread has
        // put anything at the path. TooLarge is not, because the plain file is empty.
        if (result == SettingsStore::LoadResult::Read || result == SettingsStore::LoadResult::NotAFile
            || result == SettingsStore::LoadResult::Missing)
            ++answered;
    }
    // Must be set before join(), as the thread's loop ends only when it sees the flag.
    done = true;
    swapper.join();
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here. A load
    // that blocked would never reach this line; the comparison catches wrong answers.
    QCOMPARE(answered, 3000);
    // Shows that the thread really did swap files while the loads ran; without that the test would
    // prove nothing.
    QVERIFY(swaps > 0);
}

// fontDefaultsCopied() uses QFont, which needs a GUI application object. QTEST_MAIN creates one
// when the test is built with Qt Gui or Widgets.
QTEST_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
