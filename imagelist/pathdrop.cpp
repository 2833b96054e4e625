/*
 * Filters the target widget's drag and drop events, so that dropping one local file or folder
 * hands its path to `open`. The drag moves and the drop are consumed here and do not reach the
 * widget's own handlers.
 */
#include "imagelist/pathdrop.h"

#include "imagelist/imagelistmodel.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace {

// Data in the list model's own row format is refused even when it has URLs, so that rows dragged
// out of the list do not open here.
bool opensPath(const QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    return data->hasUrls() && !data->hasFormat(QLatin1String(ImageListModel::ownRowsFormat));
}

} // namespace

PathDrop::PathDrop(QWidget *target, std::function<void(const QString &path)> opener)
    : QObject(target)
    , open(std::move(opener))
{
    target->setAcceptDrops(true);
    target->installEventFilter(this);
}

bool PathDrop::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
        answerDrag(static_cast<QDropEvent *>(event));
        return true;
    case QEvent::Drop: {
        const QString path = takePath(static_cast<QDropEvent *>(event));
        if (!path.isEmpty())
            open(path);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

void PathDrop::answerDrag(QDropEvent *event)
{
    const Qt::DropAction action = event->proposedAction();
    if (opensPath(event) && (action == Qt::CopyAction || action == Qt::MoveAction))
        event->acceptProposedAction();
    else
        event->ignore();
}

QString PathDrop::takePath(QDropEvent *event)
{
    if (!opensPath(event) || event->proposedAction() == Qt::LinkAction) {
        event->ignore();
        return QString();
    }
    event->acceptProposedAction();
    const QList<QUrl> urls = event->mimeData()->urls();
    // Two files dropped together, or a URL that is not a local file, give an empty path, and
    // eventFilter() then opens nothing.
    return urls.size() == 1 ? urls.first().toLocalFile() : QString();
}
