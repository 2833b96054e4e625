#pragma once

#include <QObject>

#include <functional>

class QDropEvent;

// Dropping a file or folder on a widget opens it: drags of URLs that would
// be copied or moved are accepted, links are not, nor the window's own rows
// dragged back onto it. A drop of several URLs is accepted and opens
// nothing.
class PathDrop : public QObject
{
public:
    PathDrop(QWidget *target, std::function<void(const QString &path)> open);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static void answerDrag(QDropEvent *event);
    // Accepts the drop and returns its local path, or nothing.
    static QString takePath(QDropEvent *event);

    std::function<void(const QString &)> open;
};
