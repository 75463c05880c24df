/*
 * Runs the contacts import. Opening reads the chosen file as text, refuses a vCard or a comma- or
 * semicolon-separated file with a reason, then keeps the text and its column count before the
 * sheet shows. When the sheet ends with 1, the target is found from the first line's names, the
 * text is parsed on a worker into records, and those are added. A new datafile is then brought
 * forward and saved.
 */
#include "ImportEntourageContactsController.h"

#include "DatafileDocument.h"
#include "EntourageContactsReader.h"
#include "FeatureContext.h"
#include "ImportRecordSink.h"
#include "Localization.h"
#include "StringFormat.h"

#include <QCheckBox>

void ImportEntourageContactsController::buildInterface(QDialog* window)
{
    ImportSheetBase::buildInterface(window);
    // The first line always names the columns.
    namesInFirstRecord()->hide();
}

void ImportEntourageContactsController::importEntourageContactsFile(NewDatafileMaker sender)
{
    // Cleared first, so a refused or unopened file leaves no earlier file's text behind.
    m_entourageContactsFileContent.clear();
    const std::optional<QString> text = openImportFile(
        std::move(sender), {{}, localized(QStringLiteral("Select a Contacts File to Import")), {}});
    if (!text)
        return;
    if (EntourageContactsReader::isVCard(*text)) {
        reportNotImported(stringWithFormat(localized(VCardFormat), fileName()));
        return;
    }
    if (const std::optional<QChar> delimiter = EntourageContactsReader::csvDelimiter(*text)) {
        reportNotImported(stringWithFormat(
            localized(*delimiter == u';' ? SemicolonCSVFormat : CSVFormat), fileName()));
        return;
    }
    m_entourageContactsFileContent = *text;
    m_incomingFieldCount = EntourageContactsReader::incomingFieldCount(*text);
    // The sheet did not begin, so the kept text is dropped.
    if (!beginImportSheet(m_incomingFieldCount))
        m_entourageContactsFileContent.clear();
}

void ImportEntourageContactsController::importEntourageContactsFileDidEnd(int returnCode)
{
    // Any code but 1 leaves without importing; importDidEnd passes 1.
    if (returnCode != 1)
        return;
    FeatureContext* target =
        importTarget(EntourageContactsReader::fieldNames(m_entourageContactsFileContent),
                     QStringLiteral("Entourage Contacts"));
    if (!target)
        return;
    if (!convertEntourageContactsFile(*target))
        return;
    // Saved even when only the names line was there: the new datafile holds its fields.
    if (createNewIsOn()) {
        bringToFront(*target);
        target->document()->saveDocument();
    }
}

bool ImportEntourageContactsController::convertEntourageContactsFile(FeatureContext& target)
{
    QList<ImportRecordSink::Record> records;
    // The stop flag is handed to the parser, which gives up at it.
    if (!runForTarget(target, [&](const std::atomic<bool>& stop) {
            QList<EntourageContactsReader::Contact> contacts =
                EntourageContactsReader::convertEntourageContactsFile(
                    m_entourageContactsFileContent, [&stop] { return bool(stop); });
            // The text is not needed once it is parsed.
            m_entourageContactsFileContent = QString();
            records.reserve(contacts.size());
            for (EntourageContactsReader::Contact& contact : contacts)
                records.append({std::move(contact.values), std::move(contact.text), {}});
        })) {
        // Stopped or out of memory: the text goes too and nothing is added.
        m_entourageContactsFileContent = QString();
        return false;
    }
    return addRecords(target, records, {mergeIntoCurrentIsOn(), true}).has_value();
}
