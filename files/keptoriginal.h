#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <memory>

class QTemporaryDir;

// What a file held before it was rewritten in place, kept on the disk rather
// than in memory for as long as an undo may want it: a file of its own in a
// folder only the user may read, removed when the last record holding it
// goes. A turn of a thousand photos so keeps a thousand files, not
// gigabytes of memory.
//
// Any thread may keep one; one thread at a time uses it.
class KeptOriginal
{
    Q_DECLARE_TR_FUNCTIONS(KeptOriginal)

public:
    // Writes `bytes` into `folder` (made, private, when missing); null with
    // `*error` set when they cannot be written whole.
    static std::shared_ptr<const KeptOriginal> keep(const QString &folder, const QByteArray &bytes, QString *error);
    ~KeptOriginal();
    KeptOriginal(const KeptOriginal &) = delete;
    KeptOriginal &operator=(const KeptOriginal &) = delete;

    // The bytes kept; false when they can no longer be read whole.
    bool read(QByteArray *bytes) const;

    // The folder one window keeps its originals in, in the user's cache:
    // made when first asked for, and removed with all it holds when the
    // window goes. Making it removes those that programs no longer running
    // left.
    class Folder
    {
    public:
        Folder();
        ~Folder();
        Folder(const Folder &) = delete;
        Folder &operator=(const Folder &) = delete;
        // Empty when it cannot be made.
        QString path();

    private:
        std::unique_ptr<QTemporaryDir> dir;
    };

private:
    KeptOriginal(const QString &path, qint64 size);

    const QString path;
    const qint64 size;
};
