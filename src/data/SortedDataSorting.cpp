// The catalog sort: one term per record, ordered by the term sorter.
#include "SortedData.h"

#include "CatalogDocument.h"
#include "DecimalNumberReader.h"
#include "NaturalDateReader.h"
#include "ParallelChunks.h"
#include "UserDefaults.h"
#include "VKSortTermsData.h"
#include "WholeRecordSorter.h"

namespace {

// The term names of the kinds from AllFieldsKind on, in the order of the kinds.
const QString termNames[] = {
    QStringLiteral("AllFields"), QStringLiteral("Name"),        QStringLiteral("Word"),
    QStringLiteral("Postal"),    QStringLiteral("CreatedDate"), QStringLiteral("ModifiedDate"),
    QStringLiteral("Text"),
};
// Ties the name table to the range of kinds, so adding a kind without a name fails to compile; the
// last kind, WholeRecordKind, reads the "Text" term.
static_assert(std::size(termNames) ==
              SortCriteriaData::WholeRecordKind - SortCriteriaData::AllFieldsKind + 1);

// The year-100 date that stands for "no date" among date terms.
QDateTime noDate()
{
    return QDateTime(QDate(100, 1, 1), QTime(0, 0));
}

// The parts that split() would give, read in place: a sort reads one line or word of
// every record.
// The part at the position counted from 1 (below 1 the first, beyond the last the last).
QStringView partAt(QStringView text, QChar separator, qint64 number)
{
    // Walks forward past number - 1 separators, stopping early when none is left: for "a\nb\nc",
    // number 2 gives "b", 9 gives "c" and 0 gives "a".
    qsizetype start = 0;
    for (qint64 part = 1; part < number; ++part) {
        const qsizetype next = text.indexOf(separator, start);
        if (next < 0)
            break;
        start = next + 1;
    }
    const qsizetype end = text.indexOf(separator, start);
    return text.sliced(start, (end < 0 ? text.size() : end) - start);
}

// The part at the position counted from the end, 1 the last (beyond the first the first).
QStringView partFromEnd(QStringView text, QChar separator, qint64 number)
{
    // Walks backward past number - 1 separators: for "a\nb\nc", number 1 gives "c", 2 gives "b",
    // and 9 stops at the first separator and gives "a".
    qsizetype end = text.size();
    for (qint64 part = 1; part < number && end > 0; ++part) {
        const qsizetype previous = text.lastIndexOf(separator, end - 1);
        if (previous < 0)
            break;
        end = previous;
    }
    // end is 0 when the text starts with a separator and counting reached it; the part is then the
    // empty one before it, so "\nb" with number 2 gives an empty view.
    const qsizetype start = end == 0 ? 0 : text.lastIndexOf(separator, end - 1) + 1;
    return text.sliced(start, end - start);
}

QString dateText(PlistDate date)
{
    // Fixed-width, zero-padded UTC text, so date terms compared as strings follow time order for
    // four-digit years.
    return date.toDateTime().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss +0000"));
}

// Titles that the name term removes: the user's list, read once per sort.
QStringList sortTitleList()
{
    // A missing key gives an empty list, and then no title is removed.
    return UserDefaults::standardUserDefaults()
        .stringArrayForKey(QStringLiteral("SortTitleList"))
        .value_or(QStringList());
}

// With titles "Dr." and "Jr.", the line "Dr. John Smith, Jr." loses "Dr. " in front, then its
// comma, then " Jr." at the end, and gives "Smith\tJohn".
QString nameFromLine(QString line, const QStringList& titles)
{
    // Compared in place: every record of a sort goes through every title.
    for (int pass = 0; pass < 2; ++pass) {
        for (const QString& title : titles) {
            // The size test comes first so that line[title.size()] is in range; each pass removes
            // at most one leading title, so at most two go.
            if (line.size() > title.size() && line[title.size()] == u' ' && line.startsWith(title)) {
                line.remove(0, title.size() + 1);
                break;
            }
        }
    }
    if (line.contains(u','))
        line.remove(u',');
    // Repeats until a whole pass removes nothing, so several trailing titles go; with no titles
    // the loop never runs.
    for (bool removed = !titles.isEmpty(); removed;) {
        removed = false;
        for (const QString& title : titles) {
            if (!title.isEmpty() && line.size() > title.size() &&
                line[line.size() - title.size() - 1] == u' ' && line.endsWith(title)) {
                line.chop(title.size() + 1);
                removed = true;
            }
        }
    }
    // Surname, a tab, then the first word: the tab keeps the surname compared first.
    return SortedData::lastWordOfLine(line) + QLatin1Char('\t') + SortedData::wordNumber(1, line);
}

bool matchesCanadianPostalCode(QStringView code)
{
    // Matches only letter, digit, letter, space, digit, letter, digit, such as "A1B 2C3".
    return code.size() == 7 && code[0].isLetter() && code[1].isDigit() && code[2].isLetter() &&
           code[3] == QLatin1Char(' ') && code[4].isDigit() && code[5].isLetter() &&
           code[6].isDigit();
}

bool allDigits(QStringView text)
{
    // True for empty text.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

// What an entry whose record is missing sorts by: a record without values. Made once,
// as making a record stamps it with a new identifier, the time and the user.
const RecordData& missingRecord()
{
    // A function-local static is made only once, even when terms are built on several threads at
    // once.
    static const RecordData empty;
    return empty;
}

} // namespace

QString SortedData::freeformAddressBlock(const RecordData& record) const
{
    // Without a document, every address-block term reads an empty block.
    return m_document ? m_document->freeformAddressBlockForRecord(record) : QString();
}

bool SortedData::sort()
{
    // Criteria of any other class fall back to the default SortCriteriaData criteria.
    auto criteria = std::dynamic_pointer_cast<SortCriteriaData>(this->criteria());
    if (!criteria)
        criteria = SortCriteriaData::criteria();
    qint64 kind = criteria->compareSelector();
    // Out-of-range kinds sort as text, which also keeps the termNames index below in range.
    if (kind < SortCriteriaData::TextKind || kind > SortCriteriaData::WholeRecordKind)
        kind = SortCriteriaData::TextKind;
    const QString primary = criteria->primaryFieldIdentifier();
    const QString secondary = criteria->secondaryFieldIdentifier();
    // Titles are read only for the name sort; the line number is read for every kind.
    const NameReading nameReading{kind == SortCriteriaData::NameKind ? sortTitleList()
                                                                     : QStringList(),
                                  criteria->nameLineNumber()};
    // Points at a local of this call, so it is cleared before each return; nameOnLine reads it
    // only while the sort runs.
    m_nameReading = &nameReading;
    const QLocale numbers = DecimalNumberReader::numberLocale(m_locale);

    const auto termForEntry = [&](const PlistValue& entry) -> PlistValue {
        const RecordData* record = recordForEntry(entry);
        // An entry without a record still gets a term, made from a record without values.
        const RecordData& source = record ? *record : missingRecord();
        if (kind >= SortCriteriaData::AllFieldsKind)
            return termForField(termNames[kind - SortCriteriaData::AllFieldsKind], source);

        PlistValue value = termForField(primary, source);
        QString text;
        // Only a string or a missing value sets the text: a stored number or date leaves it empty.
        if (const QString* stored = value.asString())
            text = *stored;
        else if (value.isNull())
            text = kind == SortCriteriaData::NumberKind ? QStringLiteral("-399999999")
                   : kind == SortCriteriaData::StandardDateKind ||
                           kind == SortCriteriaData::EmailDateKind
                       ? QStringLiteral("01/01/0100")
                       : QString();
        // With a secondary field, the term is always text, primary and secondary joined by a tab,
        // and number and date reading is skipped.
        if (!secondary.isNull())
            return text + QLatin1Char('\t') + termForField(secondary, source).stringValue();
        // A missing field reads from "-399999999" and an empty one becomes -400000000, so an empty
        // field's term is the smaller.
        if (kind == SortCriteriaData::NumberKind)
            return text.isEmpty() ? double(-400000000.0f)
                                  : DecimalNumberReader::read(text, numbers);
        // A missing date is read from the text 01/01/0100; an empty or unreadable one becomes
        // noDate().
        if (kind == SortCriteriaData::StandardDateKind || kind == SortCriteriaData::EmailDateKind) {
            const std::optional<QDateTime> date =
                text.isEmpty() ? std::nullopt : NaturalDateReader::read(text, m_locale);
            return PlistDate::fromDateTime(date ? *date : noDate());
        }
        return text;
    };

    const PlistArray& entries = sortedArray();
    // The whole-record sorter is used for AllFields only when no entry is null; otherwise the
    // AllFields term is built for each entry.
    if (kind == SortCriteriaData::AllFieldsKind &&
        std::none_of(entries.begin(), entries.end(), [](const PlistValue& entry) { return entry.isNull(); })) {
        sortByWholeRecord(criteria->caseSensitive());
        m_nameReading = nullptr;
        // Descending order is a reversal after the ascending sort, as on the term path.
        reverseIfNeeded();
        return true;
    }
    // A term reads only its record, the settings and the criteria, so the terms of a
    // large catalog are made side by side.
    PlistArray::Items terms(size_t(entries.size()));
    forEachChunk(entries.size(), [&](qsizetype begin, qsizetype end) {
        for (qsizetype index = begin; index < end; ++index)
            terms[size_t(index)] = termForEntry(entries[index]);
    });
    VKSortTermsData sorter;
    // Terms and entries go in at matching indexes: terms[i] is the term of entries[i].
    sorter.addTermsFromArray(PlistArray(std::move(terms)), entries);
    sorter.sortCaseSensitive(criteria->caseSensitive());
    const PlistArray sorted = sorter.objects();
    // Cleared before the local it points at goes out of scope.
    m_nameReading = nullptr;
    setSortedArray(sorted);
    reverseIfNeeded();
    return true;
}

void SortedData::sortByWholeRecord(bool caseSensitive)
{
    // One slot per definition, with nullopt where a definition has no string identifier, so the
    // slots keep definition order.
    std::vector<std::optional<QString>> fields;
    for (const PlistValue& definition : fieldDefinitions()) {
        const PlistDictionary* dictionary = definition.asDictionary();
        const PlistValue* identifier = dictionary ? dictionary->find(IdentifierKey) : nullptr;
        fields.push_back(identifier && identifier->isString()
                             ? std::optional<QString>(*identifier->asString())
                             : std::nullopt);
    }
    const PlistArray& entries = sortedArray();
    // Null where an entry has no record; the sorter receives these as they are.
    std::vector<const RecordData*> records(size_t(entries.size()));
    forEachChunk(entries.size(), [&](qsizetype begin, qsizetype end) {
        for (qsizetype index = begin; index < end; ++index)
            records[size_t(index)] = recordForEntry(entries[index]);
    });
    const WholeRecordSorter sorter(std::move(fields),
                                   caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
    // order lists entry positions in sorted order: order {2, 0, 1} makes entries 2, 0 and 1 the
    // new catalog.
    const std::vector<size_t> order = sorter.order(records);
    PlistArray::Items sorted(order.size());
    forEachChunk(qsizetype(order.size()), [&](qsizetype begin, qsizetype end) {
        for (qsizetype at = begin; at < end; ++at)
            sorted[size_t(at)] = entries[qsizetype(order[size_t(at)])];
    });
    adoptSortedArray(PlistArray(std::move(sorted)));
}

PlistValue SortedData::termForField(const QString& name, const RecordData& record) const
{
    // The term names are tested before the fields, so a field whose identifier equals one of them
    // is read as that term.
    if (name == QLatin1String("CreatedDate"))
        return dateText(record.createdDate());
    if (name == QLatin1String("ModifiedDate"))
        return dateText(record.modifiedDate());
    // A tab follows each field value, even for a definition without an identifier, so the columns
    // line up: values "x" and "y" give "x\ty\t", then the text.
    if (name == QLatin1String("AllFields")) {
        QString term;
        for (const PlistValue& definition : fieldDefinitions()) {
            const PlistDictionary* dictionary = definition.asDictionary();
            const PlistValue* identifier = dictionary ? dictionary->find(IdentifierKey) : nullptr;
            if (identifier && identifier->isString())
                term += record.fields().stringForKey(*identifier->asString());
            term += QLatin1Char('\t');
        }
        return term + record.textString();
    }
    if (name.isEmpty() || name == QLatin1String("Text"))
        return record.textString();
    if (name == QLatin1String("Name"))
        return nameOnLine(record);
    if (name == QLatin1String("Word"))
        return wordOnLine(record);
    if (name == QLatin1String("Postal"))
        return postalCode(record);
    // Any other name is a field identifier; a missing field gives a null value, which sort turns
    // into its placeholder text.
    const PlistValue* value = record.fields().find(name);
    return value ? *value : PlistValue();
}

QString SortedData::nameOnLine(const RecordData& record) const
{
    const auto* criteria = dynamic_cast<const SortCriteriaData*>(this->criteria().get());
    // During a sort this is the line number read once for it; outside one it is the criteria's, or
    // 1 without them.
    const qint64 number = m_nameReading ? m_nameReading->lineNumber
                          : criteria    ? criteria->nameLineNumber()
                                        : 1;
    QString line;
    // Two reserved numbers pick the last line of the text or of the address block; any other
    // number is counted from the top.
    if (number == SortCriteriaData::LastLineOfText)
        line = lastLineOfTextBlock(record.textString());
    else if (number == SortCriteriaData::LastLineOfAddressBlock)
        line = lastLineOfTextBlock(freeformAddressBlock(record));
    else
        line = lineNumber(number, record.textString());
    // Outside a sort, the titles are read from the user defaults on every call.
    return nameFromLine(line, m_nameReading ? m_nameReading->titles : sortTitleList());
}

QString SortedData::wordOnLine(const RecordData& record) const
{
    // No new reference per record: the terms are made on several threads at once.
    const auto* criteria = dynamic_cast<const SortCriteriaData*>(this->criteria().get());
    // Criteria of any other class give no word term.
    if (!criteria)
        return {};
    const qint64 offset = criteria->wordLineOffset();
    const qint64 number = criteria->wordLineNumber();
    QString line;
    switch (offset) {
    case SortCriteriaData::TextFromTop:
        line = lineNumber(number, record.textString());
        break;
    case SortCriteriaData::TextFromBottom:
        line = negativeLineNumber(number, record.textString());
        break;
    case SortCriteriaData::AddressBlockFromTop:
        line = lineNumber(number, freeformAddressBlock(record));
        break;
    case SortCriteriaData::AddressBlockFromBottom:
        line = negativeLineNumber(number, freeformAddressBlock(record));
        break;
    // An unknown offset leaves the line empty, and so the word too.
    default:
        break;
    }
    const qint64 word = criteria->wordNumber();
    // LastWord skips trailing spaces; any other number counts single spaces, so word 2 of "a  b"
    // is empty.
    return word == SortCriteriaData::LastWord ? lastWordOfLine(line) : wordNumber(word, line);
}

QString SortedData::postalCode(const RecordData& record) const
{
    // Reads the last word of the address block's last line; when that word is one of the country
    // names, the line before is used instead.
    const QString block = freeformAddressBlock(record);
    QString line = lastLineOfTextBlock(block);
    QString word = lastWordOfLine(line);
    static const QStringList countries{QStringLiteral("Canada"), QStringLiteral("U.S.A."),
                                       QStringLiteral("USA"), QStringLiteral("States")};
    if (countries.contains(word)) {
        line = nextToLastLineOfTextBlock(block);
        if (line.isEmpty())
            return {};
        word = lastWordOfLine(line);
    }
    // A three-character last word is taken as the second half of a Canadian code, so the line's
    // last seven characters are checked whole, as in "A1B 2C3".
    if (word.size() == 3 && line.size() >= 7) {
        const QString code = line.right(7);
        return matchesCanadianPostalCode(code) ? code : QString();
    }
    // Ten characters must form a ZIP+4 code such as "12345-6789".
    if (word.size() == 10) {
        const bool zipPlusFour = allDigits(QStringView(word).left(5)) &&
                                 word[5] == QLatin1Char('-') && allDigits(QStringView(word).mid(6));
        return zipPlusFour ? word : QString();
    }
    // Five digits are a plain ZIP code; anything else gives no term.
    if (word.size() == 5 && allDigits(word))
        return word;
    return {};
}

QString SortedData::lastLineOfTextBlock(const QString& block)
{
    return block.isEmpty() ? QString() : partFromEnd(block, u'\n', 1).toString();
}

QString SortedData::nextToLastLineOfTextBlock(const QString& block)
{
    return block.isEmpty() ? QString() : partFromEnd(block, u'\n', 2).toString();
}

QString SortedData::lineNumber(qint64 number, const QString& block)
{
    // Numbers below 1 count as 1, so that nothing is read out of range.
    return block.isEmpty() ? QString() : partAt(block, u'\n', number).toString();
}

// Below 1 counts as 1, the last line: for "a\nb\nc", number 2 gives "b" and 0 gives "c".
QString SortedData::negativeLineNumber(qint64 number, const QString& block)
{
    if (block.isEmpty())
        return {};
    return partFromEnd(block, u'\n', std::max<qint64>(number, 1)).toString();
}

QString SortedData::wordNumber(qint64 number, const QString& line)
{
    return partAt(line, u' ', number).toString();
}

// Trailing spaces are dropped first: "Jane Roe  " gives "Roe", and a line of only spaces gives a
// null string.
QString SortedData::lastWordOfLine(const QString& line)
{
    qsizetype end = line.size();
    while (end > 0 && line[end - 1] == u' ')
        --end;
    if (end == 0)
        return {};
    return partFromEnd(QStringView(line).first(end), u' ', 1).toString();
}
