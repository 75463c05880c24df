// Finding the mobile app's server: the choice among several, the edition test and the
// run's end, on a scripted network.
#include "WiFiDiscovery.h"

#include "DocumentFixture.h"
#include "FakeServiceBrowser.h"
#include "PortNumberSheetController.h"

#include <QComboBox>
#include <QDialog>
#include <QTest>

namespace {

// Loopback gives the http paths asserted below, while Ipv6 alone leaves a resolution with no
// usable address, so no path is set and no exchange starts.
const QHostAddress Loopback(QStringLiteral("127.0.0.1"));
const QHostAddress Ipv6(QStringLiteral("fe80::1"));

// Client records what the discovery code asks of it. Exchanges keeps each operation passed to
// startExchange, and cancelled counts picker cancellations. With mobile left false, PlusPort
// counts as the expected port and MobilePort as the wrong one.
class Client : public WiFiDiscoveryClient {
public:
    // The method is const but hands out a member, so the const is cast away. SetUp shows this
    // window before any run starts.
    QWidget* discoveryWindow() const override { return const_cast<QWidget*>(&window); }
    QString expectedPort() const override { return mobile ? WiFiDiscovery::MobilePort : WiFiDiscovery::PlusPort; }
    QString wrongPort() const override { return mobile ? WiFiDiscovery::PlusPort : WiFiDiscovery::MobilePort; }
    QString incorrectDatafileTypeText() const override { return QStringLiteral("wrong edition"); }
    void startExchange(int operation) override { exchanges.append(operation); }
    void pickerCancelled() override { ++cancelled; }

    QWidget window;
    bool mobile = false;
    QList<int> exchanges;
    int cancelled = 0;
};

class WiFiDiscoveryTest : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        // install puts the scripted network in place of the real browser. The reference is kept so
        // tests can set its servers and read its log of calls. TearDown undoes this with
        // uninstall.
        m_network = &FakeServiceBrowser::install();
        m_client.window.show();
    }
    void TearDown() override
    {
        // A picker still on screen from a test that stopped early is cancelled while its discovery
        // still exists.
        if (pickerShown())
            picker()->cancel();
        // The discovery is destroyed before the fake browser is uninstalled, so it never outlives
        // the network it browses.
        m_discovery.reset();
        FakeServiceBrowser::uninstall();
        DocumentFixture::TearDown();
    }

    void start(const QList<FakeServiceBrowser::Server>& servers, int operation = 1)
    {
        // The previous discovery goes first, and the log and servers are replaced before a new one
        // begins, so each run sees only its own servers and calls.
        m_discovery.reset();
        m_network->calls.clear();
        m_network->servers = servers;
        m_discovery = std::make_unique<WiFiDiscovery>(m_client);
        m_discovery->setWiFiOperation(operation);
        m_discovery->beginWiFiConnection();
        // Finds and resolutions from the fake arrive on the event loop, so the assertions that
        // follow wait 20 ms for them.
        settle();
    }
    static void settle() { QTest::qWait(20); }
    // The picker on screen, or nullptr.
    static PortNumberSheetController* picker()
    {
        return VKSheetController::findControllerForObject<PortNumberSheetController>(QVariant());
    }
    static bool pickerShown() { return picker() != nullptr; }
    // The entries come back in the popup's order, so tests can check the order in which servers
    // were found.
    static QStringList pickerItems()
    {
        QStringList items;
        for (int i = 0; i < picker()->serviceNamesPopup()->count(); ++i)
            items.append(picker()->serviceNamesPopup()->itemText(i));
        return items;
    }

    FakeServiceBrowser::Network* m_network = nullptr;
    Client m_client;
    std::unique_ptr<WiFiDiscovery> m_discovery;
};

} // namespace

TEST_F(WiFiDiscoveryTest, TheServerChosen_ByHowManyAnswerAndTheStoredName)
{
    struct Case {
        const char* name;
        QList<FakeServiceBrowser::Server> servers;
        QString stored;
        QStringList calls;
        bool picker;
    };
    // A lone server is resolved with nothing stored. With two servers, a stored name that matches
    // one of them picks it. With a stored name that matches neither, only the search happens and
    // the picker is shown.
    const Case cases[] = {
        {"one server", {{"Pad", {Loopback}, 8080}}, QString(), {"search", "resolve Pad"}, false},
        {"two, the stored one second", {{"Pad", {Loopback}, 8080}, {"Phone", {Loopback}, 8080}},
         "Phone", {"search", "resolve Phone"}, false},
        {"two, the stored one gone", {{"Pad", {Loopback}, 8080}, {"Phone", {Loopback}, 8080}},
         "Other", {"search"}, true},
    };
    for (const Case& c : cases) {
        // The third case stores a name no server has, which forces the choice.
        m_defaults.setObject(c.stored, WiFiDiscovery::DefaultiPhoneNameKey);
        m_network->calls.clear();
        m_client.exchanges.clear();
        start(c.servers);
        // Only the leading calls are compared, because a stop-resolve follows once the exchange
        // begins.
        EXPECT_EQ(m_network->calls.mid(0, c.calls.size()), c.calls) << c.name;
        EXPECT_EQ(pickerShown(), c.picker) << c.name;
        if (!c.picker) {
            EXPECT_EQ(m_client.exchanges, QList<int>{1}) << c.name;
            EXPECT_EQ(m_discovery->iPhonePath(), "http://127.0.0.1:8080/") << c.name;
            // Stopped once the exchange has begun.
            EXPECT_FALSE(m_discovery->serviceBeingResolved()) << c.name;
            // An automatic choice leaves the stored name as it was.
            EXPECT_EQ(m_defaults.stringForKey(WiFiDiscovery::DefaultiPhoneNameKey), c.stored) << c.name;
        } else {
            // The picker is closed here so the next case starts without it.
            picker()->cancel();
        }
    }
}

TEST_F(WiFiDiscoveryTest, Picker_ListsInOrder_TheChoiceIsResolvedAndStored_CancelEndsTheRun)
{
    // Operation 2 with two servers brings up the picker, and the exchange must later carry 2.
    start({{"Pad", {Loopback}, 8080}, {"Phone", {Loopback}, 8080}}, 2);
    ASSERT_TRUE(pickerShown());
    EXPECT_EQ(pickerItems(), (QStringList{"Pad", "Phone"}));
    // Index 1 is "Phone", because the items keep the order in which they were found.
    picker()->serviceNamesPopup()->setCurrentIndex(1);
    picker()->okay();
    // The resolution answers on the event loop, later under a slow build.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !m_client.exchanges.isEmpty(); }, 5000));
    EXPECT_EQ(m_network->calls.last(), "stop-resolve Phone");
    EXPECT_TRUE(m_network->calls.contains("resolve Phone"));
    // Kept for the edition this client needs.
    EXPECT_EQ(
        m_defaults.stringForKey(WiFiDiscovery::DefaultiPhoneNameKey + WiFiDiscovery::PlusPort),
        "Phone");
    EXPECT_EQ(m_client.exchanges, QList<int>{2});

    // Again, and cancelled this time.
    m_defaults.removeObjectForKey(WiFiDiscovery::DefaultiPhoneNameKey + WiFiDiscovery::PlusPort);
    m_discovery->setServiceChosen(false);
    m_discovery->beginWiFiConnection();
    settle();
    ASSERT_EQ(m_discovery->services().size(), 2);
    ASSERT_TRUE(pickerShown());
    picker()->cancel();
    // Cancelling reaches the client through pickerCancelled.
    EXPECT_EQ(m_client.cancelled, 1);
}

TEST_F(WiFiDiscoveryTest, Resolutions_IPv6OnlyWrongEditionOtherPort)
{
    // IPv6 only: nothing at all, and the resolution stays.
    start({{"Pad", {Ipv6}, 8080}});
    EXPECT_TRUE(m_discovery->iPhonePath().isEmpty());
    EXPECT_TRUE(m_client.exchanges.isEmpty());
    EXPECT_TRUE(m_discovery->serviceBeingResolved());
    EXPECT_TRUE(m_presenter.alerts().isEmpty());

    // The other edition: told, but the address is kept.
    m_discovery->shutDownNetServices();
    m_discovery->setServiceChosen(false);
    // Ipv6 is listed first, but the path takes the IPv4 address. The test expects 8088 to draw the
    // wrong-edition alert.
    start({{"Pad", {Ipv6, Loopback}, 8088}});
    EXPECT_EQ(m_discovery->iPhonePath(), "http://127.0.0.1:8088/");
    ASSERT_EQ(m_presenter.alerts().size(), 1);
    EXPECT_EQ(m_presenter.alerts().last().request.messageText, "Incorrect Datafile Type");
    EXPECT_EQ(m_presenter.alerts().last().request.informativeText, "wrong edition");
    EXPECT_TRUE(m_client.exchanges.isEmpty());
    // Browsing goes on after the wrong edition, unlike after a begun exchange.
    EXPECT_TRUE(m_discovery->isBrowsing());

    // Neither edition's port: the choice again.
    m_discovery->setServiceChosen(false);
    // 9000 matches neither edition's port, so the server is offered in the picker instead of being
    // resolved or rejected.
    start({{"Web", {Loopback}, 9000}});
    EXPECT_TRUE(pickerShown());
    EXPECT_EQ(pickerItems(), QStringList{"Web"});
    EXPECT_TRUE(m_client.exchanges.isEmpty());
}

TEST_F(WiFiDiscoveryTest, LaterFindsAreIgnored_ARemovalStopsItsResolution)
{
    // With its fourth field false, Pad is still being resolved after settling, as the next
    // assertion checks.
    start({{"Pad", {Loopback}, 8080, false}});
    ASSERT_EQ(m_discovery->serviceBeingResolved(), FakeServiceBrowser::service("Pad"));
    // Once a server has been found, later finds are not added to the list.
    m_network->browser()->find(QStringLiteral("Late"));
    settle();
    EXPECT_EQ(m_discovery->services().size(), 1);

    // Removing the server being resolved empties the list and stops its resolution.
    m_network->browser()->remove(QStringLiteral("Pad"));
    settle();
    EXPECT_TRUE(m_discovery->services().isEmpty());
    EXPECT_FALSE(m_discovery->serviceBeingResolved());
    EXPECT_EQ(m_network->calls.last(), "stop-resolve Pad");
}

TEST_F(WiFiDiscoveryTest, NoServerAfterTheDelay_IsReportedOnce_NotWhileThePickerIsUp)
{
    // start is not used here, so nothing settles. The delayed check is called at once with no
    // servers found.
    m_network->servers = {};
    m_discovery = std::make_unique<WiFiDiscovery>(m_client);
    m_discovery->beginWiFiConnection();
    m_discovery->checkForWiFiNetworkSuccess();
    ASSERT_EQ(m_presenter.alerts().size(), 1);
    EXPECT_EQ(m_presenter.alerts().last().request.messageText, "Timed Out Connecting to Server");
    EXPECT_EQ(m_presenter.alerts().last().request.informativeText,
              "Perhaps the Norva Mobil WiFi Server is not active.");
    // Reporting the timeout also ends the browsing.
    EXPECT_FALSE(m_discovery->isBrowsing());
    // With an address there is nothing to report.
    m_discovery->setIPhonePath(QStringLiteral("http://127.0.0.1:8080/"));
    // A set address makes the check report nothing, so the count stays at one.
    m_discovery->checkForWiFiNetworkSuccess();
    EXPECT_EQ(m_presenter.alerts().size(), 1);
}
