#pragma once

#include <QString>

#include <vector>

// The kernel's pseudo file systems mounted now (proc, sysfs, devtmpfs,
// debugfs, cgroup and the like), told apart by the type the mount table gives.
// They hold no pictures, and some of them lead back into the whole file system
// (/proc/self/root) or list files without end. Where the platform has no such
// table, there are none.
class PseudoFileSystems
{
public:
    // Reads the mount table.
    PseudoFileSystems();

    // Whether `folder` (followed through links) lies on one of them.
    bool holds(const QString &folder) const;

    // Whether a mount table entry of `type` is a pseudo file system.
    static bool isPseudoType(const QByteArray &type);

private:
    std::vector<quint64> devices;
};
