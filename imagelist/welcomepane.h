#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;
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
// away. Its texts follow a change of language.
class WelcomePane : public QWidget
{
    Q_OBJECT

public:
    static constexpr int recentShown = 10;

    explicit WelcomePane(QWidget *parent = nullptr);

    // The latest first; at most recentShown are shown.
    void setRecentFolders(const QStringList &folders);
    // The open buttons, shown where the menu offers opening too (hidden
    // until then).
    void setOpenButtonsVisible(bool visible);

Q_SIGNALS:
    void sig_openFolderAsked();
    void sig_openFileAsked();
    void sig_folderChosen(const QString &folder);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QLabel *hint = nullptr;
    QPushButton *openFolder = nullptr;
    QPushButton *openFile = nullptr;
    QLabel *recentTitle = nullptr;
    QVBoxLayout *recentLayout = nullptr;
    QList<QPushButton *> recentButtons;
};
