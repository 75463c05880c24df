/*
 * Tests the free string helpers in VKStringCategories. They cover identifier generation, count and
 * duration wording, byte-size text with translated formats, and joining prefixes and alternatives.
 * They also cover reading substrings, word counting, splitting version strings, repeated
 * replacement, trimming, and measuring and truncating text in a font. Only the two font tests use
 * a fixture: it makes sure a QGuiApplication exists, because text measurement needs the font
 * database.
 */
#include "VKStringCategories.h"

#include "Localization.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>

#include <gtest/gtest.h>

using namespace VKStringCategories;

namespace {

// Widths need a font database, which lives in the GUI application object.
class VKStringCategoriesFontTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // An existing application is reused; the assert fails if that one is only a
        // QCoreApplication, which has no font database.
        if (!QCoreApplication::instance()) {
            // QGuiApplication keeps references to argc and argv, so they are static and outlive
            // it; the application is never deleted and lasts until the process ends.
            static int argc = 1;
            static char name[] = "norva_model_tests";
            static char* argv[] = {name, nullptr};
            new QGuiApplication(argc, argv);
        }
        ASSERT_TRUE(qobject_cast<QGuiApplication*>(QCoreApplication::instance()));
    }

    // Measurements depend on the installed fonts, so the tests compare widths with each other,
    // never with fixed numbers.
    QFont font{QStringLiteral("DejaVu Sans"), 12};
};

} // namespace

TEST(VKStringCategoriesTest, UniversallyUniqueIdentifierIsUpperCaseAndNew)
{
    static const QRegularExpression form(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    QSet<QString> made;
    // Each identifier goes into a set; a final size of 1000 shows that no value repeated.
    for (int count = 0; count < 1000; ++count) {
        const QString identifier = universallyUniqueIdentifier();
        ASSERT_TRUE(form.match(identifier).hasMatch()) << identifier.toStdString();
        // A random one, as other programs read its version and variant, written as QUuid
        // writes it.
        const QUuid read(identifier);
        ASSERT_EQ(read.version(), QUuid::Random) << identifier.toStdString();
        ASSERT_EQ(read.variant(), QUuid::DCE) << identifier.toStdString();
        // A round trip through QUuid must give back the same text, so the format matches QUuid's
        // own apart from case.
        ASSERT_EQ(read.toString(QUuid::WithoutBraces).toUpper(), identifier);
        made.insert(identifier);
    }
    EXPECT_EQ(made.size(), 1000);
}

TEST(VKStringCategoriesTest, NumbersAndWords)
{
    // A zero count uses the "none" word when one is given, and falls back to the plural when it is
    // null; a null singular also falls back to the plural.
    EXPECT_EQ(stringWithIntValue(0, "none", "item", "items"), "none");
    EXPECT_EQ(stringWithIntValue(0, QString(), "item", "items"), "items");
    EXPECT_EQ(stringWithIntValue(1, "none", "item", "items"), "item");
    EXPECT_EQ(stringWithIntValue(1, "none", QString(), "items"), "items");
    EXPECT_EQ(stringWithIntValue(2, "none", "item", "items"), "items");

    struct Case {
        int seconds;
        bool minuteWords;
        bool secondWords;
        const char* expected;
    };
    // Each part is written only when its words are given: 125 seconds gives "2 mins 5 secs", drops
    // to "5 secs" or "2 mins" without one set of words, and to empty without both; zero gives "0
    // secs".
    for (const Case& c : {Case{0, true, true, "0 secs"}, Case{1, true, true, "1 sec"},
                          Case{60, true, true, "1 min"}, Case{180, true, true, "3 mins"},
                          Case{61, true, true, "1 min 1 sec"},
                          Case{125, true, true, "2 mins 5 secs"}, Case{125, false, true, "5 secs"},
                          Case{125, true, false, "2 mins"}, Case{125, false, false, ""}}) {
        const QString minute = c.minuteWords ? QStringLiteral("min") : QString();
        const QString second = c.secondWords ? QStringLiteral("sec") : QString();
        EXPECT_EQ(stringWithSeconds(c.seconds, minute, c.minuteWords ? "mins" : QString(), second,
                                    c.secondWords ? "secs" : QString()),
                  c.expected)
            << c.seconds;
    }

    // 42 is padded to five characters with the fill character, on the left in the first case and
    // on the right in the second; 123456, wider than 3, is kept whole.
    EXPECT_EQ(stringWithIntValue(42, 5, 1, u'0', true, true), "00042");
    EXPECT_EQ(stringWithIntValue(42, 5, 1, u'_', false, false), "42___");
    EXPECT_EQ(stringWithIntValue(123456, 3, 1, u'0', true, true), "123456");

    // Unlike the padding overload, this one caps at ten digits (asking for 12 gives 10) and keeps
    // only the low digits of a wider number, so 123456 at 3 gives "456".
    EXPECT_EQ(stringWithLeadingZeroesForIntValue(42, 4), "0042");
    EXPECT_EQ(stringWithLeadingZeroesForIntValue(42, 12), "0000000042");
    EXPECT_EQ(stringWithLeadingZeroesForIntValue(123456, 3), "456");
}

TEST(VKStringCategoriesTest, StringAsBytesWithIntPicksTheUnitAndTranslatesTheFormat)
{
    // An empty table means the untranslated formats are used.
    Localization::setTable("Shared", {});
    struct Case {
        int bytes;
        const char* expected;
    };
    // Below 1024 the count is in bytes with no singular ("1 bytes"); 1024 switches to KB with one
    // decimal; 1073741823 is still under a gigabyte, so it reads "1024.0 MB"; zero has its own
    // text.
    for (const Case& c :
         {Case{0, "Zero KB"}, Case{1, "1 bytes"}, Case{1023, "1023 bytes"}, Case{1024, "1.0 KB"},
          Case{1536, "1.5 KB"}, Case{1048576, "1.0 MB"}, Case{1073741823, "1024.0 MB"},
          Case{1073741824, "1.0 GB"}, Case{2147483647, "2.0 GB"}})
        EXPECT_EQ(stringAsBytesWithInt(c.bytes), c.expected) << c.bytes;

    // The table translates the format strings themselves, so "%.1f Ko" is filled with 2.0 for 2048
    // bytes; the table is emptied afterwards so later tests see plain formats.
    Localization::setTable("Shared", {{"%.1f KB", "%.1f Ko"}, {"Zero KB", "Zéro Ko"}});
    EXPECT_EQ(stringAsBytesWithInt(2048), "2.0 Ko");
    EXPECT_EQ(stringAsBytesWithInt(0), "Zéro Ko");
    Localization::setTable("Shared", {});
}

TEST(VKStringCategoriesTest, PrefixKeywordSuffixAndAlternatives)
{
    // A null keyword gives a null result; an empty keyword gives the alternative; if both are
    // empty, the result is empty but not null.
    EXPECT_TRUE(stringWithPrefix("(", QString(), ")", QString()).isNull());
    EXPECT_EQ(stringWithPrefix("(", "key", ")", "alt"), "(key)");
    EXPECT_EQ(stringWithPrefix(QString(), "key", QString(), "alt"), "key");
    EXPECT_EQ(stringWithPrefix("(", "", ")", "alt"), "alt");
    EXPECT_EQ(stringWithPrefix("(", "", ")", ""), "");
    EXPECT_FALSE(stringWithPrefix("(", "", ")", "").isNull());

    QString text = "a";
    // Only a non-empty first argument is added: "a" plus "c" makes "abc", and the second arguments
    // never appear.
    appendString(text, "", "b");
    appendString(text, "c", "d");
    appendString(text, "", "");
    EXPECT_EQ(text, "abc");

    // The other string wins unless it is null, even when it is empty.
    EXPECT_EQ(or_("self", "other"), "other");
    EXPECT_EQ(or_("self", ""), "");
    EXPECT_EQ(or_("self", QString()), "self");
}

TEST(VKStringCategoriesTest, ReadingParts)
{
    EXPECT_EQ(left("abc", 2), "ab");
    EXPECT_EQ(left("abc", 9), "abc");
    EXPECT_EQ(right("abc", 2), "bc");
    EXPECT_EQ(right("abc", 9), "abc");

    struct Case {
        qsizetype index;
        qsizetype length;
        const char* expected;
    };
    // The length is clipped at the end of the text; an index at or past the end, or a negative
    // one, gives an empty string.
    for (const Case& c :
         {Case{0, 2, "ab"}, Case{1, 9, "bcd"}, Case{4, 1, ""}, Case{9, 1, ""}, Case{-1, 2, ""}})
        EXPECT_EQ(fromLength("abcd", c.index, c.length), c.expected) << c.index;
    // Both ends are included, so 1 to 2 gives "bc"; an end before the start gives empty, and an
    // end past the text is clipped.
    EXPECT_EQ(fromTo("abcd", 1, 2), "bc");
    EXPECT_EQ(fromTo("abcd", 2, 1), "");
    EXPECT_EQ(fromTo("abcd", 2, 99), "cd");

    EXPECT_EQ(reverse("abc"), "cba");
    // The character written in four UTF-8 bytes moves as one unit and is not split apart.
    EXPECT_EQ(reverse(QString::fromUtf8("a\xF0\x9F\x98\x80"
                                        "b")),
              QString::fromUtf8("b\xF0\x9F\x98\x80"
                                "a"));

    EXPECT_TRUE(containsString("abc", "bc"));
    EXPECT_FALSE(containsString("abc", "x"));
    // An empty search string counts as not found.
    EXPECT_FALSE(containsString("abc", ""));

    EXPECT_EQ(caseAndSpaceInsensitiveCompare("New York", "newyork"), 0);
    EXPECT_LT(caseAndSpaceInsensitiveCompare("a b", "AC"), 0);
    // Spaces are skipped and case folded, so " A" reads as "a", which sorts before "b".
    EXPECT_GT(caseAndSpaceInsensitiveCompare("b", " A"), 0);

    EXPECT_EQ(lastPathComponentWithoutExtension("/home/ann/Notes.norva"), "Notes");
    // A trailing slash is ignored and only the last extension dropped; a leading dot is not an
    // extension, and a dot in a folder name is never used.
    EXPECT_EQ(lastPathComponentWithoutExtension("/home/ann/archive.tar.gz/"), "archive.tar");
    EXPECT_EQ(lastPathComponentWithoutExtension("Plain"), "Plain");
    EXPECT_EQ(lastPathComponentWithoutExtension("/a.b/.hidden"), ".hidden");
}

TEST(VKStringCategoriesTest, WordCountCountsRunsBetweenSpacesAndTabs)
{
    struct Case {
        const char* text;
        int words;
    };
    // Words are runs split by spaces and tabs; runs of punctuation alone do not count, and
    // newlines alone do not split, so "one\n\ntwo" is one word.
    for (const Case& c : {Case{"", 0}, Case{"   ", 0}, Case{"one", 1}, Case{" one  two\tthree ", 3},
                          Case{"one , - two", 2}, Case{"one\n\ntwo", 1}, Case{"one \n two", 2},
                          Case{"it's a test.", 3}, Case{"...", 0}})
        EXPECT_EQ(wordCount(c.text), c.words) << c.text;
}

TEST(VKStringCategoriesTest, DictionaryWithVersionComponents)
{
    // "2.1.5b3" splits into the numeric part and its three numbers, the letter as Kind and the
    // trailing number as Stage; a Kind makes IsGeneral false.
    const PlistDictionary beta = dictionaryWithVersionComponents("2.1.5b3");
    const PlistDictionary expected{
        {"Version", "2.1.5b3"}, {"General", "2.1.5"}, {"IsGeneral", false}, {"Major", "2"},
        {"Minor", "1"},         {"Bug", "5"},         {"Kind", "b"},        {"Stage", "3"}};
    EXPECT_EQ(PlistValue(beta), PlistValue(expected));

    // A version with no letter is general, and the parts it lacks are left out rather than stored
    // as empty.
    const PlistDictionary release = dictionaryWithVersionComponents("3.0");
    EXPECT_EQ(release.value("IsGeneral"), PlistValue(true));
    EXPECT_EQ(release.value("Minor"), PlistValue("0"));
    for (const char* absent : {"Bug", "Kind", "Stage"})
        EXPECT_FALSE(release.contains(absent)) << absent;

    EXPECT_FALSE(dictionaryWithVersionComponents("4d").contains("Stage"));
    EXPECT_FALSE(dictionaryWithVersionComponents("").contains("Major"));
}

TEST(VKStringCategoriesTest, Rewriting)
{
    // Quotes are removed; spaces inside a quoted run become "&SP&", so the outer spaces still
    // separate words, and an unclosed quote runs to the end.
    EXPECT_EQ(stringByRemovingQuotesAndSpaces(R"(a "b c" d "e f)"), "a b&SP&c d e&SP&f");

    struct Case {
        const char* text;
        const char* target;
        const char* replacement;
        const char* expected;
    };
    // Collapsing targets are replaced again until none remain ("aaa" becomes "a"); a replacement
    // containing its target is applied in one pass ("xx" becomes "xyxxyx"); an empty target
    // changes nothing.
    for (const Case& c : {Case{"a   b", "  ", " ", "a b"}, Case{"aaa", "aa", "a", "a"},
                          Case{"a-b-c", "-", "+", "a+b+c"}, Case{"a.b", "", "x", "a.b"},
                          Case{"a.b", ".", "..", "a..b"}, Case{"xx", "x", "xyx", "xyxxyx"},
                          Case{"aXbXc", "X", "", "abc"}}) {
        EXPECT_EQ(stringByReplacingAllOccurrencesOf(c.text, c.target, c.replacement), c.expected)
            << c.text << " " << c.target;
    }
    QString mutableText = "a,,,,b";
    replaceAllOccurrencesOf(mutableText, ",,", ",");
    EXPECT_EQ(mutableText, "a,b");

    // The two flags choose the leading and the trailing end; text made only of spaces trims to
    // empty.
    EXPECT_EQ(stringByDeletingLeadingSpaces("  a b \t ", true, false), "a b \t ");
    EXPECT_EQ(stringByDeletingLeadingSpaces("  a b  ", false, true), "  a b");
    EXPECT_EQ(stringByDeletingLeadingSpaces("  a b  ", true, true), "a b");
    EXPECT_EQ(stringByDeletingLeadingSpaces("    ", true, true), "");
}

TEST_F(VKStringCategoriesFontTest, WidthAndHeightGrowWithTheText)
{
    const float one = widthOfStringWithFont("m", font);
    EXPECT_GT(one, 0);
    // Four letters must be wider than three single ones.
    EXPECT_GT(widthOfStringWithFont("mmmm", font), 3 * one);
    EXPECT_GT(heightOfStringWithFont("m", font), 0);
    EXPECT_GT(heightOfStringWithFont("m\nm", font), heightOfStringWithFont("m", font));
}

TEST_F(VKStringCategoriesFontTest, TruncatedStringWithIndicator)
{
    const QString text = QStringLiteral("The quick brown fox jumps over the lazy dog, twice over");
    const int full = int(widthOfStringWithFont(text, font));
    // One pixel more than the full width fits, so the text is unchanged.
    EXPECT_EQ(truncatedStringWithIndicator(text, QString(), font, full + 1), text);

    // Too narrow for anything: a short string keeps one character.
    EXPECT_EQ(truncatedStringWithIndicator("abc", QString(), font, 0), "a...");
    // The extra flag cuts from the left and keeps the end of the text.
    EXPECT_EQ(truncatedStringWithIndicator("abc", QString(), font, 0, true), "...c");

    const int width = full / 2;
    const QString fromLeft = truncatedStringWithIndicator(text, QString(), font, width);
    ASSERT_TRUE(fromLeft.endsWith("..."));
    EXPECT_TRUE(text.startsWith(fromLeft.chopped(3)));
    EXPECT_LT(fromLeft.size(), text.size());

    // A given indicator replaces the default "...".
    const QString fromRight = truncatedStringWithIndicator(text, "~", font, width, true);
    ASSERT_TRUE(fromRight.startsWith("~"));
    EXPECT_TRUE(text.endsWith(fromRight.mid(1)));

    // The search is coarse but lands near the width: within a few characters of it.
    const float slack = 4 * widthOfStringWithFont("W", font);
    EXPECT_LT(widthOfStringWithFont(fromLeft, font), width + slack);
    EXPECT_GT(widthOfStringWithFont(fromLeft, font), width - slack);
}
