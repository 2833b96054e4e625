/*
 * Swaps two widgets handed in by the caller, the views and the welcome, as pages of one stack.
 */
#include "imagelist/viewstack.h"

ViewStack::ViewStack(QWidget *shownViews, QWidget *welcomePane, QWidget *parent)
    : QStackedWidget(parent)
    , views(shownViews)
    , welcome(welcomePane)
{
    addWidget(views);
    addWidget(welcome);
    setCurrentWidget(welcome);
}

void ViewStack::showViews()
{
    if (currentWidget() == views)
        return;
    setCurrentWidget(views);
    // Sized here and now, without waiting for a layout pass.
    views->setGeometry(contentsRect());
}

void ViewStack::showWelcome(bool shown)
{
    if (shown)
        setCurrentWidget(welcome);
    else
        setCurrentWidget(views);
}
