#include "TextFileDecoding.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringEncoder>

namespace {

struct Case {
    const char* name;
    QByteArray bytes;
    std::optional<QString> expected;
};

} // namespace

TEST(TextFileDecodingTest, MarkThenUtf8ThenDetectedThenAscii_BinaryIsNoText)
{
    const QString cafe = QStringLiteral("caf\u00e9 cr\u00e8me");
    const Case cases[] = {
        {"ascii", QByteArray("Plain words\r\n\tand a tab\f"),
         QStringLiteral("Plain words\r\n\tand a tab\f")},
        {"utf-8", cafe.toUtf8(), cafe},
        {"utf-8 with a mark", QByteArray("\xEF\xBB\xBF") + cafe.toUtf8(), cafe},
        {"utf-16 little-endian",
         QByteArray("\xFF\xFE"
                    "c\0a\0f\0\xE9\0",
                    10),
         QStringLiteral("caf\u00e9")},
        {"utf-16 big-endian", QByteArray("\xFE\xFF\0c\0a\0f\0\xE9", 10),
         QStringLiteral("caf\u00e9")},
        {"utf-32 little-endian",
         QByteArray("\xFF\xFE\0\0"
                    "A\0\0\0",
                    8),
         QStringLiteral("A")},
        {"utf-16 beyond the first plane", QByteArray("\xFF\xFE\x3D\xD8\x00\xDE", 6),
         QStringLiteral("\U0001F600")},
        // Not UTF-8: the detector's Latin text.
        {"windows-1252",
         QByteArray("Le caf\xE9 est pr\xEAt, la cr\xE8me aussi, et le g\xE2teau "
                    "\xE0 la fraise est d\xE9j\xE0 servi."),
         QStringLiteral("Le caf\u00e9 est pr\u00eat, la cr\u00e8me aussi, et le g\u00e2teau "
                        "\u00e0 la fraise est d\u00e9j\u00e0 servi.")},
        {"empty", QByteArray(), QString()},
        {"binary", QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), std::nullopt},
        {"a NUL in text", QByteArray("text\0more", 9), QString::fromLatin1("text\0more", 9)},
        {"an odd byte after a mark",
         QByteArray("\xFF\xFE"
                    "a\0b",
                    5),
         std::nullopt},
        {"a broken sequence after a mark",
         QByteArray("\xEF\xBB\xBF"
                    "ab\xC3",
                    6),
         std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<QString> text = TextFileDecoding::decode(c.bytes);
        EXPECT_EQ(text.has_value(), c.expected.has_value()) << c.name;
        if (text && c.expected) {
            EXPECT_EQ(text->toStdString(), c.expected->toStdString()) << c.name;
        }
    }
}

namespace {

QByteArray inCharset(const char* charset, const QString& text)
{
    QStringEncoder encoder(charset);
    EXPECT_TRUE(encoder.isValid()) << charset;
    return encoder.encode(text);
}

} // namespace

TEST(TextFileDecodingTest, ShortFiles_ReadInTheirOwnCharacterSet)
{
    // Short texts the detector alone takes for Central European, Korean or UTF-16.
    const std::pair<const char*, QString> cases[] = {
        {"windows-1252", QStringLiteral("ni\u00f1o, Pe\u00f1a\r\nJos\u00e9, Mu\u00f1oz\r\n"
                                        "\u00d1and\u00fa, A\u00f1ejo\r\n")},
        {"windows-1252", QStringLiteral("caff\u00e8, Niccol\u00f2\r\n")},
        {"windows-1252", QStringLiteral("K\u00f8benhavn\r\n")},
        {"windows-1252", QStringLiteral("Gr\u00f6\u00dfe\r\n")},
        {"windows-1252", QStringLiteral("\u201cSmart quotes\u201d \u2013 10 \u20ac\r\n")},
        {"windows-1252", QStringLiteral("\u00bfQu\u00e9 tal?,S\u00ed se\u00f1or\r\n")},
        {"windows-1252", QStringLiteral("\u00de\u00f3r\u00f0ur,Gu\u00f0r\u00fan\r\n")},
        {"GBK", QStringLiteral("\u4f60\u597d\uff0c\u4e16\u754c\r\n")},
        {"GBK", QStringLiteral("\u59d3\u540d,\u57ce\u5e02\r\n\u738b\u5c0f\u660e,"
                               "\u5317\u4eac\u5e02\u671d\u9633\u533a\r\n")},
        {"Shift_JIS", QStringLiteral("\u3053\u3093\u306b\u3061\u306f\r\n")},
        {"windows-1251", QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442, "
                                        "\u043c\u0438\u0440\r\n")},
        {"UTF-16LE", QStringLiteral("Name,City\r\nAnn,Leeds\r\n")},
        {"UTF-16BE", QStringLiteral("Name,City\r\nAnn,Leeds\r\n")},
    };
    for (const auto& [charset, text] : cases) {
        const std::optional<QString> decoded = TextFileDecoding::decode(inCharset(charset, text));
        ASSERT_TRUE(decoded) << charset;
        EXPECT_EQ(decoded->toStdString(), text.toStdString()) << charset;
    }
}

TEST(TextFileDecodingTest, ControlBytes_StrayOnesAndPaddingRead_BinaryRefused)
{
    const Case cases[] = {
        {"DOS end-of-file mark", QByteArray("Name,City\r\nAnn,Leeds\r\nBo,York\r\n\x1A"),
         QStringLiteral("Name,City\r\nAnn,Leeds\r\nBo,York\r\n")},
        {"NUL padding", QByteArray("a,b\r\n\0\0\0\0\0\0\0", 12), QStringLiteral("a,b\r\n")},
        {"a bell in a value", QByteArray("a,b\x07,c\r\n"), QStringLiteral("a,b\u0007,c\r\n")},
        {"a bell in Latin text",
         QByteArray("Gr\xF6\xDF"
                    "e,\x07\r\nK\xF8"
                    "benhavn,x\r\n"),
         QStringLiteral("Gr\u00f6\u00dfe,\u0007\r\nK\u00f8benhavn,x\r\n")},
        {"only padding", QByteArray("\0\0\x1A", 3), QString()},
        {"zip", QByteArray("PK\x03\x04\x14\0\0\0\x08\0", 10) + QByteArray(40, '\x01'),
         std::nullopt},
        {"random bytes",
         QByteArray::fromHex("8f1a0c93e2007fd1b34c0e8822aa19f0c7015566de0b2f9e91c4038a7b6d12e0"),
         std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<QString> text = TextFileDecoding::decode(c.bytes);
        EXPECT_EQ(text.has_value(), c.expected.has_value()) << c.name;
        if (text && c.expected) {
            EXPECT_EQ(text->toStdString(), c.expected->toStdString()) << c.name;
        }
    }
}

// Files of the 8-bit sets of Turkish, Central Europe and Russia, whose letters other sets read
// as letters or symbols of their own: each reads in its own set, at any length.
TEST(TextFileDecodingTest, OtherLanguagesCodePages_ReadInTheirOwnSet)
{
    const std::pair<QByteArray, QString> cases[] = {
        // Windows-1254's ı and İ are Windows-1252's ý and Ý.
        {QByteArray("Kad\xfdk\xf6y,\xddstanbul\r\n"),
         QStringLiteral("Kad\u0131k\u00f6y,\u0130stanbul\r\n")},
        // Děčín in Windows-1250, which GB 18030 reads into Chinese.
        {QByteArray("D\xec\xe8\xedn\r\n"), QStringLiteral("D\u011b\u010d\u00edn\r\n")},
        // Łódź in Windows-1250, which Windows-1252 reads as a pound sign and letters.
        {QByteArray("\xa3\xf3"
                    "d\x9f\r\n"),
         QStringLiteral("\u0141\u00f3d\u017a\r\n")},
        // A sentence in KOI8-R, 58 bytes, which ISO 8859-5 reads into Cyrillic letters too.
        {inCharset("KOI8-R", QStringLiteral("\u0421\u044a\u0435\u0448\u044c \u0436\u0435 "
                                            "\u0435\u0449\u0451 \u044d\u0442\u0438\u0445 "
                                            "\u043c\u044f\u0433\u043a\u0438\u0445 "
                                            "\u0444\u0440\u0430\u043d\u0446\u0443\u0437\u0441"
                                            "\u043a\u0438\u0445 \u0431\u0443\u043b\u043e\u043a, "
                                            "\u0434\u0430 \u0432\u044b\u043f\u0435\u0439 "
                                            "\u0447\u0430\u044e\r\n")),
         QStringLiteral("\u0421\u044a\u0435\u0448\u044c \u0436\u0435 \u0435\u0449\u0451 "
                        "\u044d\u0442\u0438\u0445 \u043c\u044f\u0433\u043a\u0438\u0445 "
                        "\u0444\u0440\u0430\u043d\u0446\u0443\u0437\u0441\u043a\u0438\u0445 "
                        "\u0431\u0443\u043b\u043e\u043a, \u0434\u0430 \u0432\u044b\u043f"
                        "\u0435\u0439 \u0447\u0430\u044e\r\n")},
        // A Turkish row in ISO 8859-9, and Polish in ISO 8859-2, whose ą ś ź Windows-1250 has
        // elsewhere.
        {inCharset("ISO-8859-9", QStringLiteral("\u015e\u00fckr\u00fc \u00c7\u0131nar,"
                                                "\u011eebze\r\n")),
         QStringLiteral("\u015e\u00fckr\u00fc \u00c7\u0131nar,\u011eebze\r\n")},
        {inCharset("ISO-8859-2",
                   QStringLiteral("\u015awi\u0119ty, w\u0105s, \u017ar\u00f3d\u0142o\r\n")),
         QStringLiteral("\u015awi\u0119ty, w\u0105s, \u017ar\u00f3d\u0142o\r\n")},
        // Thai in Windows-874, which the Cyrillic sets read into capitals amid small letters.
        {QByteArray("\xca\xc7\xd1\xca\xb4\xd5\xa4\xc3\xd1\xba \xc2\xd4\xb9\xb4\xd5\xb5\xe9\xcd\xb9"
                    "\xc3\xd1\xba\xca\xd9\xe8\xa1\xc3\xd8\xa7\xe0\xb7\xbe\r\n"),
         QStringLiteral("\u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35\u0e04\u0e23\u0e31\u0e1a "
                        "\u0e22\u0e34\u0e19\u0e14\u0e35\u0e15\u0e49\u0e2d\u0e19\u0e23\u0e31"
                        "\u0e1a\u0e2a\u0e39\u0e48\u0e01\u0e23\u0e38\u0e07\u0e40\u0e17\u0e1e\r\n")},
        // Vietnamese in Windows-1258, its tones marks after the letters: read composed.
        {QByteArray("Ti\xea\xecng Vi\xea\xf2t co\xec d\xe2\xecu, ng\xfd\xf5\xcci Ha\xcc "
                    "N\xf4\xf2i\r\n"),
         QStringLiteral("Ti\u1ebfng Vi\u1ec7t c\u00f3 d\u1ea5u, ng\u01b0\u1eddi H\u00e0 "
                        "N\u1ed9i\r\n")},
        // One NUL is no UTF-16: at the end it is padding.
        {QByteArray("a,b\0", 4), QStringLiteral("a,b")},
        {QByteArray("a\0,b", 4), QString::fromLatin1("a\0,b", 4)},
    };
    for (const auto& [bytes, expected] : cases) {
        const std::optional<QString> text = TextFileDecoding::decode(bytes);
        ASSERT_TRUE(text) << bytes.toHex().toStdString();
        EXPECT_EQ(text->toStdString(), expected.toStdString()) << bytes.toHex().toStdString();
    }
}

// A word or two cannot tell a set: the reading says so and names the sets that read it; a
// longer text, a mark or UTF-8 tells.
TEST(TextFileDecodingTest, TooShortToTell_IsAGuessNamingTheSetsThatReadIt)
{
    const std::optional<TextFileDecoding::Reading> word =
        TextFileDecoding::read(QByteArray("D\xec\xe8\xedn\r\n"));
    ASSERT_TRUE(word);
    EXPECT_FALSE(word->certain);
    EXPECT_EQ(word->charset, "windows-1250");
    // In the table's order: Western first.
    ASSERT_GE(word->charsets.size(), 2);
    EXPECT_EQ(word->charsets.at(0), "windows-1252");
    EXPECT_TRUE(word->charsets.contains("windows-1250"));
    EXPECT_FALSE(word->charsets.contains("UTF-8"));

    QString rows;
    for (int row = 0; row < 10; ++row)
        rows += QStringLiteral("Ji\u0159\u00ed,Dvo\u0159\u00e1k,\u010cesk\u00e9 Bud\u011bjovice\r\n"
                               "V\u011bra,Kou\u0159ilov\u00e1,Hradec Kr\u00e1lov\u00e9\r\n");
    const std::optional<TextFileDecoding::Reading> long_ =
        TextFileDecoding::read(inCharset("windows-1250", rows));
    ASSERT_TRUE(long_);
    EXPECT_TRUE(long_->certain);
    EXPECT_EQ(long_->text.toStdString(), rows.toStdString());
    EXPECT_TRUE(long_->charsets.isEmpty());

    const std::pair<QByteArray, const char*> told[] = {
        {QStringLiteral("D\u011b\u010d\u00edn").toUtf8(), "UTF-8"},
        {QByteArray("\xFF\xFE"
                    "D\0",
                    4),
         "UTF-16LE"},
        {QByteArray("Plain"), "UTF-8"},
    };
    for (const auto& [bytes, charset] : told) {
        const std::optional<TextFileDecoding::Reading> reading = TextFileDecoding::read(bytes);
        ASSERT_TRUE(reading) << charset;
        EXPECT_TRUE(reading->certain) << charset;
        EXPECT_EQ(reading->charset, charset);
    }
}

// The set the user chose last time goes first only among sets that read the bytes alike: a
// file that reads as well or better in another set, or in a likelier language, reads in that.
TEST(TextFileDecodingTest, PreferredSet_FirstOnlyAmongSetsThatReadAlike)
{
    const QByteArray danish("K\xf8"
                            "benhavn\r\n");
    EXPECT_EQ(TextFileDecoding::read(danish)->text, QStringLiteral("K\u00f8benhavn\r\n"));
    EXPECT_EQ(TextFileDecoding::read(danish, "windows-1250")->text,
              QStringLiteral("K\u00f8benhavn\r\n"));
    EXPECT_EQ(TextFileDecoding::read(QByteArray("\x80"
                                                "5"),
                                     "windows-1251")
                  ->text,
              QStringLiteral("\u20ac5"));
    // Windows-1252 reads Děčín into three accents no language writes together.
    EXPECT_EQ(TextFileDecoding::read(QByteArray("D\xec\xe8\xedn"), "windows-1252")->text,
              QStringLiteral("D\u011b\u010d\u00edn"));
    // Both Central European sets read it alike: the one chosen is the guess.
    EXPECT_EQ(TextFileDecoding::read(QByteArray("D\xec\xe8\xedn"), "ISO-8859-2")->charset,
              "ISO-8859-2");
    // UTF-8 is UTF-8 whatever the user chose before.
    EXPECT_EQ(
        TextFileDecoding::read(QStringLiteral("K\u00f8benhavn").toUtf8(), "windows-1250")->text,
        QStringLiteral("K\u00f8benhavn"));
}

// A file of megabytes is converted in stretches on several cores: characters of every
// length cut at a stretch's edge, a mark, a control byte or a wrong byte far from the start
// must read as they would whole.
TEST(TextFileDecodingTest, LargeFiles_ReadAsWhole)
{
    QByteArray utf8;
    const QByteArray line = QString::fromUtf8("a\u20ac\U0001F600\u00e9, \"x\"\r\n").toUtf8();
    while (utf8.size() < 9 * 1024 * 1024)
        utf8.append(line);
    const QString text = QString::fromUtf8(utf8);
    QByteArray withNul = utf8;
    // In place of a line's first letter, halfway.
    withNul[withNul.size() / line.size() / 2 * line.size()] = '\0';
    QByteArray wrongByteLate = utf8;
    wrongByteLate[wrongByteLate.size() - 3] = '\xE9';
    QByteArray lateLoneContinuation = utf8;
    lateLoneContinuation.append('\x80');

    struct Large {
        const char* name;
        QByteArray bytes;
        std::optional<QString> expected;
        const char* charset;
    };
    const Large cases[] = {
        {"utf-8", utf8, text, "UTF-8"},
        {"utf-8 with a mark", QByteArray("\xEF\xBB\xBF") + utf8, text, "UTF-8"},
        {"a mark after the mark is a character", QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF") + utf8,
         QChar(0xFEFF) + text, "UTF-8"},
        {"a NUL amid utf-8", withNul, QString::fromUtf8(withNul), "UTF-8"},
        {"a broken sequence at the end after a mark",
         QByteArray("\xEF\xBB\xBF") + utf8 + "\xF0\x9F", std::nullopt, nullptr},
        {"a lone continuation byte after a mark", QByteArray("\xEF\xBB\xBF") + lateLoneContinuation,
         std::nullopt, nullptr},
    };
    for (const Large& c : cases) {
        const std::optional<TextFileDecoding::Reading> reading = TextFileDecoding::read(c.bytes);
        ASSERT_EQ(reading.has_value(), c.expected.has_value()) << c.name;
        if (!reading)
            continue;
        EXPECT_EQ(reading->charset, QByteArray(c.charset)) << c.name;
        EXPECT_TRUE(reading->text == *c.expected) << c.name;
    }
    // UTF-8 but for one byte: still UTF-8, that byte read in an 8-bit set, and a guess.
    for (const QByteArray& bytes : {wrongByteLate, lateLoneContinuation}) {
        const std::optional<TextFileDecoding::Reading> reading = TextFileDecoding::read(bytes);
        ASSERT_TRUE(reading.has_value());
        EXPECT_EQ(reading->charset, QByteArray("UTF-8"));
        EXPECT_FALSE(reading->otherBytesCharset.isEmpty());
        EXPECT_FALSE(reading->certain);
        EXPECT_TRUE(reading->text.startsWith(text.first(text.size() - 3)));
        EXPECT_EQ(reading->text.size(), bytes == wrongByteLate ? text.size() : text.size() + 1);
    }
}

// A label means the set its senders write under it: what mail readers and browsers read.
TEST(TextFileDecodingTest, DeclaredLabels_ReadAsTheirSendersMeanThem)
{
    const struct {
        const char* label;
        QByteArray bytes;
        std::optional<QString> expected;
    } cases[] = {
        {"iso-8859-1",
         "\x93hi\x94 \x80"
         "5",
         QStringLiteral("\u201chi\u201d \u20ac5")},
        {"\"Latin1\"", "it\x92s", QStringLiteral("it\u2019s")},
        {"us-ascii", "na\xefve \x96 ok", QStringLiteral("na\u00efve \u2013 ok")},
        {"US-ASCII", QStringLiteral("Zo\u00eb").toUtf8(), QStringLiteral("Zo\u00eb")},
        {"gb2312",
         "\xd6\xec\xe9"
         "F\xbb\xf9",
         QStringLiteral("\u6731\u9555\u57fa")},
        {"GBK",
         "\xd6\xec\xe9"
         "F",
         QStringLiteral("\u6731\u9555")},
        {"TIS-620", "\xca\xc7\xd1\xca\xb4\xd5",
         QStringLiteral("\u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35")},
        {"windows-1258", "Vi\xea\xf2t", QStringLiteral("Vi\u1ec7t")},
        // A byte that is not of the set is marked; the rest stays in it.
        {"utf-8",
         "Gr\xc3\xbc\xc3\x9f"
         "e \xe9 mehr",
         QStringLiteral("Gr\u00fc\u00dfe \ufffd mehr")},
        {"Shift_JIS", "\x82\xa0\xff\x82\xa2", QStringLiteral("\u3042\ufffd\u3044")},
        {"x-no-such-set", "abc", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<QString> text = TextFileDecoding::decodeDeclared(c.bytes, c.label);
        EXPECT_EQ(text, c.expected) << c.label;
    }
}

// Two files joined, one UTF-8 and one in an 8-bit set: each byte in the set it was written in,
// as a guess that names the set of the other lines. Without UTF-8 enough beyond one word, an
// 8-bit file stays 8-bit.
TEST(TextFileDecodingTest, Utf8WithLinesInAnotherSet_ReadsEachInItsSet)
{
    const QByteArray joined = QStringLiteral("Name,City\nJ\u00fcrgen,K\u00f6ln\n").toUtf8() +
                              QByteArray("Fran\xe7oise,Z\xfcrich\n");
    const std::optional<TextFileDecoding::Reading> reading = TextFileDecoding::read(joined);
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->text,
              QStringLiteral("Name,City\nJ\u00fcrgen,K\u00f6ln\nFran\u00e7oise,Z\u00fcrich\n"));
    EXPECT_EQ(reading->charset, "UTF-8");
    EXPECT_EQ(reading->otherBytesCharset, "windows-1252");
    EXPECT_FALSE(reading->certain);
    ASSERT_FALSE(reading->charsets.isEmpty());
    EXPECT_EQ(reading->charsets.front(), "UTF-8");
    EXPECT_TRUE(reading->charsets.contains("windows-1252"));
    const QList<TextFileDecoding::Line> lines = TextFileDecoding::linesNotUtf8(joined, 6);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.front().number, 3);
    EXPECT_EQ(lines.front().bytes, QByteArrayView("Fran\xe7oise,Z\xfcrich\n"));

    // Windows-1252 whose "\u00c3\u00a9" happens to be valid UTF-8.
    const QByteArray western("Caf\xe9 cr\xe8me\nGr\xf6\xdf"
                             "e\n\xc3\xa9t\xe9\n\xc3\xa9\n");
    const std::optional<TextFileDecoding::Reading> eightBit = TextFileDecoding::read(western);
    ASSERT_TRUE(eightBit);
    EXPECT_NE(eightBit->charset, "UTF-8");
    EXPECT_TRUE(eightBit->otherBytesCharset.isEmpty());
    EXPECT_TRUE(eightBit->text.startsWith(QStringLiteral("Caf\u00e9 cr\u00e8me\nGr\u00f6\u00dfe")));
}

// Lines another program added in Windows-1251 to a UTF-8 file are read whole in that set, even
// where a pair of their bytes is valid UTF-8 ("\xCF\xB8" of "Пё").
TEST(TextFileDecodingTest, Utf8WithCyrillicLines_ThoseLinesReadWholeInTheirSet)
{
    const QString utf8Lines = QStringLiteral("Имя,Город\nАнна,Москва\n");
    const QString otherLines = QStringLiteral("Пётр,Тверь\r\nФёдор,Самара\r\n");
    QStringEncoder cp1251("windows-1251");
    const QByteArray joined = utf8Lines.toUtf8() + QByteArray(cp1251.encode(otherLines));
    const std::optional<TextFileDecoding::Reading> reading = TextFileDecoding::read(joined);
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->text.toStdString(), (utf8Lines + otherLines).toStdString());
    EXPECT_EQ(reading->charset, "UTF-8");
    EXPECT_EQ(reading->otherBytesCharset, "windows-1251");
    EXPECT_FALSE(reading->certain);
    EXPECT_EQ(TextFileDecoding::decodeAsUtf8With(joined, "windows-1251").toStdString(),
              (utf8Lines + otherLines).toStdString());
}

// Mac Cyrillic's capitals are letters Windows-1251 writes Serbian with: where both read the text
// as words equally well, neither is certain and both are offered; where Mac Cyrillic reads it
// better, it is the guess.
TEST(TextFileDecodingTest, MacCyrillic_TwoSetsReadingAlike_IsNoCertainGuess)
{
    QStringEncoder mac("x-mac-cyrillic");
    const QString alike = QStringLiteral("Привет, как дела? Приходи завтра к нам в гости.\n");
    const std::optional<TextFileDecoding::Reading> tie =
        TextFileDecoding::read(QByteArray(mac.encode(alike)));
    ASSERT_TRUE(tie);
    EXPECT_FALSE(tie->certain);
    EXPECT_TRUE(tie->charsets.contains("windows-1251"));
    EXPECT_TRUE(tie->charsets.contains("x-mac-cyrillic"));

    const QString russian = QStringLiteral("Имя,Город\nПётр,Москва\nАнна,Санкт-Петербург\n"
                                           "Дмитрий,Новосибирск\nОльга,Екатеринбург\n");
    const std::optional<TextFileDecoding::Reading> better =
        TextFileDecoding::read(QByteArray(mac.encode(russian)));
    ASSERT_TRUE(better);
    EXPECT_EQ(better->charset, "x-mac-cyrillic");
    EXPECT_EQ(better->text.toStdString(), russian.toStdString());
}
