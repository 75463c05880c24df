// The search over a fake editor window: the key lists, the tests of one record, the
// forward and reverse walks, the find box's keys and the mode button.
#include "EditorSearchController.h"
#include "RecordDataTesting.h"

#include "DatafileDocument.h"
#include "FeatureContext.h"
#include "FindBoxView.h"
#include "RecordKeySearch.h"
#include "ScriptedPresenter.h"
#include "UserDefaults.h"

#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <random>

#include <gtest/gtest.h>

// Lets googletest print a QString in a failed expectation as quoted text, converted through
// toStdString, instead of as raw bytes.
inline void PrintTo(const QString& string, std::ostream* stream)
{
    *stream << '"' << string.toStdString() << '"';
}

namespace {

// A window of records with the fields "Name" and "City" (City hidden from the List
// View when asked), each record given as its two values and its text. Its context has
// no current-record engine: the walk goes through the fake's own moves.
class FakeSearchWindow : public EditorSearchWindow, public FeatureWindow {
public:
    // One record's content: the value for field "N", the value for field "C", and the record's
    // freeform text.
    struct Values {
        QString name;
        QString city;
        QString text;
    };

    // Builds two field definitions, identifiers "N" and "C", with only City carrying a "Show"
    // flag. Each Values entry then becomes a RecordData holding those two fields and its text. The
    // records stay in this fake's own list and are served by index, while the document only
    // receives the settings.
    explicit FakeSearchWindow(const QList<Values>& records, bool cityShown = true)
    {
        // Name has no "Show" key. A field without one counts as shown (see the column test below),
        // so only City can be hidden.
        m_settings->setFields(PlistArray{
            PlistDictionary{{"Identifier", "N"}, {"Name", "Name"}},
            PlistDictionary{{"Identifier", "C"}, {"Name", "City"}, {"Show", cityShown}}});
        for (const Values& values : records) {
            auto record = std::make_shared<RecordData>();
            PlistDictionary fields;
            fields.insert("N", values.name);
            fields.insert("C", values.city);
            record->setFields(fields, RecordDataTesting::key());
            record->setTextString(values.text, RecordDataTesting::key());
            m_records.append(record);
        }
        m_document.setDatafileSettings(m_settings);
    }

    // FeatureWindow
    DatafileDocument* datafileDocument() const override { return &m_document; }
    // The find-box test sets this flag to check that Return does nothing while syncing.
    bool nowSyncing() const override { return syncing; }
    void selectAllRecords() override { log << "all"; }
    // Search never creates records or fields, so these members only return null, zero or empty.
    std::shared_ptr<RecordData> addNewRecord() override { return nullptr; }
    std::shared_ptr<RecordData> addRecordForModification() override { return nullptr; }
    qint64 stripDuplicateRecords(bool) override { return 0; }
    QString addNewFieldWithName(const QString&) override { return {}; }
    QString appendNewFieldWithName(const QString&) override { return {}; }
    void resetSplitView() override {}

    // EditorSearchWindow
    qint64 selectedRecordCount() const override { return m_records.size(); }
    std::shared_ptr<RecordData> recordAtIndex(qint64 index) const override
    {
        // An index outside the list yields null. currentRecord() is therefore null whenever
        // `current` lies outside the records.
        return index >= 0 && index < m_records.size() ? m_records.at(index) : nullptr;
    }
    std::shared_ptr<RecordData> currentRecord() const override { return recordAtIndex(current); }
    qint64 indexOfCurrentRecord() const override { return current; }
    // The controller reads this code at the start of each search and writes it back afterwards.
    // The tests use NoHit, FreeformHit, a field index, ReverseFieldMatch, and codes beyond the
    // field count.
    qint64 lastHitField() const override { return lastHit; }
    void setLastHitField(qint64 code) override { lastHit = code; }
    quint64 currentField() const override { return field; }
    bool tableTextSelected() const override { return cellSelected; }
    bool listViewShown() const override { return listView; }
    TextRange freeformSelection() const override { return selection; }
    // Setting `typed` is what makes the text area report pending typing. The controller then
    // commits it before searching the text.
    bool freeformCanUndo() const override { return !typed.isNull(); }
    // The typing stored, as the window's door would.
    void commitFreeformText() override
    {
        // Stores the pending typing as the record's text and logs "changed", so the log shows the
        // commit before any hit in that text.
        currentRecord()->setTextString(typed, RecordDataTesting::key());
        log << "changed";
    }
    void updateCurrentRecord() override { log << "commit"; }
    void setDatafileChanged() override { log << "changed"; }
    void autoSaveChanges(bool) override {}
    // Moving to a record clears the selection, so a search of that record's text starts at its
    // beginning. Each move shows up in the log as "load N".
    void loadRecordAtIndex(qint64 index) override
    {
        current = index;
        selection = {};
        log << QStringLiteral("load %1").arg(index);
    }
    // Only logged here. The reverse search calls it for the record it leaves when it moves to
    // another record.
    void deleteIfEmptyRecordAtIndex(qint64 index) override
    {
        log << QStringLiteral("delete if empty %1").arg(index);
    }
    void goToNextRecord() override { log << "next"; }
    void goToPreviousRecord() override { log << "previous"; }
    void freshenWindowContentSettings() override { log << "freshen"; }
    void selectRow(qint64 row) override { log << QStringLiteral("row %1").arg(row); }
    void selectRangeInField(qint64 column, qint64 row) override
    {
        log << QStringLiteral("cell %1,%2").arg(column).arg(row);
    }
    void setFieldFoundTextColor(const QColor& color) override
    {
        log << QStringLiteral("colour %1").arg(color.name());
    }
    void scrollToField(qint64, qint64) override {}
    // Keeps the last hit as the selection, which is where the next forward search in this text
    // resumes. The log line lists each range as position+length, for example "text 12+5 focused".
    void showFreeformHits(const QList<TextRange>& ranges, const QColor&, bool focus) override
    {
        selection = ranges.last();
        QStringList shown;
        for (const TextRange& range : ranges)
            shown << QStringLiteral("%1+%2").arg(range.position).arg(range.length);
        log << QStringLiteral("text %1%2").arg(shown.join(' '), focus ? " focused" : "");
    }
    void activateFreeformText() override { log << "text focused"; }
    // The reverse walk uses these two to place a selection at either end of the current record's
    // text.
    void highlightBeginningOfCurrentRecord() override { selection = {0, 1}; }
    void highlightEndOfCurrentRecord() override
    {
        const qsizetype length = currentRecord()->textString().size();
        selection = {length - 1, 1};
    }
    void tableViewHit() override { log << "edit cell"; }
    QPlainTextEdit* fieldEditor() const override { return nullptr; }

    // The context handed to each EditorSearchController, built over this window.
    FeatureContext context{*this};

    bool syncing = false;
    qint64 current = 0;
    // Starts with no hit, as a window does before its first search.
    qint64 lastHit = EditorSearchController::NoHit;
    quint64 field = 0;
    bool cellSelected = false;
    bool listView = false;
    TextRange selection;
    QString typed;
    QStringList log;

private:
    // Fresh settings shared with m_document, which is how window.context.settings() reaches the
    // same object the constructor filled.
    std::shared_ptr<DatafileSettingsData> m_settings = DatafileSettingsData::settings();
    // Mutable because datafileDocument() is const yet hands out a non-const pointer.
    mutable DatafileDocument m_document;
    QList<std::shared_ptr<RecordData>> m_records;
};

class EditorSearchControllerTest : public ::testing::Test {
protected:
    // Installs the scripted presenter, which counts beeps and records alerts, and a defaults store
    // in a temporary directory. Turning on the beep for a failed find lets the tests count misses
    // through beepCount().
    void SetUp() override
    {
        Presenter::setShared(&m_presenter);
        UserDefaults::setStandardUserDefaults(&m_defaults);
        m_defaults.setBool(true, "GeneralBeepWhenFindFails");
    }
    // Clears both globals so no later test reaches this fixture's members after they are
    // destroyed.
    void TearDown() override
    {
        UserDefaults::setStandardUserDefaults(nullptr);
        Presenter::setShared(nullptr);
    }

    // Searches forward for one key from where the window stands, as the find box does.
    static QString forward(EditorSearchController& search, FakeSearchWindow& window,
                           const QString& key)
    {
        // The log is cleared first, so the returned string holds only this search's steps, joined
        // by " | ".
        window.log.clear();
        // Case-insensitive, not whole-word, over every field.
        search.forwardSearchForString(key, false, false, true,
                                      EditorSearchController::AllFieldsScope, true, false, false);
        return window.log.join(" | ");
    }

    QTemporaryDir m_dir;
    ScriptedPresenter m_presenter;
    UserDefaults m_defaults{m_dir.filePath("defaults")};
};

TEST_F(EditorSearchControllerTest, TargetStringList_SplitsByEntryStyle)
{
    struct Case {
        qint64 style;
        QString text;
        QStringList keys;
    };
    // One double-quote character, spliced into the style-1 cases.
    const QString q = QStringLiteral("\"");
    // Style 0 splits at each "&&". A trailing separator adds no key, but a leading or doubled one
    // gives an empty key, and spaces are kept. Style 1 splits at runs of blanks, with a quote
    // opening a phrase that may run unclosed to the end. A lone quote or an empty pair gives one
    // empty key, and only blanks give no key at all.
    const Case cases[] = {
        {0, "a&&b", {"a", "b"}},
        {0, "a&&", {"a"}},
        {0, "&&a", {"", "a"}},
        {0, "a&&&&b", {"a", "", "b"}},
        {0, "a&&&", {"a", "&"}},
        {0, "", {}},
        {0, " a b ", {" a b "}},
        {1, "  a  b ", {"a", "b"}},
        {1, q + "a b" + q + " c", {"a b", "c"}},
        {1, q + "a b", {"a b"}},
        {1, "x " + q, {"x", ""}},
        {1, "ab" + q + "cd ef", {"ab" + q + "cd", "ef"}},
        {1, "ab" + q + "cd", {"ab", "cd"}},
        {1, q, {""}},
        {1, q + q, {""}},
        {1, "   ", {}},
    };
    // The message names the style and text of a failing case.
    for (const Case& c : cases)
        EXPECT_EQ(EditorSearchController::targetStringList(c.text, c.style), c.keys)
            << c.style << " '" << c.text.toStdString() << "'";
    // One key: the whole text in the "&&" style, the phrase without its quotes in the other.
    EXPECT_EQ(EditorSearchController::singleKeyString("a&&", {"a"}, 0), "a&&");
    EXPECT_EQ(EditorSearchController::singleKeyString(q + "new york" + q, {"new york"}, 1),
              "new york");
}

TEST_F(EditorSearchControllerTest, ColumnFromFieldIndex_CountsShownFieldsBefore)
{
    // The four fields are: hidden, no "Show" key, shown explicitly, and no "Show" key.
    const PlistArray fields{PlistDictionary{{"Show", false}}, PlistDictionary{},
                            PlistDictionary{{"Show", true}}, PlistDictionary{}};
    EXPECT_EQ(EditorSearchController::columnFromFieldIndex(fields, 0), 0);
    EXPECT_EQ(EditorSearchController::columnFromFieldIndex(fields, 1), 0);
    // For index 3, fields 1 and 2 are shown before it and field 0 is not, so its column is 2. For
    // index 1, nothing shown precedes it, so its column is 0.
    EXPECT_EQ(EditorSearchController::columnFromFieldIndex(fields, 3), 2);
}

TEST_F(EditorSearchControllerTest, RecordKeySearch_FindsTheRecordTheForwardSearchFinds)
{
    // Records searched on several threads without a window (as Multi-File Find reads a
    // datafile) against the window's own forward search from the first record.
    const QStringList words{"wren", "Wren", "WREN", "wrens", "awren", "wren-tit", "straße",
                            "Straße", "café", "cafe", "", "bird"};
    // A fixed seed gives the same 5000 records on every run.
    std::mt19937 random(66);
    // Joins zero to two random words with a space. Zero words give an empty string.
    const auto pick = [&] {
        QStringList chosen;
        for (int count = int(random() % 3); count > 0; --count)
            chosen << words[int(random() % words.size())];
        return chosen.join(' ');
    };
    QList<FakeSearchWindow::Values> values;
    for (int index = 0; index < 5000; ++index) {
        // Most records hold none of the keys, so that hits lie far apart.
        const bool plain = random() % 50 != 0;
        values.append({plain ? "bird" : pick(), plain ? "" : pick(), plain ? "a bird" : pick()});
    }
    FakeSearchWindow window(values);
    EditorSearchController search(window.context, window);
    // A second document over the same field definitions and the same record objects, searched with
    // no window at all.
    DatafileDocument document;
    document.datafileSettings()->setFields(window.datafileDocument()->datafileSettings()->fields());
    for (qint64 index = 0; index < window.selectedRecordCount(); ++index) {
        const std::shared_ptr<RecordData> record = window.recordAtIndex(index);
        document.datafileRecords()->setRecord(record, record->identifier());
        document.datafileCatalog()->insertIdentifierAtEnd(record->identifier());
    }
    // Selecting all records lets firstSelectedRecordHolding consider every one of them.
    document.datafileCatalog()->selectAll();
    const QStringList identifiers = RecordKeySearch::fieldIdentifiers(
        document.datafileSettings()->fields(), EditorSearchController::MaxHitField);

    // The keys cover case differences, a hyphen at a word's end, non-ASCII letters, a word inside
    // another ("tit" in "wren-tit"), and one key that no record holds.
    for (const QString& key : QStringList{"wren", "WREN", "wren-", "straße", "CAFÉ", "tit", "zebra"}) {
        for (const bool caseSensitive : {false, true}) {
            for (const bool wholeWord : {false, true}) {
                // Each search starts at record 0 with no hit. By the wrap test below, a miss from
                // there does not wrap, so both searches scan the records once in the same order.
                window.current = 0;
                window.lastHit = EditorSearchController::NoHit;
                const bool found = search.forwardSearchForString(
                    key, caseSensitive, wholeWord, false, EditorSearchController::AllFieldsScope,
                    false, false, true);
                const RecordKeySearch keySearch(
                    identifiers, key, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive,
                    wholeWord);
                // Both must name the same first record, or the window search must report no find
                // and the record search return -1.
                EXPECT_EQ(keySearch.firstSelectedRecordHolding(*document.datafileCatalog()),
                          found ? window.current : -1)
                    << key.toStdString() << " " << caseSensitive << wholeWord;
            }
        }
    }
}

TEST_F(EditorSearchControllerTest, ForwardSingleKey_WalksFieldsThenTextThenNextRecord)
{
    FakeSearchWindow window({{"Smith Smith", "Smithfield", "a Smith and Smith"},
                             {"Jones", "Boston", ""},
                             {"Smithers", "", ""}});
    EditorSearchController search(window.context, window);
    // Two occurrences in one field: only the first, the cell opened and coloured.
    EXPECT_EQ(forward(search, window, "smith"), "cell 0,0 | colour #ff0000");
    EXPECT_EQ(window.lastHit, 0);
    // Next comes the City field, where "Smithfield" matches because the search is not whole-word.
    EXPECT_EQ(forward(search, window, "smith"), "cell 1,0 | colour #ff0000");
    // Then the text area from its start, then after the hit there.
    EXPECT_EQ(forward(search, window, "smith"), "text 2+5 focused");
    EXPECT_EQ(window.lastHit, EditorSearchController::FreeformHit);
    EXPECT_EQ(forward(search, window, "smith"), "text 12+5 focused");
    // Record 1 holds no "smith" and is passed over without a load. Record 2's Name "Smithers" is
    // the next hit.
    EXPECT_EQ(forward(search, window, "smith"), "load 2 | cell 0,2 | colour #ff0000");
    EXPECT_TRUE(search.foundInForwardSearch());
}

TEST_F(EditorSearchControllerTest, ForwardSingleKey_WrapsOnceUnlessStartedAtTheVeryBeginning)
{
    FakeSearchWindow window({{"Ann", "", ""}, {"Bob", "", ""}, {"Cy", "", ""}});
    EditorSearchController search(window.context, window);
    // From record 0 at field 0 there is nothing before to wrap to: a miss, with a beep.
    EXPECT_EQ(forward(search, window, "Zed"), "");
    EXPECT_EQ(m_presenter.beepCount(), 1);
    EXPECT_EQ(window.lastHit, EditorSearchController::NoHit);
    EXPECT_EQ(window.current, 0);

    window.current = 2;
    // From the last record the walk wraps past the end and finds "Bob" in record 1.
    EXPECT_EQ(forward(search, window, "Bob"), "load 1 | cell 0,1 | colour #ff0000");
    // One wrap, stopping at the record it started in (examined whole).
    window.current = 1;
    window.lastHit = 0;
    // With field 0 of record 1 already hit, the walk goes around all records and back into record
    // 1, which it examines from the start. It finds field 0 again, and no load is logged because
    // record 1 is already current.
    EXPECT_EQ(forward(search, window, "Bob"), "cell 0,1 | colour #ff0000");

    window.log.clear();
    window.current = 1;
    window.lastHit = EditorSearchController::NoHit;
    // The seventh argument confines the search to the current record. "Ann" is only in record 0,
    // so the search fails.
    EXPECT_FALSE(search.forwardSearchForString("Ann", false, false, true,
                                               EditorSearchController::AllFieldsScope, true,
                                               true, false));
    EXPECT_EQ(window.current, 1); // limited to the current record: no wrap
}

TEST_F(EditorSearchControllerTest, ForwardSingleKey_NeverIndexesAMissingField)
{
    FakeSearchWindow window({{"x", "key", "key"}, {"key", "", ""}});
    EditorSearchController search(window.context, window);
    // A several-key reverse marker counts as no hit: the fields from the first.
    window.lastHit = EditorSearchController::ReverseFieldMatch;
    EXPECT_EQ(forward(search, window, "key"), "cell 1,0 | colour #ff0000");
    // After a several-key forward match nothing more in the fields, but the text.
    window.lastHit = 3;
    EXPECT_EQ(forward(search, window, "key"), "text 0+3 focused");
    window.lastHit = EditorSearchController::MaxHitField + 5;
    EXPECT_EQ(forward(search, window, "key"), "text 0+3 focused");
}

TEST_F(EditorSearchControllerTest, ForwardSingleKey_FieldScopeNotHitTwice)
{
    FakeSearchWindow window({{"key", "", ""}});
    EditorSearchController search(window.context, window);
    // The search is scoped to field 0 alone, with that field's cell already selected and already
    // hit.
    window.lastHit = 0;
    window.cellSelected = true;
    window.log.clear();
    // The one hit in scope has been taken, so the search fails and resets lastHit to NoHit.
    EXPECT_FALSE(search.forwardSearchForString("key", false, false, true, 0, false, true, false));
    EXPECT_EQ(window.lastHit, EditorSearchController::NoHit);
    // With lastHit reset by the miss, the same field is found again. "key" is a whole word there,
    // so the whole-word flag does not prevent it.
    EXPECT_TRUE(search.forwardSearchForString("key", false, true, true, 0, false, true, false));
}

TEST_F(EditorSearchControllerTest, ForwardSingleKey_WholeWordAndCase)
{
    FakeSearchWindow window({{"concatenate", "cat9", "the cat."}, {"cat", "", ""}});
    EditorSearchController search(window.context, window);
    window.log.clear();
    // Whole-word "cat" skips "concatenate" and "cat9", where the digit continues the word. It
    // stops in the text "the cat." at 4+3, still in record 0.
    EXPECT_TRUE(search.forwardSearchForString("cat", false, true, true,
                                              EditorSearchController::AllFieldsScope, true, false,
                                              false));
    EXPECT_EQ(window.log.join(" | "), "text 4+3 focused");
    window.log.clear();
    window.current = 0;
    window.lastHit = EditorSearchController::NoHit;
    // A case-sensitive "CONCAT" matches nothing, since every value here is lower case.
    EXPECT_FALSE(search.forwardSearchForString("CONCAT", true, false, true,
                                               EditorSearchController::AllFieldsScope, true, false,
                                               false));
}

TEST_F(EditorSearchControllerTest, ForwardSingleKey_HiddenListFieldSelectsTheRow)
{
    // City is hidden from the List View, and the List View is the one shown.
    FakeSearchWindow window({{"Ann", "Boston", ""}, {"Bob", "Boston", ""}}, false);
    EditorSearchController search(window.context, window);
    window.listView = true;
    // A hit in a hidden field cannot open a cell, so the record's row is selected instead. lastHit
    // is still the field's index.
    EXPECT_EQ(forward(search, window, "Boston"), "row 0");
    EXPECT_EQ(window.lastHit, 1);
    // A shown field in the List View: its column counts the shown fields before it.
    EXPECT_EQ(forward(search, window, "Bob"), "load 1 | cell 0,1 | colour #ff0000");
}

// Pending typing ("new words") must be stored first and then searched, rather than the stale "old"
// text.
TEST_F(EditorSearchControllerTest, ForwardSingleKey_SearchesUncommittedTyping)
{
    FakeSearchWindow window({{"", "", "old"}});
    EditorSearchController search(window.context, window);
    window.typed = "new words";
    // "words" starts at 4 in "new words".
    EXPECT_EQ(forward(search, window, "words"), "changed | text 4+5 focused");
    EXPECT_EQ(window.currentRecord()->textString(), "new words");
}

TEST_F(EditorSearchControllerTest, ReverseSingleKey_FromTheEndAndAroundOnce)
{
    FakeSearchWindow window({{"key", "", "key key"}, {"", "", ""}, {"", "key", ""}});
    EditorSearchController search(window.context, window);
    const auto reverse = [&] {
        window.log.clear();
        search.reverseSearchForString("key", false, false, true,
                                      EditorSearchController::AllFieldsScope);
        return window.log.join(" | ");
    };
    // A caret in the text area: the whole text, its last occurrence first.
    window.selection = {2, 0};
    // A caret at 2 in "key key" does not restrict the reverse search, which takes the last
    // occurrence, 4+3, first.
    EXPECT_EQ(reverse(), "text 4+3 focused");
    EXPECT_EQ(reverse(), "text 0+3 focused");
    // After both text hits the reverse walk moves to the fields, from the last one back, and hits
    // field 0.
    EXPECT_EQ(reverse(), "cell 0,0 | colour #ff0000");
    // Field 0 hit: nothing before it; around to the last record, the empty one left.
    window.log.clear();
    // Nothing precedes field 0 in record 0, so the walk wraps to record 2, logs the leave-if-empty
    // check for record 0, and hits City. Record 1 is empty and never loaded.
    EXPECT_EQ(reverse(), "load 2 | delete if empty 0 | cell 1,2 | colour #ff0000");
    // Any code but the text area's and a field's starts from the end.
    window.current = 0;
    window.selection = {};
    // Negative codes, a code past the fields, and a far larger code all make the reverse search
    // start from the end of the text.
    for (const qint64 code : {qint64(-3), qint64(3), qint64(9999)}) {
        window.lastHit = code;
        window.selection = {};
        EXPECT_EQ(reverse(), "text 4+3 focused") << code;
    }
}

TEST_F(EditorSearchControllerTest, SeveralKeys_ForwardMovesOnAndReverseBack)
{
    FakeSearchWindow window({{"Smith", "Boston", ""},
                             {"Smith", "Denver", ""},
                             {"Jones", "Boston", "Smith"},
                             {"Smith", "Boston", ""}});
    EditorSearchController search(window.context, window);
    // Every key must be in one record for that record to match.
    const QStringList keys{"Smith", "Boston"};
    const auto forwardKeys = [&] {
        window.log.clear();
        search.forwardSearchForArrayOfStrings(keys, false, false, false,
                                              EditorSearchController::AllFieldsScope, true, false);
        return window.log.join(" | ");
    };
    // Record 0 holds both keys in its fields. The last key's cell, City, is opened, and lastHit
    // becomes 3, a code past the two fields.
    EXPECT_EQ(forwardKeys(), "cell 1,0 | colour #ff0000");
    EXPECT_EQ(window.lastHit, 3);
    // Record 1 lacks "Boston". Record 2 holds "Boston" in City and "Smith" only in its text, so
    // both places are shown.
    EXPECT_EQ(forwardKeys(), "load 2 | text 0+5 | cell 1,2 | colour #ff0000");
    EXPECT_EQ(forwardKeys(), "load 3 | cell 1,3 | colour #ff0000");

    window.log.clear();
    EXPECT_TRUE(search.reverseSearchForArrayOfStrings(keys, false, false, true,
                                                      EditorSearchController::AllFieldsScope));
    // A forward match before it: it starts one record earlier.
    EXPECT_EQ(window.log.join(" | "), "load 2 | delete if empty 3 | text 0+5 | cell 1,2 | colour #ff0000");
    EXPECT_EQ(window.lastHit, EditorSearchController::ReverseFieldMatch);

    window.log.clear();
    // A list containing an empty key finds nothing and beeps once. This is the first beep in the
    // test.
    EXPECT_FALSE(search.forwardSearchForArrayOfStrings({"Smith", ""}, false, false, false,
                                                       EditorSearchController::AllFieldsScope,
                                                       true, false));
    EXPECT_EQ(m_presenter.beepCount(), 1);
}

TEST_F(EditorSearchControllerTest, FindBoxKeys_ReturnSearchesTabEditsAndNothingIsInserted)
{
    FakeSearchWindow window({{"Ann", "", "Ann"}, {"Bob", "", "Ann"}});
    EditorSearchController search(window.context, window);
    // An empty box: plain Return goes to the next record, Shift+Return to the previous one, and
    // Tab edits a table cell. The box stays empty, so none of these keys types into it.
    FindBoxView* box = search.searchField();
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClick(box, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(box, Qt::Key_Tab);
    EXPECT_EQ(window.log, QStringList({"next", "previous", "edit cell"}));
    EXPECT_EQ(box->string(), "");

    QTest::keyClicks(box, "Ann");
    window.log.clear();
    // The keypad's Enter, reported with KeypadModifier, searches like Return and finds "Ann" in
    // field 0 of record 0.
    QTest::keyClick(box, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(window.log, QStringList({"cell 0,0", "colour #ff0000"}));
    // Alt with forward passes over the rest of the record.
    window.log.clear();
    window.current = 0;
    window.lastHit = EditorSearchController::NoHit;
    QTest::keyClick(box, Qt::Key_Return, Qt::AltModifier);
    // Alt moves past record 0's text without searching it, although that text also holds "Ann".
    // The search lands in record 1's text.
    EXPECT_EQ(window.log, QStringList({"text focused", "load 1", "text 0+3 focused"}));
    EXPECT_EQ(box->string(), "Ann");

    window.syncing = true;
    window.log.clear();
    QTest::keyClick(box, Qt::Key_Return);
    // While syncing, Return neither searches nor moves.
    EXPECT_TRUE(window.log.isEmpty());
}

TEST_F(EditorSearchControllerTest, FindBox_ControlKeepsTheFocusAtTheHitCtrlDoesNot)
{
    FakeSearchWindow window({{"", "", "Ann"}});
    EditorSearchController search(window.context, window);
    search.searchField()->setPlainText("Ann");
    // With MetaModifier the text hit is shown with focus, as the "focused" suffix shows.
    search.forwardSearch(Qt::MetaModifier);
    EXPECT_EQ(window.log.last(), "text 0+3 focused");
    EXPECT_FALSE(search.simulatedControlKeyDown());
    search.setSimulatedControlKeyDown(true);
    search.forwardSearch(Qt::ControlModifier);
    // The simulated key is cleared by the search it took part in.
    EXPECT_FALSE(search.simulatedControlKeyDown()); // one search only
}

TEST_F(EditorSearchControllerTest, ModeButton_SwitchesModeStyleOrCase)
{
    struct Case {
        qint64 style;
        bool caseSensitive;
        qint64 mode;
        Qt::KeyboardModifiers modifiers;
        qint64 newStyle;
        bool newCase;
        qint64 newMode;
        QString image;
        QString forwardImage;
    };
    // A plain click toggles the display mode between 0 and 1, and with it the forward button's
    // image. Alt toggles the entry style and Meta toggles case sensitivity, each leaving the mode
    // alone. The toggle button's image follows both style and case.
    const Case cases[] = {
        {0, false, 0, Qt::NoModifier, 0, false, 1, "TB_C_findButtonAmper", "TB_C_selectButton"},
        {0, false, 1, Qt::NoModifier, 0, false, 0, "TB_C_findButtonAmper", "TB_C_findFwd"},
        {0, false, 0, Qt::AltModifier, 1, false, 0, "TB_C_findButtonQuotes", "TB_C_findFwd"},
        {1, true, 0, Qt::AltModifier, 0, true, 0, "TB_C_findButtonAmperCase", "TB_C_findFwd"},
        {1, false, 0, Qt::MetaModifier, 1, true, 0, "TB_C_findButtonQuotesCase", "TB_C_findFwd"},
        {0, true, 0, Qt::MetaModifier, 0, false, 0, "TB_C_findButtonAmper", "TB_C_findFwd"},
        // Ctrl is Command, not Control: a plain click.
        {0, false, 0, Qt::ControlModifier, 0, false, 1, "TB_C_findButtonAmper", "TB_C_selectButton"},
    };
    for (const Case& c : cases) {
        // Each row gets a fresh window and controller, so no state carries from one row to the
        // next.
        FakeSearchWindow window({{"", "", ""}});
        const std::shared_ptr<DatafileSettingsData> settings = window.context.settings();
        settings->setFindEntryMode(c.style);
        settings->setCaseSensitiveSearches(c.caseSensitive);
        settings->setFindDisplayState(c.mode);
        EditorSearchController search(window.context, window);
        search.prepare();
        // Cleared after prepare(), so the final expectation sees only the change made by
        // toggleFindButton.
        settings->setDatafileSettingsDidChange(false);
        search.toggleFindButton(c.modifiers);
        EXPECT_EQ(settings->findEntryMode(), c.newStyle);
        EXPECT_EQ(settings->caseSensitiveSearches(), c.newCase);
        EXPECT_EQ(settings->findDisplayState(), c.newMode);
        EXPECT_EQ(search.findToggleButton()->property("imageName").toString(), c.image);
        EXPECT_EQ(search.forwardSearchButton()->property("imageName").toString(), c.forwardImage);
        EXPECT_TRUE(settings->datafileSettingsDidChange());
    }
}

TEST_F(EditorSearchControllerTest, ModeButton_SelectModeLooksAndLock)
{
    FakeSearchWindow window({{"", "", ""}});
    EditorSearchController search(window.context, window);
    search.prepare();
    EXPECT_EQ(search.findToggleButton()->toolTip(),
              "Click to toggle between Find and Select.\nAlt+click to toggle between Classic "
              "Norva-style and Internet-style searching.\nMeta+click to toggle Case-sensitive "
              "searching.");
    EXPECT_EQ(search.forwardSearchButton()->toolTip(),
              "Perform forward search for text in Find Box.\nCtrl+G");
    // Switching to Select mode changes both buttons' images and tool tips. The reverse button
    // becomes the select-all action.
    search.toggleFindButton(Qt::NoModifier);
    EXPECT_EQ(search.forwardSearchButton()->property("pressedImageName").toString(),
              "TB_C_selectButtonDark");
    EXPECT_EQ(search.reverseSearchButton()->property("imageName").toString(),
              "TB_C_selectAllButton");
    EXPECT_EQ(search.reverseSearchButton()->toolTip(), "Select ALL records.\nCtrl+Shift+G");
    EXPECT_EQ(search.forwardSearchButton()->toolTip(),
              "Select records that contain text in Find Box.\nCtrl+G");

    // In Select mode an empty box steps; with text and no catalog to ask, a miss beeps.
    search.forwardSearch(Qt::NoModifier);
    EXPECT_EQ(window.log, QStringList({"next"}));

    m_defaults.setBool(true, "MagnifyingGlassDisabled");
    // With the disabling default set and the lock applied, the toggle is refused with a beep. The
    // mode stays at 1 from the earlier click, and the tool tip points to the menu item instead.
    search.setSearchOptionLock();
    search.toggleFindButton(Qt::NoModifier);
    EXPECT_EQ(window.context.settings()->findDisplayState(), 1);
    EXPECT_EQ(m_presenter.beepCount(), 1);
    EXPECT_EQ(search.findToggleButton()->toolTip(),
              "This button is disabled. See the last item in the Find sub-menu under the Edit "
              "menu.");
}

} // namespace

TEST_F(EditorSearchControllerTest, ForwardSearch_OverManyRecordsFindsTheFirstAfterAndThenWraps)
{
    // Enough records for the walk to read them on several threads.
    QList<FakeSearchWindow::Values> records(5000, {"x", "y", "z"});
    records[700] = {"x", "needle", "z"};
    records[1500] = {"x", "y", "a needle"};
    records[4000] = {"needle", "y", "z"};
    FakeSearchWindow window(records);
    EditorSearchController search(window.context, window);
    window.current = 1000;
    // Starting at record 1000, the first hit is in record 1500's text "a needle", at position 2
    // with length 6.
    EXPECT_EQ(forward(search, window, "needle"), "load 1500 | text 2+6 focused");
    EXPECT_EQ(forward(search, window, "needle"), "load 4000 | cell 0,4000 | colour #ff0000");
    // After record 4000 the walk wraps to the start and reaches record 700.
    EXPECT_EQ(forward(search, window, "needle"), "load 700 | cell 1,700 | colour #ff0000");
    window.log.clear();
    EXPECT_TRUE(search.forwardSearchForArrayOfStrings({"x", "needle"}, false, false, false,
                                                      EditorSearchController::AllFieldsScope,
                                                      true, false));
    // From record 700 the several-key search lands on record 1500, the next record after it
    // holding both "x" and "needle". Record 4000 has no "x".
    EXPECT_EQ(window.current, 1500);
}

TEST_F(EditorSearchControllerTest, AdjustFindBox_FontAtMost36PointsAndOneLineHigh)
{
    FakeSearchWindow window({{"", "", ""}});
    window.context.settings()->setFindBoxFontSize(48);
    EditorSearchController search(window.context, window);
    search.prepare();
    // The stored 48 is capped at 36 points when prepare() applies it.
    EXPECT_EQ(search.searchField()->font().pointSizeF(), 36.0);
    const int oneLine = search.searchField()->height();
    window.context.settings()->setFindBoxFontSize(12);
    search.adjustFindBox();
    EXPECT_EQ(search.searchField()->font().pointSizeF(), 12.0);
    // At 12 points the box is laid out again, and being one line high it ends up shorter than it
    // was at 36.
    EXPECT_LT(search.searchField()->height(), oneLine);
}
