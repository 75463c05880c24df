/*
 * Loads each file directly inside a folder, hidden ones included and sorted by name, as a pair of
 * name and bytes read through RegularFile. Entries that are no longer regular files are skipped,
 * and any other failure to open ends the read with an error naming the file.
 */
#include "RtfdFolder.h"

#include "RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

RtfdFolder::Files RtfdFolder::read(const QString& folderPath)
{
    Files result;
    const QDir folder(folderPath);
    if (!QFileInfo(folderPath).isDir()) {
        result.error = QStringLiteral("It is not a folder.");
        return result;
    }
    const QFileInfoList entries =
        folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        // Entries that are not files, such as folders, are skipped.
        if (!entry.isFile())
            continue;
        RegularFile file(entry.absoluteFilePath());
        if (const RegularFile::Opened opened = file.openForReading(); !opened) {
            // Something put in the file's place since the folder was listed.
            if (opened.refusal == RegularFile::Refusal::NotRegular)
                continue;
            result.error = QStringLiteral("%1: %2").arg(entry.fileName(), opened.reason);
            return result;
        }
        result.files.append({entry.fileName(), file.readAll()});
    }
    return result;
}
