// File ▸ New Datafile, the import sink and File ▸ Import, through the program as main()
// assembles it.
#include "JourneyTestBase.h"

#include "EditorTableController.h"
#include "NewDatafileSheetController.h"
#include "RXTableView.h"

#include <QHeaderView>
#include <QRadioButton>
#include <QSplitter>

namespace {

class NewDocumentsJourneyTest : public JourneyTestBase {
protected:
    MainController& controller() const { return m_assembly->mainController(); }

    // Reads the first pane's height from the editor's splitter; QList::value gives 0 instead of
    // failing when the splitter reports no sizes.
    static int topHeight(EditorWindowController* editor)
    {
        return editor->splitterView()->sizes().value(0);
    }

    // The height three list rows take at the table's default row height, for example 3 × 24 = 72
    // when a row is 24 pixels; tests add it to the untouched height to predict the grown top pane.
    static int threeListRows(EditorWindowController* editor)
    {
        return 3 *
               editor->tableController()->listTableView()->verticalHeader()->defaultSectionSize();
    }

    // The top pane's height in a datafile's window nobody changed.
    int untouchedTopHeight()
    {
        // A fresh Pro datafile gives the baseline height, and closing it straight away keeps the
        // shared document list empty for tests that count documents.
        Document* plain = DocumentController::shared().openUntitledDocumentOfType(
            DatafileDocument::ProDatafileType, true);
        auto* editor =
            static_cast<EditorWindowController*>(plain->windowControllers().front().get());
        // The height is read before close(), while the window controller is still in use.
        const int height = topHeight(editor);
        plain->close();
        return height;
    }

    // Takes the last entry of the shared document list as the one just made; the static_cast
    // assumes its first window controller is an editor, and an empty list gives null.
    static EditorWindowController* newestEditor()
    {
        const std::vector<Document*>& documents = DocumentController::shared().documents();
        if (documents.empty())
            return nullptr;
        return static_cast<EditorWindowController*>(
            documents.back()->windowControllers().front().get());
    }

    // Collects each field definition's "Name" in the settings' field order; it dereferences
    // asString(), so every field dictionary must hold a string Name.
    static QStringList fieldNames(EditorWindowController* editor)
    {
        QStringList names;
        for (const PlistValue& field : editor->settings()->fields())
            names.append(*field.asDictionary()->value("Name").asString());
        return names;
    }
};

} // namespace

// The sheet factory is replaced so no real sheet shows: choosing New calls didEnd at once with the
// case's return code, field names and mobile flag, as if the user had closed the sheet.
TEST_F(NewDocumentsJourneyTest, NewDatafile_MakesTheKindChosenWithOneRecordAndAsksWhereToSave)
{
    // Measured once, before any case, as the height every grown pane is compared against.
    const int untouched = untouchedTopHeight();
    struct Case {
        const char* name;
        int returnCode;
        bool mobile;
        QStringList fields;
    };
    // A return code of 1 stands for Okay here and 0 for a cancelled sheet; only 1 makes a
    // document.
    const Case cases[] = {
        {"cancelled", 0, false, {"Name"}},
        {"mobile with two fields", 1, true, {"Name", "Phone"}},
        {"no fields", 1, false, {}},
    };
    for (const Case& c : cases) {
        // The lambda keeps a reference to c, which stays valid because the factory is only called
        // during this same pass of the loop.
        controller().setNewDatafileSheetFactory([&c](MainController::NewDatafileDidEnd didEnd) {
            didEnd(c.returnCode, DatafileDocument::arrayForFieldNames(c.fields), c.mobile);
        });
        // The presenter's records are cleared and one cancelled save panel is queued, so the save
        // the new datafile asks for ends without a file and the counts below cover this case
        // alone.
        m_presenter.clear();
        m_presenter.answerSavePanel(std::nullopt);
        activate(&m_assembly->startWindow());

        // Ctrl+N in the start window goes through the same path as File ▸ New Datafile.
        QTest::keyClick(&m_assembly->startWindow(), Qt::Key_N, Qt::ControlModifier);

        // A cancelled sheet leaves neither a document nor a save panel.
        if (c.returnCode != 1) {
            EXPECT_TRUE(DocumentController::shared().documents().empty()) << c.name;
            EXPECT_TRUE(m_presenter.savePanels().isEmpty()) << c.name;
            continue;
        }
        // Exactly one document, because the previous case closed its own and flushed the deferred
        // deletes.
        ASSERT_EQ(DocumentController::shared().documents().size(), 1u) << c.name;
        EditorWindowController* editor = newestEditor();
        EXPECT_EQ(editor->document()->fileType(), c.mobile ? DatafileDocument::MobileDatafileType
                                                           : DatafileDocument::ProDatafileType)
            << c.name;
        EXPECT_EQ(fieldNames(editor), c.fields) << c.name;
        EXPECT_EQ(editor->engine().catalog()->count(), 1) << c.name;
        ASSERT_TRUE(editor->engine().currentRecord()) << c.name;
        // The save panel was shown once and cancelled, so the document stays untitled with an
        // empty URL.
        EXPECT_EQ(m_presenter.savePanels().size(), 1) << c.name;
        EXPECT_TRUE(editor->document()->fileURL().isEmpty()) << c.name;
        // With no fields the top pane keeps the baseline height; with fields it grows by three
        // list rows, for example 200 + 72 = 272.
        if (c.fields.isEmpty()) {
            EXPECT_EQ(topHeight(editor), untouched) << c.name;
        } else {
            EXPECT_EQ(topHeight(editor), untouched + threeListRows(editor)) << c.name;
            // The first field was edited until the save ended editing for its panel.
            EXPECT_EQ(editor->currentField(), 0u) << c.name;
            const QModelIndex cell = editor->tableController()->currentTableView()->currentIndex();
            EXPECT_EQ(cell.row(), 0) << c.name;
            EXPECT_EQ(cell.column(), 0) << c.name;
        }
        // Closing and flushing deferred deletes empties the document list before the next case
        // asserts a count of one.
        editor->document()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(NewDocumentsJourneyTest, NewDatafile_TheRealSheetsOkayMakesADesktopDatafile)
{
    m_presenter.answerSavePanel(std::nullopt);
    ASSERT_TRUE(chooseMenuItem(&m_assembly->startWindow(), "newDatafile:"));
    auto* sheet = VKSheetController::topmostController<NewDatafileSheetController>();
    ASSERT_TRUE(sheet);
    // The one sheet keeps the kind chosen last in the session.
    QTest::mouseClick(sheet->desktopCell(), Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    // Okay with no fields added still makes one datafile and asks where to save it.
    sheet->okay();
    ASSERT_EQ(DocumentController::shared().documents().size(), 1u);
    EXPECT_EQ(newestEditor()->document()->fileType(), DatafileDocument::ProDatafileType);
    EXPECT_EQ(m_presenter.savePanels().size(), 1);
}

TEST_F(NewDocumentsJourneyTest, ImportSink_MakesAnUntitledEditedDatafileForTheImporter)
{
    const int untouched = untouchedTopHeight();
    struct Case {
        const char* name;
        std::optional<QStringList> fields;
        std::optional<QString> textName;
    };
    const Case cases[] = {
        {"no names", std::nullopt, std::nullopt},
        {"names and a text name", QStringList{"From", "Subject"}, QStringLiteral("Body")},
    };
    for (const Case& c : cases) {
        m_presenter.clear();
        // The optional field names and text name are passed straight through; "Imported Mail"
        // becomes the untitled document's default draft name.
        EditorWindowController* editor =
            controller().createNewImportedDatafile(c.fields, c.textName, "Imported Mail");
        ASSERT_TRUE(editor) << c.name;
        EXPECT_EQ(EditorWindowController::mainEditor(), editor) << c.name;
        // No names gives no fields, and no text name gives "Freeform Text Area".
        EXPECT_EQ(fieldNames(editor), c.fields.value_or(QStringList())) << c.name;
        EXPECT_EQ(editor->settings()->textName(),
                  c.textName.value_or(QStringLiteral("Freeform Text Area")))
            << c.name;
        EXPECT_EQ(editor->engine().catalog()->count(), 1) << c.name;
        EXPECT_EQ(editor->datafileDocument()->defaultDraftName(), "Imported Mail") << c.name;
        EXPECT_EQ(editor->document()->fileType(), DatafileDocument::ProDatafileType) << c.name;
        // Unlike New Datafile, the importer's document is marked edited, stays untitled and opens
        // no save panel.
        EXPECT_TRUE(editor->document()->isDocumentEdited()) << c.name;
        EXPECT_TRUE(editor->document()->fileURL().isEmpty()) << c.name;
        EXPECT_FALSE(editor->datafileDocument()->openedReadOnly()) << c.name;
        EXPECT_TRUE(m_presenter.savePanels().isEmpty()) << c.name;
        // The top pane grows by three list rows even when no field names were given, unlike a New
        // Datafile with no fields.
        EXPECT_EQ(topHeight(editor), untouched + threeListRows(editor)) << c.name;
        editor->document()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(NewDocumentsJourneyTest, ImportMenu_EachItemReachesItsImporterWithItsKind)
{
    QWidget* window = &m_assembly->startWindow();
    // The submenu is validated as the user opens it.
    const auto chooseImport = [&](const char* selector) {
        // Emitting aboutToShow runs the same validation that opening the submenu does, so each
        // item's enabled state is current before it is chosen.
        Q_EMIT controller().menus().importMenu()->aboutToShow();
        return chooseMenuItem(window, selector);
    };
    // Until its importer registers, an item is off; the assembly registers the text ones
    // and the older formats.
    for (const ImportCommand& command : importCommands()) {
        // Eight importers count as registered; every other item must report that it could not be
        // chosen.
        const bool registered =
            command.importer == Importer::CSV || command.importer == Importer::TabDelimited ||
            command.importer == Importer::CustomDelimited ||
            command.importer == Importer::EntourageContacts ||
            command.importer == Importer::TextFiles || command.importer == Importer::Datafile ||
            command.importer == Importer::Bookmarks || command.importer == Importer::Email;
        // A registered one starts, and its panel is cancelled.
        EXPECT_EQ(chooseImport(command.selector), registered) << command.selector;
    }

    // Each recording importer appends its call name and kind, so the list's order is the order of
    // the choices made below.
    QStringList reached;
    for (Importer importer : {Importer::Email, Importer::Bookmarks, Importer::CustomDelimited,
                              Importer::EntourageContacts, Importer::TextFiles,
                              Importer::TabDelimited, Importer::CSV, Importer::Datafile}) {
        // Registering again puts a recorder in each importer's place; the last argument is 3 for
        // Bookmarks and 0 for the rest.
        controller().registerImporter(
            importer,
            [&reached, this](const QString& call, qint64 kind, MainController& delegate) {
                // Every importer must be handed the main controller as its delegate.
                EXPECT_EQ(&delegate, &controller());
                reached.append(call + ' ' + QString::number(kind));
            },
            importer == Importer::Bookmarks ? 3 : 0);
    }
    // With all importers registered, every item of importCommands() must now be enabled and
    // chosen.
    for (const ImportCommand& command : importCommands())
        EXPECT_TRUE(chooseImport(command.selector)) << command.selector;

    // The expected entries follow importCommands() order, one per item chosen, not the order the
    // importers were registered in.
    EXPECT_EQ(reached,
              QStringList({
                  "importEmailFolder:sender: 2",  "importEmailFile:sender: 3",
                  "importEmailFile:sender: 4",    "importEmailFile:sender: 5",
                  "importEmailFile:sender: 6",    "importEmailFile:sender: 7",
                  "importEmailFile:sender: 8",    "importBookmarksFile:tag: 3",
                  "importCustomDelimitedFile: 0", "importEntourageContactsFile: 0",
                  "importFolderOfTextFiles: 0",   "importFolderOfTextFilesWithFileNames: 0",
                  "importTabDelimitedFile: 0",    "importCSVFile: 0",
                  "importDatafile:sender: 1",     "importDatafile:sender: 2",
                  "importDatafile:sender: 2",     "importDatafile:sender: 3",
                  "importDatafile:sender: 4",
              }));
}
