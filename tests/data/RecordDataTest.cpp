/*
 * Tests RecordData, which reads a record's property-list dictionary into typed values and writes
 * it back, stamps dates and user names, toggles its lock and cleans field text. It also tests
 * DatafileRecordsData, which keeps records under identifier keys. A fixture pins the clock and the
 * user name, so every stamp a record writes is known ahead of time. Reading is forgiving: missing
 * or wrong-kind keys keep new-record values, unknown keys are dropped, and the collection logs the
 * entries it adjusts or skips.
 */
#include "DatafileRecordsData.h"

#include "Clock.h"
#include "InternalInconsistency.h"
#include "SystemLog.h"

#include <gtest/gtest.h>

namespace {

// Every record stamped in these tests gets this instant and this user.
class RecordDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock reads m_now through this at each call, so a test that changes m_now moves the
        // time seen by later stamps.
        Clock::setNowForTesting([this] { return m_now; });
        UserInfo::setFullUserNameForTesting(QStringLiteral("Ada Lovelace"));
    }
    void TearDown() override
    {
        // Cleared again so tests outside this fixture get the real clock and user name.
        Clock::setNowForTesting({});
        UserInfo::setFullUserNameForTesting(std::nullopt);
    }

    PlistDate m_now{1000};
};

// The fifteen keys a written record holds, no more and no fewer.
const QStringList recordKeys{
    "RecordIdentifier", "RecordName",      "NeedsSync",         "IsSum",
    "RecordLocked",     "RecordWasLocked", "RecordCreatedDate", "RecordModifiedDate",
    "RecordViewedDate", "RecordCreatedBy", "RecordModifiedBy",  "RecordViewedBy",
    "Fields",           "TextString",      "TextRTFD"};

} // namespace

TEST_F(RecordDataTest, NewRecord_WritesExactlyTheFifteenKeysWithOneStampAndBooleanFlags)
{
    const RecordData record;
    const PlistDictionary dictionary = record.dictionary();

    // Both lists are sorted, so the check is on the set of keys, not their order.
    QStringList keys = dictionary.keys();
    QStringList expected = recordKeys;
    keys.sort();
    expected.sort();
    EXPECT_EQ(keys, expected);

    for (const char* flag : {"NeedsSync", "IsSum", "RecordLocked", "RecordWasLocked"})
        EXPECT_EQ(dictionary.value(flag), PlistValue(false)) << flag;
    // Checked by type as well, so the flags must be stored as Booleans rather than merely compare
    // equal to false.
    for (const char* flag : {"NeedsSync", "IsSum", "RecordLocked", "RecordWasLocked"})
        EXPECT_EQ(dictionary.value(flag).type(), PlistValue::Type::Boolean) << flag;
    for (const char* date : {"RecordCreatedDate", "RecordModifiedDate", "RecordViewedDate"})
        EXPECT_EQ(dictionary.value(date), PlistValue(m_now)) << date;
    for (const char* user : {"RecordCreatedBy", "RecordModifiedBy", "RecordViewedBy"})
        EXPECT_EQ(dictionary.value(user), PlistValue("Ada Lovelace")) << user;

    // A new record's identifier has 36 characters and no lower-case letters.
    const QString identifier = *dictionary.value("RecordIdentifier").asString();
    EXPECT_EQ(identifier.size(), 36);
    EXPECT_EQ(identifier, identifier.toUpper());
    EXPECT_EQ(dictionary.value("Fields"), PlistValue(PlistDictionary()));
    EXPECT_EQ(dictionary.value("TextRTFD"), PlistValue(QByteArray()));
}

TEST_F(RecordDataTest, ReadAndWrite_KeepsTheRecordsKeysAndDropsOthers)
{
    // Holds every record key plus Extra, with RecordLocked as the string "YES" and RecordWasLocked
    // as the integer 0.
    const PlistDictionary stored{
        {"RecordIdentifier", "5C0E1F0A-1111-4B7B-9A8B-0123456789AB"},
        {"RecordName", "Ivy"},
        {"NeedsSync", true},
        {"IsSum", false},
        {"RecordLocked", "YES"},
        {"RecordWasLocked", 0},
        {"RecordCreatedDate", PlistDate{1}},
        {"RecordModifiedDate", PlistDate{2}},
        {"RecordViewedDate", PlistDate{3}},
        {"RecordCreatedBy", "A"},
        {"RecordModifiedBy", "B"},
        {"RecordViewedBy", "C"},
        {"Fields", PlistDictionary{{"F1", "value"}, {"F2", 42}}},
        {"TextString", "text"},
        {"TextRTFD", QByteArray("rtfd")},
        {"Extra", "dropped"},
    };
    const RecordData record(stored);
    // The string "YES" is read as true.
    EXPECT_TRUE(record.recordLocked());

    // Deep copied so the edits below touch only the expectation. The written record drops Extra
    // and writes both lock flags as Booleans.
    PlistDictionary expected = stored.deepCopy();
    expected.remove("Extra");
    expected.insert("RecordLocked", true);
    expected.insert("RecordWasLocked", false);
    EXPECT_EQ(PlistValue(record.dictionary()), PlistValue(expected));
    // A field value that is not a string is kept as it was.
    EXPECT_EQ(record.dictionary().value("Fields").asDictionary()->value("F2").type(),
              PlistValue::Type::Integer);
}

TEST_F(RecordDataTest, Read_MissingAndWrongKeysKeepNewRecordValues)
{
    ScopedLogCapture log;
    // Only three keys are given: an identifier, a string where a date belongs, and a string where
    // the Fields dictionary belongs.
    const RecordData record(PlistDictionary{{"RecordIdentifier", "ID"},
                                            {"RecordModifiedDate", "yesterday"},
                                            {"Fields", "not a dictionary"}});
    EXPECT_EQ(record.name(), QString());
    EXPECT_FALSE(record.needsSync());
    // Missing and wrong-kind values keep what a new record has: no name, no sync, the fixture's
    // time and the fixture's user. Two log lines are expected, the first naming the record's
    // identifier.
    EXPECT_EQ(record.modifiedDate(), m_now);
    EXPECT_EQ(record.createdBy(), QStringLiteral("Ada Lovelace"));
    EXPECT_TRUE(record.fields().isEmpty());
    EXPECT_EQ(log.lines().size(), 2);
    EXPECT_TRUE(log.lines().at(0).contains("ID")) << log.lines().at(0).toStdString();

    // Even an empty dictionary gets a fresh 36-character identifier.
    const RecordData anonymous{PlistDictionary()};
    EXPECT_EQ(anonymous.identifier().size(), 36);
}

TEST_F(RecordDataTest, Stamps_ModifiedSetsSyncViewedDoesNot)
{
    RecordData record;
    // The clock and user change after creation, so the new stamps can be told apart from the
    // creation stamps at 1000.
    m_now = PlistDate{2000};
    UserInfo::setFullUserNameForTesting(QStringLiteral("Grace Hopper"));

    record.viewed();
    EXPECT_EQ(record.viewedDate(), m_now);
    EXPECT_EQ(record.viewedBy(), QStringLiteral("Grace Hopper"));
    // Viewing stamps the date and user but does not mark the record for sync.
    EXPECT_FALSE(record.needsSync());

    record.modified();
    EXPECT_EQ(record.modifiedDate(), m_now);
    EXPECT_EQ(record.modifiedBy(), QStringLiteral("Grace Hopper"));
    // Modifying also marks the record for sync, while the creator keeps the first user's name.
    EXPECT_TRUE(record.needsSync());
    EXPECT_EQ(record.createdBy(), QStringLiteral("Ada Lovelace"));
}

TEST_F(RecordDataTest, ToggleRecordLocked_RemembersThePreviousState)
{
    RecordData record;
    // toggleRecordLocked returns the new state and keeps the old one in recordWasLocked. Going
    // from false to true leaves it false; going back from true to false leaves it true.
    EXPECT_TRUE(record.toggleRecordLocked());
    EXPECT_FALSE(record.recordWasLocked());
    EXPECT_FALSE(record.toggleRecordLocked());
    EXPECT_TRUE(record.recordWasLocked());
}

TEST_F(RecordDataTest, Fields_AreTheRecordsOwnDictionary)
{
    RecordData record;
    // The returned dictionary shares its contents with the record, so an insert into it shows up
    // in what the record writes.
    PlistDictionary fields = record.fields();
    fields.insert("F1", "typed");
    EXPECT_EQ(record.dictionary().value("Fields").asDictionary()->value("F1"), PlistValue("typed"));
}

TEST_F(RecordDataTest, Collection_RecordsStandUnderTheirKeys)
{
    ScopedLogCapture log;
    // B's stored identifier differs from its key, C has none, and D is not a dictionary.
    const PlistDictionary stored{
        {"A", PlistDictionary{{"RecordIdentifier", "A"}, {"RecordName", "first"}}},
        {"B", PlistDictionary{{"RecordIdentifier", "OTHER"}}},
        {"C", PlistDictionary{{"RecordName", "no identifier"}}},
        {"D", "not a record"},
    };
    const DatafileRecordsData records(stored);
    // D is skipped. B and C take their keys as identifiers, so B's "OTHER" gives way to "B".
    EXPECT_EQ(records.count(), 3);
    for (const char* key : {"A", "B", "C"})
        EXPECT_EQ(records.recordForIdentifier(key)->identifier(), QString::fromLatin1(key));
    EXPECT_EQ(log.lines().size(), 2); // the differing identifier and the non-record

    const PlistDictionary written = records.dictionary();
    EXPECT_EQ(written.size(), 3);
    // The key also wins on writing: B's entry is written back with identifier B.
    EXPECT_EQ(written.value("B").asDictionary()->value("RecordIdentifier"), PlistValue("B"));
    EXPECT_EQ(records.description(), QStringLiteral("DatafileRecordsData: contains 3 records"));
}

TEST_F(RecordDataTest, Collection_LookupsAndRemoval)
{
    DatafileRecordsData records(PlistDictionary{});
    auto first = RecordData::record();
    auto second = RecordData::record();
    // second is stored under a key other than its identifier. The empty key and the null record
    // add nothing, so the count stays at two.
    records.setRecord(first, first->identifier());
    records.setRecord(second, "stored under another key");
    records.setRecord(RecordData::record(), QString()); // an empty identifier stores nothing
    records.setRecord(nullptr, "x");
    EXPECT_EQ(records.count(), 2);

    // identifierForRecord answers with the key the record object was stored under, not the
    // record's own identifier. A record never stored gives a null string.
    EXPECT_EQ(records.identifierForRecord(first), first->identifier());
    EXPECT_EQ(records.identifierForRecord(second), QStringLiteral("stored under another key"));
    EXPECT_TRUE(records.identifierForRecord(RecordData::record()).isNull());
    EXPECT_EQ(records.recordForIdentifier(QString()), nullptr);

    // Missing identifiers are skipped rather than given null entries, so two names yield one
    // record.
    const auto found = records.recordsForIdentifiers({"missing", first->identifier()});
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first(), first);

    records.removeRecord(second);
    // An empty identifier removes nothing, leaving first in place.
    records.removeRecordForIdentifier(QString());
    EXPECT_EQ(records.allIdentifiers(), QStringList{first->identifier()});
}

TEST_F(RecordDataTest, Collection_MissingDictionary_IsAnInternalInconsistency)
{
    // FAIL is reached only if construction does not throw.
    try {
        DatafileRecordsData records(std::nullopt);
        FAIL() << "no exception";
    } catch (const InternalInconsistency& failure) {
        EXPECT_EQ(failure.message(),
                  QStringLiteral(
                      "VKKeyedCollectionData -initWithDictionary:forClass: - missing dictionary"));
    }
}

// A control or a separator is found wherever it stands in a value, of any length: a stray
// control goes, a break becomes a space, and the characters beside their codes stay.
TEST(RecordDataCleanedValueTest, EveryPlaceInShortAndLongValues_ControlsGoAndBreaksBecomeSpaces)
{
    // 0x01 and 0x1f are removed. Tab, line feed, carriage return, U+2028 and U+2029 become a
    // space. A space stays a space, and the last four characters stay unchanged.
    const struct {
        char16_t character;
        QString becomes;
    } cases[] = {{u'\x01', ""},         {u'\x1f', ""},         {u'\t', " "},
                 {u'\n', " "},          {u'\r', " "},          {u'\u2028', " "},
                 {u'\u2029', " "},      {u' ', " "},           {u'\u2027', "\u2027"},
                 {u'\u202a', "\u202a"}, {u'\u8020', "\u8020"}, {u'\uffff', "\uffff"}};
    for (const auto& item : cases) {
        // The lengths sit on both sides of 8 and 16, so every position in short values, and in
        // longer values with a few characters over, is tried.
        for (qsizetype length : {1, 7, 8, 9, 16, 17, 40}) {
            for (qsizetype at = 0; at < length; ++at) {
                QString value(length, u'a');
                value[at] = QChar(item.character);
                QString expected = value;
                // For example, a line feed at position 8 of 9, "aaaaaaaa\n", expects "aaaaaaaa ",
                // while 0x01 there expects the eight a's alone.
                expected.replace(at, 1, item.becomes);
                EXPECT_EQ(RecordData::cleanedFieldValue(value), expected)
                    << int(item.character) << " at " << at << " of " << length;
            }
        }
    }
}
