#pragma once

#include "CSVRecordReader.h"
#include "ImportSheetBase.h"

// File ▸ Import ▸ CSV…: a comma-separated file, read and parsed whole on a worker before the
// sheet asks where its records go, each line a record. Records that have fewer or more values than
// the first are padded or joined, and the user is told how often and on which lines. A file
// whose first record is separated by semicolons alone is read with semicolons, and the sheet
// says so; one whose quotation marks never close is refused.
class ImportCSVSheetController : public ImportSheetBase {
    Q_OBJECT

public:
    static inline const QString MalformedDataMessage =
        QStringLiteral("The imported file contained some malformed data.");
    static inline const QString SemicolonsNote =
        QStringLiteral("The values are separated by semicolons.");

    void importCSVFile(NewDatafileMaker sender);
    void importCSVFileDidEnd(int returnCode);

    const QList<QStringList>& arrayOfRecords() const { return m_parsed.records; }
    qsizetype incomingFieldCount() const { return m_parsed.fieldCount; }
    qint64 malformedRecordCount() const { return m_parsed.malformedRecordCount; }
    QChar delimiter() const { return m_delimiter; }
    // Outlet: the note that the values are separated by semicolons.
    QLabel* delimiterNote() const { return m_delimiterNote; }

protected:
    QString nibName() const override { return QStringLiteral("ImportCSVSheet"); }
    void buildInterface(QDialog* window) override;
    void importDidEnd() override { importCSVFileDidEnd(1); }
    void takeRereadText(QString&& text) override;

private:
    void reportMalformedData(QWidget* window) const;

    CSVRecordReader::Result m_parsed;
    QChar m_delimiter = CSVRecordReader::Comma;
    QLabel* m_delimiterNote = nullptr;
};
