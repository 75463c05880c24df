/*
 * Tests PackedStrings, which lays many texts end to end in shared buffers and hands them back as
 * QStrings in groups. Text is added with addText or addCharacter and closed with endString;
 * endGroup gathers the strings closed since the last group. takeGroups appends the finished groups
 * to the caller's list, and later strings go into a separate buffer. The tests pin what callers
 * rely on: every string is null-terminated, repeated short texts reuse earlier characters, and
 * each QString stays independent when changed.
 */
#include "PackedStrings.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The texts made as one group.
QStringList packed(const QStringList& texts)
{
    PackedStrings builder;
    for (const QString& text : texts) {
        builder.addText(text);
        builder.endString();
    }
    builder.endGroup();
    QList<QStringList> groups;
    builder.takeGroups(groups);
    // Only one group is made here; value(0) gives an empty list if there is none.
    return groups.value(0);
}

bool nullTerminated(const QString& text)
{
    // The character just past the end must be zero inside the packed buffer itself.
    return text.utf16()[text.size()] == 0;
}

} // namespace

TEST(PackedStringsTest, Strings_AreTheTextsInOneBuffer_EachNullTerminated)
{
    const QStringList strings = packed({"alpha", "", "bravo charlie", "d"});
    EXPECT_EQ(strings, QStringList({"alpha", "", "bravo charlie", "d"}));
    // An empty text comes back empty but not null.
    EXPECT_FALSE(strings[1].isNull());
    // Separate strings still point into one buffer.
    EXPECT_TRUE(strings[0].isSharedWith(strings[2]));
    for (const QString& text : strings)
        EXPECT_TRUE(nullTerminated(text)) << text.toStdString();
}

TEST(PackedStringsTest, ShortTextMadeAgain_SharesTheEarlierCharacters)
{
    // longText is one past SharedLength and longest is exactly it, which tests both sides of the
    // limit on what may be shared.
    const QString longText(PackedStrings::SharedLength + 1, u'x');
    const QString longest(PackedStrings::SharedLength, u'y');
    QStringList strings =
        packed({"Ohio", "", longText, "Ohio", longest, "", longText, "Ohi", longest, "Ohio"});
    EXPECT_EQ(strings, QStringList({"Ohio", "", longText, "Ohio", longest, "", longText, "Ohi",
                                    longest, "Ohio"}));
    // A repeated "Ohio" and a repeated longest reuse the earlier characters. longText gets a new
    // copy, and "Ohi" is not taken from "Ohio" though it is a prefix.
    EXPECT_EQ(strings[3].constData(), strings[0].constData());
    EXPECT_EQ(strings[9].constData(), strings[0].constData());
    EXPECT_EQ(strings[8].constData(), strings[4].constData());
    EXPECT_NE(strings[6].constData(), strings[2].constData());
    EXPECT_NE(strings[7].constData(), strings[0].constData());
    for (const QString& text : strings)
        EXPECT_TRUE(nullTerminated(text)) << text.toStdString();
    // Each is a string of its own all the same.
    strings[3].append(u'!');
    strings[9][0] = u'o';
    EXPECT_EQ(strings[0], QStringLiteral("Ohio"));
    EXPECT_EQ(strings[3], QStringLiteral("Ohio!"));
    EXPECT_EQ(strings[9], QStringLiteral("ohio"));
}

// Records of nine values each their own and a state: the state goes on sharing.
TEST(PackedStringsTest, ColumnThatRepeats_SharesBesideColumnsThatDoNot)
{
    PackedStrings builder;
    // 300 rows of nine distinct texts and one repeat. The 2700 unique texts in between must not
    // stop "Ohio" from being shared from row 0 to row 299.
    for (int row = 0; row < 300; ++row) {
        for (int column = 0; column < 9; ++column) {
            builder.addText(QStringLiteral("r%1c%2").arg(row).arg(column));
            builder.endString();
        }
        builder.addText(u"Ohio");
        builder.endString();
        builder.endGroup();
    }
    QList<QStringList> rows;
    builder.takeGroups(rows);
    ASSERT_EQ(rows.size(), 300);
    EXPECT_EQ(rows[299][8], QStringLiteral("r299c8"));
    EXPECT_EQ(rows[299][9], QStringLiteral("Ohio"));
    EXPECT_EQ(rows[299][9].constData(), rows[0][9].constData());
}

TEST(PackedStringsTest, Builder_TakenTwice_MakesSeparateBuffers)
{
    PackedStrings builder;
    builder.addText(u"one");
    // addCharacter extends the open string, so "one" and '!' make the single string "one!".
    builder.addCharacter(u'!');
    builder.endString();
    builder.endGroup();
    QList<QStringList> taken;
    builder.takeGroups(taken);
    builder.addText(u"two");
    builder.endString();
    builder.endGroup();
    builder.takeGroups(taken);
    EXPECT_EQ(taken, QList<QStringList>({{"one!"}, {"two"}}));
    // Strings from the second take live in a new buffer, not in the one already handed out.
    EXPECT_FALSE(taken[0][0].isSharedWith(taken[1][0]));
    QList<QStringList> none;
    // With nothing pending, takeGroups appends nothing.
    builder.takeGroups(none);
    EXPECT_TRUE(none.isEmpty());
}

TEST(PackedStringsTest, Groups_AreListsOfTheirOwnStrings_AllInOneBuffer)
{
    PackedStrings builder;
    const QList<QStringList> made{{"alpha", "", "bravo"}, {}, {"", ""}, {"charlie", "alpha"}};
    for (const QStringList& group : made) {
        for (const QString& text : group) {
            builder.addText(text);
            builder.endString();
        }
        builder.endGroup();
        // lastGroupSize counts empty strings, and gives 0 for an empty group.
        EXPECT_EQ(builder.lastGroupSize(), group.size());
        EXPECT_EQ(builder.countAfterGroups(), 0);
    }
    // Strings after the last group are no group's.
    builder.addText(u"stray");
    builder.endString();
    EXPECT_EQ(builder.countAfterGroups(), 1);
    // takeGroups appends after what the list already holds.
    QList<QStringList> groups{{"before"}};
    builder.takeGroups(groups);
    EXPECT_EQ(groups, QList<QStringList>{{"before"}} + made);
    // Both are "alpha", in groups 1 and 4, so sharing reaches across groups.
    EXPECT_TRUE(groups[1][0].isSharedWith(groups[4][0]));
    for (const QStringList& group : groups) {
        // Each list is sized exactly to its strings, with no spare capacity.
        EXPECT_EQ(group.capacity(), group.size());
        for (const QString& text : group)
            EXPECT_TRUE(nullTerminated(text)) << text.toStdString();
    }
}

// A change to one string must leave its neighbours as they were, whether they still hold
// the buffer or it is the last one holding it.
TEST(PackedStringsTest, ChangedString_LeavesItsNeighboursAlone)
{
    const std::vector<std::pair<const char*, std::function<void(QString&)>>> changes{
        {"append", [](QString& s) { s.append(QStringLiteral("XYZXYZXYZ")); }},
        {"prepend", [](QString& s) { s.prepend(QStringLiteral("XYZ")); }},
        {"write", [](QString& s) { s.data()[0] = u'X'; }},
        {"resize", [](QString& s) { s.resize(s.size() + 20, u'X'); }},
        {"insert", [](QString& s) { s.insert(1, QStringLiteral("XYZ")); }},
        {"replace", [](QString& s) { s.replace(u'a', u'X'); }},
        {"truncate", [](QString& s) { s.truncate(1); }},
        {"reserve",
         [](QString& s) {
             s.reserve(100);
             s.append(u'X');
         }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        QStringList strings = packed({"alpha", "bravo", "charlie"});
        // changed starts out sharing strings[1]'s characters, so the change must detach it.
        QString changed = strings[1];
        QString expected = QStringLiteral("bravo");
        change(expected);
        change(changed);
        EXPECT_EQ(changed, expected);
        EXPECT_EQ(strings, QStringList({"alpha", "bravo", "charlie"}));
        EXPECT_TRUE(nullTerminated(changed));

        // The middle string the last holder: it may grow in place over its old neighbours'
        // room, and then reads as it should.
        QString last = packed({"alpha", "bravo", "charlie"})[1];
        change(last);
        EXPECT_EQ(last, expected);
        EXPECT_TRUE(nullTerminated(last));
    }
}
