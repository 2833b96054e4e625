/*
 * Sets the texts of menu actions from the catalogue and can set them again later.
 * translatedEntry() leaves the untranslated source on the action itself as a dynamic property, and
 * retranslateEntries() finds it there, so no list of entries has to be kept in step with the
 * menus.
 */
#include "imagelist/translatedentry.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QVariant>

namespace {

constexpr char textProperty[] = "tembriskSourceText";
constexpr char tipProperty[] = "tembriskSourceTip";

QString translated(const QByteArray &source)
{
    return QCoreApplication::translate("DlgImageList", source.constData());
}

} // namespace

QAction *translatedEntry(QAction *action, const char *text, const char *statusTip)
{
    action->setProperty(textProperty, QByteArray(text));
    action->setText(translated(text));
    if (statusTip) {
        action->setProperty(tipProperty, QByteArray(statusTip));
        action->setStatusTip(translated(statusTip));
    }
    return action;
}

QMenu *translatedTitle(QMenu *menu, const char *title)
{
    translatedEntry(menu->menuAction(), title);
    return menu;
}

void retranslateEntries(const QObject *root)
{
    for (QAction *action : root->findChildren<QAction *>()) {
        const QVariant text = action->property(textProperty);
        // Actions without the property were not made here and keep their text; likewise an entry
        // made without a status tip keeps its tip.
        if (text.isValid())
            action->setText(translated(text.toByteArray()));
        const QVariant tip = action->property(tipProperty);
        if (tip.isValid())
            action->setStatusTip(translated(tip.toByteArray()));
    }
}
