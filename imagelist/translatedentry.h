#pragma once

class QAction;
class QMenu;
class QObject;

// Menu entries whose texts come from the program's catalogue (context
// "DlgImageList") and follow a change of language: an entry keeps the
// source of its text and status tip, and retranslateEntries() sets both
// again from the catalogue installed now. A submenu's title is the text of
// its menu action.
QAction *translatedEntry(QAction *action, const char *text, const char *statusTip = nullptr);
QMenu *translatedTitle(QMenu *menu, const char *title);

// Every entry below `root` made by the two above.
void retranslateEntries(const QObject *root);
