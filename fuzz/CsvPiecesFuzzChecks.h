#pragma once

// Comma-separated text, whatever it is, parsed in pieces side by side reads as parsed
// whole: the same records, field count, malformed count and malformed lines, wherever
// the cuts fall (inside quoted values over several lines, between stray marks).
#include "CSVRecordReader.h"
#include "TextFileDecoding.h"

#include <QByteArrayView>

inline bool csvPiecesHold(QByteArrayView bytes)
{
    const std::optional<QString> text = TextFileDecoding::decode(bytes);
    if (!text)
        return true;
    const QChar delimiter = CSVRecordReader::delimiterOf(*text);
    const CSVRecordReader::Result whole =
        CSVRecordReader::convertCSVtoArrayOfRecords(*text, delimiter, text->size() + 1);
    for (const qsizetype pieceSize : {1, 3, 16}) {
        const CSVRecordReader::Result pieces =
            CSVRecordReader::convertCSVtoArrayOfRecords(*text, delimiter, pieceSize);
        if (pieces.records != whole.records || pieces.fieldCount != whole.fieldCount ||
            pieces.malformedRecordCount != whole.malformedRecordCount ||
            pieces.malformedLines != whole.malformedLines ||
            pieces.unclosedQuoteLine != whole.unclosedQuoteLine)
            return false;
    }
    return true;
}
