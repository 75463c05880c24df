// The update check as a user reaches it: Help ▸ Check for Updates… and the Updates
// preferences' Check Now, against a version list served on this machine.
#include "JourneyTestBase.h"

#include "FakeHttpServer.h"
#include "FreeformTextView.h"
#include "NotificationCenter.h"
#include "PreferencesController.h"
#include "ProgressPanel.h"
#include "VKUpdateController.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>

namespace {

// Fixture that serves a version list from a local fake HTTP server and makes the shared update
// controller believe it is release 4001, so a check finds the 4002 entry in the served list.
class UpdatesJourneyTest : public JourneyTestBase {
protected:
    void SetUp() override
    {
        JourneyTestBase::SetUp();
        // The entry stored under "General" in the served list. The alert test expects it offered
        // as newer and expects the notes address to come out with "4002" in place of the "%@" in
        // UpToDateURL.
        PlistDictionary newer{{"Release", "4002"},
                              {"Version", "4.0.2"},
                              {"DownloadURL", "https://norva.app/download"},
                              {"CommentsFromGeneral", "Faster saving."},
                              {"DownloadQuery", "Download it now?"},
                              {"UpToDateButton", "Release Notes"},
                              {"UpToDateURL", "https://norva.app/notes/%@.html"}};
        // Served as an XML property list. A test may answer the same path again to change what the
        // check sees, as the preferences test does with a 500.
        m_server.answer("/4-en.vers", {200, propertyListBytes(PlistDictionary{{"General", newer}},
                                                              PlistFormat::Xml)});
        // The update controller is one shared instance that outlives each test, so everything
        // changed on it here is put back in TearDown.
        updates().setBundleInfo({"Norva", "4001", "4.0.1"});
        updates().setVersionListAddresses({m_server.url("/4-en.vers")});
    }
    void TearDown() override
    {
        // Restores the built bundle info, the default list addresses and the default timeout.
        // Without this, a test that shortened the timeout to 1500 ms would leave later tests
        // checking with that value.
        updates().setBundleInfo(VKUpdateController::builtBundleInfo());
        updates().setVersionListAddresses(VKUpdateController::defaultVersionListAddresses());
        updates().setCheckTimeout(VKUpdateController::DefaultCheckTimeout);
        JourneyTestBase::TearDown();
    }

    static VKUpdateController& updates() { return VKUpdateController::sharedUpdateController(); }
    // Gives the check up to ten seconds to stop. It returns false on timeout, so callers wrap it
    // in ASSERT_TRUE and stop rather than read a half-finished outcome.
    static bool checkEnds()
    {
        return QTest::qWaitFor([] { return !updates().isChecking(); }, 10000);
    }
    // Returns the first visible ProgressPanel among the top-level widgets, or null. Hidden panels
    // are skipped, so a null result means no panel is on screen.
    static ProgressPanel* shownPanel()
    {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* panel = qobject_cast<ProgressPanel*>(window); panel && panel->isVisible())
                return panel;
        return nullptr;
    }

    // Holds a reply per path, set with answer(). Tests that need a server that never answers give
    // it a third value of 60000 to hold the reply back well past any check timeout.
    FakeHttpServer m_server;
};

} // namespace

TEST_F(UpdatesJourneyTest, HelpMenu_CheckForUpdatesOffersTheNewerRelease)
{
    int resets = 0;
    // Counts "UpdateResetStatus" notifications; one full check through the menu is expected to
    // post exactly one.
    const NotificationObserver observer = NotificationCenter::defaultCenter().addObserver(
        "UpdateResetStatus", nullptr, [&](const Notification&) { ++resets; });
    // The alert is answered with its "Release Notes" button, which is why a URL is expected among
    // those opened below.
    m_presenter.answerAlertWithButton("Release Notes");

    ASSERT_TRUE(chooseMenuItem(&m_assembly->startWindow(), "checkForUpdates:"));
    ASSERT_TRUE(checkEnds());

    // Once the check is over, the menu item is back to its resting title.
    EXPECT_EQ(menuItem(&m_assembly->startWindow(), "checkForUpdates:")->text(),
              "Check for Updates…");
    ASSERT_EQ(m_presenter.alerts().size(), 1);
    EXPECT_EQ(m_presenter.lastAlert().request.messageText, "A newer version is available");
    EXPECT_EQ(m_presenter.openedUrls(), QList<QUrl>{QUrl("https://norva.app/notes/4002.html")});
    EXPECT_EQ(resets, 1);
    // The outcome is also kept in the defaults, where the preferences pane can show it later.
    EXPECT_EQ(m_defaults.stringForKey("SoftwareUpdateLastMessage"),
              "Found update to version 4.0.2");
}

TEST_F(UpdatesJourneyTest, PreferencesCheckNow_ChecksAndShowsTheOutcome)
{
    ASSERT_TRUE(chooseMenuItem(&m_assembly->startWindow(), "startPreferences:"));
    PreferencesController* preferences = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* found =
                dynamic_cast<PreferencesController*>(WindowController::controllerForWindow(window)))
            preferences = found;
    ASSERT_TRUE(preferences);
    // A list that cannot be had.
    m_server.answer("/4-en.vers", {500, "down"});

    // A 500 reply is reported as a failure to connect, both in one alert and in the pane's two
    // status labels, whose title becomes "Last Attempt:".
    QTest::mouseClick(preferences->updatesControls().checkNowButton, Qt::LeftButton);
    ASSERT_TRUE(checkEnds());

    EXPECT_EQ(m_presenter.alertMessages(), QStringList{"Unable to check for updates"});
    EXPECT_EQ(preferences->updatesControls().statusTitleStat->text(), "Last Attempt:");
    EXPECT_EQ(preferences->updatesControls().lastStatusStat->text(),
              "Failed. Could not connect to the internet.");
    QCoreApplication::processEvents();
    // A screenshot is saved only when NORVA_SHOTS names a folder.
    if (qEnvironmentVariableIsSet("NORVA_SHOTS"))
        preferences->window()->grab().save(qEnvironmentVariable("NORVA_SHOTS") +
                                           "/updates-pane.png");
}

// A server that never answers (as behind a name server that never does): the windows go
// on working while the check waits, a panel says that it runs, and it gives up in time,
// saying so in words.
TEST_F(UpdatesJourneyTest, ServerNeverAnswers_TheWindowsWorkMeanwhile_ItGivesUpInWords)
{
    // An empty 200 reply held back for 60 s, paired with a 1.5 s check timeout, so the timeout
    // ends the check and the server does not.
    m_server.answer("/4-en.vers", {200, "", 60000});
    updates().setCheckTimeout(1500);
    const QString path = m_dir.filePath("People.nv3");
    writeRecords(path, {"Name"}, {{"Ann", ""}});
    EditorWindowController* editor = openWithCommand(path);
    ASSERT_TRUE(editor);

    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(chooseMenuItem(editor->window(), "checkForUpdates:"));
    // The menu command must return within a second, which shows the check waits without blocking
    // the event loop.
    EXPECT_LT(clock.elapsed(), 1000) << "the menu command waited for the server";
    EXPECT_TRUE(updates().isChecking());
    ProgressPanel* panel = shownPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->message(), "Checking for new software...");

    // The editor takes what is typed meanwhile.
    activate(editor->window());
    editor->freeformTextView()->setFocus();
    // Typing reaches the editor while the check is still running. No alert is expected yet, since
    // the timeout has not passed.
    QTest::keyClicks(editor->freeformTextView(), "typed");
    EXPECT_TRUE(editor->freeformTextView()->plainText().contains("typed"));
    EXPECT_TRUE(m_presenter.alerts().isEmpty());

    ASSERT_TRUE(checkEnds());
    // The bound is 4000 ms, not 1500, to leave room for event handling beyond the timeout itself.
    EXPECT_LT(clock.elapsed(), 4000);
    EXPECT_EQ(m_presenter.alertMessages(), QStringList{"Unable to check for updates"});
    EXPECT_EQ(m_defaults.stringForKey("SoftwareUpdateLastMessage"),
              "Failed. Could not connect to the internet.");
    EXPECT_FALSE(shownPanel());
}

// The panel of a check that waits on a server stands beside the windows without taking the
// keyboard from them, and its Cancel stops the check then and there, in silence, leaving the
// last outcome as it was.
TEST_F(UpdatesJourneyTest, PanelLeavesTheKeyboard_CancelStopsTheCheckUnderWindowManager)
{
    // Which window holds the keyboard is decided by the window manager, so this test runs only on
    // X11.
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "which window has the keys is the window manager's";
    m_server.answer("/4-en.vers", {200, "", 60000});
    // An earlier outcome is stored first, so the test can show that Cancel leaves it untouched.
    m_defaults.setInteger(2, "SoftwareUpdateStatus");
    m_defaults.setObject("No new software updates were available", "SoftwareUpdateLastMessage");
    const QString path = m_dir.filePath("People.nv3");
    writeRecords(path, {"Name"}, {{"Ann", ""}});
    EditorWindowController* editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    editor->freeformTextView()->setFocus();

    ASSERT_TRUE(chooseMenuItem(editor->window(), "checkForUpdates:"));
    ProgressPanel* panel = shownPanel();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(panel));
    // The window manager has had its say.
    QTest::qWait(500);
    // The panel is shown, yet the editor is still the active window.
    EXPECT_EQ(QApplication::activeWindow(), editor->window());
    // Each lowercase letter becomes its key code by its offset from Key_A; the loop only works for
    // the letters a to z.
    for (const char typed : QByteArray("typed"))
        pressInFront(Qt::Key(Qt::Key_A + (typed - 'a')));
    EXPECT_TRUE(editor->freeformTextView()->plainText().contains("typed"));

    ASSERT_TRUE(panel->cancelButton()->isVisible());
    if (qEnvironmentVariableIsSet("NORVA_SHOTS"))
        panel->grab().save(qEnvironmentVariable("NORVA_SHOTS") + "/update-check-panel.png");
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(panel->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([] { return !updates().isChecking(); }, 1000));
    // The server would hold its reply for 60 s, so ending within a second shows that Cancel stops
    // the wait itself.
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_FALSE(shownPanel());
    EXPECT_EQ(m_defaults.integerForKey("SoftwareUpdateStatus"), 2);
    EXPECT_EQ(m_defaults.stringForKey("SoftwareUpdateLastMessage"),
              "No new software updates were available");
    // Nothing is told of it later either.
    QTest::qWait(300);
    // On failure, the message lists any alert texts joined by "|".
    EXPECT_TRUE(m_presenter.alerts().isEmpty())
        << m_presenter.alertMessages().join('|').toStdString();
    EXPECT_EQ(QApplication::activeWindow(), editor->window());
}
