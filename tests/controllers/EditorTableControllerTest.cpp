/*
 * Drives EditorTableController in a real editor window opened through EditorTestBase: the Basic
 * and List tables, their cell editors, links in cells, drops and column widths. Most tests open a
 * document with two fields, F1 "Name" and F2 "Phone", and two records. They click a cell to start
 * editing, send key, mouse or drop input, then read back the record's fields, the document's
 * edited flag, and the scripted presenter's alerts, beeps and opened addresses. Ending an edit,
 * moving on or saving is what stores typing, and several tests check that this happens exactly
 * once. Some results arrive through queued events, hence the processEvents calls after drops and
 * link clicks.
 */
#include "EditorTableController.h"
#include "RecordDataTesting.h"

#include "BasicViewModel.h"
#include "EditorScaleController.h"
#include "EditorTestBase.h"
#include "FieldCellEditor.h"
#include "ListViewModel.h"
#include "NotificationCenter.h"
#include "PropertyList.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMimeData>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

class EditorTableControllerTest : public EditorTestBase {
protected:
    // Two records, two fields, shown in the Basic View.
    EditorWindowController* openEditor()
    {
        // The fields are defined with the settings' own key constants, so their identifiers are
        // exactly F1 and F2.
        auto document = std::make_unique<DatafileDocument>();
        document->datafileSettings()->setFields(PlistArray{
            PlistDictionary{{DatafileSettingsData::FieldIdentifierKey, QStringLiteral("F1")},
                            {DatafileSettingsData::FieldNameKey, QStringLiteral("Name")}},
            PlistDictionary{{DatafileSettingsData::FieldIdentifierKey, QStringLiteral("F2")},
                            {DatafileSettingsData::FieldNameKey, QStringLiteral("Phone")}}});
        for (int i = 0; i < 2; ++i) {
            auto record = std::make_shared<RecordData>();
            // Each record has text but no field values, so both of its fields start empty.
            record->setTextString(QStringLiteral("Text"), RecordDataTesting::key());
            document->datafileRecords()->setRecord(record, record->identifier());
            document->datafileCatalog()->insertIdentifierAtEnd(record->identifier());
        }
        document->datafileCatalog()
            ->rebuildSelectedIdentifiers(); // appending leaves it to the caller
        // The base keeps the document. This pointer is only for the test's own checks.
        m_document = show(std::move(document));
        EditorWindowController* editor = editorOf(m_document);
        editor->engine().setCanSaveChanges(true);
        return editor;
    }

    // Starts editing the current record's first field, holding that value.
    static FieldCellEditor* editFirstField(EditorWindowController* editor, const QString& value)
    {
        // Sets F1 directly on the current record and reloads the tables so the cell shows the new
        // value. One click on the value column of row 0, which is field F1 in the Basic View, then
        // opens its editor.
        editor->engine().currentRecord()->setFields(PlistDictionary{{QStringLiteral("F1"), value}}, RecordDataTesting::key());
        editor->reloadTables();
        EditorTableController& tables = *editor->tableController();
        tables.singleClicked(BasicViewModel::ValueColumn, 0);
        return tables.basicTableView()->cellEditor();
    }

    // The middle of the character at that index, in the editor's viewport.
    static QPoint pointOfCharacter(FieldCellEditor* cell, int index)
    {
        // The x position is halfway between the cursor positions before and after the character,
        // so a click there lands inside the character rather than on a boundary.
        QTextCursor cursor = cell->textCursor();
        cursor.setPosition(index);
        const QRect before = cell->cursorRect(cursor);
        cursor.setPosition(index + 1);
        return {(before.left() + cell->cursorRect(cursor).left()) / 2, before.center().y()};
    }

    // Set by openEditor() or by a test that opens its own document. The expectations on the edited
    // flag read it.
    DatafileDocument* m_document = nullptr;
};

} // namespace

TEST_F(EditorTableControllerTest,
       Typing_LineBreaksAndTabsBecomeSpaces_DatafileEditedAtOnce)
{
    EditorWindowController* editor = openEditor();
    EditorTableController& tables = *editor->tableController();
    const std::shared_ptr<RecordData> record = editor->engine().currentRecord();
    ASSERT_TRUE(record);
    tables.singleClicked(BasicViewModel::ValueColumn, 0);
    FieldCellEditor* cell = tables.basicTableView()->cellEditor();
    ASSERT_TRUE(cell);
    // Typing "xy" and placing the cursor between the two letters sets up a paste in the middle.
    QTest::keyClicks(cell, QStringLiteral("xy"));
    cell->setCursorPosition(1);
    QApplication::clipboard()->setText(QStringLiteral("a\tb\nc"));
    QTest::keyClick(cell, Qt::Key_V, Qt::ControlModifier);
    // The tab and the line break in "a\tb\nc" become spaces. The five pasted characters put the
    // cursor at 1 + 5 = 6.
    EXPECT_EQ(cell->text(), QStringLiteral("xa b cy"));
    EXPECT_EQ(cell->cursorPosition(), 6);
    // Both flags are set while the cell is still being edited, before any commit.
    EXPECT_TRUE(editor->engine().currentRecordDirty());
    EXPECT_TRUE(m_document->isDocumentEdited());

    // One undo takes back the paste and its cleaning together.
    QTest::keyClick(cell, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(cell->text(), QStringLiteral("xy"));

    QTest::keyClick(cell, Qt::Key_V, Qt::ControlModifier);
    // The second paste is stored only when editing ends, and the record's F1 then holds the
    // cleaned value.
    tables.endEditing();
    const PlistValue* stored = record->fields().find(QStringLiteral("F1"));
    ASSERT_TRUE(stored && stored->asString());
    EXPECT_EQ(*stored->asString(), QStringLiteral("xa b cy"));
    // Carriage returns and the Unicode line and paragraph separators are cleaned to spaces too.
    EXPECT_EQ(RecordData::cleanedFieldValue(QStringLiteral("1\r2\u20283\u20294")),
              QStringLiteral("1 2 3 4"));
}

TEST_F(EditorTableControllerTest, ReturnAndTab_EndTheCellAndMoveOn_NeverEnterTheValue)
{
    EditorWindowController* editor = openEditor();
    EditorTableController& tables = *editor->tableController();
    tables.singleClicked(BasicViewModel::ValueColumn, 0);
    QTest::keyClicks(tables.basicTableView()->cellEditor(), QStringLiteral("Ann"));
    // Return ends the cell, storing "Ann", and opens the next field's editor. Nothing is inserted
    // into the value.
    QTest::keyClick(tables.basicTableView()->cellEditor(), Qt::Key_Return);
    EXPECT_EQ(tables.currentField(), 1u);
    FieldCellEditor* next = tables.basicTableView()->cellEditor();
    ASSERT_TRUE(next);
    QTest::keyClicks(next, QStringLiteral("555"));
    // Tab from the last of the two fields wraps to field 0.
    QTest::keyClick(next, Qt::Key_Tab);
    EXPECT_EQ(tables.currentField(), 0u);
    const PlistDictionary fields = editor->engine().currentRecord()->fields();
    EXPECT_EQ(fields.value(QStringLiteral("F1")), PlistValue(QStringLiteral("Ann")));
    EXPECT_EQ(fields.value(QStringLiteral("F2")), PlistValue(QStringLiteral("555")));
}

TEST_F(EditorTableControllerTest, Editing_RefusedInALockedRecordACloneOrWhileSyncing)
{
    EditorWindowController* editor = openEditor();
    EditorTableController& tables = *editor->tableController();
    // control() reports whether the tables accept editing, and each case below turns it off.
    EXPECT_TRUE(tables.control());
    editor->engine().currentRecord()->setRecordLocked(true);
    EXPECT_FALSE(tables.control());
    // In a locked record a click opens no cell editor.
    tables.singleClicked(BasicViewModel::ValueColumn, 0);
    EXPECT_FALSE(tables.basicTableView()->cellEditor());
    editor->engine().currentRecord()->setRecordLocked(false);
    editor->setNowSyncing(true);
    EXPECT_FALSE(tables.control());
    editor->setNowSyncing(false);
    editor->setIsClone(true);
    EXPECT_FALSE(tables.control());
}

TEST(EditorTableControllerMovement, ReturnTabAndBacktab_MoveAndWrap)
{
    using Target = EditorTableController::CellTarget;
    struct Case {
        bool basic;
        TextMovement movement;
        qint64 field;
        std::optional<Target> expected;
    };
    // With 3 fields in the Basic View, Return and Tab go to the next field and wrap from 2 to 0,
    // while Backtab goes back and wraps from 0 to 2. In the List View, Return keeps the same field
    // and sets the target's flag, while Tab and Backtab wrap as in the Basic View. Any other
    // movement has no target.
    const Case cases[] = {
        {true, TextMovement::Return, 0, Target{1, false}},
        {true, TextMovement::Return, 2, Target{0, false}},
        {true, TextMovement::Tab, 2, Target{0, false}},
        {true, TextMovement::Backtab, 0, Target{2, false}},
        {true, TextMovement::Backtab, 2, Target{1, false}},
        {false, TextMovement::Return, 1, Target{1, true}},
        {false, TextMovement::Tab, 2, Target{0, false}},
        {false, TextMovement::Backtab, 0, Target{2, false}},
        {true, TextMovement::Other, 1, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EditorTableController::movementTarget(c.basic, c.movement, c.field, 3),
                  c.expected)
            << int(c.movement) << " from " << c.field;
}

TEST_F(EditorTableControllerTest, EndToEnd_EditAFieldMoveOnAndSave_WritesOnlyThatChange)
{
    // A datafile written by another serializer, opened as the application opens one.
    const QString path = m_dir.filePath("good.nv3");
    // The fixture is copied and made writable, so the save below can write over the copy.
    ASSERT_TRUE(QFile::copy(QStringLiteral(NORVA_FIXTURES_DIR "/datafile/good.nv3"), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    // Parses the saved file and returns its "Records" dictionary, keyed by record identifier.
    const auto readRecords = [&] {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const PlistValue top = readPropertyList(file.readAll()).value;
        return *top.asDictionary()->value("Records").asDictionary();
    };
    // A deep copy, so the baseline does not change with later reads.
    const PlistDictionary before = readRecords().deepCopy();

    m_document = open(path);
    EditorWindowController* editor = editorOf(m_document);
    editor->engine().setCanSaveChanges(true);
    EditorTableController& tables = *editor->tableController();
    // Editing is done in the Basic View, so row 0 of the value column is the record's first field.
    tables.changeMode("Basic");

    const QString edited = editor->engine().currentRecord()->identifier();
    tables.singleClicked(BasicViewModel::ValueColumn, 0);
    FieldCellEditor* cell = tables.basicTableView()->cellEditor();
    ASSERT_TRUE(cell);
    cell->selectAll();
    QTest::keyClicks(cell, QStringLiteral("Robert Jones"));
    // Moving to the next record stores the edit, and the save must then leave the document
    // unedited.
    editor->goToNextRecord();
    m_document->saveDocument();
    ASSERT_FALSE(m_document->isDocumentEdited());

    const PlistDictionary after = readRecords();
    ASSERT_EQ(after.size(), before.size());
    for (const PlistDictionary::Entry& entry : before) {
        const PlistValue writtenValue = after.value(entry.key);
        const PlistDictionary* written = writtenValue.asDictionary();
        ASSERT_TRUE(written) << entry.key.toStdString();
        const PlistDictionary original = *entry.value.asDictionary();
        // Records that were only viewed must keep their fields, text, modification date, sync flag
        // and name exactly.
        if (entry.key != edited) {
            // Untouched apart from being viewed.
            for (const char* key :
                 {"Fields", "TextString", "RecordModifiedDate", "NeedsSync", "RecordName"})
                EXPECT_EQ(written->value(key), original.value(key)) << key;
            continue;
        }
        // The fixture's identifier for its name field.
        const QString nameField = "3F2504E0-4F89-11D3-9A0C-0305E82C3301";
        const PlistValue fields = written->value("Fields");
        EXPECT_EQ(fields.asDictionary()->value(nameField), PlistValue("Robert Jones"));
        EXPECT_EQ(written->value("NeedsSync"), PlistValue(true));
        const PlistValue modified = written->value("RecordModifiedDate");
        const PlistValue wasModified = original.value("RecordModifiedDate");
        // Only the edited record is stamped, with a later modification date and NeedsSync set.
        EXPECT_GT(modified.asDate()->secondsSinceReferenceDate,
                  wasModified.asDate()->secondsSinceReferenceDate);
    }
}

TEST_F(EditorTableControllerTest, LinksInACell_MarkedWhenEditingStarts_DroppedOnAnyChange)
{
    EditorWindowController* editor = openEditor();
    const QString text =
        QStringLiteral("see www.example.com. or ann@example.org, tel://5551234 and bob@host, "
                       "tel:555-9876 at the Hotel: 5");
    FieldCellEditor* cell = editFirstField(editor, text);
    ASSERT_TRUE(cell);
    using Link = FieldCellEditor::Link;
    const QList<Link> expected = {
        {text.indexOf("www."), 15, QStringLiteral("http://www.example.com")},
        {text.indexOf("ann@"), 15, QStringLiteral("mailto:ann@example.org")},
        {text.indexOf("tel:"), 13, QStringLiteral("tel://5551234")},
        // As the desktop's programs write them.
        {text.indexOf("tel:555"), 12, QStringLiteral("tel:555-9876")},
    };
    EXPECT_EQ(cell->links(), expected);

    // Any typed change drops every link mark at once.
    QTest::keyClick(cell, Qt::Key_X);
    EXPECT_TRUE(cell->links().isEmpty());

    editor->tableController()->endEditing();
    editor->settings()->setAutomaticallyEnableLinks(false);
    // With automatic links turned off in the settings, no links are marked when editing starts
    // again.
    cell = editFirstField(editor, text);
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->links().isEmpty());
}

TEST_F(EditorTableControllerTest, ClickingARecordLinkInACell_ShowsTheRecordAndEntersTheHistory)
{
    EditorWindowController* editor = openEditor();
    const std::shared_ptr<RecordData> linked = editor->engine().recordAtIndex(1);
    FieldCellEditor* cell =
        editFirstField(editor, QStringLiteral("uuid://") + linked->identifier());
    ASSERT_TRUE(cell);
    ASSERT_EQ(cell->links().size(), 1);
    // A plain click edits there; Ctrl opens the link, and the tool tip says so.
    const std::shared_ptr<RecordData> first = editor->engine().currentRecord();
    QTest::mouseClick(cell->viewport(), Qt::LeftButton, Qt::NoModifier, pointOfCharacter(cell, 3));
    // Events are processed so that any queued link handling would have run before the check.
    QCoreApplication::processEvents();
    EXPECT_EQ(editor->engine().currentRecord(), first);
    QHelpEvent tip(QEvent::ToolTip, pointOfCharacter(cell, 3),
                   cell->viewport()->mapToGlobal(pointOfCharacter(cell, 3)));
    QApplication::sendEvent(cell->viewport(), &tip);
    // The tool tip shows the link and the Ctrl+click hint.
    EXPECT_EQ(QToolTip::text(), "uuid://" + linked->identifier() + "\nCtrl+click to open the link");
    QTest::mouseClick(cell->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      pointOfCharacter(cell, 3));
    QCoreApplication::processEvents();
    EXPECT_EQ(editor->engine().currentRecord(), linked);
    // Ctrl+click shows the linked record and appends it to the viewed-record history.
    EXPECT_EQ(editor->engine().viewedRecordList().last(), linked->identifier());
}

TEST_F(EditorTableControllerTest, RecordLinks_ToADeletedOrOmittedRecord_AskOrWarn)
{
    EditorWindowController* editor = openEditor();
    EditorTableController& tables = *editor->tableController();
    const std::shared_ptr<RecordData> first = editor->engine().currentRecord();
    const std::shared_ptr<RecordData> omitted = editor->engine().recordAtIndex(1);
    // Record 1 is omitted from the selection, so a link to it points at a record that exists but
    // is not selected.
    editor->engine().catalog()->omitIdentifier(omitted->identifier(), true);
    editor->reloadTables();
    const QStringList historyBefore = editor->engine().viewedRecordList();

    // No record has this identifier. The result is an alert, no move, and an unchanged history.
    tables.clickedOnLink(QStringLiteral("uuid://0BADF00D-0000-0000-0000-000000000000"));
    EXPECT_EQ(m_presenter.lastAlert().request.messageText,
              "You have linked to a record that no longer exists.");
    EXPECT_EQ(m_presenter.lastAlert().request.informativeText,
              "You should probably remove that link.");
    EXPECT_EQ(editor->engine().currentRecord(), first);
    EXPECT_EQ(editor->engine().viewedRecordList(), historyBefore);

    // The scripted Cancel answers the next alert. The record stays unselected, yet it already
    // appears in the history.
    m_presenter.answerAlertWithButton(QStringLiteral("Cancel"));
    tables.clickedOnLink(QStringLiteral("uuid://") + omitted->identifier());
    const AlertRequest& asked = m_presenter.lastAlert().request;
    EXPECT_EQ(asked.messageText, "You have linked to a record that is not currently selected.");
    EXPECT_EQ(asked.informativeText, "Do you want to select it and show it?");
    EXPECT_EQ(asked.buttons, QStringList({"Yes, Select the Record", "Cancel"}));
    EXPECT_EQ(editor->engine().selectedRecordCount(), 1);
    EXPECT_EQ(editor->engine().currentRecord(), first);
    // Entered in the history at once, whatever the answer.
    EXPECT_EQ(editor->engine().viewedRecordList().last(), omitted->identifier());

    // No Cancel is scripted this time. The omitted record is selected, shown, and listed as the
    // List View's second row.
    tables.clickedOnLink(QStringLiteral("uuid://") + omitted->identifier());
    EXPECT_EQ(editor->engine().selectedRecordCount(), 2);
    EXPECT_EQ(editor->engine().currentRecord(), omitted);
    EXPECT_EQ(tables.listViewModel()->rowCount(), 2);
}

TEST_F(EditorTableControllerTest, OtherLinks_GoToTheSystem_ToldWhyWhenNoneOpensThem)
{
    EditorWindowController* editor = openEditor();
    EditorTableController& tables = *editor->tableController();
    EXPECT_TRUE(tables.clickedOnLink(QStringLiteral("tel://5551234")));
    // As the desktop's programs for telephone links take it.
    EXPECT_EQ(m_presenter.openedUrls(), QList<QUrl>({QUrl(QStringLiteral("tel:5551234"))}));
    // None opens it: the user is told which link and why.
    m_presenter.setOpensUrls(false);
    EXPECT_TRUE(tables.clickedOnLink(QStringLiteral("http://www.example.com")));
    ASSERT_EQ(m_presenter.alerts().size(), 1);
    EXPECT_EQ(m_presenter.lastAlert().request.messageText,
              "The link \u201chttp://www.example.com\u201d could not be opened.");
    EXPECT_EQ(m_presenter.lastAlert().request.informativeText,
              "No program on this computer opens \"http\" links. Choose one in the desktop's "
              "settings for default applications.");
}

TEST_F(EditorTableControllerTest, Links_OnlyWebMailTelephoneAndFileSchemesReachTheSystem)
{
    EditorWindowController* editor = openEditor();
    EditorTableController& tables = *editor->tableController();
    const struct {
        const char* link;
        bool opened;
        // The address the desktop gets, when not the link itself.
        const char* openedAs = nullptr;
    } cases[] = {
        {"http://www.example.com", true},
        {"https://example.com/a?b=c", true},
        {"HTTPS://EXAMPLE.COM", true},
        {"ftp://ftp.example.com/pub", true},
        {"mailto:ann@example.com", true},
        {"tel:5551234", true},
        {"tel://5551234", true, "tel:5551234"},
        {"file:///tmp/note.txt", true},
        {"javascript:alert(1)", false},
        {"smb://server/share", false},
        {"ssh://host", false},
        {"data:text/html,hello", false},
        {"x-custom-handler:run?now", false},
        {"note.txt", false},
    };
    // The Freeform Text Area and the field cells follow links alike.
    const std::pair<const char*, std::function<bool(const QString&)>> followers[] = {
        {"text area", [&](const QString& link) { return editor->clickedOnLink(link); }},
        {"field", [&](const QString& link) { return tables.clickedOnLink(link); }},
    };
    for (const auto& [where, follow] : followers) {
        for (const auto& testCase : cases) {
            SCOPED_TRACE(std::string(where) + ": " + testCase.link);
            const qsizetype openedBefore = m_presenter.openedUrls().size();
            const qsizetype alertsBefore = m_presenter.alerts().size();
            // Every link counts as handled. What differs is whether it reaches openedUrls or
            // produces exactly one alert.
            EXPECT_TRUE(follow(QString::fromLatin1(testCase.link)));
            // The scheme is matched without regard to case. Any scheme outside the accepted list,
            // or a bare name, is refused with the same file alert quoting the link.
            if (testCase.opened) {
                ASSERT_EQ(m_presenter.openedUrls().size(), openedBefore + 1);
                EXPECT_EQ(m_presenter.openedUrls().last(),
                          QUrl(testCase.openedAs ? testCase.openedAs : testCase.link));
                EXPECT_EQ(m_presenter.alerts().size(), alertsBefore);
            } else {
                EXPECT_EQ(m_presenter.openedUrls().size(), openedBefore);
                ASSERT_EQ(m_presenter.alerts().size(), alertsBefore + 1);
                EXPECT_EQ(m_presenter.lastAlert().request.messageText,
                          "Could not find the file at:");
                EXPECT_EQ(m_presenter.lastAlert().request.informativeText,
                          QString::fromLatin1(testCase.link) +
                              "\n\nYou should update the link or remove it.");
            }
        }
    }
}

TEST_F(EditorTableControllerTest, LiveWrapping_TheEditedRowGrowsAsTheUserTypes_EditingGoesOn)
{
    EditorWindowController* editor = openEditor();
    editor->settings()->setFieldWrapping(true);
    editor->settings()->setLiveFieldWrapping(true);
    EditorTableController& tables = *editor->tableController();
    // Without stretching, the column keeps the 80-pixel width set next, which is narrow enough to
    // force the long value to wrap.
    tables.basicTableView()->horizontalHeader()->setStretchLastSection(false);
    tables.basicTableView()->setColumnWidth(BasicViewModel::ValueColumn, 80);
    FieldCellEditor* cell = editFirstField(editor, QString());
    ASSERT_TRUE(cell);
    const int oneLine = tables.basicTableView()->rowHeight(0);

    QTest::keyClicks(cell, QStringLiteral("a value far too long for one line of the cell"));
    // The row grows while typing goes on. The same editor stays open, with its cursor at the end
    // of the text.
    EXPECT_GT(tables.basicTableView()->rowHeight(0), oneLine);
    EXPECT_EQ(tables.basicTableView()->cellEditor(), cell);
    EXPECT_EQ(cell->cursorPosition(), cell->text().size());
}

TEST_F(EditorTableControllerTest, SelectRangeInField_EditsThatCellWithTheRangeSelected)
{
    EditorWindowController* editor = openEditor();
    EditorTableController& tables = *editor->tableController();
    editor->engine().currentRecord()->setFields(
        PlistDictionary{{QStringLiteral("F2"), QStringLiteral("call 555 now")}}, RecordDataTesting::key());
    // Field 1 holds "call 555 now". The range at 5 with length 3 is "555".
    tables.selectRangeInField(tables.basicTableView(), 1, 1, 5, 3, false);
    FieldCellEditor* cell = tables.basicTableView()->cellEditor();
    ASSERT_TRUE(cell);
    EXPECT_EQ(tables.currentField(), 1u);
    EXPECT_EQ(cell->selectedRange(), qMakePair(5, 3));
    EXPECT_EQ(tables.tableTextSelectedRange(), qMakePair(qsizetype(5), qsizetype(3)));
    // The colour is applied to the open cell editor's text.
    tables.setFieldFoundTextColor(Qt::red);
    EXPECT_EQ(cell->palette().color(QPalette::Text), QColor(Qt::red));
}

TEST_F(EditorTableControllerTest, AlternatingColors_FollowTheUserDefaultWhenThePreferencesSaySo)
{
    EditorWindowController* editor = openEditor();
    EditorTableController& tables = *editor->tableController();
    // Alternating colours are off until the user default is set and the notification is posted.
    EXPECT_FALSE(tables.listTableView()->alternatingRowColors());
    m_defaults.setBool(true, QStringLiteral("GeneralUseAlternatingColors"));
    // Both tables follow the notification, not just the visible one.
    NotificationCenter::defaultCenter().postNotification(
        EditorTableController::UseAlternatingColorChangedNotification, nullptr);
    EXPECT_TRUE(tables.listTableView()->alternatingRowColors());
    EXPECT_TRUE(tables.basicTableView()->alternatingRowColors());
}

TEST_F(EditorTableControllerTest, Drops_FillAnEmptyFieldReplaceOnlyWithControlAndRefuseElsewhere)
{
    EditorWindowController* editor = openEditor();
    EditorTableController& tables = *editor->tableController();
    RXTableView* basic = tables.basicTableView();
    const std::shared_ptr<RecordData> record = editor->engine().currentRecord();
    const auto value = [&](const char* field) {
        return record->fields().value(field).stringValue();
    };

    // Multi-line text becomes one line; the dropped text ends up selected in its cell.
    ASSERT_TRUE(tables.acceptDrop(basic, "Ann\nSmith", 0, 0, Qt::NoModifier, false));
    QCoreApplication::processEvents();
    EXPECT_EQ(value("F1"), "Ann Smith");
    ASSERT_TRUE(basic->cellEditor());
    // The joined "Ann Smith" is 9 characters, and all of them end up selected.
    EXPECT_EQ(basic->cellEditor()->selectedRange(), qMakePair(0, 9));
    EXPECT_TRUE(record->needsSync());
    EXPECT_TRUE(m_document->isDocumentEdited());
    tables.endEditing();

    // F1 now has a value, so a plain drop is refused with a beep. With Control held, the drop
    // replaces the value.
    EXPECT_FALSE(tables.acceptDrop(basic, "Bob", 0, 1, Qt::NoModifier, false));
    EXPECT_EQ(m_presenter.beepCount(), 1);
    EXPECT_TRUE(tables.acceptDrop(basic, "Bob", 0, 1, Qt::ControlModifier, false));
    QCoreApplication::processEvents();
    EXPECT_EQ(value("F1"), "Bob");

    // Nowhere to go: beside the rows, on the List View's "Text" column or beside it.
    tables.changeMode("List");
    RXTableView* list = tables.listTableView();
    // Refused targets are a row beyond the two fields, the List View's "Text" column (column 2),
    // and column -1. Each refusal beeps, bringing the count from 1 to 4.
    EXPECT_FALSE(tables.acceptDrop(basic, "x", 5, 1, Qt::NoModifier, false));
    EXPECT_FALSE(tables.acceptDrop(list, "x", 0, 2, Qt::NoModifier, false));
    EXPECT_FALSE(tables.acceptDrop(list, "x", 0, -1, Qt::NoModifier, false));
    EXPECT_EQ(m_presenter.beepCount(), 4);
    // A List drop fills the field of that row's record.
    EXPECT_TRUE(tables.acceptDrop(list, "555", 1, 1, Qt::NoModifier, false));
    QCoreApplication::processEvents();
    EXPECT_EQ(editor->engine().recordAtIndex(1)->fields().value("F2").stringValue(), "555");

    // Refused without a word in a clone.
    editor->setIsClone(true);
    // A clone refuses the drop without beeping, so the count stays at 4.
    EXPECT_FALSE(tables.acceptDrop(list, "x", 0, 1, Qt::NoModifier, false));
    EXPECT_EQ(m_presenter.beepCount(), 4);
}

TEST_F(EditorTableControllerTest, Drops_FromTheEditedCellMoveUnlessAltIsHeld)
{
    EditorWindowController* editor = openEditor();
    EditorTableController& tables = *editor->tableController();
    RXTableView* basic = tables.basicTableView();
    const std::shared_ptr<RecordData> record = editor->engine().currentRecord();
    FieldCellEditor* cell = editFirstField(editor, "Ann Smith");
    ASSERT_TRUE(cell);
    // Selects "Smith", the 5 characters from index 4.
    cell->setSelection(4, 5);

    // The last argument marks the dragged text as coming from the edited cell, and dropping it
    // back on that cell is refused.
    EXPECT_FALSE(tables.acceptDrop(basic, "Smith", 0, 1, Qt::NoModifier, true)); // its own cell
    EXPECT_TRUE(tables.acceptDrop(basic, "Smith", 1, 1, Qt::NoModifier, true));
    QCoreApplication::processEvents();
    // A move takes the selection out of F1, leaving "Ann " with its trailing space.
    EXPECT_EQ(record->fields().value("F1").stringValue(), "Ann ");
    EXPECT_EQ(record->fields().value("F2").stringValue(), "Smith");

    cell = editFirstField(editor, "Ann Smith");
    ASSERT_TRUE(cell);
    cell->setSelection(0, 3);
    // F1 is stored again, so the Alt drop has "Ann Smith" in the record to keep.
    record->setFields(PlistDictionary{{"F1", "Ann Smith"}}, RecordDataTesting::key());
    // Alt copies instead of moving, so F1 keeps its value.
    EXPECT_TRUE(tables.acceptDrop(basic, "Ann", 1, 1, Qt::AltModifier, true));
    QCoreApplication::processEvents();
    EXPECT_EQ(record->fields().value("F1").stringValue(), "Ann Smith");
    EXPECT_EQ(record->fields().value("F2").stringValue(), "Ann");
}

TEST_F(EditorTableControllerTest, Drops_ReachTheTableAsPlainTextOnly)
{
    EditorWindowController* editor = openEditor();
    RXTableView* basic = editor->tableController()->basicTableView();
    // The centre of row 1 in column 1, which is F2's value cell.
    const QPoint onSecondRow = basic->visualRect(basic->model()->index(1, 1)).center();
    const auto drop = [&](QMimeData& data) {
        // A drag enters before it drops.
        QDragEnterEvent enter(onSecondRow, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(basic->viewport(), &enter);
        QDropEvent event(onSecondRow, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(basic->viewport(), &event);
        QCoreApplication::processEvents();
        return event.isAccepted();
    };
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/tmp/a.txt")});
    // A drag carrying only file URLs is refused, so nothing reaches F2.
    EXPECT_FALSE(drop(files));
    QMimeData text;
    text.setText("555-1234");
    EXPECT_TRUE(drop(text));
    EXPECT_EQ(editor->engine().currentRecord()->fields().value("F2").stringValue(), "555-1234");
}

TEST_F(EditorTableControllerTest, HeaderClicks_FitColumnsToValuesOrTitlesAndStoreTheWidths)
{
    EditorWindowController* editor = openEditor();
    EditorTableController& tables = *editor->tableController();
    tables.changeMode("List");
    RXTableView* list = tables.listTableView();
    editor->engine().recordAtIndex(0)->setFields(PlistDictionary{{"F1", "Al"}}, RecordDataTesting::key());
    editor->engine().recordAtIndex(1)->setFields(PlistDictionary{{"F1", "A considerably longer name"}}, RecordDataTesting::key());
    editor->settings()->setDatafileSettingsDidChange(false);
    const QFontMetricsF metrics(list->font());
    // Half the fields' font size, added as padding to each fitted width.
    const float half = float(editor->settings()->fieldsFontSize() / 2);
    const auto storedWidth = [&](int field) {
        return editor->settings()->fields().at(field).asDictionary()->value("Width").doubleValue();
    };

    // Alt: the column fits its widest value.
    tables.tableViewMouseDownInHeaderOfTableColumn(0, Qt::AltModifier);
    // The width is the widest value's width plus the padding. The stored width is that float, and
    // the column shows its ceiling.
    const float fitted = float(metrics.size(0, "A considerably longer name").width()) + half;
    EXPECT_FLOAT_EQ(float(storedWidth(0)), fitted);
    EXPECT_EQ(list->columnWidth(0), int(std::ceil(fitted)));
    EXPECT_TRUE(editor->settings()->datafileSettingsDidChange());

    // Alt-Shift on the "Text" column narrows it to its title, never widens it.
    editor->settings()->setTextColumnWidth(10);
    // The "Text" column's title is wider than 10 pixels, and Alt+Shift only narrows, so 10 stays.
    tables.tableViewMouseDownInHeaderOfTableColumn(2, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(list->columnWidth(2), 10);

    // Control: every column fitted to values, then widened to titles; "Text" at 300.
    tables.tableViewMouseDownInHeaderOfTableColumn(1, Qt::ControlModifier);
    const float phoneTitle = float(metrics.size(0, "Phone").width()) + half;
    // F2 has no values, so its width is its title plus the padding, but never less than twice the
    // font's point size.
    EXPECT_FLOAT_EQ(float(storedWidth(1)),
                    std::max(phoneTitle, 2.0f * float(list->font().pointSizeF())));
    EXPECT_EQ(list->columnWidth(2), 300);

    // A plain click changes nothing.
    list->setColumnWidth(0, 40);
    tables.tableViewMouseDownInHeaderOfTableColumn(0, Qt::NoModifier);
    EXPECT_EQ(list->columnWidth(0), 40);
}

TEST_F(EditorTableControllerTest, StoredWidths_NotFiniteTakeTheDefaultTooLargeAreBounded)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    EditorWindowController* editor = openEditor();
    EditorTableController& tables = *editor->tableController();
    const struct {
        double stored;
        int shown;
    } cases[] = {{nan, 100}, {infinity, 100}, {-infinity, 100}, {1e300, 1 << 16}, {-5, 0}};
    const auto storeWidths = [&](double width) {
        PlistArray fields = editor->settings()->fields();
        fields[0].asDictionary()->insert(DatafileSettingsData::FieldWidthKey, width);
        editor->settings()->setTextColumnWidth(float(width));
        tables.setupListTable();
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.stored);
        // Each case first stores 150.7, shown truncated as 150, so a case that changes nothing
        // would still be caught.
        storeWidths(150.7);
        ASSERT_EQ(tables.listTableView()->columnWidth(0), 150);
        storeWidths(testCase.stored);
        EXPECT_EQ(tables.listTableView()->columnWidth(0), testCase.shown);
        // The "Text" width is stored as a float, and float(1e300) is infinite, so that case shows
        // the "Text" default of 300 rather than the bound.
        EXPECT_EQ(tables.listTableView()->columnWidth(2),
                  std::isfinite(float(testCase.stored)) ? testCase.shown : 300);
    }
}

TEST_F(EditorTableControllerTest, EveryWayOfChangingAField_GoesThroughOneDoor)
{
    // Each way changes one field of one record: that record is stamped once, the change is
    // posted once, and ending an edit that changed nothing marks nothing at all.
    enum class Way { BasicTyping, ListTyping, Drop, UntouchedValue, UntouchedEmptyField };
    const struct {
        Way way;
        const char* name;
        bool changes;
    } cases[] = {
        {Way::BasicTyping, "typing in a Basic cell", true},
        {Way::ListTyping, "typing in a List cell", true},
        {Way::Drop, "a drop", true},
        {Way::UntouchedValue, "an edit of a value left as it was", false},
        {Way::UntouchedEmptyField, "an edit of an empty field left empty", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EditorWindowController* editor = openEditor();
        EditorTableController& tables = *editor->tableController();
        const std::shared_ptr<RecordData> record = editor->engine().currentRecord();
        // Every way starts from F1 "Ann", with the record not needing sync and its modification
        // date saved, so each change can be detected.
        record->setFields(PlistDictionary{{"F1", "Ann"}}, RecordDataTesting::key());
        record->setNeedsSync(false);
        editor->reloadTables();
        const PlistDate modified = record->modifiedDate();
        QStringList posted;
        // Collects the identifier carried by each record-change notification from this document.
        NotificationCenter::defaultCenter().addObserver(
            "DidChangeRecordNotification", m_document, &tables, [&](const Notification& note) {
                posted.append(note.userInfo.value("Identifier").toString());
            });

        switch (c.way) {
        case Way::BasicTyping:
        case Way::UntouchedValue:
        case Way::UntouchedEmptyField: {
            // The Basic View's row 1 is F2, which is empty in this record.
            const int row = c.way == Way::UntouchedEmptyField ? 1 : 0;
            tables.singleClicked(BasicViewModel::ValueColumn, row);
            FieldCellEditor* cell = tables.basicTableView()->cellEditor();
            ASSERT_TRUE(cell);
            if (c.way == Way::BasicTyping)
                QTest::keyClicks(cell, "Smith");
            // Return ends the edit. Without typing, the value is left as it was.
            QTest::keyClick(cell, Qt::Key_Return);
            break;
        }
        case Way::ListTyping: {
            tables.changeMode("List");
            // Column 1, row 0 of the List View is F2 of the current record.
            tables.singleClicked(1, 0);
            FieldCellEditor* cell = tables.listTableView()->cellEditor();
            ASSERT_TRUE(cell);
            QTest::keyClicks(cell, "555");
            QTest::keyClick(cell, Qt::Key_Tab);
            break;
        }
        case Way::Drop:
            ASSERT_TRUE(tables.acceptDrop(tables.basicTableView(), "555", 1, 1, Qt::NoModifier,
                                          false));
            QCoreApplication::processEvents();
            break;
        }
        tables.endEditing();

        // A change posts its record's identifier exactly once, while an untouched edit posts
        // nothing and leaves both the sync flag and the modification date alone.
        EXPECT_EQ(posted, c.changes ? QStringList{record->identifier()} : QStringList());
        EXPECT_EQ(record->needsSync(), c.changes);
        EXPECT_EQ(record->modifiedDate() != modified, c.changes);
        if (c.changes) {
            EXPECT_TRUE(m_document->isDocumentEdited());
        }
        if (c.way == Way::UntouchedEmptyField) {
            // Ending an edit of an empty field must not add F2 to the record.
            EXPECT_FALSE(record->fields().contains("F2")); // not even an empty value
        }
        if (c.way == Way::UntouchedValue) {
            EXPECT_FALSE(m_document->isDocumentEdited());
        }
        // Each case removes its observer, drops its documents and deletes their windows, so the
        // next case starts without them.
        NotificationCenter::defaultCenter().removeObserver(&tables);
        m_documents.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(EditorTableControllerTest, TextColumn_WidenedByTheTextScale_StoredUnscaled)
{
    EditorWindowController* editor = openEditor();
    EditorTableController& tables = *editor->tableController();
    editor->settings()->setTextColumnWidth(150);
    const int textColumn = 2;
    const struct {
        int step;
        int shown;
    } cases[] = {
        {EditorScaleController::ActualSizeStep, 150}, {7 /* 200% */, 300}, {2 /* 50% */, 75}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        editor->scaleController().applyScaleFactor(c.step);
        tables.setupListTable();
        EXPECT_EQ(tables.listTableView()->columnWidth(textColumn), c.shown);
    }

    // Resized by the user while zoomed: the width is kept as at actual size, so that laying
    // the table out again does not grow it.
    editor->scaleController().applyScaleFactor(7);
    tables.changeMode("List");
    tables.setupListTable();
    // At 200%, a width of 400 pixels is stored as 200. Laying the table out again then shows 400,
    // not 800.
    tables.listTableView()->setColumnWidth(textColumn, 400);
    EXPECT_FLOAT_EQ(editor->settings()->textColumnWidth(), 200);
    tables.setupListTable();
    EXPECT_EQ(tables.listTableView()->columnWidth(textColumn), 400);
}

TEST_F(EditorTableControllerTest, HugeValues_CellsShowTheirStartEditingTakesThemWhole)
{
    EditorWindowController* editor = openEditor();
    EditorTableController& tables = *editor->tableController();
    const QString huge(20 * 1024 * 1024, QLatin1Char('w'));
    const QString emoji = QStringLiteral("\U0001F600");
    struct Case {
        QString value;
        QString shown;
    };
    // A value of more than 2000 characters shows its first 2000 followed by an ellipsis, while
    // exactly 2000 shows whole. When the cut would fall inside the emoji's surrogate pair, only
    // the 1999 characters before it are kept.
    const Case cases[] = {
        {huge, QString(2000, QLatin1Char('w')) + QChar(0x2026)},
        {QString(2000, QLatin1Char('a')), QString(2000, QLatin1Char('a'))},
        {QString(2001, QLatin1Char('a')), QString(2000, QLatin1Char('a')) + QChar(0x2026)},
        // Never half a character at the cut.
        {QString(1999, QLatin1Char('a')) + emoji, QString(1999, QLatin1Char('a')) + QChar(0x2026)},
    };
    const std::shared_ptr<RecordData> record = editor->engine().currentRecord();
    for (const Case& c : cases) {
        record->setFields(PlistDictionary{{QStringLiteral("F1"), c.value}},
                          RecordDataTesting::key());
        editor->reloadTables();
        for (QAbstractItemModel* model :
             {tables.basicTableView()->model(), tables.listTableView()->model()}) {
            const QModelIndex cell = model == tables.basicTableView()->model()
                                         ? model->index(0, BasicViewModel::ValueColumn)
                                         : model->index(0, 0);
            EXPECT_EQ(cell.data(Qt::DisplayRole).toString(), c.shown);
            // The edit role still returns the whole value, in both tables.
            EXPECT_EQ(cell.data(Qt::EditRole).toString().size(), c.value.size());
        }
    }
    // The Text column looks no further than its 300 characters for the line's end.
    record->setTextString(QString(300, QLatin1Char('t')) + QLatin1Char('\n') + huge,
                          RecordDataTesting::key());
    editor->reloadTables();
    QAbstractItemModel* list = tables.listTableView()->model();
    // The "Text" column shows the text up to its first line break, here the 300 "t" characters,
    // without reading the 20-million-character rest.
    EXPECT_EQ(list->index(0, 2).data().toString(), QString(300, QLatin1Char('t')));
    EXPECT_EQ(ListViewModel::textCell(QStringLiteral("ab\ncd")), "ab");

    // The whole value, not what the cell shows, reaches the cell's editor and comes back.
    const QString longer = QString(5000, QLatin1Char('v')) + QStringLiteral("end");
    record->setFields(PlistDictionary{{QStringLiteral("F1"), longer}}, RecordDataTesting::key());
    editor->reloadTables();
    tables.singleClicked(BasicViewModel::ValueColumn, 0);
    ASSERT_TRUE(tables.basicTableView()->cellEditor());
    // The editor gets all 5003 characters, not the display role's cut value.
    EXPECT_EQ(tables.basicTableView()->cellEditor()->text(), longer);
    tables.endEditing();
    EXPECT_EQ(record->fields().stringForKey(QStringLiteral("F1")), longer);
}

TEST_F(EditorTableControllerTest, ManyFields_EveryListColumnTakesItsStoredWidth)
{
    auto document = std::make_unique<DatafileDocument>();
    PlistArray fields;
    // 20000 fields, each with a stored width between 40 and 129, cycling.
    constexpr int fieldCount = 20000;
    for (int i = 0; i < fieldCount; ++i)
        fields.append(PlistDictionary{
            {DatafileSettingsData::FieldIdentifierKey, QStringLiteral("F%1").arg(i)},
            {DatafileSettingsData::FieldNameKey, QStringLiteral("Column %1").arg(i)},
            {DatafileSettingsData::FieldWidthKey, double(40 + i % 90)}});
    document->datafileSettings()->setFields(fields);
    document->datafileSettings()->setTextColumnWidth(333);
    m_document = show(std::move(document));
    EditorTableController& tables = *editorOf(m_document)->tableController();
    tables.changeMode(EditorTableController::ListMode);
    QTableView* list = tables.listTableView();
    // The List View has one column per field plus the "Text" column at the end, which takes the
    // stored 333.
    ASSERT_EQ(list->model()->columnCount(), fieldCount + 1);
    for (int i = 0; i < fieldCount; ++i)
        ASSERT_EQ(list->columnWidth(i), 40 + i % 90) << i;
    EXPECT_EQ(list->columnWidth(fieldCount), 333);
    // The header paints again once they are set, at the places the widths give.
    EXPECT_TRUE(list->horizontalHeader()->updatesEnabled());
    // Section 3 starts after the first three widths: 40 + 41 + 42 = 123.
    EXPECT_EQ(list->horizontalHeader()->sectionPosition(3), 40 + 41 + 42);
}

TEST_F(EditorTableControllerTest, WordLongerThanAnyLine_CellEditorWrapsItAnywhereInBothViews)
{
    EditorWindowController* editor = openEditor();
    EditorTableController& tables = *editor->tableController();
    const std::shared_ptr<RecordData> record = editor->engine().currentRecord();
    struct Case {
        QString value;
        bool longWord;
    };
    // A single 200000-character word, and ordinary short words.
    const Case cases[] = {
        {QString(200000, QLatin1Char('w')) + QStringLiteral(" end"), true},
        {QStringLiteral("several short words"), false},
    };
    for (const Case& c : cases) {
        for (const QString& mode :
             {EditorTableController::BasicMode, EditorTableController::ListMode}) {
            record->setFields(PlistDictionary{{QStringLiteral("F1"), c.value}},
                              RecordDataTesting::key());
            tables.changeMode(mode);
            editor->reloadTables();
            const bool basic = mode == EditorTableController::BasicMode;
            tables.singleClicked(basic ? BasicViewModel::ValueColumn : 0, 0);
            const FieldCellEditor* cell =
                (basic ? tables.basicTableView() : tables.listTableView())->cellEditor();
            ASSERT_TRUE(cell) << qPrintable(mode);
            EXPECT_EQ(cell->text(), c.value);
            // Only the long word switches the editor to wrapping anywhere. Short words wrap at
            // word boundaries where possible.
            EXPECT_EQ(cell->wordWrapMode(), c.longWord ? QTextOption::WrapAnywhere
                                                       : QTextOption::WrapAtWordBoundaryOrAnywhere)
                << qPrintable(mode);
            // The long word wraps at the widget's width in both views. For short words only the
            // List View is checked, and there the editor does not wrap at its width.
            if (c.longWord || !basic) {
                EXPECT_EQ(cell->lineWrapMode() == QPlainTextEdit::WidgetWidth, c.longWord)
                    << qPrintable(mode);
            }
            tables.endEditing();
            // In both views the value comes back unchanged when editing ends.
            EXPECT_EQ(record->fields().stringForKey(QStringLiteral("F1")), c.value);
        }
    }
}
