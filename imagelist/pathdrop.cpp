#include "imagelist/pathdrop.h"

#include "imagelist/imagelistmodel.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace {

// The window's own rows, dragged back onto it, open nothing.
bool opensPath(const QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    return data->hasUrls() && !data->hasFormat(QLatin1String(ImageListModel::ownRowsFormat));
}

} // namespace

void answerPathDrag(QDropEvent *event)
{
    const Qt::DropAction action = event->proposedAction();
    if (opensPath(event) && (action == Qt::CopyAction || action == Qt::MoveAction))
        event->acceptProposedAction();
}

QString takeDroppedPath(QDropEvent *event)
{
    if (!opensPath(event) || event->proposedAction() == Qt::LinkAction) {
        event->ignore();
        return QString();
    }
    event->acceptProposedAction();
    const QList<QUrl> urls = event->mimeData()->urls();
    return urls.size() == 1 ? urls.first().toLocalFile() : QString();
}
