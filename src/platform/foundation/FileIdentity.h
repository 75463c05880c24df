#pragma once

#include <QString>

// Whether two paths name one file, however they reach it: a symbolic link, another
// spelling of the folder, or a second hard link all count as the same file.
class FileIdentity {
public:
    // By device and inode where both exist; otherwise by their resolved absolute paths.
    static bool same(const QString& path, const QString& other);
};
