#include "TextFilesFolder.h"

#include "ImportedTextFile.h"
#include "Localization.h"
#include "RegularFile.h"
#include "RichText.h"

#include <QDir>
#include <QFile>

TextFilesFolder::Contents TextFilesFolder::read(const QString& folderPath,
                                                const std::function<bool()>& stopRequested)
{
    static const QStringList plainTypes = {QStringLiteral("text"), QStringLiteral("txt"),
                                           QStringLiteral("TEXT"), QStringLiteral("TXT")};
    static const QStringList richTypes = {QStringLiteral("rtf"), QStringLiteral("rtfd")};
    Contents contents;
    contents.error = RegularFile::folderListingFailure(folderPath);
    if (contents.error)
        return contents;
    const QFileInfoList entries =
        QDir(folderPath)
            .entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                           QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
        if (stopRequested && stopRequested())
            break;
        const QString extension = entry.suffix();
        if (plainTypes.contains(extension)) {
            // A folder so named is a subfolder, not a file.
            if (entry.isDir())
                continue;
            const ImportedTextFile::Contents read =
                ImportedTextFile::readPlainText(entry.filePath());
            if (read.plainText)
                contents.files.append({entry.completeBaseName(), *read.plainText, {}});
            else
                contents.leftOut.append({entry.fileName(), read.error.value_or(QString())});
        } else if (richTypes.contains(extension)) {
            // Only an RTFD is a folder; a folder named like an RTF file is not one.
            if (entry.isDir() != (extension == QLatin1String("rtfd")))
                continue;
            const ImportedTextFile::Contents read =
                ImportedTextFile::readRichText(entry.filePath());
            if (read.error || !read.rich.document) {
                const QString reason = read.error.value_or(QString());
                contents.leftOut.append(
                    {entry.fileName(),
                     reason.isEmpty()
                         ? localized(QStringLiteral("It holds no rich text Norva can read."))
                         : reason});
                continue;
            }
            const QString text = RichText::plainText(*read.rich.document);
            if (text.isEmpty())
                continue;
            contents.files.append({entry.completeBaseName(), text,
                                   RichText::toRtfd(*read.rich.document, read.rich.attributes)});
        }
    }
    return contents;
}
