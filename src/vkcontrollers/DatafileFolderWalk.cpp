/*
 * Builds a menu of the datafiles found under a folder, with a submenu for each subfolder, and in
 * step with it an array of dictionaries: Name and Path for a file, Name, Items and IsGroup for a
 * folder. scanDirectory recurses, and it keeps a stack of the canonical paths of the folders being
 * walked so that a link cannot lead back into one of them. Links are followed, and each file's
 * action carries the path it resolves to. removeItemsFromIndex clears a menu's tail.
 */
#include "DatafileFolderWalk.h"

#include "FileURL.h"
#include "PopUpButton.h"
#include "RegularFile.h"
#include "StringFormat.h"
#include "UserDefaults.h"
#include "VKFileManagerCategories.h"
#include "VKFilePathStringCategories.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

#include <algorithm>

DatafileFolderWalk::DatafileFolderWalk(ItemMade itemMade, Options options)
    : m_itemMade(std::move(itemMade)), m_options(options)
{
}

std::optional<QString> DatafileFolderWalk::targetOfAlias(const QString& path)
{
    return VKFileManagerCategories::targetOfSymbolicLink(path);
}

QString DatafileFolderWalk::datafilesFolderPath()
{
    // The folder is derived from the URL string stored under DatafilesFolderURL; a missing key
    // passes an empty string on to FileURL.
    return FileURL::folderPath(UserDefaults::standardUserDefaults()
                                   .stringForKey(QStringLiteral("DatafilesFolderURL"))
                                   .value_or(QString()));
}

void DatafileFolderWalk::removeItemsFromIndex(QMenu* menu, qsizetype index)
{
    const QList<QAction*> items = menu->actions();
    // The walk goes from the last action back to index so the earlier positions stay valid; an
    // index past the end removes nothing, and 0 clears the menu.
    for (qsizetype at = items.size() - 1; at >= index; --at) {
        QAction* item = items.at(at);
        menu->removeAction(item);
        // A submenu is deleted, and so is an action the menu owns; an action owned elsewhere is
        // only taken out of the menu.
        if (QMenu* submenu = item->menu())
            delete submenu;
        else if (item->parent() == menu)
            delete item;
    }
}

void DatafileFolderWalk::scanDirectory(const QString& folderPath, QMenu* menu,
                                       PlistArray& array) const
{
    // The top call starts with an empty stack of folders being walked.
    QStringList descent;
    scanDirectory(folderPath, menu, array, descent);
}

void DatafileFolderWalk::scanDirectory(const QString& folderPath, QMenu* menu, PlistArray& array,
                                       QStringList& descent) const
{
    // Hidden and system entries are listed too; the case-insensitive sort that follows puts
    // "apple" before "Banana".
    QStringList names =
        QDir(folderPath)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Unsorted);
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    // A link back to a folder being walked would be walked for ever.
    descent.append(VKFileManagerCategories::canonicalPathOrSelf(folderPath));
    // Only the first level has a single entry on the stack, so a Backups folder is left out there
    // and nowhere deeper.
    const bool topFolder = descent.size() == 1;
    for (const QString& name : std::as_const(names)) {
        if (topFolder && m_options.leaveOutBackups && name == QLatin1String("Backups"))
            continue;
        const QString full = QDir(folderPath).filePath(name);
        // A link is replaced by its target; anything else keeps its own path.
        const QString path = targetOfAlias(full).value_or(full);
        const QString base = VKFilePathStringCategories::nameWithoutExtension(name);
        const QFileInfo info(path);
        // Folders whose name starts with a dot are skipped, as are folders already on the stack.
        if (info.isDir() && !base.startsWith(QLatin1Char('.')) &&
            !descent.contains(VKFileManagerCategories::canonicalPathOrSelf(path))) {
            auto* submenu = new QMenu(base, menu);
            PlistArray items;
            scanDirectory(path, submenu, items, descent);
            // A folder whose own subfolders were all dropped as empty counts as empty too.
            if (items.isEmpty() && m_options.leaveOutEmptyFolders) {
                delete submenu;
            } else {
                menu->addMenu(submenu);
                array.append(PlistDictionary{{QStringLiteral("Name"), base},
                                             {QStringLiteral("Items"), items},
                                             {QStringLiteral("IsGroup"), QStringLiteral("YES")}});
            }
        }
        // A pipe or a device named like a datafile is none.
        const QString extension = info.suffix();
        if (RegularFile::isSpecial(info) ||
            (extension != QLatin1String("nv3") && extension != QLatin1String("nvm")))
            continue;
        // Only nvm files keep their extension in the title: "Club.nvm" shows as "Club.nvm", while
        // "Club.nv3" shows as "Club".
        const QString title = extension == QLatin1String("nvm")
                                  ? stringWithFormat(QStringLiteral("%@.nvm"), base)
                                  : base;
        QAction* item = menu->addAction(title);
        // The action carries the resolved path, not the path of the link.
        PopUpButton::setRepresentedObject(item, path);
        if (m_itemMade)
            m_itemMade(item);
        array.append(
            PlistDictionary{{QStringLiteral("Name"), base}, {QStringLiteral("Path"), path}});
    }
    // Popping keeps the stack to the current chain of folders, so a folder reached by two
    // different branches is still walked each time.
    descent.removeLast();
}
