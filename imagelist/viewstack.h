#pragma once

#include <QStackedWidget>

// The right of the window, above the status line: the views (the paged one,
// beside the pinned one of a comparison), or while nothing is open the
// welcome in their place. It starts with the welcome.
class ViewStack : public QStackedWidget
{
public:
    ViewStack(QWidget *views, QWidget *welcome, QWidget *parent);

    // The views in the welcome's place, laid out at once, so that a picture
    // begun now is made for the size it is shown at.
    void showViews();
    void showWelcome(bool shown);

private:
    QWidget *views;
    QWidget *welcome;
};
