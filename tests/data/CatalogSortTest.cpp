/*
 * Checks how a catalog orders its records: sort kinds chosen by a numeric compare selector, the
 * name, postal-code, line, word and date terms that SortedData derives from a record, and one
 * stable order when many records are sorted. The helper sorted() installs fresh criteria and a US
 * English locale on a CatalogFixture, sorts, and reads back the identifiers in order. Each test
 * installs a UserDefaults kept in a temporary directory as the standard one, so the title list the
 * name term reads comes from there. TrickyCatalog builds seeded random catalogs, and their
 * AllFields sort is compared with VKSortTermsData sorting the same whole terms directly.
 */
#include "CatalogFixture.h"
#include "RecordDataTesting.h"

#include "CatalogDocument.h"
#include "UserDefaults.h"
#include "VKSortTermsData.h"

#include <QTemporaryDir>

#include <algorithm>
#include <random>

#include <gtest/gtest.h>

namespace {

// The address block is the text after the first line.
class FirstLineIsNotAddress : public CatalogDocument {
public:
    // The postal-code search sees everything after the first line. section(..., 1) returns the
    // sections from index 1 onward, so "Name\n1 Bay St\nToronto ON M5V 2T6" gives "1 Bay
    // St\nToronto ON M5V 2T6", and a single line gives "".
    QString freeformAddressBlockForRecord(const RecordData& record) const override
    {
        return record.textString().section(QLatin1Char('\n'), 1);
    }
};

// Stored as the SortTitleList user default in NameTerm_RemovesTitlesAndCommas. With these titles,
// "Mr." and "Dr." in front and "III", "I" or "Jr." after a name are dropped.
const QStringList defaultTitles{"D.D.S.", "DDS",  "D.D.", "DD",   "Dr.", "Fr.",   "IV",
                                "III",    "II",   "I",    "J.P.", "JP",  "Jr.",   "M.D.",
                                "MD",     "Miss", "Mr.",  "Mrs.", "Ms.", "Ph.D.", "PhD",
                                "Rev.",   "R.N.", "RN",   "Sr."};

class CatalogSortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Settings read during a sort come from this temporary store. TearDown unsets it, so it
        // does not outlive m_dir.
        UserDefaults::setStandardUserDefaults(&m_defaults);
    }
    void TearDown() override { UserDefaults::setStandardUserDefaults(nullptr); }

    // Each call replaces the whole criteria, so settings from an earlier call do not leak into the
    // next. kind is the compare selector number, and the locale is set again before every sort.
    static QStringList sorted(CatalogFixture& fixture, qint64 kind, const QString& primary,
                              const QString& secondary = QString(), bool descending = false)
    {
        auto criteria = SubsetSortCriteriaData::criteria();
        criteria->setCompareSelector(kind);
        criteria->setPrimaryFieldIdentifier(primary);
        criteria->setSecondaryFieldIdentifier(secondary);
        criteria->setDescending(descending);
        fixture.catalog->setCriteria(criteria);
        fixture.catalog->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        fixture.catalog->sort();
        return fixture.order();
    }

    QTemporaryDir m_dir;
    // m_dir is declared before m_defaults, so the directory exists when m_defaults is built from
    // its path.
    UserDefaults m_defaults{m_dir.path()};
};

} // namespace

TEST_F(CatalogSortTest, Kinds_OrderByTheirTerms)
{
    // The expectations read each record as identifier, text, F1, F2.
    CatalogFixture numbers({{"ten", "", "10", "b"},
                            {"nine", "", "9", "a"},
                            {"empty", "", "", "c"},
                            {"missing", "", QString(), "d"}});
    // Kind 2 orders F1 as numbers, so 9 comes before 10, though "10" would come first as text.
    // Empty and missing values come first, in catalog order.
    EXPECT_EQ(sorted(numbers, 2, "F1"), QStringList({"empty", "missing", "nine", "ten"}));
    EXPECT_EQ(sorted(numbers, 2, "F1", "F2"), QStringList({"empty", "missing", "ten", "nine"}));
    // Descending reverses the whole list, with empty and missing values moving to the end.
    EXPECT_EQ(sorted(numbers, 2, "F1", QString(), true),
              QStringList({"ten", "nine", "missing", "empty"}));
    // With unknown selector 99 the expected order follows F2 as text: a, b, c, d.
    EXPECT_EQ(sorted(numbers, 99, "F2"), QStringList({"nine", "ten", "empty", "missing"}));

    CatalogFixture dates({{"late", "", "3/14/2026"}, {"empty", "", ""}, {"early", "", "1/2/1999"}});
    // Kind 3 reads F1 as month/day/year, so 1/2/1999 comes before 3/14/2026. The empty value comes
    // first.
    EXPECT_EQ(sorted(dates, 3, "F1"), QStringList({"empty", "early", "late"}));

    CatalogFixture texts({{"b", "beta"}, {"A", "Alpha"}, {"a", "alpha"}});
    // Kind 11 with no field orders by the text without regard to case. "Alpha" and "alpha" tie and
    // keep their catalog order, A before a.
    EXPECT_EQ(sorted(texts, 11, ""), QStringList({"A", "a", "b"}))
        << "equal terms keep their order";
    EXPECT_EQ(sorted(texts, 1, "Text"), QStringList({"A", "a", "b"}));
    // Descending on "Text" gives b, a, A, so the tie between A and a is reversed as well.
    EXPECT_EQ(sorted(texts, 1, "Text", QString(), true), QStringList({"b", "a", "A"}))
        << "descending reverses ties too";
}

TEST_F(CatalogSortTest, AllFields_UseTheCatalogsOwnFieldDefinitions)
{
    CatalogFixture fixture(
        {{"x", "same", "b", "1"}, {"y", "same", "a", "2"}, {"z", "same", "a", "1"}});
    // Kind 5 compares all fields in their definition order. The texts tie, so F1 decides (a before
    // b), and F2 breaks the tie between z (1) and y (2).
    EXPECT_EQ(sorted(fixture, 5, ""), QStringList({"z", "y", "x"}));
}

TEST_F(CatalogSortTest, NameTerm_RemovesTitlesAndCommas)
{
    PlistArray titles;
    for (const QString& title : defaultTitles)
        titles.append(title);
    m_defaults.setObject(titles, "SortTitleList");
    RecordData record;
    // A SortedData with no document and default criteria takes the name from the first line of the
    // record text.
    const SortedData catalog;
    struct Case {
        QString line;
        QString term;
    };
    // The term is the last name, a tab, then the first name. "Smith, John" already puts the last
    // name first, so it gives "John\tSmith". In "Dr. John Q. Public, Jr." the titles are removed
    // first, and the comma before them does not swap anything. "I" is dropped only as a whole
    // word, so "Ivy" survives.
    const Case cases[] = {
        {"Mr. John Smith", "Smith\tJohn"},   {"Smith, John", "John\tSmith"},
        {"John Smith III", "Smith\tJohn"},   {"Dr. John Q. Public, Jr.", "Public\tJohn"},
        {"John Ivy Smith I", "Smith\tJohn"}, {"Ivy Smith", "Smith\tIvy"},
    };
    for (const Case& c : cases) {
        record.setTextString(c.line, RecordDataTesting::key());
        EXPECT_EQ(catalog.nameOnLine(record), c.term) << c.line.toStdString();
    }
    // With no title list, "Mr." is taken as the first name: "Smith\tMr.".
    m_defaults.removeObjectForKey("SortTitleList");
    record.setTextString("Mr. John Smith", RecordDataTesting::key());
    EXPECT_EQ(catalog.nameOnLine(record), "Smith\tMr.");
}

TEST_F(CatalogSortTest, PostalTerm_FindsCanadianZipAndFiveDigitCodes)
{
    SortedData catalog;
    const FirstLineIsNotAddress document;
    // The address block now comes from FirstLineIsNotAddress, so the first line of each text is
    // never searched.
    catalog.setDocument(&document);
    RecordData record;
    struct Case {
        QString text;
        QString term;
    };
    // A Canadian letter-digit-letter space digit-letter-digit code, or five digits with an
    // optional -dddd, is found even when more lines follow. Six digits, the pattern "M5V 22T" and
    // a block with no code all give "".
    const Case cases[] = {
        {"Name\n1 Bay St\nToronto ON M5V 2T6", "M5V 2T6"},
        {"Name\n1 Main St\nSpringfield IL 62704-1234\nUSA", "62704-1234"},
        {"Name\nSpringfield IL 62704", "62704"},
        {"Name\nSpringfield 627041", ""},
        {"Name\n1 Main St\n\nUSA", ""},
        {"Name\nToronto ON M5V 22T", ""},
    };
    for (const Case& c : cases) {
        record.setTextString(c.text, RecordDataTesting::key());
        EXPECT_EQ(catalog.postalCode(record), c.term) << c.text.toStdString();
    }
}

TEST_F(CatalogSortTest, LinesAndWords_StayInRange)
{
    const QString block = "first line\nsecond  line \nlast one";
    // Line numbers are 1-based and clamp at both ends: 0 gives the first line, and 9 gives the
    // last of three.
    EXPECT_EQ(SortedData::lineNumber(2, block), "second  line ");
    EXPECT_EQ(SortedData::lineNumber(9, block), "last one");
    EXPECT_EQ(SortedData::lineNumber(0, block), "first line");
    // Counts from the end: 1 is the last line, and 9 clamps to the first.
    EXPECT_EQ(SortedData::negativeLineNumber(1, block), "last one");
    EXPECT_EQ(SortedData::negativeLineNumber(9, block), "first line");
    EXPECT_EQ(SortedData::nextToLastLineOfTextBlock("only"), "only");
    // Unlike lines, a word number past the end gives "" rather than clamping. Word 2 of "second
    // line " is also "".
    EXPECT_EQ(SortedData::wordNumber(2, "second  line "), "");
    EXPECT_EQ(SortedData::wordNumber(9, "second  line "), "");
    EXPECT_EQ(SortedData::wordNumber(-5, "a b"), "a");
    // Trailing and doubled spaces are skipped, and a line of spaces has no last word.
    EXPECT_EQ(SortedData::lastWordOfLine("second  line "), "line");
    EXPECT_EQ(SortedData::lastWordOfLine("   "), "");

    auto criteria = SortCriteriaData::criteria();
    // Offsets far beyond either end still select a word: line -7 and word -3 end at "one", the
    // last word of the block.
    criteria->setWordLineOffset(-7);
    criteria->setWordNumber(-3);
    SortedData catalog;
    catalog.setCriteria(criteria);
    RecordData record;
    record.setTextString(block, RecordDataTesting::key());
    EXPECT_EQ(catalog.wordOnLine(record), "one");
}

TEST_F(CatalogSortTest, DateTerms_AreUniversalTimeText)
{
    RecordData record;
    record.setCreatedDate(
        PlistDate::fromDateTime(QDateTime(QDate(2026, 12, 9), QTime(1, 2, 3), Qt::UTC)));
    const SortedData catalog;
    // A date field's term is its UTC time as text, "yyyy-MM-dd hh:mm:ss +0000". An unknown field
    // name gives a null value.
    EXPECT_EQ(catalog.termForField("CreatedDate", record), PlistValue("2026-12-09 01:02:03 +0000"));
    EXPECT_TRUE(catalog.termForField("NoSuchField", record).isNull());
}

TEST_F(CatalogSortTest, LargeCatalog_TermsMadeSideBySide_SortAsOneStableOrder)
{
    // Enough records for the terms to be split: every chunk boundary must hold, and
    // equal terms keep the catalog's order across chunks.
    QList<CatalogFixture::Record> records;
    // F1 is (i * 7919) % 101, so there are 101 distinct values with about 198 ties each. For
    // example, i = 1 gives 7919 - 78 * 101 = 41.
    for (int i = 0; i < 20000; ++i)
        records.append({QString::number(i), "", QString::number((i * 7919) % 101)});
    CatalogFixture fixture(records);
    QStringList expected = fixture.order();
    // stable_sort over the fixture's starting order fixes the expected place of every tie. Sort
    // kind 2 must match it exactly.
    std::stable_sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
        return (a.toInt() * 7919) % 101 < (b.toInt() * 7919) % 101;
    });
    EXPECT_EQ(sorted(fixture, 2, "F1"), expected);
}

namespace {

// A catalog whose values and texts are made of pieces that fold, decompose, reorder or
// sort below a tab, long runs that carry a difference past the first units, exact and
// near copies, values that are no text, entries without a record and a definition
// without an identifier. A lead given starts every record's first value.
struct TrickyCatalog {
    // The record store the catalog built at the end of the constructor reads from.
    std::shared_ptr<DatafileRecordsData> records =
        std::make_shared<DatafileRecordsData>(PlistDictionary());
    std::shared_ptr<SubsetSortedData> catalog;

    TrickyCatalog(quint32 seed, int count, const QString& lead)
    {
        const QStringList pieces{
            "a", "A", "b", "Zed", "\t", QString(QChar(1)), QString(QChar(0)), " ",
            QString::fromUtf8("\u00e9"), QString::fromUtf8("e\u0301"), QString::fromUtf8("\u0301"),
            QString::fromUtf8("\u00df"), QString::fromUtf8("\ufb01"), QString::fromUtf8("\U00010400"),
            QString::fromUtf8("\u01c4"), QString::fromUtf8("\u1e0b\u0323"), QString::fromUtf8("\u212a"),
            QString(50, u'x'), QString(50, u'X'), QString(40, QChar(0xe9)),
            QString::fromUtf8("\uac00"), QString::fromUtf8("\u0344")};
        // A fixed seed rebuilds the same catalog on every run. below(n) returns 0 to n-1 by
        // modulo.
        std::mt19937 random(seed);
        const auto below = [&](int n) { return int(random() % unsigned(n)); };
        // Joins 0 to 4 random pieces, so empty texts occur too.
        const auto text = [&] {
            QString made;
            for (int n = below(5); n > 0; --n)
                made += pieces.at(below(int(pieces.size())));
            return made;
        };
        const QStringList fields{"F1", "F2", "F3"};
        QList<std::shared_ptr<RecordData>> made;
        PlistArray entries;
        for (int i = 0; i < count; ++i) {
            const QString identifier = QString::number(i);
            entries.append(PlistDictionary{{"Identifier", identifier}});
            // About one entry in 40 is listed without a stored record.
            if (below(40) == 0)
                continue; // an entry naming no record
            auto record = std::make_shared<RecordData>();
            record->setIdentifier(identifier);
            // After the first record, about a third copy an earlier record. Half of those then
            // change one field, a quarter append one piece to the text, and a quarter stay exact
            // copies.
            if (!made.isEmpty() && below(3) == 0) {
                const std::shared_ptr<RecordData>& model = made.at(below(int(made.size())));
                PlistDictionary values = model->fields().shallowCopy();
                QString plain = model->textString();
                if (below(2) == 0)
                    values.insert(fields.at(below(3)), text());
                else if (below(2) == 0)
                    plain += pieces.at(below(int(pieces.size())));
                record->setFields(values, RecordDataTesting::key());
                record->setTextString(plain, RecordDataTesting::key());
            } else {
                PlistDictionary values;
                for (const QString& field : fields) {
                    // For each field: 0 stores the number 42, 1 leaves the field absent, and 2 to
                    // 9 store random text.
                    const int kind = below(10);
                    if (kind == 0)
                        values.insert(field, 42);
                    else if (kind > 1)
                        values.insert(field, text());
                }
                record->setFields(values, RecordDataTesting::key());
                record->setTextString(text(), RecordDataTesting::key());
            }
            // With a lead, every record's F1, absent or not, starts with the same run, so the
            // first units of F1 tie across the catalog.
            if (!lead.isEmpty()) {
                PlistDictionary values = record->fields().shallowCopy();
                values.insert("F1", lead + values.stringForKey("F1"));
                record->setFields(values, RecordDataTesting::key());
            }
            records->setRecord(record, identifier);
            made.append(record);
        }
        // The catalog is built from every entry, including those that name no record.
        catalog = SortedData::catalogWithSortedArray<SubsetSortedData>(entries, records, nullptr);
        // The definition with only a Name and no Identifier sits between F1 and F2.
        catalog->setFieldDefinitionsSource([] {
            return PlistArray{PlistDictionary{{"Identifier", "F1"}}, PlistDictionary{{"Name", "None"}},
                              PlistDictionary{{"Identifier", "F2"}}, PlistDictionary{{"Identifier", "F3"}}};
        });
    }

    // Identifiers in the current sorted order, including entries without a record.
    QStringList order() const
    {
        QStringList identifiers;
        for (const PlistValue& entry : catalog->sortedArray())
            identifiers.append(SortedData::identifierOfEntry(entry));
        return identifiers;
    }
};

} // namespace

TEST_F(CatalogSortTest, AllFields_OrderAsTheWholeTermsDo)
{
    // Seed 4 builds a single entry. Seed 5's 8000 records all start F1 with 40 'p', one long run
    // of ties.
    const struct {
        quint32 seed;
        int count;
        bool caseSensitive;
        bool descending;
        QString lead; // one long run of ties when every record starts alike
    } cases[] = {{1, 3000, false, false, {}},
                 {2, 3000, true, false, {}},
                 {3, 500, false, true, {}},
                 {4, 1, false, false, {}},
                 {5, 8000, false, false, QString(40, u'p')}};
    for (const auto& c : cases) {
        TrickyCatalog tricky(c.seed, c.count, c.lead);
        // The sort as terms: the whole term of each record, compared by its folded key.
        const RecordData none;
        // The expected order sorts each entry's whole AllFields term through VKSortTermsData. An
        // entry without a record gets the term of an empty RecordData.
        PlistArray expected = VKSortTermsData::sortObjectsFromArray(
            tricky.catalog->sortedArray(),
            [&](const PlistValue& entry) {
                const RecordData* record = tricky.catalog->recordForEntry(entry);
                return tricky.catalog->termForField("AllFields", record ? *record : none);
            },
            c.caseSensitive);
        QStringList expectedOrder;
        for (const PlistValue& entry : expected)
            expectedOrder.append(SortedData::identifierOfEntry(entry));
        // Descending must be the exact reverse of the ascending order, ties included.
        if (c.descending)
            std::reverse(expectedOrder.begin(), expectedOrder.end());

        auto criteria = SubsetSortCriteriaData::criteria();
        // The catalog's own AllFields sort, with the same case setting, must give that same order.
        criteria->setCompareSelector(SortCriteriaData::AllFieldsKind);
        criteria->setCaseSensitive(c.caseSensitive);
        criteria->setDescending(c.descending);
        tricky.catalog->setCriteria(criteria);
        tricky.catalog->sort();
        EXPECT_EQ(tricky.order(), expectedOrder) << "seed " << c.seed;
    }
}
