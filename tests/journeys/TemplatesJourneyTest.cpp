// A user's journeys with envelope and label templates: opened from File ▸ Templates with
// the datafile they take their records from, saved and reverted, their design edited.
#include "TemplatesJourneyFixture.h"

#include "ActionRouter.h"
#include "AddressToolFontController.h"
#include "AssociateDatafileSheetController.h"
#include "DatafileRecordSource.h"
#include "DesignToolPaletteController.h"
#include "EditorDrawerController.h"
#include "EditorToolbarController.h"
#include "FieldGraphic.h"
#include "FreeformTextView.h"
#include "Graphic.h"
#include "MutableDesignView.h"
#include "PageViewController.h"
#include "Pasteboard.h"
#include "PdfReader.h"
#include "PointPainting.h"
#include "PopUpButton.h"
#include "SinglePageSheetController.h"
#include "TemplateDesignSheetController.h"
#include "TemplateDocument.h"
#include "TemplateEnvelopePageSheetController.h"
#include "TemplateFormat.h"
#include "TemplateLabelPageSheetController.h"
#include "TemplatePageToolbarController.h"
#include "TemplatePageWindowController.h"
#include "TemplateSettingsData.h"
#include "TextGraphic.h"
#include "TooBigToolbarController.h"
#include "TooBigView.h"
#include "Toolbar.h"

#include <QClipboard>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolBar>
#include <QToolButton>

#include <functional>

TEST_F(TemplatesJourneyTest, NewLabelAndNewEnvelope_OpenUntitledTemplatesOfTheirKind)
{
    // Each call counts the open documents before choosing the menu item, so that exactly one new
    // document must appear; if none does, the lambda returns null rather than reading a document
    // that was already open, and qobject_cast also gives null when the new document is not a
    // template.
    const auto newTemplate = [this](const char* selector) -> TemplateDocument* {
        const size_t before = DocumentController::shared().documents().size();
        EXPECT_TRUE(chooseMenuItem(QApplication::activeWindow(), selector));
        const std::vector<Document*>& documents = DocumentController::shared().documents();
        EXPECT_EQ(documents.size(), before + 1);
        return documents.size() > before ? qobject_cast<TemplateDocument*>(documents.back())
                                         : nullptr;
    };
    // The selector is sent to whichever window is active at the time, so the first template comes
    // from the window the fixture left in front.
    TemplateDocument* label = newTemplate("newLabel:");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->fileType(), TemplateDocument::LabelType);
    EXPECT_FALSE(label->templateSettings()->isEnvelope());
    QWidget* labelWindow = label->windowControllers().front()->window();
    EXPECT_TRUE(labelWindow->isVisible());
    // A template with no associated datafile shows no datafile name in parentheses after its own
    // name.
    EXPECT_EQ(titleOf(labelWindow), "Untitled");

    // The second from the label's window: an envelope, edge to edge.
    activate(labelWindow);
    TemplateDocument* envelope = newTemplate("newEnvelope:");
    ASSERT_TRUE(envelope);
    EXPECT_EQ(envelope->fileType(), TemplateDocument::EnvelopeType);
    EXPECT_TRUE(envelope->templateSettings()->isEnvelope());
    // An envelope is one cell with no top or left label margin; 684 is the width in points that a
    // new envelope starts with.
    EXPECT_EQ(envelope->templateSettings()->labelTopMargin(), 0);
    EXPECT_EQ(envelope->templateSettings()->labelLeftMargin(), 0);
    EXPECT_EQ(envelope->templateSettings()->width(), 684.0f);
    EXPECT_TRUE(envelope->windowControllers().front()->window()->isVisible());
    // A freshly created envelope counts as unchanged, so closing it at once would not ask to save.
    EXPECT_FALSE(envelope->isDocumentEdited());
}

TEST_F(TemplatesJourneyTest, PageSetup_CancelledLeavesTheTemplateThenAcceptedShowsOneWholePage)
{
    // The scripted presenter answers the open panel before Ctrl+O shows it; the answer is queued
    // first because the panel is shown and consumed during the key press.
    m_presenter.answerOpenPanel({QUrl::fromLocalFile(m_template)});
    QTest::keyClick(QApplication::activeWindow(), Qt::Key_O, Qt::ControlModifier);
    auto* labels = qobject_cast<TemplateDocument*>(
        DocumentController::shared().documentForURL(QUrl::fromLocalFile(m_template)));
    ASSERT_TRUE(labels);
    QWidget* window = labels->windowControllers().front()->window();
    activate(window);
    // The window's width is kept so that a cancelled Page Setup can be shown to leave the window's
    // size alone.
    const int width = window->width();

    // A null layout answer stands for the user cancelling the Page Setup panel; the panel is still
    // recorded as shown, which the next check counts.
    m_presenter.answerPageLayout(std::nullopt);
    ASSERT_TRUE(chooseMenuItem(window, "runPageLayout:"));
    EXPECT_EQ(m_presenter.pageLayouts().size(), 1);
    EXPECT_FALSE(labels->isDocumentEdited());
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_EQ(window->width(), width);

    // The new paper starts from the template's own print info, so that only the paper size differs
    // from what is already stored.
    PrintInfo letter = labels->templateSettings()->printInfo();
    letter.setPaperSize(QSizeF(612, 792));
    m_presenter.answerPageLayout(letter);
    ASSERT_TRUE(chooseMenuItem(window, "runPageLayout:"));
    EXPECT_TRUE(labels->isDocumentEdited());
    EXPECT_TRUE(window->isWindowModified());
    // The window is resized to show one whole page: the paper's 612-point width plus 15 points,
    // scaled by the window's painting scale; at a scale of 1 that is 627 pixels.
    EXPECT_EQ(window->width(), qRound((612 + 15) * PointPainting::scaleOf(*window)));
    EXPECT_EQ(labels->templateSettings()->printInfo().paperSize(), QSizeF(612, 792));
}
TEST_F(TemplatesJourneyTest, TemplatesMenu_OpensTheTemplateWithItsDatafileAndSaveAndRevertKeepIt)
{
    // The Templates menu's item opens the fixture's template, and with it the datafile the
    // template names, without any open panel.
    ASSERT_TRUE(chooseMenuItem(&m_assembly->startWindow(), "openFromTemplateMenu:"));
    auto* labels = qobject_cast<TemplateDocument*>(
        DocumentController::shared().documentForURL(QUrl::fromLocalFile(m_template)));
    ASSERT_TRUE(labels);
    ASSERT_EQ(labels->windowControllers().size(), 1u);
    QWidget* window = labels->windowControllers().front()->window();
    EXPECT_TRUE(window->isVisible());
    // The title is the template's file name followed by the datafile's base name in parentheses.
    EXPECT_EQ(titleOf(window), "Labels.zlabel (People)");

    // The datafile opened with it, its window counting the template once.
    Document* people = DocumentController::shared().documentForURL(QUrl::fromLocalFile(m_datafile));
    ASSERT_TRUE(people);
    // The datafile's first window controller is its editor; the cast relies on that order, and the
    // editor counts how many open templates depend on it.
    auto* editor = static_cast<EditorWindowController*>(people->windowControllers().front().get());
    EXPECT_EQ(editor->openTemplateCount(), 1);

    activate(window);
    const QImage picture = window->grab().toImage();
    EXPECT_FALSE(picture.isNull());
    // The window's picture is saved to the temporary folder for a person to look at; the test
    // checks only that grabbing it produced an image.
    picture.save(QDir::temp().filePath("norva-labels-window.png"));

    // Save writes what reads back as the template shown.
    labels->templateSettings()->setLabelCopies(2);
    // Changing the settings alone does not mark the document edited; the test marks it by hand so
    // that Save has something to write and the window shows its modified state.
    labels->setTemplateDocumentEdited(true);
    EXPECT_TRUE(window->isWindowModified());
    ASSERT_TRUE(chooseMenuItem(window, "saveDocument:"));
    EXPECT_FALSE(labels->isDocumentEdited());
    EXPECT_FALSE(window->isWindowModified());
    // The saved file is read back with the same format reader the application uses, and both its
    // settings and its design must equal what the document holds, compared as property-list
    // values.
    const TemplateFormat::Result<TemplateFormat::Contents> saved =
        TemplateFormat::read(contentsOf(m_template));
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(PlistValue(saved.value->settings->dictionary()),
              PlistValue(labels->templateSettings()->dictionary()));
    EXPECT_EQ(PlistValue(saved.value->design),
              PlistValue(labels->masterGraphicsAsArrayOfDictionaries()));
    // Nothing to save again until the next change.
    showMenusOf(window);
    EXPECT_FALSE(menuItem(window, "saveDocument:")->isEnabled());

    // Revert: cancelled first, then done; the saved copies come back.
    labels->templateSettings()->setLabelCopies(5);
    labels->setMasterGraphics({});
    labels->setTemplateDocumentEdited(true);
    // The revert asks for confirmation; answering Cancel must leave the unsaved five copies and
    // the edited state untouched.
    m_presenter.answerAlertWithButton("Cancel");
    ASSERT_TRUE(chooseMenuItem(window, "revertDocumentToSaved:"));
    EXPECT_EQ(labels->templateSettings()->labelCopies(), 5);
    EXPECT_TRUE(labels->isDocumentEdited());
    m_presenter.answerAlertWithButton("Revert");
    ASSERT_TRUE(chooseMenuItem(window, "revertDocumentToSaved:"));
    EXPECT_FALSE(labels->isDocumentEdited());
    EXPECT_EQ(labels->templateSettings()->labelCopies(), 2);
    EXPECT_EQ(labels->masterGraphics().size(), 3);
    EXPECT_EQ(titleOf(window), "Labels.zlabel (People)");
    // Reverting reloads the template without opening the datafile a second time: the editor still
    // counts one template.
    EXPECT_EQ(editor->openTemplateCount(), 1);

    // The datafile stays while the template depends on it (once it may be saved at all);
    // once the template's window has closed, it closes.
    activate(editor->window());
    // The editor's close is refused only once it may save changes at all, so the test waits up to
    // three seconds for that state before trying to close it.
    ASSERT_TRUE(QTest::qWaitFor([editor] { return editor->canSaveChanges(); }, 3000));
    m_presenter.clear();
    editor->performClose();
    // While the template is open the datafile's close is refused with an alert naming the
    // datafile, and the datafile stays open.
    EXPECT_EQ(m_presenter.lastAlert().request.messageText,
              "People.nv3 cannot be closed, because it is associated with an open template.");
    EXPECT_TRUE(DocumentController::shared().documentForURL(QUrl::fromLocalFile(m_datafile)));
    // Closing the template's window releases the datafile; processEvents lets the deferred close
    // finish before the count is checked.
    labels->windowControllers().front()->performClose();
    QCoreApplication::processEvents();
    EXPECT_EQ(editor->openTemplateCount(), 0);
    EXPECT_FALSE(DocumentController::shared().documentForURL(QUrl::fromLocalFile(m_template)));
    m_presenter.clear();
    editor->performClose();
    // With no template depending on it, the datafile closes without any alert.
    EXPECT_TRUE(m_presenter.alerts().isEmpty());
    EXPECT_FALSE(DocumentController::shared().documentForURL(QUrl::fromLocalFile(m_datafile)));
}

TEST_F(TemplatesJourneyTest, SaveAs_StartsInTheTemplatesFolderAndKeepsTheDatafileInTheTitle)
{
    ASSERT_TRUE(chooseMenuItem(&m_assembly->startWindow(), "openFromTemplateMenu:"));
    auto* labels = qobject_cast<TemplateDocument*>(
        DocumentController::shared().documentForURL(QUrl::fromLocalFile(m_template)));
    ASSERT_TRUE(labels);
    QWidget* window = labels->windowControllers().front()->window();
    activate(window);

    // Cancelled first: nothing written, the name stays.
    m_presenter.answerSavePanel(std::nullopt);
    ASSERT_TRUE(chooseMenuItem(window, "saveDocumentAs:"));
    const QString copy = m_dir.filePath("Templates/Shipping.zlabel");
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_EQ(titleOf(window), "Labels.zlabel (People)");

    m_presenter.answerSavePanel(QUrl::fromLocalFile(copy));
    ASSERT_TRUE(chooseMenuItem(window, "saveDocumentAs:"));
    ASSERT_EQ(m_presenter.savePanels().size(), 2);
    // The second panel is the one checked: it opens in the Templates folder, compared by canonical
    // path so that links in the temporary folder's path do not matter, and offers only the label
    // extension.
    EXPECT_EQ(m_presenter.savePanels().back().request.directory,
              QFileInfo(m_dir.filePath("Templates")).canonicalFilePath());
    EXPECT_EQ(m_presenter.savePanels().back().request.allowedFileTypes, QStringList({"zlabel"}));
    ASSERT_TRUE(TemplateFormat::read(contentsOf(copy)).ok());
    EXPECT_EQ(labels->fileURL(), QUrl::fromLocalFile(copy));
    // After Save As the document's URL is the new file, and the title keeps the same datafile name
    // after the new file name.
    EXPECT_EQ(titleOf(window), "Shipping.zlabel (People)");
}

TEST_F(TemplatesJourneyTest, ADesignWithoutItsDatafile_AsksForOneAndStillNamesTheDatafile)
{
    // Writes a copy of the fixture template under a new name, with the datafile URL either
    // replaced by the given path or removed, as XML property-list data.
    const auto writeLabels = [this](const QString& name, const std::optional<QString>& datafile) {
        PlistDictionary labels = readDatafile(m_template);
        PlistDictionary settings = *labels.find("Settings")->asDictionary();
        if (datafile)
            settings.insert("AssociatedDatafileURL", QUrl::fromLocalFile(*datafile).toString());
        else
            settings.remove("AssociatedDatafileURL");
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(writePropertyList(labels, file, PlistFormat::Xml));
        return path;
    };
    // One case has no datafile at all; the other names a datafile that does not exist, and its
    // title still shows that datafile's name even though nothing could be opened.
    const struct {
        const char* file;
        std::optional<QString> datafile;
        const char* title;
    } cases[] = {
        {"Loose.zlabel", std::nullopt, "Loose.zlabel"},
        {"Moved.zlabel", m_dir.filePath("Gone.nv3"), "Moved.zlabel (Gone)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The presenter is cleared each round so that lastAlert can only be the alert raised by
        // this opening.
        m_presenter.clear();
        const QString path = writeLabels(c.file, c.datafile);
        m_presenter.answerOpenPanel({QUrl::fromLocalFile(path)});
        QTest::keyClick(QApplication::activeWindow(), Qt::Key_O, Qt::ControlModifier);
        Document* opened = DocumentController::shared().documentForURL(QUrl::fromLocalFile(path));
        ASSERT_TRUE(opened);
        QWidget* window = opened->windowControllers().front()->window();
        EXPECT_EQ(titleOf(window), c.title);
        const ScriptedPresenter::ShownAlert& alert = m_presenter.lastAlert();
        EXPECT_EQ(alert.request.messageText,
                  "Please select a datafile from the popup menu on this window.");
        EXPECT_EQ(alert.request.informativeText, "A datafile is required, because the template "
                                                 "includes an address block or field contents.");
        EXPECT_EQ(alert.request.buttons, QStringList({"OK"}));
        // The request to pick a datafile appears as a sheet on the template's own window, with one
        // OK button.
        EXPECT_TRUE(alert.sheet);
        EXPECT_EQ(alert.window, window);
        // The template's window is brought to front before the next Ctrl+O, which is sent to
        // whatever window is active.
        activate(window);
    }
}

TEST_F(TemplatesJourneyTest, RecordSource_ServesTheEditorsRecordsUntilItsWindowCloses)
{
    EditorWindowController* editor = openWithCommand(m_datafile);
    ASSERT_TRUE(editor);
    // The record source reads the records of an open editor; it is constructed on the stack and
    // outlives the editor in this test.
    DatafileRecordSource records(editor);
    ASSERT_TRUE(records.isAvailable());
    // The fixture datafile has two selected records, and the loop below reads each one by its
    // index within the selection.
    ASSERT_EQ(records.countSelected(), 2);
    QStringList blocks;
    QStringList phones;
    for (qint64 index = 0; index < records.countSelected(); ++index) {
        blocks.append(records.addressBlockAtIndex(index));
        // A field that has no content in a record gives no value, shown here as the word none so
        // that the list keeps one entry per record.
        phones.append(records.contentOfField("Phone", index).value_or("none"));
    }
    EXPECT_TRUE(blocks.contains("Alice Smith\n12 Main St\nSpringfield IL 62704"));
    EXPECT_TRUE(phones.contains("555-0100"));
    // A field the datafile does not have gives no value rather than an empty string.
    EXPECT_EQ(records.contentOfField("Fax", 0), std::nullopt);
    EXPECT_EQ(records.indexOfCurrentRecord(), editor->engine().indexOfCurrentRecord());
    records.incrementOpenTemplateCount();
    EXPECT_EQ(editor->openTemplateCount(), 1);
    records.decrementOpenTemplateCount();
    // The second decrement goes below the one increment, and the editor's count stays at zero
    // rather than going negative.
    records.decrementOpenTemplateCount();
    EXPECT_EQ(editor->openTemplateCount(), 0);

    editor->performClose();
    // Deferred deletes are delivered so that the closed editor is actually destroyed; only then
    // does the source see it as gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(records.isAvailable());
    // Once the editor is gone every query answers as empty: no records, an empty address block and
    // no field values.
    EXPECT_EQ(records.countSelected(), 0);
    EXPECT_EQ(records.addressBlockAtIndex(0), "");
    EXPECT_EQ(records.contentOfField("Phone", 0), std::nullopt);
    // Incrementing after the editor is gone is only called, with nothing to check but that the
    // call returns.
    records.incrementOpenTemplateCount();
}

TEST_F(TemplatesJourneyTest, PageWindow_ReportsTheRecordTooLargeAndTurnsItsPagesFromTheRecordsMenu)
{
    // Five records, one without an address; two labels a page.
    const QString five = writeDatafile("Five.nv3", {{"PHONE-ID", "Phone"}},
                                       {{"555-0101", "Ann Lee\n1 Elm St"},
                                        {"555-0102", "Bo Park\n2 Oak St"},
                                        {"555-0103", ""},
                                        {"555-0104", "Cy Dunn\n4 Ash St"},
                                        {"555-0105", "Di Roe\n5 Fir St"}});
    // The fixture template is read as a dictionary, its settings are copied out, changed and put
    // back, because the settings are a nested dictionary inside the file's top level.
    PlistDictionary labels = readDatafile(m_template);
    PlistDictionary settings = *labels.find("Settings")->asDictionary();
    settings.insert("AssociatedDatafileURL", QUrl::fromLocalFile(five).toString());
    // Two rows and one column make two labels a page; with four of the five records printable that
    // is two pages.
    settings.insert("LabelRows", 2);
    settings.insert("LabelColumns", 1);
    labels.insert("Settings", settings);
    const QString path = m_dir.filePath("Pairs.zlabel");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(writePropertyList(labels, file, PlistFormat::Xml));
    }

    m_presenter.answerOpenPanel({QUrl::fromLocalFile(path)});
    // The too-large alert appears while the template opens, so its answer is queued before Ctrl+O;
    // Do Nothing leaves the records as they are.
    m_presenter.answerAlertWithButton("Do Nothing");
    QTest::keyClick(QApplication::activeWindow(), Qt::Key_O, Qt::ControlModifier);
    Document* opened = DocumentController::shared().documentForURL(QUrl::fromLocalFile(path));
    ASSERT_TRUE(opened);
    auto* controller =
        static_cast<TemplatePageWindowController*>(opened->windowControllers().front().get());
    QWidget* window = controller->window();
    const ScriptedPresenter::ShownAlert& alert = m_presenter.lastAlert();
    // The record with an empty address is the one counted as too large to fit, which is why four
    // of the five records stay selected.
    EXPECT_EQ(alert.request.messageText,
              "There is 1 record that is too large to fit this template.");
    EXPECT_EQ(alert.request.informativeText, "Do you want to edit the problem record?");
    EXPECT_EQ(alert.request.buttons, QStringList({"Edit Records", "Do Nothing"}));
    EXPECT_EQ(alert.window, window);
    EXPECT_FALSE(controller->editingNonPrintableRecords());
    // Reads the text of a status button found by its object name; the button must exist, or the
    // lambda dereferences null.
    const auto status = [window](const char* name) {
        return window->findChild<QPushButton*>(QLatin1String(name))->text();
    };
    EXPECT_EQ(status("selectionButton"), "4 of 5 selected");
    EXPECT_EQ(status("recordNumberButton"), "1 of 2 pages");

    // The Records menu turns the pages here, under the pages' names.
    activate(window);
    // The menus are shown for this window so that its item titles are set for a template page
    // window, where record commands act on pages.
    showMenusOf(window);
    EXPECT_EQ(menuItem(window, "goToFirstRecord:")->text(), "First Page");
    EXPECT_EQ(menuItem(window, "goToPreviousRecord:")->text(), "Previous Page");
    EXPECT_EQ(menuItem(window, "goToNextRecord:")->text(), "Next Page");
    EXPECT_EQ(menuItem(window, "goToLastRecord:")->text(), "Last Page");
    EXPECT_EQ(menuItem(window, "printCurrentRecord:")->text(), "Print Pages...");
    ASSERT_TRUE(chooseMenuItem(window, "goToNextRecord:"));
    EXPECT_EQ(status("recordNumberButton"), "2 of 2 pages");
    // Ctrl+apostrophe turns the window back from page 2 to page 1, the same place the Previous
    // Page item would reach.
    QTest::keyClick(window, Qt::Key_Apostrophe, Qt::ControlModifier);
    EXPECT_EQ(status("recordNumberButton"), "1 of 2 pages");
    ASSERT_TRUE(chooseMenuItem(window, "goToLastRecord:"));
    EXPECT_EQ(status("recordNumberButton"), "2 of 2 pages");
    ASSERT_TRUE(chooseMenuItem(window, "goToFirstRecord:"));
    EXPECT_EQ(status("recordNumberButton"), "1 of 2 pages");
    const QImage picture = window->grab().toImage();
    EXPECT_FALSE(picture.isNull());
    picture.save(QDir::temp().filePath("norva-pairs-window.png"));

    Document* people = DocumentController::shared().documentForURL(QUrl::fromLocalFile(five));
    ASSERT_TRUE(people);
    auto* editor = static_cast<EditorWindowController*>(people->windowControllers().front().get());

    // The datafile's own window has its records' items back.
    activate(editor->window());
    showMenusOf(editor->window());
    EXPECT_EQ(menuItem(editor->window(), "goToFirstRecord:")->text(), "First Record");
    EXPECT_EQ(menuItem(editor->window(), "goToLastRecord:")->text(), "Last Record");
    EXPECT_EQ(menuItem(editor->window(), "printCurrentRecord:")->text(), "Print Current Record");
}

TEST_F(TemplatesJourneyTest, NewLabel_ChoosesTheDatafileThenThePageWithPageSetupFirst)
{
    // The Page Setup answer is queued before the new label asks for it, which happens after a
    // datafile has been chosen.
    PrintInfo letter = PrintInfo::sharedPrintInfo();
    letter.setPaperSize(QSizeF(612, 792));
    m_presenter.answerPageLayout(letter);
    const size_t before = DocumentController::shared().documents().size();
    ASSERT_TRUE(chooseMenuItem(QApplication::activeWindow(), "newLabel:"));
    ASSERT_EQ(DocumentController::shared().documents().size(), before + 1);
    auto* label = qobject_cast<TemplateDocument*>(DocumentController::shared().documents().back());
    ASSERT_TRUE(label);
    auto* controller =
        static_cast<TemplatePageWindowController*>(label->windowControllers().front().get());
    QWidget* window = controller->window();

    // The datafiles folder's datafiles, after the title item, "None" and a separator.
    auto* associate = VKSheetController::topmostController<AssociateDatafileSheetController>();
    ASSERT_TRUE(associate);
    EXPECT_EQ(associate->window()->parentWidget(), window);
    const QList<QAction*> items = associate->datafilesPopup()->menu()->actions();
    // At least four items are needed: a title item first, None second, a separator third, and then
    // one item for each datafile found.
    ASSERT_GE(items.size(), 4);
    EXPECT_EQ(items.at(1)->text(), "None");
    EXPECT_TRUE(items.at(2)->isSeparator());
    QAction* people = nullptr;
    // The datafile is found by its title rather than its position, because the folder's datafiles
    // follow the fixed items in whatever order they are listed.
    for (QAction* item : items)
        if (item->text() == "People")
            people = item;
    ASSERT_TRUE(people);
    associate->window()->grab().toImage().save(QDir::temp().filePath("norva-associate-sheet.png"));
    people->trigger();

    // The page sheet, with Page Setup at once; its paper goes into the sheet's copy.
    auto* page = VKSheetController::topmostController<TemplateLabelPageSheetController>();
    ASSERT_TRUE(page);
    // Choosing the datafile brings up the page sheet and runs Page Setup at once; the paper chosen
    // there goes into the sheet's own copy of the settings.
    ASSERT_EQ(m_presenter.pageLayouts().size(), 1);
    EXPECT_EQ(page->settings()->printInfo().paperSize(), QSizeF(612, 792));
    Document* datafile =
        DocumentController::shared().documentForURL(QUrl::fromLocalFile(m_datafile));
    ASSERT_TRUE(datafile);
    auto* editor =
        static_cast<EditorWindowController*>(datafile->windowControllers().front().get());
    // Choosing the datafile opened it and counted the new template against its editor.
    EXPECT_EQ(editor->openTemplateCount(), 1);
    page->window()->grab().toImage().save(QDir::temp().filePath("norva-label-page-sheet.png"));
    // Two rows are typed into the sheet's field; OK copies the sheet's settings into the template
    // and marks it edited.
    page->sizeRowsField()->setText("2");
    page->okay();

    EXPECT_EQ(titleOf(window), "Untitled (People)");
    EXPECT_TRUE(label->isDocumentEdited());
    EXPECT_EQ(label->templateSettings()->labelRows(), 2);
    EXPECT_EQ(label->templateSettings()->printInfo().paperSize(), QSizeF(612, 792));
    Toolbar* toolbar = controller->templatePageToolbarController()->toolbar();
    ASSERT_TRUE(toolbar);
    // The toolbar's items in order, including the standard print, flexible space and user guide
    // items by their identifiers.
    EXPECT_EQ(
        toolbar->itemIdentifiers(),
        QStringList({"SelectDatafile", "EditPageLayout", "EditDesignLayout", "TestAddressBlockFit",
                     "NumberOfLabelCopies", "NSToolbarPrintItem", "FirstPage", "PreviousPage",
                     "NextPage", "LastPage", "NSToolbarFlexibleSpaceItem", "User Guide"}));
    activate(window);
    EXPECT_TRUE(toolbar->toolBar()->isEnabled());
    const QImage picture = window->grab().toImage();
    EXPECT_FALSE(picture.isNull());
    picture.save(QDir::temp().filePath("norva-new-label-window.png"));

    // The toolbar is off while another window is in front, and on again with its own.
    activate(editor->window());
    EXPECT_FALSE(toolbar->toolBar()->isEnabled());
    activate(window);
    EXPECT_TRUE(toolbar->toolBar()->isEnabled());
}

TEST_F(TemplatesJourneyTest, NewLabelAfterAnEnvelope_StartsOnItsOwnPaperWithPageSetupFirst)
{
    // An envelope set up on a No. 10 envelope fed sideways.
    PrintInfo envelopePaper;
    // The envelope's paper is landscape, 684 by 297 points; the label below must not take this
    // paper over.
    envelopePaper.setPaperName(QStringLiteral("na-number-10-envelope"));
    envelopePaper.setPaperSize(QSizeF(684, 297));
    envelopePaper.setOrientation(PrintInfo::Orientation::Landscape);
    m_presenter.answerPageLayout(envelopePaper);
    ASSERT_TRUE(chooseMenuItem(QApplication::activeWindow(), "newEnvelope:"));
    auto* associate = VKSheetController::topmostController<AssociateDatafileSheetController>();
    ASSERT_TRUE(associate);
    // The item at index 1 is None, so the envelope is made without a datafile.
    associate->datafilesPopup()->menu()->actions().at(1)->trigger();
    auto* envelopeSheet = VKSheetController::topmostController<TemplateEnvelopePageSheetController>();
    ASSERT_TRUE(envelopeSheet);
    ASSERT_EQ(m_presenter.pageLayouts().size(), 1);
    envelopeSheet->okay();
    auto* envelope =
        qobject_cast<TemplateDocument*>(DocumentController::shared().documents().back());
    ASSERT_TRUE(envelope);
    EXPECT_EQ(envelope->templateSettings()->printInfo().paperSize(), QSizeF(684, 297));

    // A new label chooses its datafile; Page Setup comes first, on a sheet of labels' paper.
    m_presenter.answerPageLayout(std::nullopt);
    activate(envelope->windowControllers().front()->window());
    ASSERT_TRUE(chooseMenuItem(QApplication::activeWindow(), "newLabel:"));
    auto* label = qobject_cast<TemplateDocument*>(DocumentController::shared().documents().back());
    // The newest document must be a new label, not the envelope again.
    ASSERT_TRUE(label && label != envelope);
    associate = VKSheetController::topmostController<AssociateDatafileSheetController>();
    ASSERT_TRUE(associate);
    QAction* people = nullptr;
    for (QAction* item : associate->datafilesPopup()->menu()->actions())
        if (item->text() == "People")
            people = item;
    ASSERT_TRUE(people);
    people->trigger();
    auto* page = VKSheetController::topmostController<TemplateLabelPageSheetController>();
    ASSERT_TRUE(page);
    ASSERT_EQ(m_presenter.pageLayouts().size(), 2);
    EXPECT_EQ(m_presenter.pageLayouts().back().printInfo.paperSize(), QSizeF(612, 792));
    EXPECT_EQ(m_presenter.pageLayouts().back().printInfo.orientation(),
              PrintInfo::Orientation::Portrait);
    // With the labels' paper in place the cells fit, and the sheet's bottom margin is zero or
    // more.
    EXPECT_GE(page->marginsBottomField()->text().toDouble(), 0);
    page->okay();
    // The envelope keeps its own.
    EXPECT_EQ(envelope->templateSettings()->printInfo().paperSize(), QSizeF(684, 297));
    EXPECT_EQ(label->templateSettings()->printInfo().paperSize(), QSizeF(612, 792));

    // Its labels print on that paper.
    const QString pdf = m_dir.filePath("new-labels.pdf");
    // The print answer prints to the given PDF file; the page size read back from its first page
    // proves which paper the print used.
    m_presenter.answerPrintJob(true, pdf);
    QWidget* window = label->windowControllers().front()->window();
    activate(window);
    ASSERT_TRUE(chooseMenuItem(window, "printDocument:"));
    EXPECT_EQ(PdfReader::pageSize(pdf, 1), QSizeF(612, 792));
}

TEST_F(TemplatesJourneyTest, NewEnvelope_IsOneCellEdgeToEdge)
{
    m_presenter.answerPageLayout(std::nullopt);
    ASSERT_TRUE(chooseMenuItem(QApplication::activeWindow(), "newEnvelope:"));
    auto* envelope =
        qobject_cast<TemplateDocument*>(DocumentController::shared().documents().back());
    ASSERT_TRUE(envelope);
    auto* associate = VKSheetController::topmostController<AssociateDatafileSheetController>();
    ASSERT_TRUE(associate);
    associate->datafilesPopup()->menu()->actions().at(1)->trigger();
    auto* page = VKSheetController::topmostController<TemplateEnvelopePageSheetController>();
    ASSERT_TRUE(page);
    page->okay();
    auto* controller =
        static_cast<TemplatePageWindowController*>(envelope->windowControllers().front().get());
    const PageViewController& engine = controller->pageViewController();
    // An envelope lays out one cell, one row by one column, starting at the page's corner.
    EXPECT_EQ(engine.rows() * engine.columns(), 1);
    ASSERT_EQ(engine.cells().size(), 1u);
    EXPECT_EQ(envelope->templateSettings()->labelTopMargin(), 0);
    EXPECT_EQ(envelope->templateSettings()->labelLeftMargin(), 0);
    EXPECT_EQ(engine.cellRect(0, 0).topLeft(), QPointF(0, 0));
    // The None item leaves the envelope with no datafile URL.
    EXPECT_TRUE(envelope->templateSettings()->associatedDatafileURL().isEmpty());
}

TEST_F(TemplatesJourneyTest, SelectDatafileNone_LetsTheDatafileGoAndRenamesTheWindow)
{
    ASSERT_TRUE(chooseMenuItem(&m_assembly->startWindow(), "openFromTemplateMenu:"));
    auto* labels = qobject_cast<TemplateDocument*>(
        DocumentController::shared().documentForURL(QUrl::fromLocalFile(m_template)));
    ASSERT_TRUE(labels);
    auto* controller =
        static_cast<TemplatePageWindowController*>(labels->windowControllers().front().get());
    QWidget* window = controller->window();
    Document* people = DocumentController::shared().documentForURL(QUrl::fromLocalFile(m_datafile));
    ASSERT_TRUE(people);
    auto* editor = static_cast<EditorWindowController*>(people->windowControllers().front().get());
    // Opening from the Templates menu counted the template once against the datafile's editor.
    EXPECT_EQ(editor->openTemplateCount(), 1);
    activate(window);

    // The menu of the toolbar's pop-up, as the user opens it.
    QMenu* menu = controller->templatePageToolbarController()->datafileMenu();
    ASSERT_EQ(controller->templatePageToolbarController()->datafilePopup()->menu(), menu);
    // The pop-up's menu is filled as it is about to show, so the signal is emitted by hand as when
    // the user opens it.
    Q_EMIT menu->aboutToShow();
    ASSERT_GE(menu->actions().size(), 4);
    QAction* none = menu->actions().at(1);
    ASSERT_EQ(none->text(), "None");
    m_presenter.clear();
    // The presenter is cleared just before None is chosen, so the alert checked below can only
    // come from that choice.
    none->trigger();
    EXPECT_EQ(titleOf(window), "Labels.zlabel");
    // Choosing None drops the datafile from the title and from the editor's count, and marks the
    // template edited.
    EXPECT_EQ(editor->openTemplateCount(), 0);
    EXPECT_TRUE(labels->isDocumentEdited());
    // The design still wants a datafile, and says so.
    EXPECT_EQ(m_presenter.lastAlert().request.messageText,
              "Please select a datafile from the popup menu on this window.");

    // Chosen again from the menu: counted once more.
    for (QAction* item : menu->actions())
        if (item->text() == "People")
            item->trigger();
    EXPECT_EQ(titleOf(window), "Labels.zlabel (People)");
    EXPECT_EQ(editor->openTemplateCount(), 1);
}

// A design emptied lets its datafile go; one that gains an address block again while the
// window still shows the datafile's records names that datafile in the file it saves.
TEST_F(TemplatesJourneyTest, NewLabelEmptiedThenGivenAnAddressBlock_SavesAndReopensWithItsDatafile)
{
    EditorWindowController* people = openWithCommand(m_datafile);
    ASSERT_TRUE(people);
    // The new label is made from the datafile's own window, so that its editor is already open
    // before the template is created.
    ASSERT_TRUE(chooseMenuItem(people->window(), "newLabel:"));
    auto* label = qobject_cast<TemplateDocument*>(DocumentController::shared().documents().back());
    ASSERT_TRUE(label);
    QWidget* window = label->windowControllers().front()->window();
    auto* associate = VKSheetController::topmostController<AssociateDatafileSheetController>();
    ASSERT_TRUE(associate);
    for (QAction* item : associate->datafilesPopup()->menu()->actions())
        if (item->text() == "People")
            item->trigger();
    auto* page = VKSheetController::topmostController<TemplateLabelPageSheetController>();
    ASSERT_TRUE(page && page->window()->isVisible());
    page->okay();
    ASSERT_EQ(titleOf(window), "Untitled (People)");

    // Edit Design ended with OK on nothing drawn: the template no longer names the datafile.
    TemplateDesignSheetController* design = openDesignSheet(window);
    ASSERT_TRUE(design);
    QTest::mouseClick(design->okayButton(), Qt::LeftButton);
    // With nothing drawn the design has neither an address block nor a field, so OK clears the
    // datafile URL from the settings.
    ASSERT_TRUE(label->templateSettings()->associatedDatafileURL().isEmpty());

    // Again: the Address tool's font sheet confirmed, then the block drawn.
    design = openDesignSheet(window);
    ASSERT_TRUE(design);
    DesignToolPaletteController& palette =
        DesignToolPaletteController::sharedDesignToolPaletteController();
    // Choosing the Address tool brings up its font sheet first; the block can be drawn only after
    // that sheet is confirmed.
    QTest::mouseClick(palette.toolButton(DesignToolPaletteController::AddressTool),
                      Qt::LeftButton);
    auto* font = VKSheetController::topmostController<AddressToolFontController>();
    ASSERT_TRUE(font && font->window()->isVisible());
    QTest::mouseClick(font->okayButton(), Qt::LeftButton);
    MutableDesignView* canvas = design->designView();
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QTest::mouseMove(canvas, QPoint(120, 60));
    // The release point, not the last move, ends the drag, so the block spans from the press at
    // 20,20 to the release at 220,100.
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(220, 100));
    ASSERT_TRUE(design->hasAddressGraphic());
    QTest::mouseClick(design->okayButton(), Qt::LeftButton);
    // The window still showed the datafile's records, so regaining an address block puts that same
    // datafile's URL back in the settings.
    EXPECT_EQ(titleOf(window), "Untitled (People)");
    EXPECT_EQ(label->templateSettings()->associatedDatafileURL(), QUrl::fromLocalFile(m_datafile));

    // What is saved names the datafile; reopened, it asks for none and prints its records.
    const QString saved = m_dir.filePath("Templates/Mailing.zlabel");
    m_presenter.answerSavePanel(QUrl::fromLocalFile(saved));
    activate(window);
    // Ctrl+S on an untitled template runs Save As, which the queued save-panel answer completes.
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
    ASSERT_FALSE(label->isDocumentEdited());
    const PlistDictionary file = readDatafile(saved);
    const PlistDictionary* settings = file.find("Settings")->asDictionary();
    ASSERT_TRUE(settings);
    const PlistValue named = settings->value("AssociatedDatafileURL");
    // The stored URL is compared in its fully encoded form; a missing or non-string value compares
    // as an empty string and fails.
    EXPECT_EQ(named.asString() ? *named.asString() : QString(),
              QUrl::fromLocalFile(m_datafile).toString(QUrl::FullyEncoded));
    QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
    // Ctrl+W closes the window, and delivering deferred deletes removes the document so that the
    // path can be checked as no longer open.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(DocumentController::shared().documentForURL(QUrl::fromLocalFile(saved)));

    m_presenter.clear();
    m_presenter.answerOpenPanel({QUrl::fromLocalFile(saved)});
    activate(people->window());
    QTest::keyClick(people->window(), Qt::Key_O, Qt::ControlModifier);
    Document* reopened = DocumentController::shared().documentForURL(QUrl::fromLocalFile(saved));
    ASSERT_TRUE(reopened);
    QWidget* reopenedWindow = reopened->windowControllers().front()->window();
    // Because the saved file names its datafile, reopening it raises no alert at all.
    EXPECT_TRUE(m_presenter.alertMessages().isEmpty());
    EXPECT_EQ(titleOf(reopenedWindow), "Mailing.zlabel (People)");
    const QString pdf = m_dir.filePath("mailing.pdf");
    m_presenter.answerPrintJob(true, pdf);
    activate(reopenedWindow);
    QTest::keyClick(reopenedWindow, Qt::Key_P, Qt::ControlModifier);
    ASSERT_EQ(m_presenter.printJobs().size(), 1);
    // Each record's name on a label of its own, in the block drawn.
    const auto* layout =
        static_cast<TemplatePageWindowController*>(reopened->windowControllers().front().get());
    const PageViewController& engine = layout->pageViewController();
    const QList<PdfReader::Word> words = PdfReader::words(pdf, 1);
    // Collects, for each name, every cell whose rectangle holds that word's box on the first PDF
    // page.
    QList<QPoint> labelsUsed;
    for (const char* name : {"Alice", "Bob"}) {
        SCOPED_TRACE(name);
        const QRectF box = PdfReader::wordBox(words, name);
        ASSERT_FALSE(box.isEmpty()) << PdfReader::text(pdf).toStdString();
        for (qint64 row = 0; row < engine.rows(); ++row)
            for (qint64 column = 0; column < engine.columns(); ++column)
                if (engine.cellRect(row, column).contains(box))
                    labelsUsed.append(QPoint(int(column), int(row)));
    }
    // Each name is expected in exactly one cell, and the two cells must differ: one record to a
    // label.
    ASSERT_EQ(labelsUsed.size(), 2);
    EXPECT_NE(labelsUsed.front(), labelsUsed.back());
}

TEST_F(TemplatesJourneyTest, EditDesign_DrawsResizesUndoesAndGivesTheDesignToTheTemplate)
{
    ASSERT_TRUE(chooseMenuItem(&m_assembly->startWindow(), "openFromTemplateMenu:"));
    auto* labels = qobject_cast<TemplateDocument*>(
        DocumentController::shared().documentForURL(QUrl::fromLocalFile(m_template)));
    ASSERT_TRUE(labels);
    auto* page = static_cast<TemplatePageWindowController*>(labels->windowControllers().front().get());
    QWidget* window = page->window();
    activate(window);
    // A second template, untitled, beside it.
    ASSERT_TRUE(chooseMenuItem(window, "newLabel:"));
    auto* other = qobject_cast<TemplateDocument*>(DocumentController::shared().documents().back());
    ASSERT_TRUE(other && other != labels);
    QWidget* otherWindow = other->windowControllers().front()->window();
    m_presenter.clear();

    // Edit Design, as the window's toolbar sends it; the first window's from its button.
    const auto editDesign = [](QWidget* shown) {
        return ActionRouter::sendAction(QStringLiteral("editDesignLayout:"),
                                        ActionRouter::firstResponderForWindow(shown), nullptr);
    };
    const auto openSheet = [&] { return openDesignSheet(window); };

    // Opened and cancelled after an edit: the design stays as it was.
    TemplateDesignSheetController* sheet = openSheet();
    ASSERT_TRUE(sheet);
    // The sheet works on its own copy of the design: removing a graphic and then cancelling leaves
    // the template's three graphics and its unedited state.
    sheet->designView()->removeGraphicAtIndex(0);
    sheet->cancel();
    EXPECT_EQ(labels->masterGraphics().size(), 3);
    EXPECT_FALSE(labels->isDocumentEdited());

    // Again: a rectangle drawn with the palette's tool, then its lower-right knob dragged.
    sheet = openSheet();
    ASSERT_TRUE(sheet);
    DesignToolPaletteController& palette =
        DesignToolPaletteController::sharedDesignToolPaletteController();
    ASSERT_TRUE(palette.window()->isVisible());
    MutableDesignView* canvas = sheet->designView();
    QTest::mouseClick(palette.toolButton(DesignToolPaletteController::RectangleTool), Qt::LeftButton);
    // The rectangle tool shows a cross cursor over the canvas until the shape is drawn, and the
    // arrow cursor afterwards.
    EXPECT_EQ(canvas->cursor().shape(), Qt::CrossCursor);
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(200, 150));
    QTest::mouseMove(canvas, QPoint(230, 170));
    QTest::mouseMove(canvas, QPoint(260, 200));
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(260, 200));
    EXPECT_EQ(canvas->cursor().shape(), Qt::ArrowCursor);
    // The new rectangle is inserted at index 1, behind the graphic at index 0, rather than
    // appended at the end of the list.
    ASSERT_EQ(sheet->graphics()->size(), 4);
    const std::shared_ptr<Graphic> drawn = sheet->graphics()->at(1);
    // Pressing at 200,150 and releasing at 260,200 gives a rectangle 60 wide and 50 high.
    EXPECT_EQ(drawn->bounds(), QRectF(200, 150, 60, 50));
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(260, 200));
    QTest::mouseMove(canvas, QPoint(270, 210));
    // Dragging the lower-right knob from 260,200 and releasing at 280,220 grows the rectangle to
    // 80 by 70 while its top-left corner stays put.
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(280, 220));
    EXPECT_EQ(drawn->bounds(), QRectF(200, 150, 80, 70));

    // A second template's Edit Design meanwhile is refused.
    EXPECT_TRUE(editDesign(otherWindow));
    EXPECT_EQ(m_presenter.lastAlert().request.messageText,
              "Another template already has the Edit Design window open.");
    EXPECT_EQ(m_presenter.lastAlert().request.informativeText,
              "Only one Edit Design window can be open at a time.");

    const QImage sheetPicture = sheet->window()->grab().toImage();
    EXPECT_FALSE(sheetPicture.isNull());
    sheetPicture.save(QDir::temp().filePath("norva-edit-design-sheet.png"));
    palette.window()->grab().toImage().save(QDir::temp().filePath("norva-design-palette.png"));

    // Undo twice from the sheet's own Edit menu, Redo once.
    QAction* undo = sheet->undoItem();
    // The undo item belongs to the sheet's own Edit menu, and its title is set when that menu is
    // about to show.
    auto* editMenu = qobject_cast<QMenu*>(undo->parent());
    ASSERT_TRUE(editMenu);
    Q_EMIT editMenu->aboutToShow();
    EXPECT_EQ(undo->text(), "Undo Resize");
    activate(sheet->window());
    // Ctrl+Z undoes the resize first, so the rectangle is back to 60 by 50; the next step to undo
    // is the creation.
    QTest::keyClick(sheet->window(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(drawn->bounds(), QRectF(200, 150, 60, 50));
    Q_EMIT editMenu->aboutToShow();
    EXPECT_EQ(undo->text(), "Undo Create Rectangle");
    undo->trigger();
    EXPECT_EQ(sheet->graphics()->size(), 3);
    sheet->redoItem()->trigger();
    EXPECT_EQ(sheet->graphics()->size(), 4);
    // Redo brings back the rectangle at the size it had when it was created.
    EXPECT_EQ(sheet->graphics()->at(1)->bounds(), QRectF(200, 150, 60, 50));

    // OK: the template takes the design and lays it out again.
    sheet->okay();
    // OK hides the tool palette, hands the four graphics to the template and marks it edited.
    EXPECT_FALSE(palette.window()->isVisible());
    EXPECT_TRUE(labels->isDocumentEdited());
    ASSERT_EQ(labels->masterGraphics().size(), 4);
    EXPECT_EQ(labels->masterGraphics().at(1)->graphicType(), "RectangleGraphic");
    EXPECT_EQ(page->pageViewController().masterGraphics().size(), 4);
    // The graphics given to the template are no longer tied to the sheet's design view.
    EXPECT_EQ(labels->masterGraphics().at(1)->designView(), nullptr);

    // The other template may edit its design now.
    EXPECT_TRUE(editDesign(otherWindow));
    TemplateDesignSheetController* otherSheet =
        VKSheetController::topmostController<TemplateDesignSheetController>();
    ASSERT_TRUE(otherSheet);
    otherSheet->cancel();
    EXPECT_FALSE(other->isDocumentEdited());
}

TEST_F(TemplatesJourneyTest, EditDesign_ArrangesNudgesDeletesFromItsMenusAndKeysAndUndoes)
{
    TemplateDocument* labels = openLabels();
    ASSERT_TRUE(labels);
    QWidget* window = labels->windowControllers().front()->window();
    TemplateDesignSheetController* sheet = openDesignSheet(window);
    ASSERT_TRUE(sheet);
    activate(sheet->window());
    MutableDesignView* canvas = sheet->designView();
    // The canvas has the focus, and with it its rulers.
    EXPECT_TRUE(QTest::qWaitFor([canvas] { return canvas->rulersShown(); }, 3000));
    ASSERT_EQ(sheet->graphics()->size(), 3);
    const std::shared_ptr<Graphic> block = sheet->graphics()->at(0);
    const std::shared_ptr<Graphic> field = sheet->graphics()->at(1);
    const QRectF blockBounds = block->bounds();
    const QRectF fieldBounds = field->bounds();

    // Finds a top-level menu of the sheet's menu bar by its title with the mnemonic ampersands
    // removed.
    const auto menuOf = [sheet](const QString& title) -> QMenu* {
        for (QAction* top : sheet->window()->findChild<QMenuBar*>()->actions())
            if (top->text().remove('&') == title)
                return top->menu();
        return nullptr;
    };
    // The item of the sheet's menus that sends the command, validated as its menu opens.
    const auto item = [&](const QString& menuTitle, const QString& selector) -> QAction* {
        QMenu* menu = menuOf(menuTitle);
        if (!menu)
            return nullptr;
        Q_EMIT menu->aboutToShow();
        for (QAction* action : menu->actions())
            if (sheet->menuBinding().selectorFor(action) == selector)
                return action;
        return nullptr;
    };
    // Validates the Edit menu and returns the undo item's title, which names the last step.
    const auto undoTitle = [&] {
        Q_EMIT menuOf(QStringLiteral("Edit"))->aboutToShow();
        return sheet->undoItem()->text();
    };

    // One graphic selected: the aligning items wait for a second.
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, fieldBounds.center().toPoint());
    ASSERT_EQ(canvas->selectedGraphics(), GraphicList{field});
    QAction* alignLeft = item(QStringLiteral("Arrange"), QStringLiteral("alignLeftEdges:"));
    ASSERT_TRUE(alignLeft);
    // With one graphic selected the aligning items stay disabled; a shift-click adds the block,
    // and the item turns on.
    EXPECT_FALSE(alignLeft->isEnabled());
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::ShiftModifier, blockBounds.center().toPoint());
    ASSERT_EQ(canvas->selectedGraphics(), (GraphicList{field, block}));
    EXPECT_TRUE(item(QStringLiteral("Arrange"), QStringLiteral("alignLeftEdges:"))->isEnabled());

    // Arrange ▸ Center Vertically, then the right arrow.
    QAction* center = item(QStringLiteral("Arrange"), QStringLiteral("centerVertically:"));
    ASSERT_TRUE(center && center->isEnabled());
    EXPECT_EQ(center->text(), "Center Vertically");
    center->trigger();
    const double middle = canvas->height() / 2.0;
    // Centring vertically puts each graphic's centre 2 points above the canvas's middle; with a
    // canvas 200 high and a field 16 high, y is 100 − 8 − 2 = 90.
    EXPECT_EQ(field->bounds(), QRectF(fieldBounds.x(), middle - fieldBounds.height() / 2 - 2,
                                      fieldBounds.width(), fieldBounds.height()));
    EXPECT_EQ(block->bounds().y(), middle - blockBounds.height() / 2 - 2);
    EXPECT_EQ(undoTitle(), "Undo Center Vertically");
    const QRectF centered = field->bounds();
    QTest::keyClick(canvas, Qt::Key_Right);
    // The right arrow moves the selection one point right and hides the selection knobs while
    // nudging.
    EXPECT_EQ(field->bounds(), centered.translated(1, 0));
    EXPECT_TRUE(canvas->knobsHidden());
    EXPECT_EQ(undoTitle(), "Undo Nudge");

    // The picture of the sheet with its rulers and the echo of the nudge.
    QTest::qWait(50);
    const QImage picture = sheet->window()->grab().toImage();
    EXPECT_FALSE(picture.isNull());
    picture.save(QDir::temp().filePath("norva-edit-design-rulers.png"));

    // Undone from the keyboard: first the nudge, then the centring.
    QTest::keyClick(sheet->window(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field->bounds(), centered);
    QTest::keyClick(sheet->window(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field->bounds(), fieldBounds);
    EXPECT_EQ(block->bounds(), blockBounds);

    // Select All from its key, Edit ▸ Delete, and back.
    QTest::keyClick(sheet->window(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(canvas->selectedGraphics().size(), 3);
    QAction* deleteItem = item(QStringLiteral("Edit"), QStringLiteral("delete:"));
    ASSERT_TRUE(deleteItem && deleteItem->isEnabled());
    deleteItem->trigger();
    EXPECT_TRUE(sheet->graphics()->isEmpty());
    EXPECT_FALSE(item(QStringLiteral("Edit"), QStringLiteral("delete:"))->isEnabled());
    EXPECT_EQ(undoTitle(), "Undo Delete");
    QTest::keyClick(sheet->window(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(sheet->graphics()->size(), 3);
    item(QStringLiteral("Edit"), QStringLiteral("deselectAll:"))->trigger();
    EXPECT_TRUE(canvas->selectedGraphics().isEmpty());

    // Every Arrange item with the field and then the block selected: a step of its name
    // when it changes the design, undone by Ctrl+Z.
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, fieldBounds.center().toPoint());
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::ShiftModifier, blockBounds.center().toPoint());
    ASSERT_EQ(canvas->selectedGraphics(), (GraphicList{field, block}));
    // A snapshot of the design as an ordered list of graphic pointers and bounds, so that both
    // moves and reordering show up as a change.
    const auto state = [sheet] {
        QList<std::pair<const Graphic*, QRectF>> shown;
        for (const std::shared_ptr<Graphic>& graphic : *sheet->graphics())
            shown.append({graphic.get(), graphic->bounds()});
        return shown;
    };
    const auto before = state();
    // Each Arrange selector with the undo title it is expected to record; several selectors are
    // expected to record another item's title.
    const QList<std::pair<QString, QString>> arranged{
        {"bringToFront:", "Bring To Front"},
        {"sendToBack:", "Send To Back"},
        {"alignLeftEdges:", "Align Left Edges"},
        {"alignRightEdges:", "Align Right Edges"},
        {"alignTopEdges:", "Align Top Edges"},
        {"alignBottomEdges:", "Align Bottom Edges"},
        {"alignHorizontalCenters:", "Align Horizontal Centers"},
        {"alignVerticalCenters:", "Align Vertical Centers"},
        {"alignCenters:", "Align Vertical Centers"},
        {"centerHorizontally:", "Align Horizontal Centers"},
        {"centerVertically:", "Center Vertically"},
        {"centerOnLabel:", "Center Vertically"},
        {"makeSameWidth:", "Make Same Width"},
        {"makeSameHeight:", "Make Same Height"},
        {"makeNaturalSize:", "Make Natural Size"},
        {"shrinkToFit:", "Shrink to Fit"},
    };
    int changed = 0;
    for (const auto& [selector, undoName] : arranged) {
        SCOPED_TRACE(selector.toStdString());
        QAction* chosen = item(QStringLiteral("Arrange"), selector);
        ASSERT_TRUE(chosen);
        // Items that are disabled for this selection are skipped, and so are items whose action
        // leaves the design unchanged.
        if (!chosen->isEnabled())
            continue;
        chosen->trigger();
        if (state() == before)
            continue;
        ++changed;
        EXPECT_EQ(undoTitle(), "Undo " + undoName);
        QTest::keyClick(sheet->window(), Qt::Key_Z, Qt::ControlModifier);
        // After each change Ctrl+Z must restore the snapshot exactly, so each item is tried on the
        // same starting design.
        EXPECT_EQ(state(), before);
    }
    // At least ten of the items must have changed the design for the loop to count as having
    // exercised them.
    EXPECT_GE(changed, 10);
    // An image is not selected: Shrink to Fit waits for one.
    EXPECT_FALSE(item(QStringLiteral("Arrange"), QStringLiteral("shrinkToFit:"))->isEnabled());

    // Cancelled, the template keeps its design.
    sheet->cancel();
    EXPECT_FALSE(labels->isDocumentEdited());
    EXPECT_EQ(labels->masterGraphics().at(1)->bounds(), fieldBounds);
}

TEST_F(TemplatesJourneyTest, PrintAndTestSheet_FromTheTemplateWindowToPdfFiles)
{
    TemplateDocument* labels = openLabels();
    ASSERT_TRUE(labels);
    QWidget* window = labels->windowControllers().front()->window();
    // A field the datafile lacks, and a phone number too wide for its place at any size.
    GraphicList design = labels->masterGraphics();
    auto fax = std::make_shared<FieldGraphic>();
    fax->setFieldName(QStringLiteral("Fax"));
    fax->setBounds({18, 150, 150, 16});
    design.append(fax);
    for (const std::shared_ptr<Graphic>& graphic : design)
        if (auto* phone = dynamic_cast<FieldGraphic*>(graphic.get());
            phone && phone->fieldName() == "Phone")
            phone->setBounds({18, 120, 12, 16});
    labels->setMasterGraphics(design);

    // A cancelled print panel prints nothing; the second attempt prints the sheet's page.
    m_presenter.answerPrintJob(false);
    QTest::keyClick(window, Qt::Key_P, Qt::ControlModifier);
    ASSERT_EQ(m_presenter.printJobs().size(), 1);
    EXPECT_EQ(m_presenter.printJobs().back().window, window);
    // "Labels.zlabel" is proposed as "Labels.pdf".
    EXPECT_EQ(m_presenter.printJobs().back().request.fileNameProposal, "Labels");
    const QString pdf = m_dir.filePath("labels.pdf");
    m_presenter.answerPrintJob(true, pdf);
    ASSERT_TRUE(chooseMenuItem(window, "printDocument:"));
    ASSERT_EQ(m_presenter.printJobs().size(), 2);
    EXPECT_EQ(PdfReader::pageCount(pdf), 1);
    const QString text = PdfReader::text(pdf);
    EXPECT_TRUE(text.contains("Alice Smith")) << text.toStdString();
    EXPECT_TRUE(text.contains("Springfield IL 62704"));
    // The placeholder text for a missing field and the marker for text too large are not printed,
    // and neither is the phone number that does not fit.
    EXPECT_FALSE(text.contains("No Field Data"));
    EXPECT_FALSE(text.contains("Too Large"));
    EXPECT_FALSE(text.contains("555-0100"));

    // The shared Print item does the same; the test sheet is one page of outlines.
    showMenusOf(window);
    EXPECT_TRUE(menuItem(window, "printTestSheet:")->isEnabled());
    const QString sheet = m_dir.filePath("test-sheet.pdf");
    // The test sheet is asked for pages 2 to 4 and still comes out as a single page.
    m_presenter.answerPrintJob(true, sheet, PrintableView::PageRange{2, 4});
    ASSERT_TRUE(chooseMenuItem(window, "printTestSheet:"));
    // Proposed under a name of its own, so that accepting it keeps the labels' PDF file.
    EXPECT_EQ(m_presenter.printJobs().back().request.fileNameProposal, "Labels Test Sheet");
    EXPECT_EQ(PdfReader::pageCount(sheet), 1);
    // The test sheet carries outlines only, so its PDF has no text.
    EXPECT_TRUE(PdfReader::text(sheet).trimmed().isEmpty());
    const QImage page = PdfReader::pageImage(sheet, 1, 72);
    ASSERT_FALSE(page.isNull());
    page.save(QDir::temp().filePath("norva-test-sheet.png"));
}

TEST_F(TemplatesJourneyTest, PrintSingleEnvelopeOrLabel_PreviewsPrintsAndRemembersTheTemplate)
{
    // An envelope beside the labels, and a label in a folder of its own.
    const QString envelope = writeLabels("Templates/a.zenv", [](PlistDictionary& settings) {
        settings.insert("IsEnvelope", true);
    });
    const QString nested = writeLabels("Templates/Sub/a.zlabel", [](PlistDictionary&) {});
    // The Templates menu is rebuilt so that the two new files appear in it and in the sheet's
    // pop-up.
    m_assembly->mainController().setupTemplatesMenu();

    EditorWindowController* editor = openWithCommand(m_datafile);
    ASSERT_TRUE(editor);
    QWidget* window = editor->window();
    // A default template name that matches no file makes the sheet choose the first template
    // listed.
    editor->settings()->setDefaultTemplateName(QStringLiteral("Gone"));
    ASSERT_TRUE(chooseMenuItem(window, "printSingleEnvelopeOrLabel:"));
    auto* sheet = VKSheetController::topmostController<SinglePageSheetController>();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->window()->isVisible());
    EXPECT_EQ(sheet->window()->parentWidget(), window);
    // The folders flattened in menu order; a template no longer there gives the first.
    QStringList titles;
    QStringList paths;
    for (QAction* item : sheet->templatesPopUp()->itemArray()) {
        titles.append(item->text());
        paths.append(PopUpButton::representedObject(item).toString());
    }
    // The folders are flattened in menu order, so two templates called a appear and are told apart
    // only by their paths.
    EXPECT_EQ(titles, QStringList({"a", "Labels", "a"}));
    EXPECT_EQ(paths, QStringList({envelope, m_template, nested}));
    EXPECT_EQ(sheet->defaultTemplateName(), "a");
    EXPECT_EQ(sheet->templateFileType(), TemplateDocument::EnvelopeType);
    ASSERT_TRUE(sheet->templateDocument());
    EXPECT_TRUE(sheet->templateSettings()->isEnvelope());
    PageViewController& engine = sheet->pageViewController();
    const QString current = editor->addressBlockText();
    ASSERT_EQ(engine.printableRecordCount(), 1);
    ASSERT_EQ(engine.cells().size(), 1u);
    // The envelope's single cell holds the editor's current address block as its first graphic's
    // text.
    EXPECT_EQ(static_cast<const TextGraphic&>(*engine.cells()[0].graphics->at(0))
                  .document()
                  .toPlainText(),
              current);
    EXPECT_TRUE(m_presenter.alerts().isEmpty());

    // The label in the folder: a label, laid out on its first cell.
    QAction* label = sheet->templatesPopUp()->itemAtIndex(2);
    label->trigger();
    EXPECT_EQ(sheet->templateFileType(), TemplateDocument::LabelType);
    EXPECT_FALSE(sheet->templateSettings()->isEnvelope());
    // Choosing the nested label lays the template out on its six cells.
    EXPECT_EQ(engine.cells().size(), 6u);

    // Print leaves the sheet open: one page of one label.
    const QString pdf = m_dir.filePath("single.pdf");
    // Pages 2 to 3 are asked for, yet the PDF holds one page with the record's first line on it.
    m_presenter.answerPrintJob(true, pdf, PrintableView::PageRange{2, 3});
    QTest::mouseClick(sheet->printerButton(), Qt::LeftButton);
    ASSERT_EQ(m_presenter.printJobs().size(), 1);
    EXPECT_EQ(m_presenter.printJobs().back().window, sheet->window());
    EXPECT_EQ(PdfReader::pageCount(pdf), 1);
    EXPECT_TRUE(PdfReader::text(pdf).contains(current.section('\n', 0, 0)));
    EXPECT_TRUE(sheet->window()->isVisible());
    const QImage picture = sheet->window()->grab().toImage();
    EXPECT_FALSE(picture.isNull());
    picture.save(QDir::temp().filePath("norva-single-sheet.png"));

    // Close: the datafile remembers the template.
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(sheet->window()->isVisible());
    EXPECT_EQ(editor->settings()->defaultTemplateName(), "a");
    EXPECT_EQ(sheet->templatePath(), nested);
}

TEST_F(TemplatesJourneyTest, PrintSingleWithAlt_TheClipboardsTextElseTheRecordAndItsAlert)
{
    EditorWindowController* editor = openWithCommand(m_datafile);
    ASSERT_TRUE(editor);
    QWidget* window = editor->window();
    // Holds Alt down while the command runs, so that the sheet sees the key pressed; Alt is
    // released afterwards.
    const auto withAlt = [&](const std::function<void()>& command) {
        QTest::keyPress(window, Qt::Key_Alt, Qt::AltModifier);
        command();
        QTest::keyRelease(window, Qt::Key_Alt, Qt::NoModifier);
    };
    // Returns the text of the first graphic in the first cell, or an empty string when there is no
    // cell or no graphic to read.
    const auto shownText = [](SinglePageSheetController* sheet) {
        const std::vector<PageCell>& cells = sheet->pageViewController().cells();
        if (cells.empty() || !cells[0].graphics || cells[0].graphics->isEmpty())
            return QString();
        return static_cast<const TextGraphic&>(*cells[0].graphics->at(0)).document().toPlainText();
    };

    // With text on the clipboard and Alt held, the sheet shows the clipboard's text rather than
    // the record's address.
    QGuiApplication::clipboard()->setText(QStringLiteral("Clip Board\n9 Paste Rd"));
    withAlt([&] { ASSERT_TRUE(chooseMenuItem(window, "printSingleEnvelopeOrLabel:")); });
    auto* sheet = VKSheetController::topmostController<SinglePageSheetController>();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->optionKeyDown());
    EXPECT_EQ(sheet->defaultTemplateName(), "Labels");
    EXPECT_EQ(shownText(sheet), "Clip Board\n9 Paste Rd");
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(editor->settings()->defaultTemplateName(), "Labels");

    // An image alone: the record's address, and for a record without one the alert says so.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QGuiApplication::clipboard()->setImage(image);
    // The new record has no address block, so the sheet has nothing printable and raises one alert
    // naming the record as the cause.
    ASSERT_TRUE(chooseMenuItem(window, "addRecord:"));
    ASSERT_TRUE(editor->addressBlockText().isEmpty());
    m_presenter.clear();
    withAlt([&] { ASSERT_TRUE(chooseMenuItem(window, "printSingleEnvelopeOrLabel:")); });
    EXPECT_FALSE(sheet->optionKeyDown());
    ASSERT_EQ(m_presenter.alerts().size(), 1);
    EXPECT_EQ(m_presenter.lastAlert().request.messageText, "No printable text.");
    EXPECT_EQ(m_presenter.lastAlert().request.informativeText,
              "Either the current record contains no address block text, or the address block "
              "text is too large.");
    EXPECT_EQ(m_presenter.lastAlert().window, sheet->window());
    // The same sheet controller serves each opening, so the pointer taken earlier is used to check
    // the new state.
    EXPECT_EQ(sheet->pageViewController().printableRecordCount(), 0);
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);

    // An empty text on the clipboard: the alert speaks of the clipboard.
    QGuiApplication::clipboard()->setText(QString());
    m_presenter.clear();
    withAlt([&] { ASSERT_TRUE(chooseMenuItem(window, "printSingleEnvelopeOrLabel:")); });
    EXPECT_TRUE(sheet->optionKeyDown());
    ASSERT_EQ(m_presenter.alerts().size(), 1);
    EXPECT_EQ(m_presenter.lastAlert().request.informativeText,
              "Either the clipboard contains no text, or the clipboard text is too large.");
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
}

TEST_F(TemplatesJourneyTest, EditRecords_OnlyTheRecordsTooLargeInTheBottomPanelUntilStop)
{
    // Five records printed twice each; the third has no address, the fifth a line no
    // label holds.
    const QString five = writeDatafile("Five.nv3", {{"PHONE-ID", "Phone"}},
                                       {{"555-0101", "Ann Lee\n1 Elm St"},
                                        {"555-0102", "Bo Park\n2 Oak St"},
                                        {"555-0103", ""},
                                        {"555-0104", "Cy Dunn\n4 Ash St"},
                                        {"555-0105", QString(200, QLatin1Char('W'))}});
    // Two copies of each record; the third record has no address and the fifth has a 200-character
    // line, so two records are too large.
    const QString path = writeLabels("Copies.zlabel", [&five](PlistDictionary& settings) {
        settings.insert("AssociatedDatafileURL", QUrl::fromLocalFile(five).toString());
        settings.insert("LabelCopies", 2);
    });
    EditorWindowController* editor = openWithCommand(five);
    ASSERT_TRUE(editor);
    QWidget* window = editor->window();
    // The editor's frame is kept so that it can be compared once the panel of records has closed.
    const QRect frame = window->geometry();

    // Edit Records is queued as the answer to the too-large alert raised while the template opens.
    m_presenter.answerAlertWithButton("Edit Records");
    m_presenter.answerOpenPanel({QUrl::fromLocalFile(path)});
    QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier);
    Document* opened = DocumentController::shared().documentForURL(QUrl::fromLocalFile(path));
    ASSERT_TRUE(opened);
    auto* page =
        static_cast<TemplatePageWindowController*>(opened->windowControllers().front().get());
    EXPECT_EQ(m_presenter.lastAlert().request.messageText,
              "There are 2 records that are too large to fit this template.");
    // Each printable record appears once per copy: records 0, 1 and 3, twice each; records 2 and 4
    // are left out.
    EXPECT_EQ(page->pageViewController().printableRecords(),
              (QList<qint64>{0, 0, 1, 1, 3, 3}));

    // Only the two left selected, the first shown, the panel open, the editor's toolbar away.
    EditorDrawerController& drawer = editor->drawerController();
    ASSERT_TRUE(drawer.editingNonPrintableRecords());
    EXPECT_TRUE(page->editingNonPrintableRecords());
    // Only the two records that are too large stay selected, and the first of them, the one with
    // an empty address, is the current record.
    EXPECT_EQ(editor->engine().catalog()->countSelected(), 2);
    EXPECT_EQ(editor->engine().indexOfCurrentRecord(), 0);
    EXPECT_EQ(editor->addressBlockText(), "");
    EXPECT_TRUE(drawer.bottomDrawer()->isVisible());
    EXPECT_FALSE(editor->toolbarController().toolbar()->isVisible());
    // The bottom panel makes the window at least as tall as before.
    EXPECT_GE(window->height(), frame.height());
    showMenusOf(window);
    EXPECT_FALSE(menuItem(window, "addRecord:")->isEnabled());
    EXPECT_FALSE(menuItem(window, "printSingleEnvelopeOrLabel:")->isEnabled());
    TooBigView* tooBig = drawer.tooBigView();
    EXPECT_EQ(tooBig->verdictColor(), TooBigView::fitsColor());

    // The next one does not fit; shortened and updated, it does.
    ASSERT_TRUE(chooseMenuItem(window, "goToNextRecord:"));
    // The next record is the long one; the panel shows its text and marks it in the colour for too
    // large.
    EXPECT_EQ(tooBig->addressBlockText(), QString(200, QLatin1Char('W')));
    EXPECT_EQ(tooBig->verdictColor(), TooBigView::tooLargeColor());
    FreeformTextView* text = editor->freeformTextView();
    text->setFocus();
    text->selectAll();
    // The selected text is replaced by typing, and the update button copies the editor's text into
    // the panel to test it again.
    QTest::keyClicks(text, "Eve Moss");
    QToolButton* update = toolbarButton(window, "UpdateDrawerContents");
    ASSERT_TRUE(update);
    EXPECT_FALSE(toolbarButton(window, "GrabURL"));
    QTest::mouseClick(update, Qt::LeftButton);
    EXPECT_EQ(tooBig->addressBlockText(), "Eve Moss");
    EXPECT_EQ(tooBig->verdictColor(), TooBigView::fitsColor());
    drawer.bottomDrawer()->grab().toImage().save(QDir::temp().filePath("norva-drawer.png"));
    window->grab().toImage().save(QDir::temp().filePath("norva-drawer-window.png"));

    // Stop: every record back, the window as it was, the template tests them again.
    m_presenter.clear();
    // Stopping tests the records again; the empty record still does not fit, so the alert returns
    // and is answered with Edit Records once more.
    m_presenter.answerAlertWithButton("Edit Records");
    QTest::mouseClick(toolbarButton(window, "StopEditing"), Qt::LeftButton);
    EXPECT_EQ(m_presenter.alerts().front().request.messageText,
              "There is 1 record that is too large to fit this template.");
    EXPECT_EQ(m_presenter.alerts().front().window, page->window());
    page->window()->grab().toImage().save(QDir::temp().filePath("norva-drawer-page.png"));
    // Edit Records again: the one left, alone.
    ASSERT_TRUE(drawer.editingNonPrintableRecords());
    // In the second round only the one record left is selected.
    EXPECT_EQ(editor->engine().catalog()->countSelected(), 1);

    // The template closing closes the panel; the editor's toolbar and frame come back.
    page->performClose();
    // Closing the template ends the editing; processEvents lets the close finish before the panel
    // and the toolbar are checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(drawer.editingNonPrintableRecords());
    EXPECT_FALSE(drawer.bottomDrawer()->isVisible());
    EXPECT_TRUE(editor->toolbarController().toolbar()->isVisible());
    EXPECT_FALSE(toolbarButton(window, "StopEditing"));
    EXPECT_TRUE(toolbarButton(window, "GrabURL"));
    // The editor's window returns to the frame it had before the panel opened.
    EXPECT_EQ(window->geometry(), frame);
    showMenusOf(window);
    EXPECT_TRUE(menuItem(window, "addRecord:")->isEnabled());
}

TEST_F(TemplatesJourneyTest, EditDesign_CopyPasteTwiceWithTheKeys_StepsAndUndoes_ThenTheTemplateKeepsIt)
{
    TemplateDocument* labels = openLabels();
    ASSERT_TRUE(labels);
    QWidget* window = labels->windowControllers().front()->window();
    TemplateDesignSheetController* sheet = openDesignSheet(window);
    ASSERT_TRUE(sheet);
    MutableDesignView* canvas = sheet->designView();
    ASSERT_EQ(sheet->graphics()->size(), 3);

    // Finds the sheet's Edit menu by its title with the mnemonic ampersands removed.
    QMenu* edit = nullptr;
    for (QAction* top : sheet->window()->findChild<QMenuBar*>()->actions())
        if (top->text().remove('&') == "Edit")
            edit = top->menu();
    ASSERT_TRUE(edit);
    // Finds an Edit menu item by the selector the sheet's menu binding gives it.
    const auto editItem = [&](const QString& selector) -> QAction* {
        for (QAction* item : edit->actions())
            if (sheet->menuBinding().selectorFor(item) == selector)
                return item;
        return nullptr;
    };
    QAction* cutItem = editItem("cut:");
    QAction* copyItem = editItem("copy:");
    QAction* pasteItem = editItem("paste:");
    ASSERT_TRUE(cutItem && copyItem && pasteItem);

    // Nothing selected: Cut and Copy are off, Paste is on.
    Q_EMIT edit->aboutToShow();
    EXPECT_FALSE(cutItem->isEnabled());
    EXPECT_FALSE(copyItem->isEnabled());
    EXPECT_TRUE(pasteItem->isEnabled());
    Q_EMIT edit->aboutToHide();
    const QList<QAction*> items = edit->actions();
    const qsizetype cutAt = items.indexOf(cutItem);
    // Cut, Copy and Paste sit next to each other, in that order.
    EXPECT_EQ(items.mid(cutAt, 3),
              QList<QAction*>({cutItem, copyItem, pasteItem}));
    EXPECT_EQ(cutItem->text(), "Cut");

    // The field placeholder, clicked with the arrow, then copied and pasted twice.
    const std::shared_ptr<Graphic> field = sheet->graphics()->at(1);
    ASSERT_EQ(field->graphicType(), "FieldGraphic");
    const QRectF fieldBounds = field->bounds();
    activate(sheet->window());
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, fieldBounds.center().toPoint());
    ASSERT_EQ(canvas->selectedGraphics(), GraphicList{field});
    Q_EMIT edit->aboutToShow();
    EXPECT_TRUE(copyItem->isEnabled());
    Q_EMIT edit->aboutToHide();
    // Ctrl+C puts the design's own data type on the pasteboard.
    QTest::keyClick(sheet->window(), Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(Pasteboard::data()->hasFormat(Pasteboard::DesignPboardType));
    // Each press one turn of the event loop, as a user's presses are: one undo step each.
    for (int press = 0; press < 2; ++press) {
        QTest::keyClick(sheet->window(), Qt::Key_V, Qt::ControlModifier);
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(sheet->graphics()->size(), 5);
    // Pasted in front, behind the address block: the later paste the nearer.
    EXPECT_EQ(sheet->graphics()->at(1)->bounds(), fieldBounds.translated(20, 20));
    EXPECT_EQ(sheet->graphics()->at(2)->bounds(), fieldBounds.translated(10, 10));
    EXPECT_EQ(sheet->graphics()->at(1)->graphicType(), "FieldGraphic");
    EXPECT_EQ(canvas->selectedGraphics(), GraphicList{sheet->graphics()->at(1)});

    const QImage picture = sheet->window()->grab().toImage();
    EXPECT_FALSE(picture.isNull());
    picture.save(QDir::temp().filePath("norva-design-clipboard.png"));

    // Undo takes back the second paste alone.
    Q_EMIT edit->aboutToShow();
    EXPECT_EQ(sheet->undoItem()->text(), "Undo Paste");
    Q_EMIT edit->aboutToHide();
    // Undo removes the second paste alone, leaving the first copy at index 1.
    QTest::keyClick(sheet->window(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(sheet->graphics()->size(), 4);
    EXPECT_EQ(sheet->graphics()->at(1)->bounds(), fieldBounds.translated(10, 10));

    // Cut from the menu takes the pasted copy away again.
    canvas->clearSelection();
    canvas->selectGraphic(sheet->graphics()->at(1));
    cutItem->trigger();
    ASSERT_EQ(sheet->graphics()->size(), 3);

    sheet->okay();
    EXPECT_EQ(labels->masterGraphics().size(), 3);
}

TEST_F(TemplatesJourneyTest, EditPageUntouchedKeepsTheFile_PageSetupPrintsOnTheEnvelopeChosen)
{
    // The envelope becomes the application's print settings; the journeys after this one
    // start from the settings as they were.
    struct KeptPrintInfo {
        PrintInfo kept = PrintInfo::sharedPrintInfo();
        ~KeptPrintInfo() { PrintInfo::setSharedPrintInfo(kept); }
    } keptPrintInfo;
    const auto storedSettings = [this] {
        return TemplateSettingsData::settingsWithDictionary(
            *readDatafile(m_template).find("Settings")->asDictionary());
    };
    const std::shared_ptr<TemplateSettingsData> before = storedSettings();
    TemplateDocument* labels = openLabels();
    ASSERT_TRUE(labels);
    QWidget* window = labels->windowControllers().front()->window();
    // Opens the page sheet from its toolbar button, accepts it unchanged, saves, and returns the
    // file's bytes, or empty bytes when the file cannot be read.
    const auto editPageAndSave = [&] {
        activate(window);
        QToolButton* button = toolbarButton(window, QStringLiteral("EditPageLayout"));
        EXPECT_TRUE(button && button->isEnabled());
        if (button)
            QTest::mouseClick(button, Qt::LeftButton);
        auto* sheet = VKSheetController::topmostController<TemplateLabelPageSheetController>();
        EXPECT_TRUE(sheet);
        if (sheet)
            sheet->okay();
        EXPECT_TRUE(labels->isDocumentEdited());
        QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
        EXPECT_FALSE(labels->isDocumentEdited());
        QFile file(m_template);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // The sheet shows two decimals; OK with nothing typed stores none of them.
    const QByteArray first = editPageAndSave();
    const std::shared_ptr<TemplateSettingsData> after = storedSettings();
    EXPECT_EQ(after->width(), before->width());
    EXPECT_EQ(after->height(), before->height());
    EXPECT_EQ(after->labelTopMargin(), before->labelTopMargin());
    EXPECT_EQ(after->labelLeftMargin(), before->labelLeftMargin());
    EXPECT_EQ(after->labelHorizontalSpacing(), before->labelHorizontalSpacing());
    EXPECT_EQ(after->labelVerticalSpacing(), before->labelVerticalSpacing());
    // A second unchanged round writes the same bytes, so accepting the sheet does not round the
    // stored values to the two decimals it shows.
    EXPECT_EQ(editPageAndSave(), first);

    // Page Setup: a #10 envelope on its side, saved with the template and printed on.
    PrintInfo envelope = labels->templateSettings()->printInfo();
    envelope.setPaperName(QStringLiteral("Env10"));
    envelope.setPaperSize(QSizeF(684, 297));
    envelope.setOrientation(PrintInfo::Orientation::Landscape);
    m_presenter.answerPageLayout(envelope);
    // Page Setup marks the template edited, and the explicit save puts the envelope's paper into
    // the stored settings.
    ASSERT_TRUE(chooseMenuItem(window, "runPageLayout:"));
    ASSERT_TRUE(chooseMenuItem(window, "saveDocument:"));
    EXPECT_EQ(storedSettings()->printInfo().paperSize(), QSizeF(684, 297));
    const QString pdf = m_dir.filePath("on-an-envelope.pdf");
    m_presenter.answerPrintJob(true, pdf);
    ASSERT_TRUE(chooseMenuItem(window, "printDocument:"));
    // The external pdfinfo program reports the page size, which must be the envelope's 684 by 297
    // points.
    EXPECT_TRUE(PdfReader::run(QStringLiteral("pdfinfo"), {pdf})
                    .contains(QRegularExpression(QStringLiteral("Page size:\\s+684 x 297 pts"))));

    // The address printed inside a block where the page view shows one.
    auto* page =
        static_cast<TemplatePageWindowController*>(labels->windowControllers().front().get());
    const PageViewController& engine = page->pageViewController();
    QRectF address;
    // The address block's bounds are taken from the design; if several graphics are address
    // blocks, the last one found is used.
    for (const std::shared_ptr<Graphic>& graphic : labels->masterGraphics())
        if (graphic->graphicType() == QLatin1String("AddressGraphic"))
            address = graphic->bounds();
    ASSERT_FALSE(address.isEmpty());
    const QRectF alice = PdfReader::wordBox(PdfReader::words(pdf, 1), QStringLiteral("Alice"));
    ASSERT_FALSE(alice.isEmpty());
    bool inABlock = false;
    // The block is moved into each cell, widened by half a point on every side, and must contain
    // the printed word in at least one cell.
    for (qint64 row = 0; row < engine.rows(); ++row)
        for (qint64 column = 0; column < engine.columns(); ++column)
            inABlock = inABlock || address.translated(engine.cellRect(row, column).topLeft())
                                       .adjusted(-0.5, -0.5, 0.5, 0.5)
                                       .contains(alice);
    EXPECT_TRUE(inABlock) << alice.x() << "," << alice.y();
}

TEST_F(TemplatesJourneyTest, ATemplateAskingABillionCopies_OpensWithAHundredOfEachLabel)
{
    const QString two =
        writeDatafile("Two.nv3", {{"PHONE-ID", "Phone"}},
                      {{"555-0101", "Ann Lee\n1 Elm St"}, {"555-0102", "Bo Park\n2 Oak St"}});
    QFile fixture(QStringLiteral(NORVA_FIXTURES_DIR "/template/many-copies.zlabel"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const PlistReadResult read = readPropertyList(fixture.readAll());
    ASSERT_TRUE(read.ok());
    // A deep copy is made so that the settings nested inside can be changed in place through find.
    PlistDictionary labels = read.value.asDictionary()->deepCopy();
    labels.find("Settings")
        ->asDictionary()
        ->insert("AssociatedDatafileURL", QUrl::fromLocalFile(two).toString());
    const QString path = m_dir.filePath("Many.zlabel");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(writePropertyList(labels, file, PlistFormat::Xml));
    }

    m_presenter.answerOpenPanel({QUrl::fromLocalFile(path)});
    QTest::keyClick(QApplication::activeWindow(), Qt::Key_O, Qt::ControlModifier);
    Document* opened = DocumentController::shared().documentForURL(QUrl::fromLocalFile(path));
    ASSERT_TRUE(opened);
    QWidget* window = opened->windowControllers().front()->window();
    // Two records, a hundred labels each, six labels a page.
    EXPECT_EQ(window->findChild<QPushButton*>(QStringLiteral("recordNumberButton"))->text(),
              "1 of 34 pages");
    activate(window);
    ASSERT_TRUE(chooseMenuItem(window, "goToLastRecord:"));
    EXPECT_EQ(window->findChild<QPushButton*>(QStringLiteral("recordNumberButton"))->text(),
              "34 of 34 pages");
}

// Every label of the page draws the whole design each time the page is painted: a design of
// more graphics than that takes is refused as it is opened, with its count, and nothing opens.
TEST_F(TemplatesJourneyTest, ADesignOfTooManyGraphics_IsRefusedWithItsCount)
{
    // The two counts sit on either side of the limit: 1000 graphics open and 1001 are refused.
    for (const qsizetype count : {qsizetype(1000), qsizetype(1001)}) {
        SCOPED_TRACE(count);
        PlistArray design;
        for (qsizetype index = 0; index < count; ++index)
            design.append(PlistDictionary{
                {"Class", "Rectangle"},
                {"Bounds", QStringLiteral("{{%1, %2}, {20, 10}}").arg(index % 25).arg(index / 25)},
                {"DrawsFill", "NO"},
                {"DrawsStroke", "YES"},
                {"StrokeLineWidth", "1.00"}});
        const QString path = m_dir.filePath(QStringLiteral("Shapes%1.zlabel").arg(count));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // The template is written with the same format writer the application uses, with
            // minimal settings and the generated design.
            ASSERT_TRUE(TemplateFormat::write(PlistDictionary{{"DataFormat", 1}}, design, file));
        }
        // The number of alerts is taken first so that each case's new alerts can be counted.
        const qsizetype alerts = m_presenter.alerts().size();
        m_presenter.answerOpenPanel({QUrl::fromLocalFile(path)});
        QTest::keyClick(QApplication::activeWindow(), Qt::Key_O, Qt::ControlModifier);
        auto* opened = qobject_cast<TemplateDocument*>(
            DocumentController::shared().documentForURL(QUrl::fromLocalFile(path)));
        if (count == 1000) {
            ASSERT_TRUE(opened);
            EXPECT_EQ(opened->masterGraphics().size(), 1000);
            EXPECT_EQ(m_presenter.alerts().size(), alerts);
            // The design at the limit opens with all its graphics and no alert, and is closed
            // before the next case.
            opened->close();
            continue;
        }
        // The design over the limit opens no document and raises exactly one alert, which names
        // the file and its graphic count.
        EXPECT_FALSE(opened);
        ASSERT_EQ(m_presenter.alerts().size(), alerts + 1);
        EXPECT_EQ(m_presenter.lastAlert().request.messageText,
                  "The document “Shapes1001.zlabel” could not be opened.");
        EXPECT_EQ(m_presenter.lastAlert().request.informativeText,
                  "Its design has 1001 graphics, and Norva shows a design of at most 1000.");
    }
}
