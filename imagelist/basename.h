#pragma once

#include <QLineEdit>

// Selects the name in `edit` without its suffix, ready to be typed over.
inline void selectBaseName(QLineEdit *edit)
{
    const qsizetype dot = edit->text().lastIndexOf(QLatin1Char('.'));
    edit->setSelection(0, int(dot > 0 ? dot : edit->text().size()));
}
