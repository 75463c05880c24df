/*
 * Tests a template document of two kinds, label and envelope, through the shared document
 * controller. The areas covered are opening and refusing files, saving and reopening, reverting,
 * page layout, the save panel's folder, command validation and printing to PDF. The fixture
 * registers both types and makes every opened document get a FakePageWindow in place of its page
 * window. It also counts write notices through a hook. Tests reach that window through pageOf, so
 * a document must have its window controllers before pageOf is called. Printing runs on the fake
 * window's own PageViewController, fed by FakeRecordSource, and the PDF written is read back to
 * check pages, text and word boxes.
 */
#include "TemplateDocument.h"

#include "CircleGraphic.h"
#include "DocumentFixture.h"
#include "EnvelopeDocument.h"
#include "Graphic.h"
#include "LabelDocument.h"
#include "LineGraphic.h"
#include "NotificationCenter.h"
#include "PageLayoutTesting.h"
#include "PdfReader.h"
#include "PointPainting.h"
#include "PropertyList.h"
#include "RectangleGraphic.h"
#include "SystemLog.h"
#include "TemplateFormat.h"
#include "TemplatePrintHost.h"
#include "TemplateWindow.h"
#include "TextGraphic.h"
#include "WindowController.h"

#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QTextCursor>

#include <tuple>

#include <gtest/gtest.h>

namespace {

// The page window as the document sees it: it counts what it is asked, and prints with
// an engine of its own.
class FakePageWindow : public WindowController, public TemplateWindow, public TemplatePrintHost {
public:
    // Counted so tests can check that opening prepares the window exactly once, and that a
    // template made for printing never does.
    void prepare() override { ++prepared; }
    // An accepted page setup should reset the layout once; a cancelled one and a test sheet should
    // not reset it.
    void resetPageLayout() override { ++resets; }
    // pageViewController is const but hands out a usable engine, hence the mutable field; tests
    // set records, starting label and single-template mode on it directly before printing.
    PageViewController& pageViewController() const override { return engine; }
    QWidget* printWindow() override { return window(); }
    int prepared = 0;
    int resets = 0;
    mutable PageViewController engine;

protected:
    // The central widget lets the page setup test measure the title and tool bars as window height
    // minus central widget height; 400 by 300 is only a starting size that page layout replaces.
    std::unique_ptr<QWidget> makeWindow() override
    {
        auto window = std::make_unique<QMainWindow>();
        window->setCentralWidget(new QWidget(window.get()));
        window->resize(400, 300);
        return window;
    }
};

// Returns an empty array when the file can't be opened, so comparing against a missing file still
// yields a result.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads each archived graphic's "Class" string in archive order; find and asString are
// dereferenced unchecked, so every entry must be a dictionary with a string Class.
QStringList designClasses(const TemplateDocument& document)
{
    QStringList classes;
    for (const PlistValue& entry : document.masterGraphicsAsArrayOfDictionaries())
        classes.append(*entry.asDictionary()->find("Class")->asString());
    return classes;
}

} // namespace

class TemplateDocumentTest : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        // Each type gets exactly one extension, and the factory lambda captures its own type by
        // value; this must happen before any open, since the tests rely on the extension to pick
        // the document kind.
        for (const QString& type : {TemplateDocument::LabelType, TemplateDocument::EnvelopeType}) {
            DocumentController::shared().registerDocumentType(
                {type,
                 {type == TemplateDocument::LabelType ? TemplateDocument::LabelExtension
                                                      : TemplateDocument::EnvelopeExtension},
                 [type] { return TemplateDocument::makeOfType(type); }});
        }
        // Every document made from here on gets a FakePageWindow, which is what lets pageOf use a
        // static_cast.
        TemplateDocument::setPageWindowFactory(
            [](TemplateDocument&) { return std::make_unique<FakePageWindow>(); });
        // Tests read this count only after processTimers.
        TemplateDocument::setDidWriteHook([this] { ++m_writesNoted; });
    }

    // Copies a fixture from the "template" set into the test folder, optionally under a new name,
    // so tests change and overwrite the copy rather than the fixture.
    QString copyTemplate(const QString& name, const QString& as = QString())
    {
        return copyFixtureOf(QStringLiteral("template"), name, as);
    }

    // Opens without displaying; qobject_cast yields null when the open fails or gives another
    // class, so callers assert the result.
    TemplateDocument* open(const QString& path)
    {
        return qobject_cast<TemplateDocument*>(
            DocumentController::shared().openDocumentWithContentsOfURL(QUrl::fromLocalFile(path),
                                                                       false));
    }

    // Needs at least one window controller, and takes the first as the fake page window.
    static FakePageWindow* pageOf(TemplateDocument* document)
    {
        return static_cast<FakePageWindow*>(document->windowControllers().front().get());
    }

    int m_writesNoted = 0;
};

TEST_F(TemplateDocumentTest, Open_RefusesWhatIsNoTemplateAndLeavesTheFileAsItWas)
{
    // Each malformed fixture is paired with the informative text its alert must carry.
    const struct {
        const char* file;
        const char* reason;
    } cases[] = {
        {"not-a-dictionary.zlabel", "The file is not a template."},
        {"no-settings.zlabel", "The template has no settings."},
        {"no-design.zlabel", "The template has no design."},
        {"newer-format.zlabel", "The template was written by a newer version of Norva."},
    };
    // Each case clears the alerts so exactly one new alert is counted, and snapshots the bytes so
    // it can show the failed open left the file untouched and no document open.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        m_presenter.clear();
        const QString path = copyTemplate(c.file);
        const QByteArray before = contents(path);
        EXPECT_FALSE(DocumentController::shared().openDocumentWithContentsOfURL(
            QUrl::fromLocalFile(path), true));
        ASSERT_EQ(m_presenter.alerts().size(), 1);
        EXPECT_EQ(m_presenter.lastAlert().request.messageText.toStdString(),
                  "The document “" + std::string(c.file) + "” could not be opened.");
        EXPECT_EQ(m_presenter.lastAlert().request.informativeText.toStdString(), c.reason);
        EXPECT_EQ(contents(path), before);
        EXPECT_TRUE(DocumentController::shared().documents().empty());
    }
    // Timers run after all cases so any deferred write notice would have arrived; failed opens
    // must note none.
    processTimers();
    EXPECT_EQ(m_writesNoted, 0);
}

TEST_F(TemplateDocumentTest, Open_TheTypeDecidesTheKindAndAnEmptyDesignOpens)
{
    // A label's file under the envelope's extension is an envelope, whatever it says.
    TemplateDocument* envelope = open(copyTemplate("label.zlabel", "Letters.zenv"));
    ASSERT_TRUE(envelope);
    EXPECT_TRUE(dynamic_cast<EnvelopeDocument*>(envelope));
    EXPECT_TRUE(envelope->templateSettings()->isEnvelope());
    // The label fixture carries no graphics; an empty design still opens unedited.
    EXPECT_TRUE(envelope->masterGraphics().isEmpty());
    EXPECT_FALSE(envelope->isDocumentEdited());
    // Opening prepares the page window exactly once.
    EXPECT_EQ(pageOf(envelope)->prepared, 1);

    // The reverse case: envelope content under the label extension becomes a LabelDocument whose
    // settings say it is no envelope.
    TemplateDocument* label = open(copyTemplate("envelope.zenv", "Shipping.zlabel"));
    ASSERT_TRUE(label);
    EXPECT_TRUE(dynamic_cast<LabelDocument*>(label));
    EXPECT_FALSE(label->templateSettings()->isEnvelope());
}

TEST_F(TemplateDocumentTest, SaveAndReopen_KeepTheDesignFrontToBack)
{
    const QString path = copyTemplate("two-shapes.zlabel");
    TemplateDocument* document = open(path);
    ASSERT_TRUE(document);
    // The design lists front to back, so the Circle at index 1 starts at the back.
    ASSERT_EQ(designClasses(*document), QStringList({"Rectangle", "Circle"}));
    // The back-most graphic comes to the front.
    GraphicList graphics = document->masterGraphics();
    graphics.move(1, 0);
    document->setMasterGraphics(graphics);
    // Both the settings' change flag and the document's edited flag are raised; a good save must
    // clear both and the window's modified mark.
    document->templateSettings()->setLabelCopies(3);
    document->templateSettings()->setTemplateSettingsDidChange(true);
    document->setTemplateDocumentEdited(true);
    EXPECT_TRUE(pageOf(document)->window()->isWindowModified());

    document->saveDocument();
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_FALSE(document->templateSettings()->templateSettingsDidChange());
    EXPECT_FALSE(pageOf(document)->window()->isWindowModified());
    EXPECT_TRUE(m_presenter.alerts().isEmpty());
    // The write notice is counted once timers have run.
    processTimers();
    EXPECT_EQ(m_writesNoted, 1);

    // Reading the bytes back with TemplateFormat checks the file apart from the document: copies
    // 3, a DataFormat of 1, and a design equal to the document's archive.
    const TemplateFormat::Result<TemplateFormat::Contents> saved =
        TemplateFormat::read(contents(path));
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(saved.value->settings->labelCopies(), 3);
    EXPECT_EQ(saved.value->settings->dictionary().find("DataFormat")->integerValue(), 1);
    EXPECT_EQ(PlistValue(saved.value->design),
              PlistValue(document->masterGraphicsAsArrayOfDictionaries()));
    document->close();
    // Flushes deferred deletes so the closed document is gone before the same path is opened
    // again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TemplateDocument* reopened = open(path);
    ASSERT_TRUE(reopened);
    // The reversed order shows the move from index 1 to index 0 survived the file.
    EXPECT_EQ(designClasses(*reopened), QStringList({"Circle", "Rectangle"}));
}

TEST_F(TemplateDocumentTest, NewTemplates_FirstSaveHoldsEveryKeyALaterSaveWrites)
{
    // For each kind, a new untitled document is saved, reopened, marked edited and saved again.
    // Equal bytes show the first save already wrote every key a later save writes.
    for (const QString& type : {TemplateDocument::LabelType, TemplateDocument::EnvelopeType}) {
        SCOPED_TRACE(type.toStdString());
        auto* made = qobject_cast<TemplateDocument*>(
            DocumentController::shared().openUntitledDocumentOfType(type, false));
        ASSERT_TRUE(made);
        // An untitled envelope gets its envelope flag here from the test itself.
        if (type == TemplateDocument::EnvelopeType)
            made->templateSettings()->setIsEnvelope(true);
        const QString path =
            m_dir.filePath(type == TemplateDocument::LabelType ? QStringLiteral("new.zlabel")
                                                               : QStringLiteral("new.zenv"));
        // SaveTo writes a copy at the path; the reopen below makes a separate document from that
        // file.
        ASSERT_TRUE(
            made->saveToURL(QUrl::fromLocalFile(path), type, Document::SaveOperation::SaveTo));
        const QByteArray first = contents(path);
        TemplateDocument* reopened = open(path);
        ASSERT_TRUE(reopened);
        reopened->setTemplateDocumentEdited(true);
        reopened->saveDocument();
        EXPECT_EQ(contents(path), first);
    }
}

TEST_F(TemplateDocumentTest, Open_AnEntryOfNoKnownClassIsLeftOutAndLogged)
{
    // Captures log lines for the duration of the test.
    ScopedLogCapture log;
    TemplateDocument* document = open(copyTemplate("unknown-graphic.zlabel"));
    ASSERT_TRUE(document);
    // The unknown entry is dropped, the known ones keep their order, and exactly one line names
    // the entry's index and class.
    EXPECT_EQ(designClasses(*document), QStringList({"Rectangle", "Line"}));
    EXPECT_EQ(log.lines(), QStringList({"The design element 1 of class \"Hexagon\" is no graphic "
                                        "Norva knows; it is left out."}));
}

TEST_F(TemplateDocumentTest, FailedSave_KeepsTheChangesTheOldFileAndAsksOnClosing)
{
    const QString path = copyTemplate("two-shapes.zlabel");
    const QByteArray original = contents(path);
    TemplateDocument* document = open(path);
    ASSERT_TRUE(document);
    document->templateSettings()->setTemplateSettingsDidChange(true);
    document->setTemplateDocumentEdited(true);
    // The writer is made to fail after 100 bytes, reported as no space left on the device. The old
    // file must stay byte for byte, and the changes must stay marked.
    SafeFileWriter::setFailAfterBytesForTesting(100);
    document->saveDocument();
    EXPECT_EQ(contents(path), original);
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_TRUE(document->templateSettings()->templateSettingsDidChange());
    EXPECT_TRUE(pageOf(document)->window()->isWindowModified());
    ASSERT_EQ(m_presenter.alerts().size(), 1);
    EXPECT_EQ(m_presenter.lastAlert().request.messageText,
              "The document “two-shapes.zlabel” could not be saved.");
    EXPECT_TRUE(
        m_presenter.lastAlert().request.informativeText.contains("No space left on device"));

    // The answer is queued before canCloseDocument asks whether to save.
    m_presenter.answerAlertWithButton("Cancel");
    bool closes = true;
    // canCloseDocument reports through the callback; choosing Cancel leaves closes false.
    document->canCloseDocument([&](bool shouldClose) { closes = shouldClose; });
    EXPECT_FALSE(closes);
    EXPECT_EQ(m_presenter.lastAlert().request.messageText,
              "Do you want to save the changes made to the document “two-shapes.zlabel”?");
}

TEST_F(TemplateDocumentTest, Write_TakesTheTypesAndTheirExtensionsAndRefusesOthers)
{
    TemplateDocument* document = open(copyTemplate("label.zlabel"));
    ASSERT_TRUE(document);
    // Both the type names and the bare extensions are accepted as the type of a SaveTo, and each
    // copy must read back as a valid template.
    for (const QString& type : {TemplateDocument::LabelType, TemplateDocument::EnvelopeType,
                                QStringLiteral("zlabel"), QStringLiteral("zenv")}) {
        const QString path = m_dir.filePath("copy-" + type);
        EXPECT_TRUE(
            document->saveToURL(QUrl::fromLocalFile(path), type, Document::SaveOperation::SaveTo))
            << type.toStdString();
        EXPECT_TRUE(TemplateFormat::read(contents(path)).ok());
    }
    // An unknown type writes no file and raises an alert with its own reason.
    const QString other = m_dir.filePath("copy.nv3");
    EXPECT_FALSE(document->saveToURL(QUrl::fromLocalFile(other),
                                     QStringLiteral("Norva Pro Datafile"),
                                     Document::SaveOperation::SaveTo));
    EXPECT_FALSE(QFile::exists(other));
    EXPECT_EQ(m_presenter.lastAlert().request.informativeText,
              "Norva cannot save files of this kind.");
}

TEST_F(TemplateDocumentTest, Commands_SaveAndRevertWaitForAnEditAndTheTestSheetIsForLabels)
{
    TemplateDocument* label = open(copyTemplate("label.zlabel"));
    TemplateDocument* envelope = open(copyTemplate("envelope.zenv"));
    ASSERT_TRUE(label && envelope);
    // Each command is disabled while unedited and enabled once edited; the flag is reset so the
    // next command starts unedited.
    for (const char* selector : {"saveDocument:", "revertDocumentToSaved:"}) {
        EXPECT_FALSE(label->validateAction(selector)) << selector;
        label->setTemplateDocumentEdited(true);
        EXPECT_TRUE(label->validateAction(selector)) << selector;
        label->setTemplateDocumentEdited(false);
    }
    // The test sheet is offered only for labels, while printing is offered for both kinds.
    EXPECT_TRUE(label->validateAction("printTestSheet:"));
    EXPECT_FALSE(envelope->validateAction("printTestSheet:"));
    EXPECT_TRUE(envelope->validateAction("printDocument:"));
}

TEST_F(TemplateDocumentTest, Revert_ReadsTheFileAgainAndTellsThePageWindow)
{
    const QString path = copyTemplate("two-shapes.zlabel");
    TemplateDocument* document = open(path);
    ASSERT_TRUE(document);
    int reverted = 0;
    // The observer counts the notice posted for this document alone, as sender.
    NotificationCenter::defaultCenter().addObserver(TemplateDocument::RevertedTemplateWindow,
                                                    document, document,
                                                    [&](const Notification&) { ++reverted; });
    document->setMasterGraphics({});
    document->templateSettings()->setLabelCopies(7);
    document->setTemplateDocumentEdited(true);

    // Queued before revertDocumentToSaved asks for confirmation.
    m_presenter.answerAlertWithButton("Revert");
    document->revertDocumentToSaved();
    EXPECT_EQ(reverted, 1);
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_EQ(designClasses(*document), QStringList({"Rectangle", "Circle"}));
    // Settings return to the file's single copy, and the design returns to its two shapes.
    EXPECT_EQ(document->templateSettings()->labelCopies(), 1);
}

TEST_F(TemplateDocumentTest, SavePanel_StartsInTheTemplatesFolderWhereverItsLinkPoints)
{
    // "Templates" is a link to "Real Templates", and the default stores its URL with a trailing
    // slash. The panel must open in the canonical path of the real folder.
    QDir(m_dir.path()).mkdir("Real Templates");
    QFile::link(m_dir.filePath("Real Templates"), m_dir.filePath("Templates"));
    m_defaults.setObject(QUrl::fromLocalFile(m_dir.filePath("Templates")).toString() + '/',
                         QStringLiteral("TemplatesFolderURL"));
    std::unique_ptr<TemplateDocument> document =
        TemplateDocument::makeOfType(TemplateDocument::LabelType);
    SavePanelRequest request;
    EXPECT_TRUE(document->prepareSavePanel(request));
    EXPECT_EQ(request.directory, QFileInfo(m_dir.filePath("Real Templates")).canonicalFilePath());

    // A path as older versions stored it, under the home folder.
    m_defaults.setObject(QStringLiteral("~"), QStringLiteral("TemplatesFolderURL"));
    EXPECT_TRUE(document->prepareSavePanel(request));
    EXPECT_EQ(request.directory, QFileInfo(QDir::homePath()).canonicalFilePath());
}

TEST_F(TemplateDocumentTest, PageSetup_AcceptedShowsOnePageAndCancelledShowsTheOwnEditedState)
{
    TemplateDocument* document = open(copyTemplate("label.zlabel"));
    ASSERT_TRUE(document);
    QWidget* window = pageOf(document)->window();
    // A known position is set so the test can check that page layout keeps the top-left corner.
    window->move(100, 120);
    const QPoint topLeft = window->pos();
    // The height that is not the central widget, that is the title and tool bars.
    const int bars =
        window->height() - static_cast<QMainWindow*>(window)->centralWidget()->height();

    PrintInfo a4 = document->templateSettings()->printInfo();
    // A4 in points is 595 by 842.
    a4.setPaperSize(QSizeF(595, 842));
    // Queued so that runPageLayout returns as if the user accepted this layout.
    m_presenter.answerPageLayout(a4);
    document->runPageLayout();
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_EQ(document->templateSettings()->printInfo().paperSize(), QSizeF(595, 842));
    EXPECT_EQ(pageOf(document)->resets, 1);
    // Points on the page, pixels on the screen.
    const double scale = PointPainting::scaleOf(*window);
    EXPECT_EQ(window->width(), qRound((595 + 15) * scale));
    EXPECT_EQ(window->height(), qRound((842 + 32) * scale) + bars);
    EXPECT_EQ(window->pos(), topLeft);

    // Cancelled: the mark follows the document's own flag, whatever it showed.
    for (const bool edited : {true, false}) {
        document->setTemplateDocumentEdited(edited);
        window->setWindowModified(!edited);
        m_presenter.answerPageLayout(std::nullopt);
        document->runPageLayout();
        EXPECT_EQ(document->isDocumentEdited(), edited);
        EXPECT_EQ(window->isWindowModified(), edited);
    }
    // Neither cancelled layout reset the page.
    EXPECT_EQ(pageOf(document)->resets, 1);
}

TEST_F(TemplateDocumentTest, ForPrinting_ReadsTheFileWithoutAWindowAndIgnoresAFailedRead)
{
    const QString path = copyTemplate("two-shapes.zlabel");
    FakePageWindow printer;
    // Made for printing: the file is read without any window. The given printer becomes the print
    // host, and its window stays unloaded and unprepared.
    std::unique_ptr<TemplateDocument> document = TemplateDocument::templateForPrintingWithFile(
        path, TemplateDocument::LabelType, &printer);
    EXPECT_TRUE(document->printingSingleItem());
    EXPECT_EQ(designClasses(*document), QStringList({"Rectangle", "Circle"}));
    // makeWindowControllers makes none for a template made for printing.
    document->makeWindowControllers();
    EXPECT_TRUE(document->windowControllers().empty());
    EXPECT_EQ(document->printHost(), &printer);
    EXPECT_FALSE(printer.isWindowLoaded());
    EXPECT_EQ(printer.prepared, 0);

    ScopedLogCapture log;
    // A missing file gives an empty design and one log line rather than a failure.
    std::unique_ptr<TemplateDocument> missing = TemplateDocument::templateForPrintingWithFile(
        m_dir.filePath("gone.zlabel"), TemplateDocument::LabelType, nullptr);
    EXPECT_TRUE(missing->masterGraphics().isEmpty());
    EXPECT_EQ(log.lines().size(), 1);
}

namespace {

// A label of a greeting, the address, a field the records have and one they lack.
GraphicList greetingDesign()
{
    auto greeting = std::make_shared<TextGraphic>();
    greeting->setBounds({10, 100, 200, 20});
    greeting->document().setPlainText(QStringLiteral("Greetings"));
    // Text at y 100, the address block, and a Phone field the records fill. The Fax field has no
    // data in the records, and on screen such fields show placeholders.
    return {greeting, addressGraphicAt({10, 10, 250, 60}),
            fieldGraphicAt({10, 75, 200, 20}, QStringLiteral("Phone")),
            fieldGraphicAt({10, 120, 200, 20}, QStringLiteral("Fax"))};
}

} // namespace

TEST_F(TemplateDocumentTest, PrintDocument_ThePagesChosenToAPdfWithoutTheScreensPlaceholders)
{
    TemplateDocument* labels = open(copyTemplate("label.zlabel"));
    ASSERT_TRUE(labels);
    labels->setMasterGraphics(greetingDesign());
    FakePageWindow* page = pageOf(labels);
    // Eight records on sheets of six, printing from the third label.
    auto records = std::make_shared<FakeRecordSource>(8);
    // Addresses run from Person0, so page 2 begins with Person4.
    records->addressBlock = [](qint64 index) { return QStringLiteral("Person%1").arg(index); };
    // Only the first two records have a Phone: a short one, then 200 nines, too wide for the
    // 200-point field.
    records->fields[QStringLiteral("Phone")] = {"555-0100", QString(200, QLatin1Char('9'))};
    labels->templateSettings()->setLabelRows(3);
    labels->templateSettings()->setLabelColumns(2);
    page->engine.setEditorController(records);
    page->engine.setStartingLabelRow(1, 0);

    const QString pdf = m_dir.filePath("labels.pdf");
    // Succeeds to this PDF, asking for pages 2 to 3 of the two that exist.
    m_presenter.answerPrintJob(true, pdf, PrintableView::PageRange{2, 3});
    ASSERT_TRUE(labels->performAction(QStringLiteral("printDocument:")));
    ASSERT_EQ(m_presenter.printJobs().size(), 1);
    // The job runs on the page window.
    EXPECT_EQ(m_presenter.printJobs().front().window, page->window());
    EXPECT_TRUE(m_presenter.printJobs().front().result.success);
    EXPECT_EQ(page->engine.pageCount(), 2u);
    // Pages 2 and 3 asked of two: page 2 alone, from the fifth record on.
    EXPECT_EQ(PdfReader::pageCount(pdf), 1);
    const QString text = PdfReader::text(pdf);
    EXPECT_TRUE(text.contains("Person4")) << text.toStdString();
    EXPECT_TRUE(text.contains("Person7"));
    EXPECT_FALSE(text.contains("Person3"));
    // Four labels on page 2, each with its greeting. Neither the missing Fax nor anything else
    // brings a placeholder text into print.
    EXPECT_EQ(text.count("Greetings"), 4);
    EXPECT_FALSE(text.contains("No Field Data"));
    EXPECT_FALSE(text.contains("Too Large"));

    // All pages: the first from the starting label, the second full.
    m_presenter.answerPrintJob(true, pdf);
    ASSERT_TRUE(labels->performAction(QStringLiteral("printDocument:")));
    EXPECT_EQ(PdfReader::pageCount(pdf), 2);
    // Page 1 has the four labels after the two skipped; the first record's phone prints, and the
    // second's oversized value does not.
    const QString first = PdfReader::text(pdf, 1);
    EXPECT_EQ(first.count("Greetings"), 4);
    EXPECT_TRUE(first.contains("555-0100"));
    EXPECT_FALSE(first.contains("999999"));
}

namespace {

// One graphic of every kind, text in the fonts a user may choose and in none.
GraphicList everyKindDesign()
{
    // No font is chosen for this text; the tests below expect it to print at 12 points.
    auto plain = std::make_shared<TextGraphic>();
    plain->setBounds({10, 90, 150, 20});
    QTextCursor(&plain->document()).insertText(QStringLiteral("Plainly"));
    auto chosen = std::make_shared<TextGraphic>();
    chosen->setBounds({10, 115, 150, 30});
    // Placeholder text set in Times-Roman 18 and a dark red.
    chosen->setContents(ArchivedTextStorage::placeholder(
        QStringLiteral("Chosen"), ArchivedFont(QStringLiteral("Times-Roman"), 18),
        ArchivedColor::calibratedRgb(0.5, 0, 0), false));
    auto address = addressGraphicAt({10, 10, 180, 40});
    address->setFont(ArchivedFont(QStringLiteral("Helvetica"), 10));
    GraphicList design{plain, chosen, address};
    double top = 55;
    // The three fields are stacked down from y 55, each 2 points below the previous one's bounds
    // as bounds() reports them after the font and field name are set.
    for (const auto& [field, font, size] :
         {std::tuple{"City", "Helvetica", 10.0}, std::tuple{"Phone", "Times-Roman", 14.0},
          std::tuple{"Zip", "Courier", 9.0}}) {
        auto graphic = fieldGraphicAt({200, top, 100, 1}, QString::fromLatin1(field));
        graphic->setFont(ArchivedFont(QString::fromLatin1(font), size));
        graphic->showFieldName();
        graphic->setBounds({200, top, 100, 1});
        top += graphic->bounds().height() + 2;
        design.append(graphic);
    }
    // A line of zero height, a rounded rectangle and a half-grey circle complete one graphic of
    // every kind.
    auto line = std::make_shared<LineGraphic>();
    line->setBounds({5, 150, 100, 0});
    auto rectangle = std::make_shared<RectangleGraphic>();
    rectangle->setBounds({2, 2, 250, 100});
    rectangle->setRadius(8);
    auto circle = std::make_shared<CircleGraphic>();
    circle->setBounds({260, 100, 20, 20});
    circle->setFillColor(ArchivedColor::calibratedWhite(0.5));
    design << line << rectangle << circle;
    return design;
}

} // namespace

TEST_F(TemplateDocumentTest, EveryGraphicKind_SavedReopenedAndSaved_IsTheSameFileAndPrintsTheSame)
{
    // One record filling the address and all three fields.
    auto records = std::make_shared<FakeRecordSource>(1);
    records->addressBlocks = {QStringLiteral("Ann Lee\n1 Main Street")};
    records->fields = {{QStringLiteral("City"), {QStringLiteral("Springfield")}},
                       {QStringLiteral("Phone"), {QStringLiteral("555-0100")}},
                       {QStringLiteral("Zip"), {QStringLiteral("62704")}}};
    // Attaches the records to the document's page engine, prints every page to the named PDF and
    // returns the words of page 1 with their boxes.
    const auto print = [&](TemplateDocument* document, const QString& name) {
        pageOf(document)->engine.setEditorController(records);
        const QString pdf = m_dir.filePath(name);
        m_presenter.answerPrintJob(true, pdf);
        EXPECT_TRUE(document->performAction(QStringLiteral("printDocument:")));
        return PdfReader::words(pdf, 1);
    };
    for (const char* kind : {"label.zlabel", "envelope.zenv"}) {
        SCOPED_TRACE(kind);
        const QString path = copyTemplate(kind, QStringLiteral("every-") + kind);
        TemplateDocument* made = open(path);
        ASSERT_TRUE(made);
        made->setMasterGraphics(everyKindDesign());
        made->setTemplateDocumentEdited(true);
        made->saveDocument();
        // The bytes of the first save, compared against the save after reopening.
        const QByteArray saved = contents(path);
        const QList<PdfReader::Word> printed = print(made, QStringLiteral("made.pdf"));
        made->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        TemplateDocument* reopened = open(path);
        ASSERT_TRUE(reopened);
        reopened->setTemplateDocumentEdited(true);
        reopened->saveDocument();
        EXPECT_EQ(contents(path), saved);
        const QList<PdfReader::Word> again = print(reopened, QStringLiteral("reopened.pdf"));
        // The same words, at the same place and height within 0.01, show the reopened design
        // prints as the made one did.
        ASSERT_EQ(again.size(), printed.size());
        for (qsizetype i = 0; i < printed.size(); ++i) {
            SCOPED_TRACE(printed[i].text.toStdString());
            EXPECT_EQ(again[i].text, printed[i].text);
            EXPECT_NEAR(again[i].box.left(), printed[i].box.left(), 0.01);
            EXPECT_NEAR(again[i].box.top(), printed[i].box.top(), 0.01);
            EXPECT_NEAR(again[i].box.height(), printed[i].box.height(), 0.01);
        }
        // Printed at the sizes chosen: a word's box is about as high as its font is large.
        for (const auto& [word, size] : {std::pair{"Plainly", 12.0}, std::pair{"Chosen", 18.0},
                                         std::pair{"555-0100", 14.0}, std::pair{"Ann", 10.0}}) {
            const double height = PdfReader::wordBox(printed, QString::fromLatin1(word)).height();
            EXPECT_GT(height, size * 1.2) << word;
            EXPECT_LT(height, size * 1.5) << word;
        }
        reopened->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(TemplateDocumentTest, PrintTestSheet_OnePageForAnyRangeAndAnUnwritableFileSaysSo)
{
    TemplateDocument* labels = open(copyTemplate("label.zlabel"));
    ASSERT_TRUE(labels);
    labels->setMasterGraphics(greetingDesign());
    const QString pdf = m_dir.filePath("test.pdf");
    // Asking for pages 2 to 5 still gives a single sheet, without the design's greeting and
    // without resetting the page layout.
    m_presenter.answerPrintJob(true, pdf, PrintableView::PageRange{2, 5});
    ASSERT_TRUE(labels->performAction(QStringLiteral("printTestSheet:")));
    EXPECT_EQ(PdfReader::pageCount(pdf), 1);
    EXPECT_FALSE(PdfReader::text(pdf).contains("Greetings"));
    EXPECT_EQ(pageOf(labels)->resets, 0);

    // The folder does not exist, so the PDF cannot be written. The action still returns true,
    // while the failure shows as one alert on the page window.
    const QString unwritable = m_dir.filePath("no such folder/test.pdf");
    m_presenter.clear();
    m_presenter.answerPrintJob(true, unwritable);
    ASSERT_TRUE(labels->performAction(QStringLiteral("printTestSheet:")));
    ASSERT_EQ(m_presenter.alerts().size(), 1);
    EXPECT_EQ(m_presenter.lastAlert().request.messageText,
              QStringLiteral("The file “%1” could not be written.").arg(unwritable));
    EXPECT_EQ(m_presenter.lastAlert().window, pageOf(labels)->window());
}

TEST_F(TemplateDocumentTest, PrintForOneItem_OnThePrintersWindowOnePage)
{
    FakePageWindow printer;
    // The template is made for printing with the printer as its host, so printing happens on the
    // printer's window.
    std::unique_ptr<TemplateDocument> document = TemplateDocument::templateForPrintingWithFile(
        copyTemplate("label.zlabel"), TemplateDocument::LabelType, &printer);
    document->setMasterGraphics(greetingDesign());
    auto records = std::make_shared<FakeRecordSource>(3);
    records->addressBlocks = {"Ann", "Bo", "Cy"};
    printer.engine.setEditorController(records);
    // Showing a single template at record 1 prints the label for "Bo" alone. Asking for page 2 to
    // 2 still gives one page with one greeting.
    printer.engine.setShowingSingleTemplate(true);
    printer.engine.setCurrentRecord(1);
    const QString pdf = m_dir.filePath("one.pdf");
    m_presenter.answerPrintJob(true, pdf, PrintableView::PageRange{2, 2});
    document->printDocument();
    ASSERT_EQ(m_presenter.printJobs().size(), 1);
    EXPECT_EQ(m_presenter.printJobs().front().window, printer.window());
    EXPECT_EQ(PdfReader::pageCount(pdf), 1);
    const QString text = PdfReader::text(pdf);
    EXPECT_EQ(text.count("Greetings"), 1);
    EXPECT_TRUE(text.contains("Bo"));
}
