#pragma once

#include "files/filetransfer.h"

#include <QObject>
#include <QStringList>

#include <functional>

class QAction;
class QMenu;
class QWidget;

// Up to nine folders that files are moved to by a key: Ctrl+1 ... Ctrl+9
// move the files chosen to folder 1 ... 9, Ctrl+Shift+1 ... 9 copy them there
// (a taken name numbered). The context menu lists them under "Pinned
// Folders", with "Pinned Folders..." to set them in a small dialog. They
// last as long as the window.
class PinnedFolders : public QObject
{
    Q_OBJECT

public:
    static constexpr int mostPinned = 9;

    using Act = std::function<void(const QString &folder, FileTransfer::Kind kind)>;
    PinnedFolders(QWidget *window, QMenu *menu, Act act);

    const QStringList &folders() const { return pinned; }
    void setFolders(const QStringList &folders);
    // The keys and entries act while this holds.
    void setEnabled(bool enabled);

private:
    void edit();
    void updateEntries();

    QWidget *window;
    QMenu *submenu = nullptr;
    QStringList pinned; // mostPinned entries, empty where none is pinned
    QList<QAction *> moves;
    QList<QAction *> copies;
    QAction *setUp = nullptr;
    Act act;
};
