// The sheets of a template's page window: the datafile it takes its records from, the
// label copies, and the page layout of labels and envelopes.
#include "AssociateDatafileSheetController.h"
#include "DocumentFixture.h"
#include "LabelCopiesSheetController.h"
#include "MarginUnits.h"
#include "PageView.h"
#include "PageViewController.h"
#include "PopUpButton.h"
#include "TemplateEnvelopePageSheetController.h"
#include "TemplateLabelPageSheetController.h"
#include "TemplateSettingsData.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QDir>
#include <QLineEdit>
#include <QMenu>

namespace {

// Fixture for the page window's sheets. Every sheet it opens is recorded, and TearDown cancels any
// still visible, so a failing check does not leave a sheet up for the next test.
class TemplateSheetsTest : public DocumentFixture {
protected:
    void TearDown() override
    {
        for (VKSheetController* sheet : m_opened)
            if (sheet->window()->isVisible())
                sheet->cancel();
        DocumentFixture::TearDown();
    }

    // The datafiles folder goes into the defaults as a file URL string ending in '/', under the
    // key DatafilesFolderURL.
    void setDatafilesFolder(const QString& path)
    {
        m_defaults.setObject(QUrl::fromLocalFile(path).toString() + '/',
                             QStringLiteral("DatafilesFolderURL"));
    }

    AssociateDatafileSheetController* openAssociateSheet()
    {
        auto* sheet = VKSheetController::controller<AssociateDatafileSheetController>();
        m_opened.append(sheet);
        sheet->beginDatafileSheetForWindow(nullptr, [this](QWidget*, int code) { m_code = code; });
        return sheet;
    }

    // controllerForTemplate picks the label or the envelope controller from isEnvelope. The
    // static_cast assumes the caller names the matching type. openPageSetup asks the sheet to run
    // Page Setup as soon as it opens.
    template <typename Sheet>
    Sheet* openPageSheet(const std::shared_ptr<TemplateSettingsData>& settings,
                         bool openPageSetup = false)
    {
        auto* sheet = static_cast<Sheet*>(
            TemplatePageSheetController::controllerForTemplate(settings->isEnvelope()));
        m_opened.append(sheet);
        sheet->beginSheetWithSettings(
            settings, {}, nullptr, [this](QWidget*, int code) { m_code = code; }, openPageSetup);
        return sheet;
    }

    // Separators are listed as "---", so a menu's layout can be compared as a list of strings.
    static QStringList titles(const QMenu* menu)
    {
        QStringList list;
        for (const QAction* item : menu->actions())
            list.append(item->isSeparator() ? QStringLiteral("---") : item->text());
        return list;
    }

    QList<VKSheetController*> m_opened;
    int m_code = -1;
};

// Default settings on letter paper, 612 by 792 points, which is 8.5 by 11 inches.
std::shared_ptr<TemplateSettingsData> letterLabels()
{
    auto settings = TemplateSettingsData::settings();
    PrintInfo letter = settings->printInfo();
    letter.setPaperSize(QSizeF(612, 792));
    settings->setPrintInfo(letter);
    return settings;
}

} // namespace

// The popup's first item, its title, is skipped with mid(1). The None item and a separator follow
// even when the folder does not exist, and item 0 starts selected. Choosing None ends the sheet
// with code 1 and no datafile.
TEST_F(TemplateSheetsTest,
       AssociateSheet_TitleNoneAndSeparatorFirstEvenWithoutAFolder_NoneEndsEmpty)
{
    setDatafilesFolder(m_dir.filePath("Missing"));
    AssociateDatafileSheetController* sheet = openAssociateSheet();
    const QStringList fixed = titles(sheet->datafilesPopup()->menu());
    ASSERT_EQ(fixed.size(), 3);
    EXPECT_EQ(fixed.mid(1), QStringList({"None", "---"}));
    EXPECT_EQ(sheet->datafilesPopup()->indexOfSelectedItem(), 0);

    sheet->datafilesPopup()->menu()->actions().at(1)->trigger();
    EXPECT_EQ(m_code, 1);
    EXPECT_EQ(sheet->selectedDatafile(), nullptr);
    EXPECT_FALSE(sheet->window()->isVisible());
}

// An empty People.nv3 file in the folder is enough to be listed. The first sheet is cancelled
// (code 0). On reopening, People appears once, after the separator at index 3, and choosing it
// gives the file's path.
TEST_F(TemplateSheetsTest, AssociateSheet_ChoosingADatafileEndsWithItsPath_ReopeningListsItOnce)
{
    QDir().mkpath(m_dir.filePath("Datafiles"));
    QFile file(m_dir.filePath("Datafiles/People.nv3"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    setDatafilesFolder(m_dir.filePath("Datafiles"));

    AssociateDatafileSheetController* sheet = openAssociateSheet();
    sheet->cancel();
    EXPECT_EQ(m_code, 0);
    sheet = openAssociateSheet();
    const QList<QAction*> items = sheet->datafilesPopup()->menu()->actions();
    EXPECT_EQ(titles(sheet->datafilesPopup()->menu()).mid(1),
              QStringList({"None", "---", "People"}));
    items.at(3)->trigger();
    EXPECT_EQ(m_code, 1);
    ASSERT_TRUE(sheet->selectedDatafile());
    EXPECT_EQ(PopUpButton::representedObject(sheet->selectedDatafile()).toString(),
              m_dir.filePath("Datafiles/People.nv3"));
}

// 0, 101 and an empty field are each refused with a beep, 3 beeps in all, and the sheet stays
// open. 100, the upper bound, is accepted.
TEST_F(TemplateSheetsTest, LabelCopies_OneToAHundred)
{
    auto* sheet = VKSheetController::controller<LabelCopiesSheetController>();
    m_opened.append(sheet);
    sheet->beginLabelCopiesSheetForWindow(nullptr, 3,
                                          [this](QWidget*, int code) { m_code = code; });
    EXPECT_EQ(sheet->labelCopiesText()->text(), "3");
    for (const char* refused : {"0", "101", ""}) {
        sheet->labelCopiesText()->setText(refused);
        sheet->okay();
        EXPECT_EQ(m_code, -1) << refused;
        EXPECT_TRUE(sheet->window()->isVisible());
    }
    EXPECT_EQ(m_presenter.beepCount(), 3);
    sheet->labelCopiesText()->setText("100");
    sheet->okay();
    EXPECT_EQ(m_code, 1);
    EXPECT_EQ(sheet->labelCopies(), 100);
}

// A 36 point top margin shows as 0.50 inches and 0.5 * 2.54 = 1.27 cm. The stored length stays 36,
// and units becomes 1.
TEST_F(TemplateSheetsTest, LabelSheet_UnitsKeepTheLengthsAndTypedSizesLoseHalfAHundredth)
{
    auto settings = letterLabels();
    settings->setLabelTopMargin(36);
    auto* sheet = openPageSheet<TemplateLabelPageSheetController>(settings);
    EXPECT_EQ(sheet->marginsTopField()->text(), "0.50");
    EXPECT_EQ(sheet->unitsMatrix()->checkedId(), MarginUnits::InchesTag);

    sheet->unitsMatrix()->button(MarginUnits::CentimetresTag)->click();
    EXPECT_EQ(sheet->marginsTopField()->text(), "1.27");
    EXPECT_EQ(sheet->settings()->labelTopMargin(), 36.0f);
    EXPECT_EQ(sheet->settings()->units(), 1);

    // Back in inches: 4 inches typed.
    sheet->unitsMatrix()->button(MarginUnits::InchesTag)->click();
    sheet->sizeWidthField()->setText("4");
    sheet->apply();
    // A typed 4 inches is stored as 287.995, which is 4 * 72 less 0.005.
    EXPECT_EQ(sheet->settings()->width(), 287.995f);
    // Shown again (as a change of units shows it), it reads 4.00, and applying that takes
    // nothing more off.
    sheet->prepare();
    EXPECT_EQ(sheet->sizeWidthField()->text(), "4.00");
    sheet->apply();
    EXPECT_EQ(sheet->settings()->width(), 287.995f);
    // The bottom and right margins follow from the paper.
    EXPECT_EQ(sheet->marginsRightField()->text(),
              QString::number(double(sheet->settings()->labelRightMargin()) / 72, 'f', 2));

    // OK leaves the template's own settings with inches and their old width: the sheet edits a
    // copy.
    sheet->okay();
    EXPECT_EQ(m_code, 1);
    // The template's own settings are not the sheet's.
    EXPECT_EQ(settings->units(), 0);
    EXPECT_NE(settings->width(), 287.995f);
}

// 188.995 / 72 = 2.6249 shows as 2.62, and 9 points is 0.125 inch, which shows as 0.13. An OK that
// touches no field leaves the stored dictionary equal to the deep copy taken here.
TEST_F(TemplateSheetsTest, LabelSheet_UntouchedFieldsKeepTheStoredLengthsThroughOkAndUnits)
{
    // 2 5/8 by 1 inch labels with 1/8 inch spacing: two decimals would round all three.
    auto settings = letterLabels();
    settings->setWidth(188.995f);
    settings->setHeight(71.995f);
    settings->setLabelHorizontalSpacing(9);
    settings->setLabelTopMargin(36.5f);
    settings->setLabelColumns(3);
    const PlistDictionary stored = settings->dictionary().deepCopy();

    auto* sheet = openPageSheet<TemplateLabelPageSheetController>(settings);
    EXPECT_EQ(sheet->sizeWidthField()->text(), "2.62");
    EXPECT_EQ(sheet->spacingHorizontalField()->text(), "0.13");
    sheet->okay();
    EXPECT_EQ(m_code, 1);
    EXPECT_EQ(PlistValue(sheet->settings()->dictionary()), PlistValue(stored));

    // To centimetres and back, applied each time: the lengths stay as they were.
    sheet = openPageSheet<TemplateLabelPageSheetController>(settings);
    // 2.6249 * 2.54 = 6.667 shows as 6.67 cm. After switching to centimetres and back, the
    // untouched lengths still match the stored ones exactly.
    sheet->unitsMatrix()->button(MarginUnits::CentimetresTag)->click();
    EXPECT_EQ(sheet->sizeWidthField()->text(), "6.67");
    sheet->unitsMatrix()->button(MarginUnits::InchesTag)->click();
    sheet->okay();
    EXPECT_EQ(sheet->settings()->width(), 188.995f);
    EXPECT_EQ(sheet->settings()->labelHorizontalSpacing(), 9.0f);
    EXPECT_EQ(sheet->settings()->labelTopMargin(), 36.5f);

    // What is typed is taken as typed; the fields left alone keep theirs.
    sheet = openPageSheet<TemplateLabelPageSheetController>(settings);
    // Typed values are taken as typed: 0.25 inch gives 18 points and 0.50 gives 36, while the
    // untouched width keeps 188.995.
    sheet->spacingHorizontalField()->setText("0.25");
    sheet->marginsTopField()->setText("0.50");
    sheet->okay();
    EXPECT_EQ(sheet->settings()->labelHorizontalSpacing(), 18.0f);
    EXPECT_EQ(sheet->settings()->labelTopMargin(), 36.0f);
    EXPECT_EQ(sheet->settings()->width(), 188.995f);
}

// Zero rows, 1.5 columns, zero width and a non-number height are each refused by apply and again
// by okay: 4 cases times 2 gives 8 beeps. Rows stay as they were, and once the text is restored OK
// succeeds.
TEST_F(TemplateSheetsTest, LabelSheet_RefusesAGridOrSizeOfNothing)
{
    auto* sheet = openPageSheet<TemplateLabelPageSheetController>(letterLabels());
    const qint64 rows = sheet->settings()->labelRows();
    const struct {
        QLineEdit* field;
        const char* text;
    } cases[] = {{sheet->sizeRowsField(), "0"},
                 {sheet->sizeColumnsField(), "1.5"},
                 {sheet->sizeWidthField(), "0"},
                 {sheet->sizeHeightField(), "tall"}};
    for (const auto& c : cases) {
        const QString before = c.field->text();
        c.field->setText(c.text);
        sheet->apply();
        sheet->okay();
        EXPECT_EQ(m_code, -1) << c.text;
        EXPECT_EQ(sheet->settings()->labelRows(), rows);
        c.field->setText(before);
    }
    EXPECT_EQ(m_presenter.beepCount(), 8);
    sheet->okay();
    EXPECT_EQ(m_code, 1);
}

// Labels that reach past the paper are refused in words, by what the sheet shows in its
// units; what stays within the rounding of two decimals is no overflow.
TEST_F(TemplateSheetsTest, LabelSheet_LabelsPastThePaper_RefusedSayingByHowMuch)
{
    const QString message = "The labels do not fit on the paper.";
    const QString advice = " Make the labels, the margins or the spacing smaller, or choose "
                           "larger paper with Page Setup.";
    const struct {
        bool centimetres;
        const char* width;
        const char* rows;
        const char* left;
        QString said; // empty: it fits
    } cases[] = {
        {false, "4.10", "3", "0.17",
         "With these margins and spacing the labels reach 0.03 in past the right edge of the "
         "paper."},
        {false, "4.00", "4", "0.17",
         "With these margins and spacing the labels reach 2.83 in past the bottom edge of the "
         "paper."},
        {false, "4.10", "4", "0.17",
         "With these margins and spacing the labels reach 0.03 in past the right edge and "
         "2.83 in past the bottom edge of the paper."},
        {true, "10.40", "3", "0.42",
         "With these margins and spacing the labels reach 0.06 cm past the right edge of the "
         "paper."},
        {false, "4.00", "3", "0.34",
         "With these margins and spacing the labels reach 0.01 in past the right edge of the "
         "paper."},
        {false, "4.00", "3", "0.33", ""},
    };
    for (const auto& c : cases) {
        // Each case opens on fresh letter settings. The alerts and the code are cleared after the
        // fields are typed, so only okay's result is counted. With 4.00 wide labels, a 0.34 inch
        // left margin overflows by 0.01, while 0.33 fits.
        SCOPED_TRACE(std::string(c.width) + " " + c.rows + " " + c.left);
        auto settings = letterLabels();
        settings->setUnits(c.centimetres ? 1 : 0);
        auto* sheet = openPageSheet<TemplateLabelPageSheetController>(settings);
        sheet->sizeWidthField()->setText(c.width);
        sheet->sizeRowsField()->setText(c.rows);
        sheet->marginsLeftField()->setText(c.left);
        m_presenter.clear();
        m_code = -1;

        sheet->okay();

        if (c.said.isEmpty()) {
            EXPECT_EQ(m_code, 1);
            EXPECT_TRUE(m_presenter.alerts().isEmpty());
            continue;
        }
        EXPECT_EQ(m_code, -1);
        ASSERT_EQ(m_presenter.alerts().size(), 1);
        EXPECT_EQ(m_presenter.lastAlert().request.messageText, message);
        EXPECT_EQ(m_presenter.lastAlert().request.informativeText, c.said + advice);
        // The alert is shown on the sheet's own window.
        EXPECT_EQ(m_presenter.lastAlert().window, sheet->window());
        // Apply shows it in the preview and says it again.
        sheet->apply();
        EXPECT_EQ(m_presenter.alerts().size(), 2);
        sheet->cancel();
    }
}

// A negative top or left margin puts the first row or column off the paper: refused in
// words as labels past the right or bottom edge are, with their own advice.
TEST_F(TemplateSheetsTest, LabelSheet_NegativeTopOrLeftMargin_RefusedSayingByHowMuch)
{
    // A case with a negative left margin and 4.40 wide labels gives both sentences, right edge
    // first, followed only by this advice. -0.001 inch is within the rounding of two decimals, so
    // it fits. "-0.5" is reported as 0.50.
    const QString message = "The labels do not fit on the paper.";
    const QString advice = " Make the top and left margins 0 or larger.";
    const struct {
        bool centimetres;
        const char* top;
        const char* left;
        const char* width;
        QString said; // empty: it fits
    } cases[] = {
        {false, "-0.50", "0.17", "4.00",
         "With these margins the labels reach 0.50 in past the top edge of the paper."},
        {false, "0.50", "-0.25", "4.00",
         "With these margins the labels reach 0.25 in past the left edge of the paper."},
        {false, "-0.5", "-0.25", "4.00",
         "With these margins the labels reach 0.50 in past the top edge and 0.25 in past the "
         "left edge of the paper."},
        {true, "-1.27", "0.42", "10.16",
         "With these margins the labels reach 1.27 cm past the top edge of the paper."},
        // Past the left and the right edge at once: both are said.
        {false, "0.50", "-0.25", "4.40",
         "With these margins and spacing the labels reach 0.22 in past the right edge of the "
         "paper. With these margins the labels reach 0.25 in past the left edge of the "
         "paper."},
        {false, "-0.001", "0", "4.00", ""},
        {false, "0", "0", "4.00", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.top) + " " + c.left + " " + c.width);
        auto settings = letterLabels();
        settings->setUnits(c.centimetres ? 1 : 0);
        auto* sheet = openPageSheet<TemplateLabelPageSheetController>(settings);
        sheet->sizeWidthField()->setText(c.width);
        sheet->sizeRowsField()->setText("3");
        sheet->marginsTopField()->setText(c.top);
        sheet->marginsLeftField()->setText(c.left);
        m_presenter.clear();
        m_code = -1;

        sheet->okay();

        if (c.said.isEmpty()) {
            EXPECT_EQ(m_code, 1);
            EXPECT_TRUE(m_presenter.alerts().isEmpty());
            continue;
        }
        EXPECT_EQ(m_code, -1);
        ASSERT_EQ(m_presenter.alerts().size(), 1);
        EXPECT_EQ(m_presenter.lastAlert().request.messageText, message);
        EXPECT_EQ(m_presenter.lastAlert().request.informativeText, c.said + advice);
        sheet->apply();
        EXPECT_EQ(m_presenter.alerts().size(), 2);
        sheet->cancel();
    }
}

// The envelope sheet holds one cell: a typed 9 inches is cut to the 8.50 inch paper (612 points),
// rows and columns become 1, and the margins and spacing become 0.
TEST_F(TemplateSheetsTest, EnvelopeSheet_OneEdgeToEdgeCellNoWiderThanThePaper)
{
    auto settings = letterLabels();
    settings->setIsEnvelope(true);
    settings->setLabelRows(3);
    settings->setLabelTopMargin(20);
    settings->setLabelHorizontalSpacing(5);
    auto* sheet = openPageSheet<TemplateEnvelopePageSheetController>(settings);
    sheet->sizeWidthField()->setText("9");
    sheet->apply();
    EXPECT_EQ(sheet->sizeWidthField()->text(), "8.50");
    EXPECT_EQ(sheet->settings()->width(), 612.0f);
    const TemplateSettingsData& applied = *sheet->settings();
    EXPECT_EQ(applied.labelRows(), 1);
    EXPECT_EQ(applied.labelColumns(), 1);
    EXPECT_EQ(applied.labelTopMargin(), 0.0f);
    EXPECT_EQ(applied.labelLeftMargin(), 0.0f);
    EXPECT_EQ(applied.labelVerticalSpacing(), 0.0f);
    EXPECT_EQ(applied.labelHorizontalSpacing(), 0.0f);
    // The feed choice shows in the preview; it is not stored.
    sheet->feedMatrix()->button(0)->click();
    EXPECT_EQ(sheet->settings()->dictionary().find("EnvelopeFeed"), nullptr);
}

// With openPageSetup, Page Setup runs at once on the letter paper. The scripted A4 answer (595 by
// 842) goes only into the sheet's copy, so after cancel the template is still letter. The page
// view controller shows the sheet's page view, scaled to fit.
TEST_F(TemplateSheetsTest, PageSetup_OpensAtOnceWhenAskedAndGoesOnlyIntoTheCopy)
{
    auto settings = letterLabels();
    PrintInfo a4 = settings->printInfo();
    a4.setPaperSize(QSizeF(595, 842));
    m_presenter.answerPageLayout(a4);
    auto* sheet = openPageSheet<TemplateLabelPageSheetController>(settings, true);
    ASSERT_EQ(m_presenter.pageLayouts().size(), 1);
    EXPECT_EQ(m_presenter.pageLayouts().front().printInfo.paperSize(), QSizeF(612, 792));
    EXPECT_EQ(sheet->settings()->printInfo().paperSize(), QSizeF(595, 842));
    EXPECT_EQ(sheet->pageViewController().pageView(), static_cast<PageDisplay*>(sheet->pageView()));
    EXPECT_TRUE(sheet->pageViewController().scaleToFit());
    sheet->cancel();
    EXPECT_EQ(m_code, 0);
    EXPECT_EQ(settings->printInfo().paperSize(), QSizeF(612, 792));

    // Without asking, no Page Setup until the button.
    m_presenter.answerPageLayout(std::nullopt);
    sheet = openPageSheet<TemplateLabelPageSheetController>(settings);
    EXPECT_EQ(m_presenter.pageLayouts().size(), 1);
    sheet->pageSetup();
    EXPECT_EQ(m_presenter.pageLayouts().size(), 2);
    EXPECT_EQ(sheet->settings()->printInfo().paperSize(), QSizeF(612, 792));
}
