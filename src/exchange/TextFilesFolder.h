#pragma once

#include "LeftOutFile.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The text and rich-text files of one folder, as records' texts: hidden entries and what
// lies in subfolders left out, an RTFD folder one file, in case-insensitive name order.
namespace TextFilesFolder {

struct TextFile {
    // The name without its extension.
    QString name;
    QString text;
    // Rich text's RTFD; empty for plain text.
    QByteArray rtfd;
};

// A file of a text kind that could not be read.
using LeftOut = LeftOutFile;

struct Contents {
    QList<TextFile> files;
    QList<LeftOut> leftOut;
    // Why the folder could not be listed (it is gone, or not to be read); then nothing else.
    std::optional<QString> error;
};

// Plain text by "text" or "txt", rich by "rtf" or "rtfd", in any case. A file of those kinds
// that cannot be read, or whose name is not UTF-8, is left out and named; one whose rich text
// is empty is left out as holding nothing. Asked before each file whether to stop: the files read
// so far come back.
Contents read(const QString& folderPath, const std::function<bool()>& stopRequested = {});

} // namespace TextFilesFolder
