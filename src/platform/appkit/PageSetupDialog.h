#pragma once

#include "PrintInfo.h"

#include <QDialog>
#include <QPageSize>

class QButtonGroup;
class QComboBox;
class QDoubleSpinBox;
class QSpinBox;

// Paper, orientation and scale of a document's print settings, chosen without a printer:
// Qt's own page setup refuses to work where no printer is installed, and a user who
// prints to PDF files has none. A printer's own settings stay in its print dialog.
class PageSetupDialog : public QDialog {
public:
    explicit PageSetupDialog(const PrintInfo& printInfo, QWidget* parent = nullptr);

    // The settings as chosen; a field left as it was keeps what the settings held.
    PrintInfo printInfo() const;

    QComboBox* paperMenu() const { return m_paper; }
    QDoubleSpinBox* widthField() const { return m_width; }
    QDoubleSpinBox* heightField() const { return m_height; }
    QButtonGroup* orientationGroup() const { return m_orientation; }
    QSpinBox* scaleField() const { return m_scale; }

    // Chooses a paper from the menu; false when the menu has none of that kind.
    bool choosePaper(QPageSize::PageSizeId id);
    void chooseOrientation(PrintInfo::Orientation orientation);

private:
    void paperChosen();
    // The size in points, upright, of the paper chosen or typed.
    QSizeF portraitSize() const;

    PrintInfo m_original;
    QComboBox* m_paper = nullptr;
    QDoubleSpinBox* m_width = nullptr;
    QDoubleSpinBox* m_height = nullptr;
    QButtonGroup* m_orientation = nullptr;
    QSpinBox* m_scale = nullptr;
};
