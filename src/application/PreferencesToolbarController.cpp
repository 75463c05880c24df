/*
 * Sets up the Preferences window's toolbar from one fixed table of six panes. addToolbarItems
 * turns each row into an item whose identifier, label and palette label are the same unlocalized
 * name, with a tooltip that names the pane's key. toolbarDefaultItemIdentifiers lists the same
 * names in the same order. keyForPane derives each key from the row's position, so the table's
 * order fixes both the toolbar order and the keys. showChangedStyle rebuilds the toolbar in place.
 */
#include "PreferencesToolbarController.h"

#include "Toolbar.h"
#include "VKToolbarCategories.h"

namespace {

struct Pane {
    const char* identifier; // also its label and palette label, never localized
    const char* image;
    const char* action;
};

// The row order is also the key order: Updates is Alt+1 and so on, through Special at Alt+6.
constexpr Pane panes[] = {
    {"Updates", "UpdatesPane", "showUpdatesTab:"},    {"General", "GeneralPane", "showGeneralTab:"},
    {"Modem", "ModemPane", "showModemTab:"},          {"Dialing", "DialingPane", "showDialingTab:"},
    {"Services", "ServicesPane", "showServicesTab:"}, {"Special", "SpecialPane", "showSpecialTab:"},
};

} // namespace

void PreferencesToolbarController::addToolbarItems()
{
    toolbar()->setDisplayMode(Toolbar::DisplayMode::IconAndLabel);
    toolbar()->setAllowsUserCustomization(false);
    int index = 0;
    for (const Pane& pane : panes) {
        const QString name = QString::fromLatin1(pane.identifier);
        // index++ keeps in step with the table, so the third row, Modem, gets Alt+3 in its
        // tooltip, written in the platform's native form.
        const QString toolTip = QStringLiteral("%1 (%2)").arg(
            name, keyForPane(index++).toString(QKeySequence::NativeText));
        VKToolbarCategories::addToolbarItem(toolbarItems(), name, name, name, toolTip,
                                            QString::fromLatin1(pane.image), true, nullptr,
                                            QString::fromLatin1(pane.action));
    }
}

QKeySequence PreferencesToolbarController::keyForPane(int index)
{
    // Qt's digit key codes are consecutive, so the indexes 0 to 5 used here give Alt+1 to Alt+6.
    return QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key(Qt::Key_1 + index)));
}

QStringList PreferencesToolbarController::toolbarDefaultItemIdentifiers(Toolbar*)
{
    QStringList identifiers;
    for (const Pane& pane : panes)
        identifiers.append(QString::fromLatin1(pane.identifier));
    return identifiers;
}

void PreferencesToolbarController::showChangedStyle()
{
    // The editor's toolbar shows its view button for the window's mode before installing;
    // the Preferences window has no such button, so nothing comes between.
    makeToolbar(false, false);
}
