#pragma once

#include <QString>

#include <cstdint>

// Whether two paths name one file, however they reach it: a symbolic link, another
// spelling of the folder, or a second hard link all count as the same file.
class FileIdentity {
public:
    // By device and inode where both exist; otherwise by their resolved absolute paths.
    static bool same(const QString& path, const QString& other);

    // What the file at a path is now: which file (device and inode), its size and its
    // modification time to the nanosecond. Another program's write in place changes the
    // size or the time, a safe write (a new file renamed over it) the inode.
    struct Version {
        bool exists = false;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modifiedSeconds = 0;
        std::int64_t modifiedNanoseconds = 0;
        bool operator==(const Version&) const = default;
    };
    static Version versionOf(const QString& path);
};
