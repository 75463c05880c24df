// The system's service browser when the discovery service cannot be reached.
#include "ServiceBrowser.h"

#include <gtest/gtest.h>

#include <QtGlobal>

namespace {

// Keeps only what the test checks: each reason passed to netServiceBrowserDidNotStart, and how
// many times a search was announced. The found, removed and resolved calls are ignored.
class Recorder : public ServiceBrowserDelegate {
public:
    QStringList notStarted;
    int searches = 0;

    void netServiceBrowserWillSearch() override { ++searches; }
    void netServiceBrowserDidNotStart(const QString& reason) override { notStarted.append(reason); }
    void netServiceBrowserDidFindService(const NetService&, bool) override {}
    void netServiceBrowserDidRemoveService(const NetService&, bool) override {}
    void netServiceDidResolveAddress(const NetService&, const QList<QHostAddress>&, quint16) override {}
};

} // namespace

TEST(AvahiNetServiceBrowserTest, NoDiscoveryService_TheDelegateIsToldWhyAtOnce)
{
    // No system bus here, so no avahi-daemon can answer.
    const QByteArray saved = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    // The system bus is pointed at a socket path that does not exist, so the discovery daemon
    // cannot be reached on any machine.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/norva-test-bus");
    Recorder recorder;
    {
        std::unique_ptr<ServiceBrowser> browser = ServiceBrowser::make();
        browser->setDelegate(&recorder);
        browser->searchForServicesOfType(QStringLiteral("_http._tcp."), QString());
        browser->stop();
    }
    // The variable is restored before any ASSERT can return from the test, so later tests never
    // see it changed. A null saved value means the variable was unset before.
    if (saved.isNull())
        qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    else
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", saved);
    // The reason had to arrive during the calls in the block above, with no event loop run. There
    // must be exactly one reason, it must not be empty, and no search may be announced.
    ASSERT_EQ(recorder.notStarted.size(), 1);
    EXPECT_FALSE(recorder.notStarted.front().isEmpty());
    EXPECT_EQ(recorder.searches, 0);
}
