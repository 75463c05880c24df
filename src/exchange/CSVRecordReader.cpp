#include "CSVRecordReader.h"

#include "PackedStrings.h"
#include "ParallelChunks.h"
#include "StringFormat.h"
#include "TextLines.h"

#include <algorithm>
#include <array>
#include <optional>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace CSVRecordReader {

namespace {

constexpr char16_t Quote = u'"';

// The first position from `at` on whose character may matter to the parse: the mark, the
// delimiter, a line feed or return, or anything from U+0085 up (the caller looks at those
// again). Most characters are none of these: they are passed eight at a time where the
// processor can.
qsizetype nextCandidate(const QChar* text, qsizetype at, qsizetype end, char16_t delimiter)
{
    const auto* data = reinterpret_cast<const char16_t*>(text);
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi16(short(Quote));
    const __m128i lineFeed = _mm_set1_epi16(u'\n');
    const __m128i carriageReturn = _mm_set1_epi16(u'\r');
    const __m128i separator = _mm_set1_epi16(short(delimiter));
    const __m128i belowHigh = _mm_set1_epi16(0x0084);
    const __m128i zero = _mm_setzero_si128();
    for (; at + 8 <= end; at += 8) {
        const __m128i characters = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        const __m128i marks = _mm_or_si128(_mm_cmpeq_epi16(characters, quote),
                                           _mm_cmpeq_epi16(characters, separator));
        const __m128i ends = _mm_or_si128(_mm_cmpeq_epi16(characters, lineFeed),
                                          _mm_cmpeq_epi16(characters, carriageReturn));
        // Zero where the character is U+0084 or below.
        const __m128i low = _mm_cmpeq_epi16(_mm_subs_epu16(characters, belowHigh), zero);
        const int found = _mm_movemask_epi8(
            _mm_or_si128(_mm_or_si128(marks, ends), _mm_andnot_si128(low, _mm_set1_epi16(-1))));
        if (found != 0)
            return at + __builtin_ctz(unsigned(found)) / 2;
    }
#endif
    for (; at < end; ++at) {
        const char16_t code = data[at];
        if (code == Quote || code == delimiter || code == u'\n' || code == u'\r' || code >= 0x0085)
            return at;
    }
    return end;
}

// One pass over the text, record by record, counting lines as it goes: from a record's
// start, taking the records that begin before the limit.
class RecordParser {
public:
    RecordParser(QStringView text, QChar delimiter, qsizetype start, qsizetype limit)
        : m_text(text), m_data(text.data()), m_end(text.size()), m_limit(limit),
          m_delimiter(delimiter.unicode()), m_at(start)
    {
    }

    // Reads the next record, its values kept as one group for takeRecords(), and gives the
    // line it began on counted from the start's (0); false once no record begins before
    // the limit.
    bool next(qint64& firstLine)
    {
        // Empty lines hold no record.
        for (;;) {
            if (m_at == m_limit)
                m_linesToLimit = m_line;
            if (m_at >= m_end || !TextLines::isLineEnd(m_data[m_at]))
                break;
            skipLineEnd();
        }
        if (m_at >= m_limit)
            return false;
        firstLine = m_line;
        for (;;) {
            const qsizetype valueStart = m_values.textSize();
            qsizetype run = 0;
            while (m_at + run < m_end && m_data[m_at + run] == Quote)
                ++run;
            if (run % 2 == 1) {
                quotedValue();
            } else if (run >= 2 && atValueEnd(m_at + run)) {
                // Nothing but marks: the two around it and its own, doubled, as every
                // writer puts a value of quotation marks; two alone are an empty value.
                for (qsizetype mark = 0; mark < (run - 2) / 2; ++mark)
                    m_values.addCharacter(QChar(Quote));
                m_at += run;
            } else {
                plainValue();
            }
            m_lastValueEmpty = m_values.textSize() == valueStart;
            m_values.endString();
            if (m_at < m_end && m_data[m_at] == m_delimiter) {
                ++m_at;
                continue;
            }
            if (m_at < m_end)
                skipLineEnd();
            m_values.endGroup();
            return true;
        }
    }

    // Room for the values of a stretch of text that long: as many characters at most, a
    // null in place of each delimiter, but for a record reaching past the stretch's end.
    void reserve(qsizetype characters) { m_values.reserve(characters + characters / 16); }
    // How many values the record read last holds.
    qsizetype lastRecordSize() const { return m_values.lastGroupSize(); }
    // Whether the last value of the record read last is empty.
    bool lastValueEmpty() const { return m_lastValueEmpty; }
    // The records read so far, appended in order. Their values share one allocation, so
    // that the lists, freed once the values are in the records, lie side by side apart
    // from the values' texts, which stay.
    void takeRecords(QList<QStringList>& records) { m_values.takeGroups(records); }

    qsizetype position() const { return m_at; }
    qint64 lines() const { return m_line; }
    // The lines up to the limit, when the parse passed it between records: only then does
    // a record begin there.
    std::optional<qint64> linesToLimit() const { return m_linesToLimit; }
    // The line, counted from the start's (0), of the mark whose quoted value ran to the end
    // of the text.
    std::optional<qint64> unclosedQuoteLine() const { return m_unclosedQuoteLine; }

private:
    // Whether the character ends a plain value or a run of a quoted one.
    bool isSpecial(char16_t code) const
    {
        if (code == m_delimiter)
            return true;
        return code <= Quote ? code == Quote || code == u'\n' || code == u'\r'
                             : code >= 0x0085 && TextLines::isLineEnd(QChar(code));
    }

    bool atValueEnd(qsizetype at) const
    {
        return at >= m_end || m_data[at] == m_delimiter || TextLines::isLineEnd(m_data[at]);
    }

    void skipLineEnd()
    {
        m_at = TextLines::afterLineEnd(m_text, m_at);
        ++m_line;
    }

    // From the opening mark to the mark that closes it, over as many lines as it takes;
    // then at the delimiter after it, its line's end or the text's. A closing mark with more
    // characters after it ends the quoted part there, and the rest of the value is read as
    // an unquoted one: a word quoted at a value's start never takes the lines after it.
    void quotedValue()
    {
        PackedStrings& value = m_values;
        const qint64 openedOn = m_line;
        ++m_at;
        for (;;) {
            qsizetype stop = nextCandidate(m_data, m_at, m_end, Quote);
            while (stop < m_end && !(m_data[stop] == Quote || TextLines::isLineEnd(m_data[stop])))
                stop = nextCandidate(m_data, stop + 1, m_end, Quote);
            value.addText(m_text.sliced(m_at, stop - m_at));
            m_at = stop;
            if (stop == m_end) {
                neverClosed(openedOn);
                return;
            }
            if (m_data[stop] != Quote) {
                // The value goes on in the next line.
                skipLineEnd();
                if (m_at >= m_end) {
                    neverClosed(openedOn);
                    return;
                }
                value.addCharacter(u' ');
            } else if (stop + 1 < m_end && m_data[stop + 1] == Quote) {
                value.addCharacter(u'"');
                m_at = stop + 2;
            } else {
                m_at = stop + 1;
                if (!atValueEnd(m_at))
                    plainValue();
                return;
            }
        }
    }

    void neverClosed(qint64 openedOn)
    {
        if (!m_unclosedQuoteLine)
            m_unclosedQuoteLine = openedOn;
    }

    // To the next delimiter or line end, each doubled mark taken as one.
    void plainValue()
    {
        qsizetype start = m_at;
        for (; m_at < m_end; ++m_at) {
            m_at = nextCandidate(m_data, m_at, m_end, m_delimiter);
            if (m_at == m_end)
                break;
            const char16_t code = m_data[m_at].unicode();
            if (!isSpecial(code))
                continue;
            if (code != Quote)
                break;
            if (m_at + 1 < m_end && m_data[m_at + 1] == Quote) {
                m_values.addText(m_text.sliced(start, m_at + 1 - start));
                start = m_at + 2;
                ++m_at;
            }
        }
        m_values.addText(m_text.sliced(start, m_at - start));
    }

    QStringView m_text;
    const QChar* m_data;
    qsizetype m_end;
    qsizetype m_limit;
    char16_t m_delimiter;
    qsizetype m_at;
    qint64 m_line = 0;
    std::optional<qint64> m_linesToLimit;
    std::optional<qint64> m_unclosedQuoteLine;
    bool m_lastValueEmpty = false;
    // The values of the record being read.
    PackedStrings m_values;
};

// The records that begin in one piece of the text, made to hold fieldCount values.
struct Piece {
    qsizetype start = 0;
    qsizetype limit = 0;
    // After its last record and the empty lines that follow.
    qsizetype end = 0;
    qint64 lines = 0;
    std::optional<qint64> linesToLimit;
    // Counted from the piece's first line (0).
    std::optional<qint64> unclosedQuoteLine;
    QList<QStringList> records;
    qint64 malformedRecordCount = 0;
    // Counted from the piece's first line (0).
    QList<qint64> malformedLines;
};

// A short record padded, a long one's surplus joined into its last value; how many values
// that took.
qint64 fitRecord(QStringList& values, qsizetype fieldCount)
{
    qint64 fitted = 0;
    while (values.size() < fieldCount) {
        values.append(MissingField);
        ++fitted;
    }
    // The surplus joins into the last value in one pass: joined one by one, a line of many
    // commas would take time growing with its square.
    if (values.size() > fieldCount) {
        const qsizetype last = fieldCount - 1;
        const QString separator = stringWithFormat(ExtraFieldFormat, QString(), QString());
        fitted += values.size() - last - 1;
        values[last] = values.sliced(last).join(separator);
        values.resize(last + 1);
    }
    return fitted;
}

// With `dropTrailingEmpty`, an empty last value beyond the count, as a delimiter closing
// every line leaves, is no value.
Piece parsePiece(QStringView text, QChar delimiter, qsizetype start, qsizetype limit,
                 qsizetype fieldCount, bool dropTrailingEmpty)
{
    Piece piece;
    piece.start = start;
    piece.limit = limit;
    RecordParser parser(text, delimiter, start, limit);
    parser.reserve(limit - start);
    // Records to fit, by their index in the piece, with the line each began on.
    std::vector<std::pair<qsizetype, qint64>> misfits;
    // Records whose empty last value goes.
    std::vector<qsizetype> trimmed;
    qsizetype count = 0;
    qint64 firstLine = 0;
    while (parser.next(firstLine)) {
        qsizetype size = parser.lastRecordSize();
        if (dropTrailingEmpty && size > fieldCount && parser.lastValueEmpty()) {
            trimmed.push_back(count);
            --size;
        }
        if (size != fieldCount)
            misfits.emplace_back(count, firstLine);
        ++count;
    }
    parser.takeRecords(piece.records);
    for (const qsizetype index : trimmed)
        piece.records[index].removeLast();
    for (const auto& [index, line] : misfits) {
        piece.malformedRecordCount += fitRecord(piece.records[index], fieldCount);
        if (piece.malformedLines.size() < KeptMalformedLines)
            piece.malformedLines.append(line);
    }
    piece.end = parser.position();
    piece.lines = parser.lines();
    piece.linesToLimit = parser.linesToLimit();
    piece.unclosedQuoteLine = parser.unclosedQuoteLine();
    return piece;
}

// Where the pieces start: after a line end at which the quotation marks so far are even in
// number, which is between records in all but malformed text. The marks are counted on
// all cores, in stretches, each stretch noting its first such line end for either count
// before it.
QList<qsizetype> pieceStarts(QStringView text, qsizetype pieceSize)
{
    const qsizetype cores = std::max(1u, std::thread::hardware_concurrency());
    const qsizetype stretches =
        std::clamp<qsizetype>(text.size() / std::max<qsizetype>(pieceSize, 1), 1, cores * 8);
    struct Stretch {
        qsizetype quotes = 0;
        // The first line end after an even and after an odd number of the stretch's marks.
        std::array<qsizetype, 2> lineEnd{-1, -1};
    };
    std::vector<Stretch> found;
    found.resize(size_t(stretches));
    const QChar* data = text.data();
    forEachChunk(
        stretches,
        [&](qsizetype first, qsizetype last) {
            for (qsizetype index = first; index < last; ++index) {
                Stretch& stretch = found[size_t(index)];
                const qsizetype end = text.size() * (index + 1) / stretches;
                for (qsizetype at = text.size() * index / stretches; at < end; ++at) {
                    at = nextCandidate(data, at, end, Quote);
                    if (at == end)
                        break;
                    const char16_t code = data[at].unicode();
                    if (code == Quote) {
                        ++stretch.quotes;
                    } else if (TextLines::isLineEnd(QChar(code))) {
                        qsizetype& lineEnd = stretch.lineEnd[size_t(stretch.quotes % 2)];
                        if (lineEnd < 0)
                            lineEnd = at;
                    }
                }
            }
        },
        1);
    QList<qsizetype> starts{0};
    qsizetype quotesBefore = 0;
    for (qsizetype index = 0; index < stretches; ++index) {
        const Stretch& stretch = found[size_t(index)];
        const qsizetype lineEnd = stretch.lineEnd[size_t(quotesBefore % 2)];
        quotesBefore += stretch.quotes;
        if (index == 0 || lineEnd < 0)
            continue;
        const qsizetype start = TextLines::afterLineEnd(text, lineEnd);
        if (start > starts.constLast() && start < text.size())
            starts.append(start);
    }
    return starts;
}

// A first line "sep=" and one character, as spreadsheets write it: that character is the
// delimiter, and the line is no record.
struct SeparatorLine {
    QChar delimiter;
    // Where the records begin: after the line and its end.
    qsizetype recordsStart = 0;
};

std::optional<SeparatorLine> separatorLine(QStringView text)
{
    qsizetype at = 0;
    if (!text.isEmpty() && text.front() == QChar(QChar::ByteOrderMark))
        at = 1;
    const QStringView keyword = u"sep=";
    if (text.size() < at + keyword.size() + 1 ||
        !text.sliced(at, keyword.size()).startsWith(keyword, Qt::CaseInsensitive))
        return std::nullopt;
    at += keyword.size();
    const QChar delimiter = text[at];
    ++at;
    if (delimiter == QChar(Quote) || delimiter == u' ' || delimiter.isLetterOrNumber() ||
        TextLines::isLineEnd(delimiter) || (at < text.size() && !TextLines::isLineEnd(text[at])))
        return std::nullopt;
    return SeparatorLine{delimiter, at < text.size() ? TextLines::afterLineEnd(text, at) : at};
}

// The delimiter the first record favours: the semicolon when it holds one and no comma
// outside quotes, else the comma.
QChar delimiterOfFirstRecord(QStringView text)
{
    qsizetype commas = 0;
    qsizetype semicolons = 0;
    bool quoted = false;
    bool begun = false;
    for (const QChar c : text) {
        if (c == Quote) {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (TextLines::isLineEnd(c)) {
            // Empty lines before it hold no record.
            if (begun)
                break;
            continue;
        } else if (c == Comma) {
            ++commas;
        } else if (c == Semicolon) {
            ++semicolons;
        }
        begun = true;
    }
    return semicolons > 0 && commas == 0 ? Semicolon : Comma;
}

// How many values a record holds, and whether its last one is empty.
struct RecordShape {
    qsizetype values = 0;
    bool lastEmpty = false;
};

// The shape of each record of the text's first stretch, read with the delimiter; the record
// the stretch may cut short left out.
std::vector<RecordShape> recordShapes(QStringView text, QChar delimiter)
{
    constexpr qsizetype Stretch = 1 << 16;
    const QStringView sample = text.first(std::min(text.size(), Stretch));
    RecordParser parser(sample, delimiter, 0, sample.size());
    std::vector<RecordShape> shapes;
    qint64 line = 0;
    while (parser.next(line))
        shapes.push_back({parser.lastRecordSize(), parser.lastValueEmpty()});
    if (sample.size() < text.size() && !shapes.empty())
        shapes.pop_back();
    return shapes;
}

// The records of the text's start that all hold one number of values, more than one, after
// title lines of fewer values each (a statement's account and period before its names line).
struct EvenStretch {
    qsizetype values = 0;
    qsizetype titles = 0;
    // Whether every record from the names line on ends with an empty value.
    bool lastEmpty = false;
};

EvenStretch evenStretch(const std::vector<RecordShape>& shapes)
{
    constexpr qsizetype MostTitles = 5;
    const auto records = qsizetype(shapes.size());
    for (qsizetype titles = 0; titles <= MostTitles && titles < records; ++titles) {
        const qsizetype values = shapes[size_t(titles)].values;
        // A title needs records after it to tell it from a short record.
        if (values < 2 || (titles > 0 && records - titles < 2))
            continue;
        const auto begin = shapes.begin() + titles;
        if (std::all_of(shapes.begin(), begin,
                        [&](const RecordShape& title) { return title.values < values; }) &&
            std::all_of(begin, shapes.end(),
                        [&](const RecordShape& shape) { return shape.values == values; }))
            return {values, titles, std::all_of(begin, shapes.end(), [](const RecordShape& shape) {
                        return shape.lastEmpty;
                    })};
    }
    return {};
}

} // namespace

QChar delimiterOf(QStringView text)
{
    if (const std::optional<SeparatorLine> separator = separatorLine(text))
        return separator->delimiter;
    const QChar favoured = delimiterOfFirstRecord(text);
    // A delimiter that gives every record the same number of values, more than one, is the
    // file's, the one after fewer title lines where both do; a names line holding the other
    // one does not decide.
    const EvenStretch commas = evenStretch(recordShapes(text, Comma));
    const EvenStretch semicolons = evenStretch(recordShapes(text, Semicolon));
    if (commas.values != semicolons.values)
        return commas.values > semicolons.values ? Comma : Semicolon;
    if (commas.values != 0 && commas.titles != semicolons.titles)
        return commas.titles < semicolons.titles ? Comma : Semicolon;
    return favoured;
}

Result convertCSVtoArrayOfRecords(QStringView wholeText, QChar delimiter, qsizetype pieceSize)
{
    Result result;
    // Lines are counted as the file numbers them, a separator line included.
    qint64 line = 1;
    QStringView text = wholeText;
    if (const std::optional<SeparatorLine> separator = separatorLine(wholeText)) {
        delimiter = separator->delimiter;
        text = wholeText.sliced(separator->recordsStart);
        line = 2;
    }
    {
        RecordParser first(text, delimiter, 0, text.size());
        qint64 firstLine = 0;
        if (!first.next(firstLine))
            return result;
        result.fieldCount = first.lastRecordSize();
    }
    // Title lines before the names line: the names line and the records after it give the
    // count, a delimiter closing each of them adding none. The titles, padded with empty
    // values, are not malformed; read here, before the pieces, they read the same however
    // the text is cut.
    bool dropTrailingEmpty = false;
    if (const EvenStretch stretch = evenStretch(recordShapes(text, delimiter));
        stretch.titles > 0) {
        dropTrailingEmpty = stretch.lastEmpty;
        result.fieldCount = stretch.values - (dropTrailingEmpty ? 1 : 0);
        RecordParser titles(text, delimiter, 0, text.size());
        qint64 firstLine = 0;
        for (qsizetype title = 0; title < stretch.titles && titles.next(firstLine); ++title) {
        }
        titles.takeRecords(result.records);
        for (QStringList& values : result.records)
            values.resize(result.fieldCount);
        line += titles.lines();
        text = text.sliced(titles.position());
    }
    const QList<qsizetype> starts = pieceStarts(text, pieceSize);
    std::vector<Piece> pieces(size_t(starts.size()));
    forEachChunk(
        starts.size(),
        [&](qsizetype first, qsizetype last) {
            for (qsizetype index = first; index < last; ++index) {
                const qsizetype limit = index + 1 < starts.size() ? starts[index + 1] : text.size();
                pieces[size_t(index)] = parsePiece(text, delimiter, starts[index], limit,
                                                   result.fieldCount, dropTrailingEmpty);
            }
        },
        1);
    // A piece begun inside a record, as a value over several lines or malformed text leads
    // to, is parsed again from where its predecessor's last record ended.
    qsizetype at = 0;
    qsizetype recordCount = result.records.size();
    for (Piece& piece : pieces) {
        if (piece.start != at)
            piece = parsePiece(text, delimiter, at, piece.limit, result.fieldCount,
                               dropTrailingEmpty);
        for (const qint64 malformed : std::as_const(piece.malformedLines)) {
            if (result.malformedLines.size() < KeptMalformedLines)
                result.malformedLines.append(line + malformed);
        }
        result.malformedRecordCount += piece.malformedRecordCount;
        if (piece.unclosedQuoteLine && !result.unclosedQuoteLine)
            result.unclosedQuoteLine = line + *piece.unclosedQuoteLine;
        recordCount += piece.records.size();
        if (piece.linesToLimit) {
            at = piece.limit;
            line += *piece.linesToLimit;
        } else {
            at = piece.end;
            line += piece.lines;
        }
    }
    result.records.reserve(recordCount);
    for (Piece& piece : pieces) {
        for (QStringList& values : piece.records)
            result.records.append(std::move(values));
        piece.records = {};
    }
    return result;
}

} // namespace CSVRecordReader
