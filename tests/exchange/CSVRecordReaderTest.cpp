// Comma-separated text read into records: quoting, line ends, and records made to fit
// the first one.
#include "CSVRecordReader.h"
#include "DelimitedWriter.h"
#include "TextFileDecoding.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

using CSVRecordReader::convertCSVtoArrayOfRecords;

QStringList valuesOf(const QString& line)
{
    const CSVRecordReader::Result result = convertCSVtoArrayOfRecords(line);
    return result.records.value(0);
}

// How delimited export used to write a value: every mark doubled, and the whole wrapped in
// marks only when it holds a comma.
QString exportedTheOldWay(QString value)
{
    value.replace(u'"', QStringLiteral("\"\""));
    return value.contains(u',') ? u'"' + value + u'"' : value;
}

TEST(CSVRecordReaderTest, Line_GivesItsValues)
{
    struct Case {
        const char* line;
        QStringList values;
    };
    const Case cases[] = {
        {"a,b,c", {"a", "b", "c"}},
        {R"("a","b","c")", {"a", "b", "c"}},
        {R"("a",b,"c")", {"a", "b", "c"}},
        {R"("x,y",z)", {"x,y", "z"}},
        {R"("a, b""c")", {R"(a, b"c)"}},
        {R"("say ""hi"", ok",z)", {R"(say "hi", ok)", "z"}},
        {R"("a,""b""")", {R"(a,"b")"}},
        {R"(a""b)", {R"(a"b)"}},
        {"a,,b", {"a", "", "b"}},
        {",a", {"", "a"}},
        {"a,", {"a", ""}},
        {R"("a",)", {"a", ""}},
        {R"(a,"",b)", {"a", "", "b"}},
        {R"(a,"")", {"a", ""}},
        // One empty value, as writers quote it to tell it from an empty line.
        {R"("")", {""}},
        // Values of marks alone, as every writer quotes them.
        {R"("""")", {R"(")"}},
        {R"("""""")", {R"("")"}},
        {R"(a,"""",b)", {"a", R"(")", "b"}},
        {R"("""","""""")", {R"(")", R"("")"}},
        {R"(a,"""""")", {"a", R"("")"}},
        {R"("word")", {"word"}},
        {R"("""quoted"" first",x)", {R"("quoted" first)", "x"}},
        {R"( "a",b)", {R"( "a")", "b"}},
        // A mark before more text closes the quoted part, and the rest is read unquoted.
        {R"("a"b,c)", {"ab", "c"}},
        {R"("a" "b",c)", {R"(a "b")", "c"}},
    };
    for (const Case& c : cases) {
        const QStringList values = valuesOf(QString::fromUtf8(c.line));
        EXPECT_EQ(values, c.values) << c.line;
        for (const QString& value : values) {
            // Nothing of a placeholder ever reaches a value.
            EXPECT_FALSE(value.contains("@@@") || value.contains("%%%%%") ||
                         value.contains("#####"))
                << c.line;
        }
    }
}

TEST(CSVRecordReaderTest, QuotedLineEnd_ContinuesTheValueJoinedByABlank)
{
    for (const char* ending : {"\n", "\r\n", "\r", "\u2028"}) {
        const QString text = QString::fromUtf8("1,\"two") + QString::fromUtf8(ending) +
                             "lines\",3" + QString::fromUtf8(ending) + "4,5,6";
        const CSVRecordReader::Result result = convertCSVtoArrayOfRecords(text);
        ASSERT_EQ(result.records.size(), 2) << ending;
        EXPECT_EQ(result.records[0], QStringList({"1", "two lines", "3"})) << ending;
        EXPECT_EQ(result.records[1], QStringList({"4", "5", "6"})) << ending;
        EXPECT_EQ(result.malformedRecordCount, 0);
    }
    // A mark never closed takes the rest of the text, and says so.
    const CSVRecordReader::Result open = convertCSVtoArrayOfRecords(u"a,\"b\nc,d");
    ASSERT_EQ(open.records.size(), 1);
    EXPECT_EQ(open.records[0], QStringList({"a", "b c,d"}));
    EXPECT_TRUE(open.unclosedQuoteLine.has_value());
    for (const char16_t* closed : {u"a,\"b\nc\",d", u"a,\"b\"", u"\"\"\"\",x\n"})
        EXPECT_FALSE(convertCSVtoArrayOfRecords(closed).unclosedQuoteLine.has_value())
            << QString::fromUtf16(closed).toStdString();
    // Named by the line the mark opened on.
    const std::pair<const char16_t*, qint64> unclosed[] = {
        {u"a,\"b", 1}, {u"a,\"b\n", 1}, {u"x\n\"\"\"", 2}, {u"a\n\n\"b\"\"\nc", 3}};
    for (const auto& [text, line] : unclosed)
        EXPECT_EQ(convertCSVtoArrayOfRecords(text).unclosedQuoteLine, line)
            << QString::fromUtf16(text).toStdString();
}

TEST(CSVRecordReaderTest, FirstRecordOfSemicolonsAndNoComma_IsReadWithSemicolons)
{
    const std::pair<const char16_t*, QChar> delimiters[] = {
        {u"Name;City\r\n\"Bo; Jr.\";York\r\nAnn;Leeds\r\n", CSVRecordReader::Semicolon},
        {u"\"a,b\";c", CSVRecordReader::Semicolon},
        {u"\r\n\nName;City\r\nAnn,Bo;Leeds", CSVRecordReader::Semicolon},
        {u"\"Bo\nJr\";x\ny,z", CSVRecordReader::Semicolon},
        {u"Name,City\r\nBo;Jr,York", CSVRecordReader::Comma},
        {u"\"a;b\",c", CSVRecordReader::Comma},
        {u"Name;Price, EUR", CSVRecordReader::Comma},
        // Every line holds as many values split at semicolons, and more than at commas.
        {u"Name;Betrag, EUR;Ort\nAnn;1,5;K\u00f6ln\n", CSVRecordReader::Semicolon},
        {u"Name;Betrag, EUR\nAnn;1,5\nBo;2\n", CSVRecordReader::Semicolon},
        {u"Name,Price;Tax,City\nAnn,5;3,Leeds\n", CSVRecordReader::Comma},
        // A statement's title lines before its names line: the lines after them decide.
        {u"Konto 1234, Stand 31.03.\nBuchungstag;Betrag;Saldo\n02.03.;-84,50;1.200,00\n"
         u"05.03.;2.950,00;4.150,00\n",
         CSVRecordReader::Semicolon},
        {u"Statement\nPeriod March\nDate,Amount\n02.03,-84.50\n05.03,12\n", CSVRecordReader::Comma},
        // Named by the first line, which is no record.
        {u"sep=;\r\na,b;c\r\n", CSVRecordReader::Semicolon},
        {u"\ufeffSEP=,\na;b\n", CSVRecordReader::Comma},
        {u"sep=|\na|b\n", QChar(u'|')},
        {u"\"a;b\"", CSVRecordReader::Comma},
        {u"one", CSVRecordReader::Comma},
        {u"", CSVRecordReader::Comma},
    };
    for (const auto& [text, delimiter] : delimiters)
        EXPECT_EQ(CSVRecordReader::delimiterOf(text), delimiter)
            << QString::fromUtf16(text).toStdString();
    // As Python's csv module reads it with delimiter=';'.
    const CSVRecordReader::Result read = convertCSVtoArrayOfRecords(
        u"Name;City\r\n\"Bo; Jr.\";York\r\nAnn;Leeds\r\n", CSVRecordReader::Semicolon);
    EXPECT_EQ(read.records,
              QList<QStringList>({{"Name", "City"}, {"Bo; Jr.", "York"}, {"Ann", "Leeds"}}));
    EXPECT_EQ(read.malformedRecordCount, 0);
    EXPECT_FALSE(read.unclosedQuoteLine.has_value());
}

// Title lines of one value before a names line whose count every record after it holds are
// records of their own, their other values empty and nothing malformed.
TEST(CSVRecordReaderTest, TitleLinesBeforeTheNamesLine_KeepTheNamesLinesCount)
{
    const CSVRecordReader::Result read = convertCSVtoArrayOfRecords(
        u"Konto 1234\n\nBuchungstag;Betrag\n02.03.;-84,50\n05.03.;7\n", CSVRecordReader::Semicolon);
    EXPECT_EQ(read.fieldCount, 2);
    EXPECT_EQ(read.records, QList<QStringList>({{"Konto 1234", ""},
                                                {"Buchungstag", "Betrag"},
                                                {"02.03.", "-84,50"},
                                                {"05.03.", "7"}}));
    EXPECT_EQ(read.malformedRecordCount, 0);
    // One value a line throughout: no title, nothing padded.
    EXPECT_EQ(convertCSVtoArrayOfRecords(u"a\nb\nc\n").records,
              QList<QStringList>({{"a"}, {"b"}, {"c"}}));
    // A first record of one value before uneven ones is the count, as ever.
    EXPECT_EQ(convertCSVtoArrayOfRecords(u"a\nb,c\nd,e,f\n").fieldCount, 1);
}

QString delimitedFixture(const char* name)
{
    QFile file(QStringLiteral(NORVA_FIXTURES_DIR "/delimited/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return TextFileDecoding::decode(file.readAll()).value_or(QString());
}

// Title lines before the names line, of one value or of several with a delimiter closing
// every line: the names line and the data give the count, the titles are padded and not
// malformed, and the text reads the same whole and in pieces, wherever the cuts fall.
TEST(CSVRecordReaderTest, TitleLines_CountFromTheNamesLine_WholeAndInPieces)
{
    struct Case {
        const char* file;
        QList<QStringList> records;
    };
    const Case cases[] = {
        {"csv-title-line.csv",
         {{"Statement March", ""}, {"Date", "Amount"}, {"02.03", "-84.50"}, {"05.03", "12"}}},
        {"csv-titles-trailing-delimiter.csv",
         {{"Konto", "DE12 3456", ""},
          {"Zeitraum", "01.03.-31.03.", ""},
          {"Buchungstag", "Text", "Betrag"},
          {"02.03.", "Miete", "-500,00"},
          {"05.03.", "Gehalt", "2.950,00"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString text = delimitedFixture(c.file);
        ASSERT_FALSE(text.isEmpty());
        const QChar delimiter = CSVRecordReader::delimiterOf(text);
        for (const qsizetype pieceSize : {text.size() + 1, qsizetype(1), qsizetype(3), qsizetype(16)}) {
            const CSVRecordReader::Result read =
                convertCSVtoArrayOfRecords(text, delimiter, pieceSize);
            EXPECT_EQ(read.records, c.records) << pieceSize;
            EXPECT_EQ(read.fieldCount, c.records.constFirst().size()) << pieceSize;
            EXPECT_EQ(read.malformedRecordCount, 0) << pieceSize;
            EXPECT_TRUE(read.malformedLines.isEmpty()) << pieceSize;
        }
    }
    // A delimiter closing every line, with no title before the names, keeps its empty field.
    EXPECT_EQ(convertCSVtoArrayOfRecords(u"a;b;\n1;2;\n", CSVRecordReader::Semicolon).records,
              QList<QStringList>({{"a", "b", ""}, {"1", "2", ""}}));
}

TEST(CSVRecordReaderTest, SeparatorLine_NamesTheDelimiterAndIsNoRecord)
{
    // Whatever delimiter the caller guessed, and with the line counted as the file's first.
    const CSVRecordReader::Result read =
        convertCSVtoArrayOfRecords(u"sep=;\r\nName;City\r\nAnn,Bo;Leeds\r\nCy\r\n");
    EXPECT_EQ(
        read.records,
        QList<QStringList>({{"Name", "City"}, {"Ann,Bo", "Leeds"}, {"Cy", "<MISSING FIELD>"}}));
    EXPECT_EQ(read.malformedLines, QList<qint64>({4}));
    EXPECT_EQ(convertCSVtoArrayOfRecords(u"sep=|\na|b\"c|d\n").records,
              QList<QStringList>({{"a", "b\"c", "d"}}));
    // Only a line of the keyword and one character is one.
    for (const char16_t* text : {u"sep=;x\na;b", u"sep=\na;b", u"sep=a\nb"})
        EXPECT_EQ(convertCSVtoArrayOfRecords(text).records.value(0).value(0).left(4), "sep=")
            << QString::fromUtf16(text).toStdString();
    EXPECT_EQ(convertCSVtoArrayOfRecords(u"sep=;").fieldCount, 0);
}

TEST(CSVRecordReaderTest, LineEnds_CRLFAsLF_FinalOneAndEmptyLinesAddNoRecord)
{
    const QList<QStringList> expected = {{"a", "b"}, {"c", "d"}};
    for (const char* text : {"a,b\nc,d", "a,b\r\nc,d\r\n", "a,b\rc,d\r", "\na,b\n\n\r\nc,d\n\n"}) {
        const CSVRecordReader::Result result = convertCSVtoArrayOfRecords(QString::fromUtf8(text));
        EXPECT_EQ(result.records, expected) << text;
        EXPECT_EQ(result.fieldCount, 2) << text;
        EXPECT_EQ(result.malformedRecordCount, 0) << text;
    }
    // Nothing but line ends is not CSV.
    EXPECT_EQ(convertCSVtoArrayOfRecords(u"\n\r\n\n").fieldCount, 0);
    EXPECT_EQ(convertCSVtoArrayOfRecords(u"").fieldCount, 0);
}

TEST(CSVRecordReaderTest, ShortAndLongRecords_PaddedAndJoinedToTheFirstOnesCount)
{
    const CSVRecordReader::Result result =
        convertCSVtoArrayOfRecords(u"name,phone\nshort\n\na,b,c,d\nx,y\n");
    ASSERT_EQ(result.records.size(), 4);
    EXPECT_EQ(result.fieldCount, 2);
    EXPECT_EQ(result.records[1], QStringList({"short", "<MISSING FIELD>"}));
    EXPECT_EQ(result.records[2], QStringList({"a", "b <EXTRA FIELD> c <EXTRA FIELD> d"}));
    EXPECT_EQ(result.records[3], QStringList({"x", "y"}));
    EXPECT_EQ(result.malformedRecordCount, 3);
    // Lines as the file numbers them, the empty one counted.
    EXPECT_EQ(result.malformedLines, QList<qint64>({2, 4}));

    // A record over several lines is named by its first.
    const CSVRecordReader::Result spread = convertCSVtoArrayOfRecords(u"a,b\n\"x\ny\"\nz,w");
    EXPECT_EQ(spread.malformedLines, QList<qint64>({2}));

    QString many = "a,b\n";
    for (int line = 0; line < 15; ++line)
        many += "only\n";
    const CSVRecordReader::Result kept = convertCSVtoArrayOfRecords(many);
    EXPECT_EQ(kept.malformedRecordCount, 15);
    EXPECT_EQ(kept.malformedLines, QList<qint64>({2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));

    // One line of two million values: joined at once, not value by value over an ever
    // longer text, which held the program for minutes.
    QString wide = "a,b\n";
    wide += QString("x,").repeated(2'000'000) + "z\n";
    const CSVRecordReader::Result joined = convertCSVtoArrayOfRecords(wide);
    ASSERT_EQ(joined.records.size(), 2);
    EXPECT_EQ(joined.records[1].size(), 2);
    EXPECT_EQ(joined.malformedRecordCount, 2'000'000 - 1);
    EXPECT_TRUE(joined.records[1][1].startsWith("x <EXTRA FIELD> x <EXTRA FIELD> x"));
    EXPECT_TRUE(joined.records[1][1].endsWith("x <EXTRA FIELD> z"));
}

TEST(CSVRecordReaderTest, ExportedValues_ReadBackEqual)
{
    // Letters, commas, marks and blanks in every arrangement chance gives, as export writes
    // them now and as it wrote them before. The old way wrote a value of marks alone as a
    // longer run of marks, which reads as a value of marks now written the new way.
    const QString alphabet = QStringLiteral("ab ,\"");
    QRandomGenerator random(58);
    for (const bool oldWay : {false, true}) {
        for (int round = 0; round < 2000; ++round) {
            QStringList values;
            const int count = 1 + random.bounded(4);
            for (int k = 0; k < count; ++k) {
                QString value;
                const int length = random.bounded(7);
                for (int c = 0; c < length; ++c)
                    value.append(alphabet[random.bounded(alphabet.size())]);
                if (oldWay && !value.isEmpty() && value.count(u'"') == value.size())
                    value = "a";
                values.append(value);
            }
            QStringList written;
            for (const QString& value : std::as_const(values))
                written.append(oldWay ? exportedTheOldWay(value)
                                      : DelimitedWriter::csvQuote(value));
            const QString line = written.join(u',');
            // A line of one empty value is an empty line, which holds no record.
            if (line.isEmpty())
                continue;
            const CSVRecordReader::Result result = convertCSVtoArrayOfRecords(line);
            ASSERT_EQ(result.records.size(), 1) << line.toStdString();
            EXPECT_EQ(result.records[0], values) << line.toStdString();
        }
    }
}

// Files of marks put where careless writers put them, of spreadsheets' conventions, read as
// Python's csv module reads them; a mark never closed is named by its line.
TEST(CSVRecordReaderTest, DelimitedFixtures_ReadAsPythonReadsThem)
{
    const QString folder = QStringLiteral(NORVA_FIXTURES_DIR "/written-by-python/");
    QFile list(folder + "delimited-expected.json");
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    const QJsonArray entries = QJsonDocument::fromJson(list.readAll()).array();
    ASSERT_GE(entries.size(), 6);
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        SCOPED_TRACE(entry.value("file").toString().toStdString());
        QFile file(folder + entry.value("file").toString());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const std::optional<QString> text = TextFileDecoding::decode(file.readAll());
        ASSERT_TRUE(text);
        const QChar delimiter = CSVRecordReader::delimiterOf(*text);
        const CSVRecordReader::Result read = convertCSVtoArrayOfRecords(*text, delimiter);
        if (entry.contains("unclosed_quote_line")) {
            EXPECT_EQ(read.unclosedQuoteLine, entry.value("unclosed_quote_line").toInteger());
            continue;
        }
        QList<QStringList> expected;
        for (const QJsonValue& row : entry.value("records").toArray()) {
            QStringList values;
            for (const QJsonValue& field : row.toArray())
                values.append(field.toString());
            expected.append(values);
        }
        EXPECT_EQ(delimiter, entry.value("delimiter").toString().at(0));
        EXPECT_EQ(read.records, expected);
        EXPECT_EQ(read.malformedRecordCount, 0);
        EXPECT_FALSE(read.unclosedQuoteLine);
        // Read in many pieces, as on all cores, the same.
        EXPECT_EQ(convertCSVtoArrayOfRecords(*text, delimiter, 64).records, read.records);
    }
}

TEST(CSVRecordReaderTest, TextInManyPieces_ReadsAsInOne)
{
    // Pieces are cut where the marks so far are even in number: values over several lines,
    // stray marks and empty lines put some cuts inside records, which must not show.
    const QStringList parts = {"a",  "b c",  ",",  ",",    "\"", "\"\"",   "\"x,\ny\"", "\n",
                               "\n", "\r\n", "\r", "\n\n", "z",  "\u2028", "\"\"\"\"",  " "};
    QRandomGenerator random(78);
    for (int round = 0; round < 60; ++round) {
        QString text;
        const int length = 50 + random.bounded(400);
        while (text.size() < length)
            text += parts[random.bounded(parts.size())];
        // The same text with semicolons for its commas, read with semicolons.
        for (const QChar delimiter : {CSVRecordReader::Comma, CSVRecordReader::Semicolon}) {
            if (delimiter == CSVRecordReader::Semicolon)
                text.replace(u',', u';');
            const CSVRecordReader::Result whole =
                convertCSVtoArrayOfRecords(text, delimiter, text.size() + 1);
            for (const qsizetype pieceSize : {1, 40}) {
                const CSVRecordReader::Result pieces =
                    convertCSVtoArrayOfRecords(text, delimiter, pieceSize);
                ASSERT_EQ(pieces.records, whole.records)
                    << text.toStdString() << " / " << pieceSize;
                EXPECT_EQ(pieces.fieldCount, whole.fieldCount);
                EXPECT_EQ(pieces.malformedRecordCount, whole.malformedRecordCount);
                EXPECT_EQ(pieces.malformedLines, whole.malformedLines) << text.toStdString();
                EXPECT_EQ(pieces.unclosedQuoteLine, whole.unclosedQuoteLine) << text.toStdString();
            }
        }
    }
}

} // namespace
