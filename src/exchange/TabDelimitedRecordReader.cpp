#include "TabDelimitedRecordReader.h"

#include "PackedStrings.h"
#include "TextLines.h"

namespace TabDelimitedRecordReader {

namespace {

constexpr char16_t Tab = u'\t';
// Lines read between two looks at the stop.
constexpr qint64 StopLook = 4096;
// The characters of the records whose values share one allocation.
constexpr qsizetype SharedText = 1 << 18;

QStringView firstLine(QStringView text)
{
    TextLines lines(text);
    QStringView line;
    return lines.next(line) ? line : QStringView();
}

// At most fieldCount pieces, sharing one allocation; whether there were more.
bool splitLine(QStringView line, qsizetype fieldCount, PackedStrings& pieces)
{
    qsizetype start = 0;
    for (;;) {
        if (pieces.countAfterGroups() == fieldCount)
            return true;
        const qsizetype tab = line.indexOf(Tab, start);
        if (tab < 0) {
            pieces.addText(line.sliced(start));
            pieces.endString();
            return false;
        }
        pieces.addText(line.sliced(start, tab - start));
        pieces.endString();
        start = tab + 1;
    }
}

} // namespace

QStringList firstLinePieces(QStringView text)
{
    QStringList pieces;
    for (const QStringView piece : firstLine(text).split(Tab))
        pieces.append(piece.toString());
    return pieces;
}

qsizetype incomingFieldCount(QStringView text)
{
    return firstLine(text).count(Tab) + 1;
}

Result convertTabDelimitedFile(QStringView text, qsizetype fieldCount, bool namesInFirstRecord,
                               const std::function<bool()>& stopRequested)
{
    Result result;
    TextLines lines(text);
    QStringView line;
    PackedStrings pieces;
    while (lines.next(line)) {
        if (stopRequested && lines.lineNumber() % StopLook == 0 && stopRequested())
            break;
        if (line == u"\"\"")
            line = QStringView();
        if (splitLine(line, fieldCount, pieces))
            result.tooManyTabs = true;
        if (namesInFirstRecord && lines.lineNumber() == 1) {
            pieces.clear();
            continue;
        }
        // Records made a run at a time: their lists, freed once their values are in the
        // records, then lie side by side instead of among the texts that stay.
        pieces.endGroup();
        if (pieces.textSize() >= SharedText)
            pieces.takeGroups(result.records);
    }
    pieces.takeGroups(result.records);
    return result;
}

} // namespace TabDelimitedRecordReader
