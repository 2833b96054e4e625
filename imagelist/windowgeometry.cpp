#include "imagelist/windowgeometry.h"

#include "settings/settingsstore.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

// The most a window can use: the available area of the desktop it is on
// (every screen of it, so that a window may span two). A size beyond it was
// never the user's, and a window of it would cost gigabytes.
QSize screenAreaSize(const QWidget *window)
{
    const QScreen *at = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return at ? at->availableVirtualGeometry().size() : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

// Whether a window at `frame` can be reached: at least 48 by 16 pixels of its
// top edge, where the title bar is, lie on a connected screen.
bool titleOnAScreen(const QRect &frame)
{
    const QRect title(frame.topLeft(), QSize(frame.width(), 32));
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect visible = screen->availableGeometry().intersected(title);
        if (visible.width() >= std::min(title.width(), 48) && visible.height() >= 16)
            return true;
    }
    return false;
}

// The middle of the primary screen, no larger than that screen.
void centreOnPrimaryScreen(QWidget *window)
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (!primary)
        return;
    const QRect area = primary->availableGeometry();
    window->resize(window->size().boundedTo(area.size())); // never below the window's minimum size
    const QPoint centred = area.center() - QPoint(window->width() / 2, window->height() / 2);
    window->move(std::max(centred.x(), area.left()), std::max(centred.y(), area.top()));
}

} // namespace

namespace WindowGeometry {

void restore(QWidget *window, const SettingsStore &store, bool *defaultGiven)
{
    const int x = store.getInt(DLG_IMAGE_LIST_X);
    const int y = store.getInt(DLG_IMAGE_LIST_Y);
    const bool placed = x != -1 && y != -1;
    if (placed)
        window->move(x, y);
    const int w = store.getInt(DLG_IMAGE_LIST_W);
    const int h = store.getInt(DLG_IMAGE_LIST_H);
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (w > 0 && h > 0) {
        window->resize(QSize(w, h).boundedTo(screenAreaSize(window)));
    } else if (primary && !*defaultGiven) {
        *defaultGiven = true;
        window->resize(primary->availableGeometry().size() * 2 / 3);
        if (!placed)
            centreOnPrimaryScreen(window);
    }
    if (placed && !titleOnAScreen(QRect(window->pos(), window->size())))
        centreOnPrimaryScreen(window);
}

void save(const QWidget *window, SettingsStore &store)
{
    store.setInt(DLG_IMAGE_LIST_X, window->pos().x());
    store.setInt(DLG_IMAGE_LIST_Y, window->pos().y());
    const QSize saved = window->size().boundedTo(screenAreaSize(window));
    store.setInt(DLG_IMAGE_LIST_W, saved.width());
    store.setInt(DLG_IMAGE_LIST_H, saved.height());
}

void letShrink(QWidget *strip)
{
    for (QComboBox *combo : strip->findChildren<QComboBox *>())
        combo->setMinimumWidth(combo->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 3 + 24);
    for (QPushButton *button : strip->findChildren<QPushButton *>())
        button->setMinimumWidth(button->fontMetrics().horizontalAdvance(button->text()) + 8);
}

} // namespace WindowGeometry
