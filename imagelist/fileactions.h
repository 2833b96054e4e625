#pragma once

#include <QObject>

#include "files/desktoptrash.h"

#include <functional>
#include <vector>

class ImageFileList;
class QAction;
class QMenu;
class QWidget;

// Acting on the shown file: moving it to the trash and putting it back,
// renaming it (never over another file), copying it, opening its folder or
// the file itself in the desktop's programs. The actions are the window's own, so that their keys work
// wherever the focus is, and entries of its menu, which shows the keys.
// What could not be done is said with sig_notice().
class FileActions : public QObject
{
    Q_OBJECT

public:
    FileActions(QWidget *window, QMenu *menu, ImageFileList *files);

    // Enables what applies to the file shown now.
    void update();
    // Where the rows selected come from: moving to the trash takes them
    // all when more than one is selected.
    void setSelection(std::function<QStringList()> selected) { selection = std::move(selected); }

Q_SIGNALS:
    void sig_notice(const QString &text);

private:
    QAction *add(QMenu *menu, const char *text, const QKeySequence &key);
    void moveCurrentToTrash();
    void putBackFromTrash();
    void copyCurrentFile();
    void openCurrent(bool itsFolder);
    void renameCurrent();

    QWidget *window;
    ImageFileList *files;
    QAction *trash = nullptr;
    QAction *putBack = nullptr;
    QAction *copy = nullptr;
    QAction *openFolder = nullptr;
    QAction *openWith = nullptr;
    QAction *rename = nullptr;
    // Files moved to the trash, the last one last: what the put-back key
    // brings back, one per press.
    std::vector<DesktopTrash::Trashed> trashed;
    std::function<QStringList()> selection;
};
