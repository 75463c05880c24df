/*
 * Asks how many copies of each label to print. The text field's validator accepts only whole
 * numbers between MinimumCopies and MaximumCopies, and OK is enabled only while the field holds
 * such a number; validate beeps and keeps the sheet open otherwise. beginLabelCopiesSheetForWindow
 * fills the field with the current count, selected and focused, before showing the sheet.
 */
#include "LabelCopiesSheetController.h"

#include "Localization.h"
#include "Presenter.h"
#include "StringFormat.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>

void LabelCopiesSheetController::buildInterface(QDialog* window)
{
    VKSheetController::buildInterface(window);
    setWindowTitle(localized(QStringLiteral("Label Copies")));
    setPrompt(localized(QStringLiteral("Number of copies of each label:")));
    m_labelCopiesText = new QLineEdit(contentArea());
    m_labelCopiesText->setObjectName(QStringLiteral("labelCopiesText"));
    // The validator is owned by the field, so it goes with it.
    m_labelCopiesText->setValidator(
        new QIntValidator(int(MinimumCopies), int(MaximumCopies), m_labelCopiesText));
    m_labelCopiesText->setMaximumWidth(80);
    // The allowed range stands beside the number, as OK waits for one inside it.
    auto* row = new QHBoxLayout;
    row->addWidget(m_labelCopiesText);
    // The range is formatted from the same constants as the validator, so the two cannot disagree.
    m_rangeText = new QLabel(stringWithFormat(localized(QStringLiteral("(%lld to %lld)")),
                                              qlonglong(MinimumCopies), qlonglong(MaximumCopies)),
                             contentArea());
    m_rangeText->setObjectName(QStringLiteral("labelCopiesRange"));
    row->addWidget(m_rangeText);
    row->addStretch(1);
    contentLayout()->addLayout(row);
    // Connecting the field lets edits update the OK button through maintainButtons.
    connectControl(m_labelCopiesText);
}

bool LabelCopiesSheetController::maintainButtons()
{
    if (okayButton())
        okayButton()->setEnabled(m_labelCopiesText && m_labelCopiesText->hasAcceptableInput());
    return true;
}

void LabelCopiesSheetController::beginLabelCopiesSheetForWindow(QWidget* window, qint64 copies,
                                                                DidEndCallback didEnd)
{
    // Called for its effect of building the sheet, so the text field exists before it is filled.
    this->window();
    m_labelCopiesText->setText(QString::number(copies));
    m_labelCopiesText->selectAll();
    m_labelCopiesText->setFocus();
    beginSheetModalForWindow(window, std::move(didEnd));
}

qint64 LabelCopiesSheetController::labelCopies() const
{
    // Without the field the minimum count is given.
    return m_labelCopiesText ? m_labelCopiesText->text().toLongLong() : MinimumCopies;
}

bool LabelCopiesSheetController::validate()
{
    if (m_labelCopiesText && m_labelCopiesText->hasAcceptableInput())
        return true;
    Presenter::shared().beep();
    return false;
}
