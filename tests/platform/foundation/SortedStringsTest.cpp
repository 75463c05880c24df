/*
 * Checks sortedOrder and SortedStringSet against QString's own ordering and QStringList lookup.
 * Both tests use one shared list of awkward strings plus 5000 generated ones, shuffled with fixed
 * seeds, and the set test also adds duplicates.
 */
#include "SortedStrings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// Strings that agree in their first units, end early, hold U+0000, or hold a surrogate
// pair next to a unit above the surrogates, among many plain ones.
QStringList awkwardStrings()
{
    // U+10000 is stored as a surrogate pair starting at unit 0xD800, below U+FF61's single unit
    // 0xFF61, though its code point is higher. Ordering by units and ordering by code points
    // therefore disagree here.
    const QString pair = QString::fromUcs4(U"\U00010000");
    const QString high(QChar(0xFF61));
    QStringList strings{"",
                        "A",
                        "AB",
                        QString("AB") + QChar(0),
                        QString(QChar(0)) + "A",
                        "ABCDEFG",
                        "ABCDEFGG",
                        "ABCDEFGH",
                        "ABCDEFGHI",
                        "ABCDEFGHJ",
                        "ABCDEFGH" + pair,
                        "ABCDEFGH" + high,
                        pair,
                        high,
                        "x" + pair,
                        "x" + high};
    // Each generated string is 8 hex digits, zero-padded, then "-i". For example, i = 1 gives 7919
    // % 5003 = 2916, hence "00000b64-1", so the prefixes do not follow i's order.
    for (int i = 0; i < 5000; ++i)
        strings.append(
            QStringLiteral("%1-%2").arg(i * 7919 % 5003, 8, 16, QLatin1Char('0')).arg(i));
    return strings;
}

} // namespace

TEST(SortedStringsTest, SortedOrder_AwkwardStrings_AsQStringOrdersThem)
{
    QStringList strings = awkwardStrings();
    std::shuffle(strings.begin(), strings.end(), std::mt19937(7));
    const std::vector<QString> given(strings.cbegin(), strings.cend());
    QStringList expected = strings;
    std::sort(expected.begin(), expected.end());

    QStringList ordered;
    // sortedOrder returns indices into given, which are mapped back to strings for the comparison.
    for (const size_t index : sortedOrder(given))
        ordered.append(given[index]);
    EXPECT_EQ(ordered, expected);
    EXPECT_TRUE(sortedOrder({}).empty());
}

TEST(SortedStringsTest, Set_NamedTwiceOver_HoldsExactlyItsStrings)
{
    const QStringList strings = awkwardStrings();
    // The first 700 strings appear twice, so the set must absorb duplicates.
    QStringList given = strings + strings.mid(0, 700);
    std::shuffle(given.begin(), given.end(), std::mt19937(3));
    const SortedStringSet set(given);
    for (const QString& string : strings) {
        EXPECT_TRUE(set.contains(string)) << string.toStdString();
        for (const QString& near :
             {string + QChar(0), "y" + string, string.chopped(string.isEmpty() ? 0 : 1)}) {
            EXPECT_EQ(set.contains(near), strings.contains(near)) << near.toStdString();
        }
    }
    EXPECT_FALSE(set.contains("ABCDEFGHK"));
    EXPECT_FALSE(set.contains("ABCDEF"));

    // An empty set must not report the empty string as present.
    const SortedStringSet none{QStringList()};
    EXPECT_TRUE(none.isEmpty());
    EXPECT_FALSE(none.contains(""));
}
