/*
 * Builds the application's single set of menus and hands them to windows. The constructor creates
 * the top-level menus in menu-bar order. Each item is bound to a selector string through
 * m_binding, which routes it to the first responder, and gets a shortcut built from a key and a
 * modifier mask. m_topMenus owns the top-level menus and parent menus own their submenus, while
 * members keep the menus and items other code fills or retitles. installInto gives an editor every
 * top-level menu but Template, installTemplateMenusInto gives a page window those not marked
 * datafile-only, and Select Datafile is refilled whenever Template opens.
 */
#include "ApplicationMenus.h"

#include "ActionRouter.h"
#include "DatafileFolderWalk.h"
#include "EditorScaleController.h"
#include "ImportCommands.h"
#include "KeyEquivalents.h"
#include "Localization.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>

namespace {

// Short names for the modifier masks, combined with | in the addItem calls below.
constexpr unsigned Command = KeyEquivalents::CommandKeyMask;
constexpr unsigned Control = KeyEquivalents::ControlKeyMask;
constexpr unsigned Option = KeyEquivalents::AlternateKeyMask;

} // namespace

// Falls back to ActionRouter::firstResponder when no function is given. The build calls run in
// menu-bar order, because each top-level menu is appended to m_topMenus and installInto adds them
// in that order.
ApplicationMenus::ApplicationMenus(ActionBinding::FirstResponderFunction firstResponder)
    : m_binding(firstResponder ? std::move(firstResponder) : &ActionRouter::firstResponder)
{
    buildFileMenu();
    buildEditMenu();
    buildViewMenu();
    buildRecordsMenu();
    buildFieldsMenu();
    buildDatafileMenu();
    buildFormatMenu();
    buildTemplateMenu();
    // The Dial menu gets no items here. It counts as datafile-only, and dialMenuDidChange hides it
    // in editor menu bars while it is empty.
    m_dialMenu = makeMenu(QStringLiteral("&Dial"));
    m_datafileOnlyMenus.push_back(m_dialMenu);
    buildHelpMenu();

    // makeMenu already put each submenu under validation; top-level menus are put under it only
    // here.
    for (const auto& menu : m_topMenus)
        m_binding.validateWhenShown(menu.get());
    // A menu that its feature has not filled yet is shown, disabled.
    QObject::connect(m_recordsMenu, &QMenu::aboutToShow, m_recordsMenu, [this] {
        // Checked each time the Records menu opens, since Sort Tasks starts empty and may be
        // filled later.
        m_sortTasksMenu->menuAction()->setEnabled(!m_sortTasksMenu->isEmpty());
    });
}

// The unique pointers in m_topMenus delete the top-level menus, and Qt's parent ownership takes
// their submenus and actions with them.
ApplicationMenus::~ApplicationMenus() = default;

// With a parent, the new menu becomes a submenu and is validated at once. Without one, it becomes
// a top-level menu owned by m_topMenus, which the constructor validates after all menus exist.
// Either way the title is localized first.
QMenu* ApplicationMenus::makeMenu(const QString& title, QMenu* parent)
{
    if (parent) {
        // Owned by its parent menu, and validated with it.
        auto* menu = new QMenu(localized(title), parent);
        parent->addMenu(menu);
        m_binding.validateWhenShown(menu);
        return menu;
    }
    m_topMenus.push_back(std::make_unique<QMenu>(localized(title)));
    return m_topMenus.back().get();
}

// Localizes the title, sets the shortcut from the key and mask, and binds the action to the
// selector. The action is returned so callers can give it data, make it checkable or keep it.
QAction* ApplicationMenus::addItem(QMenu* menu, const QString& title, const QString& selector,
                                   const QString& keyEquivalent, unsigned modifierMask)
{
    QAction* action = menu->addAction(localized(title));
    KeyEquivalents::setShortcut(action, KeyEquivalents::keySequence(keyEquivalent, modifierMask));
    m_binding.bind(action, selector);
    return action;
}

QAction* ApplicationMenus::addItem(QMenu* menu, const QString& title, const QString& selector,
                                   const QString& keyEquivalent)
{
    // Command alone is the default modifier for an item that names a key.
    return addItem(menu, title, selector, keyEquivalent, Command);
}

void ApplicationMenus::buildFileMenu()
{
    // Kept in m_fileMenu as well as in m_topMenus.
    QMenu* file = m_fileMenu = makeMenu(QStringLiteral("&File"));
    addItem(file, QStringLiteral("New Datafile…"), QStringLiteral("newDatafile:"), QStringLiteral("n"));
    addItem(file, QStringLiteral("Open…"), QStringLiteral("openDocument:"), QStringLiteral("o"));
    // The application fills both after their fixed items with the files of its folders.
    m_datafilesMenu = makeMenu(QStringLiteral("Datafiles"), file);
    // The Datafiles menu's fixed items; the separator after them ends the fixed part.
    addItem(m_datafilesMenu, QStringLiteral("Datafile Hot Keys…"),
            QStringLiteral("editDatafileHotKeys:"));
    addItem(m_datafilesMenu, QStringLiteral("Show Datafiles Folder"),
            QStringLiteral("revealDatafilesFolderInFinder:"));
    addItem(m_datafilesMenu, QStringLiteral("Change Datafiles Folder…"),
            QStringLiteral("resetDatafilesFolder:"));
    m_datafilesMenu->addSeparator();
    // Templates holds two creation items, a separator and two folder items before its closing
    // separator.
    m_templatesMenu = makeMenu(QStringLiteral("Templates"), file);
    addItem(m_templatesMenu, QStringLiteral("New Label…"), QStringLiteral("newLabel:"));
    addItem(m_templatesMenu, QStringLiteral("New Envelope…"), QStringLiteral("newEnvelope:"));
    m_templatesMenu->addSeparator();
    addItem(m_templatesMenu, QStringLiteral("Show Templates Folder"),
            QStringLiteral("revealTemplatesFolderInFinder:"));
    addItem(m_templatesMenu, QStringLiteral("Change Templates Folder…"),
            QStringLiteral("resetTemplatesFolder:"));
    m_templatesMenu->addSeparator();
    m_importMenu = makeMenu(QStringLiteral("Import"), file);
    // One item per import command, in the order importCommands() returns them. Each title is read
    // as UTF-8 and each selector as Latin-1.
    for (const ImportCommand& command : importCommands())
        addItem(m_importMenu, QString::fromUtf8(command.title), QString::fromLatin1(command.selector));
    addItem(file, QStringLiteral("Get Datafile from Norva Mobile…"), QStringLiteral("startWiFiListRequest:"));
    file->addSeparator();
    addItem(file, QStringLiteral("Close"), QStringLiteral("performClose:"), QStringLiteral("w"));
    addItem(file, QStringLiteral("Close All"), QStringLiteral("closeAllOpenDatafiles:"));
    // Save uses lowercase s and Save As the uppercase S on the next line, so the two shortcuts
    // differ only by case.
    addItem(file, QStringLiteral("Save"), QStringLiteral("saveDocument:"), QStringLiteral("s"));
    addItem(file, QStringLiteral("Save As…"), QStringLiteral("saveDocumentAs:"), QStringLiteral("S"));
    // Titled for the datafile in front by its editor window.
    m_saveAsOtherFormatItem = addItem(file, QStringLiteral("Save As Norva Mobile Datafile..."),
                                      QStringLiteral("saveAsOtherFormatDatafile:"));
    addItem(file, QStringLiteral("Save Selected Records…"), QStringLiteral("saveSelectedAs:"));
    addItem(file, QStringLiteral("Split Datafile…"), QStringLiteral("splitDatafile:"));
    addItem(file, QStringLiteral("Revert to Saved"), QStringLiteral("revertDocumentToSaved:"));
    file->addSeparator();
    // Clone-window and file-manager items have no key equivalent.
    addItem(file, QStringLiteral("Open Clone Window"), QStringLiteral("openCloneWindow:"));
    addItem(file, QStringLiteral("Show in File Manager"), QStringLiteral("revealInFinder:"));
    file->addSeparator();
    // Page Setup has no key equivalent; Print takes p.
    addItem(file, QStringLiteral("Page Setup…"), QStringLiteral("runPageLayout:"));
    addItem(file, QStringLiteral("Print…"), QStringLiteral("printDocument:"), QStringLiteral("p"));
    addItem(file, QStringLiteral("Print Current Record"), QStringLiteral("printCurrentRecord:"));
    addItem(file, QStringLiteral("Print All Records, One per Page"),
            QStringLiteral("printAllIndividualBasicViewRecords:"));
    addItem(file, QStringLiteral("Print All Records, One after Another"),
            QStringLiteral("printAllContinuousBasicViewRecords:"));
    addItem(file, QStringLiteral("Print List View"), QStringLiteral("printAllListViewRecords:"));
    addItem(file, QStringLiteral("Print Selected Text"), QStringLiteral("printSelection:"));
    addItem(file, QStringLiteral("Print Single Envelope or Label"),
            QStringLiteral("printSingleEnvelopeOrLabel:"));
    addItem(file, QStringLiteral("Print Single Envelope or Label from Clipboard"),
            QStringLiteral("printSingleEnvelopeOrLabelFromClipboard:"));
    addItem(file, QStringLiteral("Print Test Sheet"), QStringLiteral("printTestSheet:"));
    file->addSeparator();
    // Quit is bound to its selector like every other item, so it too goes through m_binding.
    addItem(file, QStringLiteral("Quit"), QStringLiteral("quit:"), QStringLiteral("q"));
}

void ApplicationMenus::buildEditMenu()
{
    QMenu* edit = m_editMenu = makeMenu(QStringLiteral("&Edit"));
    // Undo and Redo share the letter z, lowercase and uppercase.
    addItem(edit, QStringLiteral("Undo"), QStringLiteral("undo:"), QStringLiteral("z"));
    addItem(edit, QStringLiteral("Redo"), QStringLiteral("redo:"), QStringLiteral("Z"));
    edit->addSeparator();
    addItem(edit, QStringLiteral("Cut"), QStringLiteral("cut:"), QStringLiteral("x"));
    addItem(edit, QStringLiteral("Copy"), QStringLiteral("copy:"), QStringLiteral("c"));
    addItem(edit, QStringLiteral("Paste"), QStringLiteral("paste:"), QStringLiteral("v"));
    // The three paste variants have no key equivalents and differ only by selector.
    addItem(edit, QStringLiteral("Paste as Plain Text"), QStringLiteral("pastePlainText:"));
    addItem(edit, QStringLiteral("Paste Style"), QStringLiteral("pasteFTAStyle:"));
    addItem(edit, QStringLiteral("Paste Ruler"), QStringLiteral("pasteFTARuler:"));
    addItem(edit, QStringLiteral("Select All"), QStringLiteral("selectAll:"), QStringLiteral("a"));
    edit->addSeparator();
    // The copy-record items have no key equivalents.
    addItem(edit, QStringLiteral("Copy Address Block"), QStringLiteral("copyAddressBlock:"));
    addItem(edit, QStringLiteral("Copy Record Link"), QStringLiteral("copyRecordIdentifierToPasteboard:"));
    addItem(edit, QStringLiteral("Copy Record"), QStringLiteral("copyRecord:"));
    addItem(edit, QStringLiteral("Copy Record with Field Names"),
            QStringLiteral("copyRecordWithFieldNames:"));
    edit->addSeparator();
    // Command with Option, so this t stays apart from Show Font Panel's t with Command alone.
    addItem(edit, QStringLiteral("Insert Date/Time"), QStringLiteral("insertDateTime:"),
            QStringLiteral("t"), Command | Option);
    // Uppercase L with Command and Control.
    addItem(edit, QStringLiteral("Insert Link To File or Folder"), QStringLiteral("insertFileLink:"),
            QStringLiteral("L"), Command | Control);
    // g with Command, Option and Control, kept apart from Find Next's g with Command alone.
    addItem(edit, QStringLiteral("Grab Web Address"), QStringLiteral("grabURLWithToggle:"),
            QStringLiteral("g"), Command | Option | Control);
    addItem(edit, QStringLiteral("Grab Web Address and Paste Its Page"),
            QStringLiteral("grabURLWithPaste:"));
    addItem(edit, QStringLiteral("Grab Web Address and Paste Its Page as Plain Text"),
            QStringLiteral("grabURLPastePlainText:"));
    addItem(edit, QStringLiteral("Grab Web Address Only"), QStringLiteral("grabURLWithoutPaste:"));
    edit->addSeparator();
    // Find is a submenu of Edit, so makeMenu validates it right away.
    QMenu* find = makeMenu(QStringLiteral("Find"), edit);
    // Find Next and Find Previous share the letter g, lowercase and uppercase.
    addItem(find, QStringLiteral("Find Next"), QStringLiteral("forwardSearchForFindBoxText:"),
            QStringLiteral("g"));
    addItem(find, QStringLiteral("Find Previous"), QStringLiteral("reverseSearchForFindBoxText:"),
            QStringLiteral("G"));
    addItem(find, QStringLiteral("Find Next and Edit"), QStringLiteral("forwardSearchHighlight:"));
    addItem(find, QStringLiteral("Find Previous and Edit"), QStringLiteral("reverseSearchHighlight:"));
    addItem(find, QStringLiteral("Skip Record and Find Next"), QStringLiteral("skipThenSearchForward:"));
    addItem(find, QStringLiteral("Skip Record and Find Previous"),
            QStringLiteral("skipThenReverseSearch:"));
    addItem(find, QStringLiteral("Find Next in Clone Window"), QStringLiteral("findNextInClone:"));
    addItem(find, QStringLiteral("Use Selection for Find"), QStringLiteral("copySelectionToFindBox:"));
    // The & key with Command.
    addItem(find, QStringLiteral("And Search"), QStringLiteral("insertAmpersand:"), QStringLiteral("&"));
    find->addSeparator();
    // The two dialog items open panels that the application builds through its panel factories.
    addItem(find, QStringLiteral("Find and Replace…"), QStringLiteral("startFindAndReplace:"));
    addItem(find, QStringLiteral("Multi-File Find…"), QStringLiteral("startMultiFileFind:"));
    find->addSeparator();
    // Retitled by the editor as the lock changes.
    m_searchOptionLockItem = addItem(find, QStringLiteral("Disable Search Option Button"),
                                     QStringLiteral("toggleSearchOptionLock:"));
    edit->addSeparator();
    // Preferences takes the comma key with Command.
    addItem(edit, QStringLiteral("Preferences…"), QStringLiteral("startPreferences:"),
            QStringLiteral(","));
}

void ApplicationMenus::buildViewMenu()
{
    // The View menu is kept in no member and is reached only through m_topMenus.
    QMenu* view = makeMenu(QStringLiteral("&View"));
    addItem(view, QStringLiteral("Switch View"), QStringLiteral("switchView:"), QStringLiteral("V"));
    addItem(view, QStringLiteral("Zoom to Printing Size"), QStringLiteral("zoomToPrintingSize:"));
    view->addSeparator();
    // Kept in m_scaleMenu, which each editor window receives.
    m_scaleMenu = makeMenu(QStringLiteral("Scale"), view);
    // The item's data is its step.
    for (int tag = 0; tag < int(EditorScaleController::Steps.size()); ++tag) {
        // Every step item shares the scaleFTA: selector, so the handler tells them apart by index:
        // the third entry of Steps carries data 2. Each item is checkable, so the current scale
        // can be marked.
        QAction* step = addItem(m_scaleMenu, QString::fromLatin1(EditorScaleController::Steps[tag].label),
                                QStringLiteral("scaleFTA:"));
        step->setData(tag);
        step->setCheckable(true);
    }
    // Reduce uses the _ key and Enlarge the + key, both with Command.
    addItem(view, QStringLiteral("Reduce"), QStringLiteral("decreaseScale:"), QStringLiteral("_"));
    addItem(view, QStringLiteral("Enlarge"), QStringLiteral("increaseScale:"), QStringLiteral("+"));
    view->addSeparator();
    // The activation items have no key equivalents.
    addItem(view, QStringLiteral("Edit Field"), QStringLiteral("activateField:"));
    addItem(view, QStringLiteral("Edit Field in Next Record"), QStringLiteral("activateFieldInNextRecord:"));
    addItem(view, QStringLiteral("Go to Find Box"), QStringLiteral("activateFindBox:"));
    addItem(view, QStringLiteral("Edit Freeform Text"), QStringLiteral("activateFreeformText:"));
    view->addSeparator();
    addItem(view, QStringLiteral("Update Line Wrapping"), QStringLiteral("updateLineWrapping:"));
    view->addSeparator();
    // The toolbar items have no key equivalents.
    addItem(view, QStringLiteral("Show or Hide Toolbar"), QStringLiteral("showHideToolbar:"));
    addItem(view, QStringLiteral("Customize Toolbar…"), QStringLiteral("customizeToolbar:"));
    addItem(view, QStringLiteral("Toggle Toolbar Style"), QStringLiteral("toggleToolbarStyle:"));
    view->addSeparator();
    addItem(view, QStringLiteral("Show Record Info"), QStringLiteral("showRecordInfo:"));
}

void ApplicationMenus::buildRecordsMenu()
{
    // Kept in m_recordsMenu so the constructor can hook its aboutToShow signal.
    QMenu* records = m_recordsMenu = makeMenu(QStringLiteral("&Records"));
    // The ; and ' keys move between records. Command alone steps one record, Command with Control
    // goes to the first or last, and Command, Control and Option move Back and Forward.
    addItem(records, QStringLiteral("First Record"), QStringLiteral("goToFirstRecord:"),
            QStringLiteral(";"), Command | Control);
    addItem(records, QStringLiteral("Previous Record"), QStringLiteral("goToPreviousRecord:"),
            QStringLiteral(";"));
    addItem(records, QStringLiteral("Next Record"), QStringLiteral("goToNextRecord:"),
            QStringLiteral("'"));
    addItem(records, QStringLiteral("Last Record"), QStringLiteral("goToLastRecord:"),
            QStringLiteral("'"), Command | Control);
    addItem(records, QStringLiteral("Go to Record Number…"), QStringLiteral("goToRecordNumber:"));
    records->addSeparator();
    addItem(records, QStringLiteral("Back"), QStringLiteral("goBackOneRecord:"), QStringLiteral(";"),
            Command | Control | Option);
    addItem(records, QStringLiteral("Forward"), QStringLiteral("goForwardOneRecord:"),
            QStringLiteral("'"), Command | Control | Option);
    records->addSeparator();
    // The field-stepping items have no key equivalents.
    addItem(records, QStringLiteral("Next Field"), QStringLiteral("selectNextField:"));
    addItem(records, QStringLiteral("Previous Field"), QStringLiteral("selectPreviousField:"));
    addItem(records, QStringLiteral("Same Field in Next Record"), QStringLiteral("selectNextRecord:"));
    addItem(records, QStringLiteral("Same Field in Previous Record"),
            QStringLiteral("selectPreviousRecord:"));
    records->addSeparator();
    // Add Record takes = and Delete Record takes -, both with Command.
    addItem(records, QStringLiteral("Add Record"), QStringLiteral("addRecordWithToggle:"),
            QStringLiteral("="));
    addItem(records, QStringLiteral("Add Empty Record"), QStringLiteral("addRecord:"));
    addItem(records, QStringLiteral("Add Record with Paste"), QStringLiteral("addRecordWithPaste:"));
    addItem(records, QStringLiteral("Add Record with Paste as Plain Text"),
            QStringLiteral("addRecordWithPasteAsPlainText:"));
    addItem(records, QStringLiteral("Add Record from Text File…"),
            QStringLiteral("importTextFileAsRecord:"));
    addItem(records, QStringLiteral("Duplicate Record"), QStringLiteral("duplicateCurrentRecord:"));
    addItem(records, QStringLiteral("Delete Record"), QStringLiteral("deleteRecordWithToggle:"),
            QStringLiteral("-"));
    // Three delete variants differ only by selector and carry no key equivalents.
    addItem(records, QStringLiteral("Delete Record…"), QStringLiteral("deleteRecord:"));
    addItem(records, QStringLiteral("Delete Record Without Warning"),
            QStringLiteral("deleteRecordWithoutWarning:"));
    addItem(records, QStringLiteral("Delete All Selected Records…"),
            QStringLiteral("deleteAllSelectedRecords:"));
    addItem(records, QStringLiteral("Remove Duplicate Records…"), QStringLiteral("removeDuplicateRecords:"));
    records->addSeparator();
    // Record-moving items have no key equivalents.
    addItem(records, QStringLiteral("Make This the First Record"), QStringLiteral("makeThisTheFirstRecord:"));
    addItem(records, QStringLiteral("Make This the Last Record"), QStringLiteral("makeThisTheLastRecord:"));
    addItem(records, QStringLiteral("Move After Record Number…"), QStringLiteral("moveAfterRecordNumber:"));
    records->addSeparator();
    // The lock items act on the current or the selected records, each with its own selector.
    addItem(records, QStringLiteral("Lock or Unlock Record"), QStringLiteral("toggleRecordLocked:"));
    addItem(records, QStringLiteral("Lock All Selected Records"), QStringLiteral("lockAllRecords:"));
    addItem(records, QStringLiteral("Unlock All Selected Records"), QStringLiteral("unlockAllRecords:"));
    addItem(records, QStringLiteral("Revert Locks of Selected Records"),
            QStringLiteral("revertAllRecordsLockedState:"));
    records->addSeparator();
    // The selection items have no key equivalents.
    addItem(records, QStringLiteral("Select Records…"), QStringLiteral("selectRecords:"));
    addItem(records, QStringLiteral("Select from Omitted Records…"), QStringLiteral("selectFromOmitted:"));
    addItem(records, QStringLiteral("Select All Records"), QStringLiteral("selectAllRecords:"));
    addItem(records, QStringLiteral("Show Omitted Records"), QStringLiteral("switchToOmitted:"));
    addItem(records, QStringLiteral("Omit Current Record"), QStringLiteral("deselectCurrentRecord:"));
    addItem(records, QStringLiteral("Revert to Previous Selection"),
            QStringLiteral("revertToPreviousSelection:"));
    records->addSeparator();
    addItem(records, QStringLiteral("Sort…"), QStringLiteral("sortDatafile:"));
    // Sort Tasks is left empty here and kept in m_sortTasksMenu for its feature to fill; until
    // then it is shown disabled.
    m_sortTasksMenu = makeMenu(QStringLiteral("Sort Tasks"), records);
    // Quick Sort is kept in m_sortMenu and handed to each editor with the eight sort items added
    // below.
    m_sortMenu = makeMenu(QStringLiteral("Quick Sort"), records);
    addItem(m_sortMenu, QStringLiteral("Sort A to Z"), QStringLiteral("sortAlpha:"));
    addItem(m_sortMenu, QStringLiteral("Sort Z to A"), QStringLiteral("sortAlphaReverse:"));
    addItem(m_sortMenu, QStringLiteral("Sort as Numbers, Ascending"), QStringLiteral("sortNumeric:"));
    addItem(m_sortMenu, QStringLiteral("Sort as Numbers, Descending"), QStringLiteral("sortNumericReverse:"));
    addItem(m_sortMenu, QStringLiteral("Sort as Dates, Oldest First"), QStringLiteral("sortAsStandardDates:"));
    addItem(m_sortMenu, QStringLiteral("Sort as Dates, Newest First"),
            QStringLiteral("sortAsStandardDatesReverse:"));
    addItem(m_sortMenu, QStringLiteral("Sort as E-mail Dates, Oldest First"),
            QStringLiteral("sortAsEmailDates:"));
    addItem(m_sortMenu, QStringLiteral("Sort as E-mail Dates, Newest First"),
            QStringLiteral("sortAsEmailDatesReverse:"));
}

void ApplicationMenus::buildFieldsMenu()
{
    // Fields appears only in editor menu bars: its entry in m_datafileOnlyMenus keeps it out of
    // template page windows.
    QMenu* fields = makeMenu(QStringLiteral("Fie&lds"));
    m_datafileOnlyMenus.push_back(fields);
    addItem(fields, QStringLiteral("Modify Fields…"), QStringLiteral("modifyFields:"));
    addItem(fields, QStringLiteral("Add Field with Content…"), QStringLiteral("addFieldWithContent:"));
    addItem(fields, QStringLiteral("Fill Empty Fields…"), QStringLiteral("fillEmptyFields:"));
    addItem(fields, QStringLiteral("Replace Field Contents…"), QStringLiteral("replaceFieldContents:"));
    addItem(fields, QStringLiteral("Total Field Contents…"), QStringLiteral("totalFieldContents:"));
    addItem(fields, QStringLiteral("Transfer Field Contents…"), QStringLiteral("transferFieldContents:"));
    fields->addSeparator();
    addItem(fields, QStringLiteral("Move Text Elements into Fields…"), QStringLiteral("moveTextElements:"));
    addItem(fields, QStringLiteral("Move Freeform Text into Fields"),
            QStringLiteral("moveCurrentFreeformTextIntoFields:"));
    addItem(fields, QStringLiteral("Move All Freeform Text into Fields"),
            QStringLiteral("moveAllFreeformTextIntoFields:"));
    addItem(fields, QStringLiteral("Make Telephone Links"),
            QStringLiteral("createLinksForAllTelephoneNumbers:"));
    fields->addSeparator();
    addItem(fields, QStringLiteral("Deactivate Field Link"), QStringLiteral("deactivateFieldLink:"));
}

void ApplicationMenus::buildDatafileMenu()
{
    // Datafile is datafile-only too, so page windows never show it.
    QMenu* datafile = makeMenu(QStringLiteral("D&atafile"));
    m_datafileOnlyMenus.push_back(datafile);
    addItem(datafile, QStringLiteral("Datafile Settings…"), QStringLiteral("editDatafileSettings:"));
    addItem(datafile, QStringLiteral("Freeform Text Font…"), QStringLiteral("setCurrentTextFont:"));
    addItem(datafile, QStringLiteral("Merge Datafiles…"), QStringLiteral("mergeDatafiles:"));
    datafile->addSeparator();
    // The sync items have no key equivalents.
    addItem(datafile, QStringLiteral("Synchronize"), QStringLiteral("synchronizeDatafiles:"));
    addItem(datafile, QStringLiteral("Save As New Sync File…"), QStringLiteral("saveAsNewSyncFile:"));
    addItem(datafile, QStringLiteral("Remove Sync ID"), QStringLiteral("removeSyncID:"));
    datafile->addSeparator();
    // Export is a submenu of Datafile and is validated with it.
    QMenu* exports = makeMenu(QStringLiteral("Export"), datafile);
    addItem(exports, QStringLiteral("As CSV…"), QStringLiteral("exportAsCSV:"));
    addItem(exports, QStringLiteral("As Tab-Delimited Text…"), QStringLiteral("exportAsTabDelimited:"));
    addItem(exports, QStringLiteral("As Text File…"), QStringLiteral("exportAsTextFile:"));
    addItem(exports, QStringLiteral("As Freeform Text…"), QStringLiteral("exportAsFreeformDatafile:"));
    addItem(exports, QStringLiteral("As Norva 2 Datafile…"), QStringLiteral("exportAsNorva2Datafile:"));
}

void ApplicationMenus::buildFormatMenu()
{
    // "Format": a mobile datafile's editor knows this menu by its title.
    QMenu* format = makeMenu(QStringLiteral("F&ormat"));
    // Format is datafile-only as well.
    m_datafileOnlyMenus.push_back(format);
    // b, i and u with Command.
    addItem(format, QStringLiteral("Bold"), QStringLiteral("toggleBold:"), QStringLiteral("b"));
    addItem(format, QStringLiteral("Italic"), QStringLiteral("toggleItalic:"), QStringLiteral("i"));
    addItem(format, QStringLiteral("Underline"), QStringLiteral("underline:"), QStringLiteral("u"));
    // The tags say which way the size goes.
    addItem(format, QStringLiteral("Bigger"), QStringLiteral("modifyFont:"))->setData(3);
    // Smaller shares modifyFont: with Bigger; only its data differs.
    addItem(format, QStringLiteral("Smaller"), QStringLiteral("modifyFont:"))->setData(4);
    // Kern, Ligatures and Baseline each start with a Use Default item, and each is a submenu
    // validated by makeMenu.
    QMenu* kerning = makeMenu(QStringLiteral("Kern"), format);
    addItem(kerning, QStringLiteral("Use Default"), QStringLiteral("useStandardKerning:"));
    addItem(kerning, QStringLiteral("Use None"), QStringLiteral("turnOffKerning:"));
    addItem(kerning, QStringLiteral("Tighten"), QStringLiteral("tightenKerning:"));
    addItem(kerning, QStringLiteral("Loosen"), QStringLiteral("loosenKerning:"));
    QMenu* ligatures = makeMenu(QStringLiteral("Ligatures"), format);
    addItem(ligatures, QStringLiteral("Use Default"), QStringLiteral("useStandardLigatures:"));
    addItem(ligatures, QStringLiteral("Use None"), QStringLiteral("turnOffLigatures:"));
    addItem(ligatures, QStringLiteral("Use All"), QStringLiteral("useAllLigatures:"));
    QMenu* baseline = makeMenu(QStringLiteral("Baseline"), format);
    addItem(baseline, QStringLiteral("Use Default"), QStringLiteral("unscript:"));
    addItem(baseline, QStringLiteral("Superscript"), QStringLiteral("superscript:"));
    addItem(baseline, QStringLiteral("Subscript"), QStringLiteral("subscript:"));
    addItem(baseline, QStringLiteral("Raise"), QStringLiteral("raiseBaseline:"));
    addItem(baseline, QStringLiteral("Lower"), QStringLiteral("lowerBaseline:"));
    format->addSeparator();
    // Align Left, Center and Align Right take {, | and }, all with Command; Justify has no key.
    addItem(format, QStringLiteral("Align Left"), QStringLiteral("alignLeft:"), QStringLiteral("{"));
    addItem(format, QStringLiteral("Center"), QStringLiteral("alignCenter:"), QStringLiteral("|"));
    addItem(format, QStringLiteral("Justify"), QStringLiteral("alignJustified:"));
    addItem(format, QStringLiteral("Align Right"), QStringLiteral("alignRight:"), QStringLiteral("}"));
    format->addSeparator();
    // Copy Style and Copy Ruler have no key equivalents.
    addItem(format, QStringLiteral("Copy Style"), QStringLiteral("copyFont:"));
    addItem(format, QStringLiteral("Copy Ruler"), QStringLiteral("copyRuler:"));
    format->addSeparator();
    // Show Font Panel takes t with Command alone, and Show Color Panel takes uppercase C.
    addItem(format, QStringLiteral("Show Font Panel"), QStringLiteral("orderFrontFontPanel:"),
            QStringLiteral("t"));
    addItem(format, QStringLiteral("Show Color Panel"), QStringLiteral("orderFrontColorPanel:"),
            QStringLiteral("C"));
    addItem(format, QStringLiteral("Spacing…"), QStringLiteral("orderFrontSpacingPanel:"));
    // Lowercase l with Command and Control.
    addItem(format, QStringLiteral("Open Link Panel"), QStringLiteral("orderFrontLinkPanel:"),
            QStringLiteral("l"), Command | Control);
    addItem(format, QStringLiteral("Lists…"), QStringLiteral("orderFrontListPanel:"));
    addItem(format, QStringLiteral("Table…"), QStringLiteral("orderFrontTablePanel:"));
    format->addSeparator();
    // r with Command and Option, kept apart from Remove Link's r with Command and Control.
    addItem(format, QStringLiteral("Toggle Ruler"), QStringLiteral("toggleFreeformRuler:"),
            QStringLiteral("r"), Command | Option);
    addItem(format, QStringLiteral("Toggle Highlighter"), QStringLiteral("toggleHighlighter:"),
            QStringLiteral("h"), Command | Option | Control);
    // The default-font items have no key equivalents.
    addItem(format, QStringLiteral("Apply Default Font and Ruler"),
            QStringLiteral("changeSelectedTextToDefaultFontAndRuler:"));
    addItem(format, QStringLiteral("Default Font for This Record"),
            QStringLiteral("changeCurrentRecordToDefaultFont:"));
    addItem(format, QStringLiteral("Default Font for All Selected Records"),
            QStringLiteral("changeAllToDefaultFont:"));
    addItem(format, QStringLiteral("Remove Background Colors"),
            QStringLiteral("stripAnomalousBackgroundColors:"));
    addItem(format, QStringLiteral("Remove Blank Lines"), QStringLiteral("removeBlankLines:"));
    format->addSeparator();
    QMenu* lines = makeMenu(QStringLiteral("Sort Lines"), format);
    // Sort Lines and its reverse share one selector; the plain item carries no data.
    addItem(lines, QStringLiteral("Sort Lines"), QStringLiteral("sortFreeformTextByLine:"));
    // Tag 1 sorts Z to A.
    addItem(lines, QStringLiteral("Sort Lines in Reverse Order"), QStringLiteral("sortFreeformTextByLine:"))
        ->setData(1);
    // Undo and Redo Line Sort have no key equivalents, unlike Edit's Undo and Redo.
    addItem(lines, QStringLiteral("Undo Line Sort"), QStringLiteral("undoSortByLine:"));
    addItem(lines, QStringLiteral("Redo Line Sort"), QStringLiteral("redoSortByLine:"));
    format->addSeparator();
    // a with Command and Control, kept apart from Select All's a with Command alone.
    addItem(format, QStringLiteral("Activate Links"), QStringLiteral("activateLinks:"),
            QStringLiteral("a"), Command | Control);
    addItem(format, QStringLiteral("Remove Link"), QStringLiteral("removeLink:"), QStringLiteral("r"),
            Command | Control);
    // The : key with Command.
    addItem(format, QStringLiteral("Check Spelling"), QStringLiteral("showGuessPanel:"),
            QStringLiteral(":"));
}

void ApplicationMenus::buildTemplateMenu()
{
    // The page window's toolbar commands, for the keyboard, which cannot reach a toolbar.
    QMenu* templates = makeMenu(QStringLiteral("&Template"));
    // Kept so installInto can leave it out of editor menu bars.
    m_templateMenu = templates;
    // The toolbar's Select Datafile pop-up: "None", then the datafiles folder's datafiles.
    QMenu* datafiles = makeMenu(QStringLiteral("&Select Datafile"), templates);
    // Filled as the Template menu opens, so that the submenu validates what it shows.
    QObject::connect(templates, &QMenu::aboutToShow, datafiles,
                     [this, datafiles] { fillSelectDatafileMenu(datafiles); });
    // Filled once now, so the submenu holds its None item before Template is first opened.
    fillSelectDatafileMenu(datafiles);
    templates->addSeparator();
    // The remaining Template items have no key equivalents.
    addItem(templates, QStringLiteral("Edit &Design…"), QStringLiteral("editDesignLayout:"));
    addItem(templates, QStringLiteral("Edit &Page…"), QStringLiteral("editPageLayout:"));
    addItem(templates, QStringLiteral("&Test Addresses"),
            QStringLiteral("testNonPrintableRecords:"));
    addItem(templates, QStringLiteral("&Label Copies…"), QStringLiteral("editLabelCopies:"));
}

void ApplicationMenus::fillSelectDatafileMenu(QMenu* menu)
{
    // An empty folder path skips both walks; the menu then holds only None and a separator.
    const QString folder = DatafileFolderWalk::datafilesFolderPath();
    // Walked aside first: while the folder holds the same datafiles, the items stay.
    QMenu scratch;
    PlistArray found;
    if (!folder.isEmpty())
        DatafileFolderWalk(DatafileFolderWalk::ItemMade()).scanDirectory(folder, &scratch, found);
    // A first fill always builds, since the menu is empty; after that, an unchanged entry list
    // keeps the existing items. For example, a second call with an empty folder path finds an
    // empty list equal to the stored one and returns at once.
    if (!menu->isEmpty() && PlistValue(found) == PlistValue(m_selectDatafileEntries))
        return;
    // Stored before the rebuild, so the next call compares against this list.
    m_selectDatafileEntries = found;
    // Clears every item from index 0 on, including the previous None item and separator.
    DatafileFolderWalk::removeItemsFromIndex(menu, 0);
    addItem(menu, QStringLiteral("None"), QStringLiteral("disassociateDatafile:"));
    menu->addSeparator();
    // The second walk's entry list is not needed, since found already holds it.
    PlistArray unused;
    if (!folder.isEmpty())
        DatafileFolderWalk([this](QAction* item) {
            m_binding.bind(item, QStringLiteral("selectDatafile:"));
        }).scanDirectory(folder, menu, unused);
}

void ApplicationMenus::buildHelpMenu()
{
    // Kept in m_helpMenu as well as in m_topMenus.
    QMenu* help = m_helpMenu = makeMenu(QStringLiteral("&Help"));
    // ? with Command opens the help guide; the other help items have no key.
    addItem(help, QStringLiteral("Norva Help"), QStringLiteral("helpGuide:"), QStringLiteral("?"));
    addItem(help, QStringLiteral("Release Notes"), QStringLiteral("helpReleaseNotes:"));
    addItem(help, QStringLiteral("Norva Web Site"), QStringLiteral("helpAppSite:"));
    addItem(help, QStringLiteral("Support"), QStringLiteral("helpSupport:"));
    addItem(help, QStringLiteral("Send Feedback"), QStringLiteral("helpFeedback:"));
    addItem(help, QStringLiteral("Email Support"), QStringLiteral("helpEmail:"));
    addItem(help, QStringLiteral("Order Norva"), QStringLiteral("helpOrders:"));
    help->addSeparator();
    // Check for Updates sits alone after the separator.
    addItem(help, QStringLiteral("Check for Updates…"), QStringLiteral("checkForUpdates:"));
}

// Adds every top-level menu except Template, in build order, so each editor's menu bar gets the
// same QMenu objects; QMenuBar::addMenu does not take ownership of them. The Dial menu's action is
// recorded in m_shownDialMenus, which a const method can append to only if it is mutable.
// dialMenuDidChange runs at the end so a new bar starts with the right visibility.
void ApplicationMenus::installInto(QMenuBar* menuBar) const
{
    for (const auto& menu : m_topMenus) {
        if (menu.get() == m_templateMenu)
            continue;
        QAction* shown = menuBar->addMenu(menu.get());
        if (menu.get() == m_dialMenu)
            m_shownDialMenus.append(shown);
    }
    dialMenuDidChange();
}

// A page window gets the menus not in m_datafileOnlyMenus: File, Edit, View, Records, Template and
// Help. Dial is left out, so nothing is recorded for it here.
void ApplicationMenus::installTemplateMenusInto(QMenuBar* menuBar) const
{
    for (const auto& menu : m_topMenus)
        if (std::find(m_datafileOnlyMenus.cbegin(), m_datafileOnlyMenus.cend(), menu.get()) ==
            m_datafileOnlyMenus.cend())
            menuBar->addMenu(menu.get());
}

// Every top-level menu is added, Template included, although editor menu bars omit it.
void ApplicationMenus::installKeyEquivalentsInto(QWidget* window) const
{
    // A shortcut of a menu's item counts in every window that holds the menu.
    for (const auto& menu : m_topMenus)
        window->addAction(menu->menuAction());
}

void ApplicationMenus::dialMenuDidChange() const
{
    // The Dial menu appears in every menu bar once there are dialing sets.
    m_shownDialMenus.removeAll(nullptr);
    // Each recorded action is visible exactly when the Dial menu has items.
    for (const QPointer<QAction>& shown : std::as_const(m_shownDialMenus))
        shown->setVisible(!m_dialMenu->isEmpty());
}
