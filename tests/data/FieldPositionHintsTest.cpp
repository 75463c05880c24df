/*
 * Checks that one FieldPositionHints object, shared across records, returns each field's text from
 * the record at hand, whatever order, gaps or value kinds the earlier records had. It also checks
 * that find hands back the stored value itself.
 */
#include "FieldPositionHints.h"

#include <gtest/gtest.h>

// Record after record with the fields in other orders, missing or not text: each value
// read must be the record's own, whatever the last record taught the hints.
TEST(FieldPositionHintsTest, EachRecordGivesItsOwnValuesWhateverTheOrderBefore)
{
    const QString a = QStringLiteral("A"), b = QStringLiteral("B"), c = QStringLiteral("C");
    // Each expected triple gives the text for A, B and C. An empty view means the field is absent,
    // stored under another key ("A " with a space), or holds a value that is not text, such as the
    // integer 4.
    const struct {
        PlistDictionary fields;
        QStringView expected[3];
    } records[] = {
        {PlistDictionary{{a, QStringLiteral("a1")}, {b, QStringLiteral("b1")}, {c, QStringLiteral("c1")}},
         {u"a1", u"b1", u"c1"}},
        {PlistDictionary{{c, QStringLiteral("c2")}, {a, QStringLiteral("a2")}, {b, QStringLiteral("b2")}},
         {u"a2", u"b2", u"c2"}},
        {PlistDictionary{{b, QStringLiteral("b3")}}, {u"", u"b3", u""}},
        {PlistDictionary{{a, qint64(4)}, {QStringLiteral("B"), QStringLiteral("b4")}, {c, QStringLiteral("c4")}},
         {u"", u"b4", u"c4"}},
        {PlistDictionary(), {u"", u"", u""}},
        {PlistDictionary{{QStringLiteral("A "), QStringLiteral("no")}, {c, QStringLiteral("c6")}},
         {u"", u"", u"c6"}},
    };
    FieldPositionHints hints(3);
    const QString identifiers[] = {a, b, c};
    // Two rounds, so the first record of round two is read with the hints left by the last record
    // of round one, which held only C.
    for (int round = 0; round < 2; ++round) {
        for (size_t record = 0; record < std::size(records); ++record) {
            for (size_t field = 0; field < 3; ++field) {
                EXPECT_EQ(hints.text(records[record].fields, field, identifiers[field]),
                          records[record].expected[field])
                    << "record " << record << " field " << field << " round " << round;
            }
        }
    }
    // text gave "" for the integer, yet find still returns that value, 4. Record 2 holds no A, so
    // find returns null.
    EXPECT_EQ(hints.find(records[3].fields, 0, a)->integerBits(), 4);
    EXPECT_EQ(hints.find(records[2].fields, 0, a), nullptr);
}
