/*
 * Runs the Page Options sheet for a template. It edits a copy of the template's settings through
 * width and height fields, subclass fields and a units choice, with a scaled page preview beside
 * them. Apply, Return in a field, a units or feed change and an accepted Page Setup all go through
 * apply: it checks the text, stores it in the copy, redraws the preview and warns when labels
 * reach past the paper. OK does the same, but keeps the sheet up while anything overflows.
 */
#include "TemplatePageSheetController.h"

#include "Localization.h"
#include "MarginUnits.h"
#include "PageView.h"
#include "PageViewController.h"
#include "Presenter.h"
#include "TemplateEnvelopePageSheetController.h"
#include "TemplateLabelPageSheetController.h"
#include "TemplateSettingsData.h"
#include "UserGuide.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace {

// Room for the preview of a whole page, scaled to fit.
constexpr int previewWidth = 240;
// The preview's fixed size in pixels; resetPreview scales the page to fit inside it.
constexpr int previewHeight = 300;

} // namespace

// The preview controller exists from the start, but its view is attached only in buildInterface.
TemplatePageSheetController::TemplatePageSheetController()
    : m_pageViewController(std::make_unique<PageViewController>())
{
}

TemplatePageSheetController::~TemplatePageSheetController() = default;

// An envelope template gets the envelope subclass and any other gets the label subclass.
TemplatePageSheetController* TemplatePageSheetController::controllerForTemplate(bool isEnvelope)
{
    if (isEnvelope)
        return controller<TemplateEnvelopePageSheetController>();
    return controller<TemplateLabelPageSheetController>();
}

// The sheet works on the object returned by copy(), not on the one passed in. A null pointer
// leaves no settings, and prepare then leaves the fields as they are.
void TemplatePageSheetController::setSettings(const std::shared_ptr<TemplateSettingsData>& settings)
{
    m_templateSettings =
        settings ? std::static_pointer_cast<TemplateSettingsData>(settings->copy()) : nullptr;
}

// The grid has four columns, label and field twice. Its rows are width and height, then the
// subclass's fields, then the units choice, then the buttons, with a stretching row below them.
void TemplatePageSheetController::buildInterface(QDialog* window)
{
    VKSheetController::buildInterface(window);
    setWindowTitle(localized(QStringLiteral("Page Options")));
    auto* columns = new QHBoxLayout;
    auto* grid = new QGridLayout;
    int row = 0;
    m_sizeWidthField = addLengthField(grid, row, 0, localized(QStringLiteral("Width:")));
    m_sizeHeightField = addLengthField(grid, row++, 2, localized(QStringLiteral("Height:")));
    addFields(grid, row);
    // A units click runs changeUnits, which stores the fields in the old units and then shows them
    // again in the new ones.
    m_unitsMatrix = MarginUnits::addUnitsMatrix(grid, row++, this);
    connect(m_unitsMatrix, &QButtonGroup::idClicked, this, [this] { changeUnits(); });

    auto* buttons = new QHBoxLayout;
    auto* pageSetupButton = new QPushButton(localized(QStringLiteral("Page Setup...")));
    connect(pageSetupButton, &QPushButton::clicked, this, [this] { pageSetup(); });
    m_applyButton = new QPushButton(localized(QStringLiteral("Apply")));
    m_applyButton->setAutoDefault(false);
    connect(m_applyButton, &QPushButton::clicked, this, [this] { apply(); });
    buttons->addWidget(pageSetupButton);
    buttons->addStretch(1);
    buttons->addWidget(m_applyButton);
    grid->addLayout(buttons, row++, 0, 1, 4);
    grid->setRowStretch(row, 1);

    m_pageView = new PageView;
    m_pageView->setFixedSize(previewWidth, previewHeight);
    m_pageViewController->setPageView(m_pageView);
    columns->addLayout(grid, 1);
    columns->addWidget(m_pageView);
    contentLayout()->addLayout(columns);
}

// Puts a right-aligned label at column and the field at column + 1. It does not advance row; the
// caller does that after the second field of a row.
QLineEdit* TemplatePageSheetController::addLengthField(QGridLayout* grid, int row, int column,
                                                       const QString& label)
{
    grid->addWidget(new QLabel(label), row, column, Qt::AlignRight);
    auto* field = new QLineEdit;
    field->setMaximumWidth(80);
    // Return in a field applies it first, as the Apply button does.
    connect(field, &QLineEdit::returnPressed, this, [this] { apply(); });
    grid->addWidget(field, row, column + 1);
    return field;
}

// The settings and graphics are stored before the sheet begins. Page Setup opens only after that,
// over the sheet's window.
void TemplatePageSheetController::beginSheetWithSettings(
    const std::shared_ptr<TemplateSettingsData>& settings, const GraphicList& graphics,
    QWidget* window, DidEndCallback didEnd, bool openPageSetup)
{
    this->window();
    setSettings(settings);
    setGraphics(graphics);
    beginSheetModalForWindow(window, std::move(didEnd));
    if (openPageSetup)
        pageSetup();
}

// Missing settings count as units 0 when choosing the conversion.
float TemplatePageSheetController::pixelsAsUnits(float points) const
{
    return MarginUnits::pixelsAsUnits(points,
                                      !m_templateSettings || m_templateSettings->units() == 0);
}

float TemplatePageSheetController::unitsAsPixels(float value) const
{
    return MarginUnits::unitsAsPixels(value,
                                      !m_templateSettings || m_templateSettings->units() == 0);
}

// Two decimals in the sheet's units. The exact text is recorded so that isUntouched can later tell
// whether the user changed it.
void TemplatePageSheetController::showLength(QLineEdit* field, float points) const
{
    const QString shown = QString::number(double(pixelsAsUnits(points)), 'f', 2);
    field->setText(shown);
    m_shownLengths.insert(field, shown);
}

// True only for a field last filled by showLength whose text is still identical. A field never
// shown counts as typed.
bool TemplatePageSheetController::isUntouched(const QLineEdit* field) const
{
    const auto shown = m_shownLengths.constFind(field);
    return shown != m_shownLengths.cend() && *shown == field->text();
}

// The text is trimmed and a comma becomes a point, so " 2,5 " reads as 2.5. Non-numbers, infinity
// and NaN are refused, and the result is in points.
std::optional<float> TemplatePageSheetController::typedLength(const QLineEdit* field, qint64 units)
{
    QString text = field->text().trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return MarginUnits::unitsAsPixels(float(value), units == 0);
}

// Trimmed, then read as a whole number, so "2.0" and empty text both fail.
std::optional<qint64> TemplatePageSheetController::typedWholeNumber(const QLineEdit* field)
{
    bool ok = false;
    const qint64 value = field->text().trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// Without settings the fields are left alone. Otherwise the subclass fields are shown first, then
// the size, then the units choice, and last the preview.
bool TemplatePageSheetController::prepare()
{
    if (!m_templateSettings)
        return true;
    prepareFields();
    showLength(m_sizeHeightField, m_templateSettings->height());
    showLength(m_sizeWidthField, m_templateSettings->width());
    if (QAbstractButton* units = m_unitsMatrix->button(m_templateSettings->units() == Inches
                                                           ? MarginUnits::InchesTag
                                                           : MarginUnits::CentimetresTag))
        units->setChecked(true);
    resetPreview();
    return true;
}

// Any earlier scale is undone first: a scale of 0.5 is undone by scaleUnitSquare(2), so scaling to
// fit starts from 1 for this paper.
void TemplatePageSheetController::resetPreview()
{
    PageViewController& preview = *m_pageViewController;
    preview.setEditorWindowControllerInformed(true);
    preview.setScaleToFit(true);
    preview.setShowingSingleTemplate(false);
    // The scale is taken afresh for this copy's paper.
    if (m_pageView->isScaled())
        m_pageView->scaleUnitSquare(1 / m_pageView->scale());
    preview.resetWithSettings(m_templateSettings, m_graphics, true);
}

// Fields are read in the units they were shown in, and the new units choice is stored only at the
// end. An untouched size keeps its stored value, so rounding to two decimals never changes it.
void TemplatePageSheetController::updateSettings()
{
    TemplateSettingsData& settings = *m_templateSettings;
    const qint64 units = settings.units();
    // Only a typed size is stored, less the half hundredth that keeps it inside its cell.
    const bool widthTyped = !isUntouched(m_sizeWidthField);
    const bool heightTyped = !isUntouched(m_sizeHeightField);
    float width =
        widthTyped ? typedLength(m_sizeWidthField, units).value_or(0) - 0.005f : settings.width();
    float height = heightTyped ? typedLength(m_sizeHeightField, units).value_or(0) - 0.005f
                               : settings.height();
    // The subclass may cut the size down here; the envelope sheet limits it to the paper.
    limitSize(width, height, units);
    // The size is written when it was typed or when limitSize changed it.
    if (heightTyped || height != settings.height())
        settings.setHeight(height);
    if (widthTyped || width != settings.width())
        settings.setWidth(width);
    updateFields(units);
    // Stored after updateFields, so the subclass also reads its fields in the old units.
    const qint64 chosen =
        m_unitsMatrix->checkedId() == MarginUnits::InchesTag ? Inches : Centimetres;
    if (chosen != units)
        settings.setUnits(chosen);
}

// Width and height must read as lengths above zero before the subclass's own checks run.
bool TemplatePageSheetController::fieldsAreUsable() const
{
    // A label or envelope needs a size: none at all divides a page into nothing.
    for (const QLineEdit* field : {m_sizeWidthField, m_sizeHeightField}) {
        const std::optional<float> length = typedLength(field, 0);
        if (!length || *length <= 0)
            return false;
    }
    return fieldsAreValid();
}

// On bad input it only beeps; nothing is stored and the preview stays as it was.
void TemplatePageSheetController::apply()
{
    if (!fieldsAreUsable()) {
        Presenter::shared().beep();
        return;
    }
    updateSettings();
    resetPreview();
    didApply();
    sayWhenPaperOverflows();
}

// The typed values are stored even when OK is refused, so the preview and the alert show the
// overflowing layout and the sheet stays up for changes.
void TemplatePageSheetController::okay(QObject* sender)
{
    if (!fieldsAreUsable()) {
        Presenter::shared().beep();
        return;
    }
    updateSettings();
    // Refused as the impossible values are: the preview shows what reaches past the paper.
    if (!paperOverflow().isEmpty()) {
        resetPreview();
        didApply();
        sayWhenPaperOverflows();
        return;
    }
    VKSheetController::okay(sender);
}

// Returns true when the labels fit. Otherwise it shows an alert with one OK button, whose response
// is ignored, and returns false.
bool TemplatePageSheetController::sayWhenPaperOverflows()
{
    const QString overflow = paperOverflow();
    if (overflow.isEmpty())
        return true;
    AlertRequest alert;
    alert.messageText = localized(QStringLiteral("The labels do not fit on the paper."));
    alert.informativeText = overflow;
    alert.buttons = {localized(QStringLiteral("OK"))};
    Presenter::shared().beginAlertSheet(alert, window(), [](const AlertResponse&) {});
    return false;
}

// If apply beeps, the units are not stored, so prepare puts the radio button back to the stored
// units and the click is undone.
void TemplatePageSheetController::changeUnits()
{
    apply();
    prepare();
}

// Only redraws the preview, through apply.
void TemplatePageSheetController::changeFeed()
{
    apply();
}

void TemplatePageSheetController::help(QObject*)
{
    UserGuide::openPage(helpPage());
}

// Nothing happens without settings. Otherwise the page layout runs on the copy's print info, over
// the sheet's window.
void TemplatePageSheetController::pageSetup()
{
    if (!m_templateSettings)
        return;
    Presenter::shared().runPageLayout(
        m_templateSettings->printInfo(), window(),
        [this](const std::optional<PrintInfo>& accepted) { pageLayoutDidEnd(accepted); });
}

// A cancelled layout changes nothing. An accepted one is stored, and then apply also stores the
// typed fields and may show the overflow alert.
void TemplatePageSheetController::pageLayoutDidEnd(const std::optional<PrintInfo>& accepted)
{
    if (!accepted || !m_templateSettings)
        return;
    m_templateSettings->setPrintInfo(*accepted);
    apply();
}
