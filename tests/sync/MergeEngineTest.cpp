/*
 * Checks how MergeEngine merges a sync copy into a local datafile: which records it takes over,
 * adds, deletes or offers as conflicts, in what catalog order, and with what counts. Checks too
 * how SyncCopyDigests and DigestSet record what this datafile last wrote. The fixture builds two
 * documents with no windows through fill, runs a fresh engine on them and inspects the local
 * records, catalog and deleted identifiers. Some tests pass the remote document through
 * DatafileFormat with a Digester's noter, so each record read carries a noted digest. Tests that
 * set the slice length to zero put the shared static value back before they end.
 */
#include "MergeEngine.h"

#include "DocumentFixture.h"

#include "DatafileDocument.h"
#include "DigestSet.h"
#include "NotificationCenter.h"
#include "RecordDataTesting.h"
#include "SyncCopyDigests.h"
#include "SystemLog.h"

#include <QBuffer>
#include <QtEndian>

#include <random>
#include <set>

#include <gtest/gtest.h>

namespace {

// One record to place in a document through fill: its identifier, its field values, its plain
// text, its sync flag and its rich text.
struct Rec {
    QString id;
    QStringList values; // in the datafile's field order
    QString text;
    bool needsSync = false;
    // Empty by default, so a record written with four initializers has no rich text.
    QByteArray rtfd = {};
};

// Two datafiles without windows: the local one and its sync file.
class MergeEngineTest : public DocumentFixture {
protected:
    // Sets the fields, each with the identifier given and the name "F" plus that identifier, and
    // gives every document filled the same sync ID. It then stores each record under its
    // identifier and appends it to the catalog. A second call on the same document appends its
    // records after those already in the catalog.
    static void fill(DatafileDocument& document, const QStringList& fieldIds,
                     const QList<Rec>& records)
    {
        PlistArray fields;
        for (const QString& id : fieldIds) {
            PlistDictionary field;
            field.insert(QStringLiteral("Identifier"), id);
            // For the identifier "A" the name is "FA".
            field.insert(QStringLiteral("Name"), QString(u'F' + id));
            fields.insert(fields.size(), PlistValue(field));
        }
        document.datafileSettings()->setFields(fields);
        document.datafileSettings()->setSyncID(QStringLiteral("SYNC"));
        for (const Rec& wanted : records) {
            PlistDictionary values;
            // Each value goes to the field at the same index in fieldIds, so values may not be
            // longer than fieldIds. A null QString leaves that field out of the record, while an
            // empty string stores an empty value; the test of missing and empty remote values
            // relies on this difference.
            for (qsizetype k = 0; k < wanted.values.size(); ++k)
                if (!wanted.values.at(k).isNull())
                    values.insert(fieldIds.at(k), wanted.values.at(k));
            const std::shared_ptr<RecordData> record =
                RecordData::record(values, wanted.text, wanted.rtfd);
            record->setIdentifier(wanted.id);
            record->setNeedsSync(wanted.needsSync);
            document.datafileRecords()->setRecord(record, wanted.id);
            document.datafileCatalog()->insertIdentifierAtEnd(wanted.id);
        }
        // Run after every record is in the catalog so that all of them are selected; the test of
        // new remote records expects five selected afterwards.
        document.datafileCatalog()->rebuildSelectedIdentifiers();
    }

    // The document as a sync reads its copy from the file: each record's digest noted as
    // read, as the local datafile takes it.
    static std::unique_ptr<DatafileDocument> readAsTheSyncDoes(const DatafileDocument& document,
                                                               const DatafileDocument& local)
    {
        // Writes the document in datafile format to an in-memory buffer, then reads the bytes back
        // with the noter of a Digester made for the local datafile. Each record read therefore
        // carries the digest that the local datafile would take for it. A failed write fails the
        // test, and a failed read gives back an empty document.
        QBuffer file;
        file.open(QIODevice::WriteOnly);
        EXPECT_TRUE(DatafileFormat::write(document.datafileSettings()->dictionary(),
                                          *document.datafileRecords(),
                                          document.datafileCatalog()->sortedArray(), file));
        DatafileFormat::Result<DatafileFormat::Contents> read =
            DatafileFormat::read(file.data(), SyncCopyDigests::Digester(local).noter());
        // Returned even when the read failed, so later lookups find no records rather than crash.
        auto copy = std::make_unique<DatafileDocument>();
        if (read.ok())
            copy->readFromContents(QUrl::fromLocalFile(QStringLiteral("/copy.nv3")),
                                   DatafileDocument::ProDatafileType, std::move(*read.value));
        return copy;
    }

    // The identifiers in the catalog's sorted order, which is the order the tests compare.
    QStringList order(const DatafileDocument& document) const
    {
        QStringList ids;
        for (const PlistValue& entry : document.datafileCatalog()->sortedArray())
            ids.append(entry.asDictionary()->stringForKey("Identifier"));
        return ids;
    }

    // Null when the local datafile has no record of that identifier, so a test can check a
    // deletion with EXPECT_FALSE.
    std::shared_ptr<RecordData> local(const QString& id) const
    {
        return m_local.datafileRecords()->recordForIdentifier(id);
    }

    QString value(const QString& id, const QString& field) const
    {
        const PlistValue* stored = local(id)->fields().find(field);
        return stored && stored->asString() ? *stored->asString() : QStringLiteral("<none>");
    }

    // Every kind of entry: taken over, added after its predecessor, a conflict, left
    // alone, and a remote deletion.
    static void fillMixed(DatafileDocument& local, DatafileDocument& remote)
    {
        // From the remote side: "a" is flagged only there and is taken over. "n0" is new and
        // follows "a", and "n1" is new and follows "x". "both" is flagged on both sides, which
        // makes a conflict. "x" is flagged nowhere and "y" is flagged only there. "gone" is held
        // only here.
        fill(local, {"A"},
             {{"a", {"a"}, "", false},
              {"both", {"b"}, "", true},
              {"x", {"x"}, "", false},
              {"y", {"y"}, "", false},
              {"gone", {"g"}, "", false}});
        fill(remote, {"A"},
             {{"a", {"a there"}, "", true},
              {"n0", {"0"}, "zero", true},
              {"both", {"b there"}, "", true},
              {"x", {"x"}, "", false},
              {"n1", {"1"}, "one", true},
              {"y", {"y there"}, "", true}});
        // "gone" is named only here, so the merge applies it as a remote deletion.
        remote.datafileSettings()->setDeletedIdentifiers(PlistArray{"gone"});
    }

    // A new engine on the fixture's two documents each time; returns the identifiers offered as
    // conflicts.
    QStringList merge()
    {
        MergeEngine engine(m_local, m_remote);
        return engine.merge();
    }

    DatafileDocument m_local;
    DatafileDocument m_remote;
};

// Which side flagged a record decides the outcome. Flagged on both sides means a conflict, and the
// local text and values stay. Flagged only here keeps the local version. Flagged only there takes
// over the text, rich text and every field value and clears the flag. Flagged on neither side
// leaves the local record alone, even though the remote text differs.
TEST_F(MergeEngineTest, Merge_ChangedOnOneSideOrBoth_TakesOverOnlyRemoteOnlyChanges)
{
    fill(m_local, {"A", "B"},
         {{"both", {"l1", "l2"}, "local both", true},
          {"localOnly", {"l1", "l2"}, "local only", true},
          {"remoteOnly", {"l1", "l2"}, "old", false, "old rtfd"},
          {"neither", {"l1", "l2"}, "same", false}});
    fill(m_remote, {"A", "B"},
         {{"both", {"r1", "r2"}, "remote both", true},
          {"localOnly", {"r1", "r2"}, "remote stale", false},
          {"remoteOnly", {"r1", "r2"}, "new", true, "new rtfd"},
          {"neither", {"r1", "r2"}, "other", false}});

    EXPECT_EQ(merge(), QStringList{"both"});

    EXPECT_EQ(local("both")->textString(), "local both");
    EXPECT_EQ(value("both", "A"), "l1");
    EXPECT_TRUE(local("both")->needsSync());
    EXPECT_EQ(local("localOnly")->textString(), "local only");
    EXPECT_TRUE(local("localOnly")->needsSync());
    EXPECT_EQ(local("remoteOnly")->textString(), "new");
    EXPECT_EQ(local("remoteOnly")->textRTFD(), "new rtfd");
    EXPECT_EQ(value("remoteOnly", "A"), "r1");
    EXPECT_EQ(value("remoteOnly", "B"), "r2");
    EXPECT_FALSE(local("remoteOnly")->needsSync());
    EXPECT_EQ(local("neither")->textString(), "same");
    EXPECT_TRUE(m_local.isDocumentEdited());
}

// Remote order c, a, b, not local order a, b, c.
TEST_F(MergeEngineTest, Merge_SeveralConflicts_ListedInRemoteCatalogOrder)
{
    fill(m_local, {}, {{"a", {}, "", true}, {"b", {}, "", true}, {"c", {}, "", true}});
    fill(m_remote, {}, {{"c", {}, "", true}, {"a", {}, "", true}, {"b", {}, "", true}});
    EXPECT_EQ(merge(), (QStringList{"c", "a", "b"}));
}

// Values are matched by field identifier, not by position: the remote field C at index 0 fills the
// local field C at index 2. The same set of identifiers in another order counts as a good match.
TEST_F(MergeEngineTest, Merge_FieldsInAnotherOrder_CopiesEachValueIntoItsOwnField)
{
    fill(m_local, {"A", "B", "C"}, {{"r", {"a", "b", "c"}, "", false}});
    fill(m_remote, {"C", "A", "B"}, {{"r", {"newC", "newA", "newB"}, "", true}});
    ASSERT_TRUE(MergeEngine::goodMatchBetweenLocalDatafile(m_local, m_remote));
    merge();
    EXPECT_EQ(value("r", "A"), "newA");
    EXPECT_EQ(value("r", "B"), "newB");
    EXPECT_EQ(value("r", "C"), "newC");
}

// The null remote value for A leaves that field out of the remote record, so the local "keep"
// stays. The empty string for B is stored and empties the local value.
TEST_F(MergeEngineTest, Merge_RemoteValueMissingOrEmpty_KeepsOrEmptiesTheLocalValue)
{
    fill(m_local, {"A", "B"}, {{"r", {"keep", "empty me"}, "", false}});
    fill(m_remote, {"A", "B"}, {{"r", {QString(), ""}, "", true}});
    merge();
    EXPECT_EQ(value("r", "A"), "keep");
    EXPECT_EQ(value("r", "B"), "");
}

// The remote record's rich text "rich" is dropped for a mobile datafile and only its plain text is
// copied.
TEST_F(MergeEngineTest, Merge_MobileDatafile_TakesThePlainTextOnly)
{
    m_local.setIsMobile(true);
    fill(m_local, {}, {{"r", {}, "old", false}});
    fill(m_remote, {}, {{"r", {}, "new", true, "rich"}});
    merge();
    EXPECT_EQ(local("r")->textString(), "new");
    EXPECT_TRUE(local("r")->textRTFD().isEmpty());
}

// n1 goes after x and n2 goes after n1. n0 has no predecessor, so with the default location it is
// appended last, which gives x, n1, n2, y, n0. Added records arrive without the sync flag, and all
// five are selected.
TEST_F(MergeEngineTest, Merge_NewRemoteRecords_KeepTheirIdentifiersAndFollowTheirPredecessor)
{
    fill(m_local, {"A"}, {{"x", {"x"}, "", false}, {"y", {"y"}, "", false}});
    // n0 has no predecessor, n1 follows x, n2 follows the new n1.
    fill(m_remote, {"A"},
         {{"n0", {"0"}, "zero", true},
          {"x", {"x"}, "", false},
          {"n1", {"1"}, "one", true},
          {"n2", {"2"}, "two", true},
          {"y", {"y"}, "", false}});
    merge();
    EXPECT_EQ(order(m_local), (QStringList{"x", "n1", "n2", "y", "n0"}));
    EXPECT_EQ(local("n2")->textString(), "two");
    EXPECT_EQ(value("n2", "A"), "2");
    EXPECT_FALSE(local("n2")->needsSync());
    EXPECT_EQ(m_local.datafileCatalog()->countSelected(), 5);
}

// With the location set to 1, each new record goes to the front as it is added, even n2, whose
// remote predecessor is n1. After n1 the catalog reads n1, x, and n2 then goes before it.
TEST_F(MergeEngineTest, Merge_NewRecordLocationAtTheBeginning_PutsNewRecordsFirstInReverseOrder)
{
    fill(m_local, {}, {{"x", {}, "", false}});
    m_local.datafileSettings()->setNewRecordLocation(1);
    fill(m_remote, {}, {{"n1", {}, "", true}, {"n2", {}, "", true}});
    merge();
    EXPECT_EQ(order(m_local), (QStringList{"n2", "n1", "x"}));
}

// "gone" is deleted there and unchanged here, so it goes and its identifier joins the local
// tombstones. "changedHere" is deleted there but flagged here, so it stays. "unknown" is not held
// here and is ignored, and it never joins the tombstones. "deletedHere" is absent there but named
// in no tombstone, so it stays. "localTombstone" comes back after "stays", its remote predecessor.
TEST_F(MergeEngineTest, Merge_Deletions_AppliedUnlessChangedHereAndTombstonesKept)
{
    fill(m_local, {},
         {{"gone", {}, "", false},
          {"changedHere", {}, "", true},
          {"stays", {}, "", false},
          {"deletedHere", {}, "", false}});
    m_local.datafileSettings()->addDeletedIdentifier("localTombstone");
    fill(m_remote, {},
         {{"changedHere", {}, "", false},
          {"stays", {}, "", false},
          {"localTombstone", {}, "back", true}});
    m_remote.datafileSettings()->setDeletedIdentifiers(
        PlistArray{"gone", "changedHere", "unknown"});

    merge();

    EXPECT_FALSE(local("gone"));
    EXPECT_TRUE(local("changedHere"));
    // Deleted here but changed there: back under its own identifier.
    ASSERT_TRUE(local("localTombstone"));
    EXPECT_EQ(local("localTombstone")->textString(), "back");
    // They go once the sync file holds the copy, not before.
    EXPECT_EQ(PlistValue(m_local.datafileSettings()->deletedIdentifiers()),
              PlistValue(PlistArray{"localTombstone", "gone"}));
    EXPECT_EQ(order(m_local),
              (QStringList{"changedHere", "stays", "localTombstone", "deletedHere"}));
}

// The remote copy deletes the local datafile's only record. The record stays, and no tombstone is
// added for it.
TEST_F(MergeEngineTest, Merge_RemoteDeletionOfTheOnlyRecord_IsRefusedAndTheRecordKept)
{
    fill(m_local, {}, {{"only", {}, "", false}});
    fill(m_remote, {}, {{"other", {}, "", false}});
    m_remote.datafileSettings()->setDeletedIdentifiers(PlistArray{"only"});
    merge();
    EXPECT_TRUE(local("only"));
    EXPECT_TRUE(m_local.datafileSettings()->deletedIdentifiers().isEmpty());
}

// The step is given the records to delete and returns how many it deleted. Returning zero leaves
// deletedCount at zero.
TEST_F(MergeEngineTest, Merge_DeletionStepGiven_DeletesThroughIt)
{
    fill(m_local, {}, {{"a", {}, "", false}, {"b", {}, "", false}});
    fill(m_remote, {}, {{"b", {}, "", false}});
    m_remote.datafileSettings()->setDeletedIdentifiers(PlistArray{"a"});
    MergeEngine engine(m_local, m_remote);
    QStringList asked;
    engine.setDeletionStep([&](const QList<std::shared_ptr<RecordData>>& records) {
        for (const std::shared_ptr<RecordData>& record : records)
            asked.append(record->identifier());
        return qsizetype(0);
    });
    engine.merge();
    EXPECT_EQ(asked, QStringList{"a"});
    EXPECT_EQ(engine.deletedCount(), 0);
}

// Identical sets of identifiers match in any order, and two empty lists match too. A subset on
// either side fails without a log line. The same count with a different identifier fails and logs
// "no good match".
TEST_F(MergeEngineTest, GoodMatch_FieldStructures_AsTheTableSays)
{
    struct Case {
        QStringList local, remote;
        bool match;
        bool logged;
    };
    const QList<Case> cases{
        {{}, {}, true, false},
        {{"A", "B"}, {"B", "A"}, true, false},
        {{"A", "B"}, {"A"}, false, false},
        {{"A"}, {"A", "B"}, false, false},
        {{"A", "B"}, {"A", "C"}, false, true},
    };
    for (const Case& c : cases) {
        DatafileSettingsData local;
        DatafileSettingsData remote;
        PlistArray lf, rf;
        for (const QString& id : c.local)
            lf.append(PlistDictionary{{"Identifier", id}});
        for (const QString& id : c.remote)
            rf.append(PlistDictionary{{"Identifier", id}});
        local.setFields(lf);
        remote.setFields(rf);
        // Made inside the loop, so each case sees only its own log lines.
        ScopedLogCapture log;
        EXPECT_EQ(MergeEngine::goodMatchBetweenLocalDatafile(local, remote), c.match)
            << c.local.join(',').toStdString() << " / " << c.remote.join(',').toStdString();
        EXPECT_EQ(log.lines(), c.logged ? QStringList{"no good match\n"} : QStringList{});
    }
}

// With no fields on either side the sets still match, the text is copied, and the record gets no
// field values.
TEST_F(MergeEngineTest, Merge_ZeroFieldsOnBothSides_CopiesTheTextOnly)
{
    fill(m_local, {}, {{"r", {}, "old", false}});
    fill(m_remote, {}, {{"r", {}, "new", true}});
    EXPECT_TRUE(MergeEngine::goodMatchBetweenLocalDatafile(m_local, m_remote));
    merge();
    EXPECT_EQ(local("r")->textString(), "new");
    EXPECT_TRUE(local("r")->fields().isEmpty());
}

// The same mixed merge is run twice: once on the fixture's documents and once on fresh copies with
// a slice length of zero, so the engine pauses as often as it can. Observers collect every
// identifier announced as changed or added on the second local document. At each pause the number
// of distinct identifiers announced must equal overwrittenCount plus addedCount.
TEST_F(MergeEngineTest, Merge_InSlices_AsAtOnceWithEverySliceAnnouncedBeforeThePause)
{
    fillMixed(m_local, m_remote);
    const QStringList conflictsAtOnce = merge();

    DatafileDocument local;
    DatafileDocument remote;
    fillMixed(local, remote);
    QStringList announced;
    // Kept in a vector for the rest of the test; each observer listens only to notifications from
    // the document local.
    std::vector<NotificationObserver> observers;
    for (const QString& name :
         {DatafileChanges::DidChangeRecordNotification, DatafileChanges::DidAddRecordNotification})
        observers.push_back(NotificationCenter::defaultCenter().addObserver(
            name, &local, [&](const Notification& note) {
                // A notification names its records either as a list under IdentifiersKey or as one
                // identifier, read from IdentifierKey and then from NewIdentifierKey.
                const QVariantMap& info = note.userInfo;
                announced +=
                    info.contains(DatafileChanges::IdentifiersKey)
                        ? info.value(DatafileChanges::IdentifiersKey).toStringList()
                        : QStringList{info.value(DatafileChanges::IdentifierKey,
                                                 info.value(DatafileChanges::NewIdentifierKey))
                                          .toString()};
            }));
    MergeEngine::setSliceMillisecondsForTesting(0);
    MergeEngine engine(local, remote);
    QList<qsizetype> changedAtPauses;
    // Returning true lets the merge go on after every pause.
    engine.setPause([&] {
        const qsizetype changed = engine.overwrittenCount() + engine.addedCount();
        changedAtPauses.append(changed);
        // Nothing changed before the event loop turns is left untold.
        EXPECT_EQ(QSet<QString>(announced.cbegin(), announced.cend()).size(), changed);
        return true;
    });
    const QStringList conflicts = engine.merge();
    MergeEngine::setSliceMillisecondsForTesting(MergeEngine::sliceMilliseconds);

    // One pause after every remote entry of a record changed there but the last (the others
    // are passed over), and one before the deletions.
    EXPECT_EQ(changedAtPauses, (QList<qsizetype>{1, 2, 2, 3, 4}));
    EXPECT_FALSE(engine.stopped());
    EXPECT_EQ(conflicts, conflictsAtOnce);
    EXPECT_EQ(conflicts, QStringList{"both"});
    EXPECT_EQ(order(local), order(m_local));
    EXPECT_EQ(order(local), (QStringList{"a", "n0", "both", "x", "n1", "y"}));
    EXPECT_EQ(local.datafileRecords()->recordForIdentifier("y")->fields().stringForKey("A"),
              "y there");
    EXPECT_EQ(engine.overwrittenCount(), 2);
    EXPECT_EQ(engine.addedCount(), 2);
    EXPECT_EQ(engine.deletedCount(), 1);
}

// The first pause, after "a", goes on and the second, after "n0", stops the merge. "a" has been
// taken over with its flag cleared and "n0" has been added. "both", "n1" and "y" come later and
// are untouched, which leaves the conflict list empty. No deletion has run, so "gone" stays and
// the tombstones are as before.
TEST_F(MergeEngineTest, Merge_StoppedAtAPause_KeepsWhatItTookOverAndDeletesNothing)
{
    fillMixed(m_local, m_remote);
    m_local.datafileSettings()->addDeletedIdentifier("localTombstone");
    MergeEngine::setSliceMillisecondsForTesting(0);
    MergeEngine engine(m_local, m_remote);
    int pauses = 0;
    // The sync is given up while the event loop turns after the second entry.
    engine.setPause([&] { return ++pauses < 2; });
    const QStringList conflicts = engine.merge();
    MergeEngine::setSliceMillisecondsForTesting(MergeEngine::sliceMilliseconds);

    EXPECT_TRUE(engine.stopped());
    EXPECT_TRUE(conflicts.isEmpty());
    EXPECT_EQ(value("a", "A"), "a there");
    EXPECT_FALSE(local("a")->needsSync());
    EXPECT_TRUE(local("n0"));
    EXPECT_EQ(value("y", "A"), "y");
    EXPECT_FALSE(local("n1"));
    EXPECT_TRUE(local("gone"));
    EXPECT_EQ(PlistValue(m_local.datafileSettings()->deletedIdentifiers()),
              PlistValue(PlistArray{"localTombstone"}));
    EXPECT_TRUE(m_local.isDocumentEdited());
}

// The 2500 local records are all deleted there, and the remote copy holds only r0. The pause
// always goes on. The refusal to delete a datafile's last record leaves 2499 deletable records,
// which go in slices of 1000, 1000 and 499, each after a pause.
TEST_F(MergeEngineTest, Merge_ManyDeletions_InSlicesEachAfterAPauseUntilOneIsRefused)
{
    QList<Rec> records;
    PlistArray deleted;
    for (int i = 0; i < 2500; ++i) {
        records.append({QStringLiteral("r%1").arg(i), {}, "", false});
        deleted.append(QStringLiteral("r%1").arg(i));
    }
    fill(m_local, {}, records);
    fill(m_remote, {}, {{"r0", {}, "", false}});
    m_remote.datafileSettings()->setDeletedIdentifiers(deleted);
    MergeEngine engine(m_local, m_remote);
    int pauses = 0;
    engine.setPause([&] { return ++pauses > 0; });
    engine.merge();
    // Every record but the last one went.
    EXPECT_EQ(pauses, 3);
    EXPECT_EQ(engine.deletedCount(), 2499);
    EXPECT_EQ(m_local.datafileCatalog()->count(), 1);

    // A slice that is refused in part ends the deletions.
    DatafileDocument local;
    DatafileDocument remote;
    fill(local, {}, records);
    fill(remote, {}, {{"r0", {}, "", false}});
    remote.datafileSettings()->setDeletedIdentifiers(deleted);
    MergeEngine refusing(local, remote);
    QList<qsizetype> asked;
    // The first slice is fully deleted, while the second reports one fewer than asked. The
    // deletions then end and the third slice is never offered, which gives 1000 + 999 = 1999.
    refusing.setDeletionStep([&](const QList<std::shared_ptr<RecordData>>& slice) {
        asked.append(slice.size());
        return asked.size() == 1 ? slice.size() : slice.size() - 1;
    });
    refusing.merge();
    EXPECT_EQ(asked, (QList<qsizetype>{1000, 1000}));
    EXPECT_EQ(refusing.deletedCount(), 1999);
}

// Every remote record is flagged, while the local ones are flagged only where i % 100 == 7. That
// gives the conflicts r7, r107 and r207 in remote order; all other records are taken over. The new
// "n" follows r299, the last record, so it ends the catalog.
TEST_F(MergeEngineTest, Merge_MostRecordsFlaggedThere_AllTakenOverButTheConflicts)
{
    QList<Rec> here;
    QList<Rec> there;
    for (int i = 0; i < 300; ++i) {
        const QString id = QStringLiteral("r%1").arg(i);
        here.append({id, {"old"}, "", i % 100 == 7});
        there.append({id, {QStringLiteral("new %1").arg(i)}, "", true});
    }
    there.append({"n", {"added"}, "", true});
    fill(m_local, {"A"}, here);
    fill(m_remote, {"A"}, there);

    EXPECT_EQ(merge(), (QStringList{"r7", "r107", "r207"}));
    EXPECT_EQ(value("r0", "A"), "new 0");
    EXPECT_EQ(value("r7", "A"), "old");
    EXPECT_EQ(value("r299", "A"), "new 299");
    EXPECT_EQ(order(m_local).last(), "n");
}

// Records the sync file holds without a flag, changed there by another copy of this
// datafile that syncs with the same file. Every record was last written here as "w".
TEST_F(MergeEngineTest, Merge_UnflaggedChangesElsewhere_TakenOverOrConflictsByWhatWasWrittenHere)
{
    // One way to look for changes made elsewhere. digestsHere puts the digests of written into the
    // local settings, and sameDigestsThere puts the same digests into the copy's settings. The
    // expected results follow: the conflicts, the values of "theirs" and "both", whether "new" is
    // added, and changedElsewhereCount.
    struct Case {
        const char* name;
        bool lookElsewhere;
        bool digestsHere;
        bool sameDigestsThere;
        QStringList conflicts;
        const char* theirs; // changed there only
        const char* both;   // changed on both sides
        bool newAdded;
        qsizetype elsewhere;
        // Defaults to true; only the case "digests not trusted" sets it to false.
        bool trustDigests = true;
    };
    // With digests, "theirs" differs from its written digest and is taken over, and "new" is
    // missing from them, so it is added. Without digests or without trust, "new" is not added and
    // the count drops to 1. When the engine does not look elsewhere, "theirs" keeps "w" and
    // nothing is offered. "deletedHere" never comes back.
    const Case cases[] = {
        {"digests", true, true, false, {"both"}, "t", "l", true, 2},
        // A record changed here that differs there may have changed on both sides: offered.
        {"no digests", true, false, false, {"both", "mine"}, "t", "l", false, 1},
        // Settings kept as found by whatever wrote the copy: the records still tell.
        {"this datafile's digests kept there", true, true, true, {"both"}, "t", "l", true, 2},
        // After a sync cut short the digests name versions written here, but a record absent
        // here may have been deleted here.
        {"digests not trusted", true, true, false, {"both"}, "t", "l", false, 1, false},
        {"not this datafile's sync file", false, true, false, {}, "w", "l", false, 0},
    };
    // Each case runs on the remote document as built and again after it is read back with noted
    // digests, and both runs must agree.
    for (const bool readFromItsFile : {false, true})
        for (const Case& test : cases) {
            SCOPED_TRACE(test.name);
            SCOPED_TRACE(readFromItsFile ? "read from its file" : "in memory");
            DatafileDocument written;
            DatafileDocument local;
            DatafileDocument made;
            // What this datafile last wrote to its sync file, every value "w".
            const QList<Rec> asWritten = {{"theirs", {"w"}, "", false},
                                          {"both", {"w"}, "", false},
                                          {"mine", {"w"}, "", false},
                                          {"same", {"w"}, "", false},
                                          {"deletedHere", {"w"}, "", false}};
            fill(written, {"A"}, asWritten);
            // Here "both" and "mine" were changed to "l" and flagged, and "deletedHere" is gone.
            fill(local, {"A"},
                 {{"theirs", {"w"}, "", false},
                  {"both", {"l"}, "", true},
                  {"mine", {"l"}, "", true},
                  {"same", {"w"}, "", false}});
            // The sync copy: another copy changed "theirs" and "both" to "t" without flagging them
            // and added "new"; "deletedHere" is still there unchanged.
            fill(made, {"A"},
                 {{"theirs", {"t"}, "", false},
                  {"both", {"t"}, "", false},
                  {"mine", {"w"}, "", false},
                  {"same", {"w"}, "", false},
                  {"deletedHere", {"w"}, "", false},
                  {"new", {"n"}, "", false}});
            const PlistValue digests(SyncCopyDigests::storedFor(written));
            if (test.digestsHere)
                local.datafileSettings()->setObject(digests, SyncCopyDigests::SettingsKey);
            if (test.sameDigestsThere)
                made.datafileSettings()->setObject(digests, SyncCopyDigests::SettingsKey);
            // Null unless read back, so the in-memory run uses made itself.
            const std::unique_ptr<DatafileDocument> read =
                readFromItsFile ? readAsTheSyncDoes(made, local) : nullptr;
            const DatafileDocument& remote = read ? *read : made;

            MergeEngine engine(local, remote);
            engine.setLookForChangesElsewhere(test.lookElsewhere, test.trustDigests);
            EXPECT_EQ(engine.merge(), test.conflicts);

            // "<no record>" for a record the local datafile does not hold.
            const auto valueOf = [&](const QString& id) {
                const std::shared_ptr<RecordData> record =
                    local.datafileRecords()->recordForIdentifier(id);
                return record ? record->fields().stringForKey("A") : QStringLiteral("<no record>");
            };
            EXPECT_EQ(valueOf("theirs"), test.theirs);
            EXPECT_EQ(valueOf("both"), test.both);
            EXPECT_EQ(valueOf("mine"), "l");
            EXPECT_TRUE(local.datafileRecords()->recordForIdentifier("mine")->needsSync());
            EXPECT_EQ(valueOf("new"), test.newAdded ? "n" : "<no record>");
            EXPECT_EQ(valueOf("deletedHere"), "<no record>");
            EXPECT_EQ(engine.changedElsewhereCount(), test.elsewhere);
        }
}

// sortedFieldIdentifiers orders the fields by identifier, so B, A becomes A, B. The digest then
// ignores the order of the values in the dictionary but counts the record identifier and each
// value. "ab" with "" differs from "a" with "b", so the values are not simply joined. A missing
// field, the text and the rich text count as well, unless rich text is left out.
TEST(SyncCopyDigestsTest, Digest_EachValueCountsButNotTheFieldsOrder)
{
    const QStringList fields = SyncCopyDigests::sortedFieldIdentifiers(
        PlistArray{PlistDictionary{{"Identifier", "B"}}, PlistDictionary{{"Identifier", "A"}}});
    EXPECT_EQ(fields, (QStringList{"A", "B"}));
    const auto digest = [&](const PlistDictionary& values, const QString& text,
                            const QByteArray& rtfd, bool withRichText = true) {
        return SyncCopyDigests::digestOf("r", *RecordData::record(values, text, rtfd), fields,
                                         withRichText);
    };
    const quint64 base = digest({{"A", "a"}, {"B", "b"}}, "t", "rich");
    EXPECT_EQ(digest({{"B", "b"}, {"A", "a"}}, "t", "rich"), base);
    EXPECT_NE(SyncCopyDigests::digestOf(
                  "s", *RecordData::record({{"A", "a"}, {"B", "b"}}, "t", "rich"), fields, true),
              base);
    EXPECT_NE(digest({{"A", "a"}, {"B", "c"}}, "t", "rich"), base);
    EXPECT_NE(digest({{"A", "ab"}, {"B", ""}}, "t", "rich"), base);
    EXPECT_NE(digest({{"A", "a"}}, "t", "rich"), base);
    EXPECT_NE(digest({{"A", "a"}, {"B", "b"}}, "t2", "rich"), base);
    EXPECT_NE(digest({{"A", "a"}, {"B", "b"}}, "t", "rich!"), base);
    // A mobile datafile keeps no rich text: its digest reads none.
    EXPECT_EQ(digest({{"A", "a"}}, "t", "rich", false), digest({{"A", "a"}}, "t", "other", false));
}

// Every digest given is found and no other, in any order, with repeats, and with digests that
// share their top bits as outside input may.
TEST(SyncCopyDigestsTest, DigestSet_FindsWhatItWasGivenAndNothingElse)
{
    // A fixed seed, so every run draws the same digests.
    std::mt19937_64 random(7);
    std::vector<quint64> spread(3000);
    for (quint64& digest : spread)
        digest = random();
    // 500 digests with the same top 16 bits, their low bits 977 apart, plus the largest and
    // smallest values.
    std::vector<quint64> uneven;
    for (quint64 low = 0; low < 500; ++low)
        uneven.push_back((quint64(0xABCD) << 48) | (low * 977));
    uneven.push_back(~quint64(0));
    uneven.push_back(0);
    // The first 100 digests given a second time.
    std::vector<quint64> repeated = spread;
    repeated.insert(repeated.end(), spread.begin(), spread.begin() + 100);
    std::vector<quint64> sorted = spread;
    std::sort(sorted.begin(), sorted.end());
    const std::vector<std::pair<const char*, std::vector<quint64>>> cases = {
        {"none", {}},       {"a few", {5, 1, 3}},   {"spread", spread},
        {"sorted", sorted}, {"repeated", repeated}, {"sharing their top bits", uneven},
    };
    for (const auto& [name, digests] : cases) {
        SCOPED_TRACE(name);
        const DigestSet set(digests);
        EXPECT_EQ(set.isEmpty(), digests.empty());
        for (const quint64 digest : digests)
            ASSERT_TRUE(set.contains(digest)) << digest;
        const std::set<quint64> given(digests.begin(), digests.end());
        // Values that may or may not be in a case, such as 2, which lies between 1 and 3, and one
        // more number drawn from the generator. The expected answer comes from std::set, so a
        // probe that happens to be among the digests is still judged right.
        const quint64 others[] = {
            2, 4, (quint64(0xABCD) << 48) | 1, ~quint64(0) - 1, spread.front() + 1, random()};
        for (const quint64 other : others)
            EXPECT_EQ(set.contains(other), given.count(other) > 0) << other;
    }
}

// A copy's records digested as it is read give what reading them again gives, until one
// changes; a datafile of other fields or without rich text reads them again.
TEST_F(MergeEngineTest, Digester_NotedAsReadUntilTheRecordChanges)
{
    // r1 has both values and rich text, while r2 leaves out B because its value is null. The copy
    // is read back with a digester of the same datafile, so every record carries a noted digest.
    fill(m_local, {"A", "B"}, {{"r1", {"a", "b"}, "t", false, "rich"}, {"r2", {"x", {}}, "u"}});
    const SyncCopyDigests::Digester digester(m_local);
    const std::unique_ptr<DatafileDocument> copy = readAsTheSyncDoes(m_local, m_local);
    const auto record = [&](const QString& id) {
        return copy->datafileRecords()->recordForIdentifier(id);
    };
    const QStringList fields{"A", "B"};
    for (const QString id : {"r1", "r2"}) {
        SCOPED_TRACE(id.toStdString());
        ASSERT_TRUE(record(id));
        // The noted digest equals a digest taken afresh with fields A and B and rich text. The
        // digester gives the digest of the local original, because the copy holds the same
        // content.
        EXPECT_EQ(record(id)->notedDigest(digester.kind()),
                  SyncCopyDigests::digestOf(id, *record(id), fields, true));
        EXPECT_EQ(digester(id, *record(id)),
                  SyncCopyDigests::digestOf(id, *m_local.datafileRecords()->recordForIdentifier(id),
                                            fields, true));
    }

    // Changed through the door: the digest noted is forgotten.
    copy->changes().writeField(record("r1"), "A", "changed", DatafileChanges::Kind::Edit);
    // Once a field is written through changes(), the noted digest is gone, and the digester
    // computes a new digest from the changed content.
    EXPECT_FALSE(record("r1")->notedDigest(digester.kind()));
    EXPECT_EQ(digester("r1", *record("r1")),
              SyncCopyDigests::digestOf("r1", *record("r1"), fields, true));
    copy->changes().writeText(record("r2"), "new text", QByteArray(), DatafileChanges::Kind::Edit);
    EXPECT_EQ(digester("r2", *record("r2")),
              SyncCopyDigests::digestOf("r2", *record("r2"), fields, true));

    // Noted for one set of fields, never taken for another.
    DatafileDocument other;
    // With only field A the digester is of another kind, and r2's noted digest is not returned for
    // it.
    fill(other, {"A"}, {});
    EXPECT_NE(SyncCopyDigests::Digester(other).kind(), digester.kind());
    EXPECT_FALSE(record("r2")->notedDigest(SyncCopyDigests::Digester(other).kind()));
}

// Records this datafile wrote to its sync file (as "w") that the copy there no longer holds.
// Each is deleted here only when it is as this datafile wrote it and the copy's writer had
// it too; one changed here stays and is counted, as is one deleted here that comes back
// changed.
TEST_F(MergeEngineTest, Merge_RecordsGoneFromTheCopy_DeletedOnlyWhenWrittenHereAndHadThere)
{
    // One setup under which records may be deleted because the copy lacks them. digestsThere
    // decides whether the copy's writer also held "gone", "changedHere" and "tombstone". backUp is
    // what the callback run before such deletions returns; false stops the merge.
    struct Case {
        const char* name;
        bool lookElsewhere = true;
        bool trustDigests = true;
        bool digestsHere = true;
        bool digestsThere = true; // the copy's writer had every record written here
        QStringList deleted;      // of "gone", "changedHere", "newHere", "tombstone"
        qsizetype kept = 0;
        bool backUp = true;
    };
    // "gone" is deleted only when digests exist on both sides, are trusted and are looked at.
    // "tombstone" goes by the remote deletion whenever the merge is not stopped. "changedHere" and
    // "newHere" always stay.
    const Case cases[] = {
        {"deleted elsewhere", true, true, true, true, {"gone", "tombstone"}, 2},
        {"the copy's writer never had them", true, true, true, false, {"tombstone"}, 2},
        {"no digests here", true, true, false, true, {"tombstone"}, 0},
        {"digests not to be trusted", true, false, true, true, {"tombstone"}, 0},
        {"not this datafile's sync file", false, true, true, true, {"tombstone"}, 0},
        // Stopped before it deletes anything, with what it took over.
        {"no backup copy", true, true, true, true, {}, 1, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        DatafileDocument written;
        DatafileDocument local;
        DatafileDocument remote;
        // The last write, including "deletedHere", which was then deleted here and became a
        // tombstone.
        fill(written, {"A"},
             {{"gone", {"w"}, "", false},
              {"changedHere", {"w"}, "", false},
              {"tombstone", {"w"}, "", false},
              {"deletedHere", {"w"}, "", false},
              {"stays", {"w"}, "", false}});
        written.datafileSettings()->addDeletedIdentifier("deletedHere");
        fill(local, {"A"},
             {{"gone", {"w"}, "", false},
              {"changedHere", {"l"}, "", true},
              {"newHere", {"n"}, "", true},
              {"tombstone", {"w"}, "", false},
              {"stays", {"w"}, "", false}});
        local.datafileSettings()->addDeletedIdentifier("deletedHere");
        fill(remote, {"A"}, {{"stays", {"w"}, "", false}, {"deletedHere", {"t"}, "", false}});
        remote.datafileSettings()->setDeletedIdentifiers(PlistArray{"tombstone"});
        if (test.digestsHere)
            local.datafileSettings()->setObject(PlistValue(SyncCopyDigests::storedFor(written)),
                                                SyncCopyDigests::SettingsKey);
        // The copy's writer changed "deletedHere" to "t", having had the rest or not.
        DatafileDocument writer;
        // A second fill appends the three records, so the writer's digests cover every record
        // written here.
        fill(writer, {"A"}, {{"stays", {"w"}, "", false}, {"deletedHere", {"t"}, "", false}});
        if (test.digestsThere)
            fill(writer, {"A"},
                 {{"gone", {"w"}, "", false},
                  {"changedHere", {"w"}, "", false},
                  {"tombstone", {"w"}, "", false}});
        remote.datafileSettings()->setObject(PlistValue(SyncCopyDigests::storedFor(writer)),
                                             SyncCopyDigests::SettingsKey);

        MergeEngine engine(local, remote);
        engine.setLookForChangesElsewhere(test.lookElsewhere, test.trustDigests);
        int backUps = 0;
        // Counts each request for a backup copy before records are deleted because the copy lacks
        // them.
        engine.setBeforeDeletingElsewhere([&] {
            ++backUps;
            return test.backUp;
        });
        EXPECT_TRUE(engine.merge().isEmpty());

        // Checked in the same fixed order as the expected list, so the two compare directly.
        QStringList deleted;
        for (const char* id : {"gone", "changedHere", "newHere", "tombstone"})
            if (!local.datafileRecords()->recordForIdentifier(QString::fromLatin1(id)))
                deleted.append(QString::fromLatin1(id));
        EXPECT_EQ(deleted, test.deleted);
        EXPECT_EQ(engine.deletedCount(), test.deleted.size());
        EXPECT_EQ(engine.keptCount(), test.kept);
        EXPECT_EQ(engine.stopped(), !test.backUp);
        // Only a deletion from elsewhere asks for the backup copy, once.
        EXPECT_EQ(backUps, test.deleted.contains("gone") || !test.backUp ? 1 : 0);
        EXPECT_TRUE(local.datafileRecords()->recordForIdentifier("stays"));
        // Changed there after it was deleted here: back, unless nothing tells it changed.
        EXPECT_EQ(bool(local.datafileRecords()->recordForIdentifier("deletedHere")),
                  test.lookElsewhere && test.digestsHere && test.trustDigests);
    }
}

// The desk's datafile and the sync file the laptop wrote after it deleted R07, made by
// tests/fixtures/sync/deleted-elsewhere/make.py: the desk never changed R07, so it goes.
TEST(MergeEngineFixtureTest, DeletedElsewhere_TheDeskDeletesWhatTheLaptopDeleted)
{
    // The folder comes from a build-time macro.
    const QString folder = QStringLiteral(NORVA_FIXTURES_DIR "/sync/deleted-elsewhere/");
    DatafileDocument desk;
    DatafileDocument sync;
    ASSERT_TRUE(desk.readFromURL(QUrl::fromLocalFile(folder + "desk.nv3"),
                                 DatafileDocument::ProDatafileType));
    ASSERT_TRUE(sync.readFromURL(QUrl::fromLocalFile(folder + "sync.nv3"),
                                 DatafileDocument::ProDatafileType));
    // Record number 7 in the recordId numbering, with its number padded to 12 digits.
    const QString r07 = QStringLiteral("00000000-0000-4000-8000-000000000007");
    // The script's digests are the program's.
    const SyncCopyDigests written = SyncCopyDigests::of(*desk.datafileSettings());
    EXPECT_TRUE(written.containsIdentifier(r07));
    EXPECT_TRUE(written.contains(SyncCopyDigests::digestOf(
        r07, *desk.datafileRecords()->recordForIdentifier(r07), {"F0"}, true)));

    // With changes elsewhere looked for, R07 is removed as unchanged here. This leaves 12 records,
    // with no conflict and nothing kept.
    MergeEngine engine(desk, sync);
    engine.setLookForChangesElsewhere(true);
    EXPECT_TRUE(engine.merge().isEmpty());
    EXPECT_FALSE(desk.datafileRecords()->recordForIdentifier(r07));
    EXPECT_EQ(desk.datafileCatalog()->count(), 12);
    EXPECT_EQ(engine.deletedCount(), 1);
    EXPECT_EQ(engine.keptCount(), 0);
}

// After a sync only the records changed since the last copy are read again; the digests of
// the versions before stay, and all are made anew once they outnumber the records.
TEST_F(MergeEngineTest, StoredDigests_OnlyTheChangedRecordsReadAgain)
{
    // Two records, each stored as one digest of its values and one of its identifier: 4 × 8 = 32
    // bytes.
    fill(m_local, {"A"}, {{"a", {"1"}, ""}, {"b", {"1"}, ""}});
    const PlistValue last(SyncCopyDigests::storedFor(m_local));
    // Each record's values and its identifier.
    EXPECT_EQ(last.asData()->size(), 32);
    m_local.changes().writeField(local("a"), "A", "2", DatafileChanges::Kind::Edit);
    const QStringList fields =
        SyncCopyDigests::sortedFieldIdentifiers(m_local.datafileSettings()->fields());
    // Stores the given bytes as the local digests and asks whether they contain the current digest
    // of the record.
    const auto holds = [&](const QByteArray& stored, const QString& id) {
        m_local.datafileSettings()->setObject(PlistValue(stored), SyncCopyDigests::SettingsKey);
        return SyncCopyDigests::of(*m_local.datafileSettings())
            .contains(SyncCopyDigests::digestOf(id, *local(id), fields, true));
    };

    // Adds one 8-byte digest of a's new values to the 32 bytes before. a's identifier is already
    // there, which gives 40 bytes.
    const QByteArray joined = SyncCopyDigests::storedWith(last, m_local, {"a"});
    EXPECT_EQ(joined.size(), 40);
    EXPECT_TRUE(holds(joined, "a"));
    EXPECT_TRUE(holds(joined, "b"));
    // Without digests before, or with more than twice the records, all anew.
    EXPECT_EQ(SyncCopyDigests::storedWith(PlistValue(), m_local, {}),
              SyncCopyDigests::storedFor(m_local));
    // 70 eight-byte words against two records, so storedWith starts anew.
    const PlistValue many(QByteArray(8 * 70, '\x01'));
    EXPECT_EQ(SyncCopyDigests::storedWith(many, m_local, {"a"}),
              SyncCopyDigests::storedFor(m_local));
    // Not read again: the record's new version is not among them.
    EXPECT_FALSE(holds(SyncCopyDigests::storedWith(last, m_local, {}), "a"));
    // Digests stored without the identifiers are made anew, with them.
    QByteArray valuesOnly;
    std::vector<quint64> digests;
    for (const QString id : {"a", "b"})
        digests.push_back(SyncCopyDigests::digestOf(id, *local(id), fields, true));
    std::sort(digests.begin(), digests.end());
    for (const quint64 digest : digests) {
        char word[8];
        qToLittleEndian<quint64>(digest, word);
        valuesOnly.append(word, 8);
    }
    EXPECT_EQ(SyncCopyDigests::storedWith(PlistValue(valuesOnly), m_local, {}),
              SyncCopyDigests::storedFor(m_local));
    // A record deleted since the last copy keeps its identifier's digest.
    m_local.datafileSettings()->addDeletedIdentifier("c");
    m_local.datafileSettings()->setObject(PlistValue(SyncCopyDigests::storedFor(m_local)),
                                          SyncCopyDigests::SettingsKey);
    const SyncCopyDigests stored = SyncCopyDigests::of(*m_local.datafileSettings());
    EXPECT_TRUE(stored.containsIdentifier("a"));
    EXPECT_TRUE(stored.containsIdentifier("c"));
    EXPECT_FALSE(stored.containsIdentifier("d"));
}

} // namespace
