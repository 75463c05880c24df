// A user's journeys taking back what was typed into a field: Edit ▸ Undo and Redo, the
// menu items and their keys, as long as the record stays shown, in either view and after
// a find that opened the hit for editing.
#include "JourneyTestBase.h"

#include "BasicViewModel.h"
#include "Clock.h"
#include "EditorSearchController.h"
#include "EditorTableController.h"
#include "FieldCellEditor.h"
#include "FindBoxView.h"
#include "RXTableView.h"

namespace {

const PlistDate Edited{1000.0};
const PlistDate Later{2000.0};

class FieldUndoJourneyTest : public JourneyTestBase, public ::testing::WithParamInterface<QString> {
protected:
    void beforeLaunch() override
    {
        // A click into a cell selects its text, so typing replaces it.
        m_defaults.setBool(true, QStringLiteral("GeneralHighlightFieldText"));
        Clock::setNowForTesting([this] { return m_now; });
    }

    // Three people of a name and a city; the first has no city at all.
    EditorWindowController* openPeople(const QString& mode)
    {
        const QString path = m_dir.filePath("people.nv3");
        writeRecords(path, {"Name", "City"},
                     {{"Ann Lee", ""}, {"Bob Smith", "Boston", ""}, {"Cy Jones", "Austin", ""}},
                     PlistDictionary{{"Mode", mode}});
        return openWithCommand(path);
    }

    static std::shared_ptr<RecordData> record(EditorWindowController* editor, qint64 index)
    {
        return editor->engine().recordAtIndex(index);
    }

    // What the table shows for the field of the current record, as the user reads it.
    static QString shown(EditorWindowController* editor, int field)
    {
        RXTableView* table = editor->tableController()->currentTableView();
        const bool basic = table == editor->tableController()->basicTableView();
        const int row = basic ? field : int(editor->engine().indexOfCurrentRecord());
        return table->model()
            ->index(row, basic ? BasicViewModel::ValueColumn : field)
            .data(Qt::DisplayRole)
            .toString();
    }

    // A click in the middle of the cell: into its editor when one is open there.
    static void clickCell(RXTableView* table, int row, int column)
    {
        const QRect cell = table->visualRect(table->model()->index(row, column));
        ASSERT_TRUE(cell.isValid()) << row << ", " << column;
        QWidget* target = table->viewport();
        QPoint point = cell.center();
        if (QWidget* child = target->childAt(point)) {
            point = child->mapFrom(target, point);
            target = child;
        }
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, point);
    }

    // Into the field of the current record, as the user clicks it.
    static void clickField(EditorWindowController* editor, int field)
    {
        RXTableView* table = editor->tableController()->currentTableView();
        if (table == editor->tableController()->basicTableView())
            clickCell(table, field, BasicViewModel::ValueColumn);
        else
            clickCell(table, int(editor->engine().indexOfCurrentRecord()), field);
    }

    static void type(const QString& text)
    {
        ASSERT_TRUE(QApplication::focusWidget());
        QTest::keyClicks(QApplication::focusWidget(), text);
    }

    // A key of the menus, pressed a moment after the last, as a user's keys come: the
    // menus know by then what their items can do.
    static void pressMenuKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        QTest::qWait(10);
        pressInFront(key, modifiers);
    }

    // Ends the edit on the same record: Return in the Basic View, Tab in the List View
    // (where Return goes on to the next record).
    void commitInPlace(const QString& mode)
    {
        pressInFront(mode == EditorTableController::BasicMode ? Qt::Key_Return : Qt::Key_Tab);
    }

    // Where the windows are saved to be looked at (NORVA_SHOTS), the test's folder by default.
    QString shots() const { return qEnvironmentVariable("NORVA_SHOTS", m_dir.path()); }

    PlistDate m_now = Edited;
};

} // namespace

TEST_P(FieldUndoJourneyTest, TwoFieldsEdited_UndoTakesThemBackInTurn_RedoDoesThemAgain)
{
    const QString mode = GetParam();
    EditorWindowController* editor = openPeople(mode);
    ASSERT_TRUE(editor);
    QWidget* window = editor->window();
    const std::shared_ptr<RecordData> ann = record(editor, 0);
    EXPECT_FALSE(enabledInMenus(window, "undo:"));

    clickField(editor, 0);
    type("Anna");
    commitInPlace(mode);
    EXPECT_EQ(ann->fields().stringForKey("F0"), "Anna");
    ASSERT_TRUE(editor->tableController()->currentTableView()->cellEditor())
        << "the next field, empty, is open for typing";
    // The keys, from that field with nothing typed in it.
    pressMenuKey(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ann->fields().stringForKey("F0"), "Ann Lee");
    EXPECT_EQ(shown(editor, 0), "Ann Lee");
    pressMenuKey(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(ann->fields().stringForKey("F0"), "Anna");
    EXPECT_EQ(shown(editor, 0), "Anna");

    // Saved, then taken back: the datafile is edited again, the record keeps the edit's
    // stamp. The menu item, from where saving left the keyboard.
    pressMenuKey(Qt::Key_S, Qt::ControlModifier);
    ASSERT_FALSE(editor->document()->isDocumentEdited());
    m_now = Later;
    ASSERT_TRUE(chooseMenuItem(window, "undo:"));
    EXPECT_EQ(ann->fields().stringForKey("F0"), "Ann Lee");
    EXPECT_TRUE(editor->document()->isDocumentEdited());
    EXPECT_EQ(ann->modifiedDate(), Edited);
    EXPECT_TRUE(ann->needsSync());
    ASSERT_TRUE(chooseMenuItem(window, "redo:"));
    EXPECT_EQ(ann->fields().stringForKey("F0"), "Anna");

    // A second field: the city the record never had.
    clickField(editor, 1);
    type("Oslo");
    commitInPlace(mode);
    EXPECT_EQ(ann->fields().stringForKey("F1"), "Oslo");
    FieldCellEditor* open = editor->tableController()->currentTableView()->cellEditor();
    ASSERT_TRUE(open) << "the editing wraps round to the name";
    EXPECT_EQ(open->text(), "Anna");

    pressMenuKey(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(ann->fields().find("F1")) << "no city, not an empty one";
    EXPECT_EQ(ann->fields().stringForKey("F0"), "Anna");
    ASSERT_TRUE(chooseMenuItem(window, "undo:"));
    EXPECT_EQ(ann->fields().stringForKey("F0"), "Ann Lee");
    // The name open for typing shows the value put back, and keeps it.
    EXPECT_EQ(open->text(), "Ann Lee");
    EXPECT_FALSE(enabledInMenus(window, "undo:"));
    // Ending that edit changes nothing, and leaves what can be redone.
    commitInPlace(mode);
    EXPECT_EQ(ann->fields().stringForKey("F0"), "Ann Lee");

    ASSERT_TRUE(chooseMenuItem(window, "redo:"));
    ASSERT_TRUE(chooseMenuItem(window, "redo:"));
    EXPECT_EQ(ann->fields().stringForKey("F0"), "Anna");
    EXPECT_EQ(ann->fields().stringForKey("F1"), "Oslo");
    EXPECT_FALSE(enabledInMenus(window, "redo:"));
}

TEST_P(FieldUndoJourneyTest, AnEditThenAnotherRecord_TheStepsGoWithTheRecordShown)
{
    const QString mode = GetParam();
    EditorWindowController* editor = openPeople(mode);
    ASSERT_TRUE(editor);
    QWidget* window = editor->window();

    clickField(editor, 1);
    type("Oslo");
    commitInPlace(mode);
    EXPECT_TRUE(enabledInMenus(window, "undo:"));
    ASSERT_TRUE(chooseMenuItem(window, "goToNextRecord:"));
    EXPECT_EQ(editor->engine().indexOfCurrentRecord(), 1);
    EXPECT_FALSE(enabledInMenus(window, "undo:"));
    ASSERT_TRUE(chooseMenuItem(window, "goBackOneRecord:"));
    EXPECT_EQ(editor->engine().indexOfCurrentRecord(), 0);
    EXPECT_FALSE(enabledInMenus(window, "undo:"));
    EXPECT_EQ(record(editor, 0)->fields().stringForKey("F1"), "Oslo");
}

INSTANTIATE_TEST_SUITE_P(Views, FieldUndoJourneyTest,
                         ::testing::Values(EditorTableController::BasicMode,
                                           EditorTableController::ListMode),
                         [](const ::testing::TestParamInfo<QString>& info) {
                             return info.param.toStdString();
                         });

// In the List View, Return ends the edit by going on to the next record; the edit stays
// undoable while its row is in sight, until another record is shown.
TEST_F(FieldUndoJourneyTest, ListCellReturn_ShowsTheNextRecord_TheEditJustMadeStaysUndoable)
{
    EditorWindowController* editor = openPeople(EditorTableController::ListMode);
    ASSERT_TRUE(editor);
    QWidget* window = editor->window();
    RXTableView* table = editor->tableController()->currentTableView();
    clickField(editor, 0);
    type("Anna");
    pressInFront(Qt::Key_Return);
    EXPECT_EQ(editor->engine().indexOfCurrentRecord(), 1);
    EXPECT_EQ(record(editor, 0)->fields().stringForKey("F0"), "Anna");

    pressMenuKey(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(record(editor, 0)->fields().stringForKey("F0"), "Ann Lee");
    EXPECT_EQ(table->model()->index(0, 0).data(Qt::DisplayRole).toString(), "Ann Lee");
    EXPECT_EQ(editor->engine().indexOfCurrentRecord(), 1) << "undo shows no other record";
    pressMenuKey(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(record(editor, 0)->fields().stringForKey("F0"), "Anna");

    // Another Return with nothing typed, then the steps go with the record left.
    pressInFront(Qt::Key_Escape);
    ASSERT_TRUE(chooseMenuItem(window, "goToNextRecord:"));
    EXPECT_EQ(editor->engine().indexOfCurrentRecord(), 2);
    EXPECT_FALSE(enabledInMenus(window, "undo:"));
    EXPECT_EQ(record(editor, 0)->fields().stringForKey("F0"), "Anna");
}

TEST_F(FieldUndoJourneyTest,
       FindNextAndEdit_TypedIntoTheHit_UndoLeavesTheRecordAsItWasUnderWindowManager)
{
    EditorWindowController* editor = openPeople(EditorTableController::BasicMode);
    ASSERT_TRUE(editor);
    FindBoxView* box = editor->editorSearchController().searchField();
    QTest::mouseClick(box->viewport(), Qt::LeftButton);
    QTest::keyClicks(box, "Jones");
    ASSERT_TRUE(chooseMenuItem(editor->window(), "forwardSearchHighlight:"));
    EXPECT_EQ(editor->engine().indexOfCurrentRecord(), 2);
    const std::shared_ptr<RecordData> cy = record(editor, 2);
    const PlistValue before(cy->fields().deepCopy());
    ASSERT_TRUE(editor->tableController()->currentTableView()->cellEditor());

    type("QQ");
    pressInFront(Qt::Key_Return);
    editor->window()->grab().save(shots() + "/typed.png");
    EXPECT_NE(PlistValue(cy->fields()), before);
    const PlistValue typed(cy->fields().deepCopy());
    ASSERT_TRUE(editor->tableController()->currentTableView()->cellEditor())
        << "the next field is open, nothing typed in it";
    pressMenuKey(Qt::Key_Z, Qt::ControlModifier);
    editor->window()->grab().save(shots() + "/undone.png");
    EXPECT_EQ(PlistValue(cy->fields()), before);
    EXPECT_EQ(shown(editor, 0), "Cy Jones");
    EXPECT_EQ(editor->engine().indexOfCurrentRecord(), 2);
    pressMenuKey(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(PlistValue(cy->fields()), typed);
    pressMenuKey(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(PlistValue(cy->fields()), before);
}

// A clone follows every change of the record; its showing the record again takes
// nothing from the first window's undo.
TEST_F(FieldUndoJourneyTest, WithACloneOpen_TheEditStaysUndoable_AndTheCloneFollowsTheUndo)
{
    EditorWindowController* editor = openPeople(EditorTableController::BasicMode);
    ASSERT_TRUE(editor);
    ASSERT_TRUE(chooseMenuItem(editor->window(), "openCloneWindow:"));
    const auto& controllers = editor->document()->windowControllers();
    ASSERT_EQ(controllers.size(), 2u);
    auto* clone = static_cast<EditorWindowController*>(controllers.back().get());
    activate(editor->window());

    clickField(editor, 0);
    type("Anna");
    pressInFront(Qt::Key_Return);
    EXPECT_EQ(shown(clone, 0), "Anna");
    // The clone in front shows the record again, then the first window comes back.
    activate(clone->window());
    activate(editor->window());
    ASSERT_TRUE(chooseMenuItem(editor->window(), "undo:"));
    EXPECT_EQ(record(editor, 0)->fields().stringForKey("F0"), "Ann Lee");
    EXPECT_EQ(shown(clone, 0), "Ann Lee");
    ASSERT_TRUE(chooseMenuItem(editor->window(), "redo:"));
    EXPECT_EQ(record(editor, 0)->fields().stringForKey("F0"), "Anna");
    EXPECT_EQ(shown(clone, 0), "Anna");
    EXPECT_TRUE(enabledInMenus(editor->window(), "undo:"));
}

// Live wrapping grows the row as the user types; the typing is still one edit.
TEST_F(FieldUndoJourneyTest, LiveWrapping_RowGrowsWhileTyping_UndoTakesBackTheWholeEdit)
{
    const QString path = m_dir.filePath("wrapped.nv3");
    writeRecords(path, {"Name", "City"}, {{"Ann Lee", ""}},
                 PlistDictionary{{"Mode", EditorTableController::BasicMode},
                                 {"FieldWrapping", true},
                                 {"LiveFieldWrapping", true}});
    EditorWindowController* editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    RXTableView* table = editor->tableController()->basicTableView();
    const std::shared_ptr<RecordData> ann = record(editor, 0);
    const int oneLine = table->rowHeight(0);

    clickField(editor, 0);
    type(QString("Ann Lee of Leeds and York ").repeated(8));
    EXPECT_GT(table->rowHeight(0), oneLine) << "wrapped while typed";
    EXPECT_EQ(ann->fields().stringForKey("F0"), "Ann Lee") << "stored when the edit ends";
    pressInFront(Qt::Key_Return);
    EXPECT_TRUE(ann->fields().stringForKey("F0").startsWith("Ann Lee of Leeds"));

    pressMenuKey(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ann->fields().stringForKey("F0"), "Ann Lee");
    EXPECT_EQ(shown(editor, 0), "Ann Lee");
    EXPECT_FALSE(enabledInMenus(editor->window(), "undo:"));
}
