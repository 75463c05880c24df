#include "ImportCSVSheetController.h"

#include "DatafileSettingsData.h"
#include "FeatureContext.h"
#include "ImportRecordSink.h"
#include "Localization.h"
#include "Presenter.h"
#include "StringFormat.h"

#include <QDialog>
#include <QLabel>

void ImportCSVSheetController::buildInterface(QDialog* window)
{
    ImportSheetBase::buildInterface(window);
    m_delimiterNote = new QLabel(localized(SemicolonsNote), contentArea());
    m_delimiterNote->setObjectName(QStringLiteral("delimiterNote"));
    m_delimiterNote->hide();
    // Above the character set's lines, which show the semicolons.
    contentLayout()->insertWidget(contentLayout()->indexOf(namesInFirstRecord()) + 1,
                                  m_delimiterNote);
}

void ImportCSVSheetController::importCSVFile(NewDatafileMaker sender)
{
    m_parsed = {};
    m_delimiter = CSVRecordReader::Comma;
    CSVRecordReader::Result parsed;
    QChar delimiter = CSVRecordReader::Comma;
    if (!openImportFile(std::move(sender),
                        {{QStringLiteral("text"), QStringLiteral("txt"), QStringLiteral("csv")},
                         localized(QStringLiteral("Select a CSV File to Import")),
                         {}},
                        [&](QString&& text) {
                            delimiter = CSVRecordReader::delimiterOf(text);
                            parsed = CSVRecordReader::convertCSVtoArrayOfRecords(text, delimiter);
                            // Too many fields to be imported: their values go here, on the
                            // worker, and the count stays for the sheet to refuse.
                            if (parsed.fieldCount > DatafileSettingsData::MostFieldsMade)
                                parsed.records = {};
                        }))
        return;
    m_parsed = std::move(parsed);
    m_delimiter = delimiter;
    // A mark that never closes took the rest of the file into one value.
    if (m_parsed.fieldCount == 0 || m_parsed.unclosedQuoteLine) {
        QString reason =
            stringWithFormat(localized(QStringLiteral("%@ does not have the correct CSV format.")),
                             fileName());
        if (m_parsed.unclosedQuoteLine)
            reason += QStringLiteral("\n\n") +
                      stringWithFormat(localized(QStringLiteral(
                                           "The quotation mark opened on line %d is never closed.")),
                                       *m_parsed.unclosedQuoteLine);
        m_parsed = {};
        ImportRecordSink::reportNothingImported(currentWindow(), reason);
        return;
    }
    window();
    m_delimiterNote->setVisible(m_delimiter == CSVRecordReader::Semicolon);
    if (!beginImportSheet(m_parsed.fieldCount))
        m_parsed = {};
}

void ImportCSVSheetController::takeRereadText(QString&& text)
{
    // The delimiter and quotation marks are ASCII, alike in every set offered: the records
    // and their values stay as many.
    m_parsed = CSVRecordReader::convertCSVtoArrayOfRecords(text, m_delimiter);
}

void ImportCSVSheetController::importCSVFileDidEnd(int returnCode)
{
    if (returnCode != 1 || m_parsed.records.isEmpty())
        return;
    const bool names = namesInFirstRecordIsOn();
    QStringList fieldNames;
    if (names) {
        fieldNames = m_parsed.records.constFirst();
    } else {
        for (qsizetype field = 1; field <= m_parsed.fieldCount; ++field)
            fieldNames.append(QString::number(field));
    }
    FeatureContext* target = importTarget(fieldNames);
    if (!target)
        return;
    // The values move into the records a slice at a time, and what they were parsed into
    // goes with each slice.
    std::optional<qint64> added;
    {
        QList<QStringList> parsed = std::exchange(m_parsed.records, {});
        // The names row is never a record, whichever datafile the records go into.
        const qsizetype first = names ? 1 : 0;
        added =
            addRecords(*target, parsed.size() - first,
                       [&](qsizetype begin, qsizetype end) {
                           QList<ImportRecordSink::Record> records;
                           records.reserve(end - begin);
                           for (qsizetype index = first + begin; index < first + end; ++index)
                               records.append({std::exchange(parsed[index], {}), std::nullopt, {}});
                           return records;
                       },
                       {mergeIntoCurrentIsOn(), true});
    }
    if (!added)
        return;
    // A new datafile stays unsaved: its title says so, and closing it asks.
    if (createNewIsOn())
        bringToFront(*target);
    if (m_parsed.malformedRecordCount != 0)
        reportMalformedData(target->window());
}

void ImportCSVSheetController::reportMalformedData(QWidget* window) const
{
    QStringList lines;
    for (const qint64 line : m_parsed.malformedLines)
        lines.append(QString::number(line));
    AlertRequest alert;
    alert.messageText = MalformedDataMessage;
    alert.informativeText =
        stringWithFormat(localized(QStringLiteral(
                             "There were %d instances of extra or missing fields.\n\nSearch on "
                             "\"<EXTRA FIELD>\" and \"<MISSING FIELD>\" to see them.")),
                         m_parsed.malformedRecordCount) +
        QStringLiteral("\n\n") + localized(QStringLiteral("Lines: ")) + lines.join(u", ");
    alert.buttons = {localized(QStringLiteral("OK"))};
    Presenter::shared().beginAlertSheet(alert, window, [](const AlertResponse&) {});
}
