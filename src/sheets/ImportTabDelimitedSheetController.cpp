/*
 * Runs the Tab-Delimited Text import in two steps: importTabDelimitedFile reads the chosen file
 * into m_tabDelimitedFileContent and opens the import sheet, and importTabDelimitedFileDidEnd runs
 * once the sheet closes with OK. The text is parsed on a worker into lists of values, then handed
 * to the target's records a slice at a time. The text is dropped once parsed, on failure or when
 * the sheet cannot begin. A too-many-tabs result decides both whether a new datafile is saved and
 * whether the user is warned.
 */
#include "ImportTabDelimitedSheetController.h"

#include "CurrentRecordEngine.h"
#include "DatafileDocument.h"
#include "FeatureContext.h"
#include "ImportFileWork.h"
#include "ImportRecordSink.h"
#include "Localization.h"
#include "Presenter.h"
#include "StringFormat.h"
#include "TabDelimitedRecordReader.h"

void ImportTabDelimitedSheetController::importTabDelimitedFile(NewDatafileMaker sender)
{
    // Cleared first, so a cancelled file choice leaves no earlier file's text behind.
    m_tabDelimitedFileContent.clear();
    const std::optional<QString> text = openImportFile(
        std::move(sender), {{QStringLiteral("text"), QStringLiteral("txt"), QStringLiteral("tab")},
                            localized(QStringLiteral("Select a Tab-delimited File to Import")),
                            {}});
    if (!text)
        return;
    m_tabDelimitedFileContent = *text;
    // The count is kept for naming fields when the first record does not hold the names.
    m_incomingFieldCount = TabDelimitedRecordReader::incomingFieldCount(m_tabDelimitedFileContent);
    // The text is kept only while the sheet is up and waiting for its answer.
    if (!beginImportSheet(m_incomingFieldCount))
        m_tabDelimitedFileContent.clear();
}

void ImportTabDelimitedSheetController::importTabDelimitedFileDidEnd(int returnCode)
{
    // Any code but 1 is Cancel; the kept text stays until the next import clears it.
    if (returnCode != 1)
        return;
    QStringList fieldNames;
    if (namesInFirstRecordIsOn()) {
        fieldNames = TabDelimitedRecordReader::firstLinePieces(m_tabDelimitedFileContent);
    } else {
        // Fields are named by position, so with 3 incoming fields the names are "1", "2" and "3".
        for (qsizetype field = 1; field <= m_incomingFieldCount; ++field)
            fieldNames.append(QString::number(field));
    }
    FeatureContext* target = importTarget(fieldNames);
    if (!target)
        return;
    // Nothing comes back when the parse or the adding of records did not finish; there is nothing
    // more to do then.
    const std::optional<bool> converted = convertTabDelimitedFile(*target);
    if (!converted)
        return;
    const bool tooManyTabs = *converted;
    // A new datafile is saved and returned from without a warning when no line was cut short;
    // otherwise it is shown unsaved and the warning follows.
    if (createNewIsOn()) {
        bringToFront(*target);
        // A new datafile that lost data stays unsaved, for the user to look at first.
        if (!tooManyTabs) {
            target->document()->saveDocument();
            return;
        }
    }
    if (tooManyTabs)
        reportTooManyTabs(target->window());
}

std::optional<bool>
ImportTabDelimitedSheetController::convertTabDelimitedFile(FeatureContext& target)
{
    // The current record engine's field count wins when there is one; otherwise the datafile
    // settings' field list gives it.
    const qsizetype fieldCount = target.hasCurrentRecordEngine()
                                     ? target.engine().currentRecordNumberOfFields()
                                     : target.settings()->fields().size();
    const bool names = namesInFirstRecordIsOn();
    QList<QStringList> records;
    bool tooManyTabs = false;
    if (!runForTarget(target, [&](const std::atomic<bool>& stop) {
            TabDelimitedRecordReader::Result read =
                TabDelimitedRecordReader::convertTabDelimitedFile(
                    m_tabDelimitedFileContent, fieldCount, names, [&stop] { return bool(stop); });
            // The text is not needed once it is parsed.
            m_tabDelimitedFileContent = QString();
            tooManyTabs = read.tooManyTabs;
            records = std::move(read.records);
        })) {
        // The text is dropped on failure too, so it is not held until the next import.
        m_tabDelimitedFileContent = QString();
        return std::nullopt;
    }
    // The values move into the records a slice at a time, and their lists go with each slice.
    if (!addRecords(target, records.size(),
                    [&](qsizetype begin, qsizetype end) {
                        QList<ImportRecordSink::Record> slice;
                        slice.reserve(end - begin);
                        for (qsizetype index = begin; index < end; ++index)
                            slice.append({std::exchange(records[index], {}), std::nullopt, {}});
                        return slice;
                    },
                    {mergeIntoCurrentIsOn(), true}))
        return std::nullopt;
    return tooManyTabs;
}

void ImportTabDelimitedSheetController::reportTooManyTabs(QWidget* window) const
{
    AlertRequest alert;
    alert.messageText =
        localized(QStringLiteral("Tab-delimited source contained some malformed records."));
    alert.informativeText = localized(QStringLiteral(
        "Some records contained too many tabs. As a result, some data may have been omitted."));
    alert.buttons = {localized(QStringLiteral("OK"))};
    // The alert has only OK, so its answer needs no handling.
    Presenter::shared().beginAlertSheet(alert, window, [](const AlertResponse&) {});
}
