#include "TextFilesFolder.h"

#include "ImportedTextFile.h"
#include "Localization.h"
#include "RegularFile.h"
#include "RichText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>

namespace {

// The folder's visible entries whose names are not UTF-8, each shown with the bytes it cannot
// read as replacement characters, in case-insensitive order.
QStringList namesNotInUtf8(const QString& folderPath)
{
    QStringList names;
    DIR* folder = ::opendir(QFile::encodeName(folderPath).constData());
    if (!folder)
        return names;
    while (const dirent* entry = ::readdir(folder)) {
        const QByteArray raw(entry->d_name);
        if (raw.startsWith('.'))
            continue;
        const QString name = QString::fromUtf8(raw);
        if (name.toUtf8() != raw)
            names.append(name);
    }
    ::closedir(folder);
    names.sort(Qt::CaseInsensitive);
    return names;
}

} // namespace

TextFilesFolder::Contents TextFilesFolder::read(const QString& folderPath,
                                                const std::function<bool()>& stopRequested)
{
    // In any case: LETTER.RTF is as rich as letter.rtf.
    static const QStringList plainTypes = {QStringLiteral("text"), QStringLiteral("txt")};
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
        // A name not in UTF-8 is named below, not read here under a name it does not have.
        if (entry.fileName().contains(QChar::ReplacementCharacter) &&
            !QFileInfo::exists(entry.filePath()))
            continue;
        const QString extension = entry.suffix().toLower();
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
    // The listing above passes over names not written in UTF-8, which no path can reach.
    for (const QString& name : namesNotInUtf8(folderPath)) {
        const QString extension = QFileInfo(name).suffix().toLower();
        if (plainTypes.contains(extension) || richTypes.contains(extension))
            contents.leftOut.append(
                {name, localized(QStringLiteral("Its name is not written in UTF-8, so it cannot "
                                                "be opened by name. Rename it, then import it "
                                                "again."))});
    }
    return contents;
}
