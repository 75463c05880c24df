/*
 * Checks that PagePrintView, given a PageViewController laid out over a sheet of six labels (two
 * across, three down), splits the records into printed pages, fills each cell with text resolved
 * for paper rather than screen, and draws a page onto a device. A recording paint engine stands in
 * for a printer and counts clips, white fills and runs of text. Each test sets up the fake record
 * source and the starting label, then calls printView, which resets the controller and builds the
 * view from it. cells() is read only after rectForPage or drawPage has chosen a page. Paper-fit
 * text sizing and TestPrintView's outline sheet are tested at the end.
 */
#include "PageLayoutTesting.h"

#include "PagePrintView.h"
#include "RectangleGraphic.h"
#include "TestPrintView.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QTextBlock>

namespace {

const QUrl peopleURL = QUrl::fromLocalFile(QStringLiteral("/data/People.nv3"));

// What a page asks of the paper, as a printer's engine gets it: the clips set, the shapes
// filled in opaque white and the runs of text.
class RecordingEngine : public QPaintEngine {
public:
    // Claiming every feature makes QPainter hand each call straight to this engine instead of
    // emulating it through other calls that would skew the counts.
    RecordingEngine() : QPaintEngine(AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }
    // QPainter reports state lazily, just before the next draw, so the brush saved here is the one
    // the following fill uses.
    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & DirtyBrush)
            m_brush = state.brush();
        // Only a clip being set counts; a change back to Qt::NoClip does not. If a path clip and a
        // region clip arrive in the same update, they count once.
        if ((state.state() & (DirtyClipPath | DirtyClipRegion)) &&
            state.clipOperation() != Qt::NoClip)
            ++clips;
    }
    // Every shape primitive goes through countFill, so a white ground counts whether it is drawn
    // as rectangles, a path or a polygon.
    void drawRects(const QRectF*, int) override { countFill(); }
    void drawPath(const QPainterPath&) override { countFill(); }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override { countFill(); }
    // Pixmaps are ignored, so an image drawn as a cell ground never counts as a white fill.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    // Counts calls rather than lines, so one line of text may add more than one.
    void drawTextItem(const QPointF&, const QTextItem&) override { ++texts; }

    int clips = 0;
    int whiteFills = 0;
    int texts = 0;

private:
    void countFill()
    {
        // The comparison includes alpha, so only an opaque white brush counts; a translucent white
        // or a grey does not.
        if (m_brush.style() != Qt::NoBrush && m_brush.color() == QColor(Qt::white))
            ++whiteFills;
    }
    QBrush m_brush;
};

// US Letter at 72 dots per inch, drawn by the engine above.
class RecordingPaper : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return &engine; }
    // Mutable because paintEngine() is const but QPainter changes the engine's counters.
    mutable RecordingEngine engine;

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
        case PdmWidthMM:
            return 612;
        case PdmHeight:
        case PdmHeightMM:
            return 792;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 72;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // A device pixel ratio of 1, multiplied by QPaintDevice's fixed scale constant as this
            // metric requires.
            return int(devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
        }
    }
};

class PagePrintViewTest : public GraphicTest {
protected:
    // The controller draws to the fake display. It reads records through the host's datafile,
    // which WithoutTheDatafile_AddressPrintsNothing clears again after this step.
    void SetUp() override
    {
        GraphicTest::SetUp();
        engine.setPageView(&display);
        host.datafile = records;
    }

    // A fresh settings object on each call, so a test can change its spacing without affecting
    // later cases.
    std::shared_ptr<TemplateSettingsData> sheet()
    {
        auto settings = labelSheet(3, 2);
        settings->setAssociatedDatafileURL(peopleURL);
        return settings;
    }

    // The engine laid out, then handed to a print view as the document hands it.
    std::unique_ptr<PagePrintView> printView(const GraphicList& design)
    {
        // The view takes the first label offset before the controller, after the reset has worked
        // that offset out from the starting label.
        const auto settings = sheet();
        engine.resetWithSettings(settings, design, false);
        auto view = std::make_unique<PagePrintView>(QRectF(0, 0, 612, 792));
        view->setFirstLabelOffset(quint64(engine.firstLabelOffset()));
        view->setPageViewController(engine, settings, design);
        return view;
    }

    // Precondition: the graphic at that index is a TextGraphic; the static_cast does not check it.
    static QString textOf(const PageCell& cell, qsizetype graphic = 0)
    {
        return plainText(static_cast<const TextGraphic&>(*cell.graphics->at(graphic)));
    }

    // Declared before engine so that the address passed to the controller's constructor refers to
    // an object that already exists, since members are built in declaration order.
    FakePageLayoutHost host;
    FakePageDisplay display;
    std::shared_ptr<FakeRecordSource> records = std::make_shared<FakeRecordSource>();
    PageViewController engine{&host};
};

} // namespace

// Starting at row 2, column 1 of a three-by-two sheet gives offset 2 × 2 + 1 = 5, the last cell.
// So page 1 holds R0, page 2 holds R1 to R6 and page 3 holds R7 to R9: 1 + 6 + 3 = 10 records,
// three pages.
TEST_F(PagePrintViewTest, OffsetFiveTenRecords_PagesTwoAndThreeStartAtEntriesOneAndSeven)
{
    records->count = 10;
    records->addressBlock = [](qint64 index) { return QStringLiteral("R%1").arg(index); };
    engine.setStartingLabelRow(2, 1);
    auto view = printView({addressGraphicAt({10, 10, 200, 60})});
    ASSERT_EQ(engine.firstLabelOffset(), 5);
    ASSERT_EQ(view->pageCount(), 3);
    // A range inside 1 to 3 comes back as asked; a reversed range gives nullopt.
    EXPECT_EQ(view->pagesToPrint(PrintableView::PageRange{2, 3}), (PrintableView::PageRange{2, 3}));
    EXPECT_EQ(view->pagesToPrint(PrintableView::PageRange{3, 2}), std::nullopt);

    // Page 1: the starting label alone.
    view->rectForPage(1);
    ASSERT_EQ(view->cells().size(), 1u);
    EXPECT_EQ(textOf(view->cells()[0]), "R0");
    EXPECT_EQ(view->cells()[0].frame, engine.cellRect(2, 1));

    view->rectForPage(2);
    EXPECT_EQ(view->firstRecordOnPage(), 1);
    ASSERT_EQ(view->cells().size(), 6u);
    EXPECT_EQ(textOf(view->cells()[0]), "R1");
    EXPECT_EQ(textOf(view->cells()[5]), "R6");

    // The last page stops after the last record: the other cells stay bare paper.
    view->rectForPage(3);
    EXPECT_EQ(view->firstRecordOnPage(), 7);
    ASSERT_EQ(view->cells().size(), 3u);
    EXPECT_EQ(textOf(view->cells()[2]), "R9");
    // R9 is the third cell on page 3, index 2. Counting across rows, index 0 is (0, 0), 1 is (0,
    // 1) and 2 is (1, 0).
    EXPECT_EQ(view->cells()[2].frame, engine.cellRect(1, 0));
    // Printing never marks a cell as draft.
    for (const PageCell& cell : view->cells())
        EXPECT_FALSE(cell.draft);
}

// The design holds only a plain text and a rectangle, so 40 records still give one page. Starting
// at offset 1 × 2 + 1 = 3 leaves cells 3 to 5, three cells, each carrying both graphics.
TEST_F(PagePrintViewTest, TextAndShapes_EveryCellFromTheStartingLabelOnePage)
{
    records->count = 40;
    auto text = std::make_shared<TextGraphic>();
    text->setBounds({10, 10, 100, 20});
    engine.setStartingLabelRow(1, 1);
    auto view = printView({text, std::make_shared<RectangleGraphic>()});
    ASSERT_EQ(view->pageCount(), 1);

    view->rectForPage(1);
    ASSERT_EQ(view->cells().size(), 3u);
    EXPECT_EQ(view->cells()[0].frame, engine.cellRect(1, 1));
    for (const PageCell& cell : view->cells())
        EXPECT_EQ(cell.graphics->size(), 2);
}

// In single-template mode, record 3 ("D", counting from 0) prints alone in the starting cell.
// pagesToPrint answers page 1 for any range asked, even a reversed one.
TEST_F(PagePrintViewTest, SingleItem_PageOneAloneWithTheStartingCell)
{
    records->count = 5;
    records->addressBlocks = {"A", "B", "C", "D", "E"};
    engine.setShowingSingleTemplate(true);
    engine.setCurrentRecord(3);
    engine.setStartingLabelRow(1, 1);
    auto view = printView({addressGraphicAt({10, 10, 200, 60})});

    EXPECT_EQ(view->pagesToPrint(PrintableView::PageRange{2, 5}), (PrintableView::PageRange{1, 1}));
    EXPECT_EQ(view->pagesToPrint(PrintableView::PageRange{3, 2}), (PrintableView::PageRange{1, 1}));
    view->rectForPage(1);
    ASSERT_EQ(view->cells().size(), 1u);
    EXPECT_EQ(view->cells()[0].frame, engine.cellRect(1, 1));
    EXPECT_EQ(textOf(view->cells()[0]), "D");
}

// The screen side is the controller's own cell 0 from the reset inside printView. With placement 2
// the paper bounds start 2 points further right and are 2 narrower, so the right edge matches the
// screen. With placement 0 the left edge matches and the right edge is 2 points in.
TEST_F(PagePrintViewTest, AgainstTheScreen_TwoPointsNarrowerAndFurtherRightByPlacement)
{
    records->count = 1;
    records->addressBlocks = {QStringLiteral("Ann Smith\n1 Main St")};
    for (qint64 placement : {0, 1, 2}) {
        SCOPED_TRACE(placement);
        const GraphicList design{addressGraphicAt({10, 10, 200, 60}, placement, 0)};
        auto view = printView(design);
        view->rectForPage(1);
        const QRectF screen = engine.cells().at(0).graphics->at(0)->bounds();
        const QRectF paper = view->cells().at(0).graphics->at(0)->bounds();
        EXPECT_DOUBLE_EQ(paper.width(), screen.width() - 2);
        EXPECT_DOUBLE_EQ(paper.x(), screen.x() + double(placement));
        EXPECT_DOUBLE_EQ(paper.y(), screen.y());
    }
}

// A field value of 100 "m" characters is too wide for its 100-point graphic, and "Fax" has no
// data. The screen shows "Too Large" and "No Field Data" for these; paper prints empty text in
// their place.
TEST_F(PagePrintViewTest, FieldMissingOrTooWide_PrintsNothingWhereTheScreenSaysSo)
{
    records->count = 1;
    records->addressBlocks = {QStringLiteral("Ann")};
    records->fields[QStringLiteral("Name")] = {QString(100, QLatin1Char('m'))};
    auto address = addressGraphicAt({10, 10, 200, 60});
    address->setAddressBlockAlignment(2);
    const GraphicList design{address, fieldGraphicAt({10, 80, 100, 20}, QStringLiteral("Name")),
                             fieldGraphicAt({10, 110, 100, 20}, QStringLiteral("Fax"))};
    auto view = printView(design);
    view->rectForPage(1);
    ASSERT_EQ(view->cells().size(), 1u);
    const PageCell& printed = view->cells()[0];
    EXPECT_EQ(textOf(printed, 0), "Ann");
    // The block's lines follow the graphic's alignment, as on screen.
    EXPECT_EQ(static_cast<const TextGraphic&>(*printed.graphics->at(0))
                      .document()
                      .begin()
                      .blockFormat()
                      .alignment() &
                  Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
    EXPECT_EQ(textOf(printed, 1), "");
    EXPECT_EQ(textOf(printed, 2), "");
    EXPECT_EQ(textOf(engine.cells()[0], 1), "Too Large");
    EXPECT_EQ(textOf(engine.cells()[0], 2), "No Field Data");
}

// With no datafile, the screen shows the "Address Block" placeholder while paper prints nothing in
// its place.
TEST_F(PagePrintViewTest, WithoutTheDatafile_AddressPrintsNothing)
{
    host.datafile = nullptr;
    const GraphicList design{addressGraphicAt({10, 10, 200, 60})};
    auto view = printView(design);
    view->rectForPage(1);
    ASSERT_FALSE(view->cells().empty());
    EXPECT_EQ(textOf(view->cells()[0]), "");
    EXPECT_EQ(textOf(engine.cells()[0]), "Address Block");
}

TEST_F(PagePrintViewTest, LabelPage_DrawsNoWhiteOnBarePaperAndClipsEachLabelOnce)
{
    // Fitted by the fonts' own measures, the texts lie inside their graphics.
    TextMeasurer::setShared(nullptr);
    records->count = 6;
    records->addressBlock = [](qint64 index) {
        return QStringLiteral("Person %1\n%1 Long Street\nSpringfield").arg(index);
    };
    records->fields[QStringLiteral("Phone")] = {
        QStringLiteral("555-0100"), QStringLiteral("555-0101"), QStringLiteral("555-0102"),
        QStringLiteral("555-0103"), QStringLiteral("555-0104"), QStringLiteral("555-0105")};
    auto address = addressGraphicAt({4, 2, 250, 80});
    address->setFont(ArchivedFont(QStringLiteral("Helvetica"), 9));
    auto phone = fieldGraphicAt({4, 100, 120, 14}, QStringLiteral("Phone"));
    auto view = printView({address, phone});
    ASSERT_EQ(view->pageCount(), 1);

    // Six records fill the page's six cells on bare paper. No cell paints a white ground, each
    // label is clipped once, and each cell gives at least four text runs: three address lines and
    // one phone line.
    RecordingPaper paper;
    {
        // The painter lives in an inner scope so that it ends before the counts are read and
        // before the paper it draws on is destroyed.
        QPainter painter(&paper);
        view->drawPage(painter, 0);
    }
    ASSERT_EQ(view->cells().size(), 6u);
    EXPECT_EQ(paper.engine.whiteFills, 0);
    EXPECT_EQ(paper.engine.clips, 6);
    // At least a run for each of the three lines of address and the phone number.
    EXPECT_GE(paper.engine.texts, 6 * 4);
}

TEST_F(PagePrintViewTest, WhiteGround_StillHidesWhatIsDrawnBeneath)
{
    records->count = 2;
    records->addressBlock = [](qint64 index) { return QStringLiteral("Person %1").arg(index); };
    // The list's later graphics are drawn first: this grey square lies under the address.
    auto address = addressGraphicAt({10, 10, 200, 60});
    auto square = std::make_shared<RectangleGraphic>();
    square->setBounds({0, 0, 120, 120});
    square->setFillColor(ArchivedColor::calibratedWhite(0.5));
    struct Case {
        const char* name;
        GraphicList design;
        double horizontalSpacing;
        int whiteFills;
    };
    const Case cases[] = {
        {"apart, on bare paper", {address}, 9, 0},
        {"over a square", {address, square}, 9, 2},
        // The second cell's ground covers the first cell's edge.
        {"cells overlapping", {address}, -20, 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        auto settings = sheet();
        settings->setLabelHorizontalSpacing(test.horizontalSpacing);
        engine.resetWithSettings(settings, test.design, false);
        // Built without setFirstLabelOffset, unlike printView; both records still land in the
        // first two cells.
        PagePrintView view(QRectF(0, 0, 612, 792));
        view.setPageViewController(engine, settings, test.design);
        RecordingPaper paper;
        {
            QPainter painter(&paper);
            view.drawPage(painter, 0);
        }
        ASSERT_EQ(view.cells().size(), 2u);
        EXPECT_EQ(paper.engine.whiteFills, test.whiteFills);
    }
}

// Sizes come from the fake measurer. An empty address fails the screen fit but fits on paper as
// one empty line, setting the rectangle to 16 × 14.
TEST(PaperFitTest, EmptyAddressIsOneEmptyLineAndAShrunkFieldKeepsTwelvePoints)
{
    FakeTextMeasurer measurer;
    // The measurer lives on this stack, so it is unset at the end before later tests could reach a
    // destroyed object.
    TextMeasurer::setShared(&measurer);
    QRectF rect(0, 0, 100, 20);
    ArchivedFont font(QStringLiteral("Helvetica"), 12);
    EXPECT_FALSE(PageViewController::calculateAddressRectangle(rect, QString(), font, 8, 0, 0));
    EXPECT_TRUE(PageViewController::calculateAddressRectangle(rect, QString(), font, 8, 0, 0,
                                                              PageViewController::paperFit));
    EXPECT_EQ(rect, QRectF(0, 0, 16, 14));

    // Ten characters: 60 wide at 12 points, 5 less a point smaller; paper wants 12 more.
    const QString ten = QStringLiteral("abcdefghij");
    const struct {
        double width;
        bool screenFits;
        double screenSize;
        bool paperFits;
        double paperSize;
    } cases[] = {
        {60, true, 12, true, 12}, // fits at once: no margin either way
        {58, true, 11, true, 9},  // 58 > 45 + 12
        {56, true, 11, true, 8},
        {50, true, 9, false, 8},
    };
    // Text width is 60 − 5 × (12 − size). At 58 wide the screen shrinks to 11 (55 wide). Paper
    // adds 12, so it shrinks to 9 (45 + 12 = 57). At 50 wide, even the floor of 8 gives 40 + 12 =
    // 52 on paper, so paper reports no fit and leaves the size at 8.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        for (const bool paper : {false, true}) {
            QRectF field(0, 0, c.width, 20);
            ArchivedFont size(QStringLiteral("Helvetica"), 12);
            const bool fits = PageViewController::fieldTextFits(
                field, ten, size, 8,
                paper ? PageViewController::paperFit : PageViewController::screenFit);
            EXPECT_EQ(fits, paper ? c.paperFits : c.screenFits) << paper;
            EXPECT_EQ(size.size(), paper ? c.paperSize : c.screenSize) << paper;
        }
    }
    TextMeasurer::setShared(nullptr);
}

// TestPrintView always prints page 1 alone. Its outlines step 288 + 9 across and 144 down from
// (13.5, 36), so label 5 sits one column across and two rows down.
TEST(TestPrintViewTest, OnePageWhateverTheRangeAndEveryLabelOutlinedGrey)
{
    TestPrintView view(QRectF(0, 0, 612, 792));
    view.setTempletSettings(labelSheet(3, 2));
    EXPECT_EQ(view.pagesToPrint(std::nullopt), (PrintableView::PageRange{1, 1}));
    EXPECT_EQ(view.pagesToPrint(PrintableView::PageRange{2, 4}), (PrintableView::PageRange{1, 1}));
    const QList<QRectF> outlines = view.labelOutlines();
    ASSERT_EQ(outlines.size(), 6);
    EXPECT_EQ(outlines[0], QRectF(13.5, 36, 288, 144));
    EXPECT_EQ(outlines[5], QRectF(13.5 + 288 + 9, 36 + 2 * 144, 288, 144));

    QImage page(612, 792, QImage::Format_RGB32);
    // Black first, so any pixel the view leaves untouched would fail the white checks below.
    page.fill(Qt::black);
    QPainter painter(&page);
    view.drawPage(painter, 0);
    painter.end();
    // Grey on the edges of the labels, white inside them and on the paper around them.
    const auto greyAround = [&page](int x, int y) {
        // Looks two pixels above and below the point to allow for pen width and antialiasing. Grey
        // means equal red and blue, strictly between 60 and 200.
        for (int dy = -2; dy <= 2; ++dy) {
            const QColor pixel = page.pixelColor(x, y + dy);
            if (pixel.red() == pixel.blue() && pixel.red() > 60 && pixel.red() < 200)
                return true;
        }
        return false;
    };
    // The first label's top edge at y 36, the edge between rows 0 and 1 at 36 + 144 = 180, and the
    // bottom of the second column's last label at 36 + 3 × 144 = 468.
    EXPECT_TRUE(greyAround(157, 36));
    EXPECT_TRUE(greyAround(157, 180));
    EXPECT_TRUE(greyAround(460, 468));
    // Inside label 0, then in the margin outside every label.
    EXPECT_EQ(page.pixelColor(150, 100), QColor(Qt::white));
    EXPECT_EQ(page.pixelColor(5, 5), QColor(Qt::white));
}
