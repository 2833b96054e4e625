/*
 * Saves the store and reports trouble in one of two ways: a warning with the reason when the save
 * failed, or a notice naming the keys whose new values the file's encoding cannot hold when it
 * succeeded without them.
 */
#include "imagelist/settingsfile.h"

#include "settings/settingsstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>

#include <cstdio>

void writeSettingsFile(QWidget *window, const SettingsStore &store, const QString &path)
{
    if (path.isEmpty())
        return;
    QString reason;
    QStringList unsaved;
    const bool saved = store.save(path, &reason, &unsaved);
    const QString file = QDir::toNativeSeparators(path);
    if (!saved) {
        // Written before the message box, which holds this function until the user closes it.
        std::fprintf(stderr, "tembrisk: the settings could not be saved to %s: %s\n", qPrintable(file),
                     qPrintable(reason));
        // Both values go into one arg() call, so a %2 within the path is not taken for the
        // reason's place.
        QMessageBox::warning(window, QCoreApplication::translate("DlgImageList", "Settings not saved"),
                             QCoreApplication::translate("DlgImageList", "The settings could not be saved to %1:\n%2")
                                 .arg(file, reason));
    } else if (!unsaved.isEmpty()) {
        const QString keys = unsaved.join(QStringLiteral(", "));
        std::fprintf(stderr, "tembrisk: %s is in CP932, which cannot hold the new values of %s; they keep the "
                             "values the file had\n",
                     qPrintable(file), qPrintable(keys));
        QMessageBox::information(
            window, QCoreApplication::translate("DlgImageList", "Settings not saved"),
            QCoreApplication::translate("DlgImageList",
                                        "%1 is written in CP932, which cannot hold the new values of %2. "
                                        "They keep the values the file had.")
                .arg(file, keys));
    }
}
