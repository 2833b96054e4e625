#pragma once

#include <QMargins>
#include <QObject>

class Comparison;
class InfoPanel;
class PictureView;
class QLayout;
class SettingsStore;
class Slideshow;
class WindowMenu;

// Full screen (F11) shows the picture alone: no strip, list, status line,
// info panel or margin, and the picture on black, as during a slideshow.
// What was shown comes back when it is left. It follows the window's state,
// however it changed, and keeps the geometry the window had before it for
// the next start.
class FullScreen : public QObject
{
    Q_OBJECT

public:
    struct Parts {
        QWidget &window;
        QLayout &layout; // the window's, whose margins go
        QWidget &list;
        QWidget &strip;
        QWidget &statusLine;
        InfoPanel &infoPanel;
        PictureView &view;
        Comparison &comparison;
        const Slideshow &slideshow;
        const WindowMenu &menu;
        SettingsStore &store;
    };
    explicit FullScreen(const Parts &parts);

    void toggle();
    // The strip and the status line show together, as the menu's "View
    // Button Frame" entry says, outside full screen.
    void showStripAndStatus();
    // On black in full screen and while a slideshow runs.
    void updateBackground();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showPictureAlone(bool alone);

    Parts parts;
    bool pictureAlone = false;
    QMargins layoutMargins; // the window's own, outside full screen
};
