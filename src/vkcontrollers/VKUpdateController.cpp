/*
 * Runs the software-update check as a chain of asynchronous fetches. checkForUpdates saves the
 * outcome shown before, marks the check as running and calls fetchFrom, which asks each
 * version-list address in turn until one answers with a property-list dictionary or the whole
 * check's time runs out. finishCheck then picks the Beta or General entry, compares its release
 * with the running build, and hands over to reportUpToDate or offerUpdate; these set the status
 * and, for checks the user asked for, run a modal alert. cancelCheck bumps the check number so
 * late replies are ignored, and restores the saved outcome. Status and message live in the user
 * defaults, and each change posts VKUpdateResetStatus.
 */
#include "VKUpdateController.h"

#include "Clock.h"
#include "Localization.h"
#include "NotificationCenter.h"
#include "Presenter.h"
#include "ProgressPanel.h"
#include "PropertyList.h"
#include "StringFormat.h"
#include "UserDefaults.h"
#include "VKSharedController.h"

#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

const QString shared = QStringLiteral("Shared");
// These file-local names refer to the class's public keys, so this file and its callers read and
// write the same defaults entries.
const QString& modeKey = VKUpdateController::ModeKey;
const QString& frequencyKey = VKUpdateController::FrequencyKey;
const QString& statusKey = VKUpdateController::StatusKey;
const QString& levelKey = VKUpdateController::LevelKey;
const QString& lastAttemptKey = VKUpdateController::LastAttemptKey;
const QString& lastCheckKey = VKUpdateController::LastCheckKey;
const QString& lastMessageKey = VKUpdateController::LastMessageKey;
// Keys used only here: the stored default level, and the Release of the last list entry whose
// Release is four characters long.
const QString defaultLevelKey = QStringLiteral("SoftwareUpdateDefaultLevel");
const QString generalReleaseKey = QStringLiteral("SoftwareUpdateGeneralRelease");

constexpr int secondsPerDay = 86400;

// A build or release number as a number: its leading digits once every "." and "b" is
// gone ("4.0.42" is 4042, "4042b" 4042).
int buildNumber(QString text)
{
    // The parameter is taken by value, so the removals leave the caller's string untouched.
    // Comparing numbers rather than strings keeps "999" below "1000".
    return PlistValue(text.remove(QLatin1Char('.')).remove(QLatin1Char('b'))).intValue();
}

// Only these two sources count as automatic; toolbar, menu and other checks get the progress panel
// and the alerts.
bool isAutomatic(int source)
{
    return source == VKUpdateController::DueCheck ||
           source == VKUpdateController::FirstAutomaticCheck;
}

// Only web pages are opened from what the servers send.
void openWebPage(const QString& address)
{
    // Any other scheme is ignored. An empty or unparsable address has neither scheme, so it is
    // ignored too.
    const QUrl url(address);
    if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
        Presenter::shared().openUrl(url);
}

AlertResponse runAlert(AlertRequest::Style style, const QString& message,
                       const QString& informative, const QString& secondButton = QString())
{
    AlertRequest alert;
    alert.style = style;
    alert.messageText = message;
    alert.informativeText = informative;
    // OK is always the first button. A second one is added only when its title is non-empty, so an
    // empty title from the list leaves a one-button alert.
    alert.buttons = {localized(QStringLiteral("OK"), shared)};
    if (!secondButton.isEmpty())
        alert.buttons.append(secondButton);
    return Presenter::shared().runModalAlert(alert);
}

} // namespace

VKUpdateController::BundleInfo VKUpdateController::builtBundleInfo()
{
    // Name, build and shown version are fixed when the program is built; setBundleInfo replaces
    // them afterwards.
    return {QStringLiteral(NORVA_BUNDLE_NAME), QStringLiteral(NORVA_BUNDLE_VERSION),
            QStringLiteral(NORVA_SHORT_VERSION)};
}

QList<QUrl> VKUpdateController::defaultVersionListAddresses()
{
    // Only the third address uses the localized site; the first two use the shared addresses
    // unchanged. fetchFrom tries the addresses in this order.
    const QString site =
        localized(VKSharedController::ProductSiteAddress, QStringLiteral("Specific"));
    return {QUrl(VKSharedController::UpdateServerAddress + QStringLiteral("4-en.vers")),
            QUrl(VKSharedController::ProductSiteAddress + QStringLiteral("updates/info.php")),
            QUrl(stringWithFormat(QStringLiteral("%@updates/%@-%@.vers"), site,
                                  VKSharedController::productNumberString(),
                                  localized(QStringLiteral("en"), shared)))};
}

// Example: frequency 2 gives 28 × 86400 = 2419200 seconds, and frequency 1, the registered
// default, gives 604800.
qint64 VKUpdateController::checkInterval(qint64 frequency)
{
    if (frequency == 0)
        return secondsPerDay;
    return frequency == 2 ? 28 * secondsPerDay : 7 * secondsPerDay;
}

VKUpdateController& VKUpdateController::sharedUpdateController()
{
    // Never destroyed: it may outlive the application object.
    static VKUpdateController* controller = new VKUpdateController;
    return *controller;
}

VKUpdateController::VKUpdateController()
    : m_bundleInfo(builtBundleInfo()), m_addresses(defaultVersionListAddresses()),
      m_scheduler([this](int seconds, std::function<void()> run) {
          QTimer::singleShot(seconds * 1000, this, std::move(run));
      })
{
}

void VKUpdateController::setupDefaultPrefs()
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    const PlistValue stored = defaults.objectForKey(defaultLevelKey);
    // A missing default level and a stored 0 both end up as a stored 0. Any other stored level is
    // kept and becomes the registered default for the level key.
    qint64 level = stored.isNull() ? 0 : defaults.integerForKey(defaultLevelKey);
    if (stored.isNull() || level == 0) {
        level = 0;
        defaults.setInteger(0, defaultLevelKey);
    }
    // Mode 1 is the value automaticUpdateCheck treats as automatic. Frequency 1 is what
    // checkInterval turns into a week, and status 0 is Idle.
    defaults.registerDefaults({{modeKey, 1}, {frequencyKey, 1}, {statusKey, 0}, {levelKey, level}});
}

void VKUpdateController::setStatus(qint64 status, const QString& message, bool notify)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // Status and message are written as a pair. With notify set, VKUpdateResetStatus is posted
    // only after both are stored, so observers read the new pair.
    defaults.setInteger(status, statusKey);
    defaults.setObject(message, lastMessageKey);
    if (notify)
        NotificationCenter::defaultCenter().postNotification(QStringLiteral("VKUpdateResetStatus"),
                                                             nullptr);
}

void VKUpdateController::checkForUpdates(int source, bool)
{
    // A request made while a check runs starts nothing; it only brings a visible progress panel
    // forward.
    if (m_checking) {
        if (m_progress && m_progress->isVisible())
            m_progress->raise();
        return;
    }
    m_checking = true;
    // The new number makes replies from any earlier, cancelled check fail the comparison in
    // fetchFrom's handler.
    ++m_checkNumber;
    m_source = source;
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // Saved so cancelCheck can put back the outcome shown before this check. A null message is
    // restored by removing the key.
    m_statusBefore = defaults.integerForKey(statusKey);
    m_messageBefore = defaults.objectForKey(lastMessageKey);
    // LastAttempt is stamped at every start. LastCheck is written only when a usable entry was
    // read.
    defaults.setObject(PlistValue(Clock::now()), lastAttemptKey);
    const QString checking = localized(QStringLiteral("Checking for new software..."), shared);
    setStatus(Checking, checking, true);
    // The user sees that the check runs; the windows go on working beside the panel.
    if (!isAutomatic(source)) {
        // The panel is created once and reused by later checks, and its cancel action stays bound
        // to cancelCheck.
        if (!m_progress) {
            m_progress = std::make_unique<ProgressPanel>();
            // The windows go on working: the keyboard stays with them.
            m_progress->setTakesKeyboard(false);
            m_progress->setCancelAction([this] { cancelCheck(); });
        }
        m_progress->start(checking);
    }
    // Each check gets its own manager, which is released when the check ends or is cancelled.
    m_network = std::make_unique<QNetworkAccessManager>();
    // m_started times the whole check against m_checkTimeout, across all the fetches.
    m_started.start();
    fetchFrom(0);
}

VKUpdateController::~VKUpdateController() = default;

void VKUpdateController::automaticUpdateCheck()
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    if (defaults.integerForKey(modeKey) == 1) {
        const PlistValue lastCheck = defaults.objectForKey(lastCheckKey);
        if (!lastCheck.isDate()) {
            checkForUpdates(FirstAutomaticCheck, true);
        } else {
            const double interval = double(checkInterval(defaults.integerForKey(frequencyKey)));
            const double since = Clock::now().secondsSinceReferenceDate -
                                 lastCheck.asDate()->secondsSinceReferenceDate;
            if (since > interval)
                checkForUpdates(DueCheck, true);
        }
    }
    m_scheduler(secondsPerDay, [this] { automaticUpdateCheck(); });
}

void VKUpdateController::fetchFrom(qsizetype index)
{
    // This is the time left in the whole check's budget. Example: with the 15000 ms default and
    // 9000 ms spent, left is 6000, so this fetch is cut off after min(20000, 6000) = 6000 ms.
    const qint64 left = m_checkTimeout - m_started.elapsed();
    // Running out of addresses and running out of time both end as a failed check with no list.
    if (index >= m_addresses.size() || left <= 0) {
        finishCheck(std::nullopt);
        return;
    }
    QNetworkReply* reply = m_network->get(QNetworkRequest(m_addresses.at(index)));
    // A name server or a server that never answers ends the fetch, and the whole check
    // ends in time.
    QTimer::singleShot(int(std::min<qint64>(m_fetchTimeout, left)), reply, &QNetworkReply::abort);
    // The check number is captured by value, so a reply that finishes after a cancel or a newer
    // check returns without touching state.
    connect(reply, &QNetworkReply::finished, this, [this, reply, index, check = m_checkNumber] {
        // Every reply is scheduled for deletion, stale ones included.
        reply->deleteLater();
        if (check != m_checkNumber)
            return;
        // An abort from the timer also arrives here, as an error, so a timed-out address simply
        // moves on to the next one.
        if (std::optional<PlistDictionary> list = versionListIn(*reply))
            finishCheck(list);
        else
            fetchFrom(index + 1);
    });
}

std::optional<PlistDictionary> VKUpdateController::versionListIn(QNetworkReply& reply)
{
    // A reply with no HTTP status attribute reads as 0, which fails the 2xx test.
    const int httpStatus = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply.error() != QNetworkReply::NoError || httpStatus < 200 || httpStatus > 299)
        return std::nullopt;
    const PlistReadResult read = readPropertyList(reply.readAll());
    // A readable list whose top level is not a dictionary also counts as no list, so the next
    // address is tried.
    if (!read.ok() || !read.value.asDictionary())
        return std::nullopt;
    return *read.value.asDictionary();
}

void VKUpdateController::cancelCheck()
{
    // Cancelling while no check runs does nothing.
    if (!m_checking)
        return;
    // The number is incremented before aborting: abort emits finished, and the handler must then
    // see the changed number and return.
    ++m_checkNumber;
    // The replies go once control is back in the event loop, their manager with them.
    if (QNetworkAccessManager* network = m_network.release()) {
        for (QNetworkReply* reply : network->findChildren<QNetworkReply*>())
            reply->abort();
        network->deleteLater();
    }
    if (m_progress)
        m_progress->end();
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.setInteger(m_statusBefore, statusKey);
    if (m_messageBefore.isNull())
        defaults.removeObjectForKey(lastMessageKey);
    else
        defaults.setObject(m_messageBefore, lastMessageKey);
    NotificationCenter::defaultCenter().postNotification(QStringLiteral("VKUpdateResetStatus"),
                                                         nullptr);
    defaults.synchronize();
    // The flag is cleared last, so until then a request from a notification observer still joins
    // this check.
    m_checking = false;
}

void VKUpdateController::finishCheck(const std::optional<PlistDictionary>& list)
{
    // The replies go once control is back in the event loop, their manager with them.
    if (QNetworkAccessManager* network = m_network.release())
        network->deleteLater();
    if (m_progress)
        m_progress->end();
    // m_checking is cleared before each alert, so a check started while an alert shows would set
    // its own m_source. This local keeps the source of this check.
    const int source = m_source;
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // LastCheck is not stamped on failure, so the next automatic run still finds the interval
    // passed and tries again.
    if (!list) {
        setStatus(Failed,
                  localized(QStringLiteral("Failed. Could not connect to the internet."), shared),
                  true);
        defaults.synchronize();
        m_checking = false;
        if (!isAutomatic(source))
            runAlert(AlertRequest::Style::Critical,
                     localized(QStringLiteral("Unable to check for updates"), shared),
                     localized(QStringLiteral("An error occurred while checking for an update.  "
                                              "Check that you have an internet connection and try "
                                              "again, or visit the product web site."),
                               shared));
        return;
    }
    // Any nonzero level chooses Beta. A list without a Beta dictionary falls back to General, and
    // a list with neither fails the check.
    const QString chosen =
        defaults.integerForKey(levelKey) != 0 ? QStringLiteral("Beta") : QStringLiteral("General");
    PlistValue entry = list->value(chosen);
    if (!entry.isDictionary())
        entry = list->value(QStringLiteral("General"));
    if (!entry.isDictionary()) {
        setStatus(Failed, localized(QStringLiteral("Failed. No updates found."), shared), true);
        defaults.synchronize();
        m_checking = false;
        if (!isAutomatic(source))
            runAlert(AlertRequest::Style::Critical,
                     localized(QStringLiteral("No suitable updates can be found"), shared),
                     localized(QStringLiteral("Please try again later, or visit the product web "
                                              "site."),
                               shared));
        return;
    }

    const PlistDictionary& description = *entry.asDictionary();
    const QString release = description.stringForKey(QStringLiteral("Release"));
    if (release.size() == 4)
        defaults.setObject(release, generalReleaseKey);
    const QString& build = m_bundleInfo.build;
    // Example: build "4042b" gives 4042. Release "4041" gives 4041, which is less, so the build is
    // up to date. Release "4042" is neither less nor an equal string, so an update is offered.
    if (buildNumber(release) < buildNumber(build) || release == build)
        reportUpToDate(source, description);
    else
        offerUpdate(description, release);
    // LastCheck is stamped only here, after a usable entry, whichever way the comparison went.
    defaults.setObject(PlistValue(Clock::now()), lastCheckKey);
    defaults.synchronize();
    m_checking = false;
}

void VKUpdateController::reportUpToDate(int source, const PlistDictionary& entry)
{
    // The status is updated for every source; only the alert is skipped for automatic checks.
    setStatus(Done, localized(QStringLiteral("No new software updates were available"), shared),
              true);
    if (isAutomatic(source))
        return;
    const QString informative = stringWithFormat(
        QStringLiteral("You are using %@ version %@.  %@\n\n%@"), m_bundleInfo.name,
        m_bundleInfo.shownVersion, entry.stringForKey(QStringLiteral("CommentsUpToDate")),
        entry.stringForKey(QStringLiteral("UpToDateQuery")));
    const AlertResponse response =
        runAlert(AlertRequest::Style::Informational,
                 localized(QStringLiteral("Your software is up-to-date"), shared), informative,
                 entry.stringForKey(QStringLiteral("UpToDateButton")));
    // The second button comes from the list's UpToDateButton. Choosing it opens UpToDateURL as
    // given, whereas offerUpdate substitutes the release into its address.
    if (response.returnCode == AlertSecondButtonReturn)
        openWebPage(entry.stringForKey(QStringLiteral("UpToDateURL")));
}

void VKUpdateController::offerUpdate(const PlistDictionary& entry, const QString& release)
{
    const QString& build = m_bundleInfo.build;
    // A build ending in b or a is a prerelease. It picks CommentsFromBeta and can get the
    // general-release wording below.
    const bool prerelease = build.endsWith(QLatin1Char('b')) || build.endsWith(QLatin1Char('a'));
    const QString version = entry.stringForKey(QStringLiteral("Version"));
    const PlistValue released = entry.value(QStringLiteral("Date"));
    // A missing or non-date Date leaves the released text empty instead of failing.
    const QString date =
        released.isDate() ? QLocale().toString(released.asDate()->toDateTime().toLocalTime().date(),
                                               QLocale::ShortFormat)
                          : QString();
    const QString comments = entry.stringForKey(prerelease ? QStringLiteral("CommentsFromBeta")
                                                           : QStringLiteral("CommentsFromGeneral"));
    const QString query = entry.stringForKey(QStringLiteral("DownloadQuery"));
    setStatus(
        Done,
        stringWithFormat(localized(QStringLiteral("Found update to version %@"), shared), version),
        true);

    QString message;
    QString format;
    // This compares strings: the release's first four characters against the whole build. For
    // build "4042b" and release "4042", "4042" sorts before "4042b", so a user on a prerelease is
    // told the general release is out. Release "4043" sorts after it and gets the newer-version
    // wording.
    if (prerelease && !(release.left(4) > build)) {
        message = localized(QStringLiteral("A general release is available"), shared);
        format = localized(QStringLiteral("You are using %@ version %@, a Beta release, but your "
                                          "preferences indicate you prefer a General release.  The "
                                          "previous General release, version %@, is also available "
                                          "(released %@).\n\n%@\n\n%@"),
                           shared);
    } else {
        message = localized(QStringLiteral("A newer version is available"), shared);
        format = localized(QStringLiteral("You are using %@ version %@.  Version %@ is now "
                                          "available (released %@).\n\n%@\n\n%@"),
                           shared);
    }
    // Both formats take six values in this order: name, shown version, list version, date,
    // comments and query.
    const QString informative = stringWithFormat(
        format, m_bundleInfo.name, m_bundleInfo.shownVersion, version, date, comments, query);
    const AlertResponse response =
        runAlert(AlertRequest::Style::Informational, message, informative,
                 entry.stringForKey(QStringLiteral("UpToDateButton")));
    // The first button is OK, which here opens the download page. Any other return opens nothing.
    if (response.returnCode == AlertFirstButtonReturn) {
        openWebPage(entry.stringForKey(QStringLiteral("DownloadURL")));
    } else if (response.returnCode == AlertSecondButtonReturn) {
        // The release goes into the first "%@" only; the rest of the address is no format.
        QString address = entry.stringForKey(QStringLiteral("UpToDateURL"));
        // Example: an address ending "notes-%@.html" with release "4043" becomes
        // "notes-4043.html". An address without "%@" is opened unchanged.
        const qsizetype place = address.indexOf(QLatin1String("%@"));
        if (place >= 0)
            address.replace(place, 2, release);
        openWebPage(address);
    }
}
