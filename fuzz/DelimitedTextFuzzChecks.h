#pragma once

// An import file's bytes, whatever they are: the decoder and the delimited readers answer
// without crashing, a guessed set is offered, every CSV record fits the first one, the
// lines named are real lines in order, and no tab-delimited record holds more values than it
// was allowed.
#include "CSVRecordReader.h"
#include "TabDelimitedRecordReader.h"
#include "TextFileDecoding.h"

#include <QByteArrayView>

#include <algorithm>

inline bool delimitedTextHolds(QByteArrayView bytes)
{
    const std::optional<TextFileDecoding::Reading> reading = TextFileDecoding::read(bytes);
    if (!reading)
        return true;
    // A guess offers its set among those the user may choose.
    if (!reading->certain && !reading->charsets.contains(reading->charset))
        return false;
    const QString* text = &reading->text;
    const CSVRecordReader::Result csv =
        CSVRecordReader::convertCSVtoArrayOfRecords(*text, CSVRecordReader::delimiterOf(*text));
    if ((csv.fieldCount == 0) != csv.records.isEmpty())
        return false;
    for (const QStringList& record : csv.records) {
        if (record.size() != csv.fieldCount)
            return false;
    }
    if (csv.malformedLines.size() > CSVRecordReader::KeptMalformedLines ||
        csv.malformedLines.size() > csv.malformedRecordCount ||
        !std::is_sorted(csv.malformedLines.cbegin(), csv.malformedLines.cend()) ||
        (!csv.malformedLines.isEmpty() && csv.malformedLines.front() < 2))
        return false;
    const qsizetype fieldCount = TabDelimitedRecordReader::incomingFieldCount(*text);
    if (fieldCount != TabDelimitedRecordReader::firstLinePieces(*text).size())
        return false;
    for (const bool names : {false, true}) {
        const TabDelimitedRecordReader::Result tab =
            TabDelimitedRecordReader::convertTabDelimitedFile(*text, fieldCount - 1, names);
        for (const QStringList& record : tab.records) {
            if (record.size() > fieldCount - 1)
                return false;
        }
    }
    return true;
}
