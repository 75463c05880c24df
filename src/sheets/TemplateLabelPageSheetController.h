/*
 * Declares the label page sheet: it adds the grid fields to the base page sheet and fills in the
 * hooks the base calls while preparing, checking, storing, previewing and describing the settings.
 */
#pragma once

#include "TemplatePageSheetController.h"

// The label sheet: the grid of rows and columns, margins and spacing.
class TemplateLabelPageSheetController : public TemplatePageSheetController {
    Q_OBJECT

public:
    QLineEdit* sizeColumnsField() const { return m_sizeColumnsField; }
    QLineEdit* sizeRowsField() const { return m_sizeRowsField; }
    QLineEdit* marginsTopField() const { return m_marginsTopField; }
    QLineEdit* marginsLeftField() const { return m_marginsLeftField; }
    // This field and the right margin field are read-only; they show values derived from the
    // stored settings.
    QLineEdit* marginsBottomField() const { return m_marginsBottomField; }
    QLineEdit* marginsRightField() const { return m_marginsRightField; }
    QLineEdit* spacingVerticalField() const { return m_spacingVerticalField; }
    QLineEdit* spacingHorizontalField() const { return m_spacingHorizontalField; }

protected:
    QString nibName() const override { return QStringLiteral("TemplateLabelPageSheet"); }
    // Called from the base buildInterface after the width and height row and before the units
    // choice.
    void addFields(QGridLayout* grid, int& row) override;
    void prepareFields() override;
    bool fieldsAreValid() const override;
    // Opened by the base sheet's help().
    QString helpPage() const override { return QStringLiteral("TemplatesEditLabel.html"); }
    void updateFields(qint64 units) override;
    // Called by the base sheet after it stores the settings and redraws the preview.
    void didApply() override;
    // Empty when the labels fit; a non-empty text makes the base okay keep the sheet up.
    QString paperOverflow() const override;

private:
    QLineEdit* m_sizeColumnsField = nullptr;
    QLineEdit* m_sizeRowsField = nullptr;
    QLineEdit* m_marginsTopField = nullptr;
    QLineEdit* m_marginsLeftField = nullptr;
    QLineEdit* m_marginsBottomField = nullptr;
    QLineEdit* m_marginsRightField = nullptr;
    QLineEdit* m_spacingVerticalField = nullptr;
    QLineEdit* m_spacingHorizontalField = nullptr;
};
