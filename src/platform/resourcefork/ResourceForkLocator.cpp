/*
 * Finds a file's two forks. It first checks whether the file is an archive it cannot read, then
 * whether it is a fork container. When it is neither, the whole file is the data fork and the
 * resource fork is sought in companion files. companionPaths lists the candidate places in the
 * order locate tries them. The first companion that gives a fork, or a cut one, ends the search.
 */
#include "ResourceForkLocator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Gives nothing for a missing path, a folder or a file that will not open. An empty file gives an
// empty array, not nothing.
std::optional<QByteArray> readFile(const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace

QStringList ResourceForkLocator::companionPaths(const QString& path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const QString folder = info.absolutePath();
    // The AppleDouble companion beside the file is tried first.
    QStringList paths{folder + QStringLiteral("/._") + name};
    // An unpacked zip archive keeps the companions under "__MACOSX" at its top, in the
    // same folders as the files: any folder above may be that top.
    QDir top(folder);
    // Each folder from the file's own up to the root is tried as the zip's top. For /a/b/f this
    // gives /a/b/__MACOSX/._f, then /a/__MACOSX/b/._f, then /__MACOSX/a/b/._f; cdUp fails at the
    // root and ends the loop.
    do {
        const QString within = top.relativeFilePath(folder);
        const QString companion = within.isEmpty() || within == QLatin1String(".")
                                      ? QStringLiteral("._") + name
                                      : within + QStringLiteral("/._") + name;
        paths.append(top.filePath(QStringLiteral("__MACOSX/") + companion));
    } while (top.cdUp());
    paths.append(folder + QStringLiteral("/.AppleDouble/") + name);
    // The file's own path taken as a folder, holding the fork as "rsrc".
    paths.append(info.absoluteFilePath() + QStringLiteral("/rsrc"));
    return paths;
}

ResourceForkLocator::Result ResourceForkLocator::locate(const QString& path)
{
    Result result;
    std::optional<QByteArray> bytes = readFile(path);
    if (!bytes)
        return result;
    if (ForkContainers::isUnreadableArchive(*bytes)) {
        result.status = Status::UnreadableArchive;
        return result;
    }
    result.status = Status::Read;
    // AppleSingle/AppleDouble is tried before MacBinary. The first reader that recognises the
    // bytes decides the whole result.
    for (const auto& container :
         {ForkContainers::readAppleSingleOrDouble, ForkContainers::readMacBinary}) {
        if (std::optional<MacFileForks> forks = container(*bytes)) {
            // A container cut inside its data fork gives no data at all, only this status.
            if (forks->dataForkCut) {
                result.status = Status::DataForkCut;
                return result;
            }
            // A container without a data-fork entry gives an empty data fork.
            result.dataFork = forks->dataFork.value_or(QByteArray());
            result.resourceFork = std::move(forks->resourceFork);
            result.resourceForkCut = forks->resourceForkCut;
            return result;
        }
    }
    // Not a container: the whole file is the data fork.
    result.dataFork = std::move(*bytes);
    for (const QString& companion : companionPaths(path)) {
        std::optional<QByteArray> companionBytes = readFile(companion);
        if (!companionBytes)
            continue;
        // AppleDouble companions wrap the fork; a mounted volume's "rsrc" is the fork.
        if (std::optional<MacFileForks> forks =
                ForkContainers::readAppleSingleOrDouble(*companionBytes)) {
            // A companion that has no resource-fork entry does not end the search; the next place
            // is tried.
            if (forks->resourceFork || forks->resourceForkCut) {
                result.resourceFork = std::move(forks->resourceFork);
                result.resourceForkCut = forks->resourceForkCut;
                return result;
            }
            continue;
        }
        // Only the rsrc path is taken as the raw fork. Any other companion that is no AppleDouble
        // file is passed over.
        if (companion.endsWith(QStringLiteral("/rsrc"))) {
            result.resourceFork = std::move(companionBytes);
            return result;
        }
    }
    return result;
}
