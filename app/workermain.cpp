// The viewer's worker: reads what files say of their pictures on behalf of
// the viewer, which ends it when a read takes too long or is no longer
// wanted (see MetadataWorker). It answers on its standard input, which is
// one end of a socket pair, and is not meant to be run by hand.

#include "image/metadataworker.h"

#include <QCoreApplication>

#include <cstring>

#include <unistd.h>

int main(int argc, char *argv[])
{
    if (argc != 2 || std::strcmp(argv[1], "--serve-metadata") != 0)
        return 2;
    QCoreApplication app(argc, argv);
    return MetadataWorker::serve(STDIN_FILENO, STDOUT_FILENO);
}
