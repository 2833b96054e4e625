#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;
class SettingsStore;
class QPushButton;
class QVBoxLayout;

// `folders` with `folder` first, once, and no more than `most` in all: the
// folders opened last, the latest first.
QStringList withRecentFolder(QStringList folders, const QString &folder, int most);

// The folders as a text list of the settings file, whose items end at any
// white space: each a file URL, percent-encoded. Read back, an item that is
// no file URL is taken as a path, and empty ones are left out.
QStringList recentFoldersSetting(const QStringList &folders);
QStringList recentFoldersFromSetting(const QStringList &items);

// What the view area shows while nothing is open: how to start, buttons
// that open a folder or a file, and the folders opened last, each a click
// away, kept in the settings (RECENT_FILE_LIST). Its texts follow a change
// of language.
class WelcomePane : public QWidget
{
    Q_OBJECT

public:
    static constexpr int recentShown = 10;

    WelcomePane(SettingsStore &store, QWidget *parent = nullptr);

    // The folders as the settings hold them now.
    void loadRecentFolders();
    // `folder` was opened: it goes first.
    void noteOpened(const QString &folder);
    // The open buttons, shown where the menu offers opening too (hidden
    // until then).
    void setOpenButtonsVisible(bool visible);

Q_SIGNALS:
    void sig_openFolderAsked();
    void sig_openFileAsked();
    // A folder of the list, still there; one gone since leaves the list
    // and is said with sig_notice.
    void sig_folderChosen(const QString &folder);
    void sig_notice(const QString &text);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    // The latest first; at most recentShown are shown and kept.
    void setRecentFolders(const QStringList &folders);
    void choose(const QString &folder);
    void showFolders(const QStringList &folders);

    SettingsStore &store;

    QLabel *hint = nullptr;
    QPushButton *openFolder = nullptr;
    QPushButton *openFile = nullptr;
    QLabel *recentTitle = nullptr;
    QVBoxLayout *recentLayout = nullptr;
    QList<QPushButton *> recentButtons;
};
