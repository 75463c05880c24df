// The tool palette's address and field font sheets, opened over an Edit Design sheet.
#include "AddressToolFontController.h"
#include "FieldToolFontController.h"

#include "DesignToolPaletteController.h"
#include "FontStatisticLabel.h"
#include "MutableDesignView.h"
#include "PageLayoutTesting.h"
#include "PopUpButton.h"
#include "ScriptedPresenter.h"
#include "TemplateDesignSheetController.h"
#include "TemplateSettingsData.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

namespace {

// Fixture for the palette's address and field font sheets, opened over an Edit Design sheet. SetUp
// makes the scripted presenter the shared one, so beeps, the font panel and opened help pages are
// recorded there. It also shows a 600 by 500 page widget and sets the template to 288 by 144. Each
// test calls open() first, because canvas() dereferences the design sheet it creates. Tests then
// reach the font sheets through the shared palette, answer the font panel with the presenter's
// pickFont, and check the sheet, the palette and the drawn graphics. TearDown cancels any font
// sheet still open before the design sheet beneath it.
class ToolFontSheetsTest : public GraphicTest {
protected:
    void SetUp() override
    {
        GraphicTest::SetUp();
        Presenter::setShared(&m_presenter);
        m_page.resize(600, 500);
        m_page.show();
        m_settings->setWidth(288);
        m_settings->setHeight(144);
        // The palette is a shared singleton that outlives each test. Clearing the field name and
        // setting the minimum to 8 keeps one test's confirmed choices out of the next; the field
        // sheet tests expect a stepper of 8.
        palette().setCurrentFieldName(QString());
        palette().setFieldMinimumPointSize(8);
    }
    void TearDown() override
    {
        // Font sheets are cancelled first because they sit over the design sheet. The null checks
        // cover tests in which no sheet of that kind was opened.
        for (ToolFontSheetController* sheet : std::initializer_list<ToolFontSheetController*>{
                 VKSheetController::topmostController<AddressToolFontController>(),
                 VKSheetController::topmostController<FieldToolFontController>()})
            if (sheet)
                sheet->cancel();
        // m_sheet stays null if a test never called open(), and the design sheet is cancelled only
        // while it is still shown.
        if (m_sheet && m_sheet->window()->isVisible())
            m_sheet->cancel();
        // The presenter is unregistered before the base teardown, so nothing can reach m_presenter
        // after this fixture is gone.
        Presenter::setShared(nullptr);
        GraphicTest::TearDown();
    }

    // The Edit Design sheet over the design, the palette serving its canvas.
    void open(const GraphicList& design, const QStringList& fieldNames = {})
    {
        // The design sheet controller comes from VKSheetController's registry; the test does not
        // own it.
        m_sheet = VKSheetController::controller<TemplateDesignSheetController>();
        m_sheet->beginSheetWithSettings(m_settings, design, nullptr, &m_page, {});
        m_sheet->setFieldNames(fieldNames);
        // The palette is pointed at the design sheet's window, so its tool buttons and settings
        // act on this canvas.
        palette().setMainWindow(m_sheet->window());
    }
    static DesignToolPaletteController& palette()
    {
        return DesignToolPaletteController::sharedDesignToolPaletteController();
    }
    // Valid only after open(); before that m_sheet is null.
    MutableDesignView& canvas() { return *m_sheet->designView(); }
    AddressToolFontController* addressSheet() { return palette().addressController(); }
    FieldToolFontController* fieldSheet() { return palette().fieldController(); }
    // Presses at from, drags to to and releases there, each with a click count of 1. With a
    // drawing tool chosen this draws a graphic over that rectangle; while a font sheet is open it
    // only beeps.
    void drag(const QPointF& from, const QPointF& to)
    {
        canvas().mouseDown({from, Qt::NoModifier, 1});
        canvas().mouseDragged({to, Qt::NoModifier, 1});
        canvas().mouseUp({to, Qt::NoModifier, 1});
    }

    ScriptedPresenter m_presenter;
    QWidget m_page;
    std::shared_ptr<TemplateSettingsData> m_settings = TemplateSettingsData::settings();
    TemplateDesignSheetController* m_sheet = nullptr;
};

} // namespace

TEST_F(ToolFontSheetsTest, AddressSheet_StartsFromTheBlockAloneCentredAndApplicationModal)
{
    // The trailing 2 and 0 reappear below as the checked ids of the horizontal and vertical
    // placement matrices.
    auto block = addressGraphicAt({10, 10, 200, 60}, 2, 0);
    // A minimum below 1 counts as unset, so the sheet shows 8.
    block->setMinimumPointSize(0.5f);
    block->setFont(ArchivedFont(QStringLiteral("Courier"), 15));
    // Alignment 1 is shown by the centre button; the other tests map left to 0 and right to 2.
    block->setAddressBlockAlignment(1);
    open({block});
    canvas().selectGraphic(canvas().addressGraphic());
    QTest::mouseClick(palette().changeAddressFontButton(), Qt::LeftButton);

    AddressToolFontController* sheet = addressSheet();
    ASSERT_TRUE(sheet && sheet->window()->isVisible());
    // The sheet has no parent widget and is application modal, so it blocks every window, not just
    // the page.
    EXPECT_EQ(sheet->window()->parentWidget(), nullptr);
    EXPECT_EQ(sheet->window()->windowModality(), Qt::ApplicationModal);
    // Centred on the screen, unless the palette lies there: then the nearest place clear
    // of it, still centred the other way.
    const QRect screen = sheet->window()->screen()->availableGeometry();
    const QRect frame = sheet->window()->frameGeometry();
    QRect centred = frame;
    centred.moveCenter(screen.center());
    const QWidget* tools = palette().window();
    // The centring rule is checked in one of two ways, depending on whether the palette window
    // covers the screen's centre.
    if (tools->isVisible() && centred.intersects(tools->frameGeometry())) {
        EXPECT_FALSE(frame.intersects(tools->frameGeometry()));
        // A tolerance of one pixel allows for integer rounding of the centre. Only one axis must
        // stay centred when the sheet is moved off the palette.
        EXPECT_TRUE(std::abs(frame.center().x() - screen.center().x()) <= 1 ||
                    std::abs(frame.center().y() - screen.center().y()) <= 1);
    } else {
        EXPECT_LE(std::abs(frame.center().x() - screen.center().x()), 1);
        EXPECT_LE(std::abs(frame.center().y() - screen.center().y()), 1);
    }
    // A stored minimum below 1 opens as 8.
    EXPECT_EQ(sheet->minimumPointSize(), 8.0f);
    EXPECT_EQ(sheet->minimumPointSizeStepper()->value(), 8.0);
    // The stepper's maximum follows the block's font size of 15, so the minimum can never exceed
    // the font.
    EXPECT_EQ(sheet->minimumPointSizeStepper()->maximum(), 15.0);
    EXPECT_EQ(sheet->horizontalPlacementMatrix()->checkedId(), 2);
    EXPECT_EQ(sheet->verticalPlacementMatrix()->checkedId(), 0);
    EXPECT_TRUE(sheet->centerAlignButton()->isChecked());
    // The statistic label names the family and the size as a whole number.
    EXPECT_EQ(sheet->textFontStat()->text(), "Courier 15");
    // The canvas and the tools wait for the sheet.
    EXPECT_FALSE(canvas().clickable());
    // The tool buttons are disabled until the sheet closes, as the Cancel test confirms
    // afterwards.
    EXPECT_FALSE(palette().toolButton(DesignToolPaletteController::RectangleTool)->isEnabled());

    // Help goes through the presenter, so the opened page can be read back from m_presenter.
    sheet->help();
    ASSERT_FALSE(m_presenter.openedUrls().isEmpty());
    EXPECT_TRUE(m_presenter.openedUrls().back().toString().endsWith("TemplatesEditDesign.html"));
}

TEST_F(ToolFontSheetsTest, AddressSheet_ASmallerFontLowersTheMinimumAndCapsTheStepper)
{
    open({addressGraphicAt({10, 10, 200, 60})});
    canvas().selectGraphic(canvas().addressGraphic());
    palette().changeAddressFont();
    AddressToolFontController* sheet = addressSheet();
    ASSERT_TRUE(sheet);
    sheet->minimumPointSizeStepper()->setValue(12);
    EXPECT_EQ(sheet->minimumPointSize(), 12.0f);

    // The font panel opens on the sheet's current font, which is the user font of 12 when the
    // block has none of its own.
    QTest::mouseClick(sheet->textFontButton(), Qt::LeftButton);
    ASSERT_TRUE(m_presenter.fontPanelShown());
    EXPECT_EQ(m_presenter.fontPanelFont().pointSizeF(), 12.0);
    // Picking 10 while the minimum is 12 lowers the minimum to 10. It also caps the stepper at 10,
    // so the stepUp below stays at 10.
    m_presenter.pickFont(QFont(QStringLiteral("Helvetica"), 10));
    EXPECT_EQ(sheet->minimumPointSize(), 10.0f);
    EXPECT_EQ(sheet->minimumPointSizeStepper()->value(), 10.0);
    sheet->minimumPointSizeStepper()->stepUp();
    EXPECT_EQ(sheet->minimumPointSizeStepper()->value(), 10.0);

    // A very large font keeps the sample at most 52 high.
    m_presenter.pickFont(QFont(QStringLiteral("Helvetica"), 300));
    // At 300 points the sample's frame is clamped to 52 high, while the label still gives the true
    // size.
    EXPECT_EQ(sheet->textFontStat()->statisticFrame().height(), 52.0);
    EXPECT_EQ(sheet->textFontStat()->text(), "Helvetica 300");
    // A larger font leaves the minimum as it is.
    EXPECT_EQ(sheet->minimumPointSize(), 10.0f);
}

TEST_F(ToolFontSheetsTest, AddressSheet_OKGivesThePaletteAndTheSelectedBlockTheSameSettings)
{
    open({addressGraphicAt({10, 10, 200, 60})});
    canvas().selectGraphic(canvas().addressGraphic());
    palette().changeAddressFont();
    AddressToolFontController* sheet = addressSheet();
    ASSERT_TRUE(sheet);
    // selectAddressFont opens the font panel that the next pickFont answers; OK must close it
    // again.
    sheet->selectAddressFont();
    m_presenter.pickFont(QFont(QStringLiteral("Courier"), 14));
    sheet->minimumPointSizeStepper()->setValue(9);
    sheet->horizontalPlacementMatrix()->button(2)->click();
    sheet->verticalPlacementMatrix()->button(2)->click();
    // The right button is alignment 2.
    sheet->rightAlignButton()->click();
    sheet->okayButton()->click();

    EXPECT_FALSE(sheet->window()->isVisible());
    EXPECT_FALSE(m_presenter.fontPanelShown());
    EXPECT_TRUE(canvas().clickable());
    const auto block = std::dynamic_pointer_cast<AddressGraphic>(canvas().addressGraphic());
    ASSERT_TRUE(block);
    EXPECT_EQ(block->font(), ArchivedFont(QStringLiteral("Courier"), 14));
    EXPECT_EQ(block->minimumPointSize(), 9.0f);
    EXPECT_EQ(block->horizontalAddressBlockPlacement(), 2);
    EXPECT_EQ(block->verticalAddressBlockPlacement(), 2);
    EXPECT_EQ(block->addressBlockAlignment(), 2);
    // Only the styling changes; the block's text stays "Address".
    EXPECT_EQ(block->document().toPlainText(), "Address");
    // The palette keeps the same settings, so the next address block drawn starts from them.
    EXPECT_EQ(palette().addressFont(), block->font());
    EXPECT_EQ(palette().minimumPointSize(), 9.0f);
    EXPECT_EQ(palette().horizontalAddressBlockPlacement(), 2);
    EXPECT_EQ(palette().verticalAddressBlockPlacement(), 2);
    EXPECT_EQ(palette().addressBlockAlignment(), 2);
}

TEST_F(ToolFontSheetsTest, AddressTool_OpensTheSheetFirstAndTheBlockDrawnTakesItsSettings)
{
    // With an empty design the address tool is still enabled, because no block exists yet.
    open({});
    // Choosing the tool opens the sheet before anything is drawn, and the tool row stays selected
    // meanwhile.
    QTest::mouseClick(palette().toolButton(DesignToolPaletteController::AddressTool),
                      Qt::LeftButton);
    AddressToolFontController* sheet = addressSheet();
    ASSERT_TRUE(sheet && sheet->window()->isVisible());
    EXPECT_EQ(palette().selectedToolRow(), DesignToolPaletteController::AddressTool);
    // Without a block: 8 points at least, the user font of 12, centred in its frame.
    EXPECT_EQ(sheet->minimumPointSize(), 8.0f);
    EXPECT_EQ(sheet->font().size(), 12.0);
    EXPECT_EQ(sheet->horizontalPlacementMatrix()->checkedId(), 1);
    EXPECT_EQ(sheet->verticalPlacementMatrix()->checkedId(), 1);
    EXPECT_TRUE(sheet->leftAlignButton()->isChecked());
    // A click on the canvas meanwhile only beeps.
    const int beeps = m_presenter.beepCount();
    // A drag while the sheet is modal is refused with exactly one beep, and nothing is added to
    // the design.
    drag({20, 20}, {150, 80});
    EXPECT_EQ(m_presenter.beepCount(), beeps + 1);
    EXPECT_TRUE(m_sheet->graphics()->isEmpty());

    sheet->minimumPointSizeStepper()->setValue(10);
    sheet->verticalPlacementMatrix()->button(0)->click();
    // okay() confirms the sheet without the button, and the palette re-enables its tools.
    sheet->okay();
    EXPECT_TRUE(palette().toolButton(DesignToolPaletteController::RectangleTool)->isEnabled());
    // This drag now draws the block with the confirmed settings.
    drag({20, 20}, {150, 80});
    ASSERT_EQ(m_sheet->graphics()->size(), 1);
    // The design held nothing before, so the only graphic is the new block.
    const auto block = std::dynamic_pointer_cast<AddressGraphic>(m_sheet->graphics()->front());
    ASSERT_TRUE(block);
    EXPECT_EQ(block->minimumPointSize(), 10.0f);
    EXPECT_EQ(block->verticalAddressBlockPlacement(), 0);
    EXPECT_EQ(block->horizontalAddressBlockPlacement(), 1);
    // Drawing the block hands the palette back to the arrow tool.
    EXPECT_EQ(palette().selectedToolRow(), DesignToolPaletteController::ArrowTool);
    // The design has its block now: the tool is off.
    EXPECT_FALSE(palette().toolButton(DesignToolPaletteController::AddressTool)->isEnabled());
}

TEST_F(ToolFontSheetsTest, Cancel_EitherSheetReturnsToTheArrowAndBringsThePageWindowForward)
{
    // Two field names are given so that the field tool is enabled and its sheet has something to
    // offer.
    open({}, {"A", "B"});
    const ArchivedFont addressFontBefore = palette().addressFont();
    for (const int tool :
         {DesignToolPaletteController::AddressTool, DesignToolPaletteController::FieldTool}) {
        SCOPED_TRACE(tool);
        QTest::mouseClick(palette().toolButton(tool), Qt::LeftButton);
        // The cast gives both branches of the conditional the common base type.
        ToolFontSheetController* sheet = tool == DesignToolPaletteController::AddressTool
                                             ? static_cast<ToolFontSheetController*>(addressSheet())
                                             : fieldSheet();
        ASSERT_TRUE(sheet && sheet->window()->isVisible());
        EXPECT_EQ(palette().selectedToolRow(), tool);
        // Opening the font panel first checks that Cancel closes it as well as the sheet.
        sheet->selectFont();
        sheet->cancelButton()->click();
        EXPECT_FALSE(sheet->window()->isVisible());
        EXPECT_FALSE(m_presenter.fontPanelShown());
        EXPECT_EQ(palette().selectedToolRow(), DesignToolPaletteController::ArrowTool);
        // The page window's design sheet is in front again.
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_sheet->window(), 1000));
        EXPECT_TRUE(canvas().clickable());
        EXPECT_TRUE(palette().toolButton(tool)->isEnabled());
    }
    // Cancel discarded whatever the address sheet held, so the palette's address font is
    // unchanged.
    EXPECT_EQ(palette().addressFont(), addressFontBefore);
    EXPECT_TRUE(m_sheet->graphics()->isEmpty());
}

TEST_F(ToolFontSheetsTest, FieldTool_OffersTheFieldAfterTheLastConfirmed_WrappingToTheFirst)
{
    open({}, {"A", "B", "C"});
    // C is the last field of three, so the next one offered wraps round to A, then B, then C.
    palette().setCurrentFieldName(QStringLiteral("C"));
    for (const QString& expected :
         {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}) {
        SCOPED_TRACE(expected.toStdString());
        QTest::mouseClick(palette().toolButton(DesignToolPaletteController::FieldTool),
                          Qt::LeftButton);
        FieldToolFontController* sheet = fieldSheet();
        ASSERT_TRUE(sheet && sheet->window()->isVisible());
        EXPECT_EQ(sheet->fieldName(), expected);
        EXPECT_EQ(sheet->fieldNamesPopup()->titleOfSelectedItem(), expected);
        // Confirming makes this the field name the palette remembers, so the next opening offers
        // the one after it.
        sheet->okayButton()->click();
        drag({20, 20}, {150, 40});
        // The test reads the field just drawn from front() of the graphic list.
        const auto drawn = std::dynamic_pointer_cast<FieldGraphic>(m_sheet->graphics()->front());
        ASSERT_TRUE(drawn);
        EXPECT_EQ(drawn->fieldName(), expected);
        canvas().clearSelection();
    }
    // Each of the three passes drew one field.
    EXPECT_EQ(m_sheet->graphics()->size(), 3);
}

TEST_F(ToolFontSheetsTest, FieldSheet_OKGivesTheNextFieldItsFontAlignmentAndWholeMinimum)
{
    open({}, {"Name", "City"});
    // fieldSettingsHit opens the field sheet without choosing the field tool.
    palette().fieldSettingsHit();
    FieldToolFontController* sheet = fieldSheet();
    ASSERT_TRUE(sheet);
    // SetUp set the palette's field minimum to 8, and the sheet starts from it.
    EXPECT_EQ(sheet->minimumPointSizeStepper()->value(), 8.0);
    sheet->fieldNamesPopup()->itemAtIndex(1)->trigger();
    EXPECT_EQ(sheet->fieldName(), "City");
    sheet->selectFieldFont();
    m_presenter.pickFont(QFont(QStringLiteral("Courier"), 18));
    // The field sheet leaves the minimum as it is when the font changes.
    sheet->minimumPointSizeStepper()->setValue(20.5);
    EXPECT_EQ(sheet->minimumPointSize(), 20.5f);
    sheet->centerAlignButton()->click();
    sheet->okay();

    EXPECT_EQ(palette().currentFieldName(), "City");
    EXPECT_EQ(palette().currentFieldFont(), ArchivedFont(QStringLiteral("Courier"), 18));
    EXPECT_EQ(palette().currentFieldAlignment(), 1);
    // OK lowers a minimum above the font's size.
    EXPECT_EQ(palette().fieldMinimumPointSize(), 18.0f);
    drag({20, 20}, {150, 80});
    const auto drawn = std::dynamic_pointer_cast<FieldGraphic>(m_sheet->graphics()->front());
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->fieldName(), "City");
    EXPECT_EQ(drawn->fieldAlignment(), 1);
    EXPECT_EQ(drawn->minimumPointSize(), 18.0f);
    // The new field is made exactly as high as its minimum size, whatever the drag's height.
    EXPECT_EQ(drawn->bounds().height(), drawn->minSize().height());
}

TEST_F(ToolFontSheetsTest, FieldFontButton_RestylesTheSelectedFieldOneLineHigh)
{
    auto field = fieldGraphicAt({20, 40, 120, 16}, QStringLiteral("Name"));
    field->setFieldAlignment(2);
    // 0.5 is below 1 and opens as 8, as for the address block.
    field->setMinimumPointSize(0.5f);
    open({field}, {"Name", "City"});
    const std::shared_ptr<Graphic> shown = m_sheet->graphics()->front();
    canvas().selectGraphic(shown);
    // The palette updates the change-font button from the selection only after pending events run.
    QCoreApplication::processEvents();
    ASSERT_TRUE(palette().changeFieldFontButton()->isEnabled());
    QTest::mouseClick(palette().changeFieldFontButton(), Qt::LeftButton);
    FieldToolFontController* sheet = fieldSheet();
    ASSERT_TRUE(sheet && sheet->window()->isVisible());
    // The sheet starts from the field, not from the next one.
    EXPECT_EQ(sheet->fieldNamesPopup()->titleOfSelectedItem(), "Name");
    EXPECT_TRUE(sheet->rightAlignButton()->isChecked());
    EXPECT_EQ(sheet->minimumPointSize(), 8.0f);
    // Restyling a selected field leaves the arrow tool chosen, unlike choosing the field tool.
    EXPECT_EQ(palette().selectedToolRow(), DesignToolPaletteController::ArrowTool);

    // Item 1 is City, the second of the names given to open().
    sheet->fieldNamesPopup()->itemAtIndex(1)->trigger();
    sheet->selectFieldFont();
    m_presenter.pickFont(QFont(QStringLiteral("Helvetica"), 24));
    sheet->minimumPointSizeStepper()->setValue(11);
    sheet->leftAlignButton()->click();
    sheet->okay();

    const auto restyled = std::dynamic_pointer_cast<FieldGraphic>(shown);
    EXPECT_EQ(restyled->fieldName(), "City");
    EXPECT_EQ(restyled->document().toPlainText(), "City");
    EXPECT_EQ(restyled->font(), ArchivedFont(QStringLiteral("Helvetica"), 24));
    EXPECT_EQ(restyled->fieldAlignment(), 0);
    EXPECT_EQ(restyled->minimumPointSize(), 11.0f);
    // Origin and width kept, one line of 24 points high ("Tg" 26 + 2).
    EXPECT_EQ(restyled->bounds(), QRectF(20, 40, 120, 28));
    EXPECT_EQ(palette().currentFieldName(), "City");
    EXPECT_EQ(palette().currentFieldAlignment(), 0);
}

TEST_F(ToolFontSheetsTest, FieldSheetWithoutFieldNames_ShowsAnEmptyPopUpAndKeepsOKOff)
{
    // open() gets no field names, so the popup has nothing to offer.
    open({fieldGraphicAt({20, 40, 120, 16}, QStringLiteral("Name"))});
    canvas().selectGraphic(m_sheet->graphics()->front());
    palette().changeFieldFont();
    FieldToolFontController* sheet = fieldSheet();
    ASSERT_TRUE(sheet && sheet->window()->isVisible());
    EXPECT_EQ(sheet->fieldNamesPopup()->numberOfItems(), 0);
    // With no name to choose, OK stays disabled.
    EXPECT_FALSE(sheet->okayButton()->isEnabled());
    // Calling okay() directly is also ignored, and the sheet stays open.
    sheet->okay();
    EXPECT_TRUE(sheet->window()->isVisible());
    sheet->cancel();
    EXPECT_FALSE(sheet->window()->isVisible());
    // Cancel leaves the existing field's name as it was.
    const auto field = std::dynamic_pointer_cast<FieldGraphic>(m_sheet->graphics()->front());
    EXPECT_EQ(field->fieldName(), "Name");
    EXPECT_TRUE(canvas().clickable());
}

TEST_F(ToolFontSheetsTest, FontSheets_OpenOnlyOverAClickableCanvas)
{
    open({}, {"A"});
    // The canvas is made unclickable, as it is while another sheet is up.
    canvas().setClickable(false);
    const int beeps = m_presenter.beepCount();
    palette().addressSettingsHit();
    palette().fieldSettingsHit();
    // Each of the two requests is refused with one beep, and neither sheet is created.
    EXPECT_EQ(m_presenter.beepCount(), beeps + 2);
    EXPECT_FALSE(VKSheetController::topmostController<AddressToolFontController>());
    EXPECT_FALSE(VKSheetController::topmostController<FieldToolFontController>());
    // Clickability is restored so that the canvas is back in its normal state for TearDown.
    canvas().setClickable(true);
}
