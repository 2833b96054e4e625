#include "app/startup.h"

#include "imagelist/dlgimagelist.h"
#include "imagelist/imagefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString cataloguePath(const QString &code)
{
    return QStringLiteral(":/nalt_%1.qm").arg(code);
}

} // namespace

QString programCataloguePath(const QString &langSetting, QLocale::Language systemLanguage)
{
    if (!langSetting.isEmpty()) {
        const QString path = cataloguePath(langSetting.toLower());
        if (QFile::exists(path))
            return path;
    }
    return cataloguePath(systemLanguage == QLocale::Japanese ? QStringLiteral("ja")
                                                             : QStringLiteral("en"));
}

SettingsLocation settingsLocation(const QString &applicationDir, const QString &configDir)
{
    const QString fileName = QStringLiteral("/tembrisk.ini");
    const QString beside = applicationDir + fileName;
    const QFileInfo besideInfo(beside);
    const bool besideSavable = besideInfo.exists() ? besideInfo.isFile() && besideInfo.isWritable()
                                                   : QFileInfo(applicationDir).isWritable();
    if (besideSavable)
        return {beside, beside};
    QDir().mkpath(configDir);
    const QString own = configDir + fileName;
    return {own, !QFile::exists(own) && besideInfo.isFile() ? beside : own};
}

QString absoluteCleanPath(const QString &path)
{
    return QDir(QDir::cleanPath(path)).absolutePath();
}

void openCommandLinePath(DlgImageList *window, const QStringList &arguments)
{
    if (arguments.isEmpty() || arguments.first().isEmpty())
        return;
    window->openPath(absoluteCleanPath(arguments.first()));
}
