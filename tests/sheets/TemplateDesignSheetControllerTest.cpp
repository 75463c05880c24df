// The Edit Design sheet and its tool palette.
#include "TemplateDesignSheetController.h"

#include "ColorWell.h"
#include "DesignToolPaletteController.h"
#include "LineGraphic.h"
#include "MutableDesignView.h"
#include "PageLayoutTesting.h"
#include "RectangleGraphic.h"
#include "RulerScrollView.h"
#include "ScriptedPresenter.h"
#include "TemplateSettingsData.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QSlider>
#include <QTest>

namespace {

// Fixture for the Edit Design sheet: each test opens it over a 600 by 500 page widget, with
// settings for a 288 by 144 point label (4 by 2 inches at 72 points an inch) that names a
// datafile.
class TemplateDesignSheetControllerTest : public GraphicTest {
protected:
    void SetUp() override
    {
        GraphicTest::SetUp();
        // The sheet and palette beep through the shared presenter, and tests count those beeps, so
        // the scripted presenter is installed before any sheet opens and removed again in
        // TearDown.
        Presenter::setShared(&m_presenter);
        m_page.resize(600, 500);
        m_page.show();
        m_settings->setWidth(288);
        m_settings->setHeight(144);
        m_settings->setAssociatedDatafileURL(QUrl::fromLocalFile(QStringLiteral("/d/People.nv3")));
    }
    void TearDown() override
    {
        // A test may end with the sheet still up. The canvas is made clickable first because okay
        // or cancel on an unclickable canvas only beeps, which would leave the sheet open into the
        // next test.
        if (m_sheet && m_sheet->window()->isVisible()) {
            m_sheet->designView()->setClickable(true);
            m_sheet->cancel();
        }
        Presenter::setShared(nullptr);
        GraphicTest::TearDown();
    }

    // Opens the sheet on the fixture's settings and the given design. Its completion handler
    // stores the return code: 1 after OK, 0 after cancel, and the starting -1 while the sheet has
    // not ended.
    TemplateDesignSheetController* open(const GraphicList& design)
    {
        m_sheet = VKSheetController::controller<TemplateDesignSheetController>();
        m_sheet->beginSheetWithSettings(m_settings, design, nullptr, &m_page,
                                        [this](QWidget*, int code) { m_returnCode = code; });
        return m_sheet;
    }
    static std::shared_ptr<RectangleGraphic> rectangleAt(const QRectF& bounds)
    {
        auto graphic = std::make_shared<RectangleGraphic>();
        graphic->setBounds(bounds);
        return graphic;
    }
    // The palette is one shared instance, so its tool, visibility and inspected view carry over
    // from one open to the next, and from test to test.
    DesignToolPaletteController& palette()
    {
        return DesignToolPaletteController::sharedDesignToolPaletteController();
    }
    MutableDesignView& canvas() { return *m_sheet->designView(); }
    // The palette's controls as they show once the event loop turns.
    void settle() { QCoreApplication::processEvents(); }

    ScriptedPresenter m_presenter;
    QWidget m_page;
    std::shared_ptr<TemplateSettingsData> m_settings = TemplateSettingsData::settings();
    TemplateDesignSheetController* m_sheet = nullptr;
    // -1 until a sheet's completion handler runs.
    int m_returnCode = -1;
};

} // namespace

// 306 - 288 = 18 and 162 - 144 = 18, so the design area and the scroll view's viewport are each 18
// points larger than the label in both directions, while the canvas itself keeps the label's size.
TEST_F(TemplateDesignSheetControllerTest, FourByTwoInchLabel_GivesAScrollViewOf306By162AroundIt)
{
    open({});
    EXPECT_EQ(m_sheet->designSize(), QSizeF(306, 162));
    EXPECT_EQ(m_sheet->designScrollView()->viewport()->size(), QSize(306, 162));
    // The canvas is the label, edged in grey; what lies around it is no place to draw.
    EXPECT_EQ(canvas().size(), QSize(288, 144));
    // Pixels are read at devicePixelRatio times the point, so the check also holds on high-density
    // screens. Two corners and the bottom middle are edge grey, and the centre (144, 72) is white.
    const QImage drawn = canvas().grab().toImage();
    const QColor edge = MutableDesignView::labelEdgeColor();
    for (const QPoint corner : {QPoint(0, 0), QPoint(287, 143), QPoint(144, 143)})
        EXPECT_EQ(drawn.pixelColor(corner * drawn.devicePixelRatio()), edge) << corner.x();
    EXPECT_EQ(drawn.pixelColor(QPoint(144, 72) * drawn.devicePixelRatio()), QColor(Qt::white));
    EXPECT_TRUE(palette().window()->isVisible());
    EXPECT_EQ(palette().inspectingDesignView(), &canvas());
}

// Worked numbers against the 288 by 144 label: a rectangle off the label goes to (2, 2) at its own
// size, and zero width becomes 1. An address block {250, 100, 100, 100} is cut to end at 286 by
// 142, which is 2 points inside. One over the whole label ends at y = 50, giving height 48, and
// width 284 = 288 - 2 * 2.
TEST_F(TemplateDesignSheetControllerTest, StrayGraphics_ComeBackOntoTheCanvas)
{
    const struct {
        const char* name;
        std::shared_ptr<Graphic> graphic;
        QRectF expected;
    } cases[] = {
        {"outside", rectangleAt({400, 300, 30, 20}), {2, 2, 30, 20}},
        {"right of the label, within its margin", rectangleAt({292, 20, 30, 20}), {2, 2, 30, 20}},
        {"across the edge stays", rectangleAt({270, 130, 40, 30}), {270, 130, 40, 30}},
        {"zero width outside", rectangleAt({500, 10, 0, 20}), {2, 2, 1, 20}},
        {"address across the edge, cut back",
         addressGraphicAt({250, 100, 100, 100}),
         {250, 100, 36, 42}},
        {"address over the whole label", addressGraphicAt({-50, -50, 400, 100}), {2, 2, 284, 48}},
        {"address wholly outside", addressGraphicAt({400, 300, 400, 50}), {2, 2, 284, 50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QRectF before = c.graphic->bounds();
        // The sheet works on its own copies, so the template's graphic stays where it was and has
        // no design view. Opening does not register an undo step.
        open({c.graphic});
        ASSERT_EQ(m_sheet->graphics()->size(), 1);
        EXPECT_TRUE(sameRect(m_sheet->graphics()->front()->bounds(), c.expected));
        // The template's own graphic is neither moved nor pointed at the canvas.
        EXPECT_EQ(c.graphic->bounds(), before);
        EXPECT_EQ(c.graphic->designView(), nullptr);
        EXPECT_FALSE(m_sheet->undoManager()->canUndo());
        // Each case cancels, so the next open starts with a new design.
        m_sheet->cancel();
    }
}

// 100 by 40 at (10, 10) ends at (92, 50), which is 2 points up and left of plain centring in the
// label, (288 - 100) / 2 = 94 and (144 - 40) / 2 = 52.
TEST_F(TemplateDesignSheetControllerTest, CenterOnLabelAndDrawing_WorkOnTheLabelsRectangle)
{
    open({rectangleAt({10, 10, 100, 40})});
    canvas().selectAll();
    ASSERT_TRUE(canvas().performAction(QStringLiteral("centerOnLabel:")));
    EXPECT_TRUE(sameRect(m_sheet->graphics()->front()->bounds(), {92, 50, 100, 40}));

    // A rectangle drawn out to the canvas's far corner ends at the label's corner.
    palette().selectTool(DesignToolPaletteController::RectangleTool);
    // The drag runs from (2, 2) to (287, 143), the last pixel of the 288 by 144 canvas. The new
    // rectangle is read from the front of the list.
    QTest::mousePress(&canvas(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QTest::mouseMove(&canvas(), QPoint(287, 143));
    QTest::mouseRelease(&canvas(), Qt::LeftButton, Qt::NoModifier, QPoint(287, 143));
    ASSERT_EQ(m_sheet->graphics()->size(), 2);
    const QRectF drawn = m_sheet->graphics()->front()->bounds();
    EXPECT_LE(drawn.right(), 288);
    EXPECT_LE(drawn.bottom(), 144);
}

// OK returns 1, hides the palette and detaches it from the canvas. The datafile URL is kept only
// when the design holds a field or an address block.
TEST_F(TemplateDesignSheetControllerTest, OK_ClearsTheDatafileOnlyForADesignWithoutRecordGraphics)
{
    const struct {
        const char* name;
        GraphicList design;
        bool keepsDatafile;
    } cases[] = {
        {"shapes only", {rectangleAt({10, 10, 20, 20}), std::make_shared<LineGraphic>()}, false},
        {"one field", {rectangleAt({10, 10, 20, 20}), fieldGraphicAt({10, 40, 80, 16}, "City")},
         true},
        {"an address block", {addressGraphicAt({10, 10, 200, 60})}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset on every case, since an earlier OK may have cleared it.
        m_settings->setAssociatedDatafileURL(QUrl::fromLocalFile(QStringLiteral("/d/People.nv3")));
        open(c.design);
        m_sheet->okay();
        EXPECT_EQ(m_returnCode, 1);
        EXPECT_EQ(!m_settings->associatedDatafileURL().isEmpty(), c.keepsDatafile);
        EXPECT_FALSE(palette().window()->isVisible());
        EXPECT_EQ(palette().inspectingDesignView(), nullptr);
        // The design handed back no longer points at the canvas.
        for (const auto& graphic : *m_sheet->graphics())
            EXPECT_EQ(graphic->designView(), nullptr);
    }
}

// The copy is moved, a rectangle is inserted and the copy is removed. Cancel then returns 0, and
// the template's own shape keeps its first bounds.
TEST_F(TemplateDesignSheetControllerTest, Cancel_AfterManyEditsLeavesTheDesign_AndClosesThePalette)
{
    const auto shape = rectangleAt({10, 10, 40, 30});
    open({shape});
    const std::shared_ptr<Graphic> copy = m_sheet->graphics()->front();
    canvas().selectGraphic(copy);
    copy->moveBy(50, 20);
    canvas().insertGraphic(rectangleAt({100, 100, 10, 10}), 0);
    canvas().removeGraphic(copy);
    m_sheet->cancel();
    EXPECT_EQ(m_returnCode, 0);
    EXPECT_EQ(shape->bounds(), QRectF(10, 10, 40, 30));
    EXPECT_FALSE(palette().window()->isVisible());
    EXPECT_FALSE(m_sheet->window()->isVisible());
}

// While the canvas is not clickable, both OK and cancel beep exactly once, leave the sheet showing
// and run no completion handler.
TEST_F(TemplateDesignSheetControllerTest, OKOrCancelWhileTheCanvasIsNotClickable_Beeps)
{
    open({});
    canvas().setClickable(false);
    for (const bool ok : {true, false}) {
        const int beeps = m_presenter.beepCount();
        if (ok)
            m_sheet->okay();
        else
            m_sheet->cancel();
        EXPECT_EQ(m_presenter.beepCount(), beeps + 1);
        EXPECT_TRUE(m_sheet->window()->isVisible());
        EXPECT_EQ(m_returnCode, -1);
    }
}

// The rectangle tool shows a cross cursor and the arrow tool an arrow. After OK there is no
// canvas, so choosing a tool beeps.
TEST_F(TemplateDesignSheetControllerTest, Tools_TheCursorFollowsTheToolAndAToolWithoutACanvasBeeps)
{
    open({});
    palette().toolButton(DesignToolPaletteController::RectangleTool)->click();
    EXPECT_EQ(canvas().cursor().shape(), Qt::CrossCursor);
    palette().selectArrowTool();
    EXPECT_EQ(canvas().cursor().shape(), Qt::ArrowCursor);
    // Without field names the field tool is off.
    EXPECT_FALSE(palette().toolButton(DesignToolPaletteController::FieldTool)->isEnabled());
    m_sheet->okay();

    const int beeps = m_presenter.beepCount();
    palette().selectTool(DesignToolPaletteController::CircleTool);
    EXPECT_EQ(m_presenter.beepCount(), beeps + 1);
    // The palette is shared, so it is left on the arrow tool for later tests.
    palette().selectArrowTool();
}

// The address tool is off while the design holds an address block. It comes back on once the
// selected block is removed.
TEST_F(TemplateDesignSheetControllerTest, Palette_AddressToolIsOffWhileTheDesignHasABlock)
{
    open({addressGraphicAt({10, 10, 200, 60})});
    QAbstractButton* addressTool = palette().toolButton(DesignToolPaletteController::AddressTool);
    EXPECT_FALSE(addressTool->isEnabled());
    // Deleted, as the selected block is.
    const std::shared_ptr<Graphic> block = canvas().addressGraphic();
    canvas().selectGraphic(block);
    canvas().removeGraphic(block);
    EXPECT_TRUE(addressTool->isEnabled());

    // With field names the field tool comes on; a new field takes the first name.
    m_sheet->setFieldNames(QStringList{"Name", "City"});
    // After the palette's current name is emptied, setting the main window leaves it holding the
    // sheet's first field name, with an 8 point minimum and a 12 point font.
    palette().setCurrentFieldName(QString());
    palette().setMainWindow(m_sheet->window());
    EXPECT_TRUE(palette().toolButton(DesignToolPaletteController::FieldTool)->isEnabled());
    EXPECT_EQ(palette().currentFieldName(), "Name");
    EXPECT_EQ(palette().fieldMinimumPointSize(), 8.0f);
    EXPECT_EQ(palette().currentFieldFont().size(), 12.0);
}

// Selecting only the rectangle turns on the corner, fill and line controls. The radius maximum of
// 20 is half the shorter side of the 60 by 40 rectangle.
TEST_F(TemplateDesignSheetControllerTest, Palette_ShowsTheSelectionsFillLineAndCorners)
{
    auto rounded = rectangleAt({10, 10, 60, 40});
    auto line = std::make_shared<LineGraphic>();
    line->setBounds({100, 10, 50, 50});
    open({rounded, line});
    const std::shared_ptr<Graphic> rectangle = m_sheet->graphics()->at(0);
    const std::shared_ptr<Graphic> diagonal = m_sheet->graphics()->at(1);

    canvas().selectGraphic(rectangle);
    EXPECT_TRUE(palette().radiusSlider()->isEnabled());
    EXPECT_EQ(palette().radiusSliderMaximum(), 20.0f);
    EXPECT_TRUE(palette().fillCheck()->isEnabled());
    EXPECT_TRUE(palette().fillColorWell()->isEnabled());
    EXPECT_EQ(palette().lineCheck()->checkState(), Qt::Checked);
    EXPECT_TRUE(palette().lineWidthSlider()->isEnabled());

    canvas().clearSelection();
    // A line alone turns the corner radius and fill controls off.
    canvas().selectGraphic(diagonal);
    EXPECT_FALSE(palette().radiusSlider()->isEnabled());
    EXPECT_FALSE(palette().fillCheck()->isEnabled());

    // selectGraphic adds to the selection. With the line and the rectangle both selected, the fill
    // and line checks show a mixed state and every control is off.
    canvas().selectGraphic(rectangle);
    EXPECT_EQ(palette().fillCheck()->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(palette().lineCheck()->checkState(), Qt::PartiallyChecked);
    for (QWidget* control : std::initializer_list<QWidget*>{
             palette().fillCheck(), palette().lineCheck(), palette().fillColorWell(),
             palette().lineColorWell(), palette().lineWidthSlider(), palette().radiusSlider()})
        EXPECT_FALSE(control->isEnabled());

    // The palette shows the empty selection only after the event loop turns.
    canvas().clearSelection();
    settle();
    EXPECT_EQ(palette().fillCheck()->checkState(), Qt::Unchecked);
    EXPECT_FALSE(palette().fillCheck()->isEnabled());
}

// Fill and stroke start unset, so turning them on from the palette picks the default white fill
// and black line.
TEST_F(TemplateDesignSheetControllerTest, PaletteActions_ChangeTheSelectionAsOneNamedStep)
{
    auto shape = rectangleAt({10, 10, 60, 40});
    shape->setFillColor(std::nullopt);
    shape->setStrokeColor(std::nullopt);
    open({shape});
    const auto rectangle =
        std::static_pointer_cast<RectangleGraphic>(m_sheet->graphics()->front());
    UndoManager& undo = *m_sheet->undoManager();
    canvas().selectGraphic(rectangle);
    settle();

    // An empty selection changes nothing and names nothing.
    canvas().clearSelection();
    settle();
    palette().fillCheck()->setCheckState(Qt::Checked);
    palette().toggleFillCheck();
    EXPECT_FALSE(rectangle->drawsFill());
    canvas().selectGraphic(rectangle);
    settle();

    // Each palette action changes the selected rectangle and registers one undo step under its own
    // name. Slider values are tenths: a line width of 35 gives 3.5, and a radius of 50 gives 5.0.
    const struct {
        const char* name;
        std::function<void()> act;
        const char* undoName;
        std::function<bool()> done;
    } cases[] = {
        {"fill on without a colour: white",
         [&] {
             palette().fillCheck()->setCheckState(Qt::Checked);
             palette().toggleFillCheck();
         },
         "Set Fill Color",
         [&] {
             return rectangle->drawsFill() &&
                    rectangle->fillColor() == ArchivedColor::calibratedWhite(1);
         }},
        {"line on without a colour: black",
         [&] {
             palette().lineCheck()->setCheckState(Qt::Checked);
             palette().toggleLineCheck();
         },
         "Set Line Color",
         [&] {
             return rectangle->drawsStroke() &&
                    rectangle->strokeColor() == ArchivedColor::calibratedWhite(0);
         }},
        {"fill well",
         [&] {
             palette().fillColorWell()->setColor(Qt::red);
             palette().fillColorWellHit();
         },
         "Set Fill Color",
         [&] { return rectangle->fillColor() == ArchivedColor::calibratedRgb(1, 0, 0); }},
        {"line well",
         [&] {
             palette().lineColorWell()->setColor(Qt::blue);
             palette().lineColorWellHit();
         },
         "Set Line Color",
         [&] { return rectangle->strokeColor() == ArchivedColor::calibratedRgb(0, 0, 1); }},
        {"line width", [&] { palette().lineWidthSlider()->setValue(35); }, "Set Line Width",
         [&] { return rectangle->strokeLineWidth() == 3.5f; }},
        {"corner radius", [&] { palette().radiusSlider()->setValue(50); },
         "Set Rectangle Corner Radius", [&] { return rectangle->radius() == 5.0f; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Settling before each action lets the palette show the selection as the previous case
        // left it.
        settle();
        c.act();
        EXPECT_TRUE(c.done());
        EXPECT_EQ(undo.undoActionName(), c.undoName);
    }
}
