/*
 * Answers whether two paths name one file and what a file is now, both from stat: device and inode
 * decide sameness, and resolved absolute paths stand in when either path cannot be stat'ed.
 */
#include "FileIdentity.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

QString resolved(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    // A path to no file has no canonical form, so its absolute spelling is compared instead.
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

} // namespace

bool FileIdentity::same(const QString& path, const QString& other)
{
    // Empty paths never match, not even each other.
    if (path.isEmpty() || other.isEmpty())
        return false;
    struct stat first {};
    struct stat second {};
    if (::stat(QFile::encodeName(path).constData(), &first) == 0 &&
        ::stat(QFile::encodeName(other).constData(), &second) == 0)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    return resolved(path) == resolved(other);
}

FileIdentity::Version FileIdentity::versionOf(const QString& path)
{
    struct stat info {};
    // A missing file gives the default Version, so any two missing files compare equal.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {true,
            std::uint64_t(info.st_dev),
            std::uint64_t(info.st_ino),
            std::int64_t(info.st_size),
            std::int64_t(info.st_mtim.tv_sec),
            std::int64_t(info.st_mtim.tv_nsec)};
}
