// Datafile ▸ Export: each item through the program as main() assembles it, its sheet and
// save panel answered as a user would.
#include "JourneyTestBase.h"

#include "BasicViewModel.h"
#include "EditorTableController.h"
#include "ExportAsFreeformSheetController.h"
#include "ExportDelimitedSheetController.h"
#include "FieldCellEditor.h"
#include "FreeformTextView.h"
#include "RXTableView.h"
#include "SafeFileWriter.h"

#include <QCheckBox>
#include <QListWidget>
#include <QRadioButton>
#include <QTextEdit>

namespace {

// Fixture for the export journeys. Each test opens People.nv3 through openWithCommand and chooses
// an export menu item. It answers the scripted save panel on m_presenter before the panel is
// shown, then reads the written file back from m_dir.
class ExportJourneyTest : public JourneyTestBase {
protected:
    // Folder for window grabs: NORVA_SHOTS when it is set, otherwise the system temporary folder,
    // so the grab always has somewhere to be saved.
    static QString shots() { return qEnvironmentVariable("NORVA_SHOTS", QDir::tempPath()); }

    // People.nv3: two fields, three records, the first current.
    EditorWindowController* openPeople()
    {
        const QString path = m_dir.filePath("People.nv3");
        // Each row gives Name, then City, then the record's freeform text. Bo's empty city and
        // Cy's empty text let each export show how an empty value comes out.
        writeRecords(
            path, {"Name", "City"},
            {{"Ann", "Oslo, Norway", "first text"}, {"Bo", "", "second"}, {"Cy", "Rome", ""}});
        // Returns the window's controller, or null when opening fails; every test asserts on it
        // before going on.
        return openWithCommand(path);
    }

    // Types into the Freeform Text Area of the current record, as the user does.
    static void typeText(EditorWindowController* editor, const QString& text)
    {
        // The view takes focus first so the key events reach it. Ctrl+End then puts the caret
        // after the existing text, so the typed text is appended, e.g. "first text" becomes "first
        // text more".
        editor->freeformTextView()->setFocus();
        QTest::keyClick(editor->freeformTextView(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(editor->freeformTextView(), text);
    }

    // A click on the button's mark, where a click always lands on it.
    static void clickChoice(QAbstractButton* button)
    {
        // Clicks 6 pixels in from the left edge at half the height, over the indicator rather than
        // the label, so the click toggles the button whatever its width.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    }

    template <typename Sheet> Sheet* shownSheet()
    {
        // Takes the topmost sheet of this controller type. The visibility check is an EXPECT, so
        // the pointer is still returned, possibly null, and callers ASSERT on it themselves.
        auto* sheet = VKSheetController::topmostController<Sheet>();
        EXPECT_TRUE(sheet && sheet->window()->isVisible());
        return sheet;
    }
};

} // namespace

// CSV export: a cancelled sheet, then a real export with CRLF chosen. It checks the file, the save
// panel's suggested name and type, and that the sheet remembers the line-ending choice.
TEST_F(ExportJourneyTest, AsCSV_CancelledThenChosen_WritesTheShownRecordsWithTheTypedText)
{
    EditorWindowController* editor = openPeople();
    ASSERT_TRUE(editor);

    // A first attempt cancelled at the sheet writes nothing and asks for no file.
    ASSERT_TRUE(chooseMenuItem(editor->window(), "exportAsCSV:"));
    // Cancelled through the controller, so no save panel may have been asked for.
    shownSheet<ExportAsCSVSheetController>()->cancel();
    EXPECT_TRUE(m_presenter.savePanels().isEmpty());

    // Typed between the two attempts, so the CSV must carry the current record's text as it stands
    // now, unsaved.
    typeText(editor, " more");
    ASSERT_TRUE(chooseMenuItem(editor->window(), "exportAsCSV:"));
    auto* sheet = shownSheet<ExportAsCSVSheetController>();
    ASSERT_TRUE(sheet);
    sheet->window()->grab().save(shots() + "/export-csv-sheet.png");
    // Chooses CRLF; every line of the expected bytes below ends in \r\n.
    clickChoice(sheet->crlf());
    const QString csv = m_dir.filePath("People.csv");
    // Queued before OK because the save panel comes up from within the OK click, and the scripted
    // presenter answers it with this URL.
    m_presenter.answerSavePanel(QUrl::fromLocalFile(csv));
    QTest::mouseClick(sheet->okayButton(), Qt::LeftButton);

    ASSERT_FALSE(m_presenter.savePanels().isEmpty());
    EXPECT_EQ(m_presenter.savePanels().back().request.nameFieldValue, "People.csv");
    EXPECT_EQ(m_presenter.savePanels().back().request.allowedFileTypes, QStringList{"csv"});
    // The header adds a Freeform Text Area column after the fields. The value holding a comma is
    // quoted, and Bo's empty city and Cy's empty text leave empty cells between the commas.
    EXPECT_EQ(contentsOf(csv), QByteArray("Name,City,Freeform Text Area\r\n"
                                          "Ann,\"Oslo, Norway\",first text more\r\n"
                                          "Bo,,second\r\n"
                                          "Cy,Rome,\r\n"));
    // The sheet keeps the choices for the next export.
    ASSERT_TRUE(chooseMenuItem(editor->window(), "exportAsCSV:"));
    // The sheet is shown again from the same menu item, and its CRLF choice is still on.
    sheet = shownSheet<ExportAsCSVSheetController>();
    EXPECT_TRUE(sheet->crlfIsOn());
    sheet->cancel();
}

// Tab-delimited export in UTF-16 without field names or text: a BOM, no header row, no text
// column, and the city value still open in its cell editor is included.
TEST_F(ExportJourneyTest, AsTabDelimited_Utf16FieldsOnly_WritesBomAndNoTextColumn)
{
    EditorWindowController* editor = openPeople();
    ASSERT_TRUE(editor);
    // The city of the first record still being typed when the export starts.
    RXTableView* table = editor->tableController()->currentTableView();
    // In the Basic View each row is a field of the current record, so row 1 in ValueColumn is
    // Ann's City.
    const QRect cell = table->visualRect(table->model()->index(1, BasicViewModel::ValueColumn));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    ASSERT_TRUE(table->cellEditor());
    // Types into the editor the click opened, and leaves it uncommitted while the menu item is
    // chosen.
    QTest::keyClicks(QApplication::focusWidget(), "Bergen");
    // Reads the editor's whole text back, since the click may or may not have selected the old
    // value. The export must match exactly what the editor holds.
    const QString typed = table->cellEditor()->text();
    ASSERT_TRUE(typed.contains("Bergen"));
    ASSERT_TRUE(chooseMenuItem(editor->window(), "exportAsTabDelimited:"));
    auto* sheet = shownSheet<ExportAsTabDelimitedSheetController>();
    ASSERT_TRUE(sheet);
    clickChoice(sheet->utf16Radio());
    sheet->includingFieldNames()->setChecked(false);
    // Set directly rather than clicked; it leaves the text column out of every line.
    sheet->fieldContentOnly()->setChecked(true);
    const QString tab = m_dir.filePath("People.tab");
    m_presenter.answerSavePanel(QUrl::fromLocalFile(tab));
    sheet->okay();

    EXPECT_EQ(m_presenter.savePanels().back().request.title, "Save as Tab-Delimited File");
    EXPECT_EQ(m_presenter.savePanels().back().request.nameFieldValue, "People.tab");
    const QByteArray bytes = contentsOf(tab);
    // FF FE is the UTF-16 little-endian byte order mark. The rest is decoded as two-byte code
    // units, hence the offset of 2 and the halved length.
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    // Lines end in a bare \n here, and Bo's empty city still leaves its tab.
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2),
                                 (bytes.size() - 2) / 2),
              "Ann\t" + typed + "\nBo\t\nCy\tRome\n");
    // This export is expected to finish without a beep.
    EXPECT_EQ(m_presenter.beepCount(), 0);
}

// Text-file export after moving to Bo: a cancelled save panel writes nothing, then a second
// attempt writes every record, not only the current one.
TEST_F(ExportJourneyTest, AsTextFile_AfterMovingToAnotherRecord_WritesEveryRecordBetweenRules)
{
    EditorWindowController* editor = openPeople();
    ASSERT_TRUE(editor);
    // Makes Bo current, so the "!" lands in Bo's text and must appear in the export.
    editor->engine().goToNextRecord();
    typeText(editor, "!");
    const QString text = m_dir.filePath("People.txt");
    // An answer of nullopt cancels the save panel, so the first choice of the menu item must leave
    // no file.
    m_presenter.answerSavePanel(std::nullopt);
    ASSERT_TRUE(chooseMenuItem(editor->window(), "exportAsTextFile:"));
    EXPECT_FALSE(QFile::exists(text));
    m_presenter.answerSavePanel(QUrl::fromLocalFile(text));
    ASSERT_TRUE(chooseMenuItem(editor->window(), "exportAsTextFile:"));

    EXPECT_EQ(m_presenter.savePanels().back().request.title, "Save as Text File");
    EXPECT_EQ(m_presenter.savePanels().back().request.nameFieldValue, "People.txt");
    const QByteArray bytes = contentsOf(text);
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    // Records are separated by a newline, twenty underscores and a blank line. Each record is
    // "Field: value" lines followed by its text, and nothing follows the last record.
    const QString rule = "\n____________________\n\n";
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2),
                                 (bytes.size() - 2) / 2),
              "Name: Ann\nCity: Oslo, Norway\nfirst text" + rule + "Name: Bo\nCity: \nsecond!" +
                  rule + "Name: Cy\nCity: Rome\n");
}

// A Norva 2 copy of an edited datafile carries the unsaved edit. The document's URL, its edited
// state and its file's bytes stay as they were.
TEST_F(ExportJourneyTest, AsNorva2Datafile_EditedDatafile_CopyWrittenDocumentUntouched)
{
    EditorWindowController* editor = openPeople();
    ASSERT_TRUE(editor);
    typeText(editor, " edited");
    // Leaving the record stores the typed text, so the document counts as edited before the
    // export.
    editor->engine().goToNextRecord();
    Document* document = editor->document();
    ASSERT_TRUE(document->isDocumentEdited());
    const QUrl ownURL = document->fileURL();
    // The file's bytes on disk, kept to show later that the export did not save the document
    // itself.
    const QByteArray ownBytes = contentsOf(ownURL.toLocalFile());

    const QString copy = m_dir.filePath("People.norva");
    m_presenter.answerSavePanel(QUrl::fromLocalFile(copy));
    ASSERT_TRUE(chooseMenuItem(editor->window(), "exportAsNorva2Datafile:"));

    EXPECT_EQ(m_presenter.savePanels().back().request.title, "Save as Norva 2 Datafile");
    EXPECT_EQ(m_presenter.savePanels().back().request.nameFieldValue, "People.norva");
    // Exactly one beep is expected on this export, while the failing exports below expect none.
    EXPECT_EQ(m_presenter.beepCount(), 1);
    const PlistDictionary written = readDatafile(copy);
    EXPECT_EQ(written.value("Records").asDictionary()->size(), 3);
    EXPECT_TRUE(written.value("Settings").asDictionary()->contains("Fields"));
    bool editedTextWritten = false;
    const PlistValue records = written.value("Records");
    // Records is a dictionary keyed by identifier, so the edited text is looked for in every
    // record rather than at a position.
    for (const auto& entry : *records.asDictionary())
        editedTextWritten |=
            entry.value.asDictionary()->stringForKey("TextString") == "first text edited";
    EXPECT_TRUE(editedTextWritten);
    EXPECT_EQ(document->fileURL(), ownURL);
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_EQ(contentsOf(ownURL.toLocalFile()), ownBytes);
}

// Two failing writes: into a folder that does not exist, then one cut off after 10 bytes. Each
// shows an alert naming the file and leaves no file behind.
TEST_F(ExportJourneyTest, Exports_WriteFails_AlertNamesTheFileNothingLeftNoBeep)
{
    EditorWindowController* editor = openPeople();
    ASSERT_TRUE(editor);
    // A folder that is not there, and a disk that fills up.
    const QString missing = m_dir.filePath("gone/People.norva");
    // The folder "gone" is never created, so this write cannot succeed.
    m_presenter.answerSavePanel(QUrl::fromLocalFile(missing));
    ASSERT_TRUE(chooseMenuItem(editor->window(), "exportAsNorva2Datafile:"));
    EXPECT_EQ(m_presenter.lastAlert().request.messageText,
              "The document “People.norva” could not be saved.");
    EXPECT_FALSE(m_presenter.lastAlert().request.informativeText.isEmpty());
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_EQ(m_presenter.beepCount(), 0);

    // Makes SafeFileWriter fail once 10 bytes are written, as on a full disk; this test does not
    // undo the setting.
    SafeFileWriter::setFailAfterBytesForTesting(10);
    const QString text = m_dir.filePath("People.txt");
    m_presenter.answerSavePanel(QUrl::fromLocalFile(text));
    ASSERT_TRUE(chooseMenuItem(editor->window(), "exportAsTextFile:"));
    EXPECT_EQ(m_presenter.lastAlert().request.messageText,
              "The document “People.txt” could not be saved.");
    EXPECT_FALSE(QFile::exists(text));
    // The pattern also matches hidden files and names with text before or after "People.txt", so a
    // left-over temporary file would fail the test.
    EXPECT_EQ(QDir(m_dir.path()).entryList({"*People.txt*"}, QDir::Files | QDir::Hidden),
              QStringList());
}

// Freeform Text export with the template "To ", the Name token, Return, the City token, Return and
// "end". Each record becomes one block in a new field-less datafile, which is then open.
TEST_F(ExportJourneyTest, AsFreeformText_TwoTokens_NewDatafileOfBlocksOpens)
{
    EditorWindowController* editor = openPeople();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(chooseMenuItem(editor->window(), "exportAsFreeformDatafile:"));
    auto* sheet = shownSheet<ExportAsFreeformSheetController>();
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->fieldNameList()->count(), 2);
    QTextEdit* text = sheet->freeformText();
    text->setFocus();
    QTest::keyClicks(text, "To ");
    // Selecting a row and then calling fieldNamesHit inserts that field's token into the template
    // at the caret.
    sheet->fieldNameList()->setCurrentRow(0);
    sheet->fieldNamesHit();
    QTest::keyClick(text, Qt::Key_Return);
    sheet->fieldNameList()->setCurrentRow(1);
    sheet->fieldNamesHit();
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClicks(text, "end");
    sheet->window()->grab().save(shots() + "/export-freeform-sheet.png");

    const QString made = m_dir.filePath("People FF.nv3");
    m_presenter.answerSavePanel(QUrl::fromLocalFile(made));
    sheet->okay();

    const ScriptedPresenter::ShownSavePanel& panel = m_presenter.savePanels().back();
    EXPECT_EQ(panel.request.title, "Export As Freeform Text");
    // Unlike the other exports, the suggested name has no extension; the allowed types limit it to
    // nv3.
    EXPECT_EQ(panel.request.nameFieldValue, "People FF");
    EXPECT_EQ(panel.request.allowedFileTypes, QStringList{"nv3"});
    const PlistDictionary written = readDatafile(made);
    const PlistDictionary settings = *written.value("Settings").asDictionary();
    // The new datafile defines no fields: either no Fields array at all or an empty one.
    EXPECT_TRUE(settings.value("Fields").asArray() == nullptr ||
                settings.value("Fields").asArray()->isEmpty());
    EXPECT_EQ(settings.stringForKey("SyncID"), "");
    QStringList texts;
    const PlistValue catalog = written.value("Catalog");
    // Follows the Catalog to get the records in order, looking each one up by identifier in
    // Records.
    for (const PlistValue& entry : *catalog.asArray()) {
        const QString identifier = entry.asDictionary()->stringForKey("Identifier");
        texts.append(written.value("Records")
                         .asDictionary()
                         ->value(identifier)
                         .asDictionary()
                         ->stringForKey("TextString"));
    }
    // Bo has no city: that line goes. Cy has no text of its own to follow the block.
    EXPECT_EQ(texts, QStringList({"To Ann\nOslo, Norway\nend\n\nfirst text", "To Bo\nend\n\nsecond",
                                  "To Cy\nRome\nend"}));
    // The new datafile is open as a document and is not marked edited.
    Document* opened = DocumentController::shared().documentForURL(QUrl::fromLocalFile(made));
    ASSERT_TRUE(opened);
    EXPECT_FALSE(opened->isDocumentEdited());
}

// Values and texts whose lines end in CR LF, CR or a paragraph separator keep those characters
// in the blocks, as the mobile kind's blocks do.
TEST_F(ExportJourneyTest, AsFreeformText_LineEndsOfEveryKind_KeptAsTheRecordsHoldThem)
{
    const QString path = m_dir.filePath("Lines.nv3");
    // The first record, shown in the window, holds one line.
    const QList<QStringList> rows{{"first", ""},
                                  {"a\r\nb", "own\r\ntext"},
                                  {"c\rd", "own\rtext"},
                                  {QStringLiteral("e\u2029f"), QStringLiteral("own\u2028text")},
                                  {"g\nh", ""}};
    // One field, Note. Each row's first element is its value, holding CR LF, CR, a paragraph
    // separator or LF. The second element is its text, with CR LF, CR, a line separator or
    // nothing.
    writeRecords(path, {"Note"}, rows);
    EditorWindowController* editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    ASSERT_TRUE(chooseMenuItem(editor->window(), "exportAsFreeformDatafile:"));
    auto* sheet = shownSheet<ExportAsFreeformSheetController>();
    ASSERT_TRUE(sheet);
    sheet->freeformText()->setFocus();
    sheet->fieldNameList()->setCurrentRow(0);
    // The template is the Note token alone, so each block is just the record's value.
    sheet->fieldNamesHit();
    const QString made = m_dir.filePath("Lines FF.nv3");
    m_presenter.answerSavePanel(QUrl::fromLocalFile(made));
    sheet->okay();

    const PlistDictionary written = readDatafile(made);
    QStringList texts;
    const PlistValue catalog = written.value("Catalog");
    for (const PlistValue& entry : *catalog.asArray())
        texts.append(written.value("Records")
                         .asDictionary()
                         ->value(entry.asDictionary()->stringForKey("Identifier"))
                         .asDictionary()
                         ->stringForKey("TextString"));
    QStringList expected;
    for (const QStringList& row : rows)
        expected.append(row[0] + (row[1].isEmpty() ? QString() : "\n\n" + row[1]));
    EXPECT_EQ(texts, expected);
}
