/*
 * Shows how to start while nothing is open, and keeps the list of recent folders. The settings
 * hold the lasting copy: noteOpened() and choose() read it from there, change it and pass it to
 * setRecentFolders(), which writes it back and rebuilds the buttons. A click on a folder ends in
 * choose(), which either announces the folder or drops it from the list. Opening is left to
 * whoever listens to the signals.
 */
#include "imagelist/welcomepane.h"

#include "settings/settingsstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

QStringList withRecentFolder(QStringList folders, const QString &folder, int most)
{
    // Removed first, so that a folder opened again moves up instead of appearing twice: with at
    // most 3, a b c and b give b a c, while a b c and d give d a b. Folders are compared as plain
    // text.
    folders.removeAll(folder);
    folders.prepend(folder);
    return folders.mid(0, most);
}

QStringList recentFoldersSetting(const QStringList &folders)
{
    QStringList items;
    for (const QString &folder : folders)
        items.append(QString::fromLatin1(QUrl::fromLocalFile(folder).toEncoded()));
    return items;
}

QStringList recentFoldersFromSetting(const QStringList &items)
{
    QStringList folders;
    for (const QString &item : items) {
        const QUrl url = QUrl::fromEncoded(item.toUtf8(), QUrl::StrictMode);
        // A plain path has no file scheme, and a malformed URL is invalid in strict mode; both are
        // taken as they stand.
        const QString folder = url.isLocalFile() ? url.toLocalFile() : item;
        // Of duplicates the first is kept, which is the one opened later.
        if (!folder.isEmpty() && !folders.contains(folder))
            folders.append(folder);
    }
    return folders;
}

WelcomePane::WelcomePane(SettingsStore &settings, QWidget *parent)
    : QWidget(parent)
    , store(settings)
{
    auto *outer = new QVBoxLayout(this);
    // One part of the spare height above and two below set the column somewhat higher than the
    // middle.
    outer->addStretch(1);
    auto *column = new QVBoxLayout;
    column->setSpacing(12);
    hint = new QLabel(this);
    hint->setObjectName(QStringLiteral("lblWelcome"));
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    QFont larger = hint->font();
    larger.setPointSizeF(larger.pointSizeF() * 1.3);
    hint->setFont(larger);
    column->addWidget(hint);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    openFolder = new QPushButton(this);
    openFolder->setObjectName(QStringLiteral("btnOpenFolder"));
    openFile = new QPushButton(this);
    openFile->setObjectName(QStringLiteral("btnOpenFile"));
    buttons->addWidget(openFolder);
    buttons->addWidget(openFile);
    buttons->addStretch(1);
    column->addLayout(buttons);
    connect(openFolder, &QPushButton::clicked, this, &WelcomePane::sig_openFolderAsked);
    connect(openFile, &QPushButton::clicked, this, &WelcomePane::sig_openFileAsked);

    recentTitle = new QLabel(this);
    recentTitle->setAlignment(Qt::AlignCenter);
    column->addSpacing(12);
    column->addWidget(recentTitle);
    recentLayout = new QVBoxLayout;
    recentLayout->setSpacing(0);
    column->addLayout(recentLayout);

    auto *centred = new QHBoxLayout;
    centred->addStretch(1);
    centred->addLayout(column, 4);
    centred->addStretch(1);
    outer->addLayout(centred);
    outer->addStretch(2);
    // Both calls need the widgets made above: the first gives them their texts, the second hides
    // the title while there are no folders.
    retranslate();
    showFolders({});
    setOpenButtonsVisible(false);
}

void WelcomePane::loadRecentFolders()
{
    showFolders(recentFoldersFromSetting(store.value(RECENT_FILE_LIST).toStringList()));
}

void WelcomePane::noteOpened(const QString &folder)
{
    // Read from the settings and not from the buttons, so it also works before loadRecentFolders()
    // was called.
    setRecentFolders(withRecentFolder(recentFoldersFromSetting(store.value(RECENT_FILE_LIST).toStringList()), folder,
                                      recentShown));
}

void WelcomePane::setRecentFolders(const QStringList &folders)
{
    store.setStringList(RECENT_FILE_LIST, recentFoldersSetting(folders));
    showFolders(folders);
}

void WelcomePane::choose(const QString &folder)
{
    // Checked at the click, since the folder may have gone after its button was made.
    if (QFileInfo(folder).isDir()) {
        Q_EMIT sig_folderChosen(folder);
        return;
    }
    Q_EMIT sig_notice(QCoreApplication::translate("DlgImageList", "%1 could not be opened").arg(QDir::toNativeSeparators(folder)));
    QStringList left = recentFoldersFromSetting(store.value(RECENT_FILE_LIST).toStringList());
    left.removeAll(folder);
    // Writes the shorter list and rebuilds the buttons, the clicked one included, while its click
    // is still being handled.
    setRecentFolders(left);
}

// Each folder a flat button, its path cut in the middle so that its last
// folders show; the tool tip gives it whole.
void WelcomePane::showFolders(const QStringList &folders)
{
    // Later: the button clicked may be the one whose click is being handled.
    for (QPushButton *button : std::as_const(recentButtons)) {
        // Hidden at once, because deletion waits for the event loop and the old buttons would
        // otherwise show beside the new ones until then.
        button->hide();
        button->deleteLater();
    }
    recentButtons.clear();
    for (const QString &folder : folders.mid(0, recentShown)) {
        auto *button = new QPushButton(this);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        const QString shown = QDir::toNativeSeparators(folder);
        // Cut to 480 pixels in the button's own font.
        button->setText(button->fontMetrics().elidedText(shown, Qt::ElideMiddle, 480));
        button->setToolTip(shown);
        recentLayout->addWidget(button);
        // A child added to a parent that is already on screen stays hidden until it is shown
        // explicitly.
        button->setVisible(true);
        recentButtons.append(button);
        // The folder is captured by value, as the list it comes from ends with this call, and is
        // the real path, not the cut text of the button.
        connect(button, &QPushButton::clicked, this, [this, folder] { choose(folder); });
    }
    recentTitle->setVisible(!recentButtons.isEmpty());
}

void WelcomePane::setOpenButtonsVisible(bool visible)
{
    openFolder->setVisible(visible);
    openFile->setVisible(visible);
}

void WelcomePane::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void WelcomePane::retranslate()
{
    // The folder buttons show paths, which have no translation, and are left alone.
    hint->setText(QCoreApplication::translate("DlgImageList", "Open a folder or drop pictures here"));
    openFolder->setText(QCoreApplication::translate("DlgImageList", "Open Folder…"));
    openFile->setText(QCoreApplication::translate("DlgImageList", "Open File…"));
    recentTitle->setText(QCoreApplication::translate("DlgImageList", "Recent folders"));
}
