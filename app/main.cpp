/*
 * Starts the program from settings to event loop. The settings are loaded first, because the
 * version answer, the language and the font come out of them. The help and version options then
 * print and return before a window exists. Otherwise translations, image reading and the font are
 * set up before the window is built, the paths from the command line are opened in it, and it is
 * shown.
 */
#include "app/startup.h"
#include "imagelist/dlgimagelist.h"
#include "image/imageloader.h"
#include "settings/settingsstore.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <QTextStream>
#include <QTranslator>

#include <cstdio>

namespace {

bool asksForHelp(const QStringList &arguments)
{
    return arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"));
}

bool asksForVersion(const QStringList &arguments)
{
    return arguments.contains(QStringLiteral("-v")) || arguments.contains(QStringLiteral("--version"));
}

// -v, --version and --help show no window, so they must not need a display: without a
// platform of the user's choosing they run on the offscreen one (over SSH, in
// scripts).
void answerWithoutDisplay(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const bool answered = qstrcmp(argv[i], "-v") == 0 || qstrcmp(argv[i], "--version") == 0
            || qstrcmp(argv[i], "-h") == 0 || qstrcmp(argv[i], "--help") == 0;
        if (answered && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // Qt picks its platform plugin while QApplication is constructed, so the variable has to be
    // set before that.
    answerWithoutDisplay(argc, argv);
    QApplication app(argc, argv);
    // The name has to be set before AppConfigLocation is asked for below, since Qt builds that
    // folder's path from it.
    QCoreApplication::setApplicationName(QStringLiteral("tembrisk"));
    QCoreApplication::setApplicationVersion(QLatin1String(programVersion));
    QStringList arguments = QCoreApplication::arguments();
    // Drops the program's own path, which would otherwise be opened as the first PATH.
    arguments.removeFirst();

    SettingsStore &store = SettingsStore::instance();
    store.setString(BIN_DIR, QCoreApplication::applicationDirPath());
    const SettingsLocation settings = settingsLocation(
        QCoreApplication::applicationDirPath(),
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
    const SettingsStore::LoadResult loaded = store.load(settings.firstRead);
    const QString settingsMessage = SettingsStore::loadMessage(loaded, settings.firstRead);
    if (!settingsMessage.isEmpty())
        std::fprintf(stderr, "tembrisk: %s\n", qPrintable(settingsMessage));

    // Help wins when both options are given.
    if (asksForHelp(arguments)) {
        QTextStream(stdout) << usageText();
        return 0;
    }
    if (asksForVersion(arguments)) {
        QTextStream out(stdout);
        out << "Version=" << store.getString(VERSION).toLatin1() << Qt::endl;
        return 0;
    }

    const QString programCatalogue =
        programCataloguePath(store.getString(LANG), QLocale::system().language());
    // The application owns the translator, which must outlive every lookup. Without a Qt catalogue
    // for the locale, load() fails and nothing is installed.
    auto *qtTranslator = new QTranslator(&app);
    if (qtTranslator->load(QStringLiteral("qt_") + QLocale::system().name(),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtTranslator);
    installProgramCatalogue(programCatalogue);

    configureImageReading();
    QApplication::setFont(storedFont(store));

    DlgImageList window;
    window.setWindowTitle(QCoreApplication::translate("QObject", "Tembrisk %1")
                              .arg(QLatin1String(programVersion)));
    // An empty save path means that the settings are saved nowhere.
    window.setStandalone(true, settingsSavePath(settings, loaded));
    openCommandLinePath(&window, arguments);
    if (!settingsMessage.isEmpty())
        window.addNotice(settingsMessage);
    window.show();
    return app.exec();
}
