/*
 * Imports a folder of text files, one record per readable file, with or without the file name as
 * the record's single field. Choosing the folder only stores its path; the folder is read in
 * importFolder after the sheet closes with OK, on stoppable background work, before any target is
 * made. The files' text and rich text move into the records, and files that could not be read are
 * reported. A new datafile is saved only when files were added and none were left out.
 */
#include "ImportTextFilesController.h"

#include "CurrentRecordEngine.h"
#include "DatafileDocument.h"
#include "EditorWindowController.h"
#include "FeatureContext.h"
#include "ImportFileWork.h"
#include "ImportRecordSink.h"
#include "Localization.h"
#include "Presenter.h"
#include "StringFormat.h"
#include "TextFilesFolder.h"

#include <QCheckBox>

void ImportTextFilesController::buildInterface(QDialog* window)
{
    ImportSheetBase::buildInterface(window);
    // Each record is one file's text, so there is no first record to take field names from.
    namesInFirstRecord()->hide();
}

void ImportTextFilesController::importFolderOfTextFiles(NewDatafileMaker sender)
{
    chooseFolder(std::move(sender), false);
}

void ImportTextFilesController::importFolderOfTextFilesWithFileNames(NewDatafileMaker sender)
{
    chooseFolder(std::move(sender), true);
}

void ImportTextFilesController::chooseFolder(NewDatafileMaker sender, bool withFileNames)
{
    // Cleared and set before the folder is chosen, so importDidEnd takes the matching path later.
    m_folderURL.clear();
    m_withFileNames = withFileNames;
    const std::optional<QString> folder = chooseImportFolder(
        std::move(sender), localized(QStringLiteral("Select a Folder of Text Files to Import")));
    if (!folder)
        return;
    // Read only once the user said where the records go.
    m_folderURL = *folder;
    EditorWindowController* current = currentEditor();
    // The flag is true unless file names are wanted and there is no current editor whose record
    // has at least one field.
    beginImportSheetOffering(!withFileNames ||
                             (current && current->engine().currentRecordNumberOfFields() != 0));
}

void ImportTextFilesController::importDidEnd()
{
    if (m_withFileNames)
        importFolderOfTextFilesWithFileNamesDidEnd(1);
    else
        importFolderOfTextFilesDidEnd(1);
}

void ImportTextFilesController::importFolderOfTextFilesDidEnd(int returnCode)
{
    if (returnCode == 1)
        importFolder(false);
}

void ImportTextFilesController::importFolderOfTextFilesWithFileNamesDidEnd(int returnCode)
{
    if (returnCode == 1)
        importFolder(true);
}

void ImportTextFilesController::importFolder(bool withFileNames)
{
    // The folder is read before anything is made: one gone since it was chosen, or none of
    // whose text files could be read, leaves no new datafile behind.
    TextFilesFolder::Contents folder;
    switch (ImportFileWork::runStoppable(
        localized(QStringLiteral("Importing...")), [&](const std::atomic<bool>& stop) {
            folder = TextFilesFolder::read(m_folderURL, [&stop] { return bool(stop); });
        })) {
    // Only a finished read goes on; a stop by the user ends quietly and running out of memory is
    // reported.
    case ImportFileWork::Outcome::Done:
        break;
    case ImportFileWork::Outcome::Stopped:
        return;
    case ImportFileWork::Outcome::OutOfMemory:
        reportNotImported(
            stringWithFormat(localized(ImportFileWork::OutOfMemoryFormat), fileName()));
        return;
    }
    // A folder that could not be read at all is reported with its path and the reason.
    if (folder.error) {
        reportNotImported(stringWithFormat(localized(ImportFileWork::CannotReadFormat), m_folderURL,
                                           *folder.error));
        return;
    }
    // Nothing read: nothing is made.
    if (folder.files.isEmpty()) {
        // With no file read, the user hears either that nothing was imported or which files were
        // left out.
        if (folder.leftOut.isEmpty())
            ImportRecordSink::reportNothingImported(currentWindow());
        else
            reportNotImported(leftOutLines(folder.leftOut));
        return;
    }
    // File names need one field, named "File Name"; without them no field names are asked for.
    const std::optional<QStringList> fieldNames =
        withFileNames
            ? std::optional<QStringList>(QStringList{localized(QStringLiteral("File Name"))})
            : std::nullopt;
    FeatureContext* target =
        importTarget(fieldNames, withFileNames ? QStringLiteral("Folder of Files")
                                               : QStringLiteral("Folder of FIles"));
    if (!target)
        return;
    QList<ImportRecordSink::Record> records;
    records.reserve(folder.files.size());
    for (TextFilesFolder::TextFile& file : folder.files) {
        // Each record takes the file's name as its only value, or no values, then the file's text
        // and rich text, all moved out of the folder contents.
        records.append({withFileNames ? QStringList{std::move(file.name)} : QStringList{},
                        std::move(file.text), std::move(file.rtfd)});
    }
    // The emptied file entries are dropped once their data sits in the records.
    folder.files.clear();
    const std::optional<qint64> added =
        addRecords(*target, records, {mergeIntoCurrentIsOn(), false});
    if (!added)
        return;
    // Left-out files are reported in place of saving, so a new datafile stays unsaved with the
    // report.
    if (!folder.leftOut.isEmpty()) {
        reportFilesLeftOut(*target, createNewIsOn(), leftOutLines(folder.leftOut));
        return;
    }
    // Saved only for a new datafile that got at least one record.
    if (createNewIsOn() && *added > 0) {
        bringToFront(*target);
        target->document()->saveDocument();
    }
}
