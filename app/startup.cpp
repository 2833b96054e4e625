/*
 * Decides where the settings live and turns command-line arguments into something the window can
 * open. The settings half yields a pair of paths, one to save to and one to read first, which
 * differ on a user's first start with a read-only install. The argument half runs each argument
 * through URL decoding, a check that gives a reason for refusal, and path cleaning, until the
 * window accepts one.
 */
#include "app/startup.h"

#include "imagelist/dlgimagelist.h"
#include "files/imagefiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cstdio>

SettingsLocation settingsLocation(const QString &applicationDir, const QString &configDir)
{
    const QString fileName = QStringLiteral("/tembrisk.ini");
    const QString beside = applicationDir + fileName;
    const QFileInfo besideInfo(beside);
    // An existing entry has to be a writable regular file, so a folder of that name sends the
    // settings to the user's own folder.
    const bool besideSavable = besideInfo.exists() ? besideInfo.isFile() && besideInfo.isWritable()
                                                   : QFileInfo(applicationDir).isWritable();
    if (besideSavable)
        return {beside, beside};
    QDir().mkpath(configDir);
    const QString own = configDir + fileName;
    // With a read-only file beside the program, the first start reads that one and saves to the
    // user's own; once the own file exists, later starts read it instead.
    return {own, !QFile::exists(own) && besideInfo.isFile() ? beside : own};
}

QString settingsSavePath(const SettingsLocation &location, SettingsStore::LoadResult loaded)
{
    // The load result describes the file that was read, so it can forbid saving only when that is
    // also the file to be saved.
    if (location.file == location.firstRead && !SettingsStore::mayOverwrite(loaded))
        return QString();
    return location.file;
}

QString absoluteCleanPath(const QString &path)
{
    // With /data as the current folder, "pics/../new/" becomes "/data/new".
    return QDir(QDir::cleanPath(path)).absolutePath();
}

QString usageText()
{
    return QStringLiteral(
        "Usage: tembrisk [PATH...]\n"
        "Lists the pictures of a folder tree and shows them. Opens the first PATH that\n"
        "is a folder, or a file (its folder, with it shown); a file:// URL counts as\n"
        "its path.\n"
        "\n"
        "  -v, --version  print the settings version and exit\n"
        "  -h, --help     print this help and exit\n");
}

QString commandLinePath(const QString &argument)
{
    if (argument.startsWith(QLatin1String("file://"), Qt::CaseInsensitive)) {
        const QUrl url(argument);
        if (url.isLocalFile())
            return url.toLocalFile();
    }
    return argument;
}

QString unopenableReason(const QString &path)
{
    if (path.isEmpty())
        return QCoreApplication::translate("Startup", "no path was given");
    const QFileInfo info(path);
    if (!info.exists())
        return QCoreApplication::translate("Startup", "no such file or folder");
    if (!info.isDir() && !info.isFile())
        return QCoreApplication::translate("Startup", "not a file or folder");
    // Listing a folder needs the read permission, and reaching the files in it the execute
    // permission.
    if (info.isDir() && !(info.isReadable() && info.isExecutable()))
        return QCoreApplication::translate("Startup", "permission denied");
    return QString();
}

void openCommandLinePath(DlgImageList *window, const QStringList &arguments)
{
    QStringList failures;
    // Arguments after the first that opens are not looked at. An unknown option such as "-x" is
    // taken as a path too, and reported if no such file exists.
    for (const QString &argument : arguments) {
        const QString path = commandLinePath(argument);
        const QString reason = unopenableReason(path);
        if (reason.isEmpty() && window->openPath(absoluteCleanPath(path)))
            break;
        failures.append(QCoreApplication::translate("Startup", "Cannot open \"%1\": %2")
                            .arg(QDir::toNativeSeparators(argument), reason));
    }
    for (const QString &failure : std::as_const(failures)) {
        std::fprintf(stderr, "tembrisk: %s\n", qPrintable(failure));
        window->addNotice(failure);
    }
}
