/*
 * Checks the old-style text form of property lists from both ends: propertyListBytes with
 * PlistFormat::OpenStep writes it and readOpenStepPropertyList reads it, and most tests pass a
 * value through one and then the other. Round trips must stay pure ASCII and give back equal
 * values of the same type, and exact-layout tests pin the writer's indentation, quoting, key order
 * and escapes. The reader is checked on hand-written input, on broken text that must fail with a
 * message and an in-range byte offset, and at its depth limit. The general file reader must refuse
 * text that the old-style reader takes.
 */
#include "PlistOpenStepReader.h"
#include "PlistOpenStepWriter.h"
#include "PropertyList.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

// Writes the value as old-style text and reads it straight back. The failure message dereferences
// read.error, and gtest only evaluates that message when the check fails, that is when the read
// did not succeed. The value is returned either way, so the caller's equality check fails too.
PlistValue readBack(const PlistValue& value)
{
    const QByteArray text = propertyListBytes(value, PlistFormat::OpenStep);
    const PlistReadResult read = readOpenStepPropertyList(text);
    EXPECT_TRUE(read.ok()) << text.toStdString() << "\n" << read.error->toString().toStdString();
    return read.value;
}

} // namespace

TEST(PlistOpenStepTest, Values_WriteAsAsciiAndReadBack)
{
    // A code point above U+FFFF, held in the QString as a surrogate pair, so the writing and
    // reading of pairs is exercised.
    const QString beyondBmp = QString::fromUcs4(U"\U0001F600");
    // Each case aims at one quoting rule: characters that may stay bare, a space that forces
    // quotes, a leading // that would otherwise start a comment, escapes for quotes, backslashes
    // and control characters, non-ASCII text, and empty strings, data and containers.
    const std::vector<std::pair<const char*, PlistValue>> cases{
        {"bare", QStringLiteral("Rectangle_1.5$+/:-")},
        {"spaces", QStringLiteral("two words")},
        {"a comment's start", QStringLiteral("//path")},
        {"quotes and backslash", QStringLiteral("say \"hi\" \\ 'there'")},
        {"newlines and tabs", QStringLiteral("a\nb\r\nc\td")},
        {"control character", QString(QChar(0x01)) + QChar(0x7f)},
        {"accent", QStringLiteral("caf\u00e9")},
        {"beyond U+FFFF", QStringLiteral("x") + beyondBmp + QStringLiteral("y")},
        {"empty", QString()},
        {"data", QByteArray::fromHex("0fbd77771c2735ae00ff")},
        {"empty data", QByteArray()},
        {"empty array", PlistArray()},
        {"empty dictionary", PlistDictionary()},
        {"nested", PlistDictionary{
                       {QStringLiteral("List"),
                        PlistArray{QStringLiteral("a"),
                                   PlistArray{QStringLiteral("b"), QByteArray("\x01", 1)},
                                   PlistDictionary{{QStringLiteral("key with space"),
                                                    QStringLiteral("v")}}}},
                       {QString(), QStringLiteral("empty key")},
                       {QStringLiteral("\u00e9"), QStringLiteral("accented key")}}},
    };
    for (const auto& [name, value] : cases) {
        SCOPED_TRACE(name);
        const QByteArray text = propertyListBytes(value, PlistFormat::OpenStep);
        EXPECT_FALSE(text.isEmpty());
        // Non-ASCII characters must be escaped, so every written byte is below 0x80; the layout
        // test below shows é written as \U00e9.
        EXPECT_TRUE(std::all_of(text.cbegin(), text.cend(), [](char c) { return uchar(c) < 0x80; }))
            << text.toStdString();
        const PlistValue back = readBack(value);
        EXPECT_EQ(back, value);
        // The type is compared apart from equality, so a value that comes back as another kind is
        // caught.
        EXPECT_EQ(back.type(), value.type());
    }
}

TEST(PlistOpenStepTest, Dictionary_IsWrittenInTheDescriptionForm)
{
    const PlistDictionary value{
        {QStringLiteral("Version"), QStringLiteral("1")},
        {QStringLiteral("List"), PlistArray{PlistDictionary{{QStringLiteral("Bounds"),
                                                              QStringLiteral("{{1, 2}, {3, 4}}")},
                                                             {QStringLiteral("Class"),
                                                              QStringLiteral("Rectangle")}},
                                             QByteArray::fromHex("0102030405")}},
        {QStringLiteral("Name"), QStringLiteral("caf\u00e9 \"x\"")},
        {QStringLiteral("Empty"), PlistArray()},
    };
    // Four-space indents and keys in sorted order (Empty, List, Name, Version). Text made only of
    // bare-token characters stays unquoted, while text with braces or spaces is quoted. Data is
    // written as hex in groups of four bytes split by a space, é becomes \U00e9 with its quotes
    // backslashed, entries end in semicolons, and there is no newline after the closing brace.
    EXPECT_EQ(propertyListBytes(value, PlistFormat::OpenStep).toStdString(),
              "{\n"
              "    Empty = (\n"
              "    );\n"
              "    List = (\n"
              "        {\n"
              "            Bounds = \"{{1, 2}, {3, 4}}\";\n"
              "            Class = Rectangle;\n"
              "        },\n"
              "        <01020304 05>\n"
              "    );\n"
              "    Name = \"caf\\U00e9 \\\"x\\\"\";\n"
              "    Version = 1;\n"
              "}");
}

TEST(PlistOpenStepTest, HandWrittenText_Reads)
{
    const QByteArray text = "// a comment\n"
                            "{ /* block\n comment */\n"
                            "  Name = 'single quoted';\n"
                            "  \"Octal\" = \"\\101\\102\\n\";\n"
                            "  Unicode = \"\\U00e9\\ud83d\\ude00\";\n"
                            "  Raw = \"caf\xc3\xa9\";\n"
                            "  Marks = \"\xef\xbb\xbfx\\n\xef\xbb\xbfy\";\n"
                            "  List = (one, \"two\", <0a0B 0c>, (), {},);\n"
                            "  Number = 12.5;\n"
                            "}\n";
    const PlistReadResult read = readOpenStepPropertyList(text);
    ASSERT_TRUE(read.ok()) << read.error->toString().toStdString();
    const PlistDictionary& dictionary = *read.value.asDictionary();
    EXPECT_EQ(dictionary.stringForKey(QStringLiteral("Name")), QStringLiteral("single quoted"));
    EXPECT_EQ(dictionary.stringForKey(QStringLiteral("Octal")), QStringLiteral("AB\n"));
    EXPECT_EQ(dictionary.stringForKey(QStringLiteral("Unicode")),
              QStringLiteral("\u00e9") + QString::fromUcs4(U"\U0001F600"));
    EXPECT_EQ(dictionary.stringForKey(QStringLiteral("Raw")), QStringLiteral("caf\u00e9"));
    // The U+FEFF bytes are kept as characters, both at the start of the text and after the
    // newline, and are not dropped as a byte-order mark.
    EXPECT_EQ(dictionary.stringForKey(QStringLiteral("Marks")), QStringLiteral("\uFEFFx\n\uFEFFy"));
    EXPECT_EQ(dictionary.value(QStringLiteral("List")),
              PlistValue(PlistArray{QStringLiteral("one"), QStringLiteral("two"),
                                    QByteArray::fromHex("0a0b0c"), PlistArray(),
                                    PlistDictionary()}));
    // The form has no numbers: they read as their text.
    EXPECT_EQ(dictionary.value(QStringLiteral("Number")).type(), PlistValue::Type::String);
    EXPECT_EQ(dictionary.stringForKey(QStringLiteral("Number")), QStringLiteral("12.5"));
}

TEST(PlistOpenStepTest, NumbersAndDates_AreWrittenAsText)
{
    // The old-style form has no number, boolean or date syntax. The writer turns -42 and 2.5 into
    // their digits and true into 1, and it writes the date zero seconds from the reference date as
    // quoted text with its zone.
    const PlistArray value{qint64(-42), 2.5, true, PlistDate{0}};
    EXPECT_EQ(propertyListBytes(value, PlistFormat::OpenStep).toStdString(),
              "(\n    -42,\n    2.5,\n    1,\n    \"2001-01-01 00:00:00 +0000\"\n)");
}

TEST(PlistOpenStepTest, ValuesWithoutAForm_AreRefused)
{
    // A null value at the top, a Uid inside an array and a null inside a dictionary have no
    // old-style form, and refusal must carry up from any depth to the whole write.
    for (const PlistValue& value :
         {PlistValue(), PlistValue(PlistArray{PlistValue(PlistUid{3})}),
          PlistValue(PlistDictionary{{QStringLiteral("a"), PlistValue()}})}) {
        QBuffer device;
        device.open(QIODevice::WriteOnly);
        EXPECT_FALSE(writePropertyList(value, device, PlistFormat::OpenStep));
        EXPECT_TRUE(propertyListBytes(value, PlistFormat::OpenStep).isEmpty());
    }
}

TEST(PlistOpenStepTest, BadText_FailsWithAMessage)
{
    // Each case breaks one rule of the syntax. The two nesting cases go far deeper than the reader
    // allows, and the dictionary one is also never closed.
    const std::vector<std::pair<const char*, QByteArray>> cases{
        {"empty", ""},
        {"only a comment", "// nothing"},
        {"unterminated string", "\"abc"},
        {"unterminated escape", "\"abc\\"},
        {"unterminated dictionary", "{ a = b;"},
        {"missing semicolon", "{ a = b }"},
        {"missing value", "{ a = ; }"},
        {"missing equals", "{ a b; }"},
        {"unterminated array", "(a, b"},
        {"missing comma", "(a b)"},
        {"unterminated data", "<0102"},
        {"odd data", "<012>"},
        {"bad data", "<01zz>"},
        {"unterminated comment", "( a /* b )"},
        {"empty \\U", "\"\\Uzz\""},
        {"text after the value", "{ a = b; } c"},
        {"stray character", "{ a = #; }"},
        {"ten thousand nested arrays", QByteArray(10000, '(') + QByteArray(10000, ')')},
        {"ten thousand nested dictionaries", QByteArray().append("{a=").repeated(10000)},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        const PlistReadResult read = readOpenStepPropertyList(text);
        ASSERT_FALSE(read.ok());
        EXPECT_FALSE(read.error->message.isEmpty());
        // The offset may equal the text's size, as for errors found at the end of input, but never
        // lies outside it.
        EXPECT_GE(read.error->byteOffset, 0);
        EXPECT_LE(read.error->byteOffset, text.size());
    }
}

TEST(PlistOpenStepTest, NestingUpToTheLimit_Reads)
{
    // Exactly maximumDepth nested arrays still read, so the limit refuses only what goes beyond
    // it.
    const int depth = PlistOpenStepReader::maximumDepth;
    const PlistReadResult read =
        readOpenStepPropertyList(QByteArray(depth, '(') + QByteArray(depth, ')'));
    EXPECT_TRUE(read.ok());
}

TEST(PlistOpenStepTest, TheFileReaders_NeverTakeOldStyleText)
{
    // An old-style text is almost any text: files are XML or binary, or nothing.
    for (const QByteArray& text : {QByteArray("{ Settings = { }; }"), QByteArray("(a, b)"),
                                  QByteArray("word")}) {
        // readPropertyList, the general reader, refuses all three texts while the old-style reader
        // takes them, so a file is never read in this form by chance.
        EXPECT_FALSE(readPropertyList(text).ok()) << text.toStdString();
        EXPECT_TRUE(readOpenStepPropertyList(text).ok()) << text.toStdString();
    }
}
