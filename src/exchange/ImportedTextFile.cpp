/*
 * Reads a file chosen for import as plain text or as rich text into a Contents, in which either
 * the text is set or `error` says why it is not. Both read through RegularFile, which refuses
 * anything that is not a regular file, so a pipe never holds up the read.
 */
#include "ImportedTextFile.h"

#include "Localization.h"
#include "RegularFile.h"
#include "RichText.h"
#include "RtfdFolder.h"
#include "TextFileDecoding.h"

#include <QFile>
#include <QFileInfo>

namespace {

// A regular file's bytes, or why there are none: a pipe would wait for its writer.
std::optional<QByteArray> fileContents(const QString& path, QString& reason)
{
    RegularFile file(path);
    // A path that is not a regular file gets its own message; any other refusal passes on
    // RegularFile's reason.
    if (const RegularFile::Opened opened = file.openForReading(); !opened) {
        reason = opened.refusal == RegularFile::Refusal::NotRegular
                     ? localized(QStringLiteral("It is not a regular file."))
                     : opened.reason;
        return std::nullopt;
    }
    return file.readAll();
}

} // namespace

ImportedTextFile::Contents ImportedTextFile::readPlainText(const QString& path)
{
    Contents contents;
    QString reason;
    const std::optional<QByteArray> bytes = fileContents(path, reason);
    if (!bytes) {
        contents.error = reason;
        return contents;
    }
    contents.plainText = TextFileDecoding::decode(*bytes);
    if (!contents.plainText)
        contents.error = localized(QStringLiteral("It holds no text Norva can read."));
    return contents;
}

ImportedTextFile::Contents ImportedTextFile::readRichText(const QString& path)
{
    Contents contents;
    // A folder is read as an RTFD package, and anything else is read as an RTF file.
    if (QFileInfo(path).isDir()) {
        const RtfdFolder::Files folder = RtfdFolder::read(path);
        if (folder.error) {
            contents.error = *folder.error;
            return contents;
        }
        contents.rich = RichText::fromRtfdFiles(folder.files);
    } else {
        QString reason;
        const std::optional<QByteArray> bytes = fileContents(path, reason);
        if (!bytes) {
            contents.error = reason;
            return contents;
        }
        contents.rich = RichText::fromRtf(*bytes);
    }
    // A failed read, or one that gives no document, leaves nothing half-read behind: `rich` is
    // reset, and the error is the reader's own message or else empty.
    if (!contents.rich.ok() || !contents.rich.document) {
        contents.error = contents.rich.error.value_or(QString());
        contents.rich = {};
    }
    return contents;
}
