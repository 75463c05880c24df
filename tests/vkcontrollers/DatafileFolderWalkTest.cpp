/*
 * Tests the walk that lists a folder of datafiles into a menu and a parallel plist array. SetUp
 * builds a temporary tree holding two datafiles, a hidden datafile, a plain text file, a hidden
 * folder, an empty folder, a sub-folder, a link to a datafile elsewhere and a link back to the
 * folder itself. The tests then run scanDirectory over it and check the menu titles, the paths the
 * items carry, the items passed to the callback and the entry dictionaries. Separate tests cover a
 * missing folder, targetOfAlias, and a named pipe or a link to one.
 */
#include "DatafileFolderWalk.h"

#include "NamedPipe.h"
#include "PopUpButton.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Makes any missing parent folders first, so nested paths such as ".Hidden/A.nv3" can be created.
// Opening for writing creates an empty file. A failed ASSERT here only returns from this helper,
// but the test is still marked failed.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// Each item's title, a submenu's followed by its own items in brackets.
QString describe(const QMenu* menu)
{
    // Recurses into submenus, so a folder holding one datafile reads as "Work [Jones]".
    QStringList titles;
    for (const QAction* item : menu->actions())
        titles.append(item->menu() ? item->text() + " [" + describe(item->menu()) + "]"
                                   : item->text());
    return titles.join(", ");
}

class DatafileFolderWalkTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_folder = m_dir.filePath("Datafiles");
        touch(m_folder + "/Smith.nv3");
        // Expected in the menu as "Smith.nvm", while "Smith.nv3" is expected as plain "Smith".
        touch(m_folder + "/Smith.nvm");
        touch(m_folder + "/.x.nv3");
        touch(m_folder + "/notes.txt");
        touch(m_folder + "/.Hidden/A.nv3");
        QDir().mkpath(m_folder + "/Empty");
        touch(m_folder + "/Work/Jones.nv3");
        touch(m_dir.filePath("Elsewhere/Target.nv3"));
        // This link points outside the scanned folder. The test expects it listed as "Alias",
        // carrying the target's path.
        QFile::link(m_dir.filePath("Elsewhere/Target.nv3"), m_folder + "/Alias.nv3");
        // This link points back to the scanned folder itself. The test expects no "Loop" entry, so
        // the walk does not descend into it.
        QFile::link(m_folder, m_folder + "/Loop");
    }

    QTemporaryDir m_dir;
    QString m_folder;
};

} // namespace

TEST_F(DatafileFolderWalkTest, ListsDatafilesSortedWithFoldersFollowingLinksOnceAndGivingEachItem)
{
    QMenu menu;
    // Shows that items already in the menu are kept, with the scanned items appended after them.
    menu.addAction("Fixed");
    PlistArray entries;
    QList<QAction*> made;
    DatafileFolderWalk([&made](QAction* item) {
        made.append(item);
    }).scanDirectory(m_folder, &menu, entries);

    // Hidden datafiles are listed, hidden folders and other files are not, a link back up
    // the tree is not followed, and an empty folder keeps its empty submenu.
    EXPECT_EQ(describe(&menu), "Fixed, .x, Alias, Empty [], Smith, Smith.nvm, Work [Jones]");
    // With "Fixed" first, index 2 is "Alias", index 5 is "Smith.nvm" and index 6 is the "Work"
    // submenu.
    const QList<QAction*> items = menu.actions();
    EXPECT_EQ(PopUpButton::representedObject(items.at(2)).toString(),
              m_dir.filePath("Elsewhere/Target.nv3"));
    EXPECT_EQ(PopUpButton::representedObject(items.at(5)).toString(), m_folder + "/Smith.nvm");
    // Each datafile's item was handed over once it was in its menu, the sub-folder's too.
    ASSERT_EQ(made.size(), 5);
    EXPECT_EQ(made.back()->text(), "Jones");
    EXPECT_EQ(made.back()->parent(), items.at(6)->menu());

    // No entry is made for "Fixed", so entry i matches menu item i+1: 1 is Alias, 2 is the empty
    // "Empty" group and 3 is Smith.
    ASSERT_EQ(entries.size(), 6);
    EXPECT_EQ(entries.at(1).asDictionary()->stringForKey("Path"),
              m_dir.filePath("Elsewhere/Target.nv3"));
    EXPECT_EQ(entries.at(2).asDictionary()->stringForKey("IsGroup"), "YES");
    EXPECT_EQ(entries.at(2).asDictionary()->find("Items")->asArray()->size(), 0);
    EXPECT_EQ(entries.at(3).asDictionary()->stringForKey("Name"), "Smith");
}

TEST_F(DatafileFolderWalkTest, MissingFolderAddsNothing_AliasOfAFileOnly)
{
    QMenu menu;
    PlistArray entries;
    // An empty callback is accepted here.
    DatafileFolderWalk({}).scanDirectory(m_dir.filePath("Gone"), &menu, entries);
    EXPECT_TRUE(menu.actions().isEmpty());
    EXPECT_TRUE(entries.isEmpty());

    EXPECT_EQ(DatafileFolderWalk::targetOfAlias(m_folder + "/Alias.nv3"),
              m_dir.filePath("Elsewhere/Target.nv3"));
    // A regular file is not an alias, so the result is nullopt rather than its own path.
    EXPECT_EQ(DatafileFolderWalk::targetOfAlias(m_folder + "/Smith.nv3"), std::nullopt);
}

TEST_F(DatafileFolderWalkTest, APipeOrALinkToOneNamedLikeADatafileIsNotListed)
{
    const NamedPipe pipe(m_folder + "/Pipe.nv3");
    ASSERT_TRUE(pipe.made());
    ASSERT_TRUE(QFile::link(pipe.path(), m_folder + "/Work/To Pipe.nv3"));
    QMenu menu;
    PlistArray entries;
    DatafileFolderWalk({}).scanDirectory(m_folder, &menu, entries);
    // Neither "Pipe" nor "To Pipe" appears. No "Fixed" item is expected because none was added
    // first.
    EXPECT_EQ(describe(&menu), ".x, Alias, Empty [], Smith, Smith.nvm, Work [Jones]");
}
