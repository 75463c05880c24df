// A text cut at a typed delimiter, a contacts export's lines as fields and text, and the
// delimited readers stopped part way.
#include "BookmarksReader.h"
#include "CustomDelimitedCutter.h"
#include "EntourageContactsReader.h"
#include "TabDelimitedRecordReader.h"

#include <gtest/gtest.h>

namespace {

QStringList cut(const QString& text, const QString& delimiter)
{
    QStringList pieces;
    for (const CustomDelimitedCutter::Piece& piece : CustomDelimitedCutter::pieces(text, delimiter))
        pieces.append(text.mid(piece.start, piece.length));
    return pieces;
}

TEST(CustomDelimitedCutterTest, Pieces_SkipEmptyOnesAndMatchLiterally)
{
    struct Case {
        const char* name;
        QString text;
        QString delimiter;
        QStringList pieces;
    };
    const Case cases[] = {
        {"doubled and trailing", "a%%b%%%%c%%", "%%", {"a", "b", "c"}},
        {"leading", "%%a", "%%", {"a"}},
        {"empty delimiter", "a%%b\n", "", {"a%%b\n"}},
        {"only delimiters", "%%%%", "%%", {}},
        {"case matters", "aXbxc", "x", {"aXb", "c"}},
        {"line ends kept", "one\n--\ntwo \n--\n", "\n--\n", {"one", "two "}},
        {"no match", "abc", "zz", {"abc"}},
        {"overlapping", "a%%%b", "%%", {"a", "%b"}},
        {"empty text", "", "%", {}},
        {"CR LF for a typed Return", "a\r\n--\r\nb\r\nc", "\n--\n", {"a", "b\r\nc"}},
        {"CR for a typed Return", "a\r--\rb", "\n--\n", {"a", "b"}},
        {"soft and hard breaks",
         QStringLiteral("a\u2028--\u2029b\u0085--\nc"),
         "\n--\n",
         {"a", "b", "c"}},
        {"a lone Return", "a\r\n\r\nb\rc", "\n", {"a", "b", "c"}},
        {"Return after text", "a;\r\nb;\rc;", ";\n", {"a", "b", "c;"}},
        {"CR LF typed is one line end", "a\n--\rb", "\r\n--\n", {"a", "b"}},
        {"a line end is not any character", "a\t--\tb", "\n--\n", {"a\t--\tb"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cut(c.text, c.delimiter), c.pieces) << c.name;
}

TEST(EntourageContactsReaderTest, Lines_FillAllButTheLastColumnAndKeepTheRestAsText)
{
    struct Row {
        QStringList values;
        QString text;
    };
    struct Case {
        const char* name;
        const char* text;
        QList<Row> rows;
    };
    const Case cases[] = {
        {"four columns",
         "First\tLast\tPhone\tNotes\nAnn\tLee\t555\tlikes tea\r\n",
         {{{"Ann", "Lee", "555"}, "likes tea"}}},
        // Tabs in the notes stay: cutting at them would lose what they hold.
        {"surplus pieces",
         "F\tL\tP\tN\nAnn\tLee\t555\tlikes\ttea\n",
         {{{"Ann", "Lee", "555"}, "likes\ttea"}}},
        {"short line", "F\tL\tP\tN\nAnn\tLee\n", {{{"Ann", "Lee"}, ""}}},
        {"one column", "Notes\nall\tof it\n", {{{}, "all\tof it"}}},
        {"empty line", "F\tN\n\nBo\tx", {{{""}, ""}, {{"Bo"}, "x"}}},
        {"names only", "F\tL\n", {}},
        // Quoted as address books export: a field's lines joined by a blank, the text's kept.
        {"quoted over two lines",
         "\"F\"\t\"S\"\t\"N\"\r\n\"Ann\"\t\"12 Oak\r\nFlat 3\"\t\"say \"\"hi\"\"\nthen\"\r\n",
         {{{"Ann", "12 Oak Flat 3"}, "say \"hi\"\nthen"}}},
        {"quoted tab", "F\tN\n\"a\tb\"\tx\n", {{{"a\tb"}, "x"}}},
        {"unclosed mark read as written",
         "F\tN\n\"Ann\tx\nBo\ty\n",
         {{{"\"Ann"}, "x"}, {{"Bo"}, "y"}}},
        {"marks alone", "F\tN\n\"\"\t\"\"\"\"\n", {{{""}, "\""}}},
        {"quoted word then more", "F\tN\n\"Big\" client\tx\n", {{{"Big client"}, "x"}}},
        // A mark that would take in a line of a whole record's tabs opens no quoted value: the
        // export quotes nothing, and the note begins with a mark.
        {"mark before a whole record's line",
         "First\tLast\tNotes\nAnn\tLee\t\"Best friend\nBo\tNg\tneighbour\nCy\tRay\t\"the\" boss\n",
         {{{"Ann", "Lee"}, "\"Best friend"}, {{"Bo", "Ng"}, "neighbour"}, {{"Cy", "Ray"}, "the boss"}}},
        {"quoted lines of fewer tabs than a record",
         "F\tL\tN\nAnn\t\"a\tb\nc\td\"\tx\nBo\ty\tz\n",
         {{{"Ann", "a\tb c\td"}, "x"}, {{"Bo", "y"}, "z"}}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        const QList<EntourageContactsReader::Contact> contacts =
            EntourageContactsReader::convertEntourageContactsFile(QString::fromUtf8(c.text));
        ASSERT_EQ(contacts.size(), c.rows.size()) << c.name;
        for (qsizetype i = 0; i < contacts.size(); ++i) {
            EXPECT_EQ(contacts[i].values, c.rows[i].values) << c.name;
            EXPECT_EQ(contacts[i].text, c.rows[i].text) << c.name;
        }
    }
    EXPECT_EQ(EntourageContactsReader::fieldNames(u"First\tLast\tPhone\tNotes\nx"),
              QStringList({"First", "Last", "Phone", "Notes"}));
}

// A first line of commas, or of semicolons outside quotes, and no tab is comma-separated text
// (a European spreadsheet separates by semicolons), which the CSV import reads.
TEST(EntourageContactsReaderTest, FirstLineOfCommasOrSemicolonsAndNoTab_IsCSV)
{
    const std::pair<const char16_t*, std::optional<QChar>> cases[] = {
        {u"\"Vorname\";\"Nachname\";\"E-Mail\"\r\n\"Anna\";\"M\u00fcller\";\"a@x.de\"\r\n", QChar(u';')},
        {u"Vorname;Nachname\nAnna;M", QChar(u';')},
        {u"Name,City\nAnn,Leeds", QChar(u',')},
        {u"Last, First;Notes\n", QChar(u',')},
        {u"\"a;b\"\n", std::nullopt},
        {u"First\tLast;Notes\n", std::nullopt},
        {u"Name\nAnn;Bo\n", std::nullopt},
    };
    for (const auto& [text, delimiter] : cases)
        EXPECT_EQ(EntourageContactsReader::csvDelimiter(text), delimiter)
            << QString::fromUtf16(text).toStdString();
}

// A stop asked while a large file is read: the readers end early with the whole records
// read so far, never a half one.
TEST(ImportReadersStopTest, StopAsked_ReadersEndEarlyWithWholeRecords)
{
    const QString contacts = "First\tNotes\n" + QString("Ann\tvip\n").repeated(20'000);
    const QString tabs = QString("Ann\tLeeds\n").repeated(20'000);
    const QString bookmarks =
        "<DL><p>\n" + QString("<DT><A HREF=\"https://e.example/\">E</A>\n").repeated(20'000) +
        "</DL><p>\n";
    const auto stopped = [] { return true; };
    const auto going = [] { return false; };

    const QList<EntourageContactsReader::Contact> someContacts =
        EntourageContactsReader::convertEntourageContactsFile(contacts, stopped);
    EXPECT_GT(someContacts.size(), 0);
    EXPECT_LT(someContacts.size(), 20'000);
    EXPECT_EQ(someContacts.constLast().values, QStringList{"Ann"});
    EXPECT_EQ(someContacts.constLast().text, "vip");
    EXPECT_EQ(EntourageContactsReader::convertEntourageContactsFile(contacts, going).size(),
              20'000);

    const TabDelimitedRecordReader::Result someRows =
        TabDelimitedRecordReader::convertTabDelimitedFile(tabs, 2, false, stopped);
    EXPECT_GT(someRows.records.size(), 0);
    EXPECT_LT(someRows.records.size(), 20'000);
    EXPECT_EQ(someRows.records.constLast(), QStringList({"Ann", "Leeds"}));
    EXPECT_EQ(
        TabDelimitedRecordReader::convertTabDelimitedFile(tabs, 2, false, going).records.size(),
        20'000);

    const QList<BookmarksReader::Bookmark> someBookmarks =
        BookmarksReader::importHtmlBookmarks(bookmarks, stopped);
    EXPECT_LT(someBookmarks.size(), 20'000);
    EXPECT_EQ(BookmarksReader::importHtmlBookmarks(bookmarks, going).size(), 20'000);
}

} // namespace
