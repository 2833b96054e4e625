#pragma once

// What the two halves of FileTransfer share (filetransfer.cpp and
// filetransfer_staging.cpp); nothing else includes it.

#include "files/filetransfer.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace FileTransferParts {

// A rename that lost a race for a free name is tried this often.
constexpr int nameTries = 100;

QString reasonFor(int error);
FileTransfer::Outcome failed(const QString &error);
FileTransfer::Outcome skipped();
FileTransfer::Outcome done(const QString &target);
// Whether something (a link too) has the name.
bool taken(const QString &path);
// Why a file cannot be moved or copied at all; empty when it can.
QString sourceProblem(const QString &path);
QString missingFolder(const QString &folder);
// `name` when `isTaken` says it is free, otherwise the first free
// "base (n).suffix" from 2 on.
QString firstFreeName(const QString &name, const std::function<bool(const QString &)> &isTaken);

#ifdef Q_OS_UNIX
QByteArray native(const QString &path);
// A name for a temporary file of this process, as removeLeftovers knows it.
QByteArray temporaryName();
// Renames `from` in the folder open as `fromFolder` to `to` in `toFolder`
// (AT_FDCWD: the current folder), only where `to` is free (errno EEXIST
// otherwise).
// Whether something (a link too) has the name in the folder open as `folder`.
bool taken(int folder, const QString &name);
bool renameNoReplaceAt(int fromFolder, const QByteArray &from, int toFolder, const QByteArray &to);
#endif

} // namespace FileTransferParts
