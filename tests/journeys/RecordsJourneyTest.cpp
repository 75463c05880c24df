// A user's journeys through the Records menu: moving between records in the Basic View,
// adding, ordering and locking records, and the record information palette.
#include "JourneyTestBase.h"

#include "BasicViewModel.h"
#include "FileURL.h"
#include "EditorTableController.h"
#include "FieldCellEditor.h"
#include "FreeformTextView.h"
#include "GotoRecordSheetController.h"
#include "MoveRecordSheetController.h"
#include "RXTableView.h"
#include "RecordInfoPaletteController.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTextCursor>

namespace {

// The key under which a saved record's Fields dictionary holds the value typed into the Basic
// View's first field, as read back when the "Six" record and the duplicated record are checked.
const QString nameField = QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301");

// Builds a record identifier from n by zero-padding it to eight digits in front of a fixed tail,
// so numbered(3) gives "00000003-0000-4000-8000-000000000000"; the five-record fixture's records
// are looked up and compared by these.
QString numbered(int n)
{
    return QStringLiteral("%1-0000-4000-8000-000000000000").arg(n, 8, 10, QLatin1Char('0'));
}

// Each journey opens a fresh copy of a fixture through the base class and drives it by keys and
// menu commands; the helpers below read state back from the editor or from a saved datafile.
class RecordsJourneyTest : public JourneyTestBase {
protected:
    // The name the Basic View shows for the record on screen.
    static QString shownName(EditorWindowController* editor)
    {
        // Row 0 of the value column is the first field of the current record; in the five-record
        // fixture that value is the record's number, so "2" means the second record is on screen.
        const BasicViewModel* basic = editor->tableController()->basicViewModel();
        return basic->data(basic->index(0, BasicViewModel::ValueColumn), Qt::DisplayRole).toString();
    }

    // Returns record identifiers in the order the saved Catalog array lists them. Every entry must
    // be a dictionary holding an Identifier string, because the accessors are dereferenced without
    // checks.
    static QStringList catalogOf(const PlistDictionary& datafile)
    {
        QStringList identifiers;
        const PlistValue catalog = datafile.value("Catalog");
        for (const PlistValue& entry : *catalog.asArray())
            identifiers.append(*entry.asDictionary()->value("Identifier").asString());
        return identifiers;
    }

    // Walks only the selected records, from index 0 up to selectedRecordCount, so omitted records
    // are left out. Each record's text string gives its name, so ordering checks read as lists
    // like {"1", "3", "4", "2", "5"}.
    static QStringList order(EditorWindowController* editor)
    {
        QStringList names;
        for (qint64 i = 0; i < editor->engine().selectedRecordCount(); ++i)
            names.append(editor->engine().recordAtIndex(i)->textString());
        return names;
    }

    // Types the number into the sheet on screen and presses Return.
    template <typename Sheet> static void answerNumberSheet(const QString& number)
    {
        // The sheet is found as the topmost one of the requested type, so the menu command that
        // opens it must be chosen just before this call.
        auto* sheet = VKSheetController::topmostController<Sheet>();
        ASSERT_TRUE(sheet);
        QTest::keyClicks(sheet->numberField(), number);
        QTest::keyClick(sheet->numberField(), Qt::Key_Return);
        // The Return key must both accept the number and close the sheet; a sheet still visible
        // here means the entry was not taken.
        EXPECT_FALSE(sheet->window()->isVisible());
    }

    // Keys go to the editor's window, not to a focused child, so the window's shortcuts handle
    // them whatever field has focus.
    void key(EditorWindowController* editor, Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        QTest::keyClick(editor->window(), key, modifiers);
    }
};

} // namespace

TEST_F(RecordsJourneyTest, BasicView_MovesByKeysTheSheetAndTheHistory)
{
    EditorWindowController* editor = openWithCommand(copyFixture("five.nv3"));
    ASSERT_TRUE(editor);
    ASSERT_EQ(shownName(editor), "1");
    QWidget* window = editor->window();
    showMenusOf(window);
    // History is empty on opening, so Back is expected off before any move.
    EXPECT_FALSE(menuItem(window, "goBackOneRecord:")->isEnabled());

    // Command maps to Control here. With Command, Apostrophe moves to the next record and
    // Semicolon to the previous one, wrapping at both ends. With Command-Control, Apostrophe jumps
    // to the last record and Semicolon to the first.
    const Qt::KeyboardModifiers command = Qt::ControlModifier;
    const Qt::KeyboardModifiers commandControl = Qt::ControlModifier | Qt::MetaModifier;
    key(editor, Qt::Key_Apostrophe, command);
    EXPECT_EQ(shownName(editor), "2");
    key(editor, Qt::Key_Semicolon, command);
    key(editor, Qt::Key_Semicolon, command); // from the first: the last
    EXPECT_EQ(shownName(editor), "5");
    key(editor, Qt::Key_Apostrophe, command); // from the last: the first
    EXPECT_EQ(shownName(editor), "1");
    key(editor, Qt::Key_Apostrophe, commandControl);
    EXPECT_EQ(shownName(editor), "5");
    key(editor, Qt::Key_Semicolon, commandControl);
    EXPECT_EQ(shownName(editor), "1");
    EXPECT_EQ(editor->freeformTextView()->plainText(), "1");

    // The Go To sheet takes a record number counted from 1, so typing "4" shows the fourth record.
    ASSERT_TRUE(chooseMenuItem(window, "goToRecordNumber:"));
    answerNumberSheet<GotoRecordSheetController>("4");
    EXPECT_EQ(shownName(editor), "4");

    // Back and forward walk what was shown: 1 2 1 5 1 5 1 4.
    key(editor, Qt::Key_Semicolon, commandControl | Qt::AltModifier);
    // Starting from 4, the first Back gives 1 and the second gives 5. Forward then returns to 1,
    // and a further Back returns to 5.
    EXPECT_EQ(shownName(editor), "1");
    key(editor, Qt::Key_Semicolon, commandControl | Qt::AltModifier);
    EXPECT_EQ(shownName(editor), "5");
    ASSERT_TRUE(chooseMenuItem(window, "goForwardOneRecord:"));
    EXPECT_EQ(shownName(editor), "1");
    ASSERT_TRUE(chooseMenuItem(window, "goBackOneRecord:"));
    // From 5, Next wraps round to 1 and a second Next reaches 2, which is a new visit.
    ASSERT_TRUE(chooseMenuItem(window, "goToNextRecord:"));
    ASSERT_TRUE(chooseMenuItem(window, "goToNextRecord:"));
    EXPECT_EQ(shownName(editor), "2");
    EXPECT_FALSE(chooseMenuItem(window, "goForwardOneRecord:")); // a new visit ends the way forward
    // Last shows 5, Previous shows 4 and First shows 1, so all three commands are covered without
    // depending on where the history stands.
    ASSERT_TRUE(chooseMenuItem(window, "goToLastRecord:"));
    ASSERT_TRUE(chooseMenuItem(window, "goToPreviousRecord:"));
    ASSERT_TRUE(chooseMenuItem(window, "goToFirstRecord:"));
    EXPECT_EQ(shownName(editor), "1");
    // Looking is no change.
    EXPECT_FALSE(editor->document()->isDocumentEdited());
}

TEST_F(RecordsJourneyTest, AddRecord_TypedIntoAndSaved_AnEmptyOneLeftIsRemoved)
{
    const QString path = copyFixture("five.nv3");
    EditorWindowController* editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    QWidget* window = editor->window();
    key(editor, Qt::Key_Apostrophe, Qt::ControlModifier); // record 2

    // Command-Equals adds a record just after the one on screen. From record 2 at index 1, the new
    // one lands at index 2.
    key(editor, Qt::Key_Equal, Qt::ControlModifier);
    // The first field is being edited, in the new record after record 2.
    auto* cell = qobject_cast<FieldCellEditor*>(QApplication::focusWidget());
    ASSERT_TRUE(cell);
    QTest::keyClicks(cell, "Six");
    EXPECT_EQ(editor->engine().indexOfCurrentRecord(), 2);

    // Another, left empty: moving on removes it.
    key(editor, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(editor->engine().catalog()->count(), 7);
    key(editor, Qt::Key_Apostrophe, Qt::ControlModifier);
    EXPECT_EQ(editor->engine().catalog()->count(), 6);
    EXPECT_EQ(shownName(editor), "3");

    // Add Empty Record with the new records going last, then the clipboard as plain text.
    editor->settings()->setNewRecordLocation(2);
    ASSERT_TRUE(chooseMenuItem(window, "addRecord:"));
    EXPECT_EQ(editor->engine().indexOfCurrentRecord(), 6);
    // The clipboard holds both italic HTML and plain text, so the two paste commands can be told
    // apart by the font of the result.
    auto* clipboard = new QMimeData;
    clipboard->setHtml("<i>Seven</i>");
    clipboard->setText("Seven");
    QApplication::clipboard()->setMimeData(clipboard);
    ASSERT_TRUE(chooseMenuItem(window, "addRecordWithPasteAsPlainText:"));
    EXPECT_EQ(editor->freeformTextView()->plainText(), "Seven");
    EXPECT_EQ(editor->engine().catalog()->count(), 7); // the empty record on screen took it
    // This time the record on screen already has text, so a new record is added, making eight.
    // Position 2 falls inside "Seven", whose character there must carry the italic from the HTML.
    ASSERT_TRUE(chooseMenuItem(window, "addRecordWithPaste:"));
    EXPECT_EQ(editor->engine().catalog()->count(), 8);
    QTextCursor cursor(editor->freeformTextView()->document());
    cursor.setPosition(2);
    EXPECT_TRUE(cursor.charFormat().fontItalic());

    // Add Record with Alt held pastes too.
    QTest::keyPress(window, Qt::Key_Alt, Qt::AltModifier);
    ASSERT_TRUE(chooseMenuItem(window, "addRecordWithToggle:"));
    QTest::keyRelease(window, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_EQ(editor->engine().catalog()->count(), 9);
    EXPECT_EQ(editor->freeformTextView()->plainText(), "Seven");

    // Command-S saves to the fixture copy, which is then read back as a property list.
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
    const PlistDictionary saved = readDatafile(path);
    const QStringList catalog = catalogOf(saved);
    ASSERT_EQ(catalog.size(), 9);
    // The saved order must match the editing order: records 1 and 2, then "Six" at index 2, then
    // records 3 to 5, then the three pasted records at indexes 6 to 8.
    EXPECT_EQ(catalog.mid(0, 2), QStringList({numbered(1), numbered(2)}));
    const PlistValue records = saved.value("Records");
    const PlistValue six = records.asDictionary()->value(catalog.at(2));
    EXPECT_EQ(six.asDictionary()->value("Fields").asDictionary()->value(nameField), PlistValue("Six"));
    EXPECT_EQ(catalog.mid(3, 3), QStringList({numbered(3), numbered(4), numbered(5)}));
    // The new records have generated identifiers, so they are found through their catalog
    // positions rather than through numbered().
    for (int i = 6; i < 9; ++i) {
        const PlistValue pasted = records.asDictionary()->value(catalog.at(i));
        EXPECT_EQ(pasted.asDictionary()->value("TextString"), PlistValue("Seven"));
    }
}

TEST_F(RecordsJourneyTest, Order_MakeFirstMakeLastAndMoveAfter_AreSaved)
{
    const QString path = copyFixture("five.nv3");
    EditorWindowController* editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    QWidget* window = editor->window();
    key(editor, Qt::Key_Apostrophe, Qt::ControlModifier); // 2
    // Record 2 is moved after the record numbered 4, which turns 1 2 3 4 5 into 1 3 4 2 5. The
    // moved record stays on screen.
    ASSERT_TRUE(chooseMenuItem(window, "moveAfterRecordNumber:"));
    answerNumberSheet<MoveRecordSheetController>("4");
    EXPECT_EQ(order(editor), QStringList({"1", "3", "4", "2", "5"}));
    EXPECT_EQ(shownName(editor), "2");
    ASSERT_TRUE(chooseMenuItem(window, "makeThisTheFirstRecord:"));
    EXPECT_EQ(order(editor), QStringList({"2", "1", "3", "4", "5"}));
    // In the order 2 1 3 4 5, Next from record 2 at the front reaches record 1.
    key(editor, Qt::Key_Apostrophe, Qt::ControlModifier); // 1
    ASSERT_TRUE(chooseMenuItem(window, "makeThisTheLastRecord:"));
    EXPECT_EQ(order(editor), QStringList({"2", "3", "4", "5", "1"}));
    EXPECT_EQ(shownName(editor), "1");
    // Making the last record last again must leave the order unchanged.
    ASSERT_TRUE(chooseMenuItem(window, "makeThisTheLastRecord:")); // the last already
    EXPECT_EQ(order(editor), QStringList({"2", "3", "4", "5", "1"}));

    // The saved Catalog follows the final order, so identifiers appear as 2 3 4 5 1.
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(catalogOf(readDatafile(path)),
              QStringList({numbered(2), numbered(3), numbered(4), numbered(5), numbered(1)}));
}

TEST_F(RecordsJourneyTest, Locks_SetFromTheMenu_SurviveClosingAndOpening)
{
    const QString path = copyFixture("five.nv3");
    EditorWindowController* editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    // Lock All, then Unlock All, then Revert are expected to leave the loaded locks in place,
    // since the first record still shows the locked image afterwards.
    ASSERT_TRUE(chooseMenuItem(editor->window(), "lockAllRecords:"));
    ASSERT_TRUE(chooseMenuItem(editor->window(), "unlockAllRecords:"));
    ASSERT_TRUE(chooseMenuItem(editor->window(), "revertAllRecordsLockedState:"));
    EXPECT_EQ(editor->recordLockedImageName(), "TB_C_recordlocked");
    key(editor, Qt::Key_Apostrophe, Qt::ControlModifier);
    // Record 2 is unlocked here; its text becomes editable and the document is still not marked
    // edited.
    ASSERT_TRUE(chooseMenuItem(editor->window(), "toggleRecordLocked:"));
    EXPECT_EQ(editor->recordLockedImageName(), "TB_C_recordunlocked");
    EXPECT_FALSE(editor->freeformTextView()->isReadOnly());
    EXPECT_FALSE(editor->document()->isDocumentEdited());

    // Command-W closes the window. Processing the deferred deletes lets the document go away
    // before it is looked up again.
    QTest::keyClick(editor->window(), Qt::Key_W, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // No alert means the close raised no save prompt, even though the lock on record 2 changed.
    EXPECT_TRUE(m_presenter.alerts().isEmpty());
    ASSERT_FALSE(DocumentController::shared().documentForURL(QUrl::fromLocalFile(path)));

    // The start window is brought forward again so the next open command has a window to act on.
    activate(&m_assembly->startWindow());
    editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    QStringList locked;
    // Each fixture record is looked up by identifier. After reopening, only record 2 should be
    // unlocked, so the lock change was saved on close.
    for (int n = 1; n <= 5; ++n)
        if (editor->engine().recordForIdentifier(numbered(n))->recordLocked())
            locked.append(QString::number(n));
    EXPECT_EQ(locked, QStringList({"1", "3", "4", "5"}));
    EXPECT_TRUE(editor->freeformTextView()->isReadOnly());
    EXPECT_EQ(editor->recordLockedImageName(), "TB_C_recordlocked");
}

TEST_F(RecordsJourneyTest, RecordInfo_FocusCommandsAndSelectAll_FromTheMenus)
{
    EditorWindowController* editor = openWithCommand(copyFixture("good.nv3"));
    ASSERT_TRUE(editor);
    QWidget* window = editor->window();

    // The palette is one shared instance, not one per window. It fills from the record on screen,
    // and the editor window stays active while it is open.
    ASSERT_TRUE(chooseMenuItem(window, "showRecordInfo:"));
    RecordInfoPaletteController& palette =
        RecordInfoPaletteController::sharedRecordInfoPaletteController();
    EXPECT_TRUE(palette.isVisible());
    EXPECT_EQ(palette.createdByText()->text(), "Pat Example");
    EXPECT_EQ(palette.recordSizeText()->text(), "18 Bytes"); // "Bob Jones" twice
    EXPECT_EQ(QApplication::activeWindow(), window);

    // These two menu commands move focus between the freeform text and the field table.
    ASSERT_TRUE(chooseMenuItem(window, "activateFreeformText:"));
    EXPECT_EQ(QApplication::focusWidget(), editor->freeformTextView());
    ASSERT_TRUE(chooseMenuItem(window, "activateField:"));
    EXPECT_TRUE(editor->tableViewActive());

    // With one of the two records omitted, Select All shows both again.
    ASSERT_EQ(editor->engine().selectedRecordCount(), 2);
    // The second record is omitted straight through the catalog, leaving one record selected until
    // Select All runs.
    editor->engine().catalog()->omitIdentifier(editor->engine().recordAtIndex(1)->identifier(), true);
    ASSERT_TRUE(chooseMenuItem(window, "selectAllRecords:"));
    EXPECT_EQ(editor->engine().selectedRecordCount(), 2);
    // With nothing left omitted, choosing Select All again is expected to fail.
    EXPECT_FALSE(chooseMenuItem(window, "selectAllRecords:"));
    // The shared palette is hidden at the end so it does not stay visible after this test.
    palette.window()->hide();
}

TEST_F(RecordsJourneyTest, Delete_ByKeyAndMenu_AskedOrNot_IsSaved)
{
    const QString path = copyFixture("five.nv3");
    EditorWindowController* editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    QWidget* window = editor->window();
    key(editor, Qt::Key_Apostrophe, Qt::ControlModifier); // 2

    // Cancelled, then confirmed.
    m_presenter.answerAlerts({AlertSecondButtonReturn, AlertFirstButtonReturn});
    // Command-Minus and the Delete Record menu item raise alerts with different message texts,
    // "Delete Record" and "Delete Record?". Only the confirmed one removes record 2, and record 3
    // is shown after it.
    key(editor, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(m_presenter.lastAlert().request.messageText, "Delete Record");
    EXPECT_EQ(order(editor), QStringList({"1", "2", "3", "4", "5"}));
    ASSERT_TRUE(chooseMenuItem(window, "deleteRecord:"));
    EXPECT_EQ(m_presenter.lastAlert().request.messageText, "Delete Record?");
    EXPECT_EQ(order(editor), QStringList({"1", "3", "4", "5"}));
    EXPECT_EQ(shownName(editor), "3");

    // Shift and Alt held: at once.
    QTest::keyPress(window, Qt::Key_Alt, Qt::AltModifier | Qt::ShiftModifier);
    ASSERT_TRUE(chooseMenuItem(window, "deleteRecordWithToggle:"));
    QTest::keyRelease(window, Qt::Key_Alt, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(m_presenter.alerts().size(), 2);
    EXPECT_EQ(order(editor), QStringList({"1", "4", "5"}));

    // Deleting the last record, 5, shows record 1. Deleting record 1 then leaves record 4 alone.
    ASSERT_TRUE(chooseMenuItem(window, "goToLastRecord:"));
    ASSERT_TRUE(chooseMenuItem(window, "deleteRecordWithoutWarning:"));
    EXPECT_EQ(shownName(editor), "1");
    ASSERT_TRUE(chooseMenuItem(window, "deleteRecordWithoutWarning:"));
    // One record left: the commands are off.
    showMenusOf(window);
    // The record name is streamed into each failure message, so a failing check shows which
    // command was still on.
    for (const char* command : {"deleteRecord:", "deleteRecordWithToggle:", "deleteRecordWithoutWarning:"})
        EXPECT_FALSE(menuItem(window, command)->isEnabled()) << command;

    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
    // The save keeps only record 4's identifier.
    EXPECT_EQ(catalogOf(readDatafile(path)), QStringList({numbered(4)}));
}

TEST_F(RecordsJourneyTest, Duplicate_FromTheMenu_IsSavedBesideItsSource)
{
    const QString path = copyFixture("five.nv3");
    EditorWindowController* editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    QWidget* window = editor->window();
    key(editor, Qt::Key_Apostrophe, Qt::ControlModifier); // 2
    // The copy is placed right after its source and stays on screen. The source keeps its place
    // and identifier at index 1, and the copy takes a new identifier at index 2.
    ASSERT_TRUE(chooseMenuItem(window, "duplicateCurrentRecord:"));
    EXPECT_EQ(order(editor), QStringList({"1", "2", "2", "3", "4", "5"}));
    EXPECT_EQ(shownName(editor), "2");

    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
    const PlistDictionary saved = readDatafile(path);
    const QStringList catalog = catalogOf(saved);
    ASSERT_EQ(catalog.size(), 6);
    EXPECT_EQ(catalog.at(1), numbered(2));
    const PlistValue copy = saved.value("Records").asDictionary()->value(catalog.at(2));
    // The copy carries the source's field value and text string.
    EXPECT_EQ(copy.asDictionary()->value("Fields").asDictionary()->value(nameField), PlistValue("2"));
    EXPECT_EQ(copy.asDictionary()->value("TextString"), PlistValue("2"));
}

TEST_F(RecordsJourneyTest, CopyWithFieldNames_FromTheMenu_PutsTheNamedTextOnTheClipboard)
{
    EditorWindowController* editor = openWithCommand(copyFixture("five.nv3"));
    ASSERT_TRUE(editor);
    QWidget* window = editor->window();
    key(editor, Qt::Key_Apostrophe, Qt::ControlModifier); // 2
    ASSERT_TRUE(chooseMenuItem(window, "copyRecordWithFieldNames:"));
    const QString copied = QApplication::clipboard()->text();
    // Each field is written as its name, a colon, a tab and its value, one per line. The record
    // text comes last after a blank line, under the text name from the settings.
    EXPECT_TRUE(copied.contains(":\t2\n")) << copied.toStdString();
    EXPECT_TRUE(copied.endsWith("\n\n" + editor->settings()->textName() + ":\n2"))
        << copied.toStdString();
    EXPECT_FALSE(editor->document()->isDocumentEdited());
}

TEST_F(RecordsJourneyTest, DeleteAllSelected_AfterTheBackup_IsSaved)
{
    // A Datafiles folder is created and named in the defaults, so backups are written under
    // Datafiles/Backups where this test can count them.
    const QString datafiles = m_dir.filePath("Datafiles");
    ASSERT_TRUE(QDir().mkdir(datafiles));
    m_defaults.setObject(PlistValue(FileURL::folderURLString(datafiles)), "DatafilesFolderURL");
    const QString path = copyFixture("five.nv3");
    EditorWindowController* editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    QWidget* window = editor->window();
    showMenusOf(window);
    // The command is off while no subset of records has been chosen.
    EXPECT_FALSE(menuItem(window, "deleteAllSelectedRecords:")->isEnabled());
    // Records 2 and 4 are chosen straight through the catalog, and the first record is loaded so
    // the window has a record on screen.
    editor->engine().catalog()->setSelectedIdentifiers({numbered(2), numbered(4)});
    editor->engine().loadRecordAtIndex(0);

    // One answer confirms the deletion. The backup is written before the deletion, so it still
    // lists all five records.
    m_presenter.answerAlerts({AlertFirstButtonReturn});
    ASSERT_TRUE(chooseMenuItem(window, "deleteAllSelectedRecords:"));
    EXPECT_EQ(order(editor), QStringList({"1", "3", "5"}));
    EXPECT_EQ(shownName(editor), "1");
    const QStringList backups = QDir(datafiles + "/Backups").entryList(QDir::Files);
    ASSERT_EQ(backups.size(), 1);
    // The backup's name starts with the datafile's name and a space.
    EXPECT_TRUE(backups.first().startsWith("five ")) << backups.first().toStdString();
    EXPECT_EQ(catalogOf(readDatafile(datafiles + "/Backups/" + backups.first())).size(), 5);

    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(catalogOf(readDatafile(path)), QStringList({numbered(1), numbered(3), numbered(5)}));
}

TEST_F(RecordsJourneyTest, RemoveDuplicates_FromTheMenu_TellsTheCountAndIsSaved)
{
    const QString path = copyFixture("five.nv3");
    EditorWindowController* editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    QWidget* window = editor->window();
    key(editor, Qt::Key_Apostrophe, Qt::ControlModifier); // 2
    ASSERT_TRUE(chooseMenuItem(window, "duplicateCurrentRecord:"));
    ASSERT_EQ(order(editor), QStringList({"1", "2", "2", "3", "4", "5"}));

    // The copy made just before is found and removed, the alert reports a count of 1, and the
    // first record is shown.
    ASSERT_TRUE(chooseMenuItem(window, "removeDuplicateRecords:"));
    EXPECT_EQ(m_presenter.lastAlert().request.messageText, "1 duplicate record(s) removed.");
    EXPECT_EQ(order(editor), QStringList({"1", "2", "3", "4", "5"}));
    EXPECT_EQ(shownName(editor), "1");
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(catalogOf(readDatafile(path)).mid(0, 2), QStringList({numbered(1), numbered(2)}));
    // The saved Records dictionary also loses the copy's entry, leaving five records.
    EXPECT_EQ(readDatafile(path).value("Records").asDictionary()->size(), 5);

    // A second run finds nothing. Because the document was just saved and nothing was removed, it
    // stays unedited.
    ASSERT_TRUE(chooseMenuItem(window, "removeDuplicateRecords:"));
    EXPECT_EQ(m_presenter.lastAlert().request.messageText, "No duplicate records were removed.");
    EXPECT_FALSE(editor->document()->isDocumentEdited());
}

TEST_F(RecordsJourneyTest, TextFileAsRecord_FromTheMenu_IsSaved)
{
    const QString path = copyFixture("five.nv3");
    EditorWindowController* editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    QWidget* window = editor->window();
    // A text file is written in the test folder so the open panel can be answered with it.
    QFile text(m_dir.filePath("Letter.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write(QStringLiteral("Dear Ann,\nthank you.").toUtf8());
    text.close();

    // The queued panel answer chooses the file. The imported record is shown and saved at index 1,
    // right after record 1, which was on screen.
    m_presenter.answerOpenPanel({QUrl::fromLocalFile(text.fileName())});
    ASSERT_TRUE(chooseMenuItem(window, "importTextFileAsRecord:"));
    EXPECT_EQ(editor->freeformTextView()->plainText(), "Dear Ann,\nthank you.");
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
    const PlistDictionary saved = readDatafile(path);
    const QStringList catalog = catalogOf(saved);
    ASSERT_EQ(catalog.size(), 6);
    const PlistValue record = saved.value("Records").asDictionary()->value(catalog.at(1));
    EXPECT_EQ(record.asDictionary()->value("TextString"), PlistValue("Dear Ann,\nthank you."));
    // The saved record carries both a plain TextString and a TextRTFD entry.
    EXPECT_TRUE(record.asDictionary()->contains("TextRTFD"));
}

TEST_F(RecordsJourneyTest, CopyRecord_FromTheEditMenu_PutsRichTextOnTheClipboard)
{
    EditorWindowController* editor = openWithCommand(copyFixture("five.nv3"));
    ASSERT_TRUE(editor);
    key(editor, Qt::Key_Apostrophe, Qt::ControlModifier); // 2
    // The clipboard gets the private rich-text format, RTF, and plain text that starts with the
    // record's text, "2", followed by a line feed.
    ASSERT_TRUE(chooseMenuItem(editor->window(), "copyRecord:"));
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(copied);
    EXPECT_TRUE(copied->hasFormat("application/x-norva-rtfd"));
    EXPECT_TRUE(copied->hasFormat("text/rtf"));
    EXPECT_TRUE(copied->text().startsWith("2\n")) << copied->text().toStdString();
}

// Values another program stored with a line feed or a line separator: shown on one line,
// kept as stored by visits, saves of other edits and the version-2 export, and stored on
// one line once the user edits that field.
TEST_F(RecordsJourneyTest, ValuesHoldingLineBreaks_VisitedAndExported_StayAsStoredUntilEdited)
{
    const QString path = m_dir.filePath("breaks.nv3");
    const QString lineFeed = QStringLiteral("Ann\nLee");
    const QString separator = QStringLiteral("12 Elm St") + QChar(0x2028) + QStringLiteral("Oslo");
    // Both values go into the first record. "Ann\nLee" holds a line feed and the address holds a
    // U+2028 line separator, while the second record holds none.
    writeRecords(path, {"Name", "Address"},
                 {{lineFeed, separator, "first"}, {"Bo", "Main St", "second"}});
    EditorWindowController* editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    Document* document = editor->document();
    // The line feed is shown as a space, so "Ann\nLee" reads "Ann Lee".
    EXPECT_EQ(shownName(editor), "Ann Lee");
    // Reads a field of the first written record from a saved datafile. That record is looked up by
    // the identifier ending in 1.
    const auto storedIn = [&](const PlistDictionary& datafile, const QString& field) {
        const PlistValue records = datafile.value("Records");
        const PlistValue first =
            records.asDictionary()->value(QStringLiteral("00000000-0000-4000-8000-000000000001"));
        return first.asDictionary()->value("Fields").asDictionary()->stringForKey(field);
    };
    // Reads a field from the engine's copy of the first record, so it shows what is stored in
    // memory, not what is shown on screen.
    const auto stored = [&](const QString& field) {
        return editor->engine().recordAtIndex(0)->fields().stringForKey(field);
    };

    // Next, previous and next visit the record twice and leave it. The stored values must keep
    // their breaks and the document must stay unedited.
    for (Qt::Key move : {Qt::Key_Apostrophe, Qt::Key_Semicolon, Qt::Key_Apostrophe})
        key(editor, move, Qt::ControlModifier);
    EXPECT_EQ(stored("F0"), lineFeed);
    EXPECT_EQ(stored("F1"), separator);
    EXPECT_FALSE(document->isDocumentEdited());

    // The export commits the record on screen; the window stays as it was.
    key(editor, Qt::Key_Semicolon, Qt::ControlModifier);
    const QString copy = m_dir.filePath("breaks.norva");
    m_presenter.answerSavePanel(QUrl::fromLocalFile(copy));
    // The queued save panel answer names the export file. Both breaks are written to the copy
    // unchanged, and the document stays unedited.
    ASSERT_TRUE(chooseMenuItem(editor->window(), "exportAsNorva2Datafile:"));
    EXPECT_EQ(storedIn(readDatafile(copy), "F0"), lineFeed);
    EXPECT_EQ(storedIn(readDatafile(copy), "F1"), separator);
    EXPECT_FALSE(document->isDocumentEdited());

    // Another record edited and saved: this one is written as stored.
    key(editor, Qt::Key_Apostrophe, Qt::ControlModifier);
    editor->freeformTextView()->setFocus();
    QTest::keyClicks(editor->freeformTextView(), "more ");
    key(editor, Qt::Key_Semicolon, Qt::ControlModifier);
    key(editor, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_EQ(storedIn(readDatafile(path), "F0"), lineFeed);
    EXPECT_EQ(storedIn(readDatafile(path), "F1"), separator);

    // Opened and closed again without a change, the field keeps its break.
    RXTableView* table = editor->tableController()->currentTableView();
    // Opening the first field's cell shows the break as a space. Pressing Return with no change
    // must keep the stored line feed and leave the document unedited.
    ASSERT_TRUE(table->editCell(BasicViewModel::ValueColumn, 0, true));
    ASSERT_TRUE(table->cellEditor());
    EXPECT_EQ(table->cellEditor()->text(), "Ann Lee");
    QTest::keyClick(table->cellEditor(), Qt::Key_Return);
    EXPECT_EQ(stored("F0"), lineFeed);
    EXPECT_FALSE(document->isDocumentEdited());

    // Edited, it is stored on one line; the other field stays as stored.
    ASSERT_TRUE(table->editCell(BasicViewModel::ValueColumn, 0, false));
    // Adding "e" at the end makes the edited value "Ann Leee", stored with a space. The address
    // field, left alone, keeps its separator.
    QTest::keyClick(table->cellEditor(), Qt::Key_End);
    QTest::keyClicks(table->cellEditor(), "e");
    QTest::keyClick(table->cellEditor(), Qt::Key_Return);
    key(editor, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(storedIn(readDatafile(path), "F0"), "Ann Leee");
    EXPECT_EQ(storedIn(readDatafile(path), "F1"), separator);
}
