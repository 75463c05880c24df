// The Preferences window, opened from the Edit menu as the user would.
#include "JourneyTestBase.h"

#include "Application.h"
#include "PreferencesController.h"
#include "PreferencesToolbarController.h"
#include "Toolbar.h"
#include "ToolbarItem.h"

#include "FakeDialingClock.h"
#include "PopUpButton.h"
#include "PseudoTerminalModem.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>

#include <mutex>

namespace {

class PreferencesJourneyTest : public JourneyTestBase {
protected:
    // Both seams are swapped before the base set-up runs, so they are already in place for
    // anything that set-up starts. The first seam supplies the serial ports the system lists, here
    // none. The second receives the seconds a modem test asks to wait and returns how long that
    // wait really lasts, here no time at all.
    void SetUp() override
    {
        // No real serial port is written to.
        PreferencesController::setModemProbeSeams([] { return QList<SerialPortEntry>(); },
                                                  [](double) { return 0.0; });
        JourneyTestBase::SetUp();
    }
    void TearDown() override
    {
        JourneyTestBase::TearDown();
        // Cleared only after the base tear-down, so anything still running during it keeps this
        // test's seams. Clearing them keeps a seam a test installed, and whatever it captured, out
        // of the next test.
        PreferencesController::setModemProbeSeams({}, {});
    }

    // The one Preferences window's controller; nullptr while none is open.
    static PreferencesController* openPreferences()
    {
        // Every top-level window is scanned and the last match is kept. A window with no
        // controller, or with a controller of another kind, gives nullptr from the dynamic_cast
        // and is passed over.
        PreferencesController* found = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* preferences =
                    dynamic_cast<PreferencesController*>(WindowController::controllerForWindow(window)))
                found = preferences;
        }
        return found;
    }

    // Clicks the bar button of the pane whose item identifier equals the given name, as a user
    // would. The gtest ASSERT and FAIL here end only this helper, not the calling test.
    static void clickPane(PreferencesController& preferences, const QString& pane)
    {
        Toolbar* toolbar = preferences.preferencesToolbarController().toolbar();
        for (ToolbarItem* item : toolbar->items()) {
            if (item->itemIdentifier() != pane)
                continue;
            // The bar holds actions; the QToolButton that Qt made for the item's action is the
            // widget that takes the click.
            auto* button = qobject_cast<QToolButton*>(
                toolbar->toolBar()->widgetForAction(item->buttonAction()));
            ASSERT_TRUE(button);
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
        // Reached only when no item has that identifier; the pane's name is reported.
        FAIL() << pane.toStdString();
    }

    // The Modem pane's Cancel button while it shows; nullptr otherwise.
    static QPushButton* shownCancel(const PreferencesController& preferences)
    {
        // Cancel is looked for among the buttons under Test's parent, by its text. A hidden Cancel
        // counts as absent, so the tests use this to tell whether a modem test is running.
        QWidget* pane = preferences.modemControls().testButton->parentWidget();
        for (QPushButton* button : pane->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Cancel") && button->isVisible())
                return button;
        return nullptr;
    }
    // The program's descriptors open on the terminal; the modem holds one of its own.
    static int descriptorsOn(const PseudoTerminalModem& modem)
    {
        // Counts the entries of /proc/self/fd (Linux only) whose link target is the modem's path.
        // Each match adds 1 through the bool. The modem keeps one descriptor of its own, so 1
        // means the program has none open and 2 means it holds exactly one.
        int count = 0;
        const QDir descriptors(QStringLiteral("/proc/self/fd"));
        for (const QString& name :
             descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            count += QFile::symLinkTarget(descriptors.filePath(name)) == modem.path();
        return count;
    }
    // Whether the program holds the modem's port, set up as it sets it: raw.
    static bool portIsOpen(const PseudoTerminalModem& modem)
    {
        // The settings are read through the slave descriptor that the modem keeps. ICANON cleared
        // is taken as the sign that the program has the port open in raw mode. A failed tcgetattr
        // counts as closed.
        termios attributes{};
        return ::tcgetattr(modem.slave(), &attributes) == 0 && !(attributes.c_lflag & ICANON);
    }
    // The Preferences window on its Modem pane, the modem at the path chosen.
    PreferencesController* openModemPane(const QString& path)
    {
        // The path is stored before the window opens, so the Modem pane shows it the first time it
        // loads.
        m_defaults.setObject(path, QStringLiteral("ModemPreferredPath"));
        if (!chooseMenuItem(&m_assembly->startWindow(), QStringLiteral("startPreferences:")))
            return nullptr;
        // The pane is clicked only when a window came up; otherwise nullptr goes back for the
        // caller to assert on.
        PreferencesController* preferences = openPreferences();
        if (preferences)
            clickPane(*preferences, QStringLiteral("Modem"));
        return preferences;
    }

    static void saveGrab(QWidget* window, const QString& name)
    {
        // The pictures are saved to look at by eye and are never compared. mkpath succeeds when
        // the folder is already there.
        const QString folder = QDir::temp().filePath(QStringLiteral("norva-journeys"));
        QDir().mkpath(folder);
        window->grab().save(QDir(folder).filePath(name));
    }
};

} // namespace

TEST_F(PreferencesJourneyTest, EditPreferences_OpensOneWindowOnUpdates_ToolbarSwitchesPanes)
{
    QWidget* start = &m_assembly->startWindow();
    // No Preferences window exists before the menu item is chosen.
    EXPECT_FALSE(openPreferences());
    ASSERT_TRUE(chooseMenuItem(start, QStringLiteral("startPreferences:")));
    PreferencesController* preferences = openPreferences();
    ASSERT_TRUE(preferences);
    QWidget* window = preferences->window();
    EXPECT_TRUE(window->isVisible());
    // The window first opens on the Updates pane, and its title follows the pane shown.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Updates"));
    saveGrab(window, QStringLiteral("preferences-updates.png"));

    clickPane(*preferences, QStringLiteral("General"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("General"));
    EXPECT_EQ(preferences->selectedPane(), PreferencesController::GeneralPane);
    saveGrab(window, QStringLiteral("preferences-general.png"));
    // Clicking the box writes the default at once, while the window stays open.
    preferences->generalControls().quitWhenLastFileClosedCheck->click();
    EXPECT_TRUE(m_defaults.boolForKey(QStringLiteral("GeneralQuitAfterLastFile")));

    // The window keeps its toolbar, and a second Preferences… only brings it forward.
    activate(window);
    showMenusOf(start);
    // The toggle is read from the start window's menus while Preferences is the active window, and
    // it is disabled there.
    QAction* toggle = menuItem(start, QStringLiteral("showHideToolbar:"));
    ASSERT_TRUE(toggle);
    EXPECT_FALSE(toggle->isEnabled());
    ASSERT_TRUE(chooseMenuItem(start, QStringLiteral("startPreferences:")));
    // The same controller back means no second window was made. The pane stays on General rather
    // than going back to Updates.
    EXPECT_EQ(openPreferences(), preferences);
    EXPECT_EQ(preferences->selectedPane(), PreferencesController::GeneralPane);
}

TEST_F(PreferencesJourneyTest, TheWindow_OpensInTheMiddleFirst_EveryPaneKeepsItOnTheScreen)
{
    ASSERT_TRUE(chooseMenuItem(&m_assembly->startWindow(), QStringLiteral("startPreferences:")));
    PreferencesController* preferences = openPreferences();
    ASSERT_TRUE(preferences);
    QWidget* window = preferences->window();
    const QRect available = window->screen()->availableGeometry();
    // On failure, the AssertionResult prints the frame as x,y width x height.
    const auto onScreen = [&] {
        const QRect frame = window->frameGeometry();
        return ::testing::AssertionResult(available.contains(frame))
               << frame.x() << ',' << frame.y() << ' ' << frame.width() << 'x' << frame.height();
    };
    EXPECT_TRUE(onScreen());
    // Within 2 pixels of the centre of the available area either way, which leaves room for
    // rounding an odd size in half.
    const QPoint offCentre = window->frameGeometry().center() - available.center();
    EXPECT_LE(std::abs(offCentre.x()), 2);
    EXPECT_LE(std::abs(offCentre.y()), 2);

    // From the shortest pane to the tallest and back: the title bar stays on the screen.
    for (const char* pane : {"Dialing", "Modem", "General", "Updates"}) {
        clickPane(*preferences, QString::fromLatin1(pane));
        EXPECT_TRUE(onScreen()) << pane;
    }
    // Where the user left it, the next time.
    window->move(available.topLeft() + QPoint(30, 40));
    const QPoint left = window->frameGeometry().topLeft();
    window->close();
    ASSERT_TRUE(chooseMenuItem(&m_assembly->startWindow(), QStringLiteral("startPreferences:")));
    EXPECT_EQ(window->frameGeometry().topLeft(), left);
    EXPECT_TRUE(onScreen());
}

TEST_F(PreferencesJourneyTest, ServicesAndSpecial_ShowTheDatafilesFolderAndWhatIsStored)
{
    // Empty files are enough; only their names and folders matter to the pop-ups.
    for (const char* name : {"Clients.nvm", "Accounts.nv3", "Sub/Inner.nv3"}) {
        QDir().mkpath(QFileInfo(m_dir.filePath(name)).absolutePath());
        QFile file(m_dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString inner = m_dir.filePath("Sub/Inner.nv3");
    const QString gone = m_dir.filePath("Gone.nv3");
    // One key points at a file that exists in a sub-folder, the other at a file that was never
    // made.
    m_defaults.setObject(inner, QStringLiteral("PreferredServicesDatafilePath"));
    m_defaults.setObject(gone, QStringLiteral("PreferredServicesDatafilePathForURLs"));
    // Stored though Dropbox cannot be used here.
    m_defaults.setInteger(3, QStringLiteral("DefaultSynchMethod"));

    ASSERT_TRUE(chooseMenuItem(&m_assembly->startWindow(), QStringLiteral("startPreferences:")));
    PreferencesController* preferences = openPreferences();
    ASSERT_TRUE(preferences);
    clickPane(*preferences, QStringLiteral("Services"));
    EXPECT_EQ(preferences->window()->windowTitle(), QStringLiteral("Services"));
    saveGrab(preferences->window(), QStringLiteral("preferences-services.png"));

    const PreferencesController::ServicesControls& services = preferences->servicesControls();
    QStringList titles;
    for (QAction* item : services.preferredDatafilePopup->itemArray())
        titles.append(item->text());
    // Only the first four items are compared: None, an item with no text, then the datafiles.
    // Accounts shows without its .nv3 ending, while Clients.nvm keeps its whole name.
    EXPECT_EQ(titles.mid(0, 4), (QStringList{"None", "", "Accounts", "Clients.nvm"}));
    // The stored file in a sub-folder is still selected, by its name without the ending.
    EXPECT_EQ(services.preferredDatafilePopup->titleOfSelectedItem(), QStringLiteral("Inner"));
    // A stored path with no file behind it shows as None.
    EXPECT_EQ(services.preferredDatafileWithURLPopup->titleOfSelectedItem(), QStringLiteral("None"));
    // Showing the pane rewrites neither stored path, the missing one included.
    EXPECT_EQ(m_defaults.stringForKey(QStringLiteral("PreferredServicesDatafilePath")), inner);
    EXPECT_EQ(m_defaults.stringForKey(QStringLiteral("PreferredServicesDatafilePathForURLs")), gone);

    clickPane(*preferences, QStringLiteral("Special"));
    saveGrab(preferences->window(), QStringLiteral("preferences-special.png"));
    // Button 3 matches the stored 3. It is shown checked but cannot be chosen.
    QAbstractButton* dropbox = preferences->specialControls().syncMethodMatrix->button(3);
    EXPECT_TRUE(dropbox->isChecked());
    EXPECT_FALSE(dropbox->isEnabled());

    // Special's box changed behind the window's back shows after General's Factory Settings.
    clickPane(*preferences, QStringLiteral("General"));
    // The default is changed straight in the store, so the open Special pane has not been told.
    m_defaults.setInteger(1, QStringLiteral("SharedConfirmQuit"));
    preferences->generalControls().leaveTextSelectedCheck->click();
    preferences->generalControls().factorySettingsButton->click();
    // After Factory Settings the Special box shows the stored value 1 as checked.
    EXPECT_TRUE(preferences->specialControls().confirmQuitCheck->isChecked());
}

TEST_F(PreferencesJourneyTest, ServicesPane_OffersDatafilesOnly_StoresOnlyWhatTheUserChose)
{
    // A file in Backups and a file in a deeper folder test which datafiles are offered.
    for (const char* name : {"Accounts.nv3", "Backups/Accounts 2026-01-02.nv3", "Work/Deep.nv3"}) {
        QDir().mkpath(QFileInfo(m_dir.filePath(name)).absolutePath());
        QFile file(m_dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(chooseMenuItem(&m_assembly->startWindow(), QStringLiteral("startPreferences:")));
    PreferencesController* preferences = openPreferences();
    ASSERT_TRUE(preferences);
    clickPane(*preferences, QStringLiteral("Services"));
    const PreferencesController::ServicesControls& services = preferences->servicesControls();
    for (PopUpButton* popup :
         {services.preferredDatafilePopup, services.preferredDatafileWithURLPopup}) {
        QStringList titles;
        for (QAction* item : popup->itemArray())
            titles.append(item->text());
        // Both pop-ups list the same items. Nothing from Backups is offered, and Work is offered
        // under its folder's name, with the file inside it still reached by path below.
        EXPECT_EQ(titles, (QStringList{"None", "", "Accounts", "Work"}));
        EXPECT_EQ(popup->titleOfSelectedItem(), QStringLiteral("None"));
    }

    // A datafile of a sub-folder chosen for text; the pop-up for links stays as it was.
    const QString deep = m_dir.filePath("Work/Deep.nv3");
    // Items carry each datafile's full path as their represented object, so the sub-folder's file
    // is found by path rather than by title.
    QAction* chosen = services.preferredDatafilePopup->itemWithRepresentedObject(deep);
    ASSERT_TRUE(chosen);
    // Triggering the action stands for the user choosing it from the pop-up.
    chosen->trigger();
    EXPECT_EQ(services.preferredDatafilePopup->titleOfSelectedItem(), QStringLiteral("Deep"));
    EXPECT_EQ(services.preferredDatafileWithURLPopup->titleOfSelectedItem(), QStringLiteral("None"));

    // Quitting with the window's key writes the choice, and nothing the user did not choose.
    QSignalSpy quitting(&Application::shared(), &Application::willTerminate);
    // Ctrl+Q goes to the Preferences window itself, not to the start window.
    QTest::keyClick(preferences->window(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quitting.count(), 1);
    const std::optional<PlistDictionary> stored = m_defaults.persistentDomainForName("Norva");
    ASSERT_TRUE(stored);
    // The application's persistent domain read back after quitting holds the path chosen.
    EXPECT_EQ(stored->value("PreferredServicesDatafilePath"), PlistValue(deep));
    // The URL key is absent altogether, not stored as None.
    EXPECT_FALSE(stored->find("PreferredServicesDatafilePathForURLs"));
}

TEST_F(PreferencesJourneyTest, DialingSetChosenAndWindowClosed_BecomesTheDialMenusDefault)
{
    ASSERT_TRUE(chooseMenuItem(&m_assembly->startWindow(), QStringLiteral("startPreferences:")));
    PreferencesController* preferences = openPreferences();
    ASSERT_TRUE(preferences);
    clickPane(*preferences, QStringLiteral("Dialing"));
    saveGrab(preferences->window(), QStringLiteral("preferences-dialing.png"));
    // Row 1 chooses the second dialing set; it takes effect when the window closes.
    preferences->dialingControls().dialingSetTable->selectRow(1);
    preferences->window()->close();
    const QList<QAction*> dial = m_assembly->mainController().menus().dialMenu()->actions();
    // Two sets in the dial menu. Only the chosen default carries a shortcut, and the other has
    // none.
    ASSERT_EQ(dial.size(), 2);
    EXPECT_EQ(dial.at(1)->text(), QStringLiteral("Long Distance"));
    EXPECT_FALSE(dial.at(1)->shortcut().isEmpty());
    EXPECT_TRUE(dial.at(0)->shortcut().isEmpty());
}

TEST_F(PreferencesJourneyTest, ModemPane_ListsPortsUntouched_TypedPathIsTestedThenDialedInto)
{
    // The board never answers and the modem does. Only the board is listed by the system, so only
    // a typed path can reach the modem.
    PseudoTerminalModem board(false);
    PseudoTerminalModem modem(true);
    PreferencesController::setModemProbeSeams(
        [path = board.path()] {
            return QList<SerialPortEntry>{
                {path, "USB2.0-Serial", "QinHeng", 0x1a86, 0x7523, false}};
        },
        [](double) { return 0.0; });
    // The dialing delay is stored as the string "0", so the dial goes out without waiting.
    m_defaults.setObject(QStringLiteral("0"), QStringLiteral("ModemDialingDelayTicks"));
    ASSERT_TRUE(chooseMenuItem(&m_assembly->startWindow(), QStringLiteral("startPreferences:")));
    PreferencesController* preferences = openPreferences();
    ASSERT_TRUE(preferences);
    clickPane(*preferences, QStringLiteral("Modem"));
    EXPECT_EQ(preferences->window()->windowTitle(), QStringLiteral("Modem"));
    const PreferencesController::ModemControls& pane = preferences->modemControls();
    ASSERT_EQ(pane.chooseModemPopup->itemArray().size(), 2);
    EXPECT_TRUE(pane.chooseModemPopup->itemAtIndex(1)->text().contains("USB2.0-Serial"));
    EXPECT_EQ(pane.chooseModemPopup->titleOfSelectedItem(), "<none>");
    // Listing the ports starts no test; the board is not opened for it.
    EXPECT_FALSE(preferences->isProbingModems());

    // Selecting all first makes the typed path replace whatever the field held.
    pane.devicePath->selectAll();
    QTest::keyClicks(pane.devicePath, modem.path());
    QTest::keyClick(pane.devicePath, Qt::Key_Return);
    EXPECT_EQ(m_defaults.stringForKey(QStringLiteral("ModemPreferredPath")), modem.path());
    QTest::mouseClick(pane.testButton, Qt::LeftButton);
    // The test runs without blocking; the helper waits up to 10 seconds for it to end.
    ASSERT_TRUE(QTest::qWaitFor([preferences] { return !preferences->isProbingModems(); }, 10000));
    EXPECT_EQ(pane.testStatus->text(), "The modem on " + modem.path() + " answers.");
    saveGrab(preferences->window(), QStringLiteral("preferences-modem.png"));
    preferences->window()->close();

    const QString file = writeDatafile("Modem.nv3", {{"F1", "Name"}, {"F2", "Phone"}},
                                       {{"Ada", "555-1234"}}, "Basic");
    m_defaults.setInteger(3, "DialingMethod");
    activate(&m_assembly->startWindow());
    EditorWindowController* editor = openWithCommand(file);
    ASSERT_TRUE(editor);
    // Bytes already there from the test are set aside, so only what the dial sends afterwards is
    // searched.
    const QByteArray before = modem.received();
    ASSERT_TRUE(chooseMenuItem(editor->window(), QStringLiteral("dialPhone:")));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return modem.received().mid(before.size()).contains("atdt555-1234;\r\n"); }, 5000))
        << modem.received().toStdString();
    // The board the system listed was never written to.
    EXPECT_TRUE(board.receivedAfterAMoment().isEmpty());
    // The alert messages are joined so that any failure prints them.
    EXPECT_TRUE(m_presenter.alerts().isEmpty())
        << m_presenter.alertMessages().join('\n').toStdString();
}

TEST_F(PreferencesJourneyTest, ShowModemPrefTab_ShowsTheModemPaneOnceTheWindowWasOpened)
{
    PseudoTerminalModem modem(true);
    const QString path = modem.path();
    m_defaults.setObject(path, QStringLiteral("ModemPreferredPath"));
    MainController& application = m_assembly->mainController();
    // Never opened: nothing comes up.
    application.showModemPrefTab();
    EXPECT_FALSE(openPreferences());

    ASSERT_TRUE(chooseMenuItem(&m_assembly->startWindow(), QStringLiteral("startPreferences:")));
    PreferencesController* preferences = openPreferences();
    ASSERT_TRUE(preferences);
    // Any test started as the window opened is allowed to end before the pane is switched.
    ASSERT_TRUE(QTest::qWaitFor([preferences] { return !preferences->isProbingModems(); }, 10000));
    // The window opens on Updates, and only the call below moves it to Modem.
    EXPECT_EQ(preferences->selectedPane(), PreferencesController::UpdatesPane);
    application.showModemPrefTab();
    EXPECT_EQ(preferences->selectedPane(), PreferencesController::ModemPane);
    EXPECT_EQ(preferences->window()->windowTitle(), QStringLiteral("Modem"));
    EXPECT_TRUE(m_presenter.alerts().isEmpty()) << m_presenter.alertMessages().join('\n').toStdString();
}

TEST_F(PreferencesJourneyTest, EscapeAndCtrlW_CloseTheWindowAsOtherWindowsDoUnderWindowManager)
{
    QWidget* start = &m_assembly->startWindow();
    // Each key gets a fresh window, so the second pass also checks that Ctrl+Comma brings the
    // window back after the first key closed it.
    for (const QKeyCombination key :
         {QKeyCombination(Qt::Key_Escape), QKeyCombination(Qt::ControlModifier, Qt::Key_W)}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        activate(start);
        // Ctrl+Comma opens Preferences from the start window as the menu item does.
        QTest::keyClick(start, Qt::Key_Comma, Qt::ControlModifier);
        PreferencesController* preferences = openPreferences();
        ASSERT_TRUE(preferences);
        QWidget* window = preferences->window();
        activate(window);
        clickPane(*preferences, QStringLiteral("General"));
        // The key goes where the window system sends it: the focused view of the window.
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused && focused->window() == window ? focused : window, key.key(),
                        key.keyboardModifiers());
        // Closing may reach the window through the window system later, so hiding is waited for,
        // up to 2 seconds.
        EXPECT_TRUE(QTest::qWaitFor([window] { return !window->isVisible(); }, 2000));
    }
}

// Test pressed from the keyboard keeps the keyboard's focus, during the test and after it:
// the next key must not replace the dial command in the field after it.
TEST_F(PreferencesJourneyTest, ModemTest_KeepsTheFocusOnTest_TheDialCommandStaysUnderWindowManager)
{
    PseudoTerminalModem modem(true);
    // Each wait lasts 0.2 seconds, long enough to see where the focus is while the test runs.
    PreferencesController::setModemProbeSeams([] { return QList<SerialPortEntry>(); },
                                              [](double) { return 0.2; });
    PreferencesController* preferences = openModemPane(modem.path());
    ASSERT_TRUE(preferences);
    const PreferencesController::ModemControls& pane = preferences->modemControls();
    QWidget* window = preferences->window();
    activate(window);
    // Tab as the reason makes the focus arrive as if the user had tabbed to Test.
    pane.testButton->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), pane.testButton);

    // Space presses the focused button and starts the test.
    QTest::keyClick(pane.testButton, Qt::Key_Space);
    EXPECT_TRUE(preferences->isProbingModems());
    // The focus stays on Test while it runs; it moves neither to Cancel nor to the next field.
    EXPECT_EQ(QApplication::focusWidget(), pane.testButton);
    ASSERT_TRUE(QTest::qWaitFor([preferences] { return !preferences->isProbingModems(); }, 10000));
    EXPECT_EQ(pane.testStatus->text(), "The modem on " + modem.path() + " answers.");
    EXPECT_EQ(QApplication::focusWidget(), pane.testButton);
    // X goes wherever the focus is. Had the focus moved into the dial command field, X would have
    // replaced its text.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_X);
    EXPECT_EQ(pane.startCallsWith->text(), "atdt");
    // An unset key counts as the field's own text, so the check passes whether or not the key was
    // ever written.
    EXPECT_EQ(m_defaults.stringForKey("ModemStartCallsString").value_or("atdt"), "atdt");
}

TEST_F(PreferencesJourneyTest, ModemPath_LeavingTheFieldOpensNoPort_OnlyTheTestButtonTests)
{
    PseudoTerminalModem first(true);
    PseudoTerminalModem second(true);
    ASSERT_TRUE(chooseMenuItem(&m_assembly->startWindow(), QStringLiteral("startPreferences:")));
    PreferencesController* preferences = openPreferences();
    ASSERT_TRUE(preferences);
    clickPane(*preferences, QStringLiteral("Modem"));
    const PreferencesController::ModemControls& pane = preferences->modemControls();
    activate(preferences->window());

    // Tab moves on, Return ends the typing: either way the path is stored, untested.
    for (const auto& [key, modem] :
         {std::pair{Qt::Key_Tab, &first}, std::pair{Qt::Key_Return, &second}}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        pane.devicePath->setFocus();
        pane.devicePath->selectAll();
        QTest::keyClicks(pane.devicePath, modem->path());
        QTest::keyClick(pane.devicePath, key);
        // Leaving the field stores the path; nothing is sent, the port is not put in raw mode, and
        // only the modem's own descriptor is open.
        EXPECT_EQ(m_defaults.stringForKey(QStringLiteral("ModemPreferredPath")), modem->path());
        EXPECT_FALSE(preferences->isProbingModems());
        EXPECT_TRUE(modem->receivedAfterAMoment().isEmpty());
        EXPECT_FALSE(portIsOpen(*modem));
        EXPECT_EQ(descriptorsOn(*modem), 1);
    }

    // Test reaches the path stored last, the second modem's.
    QTest::mouseClick(pane.testButton, Qt::LeftButton);
    EXPECT_TRUE(preferences->isProbingModems());
    ASSERT_TRUE(QTest::qWaitFor([preferences] { return !preferences->isProbingModems(); }, 10000));
    EXPECT_EQ(pane.testStatus->text(), "The modem on " + second.path() + " answers.");
    // The test starts with AT and asks ATI4 somewhere after it.
    EXPECT_TRUE(second.received().startsWith("AT\r"));
    EXPECT_TRUE(second.received().contains("ATI4\r"));
    // The path typed first is never opened.
    EXPECT_TRUE(first.receivedAfterAMoment().isEmpty());
    // The port is closed again once the test ends.
    EXPECT_EQ(descriptorsOn(second), 1);
}

TEST_F(PreferencesJourneyTest, ModemTest_CancelOrEscape_StopsItAtOnceAndClosesThePort)
{
    PseudoTerminalModem modem(true);
    // Each wait of the test would last half a minute.
    PreferencesController::setModemProbeSeams([] { return QList<SerialPortEntry>(); },
                                              [](double) { return 30.0; });
    PreferencesController* preferences = openModemPane(modem.path());
    ASSERT_TRUE(preferences);
    const PreferencesController::ModemControls& pane = preferences->modemControls();
    QWidget* window = preferences->window();
    // No Cancel button shows before a test starts.
    EXPECT_FALSE(shownCancel(*preferences));

    for (const bool byEscape : {false, true}) {
        SCOPED_TRACE(byEscape ? "Escape" : "Cancel");
        QTest::mouseClick(pane.testButton, Qt::LeftButton);
        // The port opening is the sign that the test has started.
        ASSERT_TRUE(QTest::qWaitFor([&] { return portIsOpen(modem); }, 3000));
        EXPECT_TRUE(preferences->isProbingModems());
        // Pressed again while it runs, Test starts no second test.
        QTest::mouseClick(pane.testButton, Qt::LeftButton);
        // Still two descriptors: the second click opened nothing more.
        EXPECT_EQ(descriptorsOn(modem), 2);
        QPushButton* cancel = shownCancel(*preferences);
        ASSERT_TRUE(cancel);

        // Stopping is timed; with 30-second waits, it must not sit out the wait in progress.
        QElapsedTimer stopping;
        stopping.start();
        if (byEscape) {
            activate(window);
            // Escape goes to the front window, the active Preferences window.
            pressInFront(Qt::Key_Escape);
        } else {
            QTest::mouseClick(cancel, Qt::LeftButton);
        }
        EXPECT_LT(stopping.elapsed(), 500);
        EXPECT_FALSE(preferences->isProbingModems());
        EXPECT_FALSE(portIsOpen(modem));
        EXPECT_EQ(descriptorsOn(modem), 1);
        EXPECT_EQ(pane.testStatus->text(),
                  "The test of the modem on " + modem.path() + " was cancelled.");
        // Test can be pressed again and Cancel is hidden, ready for the next pass.
        EXPECT_TRUE(pane.testButton->isEnabled());
        EXPECT_FALSE(shownCancel(*preferences));
        // Escape stopped the test; the window stays.
        EXPECT_TRUE(window->isVisible());
        // A stopped test sends nothing more.
        const QByteArray stopped = modem.received();
        EXPECT_EQ(modem.receivedAfterAMoment(), stopped);
    }
    EXPECT_TRUE(m_presenter.alerts().isEmpty()) << m_presenter.alertMessages().join('\n').toStdString();
}

TEST_F(PreferencesJourneyTest, ModemTest_SilentModem_EndsWithinSecondsAndSaysNoModemAnswers)
{
    PseudoTerminalModem silent(false);
    // The waits the test asks for are noted and skipped.
    struct Asked {
        std::mutex mutex;
        double longest = 0;
        double total = 0;
    };
    // The seam holds a shared pointer, so the totals stay alive for as long as the seam keeps its
    // copy.
    auto asked = std::make_shared<Asked>();
    PreferencesController::setModemProbeSeams([] { return QList<SerialPortEntry>(); },
                                              [asked](double seconds) {
                                                  const std::lock_guard lock(asked->mutex);
                                                  asked->longest = std::max(asked->longest, seconds);
                                                  asked->total += seconds;
                                                  // Every wait is noted, then skipped.
                                                  return 0.0;
                                              });
    PreferencesController* preferences = openModemPane(silent.path());
    ASSERT_TRUE(preferences);
    const PreferencesController::ModemControls& pane = preferences->modemControls();
    QElapsedTimer testing;
    testing.start();
    QTest::mouseClick(pane.testButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([preferences] { return !preferences->isProbingModems(); }, 20000));
    // The lock is held for the checks so no late call changes the totals while they are read.
    const std::lock_guard lock(asked->mutex);
    // What a user waits for: the skipped waits and the time the replies were awaited.
    EXPECT_LE(asked->longest, 3.0);
    // Skipped waits plus real time must stay under 20 seconds; for example 6 seconds of waits and
    // 4000 ms of awaiting replies give 10.
    EXPECT_LT(asked->total + double(testing.elapsed()) / 1000, 20.0)
        << asked->total << " s of waits, " << testing.elapsed() << " ms awaiting replies";
    EXPECT_EQ(pane.testStatus->text(), "No modem answers on " + silent.path() +
                                           ". Make sure that the modem is turned on and attached.");
    // The silent modem still received AT, so the test did write before giving up.
    EXPECT_TRUE(silent.received().startsWith("AT\r"));
    EXPECT_FALSE(portIsOpen(silent));
    EXPECT_EQ(descriptorsOn(silent), 1);
    EXPECT_FALSE(shownCancel(*preferences));
}

TEST_F(PreferencesJourneyTest, ModemTestAndDial_NeverShareThePort_EachRefusalIsSaid)
{
    // The fake clock makes the call's length depend only on the advances below.
    FakeDialingClock clock;
    PseudoTerminalModem modem(true);
    PreferencesController::setModemProbeSeams([] { return QList<SerialPortEntry>(); },
                                              [](double) { return 30.0; });
    m_defaults.setInteger(3, "DialingMethod");
    const QString file = writeDatafile("Calls.nv3", {{"F1", "Name"}, {"F2", "Phone"}},
                                       {{"Ada", "555-1234"}}, "Basic");
    EditorWindowController* editor = openWithCommand(file);
    ASSERT_TRUE(editor);
    // The editor opens first, then the Modem pane for the same port.
    PreferencesController* preferences = openModemPane(modem.path());
    ASSERT_TRUE(preferences);
    const PreferencesController::ModemControls& pane = preferences->modemControls();

    // A dial while the port is under test is refused, and said.
    QTest::mouseClick(pane.testButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return portIsOpen(modem); }, 3000));
    activate(editor->window());
    ASSERT_TRUE(chooseMenuItem(editor->window(), QStringLiteral("dialPhone:")));
    // Exactly one alert: the refused dial.
    ASSERT_EQ(m_presenter.alerts().size(), 1);
    EXPECT_EQ(m_presenter.alerts().constFirst().request.messageText, "The modem is being tested.");
    EXPECT_EQ(m_presenter.alerts().constFirst().request.informativeText,
              "Norva does not dial through the modem at " + modem.path() +
                  " while the Modem preferences test it. Wait for the test to end, or cancel it, "
                  "and dial again.");
    // The dial string never reached the modem while it was under test.
    EXPECT_FALSE(modem.receivedAfterAMoment().contains("atdt"));
    EXPECT_TRUE(preferences->isProbingModems());
    ASSERT_TRUE(shownCancel(*preferences));
    // Cancelling frees the port for the dial that follows.
    QTest::mouseClick(shownCancel(*preferences), Qt::LeftButton);

    // The call goes out; the port is held for it, and a test is refused meanwhile.
    const qsizetype before = modem.received().size();
    activate(editor->window());
    ASSERT_TRUE(chooseMenuItem(editor->window(), QStringLiteral("dialPhone:")));
    // Waits until the bytes end with the dial string. Everything after the earlier count is
    // exactly that string, so nothing else went out with it.
    EXPECT_EQ(modem.receivedEndingWith("atdt555-1234;\r\n").mid(before), "atdt555-1234;\r\n");
    EXPECT_EQ(m_presenter.alerts().size(), 1);
    // After 60 on the fake clock the call still holds the port, so Test is refused and the refusal
    // is said in the status line, not as an alert.
    clock.advance(60);
    QTest::mouseClick(pane.testButton, Qt::LeftButton);
    EXPECT_FALSE(preferences->isProbingModems());
    EXPECT_EQ(pane.testStatus->text(),
              "The modem on " + modem.path() + " is dialing. Test it once the call has ended.");
    EXPECT_TRUE(pane.testButton->isEnabled());
    // At 124 in all, the port is still held and nothing but the call has reached it.
    clock.advance(64);
    // Nothing but the call reached the modem while it was held.
    EXPECT_EQ(modem.receivedAfterAMoment().mid(before), "atdt555-1234;\r\n");
    EXPECT_TRUE(portIsOpen(modem));

    // Once the call has ended the port is free to test.
    clock.advance(1);
    EXPECT_FALSE(portIsOpen(modem));
    QTest::mouseClick(pane.testButton, Qt::LeftButton);
    EXPECT_TRUE(preferences->isProbingModems());
    ASSERT_TRUE(shownCancel(*preferences));
    QTest::mouseClick(shownCancel(*preferences), Qt::LeftButton);
    // Still one alert: the refused test added none.
    EXPECT_EQ(m_presenter.alerts().size(), 1);
}

// The pane bar by keyboard alone, as the menus are: Alt and a pane's number chooses it,
// Ctrl+Page Down and Ctrl+Page Up step through the panes, round from the last to the
// first; the key then works in the pane chosen, and each button of the bar names its key.
TEST_F(PreferencesJourneyTest, PaneBar_KeysChooseAndStepThroughThePanesUnderWindowManager)
{
    QWidget* start = &m_assembly->startWindow();
    activate(start);
    QTest::keyClick(start, Qt::Key_Comma, Qt::ControlModifier);
    PreferencesController* preferences = openPreferences();
    ASSERT_TRUE(preferences);
    QWidget* window = preferences->window();
    // The key presses below need Preferences to be the active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // Any test started as the window opened is allowed to end first.
    ASSERT_TRUE(QTest::qWaitFor([preferences] { return !preferences->isProbingModems(); }, 10000));
    // Where the window system sends a key: the window's focused view.
    const auto press = [window](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused && focused->window() == window ? focused : window, key, modifiers);
    };

    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        PreferencesController::Pane pane;
        const char* title;
    };
    // From Special, the last pane, Page Down goes round to Updates, the first; from Updates, Page
    // Up goes round back to Special.
    const Step steps[] = {
        {Qt::Key_2, Qt::AltModifier, PreferencesController::GeneralPane, "General"},
        {Qt::Key_6, Qt::AltModifier, PreferencesController::SpecialPane, "Special"},
        {Qt::Key_PageDown, Qt::ControlModifier, PreferencesController::UpdatesPane, "Updates"},
        {Qt::Key_PageDown, Qt::ControlModifier, PreferencesController::GeneralPane, "General"},
        {Qt::Key_PageUp, Qt::ControlModifier, PreferencesController::UpdatesPane, "Updates"},
        {Qt::Key_PageUp, Qt::ControlModifier, PreferencesController::SpecialPane, "Special"},
        {Qt::Key_4, Qt::AltModifier, PreferencesController::DialingPane, "Dialing"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.title);
        press(step.key, step.modifiers);
        EXPECT_EQ(preferences->selectedPane(), step.pane);
        EXPECT_EQ(window->windowTitle(), step.title);
    }
    // Tab goes on among the controls of the pane shown.
    press(Qt::Key_Tab, Qt::NoModifier);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_TRUE(focused);
    EXPECT_TRUE(focused->isVisible());
    EXPECT_EQ(focused->window(), window);

    Toolbar* toolbar = preferences->preferencesToolbarController().toolbar();
    QStringList tips;
    // Each bar button's tooltip names the Alt key that chooses its pane, numbered in bar order
    // from 1.
    for (ToolbarItem* item : toolbar->items())
        if (QWidget* button = toolbar->toolBar()->widgetForAction(item->buttonAction()))
            tips.append(button->toolTip());
    EXPECT_EQ(tips, QStringList({"Updates (Alt+1)", "General (Alt+2)", "Modem (Alt+3)",
                                 "Dialing (Alt+4)", "Services (Alt+5)", "Special (Alt+6)"}));
}
