// A user's journeys through File ▸ Datafiles and Templates and the Dial menu, the menus
// mirroring the user's folders as the program finds them each time it comes to the front.
#include "JourneyTestBase.h"

#include "FilePathField.h"
#include "FileURL.h"
#include "HotKeyHandler.h"
#include "HotKeySheetController.h"
#include "NamedPipe.h"
#include "NotificationCenter.h"
#include "PopUpButton.h"
#include "VKViewsListView.h"

#include <QPushButton>

namespace {

// Fixture for the File ▸ Datafiles and Templates menus. These menus are read from the folders
// again only when the application is activated, so each test calls becomeActive before it looks.
class DatafilesMenuJourneyTest : public JourneyTestBase {
protected:
    // The application comes to the front again, as after the user worked in another one.
    static void becomeActive()
    {
        // sendEvent delivers the event synchronously, so the menus are rebuilt before becomeActive
        // returns.
        QEvent activate(QEvent::ApplicationActivate);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &activate);
    }

    // The item of the window's File ▸ Datafiles (or its submenus) with the title.
    static QAction* itemTitled(QMenu* menu, const QString& title)
    {
        for (QAction* item : menu->actions()) {
            if (item->text() == title)
                return item;
            if (item->menu())
                if (QAction* found = itemTitled(item->menu(), title))
                    return found;
        }
        return nullptr;
    }
    // Both menus are taken from the main controller's menu set, not from any one window.
    QMenu* datafilesMenu() const { return m_assembly->mainController().menus().datafilesMenu(); }
    QMenu* templatesMenu() const { return m_assembly->mainController().menus().templatesMenu(); }

    // Returns null when no document is open for the path. The tests use it to tell whether a menu
    // item or hot key opened the file.
    Document* documentAt(const QString& path) const
    {
        return DocumentController::shared().documentForURL(QUrl::fromLocalFile(path));
    }
};

} // namespace

// A file copied into the folder is missing from the menu until the next activation. After that,
// its item opens it. A symbolic link opens its target, and a subfolder becomes a submenu, all
// without any alert.
TEST_F(DatafilesMenuJourneyTest, ADatafileAddedToTheFolderIsInTheMenuAndOpensFromIt)
{
    QWidget* start = &m_assembly->startWindow();
    const QString path = copyFixture("good.nv3");
    QDir(m_dir.path()).mkdir("Work");
    const QString linked = copyFixture("five.nv3", "Work/five.nv3");
    // The link sits in the datafiles folder as "Five Link.nv3" and points into the Work subfolder.
    ASSERT_TRUE(QFile::link(linked, m_dir.filePath("Five Link.nv3")));
    EXPECT_FALSE(itemTitled(datafilesMenu(), "good"));

    becomeActive();
    QAction* good = itemTitled(datafilesMenu(), "good");
    ASSERT_TRUE(good);
    // The enabled state is read only after the start window's menus are shown.
    showMenusOf(start);
    EXPECT_TRUE(good->isEnabled());
    good->trigger();
    ASSERT_TRUE(documentAt(path));

    // A link opens the file it points to; a subfolder is a submenu.
    QAction* link = itemTitled(datafilesMenu(), "Five Link");
    ASSERT_TRUE(link);
    link->trigger();
    // The document opened through the link is registered under the target's path, not the link's.
    EXPECT_TRUE(documentAt(linked));
    EXPECT_TRUE(itemTitled(datafilesMenu(), "Work")->menu());
    // On failure, the alert messages are printed one per line.
    EXPECT_TRUE(m_presenter.alerts().isEmpty())
        << m_presenter.alertMessages().join('\n').toStdString();
}

TEST_F(DatafilesMenuJourneyTest, AHotKeyOpensItsDatafileWithCtrlAndItsDigit)
{
    const QString path = copyFixture("good.nv3");
    // The hot key is written to the defaults before activation, so the rebuilt menu item carries
    // Ctrl+3 from KeyEquivalent "3". Pressing Ctrl+3 in the start window then opens the file.
    m_defaults.setObject(
        PlistArray{PlistDictionary{{"Mode", 3}, {"Path", path}, {"KeyEquivalent", "3"}}},
        "HotKeySettings");
    becomeActive();
    EXPECT_EQ(itemTitled(datafilesMenu(), "good")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_3));
    QTest::keyClick(&m_assembly->startWindow(), Qt::Key_3, Qt::ControlModifier);
    EXPECT_TRUE(documentAt(path));
}

// A file whose Catalog is not an array is still listed by name. Choosing it opens no document and
// shows one alert with the standard could-not-open text.
TEST_F(DatafilesMenuJourneyTest, AFileThatCannotBeOpenedIsTold)
{
    const QString broken = copyFixture("catalog-not-array.nv3");
    becomeActive();
    itemTitled(datafilesMenu(), "catalog-not-array")->trigger();
    EXPECT_FALSE(documentAt(broken));
    ASSERT_EQ(m_presenter.alerts().size(), 1);
    EXPECT_EQ(m_presenter.lastAlert().request.messageText,
              "The document “catalog-not-array.nv3” could not be opened.");
}

// Pipes named with the datafile or template extension are left out of both menus, while the
// regular file beside them is listed. The template pipe sits in the Templates subfolder.
TEST_F(DatafilesMenuJourneyTest, APipeNamedLikeADatafileOrATemplateIsNotInTheMenus)
{
    copyFixture("good.nv3");
    const NamedPipe datafile(m_dir.filePath("pipe.nv3"));
    const NamedPipe label(m_dir.filePath("Templates/pipe.zlabel"));
    ASSERT_TRUE(datafile.made());
    ASSERT_TRUE(label.made());
    becomeActive();
    EXPECT_TRUE(itemTitled(datafilesMenu(), "good"));
    EXPECT_FALSE(itemTitled(datafilesMenu(), "pipe"));
    EXPECT_FALSE(itemTitled(templatesMenu(), "pipe"));
}

TEST_F(DatafilesMenuJourneyTest, ShowAndChangeTheFolders)
{
    QWidget* start = &m_assembly->startWindow();
    ASSERT_TRUE(chooseMenuItem(start, "revealDatafilesFolderInFinder:"));
    ASSERT_TRUE(chooseMenuItem(start, "revealTemplatesFolderInFinder:"));
    // Both sides are compared as canonical paths, so a link anywhere in the temp folder's path
    // cannot break the match.
    EXPECT_EQ(m_presenter.revealedPaths(),
              QStringList({QFileInfo(m_dir.path()).canonicalFilePath(),
                           QFileInfo(m_dir.filePath("Templates")).canonicalFilePath()}));

    const QString other = m_dir.filePath("Other");
    QDir(m_dir.path()).mkdir("Other");
    // The fixture is copied straight into the new folder, which is not the datafiles folder until
    // the change below.
    QFile::copy(QStringLiteral(NORVA_FIXTURES_DIR "/datafile/good.nv3"), other + "/Elsewhere.nv3");
    // Two answers are queued before the command: the confirming button first, then the folder
    // chosen in the open panel.
    m_presenter.answerAlertWithButton("Change It");
    m_presenter.answerOpenPanel({QUrl::fromLocalFile(other)});
    ASSERT_TRUE(chooseMenuItem(start, "resetDatafilesFolder:"));
    EXPECT_EQ(m_presenter.lastAlert().request.messageText,
              "Are you sure you want to change your Datafiles folder?");
    ASSERT_EQ(m_presenter.openPanels().size(), 1);
    // The menu lists the new folder's file right after the change, with no activation in between.
    EXPECT_TRUE(itemTitled(datafilesMenu(), "Elsewhere"));

    // The fixed items lead the menus.
    QStringList fixed;
    // Only the first three datafile items are fixed; the listed files follow them.
    for (QAction* item : datafilesMenu()->actions().mid(0, 3))
        fixed << item->text();
    EXPECT_EQ(fixed, QStringList({"Datafile Hot Keys…", "Show Datafiles Folder",
                                  "Change Datafiles Folder…"}));
    fixed.clear();
    for (QAction* item : templatesMenu()->actions())
        fixed << item->text();
    // The whole templates menu is compared, so when it lists no templates it holds just these six
    // items, two with empty titles.
    EXPECT_EQ(fixed, QStringList({"New Label…", "New Envelope…", "", "Show Templates Folder",
                                  "Change Templates Folder…", ""}));
}

TEST_F(DatafilesMenuJourneyTest, TheDialMenuIsInEveryMenuBarWithTheDialingSets)
{
    // Finds the top-level menu titled "&Dial", ampersand included, in the window's menu bar. It
    // returns nullptr when there is none, and it expects the window to have a menu bar.
    const auto dialMenuOf = [](QWidget* window) -> QAction* {
        for (QAction* top : window->findChild<QMenuBar*>()->actions())
            if (top->text() == "&Dial")
                return top;
        return nullptr;
    };
    QAction* startDial = dialMenuOf(&m_assembly->startWindow());
    ASSERT_TRUE(startDial);
    EXPECT_TRUE(startDial->isVisible());
    QStringList titles;
    for (QAction* item : startDial->menu()->actions())
        titles << item->text();
    // The dialing sets present at the start give these two titles, in this order.
    EXPECT_EQ(titles, QStringList({"Basic", "Long Distance"}));

    EditorWindowController* editor = openWithCommand(copyFixture("good.nv3"));
    ASSERT_TRUE(editor);
    ASSERT_TRUE(dialMenuOf(editor->window()));
    EXPECT_TRUE(dialMenuOf(editor->window())->isVisible());

    // Changed dialing sets make the menu afresh.
    m_defaults.setObject(PlistArray{PlistDictionary{{"SetName", "Office"}, {"IsDefault", true}}},
                         "DialingSetList");
    // After DialingSetList is rewritten, posting DialingSetChanged rebuilds the menu from the
    // defaults. The single set, marked default, gets Ctrl+D.
    NotificationCenter::defaultCenter().postNotification("DialingSetChanged", nullptr);
    ASSERT_EQ(startDial->menu()->actions().size(), 1);
    EXPECT_EQ(startDial->menu()->actions().first()->text(), "Office");
    EXPECT_EQ(startDial->menu()->actions().first()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));
}

// Row 0 gets good's path, and the add button makes row 1. Row 1 is given the mode item tagged 7
// and five's path. After OK, good carries Ctrl+1 and five Ctrl+7, and Ctrl+7 opens only five.
TEST_F(DatafilesMenuJourneyTest, HotKeysSetInTheSheetOpenTheirDatafiles)
{
    QWidget* start = &m_assembly->startWindow();
    const QString good = copyFixture("good.nv3");
    const QString five = copyFixture("five.nv3");
    becomeActive();
    ASSERT_TRUE(chooseMenuItem(start, "editDatafileHotKeys:"));
    auto* sheet = VKSheetController::topmostController<HotKeySheetController>();
    ASSERT_TRUE(sheet);
    const auto row = [sheet](int index) {
        // The view's handlers are read as HotKeyHandler rows, indexed in the order they are shown.
        return static_cast<HotKeyHandler*>(sheet->datafileView()->handlers().at(size_t(index)));
    };
    row(0)->pathField()->setText(good);
    // Clicking add on row 0 makes the second row, which row(1) reads next.
    row(0)->addButton()->click();
    row(1)->modePopup()->itemWithTag(7)->trigger();
    row(1)->pathField()->setText(five);
    sheet->okayButton()->click();

    EXPECT_EQ(itemTitled(datafilesMenu(), "good")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_1));
    EXPECT_EQ(itemTitled(datafilesMenu(), "five")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_7));
    QTest::keyClick(start, Qt::Key_7, Qt::ControlModifier);
    EXPECT_TRUE(documentAt(five));
    EXPECT_FALSE(documentAt(good));
}

// When every editor window is minimised, activation restores only the first one opened. When one
// window is already shown, activation restores none.
TEST_F(DatafilesMenuJourneyTest, ComingToTheFrontWithEveryDatafileMinimisedShowsTheFirst)
{
    EditorWindowController* first = openWithCommand(copyFixture("good.nv3"));
    EditorWindowController* second = openWithCommand(copyFixture("five.nv3"));
    ASSERT_TRUE(first && second);
    first->window()->showMinimized();
    second->window()->showMinimized();
    becomeActive();
    EXPECT_FALSE(first->window()->isMinimized());
    EXPECT_TRUE(second->window()->isMinimized());

    // One shown is enough: the others stay as the user left them.
    first->window()->showMinimized();
    second->window()->showNormal();
    becomeActive();
    // The second window is shown normally this time, so the first stays minimised.
    EXPECT_TRUE(first->window()->isMinimized());
}

namespace {

// Answers from its script; while a folder panel is up the desktop activates the
// application, as it does when the panel comes up.
class ActivatingPresenter : public ScriptedPresenter {
public:
    // Records how many panels are already up, then counts this one as up while it sends
    // ApplicationActivate. Only after that does it give the scripted answer. If the activation
    // raised another panel, that panel would record 1.
    QList<QUrl> runOpenPanel(const OpenPanelRequest& request, QWidget* window) override
    {
        // The count is appended before it is raised, so the outermost panel records 0 and a nested
        // one records 1.
        m_panelsUpAtEach.append(m_panelsUp);
        ++m_panelsUp;
        QEvent activate(QEvent::ApplicationActivate);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &activate);
        --m_panelsUp;
        return ScriptedPresenter::runOpenPanel(request, window);
    }
    // How many other panels were still up when each one came up.
    QList<int> m_panelsUpAtEach;

private:
    // The number of panels currently inside runOpenPanel.
    int m_panelsUp = 0;
};

// The first start: neither folder is known yet.
class FirstStartJourneyTest : public JourneyTestBase {
protected:
    // Runs before launch. It clears both folder keys, makes the Datafiles folder, and queues the
    // Datafiles answer and then the Templates answer in the order they are asked. It installs
    // m_folders as the shared presenter so the launch's panels go to it.
    void beforeLaunch() override
    {
        m_defaults.removeObjectForKey(QStringLiteral("DatafilesFolderURL"));
        m_defaults.removeObjectForKey(QStringLiteral("TemplatesFolderURL"));
        QDir(m_dir.path()).mkdir(QStringLiteral("Datafiles"));
        m_folders.answerOpenPanel({QUrl::fromLocalFile(m_dir.filePath("Datafiles"))});
        m_folders.answerOpenPanel({QUrl::fromLocalFile(m_dir.filePath("Templates"))});
        Presenter::setShared(&m_folders);
    }

    ActivatingPresenter m_folders;
};

} // namespace

// Both panels start in the home folder and are asked one after the other. The {0, 0} list shows
// that neither came up while the other was up, even though each panel activates the application.
TEST_F(FirstStartJourneyTest, TheTwoFoldersAreAskedForOneAfterTheOtherFromTheHomeFolder)
{
    const QList<ScriptedPresenter::ShownOpenPanel>& panels = m_folders.openPanels();
    ASSERT_EQ(panels.size(), 2);
    EXPECT_EQ(panels[0].request.message, "Select Your Datafiles Folder (Shown in the Popup Menu).");
    EXPECT_EQ(panels[1].request.message, "Select Your Templates Folder (Shown in the Popup Menu).");
    EXPECT_EQ(m_folders.m_panelsUpAtEach, (QList<int>{0, 0})) << "a panel came up on another";
    for (const ScriptedPresenter::ShownOpenPanel& panel : panels)
        EXPECT_EQ(panel.request.directory, QDir::homePath());
    // Each chosen folder is stored in the defaults as its folder URL string.
    EXPECT_EQ(m_defaults.stringForKey("DatafilesFolderURL"),
              FileURL::folderURLString(m_dir.filePath("Datafiles")));
    EXPECT_EQ(m_defaults.stringForKey("TemplatesFolderURL"),
              FileURL::folderURLString(m_dir.filePath("Templates")));

    // Once both are known, coming to the front asks for neither again.
    QEvent activate(QEvent::ApplicationActivate);
    // With both folders known, a further activation asks for neither, so the panel count stays at
    // 2.
    QCoreApplication::sendEvent(QCoreApplication::instance(), &activate);
    EXPECT_EQ(m_folders.openPanels().size(), 2);
}
