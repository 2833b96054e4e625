/*
 * Switches the window between its normal look and the picture alone. toggle() only changes the
 * window's state; the event filter sees that change, or one made by other means, and calls
 * showPictureAlone(), which hides or restores the parts. The strip, the status line and the black
 * background also depend on the menu and the slideshow, so each has one method that works out its
 * state afresh.
 */
#include "imagelist/fullscreen.h"

#include "imagelist/comparison.h"
#include "imagelist/infopanel.h"
#include "imagelist/slideshow.h"
#include "imagelist/windowgeometry.h"
#include "imagelist/windowmenu.h"
#include "view/pictureview.h"

#include <QEvent>
#include <QLayout>
#include <QShortcut>

FullScreen::FullScreen(const Parts &given)
    : QObject(&given.window)
    , parts(given)
    , layoutMargins(given.layout.contentsMargins())
{
    connect(new QShortcut(QKeySequence(Qt::Key_F11), &parts.window), &QShortcut::activated, this,
            &FullScreen::toggle);
    connect(&parts.slideshow, &Slideshow::sig_started, this, &FullScreen::updateBackground);
    connect(&parts.slideshow, &Slideshow::sig_stopped, this, &FullScreen::updateBackground);
    connect(&parts.menu, &WindowMenu::sig_stripToggled, this, &FullScreen::showStripAndStatus);
    parts.window.installEventFilter(this);
}

void FullScreen::toggle()
{
    // Saved before the state changes, while the window still has its normal geometry.
    if (!parts.window.isFullScreen())
        WindowGeometry::save(&parts.window, parts.store);
    // Flips the full-screen bit alone, so a maximized window is maximized again afterwards.
    parts.window.setWindowState(parts.window.windowState() ^ Qt::WindowFullScreen);
}

void FullScreen::showStripAndStatus()
{
    const bool shown = parts.menu.stripShown() && !pictureAlone;
    parts.strip.setVisible(shown);
    parts.statusLine.setVisible(shown);
}

void FullScreen::updateBackground()
{
    const bool onBlack = pictureAlone || parts.slideshow.isRunning();
    parts.view.setOnBlack(onBlack);
    parts.comparison.setOnBlack(onBlack);
}

bool FullScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &parts.window && event->type() == QEvent::WindowStateChange)
        showPictureAlone(parts.window.isFullScreen());
    return QObject::eventFilter(watched, event);
}

void FullScreen::showPictureAlone(bool alone)
{
    // Minimizing or maximizing sends the same event; without a change of full screen nothing is
    // touched.
    if (alone == pictureAlone)
        return;
    pictureAlone = alone;
    parts.list.setVisible(!alone);
    parts.infoPanel.setKeptAside(alone);
    parts.layout.setContentsMargins(alone ? QMargins() : layoutMargins);
    showStripAndStatus();
    updateBackground();
}
