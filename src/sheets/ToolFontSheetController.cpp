/*
 * Builds the rows that the palette's font sheets share: a font sample with its Select button, a
 * minimum-size stepper and a three-cell alignment row. It also keeps the chosen font and minimum
 * size. beginSheet keeps the palette and subscribes the sheet to PointSizeStepperValueDidChange
 * from any sender, so a setMinimumPointSize on one sheet makes every subscribed sheet refresh its
 * stepper through updateText. The font panel returns picks to changeFont through a
 * QPointer-guarded callback. cancel puts the palette back on the arrow tool, closes the panel, and
 * only after the base cancel brings the document window forward.
 */
#include "ToolFontSheetController.h"

#include "DesignToolPaletteController.h"
#include "FontStatisticLabel.h"
#include "Localization.h"
#include "NotificationCenter.h"
#include "Presenter.h"
#include "ShownFont.h"
#include "UserGuide.h"
#include "WindowPlacement.h"

#include <QButtonGroup>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

namespace {

// The sample grows with its font up to this height.
constexpr qreal MaximumFontStatHeight = 52.0;
// Beyond any font the panel offers; the field sheet's stepper has no other limit.
constexpr double LargestPointSize = 999.0;

// Whole sizes without decimals, others as they are.
class PointSizeStepper : public QDoubleSpinBox {
public:
    // The stepper covers 1 to 999 points in steps of 1 and keeps two decimals for sizes such as
    // 10.5.
    PointSizeStepper()
    {
        setDecimals(2);
        setRange(1, LargestPointSize);
        setSingleStep(1);
        // Without keyboard tracking the value changes only when the typing is committed, not at
        // each keystroke of a number still being typed.
        setKeyboardTracking(false);
    }

protected:
    // Six significant digits in the 'g' form drop trailing zeros, so 12.00 shows as "12" while
    // 10.5 shows as "10.5".
    QString textFromValue(double value) const override { return locale().toString(value, 'g', 6); }
};

} // namespace

ArchivedFont ToolFontSheetController::font() const
{
    // An unset font reads as the 12-point user font, so the sample and the stepper's cap always
    // have a size.
    return m_font ? *m_font : userFontOfSize(12);
}

void ToolFontSheetController::setMinimumPointSize(float size)
{
    m_minimumPointSize = size;
    // Posted after the store, so each observer's updateText reads the new size.
    NotificationCenter::defaultCenter().postNotification(PointSizeStepperValueDidChange, this);
}

QButtonGroup* ToolFontSheetController::addFontRows(QGridLayout* grid, int row)
{
    // The sample grows with its font only up to MaximumFontStatHeight, which keeps the sheet's
    // height bounded.
    m_textFontStat = new FontStatisticLabel(MaximumFontStatHeight);
    m_textFontButton = new QPushButton(localized(QStringLiteral("Select...")));
    // Not an auto-default button, so Return in the sheet does not open the font panel.
    m_textFontButton->setAutoDefault(false);
    auto* fontRow = new QHBoxLayout;
    // The stretch factor of 1 gives the sample all spare width and leaves the button at its own
    // size.
    fontRow->addWidget(m_textFontStat, 1);
    fontRow->addWidget(m_textFontButton);
    grid->addWidget(new QLabel(localized(QStringLiteral("Font:"))), row, 0);
    grid->addLayout(fontRow, row, 1);

    m_minimumPointSizeStepper = new PointSizeStepper;
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(m_minimumPointSizeStepper);
    sizeRow->addWidget(new QLabel(localized(QStringLiteral("points"))));
    sizeRow->addStretch(1);
    grid->addWidget(new QLabel(localized(QStringLiteral("Minimum size:"))), row + 1, 0);
    grid->addLayout(sizeRow, row + 1, 1);

    QButtonGroup* matrix =
        addMatrixRow(grid, row + 2, localized(QStringLiteral("Alignment:")),
                     {localized(QStringLiteral("Left")), localized(QStringLiteral("Center")),
                      localized(QStringLiteral("Right"))});
    // The casts hold because addMatrixRow fills the group with QRadioButtons whose ids are 0, 1
    // and 2 in title order.
    m_leftAlignButton = static_cast<QRadioButton*>(matrix->button(0));
    m_centerAlignButton = static_cast<QRadioButton*>(matrix->button(1));
    m_rightAlignButton = static_cast<QRadioButton*>(matrix->button(2));
    return matrix;
}

QButtonGroup* ToolFontSheetController::addMatrixRow(QGridLayout* grid, int row,
                                                    const QString& label, const QStringList& titles)
{
    auto* matrix = new QButtonGroup(this);
    auto* cells = new QHBoxLayout;
    // Each button's id is its index in titles, which is the tag that alignmentFromButtons returns
    // and selectCell takes.
    for (int tag = 0; tag < int(titles.size()); ++tag) {
        auto* cell = new QRadioButton(titles.at(tag));
        matrix->addButton(cell, tag);
        cells->addWidget(cell);
    }
    cells->addStretch(1);
    grid->addWidget(new QLabel(label), row, 0);
    grid->addLayout(cells, row, 1);
    // idClicked comes only from the user's clicks, so checking a cell with selectCell sends no
    // hit:.
    connect(matrix, &QButtonGroup::idClicked, this,
            [this, matrix] { performAction(QStringLiteral("hit:"), matrix); });
    return matrix;
}

void ToolFontSheetController::beginSheet(DesignToolPaletteController* palette,
                                         DidEndCallback didEnd)
{
    m_modalDelegate = palette;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Removed first, so that beginning this pooled sheet again keeps only the one registration
    // made below.
    center.removeObserver(this, PointSizeStepperValueDidChange);
    // A null sender subscribes this sheet to the size change posted by any font sheet, itself
    // included.
    center.addObserver(PointSizeStepperValueDidChange, nullptr, this,
                       [this](const Notification&) { updateText(); });
    // No parent window: the sheet stands alone, over every window of the program.
    beginSheetModalForWindow(nullptr, std::move(didEnd));
}

void ToolFontSheetController::standCentred()
{
    // Once the sample has its font, which sets the window's height.
    QDialog* sheet = window();
    // adjustSize runs before centring, so the centre is computed from the final size rather than
    // the old one.
    sheet->adjustSize();
    WindowPlacement::centre(sheet);
    if (m_modalDelegate)
        m_modalDelegate->keepClearOfPalette(sheet);
}

void ToolFontSheetController::updateText()
{
    // The blocker keeps setValue from emitting valueChanged, so showing the stored size does not
    // read back as a user edit.
    const QSignalBlocker quiet(m_minimumPointSizeStepper);
    m_minimumPointSizeStepper->setValue(m_minimumPointSize);
}

void ToolFontSheetController::updateFontStat()
{
    m_textFontStat->showFont(shownFont(font()));
    window()->update();
}

void ToolFontSheetController::selectFont()
{
    m_textFontStat->setFocus();
    // The panel may answer after this controller is gone; the weak pointer turns such a late pick
    // into nothing.
    const QPointer<ToolFontSheetController> self(this);
    // Parented to the sheet, the panel stays usable beside an application-modal window.
    Presenter::shared().showFontPanel(shownFont(font()), window(), [self](const QFont& picked) {
        if (self)
            self->changeFont(picked);
    });
    if (m_modalDelegate)
        m_modalDelegate->keepFontPanelClear(window());
}

qint64 ToolFontSheetController::alignmentFromButtons() const
{
    // Centre wins over right, and with neither cell checked the result is 0, so an untouched row
    // reads as left.
    if (m_centerAlignButton->isChecked())
        return 1;
    if (m_rightAlignButton->isChecked())
        return 2;
    return 0;
}

float ToolFontSheetController::stepperMinimumPointSize() const
{
    // The result never exceeds the font's own size: with the stepper at 14 and a 12-point font, 12
    // is returned.
    return std::min(float(m_minimumPointSizeStepper->value()), float(font().size()));
}

void ToolFontSheetController::selectCell(QButtonGroup* matrix, qint64 tag)
{
    // A tag with no matching button checks nothing and leaves the row as it was.
    if (QAbstractButton* cell = matrix->button(int(tag)))
        cell->setChecked(true);
}

void ToolFontSheetController::recycle()
{
    // The font is cleared before the base recycle, so the pooled sheet's next use starts from the
    // 12-point default.
    m_font.reset();
    VKSheetController::recycle();
}

void ToolFontSheetController::cancel(QObject* sender)
{
    // The palette is held in a local because it is still needed after the base cancel has run.
    DesignToolPaletteController* palette = m_modalDelegate;
    if (palette)
        palette->selectArrowTool();
    Presenter::shared().closeFontPanel();
    VKSheetController::cancel(sender);
    // Forward once this sheet no longer holds every other window back.
    if (QWidget* docWindow = palette ? palette->docWindow() : nullptr) {
        docWindow->raise();
        // The design sheet on it takes the keyboard, as the window itself cannot.
        QWidget* front = palette->mainWindow();
        (front && front->isVisible() ? front : docWindow)->activateWindow();
    }
}

void ToolFontSheetController::help(QObject*)
{
    UserGuide::openPage(QStringLiteral("TemplatesEditDesign.html"));
}
