/*
 * Reads the kernel's mount table once, on construction, and keeps the device numbers of the mounts
 * whose type is in a fixed list. A folder is then tested by comparing its own device number with
 * those kept. Mounts made after construction go unnoticed, so a fresh object is needed to see
 * them. On other platforms than Linux no folder ever matches.
 */
#include "files/pseudofilesystems.h"

#include <QFile>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

namespace {

const char *const pseudoTypes[] = {"proc", "sysfs", "devtmpfs", "devpts", "debugfs", "tracefs",
    "securityfs", "cgroup", "cgroup2", "pstore", "bpf", "configfs", "fusectl", "mqueue",
    "hugetlbfs", "binfmt_misc", "efivarfs", "selinuxfs", "rpc_pipefs", "nsfs"};

} // namespace

bool PseudoFileSystems::isPseudoType(const QByteArray &type)
{
    return std::any_of(std::begin(pseudoTypes), std::end(pseudoTypes),
                       [&type](const char *pseudo) { return type == pseudo; });
}

#ifdef Q_OS_LINUX

// /proc/self/mountinfo: "36 35 98:0 /root /mount options [optional...] - type source ...".
PseudoFileSystems::PseudoFileSystems()
{
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    // With no table to read, devices stays empty and holds() answers false for every folder.
    if (!table.open(QIODevice::ReadOnly))
        return;
    // The table is a few kilobytes; a bound keeps a strange one from costing more.
    const QList<QByteArray> lines = table.read(4 << 20).split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        // The optional fields vary in number, so the type is found from the lone "-": with none of
        // them, "-" is field 6 and the type field 7.
        const qsizetype separator = fields.indexOf("-");
        if (fields.size() < 5 || separator < 0 || separator + 1 >= fields.size()
            || !isPseudoType(fields.at(separator + 1)))
            continue;
        const QList<QByteArray> numbers = fields.at(2).split(':');
        bool majorOk = false;
        bool minorOk = false;
        // value() gives an empty array for a missing part, which fails to parse, so a malformed
        // pair is skipped.
        const uint major = numbers.value(0).toUInt(&majorOk);
        const uint minor = numbers.value(1).toUInt(&minorOk);
        if (majorOk && minorOk)
            devices.push_back(quint64(makedev(major, minor)));
    }
}

bool PseudoFileSystems::holds(const QString &folder) const
{
    if (devices.empty())
        return false;
    struct stat info;
    // A folder that cannot be looked at counts as not held.
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
        return false;
    return std::find(devices.begin(), devices.end(), quint64(info.st_dev)) != devices.end();
}

#else

PseudoFileSystems::PseudoFileSystems() = default;

bool PseudoFileSystems::holds(const QString &) const
{
    return false;
}

#endif
