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
        {"ascii", QByteArray("Plain words\r\n\tand a tab\f"), QStringLiteral("Plain words\r\n\tand a tab\f")},
        {"utf-8", cafe.toUtf8(), cafe},
        {"utf-8 with a mark", QByteArray("\xEF\xBB\xBF") + cafe.toUtf8(), cafe},
        {"utf-16 little-endian", QByteArray("\xFF\xFE" "c\0a\0f\0\xE9\0", 10), QStringLiteral("caf\u00e9")},
        {"utf-16 big-endian", QByteArray("\xFE\xFF\0c\0a\0f\0\xE9", 10), QStringLiteral("caf\u00e9")},
        {"utf-32 little-endian", QByteArray("\xFF\xFE\0\0" "A\0\0\0", 8), QStringLiteral("A")},
        {"utf-16 beyond the first plane", QByteArray("\xFF\xFE\x3D\xD8\x00\xDE", 6), QStringLiteral("\U0001F600")},
        // Not UTF-8: the detector's Latin text.
        {"windows-1252", QByteArray("Le caf\xE9 est pr\xEAt, la cr\xE8me aussi, et le g\xE2teau "
                                    "\xE0 la fraise est d\xE9j\xE0 servi."),
         QStringLiteral("Le caf\u00e9 est pr\u00eat, la cr\u00e8me aussi, et le g\u00e2teau "
                        "\u00e0 la fraise est d\u00e9j\u00e0 servi.")},
        {"empty", QByteArray(), QString()},
        {"binary", QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), std::nullopt},
        {"a NUL in text", QByteArray("text\0more", 9), QString::fromLatin1("text\0more", 9)},
        {"an odd byte after a mark", QByteArray("\xFF\xFE" "a\0b", 5), std::nullopt},
        {"a broken sequence after a mark", QByteArray("\xEF\xBB\xBF" "ab\xC3", 6), std::nullopt},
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
