// The keyboard reaches the window in front without a click: after a sheet, a cell editor
// or a panel closes, its keys and menus are that window's, and a find never leaves a
// record open to the keystrokes meant for the find box.
#include "JourneyTestBase.h"

#include "EditorSearchController.h"
#include "EditorTableController.h"
#include "ExportAsFreeformSheetController.h"
#include "ExportDelimitedSheetController.h"
#include "FieldCellEditor.h"
#include "FindBoxView.h"
#include "ImportCSVSheetController.h"
#include "RXTableView.h"

#include <QCheckBox>
#include <QPushButton>

namespace {

// Helpers for journeys that check where the keyboard goes once a sheet, cell editor or panel
// closes, always as seen from the window in front.
class KeyboardFocusJourneyTest : public JourneyTestBase {
protected:
    // Screenshots go to the folder named by NORVA_SHOTS, or to the fixture's temporary directory
    // when it is unset.
    QString shots() const { return qEnvironmentVariable("NORVA_SHOTS", m_dir.path()); }

    static void typeInFront(const QString& text)
    {
        // Unlike pressInFront, nothing falls back to the active window here, so typing with no
        // focused view fails; the fatal assertion ends only this helper, not the test.
        QWidget* target = QApplication::focusWidget();
        ASSERT_TRUE(target) << "no view has the keyboard";
        QTest::keyClicks(target, text);
    }

    // Until the window manager has settled whose the keyboard is.
    static void settle(QWidget* window)
    {
        // Waits up to 2000 ms for the window to become active, then keeps the event loop running
        // 100 ms more before the journey goes on.
        EXPECT_TRUE(
            QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 2000));
        QTest::qWait(100);
    }

    void expectCommandsAlive(QWidget* window)
    {
        // Each of these must show enabled once its menu is validated; a failure names the selector
        // that was disabled.
        for (const char* selector : {"saveDocument:", "saveDocumentAs:", "performClose:",
                                     "printDocument:", "exportAsCSV:"})
            EXPECT_TRUE(enabledInMenus(window, QString::fromLatin1(selector))) << selector;
    }

    static FindBoxView* findBox(EditorWindowController* editor)
    {
        return editor->editorSearchController().searchField();
    }

    static QString nameOf(EditorWindowController* editor, qint64 index)
    {
        // Reads field N of the record at a zero-based index in the engine's order; in
        // writePeople's file, 1 is Bob Smith and 2 is Cy Jones.
        return editor->engine().recordAtIndex(index)->fields().stringForKey("N");
    }

    QString writePeople(const QString& mode)
    {
        // Three records with an empty text as each row's third value, in the view the mode names.
        return writeDatafile(
            "people.nv3", {{"N", "Name"}, {"C", "City"}},
            {{"Ann Lee", "Denver", ""}, {"Bob Smith", "Boston", ""}, {"Cy Jones", "Austin", ""}},
            mode);
    }
};

} // namespace

TEST_F(KeyboardFocusJourneyTest, ImportIntoANewDatafile_CtrlSWithoutAClickSavesItUnderWindowManager)
{
    // The first row holds the column names, so with the checkbox set the import makes the fields
    // Name and Phone and two records.
    const QString csv = writeFile("Contacts.csv", "Name,Phone\nAnn,555\nBo,556\n");
    // The import asks for its file through the open panel, so the answer is queued before the
    // command is chosen.
    m_presenter.answerOpenPanel({QUrl::fromLocalFile(csv)});
    // The Import submenu is validated, as when the user opens it, before chooseMenuItem searches
    // the menu bar for importCSV:.
    Q_EMIT m_assembly->mainController().menus().importMenu()->aboutToShow();
    ASSERT_TRUE(chooseMenuItem(QApplication::activeWindow(), "importCSV:"));
    auto* sheet = VKSheetController::topmostController<ImportCSVSheetController>();
    ASSERT_TRUE(sheet);
    sheet->namesInFirstRecord()->setChecked(true);
    // Return accepts the sheet, which makes the new datafile.
    QTest::keyClick(sheet->window(), Qt::Key_Return);
    const std::vector<Document*>& documents = DocumentController::shared().documents();
    // The imported datafile is the only document open.
    ASSERT_EQ(documents.size(), 1u);
    auto* made =
        static_cast<EditorWindowController*>(documents.front()->windowControllers().front().get());

    settle(made->window());
    made->window()->grab().save(shots() + "/imported.png");
    EXPECT_EQ(QApplication::activeWindow(), made->window());
    expectCommandsAlive(made->window());
    const QString saved = m_dir.filePath("Contacts.nv3");
    // The new datafile has no file yet, so Ctrl+S must ask where to save; exactly one save panel
    // shows the keys reached the datafile's window.
    m_presenter.answerSavePanel(QUrl::fromLocalFile(saved));
    pressInFront(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(m_presenter.savePanels().size(), 1);
    EXPECT_TRUE(QFile::exists(saved));
    EXPECT_FALSE(made->document()->isDocumentEdited());
}

TEST_F(KeyboardFocusJourneyTest,
       ReturnThenEscapeInAListCell_CtrlSWithoutAClickSavesUnderWindowManager)
{
    const QString path = writePeople(QStringLiteral("List"));
    EditorWindowController* editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    RXTableView* table = editor->tableController()->currentTableView();
    // Opens record 1's name cell; typing then replaces Bob Smith, since nameOf reads Bea
    // afterwards.
    ASSERT_TRUE(table->editCell(0, 1, true));
    typeInFront("Bea");
    pressInFront(Qt::Key_Return);
    // Escape after Return has no cell left to cancel; the journey checks that it leaves the
    // keyboard on the window.
    pressInFront(Qt::Key_Escape);
    EXPECT_FALSE(table->cellEditor());
    EXPECT_EQ(nameOf(editor, 1), "Bea");

    settle(editor->window());
    ASSERT_TRUE(QApplication::focusWidget()) << "the keyboard stays on a view of the window";
    EXPECT_EQ(QApplication::focusWidget()->window(), editor->window());
    expectCommandsAlive(editor->window());
    pressInFront(Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(editor->document()->isDocumentEdited());
    // The file already exists, so Ctrl+S saves to it without a panel and the new name is in what
    // was written.
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("Bea"));
}

TEST_F(KeyboardFocusJourneyTest,
       FindBoxReturn_KeepsTheKeysInTheFindBox_OnlyAndEditOpensTheHitUnderWindowManager)
{
    const QString path = writePeople(QStringLiteral("List"));
    EditorWindowController* editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    FindBoxView* box = findBox(editor);
    // The click gives the find box the keyboard as the user would; Smith then finds record 1.
    QTest::mouseClick(box->viewport(), Qt::LeftButton);
    QTest::keyClicks(box, "Smith");
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(editor->engine().indexOfCurrentRecord(), 1);

    // What the user types next replaces the find box's text; no record changes.
    typeInFront("R01 ");
    EXPECT_EQ(box->string(), "R01 ");
    // The record still holding its name and the document unedited show the keystrokes never
    // reached the record.
    EXPECT_EQ(nameOf(editor, 1), "Bob Smith");
    EXPECT_FALSE(editor->document()->isDocumentEdited());

    // Find Next and Edit leaves the hit open for typing, and the edit can be undone.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    // Ctrl+A selected the box's text, so Jones replaces it.
    QTest::keyClicks(box, "Jones");
    // Find Next and Edit opens the hit, record 2, in a cell editor that takes the keyboard.
    ASSERT_TRUE(chooseMenuItem(editor->window(), "forwardSearchHighlight:"));
    FieldCellEditor* cell = editor->tableController()->currentTableView()->cellEditor();
    ASSERT_TRUE(cell);
    EXPECT_EQ(QApplication::focusWidget(), cell);
    typeInFront("QQ");
    // The typing lands before the name: the field opens with the cursor at its start and nothing
    // selected.
    EXPECT_EQ(cell->text(), "QQCy Jones");
    // Edit > Undo takes the typing back while the field is open.
    ASSERT_TRUE(chooseMenuItem(editor->window(), "undo:"));
    EXPECT_EQ(cell->text(), "Cy Jones");
    pressInFront(Qt::Key_Return);
    // Return commits the field after the undo, so record 2 keeps its name.
    EXPECT_EQ(nameOf(editor, 2), "Cy Jones");
}

// Each time a datafile's window opens, however it is opened, the find box has the keyboard:
// what is typed first is a find text, never a jump to another record of the list.
TEST_F(KeyboardFocusJourneyTest,
       DatafileOpenedAgainAndAgain_TheFindBoxHasTheKeyboardUnderWindowManager)
{
    const QString path = writePeople(QStringLiteral("List"));
    // A hot key entry for the file with key equivalent 3, which the journey later presses as
    // Ctrl+3.
    m_defaults.setObject(
        PlistArray{PlistDictionary{{"Mode", 3}, {"Path", path}, {"KeyEquivalent", "3"}}},
        "HotKeySettings");
    // The application is told once that it became active, before any of the ways is tried.
    QEvent becomeActive(QEvent::ApplicationActivate);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &becomeActive);
    // Queues the file for the open panel, then sends Ctrl+O to whatever has the keyboard.
    const auto open = [&] {
        m_presenter.answerOpenPanel({QUrl::fromLocalFile(path)});
        pressInFront(Qt::Key_O, Qt::ControlModifier);
    };
    // Three of the five ways are File ▸ Open, so reopening after a close is tried more than once.
    const struct {
        const char* way;
        std::function<void()> open;
    } ways[] = {
        {"File > Open", open},
        {"File > Open again", open},
        {"its hot key", [] { pressInFront(Qt::Key_3, Qt::ControlModifier); }},
        {"the Datafiles menu",
         [this] {
             // The Datafiles menu lists the file by its name without extension.
             for (QAction* item : m_assembly->mainController().menus().datafilesMenu()->actions())
                 if (item->text() == "people")
                     item->trigger();
         }},
        {"File > Open once more", open},
    };
    // For each way: open, type Cy, check it went to the find box and the current record stayed 0
    // instead of jumping to Cy Jones, then close.
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        settle(QApplication::activeWindow());
        way.open();
        Document* document = DocumentController::shared().documentForURL(QUrl::fromLocalFile(path));
        ASSERT_TRUE(document);
        auto* editor =
            static_cast<EditorWindowController*>(document->windowControllers().front().get());
        settle(editor->window());
        typeInFront("Cy");
        EXPECT_EQ(findBox(editor)->string(), "Cy");
        EXPECT_EQ(editor->engine().indexOfCurrentRecord(), 0);
        // The way's index in the table, 0 to 4, numbers its screenshot.
        editor->window()->grab().save(shots() + QStringLiteral("/opened-%1.png").arg(&way - ways));
        pressInFront(Qt::Key_W, Qt::ControlModifier);
        // Waits for the close to finish so the next way opens the file afresh.
        ASSERT_TRUE(
            QTest::qWaitFor([] { return DocumentController::shared().documents().empty(); }, 3000));
    }
}

// View ▸ Edit Field opens the field as Tab from the find box does: its text selected or not
// as the preference says, in either view.
TEST_F(KeyboardFocusJourneyTest, EditField_SelectsTheFieldsTextAsTabFromTheFindBoxDoes)
{
    // Both views are tried with the highlight preference on and off, four journeys in all.
    for (const char* mode : {"Basic", "List"}) {
        EditorWindowController* editor = openWithCommand(writePeople(QString::fromLatin1(mode)));
        ASSERT_TRUE(editor);
        for (bool highlight : {true, false}) {
            SCOPED_TRACE(std::string(mode) + (highlight ? " highlighting" : " not highlighting"));
            m_defaults.setBool(highlight, "GeneralHighlightFieldText");
            // The open cell's selected text, or "none" when no cell editor opened.
            const auto opened = [editor] {
                FieldCellEditor* cell = editor->tableController()->currentTableView()->cellEditor();
                EXPECT_TRUE(cell);
                EXPECT_EQ(QApplication::focusWidget(), cell);
                return cell ? cell->textCursor().selectedText() : QStringLiteral("none");
            };
            // Both the menu item and Tab start from the find box.
            findBox(editor)->setFocus();
            ASSERT_TRUE(chooseMenuItem(editor->window(), "activateField:"));
            const QString byMenu = opened();
            pressInFront(Qt::Key_Escape);
            findBox(editor)->setFocus();
            pressInFront(Qt::Key_Tab);
            const QString byTab = opened();
            EXPECT_EQ(byMenu.toStdString(), byTab.toStdString());
            // Record 0's name is selected when highlighting or in List view; in Basic view without
            // highlighting nothing is, giving "".
            EXPECT_EQ(byTab.toStdString(),
                      highlight || mode == std::string("List") ? "Ann Lee" : "");
            pressInFront(Qt::Key_Escape);
        }
        pressInFront(Qt::Key_W, Qt::ControlModifier);
    }
}

TEST_F(KeyboardFocusJourneyTest, ExportAndSyncSheets_HaveAHelpButtonThatOpensTheirPage)
{
    EditorWindowController* editor = openWithCommand(writePeople(QStringLiteral("Basic")));
    ASSERT_TRUE(editor);
    const struct {
        const char* selector;
        const char* page;
    } cases[] = {
        {"exportAsCSV:", "FileExportTab.html"},
        {"exportAsTabDelimited:", "FileExportTab.html"},
        {"exportAsFreeformDatafile:", "FileExportFreeform.html"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.selector);
        // The window is brought back to the front each time, as the previous sheet has closed.
        activate(editor->window());
        ASSERT_TRUE(chooseMenuItem(editor->window(), testCase.selector));
        QDialog* sheet = nullptr;
        // The last visible dialog among the top-level windows is taken as the sheet just opened.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible())
                sheet = dialog;
        ASSERT_TRUE(sheet);
        QPushButton* help = nullptr;
        for (QPushButton* button : sheet->findChildren<QPushButton*>())
            if (button->text() == "?" && button->isVisible())
                help = button;
        ASSERT_TRUE(help);
        // Named after the selector without its colon, for example exportAsCSV.png.
        sheet->grab().save(QStringLiteral("%1/%2.png")
                               .arg(shots(), QString::fromLatin1(testCase.selector).chopped(1)));
        QTest::mouseClick(help, Qt::LeftButton);
        // The presenter records each URL the program opens; the last must be the sheet's page.
        ASSERT_FALSE(m_presenter.openedUrls().isEmpty());
        EXPECT_TRUE(m_presenter.openedUrls().last().toString().endsWith(testCase.page));
        // Escape dismisses the sheet before the next case.
        QTest::keyClick(sheet, Qt::Key_Escape);
        EXPECT_FALSE(sheet->isVisible());
    }
}
