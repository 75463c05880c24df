/*
 * Edits the paper, orientation and scale of a PrintInfo with plain widgets. The constructor fills
 * the widgets from the settings, finding the paper among the offered sizes by its upright
 * dimensions, or else showing it as Custom. paperChosen keeps the width and height fields in step
 * with the menu. printInfo() reads the widgets back and merges them into the original settings
 * through PrintSession::withPageLayout, so settings the dialog does not show are carried over.
 */
#include "PageSetupDialog.h"

#include "Localization.h"
#include "PrintOperation.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageLayout>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The papers offered: the usual sheets, then the envelopes a template prints on.
constexpr QPageSize::PageSizeId offeredPapers[] = {
    QPageSize::Letter,
    QPageSize::Legal,
    QPageSize::Executive,
    QPageSize::Tabloid,
    QPageSize::A3,
    QPageSize::A4,
    QPageSize::A5,
    QPageSize::A6,
    QPageSize::B5,
    QPageSize::Envelope10,
    QPageSize::Envelope9,
    QPageSize::Envelope11,
    QPageSize::EnvelopeMonarch,
    QPageSize::EnvelopePersonal,
    QPageSize::EnvelopeDL,
    QPageSize::EnvelopeC5,
    QPageSize::EnvelopeC6,
    QPageSize::EnvelopeC4,
    QPageSize::EnvelopeB5,
};
constexpr int customPaper = -1;
constexpr double largestPaper = 14400; // points: 200 inches

bool sameSize(QSizeF a, QSizeF b)
{
    // Half a point of slack lets nearly equal sizes count as one paper: 595.3 × 841.9 matches A4's
    // 595 × 842.
    return std::abs(a.width() - b.width()) <= 0.5 && std::abs(a.height() - b.height()) <= 0.5;
}

QSizeF upright(QSizeF size)
{
    // Short side first, so a landscape size compares with the portrait sizes QPageSize gives: 842
    // × 595 becomes 595 × 842.
    return {std::min(size.width(), size.height()), std::max(size.width(), size.height())};
}

} // namespace

PageSetupDialog::PageSetupDialog(const PrintInfo& printInfo, QWidget* parent)
    : QDialog(parent), m_original(printInfo)
{
    setWindowTitle(localized(QStringLiteral("Page Setup")));
    auto* form = new QFormLayout;

    m_paper = new QComboBox;
    for (const QPageSize::PageSizeId id : offeredPapers)
        m_paper->addItem(QPageSize::name(id), int(id));
    m_paper->addItem(localized(QStringLiteral("Custom")), customPaper);
    form->addRow(localized(QStringLiteral("Paper Size:")), m_paper);

    auto* size = new QHBoxLayout;
    for (QDoubleSpinBox** field : {&m_width, &m_height}) {
        *field = new QDoubleSpinBox;
        (*field)->setRange(1, largestPaper);
        (*field)->setDecimals(2);
        (*field)->setSuffix(localized(QStringLiteral(" pt")));
    }
    size->addWidget(m_width);
    size->addWidget(new QLabel(QStringLiteral("×")));
    size->addWidget(m_height);
    form->addRow(localized(QStringLiteral("Size:")), size);

    // The button ids are the Orientation values, so checkedId() and chooseOrientation convert
    // directly.
    m_orientation = new QButtonGroup(this);
    auto* orientations = new QHBoxLayout;
    for (const auto& [text, orientation] :
         {std::pair{"Portrait", PrintInfo::Orientation::Portrait},
          std::pair{"Landscape", PrintInfo::Orientation::Landscape}}) {
        auto* button = new QRadioButton(localized(QString::fromLatin1(text)));
        m_orientation->addButton(button, int(orientation));
        orientations->addWidget(button);
    }
    form->addRow(localized(QStringLiteral("Orientation:")), orientations);

    m_scale = new QSpinBox;
    m_scale->setRange(1, 400);
    m_scale->setSuffix(QStringLiteral(" %"));
    form->addRow(localized(QStringLiteral("Scale:")), m_scale);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* box = new QVBoxLayout(this);
    box->addLayout(form);
    box->addWidget(buttons);

    // The settings' paper, found among the offered ones by its size, else typed in.
    const QSizeF paper = upright(printInfo.paperSize());
    int chosen = m_paper->findData(customPaper);
    // Custom is the last item, so the search stops before it; when no offered paper is within half
    // a point, the choice stays Custom.
    for (int index = 0; index < m_paper->count() - 1; ++index) {
        const auto id = QPageSize::PageSizeId(m_paper->itemData(index).toInt());
        if (sameSize(QPageSize::size(id, QPageSize::Point), paper)) {
            chosen = index;
            break;
        }
    }
    m_paper->setCurrentIndex(chosen);
    // The fields get the settings' size before paperChosen runs. For Custom they keep it and
    // become editable; for an offered paper they are overwritten with that paper's size and
    // disabled.
    m_width->setValue(paper.width());
    m_height->setValue(paper.height());
    paperChosen();
    // Connected only after the first selection, so setting the index does not run paperChosen
    // before the fields hold the settings' size.
    connect(m_paper, &QComboBox::currentIndexChanged, this, [this] { paperChosen(); });
    chooseOrientation(printInfo.orientation());
    m_scale->setValue(int(std::lround(printInfo.scalingFactor() * 100)));
}

void PageSetupDialog::paperChosen()
{
    const int id = m_paper->currentData().toInt();
    const bool custom = id == customPaper;
    m_width->setEnabled(custom);
    m_height->setEnabled(custom);
    if (custom)
        return;
    const QSizeF size = QPageSize::size(QPageSize::PageSizeId(id), QPageSize::Point);
    m_width->setValue(size.width());
    m_height->setValue(size.height());
}

bool PageSetupDialog::choosePaper(QPageSize::PageSizeId id)
{
    // Only offered papers are found; any other id leaves the menu as it was.
    const int index = m_paper->findData(int(id));
    if (index < 0)
        return false;
    m_paper->setCurrentIndex(index);
    return true;
}

void PageSetupDialog::chooseOrientation(PrintInfo::Orientation orientation)
{
    if (QAbstractButton* button = m_orientation->button(int(orientation)))
        button->setChecked(true);
}

QSizeF PageSetupDialog::portraitSize() const
{
    const int id = m_paper->currentData().toInt();
    if (id != customPaper)
        return QPageSize::size(QPageSize::PageSizeId(id), QPageSize::Point);
    return upright(QSizeF(m_width->value(), m_height->value()));
}

PrintInfo PageSetupDialog::printInfo() const
{
    const int id = m_paper->currentData().toInt();
    // A typed size becomes an exact-match page, so QPageSize keeps it as typed instead of matching
    // it to a nearby standard paper.
    const QPageSize paper = id == customPaper ? QPageSize(portraitSize(), QPageSize::Point,
                                                          QString(), QPageSize::ExactMatch)
                                              : QPageSize(QPageSize::PageSizeId(id));
    // Anything but a checked Landscape button counts as portrait, including no button checked.
    const auto orientation = m_orientation->checkedId() == int(PrintInfo::Orientation::Landscape)
                                 ? QPageLayout::Landscape
                                 : QPageLayout::Portrait;
    // withPageLayout keeps the original's paper name and size when the chosen paper is within half
    // a point of them.
    PrintInfo chosen =
        PrintSession::withPageLayout(m_original, QPageLayout(paper, orientation, QMarginsF()));
    const double scale = m_scale->value() / 100.0;
    // The scale is written only when the whole percent differs from the original's rounded one. A
    // factor of 0.333, shown as 33 % and left there, stays 0.333 rather than becoming 0.33.
    if (std::lround(m_original.scalingFactor() * 100) != m_scale->value())
        chosen.setScalingFactor(scale);
    return chosen;
}
