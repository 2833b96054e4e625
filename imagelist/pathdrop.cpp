/*
 * Answers drags of URLs by their proposed action and turns an accepted drop into one local path.
 */
#include "imagelist/pathdrop.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

void answerPathDrag(QDropEvent *event)
{
    const Qt::DropAction action = event->proposedAction();
    if (event->mimeData()->hasUrls() && (action == Qt::CopyAction || action == Qt::MoveAction))
        event->acceptProposedAction();
}

QString takeDroppedPath(QDropEvent *event)
{
    if (!event->mimeData()->hasUrls() || event->proposedAction() == Qt::LinkAction) {
        event->ignore();
        return QString();
    }
    event->acceptProposedAction();
    const QList<QUrl> urls = event->mimeData()->urls();
    // A URL that is not a local file gives an empty string too, since toLocalFile() has no path
    // for it.
    return urls.size() == 1 ? urls.first().toLocalFile() : QString();
}
