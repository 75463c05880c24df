/*
 * Tests the RTF reader through RichText's entry points: fromRtf on plain bytes and fixture files,
 * and fromRtfd or fromRtfdFiles on folders of a text file plus attachments. Each test checks the
 * returned result: its error or document, the plain text, character and block formats, document
 * attributes, and the list of attachments not shown as pictures. Many cases then write the
 * document back with toRtf, toRtfd or toRtfdFiles and read it again, to show that text, formats
 * and files survive the round trip. Helpers in the anonymous namespace load fixtures, find the
 * format at a piece of text, build small PNG and run-length BMP pictures in memory, and pick out
 * the characters that stand for attachments.
 */
#include "RtfReader.h"
#include "FlatRtfd.h"
#include "RichText.h"
#include "RtfFuzzChecks.h"
#include "RtfTextProperty.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextList>
#include <QUrl>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// Reads a fixture from the rtf folder under the fixtures directory. A file that will not open
// fails the current test through EXPECT_TRUE, but readAll still returns empty bytes, so the caller
// goes on and fails at its own checks.
QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(NORVA_FIXTURES_DIR "/rtf/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

// The character format at a document position (of the character after it).
QTextCharFormat formatAt(const QTextDocument& document, int position)
{
    // QTextCursor takes a non-const document, so the constness is cast away. The cursor only reads
    // a format here.
    QTextCursor cursor(const_cast<QTextDocument*>(&document));
    // A cursor reports the format of the character before it, so it is placed one past the
    // position. For example, position 0 puts the cursor at 1 and gives the first character's
    // format.
    cursor.setPosition(position + 1);
    return cursor.charFormat();
}

// Returns the format of the first character of the first match only, so each string a test looks
// up must occur once, or first, in the text. This is why one test asks for "2O" and "O " rather
// than "O". With no match the index is -1, the expectation fails, and formatAt then reads at
// position 0.
QTextCharFormat formatOf(const QTextDocument& document, const QString& text)
{
    const int position = int(RichText::plainText(document).indexOf(text));
    EXPECT_GE(position, 0) << text.toStdString();
    return formatAt(document, position);
}

// Turns a QString into std::string so that gtest compares the two values and prints any mismatch
// as text.
std::string show(const QString& text)
{
    return text.toStdString();
}

// A solid-colour picture of the given pixel size, encoded as PNG in memory. Tests use it wherever
// they need a picture that decodes to a known size.
QByteArray pngOf(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(10, 200, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A run-length coded BMP whose pixel data ends at once: a few bytes, whatever size its
// header claims, and a picture of that size to every decoder.
QByteArray bmpOf(int width, int height)
{
    // Fields are appended little-endian, as BMP stores them. The offset of 62 is the sum of the
    // 14-byte file header, the 40-byte info header and two 4-byte palette entries. The two bytes
    // of pixel data then bring the file size to 64.
    QByteArray out;
    const auto u16 = [&out](quint16 value) {
        char bytes[2];
        qToLittleEndian(value, bytes);
        out.append(bytes, 2);
    };
    const auto u32 = [&out](quint32 value) {
        char bytes[4];
        qToLittleEndian(value, bytes);
        out.append(bytes, 4);
    };
    out += "BM";
    u32(64); // file size
    u32(0);
    u32(62); // pixel data offset
    u32(40); // info header size
    u32(quint32(width));
    u32(quint32(height));
    u16(1); // planes
    u16(8); // bits per pixel
    u32(1); // run-length coded, 8 bits
    u32(2); // pixel data size
    u32(2835);
    u32(2835);
    u32(2); // colours
    u32(0);
    u32(0x00ff0000);
    u32(0x000000ff);
    out += QByteArray::fromHex("0001"); // end of picture
    return out;
}

// The characters of a document that stand for attachments, with their formats.
QList<QTextCharFormat> attachmentFormats(const QTextDocument& document)
{
    // Scans the plain text for U+FFFC and returns the format at each one, in document order. Both
    // image attachments and file attachments that are not shown as pictures use this character, as
    // the tests below show.
    QList<QTextCharFormat> formats;
    const QString text = RichText::plainText(document);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QChar::ObjectReplacementCharacter)
            formats.append(formatAt(document, int(i)));
    }
    return formats;
}

// Linear search that returns the first file whose name matches exactly, or nullptr. The pointer
// refers into the list, so it is valid only while that list lives unchanged.
const RtfdFile* fileNamed(const QList<RtfdFile>& files, const QString& name)
{
    for (const RtfdFile& file : files) {
        if (file.name == name)
            return &file;
    }
    return nullptr;
}

} // namespace

// One fixture carries character attributes, paragraph attributes and document attributes together.
// Each check picks its run by the words it contains.
TEST(RtfReaderTest, PlatformDialect_ReadsTextAttributesAndDocumentAttributes)
{
    const RichTextResult result = RichText::fromRtf(fixture(QStringLiteral("cocoa-styled.rtf")));
    ASSERT_TRUE(result.ok()) << show(*result.error);
    const QTextDocument& document = *result.document;

    EXPECT_EQ(show(RichText::plainText(document)),
              show(QStringLiteral("Plain bold italic under struck red marked H2O raised shadow "
                                  "spaced\nCentred caf\u00e9 \u20ac and \u20ac once, link here\n"
                                  "first\nsecond\ncode\u00a0nbsp\u2028next")));

    const QTextCharFormat plain = formatOf(document, QStringLiteral("Plain"));
    EXPECT_EQ(plain.fontFamilies().toStringList(), QStringList{QStringLiteral("Helvetica")});
    EXPECT_EQ(plain.fontPointSize(), 12.0);
    // Text in the default colour gets no foreground property at all, rather than an explicit
    // colour.
    EXPECT_FALSE(plain.hasProperty(QTextFormat::ForegroundBrush));

    const QTextCharFormat bold = formatOf(document, QStringLiteral("bold"));
    EXPECT_EQ(bold.fontWeight(), QFont::Bold);
    // The font name is kept as the font table spells it, next to the bold weight.
    EXPECT_EQ(bold.fontFamilies().toStringList(), QStringList{QStringLiteral("Helvetica-Bold")});
    EXPECT_TRUE(formatOf(document, QStringLiteral("italic")).fontItalic());
    EXPECT_FALSE(formatOf(document, QStringLiteral("italic")).fontUnderline());
    EXPECT_TRUE(formatOf(document, QStringLiteral("under")).fontUnderline());
    EXPECT_TRUE(formatOf(document, QStringLiteral("struck")).fontStrikeOut());
    EXPECT_EQ(formatOf(document, QStringLiteral("red")).foreground().color(), QColor(255, 0, 0));
    // The expanded colour table wins over the 8-bit one, alpha included.
    const QColor marked = formatOf(document, QStringLiteral("marked")).background().color();
    EXPECT_EQ(marked.red(), 255);
    EXPECT_EQ(marked.green(), 250);
    EXPECT_NEAR(marked.alphaF(), 0.5, 0.001);
    EXPECT_EQ(formatOf(document, QStringLiteral("2O")).verticalAlignment(),
              QTextCharFormat::AlignSuperScript);
    EXPECT_EQ(formatOf(document, QStringLiteral("O ")).verticalAlignment(),
              QTextCharFormat::AlignNormal);
    EXPECT_EQ(
        formatOf(document, QStringLiteral("raised")).intProperty(RtfTextProperty::BaselineOffset),
        6);
    // 6 half-points over a 12-point run are drawn a quarter of the size up.
    EXPECT_DOUBLE_EQ(formatOf(document, QStringLiteral("raised")).baselineOffset(), 25.0);
    // The shadow is stored as a five-entry list. The test checks the first three entries as
    // integers and the fifth as a colour with its alpha.
    const QVariantList shadow =
        formatOf(document, QStringLiteral("shadow")).property(RtfTextProperty::Shadow).toList();
    ASSERT_EQ(shadow.size(), 5);
    EXPECT_EQ(shadow[0].toInt(), 20);
    EXPECT_EQ(shadow[1].toInt(), -20);
    EXPECT_EQ(shadow[2].toInt(), 30);
    EXPECT_NEAR(shadow[4].value<QColor>().alphaF(), 0.34, 0.001);
    const QTextCharFormat spaced = formatOf(document, QStringLiteral("spaced"));
    // The expansion is kept in twips. Ten twips divided by 20 gives the 0.5 letter spacing checked
    // below.
    EXPECT_EQ(spaced.intProperty(RtfTextProperty::Kerning), 1);
    EXPECT_EQ(spaced.intProperty(RtfTextProperty::Expansion), 10);
    EXPECT_EQ(spaced.fontLetterSpacing(), 0.5); // drawn as well as kept

    const QTextCharFormat link = formatOf(document, QStringLiteral("link"));
    EXPECT_TRUE(link.isAnchor());
    EXPECT_EQ(show(link.anchorHref()), "https://example.com/a?b=1");
    // The anchor ends with the link's text: the run right after it carries no href.
    EXPECT_FALSE(formatOf(document, QStringLiteral(" here")).isAnchor());

    // The five blocks are the styled line, the centred line, the two list items and the code line.
    // The U+2028 before "next" keeps "next" inside the code line's block.
    ASSERT_EQ(document.blockCount(), 5);
    const QTextBlock first = document.firstBlock();
    ASSERT_EQ(first.blockFormat().tabPositions().size(), 2);
    EXPECT_EQ(first.blockFormat().tabPositions()[1].type, QTextOption::RightTab);
    EXPECT_EQ(first.blockFormat().tabPositions()[1].position, 216.0);
    // The first paragraph carries no alignment property, while the centred one sets AlignHCenter.
    EXPECT_FALSE(first.blockFormat().hasProperty(QTextFormat::BlockAlignment));
    EXPECT_EQ(first.next().blockFormat().alignment(), Qt::AlignHCenter);

    const QTextBlock item = first.next().next();
    ASSERT_NE(item.textList(), nullptr);
    EXPECT_EQ(item.textList(), item.next().textList());
    EXPECT_EQ(item.textList()->format().style(), QTextListFormat::ListDisc);
    // A left margin of 36 with a first-line indent of -36 starts the first line at 0, which gives
    // a hanging indent for the bullet.
    EXPECT_EQ(item.blockFormat().leftMargin(), 36.0);
    EXPECT_EQ(item.blockFormat().textIndent(), -36.0);
    EXPECT_EQ(item.blockFormat().bottomMargin(), 6.0);
    EXPECT_EQ(item.blockFormat().lineHeightType(), QTextBlockFormat::ProportionalHeight);
    // For ProportionalHeight the value is a percentage, so 120 means lines at 120% of their normal
    // height.
    EXPECT_EQ(item.blockFormat().lineHeight(), 120.0);
    // The fifth block, the code line, lies outside the list.
    EXPECT_EQ(item.next().next().textList(), nullptr);
    EXPECT_EQ(formatOf(document, QStringLiteral("code")).fontPointSize(), 11.0);

    const DocumentAttributes& attributes = result.attributes;
    // Document attributes are compared as the raw integers the control words carried.
    EXPECT_EQ(attributes.paperWidth, 11900);
    EXPECT_EQ(attributes.paperHeight, 16840);
    EXPECT_EQ(attributes.leftMargin, 1440);
    EXPECT_EQ(attributes.viewWidth, 12000);
    EXPECT_EQ(attributes.viewKind, 0);
    // Controls the reader does not model are kept as name and optional-parameter pairs.
    EXPECT_TRUE(attributes.otherControls.contains(
        std::pair<QByteArray, std::optional<int>>{"hyphauto", 1}));
    // The information group is kept as raw RTF, from its opening brace to the closing braces.
    EXPECT_TRUE(attributes.info.startsWith("{\\info"));
    EXPECT_TRUE(attributes.info.endsWith("}}"));
}

TEST(RtfReaderTest, RtfdFolder_ImagesBecomeImagesAndOtherFilesAreKept)
{
    const QDir folder(QStringLiteral(NORVA_FIXTURES_DIR "/rtf/attachments.rtfd"));
    QList<RtfdFile> files;
    // Sorting by name fixes the order of files, so the indices used below name the same files on
    // every run.
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name))
        files.append({name, fixture(QStringLiteral("attachments.rtfd/") + name)});
    const RichTextResult result = RichText::fromRtfdFiles(files);
    ASSERT_TRUE(result.ok()) << show(*result.error);
    const QTextDocument& document = *result.document;

    EXPECT_EQ(show(RichText::plainText(document)),
              show(QStringLiteral("Photo: \ufffc\nFile: \ufffc end")));
    // Position 7 is the character just after "Photo: ", which is seven characters long.
    const QTextCharFormat image = formatAt(document, 7);
    ASSERT_TRUE(image.isImageFormat());
    // The \width60 that the text gives the graphic, divided by 20, is the 3.0 checked here.
    EXPECT_EQ(image.toImageFormat().width(), 3.0);
    EXPECT_EQ(image.toImageFormat().height(), 2.0);
    const QImage picture =
        document.resource(QTextDocument::ImageResource, QUrl(image.toImageFormat().name()))
            .value<QImage>();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.pixelColor(0, 0), QColor(255, 0, 0));

    // Position 15 is 7 for "Photo: ", plus 1 for the first attachment character, 1 for the newline
    // and 6 for "File: ".
    const QTextCharFormat pdf = formatAt(document, 15);
    EXPECT_FALSE(pdf.isImageFormat());
    EXPECT_EQ(show(pdf.stringProperty(RtfTextProperty::AttachmentFileName)), "notes.pdf");
    // Only the file not shown as a picture is listed among the attachments. The picture is held as
    // a document resource instead.
    ASSERT_EQ(result.attachments.size(), 1);
    EXPECT_EQ(show(result.attachments[0].name), "notes.pdf");
    EXPECT_TRUE(result.attachments[0].contents.startsWith("%PDF"));
    EXPECT_EQ(result.attributes.paperWidth, 11900);

    // Written back, both files travel with the text under their names.
    const QList<RtfdFile> written = RichText::toRtfdFiles(document, result.attributes);
    // The text file comes first, followed by one file for each attachment.
    ASSERT_EQ(written.size(), 3);
    EXPECT_EQ(written[1], files[0]); // "Pasted Graphic.png", its bytes unchanged
    EXPECT_EQ(written[2], files[2]); // "notes.pdf"
    EXPECT_TRUE(written[0].contents.contains("\\NeXTGraphic Pasted Graphic.png \\width60"));
}

TEST(RtfReaderTest, CharacterEncodings_DecodeToTheSameText)
{
    struct Case {
        const char* rtf;
        const char16_t* text;
    };
    const Case cases[] = {
        {"{\\rtf1\\ansi\\ansicpg1252 caf\\'e9 \\'80}", u"caf\u00e9 \u20ac"},
        {"{\\rtf1\\ansi\\ansicpg1251 \\'e4\\'e0}", u"\u0434\u0430"},
        {"{\\rtf1\\mac \\'8e}", u"\u00e9"},
        {"{\\rtf1\\ansi{\\fonttbl\\f0\\fnil\\fcharset128 Osaka;}\\f0 \\'82\\'a0}", u"\u3042"},
        {"{\\rtf1\\ansi\\uc1\\u8364\\'80 x}", u"\u20ac x"},
        {"{\\rtf1\\ansi\\uc2\\u8364\\'80\\'81x}", u"\u20acx"},
        {"{\\rtf1\\ansi\\u-10179\\'3f\\u-8704\\'3f}", u"\U0001F600"},
        {"{\\rtf1\\ansi a{\\*\\unknown {b} c}d{\\stylesheet{\\s0 Normal;}}e}", u"ade"},
        {"{\\rtf1\\ansi a\\~b\\line c\\tab d\\par e}", u"a\u00a0b\u2028c\td\ne"},
        {"{\\rtf1\\ansi \\{braces\\} and \\\\}", u"{braces} and \\"},
        {"{\\rtf1\\ansi a\\bin3 {}}b}", u"ab"},
        // Text before any font change is in the default font's character set.
        {"{\\rtf1\\ansi\\deff1{\\fonttbl\\f0\\fnil Helvetica;\\f1\\fnil\\fcharset204 Cyr;}"
         "\\'e4\\'e0 \\f0\\'e4\\'e0\\plain \\'e4}",
         u"\u0434\u0430 \u00e4\u00e0\u0434"},
        {"{\\rtf1\\ansi{\\fonttbl\\f0\\fnil\\fcharset128 Osaka;}\\deff0 \\'82\\'a0}", u"\u3042"},
    };
    // Every case is read on its own, and each failure message prints the RTF that caused it.
    for (const Case& c : cases) {
        const RichTextResult result = RichText::fromRtf(QByteArray(c.rtf));
        ASSERT_TRUE(result.ok()) << c.rtf;
        EXPECT_EQ(show(RichText::plainText(*result.document)), show(QString::fromUtf16(c.text)))
            << c.rtf;
    }
}

TEST(RtfReaderTest, DefaultFont_NamesTheFontOfTextBeforeAnyFontChange)
{
    // \deff1 makes font 1 the default. The bold group inherits it, \f0 switches away from it, and
    // \plain returns to it.
    const RichTextResult result = RichText::fromRtf(
        QByteArray("{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0\\fswiss Helvetica;}{\\f1\\froman Times;}}"
                   "first {\\b bold} \\f0 swiss\\plain  plain}"));
    ASSERT_TRUE(result.ok()) << show(*result.error);
    const QTextDocument& document = *result.document;
    const QStringList times{QStringLiteral("Times")};
    EXPECT_EQ(formatOf(document, QStringLiteral("first")).fontFamilies().toStringList(), times);
    EXPECT_EQ(formatOf(document, QStringLiteral("bold")).fontFamilies().toStringList(), times);
    EXPECT_EQ(formatOf(document, QStringLiteral("swiss")).fontFamilies().toStringList(),
              QStringList{QStringLiteral("Helvetica")});
    EXPECT_EQ(formatOf(document, QStringLiteral("plain")).fontFamilies().toStringList(), times);

    // Written and read back, the text keeps its fonts.
    const RichTextResult again = RichText::fromRtf(RichText::toRtf(document));
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(formatOf(*again.document, QStringLiteral("first")).fontFamilies().toStringList(),
              times);
    EXPECT_EQ(formatOf(*again.document, QStringLiteral("swiss")).fontFamilies().toStringList(),
              QStringList{QStringLiteral("Helvetica")});
}

TEST(RtfReaderTest, MalformedRtf_GivesAnErrorAndNoDocument)
{
    // The 100000 nested open groups are never closed. This input must give an error like the rest,
    // not a document.
    const QByteArray deep = "{\\rtf1 " + QByteArray(100000, '{');
    const QByteArray cases[] = {
        "",
        "plain text",
        "{\\rtf1 unterminated",
        "{\\rtf1 {\\b open} {\\i still open}",
        deep,
        "{\\rtf1\\ansi\\'",
        "{\\rtf1\\ansi\\u",
        // Hex escapes without their two digits, in text and in a skipped destination.
        "{\\rtf1\\ansi a\\'zzb}",
        "{\\rtf1\\ansi a\\'4}",
        "{\\rtf1\\ansi a\\'4",
        "{\\rtf1\\ansi a\\'-1b}",
        "{\\rtf1\\ansi\\u8364\\'g0}",
        "{\\rtf1{\\*\\unknown \\'xy}a}",
    };
    for (const QByteArray& rtf : cases) {
        const RichTextResult result = RichText::fromRtf(rtf);
        EXPECT_FALSE(result.ok()) << rtf.left(40).toStdString();
        EXPECT_EQ(result.document, nullptr);
        // value_or turns a missing error into an empty string, so the check fails instead of
        // dereferencing an empty optional.
        EXPECT_FALSE(result.error.value_or(QString()).isEmpty());
    }
}

TEST(RtfReaderTest, StoppedRead_GivesAnErrorAndNoDocument)
{
    // Ten thousand paragraphs give the reader a long input to work through.
    QByteArray rtf = "{\\rtf1\\ansi ";
    for (int paragraph = 0; paragraph < 10000; ++paragraph)
        rtf += "{\\b line} of text\\par\n";
    rtf += "}";
    for (const bool stopped : {false, true}) {
        // The flag is set before the read starts. With true, the read gives an error and no
        // document; with false, it reads the whole input.
        const std::atomic_bool stop = stopped;
        const RichTextResult result = RtfReader::read(rtf, {}, &stop);
        EXPECT_EQ(result.ok(), !stopped);
        EXPECT_EQ(result.document == nullptr, stopped);
    }
}

TEST(RtfReaderTest, HostileValues_AreBoundedAndReadCleanly)
{
    const QByteArray cases[] = {
        "{\\rtf1\\fs999999999999 big\\fi-99999999999 x\\cf99999 y\\ls5\\ilvl99 z}",
        "{\\rtf1{\\colortbl;\\red999\\green-4\\blue0;}\\cf1 a\\cb-3 b}",
        "{\\rtf1\\ansicpg99999 \\'e9\\uc999999\\u65 abc}",
        "{\\rtf1{\\*\\expandedcolortbl;\\c1\\c2;\\csgray;}{\\field{\\fldrslt x}}"
        "{{\\NeXTGraphic missing.png}}{\\*\\listtable{\\listlevel}\\listid1}}",
    };
    for (const QByteArray& rtf : cases) {
        const RichTextResult result = RichText::fromRtf(rtf);
        EXPECT_TRUE(result.ok()) << rtf.toStdString();
        ASSERT_NE(result.document, nullptr);
        EXPECT_FALSE(RichText::plainText(*result.document).isEmpty());
    }
}

TEST(RtfReaderTest, ScaledParameters_StopAtTheEndsOfTheirRange)
{
    // \expnd counts quarter points, kept as twips: five times the number.
    const struct {
        const char* rtf;
        int twips;
    } cases[] = {
        {"{\\rtf1 \\expnd2147483647 x}", 2147483647},
        {"{\\rtf1 \\expnd-2147483647 x}", -2147483647},
        {"{\\rtf1 \\expnd429496730 x}", 2147483647},
        {"{\\rtf1 \\expnd-429496730 x}", -2147483647},
        {"{\\rtf1 \\expnd99999999999 x}", 2147483647},
        {"{\\rtf1 \\expnd-3 x}", -15},
        {"{\\rtf1 \\expndtw-2147483647 x}", -2147483647},
    };
    for (const auto& c : cases) {
        const RichTextResult result = RichText::fromRtf(QByteArray(c.rtf));
        ASSERT_TRUE(result.ok()) << c.rtf;
        const QTextCharFormat x = formatOf(*result.document, QStringLiteral("x"));
        EXPECT_EQ(x.intProperty(RtfTextProperty::Expansion), c.twips) << c.rtf;
        // The letter spacing is the twips divided by 20, so -15 twips draws as -0.75.
        EXPECT_EQ(x.fontLetterSpacing(), c.twips / 20.0) << c.rtf;
        // Written and read again, the spacing stays.
        const RichTextResult again =
            RichText::fromRtf(RichText::toRtf(*result.document, result.attributes));
        ASSERT_TRUE(again.ok()) << c.rtf;
        EXPECT_EQ(
            formatOf(*again.document, QStringLiteral("x")).intProperty(RtfTextProperty::Expansion),
            c.twips)
            << c.rtf;
    }
}

TEST(RtfReaderTest, IgnorableMark_CountsOnlyForTheWordAfterIt)
{
    // A "\*" with no word after it in its group is forgotten when the group closes: it
    // must not skip the rest of the text, the first time or when the text is read again.
    const struct {
        QByteArray rtf;
        QString text;
    } cases[] = {
        {QByteArray("{\\rtf\0{\\info\\*}}", 16), QString(QChar(0))},
        {QByteArray("{\\rtf1 {\\info\\*}a\0b}", 20), QStringLiteral("a") + QChar(0) + 'b'},
        {"{\\rtf1 {\\info\\*}\\b bold}", QStringLiteral("bold")},
        {"{\\rtf1 {\\foo\\*}\\i x}", QStringLiteral("x")},
        {"{\\rtf1 a{\\*}\\par b}", QStringLiteral("a\nb")},
        // Still skipped: a destination it marks, known or not.
        {"{\\rtf1 a{\\*\\unknown b}{\\*\\fldinst c}d}", QStringLiteral("ad")},
    };
    for (const auto& c : cases) {
        const RichTextResult read = RichText::fromRtf(c.rtf);
        ASSERT_TRUE(read.ok()) << c.rtf.toHex().toStdString();
        EXPECT_EQ(RichText::plainText(*read.document), c.text) << c.rtf.toHex().toStdString();
        const RichTextResult again =
            RichText::fromRtf(RichText::toRtf(*read.document, read.attributes));
        ASSERT_TRUE(again.ok()) << c.rtf.toHex().toStdString();
        EXPECT_EQ(RichText::plainText(*again.document), c.text) << c.rtf.toHex().toStdString();
        // The same input must also pass the shared round-trip check.
        EXPECT_TRUE(rtfRoundTripHolds(c.rtf)) << c.rtf.toHex().toStdString();
    }
}

TEST(RtfReaderTest, InformationGroup_IsKeptAsItIs_ItsTablesStandForNothing)
{
    // The group is written back whole after the tables the text is written with: a font or
    // colour table inside it, read as the text's own, would change the text read again.
    const struct {
        const char* rtf;
        QString text;
        std::optional<QColor> color;
    } cases[] = {
        {"{\\rtf1{\\info{\\fonttbl{\\f1\\fcharset204 C;}{\\f2 D;}}}\\f1 o\\f2 \\'ff}",
         QStringLiteral("o\u00ff"), std::nullopt},
        {"{\\rtf{\\info{\\fonttbl{\\f1\\fcharset204C;\\f\xff};}}\\f1o\\f\xff}",
         QStringLiteral("o\u00ff"), std::nullopt},
        {"{\\rtf1{\\info{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}}\\cf2 x}",
         QStringLiteral("x"), std::nullopt},
        {"{\\rtf1{\\colortbl;\\red0\\green128\\blue0;}{\\info{\\title "
         "T}{\\colortbl;\\red255\\green0"
         "\\blue0;}}\\cf1 x}",
         QStringLiteral("x"), QColor(0, 128, 0)},
    };
    for (const auto& c : cases) {
        const RichTextResult read = RichText::fromRtf(QByteArray(c.rtf));
        ASSERT_TRUE(read.ok()) << c.rtf;
        const RichTextResult again =
            RichText::fromRtf(RichText::toRtf(*read.document, read.attributes));
        ASSERT_TRUE(again.ok()) << c.rtf;
        for (const QTextDocument* document : {read.document.get(), again.document.get()}) {
            EXPECT_EQ(RichText::plainText(*document), c.text) << c.rtf;
            // The last character's format: x in the colour cases, and the character decoded from
            // \'ff in the font cases.
            const QTextCharFormat x = formatAt(*document, int(c.text.size()) - 1);
            // The check runs on both the first reading and the second, since the test's comment
            // says the second is where a wrong table would show.
            EXPECT_EQ(x.hasProperty(QTextFormat::ForegroundBrush), c.color.has_value()) << c.rtf;
            if (c.color) {
                EXPECT_EQ(x.foreground().color(), *c.color) << c.rtf;
            }
        }
        EXPECT_TRUE(rtfRoundTripHolds(QByteArray(c.rtf))) << c.rtf;
    }
}

TEST(RtfReaderTest, RtfdFolder_NonAsciiAttachmentNamesKeepTheirFilesThroughReadAndWrite)
{
    struct Case {
        const char* codePage;
        const char* nameInText;
        const char16_t* nameInFolder;
        bool picture;
    };
    const Case cases[] = {
        {"1252", "caf\\'e9.png", u"caf\u00e9.png", true},
        {"1252", "Screenshot 2026-01-01 at 10.00.00\\uc0\\u8239 AM.png",
         u"Screenshot 2026-01-01 at 10.00.00\u202fAM.png", true},
        {"1252", "\\u1044?\\u1072?.png", u"\u0414\u0430.png", true},
        {"1252", "\\uc0\\u8239 AM.png\\'a0", u"\u202fAM.png\u00a0", true},
        {"1251", "\\'e4\\'e0.png", u"\u0434\u0430.png", true},
        // Accents decomposed in the folder, or in the text.
        {"1252", "caf\\'e9.png", u"cafe\u0301.png", true},
        {"1252", "cafe\\uc0\\u769 .png", u"caf\u00e9.png", true},
        {"1252", "r\\'e9sum\\'e9.pdf", u"r\u00e9sum\u00e9.pdf", false},
    };
    const QByteArray png = pngOf(3, 2);
    const QByteArray pdf = "%PDF-1.4 not really";
    for (const Case& c : cases) {
        const QString name = QString::fromUtf16(c.nameInFolder);
        const QByteArray contents = c.picture ? png : pdf;
        // The graphic group, followed by one escaped character, reads as one attachment character
        // after "Photo: ", as the plain-text check shows.
        const QByteArray rtf = QByteArray("{\\rtf1\\ansi\\ansicpg") + c.codePage +
                               " Photo: {{\\NeXTGraphic " + c.nameInText +
                               " \\width60 \\height40}\\'ac} end}";
        const QByteArray rtfd =
            FlatRtfd::write({{RichText::textFileName(), rtf}, {name, contents}});

        const RichTextResult read = RichText::fromRtfd(rtfd);
        ASSERT_TRUE(read.ok()) << c.nameInText << ": " << show(*read.error);
        EXPECT_EQ(show(RichText::plainText(*read.document)),
                  show(QStringLiteral("Photo: \ufffc end")));
        const QTextCharFormat attachment = formatAt(*read.document, 7);
        // The attachment keeps the folder's spelling of the name, not the text's.
        EXPECT_EQ(show(attachment.stringProperty(RtfTextProperty::AttachmentFileName)), show(name))
            << c.nameInText;
        if (c.picture) {
            ASSERT_TRUE(attachment.isImageFormat()) << c.nameInText;
            EXPECT_FALSE(read.document
                             ->resource(QTextDocument::ImageResource,
                                        QUrl(attachment.toImageFormat().name()))
                             .value<QImage>()
                             .isNull())
                << c.nameInText;
        } else {
            // A PDF is not a picture, so it is listed among the attachments with its bytes
            // unchanged.
            ASSERT_EQ(read.attachments.size(), 1) << c.nameInText;
            EXPECT_EQ(read.attachments[0], (RtfdFile{name, contents}));
        }

        // Written back, the file travels with its reference, under the folder's name, and
        // reads back the same.
        const QByteArray written = RichText::toRtfd(*read.document, read.attributes);
        const FlatRtfd::ReadResult files = FlatRtfd::read(written);
        ASSERT_TRUE(files.ok());
        ASSERT_EQ(files.files.size(), 2) << c.nameInText;
        // Index 0 is the text file, and index 1 is the attachment under the folder's name.
        EXPECT_EQ(files.files[1], (RtfdFile{name, contents})) << c.nameInText;
        const RichTextResult again = RichText::fromRtfd(written);
        ASSERT_TRUE(again.ok());
        EXPECT_EQ(formatAt(*again.document, 7).isImageFormat(), c.picture) << c.nameInText;
        // Writing the second reading gives the same bytes as the first, so repeated saves stay the
        // same.
        EXPECT_EQ(RichText::toRtfd(*again.document, again.attributes), written) << c.nameInText;
    }
}

TEST(RtfReaderTest, RtfdFolder_AttachmentReferredToManyTimesIsDecodedOnceAndWrittenOnce)
{
    // 3000 references to one 1000 by 1000 pixel PNG.
    constexpr int References = 3000;
    const QByteArray png = pngOf(1000, 1000);
    QByteArray rtf = "{\\rtf1\\ansi ";
    for (int i = 0; i < References; ++i)
        rtf += "{{\\NeXTGraphic pic.png \\width20 \\height20}\\'ac}";
    rtf += "}";
    const QByteArray rtfd =
        FlatRtfd::write({{RichText::textFileName(), rtf}, {QStringLiteral("pic.png"), png}});

    QElapsedTimer timer;
    timer.start();
    const RichTextResult read = RichText::fromRtfd(rtfd);
    const qint64 elapsed = timer.elapsed();
    ASSERT_TRUE(read.ok()) << show(*read.error);
    // Decoding the picture for each reference takes tens of seconds, and would soon
    // run past what a document's pictures may cost, leaving most references unshown.
    // The bound leaves room for a sanitizer build on a loaded machine.
    EXPECT_LT(elapsed, 15000);
    const QList<QTextCharFormat> formats = attachmentFormats(*read.document);
    // Every reference gets an attachment character, and every one shares the same image name,
    // which points to a single resource.
    ASSERT_EQ(formats.size(), References);
    for (const QTextCharFormat& format : formats) {
        ASSERT_TRUE(format.isImageFormat());
        ASSERT_EQ(format.toImageFormat().name(), formats[0].toImageFormat().name());
    }
    EXPECT_FALSE(
        read.document
            ->resource(QTextDocument::ImageResource, QUrl(formats[0].toImageFormat().name()))
            .value<QImage>()
            .isNull());

    const QList<RtfdFile> written = RichText::toRtfdFiles(*read.document, read.attributes);
    // The one file is written once, beside the text file, with its bytes unchanged.
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ(written[1], (RtfdFile{QStringLiteral("pic.png"), png}));
}

TEST(RtfReaderTest, RtfdFolder_PictureClaimingTooManyPixelsIsKeptUndecoded)
{
    // 32 million pixels: less than Qt refuses on its own, more than a picture may cost.
    const QByteArray huge = bmpOf(8000, 4000);
    // The small BMP has the same few bytes of pixel data as the huge one, but claims only 6
    // pixels, so it is decoded.
    const QByteArray small = bmpOf(3, 2);
    const QByteArray rtf = "{\\rtf1\\ansi {{\\NeXTGraphic small.bmp}\\'ac} and "
                           "{{\\NeXTGraphic huge.bmp \\width60 \\height40}\\'ac}}";
    const QList<RtfdFile> files{{RichText::textFileName(), rtf},
                                {QStringLiteral("small.bmp"), small},
                                {QStringLiteral("huge.bmp"), huge}};

    const RichTextResult read = RichText::fromRtfdFiles(files);
    ASSERT_TRUE(read.ok()) << show(*read.error);
    // Attachments are in text order: index 0 is the small picture and index 1 is the huge one.
    const QList<QTextCharFormat> formats = attachmentFormats(*read.document);
    ASSERT_EQ(formats.size(), 2);
    EXPECT_TRUE(formats[0].isImageFormat());
    EXPECT_FALSE(formats[1].isImageFormat());
    EXPECT_EQ(show(formats[1].stringProperty(RtfTextProperty::AttachmentFileName)), "huge.bmp");
    ASSERT_EQ(read.attachments.size(), 1);
    // The huge picture becomes an attachment that is not shown, with the name and bytes it had in
    // the folder.
    EXPECT_EQ(read.attachments[0], files[2]);

    // Its bytes and the size the text gave it are written back unchanged.
    const QList<RtfdFile> written = RichText::toRtfdFiles(*read.document, read.attributes);
    ASSERT_NE(fileNamed(written, QStringLiteral("huge.bmp")), nullptr);
    EXPECT_EQ(*fileNamed(written, QStringLiteral("huge.bmp")), files[2]);
    EXPECT_EQ(*fileNamed(written, QStringLiteral("small.bmp")), files[1]);
    // The width and height from the text are written back, even though no picture was decoded.
    EXPECT_TRUE(written[0].contents.contains("\\NeXTGraphic huge.bmp \\width60 \\height40"))
        << written[0].contents.toStdString();
}

// A list paragraph ended a second time in a table cell leaves the list it joined first,
// and the document deletes that list: the paragraph goes into a list made anew, read
// through a cell's end, a paragraph's end or the document's.
TEST(RtfReaderTest, ListParagraphEndedAgainInACell_JoinsAListMadeAnew)
{
    // Each case ends a paragraph in list 1 with \cell, sometimes followed by another \cell, by
    // \row with \intbl, or by \par.
    const QByteArray cases[] = {
        "{\\rtf1\\ls1 a\\cell}",
        "{\\rtf1\\ls1 a\\cell\\\n b\\cell}",
        "{\\rtf1\\ls1\\intbl a\\cell b\\cell\\row\\intbl c\\cell}",
        "{\\rtf1\\ls1 a\\cell\\ls2 b\\cell\\ls1 c\\par}",
    };
    for (const QByteArray& rtf : cases) {
        SCOPED_TRACE(rtf.toStdString());
        const RichTextResult result = RichText::fromRtf(rtf);
        ASSERT_TRUE(result.ok());
        ASSERT_NE(result.document, nullptr);
        int listed = 0;
        for (QTextBlock block = result.document->begin(); block.isValid(); block = block.next()) {
            if (const QTextList* list = block.textList()) {
                // Every list a block still points to must hold items and keep the first indent
                // level.
                EXPECT_GT(list->count(), 0);
                EXPECT_EQ(list->format().indent(), 1);
                ++listed;
            }
        }
        EXPECT_GT(listed, 0);
        // The input must also pass the shared round-trip check.
        EXPECT_TRUE(rtfRoundTripHolds(rtf));
    }
}

// Pictures written into the text as hex digits, as word processors save them: each one an
// attachment of its bytes, shown as a picture and written back as a file of the RTFD; the
// older form a word processor adds for readers of old is not read twice.
TEST(RtfReaderTest, PicturesInTheText_BecomeAttachmentsOfTheirBytes)
{
    struct Case {
        const char* fixture;
        const char16_t* text;
        const char* file;
        const char* signature;
        QSize pixels;
        QColor topLeft;
        // A width of 0 means the picture gives no size in points, so no image width or height
        // property is expected.
        double width; // points; 0 for none
        double height;
    };
    const Case cases[] = {
        {"word-png.rtf",
         u"Photo: \ufffc end\n",
         "Picture 1.png",
         "\x89PNG",
         {2, 2},
         Qt::red,
         30,
         20},
        {"wordpad-jpeg.rtf",
         u"Grey \ufffc\n",
         "Picture 1.jpg",
         "\xff\xd8",
         {8, 8},
         QColor(128, 128, 128),
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        // These fixtures are read from the rtf-pictures folder, not through the rtf folder that
        // fixture() uses.
        QFile file(QStringLiteral(NORVA_FIXTURES_DIR "/rtf-pictures/") + c.fixture);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const RichTextResult result = RichText::fromRtf(file.readAll());
        ASSERT_TRUE(result.ok()) << show(*result.error);
        const QTextDocument& document = *result.document;
        EXPECT_EQ(show(RichText::plainText(document)), show(QString::fromUtf16(c.text)));
        const QList<QTextCharFormat> attachments = attachmentFormats(document);
        ASSERT_EQ(attachments.size(), 1);
        const QTextCharFormat& format = attachments[0];
        ASSERT_TRUE(format.isImageFormat());
        EXPECT_EQ(show(format.stringProperty(RtfTextProperty::AttachmentFileName)), c.file);
        // The attachment keeps the picture's bytes as they were decoded from the hex. The
        // signature checked below is the well-known start of a PNG or JPEG file.
        const QByteArray bytes = format.property(RtfTextProperty::AttachmentContents).toByteArray();
        EXPECT_TRUE(bytes.startsWith(c.signature));
        const QImage picture =
            document.resource(QTextDocument::ImageResource, QUrl(format.toImageFormat().name()))
                .value<QImage>();
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.size(), c.pixels);
        EXPECT_EQ(picture.pixelColor(0, 0), c.topLeft);
        EXPECT_EQ(format.hasProperty(QTextFormat::ImageWidth), c.width > 0);
        if (c.width > 0) {
            EXPECT_EQ(format.doubleProperty(QTextFormat::ImageWidth), c.width);
            EXPECT_EQ(format.doubleProperty(QTextFormat::ImageHeight), c.height);
        }

        // Written as an RTFD, the picture is a file of its own bytes, and reads back.
        const QList<RtfdFile> written = RichText::toRtfdFiles(document, result.attributes);
        const RtfdFile* kept = fileNamed(written, QString::fromLatin1(c.file));
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->contents, bytes);
        // The list holds only the text file and the one picture, with no second file from the
        // older form.
        EXPECT_EQ(written.size(), 2);
        const RichTextResult again = RichText::fromRtfdFiles(written);
        ASSERT_TRUE(again.ok());
        ASSERT_EQ(attachmentFormats(*again.document).size(), 1);
        EXPECT_TRUE(attachmentFormats(*again.document)[0].isImageFormat());
    }
}

// Pictures of kinds no reader here decodes, and pictures elsewhere than in the text.
TEST(RtfReaderTest, PicturesNotShown_KeptAsFilesOrLeftWithTheirGroup)
{
    // A metafile alone: kept as a file, its character standing for it.
    RichTextResult result =
        RichText::fromRtf("{\\rtf1\\ansi a{\\pict\\wmetafile8\\picw4\\pich4 0102030405}b}");
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(show(RichText::plainText(*result.document)), show(QStringLiteral("a\ufffcb")));
    ASSERT_EQ(result.attachments.size(), 1);
    // The name is numbered and takes its extension from the picture's kind. The contents are the
    // hex digits decoded into bytes.
    EXPECT_EQ(show(result.attachments[0].name), "Picture 1.wmf");
    EXPECT_EQ(result.attachments[0].contents, QByteArray::fromHex("0102030405"));

    // Binary bytes, two pictures named apart, and nothing for an empty one or one inside a
    // field's instruction.
    const QByteArray png = pngOf(3, 2);
    // The first picture gives its size after \bin and is followed by raw bytes, and the second is
    // hex. The third is empty and the fourth sits inside a field instruction; neither adds a
    // character or a file. Only the field result "r" shows as text.
    result = RichText::fromRtf("{\\rtf1\\ansi {\\pict\\pngblip\\bin" +
                               QByteArray::number(png.size()) + " " + png + "}{\\pict\\pngblip " +
                               png.toHex() + "}{\\pict\\pngblip }{\\field{\\*\\fldinst{X " +
                               "{\\pict\\pngblip " + png.toHex() + "}}}{\\fldrslt r}}}");
    ASSERT_TRUE(result.ok()) << show(*result.error);
    EXPECT_EQ(show(RichText::plainText(*result.document)), show(QStringLiteral("\ufffc\ufffcr")));
    const QList<QTextCharFormat> formats = attachmentFormats(*result.document);
    ASSERT_EQ(formats.size(), 2);
    // Numbering follows the pictures that are kept, so the hex picture is "Picture 2".
    EXPECT_EQ(show(formats[0].stringProperty(RtfTextProperty::AttachmentFileName)),
              "Picture 1.png");
    EXPECT_EQ(show(formats[1].stringProperty(RtfTextProperty::AttachmentFileName)),
              "Picture 2.png");
    for (const QTextCharFormat& format : formats) {
        EXPECT_TRUE(format.isImageFormat());
        // Raw bytes after \bin and the same bytes written as hex give identical contents.
        EXPECT_EQ(format.property(RtfTextProperty::AttachmentContents).toByteArray(), png);
    }
}
