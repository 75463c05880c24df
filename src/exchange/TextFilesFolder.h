#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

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

// Plain text by "text", "txt", "TEXT" or "TXT", rich by "rtf" or "rtfd"; a file that
// cannot be read, or whose rich text is empty, is left out. A folder that cannot be
// listed has none. Asked before each file whether to stop: the files read so far come back.
QList<TextFile> read(const QString& folderPath, const std::function<bool()>& stopRequested = {});

} // namespace TextFilesFolder
