/*
 * Builds the dialog that picks a target folder and a rule for taken names. Each list row carries
 * its folder's path as item data, and folder() reads it back from the current row. The OK button
 * follows the current row, so the dialog cannot be accepted with that button while no folder is
 * chosen.
 */
#include "imagelist/folderchoice.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

FolderChoice::FolderChoice(const QString &title, const QStringList &recentFolders, QWidget *parent)
    : QDialog(parent)
    , folders(new QListWidget(this))
    , numbered(new QRadioButton(tr("Add a number to the new file's name"), this))
{
    setWindowTitle(title);
    folders->setObjectName(QStringLiteral("folderList"));
    numbered->setObjectName(QStringLiteral("numberTaken"));
    auto *skip = new QRadioButton(tr("Skip the file"), this);
    skip->setObjectName(QStringLiteral("skipTaken"));
    numbered->setChecked(true);
    for (const QString &folder : recentFolders)
        addFolder(folder);
    // With no recent folders this selects nothing: folder() is then empty and OK stays disabled.
    folders->setCurrentRow(0);

    auto *other = new QPushButton(tr("Other Folder..."), this);
    connect(other, &QPushButton::clicked, this, [this] {
        const QString start = folder().isEmpty() ? QDir::homePath() : folder();
        const QString chosen = QFileDialog::getExistingDirectory(this, windowTitle(), start);
        if (chosen.isEmpty())
            return;
        addFolder(chosen);
        // addFolder() appends, so the last row is the new one; selecting it also enables OK
        // through currentRowChanged.
        folders->setCurrentRow(folders->count() - 1);
    });
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    const auto updateOk = [this, buttons] { buttons->button(QDialogButtonBox::Ok)->setEnabled(!folder().isEmpty()); };
    connect(folders, &QListWidget::currentRowChanged, this, updateOk);
    connect(folders, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    // The first row was selected before the signal was connected, so the button's state is set
    // once by hand.
    updateOk();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Folder:"), this));
    layout->addWidget(folders);
    layout->addWidget(other, 0, Qt::AlignLeft);
    layout->addWidget(new QLabel(tr("Where a file of the same name is there already:"), this));
    layout->addWidget(numbered);
    layout->addWidget(skip);
    layout->addWidget(buttons);
    resize(520, 360);
}

void FolderChoice::addFolder(const QString &folder)
{
    auto *item = new QListWidgetItem(QDir::toNativeSeparators(folder), folders);
    // The text shows native separators; the path as given is kept apart for folder() to return.
    item->setData(Qt::UserRole, folder);
    item->setToolTip(QDir::toNativeSeparators(folder));
}

QString FolderChoice::folder() const
{
    const QListWidgetItem *item = folders->currentItem();
    return item ? item->data(Qt::UserRole).toString() : QString();
}

FileTransfer::Clash FolderChoice::clash() const
{
    // The two radio buttons share a parent and so exclude each other: when this one is off, the
    // skip button is on.
    return numbered->isChecked() ? FileTransfer::Clash::Number : FileTransfer::Clash::Skip;
}
