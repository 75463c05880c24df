// Text on a label or an envelope prints at the point size the template stores, whatever
// the user did in the template's window before printing.
#include "TemplatesJourneyFixture.h"

#include "AddressGraphic.h"
#include "AddressToolFontController.h"
#include "DesignToolPaletteController.h"
#include "MutableDesignView.h"
#include "PageCell.h"
#include "PageViewController.h"
#include "PdfReader.h"
#include "PointPainting.h"
#include "TemplateEnvelopePageSheetController.h"
#include "TemplateLabelPageSheetController.h"
#include "TemplatePageWindowController.h"
#include "TemplateSettingsData.h"
#include "TextGraphic.h"
#include "TextGraphicEditor.h"

#include <QFontMetricsF>
#include <QTextCursor>
#include <QTextDocument>

namespace {

class TemplateTextSizeJourneyTest : public TemplatesJourneyTest {
protected:
    // The labels (or, on an envelope, the same design) with the text "VIP" in front of all
    // but the address block, below the phone number, in the font given, as the program
    // writes a text graphic.
    QString writeWithText(const QString& name, bool envelope, const QFont& font)
    {
        // writeLabels hands its callback the settings dictionary before writing the file. In the
        // envelope case the callback turns the sheet into one cell with zero top and left margins,
        // so the cell's frame starts at the paper's corner and printed positions line up with
        // design positions.
        const QString path = writeLabels(name, [envelope](PlistDictionary& settings) {
            // One cell from the paper's corner, as a new envelope is.
            if (envelope) {
                settings.insert("IsEnvelope", true);
                settings.insert("Width", 684.0);
                settings.insert("Height", 297.0);
                settings.insert("LabelRows", 1);
                settings.insert("LabelColumns", 1);
                settings.insert("LabelTopMargin", 0.0);
                settings.insert("LabelLeftMargin", 0.0);
            }
        });
        // The text document is handed to ArchivedTextStorage as a shared pointer. The character
        // format carries the whole QFont, so the family and point size set here are what the text
        // graphic archives with its contents.
        auto written = std::make_shared<QTextDocument>();
        QTextCharFormat format;
        format.setFont(font);
        QTextCursor(written.get()).insertText(QStringLiteral("VIP"), format);
        TextGraphic text;
        text.setContents(ArchivedTextStorage(written));
        // These bounds are design coordinates: left 18, top 150, 100 wide and 20 tall. The tests
        // compare the printed word's box with the reference print and with the font's measured
        // width, not with these bounds.
        text.setBounds({18, 150, 100, 20});
        // The file writeLabels wrote is read back as a property list. The graphic's own
        // property-list form goes into its Design array at index 1, and the whole file is
        // rewritten as XML over the same path. Index 1 rather than an append fixes where the text
        // stands in the design's drawing order.
        PlistDictionary file = readDatafile(path);
        PlistArray design = *file.find("Design")->asArray();
        design.insert(1, text.propertyListRepresentation());
        file.insert("Design", design);
        // Opening WriteOnly truncates the old file. A failed open or write is recorded as a
        // non-fatal failure and the path is still returned, so the caller goes on to open whatever
        // is on disk.
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        EXPECT_TRUE(writePropertyList(file, out, PlistFormat::Xml));
        return path;
    }

    // The template opened with File ▸ Open, its window then in front.
    QWidget* openTemplate(const QString& path)
    {
        // The scripted presenter gets its answer before the menu item is chosen, so openDocument:
        // gets this path without a real Open panel.
        m_presenter.answerOpenPanel({QUrl::fromLocalFile(path)});
        // With the last template closed, no window may be in front.
        QWidget* front = QApplication::activeWindow();
        EXPECT_TRUE(chooseMenuItem(front ? front : &m_assembly->startWindow(), "openDocument:"));
        // The document is found by URL rather than by the front window. A template that failed to
        // open gives null here, and callers check for that with ASSERT_TRUE.
        Document* opened = DocumentController::shared().documentForURL(QUrl::fromLocalFile(path));
        EXPECT_TRUE(opened);
        if (!opened)
            return nullptr;
        // qobject_cast leaves m_shown null when the opened document is not a template. The window
        // returned is that of the document's first window controller.
        m_shown = qobject_cast<TemplateDocument*>(opened);
        QWidget* window = opened->windowControllers().front()->window();
        activate(window);
        return window;
    }

    // The words of the first page File ▸ Print writes to a PDF file.
    QList<PdfReader::Word> printedWords(QWidget* window, const QString& name)
    {
        // Each print goes to its own file, named by the caller, under the test directory, so
        // earlier prints stay on disk. answerPrintJob(true, pdf) makes the print request accept
        // and write to that file; only page 1 is read back.
        const QString pdf = m_dir.filePath(name + QStringLiteral(".pdf"));
        m_presenter.answerPrintJob(true, pdf);
        activate(window);
        EXPECT_TRUE(chooseMenuItem(window, "printDocument:"));
        return PdfReader::words(pdf, 1);
    }

    // Every word of the one print where it is in the other, as large.
    static testing::AssertionResult samePrint(const QList<PdfReader::Word>& actual,
                                              const QList<PdfReader::Word>& expected)
    {
        // Words are compared index by index, so the same words in another order fail even when
        // every box matches.
        if (actual.size() != expected.size())
            return testing::AssertionFailure()
                   << actual.size() << " words instead of " << expected.size();
        for (qsizetype i = 0; i < actual.size(); ++i) {
            const PdfReader::Word& word = actual.at(i);
            const QRectF& box = word.box;
            const QRectF& was = expected.at(i).box;
            // The tolerance is 0.01 on each edge and on the size. A width of 21.345 against 21.34
            // passes (0.005 apart); 21.36 fails (0.02 apart).
            const auto near = [](double a, double b) { return std::abs(a - b) < 0.01; };
            if (word.text != expected.at(i).text || !near(box.left(), was.left()) ||
                !near(box.top(), was.top()) || !near(box.width(), was.width()) ||
                !near(box.height(), was.height()))
                return testing::AssertionFailure()
                       << word.text.toStdString() << " at " << box.left() << ", " << box.top()
                       << " (" << box.width() << " x " << box.height() << ") instead of "
                       << expected.at(i).text.toStdString() << " at " << was.left() << ", "
                       << was.top() << " (" << was.width() << " x " << was.height() << ")";
        }
        return testing::AssertionSuccess();
    }

    // Edit Design, something done in it, then OK or Cancel as the step says.
    void inDesign(QWidget* window, const std::function<void(TemplateDesignSheetController&)>& step)
    {
        // ASSERT_TRUE in a void helper returns only from this helper. The caller's path then goes
        // on, and the print comparison after it reports what the failed step left.
        TemplateDesignSheetController* sheet = openDesignSheet(window);
        ASSERT_TRUE(sheet);
        activate(sheet->window());
        step(*sheet);
        // A step that failed half way leaves no sheet behind.
        if (sheet->window()->isVisible())
            sheet->cancel();
    }

    // Returns the first graphic of type TextGraphic in the sheet's list, in list order, or null
    // when there is none.
    static std::shared_ptr<Graphic> textIn(const TemplateDesignSheetController& sheet)
    {
        for (const std::shared_ptr<Graphic>& graphic : *sheet.graphics())
            if (graphic->graphicType() == QLatin1String("TextGraphic"))
                return graphic;
        return nullptr;
    }

    // Set by each call to openTemplate and replaced by the next one. The Page Setup path and the
    // second test reach the template's settings and window controllers through it.
    TemplateDocument* m_shown = nullptr;
};

} // namespace

// Each template is opened once and printed as the reference. Every path then runs in turn on that
// same open window, with a print after each, so each path starts from whatever the paths before it
// left.
TEST_F(TemplateTextSizeJourneyTest, EveryPathThroughTheWindow_PrintsTheTextAtItsStoredPointSize)
{
    // The two fonts differ in both family and size. A path that dropped the stored font in favour
    // of another would therefore change the printed word's box.
    QFont helvetica(QStringLiteral("Helvetica"));
    helvetica.setPointSizeF(12);
    QFont serif(QStringLiteral("Serif"));
    serif.setPointSizeF(10);
    const struct {
        const char* name;
        bool envelope;
        QFont font;
    } templates[] = {
        // The default font, which the text then has no font of its own for, and one chosen.
        {"Templates/Default.zlabel", false, helvetica},
        {"Templates/Chosen.zlabel", false, serif},
        {"Templates/Default.zenv", true, helvetica},
        {"Templates/Chosen.zenv", true, serif},
    };

    using Path = std::function<void(QWidget*)>;
    const struct {
        const char* name;
        Path path;
    } paths[] = {
        {"Edit Design, OK untouched",
         [&](QWidget* window) { inDesign(window, [](auto& sheet) { sheet.okay(); }); }},
        {"Edit Design, Cancel untouched",
         [&](QWidget* window) { inDesign(window, [](auto& sheet) { sheet.cancel(); }); }},
        {"Edit Design, the text retyped, Undo, Redo, Undo, OK",
         [&](QWidget* window) {
             inDesign(window, [](TemplateDesignSheetController& sheet) {
                 MutableDesignView* canvas = sheet.designView();
                 const std::shared_ptr<Graphic> text = textIn(sheet);
                 ASSERT_TRUE(text);
                 // The double click lands 4 points inside the text's top-left corner, taking its
                 // bounds as canvas coordinates. A click outside the text would open no editor,
                 // and the check below would then end the step.
                 const QPoint inside = text->bounds().topLeft().toPoint() + QPoint(4, 4);
                 QTest::mouseDClick(canvas, Qt::LeftButton, Qt::NoModifier, inside);
                 ASSERT_TRUE(canvas->editorView());
                 // End, then "!", appends to the stored text. endEditing commits the edit, so the
                 // graphic reads "VIP!" before the undo steps run.
                 QTest::keyClick(canvas->editorView(), Qt::Key_End);
                 QTest::keyClicks(canvas->editorView(), QStringLiteral("!"));
                 canvas->endEditing();
                 EXPECT_EQ(static_cast<TextGraphic&>(*text).document().toPlainText(), "VIP!");
                 // Undo, Redo, Undo leaves the edit undone. The text must read "VIP" again, and
                 // the print after this path checks that it also keeps its size.
                 for (QAction* step : {sheet.undoItem(), sheet.redoItem(), sheet.undoItem()})
                     step->trigger();
                 EXPECT_EQ(static_cast<TextGraphic&>(*text).document().toPlainText(), "VIP");
                 sheet.okay();
             });
         }},
        {"Edit Design, Address Font OK untouched, OK",
         [&](QWidget* window) {
             inDesign(window, [](TemplateDesignSheetController& sheet) {
                 MutableDesignView* canvas = sheet.designView();
                 // (100, 60) is the canvas point the tests use to hit the address block of the
                 // default label design. The check below ends the step when that click selected
                 // something else.
                 QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(100, 60));
                 ASSERT_TRUE(canvas->addressGraphicSelected());
                 QTest::mouseClick(DesignToolPaletteController::sharedDesignToolPaletteController()
                                       .changeAddressFontButton(),
                                   Qt::LeftButton);
                 // The Address Font sheet is found as the topmost controller of its class. OK
                 // pressed on it unchanged must leave the text graphic's stored size alone.
                 auto* font = VKSheetController::topmostController<AddressToolFontController>();
                 ASSERT_TRUE(font);
                 QTest::mouseClick(font->okayButton(), Qt::LeftButton);
                 sheet.okay();
             });
         }},
        {"Edit Page, OK untouched",
         [&](QWidget* window) {
             QTest::mouseClick(toolbarButton(window, QStringLiteral("EditPageLayout")),
                               Qt::LeftButton);
             // A label template raises the label page sheet and an envelope raises the envelope
             // one, so the label class is tried first.
             TemplatePageSheetController* page =
                 VKSheetController::topmostController<TemplateLabelPageSheetController>();
             if (!page)
                 page = VKSheetController::topmostController<TemplateEnvelopePageSheetController>();
             ASSERT_TRUE(page);
             page->okay();
         }},
        {"Page Setup, the same paper",
         [&](QWidget* window) {
             // Page Setup is answered with the template's own print info, so the paper stays the
             // same while runPageLayout still goes through its full course.
             m_presenter.answerPageLayout(m_shown->templateSettings()->printInfo());
             ASSERT_TRUE(chooseMenuItem(window, "runPageLayout:"));
         }},
        {"Edit Design, OK untouched, once more",
         [&](QWidget* window) { inDesign(window, [](auto& sheet) { sheet.okay(); }); }},
    };

    for (const auto& shown : templates) {
        SCOPED_TRACE(shown.name);
        QWidget* window = openTemplate(writeWithText(shown.name, shown.envelope, shown.font));
        ASSERT_TRUE(window);
        const QList<PdfReader::Word> opened = printedWords(window, QStringLiteral("opened"));
        // As wide as the font's point size makes it, the first time too.
        const QRectF vip = PdfReader::wordBox(opened, QStringLiteral("VIP"));
        ASSERT_FALSE(vip.isEmpty());
        // The expected width is measured with QFontMetricsF on PointPainting's point device, which
        // is compared against the printed width in points. The 0.5 tolerance allows for rounding
        // in the PDF's word boxes.
        EXPECT_NEAR(vip.width(),
                    QFontMetricsF(shown.font, PointPainting::pointDevice())
                        .horizontalAdvance(QStringLiteral("VIP")),
                    0.5);
        for (const auto& taken : paths) {
            SCOPED_TRACE(taken.name);
            taken.path(window);
            // Each path's print is named after the path, so a failing print stays on disk under a
            // readable name next to the reference.
            EXPECT_TRUE(samePrint(printedWords(window, QString::fromLatin1(taken.name)), opened));
        }
        // Close is answered Don't Save, so the edits made by the paths never reach the file and
        // the next template opens from its own file.
        m_presenter.answerAlertWithButton("Don’t Save");
        ASSERT_TRUE(chooseMenuItem(window, "performClose:"));
    }
}

// The label template is tied to a one-record datafile. Its address block is set to Serif 14 in
// memory and checked, then saved, closed, reopened and checked again. This covers the size both as
// set and as read back from disk.
TEST_F(TemplateTextSizeJourneyTest, AddressBlockInSerifFourteen_ItsLastLineWholeOnPaperAndOnScreen)
{
    const QString town = writeDatafile("Town.nv3", {{"PHONE-ID", "Phone"}},
                                       {{"555-0101", "Ada Plain\n12 Elm St\nSpringfield"}});
    const QString path = writeLabels("Templates/Town.zlabel", [&town](PlistDictionary& settings) {
        settings.insert("AssociatedDatafileURL", QUrl::fromLocalFile(town).toString());
    });
    // The address block's lines whole: inside the box the page gives the block, on screen
    // and in the printed words, whose boxes reach the letters' descent.
    const auto linesWhole = [this](QWidget* window, const QString& name) {
        // The page is reached through the first window controller, cast to
        // TemplatePageWindowController. The first laid-out cell holds the graphics drawn for the
        // datafile's one record.
        auto* page = static_cast<TemplatePageWindowController*>(
            m_shown->windowControllers().front().get());
        const std::vector<PageCell>& cells = page->pageViewController().cells();
        ASSERT_FALSE(cells.empty());
        const PageCell& first = cells.front();
        std::shared_ptr<AddressGraphic> block;
        // When a cell holds more than one address graphic, the last one in list order is the one
        // checked.
        for (const std::shared_ptr<Graphic>& graphic : *first.graphics)
            if (graphic->graphicType() == QLatin1String("AddressGraphic"))
                block = std::static_pointer_cast<AddressGraphic>(graphic);
        ASSERT_TRUE(block);
        ASSERT_EQ(block->document().toPlainText(), "Ada Plain\n12 Elm St\nSpringfield");
        // The block must still be at 14 after layout. Together with the height check below, this
        // asserts the text fits without being shrunk toward a smaller size.
        EXPECT_EQ(block->font().size(), 14);
        const QRectF box = block->bounds();
        // The laid-out document's height must fit the block's box, with 0.01 allowed for rounding.
        // A taller document would put the last line outside the box.
        EXPECT_LE(block->document().size().height(), box.height() + 0.01);

        const QRectF springfield =
            PdfReader::wordBox(printedWords(window, name), QStringLiteral("Springfield"));
        ASSERT_FALSE(springfield.isEmpty());
        // The printed box is in page coordinates and the block's bounds are relative to its cell.
        // The cell frame's top is therefore added before comparing. For example, a frame top of 36
        // plus a box bottom of 120 gives a limit of 156.05.
        EXPECT_LE(springfield.bottom(), first.frame.top() + box.bottom() + 0.05)
            << springfield.bottom() << " below " << first.frame.top() + box.bottom();
    };

    QWidget* window = openTemplate(path);
    ASSERT_TRUE(window);
    // Every address graphic among the master graphics gets the new font; dynamic_cast skips all
    // the others.
    for (const std::shared_ptr<Graphic>& graphic : m_shown->masterGraphics())
        if (auto* address = dynamic_cast<AddressGraphic*>(graphic.get()))
            address->setFont(ArchivedFont(QStringLiteral("Serif"), 14));
    // The template is marked edited so that saveDocument: writes it. resetPageLayout rebuilds the
    // cells from the changed master graphics before the first check reads them.
    m_shown->setTemplateDocumentEdited(true);
    auto* page =
        static_cast<TemplatePageWindowController*>(m_shown->windowControllers().front().get());
    page->resetPageLayout();
    {
        SCOPED_TRACE("set");
        linesWhole(window, QStringLiteral("set"));
    }

    ASSERT_TRUE(chooseMenuItem(window, "saveDocument:"));
    // A document no longer marked edited after saveDocument: shows the save went through rather
    // than ending at a panel.
    ASSERT_FALSE(m_shown->isDocumentEdited());
    ASSERT_TRUE(chooseMenuItem(window, "performClose:"));
    // Deferred deletes are flushed so the closed window and document are destroyed before the same
    // path is opened again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    window = openTemplate(path);
    ASSERT_TRUE(window);
    {
        SCOPED_TRACE("reopened");
        linesWhole(window, QStringLiteral("reopened"));
    }
}
