#include "files/keptoriginal.h"

#include "files/filetransfer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>

namespace {

constexpr char folderPrefix[] = "kept-";

// Empty where the user has no cache.
QString keptRoot()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return cache.isEmpty() ? QString() : cache + QStringLiteral("/tembrisk");
}

} // namespace

KeptOriginal::Folder::Folder() = default;
KeptOriginal::Folder::~Folder() = default;

QString KeptOriginal::Folder::path()
{
    if (dir && dir->isValid())
        return dir->path();
    const QString root = keptRoot();
    if (root.isEmpty() || !QDir().mkpath(root))
        return QString();
    const QStringList names = QDir(root).entryList({QLatin1String(folderPrefix) + QLatin1Char('*')}, QDir::Dirs);
    for (const QString &name : names)
        if (FileTransfer::leftByEndedProcess(name, QLatin1String(folderPrefix)))
            QDir(root + QLatin1Char('/') + name).removeRecursively();
    dir = std::make_unique<QTemporaryDir>(root + QLatin1Char('/') + QLatin1String(folderPrefix)
                                          + QString::number(QCoreApplication::applicationPid())
                                          + QStringLiteral("-XXXXXX"));
    return dir->isValid() ? dir->path() : QString();
}

std::shared_ptr<const KeptOriginal> KeptOriginal::keep(const QString &folder, const QByteArray &bytes,
                                                        QString *error)
{
    if (folder.isEmpty()) {
        *error = tr("its original could not be kept for an undo: the user's cache folder cannot be written");
        return nullptr;
    }
    if (!QDir().mkpath(folder)
        || !QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        *error = tr("its original could not be kept for an undo: the folder %1 cannot be written")
                     .arg(QDir::toNativeSeparators(folder));
        return nullptr;
    }
    QTemporaryFile file(folder + QStringLiteral("/original-XXXXXX"));
    file.setAutoRemove(false);
    const bool written = file.open() && file.write(bytes) == bytes.size() && file.flush();
    if (!written) {
        *error = tr("its original could not be kept for an undo: %1").arg(file.errorString());
        file.remove();
        return nullptr;
    }
    file.close();
    return std::shared_ptr<const KeptOriginal>(new KeptOriginal(file.fileName(), bytes.size()));
}

KeptOriginal::KeptOriginal(const QString &kept, qint64 bytes)
    : path(kept)
    , size(bytes)
{
}

KeptOriginal::~KeptOriginal()
{
    QFile::remove(path);
}

bool KeptOriginal::read(QByteArray *bytes) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() != size)
        return false;
    *bytes = file.readAll();
    return bytes->size() == size;
}
