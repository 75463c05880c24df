/*
 * Drives the document's change layer, which writes record fields and text, adds, fills and removes
 * records, and announces each change. The fixture fixes the clock and the user name. It stores two
 * records stamped long ago by another user, and it collects every add, change and will-delete
 * notice the document posts. Each test then checks four outcomes of a call: the record's stamps
 * and sync flag, whether the document is marked edited, the catalog's order and selection, and
 * which notices were posted. Batches, undo, syncing editors, threaded filling and saving are
 * covered as well.
 */
#include "DatafileChanges.h"

#include "DocumentFixture.h"

#include "Clock.h"
#include "DatafileDocument.h"
#include "DatafileFormat.h"
#include "NotificationCenter.h"
#include "WindowController.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

#include <mutex>
#include <new>
#include <set>
#include <thread>

#include <gtest/gtest.h>

namespace {

// Two fixed dates: the fixture's records carry Then, and the clock returns Now, so any write that
// restamps a record shows up as a change of date.
const PlistDate Then{1000.0};
const PlistDate Now{2000.0};

// One document without any window, its two records stamped long ago by someone else.
class DatafileChangesTest : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        Clock::setNowForTesting([] { return Now; });
        // The name every stamp written during a test should carry, as checked after threaded
        // filling and after saving.
        UserInfo::setFullUserNameForTesting(QStringLiteral("Tester"));
        m_document.datafileSettings()->setFields(
            PlistArray{PlistDictionary{{"Identifier", "N"}, {"Name", "Name"}},
                       PlistDictionary{{"Identifier", "C"}, {"Name", "City"}}});
        for (const char* name : {"Ann", "Bob"}) {
            const std::shared_ptr<RecordData> record =
                RecordData::record(PlistDictionary{{"N", name}}, QString::fromLatin1(name));
            record->setModifiedDate(Then);
            record->setModifiedBy(QStringLiteral("Someone"));
            // A record must be in both the record store and the catalog. Rebuilding the selection
            // afterwards puts both records in the selected list, in insertion order.
            m_document.datafileRecords()->setRecord(record, record->identifier());
            m_document.datafileCatalog()->insertIdentifierAtEnd(record->identifier());
            m_records.append(record);
        }
        m_document.datafileCatalog()->rebuildSelectedIdentifiers();
        NotificationCenter& center = NotificationCenter::defaultCenter();
        for (const QString& name :
             {DatafileChanges::DidChangeRecordNotification, DatafileChanges::DidAddRecordNotification,
              DatafileChanges::DidAddRecordsNotification,
              DatafileChanges::WillDeleteRecordNotification}) {
            // Each observer is kept in m_observers; TearDown clears them before the base teardown
            // runs.
            m_observers.push_back(center.addObserver(
                name, &m_document, [this](const Notification& note) { m_posted.append(note); }));
        }
    }

    void TearDown() override
    {
        m_observers.clear();
        DocumentFixture::TearDown();
    }

    // The notices posted since the last call, each as its name and the identifiers it names.
    QStringList posted()
    {
        QStringList notices;
        // std::exchange empties the collected list, so each call returns only the notices posted
        // since the previous call.
        for (const Notification& note : std::exchange(m_posted, {})) {
            QStringList named;
            // Single-identifier keys are read first and list keys after, so a notice becomes, for
            // example, "DidChangeRecordNotification Ann,Bob".
            for (const QString& key :
                 {DatafileChanges::IdentifierKey, DatafileChanges::NewIdentifierKey})
                if (note.userInfo.contains(key))
                    named.append(nameOf(note.userInfo.value(key).toString()));
            for (const QString& key :
                 {DatafileChanges::IdentifiersKey, DatafileChanges::NewIdentifiersKey})
                for (const QString& identifier : note.userInfo.value(key).toStringList())
                    named.append(nameOf(identifier));
            notices.append(note.name + " " + named.join(','));
        }
        return notices;
    }

    // A record's "N" value, or "new" for one without.
    QString nameOf(const QString& identifier) const
    {
        const std::shared_ptr<RecordData> record =
            m_document.datafileRecords()->recordForIdentifier(identifier);
        const QString name = record ? record->fields().stringForKey("N") : QString();
        // Also covers identifiers whose record is gone, which are named "new" too.
        return name.isEmpty() ? QStringLiteral("new") : name;
    }

    DatafileDocument m_document;
    // Bound during construction, which relies on m_document being declared, and so constructed,
    // before this reference.
    DatafileChanges& m_changes = m_document.changes();
    QList<std::shared_ptr<RecordData>> m_records;
    std::vector<NotificationObserver> m_observers;
    QList<Notification> m_posted;
};

TEST_F(DatafileChangesTest, EveryWrite_StampsMarksAndPostsOnce_AndAnUnchangedOneDoesNothing)
{
    struct Case {
        const char* name;
        std::function<bool(const std::shared_ptr<RecordData>&)> write;
        DatafileChanges::Kind kind;
    };
    // Each case pairs a write with its kind; the expected effects on the stamp, the sync flag and
    // the edited mark all follow from that kind.
    const std::vector<Case> cases{
        {"a field typed",
         [&](const auto& r) { return m_changes.writeField(r, "C", "Oslo", DatafileChanges::Kind::Edit); },
         DatafileChanges::Kind::Edit},
        {"a field of a bulk operation",
         [&](const auto& r) { return m_changes.writeField(r, "C", "Oslo", DatafileChanges::Kind::Bulk); },
         DatafileChanges::Kind::Bulk},
        {"a text typed",
         [&](const auto& r) {
             return m_changes.writeText(r, "new text", QByteArray("rich"), DatafileChanges::Kind::Edit);
         },
         DatafileChanges::Kind::Edit},
        {"a text of a bulk operation",
         [&](const auto& r) {
             return m_changes.writeText(r, "new text", QByteArray("rich"), DatafileChanges::Kind::Bulk);
         },
         DatafileChanges::Kind::Bulk},
        {"a text committed from the view",
         [&](const auto& r) {
             return m_changes.writeText(r, "new text", QByteArray("rich"), DatafileChanges::Kind::Commit);
         },
         DatafileChanges::Kind::Commit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh record per case, stamped Then and not needing sync, so that the write's own
        // effects stand out.
        const std::shared_ptr<RecordData> record = RecordData::record(PlistDictionary{{"N", "Cy"}}, "");
        record->setModifiedDate(Then);
        record->setNeedsSync(false);
        m_document.datafileRecords()->setRecord(record, record->identifier());
        // The edited mark is cleared and old notices are drained, so the checks below see only
        // this case's write.
        m_document.updateChangeCount(Document::ChangeType::Cleared);
        posted();

        EXPECT_TRUE(c.write(record));
        // Only a user's edit restamps the record. Bulk and commit writes keep the date Then.
        EXPECT_EQ(record->modifiedDate(), c.kind == DatafileChanges::Kind::Edit ? Now : Then);
        // Every kind except a commit from the view marks the record as needing sync.
        EXPECT_EQ(record->needsSync(), c.kind != DatafileChanges::Kind::Commit);
        // The view's own commit follows typing that marked the datafile already.
        EXPECT_EQ(m_document.isDocumentEdited(), c.kind != DatafileChanges::Kind::Commit);
        EXPECT_EQ(posted(), QStringList{"DidChangeRecordNotification Cy"});

        // The same write again changes nothing, tells nobody and leaves the stamp.
        m_document.updateChangeCount(Document::ChangeType::Cleared);
        // The stamp is reset to Then, so a wrongly restamped no-op write would be visible.
        record->setModifiedDate(Then);
        EXPECT_FALSE(c.write(record));
        EXPECT_EQ(record->modifiedDate(), Then);
        EXPECT_FALSE(m_document.isDocumentEdited());
        EXPECT_TRUE(posted().isEmpty());
    }
}

TEST_F(DatafileChangesTest, WriteField_CleansBreaks_AndAnEmptyValueWhereNoneIsStoredIsNoChange)
{
    const std::shared_ptr<RecordData>& ann = m_records[0];
    // None of these inputs counts as a change, and none is posted: an empty value for a field that
    // has none stored, an empty field identifier, or a null record.
    EXPECT_FALSE(m_changes.writeField(ann, "C", "", DatafileChanges::Kind::Edit));
    EXPECT_FALSE(m_changes.writeField(ann, "", "x", DatafileChanges::Kind::Edit));
    EXPECT_FALSE(m_changes.writeField(nullptr, "C", "x", DatafileChanges::Kind::Edit));
    EXPECT_TRUE(posted().isEmpty());

    // The record's own dictionary changes, so whoever holds it sees the value.
    const PlistDictionary held = ann->fields();
    // Tab, newline and U+2028 each become one space, so the stored value is "a b c d".
    EXPECT_TRUE(m_changes.writeField(ann, "C", "a\tb\nc\u2028d", DatafileChanges::Kind::Edit));
    EXPECT_EQ(held.stringForKey("C"), "a b c d");
    // Typed again as it was before cleaning: the stored value already is that.
    EXPECT_FALSE(m_changes.writeField(ann, "C", "a b\rc d", DatafileChanges::Kind::Edit));

    // A break another program stored stays while its one-line form, as shown and edited,
    // comes back unchanged; a changed value is stored cleaned.
    PlistDictionary stored = ann->fields();
    // Inserting through this handle changes the record's own dictionary, so held sees "D" as well.
    stored.insert("D", "x\ny\u2028z");
    // Under a commit, "x y z" equals the cleaned form of what is stored, so it is no change.
    EXPECT_FALSE(m_changes.writeField(ann, "D", "x y z", DatafileChanges::Kind::Commit));
    // Under a bulk write, "x\ty z" also cleans to "x y z", so it is no change and the stored
    // breaks survive.
    EXPECT_FALSE(m_changes.writeField(ann, "D", "x\ty z", DatafileChanges::Kind::Bulk));
    EXPECT_EQ(held.stringForKey("D"), "x\ny\u2028z");
    // "x y\nw" cleans to "x y w", which differs from the stored value's cleaned form, so it
    // replaces the value in cleaned form.
    EXPECT_TRUE(m_changes.writeField(ann, "D", "x y\nw", DatafileChanges::Kind::Edit));
    EXPECT_EQ(held.stringForKey("D"), "x y w");
}

TEST_F(DatafileChangesTest, EditField_UndoPutsBackExactlyWhatWasStored_RedoTheEdit_StampKept)
{
    const std::shared_ptr<RecordData>& ann = m_records[0];
    // The record's own dictionary as another program stored it: a break the field text
    // rule would clean away.
    PlistDictionary fields = ann->fields();
    // A tab in the stored name, which undo must restore exactly rather than in cleaned form.
    fields.insert("N", "Ann\tLee");
    UndoManager& undo = m_document.undoManager();
    // Each edit is one user action, as each key press is.
    const auto edit = [&](const QString& field, const QString& value) {
        const bool changed = m_changes.editField(ann, field, value);
        QCoreApplication::processEvents();
        return changed;
    };
    // Resets the stamp, the sync flag and the edited mark and drains notices, so each undo or redo
    // step below shows only its own effects.
    const auto stampedLongAgo = [&] {
        ann->setModifiedDate(Then);
        ann->setNeedsSync(false);
        m_document.updateChangeCount(Document::ChangeType::Cleared);
        posted();
    };

    // Clearing a field that has no value changes nothing and leaves no undo step.
    EXPECT_FALSE(edit("C", ""));
    EXPECT_FALSE(undo.canUndo()) << "an edit that changes nothing is no step";
    EXPECT_TRUE(edit("C", "Oslo"));
    EXPECT_TRUE(edit("N", "Anna"));
    // Only the edits themselves restamp the record; the undo and redo steps below are expected to
    // keep Then.
    EXPECT_EQ(ann->modifiedDate(), Now);

    struct Step {
        const char* label;
        bool undoing;
        std::optional<QString> name, city;
    };
    // Undo takes back the name first, since it was edited last, and then the city, which becomes
    // absent rather than empty. Redo replays the city first and then the name.
    const Step steps[] = {
        {"the name back, uncleaned", true, "Ann\tLee", "Oslo"},
        {"the city back to none at all", true, "Ann\tLee", std::nullopt},
        {"the city again", false, "Ann\tLee", "Oslo"},
        {"the name again", false, "Anna", "Oslo"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.label);
        stampedLongAgo();
        step.undoing ? undo.undo() : undo.redo();
        // Returns nullopt when the key is absent, which tells "no value at all" apart from an
        // empty string.
        const auto stored = [&](const char* field) {
            const PlistValue* value = ann->fields().find(field);
            return value ? std::optional<QString>(*value->asString()) : std::nullopt;
        };
        EXPECT_EQ(stored("N"), step.name);
        EXPECT_EQ(stored("C"), step.city);
        // A change like any other, but not the user's edit again.
        EXPECT_EQ(ann->modifiedDate(), Then);
        EXPECT_TRUE(ann->needsSync());
        EXPECT_TRUE(m_document.isDocumentEdited());
        EXPECT_EQ(posted(),
                  QStringList{"DidChangeRecordNotification " + nameOf(ann->identifier())});
    }
    // Two undos followed by two redos leave nothing further to redo.
    EXPECT_FALSE(undo.canRedo());

    // A record deleted since is not written to, nor brought back.
    m_changes.removeRecord(ann);
    stampedLongAgo();
    undo.undo();
    EXPECT_EQ(ann->fields().stringForKey("N"), "Anna");
    EXPECT_FALSE(m_document.isDocumentEdited());
    EXPECT_TRUE(posted().isEmpty());
    EXPECT_FALSE(m_document.datafileRecords()->recordForIdentifier(ann->identifier()));
}

TEST_F(DatafileChangesTest, WriteText_AMobileDatafileKeepsThePlainTextAlone_AndNeverMakesTheRichText)
{
    const std::shared_ptr<RecordData>& ann = m_records[0];
    m_document.setIsMobile(true);
    int made = 0;
    // Counts calls, so the test can show when the rich text is actually produced rather than only
    // passed along.
    const auto rich = [&made] {
        ++made;
        return QByteArray("rich");
    };
    // On a mobile datafile the plain text is written, the rich text stays empty and the producer
    // is never called.
    EXPECT_TRUE(m_changes.writeText(ann, "plain", rich, DatafileChanges::Kind::Edit));
    EXPECT_EQ(ann->textString(), "plain");
    EXPECT_TRUE(ann->textRTFD().isEmpty());
    EXPECT_EQ(made, 0);
    // Only the rich text differing is no change there.
    EXPECT_FALSE(m_changes.writeText(ann, "plain", rich, DatafileChanges::Kind::Edit));

    // A desktop datafile: the rich text alone differing is a change.
    m_document.setIsMobile(false);
    // On a desktop datafile the stored rich text is empty and the new one is "rich", so the same
    // call is now a change, and the producer runs exactly once.
    EXPECT_TRUE(m_changes.writeText(ann, "plain", rich, DatafileChanges::Kind::Edit));
    EXPECT_EQ(ann->textRTFD(), "rich");
    EXPECT_EQ(made, 1);
}

TEST_F(DatafileChangesTest, WhileSyncing_ChangesAreToldButTheDatafileIsNotMarked)
{
    // An editor that reports that it is syncing. Its other overrides only return fixed values to
    // satisfy the interfaces.
    class SyncingEditor : public WindowController, public DatafileEditor {
    public:
        bool canSaveChanges() const override { return true; }
        bool nowSyncing() const override { return true; }
        bool hasSyncID() const override { return true; }
        int openTemplateCount() const override { return 0; }
        QString windowTitle() const override { return {}; }
        void commitEdits() override {}
        void prepare() override {}
        void setIsClone(bool) override {}
        void reloadTables() override {}
    };
    m_document.addWindowController(std::make_unique<SyncingEditor>());
    // While syncing, the write still succeeds and is announced, but the document is not marked
    // edited.
    EXPECT_TRUE(m_changes.writeField(m_records[0], "C", "Rome", DatafileChanges::Kind::Bulk));
    EXPECT_FALSE(m_document.isDocumentEdited());
    EXPECT_EQ(posted(), QStringList{"DidChangeRecordNotification Ann"});
}

TEST_F(DatafileChangesTest, AddRecord_PlacedAfterTheRecord_FilledAndAnnouncedOnce)
{
    // The filler writes into the new record before it is announced, so the single add notice can
    // already name it "Cy".
    const std::shared_ptr<RecordData> added =
        m_changes.addRecord(m_records[0]->identifier(), [&](const auto& record, qsizetype) {
            m_changes.writeField(record, "N", "Cy", DatafileChanges::Kind::Bulk);
        });
    ASSERT_TRUE(added);
    EXPECT_EQ(m_document.datafileRecords()->recordForIdentifier(added->identifier()), added);
    // Anchored on Ann, the new record lands between Ann and Bob in the selection.
    EXPECT_EQ(m_document.datafileCatalog()->selectedIdentifiers(),
              QStringList({m_records[0]->identifier(), added->identifier(), m_records[1]->identifier()}));
    EXPECT_TRUE(m_document.isDocumentEdited());
    // Its content comes with the addition, not as a change of its own.
    EXPECT_EQ(posted(), QStringList{"DidAddRecordNotification Cy"});

    // No record to follow: at the end.
    const std::shared_ptr<RecordData> last = m_changes.addRecord(QString());
    EXPECT_EQ(m_document.datafileCatalog()->selectedIdentifiers().last(), last->identifier());
    EXPECT_EQ(posted(), QStringList{"DidAddRecordNotification new"});
}

TEST_F(DatafileChangesTest, AddRecords_AtEitherEnd_InOrder_OneNoticeForAll)
{
    // An omitted record stays out of the selection the new ones join.
    m_document.datafileCatalog()->omitIdentifier(m_records[0]->identifier(), true);
    // With Ann omitted, Bob is the first selected record, at index 0.
    ASSERT_EQ(m_document.datafileCatalog()->indexOfSelectedIdentifier(m_records[1]->identifier()),
              0);
    for (const auto placement : {DatafileChanges::Placement::AtEnd, DatafileChanges::Placement::AtBeginning}) {
        const bool atEnd = placement == DatafileChanges::Placement::AtEnd;
        SCOPED_TRACE(atEnd ? "at the end" : "at the beginning");
        const QStringList before = m_document.datafileCatalog()->selectedIdentifiers();
        const QList<std::shared_ptr<RecordData>> added =
            m_changes.addRecords(3, placement, [&](const auto& record, qsizetype index) {
                m_changes.writeField(record, "N", QStringLiteral("R%1").arg(index),
                                     DatafileChanges::Kind::Bulk);
                m_changes.writeText(record, "text", QByteArray(), DatafileChanges::Kind::Bulk);
            });
        ASSERT_EQ(added.size(), 3);
        QStringList addedIdentifiers;
        for (const std::shared_ptr<RecordData>& record : added)
            addedIdentifiers.append(record->identifier());
        // At the end the new records follow the earlier selection; at the beginning they precede
        // it. In both cases they stay in index order.
        EXPECT_EQ(m_document.datafileCatalog()->selectedIdentifiers(),
                  atEnd ? before + addedIdentifiers : addedIdentifiers + before);
        // In the first pass the selection before holds only Bob, so the third new record sits at
        // index 1 + 2 = 3 at the end, or at index 2 at the beginning.
        EXPECT_EQ(m_document.datafileCatalog()->indexOfSelectedIdentifier(addedIdentifiers[2]),
                  atEnd ? before.size() + 2 : 2);
        EXPECT_FALSE(
            m_document.datafileCatalog()->isSelectedIdentifier(m_records[0]->identifier()));
        // One notice covers all three records, named R0, R1 and R2 in index order, even though
        // each filler wrote both a field and a text.
        EXPECT_EQ(posted(), QStringList{"DidAddRecordsNotification R0,R1,R2"});
    }
    // Adding zero records returns an empty list and posts nothing.
    EXPECT_TRUE(m_changes.addRecords(0, DatafileChanges::Placement::AtEnd).isEmpty());
    EXPECT_TRUE(posted().isEmpty());
}

// Records "a", "b", "c" in that order, and an entry "o" whose record is missing.
void fillKeptRecordsDocument(DatafileDocument& document)
{
    for (const char* name : {"a", "b", "c"}) {
        const std::shared_ptr<RecordData> record = RecordData::record();
        record->setIdentifier(QString::fromLatin1(name));
        document.datafileRecords()->setRecord(record, record->identifier());
        document.datafileCatalog()->insertIdentifierAtEnd(record->identifier());
    }
    // "o" is in the catalog but has no record, so its identifier counts as taken even though no
    // record holds it.
    document.datafileCatalog()->insertIdentifierAtEnd(QStringLiteral("o"));
    document.datafileCatalog()->rebuildSelectedIdentifiers();
}

// The catalog as names: a record there before by its identifier, an added one as "+" and
// the identifier it came with, and "*" after it when it had to take a fresh one.
QStringList keptRecordsOrder(const DatafileDocument& document,
                             const QList<std::pair<QString, QString>>& incoming,
                             const QList<std::shared_ptr<RecordData>>& added)
{
    // Relies on added being in the same order as incoming. A record that had to take a fresh
    // identifier shows as, for example, "+b*".
    QHash<QString, QString> names;
    for (qsizetype index = 0; index < added.size(); ++index) {
        const QString& wanted = incoming.at(index).first;
        names.insert(added.at(index)->identifier(),
                     "+" + wanted + (added.at(index)->identifier() == wanted ? "" : "*"));
    }
    QStringList order;
    for (const QString& identifier : document.datafileCatalog()->selectedIdentifiers())
        order.append(names.value(identifier, identifier));
    return order;
}

TEST_F(DatafileChangesTest, AddRecordsKeepingIdentifiers_EachPlacedAsIfAloneKeepingFreeIdentifiers)
{
    using Placement = DatafileChanges::Placement;
    // An empty anchor, used next to the literal "" to show that a null string and an empty one are
    // handled alike.
    const QString none;
    const struct {
        const char* name;
        QList<std::pair<QString, QString>> incoming;
        Placement placement;
        QStringList expected;
    } cases[] = {
        {"a chain after a record",
         {{"x", "a"}, {"y", "x"}, {"z", "y"}},
         Placement::AtEnd,
         {"a", "+x", "+y", "+z", "b", "c", "o"}},
        {"one anchor twice: the later first",
         {{"x", "a"}, {"y", "a"}},
         Placement::AtEnd,
         {"a", "+y", "+x", "b", "c", "o"}},
        {"no anchor, or one not there: at the end",
         {{"x", "gone"}, {"y", none}, {"w", "x"}, {"v", ""}},
         Placement::AtEnd,
         {"a", "b", "c", "o", "+x", "+w", "+y", "+v"}},
        {"an anchor added later does not hold yet",
         {{"x", "y"}, {"y", "a"}},
         Placement::AtEnd,
         {"a", "+y", "b", "c", "o", "+x"}},
        {"identifiers taken: by a record, an entry, or an earlier one",
         {{"b", "a"}, {"o", "c"}, {"n", "b"}, {"n", "n"}},
         Placement::AtEnd,
         {"a", "+b*", "b", "+n", "+n*", "c", "+o*", "o"}},
        {"at the beginning, the last first",
         {{"x", "a"}, {"y", "x"}},
         Placement::AtBeginning,
         {"+y", "+x", "a", "b", "c", "o"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // A fresh document per case, so the placements of one case do not affect the next.
        DatafileDocument together;
        fillKeptRecordsDocument(together);
        QList<DatafileChanges::KeptRecord> kept;
        QStringList filled;
        for (const auto& [identifier, after] : test.incoming)
            kept.append(
                {identifier, after, [&](const std::shared_ptr<RecordData>& record, qsizetype) {
                     filled.append(record->identifier());
                 }});
        const QList<std::shared_ptr<RecordData>> added =
            together.changes().addRecordsKeepingIdentifiers(kept, test.placement);

        EXPECT_EQ(keptRecordsOrder(together, test.incoming, added), test.expected);
        QStringList addedIdentifiers;
        for (const std::shared_ptr<RecordData>& record : added) {
            addedIdentifiers.append(record->identifier());
            EXPECT_EQ(together.datafileRecords()->recordForIdentifier(record->identifier()),
                      record);
        }
        // Each filler ran once, in the same order as the returned records.
        EXPECT_EQ(filled, addedIdentifiers);
        EXPECT_TRUE(together.isDocumentEdited());
    }
}

// Many records made and filled on several threads: in the order of their indexes, each
// with an identifier of its own, stamped as the user's new records, told once.
TEST_F(DatafileChangesTest, AddRecordsFilledSideBySide_InOrder_UniqueIdentifiers_OneNotice)
{
    // The uppercase textual form of a version 4 UUID, which every new identifier must match.
    static const QRegularExpression form(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$"));
    constexpr qsizetype Count = 20'000;
    const QStringList before = m_document.datafileCatalog()->selectedIdentifiers();
    std::mutex threadsLock;
    std::set<std::thread::id> threads;
    // The factory builds a filler; it notes the thread it is called on, so the test can tell
    // whether filling was spread across threads.
    const QList<std::shared_ptr<RecordData>> added = m_changes.addRecordsFilledSideBySide(
        Count, DatafileChanges::Placement::AtEnd, [&]() -> DatafileChanges::Filler {
            {
                const std::lock_guard lock(threadsLock);
                threads.insert(std::this_thread::get_id());
            }
            return [&](const std::shared_ptr<RecordData>& record, qsizetype index) {
                m_changes.fillNewRecord(
                    record, DatafileChanges::filledValues({"N"}, {QString::number(index)}),
                    std::nullopt, {}, DatafileChanges::Kind::Edit);
            };
        });
    // More than one thread is expected only when the hardware offers more than one.
    if (std::thread::hardware_concurrency() > 1) {
        EXPECT_GT(threads.size(), 1u);
    }
    ASSERT_EQ(added.size(), Count);
    QStringList identifiers;
    for (qsizetype index = 0; index < Count; ++index) {
        const std::shared_ptr<RecordData>& record = added[index];
        ASSERT_EQ(record->fields().stringForKey("N"), QString::number(index));
        ASSERT_TRUE(form.match(record->identifier()).hasMatch())
            << record->identifier().toStdString();
        ASSERT_EQ(m_document.datafileRecords()->recordForIdentifier(record->identifier()), record);
        // A record filled with the edit kind is stamped as a user's new record: created and
        // modified Now, by Tester, needing sync.
        ASSERT_EQ(record->createdDate(), Now);
        ASSERT_EQ(record->modifiedDate(), Now);
        ASSERT_EQ(record->modifiedBy(), "Tester");
        ASSERT_TRUE(record->needsSync());
        identifiers.append(record->identifier());
    }
    // Identifiers are unique when the set built from them keeps all 20 000.
    EXPECT_EQ(QSet<QString>(identifiers.cbegin(), identifiers.cend()).size(), Count);
    // The 20 000 new records plus the fixture's Ann and Bob.
    EXPECT_EQ(m_document.datafileRecords()->count(), Count + 2);
    EXPECT_EQ(m_document.datafileCatalog()->count(), Count + 2);
    EXPECT_EQ(m_document.datafileCatalog()->selectedIdentifiers(), before + identifiers);
    // Ann and Bob come first, so the last new record sits at index 20 000 + 1.
    EXPECT_EQ(m_document.datafileCatalog()->indexOfSelectedIdentifier(identifiers.last()),
              Count + 1);
    EXPECT_TRUE(m_document.isDocumentEdited());
    const QStringList notices = posted();
    ASSERT_EQ(notices.size(), 1);
    // One notice names every record in index order, so only its two ends are checked.
    EXPECT_TRUE(notices[0].startsWith("DidAddRecordsNotification 0,1,2,"));
    EXPECT_TRUE(notices[0].endsWith(",19998,19999"));
}

// A filler that fails leaves nothing behind: no record stored, placed or told.
TEST_F(DatafileChangesTest, AddRecordsFilledSideBySide_AFailingFiller_LeavesTheDatafileAsItWas)
{
    const QStringList before = m_document.datafileCatalog()->selectedIdentifiers();
    const bool editedBefore = m_document.isDocumentEdited();
    // A failure at the first, a middle and the last index: each must roll back everything added so
    // far.
    for (const qsizetype failing : {qsizetype(0), qsizetype(15'000), qsizetype(19'999)}) {
        SCOPED_TRACE(failing);
        EXPECT_THROW(m_changes.addRecordsFilledSideBySide(
                         20'000, DatafileChanges::Placement::AtEnd,
                         [&]() -> DatafileChanges::Filler {
                             return [&](const std::shared_ptr<RecordData>&, qsizetype index) {
                                 if (index == failing)
                                     throw std::bad_alloc();
                             };
                         }),
                     std::bad_alloc);
        // Two records, the selection, the edited mark and the notices all stay as they were before
        // the call.
        EXPECT_EQ(m_document.datafileRecords()->count(), 2);
        EXPECT_EQ(m_document.datafileCatalog()->count(), 2);
        EXPECT_EQ(m_document.datafileCatalog()->selectedIdentifiers(), before);
        EXPECT_EQ(m_document.isDocumentEdited(), editedBefore);
        EXPECT_TRUE(posted().isEmpty());
    }
}

TEST_F(DatafileChangesTest, WriteNewRecord_LeavesANewRecordAsItsFieldAndTextWritesDo)
{
    // A value with a tab, an empty value, a value of only breaks and a plain one, referenced by
    // pointer below, where a null pointer means the field is skipped.
    const QString value1 = "a\tb", empty, breaks = "\n\r", other = "x";
    const struct {
        const char* name;
        QStringList identifiers;
        QList<const QString*> values;
        QString plain;
        QByteArray rtfd;
        bool mobile;
    } cases[] = {
        {"values cleaned, empty ones and fields without identifier store nothing",
         {"N", "C", "", "Z"}, {&value1, &empty, &other, nullptr}, "text", "rich", false},
        {"a value that cleans to spaces is stored", {"N"}, {&breaks}, "", "", false},
        {"a later empty value of the same field empties it", {"N", "N"}, {&other, &empty}, "", "", false},
        {"nothing at all", {"N", "C"}, {&empty, nullptr}, "", "", false},
        {"only rich text", {}, {}, "", "rich", false},
        {"a mobile datafile keeps the plain text alone", {"N"}, {&other}, "text", "rich", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_document.setIsMobile(c.mobile);
        std::shared_ptr<RecordData> byField, inOne;
        // Index 0 is filled through the separate text and field writes, and index 1 through a
        // single writeNewRecord.
        m_changes.addRecords(2, DatafileChanges::Placement::AtEnd, [&](const auto& record, qsizetype index) {
            if (index == 0) {
                byField = record;
                m_changes.writeText(record, c.plain, c.rtfd, DatafileChanges::Kind::Bulk);
                for (qsizetype k = 0; k < c.identifiers.size(); ++k) {
                    if (c.values[k])
                        m_changes.writeField(record, c.identifiers[k], *c.values[k], DatafileChanges::Kind::Bulk);
                }
            } else {
                inOne = record;
                m_changes.writeNewRecord(record, DatafileChanges::writtenValues(c.identifiers, c.values),
                                         c.plain, c.rtfd, DatafileChanges::Kind::Bulk);
            }
        });
        ASSERT_TRUE(byField && inOne);
        EXPECT_EQ(inOne->fields().keys(), byField->fields().keys());
        for (const QString& key : byField->fields().keys())
            EXPECT_EQ(inOne->fields().value(key), byField->fields().value(key)) << key.toStdString();
        EXPECT_EQ(inOne->textString(), byField->textString());
        EXPECT_EQ(inOne->textRTFD(), byField->textRTFD());
        EXPECT_EQ(inOne->needsSync(), byField->needsSync());
        EXPECT_EQ(inOne->modifiedDate(), byField->modifiedDate());
    }
}

TEST_F(DatafileChangesTest, RemoveRecords_TellOnceFirst_KeepTombstonesOfASyncedDatafile)
{
    // A sync ID makes removals keep tombstones in deletedIdentifiers.
    m_document.datafileSettings()->setSyncID(QStringLiteral("SYNC"));
    const std::shared_ptr<RecordData> cy = RecordData::record(PlistDictionary{{"N", "Cy"}}, "Cy");
    m_document.datafileRecords()->setRecord(cy, cy->identifier());
    m_document.datafileCatalog()->insertIdentifierAtEnd(cy->identifier());
    m_document.datafileCatalog()->rebuildSelectedIdentifiers();
    const QString ann = m_records[0]->identifier();
    const QString bob = m_records[1]->identifier();
    QList<QStringList> told;
    QStringList heldWhenTold;
    // Records which identifiers were told, and which of them still had a record when the notice
    // arrived.
    const auto note = [&](const QStringList& identifiers) {
        told.append(identifiers);
        for (const QString& identifier : identifiers) {
            if (m_document.datafileRecords()->recordForIdentifier(identifier))
                heldWhenTold.append(identifier);
        }
    };
    NotificationCenter& center = NotificationCenter::defaultCenter();
    const NotificationObserver one = center.addObserver(
        DatafileChanges::WillDeleteRecordNotification, &m_document, [&](const Notification& notice) {
            note({notice.userInfo.value(DatafileChanges::IdentifierKey).toString()});
        });
    const NotificationObserver many = center.addObserver(
        DatafileChanges::WillDeleteRecordsNotification, &m_document, [&](const Notification& notice) {
            note(notice.userInfo.value(DatafileChanges::IdentifiersKey).toStringList());
        });

    // A change still to be announced goes with its record.
    {
        DatafileChanges::Batch batch(m_changes);
        m_changes.writeField(m_records[1], "C", "Oslo", DatafileChanges::Kind::Bulk);
        m_changes.writeField(cy, "C", "Rome", DatafileChanges::Kind::Bulk);
        // The null entry is skipped. Bob and Ann are told in one notice, in the given order, while
        // both still exist. Bob's pending change is dropped along with him, so only Cy's change is
        // announced when the batch ends.
        m_changes.removeRecords({m_records[1], nullptr, m_records[0]});
    }
    EXPECT_EQ(told, QList<QStringList>({{bob, ann}}));
    EXPECT_EQ(heldWhenTold, QStringList({bob, ann}));
    EXPECT_EQ(m_document.datafileRecords()->count(), 1);
    EXPECT_EQ(m_document.datafileCatalog()->selectedIdentifiers(), QStringList({cy->identifier()}));
    EXPECT_EQ(posted(), QStringList({"DidChangeRecordNotification Cy"}));

    // One record alone is told as deleting one record tells it.
    m_changes.removeRecords({nullptr, cy});
    EXPECT_EQ(told.last(), QStringList({cy->identifier()}));
    EXPECT_EQ(m_document.datafileRecords()->count(), 0);
    EXPECT_EQ(m_document.datafileCatalog()->count(), 0);
    // The tombstones follow the order of removal: Bob, Ann, then Cy.
    EXPECT_EQ(PlistValue(m_document.datafileSettings()->deletedIdentifiers()),
              PlistValue(PlistArray({bob, ann, cy->identifier()})));
}

// An import's new records taken back, the last ones first: the records before them stay, in
// their order and selection, and no tombstone is kept for a sync; records no longer at the end
// (another window sorted the datafile) are looked for.
TEST_F(DatafileChangesTest, NewRecordsTakenBack_LeaveTheRestAsTheyWereAndNoTombstones)
{
    // A sync ID is set, so the absence of tombstones at the end shows that taking back new records
    // differs from removing them.
    m_document.datafileSettings()->setSyncID(QStringLiteral("SYNC"));
    const std::shared_ptr<SubsetSortedData>& catalog = m_document.datafileCatalog();
    // Bob omitted: the selection's positions are asked for, so that they must follow.
    catalog->omitIdentifier(m_records[1]->identifier(), true);
    EXPECT_EQ(catalog->indexOfSelectedIdentifier(m_records[0]->identifier()), 0);
    const QList<std::shared_ptr<RecordData>> added =
        m_changes.addRecords(6, DatafileChanges::Placement::AtEnd,
                             [&](const std::shared_ptr<RecordData>& record, qsizetype index) {
                                 m_changes.writeField(record, "N", QString("New %1").arg(index),
                                                      DatafileChanges::Kind::Edit);
                             });
    // Ann plus the six new records; Bob stays omitted.
    EXPECT_EQ(catalog->countSelected(), 7);
    posted();

    // First the last three records, then the two before them, which leaves only New 0 of the six.
    m_changes.takeBackNewRecords(added.mid(3));
    m_changes.takeBackNewRecords(added.mid(1, 2));
    QStringList names;
    for (const PlistValue& entry : catalog->sortedArray())
        names.append(nameOf(catalog->identifierOfEntry(entry)));
    EXPECT_EQ(names, QStringList({"Ann", "Bob", "New 0"}));
    EXPECT_EQ(catalog->selectedIdentifiers(),
              QStringList({m_records[0]->identifier(), added[0]->identifier()}));
    // New 0 moves up to index 1 of the selection, right after Ann.
    EXPECT_EQ(catalog->indexOfSelectedIdentifier(added[0]->identifier()), 1);
    EXPECT_FALSE(catalog->isSelectedIdentifier(added[3]->identifier()));
    EXPECT_EQ(m_document.datafileRecords()->count(), 3);
    EXPECT_FALSE(m_document.datafileRecords()->recordForIdentifier(added[5]->identifier()));

    // No longer at the end: found where they are.
    catalog->moveIdentifier(added[0]->identifier(), 0);
    m_changes.takeBackNewRecords({added[0]});
    names.clear();
    for (const PlistValue& entry : catalog->sortedArray())
        names.append(nameOf(catalog->identifierOfEntry(entry)));
    EXPECT_EQ(names, QStringList({"Ann", "Bob"}));
    EXPECT_EQ(catalog->selectedIdentifiers(), QStringList({m_records[0]->identifier()}));
    EXPECT_EQ(m_document.datafileRecords()->count(), 2);
    EXPECT_TRUE(m_document.datafileSettings()->deletedIdentifiers().isEmpty());
}

TEST_F(DatafileChangesTest, Batch_AnnouncesItsChangesOnceAtTheEnd_AndNothingWhenUnwinding)
{
    {
        DatafileChanges::Batch outer(m_changes);
        {
            DatafileChanges::Batch inner(m_changes);
            // Two writes to Ann within the inner batch are held until the outer batch ends, and
            // Ann is then named once.
            m_changes.writeField(m_records[0], "C", "Oslo", DatafileChanges::Kind::Bulk);
            m_changes.writeField(m_records[0], "C", "Rome", DatafileChanges::Kind::Bulk);
        }
        m_changes.writeText(m_records[1], "other", QByteArray(), DatafileChanges::Kind::Bulk);
        EXPECT_TRUE(posted().isEmpty());
    }
    EXPECT_EQ(posted(), QStringList{"DidChangeRecordNotification Ann,Bob"});

    {
        DatafileChanges::Batch batch(m_changes);
        m_changes.writeField(m_records[1], "C", "Oslo", DatafileChanges::Kind::Bulk);
    }
    EXPECT_EQ(posted(), QStringList{"DidChangeRecordNotification Bob"});

    // A batch that unwinds through an exception announces nothing it collected.
    EXPECT_THROW(
        {
            DatafileChanges::Batch batch(m_changes);
            m_changes.writeField(m_records[1], "C", "Paris", DatafileChanges::Kind::Bulk);
            throw std::runtime_error("interrupted");
        },
        std::runtime_error);
    EXPECT_TRUE(posted().isEmpty());
    // A later change is told again at once.
    m_changes.writeField(m_records[1], "C", "Lima", DatafileChanges::Kind::Bulk);
    EXPECT_EQ(posted(), QStringList{"DidChangeRecordNotification Bob"});
}

TEST_F(DatafileChangesTest, WithoutAWindow_ChangesAndAThousandNewRecords_AreSavedWithTheirStamps)
{
    const QString path = m_dir.filePath("Sync.nv3");
    // The fixture's document is marked changed so that saving writes the file.
    m_document.updateChangeCount(Document::ChangeType::Done);
    ASSERT_TRUE(m_document.saveToURL(QUrl::fromLocalFile(path), DatafileDocument::ProDatafileType,
                                     Document::SaveOperation::Save));

    DatafileDocument opened;
    ASSERT_TRUE(opened.readFromURL(QUrl::fromLocalFile(path), DatafileDocument::ProDatafileType));
    // The reopened document has no window, so every change below goes through the change layer
    // alone.
    ASSERT_TRUE(opened.windowControllers().empty());
    DatafileChanges& changes = opened.changes();
    const std::shared_ptr<RecordData> ann =
        opened.datafileRecords()->recordForIdentifier(m_records[0]->identifier());
    ASSERT_TRUE(ann);
    ASSERT_EQ(ann->modifiedDate(), Then);
    // An edit restamps Ann with Now and Tester.
    EXPECT_TRUE(changes.writeField(ann, "C", "Oslo", DatafileChanges::Kind::Edit));
    const std::shared_ptr<RecordData> bob =
        opened.datafileRecords()->recordForIdentifier(m_records[1]->identifier());
    // Bob starts with no sync needed, so the bulk write must be what sets the flag, while his date
    // stays Then.
    bob->setNeedsSync(false);
    EXPECT_TRUE(changes.writeText(bob, "from the phone", QByteArray("rich"), DatafileChanges::Kind::Bulk));
    changes.addRecords(1000, DatafileChanges::Placement::AtEnd, [&](const auto& record, qsizetype index) {
        changes.writeField(record, "N", QStringLiteral("Synced %1").arg(index), DatafileChanges::Kind::Edit);
    });
    EXPECT_TRUE(opened.isDocumentEdited());
    ASSERT_TRUE(opened.saveToURL(QUrl::fromLocalFile(path), DatafileDocument::ProDatafileType,
                                 Document::SaveOperation::Save));
    EXPECT_FALSE(opened.isDocumentEdited());

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Reads the saved file back directly with DatafileFormat, without going through a document, to
    // check what was actually written.
    const DatafileFormat::Result<DatafileFormat::Contents> read = DatafileFormat::read(file);
    ASSERT_TRUE(read.ok());
    const DatafileFormat::Contents& back = *read.value;
    EXPECT_TRUE(back.catalogMatchesRecords);
    ASSERT_EQ(back.records->count(), 1002);
    const std::shared_ptr<RecordData> annBack = back.records->recordForIdentifier(ann->identifier());
    EXPECT_EQ(annBack->fields().stringForKey("C"), "Oslo");
    EXPECT_EQ(annBack->modifiedDate(), Now);
    EXPECT_EQ(annBack->modifiedBy(), "Tester");
    EXPECT_TRUE(annBack->needsSync());
    const std::shared_ptr<RecordData> bobBack = back.records->recordForIdentifier(bob->identifier());
    EXPECT_EQ(bobBack->textString(), "from the phone");
    EXPECT_EQ(bobBack->textRTFD(), "rich");
    EXPECT_EQ(bobBack->modifiedDate(), Then);
    EXPECT_TRUE(bobBack->needsSync());
    // The new records in the order they were added, after the two, each with its stamp.
    ASSERT_EQ(back.catalog.size(), 1002);
    for (qsizetype index = 0; index < 1000; ++index) {
        // The catalog keeps the two old records first, then the thousand new ones in the order
        // they were added.
        const QString identifier =
            back.catalog.at(index + 2).asDictionary()->stringForKey(QStringLiteral("Identifier"));
        const std::shared_ptr<RecordData> record = back.records->recordForIdentifier(identifier);
        ASSERT_TRUE(record) << index;
        EXPECT_EQ(record->fields().stringForKey("N"), QStringLiteral("Synced %1").arg(index));
        EXPECT_EQ(record->modifiedDate(), Now);
        EXPECT_TRUE(record->needsSync());
    }
}

} // namespace

// A record filled from a row takes each field once, its identifiers repeated or not, and the
// same list of identifiers changed in place between two rows is looked at again.
TEST(DatafileChangesFilledValuesTest, RepeatedIdentifiers_TheLaterValueWins_InTheFirstPlace)
{
    // Calls either the overload that takes its values by move or the one that takes them by const
    // copy, so both paths are checked alike.
    const auto filled = [](const QStringList& identifiers, QStringList values, bool moved) {
        const PlistDictionary dictionary =
            moved ? DatafileChanges::filledValues(identifiers, std::move(values))
                  : DatafileChanges::filledValues(identifiers, std::as_const(values));
        QStringList pairs;
        for (const PlistDictionary::Entry& entry : dictionary)
            pairs.append(entry.key + "=" + *entry.value.asString());
        return pairs;
    };
    for (const bool moved : {false, true}) {
        SCOPED_TRACE(moved);
        QStringList identifiers{"A", "B", "C"};
        // A newline in a value becomes a space: "2\n" is stored as "2 ".
        EXPECT_EQ(filled(identifiers, {"1", "2\n", "3"}, moved),
                  QStringList({"A=1", "B=2 ", "C=3"}));
        // A and C now both name A. The later value 3 wins but keeps A's first position, which
        // gives A=3 then B=2.
        identifiers[2] = "A";
        EXPECT_EQ(filled(identifiers, {"1", "2", "3"}, moved), QStringList({"A=3", "B=2"}));
        // Values whose identifier is empty are dropped, so only B=2 remains.
        EXPECT_EQ(filled({"", "B", ""}, {"1", "2", "3"}, moved), QStringList({"B=2"}));
    }
}
