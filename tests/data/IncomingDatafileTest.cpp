// Another datafile as a merge reads it, whatever shape it is in.
#include "IncomingDatafile.h"

#include "PropertyList.h"

#include <gtest/gtest.h>

namespace {

// Serializes a value as an XML property list, so each test reads the bytes a stored file would
// hold.
QByteArray bytesOf(const PlistValue& value)
{
    return propertyListBytes(value, PlistFormat::Xml);
}

// A field definition whose Name is derived from its identifier, e.g. "a" gives "a name".
PlistDictionary field(const QString& identifier)
{
    return PlistDictionary{{"Identifier", identifier}, {"Name", identifier + " name"}};
}

} // namespace

// Fields take the order of the Settings definitions, and records take the order of Catalog, not of
// the Records dictionary. So r2, named second there, is merged first. r2 has no Fields dictionary
// and still counts.
TEST(IncomingDatafileTest, Read_FieldsByPositionAndRecordsInCatalogOrder)
{
    const PlistDictionary records{
        {"r1", PlistDictionary{{"TextString", "one"},
                               {"TextRTFD", QByteArray("rtfd")},
                               {"Fields", PlistDictionary{{"a", "1a"}, {"b", "1b"}}}}},
        {"r2", PlistDictionary{{"TextString", "two"}}}};
    const PlistDictionary file{
        {"Settings", PlistDictionary{{"Fields", PlistArray{field("a"), field("b")}}}},
        {"Records", records},
        {"Catalog", PlistArray{PlistDictionary{{"Identifier", "r2"}}, PlistDictionary{{"Identifier", "r1"}}}}};

    const IncomingDatafile incoming = IncomingDatafile::read(bytesOf(file));
    EXPECT_EQ(incoming.fieldIdentifiers(), QStringList({"a", "b"}));
    EXPECT_EQ(incoming.recordCount(), 2);
    // Asserted, since the checks below index merged records 0 and 1.
    ASSERT_EQ(incoming.mergeCount(), 2);
    EXPECT_EQ(incoming.recordAt(0).textString, "two");
    const IncomingDatafile::Record first = incoming.recordAt(1);
    EXPECT_EQ(first.textString, "one");
    EXPECT_EQ(first.textRTFD, QByteArray("rtfd"));
    EXPECT_EQ(first.fields.stringForKey("b"), "1b");
}

TEST(IncomingDatafileTest, Read_MalformedParts_ArePassedOver)
{
    // fields, records and merged are the expected fieldCount, recordCount and mergeCount.
    struct Case {
        const char* name;
        QByteArray bytes;
        qsizetype fields;
        qsizetype records;
        qsizetype merged;
        // How the file is named damaged; nothing when it is a datafile.
        const char* damage = "";
    };
    const PlistDictionary settings{{"Fields", PlistArray{field("a")}}};
    const PlistArray catalog{PlistDictionary{{"Identifier", "r1"}}};
    // The first four cases name damage and count nothing; the last three name none. A Fields
    // string gives no fields, yet the record is still merged. A Catalog dictionary leaves nothing
    // merged. The last case counts two of each, although the definition "x", the record r1 and the
    // catalog entry 7 are not dictionaries.
    const Case cases[] = {
        {"not a property list", QByteArray("hello, world"), 0, 0, 0,
         "The file is not a datafile or is damaged ("},
        {"a property list of another kind", bytesOf(PlistArray{1, 2}), 0, 0, 0,
         "The file is not a datafile."},
        {"no settings", bytesOf(PlistDictionary{{"Records", PlistDictionary()}}), 0, 0, 0,
         "The datafile has no settings."},
        {"Records an array",
         bytesOf(PlistDictionary{{"Settings", settings}, {"Records", PlistArray{1}}, {"Catalog", catalog}}),
         0, 0, 0, "The datafile has no records."},
        {"Fields a string",
         bytesOf(PlistDictionary{{"Settings", PlistDictionary{{"Fields", "a"}}},
                                 {"Records", PlistDictionary{{"r1", PlistDictionary()}}},
                                 {"Catalog", catalog}}),
         0, 1, 1},
        {"Catalog a dictionary",
         bytesOf(PlistDictionary{{"Settings", settings},
                                 {"Records", PlistDictionary{{"r1", PlistDictionary()}}},
                                 {"Catalog", PlistDictionary{{"Identifier", "r1"}}}}),
         1, 1, 0},
        {"a definition, a catalog entry and a record of the wrong kind",
         bytesOf(PlistDictionary{
             {"Settings", PlistDictionary{{"Fields", PlistArray{"x", field("a")}}}},
             {"Records", PlistDictionary{{"r1", "not a record"}, {"r2", PlistDictionary()}}},
             {"Catalog", PlistArray{7, PlistDictionary{{"Identifier", "r1"}}, PlistDictionary()}}}),
         2, 2, 2},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const IncomingDatafile incoming = IncomingDatafile::read(test.bytes);
        // A case with no damage text must leave damage() empty, and any other case must set it.
        EXPECT_EQ(incoming.damage().isEmpty(), *test.damage == '\0');
        if (*test.damage != '\0') {
            // Compared by prefix only, because the message for bytes that are not a property list
            // goes on after the opening parenthesis.
            EXPECT_TRUE(incoming.damage().startsWith(QLatin1String(test.damage)))
                << incoming.damage().toStdString();
        }
        EXPECT_EQ(incoming.fieldCount(), test.fields);
        EXPECT_EQ(incoming.recordCount(), test.records);
        EXPECT_EQ(incoming.mergeCount(), test.merged);
        // None of these records carries text or fields, so every merged record must come out
        // empty.
        for (qsizetype k = 0; k < incoming.mergeCount(); ++k) {
            const IncomingDatafile::Record record = incoming.recordAt(k);
            EXPECT_TRUE(record.textString.isEmpty());
            EXPECT_TRUE(record.fields.isEmpty());
        }
    }
}

// A value stored as a number comes as its text; other values of the wrong kind are left out.
TEST(IncomingDatafileTest, Read_ValuesOfTheWrongKind_AreLeftOut_NumbersAsText)
{
    // Record r1 gives each key a value of a kind it does not expect: a number as TextString, a
    // string as TextRTFD, and an integer, a real and an array as field values.
    const PlistDictionary file{
        {"Settings", PlistDictionary{{"Fields", PlistArray{field("a"), field("b")}}}},
        {"Records", PlistDictionary{{"r1", PlistDictionary{{"TextString", 12},
                                                           {"TextRTFD", "not data"},
                                                           {"Fields", PlistDictionary{{"a", 42},
                                                                                      {"b", "kept"},
                                                                                      {"c", 2.5},
                                                                                      {"d", PlistArray{}}}}}}}},
        {"Catalog", PlistArray{PlistDictionary{{"Identifier", "r1"}}}}};
    const IncomingDatafile::Record record = IncomingDatafile::read(bytesOf(file)).recordAt(0);
    // Turning numbers into text applies only to field values, so a TextString given 12 is left out
    // like the other wrong kinds.
    EXPECT_TRUE(record.textString.isEmpty());
    EXPECT_TRUE(record.textRTFD.isEmpty());
    // 42 and 2.5 come back as "42" and "2.5", while the array under d is dropped rather than
    // turned into text.
    EXPECT_EQ(record.fields.stringForKey("a"), "42");
    EXPECT_EQ(record.fields.stringForKey("b"), "kept");
    EXPECT_EQ(record.fields.stringForKey("c"), "2.5");
    EXPECT_FALSE(record.fields.contains("d"));
}
