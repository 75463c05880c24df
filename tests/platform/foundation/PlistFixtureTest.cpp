// Our XML reader and writer against property lists written by an independent
// serializer (tests/fixtures/plist/make_plist_fixtures.py).

#include "PlistBinaryReader.h"
#include "PlistBinaryWriter.h"
#include "PlistXmlReader.h"
#include "PlistXmlWriter.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <bit>
#include <functional>
#include <limits>
#include <ostream>
#include <string>

namespace {

// ---- building expected values ----

PlistDate utc(const char* iso)
{
    // Whole seconds only: toSecsSinceEpoch drops any fraction, and the result is measured from the
    // property-list reference date.
    const QDateTime dateTime = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    return {double(dateTime.toSecsSinceEpoch() - PlistDate::referenceDateUnixSeconds)};
}

// The fixture script's byte pattern: every byte value turns up, so every base64 digit does.
QByteArray pattern(int length, int seed)
{
    QByteArray bytes(length, Qt::Uninitialized);
    for (int i = 0; i < length; ++i)
        bytes[i] = char((seed + i * 37) % 256);
    return bytes;
}

PlistValue datafile()
{
    const QString fields[][2] = {{"6B29FC40-CA47-1067-B31D-00DD010662DA", "Name"},
                                 {"0F8FAD5B-D9CB-469F-A165-70867728950E", "Street"},
                                 {"7C9E6679-7425-40DE-944B-E07FC1F90AE7", "Notes"}};
    // The second record leaves Notes as an empty QString, so an empty string value is covered
    // inside real data.
    const QString values[][3] = {
        {QStringLiteral("Anna Müller"), QStringLiteral("Hauptstraße 5"),
         QStringLiteral("Allergie: Nüsse & Milch")},
        {QStringLiteral("李小龙"), QStringLiteral("1 Rue de l'Église"), QString()}};

    PlistArray fieldDefinitions;
    for (const auto& field : fields) {
        fieldDefinitions.append(PlistDictionary{
            {"Identifier", field[0]}, {"Name", field[1]}, {"Width", 150.0}, {"Show", true}});
    }
    PlistDictionary records;
    PlistArray catalog;
    for (int n = 0; n < 2; ++n) {
        // Zero-padded to five digits: record 1 becomes "R00001".
        const QString identifier = QStringLiteral("R%1").arg(n + 1, 5, 10, QLatin1Char('0'));
        PlistDictionary fieldValues;
        for (int f = 0; f < 3; ++f)
            fieldValues.insert(fields[f][0], values[n][f]);
        records.insert(
            identifier,
            PlistDictionary{
                {"RecordIdentifier", identifier},
                {"RecordName", ""},
                {"NeedsSync", n == 0},
                {"IsSum", false},
                {"RecordLocked", false},
                {"RecordWasLocked", n == 1},
                {"RecordCreatedDate", utc("2019-03-04T09:15:00Z")},
                {"RecordModifiedDate", utc("2023-11-30T17:42:05Z")},
                {"RecordViewedDate", utc("2023-11-30T17:42:05Z")},
                {"RecordCreatedBy", "Jane Appleseed"},
                {"RecordModifiedBy", "Jane Appleseed"},
                {"RecordViewedBy", "José Núñez"},
                {"Fields", fieldValues},
                {"TextString", QStringLiteral("Called on Tuesday <re: invoice #%1>.").arg(n + 1)},
                {"TextRTFD", pattern(90, n)},
            });
        catalog.append(PlistDictionary{{"Identifier", identifier},
                                       {"CurrentlySelected", true},
                                       {"PreviouslySelected", n == 0}});
    }
    // Settings, Records and Catalog give three-level nesting with dates, booleans, data, non-ASCII
    // text and markup characters in one document.
    return PlistDictionary{
        {"Settings",
         PlistDictionary{{"DataFormat", 1},
                         {"EditorMode", "List"},
                         {"Fields", fieldDefinitions},
                         {"Criteria", PlistDictionary{{"SearchString", ""}, {"MatchCase", false}}},
                         {"ListFontName", "Helvetica"},
                         {"PrintInfo", pattern(70, 7)}}},
        {"Records", records},
        {"Catalog", catalog},
    };
}

// Keys in the order the script listed them, so the writer has to sort them.
PlistValue unsortedKeys()
{
    const char* keys[] = {"beta", "Beta",   "alpha",  "Alpha", "_under", "10",  "9", "zeta",
                          "Zeta", "éclair", "Éclair", "ä",     "中",     "a b", "a"};
    PlistDictionary dictionary;
    int i = 0;
    // Each key gets its position as its value, 0 to 14, so a wrong pairing after sorting shows as
    // a wrong integer.
    for (const char* key : keys)
        dictionary.insert(QString::fromUtf8(key), i++);
    return dictionary;
}

QString controlCharacters()
{
    // Holds "a", the 28 controls from 1 to 31 other than tab, LF and CR, then "b" and DEL.
    QString text = QStringLiteral("a");
    for (char16_t c = 1; c < 32; ++c) {
        if (c != u'\t' && c != u'\n' && c != u'\r')
            text += QChar(c);
    }
    return text + QStringLiteral("b\x7f");
}

// ---- comparing strictly ----

QString kindName(PlistValue::Type type)
{
    // Indexed by the enum's numeric value, so the names must follow PlistValue::Type's declaration
    // order.
    static const char* const names[] = {"null", "boolean", "integer", "real",       "string",
                                        "data", "date",    "array",   "dictionary", "uid"};
    return QString::fromLatin1(names[int(type)]);
}

// PlistValue's own equality is numeric across booleans, integers and reals; a
// conformance check must also see the kind, the signedness and the exact bits.
QString firstDifference(const PlistValue& expected, const PlistValue& actual, const QString& path)
{
    const auto differ = [&](const QString& what) { return path + QStringLiteral(": ") + what; };
    // A kind mismatch stops the comparison here, before any kind-specific accessor is used.
    if (expected.type() != actual.type()) {
        return differ(QStringLiteral("%1, expected %2")
                          .arg(kindName(actual.type()), kindName(expected.type())));
    }
    switch (expected.type()) {
    case PlistValue::Type::Null:
        return {};
    case PlistValue::Type::Boolean:
        return expected.boolValue() == actual.boolValue() ? QString() : differ("boolean differs");
    case PlistValue::Type::Integer:
        // The raw bits and the signedness flag together tell -1 apart from the unsigned maximum.
        if (expected.integerBits() != actual.integerBits() ||
            expected.isUnsignedInteger() != actual.isUnsignedInteger()) {
            return differ(QStringLiteral("integer %1, expected %2")
                              .arg(actual.stringValue(), expected.stringValue()));
        }
        return {};
    case PlistValue::Type::Real:
        // Bit comparison separates -0.0 from 0.0 and matches equal NaNs; 17 significant digits
        // print the two doubles distinctly.
        if (std::bit_cast<quint64>(expected.realValue()) !=
            std::bit_cast<quint64>(actual.realValue())) {
            return differ(QStringLiteral("real %1, expected %2")
                              .arg(actual.realValue(), 0, 'g', 17)
                              .arg(expected.realValue(), 0, 'g', 17));
        }
        return {};
    case PlistValue::Type::String:
        return *expected.asString() == *actual.asString()
                   ? QString()
                   : differ(QStringLiteral("string \"%1\", expected \"%2\"")
                                .arg(*actual.asString(), *expected.asString()));
    case PlistValue::Type::Data:
        return *expected.asData() == *actual.asData()
                   ? QString()
                   : differ(QStringLiteral("data %1, expected %2")
                                .arg(QString::fromLatin1(actual.asData()->toHex()),
                                     QString::fromLatin1(expected.asData()->toHex())));
    case PlistValue::Type::Date:
        // Dates are compared bit for bit as well, and printed in fixed notation so the seconds are
        // readable.
        if (std::bit_cast<quint64>(expected.asDate()->secondsSinceReferenceDate) !=
            std::bit_cast<quint64>(actual.asDate()->secondsSinceReferenceDate)) {
            return differ(QStringLiteral("date %1, expected %2")
                              .arg(actual.asDate()->secondsSinceReferenceDate, 0, 'f')
                              .arg(expected.asDate()->secondsSinceReferenceDate, 0, 'f'));
        }
        return {};
    case PlistValue::Type::Array: {
        const PlistArray& e = *expected.asArray();
        const PlistArray& a = *actual.asArray();
        if (e.size() != a.size())
            return differ(QStringLiteral("%1 elements, expected %2").arg(a.size()).arg(e.size()));
        for (qsizetype i = 0; i < e.size(); ++i) {
            const QString difference =
                firstDifference(e.at(i), a.at(i), path + QStringLiteral("[%1]").arg(i));
            if (!difference.isEmpty())
                return difference;
        }
        return {};
    }
    case PlistValue::Type::Dictionary: {
        const PlistDictionary& e = *expected.asDictionary();
        const PlistDictionary& a = *actual.asDictionary();
        if (e.size() != a.size())
            return differ(QStringLiteral("%1 entries, expected %2").arg(a.size()).arg(e.size()));
        // Lookup by key, so entry order never matters here; order is checked through the written
        // bytes instead.
        for (const PlistDictionary::Entry& entry : e) {
            const PlistValue* other = a.find(entry.key);
            if (!other)
                return differ(QStringLiteral("no key \"%1\"").arg(entry.key));
            const QString difference =
                firstDifference(entry.value, *other, path + QLatin1Char('/') + entry.key);
            if (!difference.isEmpty())
                return difference;
        }
        return {};
    }
    case PlistValue::Type::Uid:
        return expected.asUid()->value == actual.asUid()->value ? QString() : differ("uid differs");
    }
    // Reached only for a kind value outside the enumerators handled above.
    return differ(QStringLiteral("unknown kind"));
}

// The first line where two documents part, quoted from both.
std::string firstDifferingLine(const QByteArray& expected, const QByteArray& actual)
{
    const QList<QByteArray> e = expected.split('\n');
    const QList<QByteArray> a = actual.split('\n');
    // The shorter document reads as "<end>" past its last line, so a missing tail shows as a
    // differing line.
    for (qsizetype i = 0; i < std::max(e.size(), a.size()); ++i) {
        const QByteArray el = i < e.size() ? e[i] : QByteArray("<end>");
        const QByteArray al = i < a.size() ? a[i] : QByteArray("<end>");
        if (el != al) {
            // Lines are reported counting from 1.
            return "line " + std::to_string(i + 1) + ":\n  expected: " + el.toStdString() +
                   "\n  written:  " + al.toStdString();
        }
    }
    return "documents are equal";
}

QByteArray fixtureBytes(const char* name)
{
    QFile file(QStringLiteral(NORVA_FIXTURES_DIR "/plist/xml/%1.plist").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// ---- the table ----

// The fixture as we write it: the platform writes controls raw, which XML 1.0 forbids and we
// leave out (all but tab and LF; CR is written as a reference).
QByteArray asWritten(QByteArray bytes)
{
    // Every byte of multi-byte UTF-8 is 0x80 or above, so only ASCII controls are removed, CR
    // among them.
    bytes.removeIf([](char c) { return uchar(c) < 0x20 && c != '\t' && c != '\n'; });
    return bytes;
}

struct Fixture {
    const char* name;
    std::function<PlistValue()> expected; // built afresh: containers are shared handles
};

// Named limits used by the integer-limits fixture.
constexpr qint64 kInt64Max = std::numeric_limits<qint64>::max();
constexpr qint64 kInt64Min = std::numeric_limits<qint64>::min();
constexpr quint64 kUInt64Max = std::numeric_limits<quint64>::max();

// Each name maps to plist/xml/<name>.plist, and every fixture runs through all three tests below.
const Fixture kFixtures[] = {
    {"booleans",
     [] {
         return PlistArray{true, false};
     }},
    {"integers",
     [] {
         // Covers the 32-bit signed limits and 2^32. The qint64 casts keep those literals from
         // being read as int.
         return PlistArray{0, 1, -1, 42, -42, 2147483647, qint64(-2147483648), qint64(4294967296)};
     }},
    {"integer-limits",
     [] {
         // The unsigned maximum must come back unsigned; firstDifference checks signedness as well
         // as bits.
         return PlistArray{kInt64Max, kInt64Min, kUInt64Max};
     }},
    {"reals",
     [] {
         return PlistArray{0.1, 1e300, -2.5, 1.0, 1e-7, 0.0, 3.141592653589793, 1e15, 1e16, 5e-324};
     }},
    {"data-empty", [] { return QByteArray(); }},
    {"data-lengths",
     [] {
         PlistArray array;
         // Lengths 1, 2 and 3 give each remainder modulo 3, so every base64 padding case appears.
         for (int n : {1, 2, 3, 51, 52})
             array.append(pattern(n, n));
         return array;
     }},
    {"data-long", [] { return pattern(200, 1); }},
    {"data-depth-1",
     [] {
         // The same kind of blob at growing nesting depths, with a different seed each time.
         return PlistDictionary{{"Data", pattern(100, 2)}};
     }},
    {"data-depth-2",
     [] {
         return PlistDictionary{{"Outer", PlistDictionary{{"Data", pattern(100, 3)}}}};
     }},
    {"data-depth-3",
     [] {
         return PlistDictionary{
             {"Outer", PlistDictionary{{"Middle", PlistArray{pattern(100, 4)}}}}};
     }},
    {"dates",
     [] {
         // The first and fourth dates are -2^31 and 2^31 seconds from the Unix epoch.
         return PlistArray{utc("1901-12-13T20:45:52Z"), utc("1969-07-20T20:17:40Z"),
                           utc("2001-01-01T00:00:00Z"), utc("2038-01-19T03:14:08Z"),
                           utc("2100-02-28T12:00:00Z")};
     }},
    {"string-markup", [] { return "a & b < c > d; <key>&amp;</key>"; }},
    {"string-astral", [] { return "\U0001D11E \U0001F600"; }},
    {"string-latin", [] { return "Crème brûlée, naïve Ångström, Øre, Œuvre, ß"; }},
    {"string-cjk", [] { return "日本語のテキスト 中文 한국어"; }},
    {"string-whitespace", [] { return "  two leading\tand tab\nnew line  "; }},
    {"string-empty", [] { return ""; }},
    {"string-carriage-return",
     [] {
         // A lone CR and a CR LF pair must both survive reading and writing.
         return PlistDictionary{{"Text", "first\r\nsecond\rthird"}};
     }},
    {"string-control-characters",
     [] {
         return PlistDictionary{{"Text", controlCharacters()}};
     }},
    {"array-empty", [] { return PlistArray(); }},
    {"dict-empty", [] { return PlistDictionary(); }},
    {"nested-containers",
     [] {
         return PlistDictionary{
             {"List", PlistArray{PlistArray(),
                                 PlistArray{1, PlistArray{true, PlistDictionary{{"Deep", "yes"}}}},
                                 PlistDictionary()}},
             {"Map", PlistDictionary{{"Empty", PlistDictionary()},
                                     {"Inner", PlistDictionary{{"Values", PlistArray{"a", 2.5}}}}}},
         };
     }},
    {"dict-sorted-keys", unsortedKeys},
    {"datafile", datafile},
};

void PrintTo(const Fixture& fixture, std::ostream* out)
{
    *out << fixture.name;
}

class PlistFixtureTest : public testing::TestWithParam<Fixture> {};

TEST_P(PlistFixtureTest, XmlReader_Fixture_ReadsExpectedValue)
{
    const QByteArray bytes = fixtureBytes(GetParam().name);
    ASSERT_FALSE(bytes.isEmpty()) << "missing fixture";

    const PlistReadResult result = PlistXmlReader::read(bytes);

    ASSERT_TRUE(result.ok()) << result.error->toString().toStdString();
    // An empty difference means a match; otherwise the path and both values are shown on failure.
    EXPECT_EQ(firstDifference(GetParam().expected(), result.value, "root").toStdString(), "");
}

TEST_P(PlistFixtureTest, XmlWriter_ExpectedValue_WritesFixtureBytes)
{
    const QByteArray bytes = fixtureBytes(GetParam().name);
    const PlistValue expected = GetParam().expected();

    const QByteArray written = PlistXmlWriter::toBytes(expected);

    // Compared byte for byte against the fixture with raw controls stripped; the line diff is
    // built only on failure.
    EXPECT_TRUE(written == asWritten(bytes)) << firstDifferingLine(asWritten(bytes), written);
}

// XML to binary and back: every kind survives the binary format, and the XML
// written afterwards is still the fixture.
TEST_P(PlistFixtureTest, BinaryRoundTrip_FixtureRead_WritesSameXml)
{
    const QByteArray bytes = fixtureBytes(GetParam().name);
    const PlistReadResult fromXml = PlistXmlReader::read(bytes);
    ASSERT_TRUE(fromXml.ok()) << fromXml.error->toString().toStdString();

    // Whatever the XML reader produced must also pass through the binary format unchanged.
    const QByteArray binary = PlistBinaryWriter::toBytes(fromXml.value);
    ASSERT_TRUE(PlistBinaryReader::isBinary(binary));
    const PlistReadResult fromBinary = PlistBinaryReader::read(binary);

    ASSERT_TRUE(fromBinary.ok()) << fromBinary.error->toString().toStdString();
    EXPECT_EQ(firstDifference(fromXml.value, fromBinary.value, "root").toStdString(), "");
    // Writing XML from the binary result must again give the fixture bytes, which proves nothing
    // was lost in either direction.
    const QByteArray written = PlistXmlWriter::toBytes(fromBinary.value);
    EXPECT_TRUE(written == asWritten(bytes)) << firstDifferingLine(asWritten(bytes), written);
}

INSTANTIATE_TEST_SUITE_P(Xml, PlistFixtureTest, testing::ValuesIn(kFixtures),
                         [](const testing::TestParamInfo<Fixture>& info) {
                             std::string name = info.param.name;
                             // gtest parameter names may contain only letters, digits and
                             // underscores, so "data-depth-1" becomes "data_depth_1".
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
