#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// Comma-separated text as records: each line a record, each comma-separated value a field
// value. Where the comma is the decimal mark, spreadsheets separate values by semicolons
// instead (see delimiterOf); a first line "sep=" and one character, as spreadsheets write it,
// names the delimiter and is no record. A value whose leading quotation marks are odd in number
// is quoted: inside it a doubled mark is one mark, a mark before a comma or the line's end
// closes it, a mark before anything else closes the quoted part and the rest of the value is
// read unquoted, and a line end continues it on the next line, joined by a blank. Any other
// value runs to the next comma, a doubled mark being one; a value of marks alone, even in
// number, holds half of them less one, so two alone are empty. Empty lines hold no record.
// Every record is made to hold as many values as the first: a short one padded, a long one's
// surplus joined into its last value. Title lines of fewer values before records that all
// hold one number of values (a bank statement's) are padded with empty values instead; when
// the names line and every record after it end with a delimiter, that last empty value is
// no field.
namespace CSVRecordReader {

inline const QString MissingField = QStringLiteral("<MISSING FIELD>");
inline const QString ExtraFieldFormat = QStringLiteral("%@ <EXTRA FIELD> %@");
// How many lines of malformed records are kept to be named.
constexpr qsizetype KeptMalformedLines = 10;

struct Result {
    // Every record holds fieldCount values; the first record is the file's first one.
    QList<QStringList> records;
    // The first record's number of values; 0 when the text holds no record.
    qsizetype fieldCount = 0;
    // How many values were added to short records or joined in long ones.
    qint64 malformedRecordCount = 0;
    // The line each padded or joined record began on, the first KeptMalformedLines.
    QList<qint64> malformedLines;
    // The line of the mark whose quoted value ran to the end of the text: its closing mark
    // is missing, and the value holds the rest of the file.
    std::optional<qint64> unclosedQuoteLine;
};

constexpr QChar Comma = u',';
constexpr QChar Semicolon = u';';
// The delimiter of the text: the one its "sep=" line names; else the comma or the semicolon,
// whichever gives every record of the text's start the same number of values, title lines
// of one value before them aside, the more values where both do, then the fewer title lines;
// else the semicolon when the first record holds one and no comma outside quotes, else the
// comma.
QChar delimiterOf(QStringView text);

// Large texts are parsed on all cores, in pieces of about pieceSize characters cut between
// records.
constexpr qsizetype PieceSize = 1 << 18;
Result convertCSVtoArrayOfRecords(QStringView text, QChar delimiter = Comma,
                                  qsizetype pieceSize = PieceSize);

} // namespace CSVRecordReader
