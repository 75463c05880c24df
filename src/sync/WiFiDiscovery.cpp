/*
 * Finds a server on the local network through a service browser, picks one service, resolves its
 * address and gives the client an http path to start its exchange. beginWiFiConnection starts a
 * fresh browser and a one-shot time-out timer. Found services collect until the browser says no
 * more are coming; then a single service, the stored choice, or the user's pick from a sheet is
 * resolved. Browser callbacks are deferred through HttpExchange::whenIdle or zero-delay timers, so
 * the work runs outside the browser's own call. The resolved port is checked against the client's
 * expected and wrong ports, and the user's pick is kept in user defaults per expected port, with a
 * shared key as fallback.
 */
#include "WiFiDiscovery.h"

#include "HttpExchange.h"
#include "Localization.h"
#include "PortNumberSheetController.h"
#include "Presenter.h"
#include "StringFormat.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QPointer>

// A sheet on the given window with a single OK button; the response is ignored.
void WiFiDiscovery::showOKAlert(QWidget* window, const QString& message, const QString& informative)
{
    AlertRequest alert;
    alert.style = AlertRequest::Style::Informational;
    alert.messageText = message;
    alert.informativeText = informative;
    alert.buttons = {localized(QStringLiteral("OK"))};
    Presenter::shared().beginAlertSheet(alert, window, [](const AlertResponse&) {});
}

// The timer is single-shot: it fires once, TimeOutReportDelay after each beginWiFiConnection.
WiFiDiscovery::WiFiDiscovery(WiFiDiscoveryClient& client) : m_client(client)
{
    m_timeOutReport.setSingleShot(true);
    connect(&m_timeOutReport, &QTimer::timeout, this, [this] {
        // A choice up is the user's to make, however long it takes.
        if (m_iPhonePath.isEmpty() && !m_pickerShown)
            checkForWiFiNetworkSuccess();
    });
}

WiFiDiscovery::~WiFiDiscovery()
{
    // Clearing m_tracing first keeps traceStop, reached through releaseBrowser, from writing to
    // the client. Calling releaseBrowser rather than shutDownNetServices means discoveryEnded is
    // not sent.
    m_tracing = false;
    // The client is going too: nothing is told.
    m_timeOutReport.stop();
    releaseBrowser();
}

// An earlier browser is released first, with its delegate cleared, so its callbacks cannot reach
// the new run. The timer starts before the search.
void WiFiDiscovery::beginWiFiConnection()
{
    releaseBrowser();
    m_browser = ServiceBrowser::make();
    m_services.clear();
    m_pickerShown = false;
    m_browser->setDelegate(this);
    m_timeOutReport.start(TimeOutReportDelay);
    m_browser->searchForServicesOfType(ServiceType, QString());
}

// Both failure paths call this before their alert, so the client hears discoveryEnded before the
// user is told.
void WiFiDiscovery::shutDownNetServices()
{
    m_timeOutReport.stop();
    releaseBrowser();
    m_services.clear();
    m_client.discoveryEnded();
}

// m_browser is moved out first, so it is null during teardown and any late deferred work finds no
// browser. The zero-delay lambda holds a copy of the shared_ptr, which keeps the browser alive
// until the event loop runs it.
void WiFiDiscovery::releaseBrowser()
{
    if (std::shared_ptr<ServiceBrowser> browser = std::move(m_browser)) {
        browser->setDelegate(nullptr);
        if (m_serviceBeingResolved) {
            browser->stopResolving(*m_serviceBeingResolved);
            traceStop();
        }
        browser->stop();
        // Possibly called from inside one of the browser's callbacks: it goes once that
        // has returned.
        QTimer::singleShot(0, QCoreApplication::instance(), [browser] {});
    }
    // The pending service is cleared even when there was no browser.
    m_serviceBeingResolved.reset();
}

void WiFiDiscovery::stopResolution()
{
    // The browser is told only when both it and a pending service exist. Clearing the pending
    // service always makes a late resolveAddress answer be ignored.
    if (m_serviceBeingResolved && m_browser) {
        m_browser->stopResolving(*m_serviceBeingResolved);
        traceStop();
    }
    m_serviceBeingResolved.reset();
}

void WiFiDiscovery::traceStop()
{
    if (m_tracing)
        m_client.traceDiscovery(QStringLiteral("\nNetService did stop\n"));
}

void WiFiDiscovery::checkForWiFiNetworkSuccess()
{
    // Nothing once a path has been set by resolveAddress, even on its wrong-port branches.
    if (!m_iPhonePath.isEmpty())
        return;
    shutDownNetServices();
    showOKAlert(m_client.discoveryWindow(), localized(QStringLiteral("Timed Out Connecting to Server")),
                localized(QStringLiteral("Perhaps the Norva Mobil WiFi Server is not active.")));
}

void WiFiDiscovery::netServiceBrowserWillSearch()
{
    m_client.traceDiscovery(QStringLiteral("\nNetService will search\n"));
    if (m_browser)
        m_browser->setDelegate(this);
}

void WiFiDiscovery::netServiceBrowserDidStopSearch()
{
    m_client.traceDiscovery(QStringLiteral("\nNetService did stop search\n"));
    if (m_browser)
        m_browser->setDelegate(this);
}

void WiFiDiscovery::netServiceBrowserDidNotSearch()
{
    m_client.traceDiscovery(QStringLiteral("\nNetService will search\n"));
}

void WiFiDiscovery::netServiceBrowserDidNotStart(const QString& reason)
{
    // Told at once: without the discovery service no server can ever be found, and the
    // fault is this computer's, not the app's. Out of the browser's own call.
    QTimer::singleShot(0, this, [this, reason] {
        // A path set before this deferred call runs means the run already got an answer.
        if (!m_iPhonePath.isEmpty())
            return;
        shutDownNetServices();
        showOKAlert(m_client.discoveryWindow(),
                    localized(QStringLiteral("Network Service Discovery Is Not Running")),
                    stringWithFormat(localized(QStringLiteral(
                                         "Norva finds Norva Mobile on the network through this "
                                         "computer's network service discovery (Avahi), which is "
                                         "not running or cannot be reached. Start it, for example "
                                         "with \"sudo systemctl start avahi-daemon\", then try "
                                         "again.\n\n(%@)")),
                                     reason));
    });
}

void WiFiDiscovery::netServiceDidNotResolve(const NetService&)
{
    m_client.traceDiscovery(QStringLiteral("\nNetService did not resolve\n"));
}

void WiFiDiscovery::netServiceBrowserDidFindService(const NetService& service, bool moreComing)
{
    // The service is captured by value, so the deferred call does not depend on the browser's
    // arguments outliving its callback.
    HttpExchange::whenIdle(this, [this, service, moreComing] { findService(service, moreComing); });
}

void WiFiDiscovery::netServiceBrowserDidRemoveService(const NetService& service, bool)
{
    HttpExchange::whenIdle(this, [this, service] { removeService(service); });
}

void WiFiDiscovery::netServiceDidResolveAddress(const NetService& service,
                                                const QList<QHostAddress>& addresses, quint16 port)
{
    HttpExchange::whenIdle(this, [this, service, addresses, port] { resolveAddress(service, addresses, port); });
}

// Ignored once a choice has been made for this run, or when the browser is gone.
void WiFiDiscovery::findService(const NetService& service, bool moreComing)
{
    if (m_serviceChosen || !m_browser)
        return;
    m_services.append(service);
    // Example: three callbacks with moreComing true, true, false build a list of 3, and only the
    // third goes on to choose.
    if (moreComing)
        return;
    m_serviceChosen = true;
    // A single service is resolved without asking and without the stored choice.
    if (m_services.size() == 1) {
        resolve(m_services.front());
        return;
    }
    const QString stored = storedChoice();
    if (!stored.isEmpty()) {
        for (const NetService& listed : std::as_const(m_services)) {
            if (listed.name == stored) {
                resolve(listed);
                return;
            }
        }
    }
    beginPicker();
}

// Removes the first equal entry. If it is the service being resolved, resolution stops, so its
// late answer is ignored.
void WiFiDiscovery::removeService(const NetService& service)
{
    const qsizetype index = m_services.indexOf(service);
    if (index >= 0)
        m_services.removeAt(index);
    if (m_serviceBeingResolved && *m_serviceBeingResolved == service)
        stopResolution();
}

void WiFiDiscovery::resolve(const NetService& service)
{
    if (!m_browser)
        return;
    // Set before resolving, so resolveAddress can match the answer to this service.
    m_serviceBeingResolved = service;
    m_browser->resolveWithTimeout(service, ResolveTimeout);
}

void WiFiDiscovery::beginPicker()
{
    // While the sheet is up, the time-out timer stays silent.
    m_pickerShown = true;
    auto* sheet = VKSheetController::controller<PortNumberSheetController>();
    // The QPointer makes a sheet that ends after this object is destroyed do nothing; the sheet
    // itself is asked for the chosen index at its end.
    const QPointer<WiFiDiscovery> self(this);
    sheet->beginPortNumberSheetForWindow(m_client.discoveryWindow(), m_services,
                                         [self, sheet](QWidget*, int returnCode) {
                                             if (self)
                                                 self->didFindServiceDidEnd(returnCode,
                                                                            sheet->theServiceIndex());
                                         });
}

void WiFiDiscovery::didFindServiceDidEnd(int returnCode, int serviceIndex)
{
    m_pickerShown = false;
    m_client.pickerDidEnd();
    // Only return code 1 accepts; any other tells the client the picker was cancelled.
    if (returnCode != 1) {
        m_client.pickerCancelled();
        return;
    }
    // An index outside the list ends the run here without resolving anything.
    if (serviceIndex < 0 || serviceIndex >= m_services.size())
        return;
    const NetService chosen = m_services.at(serviceIndex);
    // Stored under choiceKey, so the next run that finds several services resolves this one
    // without asking.
    UserDefaults::standardUserDefaults().setObject(chosen.name, choiceKey());
    resolve(chosen);
}

void WiFiDiscovery::resolveAddress(const NetService& service, const QList<QHostAddress>& addresses,
                                   quint16 port)
{
    // An answer for a service no longer wanted, or of a run that has ended.
    if (!m_browser || !m_serviceBeingResolved || !(*m_serviceBeingResolved == service))
        return;
    // The first IPv4 address is used. With none, nothing happens, and the timer may still report a
    // time-out.
    const QHostAddress* ipv4 = nullptr;
    for (const QHostAddress& address : addresses) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol) {
            ipv4 = &address;
            break;
        }
    }
    if (!ipv4)
        return;
    const QString portText = QString::number(port);
    m_iPhonePath = stringWithFormat(QStringLiteral("http://%@:%@/"), ipv4->toString(), portText);
    if (portText == m_client.wrongPort()) {
        // A wrong pick is not kept: the next run lets the user choose again.
        forgetChoice(service.name);
        showOKAlert(m_client.discoveryWindow(), localized(QStringLiteral("Incorrect Datafile Type")),
                    m_client.incorrectDatafileTypeText());
        return;
    }
    // A port that is neither the wrong one nor the expected one brings the picker up again, so the
    // user can choose another service.
    if (portText != m_client.expectedPort()) {
        beginPicker();
        return;
    }
    // The only place a successful resolution stops the timer.
    m_timeOutReport.stop();
    // Out of the browser's own callback: the exchange waits for its reply and may end
    // discovery.
    QTimer::singleShot(0, this, [this] {
        m_client.startExchange(m_WiFiOperation);
        stopResolution();
    });
}

// DefaultiPhoneNameKey followed by the expected port's text.
QString WiFiDiscovery::choiceKey() const
{
    // One choice per edition: with both on the network, each kind of datafile has its own.
    return DefaultiPhoneNameKey + m_client.expectedPort();
}

QString WiFiDiscovery::storedChoice() const
{
    const UserDefaults& defaults = UserDefaults::standardUserDefaults();
    const QString own = defaults.stringForKey(choiceKey()).value_or(QString());
    // The per-port key comes first; the shared key is used when that one is empty or missing.
    return own.isEmpty() ? defaults.stringForKey(DefaultiPhoneNameKey).value_or(QString()) : own;
}

void WiFiDiscovery::forgetChoice(const QString& serviceName)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // Each key is removed only if it still names this service, so a different saved choice stays.
    for (const QString& key : {choiceKey(), DefaultiPhoneNameKey}) {
        if (defaults.stringForKey(key).value_or(QString()) == serviceName)
            defaults.removeObjectForKey(key);
    }
}
