/*
 * Drives the shared update controller end to end against a local fake HTTP server, a scripted
 * presenter that records alerts and opened addresses, user defaults kept in a temporary folder,
 * and a fixed clock. SetUp installs these fakes and points the controller at one version list.
 * Each test serves a property-list answer, runs check() until the controller stops checking, then
 * reads back the alerts, the opened URLs and the status keys written to defaults. TearDown puts
 * back the built-in bundle info, the default list addresses and no scheduler, because the
 * controller is one shared instance that outlives each test.
 */
#include "VKUpdateController.h"

#include "Clock.h"
#include "FakeHttpServer.h"
#include "NotificationCenter.h"
#include "PropertyList.h"
#include "ScriptedPresenter.h"
#include "ToolbarItem.h"
#include "UserDefaults.h"
#include "VKSharedController.h"

#include <QAction>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Fixed clock value, in seconds since the reference date, so stored check and attempt times can be
// compared exactly.
const PlistDate now{800000000};

class VKUpdateControllerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // m_defaults is already built from this path, so a folder that could not be made stops the
        // test before anything is stored.
        ASSERT_TRUE(m_folder.isValid());
        UserDefaults::setStandardUserDefaults(&m_defaults);
        Presenter::setShared(&m_presenter);
        Clock::setNowForTesting([] { return now; });
        // Every test starts as build 4042, version 4.0.42, fetching its list from the fake
        // server's /list.vers.
        updates().setupDefaultPrefs();
        updates().setBundleInfo({"Norva", "4042", "4.0.42"});
        updates().setVersionListAddresses({m_server.url("/list.vers")});
    }
    void TearDown() override
    {
        // Undone in the reverse of SetUp's order: the shared controller's bundle info, addresses
        // and scheduler first, then the clock, presenter and defaults it was pointed at.
        updates().setBundleInfo(VKUpdateController::builtBundleInfo());
        updates().setVersionListAddresses(VKUpdateController::defaultVersionListAddresses());
        updates().setScheduler(nullptr);
        Clock::setNowForTesting(nullptr);
        Presenter::setShared(nullptr);
        UserDefaults::setStandardUserDefaults(nullptr);
    }

    static VKUpdateController& updates() { return VKUpdateController::sharedUpdateController(); }
    // A check from start to end.
    static void check(int source)
    {
        // Waits up to ten seconds for the asynchronous fetch and any alert; a timeout fails the
        // calling test but lets it go on.
        updates().checkForUpdates(source, true);
        EXPECT_TRUE(QTest::qWaitFor([] { return !updates().isChecking(); }, 10000));
    }

    // Serves a list with a General entry and, only when beta is non-null, a Beta entry, as an XML
    // property list; each call replaces the previous answer for /list.vers.
    void serve(const PlistDictionary& general, const PlistValue& beta = PlistValue())
    {
        PlistDictionary list{{"General", general}};
        if (!beta.isNull())
            list.insert("Beta", beta);
        m_server.answer("/list.vers", {200, propertyListBytes(list, PlistFormat::Xml)});
    }

    // A full entry offering 4.0.43 under the given release number; when the offer's second button
    // is chosen, the %@ in UpToDateURL receives the release number (see the Alerts test).
    static PlistDictionary release(const QString& number)
    {
        return {{"Release", number},
                {"Version", "4.0.43"},
                {"DownloadURL", "https://norva.app/download"},
                {"DownloadQuery", "Download it now?"},
                {"CommentsFromGeneral", "Faster."},
                {"CommentsFromBeta", "Beta notes."},
                {"CommentsUpToDate", "Nothing new."},
                {"UpToDateQuery", "See the notes?"},
                {"UpToDateButton", "Release Notes"},
                {"UpToDateURL", "https://norva.app/notes/%@.html"}};
    }

    // The tests expect 2 here after a completed check and 3 after a failed one.
    qint64 status() const { return m_defaults.integerForKey("SoftwareUpdateStatus"); }
    QString lastMessage() const
    {
        return m_defaults.stringForKey("SoftwareUpdateLastMessage").value_or(QString());
    }

    // Declared before m_defaults, so the folder exists and its path is valid when m_defaults is
    // built from it.
    QTemporaryDir m_folder;
    UserDefaults m_defaults{m_folder.path()};
    ScriptedPresenter m_presenter;
    FakeHttpServer m_server;
};

} // namespace

TEST_F(VKUpdateControllerTest, Versions_DecideBetweenUpToDateAndTheUpdateOffered)
{
    // Rows trace the comparison: 4041 against 4.0.42 and 4043 against 40431 offer an update, 4042
    // or 4043 against 4042 is up to date, and a b-suffixed build against its bare number
    // (4042b/4042, 40b/40) is told a general release exists.
    const struct {
        QString build;
        QString release;
        QString alert;
        QString status;
        // True for the two up-to-date rows and for 4042b against 4042; false when a newer version
        // is offered and for the short 40b row.
        bool storedAsGeneralRelease;
    } cases[] = {
        {"4042", "4042", "Your software is up-to-date", "No new software updates were available",
         true},
        {"4041", "4.0.42", "A newer version is available", "Found update to version 4.0.43", false},
        {"4042b", "4042", "A general release is available", "Found update to version 4.0.43", true},
        {"4043", "4042", "Your software is up-to-date", "No new software updates were available",
         true},
        {"4043", "40431", "A newer version is available", "Found update to version 4.0.43", false},
        // A short release is compared whole.
        {"40b", "40", "A general release is available", "Found update to version 4.0.43", false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE((row.build + " / " + row.release).toStdString());
        m_presenter.clear();
        // Cleared for each row, so a general release stored by an earlier row cannot make a later
        // row look stored.
        m_defaults.removeObjectForKey("SoftwareUpdateGeneralRelease");
        updates().setBundleInfo({"Norva", row.build, "4.0.42"});
        serve(release(row.release));

        check(VKUpdateController::MenuItemSource);

        ASSERT_EQ(m_presenter.alerts().size(), 1);
        EXPECT_EQ(m_presenter.lastAlert().request.messageText, row.alert);
        EXPECT_EQ(status(), 2);
        EXPECT_EQ(lastMessage(), row.status);
        EXPECT_EQ(m_defaults.stringForKey("SoftwareUpdateGeneralRelease").has_value(),
                  row.storedAsGeneralRelease);
        // Every row completes a check, so each one writes the fixed clock as the last-check time.
        EXPECT_EQ(m_defaults.objectForKey("SoftwareUpdateLastCheck"), PlistValue(now));
    }
}

TEST_F(VKUpdateControllerTest, Alerts_SayWhatTheListSaysAndOpenOnlyWebPages)
{
    updates().setBundleInfo({"Norva", "4041", "4.0.41"});
    PlistDictionary entry = release("4043");
    entry.insert("Date", PlistValue(PlistDate{700000000}));
    // Two %@ placeholders and a %s, to show which ones get filled.
    entry.insert("UpToDateURL", "https://x/%@/%@%s");
    serve(entry);
    // The second button, Release Notes, should open the entry's UpToDateURL.
    m_presenter.answerAlert(AlertSecondButtonReturn);

    check(VKUpdateController::MenuItemSource);

    const AlertRequest& offer = m_presenter.lastAlert().request;
    // The expected date is formatted the same way, in the local zone and the locale's short
    // format, so the test holds in any locale.
    const QString date = QLocale().toString(PlistDate{700000000}.toDateTime().toLocalTime().date(),
                                            QLocale::ShortFormat);
    EXPECT_EQ(offer.informativeText, "You are using Norva version 4.0.41.  Version 4.0.43 is now "
                                     "available (released " +
                                         date + ").\n\nFaster.\n\nDownload it now?");
    EXPECT_EQ(offer.buttons, QStringList({"OK", "Release Notes"}));
    EXPECT_EQ(offer.style, AlertRequest::Style::Informational);
    ASSERT_EQ(m_presenter.openedUrls().size(), 1);
    // Only the first %@ becomes the release number 4043; the second %@ and the %s pass through
    // unchanged.
    EXPECT_EQ(m_presenter.openedUrls()[0], QUrl("https://x/4043/%@%s"));

    // A list without texts or a second button; its download address is no web page.
    m_presenter.clear();
    serve({{"Release", "4043"}, {"DownloadURL", "file:///etc/passwd"}});
    check(VKUpdateController::MenuItemSource);
    EXPECT_EQ(m_presenter.lastAlert().request.buttons, QStringList{"OK"});
    EXPECT_EQ(
        m_presenter.lastAlert().request.informativeText,
        "You are using Norva version 4.0.41.  Version  is now available (released ).\n\n\n\n");
    EXPECT_TRUE(m_presenter.openedUrls().isEmpty());

    m_presenter.clear();
    updates().setBundleInfo({"Norva", "4043", "4.0.43"});
    m_presenter.answerAlert(AlertSecondButtonReturn);
    serve(release("4043"));
    // With build and release both 4043, OtherSource still gets the up-to-date alert, built from
    // CommentsUpToDate and UpToDateQuery.
    check(VKUpdateController::OtherSource);
    EXPECT_EQ(m_presenter.lastAlert().request.informativeText,
              "You are using Norva version 4.0.43.  Nothing new.\n\nSee the notes?");
    // Up to date, the address is opened as it stands.
    EXPECT_EQ(m_presenter.openedUrls(), QList<QUrl>{QUrl("https://norva.app/notes/%@.html")});
}

TEST_F(VKUpdateControllerTest, Sources_AreTriedInTurnUntilOneGivesAList)
{
    // The first address fails with 404, the second parses but is an array, not a dictionary, and
    // only the third holds a General entry.
    m_server.answer("/one", {404, "missing"});
    m_server.answer("/two",
                    {200, propertyListBytes(PlistArray{PlistValue("a")}, PlistFormat::Xml)});
    m_server.answer("/three", {200, propertyListBytes(PlistDictionary{{"General", release("4042")}},
                                                      PlistFormat::Xml)});
    updates().setVersionListAddresses(
        {m_server.url("/one"), m_server.url("/two"), m_server.url("/three")});

    check(VKUpdateController::MenuItemSource);

    // All three were asked for, in order: a bad status and a wrongly shaped list each move on to
    // the next address.
    EXPECT_EQ(m_server.requestedPaths(), QStringList({"/one", "/two", "/three"}));
    EXPECT_EQ(m_presenter.lastAlert().request.messageText, "Your software is up-to-date");
    // Where the lists are fetched from without a test's addresses.
    EXPECT_EQ(VKUpdateController::defaultVersionListAddresses(),
              QList<QUrl>({QUrl("https://updates.norva.app/4-en.vers"),
                           QUrl("https://norva.app/updates/info.php"),
                           QUrl("https://norva.app/updates/4-en.vers")}));
}

TEST_F(VKUpdateControllerTest, Failures_SetTheStatusAndAlertOnlyWhenTheUserAsked)
{
    // 9, 8 and 7 are what updateSourceForSender returns for a menu item, a toolbar item and any
    // other sender, and each gets an alert; 2 and 3 fail without one.
    const struct {
        int source;
        bool alert;
    } sources[] = {{9, true}, {8, true}, {7, true}, {2, false}, {3, false}};
    // Both addresses refuse connections, so every address is tried and none answers.
    updates().setVersionListAddresses(
        {FakeHttpServer::refusedUrl("/a"), FakeHttpServer::refusedUrl("/b")});
    const PlistValue earlier(PlistDate{1000});
    for (const auto& row : sources) {
        SCOPED_TRACE(row.source);
        m_presenter.clear();
        // An older last-check time is planted to show that a failure leaves it alone while it
        // writes the attempt time.
        m_defaults.setObject(earlier, "SoftwareUpdateLastCheck");
        m_defaults.removeObjectForKey("SoftwareUpdateLastAttempt");
        int resets = 0;
        const NotificationObserver observer = NotificationCenter::defaultCenter().addObserver(
            "VKUpdateResetStatus", nullptr, [&](const Notification&) { ++resets; });

        check(row.source);

        EXPECT_EQ(status(), 3);
        EXPECT_EQ(lastMessage(), "Failed. Could not connect to the internet.");
        // Each failed check posts VKUpdateResetStatus twice, whether or not an alert is shown.
        EXPECT_EQ(resets, 2);
        EXPECT_EQ(m_defaults.objectForKey("SoftwareUpdateLastCheck"), earlier);
        EXPECT_EQ(m_defaults.objectForKey("SoftwareUpdateLastAttempt"), PlistValue(now));
        ASSERT_EQ(m_presenter.alerts().size(), row.alert ? 1 : 0);
        if (row.alert) {
            EXPECT_EQ(m_presenter.lastAlert().request.messageText, "Unable to check for updates");
            EXPECT_EQ(m_presenter.lastAlert().request.style, AlertRequest::Style::Critical);
        }
    }
}

TEST_F(VKUpdateControllerTest, Level_BetaFallsBackToGeneral_NeitherFindsNoUpdates)
{
    // With level 1 and no Beta entry served, the General entry at 4042 decides and the check is up
    // to date.
    m_defaults.setInteger(1, "SoftwareUpdateLevel");
    serve(release("4042"));
    check(VKUpdateController::MenuItemSource);
    EXPECT_EQ(m_presenter.lastAlert().request.messageText, "Your software is up-to-date");

    // With a Beta entry at 4050 an update is offered, though General is still 4042.
    serve(release("4042"), PlistValue(release("4050")));
    check(VKUpdateController::MenuItemSource);
    EXPECT_EQ(m_presenter.lastAlert().request.messageText, "A newer version is available");

    // A list with neither entry fails the check, with its own status message and alert text.
    m_server.answer("/list.vers",
                    {200, propertyListBytes(PlistDictionary{{"Other", "x"}}, PlistFormat::Xml)});
    check(VKUpdateController::MenuItemSource);
    EXPECT_EQ(status(), 3);
    EXPECT_EQ(lastMessage(), "Failed. No updates found.");
    EXPECT_EQ(m_presenter.lastAlert().request.messageText, "No suitable updates can be found");
}

TEST_F(VKUpdateControllerTest, AutomaticCheck_RunsWhenDueAndSchedulesItselfDaily)
{
    // Mode 0 turns checks off; frequencies 0, 1 and 2 give windows of a day, a week and four
    // weeks, and 7 acts as weekly. A check runs only when the last one is older than the window:
    // 86401 seconds is due for daily, exactly 86400 is not.
    const struct {
        const char* name;
        qint64 mode;
        qint64 frequency;
        std::optional<double> ageOfLastCheck;
        bool checks;
    } cases[] = {
        {"never checked", 1, 1, std::nullopt, true},
        {"off", 0, 1, std::nullopt, false},
        {"daily, a day and a second", 1, 0, 86401, true},
        {"daily, a day", 1, 0, 86400, false},
        {"weekly, six days", 1, 1, 6 * 86400, false},
        {"weekly, eight days", 1, 1, 8 * 86400, true},
        {"four weeks, three weeks", 1, 2, 21 * 86400, false},
        {"four weeks, 29 days", 1, 2, 29 * 86400, true},
        {"unknown frequency is weekly", 1, 7, 8 * 86400, true},
    };
    QList<int> scheduled;
    // Stands in for real timers: it records the delay and never runs the callback, so no second
    // check starts.
    updates().setScheduler([&](int seconds, std::function<void()>) { scheduled.append(seconds); });
    // A refused address makes each due check fail fast; the attempt time it writes is the only
    // sign that it ran.
    updates().setVersionListAddresses({FakeHttpServer::refusedUrl("/a")});
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        m_presenter.clear();
        scheduled.clear();
        m_defaults.removeObjectForKey("SoftwareUpdateLastAttempt");
        m_defaults.setInteger(row.mode, "SoftwareUpdateMode");
        m_defaults.setInteger(row.frequency, "SoftwareUpdateFrequency");
        if (row.ageOfLastCheck)
            m_defaults.setObject(
                PlistValue(PlistDate{now.secondsSinceReferenceDate - *row.ageOfLastCheck}),
                "SoftwareUpdateLastCheck");
        else
            m_defaults.removeObjectForKey("SoftwareUpdateLastCheck");

        updates().automaticUpdateCheck();
        EXPECT_TRUE(QTest::qWaitFor([] { return !updates().isChecking(); }, 10000));

        // LastAttempt was removed before this row, so its presence means this row ran a check.
        EXPECT_EQ(!m_defaults.objectForKey("SoftwareUpdateLastAttempt").isNull(), row.checks);
        // Automatic checks stay silent even though every fetch fails.
        EXPECT_TRUE(m_presenter.alerts().isEmpty());
        // In every row, checked or not, the next run is scheduled 86400 seconds ahead.
        EXPECT_EQ(scheduled, QList<int>{86400});
    }
}

TEST_F(VKUpdateControllerTest, Sender_MenuItemToolbarItemOrOther)
{
    QAction menuItem;
    ToolbarItem toolbarItem("Check for Updates...");
    QObject other;
    EXPECT_EQ(VKSharedController::updateSourceForSender(&menuItem), 9);
    EXPECT_EQ(VKSharedController::updateSourceForSender(&toolbarItem), 8);
    EXPECT_EQ(VKSharedController::updateSourceForSender(&other), 7);
    // A null sender falls into the same case as any other object.
    EXPECT_EQ(VKSharedController::updateSourceForSender(nullptr), 7);
    EXPECT_EQ(VKSharedController::productNumberString(), "4");
}
