/*
 * Drives a CurrentRecordEngine against one fake that stands in for every view of a window, and
 * checks what the engine does to records, the document and those views as the user moves between
 * records. FakeViews answers each view interface from a few public fields and appends each request
 * to one shared log, so a test can assert both the resulting state and the exact order of calls.
 * The fixture pins the clock and the user name, gives the settings two fields and builds a catalog
 * of five selected records A to E, which the engine and the fake's document share. Most tests open
 * a record first with openRecordAtIndex, because commits, stamps and history all start from a
 * current record.
 */
#include "CurrentRecordEngine.h"
#include "RecordDataTesting.h"

#include "Clock.h"
#include "DatafileDocument.h"
#include "NotificationCenter.h"
#include "SystemLog.h"

#include <gtest/gtest.h>

namespace {

// Every view of the window in one object, logging what the engine asks of it.
struct FakeViews : CurrentRecordTextArea,
                   CurrentRecordTables,
                   CurrentRecordDocument,
                   CurrentRecordStatusBar,
                   RecordDeletionNotifier,
                   CurrentRecordFindBox {
    // Reading the text is what the engine's commit does, so each call is logged as "commit text".
    // Tests check for its absence to show that a text left as shown is not read back. The log is
    // mutable so this const method can append to it.
    QString plainText() const override
    {
        log.append("commit text");
        return text;
    }
    // Fakes rich text as the plain text behind a fixed "RTFD:" prefix, which showRtfd strips
    // again; tests compare stored rich text against this form.
    QByteArray rtfd() const override { return "RTFD:" + text.toUtf8(); }
    // Changed means different from what was last shown, so assigning text after a show is how a
    // test simulates typing.
    bool isChangedSinceShown() const override { return text != shown; }
    // With rtfdReadable false this returns false without logging or touching the text, so a test
    // can see what the engine does with rich text it cannot show.
    bool showRtfd(const QByteArray& rtfd, const QString&) override
    {
        if (!rtfdReadable)
            return false;
        log.append("show rich");
        // mid(5) drops the five characters of "RTFD:", so "RTFD:rich B" shows as "rich B". Text
        // and shown are set together so freshly shown content never counts as changed.
        text = shown = QString::fromUtf8(rtfd.mid(5));
        return true;
    }
    void showPlainText(const QString& plain) override
    {
        log.append("show plain");
        text = shown = plain;
    }
    void removeLinks() override { log.append("remove links"); }
    void activateLinks() override { log.append("activate links"); }
    // Only recorded; the lock, clone and sync tests read editable to see whether the engine let
    // the user type.
    void setEditable(bool isEditable) override { editable = isEditable; }
    void resetSelection() override { log.append("reset selection"); }

    bool tableViewActive() const override { return tableActive; }
    // Clears tableActive, so a later tableViewActive call sees no cell being edited.
    void endEditing() override
    {
        log.append("end editing");
        tableActive = false;
    }
    // The column is fixed at 1, which is why the in-place commit test expects "edit cell 1,2"
    // while C, at row 2, is current.
    quint64 currentField() const override { return 1; }
    void reloadTables() override { log.append("reload tables"); }
    void scrollRowToVisible(qint64 row) override { log.append(QString("scroll %1").arg(row)); }
    void makeCurrentTableFirstResponder() override { log.append("focus table"); }
    void tableViewHit() override { log.append("table hit"); }
    void editListCell(quint64 column, qint64 row) override
    {
        log.append(QString("edit cell %1,%2").arg(column).arg(row));
    }

    bool isMobile() const override { return mobile; }
    std::shared_ptr<DatafileSettingsData> settings() const override { return settingsData; }
    // Edited state joins the fake's own flag with the document's change count. Tests check that
    // combination through anyEdited.
    bool isDocumentEdited() const override { return anyEdited(); }
    void markDocumentEdited() override { edited = true; }
    // The engine's own catalog and settings are the document's, as in a window.
    DatafileChanges& changes() override
    {
        // Settings and the mobile flag are pushed into the document on every call. A test that
        // swaps settingsData or flips mobile therefore reaches the engine's next change without
        // any other step.
        document.setDatafileSettings(settingsData);
        document.setIsMobile(mobile);
        return document.changes();
    }
    bool anyEdited() const { return edited || document.isDocumentEdited(); }
    // Lets a test reset to a known state. It also clears the document's change count, so
    // setEdited(false) leaves anyEdited false even after earlier edits.
    void setEdited(bool isEdited)
    {
        edited = isEdited;
        document.updateChangeCount(Document::ChangeType::Cleared);
    }
    // Counts saves instead of writing anything; the autosave table compares this count with 0 or
    // 1.
    void saveDocument() override { ++saves; }
    void removeAllUndoActions() override { log.append("drop undo"); }

    // The tests expect "locked 0" and "locked 1" from this line.
    void showRecordLocked(bool locked) override { log.append(QString("locked %1").arg(locked)); }
    void reloadStatusBar() override { log.append("status bar"); }
    void showRecordInfo() override { log.append("record info"); }

    // What the document's door tells every window.
    FakeViews()
    {
        // Both observers listen only to notifications sent by this fake's own document. They are
        // kept in observers for as long as the fake exists.
        NotificationCenter& center = NotificationCenter::defaultCenter();
        observers.push_back(center.addObserver(
            DatafileChanges::WillDeleteRecordNotification, &document, [this](const Notification& note) {
                // The deletion is logged before onWillDelete runs, so a test hook can act as the
                // window's catalog observer while the record still exists.
                const QString identifier = note.userInfo.value(DatafileChanges::IdentifierKey).toString();
                log.append("will delete " + identifier);
                if (onWillDelete)
                    onWillDelete(identifier);
            }));
        observers.push_back(center.addObserver(
            DatafileChanges::DidChangeRecordNotification, &document, [this](const Notification& note) {
                // Each change notification adds its identifier to changed. The commit test expects
                // this list to stay empty when stored values are only committed.
                changed.append(note.userInfo.value(DatafileChanges::IdentifierKey).toString());
            }));
    }
    // Reached through RecordDeletionNotifier once the engine has deleted a record. onDidDelete
    // lets a test read which record is shown at that moment.
    void didDeleteRecord(const QString& identifier) override
    {
        log.append("did delete " + identifier);
        if (onDidDelete)
            onDidDelete(identifier);
    }

    void activateFindBox() override { log.append("find box"); }

    // Mutable because const overrides such as plainText append to it.
    mutable QStringList log;
    QString text;
    // The text as last shown: what the user changed since is stored on leaving.
    QString shown;
    // Read by the overrides above: rtfdReadable gates showRtfd, tableActive answers
    // tableViewActive, mobile answers isMobile and is copied into the document.
    bool rtfdReadable = true;
    bool editable = true;
    bool tableActive = false;
    bool mobile = false;
    bool edited = false;
    QStringList changed;
    int saves = 0;
    // Shared with the document through changes(). Replacing this pointer takes effect at the
    // engine's next change.
    std::shared_ptr<DatafileSettingsData> settingsData = DatafileSettingsData::settings();
    std::function<void(const QString&)> onWillDelete;
    std::function<void(const QString&)> onDidDelete;
    // Gets its catalog from makeRecords and its settings from changes(); its notifications feed
    // the observers registered in the constructor.
    DatafileDocument document;
    std::vector<NotificationObserver> observers;
};

// The time the clock returns in every test, so viewed and modified stamps can be compared exactly.
const PlistDate Now{123456.0};

// Wires one engine to the same fake for all six view interfaces. It also holds the record store
// that backs the catalog.
class CurrentRecordEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fixed clock and user name make the stamps predictable. TearDown unsets both so later
        // tests do not inherit them.
        Clock::setNowForTesting([] { return Now; });
        UserInfo::setFullUserNameForTesting(QString("Tester"));
        // Two fields: F1 is named Name and F2 is named Amount. The field test looks them up by
        // index and by identifier.
        m_views.settingsData->setFields(
            PlistArray{PlistDictionary{{"Identifier", "F1"}, {"Name", "Name"}},
                       PlistDictionary{{"Identifier", "F2"}, {"Name", "Amount"}}});
        // Five records, all selected, so index 0 is A and index 4 is E.
        makeRecords({"A", "B", "C", "D", "E"});
    }
    void TearDown() override
    {
        Clock::setNowForTesting(nullptr);
        UserInfo::setFullUserNameForTesting(std::nullopt);
    }

    // Records named by their identifiers, each with its identifier as its text and a
    // field value, all selected in that order.
    void makeRecords(const QStringList& identifiers)
    {
        // Each call starts from a fresh store, so a loop that calls this again begins with
        // untouched records. The new catalog replaces the old one in both the engine and the
        // document.
        m_records = std::make_shared<DatafileRecordsData>(PlistDictionary());
        PlistArray entries;
        for (const QString& identifier : identifiers) {
            auto record = std::make_shared<RecordData>();
            record->setIdentifier(identifier);
            record->setTextString(identifier, RecordDataTesting::key());
            // Only F1 is filled, lowercase: "a" for A, and so on. F2 stays unset in every record,
            // which makes F2 the one empty field in the field test.
            record->setFields(PlistDictionary{{"F1", identifier.toLower()}}, RecordDataTesting::key());
            m_records->setRecord(record, identifier);
            // Both flags are true, so every record starts selected in the given order; tests
            // narrow the selection later with omitIdentifier.
            entries.append(PlistDictionary{{"Identifier", identifier},
                                           {"CurrentlySelected", true},
                                           {"PreviouslySelected", true}});
        }
        const auto catalog =
            SortedData::catalogWithSortedArray<SubsetSortedData>(entries, m_records, nullptr);
        // The engine and the document must share one catalog. Deletion hooks change it through the
        // engine while the document sends the notifications.
        m_engine.setCatalog(catalog);
        m_views.document.setDatafileCatalog(catalog);
    }

    std::shared_ptr<RecordData> record(const QString& identifier) const
    {
        // Returns null once a record is deleted, which is how tests check deletion with
        // bool(record(x)).
        return m_records->recordForIdentifier(identifier);
    }
    QString current() const
    {
        // An empty string when no record is current.
        return m_engine.currentRecord() ? m_engine.currentRecord()->identifier() : QString();
    }
    // Opens at A, then visits the records in turn.
    void visit(const QStringList& identifiers)
    {
        m_engine.openRecordAtIndex(0);
        for (const QString& identifier : identifiers)
            m_engine.loadRecordAtIndex(m_engine.indexOfRecordWithIdentifier(identifier));
    }

    FakeViews m_views;
    // m_views is declared first, so it is built before and destroyed after the engine that holds
    // pointers to it. Because every pointer is the same fake, one log records calls across all six
    // interfaces in order.
    CurrentRecordEngine m_engine{
        CurrentRecordEngine::Views{&m_views, &m_views, &m_views, &m_views, &m_views, &m_views}};
    std::shared_ptr<DatafileRecordsData> m_records;
};

} // namespace

TEST_F(CurrentRecordEngineTest, Commit_LeavesStoredValuesAsStoredAndMarksNothing)
{
    // Values as another program may store them: the one-line form is only shown.
    const QString values[] = {
        "one\ttwo\nthree", "a\rb", QString("a") + QChar(0x2028) + "b" + QChar(0x2029), "\n\n",
        "plain words",     "",
    };
    for (const QString& value : values) {
        SCOPED_TRACE(value.toStdString());
        // Reset for each value, so anyEdited reflects only this round's commit.
        m_views.setEdited(false);
        m_engine.openRecordAtIndex(0);
        // The values go straight into A after it is shown, as if written outside the engine. Other
        // is a key the settings do not define.
        record("A")->setFields(PlistDictionary{{"F1", value}, {"Other", "x\ty"}},
                               RecordDataTesting::key());
        // Taken before the commit; an unchanged date afterwards proves the commit wrote nothing to
        // A.
        const PlistDate modified = record("A")->modifiedDate();

        // Committed in place (as an export does), then left.
        m_engine.saveIfDifferentRecord(nullptr);
        m_engine.loadRecordAtIndex(1);

        // Tabs, both kinds of line break and the Unicode separators all come back exactly as
        // stored, and so does the undefined key.
        EXPECT_EQ(*record("A")->fields().value("F1").asString(), value);
        EXPECT_EQ(*record("A")->fields().value("Other").asString(), "x\ty");
        EXPECT_FALSE(m_views.anyEdited());
        EXPECT_FALSE(record("A")->needsSync());
        EXPECT_EQ(record("A")->modifiedDate(), modified);
        EXPECT_TRUE(m_views.changed.isEmpty());
    }
}

TEST_F(CurrentRecordEngineTest, Commit_ACloneNeitherCleansNorStoresNorMarks)
{
    // As a clone, the engine must leave both the typed text and the stored tab value alone, and it
    // must keep the view read-only.
    m_engine.setIsClone(true);
    m_engine.openRecordAtIndex(0);
    record("A")->setFields(PlistDictionary{{"F1", "a\tb"}}, RecordDataTesting::key());
    m_views.text = "typed in the clone";

    m_engine.loadRecordAtIndex(1);

    EXPECT_EQ(current(), "B");
    EXPECT_EQ(*record("A")->fields().value("F1").asString(), "a\tb");
    EXPECT_EQ(record("A")->textString(), "A");
    EXPECT_FALSE(m_views.anyEdited());
    EXPECT_FALSE(m_views.editable);
}

TEST_F(CurrentRecordEngineTest, Load_CommitsTheOldRecordThenStampsAndShowsTheNewOne)
{
    m_engine.openRecordAtIndex(0);
    // An old viewed date on A shows that only the record arrived at gets stamped.
    record("A")->setViewedDate(PlistDate{1.0});
    record("B")->setTextRTFD("RTFD:rich B", RecordDataTesting::key());
    m_views.text = "edited A";
    m_views.log.clear();

    m_engine.loadRecordAtIndex(1);

    // The expected order: lock state first, then the old text is read, links are removed before
    // the new rich text is shown, and links are activated only after undo is dropped.
    EXPECT_EQ(m_views.log, QStringList({"locked 0", "commit text", "remove links", "show rich",
                                        "reload tables", "reset selection", "status bar",
                                        "drop undo", "activate links", "record info"}));
    EXPECT_EQ(record("A")->textString(), "edited A");
    // The rich form comes from the fake's rtfd(), so a desktop commit stores both the plain and
    // the rich text.
    EXPECT_EQ(record("A")->textRTFD(), "RTFD:edited A");
    EXPECT_EQ(record("A")->viewedDate(), PlistDate{1.0}); // the record left is not stamped
    EXPECT_EQ(record("B")->viewedDate(), Now);
    EXPECT_EQ(record("B")->viewedBy(), "Tester");
    EXPECT_EQ(m_views.text, "rich B");
    EXPECT_EQ(current(), "B");

    // Committing with the current record itself changes nothing.
    record("B")->setViewedDate(PlistDate{2.0});
    m_views.text = "not committed";
    m_views.log.clear();
    // Nothing may be read or stamped, so the log must stay empty and B keeps its text and date.
    m_engine.saveIfDifferentRecord(record("B"));
    EXPECT_TRUE(m_views.log.isEmpty());
    EXPECT_EQ(record("B")->textString(), "B");
    EXPECT_EQ(record("B")->viewedDate(), PlistDate{2.0});

    // With automatic links off in the settings, loading a record must not activate links.
    m_views.settingsData->setAutomaticallyEnableLinks(false);
    m_views.log.clear();
    m_engine.loadRecordAtIndex(0);
    EXPECT_FALSE(m_views.log.contains("activate links")) << m_views.log.join(", ").toStdString();
}

TEST_F(CurrentRecordEngineTest, Load_ATextLeftAsShown_IsNeitherReadBackNorStored)
{
    // A plain text with no rich text beside it, and a rich one: left as shown, each stays as
    // stored, without the text being read back from the view.
    record("B")->setTextRTFD("RTFD:rich B", RecordDataTesting::key());
    m_engine.openRecordAtIndex(0);
    // Loading index 1 leaves A, which is plain with no rich text; loading 2 leaves B, which is
    // rich. Neither was typed into.
    for (const qint64 next : {1, 2}) {
        m_views.log.clear();
        m_engine.loadRecordAtIndex(next);
        EXPECT_FALSE(m_views.log.contains("commit text")) << next;
    }
    m_views.log.clear();
    // The same holds for C, which is still current, when the engine updates it in place.
    m_engine.updateCurrentRecord();
    EXPECT_FALSE(m_views.log.contains("commit text"));
    // Leaving A as shown did not create rich text for it from the view.
    EXPECT_EQ(record("A")->textRTFD(), QByteArray());
    EXPECT_EQ(record("B")->textRTFD(), "RTFD:rich B");
    EXPECT_EQ(record("B")->textString(), "B");
    EXPECT_FALSE(m_views.anyEdited());
}

TEST_F(CurrentRecordEngineTest, Commit_InPlaceWhileAListCellIsEdited_RestartsEditingThere)
{
    m_views.settingsData->setMode("List");
    m_engine.openRecordAtIndex(2);
    // A list cell is being edited while C's text changes underneath.
    m_views.tableActive = true;
    m_views.text = "C, edited";
    m_views.log.clear();

    m_engine.saveIfDifferentRecord(nullptr);

    // Editing ends before the text is read. Then the table gets focus back and the same cell is
    // reopened: column 1 from currentField, row 2 as C's index.
    EXPECT_EQ(m_views.log, QStringList({"end editing", "commit text", "focus table", "table hit",
                                        "edit cell 1,2"}));
    EXPECT_EQ(record("C")->textString(), "C, edited");
    EXPECT_EQ(current(), "C");
}

TEST_F(CurrentRecordEngineTest, Commit_DesktopStoresRichTextAndMobilePlainTextOnly)
{
    for (const bool mobile : {false, true}) {
        SCOPED_TRACE(mobile ? "mobile" : "desktop");
        // Fresh records each round, so the desktop round's commit cannot affect the mobile round.
        makeRecords({"A", "B"});
        m_views.mobile = mobile;
        record("A")->setTextRTFD("RTFD:stored A", RecordDataTesting::key());
        // Cleared so that the open below does not start from the previous round's current record.
        m_engine.setCurrentRecord(nullptr);
        m_engine.openRecordAtIndex(0);
        // A mobile datafile shows the plain text even when a rich one is stored.
        EXPECT_EQ(m_views.text, mobile ? "A" : "stored A");

        m_views.text = "new A";
        m_engine.updateCurrentRecord();

        EXPECT_EQ(record("A")->textString(), "new A");
        // Mobile leaves the stored rich text as it was; desktop replaces it with the rich form of
        // the view's text.
        EXPECT_EQ(record("A")->textRTFD(), mobile ? "RTFD:stored A" : "RTFD:new A");
    }
}

TEST_F(CurrentRecordEngineTest, UnreadableRichText_ShowsThePlainTextAndKeepsTheStoredRichText)
{
    m_engine.openRecordAtIndex(0);
    record("B")->setTextRTFD("broken", RecordDataTesting::key());
    m_views.rtfdReadable = false;
    {
        // Collects the system log lines written while this scope is open.
        ScopedLogCapture log;
        m_engine.loadRecordAtIndex(1);
        // The failure is logged once, and the line names B.
        ASSERT_EQ(log.lines().size(), 1);
        EXPECT_TRUE(log.lines().first().contains("B"));
        EXPECT_TRUE(m_views.log.contains("show plain"));
        EXPECT_EQ(m_views.text, "B");

        // Visited again: still shown and kept, but logged only the first time.
        m_engine.loadRecordAtIndex(2);
        m_engine.loadRecordAtIndex(1);
        EXPECT_EQ(log.lines().size(), 1);
        m_engine.loadRecordAtIndex(2);
    }
    // Leaving B without editing keeps its unreadable rich text and its plain text as stored.
    EXPECT_EQ(record("B")->textRTFD(), "broken");
    EXPECT_EQ(record("B")->textString(), "B");

    // Once the user edits it, the text is the user's and is stored.
    m_engine.loadRecordAtIndex(1);
    m_views.text = "B, rewritten";
    // textDidChange marks the record as changed, so leaving it stores the view's text and builds
    // new rich text from it.
    m_engine.textDidChange();
    m_engine.loadRecordAtIndex(2);
    EXPECT_EQ(record("B")->textString(), "B, rewritten");
    EXPECT_EQ(record("B")->textRTFD(), "RTFD:B, rewritten");
}

TEST_F(CurrentRecordEngineTest, LoadRecordAtIndex_FallsBackToTheFirstSelectedRecord)
{
    struct Case {
        qint64 index;
        QString shown;
    };
    // Indexes 3 and 4 show D and E. Index 5 is one past the five selected, 7 is further out and -1
    // is before the first, so all three fall back to A.
    const Case cases[] = {{3, "D"}, {4, "E"}, {5, "A"}, {7, "A"}, {-1, "A"}};
    for (const Case& c : cases) {
        m_engine.openRecordAtIndex(2);
        m_engine.loadRecordAtIndex(c.index);
        EXPECT_EQ(current(), c.shown) << c.index;
    }

    m_engine.openRecordAtIndex(2);
    // B is no longer selected, so asking for it falls back to A, just as a null record does.
    m_engine.catalog()->omitIdentifier("B", true);
    m_engine.loadRecord(record("B"));
    EXPECT_EQ(current(), "A");
    m_engine.loadRecord(nullptr);
    EXPECT_EQ(current(), "A");
    // With B omitted, the selection is A, C, D, E, so index 1 is now C.
    m_engine.loadRecordAtIndex(1);
    EXPECT_EQ(current(), "C");
    m_engine.loadCurrentRecord();
    EXPECT_EQ(current(), "C");

    // An empty selection shows nothing new.
    for (const char* identifier : {"A", "C", "D", "E"})
        m_engine.catalog()->omitIdentifier(identifier, false);
    // After the rebuild nothing is selected. Loads at any index then keep C and call no view, so
    // the log stays empty.
    m_engine.catalog()->rebuildSelectedIdentifiers();
    m_views.log.clear();
    m_engine.loadRecordAtIndex(0);
    m_engine.loadRecordAtIndex(3);
    EXPECT_EQ(current(), "C");
    EXPECT_TRUE(m_views.log.isEmpty());
}

TEST_F(CurrentRecordEngineTest, LoadRecordAtIndex_AFirstRecordThatIsNotValidShowsNothing)
{
    m_engine.openRecordAtIndex(1);
    record("A")->setIdentifier("renamed"); // no longer the identifier the catalog holds
    // Index 3 is still D with A renamed, because only the fallback needs A.
    m_engine.loadRecordAtIndex(3);
    EXPECT_EQ(current(), "D");
    // Index 9 would fall back to A, but A's identifier no longer matches the catalog, so D stays
    // shown.
    m_engine.loadRecordAtIndex(9);
    EXPECT_EQ(current(), "D");
}

TEST_F(CurrentRecordEngineTest, History_VisitsBackForwardAndRemoval)
{
    // Opens A, then loads B and C, giving the history A, B, C at position 2.
    visit({"B", "C"});
    EXPECT_EQ(m_engine.viewedRecordList(), QStringList({"A", "B", "C"}));
    EXPECT_EQ(m_engine.currentRecordInList(), 2);
    EXPECT_FALSE(m_engine.canGoForwardOneRecord());

    // Going back moves the position but keeps the list, so forward becomes possible.
    m_engine.goBackOneRecord();
    EXPECT_EQ(current(), "B");
    EXPECT_EQ(m_engine.viewedRecordList(), QStringList({"A", "B", "C"}));
    EXPECT_TRUE(m_engine.canGoForwardOneRecord());

    // A new record loaded from position 1 drops everything after that position: C goes and D takes
    // its place.
    m_engine.loadRecordAtIndex(3); // D
    EXPECT_EQ(m_engine.viewedRecordList(), QStringList({"A", "B", "D"}));
    EXPECT_EQ(m_engine.currentRecordInList(), 2);
    // Loading the record already shown adds no second D.
    m_engine.loadRecordAtIndex(3);
    EXPECT_EQ(m_engine.viewedRecordList(), QStringList({"A", "B", "D"}));

    m_engine.goBackOneRecord();
    m_engine.goBackOneRecord();
    EXPECT_EQ(current(), "A");
    m_engine.goBackOneRecord(); // at the first position: nothing
    EXPECT_EQ(m_engine.currentRecordInList(), 0);
    m_engine.goForwardOneRecord();
    m_engine.goForwardOneRecord();
    m_engine.goForwardOneRecord(); // at the last position: nothing
    EXPECT_EQ(current(), "D");
    EXPECT_EQ(m_engine.currentRecordInList(), 2);

    // A, B, A, C at position 3, without A: the first A stays.
    visit({"B", "A", "C"});
    ASSERT_EQ(m_engine.viewedRecordList(), QStringList({"A", "B", "A", "C"}));
    // The A that is removed is the one at position 2, so the position shifts from 3 to 2 and stays
    // on C.
    m_engine.removeFromViewedRecordList(record("A"));
    EXPECT_EQ(m_engine.viewedRecordList(), QStringList({"A", "B", "C"}));
    EXPECT_EQ(m_engine.currentRecordInList(), 2);

    // Missing records and records without identifier are not entered.
    auto anonymous = std::make_shared<RecordData>();
    anonymous->setIdentifier("");
    m_engine.insertInViewedRecordList(nullptr);
    m_engine.insertInViewedRecordList(anonymous);
    // A null record is ignored here too, and the list is unchanged.
    m_engine.removeFromViewedRecordList(nullptr);
    EXPECT_EQ(m_engine.viewedRecordList(), QStringList({"A", "B", "C"}));
}

TEST_F(CurrentRecordEngineTest, History_BackCommitsTheTextFirst)
{
    visit({"B"});
    m_views.text = "B, edited";
    // B's text is stored before A is shown.
    m_engine.goBackOneRecord();
    EXPECT_EQ(record("B")->textString(), "B, edited");
    EXPECT_EQ(current(), "A");
}

TEST_F(CurrentRecordEngineTest, AutoSaveChanges_SavesOnlyWhenEveryConditionHolds)
{
    struct Case {
        bool autoSave, canSave, force, edited, dirty, clone, syncing;
        bool saves;
    };
    // Rows one to three each save through a single trigger: force, edited or dirty. Row four has
    // no trigger and does not save. Rows five to eight set every trigger, but autosave off, no
    // save allowed, a clone or syncing each blocks the save.
    const Case cases[] = {
        {true, true, true, false, false, false, false, true},
        {true, true, false, true, false, false, false, true},
        {true, true, false, false, true, false, false, true},
        {true, true, false, false, false, false, false, false},
        {false, true, true, true, true, false, false, false},
        {true, false, true, true, true, false, false, false},
        {true, true, true, true, true, true, false, false},
        {true, true, true, true, true, false, true, false},
    };
    int row = 0;
    for (const Case& c : cases) {
        m_views.settingsData->setAutoSaveChanges(c.autoSave);
        m_engine.setCanSaveChanges(c.canSave);
        m_views.setEdited(c.edited);
        // Clone is cleared before dirty is set, because a clone ignores
        // setCurrentRecordDirty(true), as the text-change test shows; the row's clone flag is
        // applied after.
        m_engine.setIsClone(false);
        m_engine.setCurrentRecordDirty(c.dirty);
        m_engine.setIsClone(c.clone);
        m_engine.setNowSyncing(c.syncing);
        m_views.saves = 0;
        m_engine.autoSaveChanges(c.force);
        EXPECT_EQ(m_views.saves, c.saves ? 1 : 0) << "row " << row++;
    }
}

TEST_F(CurrentRecordEngineTest, TextChanges_StampTheRecordAndFollowLockCloneAndSync)
{
    m_engine.openRecordAtIndex(0);
    EXPECT_TRUE(m_views.editable);
    // A change stamps Now as A's modified date, flags A for sync and marks both the record and the
    // document as changed.
    m_engine.textDidChange();
    EXPECT_EQ(record("A")->modifiedDate(), Now);
    EXPECT_TRUE(record("A")->needsSync());
    EXPECT_TRUE(m_engine.currentRecordDirty());
    EXPECT_TRUE(m_views.anyEdited());

    // A locked record is shown read-only, and the status bar is told with "locked 1".
    record("B")->setRecordLocked(true);
    m_engine.loadRecordAtIndex(1);
    EXPECT_FALSE(m_views.editable);
    EXPECT_TRUE(m_views.log.contains("locked 1"));
    // Locking alone does not make shouldChangeText false; syncing does, as the lines below check.
    EXPECT_TRUE(m_engine.shouldChangeText());

    m_engine.loadRecordAtIndex(0);
    EXPECT_TRUE(m_views.editable);
    // Syncing makes the view read-only, and setDatafileChanged during a sync leaves the document
    // unedited.
    m_engine.setNowSyncing(true);
    EXPECT_FALSE(m_views.editable);
    EXPECT_FALSE(m_engine.shouldChangeText());
    m_views.setEdited(false);
    m_engine.setDatafileChanged();
    EXPECT_FALSE(m_views.anyEdited());
    m_engine.setNowSyncing(false);
    EXPECT_TRUE(m_views.editable);

    m_engine.setCurrentRecordDirty(false);
    // As a clone, neither a text change nor setCurrentRecordDirty(true) makes the record dirty or
    // edits the document.
    m_engine.setIsClone(true);
    m_engine.textDidChange();
    m_engine.setCurrentRecordDirty(true);
    EXPECT_FALSE(m_engine.currentRecordDirty());
    EXPECT_FALSE(m_views.anyEdited());
}

TEST_F(CurrentRecordEngineTest, DeleteIfEmpty_LeavingAnEmptyRecordDeletesItAndShowsTheNextOne)
{
    // An empty F1, a null F2 and empty text together make B count as empty.
    record("B")->setFields(PlistDictionary{{"F1", ""}, {"F2", PlistValue()}}, RecordDataTesting::key());
    record("B")->setTextString("", RecordDataTesting::key());
    visit({"B"});
    m_views.text = "";
    QStringList stateAtNotifications;
    m_views.onWillDelete = [&](const QString& identifier) {
        // The window's own observer takes the identifier out of the catalog.
        stateAtNotifications.append(QString("record held %1").arg(bool(record(identifier))));
        // Taking the identifier out of the catalog here is what the window's observer does. That
        // is why the selection afterwards lacks B.
        m_engine.catalog()->deleteIdentifier(identifier);
    };
    m_views.onDidDelete = [&](const QString&) {
        stateAtNotifications.append("showing " + current());
    };
    m_views.log.clear();
    // Any hit field is cleared by the move; NoHit is expected afterwards.
    m_engine.setLastHitField(3);

    // Leaving empty B deletes it. At "will delete" the record still exists, and at "did delete" C
    // is already shown.
    m_engine.goToNextRecord();

    EXPECT_FALSE(record("B"));
    EXPECT_EQ(m_engine.catalog()->selectedIdentifiers(), QStringList({"A", "C", "D", "E"}));
    EXPECT_EQ(m_views.log.filter("delete"), QStringList({"will delete B", "did delete B"}));
    EXPECT_EQ(stateAtNotifications, QStringList({"record held 1", "showing C"}));
    EXPECT_EQ(current(), "C");
    // The deletion marks the document edited, and B also leaves the history, which becomes A, C.
    EXPECT_TRUE(m_views.anyEdited());
    EXPECT_EQ(m_engine.lastHitField(), CurrentRecordEngine::NoHit);
    EXPECT_EQ(m_engine.viewedRecordList(), QStringList({"A", "C"}));

    // A record that is not empty, or the only one selected, stays.
    makeRecords({"A", "B"});
    record("A")->setFields(PlistDictionary(), RecordDataTesting::key());
    record("A")->setTextString("", RecordDataTesting::key());
    // Only A stays selected. It is empty, but as the only one selected it must not be deleted.
    m_engine.catalog()->omitIdentifier("B", true);
    m_engine.setCurrentRecord(nullptr);
    m_engine.openRecordAtIndex(0);
    m_views.text = "";
    m_engine.deleteIfEmptyRecordAtIndex(0);
    EXPECT_TRUE(record("A"));
}

TEST_F(CurrentRecordEngineTest, DeleteIfEmpty_ShowsTheRecordMovedToWherePossibleElseByIndex)
{
    struct Case {
        QString empty;   // the record left, at its index among A..E
        QString movedTo; // the record shown before the deletion; empty: the deleted one
        QString shown;
    };
    const Case cases[] = {
        {"B", "E", "E"}, // the record the user went to, though another one takes B's index
        {"E", "A", "A"}, {"B", "", "C"}, // the record that moved into the index
        {"D", "", "A"},                  // the new last index: the first record
        {"E", "", "A"},                  // an index that no longer exists: the first record
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.empty + " to " + c.movedTo).toStdString());
        makeRecords({"A", "B", "C", "D", "E"});
        m_engine.setCurrentRecord(nullptr);
        record(c.empty)->setFields(PlistDictionary(), RecordDataTesting::key());
        record(c.empty)->setTextString("", RecordDataTesting::key());
        const qint64 index = m_engine.indexOfRecordWithIdentifier(c.empty);
        m_engine.openRecordAtIndex(index);
        m_views.text = "";
        // The user first moves to another record, and then the empty record is deleted at its old
        // index.
        if (!c.movedTo.isEmpty()) {
            m_engine.loadRecordAtIndex(m_engine.indexOfRecordWithIdentifier(c.movedTo));
            m_views.text = c.movedTo;
        }

        m_engine.deleteIfEmptyRecordAtIndex(index);

        EXPECT_FALSE(record(c.empty));
        // Four of the five records remain selected in every case.
        EXPECT_EQ(m_engine.catalog()->countSelected(), 4);
        EXPECT_EQ(current(), c.shown);
    }
}

TEST_F(CurrentRecordEngineTest, Navigation_MovesWrapsAndRemovesTheEmptyRecordLeft)
{
    enum Move { First, Last, Next, Previous, Number };
    struct Case {
        const char* name;
        QStringList selected; // of A..E; empty: all
        QStringList empty;    // records without content
        QString from;
        Move move;
        qint64 number = 0; // the index for Number
        QString shown;
        QStringList left; // the selected records afterwards
    };
    const QStringList all{"A", "B", "C", "D", "E"};
    // Number 9 and number -1 on five records both go to the last record, E. loadRecordAtIndex, by
    // contrast, falls back to the first.
    const Case cases[] = {
        {"one selected: first", {"C"}, {}, "C", First, 0, "C", {"C"}},
        {"one selected: last", {"C"}, {}, "C", Last, 0, "C", {"C"}},
        {"one selected: next", {"C"}, {}, "C", Next, 0, "C", {"C"}},
        {"one selected: previous", {"C"}, {}, "C", Previous, 0, "C", {"C"}},
        {"one selected: number", {"C"}, {}, "C", Number, 0, "C", {"C"}},
        {"one selected and empty stays", {"C"}, {"C"}, "C", Next, 0, "C", {"C"}},
        {"first", {}, {}, "C", First, 0, "A", all},
        {"first from the first", {}, {}, "A", First, 0, "A", all},
        {"last", {}, {}, "C", Last, 0, "E", all},
        {"next", {}, {}, "C", Next, 0, "D", all},
        {"next wraps", {}, {}, "E", Next, 0, "A", all},
        {"previous", {}, {}, "C", Previous, 0, "B", all},
        {"previous wraps", {}, {}, "A", Previous, 0, "E", all},
        {"next in a subset", {"B", "D"}, {}, "D", Next, 0, "B", {"B", "D"}},
        {"number", {}, {}, "B", Number, 3, "D", all},
        {"number of the current record", {}, {"B"}, "B", Number, 1, "B", all},
        {"number beyond the count: the last", {}, {}, "B", Number, 9, "E", all},
        {"number before the first: the last", {}, {}, "B", Number, -1, "E", all},
        {"next leaves an empty record", {}, {"B"}, "B", Next, 0, "C", {"A", "C", "D", "E"}},
        {"previous leaves one", {}, {"C"}, "C", Previous, 0, "B", {"A", "B", "D", "E"}},
        {"first leaves one", {}, {"C"}, "C", First, 0, "A", {"A", "B", "D", "E"}},
        {"last leaves one", {}, {"C"}, "C", Last, 0, "E", {"A", "B", "D", "E"}},
        {"number leaves one", {}, {"C"}, "C", Number, 0, "A", {"A", "B", "D", "E"}},
        {"the last of two selected leaves one", {"B", "D"}, {"D"}, "D", Next, 0, "B", {"B"}},
        {"an empty first is passed over", {}, {"A"}, "C", First, 0, "B", {"B", "C", "D", "E"}},
        {"an empty last is passed over", {}, {"E"}, "C", Last, 0, "D", {"A", "B", "C", "D"}},
        // The record left is offered once: the empty one after it is no record left.
        {"an invalid number leaves one", {}, {"B", "C"}, "B", Number, 9, "E", {"A", "C", "D", "E"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeRecords(all);
        // Cleared so the open below starts fresh in the new catalog.
        m_engine.setCurrentRecord(nullptr);
        for (const QString& identifier : c.empty) {
            record(identifier)->setFields(PlistDictionary(), RecordDataTesting::key());
            record(identifier)->setTextString("", RecordDataTesting::key());
        }
        // Omits every record outside the case's selection; an empty selection list leaves all five
        // selected.
        if (!c.selected.isEmpty()) {
            for (const QString& identifier : all)
                if (!c.selected.contains(identifier))
                    m_engine.catalog()->omitIdentifier(identifier, true);
        }
        m_engine.openRecordAtIndex(m_engine.indexOfRecordWithIdentifier(c.from));
        ASSERT_EQ(current(), c.from);
        // A hit field set before the move shows whether the move clears it.
        m_engine.setLastHitField(2);
        m_views.log.clear();

        switch (c.move) {
        case First: m_engine.goToFirstRecord(); break;
        case Last: m_engine.goToLastRecord(); break;
        case Next: m_engine.goToNextRecord(); break;
        case Previous: m_engine.goToPreviousRecord(); break;
        case Number: m_engine.goToRecordAtIndex(c.number); break;
        }

        EXPECT_EQ(current(), c.shown);
        EXPECT_EQ(m_engine.catalog()->selectedIdentifiers(), c.left);
        // Only an empty record left is deleted; omitted records stay in the datafile.
        for (const QString& identifier : all) {
            const bool omitted = !c.selected.isEmpty() && !c.selected.contains(identifier);
            // A record still exists if it was omitted or is still selected; only the empty record
            // left behind is gone.
            EXPECT_EQ(bool(record(identifier)), omitted || c.left.contains(identifier))
                << identifier.toStdString();
        }
        // A move ends in the find box, with no search hit to resume from.
        const bool moved = c.shown != c.from;
        EXPECT_EQ(m_views.log.contains("find box"), moved);
        EXPECT_EQ(m_engine.lastHitField(), moved ? CurrentRecordEngine::NoHit : 2);
    }
}

TEST_F(CurrentRecordEngineTest, Navigation_CommitsTheTextLeftAndRecordsTheHistory)
{
    visit({});
    m_views.text = "A, edited";
    // Going to the last record first stores A's text.
    m_engine.goToLastRecord();
    EXPECT_EQ(record("A")->textString(), "A, edited");
    m_engine.goToPreviousRecord();
    m_engine.goToRecordAtIndex(1);
    // From A the moves go to E, then D, then index 1, which is B; each move is added to the
    // history.
    EXPECT_EQ(m_engine.viewedRecordList(), QStringList({"A", "E", "D", "B"}));
}

TEST_F(CurrentRecordEngineTest, Fields_LookupsEmptyPositionsAndAddition)
{
    // Both counts come from the two fields in the settings.
    EXPECT_EQ(m_engine.currentRecordNumberOfFields(), 2);
    EXPECT_EQ(m_engine.fieldNames(), QStringList({"Name", "Amount"}));
    EXPECT_EQ(m_engine.fieldNameForIdentifier("F2"), "Amount");
    // An unknown identifier gives an empty name, not a failure.
    EXPECT_EQ(m_engine.fieldNameForIdentifier("nothing"), "");
    // Indexes 2 and -1 are outside the two fields and return nothing.
    EXPECT_FALSE(m_engine.fieldInformationAtIndex(2));
    EXPECT_FALSE(m_engine.fieldInformationAtIndex(-1));
    EXPECT_EQ(*m_engine.fieldInformationAtIndex(1)->value("Identifier").asString(), "F2");
    // F2 is empty in every selected record; F1 is not.
    EXPECT_EQ(m_engine.emptyFieldList(), QList<qint64>({1}));
    // C gets F2, so no field is empty in every selected record any more.
    record("C")->setFields(PlistDictionary{{"F1", "c"}, {"F2", "20"}}, RecordDataTesting::key());
    // isEmpty: Qt 6.4 compares an empty list with an unallocated one by memcmp on null.
    EXPECT_TRUE(m_engine.emptyFieldList().isEmpty());
    // With C omitted, F2 is empty in every selected record again: only selected records count.
    m_engine.catalog()->omitIdentifier("C", true);
    EXPECT_EQ(m_engine.emptyFieldList(), QList<qint64>({1}));
    // recordAtCatalogIndex counts omitted records, so index 2 is C; recordAtIndex counts only
    // selected records, so index 2 is D.
    EXPECT_EQ(m_engine.recordAtCatalogIndex(2), record("C"));
    EXPECT_EQ(m_engine.recordAtIndex(2), record("D"));

    // The new field goes first in the list.
    m_engine.addField("Phone");
    EXPECT_EQ(m_engine.fieldNames(), QStringList({"Phone", "Name", "Amount"}));
    const PlistDictionary added = *m_engine.fieldInformationAtIndex(0);
    EXPECT_EQ(added.value("Identifier").asString()->size(), 36);
    EXPECT_EQ(added.value("Width"), PlistValue(150.0));
    EXPECT_FALSE(added.contains("Show"));

    // Fresh settings with no fields. The fake hands them to the document at the next changes()
    // call, so the added field is the only one.
    m_views.settingsData = DatafileSettingsData::settings();
    m_engine.addField("First");
    EXPECT_EQ(m_engine.fieldNames(), QStringList({"First"}));
}
