#pragma once

#include <QObject>

class ChoiceTable;
class FileActions;
class ImageFileList;
class PageTurner;
class PictureView;
class QAction;
class QMenu;
class QPoint;
class QWidget;
class Slideshow;

// The window's context menu: opening (in a stand-alone window only), the
// strip's switch, the strip's choices again (made by the choice table, which
// keeps them in step with the combos), paging and sorting, the slideshow,
// the view's wheel rate and acting on the shown file. It opens on a right
// click outside the view, the Menu key or Shift+F10.
class WindowMenu : public QObject
{
    Q_OBJECT

public:
    struct Parts
    {
        ChoiceTable &choices;
        ImageFileList &files;
        PageTurner &pages;
        PictureView &view;
        Slideshow &slideshow;
    };

    WindowMenu(QWidget *window, const Parts &parts);

    void popup(const QPoint &globalPos);
    // As the Menu key and Shift+F10 open it: see focusPos().
    void popupAtFocus();
    // An entry of the window's own, at the end.
    void addEntry(QAction *action);
    // The open dialogs; a choice is said by sig_openChosen.
    void openDir();
    void openFile();
    void setOpenEntriesVisible(bool visible);
    bool stripShown() const;
    void setStripShown(bool shown);
    FileActions &fileActions() const { return *actions; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    // A folder, or a file with its folder, chosen in an open dialog.
    void sig_openChosen(const QString &dir, const QString &file);
    void sig_stripToggled();
    // "ja" or "en", chosen in the Language submenu.
    void sig_languageChosen(const QString &code);

private:
    void addFileMenu(PageTurner &pages);
    void addZoomEntries(QMenu *zoomMenu);
    void addLanguageMenu();
    QString startFolder() const;
    QPoint focusPos() const;
    void askWheelSensitivity();

    QWidget *window;
    ImageFileList &files;
    PictureView &view;
    QMenu *menu = nullptr;
    QAction *openDirEntry = nullptr;
    QAction *openFileEntry = nullptr;
    QAction *stripEntry = nullptr;
    FileActions *actions = nullptr;
};
