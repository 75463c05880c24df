// Files other programs wrote read as those programs read them, and the delimited exports
// read back equal, by another program's CSV reader and by our own importers.
#include "BookmarksReader.h"
#include "CSVRecordReader.h"
#include "DelimitedWriter.h"
#include "EmailMessage.h"
#include "Mailbox.h"
#include "RecordData.h"
#include "TabDelimitedRecordReader.h"
#include "TextFileDecoding.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Pastes the NORVA_FIXTURES_DIR string literal onto a folder name; the trailing slash lets each
// caller append a bare file name.
const QString FixturesFolder = QStringLiteral(NORVA_FIXTURES_DIR "/written-by-python/");

// Reads a whole fixture file. A failed open is recorded with EXPECT rather than ASSERT, because
// gtest's fatal assertions only compile in functions returning void; the caller still gets
// whatever readAll gives.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// Turns a JSON array of arrays into rows of strings, the form expected.json stores them in. A
// value that is not a string becomes an empty string, and a row that is not an array becomes an
// empty row.
QList<QStringList> rowsOf(const QJsonArray& array)
{
    QList<QStringList> rows;
    for (const QJsonValue& row : array) {
        QStringList values;
        for (const QJsonValue& value : row.toArray())
            values.append(value.toString());
        rows.append(values);
    }
    return rows;
}

// Flattens a table into one string, each row bracketed and its values joined by '|', e.g.
// [Name|Note][a|x]. One EXPECT_EQ then compares whole tables, and a failure prints both in full.
std::string shown(const QList<QStringList>& rows)
{
    std::string text;
    for (const QStringList& row : rows)
        text += "[" + row.join(u'|').toStdString() + "]";
    return text;
}

// Decodes one fixture as text and parses it as CSV. The rows must equal the records the JSON entry
// lists, with no record counted as malformed. An ASSERT here ends only this helper, so the calling
// loop goes on to the next fixture.
void expectCsvReadAsPythonDoes(const QString& file, const QJsonObject& entry)
{
    const std::optional<QString> text = TextFileDecoding::decode(bytesOf(FixturesFolder + file));
    ASSERT_TRUE(text) << "refused";
    const QList<QStringList> expected = rowsOf(entry.value("records").toArray());
    const CSVRecordReader::Result result = CSVRecordReader::convertCSVtoArrayOfRecords(*text);
    EXPECT_EQ(shown(result.records), shown(expected));
    EXPECT_EQ(result.malformedRecordCount, 0);
}

// Cuts a mailbox fixture into messages, using the client number the entry gives. Each message is
// checked in order against the entry's list: its Subject, From and To headers, then the record's
// text.
void expectMailboxReadAsPythonDoes(const QString& file, const QJsonObject& entry)
{
    const QByteArray mailbox = bytesOf(FixturesFolder + file);
    const int client = entry.value("client").toInt();
    MailboxCutter cutter(mailbox, client);
    const QJsonArray expected = entry.value("records").toArray();
    qsizetype index = 0;
    // The loop ends when next() gives an empty optional; each value it gives is a view of one
    // message within the mailbox bytes.
    while (const std::optional<QByteArrayView> message = cutter.next()) {
        // Stops before expected.at reads past the list's end when the cutter finds an extra
        // message.
        ASSERT_LT(index, expected.size()) << "more messages than Python finds";
        const QJsonObject want = expected.at(index).toObject();
        SCOPED_TRACE(want.value("Subject").toString().toStdString());
        const EmailMessage::Content content = EmailMessage::createRecordFromMessage(
            message->toByteArray(), message->size(), client, QString(), false);
        // A header the parser left unset shows as "<unset>", so an unset field never passes as an
        // empty one.
        const std::pair<const char*, EmailMessage::FieldPosition> headers[] = {
            {"Subject", EmailMessage::SubjectField},
            {"From", EmailMessage::FromField},
            {"To", EmailMessage::ToField},
        };
        for (const auto& [name, position] : headers)
            EXPECT_EQ(content.fields[position].value_or("<unset>").toStdString(),
                      want.value(name).toString().toStdString())
                << name;
        const EmailMessage::RecordText text = EmailMessage::recordText(content, false);
        QString kept = text.text.value_or("<no text>");
        // Only trailing newlines are dropped before comparing; leading and inner ones still count.
        while (kept.endsWith(u'\n'))
            kept.chop(1);
        EXPECT_EQ(kept.toStdString(), want.value("text").toString().toStdString());
        ++index;
    }
    // Catches the other direction: fewer messages than the entry lists.
    EXPECT_EQ(index, expected.size());
}

TEST(WrittenByOtherProgramsTest, EveryFixture_ReadsAsPythonReadsIt)
{
    // A missing or unparsable expected.json gives an empty array. The ASSERT_FALSE below stops the
    // test before the loop could pass having checked nothing.
    const QJsonArray entries =
        QJsonDocument::fromJson(bytesOf(FixturesFolder + "expected.json")).array();
    ASSERT_FALSE(entries.isEmpty());
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        const QString file = entry.value("file").toString();
        SCOPED_TRACE(file.toStdString());
        // Any kind other than "csv", including a missing one, is read as a mailbox.
        if (entry.value("kind").toString() == "csv")
            expectCsvReadAsPythonDoes(file, entry);
        else
            expectMailboxReadAsPythonDoes(file, entry);
    }
}

const QString CharacterSetsFolder = QStringLiteral(NORVA_FIXTURES_DIR "/scripts-and-mail/");

// Parsed afresh on each call. The file holds separate arrays under "texts", "western", "bookmarks"
// and "mail" for the tests below.
QJsonObject characterSetsExpected()
{
    return QJsonDocument::fromJson(bytesOf(CharacterSetsFolder + "expected.json")).object();
}

// Hebrew, Greek and Japanese, from a word to forty rows: each reads in its own set as Python
// reads it, and a text of some rows says so without asking.
TEST(WrittenByOtherProgramsTest, HebrewGreekJapanese_ReadAsPythonReadsThem)
{
    const QJsonArray texts = characterSetsExpected().value("texts").toArray();
    // Requires at least twenty entries, so a truncated or empty list cannot pass unnoticed.
    ASSERT_GE(texts.size(), 20);
    for (const QJsonValue& value : texts) {
        const QJsonObject entry = value.toObject();
        const QString file = entry.value("file").toString();
        SCOPED_TRACE(file.toStdString());
        // read() gives the text together with the set it chose, which is printed on failure, and
        // whether it was certain.
        const std::optional<TextFileDecoding::Reading> reading =
            TextFileDecoding::read(bytesOf(CharacterSetsFolder + file));
        ASSERT_TRUE(reading);
        EXPECT_EQ(reading->text.toStdString(), entry.value("text").toString().toStdString())
            << reading->charset.toStdString();
        // Only CSV fixtures are also parsed into rows and compared with the records Python read.
        if (file.endsWith(".csv")) {
            EXPECT_EQ(shown(CSVRecordReader::convertCSVtoArrayOfRecords(reading->text).records),
                      shown(rowsOf(entry.value("records").toArray())));
        }
        // Only the longer texts, those named for forty rows or a sentence, must be read with
        // certainty; the shorter ones may come out either way.
        if (file.contains("-40-rows") || file.contains("sentence")) {
            EXPECT_TRUE(reading->certain);
        }
    }
}

// A set the user chose for an earlier file never bends the reading of a file that reads as
// well or better in another: short Western rows stay Western after a Central European, a
// Cyrillic, a Greek or a Hebrew choice. Among sets that read the bytes alike it is the one.
TEST(WrittenByOtherProgramsTest, ShortWesternRows_WhateverSetWasChosenBefore_ReadAsWestern)
{
    // Each line of western-rows.txt pairs, by index, with the expected text in the "western"
    // array.
    const QJsonArray western = characterSetsExpected().value("western").toArray();
    const QList<QByteArray> lines = bytesOf(CharacterSetsFolder + "western-rows.txt").split('\n');
    // The file must have at least as many lines as expected rows; a final newline leaves one more,
    // empty, element after split.
    ASSERT_GE(lines.size(), western.size());
    // The first name is empty. Every row is read once with each of the eight names.
    for (const char* chosen : {"", "windows-1250", "ISO-8859-2", "windows-1251", "KOI8-R",
                               "windows-1253", "windows-1255", "windows-1254"}) {
        for (qsizetype row = 0; row < western.size(); ++row) {
            // split removed the newline, so it is put back and each row is read as a one-line
            // file.
            const QByteArray line = lines.at(row) + '\n';
            const std::optional<TextFileDecoding::Reading> reading =
                TextFileDecoding::read(line, chosen);
            ASSERT_TRUE(reading);
            // Trimmed, so the newline and any surrounding spaces do not count in the comparison.
            EXPECT_EQ(reading->text.trimmed().toStdString(),
                      western.at(row).toString().toStdString())
                << "after " << chosen;
        }
    }
    // Děčín reads alike in both Central European sets: the one chosen names it.
    EXPECT_EQ(TextFileDecoding::read(QByteArray("D\xec\xe8\xedn"), "ISO-8859-2")->charset,
              "ISO-8859-2");
    // With no set chosen, the same bytes are named windows-1250.
    EXPECT_EQ(TextFileDecoding::read(QByteArray("D\xec\xe8\xedn"))->charset, "windows-1250");
}

// A bookmark file's meta line names its set, which comes before any guess.
TEST(WrittenByOtherProgramsTest, BookmarkFiles_ReadInTheSetTheirMetaLineDeclares)
{
    const QJsonArray files = characterSetsExpected().value("bookmarks").toArray();
    ASSERT_GE(files.size(), 4);
    for (const QJsonValue& value : files) {
        const QJsonObject entry = value.toObject();
        const QString file = entry.value("file").toString();
        SCOPED_TRACE(file.toStdString());
        const QByteArray bytes = bytesOf(CharacterSetsFolder + file);
        // No earlier choice is passed, only the set that the file's meta line declares.
        const std::optional<TextFileDecoding::Reading> reading =
            TextFileDecoding::read(bytes, {}, BookmarksReader::declaredCharset(bytes));
        ASSERT_TRUE(reading);
        // A declared set makes the reading certain.
        EXPECT_TRUE(reading->certain);
        QStringList titles;
        for (const BookmarksReader::Bookmark& bookmark :
             BookmarksReader::importHtmlBookmarks(reading->text)) {
            // Each bookmark's category is its folder's name followed by one space.
            EXPECT_EQ(bookmark.category.value_or("").toStdString(),
                      (entry.value("folder").toString() + " ").toStdString());
            titles.append(bookmark.title);
        }
        QStringList expected;
        for (const QJsonValue& title : entry.value("titles").toArray())
            expected.append(title.toString());
        // The titles must match in number and in order.
        EXPECT_EQ(titles, expected);
    }
    // Latin-1 as browsers read it; a UTF-16 declaration of 8-bit bytes says nothing.
    EXPECT_EQ(TextFileDecoding::read(QByteArray("caf\xe9 \x80"), {}, "ISO-8859-1")->text,
              QStringLiteral("caf\u00e9 \u20ac"));
    EXPECT_EQ(TextFileDecoding::read(QByteArray("caf\xe9 cr\xe8me, tr\xe8s"), {}, "utf-16")->text,
              QStringLiteral("caf\u00e9 cr\u00e8me, tr\u00e8s"));
    // declaredCharset takes the value of a meta tag's charset attribute; the same text inside a
    // title declares nothing and gives an empty name.
    EXPECT_EQ(BookmarksReader::declaredCharset("<html><head><meta charset=\"Shift_JIS\"/>"),
              "Shift_JIS");
    EXPECT_EQ(BookmarksReader::declaredCharset("<TITLE>charset=x</TITLE>"), "");
}

// A message that is one HTML part is read as HTML in every transfer encoding, whether or not
// it has an <html> tag.
TEST(WrittenByOtherProgramsTest, SinglePartHtmlMail_AnyTransferEncoding_ReadAsHtml)
{
    // Exactly four expected messages, compared in mailbox order.
    const QJsonArray messages = characterSetsExpected().value("mail").toArray();
    ASSERT_EQ(messages.size(), 4);
    const QByteArray mailbox = bytesOf(CharacterSetsFolder + "html-parts.mbox");
    constexpr int Mozilla = 6;
    // The same client value is given to the cutter and to the message parser.
    MailboxCutter cutter(mailbox, Mozilla);
    for (const QJsonValue& value : messages) {
        const QJsonObject want = value.toObject();
        SCOPED_TRACE(want.value("subject").toString().toStdString());
        const std::optional<QByteArrayView> message = cutter.next();
        ASSERT_TRUE(message);
        const EmailMessage::Content content = EmailMessage::createRecordFromMessage(
            message->toByteArray(), message->size(), Mozilla, QString(), false);
        EXPECT_EQ(content.fields[EmailMessage::SubjectField], want.value("subject").toString());
        // Each message is rendered both ways. The text must be the same either way, and rich text
        // is produced exactly when textOnly is false.
        for (const bool textOnly : {false, true}) {
            const EmailMessage::RecordText text = EmailMessage::recordText(content, textOnly);
            EXPECT_EQ(text.text.value_or("<no text>").trimmed().toStdString(),
                      want.value("text").toString().toStdString());
            EXPECT_EQ(text.rtfd.isEmpty(), textOnly);
        }
    }
    // After the four messages the mailbox holds no more.
    EXPECT_FALSE(cutter.next());
}

TEST(WrittenByOtherProgramsTest, BinaryFiles_AreStillNoText)
{
    // Each sample is given its length, because the literals contain zero bytes that would
    // otherwise end the string early.
    const QByteArray cases[] = {
        QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0", 29),
        QByteArray(
            "PK\x03\x04\x14\0\0\0\x08\0\x21\x3b\x5a\x58\0\0\0\0\0\0\0\0\0\0\0\0\x05\0\0\0a.txt",
            35),
        QByteArray("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<< /Length 9 /Filter /FlateDecode >>\n"
                   "stream\nx\x9c\x03\0\0\0\0\x01\x02\x03\nendstream\nendobj\n",
                   91),
        QByteArray("\xFF\xD8\xFF\xE0\0\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 20),
    };
    // decode must refuse every sample; a failure names the sample's first eight bytes in hex.
    for (const QByteArray& bytes : cases)
        EXPECT_FALSE(TextFileDecoding::decode(bytes)) << bytes.left(8).toHex().toStdString();
}

// Names fields by position, with identifiers F0, F1 and so on; the records below store their
// values under those same identifiers.
PlistArray fieldsNamed(const QStringList& names)
{
    PlistArray fields;
    for (qsizetype i = 0; i < names.size(); ++i)
        fields.append(
            PlistDictionary{{"Identifier", QStringLiteral("F%1").arg(i)}, {"Name", names.at(i)}});
    return fields;
}

// What the export writes of a value: a one-line value, as the datafile keeps it.
QString onOneLine(const QString& value)
{
    return DelimitedWriter::cleanValue(value);
}

// Values no one writes by hand, each in a field and in the text.
const QStringList awkwardValues = {
    QStringLiteral("\""),
    QStringLiteral("\"\""),
    QStringLiteral("\"lead"),
    QStringLiteral("say \"hi\""),
    QStringLiteral("a,b"),
    QStringLiteral(",\","),
    QStringLiteral("two\nlines"),
    QStringLiteral("cr\r\nlf"),
    QStringLiteral("next\u0085line"),
    QStringLiteral("sep\u2028arated"),
    QStringLiteral("tab\there"),
    QStringLiteral("bell\u0007 esc\u001b unit\u001f"),
    QStringLiteral(" padded "),
    QStringLiteral("emoji \U0001F600 \u00e9"),
};

// One export form: the writer's variant, its options, and a name that labels failure traces.
struct Export {
    DelimitedWriter::Variant variant;
    DelimitedWriter::Options options;
    const char* name;
};

// Each variant appears twice, once with "\r\n" and once with "\n" as the first option.
const Export exports[] = {
    {DelimitedWriter::Variant::CSV, {"\r\n", false, true, false}, "csv utf-8 crlf"},
    {DelimitedWriter::Variant::CSV, {"\n", true, true, false}, "csv utf-16 lf"},
    {DelimitedWriter::Variant::TabDelimited, {"\n", false, true, false}, "tab utf-8 lf"},
    {DelimitedWriter::Variant::TabDelimited, {"\r\n", true, true, false}, "tab utf-16 crlf"},
};

// The table every reader must give back. A header row holds the two field names and the text
// column; each awkward value then adds a row with its cleaned form in Name and in Text, and "x" in
// Note.
QList<QStringList> expectedRows()
{
    QList<QStringList> rows = {{"Name", "Note", "Text"}};
    for (const QString& value : awkwardValues)
        rows.append({onOneLine(value), "x", onOneLine(value)});
    return rows;
}

// Writes one record per awkward value: the value goes under F0 and in the record's text, and "x"
// goes under F1. Each value thus appears both in a field and in the text column.
QByteArray exported(const Export& format)
{
    QList<std::shared_ptr<RecordData>> records;
    for (const QString& value : awkwardValues)
        records.append(RecordData::record(
            PlistDictionary{{"F0", value}, {"F1", QStringLiteral("x")}}, value, {}));
    return DelimitedWriter::bytes(format.variant, fieldsNamed({"Name", "Note"}),
                                  QStringLiteral("Text"), records, format.options);
}

TEST(WrittenByOtherProgramsTest, Exports_OfAwkwardValues_ReadBackEqualByOurImporters)
{
    for (const Export& format : exports) {
        SCOPED_TRACE(format.name);
        // Whatever the encoding, the bytes must decode as text before either importer reads them.
        const std::optional<QString> text = TextFileDecoding::decode(exported(format));
        ASSERT_TRUE(text);
        QList<QStringList> rows;
        if (format.variant == DelimitedWriter::Variant::CSV) {
            rows = CSVRecordReader::convertCSVtoArrayOfRecords(*text).records;
        } else {
            // The tab reader is told to expect three columns.
            rows = TabDelimitedRecordReader::convertTabDelimitedFile(*text, 3, false).records;
        }
        EXPECT_EQ(shown(rows), shown(expectedRows()));
    }
}

TEST(WrittenByOtherProgramsTest, Exports_OfAwkwardValues_ReadBackEqualByPythonsCsv)
{
    // Without python3 on the path, the test is skipped rather than failed.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        GTEST_SKIP() << "no python3";
    // Rows as JSON; a tab export has no quoting.
    const QString script = QStringLiteral(
        "import csv, io, json, sys\n"
        "tab = sys.argv[2] == 'tab'\n"
        "data = open(sys.argv[1], 'rb').read()\n"
        "text = data[2:].decode('utf-16-le') if data[:2] == b'\\xff\\xfe' else data.decode()\n"
        "rows = csv.reader(io.StringIO(text, newline=''), delimiter='\\t' if tab else ',',\n"
        "                  quoting=csv.QUOTE_NONE if tab else csv.QUOTE_MINIMAL)\n"
        "print(json.dumps([r for r in rows if r]))\n");
    // The files written here are removed with the folder when it goes out of scope.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const Export& format : exports) {
        SCOPED_TRACE(format.name);
        // One path serves every export; Truncate empties what the previous export left there.
        const QString path = folder.filePath(QStringLiteral("export"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(exported(format));
        file.close();
        QProcess process;
        // The script reads the file path as sys.argv[1] and the variant as sys.argv[2].
        process.start(python, {"-c", script, path,
                               format.variant == DelimitedWriter::Variant::CSV ? "csv" : "tab"});
        // Waits up to twenty seconds; a process that hangs or fails to start ends the test here.
        ASSERT_TRUE(process.waitForFinished(20000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        // The script prints the rows as JSON, with empty rows already filtered out in Python.
        const QList<QStringList> rows =
            rowsOf(QJsonDocument::fromJson(process.readAllStandardOutput()).array());
        EXPECT_EQ(shown(rows), shown(expectedRows()));
    }
}

TEST(WrittenByOtherProgramsTest, Exports_OfOneEmptyValue_ReadBackByPythonsCsvAsTheyWere)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        GTEST_SKIP() << "no python3";
    // The module's own dialects, which read a line of two quotation marks as one empty value
    // and drop an empty line.
    const QString script = QStringLiteral("import csv, json, sys\n"
                                          "with open(sys.argv[1], newline='') as f:\n"
                                          "    print(json.dumps(list(csv.reader(f, 'excel-tab' if "
                                          "sys.argv[2] == 'tab' else 'excel'))))\n");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Four records with one field each, the second and fourth empty, and no record text.
    QList<std::shared_ptr<RecordData>> records;
    for (const QString& value : {QStringLiteral("Ann"), QString(), QStringLiteral("Bo"), QString()})
        records.append(RecordData::record(PlistDictionary{{"F0", value}}, QString(), {}));
    for (const auto variant :
         {DelimitedWriter::Variant::CSV, DelimitedWriter::Variant::TabDelimited}) {
        const bool tab = variant == DelimitedWriter::Variant::TabDelimited;
        SCOPED_TRACE(tab ? "tab" : "csv");
        const QString path = folder.filePath(QStringLiteral("export"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(DelimitedWriter::bytes(variant, fieldsNamed({"Name"}), QStringLiteral("Text"),
                                          records, {"\n", false, true, true}));
        file.close();
        QProcess process;
        process.start(python, {"-c", script, path, tab ? "tab" : "csv"});
        ASSERT_TRUE(process.waitForFinished(20000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        const QList<QStringList> rows =
            rowsOf(QJsonDocument::fromJson(process.readAllStandardOutput()).array());
        EXPECT_EQ(shown(rows), shown({{"Name"}, {"Ann"}, {""}, {"Bo"}, {""}}));
    }
}

} // namespace
