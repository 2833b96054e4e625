#include "imagelist/pinnedfolders.h"

#include "imagelist/translatedentry.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

PinnedFolders::PinnedFolders(QWidget *owner, QMenu *menu, Act acting)
    : QObject(owner)
    , window(owner)
    , pinned(mostPinned)
    , act(std::move(acting))
{
    submenu = translatedTitle(menu->addMenu(QString()), QT_TRANSLATE_NOOP("DlgImageList", "Pinned Folders"));
    for (int i = 0; i < mostPinned; ++i) {
        const auto key = Qt::Key(Qt::Key_1 + i);
        auto *move = new QAction(window);
        move->setShortcut(QKeySequence(Qt::CTRL | key));
        connect(move, &QAction::triggered, this, [this, i] { act(pinned.at(i), FileTransfer::Kind::Move); });
        auto *copy = new QAction(window);
        copy->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | key));
        connect(copy, &QAction::triggered, this, [this, i] { act(pinned.at(i), FileTransfer::Kind::Copy); });
        for (QAction *action : {move, copy}) {
            action->setAutoRepeat(false);
            window->addAction(action);
        }
        submenu->addAction(move);
        moves.append(move);
        copies.append(copy);
    }
    submenu->addSeparator();
    setUp = translatedEntry(submenu->addAction(QString(), this, &PinnedFolders::edit),
                            QT_TRANSLATE_NOOP("DlgImageList", "Pinned Folders..."));
    updateEntries();
}

void PinnedFolders::setFolders(const QStringList &folders)
{
    for (int i = 0; i < mostPinned; ++i)
        pinned[i] = folders.value(i).trimmed();
    updateEntries();
}

void PinnedFolders::setEnabled(bool enabled)
{
    for (int i = 0; i < mostPinned; ++i) {
        moves.at(i)->setEnabled(enabled && !pinned.at(i).isEmpty());
        copies.at(i)->setEnabled(enabled && !pinned.at(i).isEmpty());
    }
}

// Each pinned folder's entry names it and shows its key; unpinned numbers
// have none.
void PinnedFolders::updateEntries()
{
    for (int i = 0; i < mostPinned; ++i) {
        moves.at(i)->setText(QStringLiteral("&%1  %2").arg(i + 1).arg(QDir::toNativeSeparators(pinned.at(i))));
        moves.at(i)->setVisible(!pinned.at(i).isEmpty());
        moves.at(i)->setEnabled(!pinned.at(i).isEmpty());
        copies.at(i)->setEnabled(!pinned.at(i).isEmpty());
    }
}

void PinnedFolders::edit()
{
    QDialog dialog(window);
    dialog.setWindowTitle(QCoreApplication::translate("DlgImageList", "Pinned Folders"));
    auto *form = new QFormLayout(&dialog);
    QList<QLineEdit *> edits;
    for (int i = 0; i < mostPinned; ++i) {
        auto *edit = new QLineEdit(pinned.at(i), &dialog);
        edit->setObjectName(QStringLiteral("pinned%1").arg(i + 1));
        auto *browse = new QPushButton(QCoreApplication::translate("DlgImageList", "Choose..."), &dialog);
        connect(browse, &QPushButton::clicked, &dialog, [&dialog, edit] {
            const QString chosen = QFileDialog::getExistingDirectory(&dialog, QString(),
                                                                     edit->text().isEmpty() ? QDir::homePath() : edit->text());
            if (!chosen.isEmpty())
                edit->setText(chosen);
        });
        auto *row = new QHBoxLayout;
        row->addWidget(edit, 1);
        row->addWidget(browse);
        form->addRow(QStringLiteral("Ctrl+%1").arg(i + 1), row);
        edits.append(edit);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    dialog.resize(560, dialog.sizeHint().height());
    if (dialog.exec() != QDialog::Accepted)
        return;
    QStringList folders;
    for (QLineEdit *edit : std::as_const(edits))
        folders.append(edit->text());
    setFolders(folders);
}
