/*
 * Finds network services of one type with an avahi client driven by Qt's event loop and tells the
 * delegate of each service that appears or goes; it also resolves a service's address on request
 * within a time limit. Every callback reaches the same State through avahi's user data pointer.
 * State counts the announcements of each service, so one seen on several interfaces or protocols
 * is reported once, and it holds back the latest find of a burst so that its moreComing flag can
 * follow from what comes next. Resolving needs the client made by the first search, and stopping
 * or starting a new search ends every pending resolution.
 */
#include "AvahiNetServiceBrowser.h"

#include "QtAvahiPoll.h"
#include "SystemLog.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/error.h>

#include <QMap>
#include <QtEndian>
#include <QTimer>

#include <optional>

struct AvahiNetServiceBrowser::State {
    AvahiNetServiceBrowser* owner = nullptr;
    QtAvahiPoll poll;
    AvahiClient* client = nullptr;
    ::AvahiServiceBrowser* browser = nullptr;
    // How many (interface, protocol) pairs announce each service.
    QMap<QString, int> appearances;
    // Set once avahi reports the first burst complete; from then on each find is reported at once
    // with moreComing false. Cleared by stopAll, so a new search starts holding again.
    bool allForNow = false;
    // The last find of a burst waits until the next one, or the burst's end, says
    // whether more are coming.
    std::optional<NetService> heldFind;

    struct Resolution {
        ::AvahiServiceResolver* resolver = nullptr;
        QTimer* timer = nullptr;
    };
    // At most one pending resolution per service key; its timer sets the deadline.
    QMap<QString, Resolution> resolutions;

    static QString key(const NetService& service)
    {
        // NUL between the fields keeps them apart: ("ab", "c") and ("a", "bc") give different
        // keys.
        return service.name + QChar(0) + service.type + QChar(0) + service.domain;
    }

    ServiceBrowserDelegate* delegate() const { return owner->delegate(); }

    void releaseHeld(bool moreComing)
    {
        if (!heldFind)
            return;
        // Cleared before the delegate hears of it, so whatever the delegate does meanwhile cannot
        // report the same find twice.
        const NetService service = *heldFind;
        heldFind.reset();
        if (ServiceBrowserDelegate* target = delegate())
            target->netServiceBrowserDidFindService(service, moreComing);
    }

    void endResolution(const QString& which)
    {
        const auto found = resolutions.find(which);
        if (found == resolutions.end())
            return;
        if (found->resolver)
            avahi_service_resolver_free(found->resolver);
        // Possibly from the timer's own time-out.
        found->timer->deleteLater();
        resolutions.erase(found);
    }

    void stopAll()
    {
        // keys() is a copy, so endResolution may erase entries while the loop runs.
        for (const QString& which : resolutions.keys())
            endResolution(which);
        if (browser)
            avahi_service_browser_free(browser);
        browser = nullptr;
        // The client is kept for the next search; the counts and the held find start afresh, and a
        // held find is dropped without being reported.
        appearances.clear();
        heldFind.reset();
        allForNow = false;
    }
};

namespace {

// Client state changes are ignored here.
void clientChanged(AvahiClient*, AvahiClientState, void*) {}

void browseEvent(::AvahiServiceBrowser*, AvahiIfIndex, AvahiProtocol, AvahiBrowserEvent event,
                 const char* name, const char* type, const char* domain, AvahiLookupResultFlags,
                 void* userdata)
{
    auto* state = static_cast<AvahiNetServiceBrowser::State*>(userdata);
    switch (event) {
    case AVAHI_BROWSER_NEW: {
        const NetService service{QString::fromUtf8(name), QString::fromUtf8(type), QString::fromUtf8(domain)};
        // Counted per key before anything else: a service announced over IPv4 and IPv6 on two
        // interfaces arrives four times and is reported only on the first.
        if (state->appearances[state->key(service)]++ > 0)
            return;
        if (state->allForNow) {
            if (ServiceBrowserDelegate* target = state->delegate())
                target->netServiceBrowserDidFindService(service, false);
            return;
        }
        // This find follows the held one, so that one is reported with moreComing true and this
        // one takes its place.
        state->releaseHeld(true);
        state->heldFind = service;
        return;
    }
    case AVAHI_BROWSER_REMOVE: {
        const NetService service{QString::fromUtf8(name), QString::fromUtf8(type), QString::fromUtf8(domain)};
        const QString which = state->key(service);
        // A removal for a key never counted is ignored, and the service is reported gone only when
        // its last announcement goes: with a count of 2, the first removal leaves 1 and says
        // nothing.
        if (!state->appearances.contains(which) || --state->appearances[which] > 0)
            return;
        state->appearances.remove(which);
        // A held find the delegate never heard of vanishes silently, rather than being reported
        // found and then removed.
        if (state->heldFind && *state->heldFind == service) {
            state->heldFind.reset();
            return;
        }
        if (ServiceBrowserDelegate* target = state->delegate())
            target->netServiceBrowserDidRemoveService(service, false);
        return;
    }
    case AVAHI_BROWSER_ALL_FOR_NOW:
        // Releases the last find of the burst with moreComing false.
        state->allForNow = true;
        state->releaseHeld(false);
        return;
    case AVAHI_BROWSER_FAILURE:
        SystemLog::log(QStringLiteral("Service browsing failed: %1")
                           .arg(QString::fromUtf8(avahi_strerror(avahi_client_errno(state->client)))));
        // The browser is freed and the delegate is told the search could not go on; the client
        // stays for a later search.
        state->stopAll();
        if (ServiceBrowserDelegate* target = state->delegate())
            target->netServiceBrowserDidNotSearch();
        return;
    case AVAHI_BROWSER_CACHE_EXHAUSTED:
        return;
    }
}

void resolveEvent(::AvahiServiceResolver*, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event,
                  const char* name, const char* type, const char* domain, const char*,
                  const AvahiAddress* address, uint16_t port, AvahiStringList*, AvahiLookupResultFlags,
                  void* userdata)
{
    auto* state = static_cast<AvahiNetServiceBrowser::State*>(userdata);
    const NetService service{QString::fromUtf8(name), QString::fromUtf8(type), QString::fromUtf8(domain)};
    // The resolution is ended before the delegate hears, whatever the event: its resolver is freed
    // and its timer deleted later.
    state->endResolution(state->key(service));
    ServiceBrowserDelegate* target = state->delegate();
    if (!target)
        return;
    // A failure, or a find with no address, is reported as not resolved.
    if (event != AVAHI_RESOLVER_FOUND || !address) {
        target->netServiceDidNotResolve(service);
        return;
    }
    QList<QHostAddress> addresses;
    if (address->proto == AVAHI_PROTO_INET)
        addresses.append(QHostAddress(qFromBigEndian(address->data.ipv4.address)));
    else if (address->proto == AVAHI_PROTO_INET6)
        addresses.append(QHostAddress(address->data.ipv6.address));
    target->netServiceDidResolveAddress(service, addresses, port);
}

} // namespace

AvahiNetServiceBrowser::AvahiNetServiceBrowser() : m_state(std::make_unique<State>())
{
    // Set here so State can reach the delegate through its owner.
    m_state->owner = this;
}

AvahiNetServiceBrowser::~AvahiNetServiceBrowser()
{
    // The browser and resolvers are freed before the client they belong to.
    m_state->stopAll();
    if (m_state->client)
        avahi_client_free(m_state->client);
}

void AvahiNetServiceBrowser::searchForServicesOfType(const QString& type, const QString& domain)
{
    m_state->stopAll();
    // The client is made on the first search and kept. When making it fails it stays null, the
    // delegate hears why, and the next search tries again.
    if (!m_state->client) {
        int error = 0;
        m_state->client = avahi_client_new(m_state->poll.poll(), AvahiClientFlags(0), clientChanged,
                                           m_state.get(), &error);
        if (!m_state->client) {
            const QString reason = QString::fromUtf8(avahi_strerror(error));
            SystemLog::log(QStringLiteral("No service discovery: %1").arg(reason));
            if (ServiceBrowserDelegate* target = delegate())
                target->netServiceBrowserDidNotStart(reason);
            return;
        }
    }
    // avahi wants the type without the final dot.
    QString bare = type;
    // "_http._tcp." becomes "_http._tcp".
    if (bare.endsWith(QLatin1Char('.')))
        bare.chop(1);
    const QByteArray typeBytes = bare.toUtf8();
    const QByteArray domainBytes = domain.toUtf8();
    // An empty domain passes null, which avahi takes as its default domain.
    m_state->browser = avahi_service_browser_new(m_state->client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                                                 typeBytes.constData(),
                                                 domain.isEmpty() ? nullptr : domainBytes.constData(),
                                                 AvahiLookupFlags(0), browseEvent, m_state.get());
    // A browser that could not be made is only logged: the delegate hears neither that the search
    // started nor that it failed.
    if (!m_state->browser) {
        SystemLog::log(QStringLiteral("No service discovery: %1")
                           .arg(QString::fromUtf8(avahi_strerror(avahi_client_errno(m_state->client)))));
        return;
    }
    if (ServiceBrowserDelegate* target = delegate())
        target->netServiceBrowserWillSearch();
}

void AvahiNetServiceBrowser::stop()
{
    // The delegate hears of the stop only when a search was running.
    const bool searching = m_state->browser != nullptr;
    m_state->stopAll();
    if (searching)
        if (ServiceBrowserDelegate* target = delegate())
            target->netServiceBrowserDidStopSearch();
}

void AvahiNetServiceBrowser::resolveWithTimeout(const NetService& service, double seconds)
{
    const QString which = State::key(service);
    // Any earlier resolution of the same service ends first. Without a client, because no search
    // has started, nothing happens and the delegate is not told.
    m_state->endResolution(which);
    if (!m_state->client)
        return;
    const QByteArray name = service.name.toUtf8();
    const QByteArray type = service.type.toUtf8();
    const QByteArray domain = service.domain.toUtf8();
    ::AvahiServiceResolver* resolver = avahi_service_resolver_new(
        m_state->client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, name.constData(), type.constData(),
        domain.constData(), AVAHI_PROTO_INET, AvahiLookupFlags(0), resolveEvent, m_state.get());
    if (!resolver) {
        if (ServiceBrowserDelegate* target = delegate())
            target->netServiceDidNotResolve(service);
        return;
    }
    // Owned by the resolutions entry, not by a parent: endResolution deletes it.
    auto* timer = new QTimer;
    timer->setSingleShot(true);
    State* state = m_state.get();
    // The timer itself is the context, so the connection ends when endResolution deletes it.
    QObject::connect(timer, &QTimer::timeout, timer, [state, which, service] {
        state->endResolution(which);
        if (ServiceBrowserDelegate* target = state->delegate())
            target->netServiceDidNotResolve(service);
    });
    m_state->resolutions.insert(which, {resolver, timer});
    // Converts seconds to milliseconds, truncated: 2.5 becomes 2500, and 0.0005 becomes 0, a
    // time-out at the next pass of the event loop.
    timer->start(int(seconds * 1000));
}

void AvahiNetServiceBrowser::stopResolving(const NetService& service)
{
    // Resolving ends without a word to the delegate.
    m_state->endResolution(State::key(service));
}
