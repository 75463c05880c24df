/*
 * Fills in the label page sheet. Beside the base sheet's size fields it adds counts of columns and
 * rows, top and left margins, spacing, and read-only bottom and right margins. prepareFields shows
 * the settings, and fieldsAreValid checks the typed text before updateFields writes it back.
 * didApply refreshes the two read-only margins once the base sheet has stored and previewed the
 * settings. paperOverflow reads the stored margins to say how far the labels run past each paper
 * edge; an empty string means they fit.
 */
#include "TemplateLabelPageSheetController.h"

#include "Localization.h"
#include "StringFormat.h"
#include "TemplateSettingsData.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

// Two fields share each grid row, label and field at columns 0–1 and 2–3, so row advances only
// after the second field of a pair. The counts are made by addLengthField as well, so Return in
// them applies just as in a length field.
void TemplateLabelPageSheetController::addFields(QGridLayout* grid, int& row)
{
    m_sizeColumnsField = addLengthField(grid, row, 0, localized(QStringLiteral("Columns:")));
    m_sizeRowsField = addLengthField(grid, row++, 2, localized(QStringLiteral("Rows:")));
    grid->addWidget(new QLabel(localized(QStringLiteral("Margins"))), row++, 0, 1, 4);
    m_marginsTopField = addLengthField(grid, row, 0, localized(QStringLiteral("Top:")));
    m_marginsLeftField = addLengthField(grid, row++, 2, localized(QStringLiteral("Left:")));
    m_marginsBottomField = addLengthField(grid, row, 0, localized(QStringLiteral("Bottom:")));
    m_marginsRightField = addLengthField(grid, row++, 2, localized(QStringLiteral("Right:")));
    // Derived from the paper: shown only.
    m_marginsBottomField->setReadOnly(true);
    // Without a Return connection of their own being of use, these two only ever show what
    // didApply and prepareFields put there.
    m_marginsRightField->setReadOnly(true);
    grid->addWidget(new QLabel(localized(QStringLiteral("Spacing"))), row++, 0, 1, 4);
    m_spacingVerticalField = addLengthField(grid, row, 0, localized(QStringLiteral("Vertical:")));
    m_spacingHorizontalField =
        addLengthField(grid, row++, 2, localized(QStringLiteral("Horizontal:")));
}

// Counts are shown as plain integers. Lengths go through showLength, which records the shown text
// so the base sheet can tell an untouched field from a typed one.
void TemplateLabelPageSheetController::prepareFields()
{
    TemplateSettingsData& settings = *this->settings();
    m_sizeColumnsField->setText(QString::number(settings.labelColumns()));
    m_sizeRowsField->setText(QString::number(settings.labelRows()));
    showLength(m_marginsTopField, settings.labelTopMargin());
    showLength(m_marginsLeftField, settings.labelLeftMargin());
    showLength(m_marginsBottomField, settings.labelBottomMargin());
    showLength(m_marginsRightField, settings.labelRightMargin());
    showLength(m_spacingVerticalField, settings.labelVerticalSpacing());
    showLength(m_spacingHorizontalField, settings.labelHorizontalSpacing());
}

// Only the counts have a range here: 0, -1, 2.5 or empty text fails. The four lengths need only
// parse, so any sign passes and a negative margin is caught later by paperOverflow. The read-only
// bottom and right fields are not checked at all.
bool TemplateLabelPageSheetController::fieldsAreValid() const
{
    // A sheet has at least one label a side.
    for (const QLineEdit* field : {m_sizeColumnsField, m_sizeRowsField}) {
        const std::optional<qint64> count = typedWholeNumber(field);
        if (!count || *count < 1)
            return false;
    }
    for (const QLineEdit* field :
         {m_marginsTopField, m_marginsLeftField, m_spacingVerticalField, m_spacingHorizontalField})
        if (!typedLength(field, 0))
            return false;
    return true;
}

// The counts are written only when they differ from the stored ones. Each length goes through
// storeTypedLength with the setter for its setting, in the units passed in, which are the units
// the fields were shown in.
void TemplateLabelPageSheetController::updateFields(qint64 units)
{
    TemplateSettingsData& settings = *this->settings();
    if (const qint64 columns = typedWholeNumber(m_sizeColumnsField).value_or(1);
        columns != settings.labelColumns())
        settings.setLabelColumns(columns);
    if (const qint64 rows = typedWholeNumber(m_sizeRowsField).value_or(1);
        rows != settings.labelRows())
        settings.setLabelRows(rows);
    storeTypedLength(m_marginsTopField, units,
                     [&](float margin) { settings.setLabelTopMargin(margin); });
    storeTypedLength(m_marginsLeftField, units,
                     [&](float margin) { settings.setLabelLeftMargin(margin); });
    storeTypedLength(m_spacingVerticalField, units,
                     [&](float spacing) { settings.setLabelVerticalSpacing(spacing); });
    storeTypedLength(m_spacingHorizontalField, units,
                     [&](float spacing) { settings.setLabelHorizontalSpacing(spacing); });
}

// The user cannot type these two margins, so they are shown again from the settings just stored.
// Without this they would keep showing the values from before Apply.
void TemplateLabelPageSheetController::didApply()
{
    showLength(m_marginsBottomField, settings()->labelBottomMargin());
    showLength(m_marginsRightField, settings()->labelRightMargin());
}

// The right and bottom margins turn negative when the labels run past those edges, so their
// negations measure the overrun. The top and left margins are negated the same way, since a
// negative one starts the labels off the paper.
QString TemplateLabelPageSheetController::paperOverflow() const
{
    TemplateSettingsData& settings = *this->settings();
    // Past the edge by what the sheet shows, two decimals in its units: less than that is
    // no more than the rounding of the sizes typed.
    const float across = -settings.labelRightMargin();
    const float down = -settings.labelBottomMargin();
    // Half of the last shown decimal, converted to points. With inches, a right margin of -0.004
    // in stays under 0.005 in and nothing is said, while -0.25 in gives "0.25 in past the right
    // edge".
    const float tolerance = unitsAsPixels(0.005f);
    // Converts points back to the sheet's units and adds " in" only for Inches; any other setting
    // gets " cm".
    const auto amount = [&](float points) {
        return QString::number(double(pixelsAsUnits(points)), 'f', 2) +
               (settings.units() == Inches ? QStringLiteral(" in") : QStringLiteral(" cm"));
    };
    QString reach;
    if (across >= tolerance && down >= tolerance)
        reach = stringWithFormat(localized(QStringLiteral("With these margins and spacing the "
                                                          "labels reach %@ past the right edge "
                                                          "and %@ past the bottom edge of the "
                                                          "paper.")),
                                 amount(across), amount(down));
    else if (across >= tolerance)
        reach = stringWithFormat(localized(QStringLiteral("With these margins and spacing the "
                                                          "labels reach %@ past the right edge "
                                                          "of the paper.")),
                                 amount(across));
    else if (down >= tolerance)
        reach = stringWithFormat(localized(QStringLiteral("With these margins and spacing the "
                                                          "labels reach %@ past the bottom edge "
                                                          "of the paper.")),
                                 amount(down));
    // A negative top or left margin starts the first row or column off the paper.
    const float above = -settings.labelTopMargin();
    const float before = -settings.labelLeftMargin();
    QString start;
    if (above >= tolerance && before >= tolerance)
        start = stringWithFormat(localized(QStringLiteral("With these margins the labels reach %@ "
                                                          "past the top edge and %@ past the "
                                                          "left edge of the paper.")),
                                 amount(above), amount(before));
    else if (above >= tolerance)
        start = stringWithFormat(localized(QStringLiteral("With these margins the labels reach %@ "
                                                          "past the top edge of the paper.")),
                                 amount(above));
    else if (before >= tolerance)
        start = stringWithFormat(localized(QStringLiteral("With these margins the labels reach %@ "
                                                          "past the left edge of the paper.")),
                                 amount(before));
    // Empty means the labels fit, so okay lets the sheet end and sayWhenPaperOverflows shows no
    // alert.
    if (reach.isEmpty() && start.isEmpty())
        return {};
    // When both kinds of overrun occur, the right and bottom message comes first and the two are
    // joined by a space.
    const QString said =
        reach.isEmpty() ? start : (start.isEmpty() ? reach : reach + QLatin1Char(' ') + start);
    // Smaller labels or margins would only move them further past a top or left edge.
    const QString advice =
        start.isEmpty()
            ? localized(QStringLiteral("Make the labels, the margins or the spacing smaller, or "
                                       "choose larger paper with Page Setup."))
            : localized(QStringLiteral("Make the top and left margins 0 or larger."));
    // The message and the advice together form the alert's informative text.
    return said + QLatin1Char(' ') + advice;
}
