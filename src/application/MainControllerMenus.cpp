// The Datafiles, Templates and Dial menus of the application delegate.
#include "MainController.h"

#include "ApplicationMenus.h"
#include "DialingSets.h"
#include "Document.h"
#include "DocumentController.h"
#include "FileURL.h"
#include "HotKeySheetController.h"
#include "KeyEquivalents.h"
#include "Localization.h"
#include "NotificationCenter.h"
#include "PopUpButton.h"
#include "Presenter.h"
#include "RegularFile.h"
#include "StringFormat.h"
#include "SystemLog.h"
#include "UserDefaults.h"
#include "VKFileManagerCategories.h"
#include "VKFilePathStringCategories.h"
#include "WindowController.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

#include <algorithm>

namespace {

// The defaults key of the user's hot key rows: dictionaries whose "Path" names a datafile and
// whose "KeyEquivalent" is its shortcut.
const QString hotKeySettingsKey = QStringLiteral("HotKeySettings");

// "name.ext" splits into "name" and "ext"; a leading dot starts no extension.
QString extensionOf(const QString& name)
{
    // The last dot is used, so "list.old.nv3" gives "nv3"; a dot at index 0 gives nothing, so
    // ".nv3" has no extension, and "name." gives an empty one.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot + 1) : QString();
}

// Removes the items after the first count, submenus with their items. They go once
// control is back in the event loop: the item being chosen may be one of them, when
// opening its file brought up an alert and Norva became active again behind it.
void removeItemsAfter(QMenu* menu, int count)
{
    // A copy of the list is walked, so removing items from the menu does not shift the indexes
    // still to be visited.
    const QList<QAction*> items = menu->actions();
    for (qsizetype index = count; index < items.size(); ++index) {
        QAction* item = items[index];
        menu->removeAction(item);
        // A submenu this menu owns is deleted later, and the items it owns go with it; any other
        // item is deleted only when the menu owns it, so items owned elsewhere are just taken off
        // the menu.
        if (QMenu* submenu = item->menu(); submenu && submenu->parent() == menu)
            submenu->deleteLater();
        else if (item->parent() == menu)
            item->deleteLater();
    }
}

} // namespace

// What the two folder menus differ in.
struct MainController::FolderMenu {
    // The defaults key holding the folder's URL string.
    QString urlKey;
    QString panelMessage;
    // Each folder has its own flag, so one folder's panel being up does not stop the other folder
    // from being checked.
    bool MainController::*panelShowing;
    // Where checkFolderURL keeps the folder picked in the panel this session.
    QUrl MainController::*chosenURL;
    // The datafiles folder chosen in this session is not asked for again when it goes.
    bool keepsChosenFolder;
    // Picks the template extensions when scanning, and makes a picked folder's default
    // synchronized at once.
    bool templates;
    // The accessor for the menu that gets rebuilt, called on menus().
    QMenu* (ApplicationMenus::*menu)() const;
};

// The "HotKeySettings" rows, read once for a whole scan.
class MainController::HotKeyLookup {
public:
    // Reads the rows when it is built; the lookup does not see rows changed after that.
    HotKeyLookup()
    {
        const std::optional<PlistArray> rows =
            UserDefaults::standardUserDefaults().arrayForKey(hotKeySettingsKey);
        // With no stored array every lookup returns an empty string.
        if (!rows)
            return;
        for (const PlistValue& row : *rows) {
            // Rows that are not dictionaries are skipped, not treated as errors.
            const PlistDictionary* settings = row.asDictionary();
            if (!settings)
                continue;
            // The stored path with its tilde expanded, made canonical where that is possible.
            const QString path = VKFileManagerCategories::canonicalPathOrSelf(
                FileURL::expandTilde(settings->stringForKey(QStringLiteral("Path"))));
            // The stored paths of older versions: URL strings, with escaped blanks.
            QString urlForm = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
            urlForm.remove(QStringLiteral("file:/localhost"));
            urlForm.replace(QStringLiteral("%2520"), QStringLiteral(" "));
            // Each row keeps both forms of its path, so a scanned path matching either one finds
            // the row's key equivalent.
            m_rows.push_back(
                {path, urlForm, settings->stringForKey(QStringLiteral("KeyEquivalent"))});
        }
    }

    QString equivalentForPath(const QString& path) const
    {
        // Rows are checked in stored order with exact, case-sensitive comparison, so when two rows
        // name the same path the first one wins.
        for (const Row& row : m_rows) {
            if (row.path == path || row.urlForm == path)
                return row.keyEquivalent;
        }
        // An empty result gives the menu item no shortcut.
        return QString();
    }

private:
    struct Row {
        QString path;
        QString urlForm;
        QString keyEquivalent;
    };
    std::vector<Row> m_rows;
};

// Built on the first call and shared after that; the member pointers are applied to whichever
// controller uses them.
const MainController::FolderMenu& MainController::datafilesFolder()
{
    static const MainController::FolderMenu folder{
        QStringLiteral("DatafilesFolderURL"),
        QStringLiteral("Select Your Datafiles Folder (Shown in the Popup Menu)."),
        &MainController::m_findDatafilesFolderDialogShowing,
        &MainController::m_newDatafilesURL,
        true,
        false,
        &ApplicationMenus::datafilesMenu};
    return folder;
}

const MainController::FolderMenu& MainController::templatesFolder()
{
    // Unlike the datafiles folder, a templates folder that has gone missing is asked for again
    // even when it was picked this session, because keepsChosenFolder is false.
    static const MainController::FolderMenu folder{
        QStringLiteral("TemplatesFolderURL"),
        QStringLiteral("Select Your Templates Folder (Shown in the Popup Menu)."),
        &MainController::m_findTemplatesFolderDialogShowing,
        &MainController::m_newTemplatesURL,
        false,
        true,
        &ApplicationMenus::templatesMenu};
    return folder;
}

namespace {

// Synchronizes before reading, so a value just written or removed is seen.
QUrl storedFolderURL(const QString& key)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.synchronize();
    const QString stored = defaults.stringForKey(key).value_or(QString());
    // A missing or empty value is logged and gives an empty URL, which callers treat as no folder.
    if (stored.isEmpty()) {
        SystemLog::log(QStringLiteral("directoryURL is nil - 2"));
        return QUrl();
    }
    return QUrl(stored);
}

QString folderPathOf(const QUrl& url)
{
    // An empty URL gives an empty path, so the reveal commands do nothing.
    return url.isEmpty() ? QString() : FileURL::folderPath(url.toString());
}

// These alerts are in English whatever the language.
bool confirmFolderChange(const QString& message, const QString& informativeText)
{
    AlertRequest alert;
    alert.messageText = message;
    alert.informativeText = informativeText;
    alert.buttons = {QStringLiteral("Change It"), QStringLiteral("Cancel")};
    // Only the first button, "Change It", counts as agreement; any other return is a cancel.
    return Presenter::shared().runModalAlert(alert).returnCode == AlertFirstButtonReturn;
}

} // namespace

void MainController::registerMenuActions()
{
    registerAction(QStringLiteral("openFromDatafileMenu:"),
                   [this](QObject* item) { openFromDatafileMenu(item); });
    registerAction(QStringLiteral("openFromTemplateMenu:"),
                   [this](QObject* item) { openFromTemplateMenu(item); });
    registerAction(QStringLiteral("resetDatafilesFolder:"),
                   [this](QObject*) { resetDatafilesFolder(); });
    registerAction(QStringLiteral("resetTemplatesFolder:"),
                   [this](QObject*) { resetTemplatesFolder(); });
    registerAction(QStringLiteral("revealDatafilesFolderInFinder:"),
                   [this](QObject*) { revealDatafilesFolderInFinder(); });
    registerAction(QStringLiteral("revealTemplatesFolderInFinder:"),
                   [this](QObject*) { revealTemplatesFolderInFinder(); });
    // When the hot key sheet ends, the Datafiles menu is rebuilt so it shows the new shortcuts.
    registerAction(QStringLiteral("editDatafileHotKeys:"), [this](QObject*) {
        VKSheetController::controller<HotKeySheetController>()->show(
            [this] { setupDatafilesMenu(); });
    });
}

QUrl MainController::datafilesFolderURL() const
{
    return storedFolderURL(datafilesFolder().urlKey);
}

QUrl MainController::templatesFolderURL() const
{
    return storedFolderURL(templatesFolder().urlKey);
}

void MainController::checkDatafilesURL()
{
    checkFolderURL(datafilesFolder());
}

void MainController::checkTemplatesURL()
{
    checkFolderURL(templatesFolder());
}

void MainController::checkFolderURL(const FolderMenu& folder)
{
    // A reference to this folder's flag, set for as long as its modal panel is up.
    bool& panelShowing = this->*folder.panelShowing;
    // A second call while the panel is up, for example from the application becoming active again,
    // returns without opening another panel.
    if (panelShowing)
        return;
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // A stored folder that still exists on disk needs no panel.
    if (defaults.stringForKey(folder.urlKey)) {
        const QString path = folderPathOf(storedFolderURL(folder.urlKey));
        if (!path.isEmpty() && QFileInfo::exists(path))
            return;
    }
    // Datafiles only: a folder picked this session is not asked for again, even when the stored
    // one is missing.
    if (folder.keepsChosenFolder && !(this->*folder.chosenURL).isEmpty())
        return;

    // The flag covers the whole modal panel and is cleared afterwards whatever the answer.
    panelShowing = true;
    OpenPanelRequest request;
    request.message = localized(folder.panelMessage);
    request.prompt = QStringLiteral("Select");
    request.canChooseFiles = false;
    request.canChooseDirectories = true;
    request.allowsMultipleSelection = false;
    request.canCreateDirectories = true;
    request.resolvesAliases = false;
    request.directory = QDir::homePath();
    const QList<QUrl> chosen =
        Presenter::shared().runOpenPanel(request, QApplication::activeWindow());
    // A cancel leaves the defaults as they were, so the following setupFolderMenu finds no URL,
    // logs it and leaves the menu alone.
    if (!chosen.isEmpty()) {
        this->*folder.chosenURL = chosen.first();
        defaults.setObject(FileURL::folderURLString(chosen.first().toLocalFile()), folder.urlKey);
        // The templates choice is written out at once; the datafiles choice is left to the next
        // synchronize.
        if (folder.templates)
            defaults.synchronize();
    }
    panelShowing = false;
}

void MainController::setupDatafilesMenu()
{
    setupFolderMenu(datafilesFolder());
}

void MainController::setupTemplatesMenu()
{
    setupFolderMenu(templatesFolder());
}

void MainController::setupFolderMenu(const FolderMenu& folder)
{
    checkFolderURL(folder);
    // Read again after the check, so a folder picked just now is the one scanned.
    const QUrl url = storedFolderURL(folder.urlKey);
    if (url.isEmpty()) {
        SystemLog::log(QStringLiteral("directoryURL is nil - 1"));
        return;
    }
    PlistArray entries;
    // The entries describe the menu for the caller; this rebuild keeps only the menu and discards
    // them.
    scanDirectory(folderPathOf(url), (menus().*folder.menu)(), entries, folder.templates);
}

void MainController::setupNorvaMenus()
{
    setupDatafilesMenu();
    setupTemplatesMenu();
}

void MainController::resetupNorvaMenus()
{
    // Nothing is rebuilt while either folder panel is up; the rebuild happens on a later
    // activation.
    if (m_findDatafilesFolderDialogShowing || m_findTemplatesFolderDialogShowing)
        return;
    setupNorvaMenus();
}

std::optional<QString> MainController::targetOfAlias(const QString& path)
{
    return VKFileManagerCategories::targetOfSymbolicLink(path);
}

QString MainController::findHotKeysEquivalentForPath(const QString& path)
{
    // Reads the defaults again on each call, where a scan reads them once for all of its files.
    return HotKeyLookup().equivalentForPath(path);
}

int MainController::scanDirectory(const QString& folderPath, QMenu* menu, PlistArray& array,
                                  bool scanningTemplateMenus)
{
    // Starts empty; it holds the canonical paths of the folders on the current path of the
    // recursion.
    QStringList descent;
    const HotKeyLookup hotKeys;
    return scanDirectory(folderPath, menu, array, scanningTemplateMenus, descent, hotKeys);
}

int MainController::scanDirectory(const QString& folderPath, QMenu* menu, PlistArray& array,
                                  bool scanningTemplateMenus, QStringList& descent,
                                  const HotKeyLookup& hotKeys)
{
    // A folder that is a link is listed where it points.
    const QString listed = targetOfAlias(folderPath).value_or(folderPath);
    // The listing knows each entry's kind, so only links cost a look at the disk.
    QFileInfoList entries = QDir(listed).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    // Sorted by name ignoring case, so "beta" follows "Alpha"; names that differ only in case may
    // come in either order.
    std::sort(entries.begin(), entries.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.fileName().compare(b.fileName(), Qt::CaseInsensitive) < 0;
    });

    // A new submenu has no items, so on those this removes nothing.
    removeItemsAfter(menu, scanningTemplateMenus ? templatesMenuFixedItemCount
                                                 : datafilesMenuFixedItemCount);

    // A link back to a folder being scanned would be scanned for ever.
    descent.append(VKFileManagerCategories::canonicalPathOrSelf(listed));
    // Counts files and non-empty subfolders at this level only.
    int count = 0;
    for (const QFileInfo& entry : std::as_const(entries)) {
        const QString name = entry.fileName();
        const QString full = listed + QLatin1Char('/') + name;
        const std::optional<QString> target =
            entry.isSymLink() ? targetOfAlias(full) : std::nullopt;
        const QString path = target.value_or(full);
        // The link's own name, not its target's, gives the title shown.
        const QString display = VKFilePathStringCategories::nameWithoutExtension(name);
        const QFileInfo info = target ? QFileInfo(path) : entry;
        // Folders whose shown name starts with a dot are skipped, as is any folder already on the
        // descent, so a link back to an ancestor cannot loop.
        if (info.isDir()) {
            if (display.startsWith(QLatin1Char('.')) ||
                descent.contains(VKFileManagerCategories::canonicalPathOrSelf(path)))
                continue;
            // Parented to this menu, so a later removeItemsAfter recognizes the submenu as its own
            // and deletes it.
            auto* submenu = new QMenu(display, menu);
            PlistArray items;
            // A subfolder with no matching file at any depth is dropped: its submenu is deleted
            // and neither the menu nor the array gets an entry for it.
            if (scanDirectory(path, submenu, items, scanningTemplateMenus, descent, hotKeys) < 1) {
                delete submenu;
                continue;
            }
            menu->addMenu(submenu);
            array.append(PlistDictionary{{QStringLiteral("Name"), display},
                                         {QStringLiteral("Items"), items},
                                         {QStringLiteral("IsGroup"), QStringLiteral("YES")}});
            ++count;
            continue;
        }
        // A pipe or a device named like a datafile or a template is neither.
        if (RegularFile::isSpecial(info))
            continue;

        // The extension comes from the resolved path, so a link is judged by its target's name
        // while the title comes from the link's name.
        const QString extension = extensionOf(QFileInfo(path).fileName());
        QString title = display;
        QString selector;
        QString keyEquivalent;
        // The comparison is case-sensitive, so a file named "Report.NV3" or "Sheet.ZLABEL" is not
        // listed.
        if (scanningTemplateMenus) {
            if (extension != QLatin1String("zlabel") && extension != QLatin1String("zenv"))
                continue;
            selector = QStringLiteral("openFromTemplateMenu:");
        } else {
            if (extension != QLatin1String("nv3") && extension != QLatin1String("nvm"))
                continue;
            selector = QStringLiteral("openFromDatafileMenu:");
            // Looked up with the resolved path, so a hot key row naming the target also applies to
            // a link to it.
            keyEquivalent = hotKeys.equivalentForPath(path);
            // Mobile datafiles show their extension.
            if (extension == QLatin1String("nvm"))
                title = stringWithFormat(QStringLiteral("%@.nvm"), display);
        }
        QAction* item = menu->addAction(title);
        KeyEquivalents::setShortcut(item, KeyEquivalents::keySequence(keyEquivalent));
        // openFromMenu reads this path back from the item when the item is chosen.
        PopUpButton::setRepresentedObject(item, path);
        menus().binding().bind(item, selector, nullptr, this);
        array.append(
            PlistDictionary{{QStringLiteral("Name"), display}, {QStringLiteral("Path"), path}});
        ++count;
    }
    // Only ancestors are blocked: after the pop, a folder reached from two sibling branches is
    // listed in both.
    descent.removeLast();
    return count;
}

void MainController::openFromDatafileMenu(QObject* item)
{
    openFromMenu(item);
}

void MainController::openFromTemplateMenu(QObject* item)
{
    // The flag is set before the template opens and is not cleared here.
    m_testForRecordsThatDontFit = true;
    openFromMenu(item);
}

void MainController::openFromMenu(QObject* item)
{
    // A sender that is not a menu item opens nothing.
    auto* action = qobject_cast<QAction*>(item);
    if (!action)
        return;
    const QString path = PopUpButton::representedObject(action).toString();
    const QUrl url = QUrl::fromLocalFile(FileURL::expandTilde(path));
    DocumentController& documents = DocumentController::shared();
    QString failureReason;
    // On failure the path and reason are logged, then shown to the user.
    if (documents.openDocumentWithContentsOfURL(url, true, failureReason))
        return;
    SystemLog::log(
        stringWithFormat(QStringLiteral("Unable to open %@: Error %@"), path, failureReason));
    documents.presentOpenFailure(url, failureReason);
}

void MainController::resetDatafilesFolder()
{
    if (!confirmFolderChange(
            QStringLiteral("Are you sure you want to change your Datafiles folder?"),
            QStringLiteral("If you change it, be sure to move or copy any datafiles into the "
                           "new Datafiles folder.")))
        return;
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.removeObjectForKey(datafilesFolder().urlKey);
    // When the removal cannot be written out, the session's choice and the menu stay as they are.
    if (!defaults.synchronize())
        return;
    // Clearing the session's choice is needed, because otherwise checkFolderURL would skip the
    // panel for the datafiles folder.
    m_newDatafilesURL.clear();
    setupDatafilesMenu();
}

void MainController::resetTemplatesFolder()
{
    if (!confirmFolderChange(
            QStringLiteral("Are you sure you want to change your Templates folder?"),
            QStringLiteral("If you change it, be sure to move or copy any templates into the "
                           "new Templates folder.")))
        return;
    // The panel comes with the next rebuild of the menu.
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.removeObjectForKey(templatesFolder().urlKey);
    defaults.synchronize();
}

void MainController::revealDatafilesFolderInFinder()
{
    const QString path = folderPathOf(datafilesFolderURL());
    if (!path.isEmpty())
        Presenter::shared().revealFile(path);
}

void MainController::revealTemplatesFolderInFinder()
{
    const QString path = folderPathOf(templatesFolderURL());
    if (!path.isEmpty())
        Presenter::shared().revealFile(path);
}

void MainController::setupDialMenu()
{
    QMenu* dialMenu = menus().dialMenu();
    // The whole menu is rebuilt, with no fixed leading items kept.
    dialMenu->clear();
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    std::optional<PlistArray> sets = defaults.arrayForKey(DialingSets::DialingSetListKey);
    // When no list is stored, the default sets are written back, so later reads and dials see the
    // same list.
    if (!sets) {
        sets = DialingSets::defaultSets();
        defaults.setObject(*sets, DialingSets::DialingSetListKey);
    }
    for (qsizetype index = 0; index < sets->size(); ++index) {
        // An entry that is not a dictionary still gets an untitled item, so each item's tag stays
        // equal to its index in the list.
        const PlistDictionary* set = sets->at(index).asDictionary();
        const PlistValue isDefault = set ? set->value(QStringLiteral("IsDefault")) : PlistValue();
        QAction* item =
            dialMenu->addAction(set ? set->stringForKey(QStringLiteral("SetName")) : QString());
        // Only a set marked "IsDefault" gets the "d" key equivalent; if several are marked, each
        // of them gets it.
        item->setShortcut(
            KeyEquivalents::keySequence(isDefault.boolValue() ? QStringLiteral("d") : QString()));
        PopUpButton::setTag(item, int(index));
        menus().binding().bind(item, QStringLiteral("dialPhone:"));
    }
    menus().dialMenuDidChange();
}

void MainController::applicationDidBecomeActive()
{
    // Every datafile window minimised: the first comes back.
    QWidget* firstMinimized = nullptr;
    // Only the first window controller of each document is looked at, and documents without a
    // window are ignored.
    bool anyShown = false;
    for (Document* document : DocumentController::shared().documents()) {
        const auto& controllers = document->windowControllers();
        if (controllers.empty())
            continue;
        QWidget* window = controllers.front()->window();
        if (!window)
            continue;
        // The first minimized window is the first in the document controller's order.
        if (window->isMinimized()) {
            if (!firstMinimized)
                firstMinimized = window;
        } else {
            anyShown = true;
        }
    }
    // A window is restored only when none is shown at all; while any window is showing, the
    // minimized ones stay as they are.
    if (!anyShown && firstMinimized)
        firstMinimized->showNormal();
    // A folder panel coming up activates the application too: the other folder is asked
    // for once that panel is answered, never on top of it.
    resetupNorvaMenus();
}
