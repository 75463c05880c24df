// Page Options of a label template, typed into as a user would: what would put labels off
// the paper is refused in words and the sheet stays up until the labels fit.
#include "TemplatesJourneyFixture.h"

#include "TemplateLabelPageSheetController.h"
#include "TemplateSettingsData.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

// Adds nothing to TemplatesJourneyTest; openLabels, chooseMenuItem and m_presenter come from that
// fixture.
class PageOptionsJourneyTest : public TemplatesJourneyTest {};

// Types text into a field so that it replaces whatever the field held, as a user selecting and
// retyping would.
void typeInto(QLineEdit* field, const QString& text)
{
    field->setFocus();
    // Without selecting everything first, keyClicks would append, so "0" typed after "-0.50" would
    // leave "-0.500".
    field->selectAll();
    QTest::keyClicks(field, text);
}

} // namespace

TEST_F(PageOptionsJourneyTest, NegativeTopOrLeftMargin_RefusedInWordsUntilTheLabelsStartOnThePaper)
{
    TemplateDocument* labels = openLabels();
    ASSERT_TRUE(labels);
    QWidget* window = labels->windowControllers().front()->window();
    const float topBefore = labels->templateSettings()->labelTopMargin();
    const float leftBefore = labels->templateSettings()->labelLeftMargin();
    const qint64 units = labels->templateSettings()->units();
    // A units value of 0 is read as inches and any other value as centimetres, so the expected
    // sentences match the document's own setting.
    const QString unit = units == 0 ? " in" : " cm";

    ASSERT_TRUE(chooseMenuItem(window, "editPageLayout:"));
    auto* page = VKSheetController::topmostController<TemplateLabelPageSheetController>();
    ASSERT_TRUE(page && page->window()->isVisible());
    // Each case pairs the typed margins with the sentence expected back, which gives the overshoot
    // as a positive amount with two decimals: a top of "-0.50" reads "0.50 in past the top edge".
    const struct {
        const char* top;
        const char* left;
        QString said;
    } refused[] = {
        {"-0.50", "0",
         "With these margins the labels reach 0.50" + unit + " past the top edge of the paper."},
        {"0", "-0.25",
         "With these margins the labels reach 0.25" + unit + " past the left edge of the paper."},
    };
    for (const auto& c : refused) {
        // Failures inside the loop are labelled with the case's inputs, such as "-0.50 0".
        SCOPED_TRACE(std::string(c.top) + " " + c.left);
        typeInto(page->marginsTopField(), c.top);
        typeInto(page->marginsLeftField(), c.left);
        // Cleared before each click so that the alert count covers only this OK.
        m_presenter.clear();
        QTest::mouseClick(page->okayButton(), Qt::LeftButton);
        EXPECT_TRUE(page->window()->isVisible());
        ASSERT_EQ(m_presenter.alerts().size(), 1);
        EXPECT_EQ(m_presenter.lastAlert().request.messageText,
                  "The labels do not fit on the paper.");
        EXPECT_EQ(m_presenter.lastAlert().request.informativeText,
                  c.said + " Make the top and left margins 0 or larger.");
        EXPECT_EQ(m_presenter.lastAlert().window, page->window());
        // Exact float equality holds because a refused OK must leave both margins untouched.
        EXPECT_EQ(labels->templateSettings()->labelTopMargin(), topBefore);
        EXPECT_EQ(labels->templateSettings()->labelLeftMargin(), leftBefore);
        EXPECT_FALSE(labels->isDocumentEdited());
    }

    // Margins of 0 start the labels at the paper's corner: taken without a word.
    typeInto(page->marginsTopField(), "0");
    typeInto(page->marginsLeftField(), "0");
    m_presenter.clear();
    QTest::mouseClick(page->okayButton(), Qt::LeftButton);
    // Accepted: the sheet closes, no alert is raised and both margins are stored as 0.
    EXPECT_FALSE(page->window()->isVisible());
    EXPECT_TRUE(m_presenter.alerts().isEmpty());
    EXPECT_EQ(labels->templateSettings()->labelTopMargin(), 0.0f);
    EXPECT_EQ(labels->templateSettings()->labelLeftMargin(), 0.0f);
}
