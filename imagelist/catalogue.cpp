/*
 * Picks a translation catalogue and keeps one installed on the application. The path chosen from
 * the setting and system language goes to the install, which tags the translator with its language
 * code. No pointer is kept here: the installed translator is found again by its object name, so
 * the application must exist before any install or lookup.
 */
#include "imagelist/catalogue.h"

#include <QCoreApplication>
#include <QFile>
#include <QTranslator>

namespace {

// The installed catalogue is the application's child of this name, which
// holds its language code; the application deletes it at the end.
constexpr char catalogueName[] = "tembriskProgramCatalogue";
constexpr char languageProperty[] = "tembriskLanguage";

QString cataloguePath(const QString &code)
{
    return QStringLiteral(":/nalt_%1.qm").arg(code);
}

QTranslator *installedCatalogue()
{
    return QCoreApplication::instance()->findChild<QTranslator *>(QLatin1String(catalogueName),
                                                                  Qt::FindDirectChildrenOnly);
}

} // namespace

QString programCataloguePath(const QString &langSetting, QLocale::Language systemLanguage)
{
    if (!langSetting.isEmpty()) {
        // A setting of "JA" looks for ":/nalt_ja.qm"; the fallback below is returned without
        // checking that it exists.
        const QString path = cataloguePath(langSetting.toLower());
        if (QFile::exists(path))
            return path;
    }
    return cataloguePath(systemLanguage == QLocale::Japanese ? QStringLiteral("ja") : QStringLiteral("en"));
}

bool installProgramCatalogue(const QString &path)
{
    auto *catalogue = new QTranslator(QCoreApplication::instance());
    if (!catalogue->load(path)) {
        delete catalogue;
        return false;
    }
    // The code is the file's: ":/nalt_ja.qm" gives "ja".
    const QString code = path.section(QLatin1Char('_'), -1).section(QLatin1Char('.'), 0, 0);
    catalogue->setProperty(languageProperty, code);
    // Look up the old translator before the new one gets its name: both are children of the
    // application, and the search goes by name.
    if (QTranslator *before = installedCatalogue()) {
        QCoreApplication::removeTranslator(before);
        delete before;
    }
    catalogue->setObjectName(QLatin1String(catalogueName));
    QCoreApplication::installTranslator(catalogue);
    return true;
}

QString installedLanguage()
{
    const QTranslator *catalogue = installedCatalogue();
    return catalogue ? catalogue->property(languageProperty).toString() : QString();
}
