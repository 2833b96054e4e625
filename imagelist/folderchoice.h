#pragma once

#include "files/filetransfer.h"

#include <QDialog>
#include <QStringList>

class QListWidget;
class QRadioButton;

// Asks where files go: the folders used last are offered first, any other
// through the desktop's folder dialog ("Other Folder..."); and, once for the
// whole action, what becomes of a file whose name is taken there.
class FolderChoice : public QDialog
{
    Q_OBJECT

public:
    FolderChoice(const QString &title, const QStringList &recentFolders, QWidget *parent);

    // The folder chosen; empty when none is.
    QString folder() const;
    FileTransfer::Clash clash() const;

private:
    void addFolder(const QString &folder);

    QListWidget *folders = nullptr;
    QRadioButton *numbered = nullptr;
};
