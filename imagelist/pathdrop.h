#pragma once

#include <QString>

class QDropEvent;

// Dropping a file or folder on the window opens it: drags of URLs that
// would be copied or moved are accepted, links are not.
void answerPathDrag(QDropEvent *event);

// Accepts a drop of URLs (links refused) and returns its local path, or
// nothing when several were dropped at once.
QString takeDroppedPath(QDropEvent *event);
