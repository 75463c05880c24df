#pragma once

#include <QString>

// A file of a folder an import read that could not be read: its name (with the extension)
// and why.
struct LeftOutFile {
    QString fileName;
    QString reason;
};
