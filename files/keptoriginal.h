#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <memory>

// What a file held before it was rewritten in place, kept on the disk rather
// than in memory for as long as an undo may want it: a file of its own in a
// folder only the user may reach, removed when the last record holding it
// goes. A turn of a thousand photos so keeps a thousand files, not
// gigabytes of memory.
//
// The folders live in the user's cache, which another account may be able
// to write into (a shared or badly set up cache): every file is made, read
// and removed through the descriptor of a folder checked once opened (the
// user's own, no link, no one else may write into it), never through a
// path that could be swapped meanwhile, and a clean-up removes only the
// files it made, in folders it made, never following a link.
//
// Any thread may keep one; one thread at a time uses it.
class KeptOriginal
{
    Q_DECLARE_TR_FUNCTIONS(KeptOriginal)

public:
    // A folder of kept originals, open (or why it could not be had).
    class Place;

    // Writes `bytes` into `place`; null with `*error` set when they cannot be
    // written whole, or the place could not be had.
    static std::shared_ptr<const KeptOriginal> keep(const std::shared_ptr<const Place> &place, const QByteArray &bytes,
                                                    QString *error);
    // Why nothing can be kept in `place` (then keep() refuses every file);
    // empty when it can.
    static QString problemOf(const std::shared_ptr<const Place> &place);
    ~KeptOriginal();
    KeptOriginal(const KeptOriginal &) = delete;
    KeptOriginal &operator=(const KeptOriginal &) = delete;

    // The bytes kept; false when they can no longer be read whole.
    bool read(QByteArray *bytes) const;

    // The folder one window keeps its originals in, in the user's cache:
    // made when first asked for, and removed with the files it made when
    // the window goes. Making it removes those that programs no longer
    // running left.
    class Folder
    {
    public:
        Folder();
        ~Folder();
        Folder(const Folder &) = delete;
        Folder &operator=(const Folder &) = delete;
        // Never null; says why when it cannot be had (tried again next time).
        std::shared_ptr<const Place> open();

    private:
        std::shared_ptr<Place> place;
    };

    // The folder the window folders are made in (for tests).
    static QString rootPath();

private:
    KeptOriginal(std::shared_ptr<const Place> place, const QByteArray &name, qint64 size);

    const std::shared_ptr<const Place> place;
    const QByteArray name; // in the place's folder
    const qint64 size;
};
