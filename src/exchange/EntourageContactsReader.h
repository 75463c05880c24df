#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>

// A tab-separated contacts export: the first line names the columns, every later line is
// a contact whose columns fill the fields in order, except that the last column is the
// record's text. Values may be quoted, as address books export them, and a quoted one may
// hold tabs and line ends.
namespace EntourageContactsReader {

struct Contact {
    QStringList values;
    QString text;
};

// The values of the first line: the names a new datafile's fields get.
QStringList fieldNames(QStringView text);
// How many values the first line holds.
qsizetype incomingFieldCount(QStringView text);

// Whether the text is a vCard file (it opens with "BEGIN:VCARD", in any case, after blank
// lines): a format of its own, which this reader would take one line per contact.
bool isVCard(QStringView text);
// The delimiter of a first line that holds commas, or semicolons outside quotes and no comma,
// and no tab: comma- or semicolon-separated text, read by the CSV import. Nothing otherwise.
std::optional<QChar> csvDelimiter(QStringView text);

// Each record after the first. One with more values than the first keeps the rest, joined by
// tabs, in its text: a notes column may hold tabs. A field's value over several lines has
// them joined by a blank; the text keeps its line ends.
// Asked now and then between lines whether to stop: the contacts read so far come back.
QList<Contact> convertEntourageContactsFile(QStringView text,
                                            const std::function<bool()>& stopRequested = {});

} // namespace EntourageContactsReader
