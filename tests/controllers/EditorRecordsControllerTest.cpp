// The editor window's Records commands over real windows: adding, order, locks, the
// go-to and move sheets, and the record information palette.
#include "EditorRecordsController.h"
#include "RecordDataTesting.h"

#include "EditorTableController.h"
#include "EditorTestBase.h"
#include "Pasteboard.h"
#include "RichText.h"
#include "FileURL.h"
#include "FreeformTextView.h"
#include "GotoRecordSheetController.h"
#include "MoveRecordSheetController.h"
#include "NotificationCenter.h"
#include "RecordInfoPaletteController.h"
#include "SortCriteriaData.h"
#include "VKSortTermsData.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>

#include <algorithm>
#include <limits>
#include <random>
#include <new>
#include <stdexcept>

// Failures name the strings, not their bytes.
static void PrintTo(const QString& string, std::ostream* stream)
{
    *stream << '"' << string.toStdString() << '"';
}

namespace {

// Identifier of the first field, which openNumbered fills with each record's number; the duplicate
// and automatic-content tests also key records by it.
const QString NameField = QStringLiteral("N");

// Each test opens its datafiles through EditorTestBase. Every DidAddRecordNotification is
// collected in m_added, so a test can count the adds and read each one's AfterIdentifier and
// NewIdentifier.
class EditorRecordsControllerTest : public EditorTestBase {
protected:
    void SetUp() override
    {
        EditorTestBase::SetUp();
        // The observer is stored in m_addedObserver so that it stays registered for the whole
        // test. An empty m_added after a command means no record was added.
        m_addedObserver = NotificationCenter::defaultCenter().addObserver(
            "DidAddRecordNotification", nullptr,
            [this](const Notification& note) { m_added.append(note.userInfo); });
    }

    // Records named "1" to count in the field "Name" of two (none when withFields is false), each
    // with its name as its text.
    EditorWindowController* openNumbered(int count, const QString& mode = "Basic",
                                         bool withFields = true)
    {
        // The document is filled completely before show(), so the window opens on the final
        // fields, mode and records.
        auto document = std::make_unique<DatafileDocument>();
        // Two fields in this order: Name ("N") then Note ("T"). The copy-with-field-names test
        // expects exactly "Name:\t2\nNote:\t\n\n" from that order.
        if (withFields)
            document->datafileSettings()->setFields(PlistArray{
                PlistDictionary{{DatafileSettingsData::FieldIdentifierKey, NameField},
                                {DatafileSettingsData::FieldNameKey, "Name"}},
                PlistDictionary{{DatafileSettingsData::FieldIdentifierKey, "T"},
                                {DatafileSettingsData::FieldNameKey, "Note"}}});
        // The mode decides which table view the focus test inspects: "Basic" or "List".
        document->datafileSettings()->setMode(mode);
        // Records are numbered 1 to count. With a count of 0 the datafile has no records and no
        // current record.
        for (int i = 1; i <= count; ++i) {
            auto record = std::make_shared<RecordData>();
            // Without fields the Name value is not written, but the text is still set, so nameOf
            // can still name the record by its number.
            if (withFields)
                record->setFields(PlistDictionary{{NameField, QString::number(i)}}, RecordDataTesting::key());
            record->setTextString(QString::number(i), RecordDataTesting::key());
            // Storing the record and then appending it to the catalog keeps the catalog order 1,
            // 2, …, count, matching m_identifiers.
            document->datafileRecords()->setRecord(record, record->identifier());
            document->datafileCatalog()->insertIdentifierAtEnd(record->identifier());
            // m_identifiers is appended to, never reset here. A test that opens a second window
            // clears it first, so showNumber(editor, n) addresses that window's n-th record.
            m_identifiers.append(record->identifier());
        }
        // Rebuilding the selection after the inserts is what makes every record selected before
        // the window shows.
        document->datafileCatalog()->rebuildSelectedIdentifiers();
        // m_document always points at the most recently shown document.
        m_document = show(std::move(document));
        return editorOf(m_document);
    }

    // The records of the catalog in order, by name; "new" for one without.
    QStringList order(EditorWindowController* editor, bool selectedOnly = false) const
    {
        // The selection is read first. It is discarded unless selectedOnly is set, in which case
        // the full sorted array, including omitted records, is used instead.
        const std::shared_ptr<SubsetSortedData>& catalog = editor->engine().catalog();
        QStringList identifiers = catalog->selectedIdentifiers();
        // Example: 5 records with 3 and 4 omitted give order() = five names but order(editor,
        // true) = {"1","2","5"}.
        if (!selectedOnly) {
            identifiers.clear();
            for (const PlistValue& entry : catalog->sortedArray())
                identifiers.append(SortedData::identifierOfEntry(entry));
        }
        QStringList names;
        for (const QString& identifier : identifiers)
            names.append(nameOf(editor, identifier));
        return names;
    }

    // The record's text is its name, because openNumbered sets the text to the number.
    QString nameOf(EditorWindowController* editor, const QString& identifier) const
    {
        const std::shared_ptr<RecordData> record = editor->engine().recordForIdentifier(identifier);
        const QString text = record ? record->textString() : QString();
        // Empty text and a missing record both read "new". A record emptied by emptyCurrentRecord
        // also reads "new", like a freshly added one.
        return text.isEmpty() ? QStringLiteral("new") : text;
    }

    // Returns an empty string when the engine has no current record, so the comparison fails
    // plainly instead of crashing.
    QString current(EditorWindowController* editor) const
    {
        const std::shared_ptr<RecordData>& record = editor->engine().currentRecord();
        return record ? nameOf(editor, record->identifier()) : QString();
    }

    // number is 1-based in creation order. It is mapped to the record's present index in the
    // engine, so it still finds the record after a reorder such as makeThisTheFirstRecord.
    void showNumber(EditorWindowController* editor, int number)
    {
        editor->engine().loadRecordAtIndex(
            editor->engine().indexOfRecordWithIdentifier(m_identifiers.at(number - 1)));
    }

    // Clears the fields, empties the view's text, then calls updateCurrentRecord so the engine
    // takes up the emptied record. The view must be emptied before the update, or the old text
    // would be kept.
    static void emptyCurrentRecord(EditorWindowController* editor)
    {
        editor->engine().currentRecord()->setFields(PlistDictionary(), RecordDataTesting::key());
        typeText(editor, QString());
        editor->engine().updateCurrentRecord();
    }

    // The whole text replaced as the user would.
    static void typeText(EditorWindowController* editor, const QString& text)
    {
        // The edit goes through the view's QTextDocument, as typing would, not through the
        // record's setters. The record only learns of it when the engine commits the view.
        QTextCursor cursor(editor->freeformTextView()->document());
        cursor.select(QTextCursor::Document);
        cursor.insertText(text);
    }

    // The record info palette follows the active window, so tests make a window active and wait
    // for it. The EXPECT fails the test if activation never arrives.
    static void activate(QWidget* window)
    {
        window->show();
        window->activateWindow();
        QApplication::setActiveWindow(window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    }

    // Latest document shown by openNumbered; tests use it for edited state and direct record
    // access.
    DatafileDocument* m_document = nullptr;
    // Identifiers in creation order, index 0 being record "1".
    QStringList m_identifiers;
    // userInfo maps of every add notification since SetUp, or since a test cleared it.
    QList<QVariantMap> m_added;
    // Holds the DidAddRecordNotification observation made in SetUp.
    NotificationObserver m_addedObserver;
};

} // namespace

// Zeros go between the sign and the digits, and the sign counts toward the width: -4 in 3 gives
// "-04", and -4 in 2 gives "-4". A number wider than the count is never cut: 100 in 2 stays "100".
// Counts of 0 or below pad nothing.
TEST_F(EditorRecordsControllerTest, AutoAddNumberText_PadsAfterTheSignAndNeverCuts)
{
    const struct {
        qint64 number;
        qint64 digits;
        QString text;
    } cases[] = {
        {8, 3, "008"},   {100, 2, "100"}, {42, 5, "00042"}, {42, 1, "42"}, {7, 1, "7"},
        {-4, 3, "-04"},  {-4, 2, "-4"},   {0, 3, "000"},    {5, 0, "5"},   {5, -2, "5"},
        {std::numeric_limits<qint64>::min(), 25, "-000009223372036854775808"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EditorRecordsController::autoAddNumberText(c.number, c.digits), c.text)
            << c.number << " in " << c.digits;
    // A digit count no field could show does not exhaust memory.
    EXPECT_EQ(EditorRecordsController::autoAddNumberText(1, qint64(1) << 40).size(), 1000);
}

// updateAutoAddContentField writes prefix, then the next number (last + 1, padded), then suffix
// into the field named by the settings. Example: prefix "A-", 3 digits and last 7 write "A-008"
// and leave the counter at 8.
TEST_F(EditorRecordsControllerTest, AutomaticContent_PrefixNumberSuffixIntoTheChosenField)
{
    struct Case {
        const char* name;
        QString field;
        bool number;
        QString prefix, suffix;
        qint64 digits, last;
        std::optional<QString> written; // none: nothing written
        qint64 counter;
    };
    // At the qint64 maximum the value written is that maximum and the counter stays there. An
    // empty field identifier writes nothing and leaves the counter alone. With number off, only
    // prefix and suffix are written ("A-" + "-Z" = "A--Z") and the counter stays at 7.
    const Case cases[] = {
        {"prefix and number", "F", true, "A-", "", 3, 7, "A-008", 8},
        {"a longer number", "F", true, "", "", 2, 99, "100", 100},
        {"leading zeros", "F", true, "", "", 5, 41, "00042", 42},
        {"digit count 1", "F", true, "", "", 1, 41, "42", 42},
        {"a negative counter", "F", true, "", "", 3, -5, "-04", -4},
        {"suffix", "F", true, "#", "/x", 1, 0, "#1/x", 1},
        {"no field", "", true, "A-", "", 3, 7, std::nullopt, 7},
        {"no number", "F", false, "A-", "-Z", 3, 7, "A--Z", 7},
        {"the last number there is", "F", true, "", "", 1, std::numeric_limits<qint64>::max(),
         QString::number(std::numeric_limits<qint64>::max()), std::numeric_limits<qint64>::max()},
        // An identifier that names no field is written all the same.
        {"no such field", "ELSEWHERE", true, "", "", 1, 0, "1", 1},
    };
    EditorWindowController* editor = openNumbered(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One settings object serves every case, so all six automatic-content settings are set
        // anew each time; no case depends on the one before it.
        const auto settings = editor->settings();
        settings->setAutoAddContentFieldID(c.field);
        settings->setAutoAddNumber(c.number);
        settings->setAutoAddPrefix(c.prefix);
        settings->setAutoAddSuffix(c.suffix);
        settings->setAutoAddDigitCount(c.digits);
        settings->setLastAutoAddInteger(c.last);
        // Starting with needsSync false lets the last check see whether the write marked the
        // record: it should become true exactly when something was written.
        auto record = std::make_shared<RecordData>();
        record->setNeedsSync(false);

        editor->recordsController().updateAutoAddContentField(record);

        // A missing field maps to nullopt, which matches the cases that expect nothing written.
        const PlistValue* value = record->fields().find(c.field);
        EXPECT_EQ(value ? std::optional<QString>(value->stringValue()) : std::nullopt, c.written);
        EXPECT_EQ(settings->lastAutoAddInteger(), c.counter);
        EXPECT_EQ(record->needsSync(), c.written.has_value());
    }
}

// An empty current record is handed out again instead of a new one being made. This holds for the
// menu command, addRecordForModification and addRecordWithPaste alike. No record is added, no
// notification goes out, and no automatic number is drawn, so the counter stays 0.
TEST_F(EditorRecordsControllerTest, AddRecord_OnAnEmptyCurrentRecord_AddsAndPostsNothing)
{
    EditorWindowController* editor = openNumbered(3);
    editor->settings()->setAutoAddContentFieldID(NameField);
    editor->settings()->setAutoAddNumber(true);
    showNumber(editor, 2);
    emptyCurrentRecord(editor);
    // Read after emptying, so the check can prove the same record object is still current.
    const QString emptyOne = editor->engine().currentRecord()->identifier();

    editor->performAction("addRecord:");
    editor->recordsController().addRecordForModification();
    editor->recordsController().addRecordWithPaste();

    EXPECT_TRUE(m_added.isEmpty());
    EXPECT_EQ(editor->engine().catalog()->count(), 3);
    EXPECT_EQ(editor->engine().currentRecord()->identifier(), emptyOne);
    EXPECT_EQ(editor->settings()->lastAutoAddInteger(), 0);
}

// newRecordLocation values: 0 puts the record after the current one, 1 at the start, 2 at the end,
// and an unknown value (7) is handled like 0. AfterIdentifier is the record that was current
// (record 2) wherever the new one lands.
TEST_F(EditorRecordsControllerTest, AddRecord_GoesWhereTheDatafileSays_SelectedAndShown)
{
    const struct {
        qint64 location;
        QStringList order;
    } cases[] = {
        {0, {"1", "2", "new", "3", "4", "5"}},
        {1, {"new", "1", "2", "3", "4", "5"}},
        {2, {"1", "2", "3", "4", "5", "new"}},
        {7, {"1", "2", "new", "3", "4", "5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        // Each case opens a fresh five-record window, so m_identifiers and m_added are cleared to
        // refer only to it.
        m_identifiers.clear();
        m_added.clear();
        EditorWindowController* editor = openNumbered(5);
        editor->settings()->setNewRecordLocation(c.location);
        showNumber(editor, 2);
        const QString second = editor->engine().currentRecord()->identifier();

        editor->performAction("addRecord:");

        EXPECT_EQ(order(editor), c.order);
        EXPECT_EQ(current(editor), "new");
        ASSERT_EQ(m_added.size(), 1);
        EXPECT_EQ(m_added.first().value("AfterIdentifier").toString(), second);
        EXPECT_EQ(m_added.first().value("NewIdentifier").toString(),
                  editor->engine().currentRecord()->identifier());
        // The new record is also the latest entry in the viewed-record history used by back and
        // forward.
        EXPECT_EQ(editor->engine().viewedRecordList().last(),
                  editor->engine().currentRecord()->identifier());
        EXPECT_TRUE(m_document->isDocumentEdited());
        // No field is left marked as hit after an add.
        EXPECT_EQ(editor->engine().lastHitField(), CurrentRecordEngine::NoHit);
    }

    // With only some records selected, the new one is selected and shown.
    for (qint64 location : {0, 1, 2}) {
        SCOPED_TRACE(location);
        m_identifiers.clear();
        EditorWindowController* editor = openNumbered(5);
        editor->settings()->setNewRecordLocation(location);
        // With records 3 and 4 omitted, three records are selected. The new one must join the
        // selection, making 4, and be a valid current record at every location.
        editor->engine().catalog()->omitIdentifier(m_identifiers.at(2), true);
        editor->engine().catalog()->omitIdentifier(m_identifiers.at(3), true);
        showNumber(editor, 2);
        editor->performAction("addRecord:");
        EXPECT_EQ(current(editor), "new");
        EXPECT_TRUE(editor->engine().isValidRecord(editor->engine().currentRecord()));
        EXPECT_EQ(editor->engine().selectedRecordCount(), 4);
    }
}

// Without a current record, AfterIdentifier is empty and the record goes after all the others:
// into an empty datafile first, then after "1","2","3".
TEST_F(EditorRecordsControllerTest, AddRecord_WithoutACurrentRecord_GoesLast)
{
    EditorWindowController* editor = openNumbered(0);
    ASSERT_FALSE(editor->engine().currentRecord());
    editor->performAction("addRecord:");
    ASSERT_EQ(m_added.size(), 1);
    EXPECT_EQ(m_added.first().value("AfterIdentifier").toString(), "");
    EXPECT_EQ(order(editor), QStringList({"new"}));
    EXPECT_EQ(current(editor), "new");

    m_identifiers.clear();
    editor = openNumbered(3);
    // Clearing the current record on a filled datafile checks that addNewRecord also falls back to
    // the end.
    editor->engine().setCurrentRecord(nullptr);
    editor->recordsController().addNewRecord();
    EXPECT_EQ(order(editor), QStringList({"1", "2", "3", "new"}));
}

// After an add the focus goes to the first field when the datafile has fields, and otherwise to
// the freeform text view.
TEST_F(EditorRecordsControllerTest, AddRecord_PutsTheFocusInTheFirstFieldOrTheText)
{
    EditorWindowController* editor = openNumbered(3, "Basic");
    // Row 1 and field 1 are chosen beforehand so that the reset to field 0 and row 0 is visible.
    editor->tableController()->basicTableView()->selectRow(1);
    editor->tableController()->setCurrentField(1);
    editor->performAction("addRecord:");
    EXPECT_TRUE(editor->tableViewActive());
    EXPECT_EQ(editor->tableController()->currentField(), 0u);
    EXPECT_EQ(editor->tableController()->basicTableView()->selectionModel()->selectedRows().first().row(), 0);

    m_identifiers.clear();
    editor = openNumbered(3, "List");
    editor->performAction("addRecord:");
    EXPECT_TRUE(editor->tableViewActive());
    // In List mode the selected table row follows the new record's index in the engine.
    EXPECT_EQ(editor->tableController()->listTableView()->selectionModel()->selectedRows().first().row(),
              int(editor->engine().indexOfCurrentRecord()));

    m_identifiers.clear();
    // With no fields there is no table cell to focus, so the text view receives it.
    editor = openNumbered(3, "List", false);
    editor->performAction("addRecord:");
    EXPECT_FALSE(editor->tableViewActive());
    EXPECT_EQ(editor->window()->focusWidget(), editor->freeformTextView());
}

// addNewRecord adds without moving away from the record on screen. Three calls number the records
// 001, 002, 003 (three digits, counter 0 → 3).
TEST_F(EditorRecordsControllerTest, AddRecordForModification_AndAddNewRecord)
{
    EditorWindowController* editor = openNumbered(3);
    editor->settings()->setAutoAddContentFieldID(NameField);
    editor->settings()->setAutoAddNumber(true);
    editor->settings()->setAutoAddDigitCount(3);
    showNumber(editor, 2);
    const std::shared_ptr<RecordData> second = editor->engine().currentRecord();

    // Numbered one after another; the record on screen stays.
    for (int i = 0; i < 3; ++i)
        editor->recordsController().addNewRecord();
    EXPECT_EQ(editor->engine().currentRecord(), second);
    ASSERT_EQ(m_added.size(), 3);
    QStringList numbers;
    for (const QVariantMap& added : m_added)
        numbers.append(editor->engine()
                           .recordForIdentifier(added.value("NewIdentifier").toString())
                           ->fields()
                           .value(NameField)
                           .stringValue());
    EXPECT_EQ(numbers, QStringList({"001", "002", "003"}));
    EXPECT_EQ(editor->settings()->lastAutoAddInteger(), 3);

    // addRecordForModification draws the next number (004) and makes the record current.
    const std::shared_ptr<RecordData> toFill = editor->recordsController().addRecordForModification();
    ASSERT_TRUE(toFill);
    EXPECT_EQ(toFill, editor->engine().currentRecord());
    EXPECT_EQ(toFill->fields().value(NameField).stringValue(), "004");
    // Not placed: directly after the record that was current.
    EXPECT_EQ(editor->engine().catalog()->indexOfIdentifier(toFill->identifier()), 2);
    // The record to fill is empty but for its number: handed out again, not made anew.
    toFill->setFields(PlistDictionary(), RecordDataTesting::key());
    // An emptied current record is reused, as in the add-on-empty test, so the same object comes
    // back.
    EXPECT_EQ(editor->recordsController().addRecordForModification(), toFill);
}

TEST_F(EditorRecordsControllerTest, AddRecordWithToggle_AltPastesRichText_AltShiftPlainText)
{
    // The clipboard holds both HTML and plain text of the same words, so the test can tell which
    // flavour was pasted from the weight of the characters. QClipboard takes ownership of the
    // QMimeData.
    auto* clipboard = new QMimeData;
    clipboard->setHtml("<b>Bold</b> words");
    clipboard->setText("Bold words");
    QApplication::clipboard()->setMimeData(clipboard);

    // Alt alone pastes rich text and Alt with Shift pastes plain text. Either way the paste goes
    // into the emptied current record instead of a new one.
    for (const bool plain : {false, true}) {
        SCOPED_TRACE(plain ? "plain" : "rich");
        m_identifiers.clear();
        EditorWindowController* editor = openNumbered(3);
        emptyCurrentRecord(editor);
        const std::shared_ptr<RecordData> reused = editor->engine().currentRecord();

        editor->recordsController().addRecordWithToggle(plain ? Qt::AltModifier | Qt::ShiftModifier
                                                              : Qt::AltModifier);

        // The empty record on screen receives the paste: nothing is added.
        EXPECT_TRUE(m_added.isEmpty());
        EXPECT_EQ(editor->engine().currentRecord(), reused);
        EXPECT_EQ(reused->textString(), "Bold words");
        QTextCursor cursor(editor->freeformTextView()->document());
        // Position 2 lies inside "Bold", whose weight shows whether the HTML was used.
        cursor.setPosition(2);
        EXPECT_EQ(cursor.charFormat().fontWeight() >= QFont::Bold, !plain);
        // Even a plain paste leaves rich text data on the record.
        EXPECT_FALSE(reused->textRTFD().isEmpty());
        EXPECT_TRUE(m_document->isDocumentEdited());
    }

    // Without Alt a record is added and nothing pasted.
    m_identifiers.clear();
    EditorWindowController* editor = openNumbered(3);
    // Without Alt the toggle behaves like Add Record: one add, an empty record.
    editor->recordsController().addRecordWithToggle(Qt::NoModifier);
    EXPECT_EQ(m_added.size(), 1);
    EXPECT_EQ(editor->engine().currentRecord()->textString(), "");

    // Always plain text, into a new record.
    editor->engine().loadRecordAtIndex(0);
    editor->performAction("addRecordWithPasteAsPlainText:");
    EXPECT_EQ(m_added.size(), 2);
    EXPECT_EQ(editor->engine().currentRecord()->textString(), "Bold words");

    // Add Record with Paste: a new record holding the clipboard's rich text.
    editor->engine().loadRecordAtIndex(0);
    editor->performAction("addRecordWithPaste:");
    EXPECT_EQ(m_added.size(), 3);
    EXPECT_EQ(editor->engine().currentRecord()->textString(), "Bold words");
    // A null pasteboard adds nothing and returns false.
    EXPECT_EQ(editor->recordsController().addRecordWithPasteboard(nullptr), false);
}

// The paste hook throws three kinds of exception; each must end in the same critical alert while
// the add goes through.
TEST_F(EditorRecordsControllerTest, Paste_ThatThrows_ShowsMemoryErrorAndKeepsTheRecord)
{
    EditorWindowController* editor = openNumbered(2);
    int thrown = 0;
    // thrown++ yields the old count: calls 0 and 2 reach the plain/bad_alloc branch, and call 1
    // throws runtime_error. So the rich paste throws bad_alloc, the Alt toggle throws
    // runtime_error, and the plain-text command throws length_error.
    editor->recordsController().setPasteForTesting([&](const QMimeData*, bool plain) -> bool {
        if (thrown++ % 2)
            throw std::runtime_error("unsteady");
        if (plain)
            throw std::length_error("too long");
        throw std::bad_alloc();
    });
    auto* clipboard = new QMimeData;
    clipboard->setText("words");
    QApplication::clipboard()->setMimeData(clipboard);

    // The pasteboard call still reports failure after the exception.
    EXPECT_FALSE(editor->recordsController().addRecordWithPasteboard(clipboard));
    // Record 1 is loaded before each later command, so the empty record just added is not reused.
    editor->engine().loadRecordAtIndex(0);
    editor->recordsController().addRecordWithToggle(Qt::AltModifier);
    editor->engine().loadRecordAtIndex(0);
    editor->recordsController().addRecordWithPasteAsPlainText();

    ASSERT_EQ(m_presenter.alerts().size(), 3);
    for (const auto& shown : m_presenter.alerts()) {
        EXPECT_EQ(shown.request.style, AlertRequest::Style::Critical);
        EXPECT_EQ(shown.request.messageText, "Memory Error.");
        EXPECT_EQ(shown.request.informativeText,
                  "It appears that the contents of the clipboard that were just pasted into Norva "
                  "Pro may have caused a instability. We strongly suggest that you save changes, "
                  "quit Norva Pro, and relaunch it..");
        EXPECT_EQ(shown.request.buttons, QStringList({"OK"}));
    }
    // Each record stays, and the operation went on to its end.
    EXPECT_EQ(m_added.size(), 3);
    // Two records plus three adds make 5.
    EXPECT_EQ(editor->engine().catalog()->count(), 5);
    EXPECT_EQ(current(editor), "new");
    EXPECT_TRUE(m_document->isDocumentEdited());
}

// A clone window beeps for every add command and adds nothing: four actions plus three direct
// calls make 7 beeps.
TEST_F(EditorRecordsControllerTest, Clone_BeepsAndAddsNothing)
{
    EditorWindowController* editor = openNumbered(3);
    // The clone shares m_document, and so its catalog, with the first window; setIsClone must come
    // before prepare().
    auto made = std::make_unique<EditorWindowController>();
    EditorWindowController* clone = made.get();
    m_document->addWindowController(std::move(made));
    clone->setIsClone(true);
    clone->prepare();

    for (const char* command : {"addRecord:", "addRecordWithPaste:", "addRecordWithToggle:",
                                "addRecordWithPasteAsPlainText:"})
        clone->performAction(command);
    EXPECT_FALSE(clone->recordsController().addRecordForModification());
    EXPECT_FALSE(clone->recordsController().addNewRecord());
    EXPECT_FALSE(clone->recordsController().addRecordWithPasteboard(nullptr));
    EXPECT_EQ(m_presenter.beepCount(), 7);
    EXPECT_TRUE(m_added.isEmpty());
    EXPECT_EQ(editor->engine().catalog()->count(), 3);

    // Nor does it reorder the catalog it shares.
    clone->engine().loadRecordAtIndex(1);
    clone->performAction("makeThisTheFirstRecord:");
    clone->performAction("makeThisTheLastRecord:");
    EXPECT_EQ(order(editor), QStringList({"1", "2", "3"}));
}

TEST_F(EditorRecordsControllerTest, Order_MakeFirstMakeLastAndMoveAfterByTheSheet)
{
    // Each case opens a fresh window, shows record `current`, runs the command and, for the move
    // sheet, types `typed`. `shown` is the record current afterwards.
    struct Case {
        const char* name;
        int current;
        const char* command;
        QString typed; // into the move sheet
        QStringList order;
        QString shown;
    };
    // "2 after 4" removes 2 and reinserts it after 4: 1,3,4,2,5. Moving a record after itself, or
    // making the first first and the last last, changes nothing.
    const Case cases[] = {
        {"2 after 4", 2, "moveAfterRecordNumber:", "4", {"1", "3", "4", "2", "5"}, "2"},
        {"5 after 2", 5, "moveAfterRecordNumber:", "2", {"1", "5", "2", "3", "4"}, "5"},
        {"after itself", 3, "moveAfterRecordNumber:", "3", {"1", "2", "3", "4", "5"}, "3"},
        {"make first", 4, "makeThisTheFirstRecord:", {}, {"4", "1", "2", "3", "5"}, "4"},
        {"make first of the first", 1, "makeThisTheFirstRecord:", {}, {"1", "2", "3", "4", "5"}, "1"},
        {"make last", 2, "makeThisTheLastRecord:", {}, {"1", "3", "4", "5", "2"}, "2"},
        {"make last of the last", 5, "makeThisTheLastRecord:", {}, {"1", "2", "3", "4", "5"}, "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_identifiers.clear();
        EditorWindowController* editor = openNumbered(5);
        showNumber(editor, c.current);
        editor->performAction(c.command);
        if (!c.typed.isEmpty()) {
            // The command opens the move sheet, which is found as the topmost sheet controller.
            auto* sheet = VKSheetController::topmostController<MoveRecordSheetController>();
            ASSERT_TRUE(sheet);
            // The label counts the selected records; OK stays off until a valid number is typed.
            EXPECT_EQ(sheet->lastMoveAfterRecord()->text(), "of 5");
            EXPECT_FALSE(sheet->okayButton()->isEnabled());
            QTest::keyClicks(sheet->numberField(), c.typed);
            sheet->okay();
        }
        EXPECT_EQ(order(editor), c.order);
        EXPECT_EQ(current(editor), c.shown);
        // The document counts as edited exactly when the order changed.
        EXPECT_EQ(m_document->isDocumentEdited(), c.order != QStringList({"1", "2", "3", "4", "5"}));
    }
}

// With record 5 omitted, 4 records are selected, so the go-to sheet accepts only 1 to 4.
TEST_F(EditorRecordsControllerTest, NumberSheets_TakeOnlyNumbersUpToTheSelectedCount)
{
    EditorWindowController* editor = openNumbered(5);
    editor->engine().catalog()->omitIdentifier(m_identifiers.at(4), true);
    editor->performAction("goToRecordNumber:");
    auto* sheet = VKSheetController::topmostController<GotoRecordSheetController>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->lastGoToRecord()->text(), "of 4");
    QLineEdit* field = sheet->numberField();
    // "5" and "9" exceed 4, and letters, minus and space are not digits. Every keystroke is
    // refused, leaving the field empty.
    for (const char* refused : {"5", "9", "x", "-", " "})
        QTest::keyClicks(field, refused);
    EXPECT_EQ(field->text(), "");
    EXPECT_FALSE(sheet->okayButton()->isEnabled());
    // "0" is kept as text, but no record has number 0, so OK stays disabled.
    QTest::keyClicks(field, "0");
    EXPECT_FALSE(sheet->okayButton()->isEnabled());
    field->clear();
    QTest::keyClicks(field, "3");
    EXPECT_TRUE(sheet->okayButton()->isEnabled());
    // Cancel moves nothing; record 1 stays current.
    sheet->cancel();
    EXPECT_EQ(current(editor), "1");

    editor->performAction("goToRecordNumber:");
    sheet = VKSheetController::topmostController<GotoRecordSheetController>();
    ASSERT_TRUE(sheet);
    // Opening the sheet again starts with an empty field, not the 3 typed before.
    EXPECT_EQ(sheet->numberField()->text(), ""); // a new question each time
    QTest::keyClicks(sheet->numberField(), "3");
    // Number 3 in the selection is record "3", and OK closes the sheet.
    sheet->okay();
    EXPECT_EQ(current(editor), "3");
    EXPECT_FALSE(VKSheetController::topmostController<GotoRecordSheetController>());

    // One selected record: nothing to go to.
    for (int i = 0; i < 3; ++i)
        editor->engine().catalog()->omitIdentifier(m_identifiers.at(i), true);
    editor->performAction("goToRecordNumber:");
    editor->performAction("moveAfterRecordNumber:");
    EXPECT_FALSE(VKSheetController::topmostController<GotoRecordSheetController>());
    EXPECT_FALSE(VKSheetController::topmostController<MoveRecordSheetController>());
}

// The lock commands act on the selected records only; revert restores the states from before the
// latest lock-all or unlock-all.
TEST_F(EditorRecordsControllerTest, Locks_AllUnlockAllRevertAndToggle)
{
    EditorWindowController* editor = openNumbered(4);
    // Lock states of all four records in creation order, omitted ones included.
    const auto locks = [&] {
        QList<bool> states;
        for (const QString& identifier : m_identifiers)
            states.append(editor->engine().recordForIdentifier(identifier)->recordLocked());
        return states;
    };
    // Record 2 starts locked, so `before` is {false, true, false, false}.
    editor->engine().recordForIdentifier(m_identifiers.at(1))->setRecordLocked(true);
    const QList<bool> before = locks();
    // Only the selected records change.
    editor->engine().catalog()->omitIdentifier(m_identifiers.at(3), true);

    editor->performAction("lockAllRecords:");
    // Record 4 is omitted and keeps false.
    EXPECT_EQ(locks(), QList<bool>({true, true, true, false}));
    // The toolbar image name and the read-only view follow the current record, which is record 1.
    EXPECT_EQ(editor->recordLockedImageName(), "TB_C_recordlocked");
    EXPECT_TRUE(editor->freeformTextView()->isReadOnly());
    editor->performAction("revertAllRecordsLockedState:");
    EXPECT_EQ(locks(), before);
    EXPECT_EQ(editor->recordLockedImageName(), "TB_C_recordunlocked");
    EXPECT_FALSE(editor->freeformTextView()->isReadOnly());

    editor->performAction("lockAllRecords:");
    editor->performAction("unlockAllRecords:");
    // Lock-all followed by unlock-all ends with all false.
    EXPECT_EQ(locks(), QList<bool>({false, false, false, false}));
    EXPECT_EQ(editor->recordLockedImageName(), "TB_C_recordunlocked");
    editor->performAction("revertAllRecordsLockedState:");
    // Revert goes back to the states before the last unlock-all, which are those after the
    // lock-all: {true, true, true, false}.
    EXPECT_EQ(locks(), QList<bool>({true, true, true, false}));

    // Toggle flips only the current record, record 1: true → false.
    editor->performAction("toggleRecordLocked:");
    EXPECT_EQ(locks(), QList<bool>({false, true, true, false}));
    EXPECT_EQ(editor->recordLockedImageName(), "TB_C_recordunlocked");
    EXPECT_FALSE(editor->freeformTextView()->isReadOnly());
    editor->performAction("toggleRecordLocked:");
    EXPECT_EQ(editor->recordLockedImageName(), "TB_C_recordlocked");
    EXPECT_TRUE(editor->freeformTextView()->isReadOnly());

    // Only the settings count as changed, so closing keeps them.
    EXPECT_TRUE(editor->settings()->datafileSettingsDidChange());
    EXPECT_FALSE(m_document->isDocumentEdited());
}

// Records 1 and 3 are omitted and record 4 is shown. Select All selects all four in catalog order,
// keeps record 4 current, and records the choice in the sort criteria.
TEST_F(EditorRecordsControllerTest, SelectAllRecords_SelectsEveryRecordAndKeepsTheOneShown)
{
    EditorWindowController* editor = openNumbered(4);
    editor->engine().catalog()->omitIdentifier(m_identifiers.at(0), true);
    editor->engine().catalog()->omitIdentifier(m_identifiers.at(2), true);
    showNumber(editor, 4);
    editor->performAction("selectAllRecords:");
    EXPECT_EQ(order(editor, true), QStringList({"1", "2", "3", "4"}));
    EXPECT_EQ(current(editor), "4");
    EXPECT_TRUE(editor->settings()->criteria()->selectAllRecords());
}

// During a sync every Records command stays available but changes nothing: not the current record,
// the selection, the locks, the sheets, the edited flag or the settings.
TEST_F(EditorRecordsControllerTest, WhileSyncing_EveryCommandDoesNothing)
{
    EditorWindowController* editor = openNumbered(4);
    editor->engine().catalog()->omitIdentifier(m_identifiers.at(3), true);
    // Showing 2 and then loading record 1 leaves history in both directions, so back and forward
    // would have somewhere to go if they acted.
    showNumber(editor, 2);
    editor->engine().loadRecordAtIndex(0);
    // Cleared here so that any settings change made while syncing would show in the last check.
    editor->settings()->setDatafileSettingsDidChange(false);
    editor->setNowSyncing(true);
    for (const char* command :
         {"goToFirstRecord:", "goToLastRecord:", "goToNextRecord:", "goToPreviousRecord:",
          "goToRecordNumber:", "goBackOneRecord:", "goForwardOneRecord:", "addRecord:",
          "addRecordWithPaste:", "addRecordWithToggle:", "addRecordWithPasteAsPlainText:",
          "makeThisTheFirstRecord:", "makeThisTheLastRecord:", "moveAfterRecordNumber:",
          "lockAllRecords:", "unlockAllRecords:", "revertAllRecordsLockedState:",
          "toggleRecordLocked:", "showRecordInfo:", "selectAllRecords:", "deleteRecord:",
          "deleteRecordWithToggle:", "deleteRecordWithoutWarning:"}) {
        SCOPED_TRACE(command);
        EXPECT_TRUE(editor->respondsToAction(command));
        editor->performAction(command);
        EXPECT_EQ(current(editor), "1");
        EXPECT_EQ(order(editor, true), QStringList({"1", "2", "3"}));
    }
    EXPECT_FALSE(editor->recordsController().addRecordForModification());
    EXPECT_FALSE(editor->recordsController().addNewRecord());
    EXPECT_TRUE(m_added.isEmpty());
    EXPECT_FALSE(editor->engine().currentRecord()->recordLocked());
    EXPECT_FALSE(VKSheetController::topmostController<GotoRecordSheetController>());
    EXPECT_FALSE(m_document->isDocumentEdited());
    EXPECT_FALSE(editor->settings()->datafileSettingsDidChange());
}

// The palette is one shared instance. It shows the current record of the active window without
// taking the focus, and it updates when that window loads a record.
TEST_F(EditorRecordsControllerTest, RecordInfoPalette_ShowsTheFrontWindowsRecord_WithoutTheFocus)
{
    RecordInfoPaletteController& palette =
        RecordInfoPaletteController::sharedRecordInfoPaletteController();
    EditorWindowController* first = openNumbered(2);
    first->engine().currentRecord()->setCreatedBy("Ann");
    first->engine().currentRecord()->setModifiedBy("Max");
    // The palette's size counts the text plus the field values: 999 characters plus the
    // one-character Name "1" gives "1000 Bytes".
    first->engine().currentRecord()->setTextString(QString(999, 'x'), RecordDataTesting::key());
    activate(first->window());
    first->performAction("showRecordInfo:");

    EXPECT_TRUE(palette.isVisible());
    EXPECT_TRUE(palette.window()->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    // The palette flag keeps it from becoming active, so the editor window stays the active one.
    EXPECT_EQ(QApplication::activeWindow(), first->window());
    const QStringList info = first->recordInfo();
    // Index 0 of recordInfo is the modified date and index 2 the created date.
    EXPECT_EQ(palette.modifiedOnText()->text(), info.at(0));
    EXPECT_EQ(palette.createdOnText()->text(), info.at(2));
    EXPECT_EQ(palette.modifiedByText()->text(), "Max");
    EXPECT_EQ(palette.createdByText()->text(), "Ann");
    EXPECT_EQ(palette.recordSizeText()->text(), "1000 Bytes"); // 999 characters and "1"

    // Each record loaded in the window in front.
    first->engine().loadRecordAtIndex(1);
    // Record 2 has text "2" and Name "2": 2 bytes.
    EXPECT_EQ(palette.recordSizeText()->text(), "2 Bytes");

    // Another datafile's window comes to the front: its record.
    m_identifiers.clear();
    EditorWindowController* second = openNumbered(1);
    second->engine().currentRecord()->setCreatedBy("Zoë");
    second->engine().currentRecord()->setTextString(QString(1000, 'y'), RecordDataTesting::key());
    activate(second->window());
    EXPECT_EQ(palette.createdByText()->text(), "Zoë");
    // 1000 characters plus Name "1" give 1001 bytes, shown as 1001 / 1000 KB.
    EXPECT_EQ(palette.recordSizeText()->text(), "1.001000 KB");
    // A window behind loads a record: the palette stays with the one in front.
    first->engine().loadRecordAtIndex(0);
    EXPECT_EQ(palette.createdByText()->text(), "Zoë");
    activate(first->window());
    EXPECT_EQ(palette.createdByText()->text(), "Ann");
    // The palette is shared across tests, so it is hidden before the next test starts.
    palette.window()->hide();
}

// Deleting

namespace {

// Identifiers the settings keep for deleted records; entries that are not strings are skipped.
QStringList tombstones(EditorWindowController* editor)
{
    QStringList identifiers;
    for (const PlistValue& value : editor->settings()->deletedIdentifiers())
        if (const QString* identifier = value.asString())
            identifiers.append(*identifier);
    return identifiers;
}

} // namespace

// The last record left can never be deleted: every delete command then only beeps, with no alert.
TEST_F(EditorRecordsControllerTest, Delete_TwoRecords_OnceThenBeeps_TheLastRecordStays)
{
    EditorWindowController* editor = openNumbered(2);
    QStringList deleted;
    // Observers filtered to m_document collect the identifiers announced before deletion and count
    // the completed deletions.
    const NotificationObserver willDelete = NotificationCenter::defaultCenter().addObserver(
        "WillDeleteRecordNotification", m_document, [&](const Notification& note) {
            deleted.append(note.userInfo.value("Identifier").toString());
        });
    int didDelete = 0;
    const NotificationObserver didDeleteObserver = NotificationCenter::defaultCenter().addObserver(
        "DidDeleteRecordNotification", m_document, [&](const Notification&) { ++didDelete; });

    // The first record is current, so it is the one deleted; the record store loses it too.
    editor->performAction("deleteRecordWithoutWarning:");
    EXPECT_EQ(order(editor), QStringList({"2"}));
    EXPECT_EQ(current(editor), "2");
    EXPECT_EQ(deleted, QStringList({m_identifiers.at(0)}));
    EXPECT_EQ(didDelete, 1);
    EXPECT_FALSE(m_document->datafileRecords()->recordForIdentifier(m_identifiers.at(0)));
    EXPECT_TRUE(m_document->isDocumentEdited());
    // No tombstone without a Sync ID.
    EXPECT_TRUE(tombstones(editor).isEmpty());
    EXPECT_EQ(m_presenter.beepCount(), 0);

    // With one record left, each of the three commands beeps once.
    for (const char* command : {"deleteRecord:", "deleteRecordWithToggle:", "deleteRecordWithoutWarning:"})
        editor->performAction(command);
    EXPECT_EQ(m_presenter.beepCount(), 3);
    EXPECT_TRUE(m_presenter.alerts().isEmpty());
    EXPECT_EQ(order(editor), QStringList({"2"}));
}

// After a delete the next record in order is shown; deleting the last in order shows the first.
TEST_F(EditorRecordsControllerTest, Delete_ShowsTheFollowerOrTheFirst_AndAnEmptiedSubsetSelectsAll)
{
    EditorWindowController* editor = openNumbered(5);
    // Deleting record 2 shows its follower, 3. Deleting record 5, the last, shows record 1.
    showNumber(editor, 2);
    editor->recordsController().deleteRecordWithoutWarning();
    EXPECT_EQ(current(editor), "3");
    showNumber(editor, 5);
    editor->recordsController().deleteRecordWithoutWarning();
    EXPECT_EQ(current(editor), "1");
    EXPECT_EQ(order(editor), QStringList({"1", "3", "4"}));

    // The only selected record of a subset: afterwards every record is selected.
    editor->engine().catalog()->setSelectedIdentifiers({m_identifiers.at(3)});
    editor->engine().loadRecordAtIndex(0);
    ASSERT_EQ(current(editor), "4");
    editor->recordsController().deleteRecordWithoutWarning();
    EXPECT_EQ(order(editor, true), QStringList({"1", "3"}));
    EXPECT_EQ(current(editor), "1");
    // Going back never reaches a deleted record.
    EXPECT_FALSE(editor->engine().viewedRecordList().contains(m_identifiers.at(3)));
}

// The delete alert's wording depends on the sync ID and on the command. Shift with Alt skips the
// alert.
TEST_F(EditorRecordsControllerTest, Delete_AsksWithTheExactTexts_CancelKeeps_ShiftAltDeletesAtOnce)
{
    EditorWindowController* editor = openNumbered(6);
    const QString plain = "Are you sure you want to delete the current record?";
    const QString synced = "When this datafile is synchronized, this record will also be deleted "
                           "on the other sync file.\n\nAre you sure you want to delete the current "
                           "record?";

    // The second button cancels, so all 6 records stay.
    m_presenter.answerAlerts({AlertSecondButtonReturn});
    editor->performAction("deleteRecord:");
    ASSERT_EQ(m_presenter.alerts().size(), 1);
    const AlertRequest& asked = m_presenter.lastAlert().request;
    EXPECT_EQ(asked.messageText, "Delete Record?");
    EXPECT_EQ(asked.informativeText, plain);
    EXPECT_EQ(asked.buttons, QStringList({"Delete", "Cancel"}));
    EXPECT_EQ(asked.style, AlertRequest::Style::Critical);
    EXPECT_EQ(editor->engine().catalog()->count(), 6);

    // Once a sync ID is set the alert warns about the other sync file. The first button deletes
    // the current record, record 1, leaving 5.
    editor->settings()->setSyncID("SYNC");
    m_presenter.answerAlerts({AlertFirstButtonReturn});
    editor->performAction("deleteRecord:");
    EXPECT_EQ(m_presenter.lastAlert().request.informativeText, synced);
    EXPECT_EQ(editor->engine().catalog()->count(), 5);

    // One of Shift and Alt alone still asks, and the message has no question mark.
    for (const Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(Qt::ShiftModifier),
                                                  Qt::KeyboardModifiers(Qt::AltModifier),
                                                  Qt::KeyboardModifiers()}) {
        m_presenter.answerAlerts({AlertSecondButtonReturn});
        editor->recordsController().deleteRecordWithToggle(modifiers);
        EXPECT_EQ(m_presenter.lastAlert().request.messageText, "Delete Record");
        EXPECT_EQ(m_presenter.lastAlert().request.informativeText, synced);
    }
    EXPECT_EQ(m_presenter.alerts().size(), 5);
    EXPECT_EQ(editor->engine().catalog()->count(), 5);

    // Shift+Alt deletes record 4 with no alert. Its follower, 5, becomes current and is deleted by
    // the next command.
    showNumber(editor, 4);
    editor->recordsController().deleteRecordWithToggle(Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_EQ(m_presenter.alerts().size(), 5);
    editor->performAction("deleteRecordWithoutWarning:");
    // The tombstones in the order of deletion.
    EXPECT_EQ(tombstones(editor),
              QStringList({m_identifiers.at(0), m_identifiers.at(3), m_identifiers.at(4)}));
    EXPECT_EQ(order(editor), QStringList({"2", "3", "6"}));
}

// In a clone, deleting changes nothing and shows no alert; the two calls together give a single
// beep.
TEST_F(EditorRecordsControllerTest, Delete_NeverInAClone)
{
    EditorWindowController* editor = openNumbered(3);
    auto made = std::make_unique<EditorWindowController>();
    EditorWindowController* clone = made.get();
    m_document->addWindowController(std::move(made));
    clone->setIsClone(true);
    clone->prepare();
    clone->recordsController().deleteRecordWithoutWarning();
    clone->recordsController().deleteElementSheetDidEnd(1);
    EXPECT_EQ(editor->engine().catalog()->count(), 3);
    EXPECT_EQ(m_presenter.beepCount(), 1);
    EXPECT_TRUE(m_presenter.alerts().isEmpty());
}

// Duplicating

TEST_F(EditorRecordsControllerTest, Duplicate_CopiesFieldsAndText_TheAutomaticFieldGetsTheNextNumber)
{
    // The automatic field here is "T", with prefix "A-", three digits and counter 7. Record 2
    // holds "A-007" there and some rich text.
    EditorWindowController* editor = openNumbered(3);
    const auto settings = editor->settings();
    settings->setAutoAddContentFieldID("T");
    settings->setAutoAddNumber(true);
    settings->setAutoAddPrefix("A-");
    settings->setAutoAddDigitCount(3);
    settings->setLastAutoAddInteger(7);
    showNumber(editor, 2);
    const std::shared_ptr<RecordData> source = editor->engine().currentRecord();
    editor->engine().writeField(source, "T", "A-007", CurrentRecordEngine::FieldWrite::Bulk);
    source->setTextRTFD(QByteArray("rich"), RecordDataTesting::key());
    // Location 2 would put a new record last, but a duplicate goes directly after its source by
    // default: index 2, after record 2 at index 1.
    editor->settings()->setNewRecordLocation(2); // last, yet a duplicate stays by its source

    editor->performAction("duplicateCurrentRecord:");
    const std::shared_ptr<RecordData> copy = editor->engine().currentRecord();
    ASSERT_NE(copy, source);
    EXPECT_NE(copy->identifier(), source->identifier());
    // Name and text are copied, while the automatic field gets the next number: 7 + 1 → "A-008".
    EXPECT_EQ(copy->fields().value(NameField), PlistValue("2"));
    EXPECT_EQ(copy->fields().value("T"), PlistValue("A-008"));
    EXPECT_EQ(copy->textString(), "2");
    EXPECT_EQ(editor->freeformTextView()->plainText(), "2");
    EXPECT_EQ(order(editor), QStringList({"1", "2", "2", "3"}));
    EXPECT_EQ(editor->engine().indexOfCurrentRecord(), 2);
    EXPECT_TRUE(m_document->isDocumentEdited());

    // The datafile's setting places it as a new record.
    settings->setDuplicateRecordLocationMatchesNewRecordLocation(true);
    showNumber(editor, 1);
    editor->performAction("duplicateCurrentRecord:");
    EXPECT_EQ(order(editor), QStringList({"1", "2", "2", "3", "1"}));
    EXPECT_EQ(editor->engine().indexOfCurrentRecord(), 4);
    settings->setNewRecordLocation(1);
    showNumber(editor, 3);
    editor->performAction("duplicateCurrentRecord:");
    EXPECT_EQ(order(editor), QStringList({"3", "1", "2", "2", "3", "1"}));
}

// An emptied record is not duplicated. A clone duplicates nothing and beeps once.
TEST_F(EditorRecordsControllerTest, Duplicate_AnEmptyRecordOrAClone_DoesNothing)
{
    EditorWindowController* editor = openNumbered(2);
    emptyCurrentRecord(editor);
    editor->performAction("duplicateCurrentRecord:");
    EXPECT_EQ(editor->engine().catalog()->count(), 2);
    EXPECT_TRUE(m_added.isEmpty());

    auto made = std::make_unique<EditorWindowController>();
    EditorWindowController* clone = made.get();
    m_document->addWindowController(std::move(made));
    clone->setIsClone(true);
    clone->prepare();
    // The clone's current record is loaded first, so it has something to duplicate and only the
    // clone rule stops it.
    clone->engine().loadRecordAtIndex(1);
    clone->recordsController().duplicateCurrentRecord();
    EXPECT_EQ(editor->engine().catalog()->count(), 2);
    EXPECT_EQ(m_presenter.beepCount(), 1);
}

// Copying

TEST_F(EditorRecordsControllerTest, CopyWithFieldNames_NamesValuesThenTheText_EditsCommittedFirst)
{
    // Uncommitted typing is committed before the copy. The copy lists each field as
    // "Name:\tvalue", even an empty one, then a blank line, then the text under the text name.
    EditorWindowController* editor = openNumbered(3);
    showNumber(editor, 2);
    // Typed and not yet committed: the copy has it.
    typeText(editor, "Two\nlines");
    const QString textName = editor->settings()->textName();

    editor->performAction("copyRecordWithFieldNames:");
    EXPECT_EQ(QApplication::clipboard()->text(),
              "Name:\t2\nNote:\t\n\n" + textName + ":\nTwo\nlines");
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    // Only plain text is offered; no HTML flavour.
    EXPECT_FALSE(copied->hasHtml());
}

// Deleting the selected records, and the backup copy

TEST_F(EditorRecordsControllerTest, BackupFileName_DateTimeForTheExtension_NeverOverwrites)
{
    // The backup name is the datafile name without its extension, a space, the date text, then the
    // given extension. When that name is taken, " 2", " 3", … are tried: here the plain name and "
    // 2" are taken, so " 3" is returned.
    const QString dateTime = "12-9-24_9•05•07_PM";
    QStringList taken;
    const auto isTaken = [&](const QString& name) { return taken.contains(name); };
    EXPECT_EQ(EditorRecordsController::backupFileName("Contacts.nv3", ".nv3", dateTime, isTaken),
              "Contacts 12-9-24_9•05•07_PM.nv3");
    taken = {"Contacts 12-9-24_9•05•07_PM.nv3", "Contacts 12-9-24_9•05•07_PM 2.nv3"};
    EXPECT_EQ(EditorRecordsController::backupFileName("Contacts.nv3", ".nv3", dateTime, isTaken),
              "Contacts 12-9-24_9•05•07_PM 3.nv3");
    // A name without an extension simply gains the given one.
    EXPECT_EQ(EditorRecordsController::backupFileName("Contacts", ".nvm", dateTime, isTaken),
              "Contacts 12-9-24_9•05•07_PM.nvm");

    // 2024-12-09 21:05:07 UTC, in locales that write it with slashes, colons and odd spaces.
    for (const char* locale : {"en_US", "de_DE", "ja_JP", "fr_FR"}) {
        SCOPED_TRACE(locale);
        const QString text = EditorRecordsController::fullDateTime(locale, 1733778307000.0);
        EXPECT_FALSE(text.isEmpty());
        for (const QChar character : text)
            EXPECT_FALSE(character == '/' || character == ':' || character.isSpace())
                << text.toStdString();
    }
    EXPECT_TRUE(EditorRecordsController::fullDateTime("en_US", 1733778307000.0).contains("•05•07"));
}

// Deleting the selected records first writes a backup of the whole datafile into the Datafiles
// folder's Backups directory, then deletes from the last selected record upward.
TEST_F(EditorRecordsControllerTest, DeleteAllSelected_BacksUpThenDeletesFromTheLastUp)
{
    const QString datafiles = m_dir.filePath("Datafiles");
    ASSERT_TRUE(QDir().mkdir(datafiles));
    // The Datafiles folder is named in the defaults so that the backup has a place to go.
    m_defaults.setObject(PlistValue(FileURL::folderURLString(datafiles)), "DatafilesFolderURL");
    EditorWindowController* editor = openNumbered(5);
    // The sync ID makes deletions leave tombstones, whose order shows the deletion order.
    editor->settings()->setSyncID("SYNC");
    editor->engine().catalog()->setSelectedIdentifiers(
        {m_identifiers.at(1), m_identifiers.at(2), m_identifiers.at(4)});
    editor->engine().loadRecordAtIndex(0);

    m_presenter.answerAlerts({AlertFirstButtonReturn});
    editor->performAction("deleteAllSelectedRecords:");
    EXPECT_EQ(m_presenter.lastAlert().request.messageText, "Delete All Selected Records?");
    EXPECT_EQ(m_presenter.lastAlert().request.informativeText,
              "When this datafile is synchronized, These records will also be deleted on the "
              "other sync file.\n\nAre you sure you want to delete all currently selected "
              "records?");
    // Records 2, 3 and 5 are gone. The two left become the selection, and record 1 is shown.
    EXPECT_EQ(order(editor), QStringList({"1", "4"}));
    EXPECT_EQ(order(editor, true), QStringList({"1", "4"}));
    EXPECT_EQ(current(editor), "1");
    // Tombstones 5, 3, 2 show that deletion went from the last selected record up.
    EXPECT_EQ(tombstones(editor),
              QStringList({m_identifiers.at(4), m_identifiers.at(2), m_identifiers.at(1)}));

    // The backup is the datafile as it was.
    const QStringList backups = QDir(datafiles + "/Backups").entryList(QDir::Files);
    ASSERT_EQ(backups.size(), 1);
    EXPECT_TRUE(backups.first().endsWith(".nv3"));
    // Reading the backup back shows it holds all 5 records from before the deletion.
    DatafileDocument backup;
    ASSERT_TRUE(backup.readFromURL(QUrl::fromLocalFile(datafiles + "/Backups/" + backups.first()),
                                   DatafileDocument::ProDatafileType));
    EXPECT_EQ(backup.datafileCatalog()->count(), 5);
    EXPECT_EQ(backup.datafileRecords()->recordForIdentifier(m_identifiers.at(2))->textString(), "3");

    // Every record selected: nothing to do.
    editor->performAction("deleteAllSelectedRecords:");
    EXPECT_EQ(m_presenter.beepCount(), 1);
}

// The alert's callback is called directly: 1 confirms and 0 cancels.
TEST_F(EditorRecordsControllerTest, DeleteAllSelected_WithoutABackupNothingIsDeleted_UnlessSwitchedOff)
{
    EditorWindowController* editor = openNumbered(3);
    editor->engine().catalog()->setSelectedIdentifiers({m_identifiers.at(1)});
    editor->engine().loadRecordAtIndex(0);

    // No datafiles folder.
    editor->recordsController().deleteAllSelectedRecordsDidEnd(1);
    EXPECT_EQ(m_presenter.lastAlert().request.messageText, "The backup copy could not be written.");
    EXPECT_EQ(editor->engine().catalog()->count(), 3);
    // Cancelled.
    editor->recordsController().deleteAllSelectedRecordsDidEnd(0);
    EXPECT_EQ(editor->engine().catalog()->count(), 3);

    // Setting this default to 1 deletes without a backup: no further alert, and no tombstones as
    // there is no sync ID.
    m_defaults.setInteger(1, "NoBackupForDelectedSelectedRecords");
    editor->recordsController().deleteAllSelectedRecordsDidEnd(1);
    EXPECT_EQ(order(editor), QStringList({"1", "3"}));
    EXPECT_EQ(m_presenter.alerts().size(), 1);
    EXPECT_TRUE(tombstones(editor).isEmpty());
}

// Copy Record puts the field lines, in the settings' text font, before the record's own rich text,
// in both plain and RTFD form.
TEST_F(EditorRecordsControllerTest, CopyRecord_FieldLinesInTheTextFontBeforeTheRichText)
{
    EditorWindowController* editor = openNumbered(3);
    QTextDocument rich;
    QTextCursor writer(&rich);
    QTextCharFormat italic;
    italic.setFontItalic(true);
    writer.insertText("Two", italic);
    // Record 2's rich text is an italic "Two", while its plain text stays "2".
    m_document->datafileRecords()->recordForIdentifier(m_identifiers.at(1))->setTextRTFD(
        RichText::toRtfd(rich), RecordDataTesting::key());
    showNumber(editor, 2);

    editor->performAction("copyRecord:");
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(copied);
    // Name "2", a blank line, then the rich text's "Two".
    EXPECT_EQ(copied->text(), "2\n\nTwo");
    EXPECT_FALSE(copied->data("text/rtf").isEmpty());
    const RichTextResult read = RichText::fromRtfd(copied->data(Pasteboard::RtfdType));
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(RichText::plainText(*read.document), "2\n\nTwo");
    QTextCursor cursor(read.document.get());
    // The blocks are "2", "" and "Two". Position 1 reads the format of "2", a field line in the
    // text font and not italic; position 5 reads inside "Two", which keeps its italics.
    cursor.setPosition(1);
    EXPECT_EQ(cursor.charFormat().font().family(), editor->settings()->textFont().family());
    EXPECT_FALSE(cursor.charFormat().fontItalic());
    cursor.setPosition(5);
    EXPECT_TRUE(cursor.charFormat().fontItalic());

    // A record without rich text gives its plain text.
    showNumber(editor, 3);
    // Without rich text the record's plain text is used in both the plain and the RTFD flavour:
    // "3\n\n3".
    editor->engine().currentRecord()->setTextRTFD(QByteArray(), RecordDataTesting::key());
    editor->recordsController().copyRecord();
    EXPECT_EQ(QApplication::clipboard()->text(), "3\n\n3");
    EXPECT_EQ(RichText::plainText(
                  *RichText::fromRtfd(QApplication::clipboard()->mimeData()->data(Pasteboard::RtfdType))
                       .document),
              "3\n\n3");
}

// Removing duplicates

namespace {

// A single run of text, bold or normal, so that two results differ only in styling.
QByteArray styledRtfd(const QString& text, bool bold)
{
    QTextDocument rich;
    QTextCharFormat format;
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    QTextCursor(&rich).insertText(text, format);
    return RichText::toRtfd(rich);
}

// One record for duplicateIdentifiers: the Name value (left out when empty), the plain text and
// optional rich text. Empty rtfd means none.
struct RecordSpec {
    QString name;
    QString text;
    QByteArray rtfd = {};
};

} // namespace

// duplicateIdentifiers returns the identifiers of later records that repeat an earlier one, the
// last first. Case matters, and styling alone never keeps a record. Rich text that reads
// differently counts only when richText is set.
TEST_F(EditorRecordsControllerTest, DuplicateIdentifiers_SameFieldsAndText_StylingNeverKeepsOne)
{
    const QByteArray plain = styledRtfd("Text", false);
    const QByteArray bold = styledRtfd("Text", true);
    const QByteArray other = styledRtfd("Other", false);
    struct Case {
        const char* name;
        QList<RecordSpec> records;
        bool richText;
        // Identifiers are the 0-based positions set below: records 0, 1 and 3 are equal, so
        // {"3","1"}.
        QStringList expected; // positions, the last first
    };
    const Case cases[] = {
        {"three equal: the later two", {{"A", "x"}, {"A", "x"}, {"B", "x"}, {"A", "x"}}, false, {"3", "1"}},
        {"case tells records apart", {{"a", "x"}, {"A", "x"}, {"a", "X"}}, true, {}},
        {"two empty records are one duplicate", {{"", ""}, {"", ""}}, true, {"1"}},
        {"styling alone", {{"A", "Text", plain}, {"A", "Text", bold}}, true, {"1"}},
        {"one without rich text", {{"A", "Text", plain}, {"A", "Text"}}, true, {"1"}},
        {"rich texts that read differently", {{"A", "Text", plain}, {"A", "Text", other}}, true, {}},
        {"... alike as plain text", {{"A", "Text", plain}, {"A", "Text", other}}, false, {"1"}},
        {"unreadable rich text is never a duplicate",
         {{"A", "Text", plain}, {"A", "Text", "rtfd-garbage"}}, true, {}},
    };
    for (const Case& c : cases) {
        QList<std::shared_ptr<RecordData>> records;
        for (const RecordSpec& spec : c.records) {
            auto record = std::make_shared<RecordData>();
            // The position before appending becomes the identifier: "0", "1", …
            record->setIdentifier(QString::number(records.size()));
            if (!spec.name.isEmpty())
                record->setFields(PlistDictionary{{NameField, spec.name}}, RecordDataTesting::key());
            record->setTextString(spec.text, RecordDataTesting::key());
            record->setTextRTFD(spec.rtfd, RecordDataTesting::key());
            records.append(record);
        }
        std::vector<const RecordData*> pointers;
        for (const std::shared_ptr<RecordData>& record : records)
            pointers.push_back(record.get());
        EXPECT_EQ(EditorRecordsController::duplicateIdentifiers(pointers, {NameField, "T"}, c.richText),
                  c.expected)
            << c.name;
    }
}

namespace {

// The removal as it was first written, kept as the reference: the whole catalog sorted by
// whole record, then each record in that order compared with the earlier ones that hold the
// same field values and text. The identifiers removed, the last first, and the order left.
struct ReferenceRemoval {
    // Identifiers removed, the last first, and identifiers kept, in the order walked.
    QStringList removed;
    QStringList left;
};

// The catalog is sorted by the whole-record term, then the selection is walked. A record is
// removed when an earlier kept record has the same field strings and text and, with
// compareRichText, also the same rich text.
ReferenceRemoval referenceRemoval(DatafileDocument& document, const QStringList& fieldIdentifiers,
                                  bool compareRichText)
{
    const std::shared_ptr<SubsetSortedData>& catalog = document.datafileCatalog();
    // The catalog is pushed so that popCatalog can install the sorted array in its place.
    catalog->pushCatalog();
    // The whole-record sort as terms: each record's whole term, compared by its folded key.
    const RecordData none;
    catalog->popCatalog(VKSortTermsData::sortObjectsFromArray(catalog->sortedArray(), [&](const PlistValue& entry) {
        const RecordData* record = catalog->recordForEntry(entry);
        return catalog->termForField(QStringLiteral("AllFields"), record ? *record : none);
    }));
    catalog->rebuildSelectedIdentifiers();
    // Plain text of a record's rich text, or nullopt when it cannot be read.
    const auto plainOf = [](const RecordData& record) -> std::optional<QString> {
        const RichTextResult rich = RichText::fromRtfd(record.textRTFD());
        if (!rich.ok() || !rich.document)
            return std::nullopt;
        return RichText::plainText(*rich.document);
    };
    // Missing rich text on either side, or equal bytes, counts as the same; otherwise the plain
    // readings must match. An unreadable one never matches.
    const auto sameRichText = [&](const RecordData& earlier, const RecordData& later) {
        if (earlier.textRTFD().isEmpty() || later.textRTFD().isEmpty() ||
            earlier.textRTFD() == later.textRTFD())
            return true;
        const std::optional<QString> first = plainOf(earlier);
        const std::optional<QString> second = plainOf(later);
        return first && second && *first == *second;
    };
    // Kept records grouped by their field strings plus text; a group holds every kept record with
    // those contents.
    QHash<QStringList, QList<const RecordData*>> kept;
    ReferenceRemoval result;
    for (const QString& identifier : catalog->selectedIdentifiers()) {
        const std::shared_ptr<RecordData> record = document.datafileRecords()->recordForIdentifier(identifier);
        if (!record)
            continue;
        QStringList contents;
        for (const QString& field : fieldIdentifiers)
            contents.append(record->fields().stringForKey(field));
        contents.append(record->textString());
        // The group is created empty on the first occurrence, so that record is kept.
        QList<const RecordData*>& same = kept[contents];
        const bool duplicate =
            !same.isEmpty() &&
            (!compareRichText || std::any_of(same.cbegin(), same.cend(), [&](const RecordData* earlier) {
                return sameRichText(*earlier, *record);
            }));
        if (duplicate) {
            // Prepending gives the removed list last first.
            result.removed.prepend(identifier);
        } else {
            // A kept record joins its group, so later records are compared with it too.
            same.append(record.get());
            result.left.append(identifier);
        }
    }
    return result;
}

// A datafile of many records with exact copies, near copies (one field, only the text or
// only the rich text differs), values that differ but sort alike (case, composed and
// decomposed accents) and records that repeat nothing, in a shuffled order with part of it
// shown. The same identifiers every time, so that two documents made from it compare.
std::unique_ptr<DatafileDocument> generatedDatafile(quint32 seed, int count, bool manyDuplicates)
{
    // Every random draw comes from this one seeded engine, so a seed gives the same document each
    // time within one build.
    std::mt19937 random(seed);
    // below(n) is a value from 0 to n - 1.
    const auto below = [&](int n) { return int(random() % unsigned(n)); };
    // Words that differ but may sort alike: three cases of one name, a composed and a decomposed
    // accented name, an empty word, and two long runs of one letter.
    const QStringList words{"ann", "Ann", "ANN", "bob", QString::fromUtf8("jos\u00e9"),
                            QString::fromUtf8("jose\u0301"), "", "cy", "dee", "Eve",
                            // Long alike values: records then tie well past their first letters.
                            QString(40, u'l'), QString(40, u'L') + QString::fromUtf8("\u00e9")};
    const QByteArray plainRich = styledRtfd("text 1", false);
    const QByteArray boldRich = styledRtfd("text 1", true);
    const QByteArray otherRich = styledRtfd("other", false);

    auto document = std::make_unique<DatafileDocument>();
    const QStringList fields{"F1", "F2", "F3"};
    document->datafileSettings()->setFields(PlistArray{
        PlistDictionary{{DatafileSettingsData::FieldIdentifierKey, "F1"}, {DatafileSettingsData::FieldNameKey, "One"}},
        PlistDictionary{{DatafileSettingsData::FieldIdentifierKey, "F2"}, {DatafileSettingsData::FieldNameKey, "Two"}},
        PlistDictionary{{DatafileSettingsData::FieldIdentifierKey, "F3"}, {DatafileSettingsData::FieldNameKey, "Three"}}});
    document->datafileSettings()->setSyncID("SYNC");
    QList<std::shared_ptr<RecordData>> made;
    for (int i = 0; i < count; ++i) {
        auto record = std::make_shared<RecordData>();
        // Identifiers R00000, R00001, … are fixed by position, so documents made from one seed
        // share them.
        record->setIdentifier(QStringLiteral("R%1").arg(i, 5, 10, QLatin1Char('0')));
        // With manyDuplicates, about half the records after the first copy an earlier one;
        // otherwise none does.
        const std::shared_ptr<RecordData> model =
            !made.isEmpty() && (manyDuplicates ? below(2) == 0 : false) ? made.at(below(int(made.size())))
                                                                      : nullptr;
        PlistDictionary values;
        QString text;
        QByteArray rtfd;
        if (model) {
            values = model->fields().shallowCopy();
            text = model->textString();
            rtfd = model->textRTFD();
            // Of six outcomes: 0 changes one field, 1 extends the text, 2 swaps the rich text, and
            // 3 to 5 keep an exact copy.
            switch (below(6)) {
            case 0: // one field differs
                values.insert(fields.at(below(3)), words.at(below(int(words.size()))));
                break;
            case 1: // only the text differs
                text += QStringLiteral(" more");
                break;
            case 2: // only the rich text differs
                rtfd = below(2) == 0 ? boldRich : otherRich;
                break;
            default: // an exact copy, its values perhaps stored in another order
                if (below(2) == 0) {
                    PlistDictionary reordered;
                    // Reinserting the values in reverse field order keeps them equal while
                    // changing their stored order.
                    for (auto field = fields.crbegin(); field != fields.crend(); ++field) {
                        if (const PlistValue* value = values.find(*field))
                            reordered.insert(*field, *value);
                    }
                    values = reordered;
                }
                break;
            }
        } else {
            for (const QString& field : fields) {
                const QString word = words.at(below(int(words.size())));
                // An empty word is stored only half the time, so a field is sometimes absent and
                // sometimes empty.
                if (!word.isEmpty() || below(2) == 0)
                    values.insert(field, manyDuplicates ? word : word + QString::number(i));
            }
            text = below(3) == 0 ? QString() : QStringLiteral("text %1").arg(manyDuplicates ? below(3) : i);
            const int rich = below(8);
            // One record in eight gets plain-styled rich text, one in eight bold, and the rest
            // none.
            rtfd = rich == 0 ? plainRich : rich == 1 ? boldRich : QByteArray();
        }
        record->setFields(values, RecordDataTesting::key());
        record->setTextString(text, RecordDataTesting::key());
        record->setTextRTFD(rtfd, RecordDataTesting::key());
        made.append(record);
    }
    // Shuffling uses the same engine, so the catalog order is also fixed by the seed.
    std::shuffle(made.begin(), made.end(), random);
    for (const std::shared_ptr<RecordData>& record : made) {
        document->datafileRecords()->setRecord(record, record->identifier());
        document->datafileCatalog()->insertIdentifierAtEnd(record->identifier());
    }
    for (const std::shared_ptr<RecordData>& record : made) {
        // About one record in four is omitted, so only part of the catalog is selected.
        if (below(4) == 0)
            document->datafileCatalog()->omitIdentifier(record->identifier(), false);
    }
    document->datafileCatalog()->rebuildSelectedIdentifiers();
    return document;
}

} // namespace

// stripDuplicateRecords must remove exactly what referenceRemoval removes, in the same tombstone
// order, and leave the same selection.
TEST_F(EditorRecordsControllerTest, StripDuplicates_AgreesWithTheWholeRecordSortAndCompare)
{
    struct Case {
        const char* name;
        quint32 seed;
        int count;
        bool manyDuplicates;
        bool richText;
    };
    const Case cases[] = {
        {"many duplicates and near ones, rich text", 1, 1200, true, true},
        {"many duplicates and near ones, plain text", 2, 1200, true, false},
        {"none alike", 3, 600, false, true},
        // Enough records that the lookups are made on several threads. (A seed whose first
        // record left is not an empty one: going past an empty record deletes it.)
        {"many duplicates, a large datafile", 5, 9000, true, false},
    };
    for (const Case& c : cases) {
        // Three documents from one seed: one for the reference, one for the selection beforehand,
        // and one shown in a window.
        std::unique_ptr<DatafileDocument> reference = generatedDatafile(c.seed, c.count, c.manyDuplicates);
        const ReferenceRemoval expected = referenceRemoval(*reference, {"F1", "F2", "F3"}, c.richText);
        const QStringList before = generatedDatafile(c.seed, c.count, c.manyDuplicates)
                                       ->datafileCatalog()
                                       ->selectedIdentifiers();

        DatafileDocument* document = show(generatedDatafile(c.seed, c.count, c.manyDuplicates));
        EditorWindowController* editor = editorOf(document);
        const qint64 removed = editor->recordsController().stripDuplicateRecords(c.richText);

        EXPECT_EQ(removed, expected.removed.size()) << c.name;
        EXPECT_EQ(tombstones(editor), expected.removed) << c.name;
        // When nothing is removed the selection must stay as it was; otherwise it becomes the
        // whole-record order of the kept records.
        if (expected.removed.isEmpty()) {
            EXPECT_EQ(editor->engine().catalog()->selectedIdentifiers(), before) << c.name;
        } else {
            EXPECT_EQ(editor->engine().catalog()->selectedIdentifiers(), expected.left) << c.name;
            EXPECT_EQ(editor->engine().catalog()->count(), expected.left.size()) << c.name;
        }
        // With many duplicates, more than a tenth must go: more than 120 of 1200 records.
        if (c.manyDuplicates) {
            EXPECT_GT(expected.removed.size(), c.count / 10) << c.name;
        }
    }
}

// Records 1, 3, 4 and 5 end up equal. The first of them in the datafile, record 1, stays, and 3, 4
// and 5 are removed.
TEST_F(EditorRecordsControllerTest, RemoveDuplicates_TheEarliestStays_TombstonesAndCountTold)
{
    EditorWindowController* editor = openNumbered(5);
    editor->settings()->setSyncID("SYNC");
    showNumber(editor, 2);
    // Records 1, 3 and 5 become equal to 4's contents; 2 stays apart.
    for (int number : {1, 3, 5}) {
        const std::shared_ptr<RecordData> record =
            m_document->datafileRecords()->recordForIdentifier(m_identifiers.at(number - 1));
        record->setFields(PlistDictionary{{NameField, "4"}}, RecordDataTesting::key());
        record->setTextString("4", RecordDataTesting::key());
    }
    // The change count is cleared so that the edited flag afterwards reflects only the removal.
    m_document->updateChangeCount(Document::ChangeType::Cleared);

    editor->performAction("removeDuplicateRecords:");
    ASSERT_EQ(m_presenter.alerts().size(), 1);
    // 3 records removed.
    EXPECT_EQ(m_presenter.lastAlert().request.messageText, "3 duplicate record(s) removed.");
    EXPECT_TRUE(m_presenter.lastAlert().request.informativeText.isEmpty());
    EXPECT_EQ(m_presenter.lastAlert().request.buttons, QStringList({"OK"}));
    // Left in whole-record order; of the equal ones the first in the datafile stays.
    const QStringList left = editor->engine().catalog()->selectedIdentifiers();
    // Record 2, with Name "2", sorts before record 1, which now holds "4".
    EXPECT_EQ(left, QStringList({m_identifiers.at(1), m_identifiers.at(0)}));
    // Tombstones the last first: 5, 4, 3.
    EXPECT_EQ(tombstones(editor),
              QStringList({m_identifiers.at(4), m_identifiers.at(3), m_identifiers.at(2)}));
    EXPECT_EQ(m_document->datafileRecords()->count(), 2);
    // Record 2, shown before the removal, is still shown.
    EXPECT_EQ(editor->engine().currentRecord()->identifier(), m_identifiers.at(1));
    EXPECT_TRUE(m_document->isDocumentEdited());
}

// When nothing is removed the catalog order, the selection, the sort criteria object, the edited
// state and the shown record all stay.
TEST_F(EditorRecordsControllerTest, RemoveDuplicates_NoneFound_KeepsOrderSelectionSortAndState)
{
    EditorWindowController* editor = openNumbered(4);
    showNumber(editor, 3);
    // The order becomes 3, 1, 2, 4; omitting 1 and 2 leaves 3 and 4 selected.
    editor->recordsController().makeThisTheFirstRecord();
    editor->engine().catalog()->omitIdentifier(m_identifiers.at(0), false);
    editor->engine().catalog()->omitIdentifier(m_identifiers.at(1), true);
    // The same criteria object must still be in place afterwards, not merely an equal one.
    const std::shared_ptr<VKSortCriteriaData> criteria = editor->engine().catalog()->criteria();
    m_document->updateChangeCount(Document::ChangeType::Cleared);

    editor->performAction("removeDuplicateRecords:");
    EXPECT_EQ(m_presenter.lastAlert().request.messageText, "No duplicate records were removed.");
    EXPECT_EQ(order(editor), QStringList({"3", "1", "2", "4"}));
    EXPECT_EQ(order(editor, true), QStringList({"3", "4"}));
    EXPECT_EQ(editor->engine().catalog()->criteria(), criteria);
    EXPECT_FALSE(m_document->isDocumentEdited());
    EXPECT_EQ(current(editor), "3");
}

// A text file as a record

TEST_F(EditorRecordsControllerTest, ImportTextFile_PlainTextInEveryEncoding_BecomesANewRecord)
{
    // Each file is read into its text and becomes a new current record whose rich text reads the
    // same.
    EditorWindowController* editor = openNumbered(1);
    const struct {
        const char* file;
        QByteArray bytes;
        QString text;
    } files[] = {
        {"utf8.txt", QStringLiteral("Gr\u00fc\u00dfe\nzwei").toUtf8(), QStringLiteral("Gr\u00fc\u00dfe\nzwei")},
        {"ASCII.TXT", "plain words", "plain words"},
        {"wide.text", QByteArray("\xFF\xFEh\0i\0", 6), "hi"},
    };
    for (const auto& file : files) {
        QFile out(m_dir.filePath(file.file));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(file.bytes);
        out.close();
        const qint64 before = editor->engine().catalog()->count();
        // The open panel is answered with this file before the command asks.
        m_presenter.answerOpenPanel({QUrl::fromLocalFile(out.fileName())});
        editor->performAction("importTextFileAsRecord:");
        EXPECT_EQ(editor->engine().catalog()->count(), before + 1) << file.file;
        EXPECT_EQ(editor->engine().currentRecord()->textString(), file.text) << file.file;
        EXPECT_EQ(editor->freeformTextView()->plainText(), file.text) << file.file;
        // The rich text says the same.
        EXPECT_EQ(RichText::plainText(
                      *RichText::fromRtfd(editor->engine().currentRecord()->textRTFD()).document),
                  file.text);
    }
    const OpenPanelRequest& request = m_presenter.openPanels().last().request;
    EXPECT_EQ(request.message, "Select a Text File to Import");
    EXPECT_EQ(request.fileTypes, QStringList({"text", "txt", "TEXT", "TXT", "rtf", "rtfd", "RTF", "RTFD"}));
    EXPECT_FALSE(request.allowsMultipleSelection);
    EXPECT_TRUE(m_presenter.alerts().isEmpty());
    EXPECT_TRUE(m_document->isDocumentEdited());

    // Cancelled: nothing.
    const qint64 count = editor->engine().catalog()->count();
    // An empty answer is a cancelled panel: no record is added.
    m_presenter.answerOpenPanel({});
    editor->performAction("importTextFileAsRecord:");
    EXPECT_EQ(editor->engine().catalog()->count(), count);
}

// A non-text file, a .rtf file without rich text and a missing file each give an alert naming the
// file, with an explanation, and no record.
TEST_F(EditorRecordsControllerTest, ImportTextFile_UnreadableFileIsToldAndAddsNoRecord)
{
    EditorWindowController* editor = openNumbered(2);
    QFile binary(m_dir.filePath("image.txt"));
    ASSERT_TRUE(binary.open(QIODevice::WriteOnly));
    // Binary bytes under a .txt name.
    binary.write(QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16));
    binary.close();
    QFile rtf(m_dir.filePath("broken.rtf"));
    ASSERT_TRUE(rtf.open(QIODevice::WriteOnly));
    rtf.write("not rich text at all");
    rtf.close();

    for (const QString& path : {binary.fileName(), rtf.fileName(), m_dir.filePath("gone.txt")}) {
        m_presenter.answerOpenPanel({QUrl::fromLocalFile(path)});
        editor->performAction("importTextFileAsRecord:");
        EXPECT_EQ(m_presenter.lastAlert().request.messageText,
                  QStringLiteral("The file \u201C%1\u201D could not be read.").arg(QFileInfo(path).fileName()));
        EXPECT_FALSE(m_presenter.lastAlert().request.informativeText.isEmpty());
    }
    EXPECT_EQ(m_presenter.alerts().size(), 3);
    EXPECT_EQ(editor->engine().catalog()->count(), 2);
}

// An .rtfd folder is imported as one file, picture included, unless the datafile is mobile, in
// which case only the text is kept.
TEST_F(EditorRecordsControllerTest, ImportTextFile_RtfdFolderKeepsItsPictureUnlessMobile)
{
    QTextDocument rich;
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    rich.addResource(QTextDocument::ImageResource, QUrl("red"), red);
    QTextCursor cursor(&rich);
    cursor.insertText("Picture ");
    QTextImageFormat image;
    image.setName("red");
    cursor.insertImage(image);
    const QString folder = m_dir.filePath("Note.rtfd");
    ASSERT_TRUE(QDir().mkdir(folder));
    // The rich document is written as the files of an .rtfd folder.
    for (const RtfdFile& file : RichText::toRtfdFiles(rich)) {
        QFile out(folder + "/" + file.name);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(file.contents);
    }
    // A folder counts as a package only when its extension is one of packageTypes; a plain folder
    // does not.
    OpenPanelRequest packages;
    packages.packageTypes = {"rtfd", "RTFD"};
    EXPECT_TRUE(packages.isPackage(folder));
    EXPECT_FALSE(packages.isPackage(m_dir.path()));

    EditorWindowController* editor = openNumbered(1);
    m_presenter.answerOpenPanel({QUrl::fromLocalFile(folder)});
    editor->performAction("importTextFileAsRecord:");
    ASSERT_EQ(editor->engine().catalog()->count(), 2);
    EXPECT_EQ(m_presenter.openPanels().last().request.packageTypes, QStringList({"rtfd", "RTFD"}));
    const std::shared_ptr<RecordData> record = editor->engine().currentRecord();
    // The picture stands in the text as U+FFFC after "Picture ".
    EXPECT_EQ(record->textString(), QStringLiteral("Picture \ufffc"));
    const RichTextResult stored = RichText::fromRtfd(record->textRTFD());
    ASSERT_TRUE(stored.ok());
    QTextCursor at(stored.document.get());
    // The picture is character 8, so position 9 reads its format.
    at.setPosition(9);
    EXPECT_TRUE(at.charFormat().isImageFormat());

    // A mobile datafile keeps the text alone.
    m_document->setIsMobile(true);
    m_presenter.answerOpenPanel({QUrl::fromLocalFile(folder)});
    editor->performAction("importTextFileAsRecord:");
    ASSERT_EQ(editor->engine().catalog()->count(), 3);
    EXPECT_EQ(editor->engine().currentRecord()->textString(), QStringLiteral("Picture \ufffc"));
    EXPECT_TRUE(editor->engine().currentRecord()->textRTFD().isEmpty());
}
