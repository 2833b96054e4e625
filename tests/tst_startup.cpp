/*
 * Tests start-up in two ways: by calling its functions inside the test process, and by running
 * copies of the built program and reading their output. Each test and each data row works in a
 * temporary folder that init() makes anew. The data functions run before that folder exists, so
 * their tables write "<dir>" and the test functions put the real path in. Catalogue tests read
 * both the embedded resources and the .ts source, which is checked against a fresh extraction of
 * the code's texts. Tests of file permissions depend on the bits for other users, because the
 * owner and root are not held back in the same way.
 */
#include <QAction>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QResource>
#include <QTranslator>
#include <QXmlStreamReader>

#include "app/startup.h"

#include <sys/wait.h>
#include <unistd.h>

#include "windowfixture.h"

// Startup: the command line, the version switch of the built program, the
// choice of catalogue, and the catalogues themselves.
class TestStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test function and again before each data row, so no row sees
    // files, settings or a program copy left by the one before.
    void init();

    void cataloguePath_data();
    void cataloguePath();
    void japaneseTexts();
    void englishTextsAreSources();
    void japaneseCatalogueCompressed();
    void everyCodeTextTranslated();

    void commandLinePath_data();
    void commandLinePath();
    void unopenableReasons_data();
    void unopenableReasons();
    void settingsSavePlace();
    void oversizedSettingsFileRefused();

    void versionSwitch_data();
    void versionSwitch();
    void capitalVIsAPath();
    void versionNeedsNoDisplay();
    void settingsLocation_data();
    void settingsLocation();
    void installedProgramUsesConfigFolder();

private:
    // The built program, copied into its own folder with an optional settings file.
    QString installProgram(const QByteArray &settings);
    // The inherited environment is kept and only the platform is replaced, so a child process that
    // opens a window needs no display.
    static QProcessEnvironment offscreen()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return environment;
    }
    // Gives each message as "context|source". Entries marked unfinished or vanished are left out,
    // and with translatedOnly so are finished ones whose translation is empty.
    static QSet<QString> catalogueMessages(const QString &tsPath, bool translatedOnly);

    // Owns the folder of the current test. Assigning a new one destroys the old object, which
    // deletes its folder with everything in it.
    std::unique_ptr<QTemporaryDir> dir;
};

void TestStartup::init()
{
    TestSupport::failOnUnexpectedWarnings();
    TestSupport::resetSettings();
    dir = std::make_unique<QTemporaryDir>();
}

void TestStartup::cataloguePath_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QLocale::Language>("system");
    QTest::addColumn<QString>("path");
    // A language of "ja" in either case, or "en", wins over the system language. Anything else,
    // the empty string included, follows the system: "fr" gives the Japanese catalogue on a
    // Japanese system and the English one on a French system.
    QTest::newRow("ja") << "ja" << QLocale::English << ":/nalt_ja.qm";
    QTest::newRow("JA lowered") << "JA" << QLocale::English << ":/nalt_ja.qm";
    QTest::newRow("en on a Japanese system") << "en" << QLocale::Japanese << ":/nalt_en.qm";
    QTest::newRow("fr on a Japanese system") << "fr" << QLocale::Japanese << ":/nalt_ja.qm";
    QTest::newRow("fr elsewhere") << "fr" << QLocale::French << ":/nalt_en.qm";
    QTest::newRow("empty on a Japanese system") << "" << QLocale::Japanese << ":/nalt_ja.qm";
    QTest::newRow("empty elsewhere") << "" << QLocale::German << ":/nalt_en.qm";
}

void TestStartup::cataloguePath()
{
    QFETCH(QString, lang);
    QFETCH(QLocale::Language, system);
    QFETCH(QString, path);
    QCOMPARE(programCataloguePath(lang, system), path);
}

// Builds the window under the Japanese catalogue and samples one text of each kind: button, tool
// tip, title, combo box entry and menu status tip.
void TestStartup::japaneseTexts()
{
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/nalt_ja.qm")));
    // The translator is installed only around the constructor, so the checks read texts that were
    // set while the window was built, and later tests run without it.
    QCoreApplication::installTranslator(&translator);
    DlgImageList window(nullptr, SettingsStore::instance(), TestSupport::listingWaitMs);
    QCoreApplication::removeTranslator(&translator);
    WindowParts p(&window);
    QCOMPARE(p.button("btnStart")->text(), QStringLiteral("|←"));
    QCOMPARE(p.button("btnStart")->toolTip(), QStringLiteral("先頭へ"));
    QCOMPARE(window.windowTitle(), QStringLiteral("画像リスト"));
    QCOMPARE(p.cmbZoom->currentText(), QStringLiteral("100%"));
    // Item indexes count from zero, so this also pins the order of the list: an entry inserted
    // earlier makes the check fail.
    QCOMPARE(p.cmbZoom->itemText(16), QStringLiteral("ウィンドウ内に合わせる"));
    QCOMPARE(p.cmbClick->currentText(), QStringLiteral("ページ送り"));
    QCOMPARE(p.cmbIconSize->itemText(2), QStringLiteral("128"));
    // The menu is found by its Japanese title. If that title were not translated, no menu would
    // match, tips would stay empty and the check after the loop would fail.
    QStringList tips;
    for (QMenu *menu : window.findChildren<QMenu *>())
        if (menu->title() == QStringLiteral("ファイル ..."))
            for (const QAction *action : menu->actions())
                tips.append(action->statusTip());
    QVERIFY(tips.contains(QStringLiteral("前ページ")));
    // translate() returns a null string for a message the catalogue does not translate.
    QCOMPARE(translator.translate("QObject", "Tembrisk %1"), QString()); // the title stays as written
}

// The English catalogue must load and yet hold no message, so that every lookup falls back to the
// text written in the source.
void TestStartup::englishTextsAreSources()
{
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/nalt_en.qm")));
    QVERIFY(translator.isEmpty());
    QCoreApplication::installTranslator(&translator);
    DlgImageList window(nullptr, SettingsStore::instance(), TestSupport::listingWaitMs);
    QCoreApplication::removeTranslator(&translator);
    WindowParts p(&window);
    QCOMPARE(p.button("btnStart")->text(), QStringLiteral("| <-"));
    QCOMPARE(p.cmbList->itemText(2), QStringLiteral("icon & text"));
}

void TestStartup::japaneseCatalogueCompressed()
{
    const QResource catalogue(QStringLiteral(":/nalt_ja.qm"));
    // Checked first because a missing resource also reports no compression, which would hide the
    // real cause of a failure.
    QVERIFY(catalogue.isValid());
    QCOMPARE(catalogue.compressionAlgorithm(), QResource::ZlibCompression);
}

// Streams through the .ts file and remembers the latest context name and source text; a message is
// added when its translation element is reached. This relies on the order name, source,
// translation. The context name stays in force for all messages up to the next name element.
QSet<QString> TestStartup::catalogueMessages(const QString &tsPath, bool translatedOnly)
{
    QSet<QString> messages;
    // An unreadable file yields one odd message rather than an empty set, so the caller's
    // comparison shows the path instead of passing for want of messages.
    QFile file(tsPath);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("cannot read ") + tsPath};
    QXmlStreamReader xml(&file);
    QString context, source;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("source"))
            source = xml.readElementText();
        else if (xml.name() == QLatin1String("translation")) {
            // An entry without a type attribute counts as finished. The attributes must be read
            // before readElementText(), which moves the reader on to the end tag.
            const bool finished = xml.attributes().value("type") != QLatin1String("unfinished")
                && xml.attributes().value("type") != QLatin1String("vanished");
            const QString text = xml.readElementText();
            // A finished "10%" with an empty translation is therefore in the full set but not in
            // the set of translated messages; the difference of the two sets gives the texts left
            // empty.
            if (finished && (!translatedOnly || !text.isEmpty()))
                messages.insert(context + QLatin1Char('|') + source);
        }
    }
    return messages;
}

// Extracts every translatable text of the sources and form with Qt's own tool:
// each must be in the Japanese catalogue (a typo on either side shows here).
void TestStartup::everyCodeTextTranslated()
{
    // The extraction goes to the temporary folder, so the catalogues in the source tree are not
    // touched.
    const QString extracted = dir->filePath(QStringLiteral("extracted.ts"));
    QProcess lupdate;
    // The folder names passed below are relative and are resolved against this directory.
    lupdate.setWorkingDirectory(QStringLiteral(TEMBRISK_SOURCE_DIR));
    lupdate.start(QStringLiteral(TEMBRISK_LUPDATE),
                  {QStringLiteral("-silent"), QStringLiteral("-no-obsolete"), QStringLiteral("app"),
                   QStringLiteral("imagelist"), QStringLiteral("view"), QStringLiteral("files"),
                   QStringLiteral("image"), QStringLiteral("thumbs"), QStringLiteral("-ts"), extracted});
    // Also false when the tool could not be started at all, so the exit code is read only after a
    // real run.
    QVERIFY(lupdate.waitForFinished(60000));
    QCOMPARE(lupdate.exitCode(), 0);

    QSet<QString> inCode;
    for (const QString &message : catalogueMessages(extracted, false))
        inCode.insert(message);
    // catalogueMessages skips unfinished entries; lupdate marks all of them so.
    QFile file(extracted);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QString context;
    // The same walk as in catalogueMessages(), but a message is added as soon as its source text
    // is read, whatever the state of its translation.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.isStartElement() && xml.name() == QLatin1String("source"))
            inCode.insert(context + QLatin1Char('|') + xml.readElementText());
    }
    // Two known messages show that the extraction really found texts; an empty result would
    // otherwise pass the comparison below. In the second key the first bar is the separator and
    // the other belongs to the text "| <-".
    QVERIFY(inCode.contains(QStringLiteral("DlgImageList|Prave Page")));
    QVERIFY(inCode.contains(QStringLiteral("DlgImageListBase|| <-")));

    // Finished entries with an empty translation count as present here and are judged separately
    // below. Unfinished ones do not count, so they turn up as missing.
    const QSet<QString> japanese =
        catalogueMessages(QStringLiteral(TEMBRISK_SOURCE_DIR "/resources/nalt_ja.ts"), false);
    QStringList missing;
    for (const QString &message : std::as_const(inCode))
        if (!japanese.contains(message) && message != QLatin1String("QObject|Tembrisk %1"))
            missing.append(message);
    // A set has no fixed order; sorting makes the failure message the same from run to run.
    missing.sort();
    QCOMPARE(missing, QStringList());

    // The zoom rates, the angles and the file filter read the same in every
    // language and are left empty on purpose; any other empty translation
    // would show English in the Japanese window.
    QStringList untranslated =
        (japanese - catalogueMessages(QStringLiteral(TEMBRISK_SOURCE_DIR "/resources/nalt_ja.ts"), true))
            .values();
    // Both lists are sorted so that they can be compared whole. The comparison works both ways: a
    // new empty translation fails, and so does one of the listed texts that gains a translation.
    untranslated.sort();
    QStringList intended;
    for (const char *text : {"10%", "25%", "50%", "75%", "100%", "125%", "150%", "200%", "400%",
                             "800%", "1600%", "2400%", "3200%", "6400%", "0", "90", "180", "270",
                             "All (*.*)"})
        intended.append(QStringLiteral("DlgImageList|") + QLatin1String(text));
    intended.sort();
    QCOMPARE(untranslated, intended);
}

// Naming a file still lists its whole folder, which is why the rows for b.png expect two files.
void TestStartup::commandLinePath_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("current"); // file name shown, empty for none
    QTest::addColumn<int>("files");
    QTest::addColumn<QStringList>("reported"); // arguments the window says it could not open
    QTest::newRow("folder") << QStringList{"<dir>/pics"} << "a.png" << 2 << QStringList();
    QTest::newRow("folder with slash") << QStringList{"<dir>/pics/"} << "a.png" << 2 << QStringList();
    QTest::newRow("file") << QStringList{"<dir>/pics/b.png"} << "b.png" << 2 << QStringList();
    QTest::newRow("relative") << QStringList{"pics/./b.png"} << "b.png" << 2 << QStringList();
    QTest::newRow("file URL") << QStringList{"file://<dir>/pics/b.png"} << "b.png" << 2 << QStringList();
    QTest::newRow("the first that opens counts")
        << QStringList{"<dir>/pics/b.png", "<dir>/pics"} << "b.png" << 2 << QStringList();
    QTest::newRow("missing") << QStringList{"<dir>/none"} << "" << 0 << QStringList{"<dir>/none"};
    QTest::newRow("-V is a path") << QStringList{"-V"} << "" << 0 << QStringList{"-V"};
    // The first four arguments fail and are reported in order, then b.png opens. The last argument
    // does not exist either but is not reported, which shows that the search stops at the first
    // success.
    QTest::newRow("later ones tried in turn")
        << QStringList{"<dir>/none", "", "-", "/dev/zero", "<dir>/pics/b.png", "<dir>/other"}
        << "b.png" << 2 << QStringList{"<dir>/none", "", "-", "/dev/zero"};
}

// Opens the row's arguments in a real window, then checks the current file, the listing and the
// notice about arguments that could not be opened.
void TestStartup::commandLinePath()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, current);
    QFETCH(int, files);
    QFETCH(QStringList, reported);
    TestSupport::makeImages(dir->filePath(QStringLiteral("pics")), {"a.png", "b.png"});
    arguments.replaceInStrings(QStringLiteral("<dir>"), dir->path());
    reported.replaceInStrings(QStringLiteral("<dir>"), dir->path());
    const QString before = QDir::currentPath();
    // The row with a relative path needs this. The current directory belongs to the whole process,
    // so it is put back before the first check, since a failed check returns from the function at
    // once.
    QDir::setCurrent(dir->path());
    DlgImageList window(nullptr, SettingsStore::instance(), TestSupport::listingWaitMs);
    openCommandLinePath(&window, arguments);
    QDir::setCurrent(before);
    WindowParts p(&window);
    QCOMPARE(p.currentName(), current);
    QCOMPARE(window.imageFiles().size(), files);
    // first() must not be called on an empty list. The expected path is canonical because the
    // temporary folder may be reached through a symbolic link.
    if (files)
        QCOMPARE(window.imageFiles().first(),
                 QDir(dir->path()).canonicalPath() + QStringLiteral("/pics/a.png"));
    const auto *notice = window.findChild<QLabel *>(QStringLiteral("lblNotice"));
    QVERIFY(notice);
    // Splitting an empty notice would otherwise give one empty line, and a row that reports
    // nothing would compare 1 with 0.
    const QStringList lines = notice->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), reported.size());
    for (int i = 0; i < lines.size(); ++i)
        QVERIFY2(lines.at(i).startsWith(QStringLiteral("Cannot open \"%1\": ").arg(reported.at(i))),
                 qPrintable(lines.at(i)));
    // The window is never shown, so isVisible() would be false in any case; isVisibleTo() tells
    // whether the label would appear along with the window.
    QCOMPARE(notice->isVisibleTo(&window), !reported.isEmpty());
}

// An empty reason means that the path can be opened.
void TestStartup::unopenableReasons_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "<dir>/none" << "no such file or folder";
    QTest::newRow("empty") << "" << "no path was given";
    QTest::newRow("a device") << "/dev/zero" << "not a file or folder";
    QTest::newRow("a folder") << "<dir>" << "";
    QTest::newRow("a file") << "<dir>/a.png" << "";
}

void TestStartup::unopenableReasons()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    TestSupport::makeImages(dir->path(), {"a.png"});
    QCOMPARE(unopenableReason(path.replace(QStringLiteral("<dir>"), dir->path())), reason);
    // The leading colons are needed because a test slot of the same name hides the free function.
    // A file URL is decoded, so "%20" becomes a space, while "file:name.png" stays a plain file
    // name.
    QCOMPARE(::commandLinePath(QStringLiteral("file:///tmp/a%20b.png")), QStringLiteral("/tmp/a b.png"));
    QCOMPARE(::commandLinePath(QStringLiteral("file:name.png")), QStringLiteral("file:name.png"));
}

// A settings file that is no settings file is never saved over; one that is
// read, or missing, is. Saved elsewhere, the refused one stays untouched.
void TestStartup::settingsSavePlace()
{
    using R = SettingsStore::LoadResult;
    // In the first location reading and saving share one file; in the second the first values come
    // from a different file than the one saved to.
    const SettingsLocation same{QStringLiteral("/a/tembrisk.ini"), QStringLiteral("/a/tembrisk.ini")};
    const SettingsLocation apart{QStringLiteral("/home/u/tembrisk.ini"), QStringLiteral("/a/tembrisk.ini")};
    QCOMPARE(settingsSavePath(same, R::Read), same.file);
    QCOMPARE(settingsSavePath(same, R::Missing), same.file);
    QCOMPARE(settingsSavePath(same, R::Unreadable), same.file);
    // An empty path means that nothing is saved. This happens only when the refused file is also
    // the one to be written, as the last check shows.
    QCOMPARE(settingsSavePath(same, R::TooLarge), QString());
    QCOMPARE(settingsSavePath(same, R::NotAFile), QString());
    QCOMPARE(settingsSavePath(apart, R::TooLarge), apart.file);
}

// The program itself: an oversized settings file costs nothing, is said, and
// is left as it was.
void TestStartup::oversizedSettingsFileRefused()
{
    // The file starts with a well-formed version line before it is enlarged. Output of 9.9 would
    // mean that its beginning was used; the expected 1.6.0 means that none of it was.
    const QString program = installProgram("VERSION\tS\t9.9\n");
    QVERIFY(!program.isEmpty());
    const QString settings = dir->filePath(QStringLiteral("tembrisk.ini"));
    QFile file(settings);
    QVERIFY(file.resize(1024LL * 1024 * 1024)); // sparse
    QProcess process;
    process.setProcessEnvironment(offscreen());
    QElapsedTimer timer;
    timer.start();
    process.start(program, {QStringLiteral("-v")});
    QVERIFY(process.waitForFinished(30000));
    // Far below the process timeout, so a program that reads through the whole gigabyte fails here
    // even if it does finish.
    QVERIFY(timer.elapsed() < 5000);
    QCOMPARE(process.readAllStandardOutput(), QByteArray("Version=1.6.0\n"));
    const QByteArray said = process.readAllStandardError();
    // The message must name the file in the byte encoding of the file system, and the whole error
    // output is shown if it does not.
    QVERIFY2(said.contains(QFile::encodeName(settings)) && said.contains("not read"), said.constData());
    QCOMPARE(QFileInfo(settings).size(), 1024LL * 1024 * 1024);
}

// Returns an empty string when any step fails, so callers must check the result. QFile::copy()
// does not overwrite, so a test can call this once per temporary folder.
QString TestStartup::installProgram(const QByteArray &settings)
{
    const QString program = dir->filePath(QStringLiteral("tembrisk"));
    if (!QFile::copy(QStringLiteral(TEMBRISK_BINARY), program))
        return QString();
    // Empty settings mean no file at all, not an empty file. The file is closed and flushed at the
    // end of this block, before a caller can start the program.
    if (!settings.isEmpty()) {
        QFile file(dir->filePath(QStringLiteral("tembrisk.ini")));
        if (!file.open(QIODevice::WriteOnly) || file.write(settings) != settings.size())
            return QString();
    }
    return program;
}

void TestStartup::versionSwitch_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("output");
    QTest::newRow("no settings file") << QByteArray() << QStringList{"-v"} << QByteArray("Version=1.6.0\n");
    // A version in the settings file beside the program replaces the built-in one in the output.
    QTest::newRow("VERSION from the file") << QByteArray("VERSION\tS\t9.9\n") << QStringList{"-v"}
                                           << QByteArray("Version=9.9\n");
    QTest::newRow("after a path") << QByteArray() << QStringList{"pics", "-v"}
                                  << QByteArray("Version=1.6.0\n");
    QTest::newRow("--version") << QByteArray() << QStringList{"--version"} << QByteArray("Version=1.6.0\n");
    // Repeatable junk without a random generator: byte 1 is 7919 % 251 = 138. Each run of 251
    // bytes holds every value from 0 to 250 once, so zero bytes, tabs and newlines all occur. The
    // largest product, 199999 * 7919, still fits in an int.
    QByteArray garbage(200000, '\0');
    for (int i = 0; i < garbage.size(); ++i)
        garbage[i] = char((i * 7919) % 251);
    QTest::newRow("garbage settings file") << garbage << QStringList{"-v"}
                                           << QByteArray("Version=1.6.0\n");
    QTest::newRow("--help") << QByteArray() << QStringList{"--help"} << usageText().toUtf8();
    QTest::newRow("-h after a path") << QByteArray() << QStringList{"pics", "-h"} << usageText().toUtf8();
}

// Runs an installed copy with the row's arguments and compares its standard output byte for byte.
void TestStartup::versionSwitch()
{
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, output);
    const QString program = installProgram(settings);
    QVERIFY(!program.isEmpty());
    QProcess process;
    process.setProcessEnvironment(offscreen());
    process.start(program, arguments);
    QVERIFY(process.waitForFinished(30000));
    // Comes before the exit code, which has no meaning after a crash.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(process.readAllStandardOutput(), output);
    // Asking for the version or help must not create a settings file. Rows that supply one are
    // exempt, since installProgram() has already written it.
    QVERIFY(!QFile::exists(dir->filePath(QStringLiteral("tembrisk.ini"))) || !settings.isEmpty());
}

// Only the small letter asks for the version. With "-V" the program must open its window and keep
// running without printing anything.
void TestStartup::capitalVIsAPath()
{
    const QString program = installProgram(QByteArray());
    QVERIFY(!program.isEmpty());
    QProcess process;
    process.setProcessEnvironment(offscreen());
    process.start(program, {QStringLiteral("-V")});
    // Needed before the next check, because waitForFinished() also returns false for a process
    // that never started.
    QVERIFY(process.waitForStarted());
    QVERIFY2(!process.waitForFinished(1500), "the window keeps the program running");
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
    // The window would stay open for good, and destroying a QProcess that is still running logs a
    // warning, so the process is ended and waited for.
    process.kill();
    QVERIFY(process.waitForFinished());
}

// Removes every variable that could lead to a display, so the switch has to be answered without a
// graphical application object, which could not start here.
void TestStartup::versionNeedsNoDisplay()
{
    const QString program = installProgram(QByteArray());
    QVERIFY(!program.isEmpty());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QLatin1String(name));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, {QStringLiteral("-v")});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(process.readAllStandardOutput(), QByteArray("Version=1.6.0\n"));
}

void TestStartup::settingsLocation_data()
{
    QTest::addColumn<bool>("folderWritable");
    QTest::addColumn<QString>("besideFile"); // "", "writable" or "read-only"
    QTest::addColumn<bool>("ownFile");       // one in the configuration folder
    QTest::addColumn<QString>("saved");      // "beside" or "own"
    QTest::addColumn<QString>("firstRead");
    // A file beside the program is judged by its own permissions, and the folder's count only when
    // there is no such file. A file that can be read but not written supplies the first values
    // until the user has a file in the configuration folder.
    QTest::newRow("writable folder") << true << "" << false << "beside" << "beside";
    QTest::newRow("writable file") << true << "writable" << false << "beside" << "beside";
    QTest::newRow("writable file in a read-only folder: saved in place")
        << false << "writable" << false << "beside" << "beside";
    QTest::newRow("read-only folder") << false << "" << false << "own" << "own";
    QTest::newRow("a file the user cannot write gives the first values")
        << false << "read-only" << false << "own" << "beside";
    QTest::newRow("... until the user has a file") << false << "read-only" << true << "own" << "own";
    QTest::newRow("a file the user cannot write in a writable folder")
        << true << "read-only" << false << "own" << "beside";
}

// Checked as an ordinary user: root may write anything.
void TestStartup::settingsLocation()
{
    QFETCH(bool, folderWritable);
    QFETCH(QString, besideFile);
    QFETCH(bool, ownFile);
    QFETCH(QString, saved);
    QFETCH(QString, firstRead);
    const QString program = dir->filePath(QStringLiteral("bin"));
    const QString config = dir->filePath(QStringLiteral("home/.config/tembrisk"));
    QVERIFY(QDir().mkpath(program));
    // Only the home folder is made. Unless the row asks for the user's own file, the configuration
    // folder does not exist yet.
    QVERIFY(QDir().mkpath(dir->filePath(QStringLiteral("home"))));
    // Full access for the owner, reading and entering for others. Write access for others is added
    // below where the row asks for it; the owner keeps it so that the temporary folder can be
    // deleted.
    const auto all = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
        | QFileDevice::ExeOther | QFileDevice::WriteOwner;
    if (!besideFile.isEmpty()) {
        QFile file(program + QStringLiteral("/tembrisk.ini"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadOther
                                    | (besideFile == QLatin1String("writable") ? QFileDevice::WriteOther
                                                                               : QFileDevice::Permissions())));
    }
    if (ownFile) {
        QVERIFY(QDir().mkpath(config));
        QFile file(config + QStringLiteral("/tembrisk.ini"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(QFile::setPermissions(config, all | QFileDevice::WriteOther));
    }
    // QTemporaryDir makes its folder for the owner alone, so another user could not reach anything
    // inside it without this.
    QVERIFY(QFile::setPermissions(dir->path(), all));
    QVERIFY(QFile::setPermissions(program, all | (folderWritable ? QFileDevice::WriteOther : QFileDevice::Permissions())));
    QVERIFY(QFile::setPermissions(dir->filePath(QStringLiteral("home")), all | QFileDevice::WriteOther));

    const auto place = [&](const QString &which) {
        return (which == QLatin1String("beside") ? program : config) + QStringLiteral("/tembrisk.ini");
    };
    // All conditions are joined into one result for the check. When the settings go to the
    // configuration folder, the call must also have created that folder. The leading colons again
    // reach past the test slot of the same name.
    QVERIFY(TestSupport::trueAsOrdinaryUser([&] {
        const SettingsLocation location = ::settingsLocation(program, config);
        return location.file == place(saved) && location.firstRead == place(firstRead)
            && (saved == QLatin1String("beside") || QFileInfo(config).isDir());
    }));
}

// The installed case end to end: the program in a folder its user cannot
// write finds its settings in the user's configuration folder, -v included.
void TestStartup::installedProgramUsesConfigFolder()
{
    const QString bin = dir->filePath(QStringLiteral("usr/bin"));
    const QString home = dir->filePath(QStringLiteral("home"));
    const QString config = home + QStringLiteral("/.config/tembrisk");
    QVERIFY(QDir().mkpath(bin));
    QVERIFY(QDir().mkpath(config));
    QVERIFY(QFile::copy(QStringLiteral(TEMBRISK_BINARY), bin + QStringLiteral("/tembrisk")));
    QFile settings(config + QStringLiteral("/tembrisk.ini"));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("VERSION\tS\t7.7\n");
    settings.close();
    const auto open = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::WriteOwner
        | QFileDevice::ReadOther | QFileDevice::ExeOther;
    // A process of another user needs the right to enter each folder on the way to the program, so
    // all of them are opened, not just the last.
    for (const QString &path : {dir->path(), dir->filePath(QStringLiteral("usr")), bin})
        QVERIFY(QFile::setPermissions(path, open));
    QVERIFY(QFile::setPermissions(bin + QStringLiteral("/tembrisk"), open));
    // Root hands the home folder to the user that the program will run as.
    if (::geteuid() == 0)
        QCOMPARE(::chown(QFile::encodeName(home).constData(), 65534, 65534), 0);

    QProcessEnvironment environment = offscreen();
    // Both are set because XDG_CONFIG_HOME takes precedence over HOME; an inherited value would
    // lead the program to a configuration folder outside the test.
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    QProcess process;
    process.setProcessEnvironment(environment);
    // As root this becomes setpriv with its options, then the program and "-v"; dropping the extra
    // groups keeps root's group rights from reaching the program. Otherwise takeFirst() removes
    // the program from the list, and start() takes that list by reference, so it sees only "-v".
    QStringList command{bin + QStringLiteral("/tembrisk"), QStringLiteral("-v")};
    if (::geteuid() == 0) // run as an ordinary user, as an installed program is
        command = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                              QStringLiteral("--clear-groups")} + command;
    process.start(::geteuid() == 0 ? QStringLiteral("setpriv") : command.takeFirst(), command);
    QVERIFY(process.waitForFinished(30000));
    // Only the file in the configuration folder contains this version, so the output proves where
    // the settings were read.
    QCOMPARE(process.readAllStandardOutput(), QByteArray("Version=7.7\n"));
    QVERIFY(!QFile::exists(bin + QStringLiteral("/tembrisk.ini")));
}

// Provides main() with the application object that the windows in these tests need. The include
// after it brings in the meta-object code, which a Q_OBJECT class declared in a .cpp file
// requires.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
