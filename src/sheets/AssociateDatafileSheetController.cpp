/*
 * Runs a sheet whose pop-up menu lists the datafiles found in the datafiles folder, plus None.
 * Picking an entry records it and ends the sheet with okay at once. The menu is rebuilt each time
 * the sheet begins, keeping only its first item, and the chosen action is reset on begin and on
 * recycle.
 */
#include "AssociateDatafileSheetController.h"

#include "DatafileFolderWalk.h"
#include "Localization.h"
#include "PopUpButton.h"

#include <QAction>
#include <QMenu>

void AssociateDatafileSheetController::buildInterface(QDialog* window)
{
    VKSheetController::buildInterface(window);
    setWindowTitle(localized(QStringLiteral("Associate Datafile")));
    setPrompt(
        localized(QStringLiteral("Choose the datafile that supplies this template's records.")));
    m_datafilesPopup = new PopUpButton(contentArea());
    m_datafilesPopup->setObjectName(QStringLiteral("datafilesPopup"));
    // This title entry is index 0 of the menu. updateDatafilesMenu removes items from index 1
    // onward, so it survives every rebuild.
    m_datafilesPopup->menu()->addAction(localized(QStringLiteral("Select Datafile")));
    contentLayout()->addWidget(m_datafilesPopup);
}

void AssociateDatafileSheetController::recycle()
{
    VKSheetController::recycle();
    m_specifiedDatafile = nullptr;
}

void AssociateDatafileSheetController::beginDatafileSheetForWindow(QWidget* window,
                                                                   DidEndCallback didEnd)
{
    this->window();
    // The menu is rebuilt after the sheet begins and item 0 is then selected, so the pop-up shows
    // its title rather than an earlier choice.
    m_specifiedDatafile = nullptr;
    beginSheetModalForWindow(window, std::move(didEnd));
    updateDatafilesMenu();
    m_datafilesPopup->selectItemAtIndex(0);
    // The choice is the pop-up's: the keyboard starts there, not on OK (a reused sheet
    // keeps the focus it was left with), and Return there opens the menu.
    m_datafilesPopup->setAutoDefault(true);
    m_datafilesPopup->setFocus(Qt::OtherFocusReason);
}

void AssociateDatafileSheetController::updateDatafilesMenu()
{
    this->window();
    QMenu* menu = m_datafilesPopup->menu();
    DatafileFolderWalk::removeItemsFromIndex(menu, 1);
    QAction* none = menu->addAction(localized(QStringLiteral("None")));
    connect(none, &QAction::triggered, this, [this] { specifyNoDatafile(); });
    menu->addSeparator();
    // An empty folder path leaves the menu with just the title, None and the separator. The array
    // the walk fills is discarded.
    const QString folder = DatafileFolderWalk::datafilesFolderPath();
    PlistArray unused;
    if (!folder.isEmpty())
        DatafileFolderWalk([this](QAction* item) {
            connect(item, &QAction::triggered, this, [this, item] { specifyDatafile(item); });
        }).scanDirectory(folder, menu, unused);
    m_datafilesPopup->synchronizeTitleAndSelectedItem();
}

// Choosing a menu entry ends the sheet at once through okay; there is no separate confirm step.
void AssociateDatafileSheetController::specifyDatafile(QAction* item)
{
    m_specifiedDatafile = item;
    okay();
}

void AssociateDatafileSheetController::specifyNoDatafile()
{
    m_specifiedDatafile = nullptr;
    okay();
}
