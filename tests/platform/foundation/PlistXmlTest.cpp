/*
 * Tests the XML form of property lists. PlistXmlWriter turns values into the platform's layout,
 * PlistXmlReader reads them back, and strictXmlError and xmlPiecesParseAsOneCore give further
 * checks on the results. Round trips feed writer output to the reader through readOk, and
 * exact-byte tests build the expected text with document(). Several tests make containers large
 * enough for the writer to work on several threads. They compare the result both with toBytes and
 * with the DictionarySource path, where a key list and a callback supply a dictionary's entries on
 * demand and must come out exactly as a real dictionary would.
 */
#include "PlistBinaryWriter.h"
#include "PlistXmlReader.h"
#include "PlistXmlWriter.h"

#include "FailingDevice.h"
#include "PlistFuzzChecks.h"
#include "StrictXml.h"

#include <QBuffer>
#include <QDateTime>
#include <QDirIterator>
#include <QStringDecoder>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace {

QByteArray document(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n" +
           body + "</plist>\n";
}

// Reads bytes that must parse, printing the error and the input on failure. The error is only
// dereferenced inside the message, which gtest evaluates on failure alone, and the value is
// returned either way.
PlistValue readOk(const QByteArray& bytes)
{
    const PlistReadResult result = PlistXmlReader::read(bytes);
    EXPECT_TRUE(result.ok()) << (result.error ? result.error->toString().toStdString() : "") << "\n"
                             << bytes.toStdString();
    return result.value;
}

// One dictionary holding each value kind at its edges. It has both 64-bit integer extremes and the
// unsigned maximum, a real with an integral value, and text that needs entities and holds a
// character above U+FFFF. It also has empty data and containers, and dates well before and after
// the reference date.
PlistValue everyKind()
{
    PlistDictionary nested{{"empty array", PlistArray()}, {"empty dict", PlistDictionary()}};
    return PlistDictionary{
        {"bool", true},
        {"false", false},
        {"int", qint64(-42)},
        {"int64 max", std::numeric_limits<qint64>::max()},
        {"int64 min", std::numeric_limits<qint64>::min()},
        {"uint64 max", std::numeric_limits<quint64>::max()},
        {"real", 0.1},
        {"big real", 1e300},
        {"integral real", 3.0},
        {"string", "caf\u00e9 \U0001D11E & <tag> \r\n\t\x7f end"},
        {"empty string", ""},
        {"data", QByteArray("\x00\x01\x02\xff", 4)},
        {"empty data", QByteArray()},
        {"date 1901", PlistDate{-3155760000.0}},
        {"date 2100", PlistDate{3124137600.0}},
        {"array", PlistArray{1, "two", PlistArray{3.5}}},
        {"nested", nested},
    };
}

} // namespace

TEST(PlistXmlTest, RoundTrip_EveryKind_ReadsBackEqual)
{
    const PlistValue value = everyKind();
    const QByteArray bytes = PlistXmlWriter::toBytes(value);
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_EQ(readOk(bytes), value);
    // The integral real stays a real, the 64-bit unsigned stays unsigned.
    const PlistValue back = readOk(bytes);
    EXPECT_EQ(back.asDictionary()->value("integral real").type(), PlistValue::Type::Real);
    EXPECT_TRUE(back.asDictionary()->value("uint64 max").isUnsignedInteger());
}

TEST(PlistXmlTest, Writer_SmallDocument_MatchesPlatformLayout)
{
    const PlistValue value = PlistDictionary{
        {"b", PlistArray{true, qint64(7), PlistArray(), PlistDictionary()}},
        {"a", "x\ry<&>"},
        {"B", QByteArray("hello")},
    };
    // Keys come in sorted order, with uppercase B before a and b, and each level adds one tab.
    // Base64 sits on its own indented lines, empty containers become self-closing tags, and CR is
    // written as &#13;.
    EXPECT_EQ(PlistXmlWriter::toBytes(value).toStdString(),
              document("<dict>\n"
                       "\t<key>B</key>\n"
                       "\t<data>\n"
                       "\taGVsbG8=\n"
                       "\t</data>\n"
                       "\t<key>a</key>\n"
                       "\t<string>x&#13;y&lt;&amp;&gt;</string>\n"
                       "\t<key>b</key>\n"
                       "\t<array>\n"
                       "\t\t<true/>\n"
                       "\t\t<integer>7</integer>\n"
                       "\t\t<array/>\n"
                       "\t\t<dict/>\n"
                       "\t</array>\n"
                       "</dict>\n")
                  .toStdString());
}

TEST(PlistXmlTest, Writer_Data_LineWidthShrinksWithIndentation)
{
    // 200 bytes give more base64 than one line holds, so the first line after <data> shows the
    // full line width.
    const QByteArray data(200, '\x5a');
    struct Case {
        int depth;
        qsizetype lineLength;
    };
    // The expected width falls by 8 for each level of nesting: 76 at the top, 68 at depth 1 and 52
    // at depth 3 (76 − 24). At depth 9 plain subtraction would give 4, but 12 is expected, so the
    // shrinking stops before that.
    for (const Case& c : {Case{0, 76}, Case{1, 68}, Case{3, 52}, Case{9, 12}}) {
        PlistValue value = data;
        // Wraps the data in depth arrays so its lines sit depth tabs deep.
        for (int i = 0; i < c.depth; ++i)
            value = PlistArray{value};
        const QList<QByteArray> lines = PlistXmlWriter::toBytes(value).split('\n');
        const auto first = std::find_if(lines.begin(), lines.end(),
                                        [](const QByteArray& line) { return line.endsWith("<data>"); });
        ASSERT_NE(first, lines.end());
        // The first base64 line, without its indentation, must have the expected width, and its
        // tabs must number exactly the nesting depth.
        EXPECT_EQ((first + 1)->trimmed().size(), c.lineLength) << "depth " << c.depth;
        EXPECT_EQ((first + 1)->count('\t'), c.depth) << "depth " << c.depth;
    }
}

TEST(PlistXmlTest, RealText_ShortestRoundTripForm)
{
    // Real text uses the shortest digits that read back exactly and adds .0 to integral values
    // (1.0, 150.0, -0.0). It switches to exponent form with at least two exponent digits for 1e-7
    // and 1e16, while 123456789012345.0 stays positional, and it spells out the infinities and
    // NaN.
    const std::pair<double, const char*> cases[] = {
        {0.1, "0.1"},
        {1.0, "1.0"},
        {-2.5, "-2.5"},
        {1e300, "1e+300"},
        {1e-7, "1e-07"},
        {0.0001, "0.0001"},
        {1e16, "1e+16"},
        {123456789012345.0, "123456789012345.0"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {150.0, "150.0"},
        {std::numeric_limits<double>::infinity(), "+infinity"},
        {-std::numeric_limits<double>::infinity(), "-infinity"},
        {std::nan(""), "nan"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(PlistXmlWriter::realText(value).toStdString(), text);

    // The fixed seed makes failures repeat. Random 64-bit patterns reinterpreted as doubles reach
    // every exponent, subnormals included. Infinities and NaNs are skipped because NaN never
    // compares equal, and the infinities are covered above.
    std::mt19937_64 random(7);
    for (int i = 0; i < 2000; ++i) {
        const double value = std::bit_cast<double>(random());
        if (!std::isfinite(value))
            continue;
        const PlistValue back = readOk(document("<real>" + PlistXmlWriter::realText(value) + "</real>\n"));
        ASSERT_EQ(back.realValue(), value) << PlistXmlWriter::realText(value).toStdString();
    }
}

TEST(PlistXmlTest, DateText_UtcWholeSecondsAcrossEras)
{
    // Dates are written in UTC and rounded down to whole seconds. The second case shows 978307200
    // as the distance from the Unix epoch to the reference date. The 0.75 and -0.5 cases show
    // rounding toward negative infinity, so -0.5 lands on the last second before the reference
    // date.
    const std::pair<double, const char*> cases[] = {
        {0, "2001-01-01T00:00:00Z"},
        {-978307200, "1970-01-01T00:00:00Z"},
        {-3155760000.0, "1901-01-01T00:00:00Z"},
        {-978307200 - 14182940, "1969-07-20T20:17:40Z"},
        {3124137600.0, "2100-01-01T00:00:00Z"},
        {1169832648.0, "2038-01-26T17:30:48Z"},
        {0.75, "2001-01-01T00:00:00Z"},
        {-0.5, "2000-12-31T23:59:59Z"},
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(PlistXmlWriter::dateText(PlistDate{seconds}).toStdString(), text);
        const PlistValue back = readOk(document(QByteArray("<date>") + text + "</date>\n"));
        // Reading gives back whole seconds only, the floor of what was written.
        EXPECT_EQ(back.asDate()->secondsSinceReferenceDate, std::floor(seconds)) << text;
    }
}

// Dates the four-digit-year form cannot hold are clamped on writing. Anything from year 10000 on,
// including the largest double and +infinity, becomes the last second of 9999, and anything before
// year 0000 becomes its first second. NaN and the smallest subnormal both write as the reference
// date.
TEST(PlistXmlTest, Dates_BeyondTheFourDigitYears_AreWrittenClampedAndAlwaysReadBack)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    const std::pair<double, const char*> cases[] = {
        {1e308, "9999-12-31T23:59:59Z"},
        {std::numeric_limits<double>::max(), "9999-12-31T23:59:59Z"},
        {inf, "9999-12-31T23:59:59Z"},
        {253402300800.0 - 978307200, "9999-12-31T23:59:59Z"}, // 10000-01-01
        {-1e308, "0000-01-01T00:00:00Z"},
        {-inf, "0000-01-01T00:00:00Z"},
        {-62167219200.0 - 978307200 - 1, "0000-01-01T00:00:00Z"}, // the last second of -0001
        {-62167219200.0 - 978307200, "0000-01-01T00:00:00Z"},
        {-63114076800.0, "0000-12-30T00:00:00Z"}, // the platform's distant past
        {std::nan(""), "2001-01-01T00:00:00Z"},
        {std::numeric_limits<double>::denorm_min(), "2001-01-01T00:00:00Z"},
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(PlistXmlWriter::dateText(PlistDate{seconds}).toStdString(), text) << seconds;
        // Saved once, the document opens again with the date as written.
        const PlistDictionary saved{{"date", PlistDate{seconds}}, {"F2", "next"}};
        const PlistValue back = readOk(PlistXmlWriter::toBytes(saved));
        // writtenDate gives the date the writer actually puts down for these seconds. The saved
        // document must read back with that date and its sibling entry untouched, and writing that
        // date again must give the same text.
        const PlistValue written = PlistXmlWriter::writtenDate(PlistDate{seconds});
        EXPECT_EQ(back, PlistValue(PlistDictionary{{"date", written}, {"F2", "next"}})) << text;
        EXPECT_EQ(PlistXmlWriter::dateText(*written.asDate()).toStdString(), text);
    }
}

// Other writers may use five-digit or signed years. Each case here moves the year-10000 or year-0
// boundary by one 400-year cycle: 10400 is 253402300800 (year 10000, as above) plus the cycle.
// Year 1 starts 366 days after year 0, which is a leap year as a multiple of 400.
TEST(PlistXmlTest, Reader_ExpandedYears_ReadAsOtherWritersWriteThem)
{
    // Four hundred years are exactly 146097 days.
    constexpr double cycle = 146097.0 * 86400;
    const std::pair<const char*, double> cases[] = {
        {"10400-01-01T00:00:00Z", 253402300800.0 + cycle},
        {"-0400-01-01T00:00:00Z", -62167219200.0 - cycle},
        {"-400-01-01T00:00:00Z", -62167219200.0 - cycle},
        {"0000-01-01T00:00:00Z", -62167219200.0},
        {"1-01-01T00:00:00Z", -62167219200.0 + 366 * 86400},
    };
    for (const auto& [text, unixSeconds] : cases) {
        const PlistValue back = readOk(document(QByteArray("<date>") + text + "</date>\n"));
        ASSERT_TRUE(back.isDate()) << text;
        // Subtracting 978307200 turns the expected Unix seconds into seconds from the reference
        // date.
        EXPECT_EQ(back.asDate()->secondsSinceReferenceDate, unixSeconds - 978307200) << text;
    }
    // A thirteen-digit year is refused and not read.
    const PlistReadResult tooLong = PlistXmlReader::read(document("<date>1234567890123-01-01T00:00:00Z</date>\n"));
    EXPECT_FALSE(tooLong.ok());
}

// A lone surrogate becomes U+FFFD in its own string only, wherever it stands: at the end, at the
// start, before an entity or in a key. Its neighbours are untouched and the entity after it is
// still escaped.
TEST(PlistXmlTest, Writer_LoneSurrogate_BecomesReplacementInItsOwnStringOnly)
{
    const QString highAtEnd = QStringLiteral("x") + QChar(0xD800);
    const QString lowAtStart = QChar(0xDC00) + QStringLiteral("y");
    const QString highBeforeEntity = QChar(0xDBFF) + QStringLiteral("&z");
    const QString key = QStringLiteral("K") + QChar(0xD801);
    const PlistDictionary saved{
        {"A", highAtEnd}, {"B", lowAtStart}, {"C", highBeforeEntity}, {key, "v"}, {"F2", "after"}};
    const QString replacement(QChar::ReplacementCharacter);
    const PlistDictionary expected{{"A", QStringLiteral("x") + replacement},
                                   {"B", replacement + QStringLiteral("y")},
                                   {"C", replacement + QStringLiteral("&z")},
                                   {QStringLiteral("K") + replacement, "v"},
                                   {"F2", "after"}};
    EXPECT_EQ(readOk(PlistXmlWriter::toBytes(saved)), PlistValue(expected));

    // The same when the entries are written side by side on several threads.
    PlistDictionary many;
    PlistDictionary manyExpected;
    // 3000 entries, every other one holding a lone surrogate, make the dictionary large enough for
    // the writer's threaded path, which must replace them exactly the same way.
    for (int i = 0; i < 3000; ++i) {
        const QString name = QStringLiteral("F%1").arg(i);
        many.insert(name, i % 2 ? highAtEnd : QStringLiteral("plain"));
        manyExpected.insert(name, i % 2 ? QStringLiteral("x") + replacement : QStringLiteral("plain"));
    }
    EXPECT_EQ(readOk(PlistXmlWriter::toBytes(many)), PlistValue(manyExpected));
}

// Characters XML 1.0 forbids are dropped from keys and values, so a strict reader takes the file.
// Tab, LF, CR, DEL, U+0085 and U+FFFD are allowed and kept.
TEST(PlistXmlTest, Writer_CharactersXmlForbids_LeftOutSoStrictReadersTakeTheDocument)
{
    // As imports once stored them: a bell, a NUL, an escape, a form feed, and the two
    // non-characters of the basic plane, in keys and in values.
    const struct {
        QString text;
        QString written;
    } cases[] = {
        {QStringLiteral("bell\x07"), QStringLiteral("bell")},
        {QString::fromLatin1("x\0y", 3), QStringLiteral("xy")},
        {QStringLiteral("\x1b[1mbold\x0c\x0b\x08"), QStringLiteral("[1mbold")},
        {QStringLiteral("a\ufffeb\uffffc"), QStringLiteral("abc")},
        {QStringLiteral("kept:\t\n\r\x7f\u0085\ufffd"),
         QStringLiteral("kept:\t\n\r\x7f\u0085\ufffd")},
    };
    PlistDictionary saved;
    PlistDictionary expected;
    PlistDictionary many; // written side by side on several threads
    PlistDictionary manyExpected;
    for (const auto& [text, written] : cases) {
        saved.insert(text, text);
        expected.insert(written, written);
        // Prefixing 0 to 599 keeps the 3000 keys distinct and makes the dictionary large enough
        // for the threaded path.
        for (int i = 0; i < 600; ++i) {
            many.insert(QString::number(i) + text, text);
            manyExpected.insert(QString::number(i) + written, written);
        }
    }
    for (const auto& [value, readBack] : {std::pair{PlistValue(saved), PlistValue(expected)},
                                          std::pair{PlistValue(many), PlistValue(manyExpected)}}) {
        const QByteArray bytes = PlistXmlWriter::toBytes(value);
        // strictXmlError returns an empty string when the document is well-formed.
        EXPECT_EQ(strictXmlError(bytes), QString());
        EXPECT_EQ(readOk(bytes), readBack);
    }
}

// A key that loses a character stands where the text written for it sorts, so that what is
// read back writes the same bytes; of keys written alike one is written, the one written as
// it stands, else the last by their own order, in a dictionary and from a source alike.
TEST(PlistXmlTest, Writer_KeysWrittenOtherwise_OrderedAsWrittenAndWrittenOnce)
{
    const QString lone = QStringLiteral("a") + QChar(0xD800);
    const QString replaced = QStringLiteral("a") + QChar(QChar::ReplacementCharacter);
    // Worked through: a\x01c and a\x1bb lose their control character and write as ac and ab, the
    // lone-surrogate key writes as a followed by U+FFFD, and z\x01 writes as z. The keys ac and z
    // are already present unchanged, and the unchanged ones win (values 3 and 5), while ab has no
    // rival and keeps 4.
    const QStringList keys{"b", "a\x01" "c", lone, "ac", "a\x1b" "b", "z", "z\x01"};
    PlistDictionary saved;
    for (qsizetype i = 0; i < keys.size(); ++i)
        saved.insert(keys[i], int(i));
    const QByteArray bytes = PlistXmlWriter::toBytes(saved);
    EXPECT_EQ(strictXmlError(bytes), QString());
    const PlistValue read = readOk(bytes);
    EXPECT_EQ(read, PlistValue(PlistDictionary{
                        {"ab", 4}, {"ac", 3}, {replaced, 2}, {"b", 0}, {"z", 5}}));
    // Writing what was read gives identical bytes, so the placement holds across a save and
    // reload.
    EXPECT_EQ(PlistXmlWriter::toBytes(read), bytes);
    // The order follows the written text: ab, ac, a with U+FFFD, then b.
    EXPECT_LT(bytes.indexOf("<key>ab</key>"), bytes.indexOf("<key>ac</key>"));
    EXPECT_LT(bytes.indexOf("<key>ac</key>"), bytes.indexOf(replaced.toUtf8()));
    EXPECT_LT(bytes.indexOf(replaced.toUtf8()), bytes.indexOf("<key>b</key>"));

    PlistDictionary records;
    for (const QString& key : keys)
        records.insert(key, PlistDictionary{{"K", key}});
    const std::vector<QString> given(keys.cbegin(), keys.cend());
    // DictionarySource pairs a key list with a callback that fills the entries for one key by
    // index. Here each record gets K set to its own key, as in records.
    const PlistXmlWriter::DictionarySource source{
        given, [&](size_t index, PlistDictionary::Entries& entries) {
            entries.push_back({"K", given[index]});
        }};
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // write with a name and a source adds the source's dictionary under Records to the given
    // dictionary. The bytes must equal those from writing records directly, so collisions resolve
    // the same way on both paths.
    ASSERT_TRUE(PlistXmlWriter::write(PlistDictionary(), "Records", source, buffer));
    EXPECT_EQ(buffer.data(), PlistXmlWriter::toBytes(PlistDictionary{{"Records", records}}));
}

TEST(PlistXmlTest, StrictXmlReader_RefusesWhatXml10Forbids)
{
    // The reader the tests check our files with is as strict as other programs' readers.
    const std::pair<QByteArray, bool> cases[] = {
        {"ok", true},
        {"&#13;\t\n\x7f", true},
        {"bell&#7;", false},
        {"bell\x07", false},
        {QByteArray("x\0y", 3), false},
        {"&#0;", false},
        {"\xEF\xBF\xBE", false},
        {"&#xFFFF;", false},
        {"\xED\xA0\x80", false},
    };
    // Each content is paired with whether XML 1.0 allows it in a string, raw or as a character
    // reference. CR by reference, tab, LF and DEL are allowed, while a bell, NUL and the other
    // cases are refused in either spelling.
    for (const auto& [content, wellFormed] : cases) {
        const QByteArray bytes = document("<string>" + content + "</string>\n");
        EXPECT_EQ(strictXmlError(bytes).isEmpty(), wellFormed) << content.toHex().toStdString();
    }
}

// Inside a DOCTYPE, > and ] in quoted literals, comments, processing instructions and attribute
// defaults must not end the declaration. The reader must skip it whole and still find the string.
TEST(PlistXmlTest, Reader_DocumentTypeDeclarations_SkippedWhateverTheirLiteralsHold)
{
    const char* const cases[] = {
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://x/a>b.dtd\">",
        "<!DOCTYPE plist SYSTEM 'a>b.dtd'>",
        "<!DOCTYPE plist SYSTEM \"a]b\">",
        "<!DOCTYPE plist [ <!ENTITY x \"a > b ] c\"> ]>",
        "<!DOCTYPE plist [ <!ENTITY x 'say \"]>\"'> ]>",
        "<!DOCTYPE plist [ <!-- a comment with ]> and ' inside --> ]>",
        "<!DOCTYPE plist [ <?pi with ]> inside?> ]>",
        "<!DOCTYPE plist [ <!ATTLIST plist version CDATA \"1.0>\"> ]>",
        "<!DOCTYPE plist [\n<!ELEMENT plist (array | dict)>\n]>",
    };
    for (const char* doctype : cases) {
        const QByteArray bytes = QByteArray("<?xml version=\"1.0\"?>\n") + doctype +
                                 "\n<plist version=\"1.0\"><string>s</string></plist>\n";
        EXPECT_EQ(readOk(bytes), PlistValue("s")) << doctype;
    }
    // Declarations cut off inside a literal, a comment or an internal subset must fail with a
    // message naming the document type.
    for (const char* unterminated : {"<!DOCTYPE plist \"a>", "<!DOCTYPE plist [ <!-- ]> ", "<!DOCTYPE plist [ <!ENTITY x 'y'>"}) {
        const PlistReadResult result = PlistXmlReader::read(QByteArray(unterminated) + "<plist/>");
        ASSERT_FALSE(result.ok()) << unterminated;
        EXPECT_TRUE(result.error->message.contains(QStringLiteral("document type"))) << unterminated;
    }
}

// Inputs the platform's reader accepts, and how they must read. Raw control characters are kept,
// references and the five named entities are expanded, CDATA joins the text around it, line ends
// are normalised and comments are skipped. Integers, reals, dates and base64 take forgiving forms,
// and a repeated key keeps its last value.
TEST(PlistXmlTest, Reader_LenientForms_ReadAsThePlatformDoes)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        PlistValue expected;
    };
    const Case cases[] = {
        {"raw control characters", document("<string>a\x01\x02\x1f\tb</string>\n"),
         "a\x01\x02\x1f\tb"},
        {"character references", document("<string>&#13;&#x41;&#233;&#x1F600;</string>\n"),
         "\rA\u00e9\U0001F600"},
        {"named entities", document("<string>&amp;&lt;&gt;&quot;&apos;</string>\n"), "&<>\"'"},
        {"CDATA", document("<string>a<![CDATA[<b>&]]>c</string>\n"), "a<b>&c"},
        // As XML reads line ends written as CR LF or CR; a CR referred to stays one.
        {"line ends of CR LF and CR", document("<string>a\r\nb\rc&#13;\r\n&amp;\r</string>\n"),
         "a\nb\nc\r\n&\n"},
        {"line ends in CDATA and keys",
         document("<dict><key>k\r\ney</key><string><![CDATA[x\r\ny]]></string></dict>\n"),
         PlistDictionary{{"k\ney", "x\ny"}}},
        {"comment inside text", document("<string>a<!-- x -->b</string>\n"), "ab"},
        {"empty elements", document("<array><dict/><array/><string/><data/></array>\n"),
         PlistArray{PlistDictionary(), PlistArray(), "", QByteArray()}},
        {"white space and comments everywhere",
         "  \n<?xml version=\"1.0\"?>\n<!-- c -->\n<plist version=\"1.0\">\n <!-- c -->\n"
         "<dict>\n<!-- c --><key>k</key> \n<integer> 5 </integer></dict>\n</plist>\n\n",
         PlistDictionary{{"k", 5}}},
        {"no plist element", "<array><true/><false></false></array>", PlistArray{true, false}},
        {"byte-order mark", "\xEF\xBB\xBF<string>x</string>", "x"},
        {"U+FEFF starting texts and keys",
         document("<dict><key>\xEF\xBB\xBFk</key><string>\xEF\xBB\xBF\xEF\xBB\xBFv</string>"
                  "<key>e</key><string>&#xFEFF;w</string></dict>\n"),
         // (Not through fromUtf8, which takes the first U+FEFF for a byte order mark.)
         PlistDictionary{{QStringLiteral("\uFEFFk"), QStringLiteral("\uFEFF\uFEFFv")},
                         {QStringLiteral("e"), QStringLiteral("\uFEFFw")}}},
        {"hexadecimal and signed integers",
         document("<array><integer>0x1F</integer><integer>+3</integer>"
                  "<integer>-9223372036854775808</integer></array>\n"),
         PlistArray{31, 3, std::numeric_limits<qint64>::min()}},
        {"real forms",
         document("<array><real>1</real><real>-1.5E3</real><real>+infinity</real></array>\n"),
         PlistArray{1.0, -1500.0, std::numeric_limits<double>::infinity()}},
        {"truncated date forms",
         document("<array><date>2001-01-01T00:00Z</date><date>2001Z</date></array>\n"),
         PlistArray{PlistDate{0}, PlistDate{0}}},
        {"base64 with odd breaks", document("<data>\n  aGVs\n\tbG8=\n</data>\n"),
         QByteArray("hello")},
        {"base64 broken inside its groups", document("<data>aGVsbG8gd2\n9y b\tGQhIQ==</data>\n"),
         QByteArray("hello world!!")},
        {"base64 with stray characters", document("<data>aG*Vs\xC3\xA9</data>\n"),
         QByteArray("hel")},
        {"repeated key keeps the last",
         document("<dict><key>a</key><true/><key>a</key><false/></dict>\n"),
         PlistDictionary{{"a", false}}},
        {"doctype with internal subset",
         "<!DOCTYPE plist [ <!ENTITY x \"y\"> ]><plist><string>s</string></plist>", "s"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readOk(c.bytes), c.expected) << c.name;
}

// A UTF-16 document starting with the FF FE byte-order mark and a Latin-1 one named in its
// declaration must both read as the same text.
TEST(PlistXmlTest, Reader_OtherEncodings_AreConverted)
{
    const QString text = QStringLiteral("<plist><string>\u00e9t\u00e9 \u6f22</string></plist>");
    QByteArray utf16("\xFF\xFE");
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    EXPECT_EQ(readOk(utf16), PlistValue(QStringLiteral("\u00e9t\u00e9 \u6f22")));

    const QByteArray latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><plist><string>\xe9t\xe9</string></plist>";
    EXPECT_EQ(readOk(latin1), PlistValue(QStringLiteral("\u00e9t\u00e9")));
}

TEST(PlistXmlTest, Reader_MalformedInput_ReportsWhereAndNeverCrashes)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        int line;
    };
    const Case cases[] = {
        {"empty", "", 1},
        {"only the prolog", "<?xml version=\"1.0\"?>\n", 2},
        {"truncated", document("<dict>\n\t<key>a</key>\n\t<string>abc").left(180), 0},
        {"unknown element", document("<dict>\n<key>a</key>\n<foo/>\n</dict>\n"), 6},
        {"key without value", document("<dict><key>a</key></dict>\n"), 4},
        {"value without key", document("<dict><string>a</string></dict>\n"), 4},
        {"mismatched end tag", document("<array></dict>\n"), 4},
        {"unterminated comment", "<plist><!-- </plist>", 1},
        {"bad integer", document("<integer>12a</integer>\n"), 4},
        {"integer overflow", document("<integer>18446744073709551616</integer>\n"), 4},
        {"negative overflow", document("<integer>-9223372036854775809</integer>\n"), 4},
        {"empty integer", document("<integer></integer>\n"), 4},
        {"bad real", document("<real>1.5x</real>\n"), 4},
        {"bad date", document("<date>2001-13-01T00:00:00Z</date>\n"), 4},
        {"date without zone", document("<date>2001-01-01T00:00:00</date>\n"), 4},
        {"unknown entity", document("<string>&nbsp;</string>\n"), 4},
        {"reference to NUL", document("<string>&#0;</string>\n"), 4},
        {"reference to a surrogate", document("<string>&#xD800;</string>\n"), 4},
        {"unterminated reference", document("<string>&amp</string>\n"), 4},
        {"element inside string", document("<string>a<b/></string>\n"), 4},
        {"content after the list", document("<true/>\n") + "<true/>", 6},
        {"two values", document("<true/>\n<false/>\n"), 5},
        {"empty plist", "<plist/>", 1},
        {"text instead of element", "hello", 1},
        {"true with content", document("<true>x</true>\n"), 4},
    };
    for (const Case& c : cases) {
        const PlistReadResult result = PlistXmlReader::read(c.bytes);
        ASSERT_FALSE(result.ok()) << c.name;
        EXPECT_FALSE(result.error->message.isEmpty()) << c.name;
        EXPECT_GE(result.error->byteOffset, 0) << c.name;
        EXPECT_LE(result.error->byteOffset, c.bytes.size()) << c.name;
        if (c.line > 0) {
            EXPECT_EQ(result.error->line, c.line) << c.name << ": " << result.error->toString().toStdString();
        }
    }
}

// 100000 nested arrays must be refused with a message mentioning depth, without running out of
// stack.
TEST(PlistXmlTest, Reader_DeepNesting_IsRefusedWithoutExhaustingTheStack)
{
    const int depth = 100000;
    const QByteArray bytes = QByteArray("<array>").repeated(depth) + QByteArray("</array>").repeated(depth);
    const PlistReadResult result = PlistXmlReader::read(bytes);
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error->message.contains(QStringLiteral("deep")));

    // 500 levels read.
    const QByteArray allowed = QByteArray("<array>").repeated(500) + QByteArray("</array>").repeated(500);
    EXPECT_TRUE(PlistXmlReader::read(allowed).ok());

    // Containers nest as deep as binary property lists allow, so that whatever reads
    // here also writes there; scalars may sit inside the deepest one.
    const QByteArray atTheLimit = QByteArray("<array>").repeated(512) + "<true/>" +
                                  QByteArray("</array>").repeated(512);
    const PlistReadResult deepest = PlistXmlReader::read(atTheLimit);
    ASSERT_TRUE(deepest.ok());
    // The binary writer takes what was read at 512 levels, so both forms share the limit.
    EXPECT_FALSE(PlistBinaryWriter::toBytes(deepest.value).isEmpty());
    // One container more is refused.
    const QByteArray beyond = QByteArray("<array>").repeated(513) + QByteArray("</array>").repeated(513);
    EXPECT_FALSE(PlistXmlReader::read(beyond).ok());
}

// Copying a dictionary out of a read value shares its storage, so an edit through the copy shows
// in the original.
TEST(PlistXmlTest, Reader_Containers_AreSharedMutableHandles)
{
    const PlistValue value = readOk(document("<dict><key>Fields</key><dict><key>f</key><string>a</string></dict></dict>\n"));
    PlistDictionary fields = *value.asDictionary()->value("Fields").asDictionary();
    fields.insert("f", "edited");
    EXPECT_EQ(value.asDictionary()->value("Fields").asDictionary()->value("f"), PlistValue("edited"));
}

// With 50000 records to write, write must report false on a FailingDevice given 100000. The same
// array written to a buffer succeeds and matches toBytes, so streaming and the byte form agree.
TEST(PlistXmlTest, Writer_DeviceFailsPartWay_ReportsFailure)
{
    PlistArray big;
    for (int i = 0; i < 50000; ++i)
        big.append(QStringLiteral("record %1 with some text").arg(i));
    FailingDevice device(100000);
    EXPECT_FALSE(PlistXmlWriter::write(big, device));

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(PlistXmlWriter::write(big, buffer));
    EXPECT_EQ(buffer.data(), PlistXmlWriter::toBytes(big));
}

// A null value or a Uid at any depth has no XML form, so toBytes returns empty.
TEST(PlistXmlTest, Writer_ValuesWithoutXmlForm_AreRefused)
{
    EXPECT_TRUE(PlistXmlWriter::toBytes(PlistArray{PlistValue()}).isEmpty());
    EXPECT_TRUE(PlistXmlWriter::toBytes(PlistDictionary{{"uid", PlistUid{3}}}).isEmpty());
}

TEST(PlistXmlTest, Writer_LargeContainers_WrittenSideBySideInOrder)
{
    // Large enough for the children to be written on several threads.
    PlistDictionary records;
    PlistArray catalog;
    QByteArray expected;
    for (int i = 0; i < 6000; ++i) {
        // Keys are zero-padded to five digits (42 becomes 00042), so string order equals numeric
        // order and expected can be built in loop order. Records sits one level down, so each
        // record starts two tabs in.
        const QString key = QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
        records.insert(key, PlistDictionary{{"Text", QStringLiteral("a < b & %1").arg(i)}});
        catalog.append(PlistDictionary{{"Identifier", key}});
        expected += "\t\t<key>" + key.toUtf8() + "</key>\n\t\t<dict>\n\t\t\t<key>Text</key>\n" +
                    "\t\t\t<string>a &lt; b &amp; " + QByteArray::number(i) +
                    "</string>\n\t\t</dict>\n";
    }
    const PlistDictionary datafile{{"Catalog", catalog}, {"Records", records}};
    const QByteArray bytes = PlistXmlWriter::toBytes(datafile);
    ASSERT_FALSE(bytes.isEmpty());
    // The records must appear in the written bytes exactly as built, one after another.
    EXPECT_TRUE(bytes.contains("\t<key>Records</key>\n\t<dict>\n" + expected + "\t</dict>\n"));
    EXPECT_EQ(readOk(bytes), PlistValue(datafile));

    // The records written from a source that makes each one's entries as it is asked, its
    // keys given in no order: the same bytes.
    const QStringList sortedKeys = records.keys();
    // keys holds the sorted keys reversed. The source must still give the same bytes, so the
    // writer sorts a source's keys itself.
    std::vector<QString> keys(sortedKeys.rbegin(), sortedKeys.rend());
    const auto sourceOf = [&](const PlistDictionary& of) {
        return PlistXmlWriter::DictionarySource{
            keys, [&of, &keys](size_t index, PlistDictionary::Entries& entries) {
                // Looks up the record for the key at this index and copies its entries in.
                for (const PlistDictionary::Entry& entry : *of.find(keys[index])->asDictionary())
                    entries.push_back(entry);
            }};
    };
    const auto writtenFromSource = [&](const PlistDictionary& of) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        // Adds the source's dictionary under Records beside Catalog, the same shape as datafile.
        const bool written = PlistXmlWriter::write(PlistDictionary{{"Catalog", catalog}},
                                                   "Records", sourceOf(of), buffer);
        return written ? buffer.data() : QByteArray();
    };
    EXPECT_EQ(writtenFromSource(records), bytes);

    // One value without an XML form anywhere refuses the whole document.
    records.insert(QStringLiteral("04321"), PlistDictionary{{"Uid", PlistUid{1}}});
    // datafile was built before this insert, yet it now refuses to write, because containers share
    // storage (as the handle test above shows) and the new record is inside it.
    EXPECT_TRUE(PlistXmlWriter::toBytes(datafile).isEmpty());
    // The source only asks for keys in its own list, so the new key is added for it to reach the
    // Uid too.
    keys.push_back(QStringLiteral("04321"));
    EXPECT_TRUE(writtenFromSource(records).isEmpty());
}

TEST(PlistXmlTest, Writer_SourceKeys_SortedAsTheDictionarysKeys)
{
    // Keys that agree in their first units, end early, hold U+0000, or hold a surrogate
    // pair next to a unit above the surrogates: the source's order is the dictionary's.
    const QString pair = QString::fromUcs4(U"\U00010000");
    const QString high(QChar(0xFF61));
    QStringList keys{"",
                     "A",
                     "AB",
                     QString("AB") + QChar(0),
                     "ABCDEFGH",
                     "ABCDEFGHI",
                     "ABCDEFGHIJ",
                     "ABCDEFGHJ",
                     "ABCDEFG",
                     "ABCDEFGG",
                     "abcdefgh",
                     pair,
                     high,
                     "x" + pair,
                     "x" + high,
                     "ABCDEFGH" + pair,
                     "ABCDEFGH" + high,
                     QString(QChar(0)) + "A"};
    for (int i = 0; i < 3000; ++i)
        keys.append(QStringLiteral("R%1-%2").arg(i % 7).arg(i * 7919 % 3001));
    PlistDictionary records;
    for (const QString& key : keys)
        records.insert(key, PlistDictionary{{"K", key}});
    // Given in an order of their own.
    std::vector<QString> given(keys.cbegin(), keys.cend());
    // Reversing all but the first key leaves the empty key first and the rest backwards, an order
    // that is neither sorted nor sorted in reverse.
    std::reverse(given.begin() + 1, given.end());
    const PlistXmlWriter::DictionarySource source{
        given, [&](size_t index, PlistDictionary::Entries& entries) {
            entries.push_back({"K", given[index]});
        }};
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(PlistXmlWriter::write(PlistDictionary(), "Records", source, buffer));
    EXPECT_EQ(buffer.data(), PlistXmlWriter::toBytes(PlistDictionary{{"Records", records}}));
}

TEST(PlistXmlTest, Writer_LargeContainerOfUnevenChildren_WrittenInOrderOrNotAtAll)
{
    // Mostly short children with a long one now and then, many megabytes in all: the runs
    // made side by side change length with the children, and more of them are made than
    // are held at once.
    PlistArray array;
    QByteArray expected = "<array>\n";
    for (int i = 0; i < 40000; ++i) {
        // One child in 501 (i % 501 == 7) is over 200000 characters, 80 of them among the 40000,
        // each with its own length and letter. The rest are short numbers.
        const QByteArray text =
            i % 501 == 7 ? QByteArray(200000 + i, char('a' + i % 26)) : QByteArray::number(i);
        array.append(QString::fromLatin1(text));
        expected += "\t<string>" + text + "</string>\n";
    }
    expected += "</array>\n";
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(PlistXmlWriter::write(array, buffer));
    // The children appear in order, and the streamed write equals toBytes.
    EXPECT_TRUE(buffer.data().contains(expected));
    EXPECT_EQ(buffer.data(), PlistXmlWriter::toBytes(array));

    // A device that fails far into it stops the writing, at a long child and at a short one.
    for (const qint64 capacity : {qint64(5'000'000), qint64(buffer.size() - 100)}) {
        // One limit falls far inside the output, the other 100 bytes before its end among short
        // children and closing tags. Either way write must report false.
        FailingDevice failing(capacity);
        EXPECT_FALSE(PlistXmlWriter::write(array, failing)) << capacity;
    }
}

TEST(PlistXmlTest, Reader_InPieces_GivesTheOneCoreValueAndErrors)
{
    std::vector<std::pair<QString, QByteArray>> inputs;
    for (const QString folder : {"/plist/xml", "/datafile"}) {
        QDirIterator files(QStringLiteral(NORVA_FIXTURES_DIR) + folder, {"*.plist", "*.nv3"},
                           QDir::Files);
        while (files.hasNext()) {
            QFile file(files.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            inputs.emplace_back(file.fileName(), file.readAll());
        }
    }
    // More than ten fixture files must be found, so an empty or wrong fixture path fails here and
    // does not pass quietly.
    ASSERT_GT(inputs.size(), 10u);

    // A datafile's shape: records and catalog whose elements start lines alike.
    PlistDictionary records;
    PlistArray catalog;
    for (int i = 0; i < 60; ++i) {
        const QString key = QStringLiteral("R%1").arg(i);
        records.insert(key, PlistDictionary{{"Fields", PlistDictionary{{"F", "x & y"}}},
                                            {"Count", i},
                                            {"TextRTFD", QByteArray(40, char(i))}});
        catalog.append(PlistDictionary{{"Identifier", key}, {"CurrentlySelected", true}});
    }
    const QByteArray generated = PlistXmlWriter::toBytes(
        PlistDictionary{{"Catalog", catalog}, {"Records", records}, {"Settings", PlistDictionary()}});
    inputs.emplace_back("generated", generated);
    // Damaged copies: cut short, or a byte changed for one that opens or closes markup.
    for (qsizetype at = 150; at < generated.size(); at += generated.size() / 40) {
        // At every fortieth of the document from byte 150 there are four inputs: a copy cut short
        // there, and three copies with that byte changed to <, & or /.
        inputs.emplace_back(QStringLiteral("cut at %1").arg(at), generated.left(at));
        for (const char byte : {'<', '&', '/'}) {
            QByteArray damaged = generated;
            damaged[at] = byte;
            inputs.emplace_back(QStringLiteral("%1 at %2").arg(QLatin1Char(byte)).arg(at), damaged);
        }
    }
    // Lines that look like the start of an element but are not one, and keys repeated
    // across pieces.
    const QByteArray element = "\n\t\t<key>k</key>\n\t\t<string>v</string>";
    const QByteArray lookalikes[] = {
        "\n\t\t<!--" + element + element + " -->",
        "\n\t\t<key>c</key>\n\t\t<string><![CDATA[" + element + element + "]]></string>",
        "\n\t\t<key>d</key>\n\t\t<string>" + element.mid(1) + "</string>",
        element + element + element,
    };
    for (const QByteArray& lookalike : lookalikes) {
        QByteArray body = "<dict>\n\t<key>Records</key>\n\t<dict>" + element;
        for (int i = 0; i < 4; ++i)
            body += element + lookalike;
        body += "\n\t</dict>\n</dict>\n";
        inputs.emplace_back(QString::fromUtf8(lookalike), document(body));
    }
    // Text where the first element should start its line, and again further on.
    inputs.emplace_back("text first", document("<dict>\n\t<key>Records</key>\n\t<dict>\n\t\tword</key>"
                                               "\n\t\tword</key>\n\t</dict>\n</dict>\n"));

    // Every input must pass xmlPiecesParseAsOneCore, whether it reads or fails: fixtures, the
    // generated datafile, damaged copies, lookalikes and text in place of an element.
    for (const auto& [name, bytes] : inputs)
        EXPECT_TRUE(xmlPiecesParseAsOneCore(bytes)) << name.toStdString();
}

// Exact bytes for text in keys and values. &, < and > become entities and CR becomes &#13;, while
// quotes and apostrophes stay literal. The rest is UTF-8, with forbidden characters dropped and
// lone surrogates turned into U+FFFD.
TEST(PlistXmlTest, Writer_TextAndNumbers_ExactBytesInKeysAndValues)
{
    const QString high(QChar(0xD83D));
    const QString low(QChar(0xDE00));
    const QByteArray replacement("\xEF\xBF\xBD");
    const QString mixed = QStringLiteral("ab&\u00e9<\U0001F600>\r") + high + "x" + low;
    const QByteArray mixedBytes = "ab&amp;\xC3\xA9&lt;\xF0\x9F\x98\x80&gt;&#13;" + replacement + "x" +
                                  replacement;
    // In high + high + low, the first high has no low after it and becomes U+FFFD, while the
    // second pairs with the low into one four-byte character.
    const std::pair<QString, QByteArray> cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"&<>", "&amp;&lt;&gt;"},
        // What XML 1.0 forbids is left out: controls other than tab, LF and CR, U+FFFE, U+FFFF.
        {"\r\n\t\x01\x1f\x7f\"'", "&#13;\n\t\x7f\"'"},
        {QStringLiteral("\u0080\u07ff\u0800\ufffd\ufffe\uffff"),
         "\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBD"},
        {QStringLiteral("caf\u00e9 & \U0001D11E"), "caf\xC3\xA9 &amp; \xF0\x9D\x84\x9E"},
        {QStringLiteral("\u6771\u4eac\ud7ff\ue000"),
         "\xE6\x9D\xB1\xE4\xBA\xAC\xED\x9F\xBF\xEE\x80\x80"},
        {QStringLiteral("&\U0001F600&"), "&amp;\xF0\x9F\x98\x80&amp;"},
        // Lone surrogates wherever they stand, and two highs where one pair would fit.
        {high, replacement},
        {"a" + high, "a" + replacement},
        {high + "&", replacement + "&amp;"},
        {low + "b", replacement + "b"},
        {high + high + low, replacement + "\xF0\x9F\x98\x80"},
        {high + QStringLiteral("\u00e9"), replacement + "\xC3\xA9"},
        {mixed, mixedBytes},
        {mixed.repeated(500), mixedBytes.repeated(500)},
        {QString(70000, u'a') + "<", QByteArray(70000, 'a') + "&lt;"},
    };
    for (const auto& [text, bytes] : cases) {
        EXPECT_EQ(PlistXmlWriter::toBytes(PlistDictionary{{text, text}}),
                  document("<dict>\n\t<key>" + bytes + "</key>\n\t<string>" + bytes +
                           "</string>\n</dict>\n"))
            << text.left(40).toStdString();
    }

    // Text of every kind of unit in random runs: as the platform's UTF-8 encoder makes it,
    // with the entities put in after and the characters XML forbids left out (each apart:
    // surrogates on either side of one stay lone).
    const auto escapedReference = [](const QString& text) {
        // Builds the expected bytes a second way. Each run between forbidden units is encoded
        // alone, so a surrogate next to a dropped unit stays lone, and the extra step at at ==
        // text.size() flushes the last run: for a\x01b, a is encoded, the control skipped, then b.
        // Entities are replaced afterwards with & first, so the & they add is not escaped again.
        QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
        QByteArray bytes;
        qsizetype from = 0;
        for (qsizetype at = 0; at <= text.size(); ++at) {
            const char16_t unit = at < text.size() ? text[at].unicode() : u' ';
            if (at == text.size() ||
                (unit < 0x20 && unit != u'\t' && unit != u'\n' && unit != u'\r') ||
                unit >= 0xFFFE) {
                bytes += encoder.encode(QStringView(text).mid(from, at - from));
                from = at + 1;
            }
        }
        return bytes.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace("\r", "&#13;");
    };
    QString every;
    // Each of the 65536 code units is followed by a, so every surrogate stands alone.
    for (char32_t unit = 0; unit <= 0xFFFF; ++unit)
        every += QChar(char16_t(unit)) + QStringLiteral("a");
    std::mt19937 random(11);
    // Seven unit ranges with exclusive upper bounds and runs of one to four units, so real pairs,
    // lone surrogates and forbidden units fall side by side.
    const char16_t kinds[][2] = {{0x20, 0x7F}, {0x0, 0x20}, {0x80, 0x800}, {0x800, 0xD800},
                                 {0xD800, 0xDC00}, {0xDC00, 0xE000}, {0xE000, 0xFFFF}};
    QString mix;
    for (int run = 0; run < 20000; ++run) {
        const auto& kind = kinds[random() % std::size(kinds)];
        for (unsigned length = random() % 4 + 1; length > 0; --length)
            mix += QChar(char16_t(kind[0] + random() % (kind[1] - kind[0])));
    }
    for (const QString& text : {every, mix}) {
        EXPECT_EQ(PlistXmlWriter::toBytes(PlistArray{text}),
                  document("<array>\n\t<string>" + escapedReference(text) + "</string>\n</array>\n"));
    }

    // -31622400 is 366 days before the reference date. 59 days later is 29 February of that leap
    // year, and .999 rounds down to midnight.
    const std::pair<PlistValue, QByteArray> numbers[] = {
        {qint64(0), "<integer>0</integer>"},
        {qint64(-1), "<integer>-1</integer>"},
        {std::numeric_limits<qint64>::min(), "<integer>-9223372036854775808</integer>"},
        {std::numeric_limits<qint64>::max(), "<integer>9223372036854775807</integer>"},
        {std::numeric_limits<quint64>::max(), "<integer>18446744073709551615</integer>"},
        {PlistDate{-0.25}, "<date>2000-12-31T23:59:59Z</date>"},
        {PlistDate{-978307200.0 - 1}, "<date>1969-12-31T23:59:59Z</date>"},
        {PlistDate{-31622400.0 + 86400 * 59 + 0.999}, "<date>2000-02-29T00:00:00Z</date>"},
    };
    for (const auto& [value, bytes] : numbers)
        EXPECT_EQ(PlistXmlWriter::toBytes(PlistArray{value}), document("<array>\n\t" + bytes + "\n</array>\n"));
}

TEST(PlistXmlTest, DateText_AgreesWithTheCalendarOverTheFourDigitYears)
{
    // Compares dateText with QDateTime over years 1 to 9999, adding the floored seconds to the
    // reference date. Odd draws keep their fractions and even ones are whole.
    const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    std::mt19937_64 random(7);
    // Year 0001 up to the end of 9999, in whole and fractional seconds.
    std::uniform_real_distribution<double> seconds(-63113904000.0, 252423993599.0);
    for (int i = 0; i < 20000; ++i) {
        const double at = i % 2 ? seconds(random) : std::floor(seconds(random));
        const QString expected =
            reference.addSecs(qint64(std::floor(at))).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
        ASSERT_EQ(PlistXmlWriter::dateText(PlistDate{at}).toStdString(), expected.toStdString()) << at;
    }
}

TEST(PlistXmlTest, Writer_RecordsOfManyShapes_KeysSortedInEachOne)
{
    // Entries come in the order each record gives them: the same keys in other orders,
    // fewer or more of them, keys alike but for case or accents, equal keys held apart.
    const std::vector<std::vector<QString>> shapes = {
        {"Name", "Fields", "Date", "Text"},
        {"Text", "Date", "Fields", "Name"},
        {"Name", "Fields", "Date"},
        {"Name", "Fields", "Date", "Text", "name", QStringLiteral("\u00c9t\u00e9"), "Zed"},
        {QStringLiteral("Na") + QStringLiteral("me"), "Fields", "Date", "Text"},
        {"b", "B", "a", QStringLiteral("\U0001F600"), QStringLiteral("\uFF21")},
        {},
        {"Only"},
    };
    std::vector<QString> keys;
    std::vector<PlistDictionary::Entries> made;
    PlistDictionary whole;
    QByteArray expected;
    // Keys R2999 down to R0000 give the source the reverse of sorted order. Shape i * 7 mod 8
    // mixes the shapes, and every third record gets a Nested dictionary appended last.
    for (int i = 0; i < 3000; ++i) {
        keys.push_back(QStringLiteral("R%1").arg(2999 - i, 4, 10, QLatin1Char('0')));
        const std::vector<QString>& shape = shapes[size_t(i * 7 % int(shapes.size()))];
        PlistDictionary::Entries entries;
        PlistDictionary nested;
        // The nested dictionaries take their keys in the shape's order too.
        for (const QString& key : shape) {
            nested.insert(key, QStringLiteral("%1 & %2").arg(key).arg(i));
            entries.push_back({key, QStringLiteral("%1 & %2").arg(key).arg(i)});
        }
        if (i % 3 == 0)
            entries.push_back({"Nested", nested});
        // fromEntries gets a copy because entries is moved into made just after, for the source to
        // hand out later.
        whole.insert(keys.back(), PlistDictionary::fromEntries(PlistDictionary::Entries(entries)));
        made.push_back(std::move(entries));
    }
    // Walking indices backwards gives ascending keys, the order the writer must put records in.
    for (size_t index = keys.size(); index-- > 0;) {
        std::vector<QString> sorted;
        for (const PlistDictionary::Entry& entry : made[index])
            sorted.push_back(entry.key);
        // QString's operator< compares UTF-16 code units, the order expected inside each record.
        std::sort(sorted.begin(), sorted.end());
        QByteArray record = "\t\t<key>" + keys[index].toUtf8() + "</key>\n";
        if (sorted.empty()) {
            // A record with no entries writes as a self-closing dict.
            expected += record + "\t\t<dict/>\n";
            continue;
        }
        record += "\t\t<dict>\n";
        const auto stringEntry = [&](const QString& key, int level) {
            const QByteArray tabs(level, '\t');
            return tabs + "<key>" + key.toUtf8() + "</key>\n" + tabs + "<string>" +
                   QStringLiteral("%1 &amp; %2").arg(key).arg(int(index)).toUtf8() +
                   "</string>\n";
        };
        for (const QString& key : sorted) {
            if (key != "Nested") {
                record += stringEntry(key, 3);
                continue;
            }
            std::vector<QString> nestedKeys;
            // Only reached for the key Nested, which when present is the last entry pushed, so
            // back() is it; no shape holds that key.
            for (const PlistDictionary::Entry& entry : *made[index].back().value.asDictionary())
                nestedKeys.push_back(entry.key);
            std::sort(nestedKeys.begin(), nestedKeys.end());
            record += "\t\t\t<key>Nested</key>\n";
            if (nestedKeys.empty()) {
                // Record 18, for one, has the empty shape (18 * 7 mod 8 = 6) and a Nested (18 mod
                // 3 = 0), which must also write as <dict/>.
                record += "\t\t\t<dict/>\n";
                continue;
            }
            record += "\t\t\t<dict>\n";
            for (const QString& nestedKey : nestedKeys)
                record += stringEntry(nestedKey, 4);
            record += "\t\t\t</dict>\n";
        }
        expected += record + "\t\t</dict>\n";
    }
    expected = document("<dict>\n\t<key>Records</key>\n\t<dict>\n" + expected + "\t</dict>\n</dict>\n");

    EXPECT_EQ(PlistXmlWriter::toBytes(PlistDictionary{{"Records", whole}}), expected);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const PlistXmlWriter::DictionarySource source{
        keys, [&](size_t index, PlistDictionary::Entries& entries) {
            // The source hands back each record's entries in their given order, and the writer
            // must sort them to match expected.
            entries.insert(entries.end(), made[index].begin(), made[index].end());
        }};
    ASSERT_TRUE(PlistXmlWriter::write(PlistDictionary(), "Records", source, buffer));
    EXPECT_EQ(buffer.data(), expected);
}
