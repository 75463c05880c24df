/*
 * Finds the browsers that can be asked for their front page by their profile folders, and reads
 * that page. askableProfiles gathers the profiles whose lock or caller pid names a live process,
 * and runningBrowsers stores them in m_profiles. frontPage reads either a Firefox session store or
 * a Chromium debugging endpoint for the first profile with the signature. url keeps the page it
 * read with its signature, so title can answer from the same read. Process checks look under
 * procRoot, so another folder can stand in for /proc.
 */
#include "LinuxBrowserBridge.h"

#include "SessionStoreReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>

#include <unistd.h>

namespace {

// The pid a profile's lock link names: Chromium's "SingletonLock" reads "host-PID",
// Firefox's "lock" reads "ADDRESS:+PID". 0 without one.
qint64 lockOwner(const QString& link, QChar separator)
{
    // The link's own text: it points at no file.
    char buffer[256];
    // readlink adds no terminating zero, so only length bytes are used. A result that fills the
    // whole buffer may have been cut short and is refused.
    const ssize_t length = ::readlink(QFile::encodeName(link).constData(), buffer, sizeof buffer);
    if (length <= 0 || size_t(length) >= sizeof buffer)
        return 0;
    const QString text = QString::fromLocal8Bit(buffer, length);
    // The last separator counts, since text before it may contain the separator too.
    // "host-with-dash-1234" gives "1234", and "ADDRESS:+4321" gives "+4321".
    const qsizetype at = text.lastIndexOf(separator);
    if (at < 0)
        return 0;
    bool number = false;
    // Every "+" in the tail is removed. A tail that is not a whole number, or is not positive,
    // gives 0.
    const qint64 pid = text.sliced(at + 1).remove(u'+').toLongLong(&number);
    return number && pid > 0 ? pid : 0;
}

} // namespace

// m_procRoot copies procRoot before it is moved into m_scan. Members are initialised in
// declaration order, which matches this list, so the copy sees the full text.
LinuxBrowserBridge::LinuxBrowserBridge(QString procRoot, QString configFolder, QString homeFolder)
    : m_procRoot(procRoot), m_scan(std::move(procRoot)), m_configFolder(std::move(configFolder)),
      m_homeFolder(std::move(homeFolder))
{
    // The fallbacks are looked up once, at construction, not at every scan.
    if (m_configFolder.isEmpty())
        m_configFolder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (m_homeFolder.isEmpty())
        m_homeFolder = QDir::homePath();
}

bool LinuxBrowserBridge::isRunning(qint64 pid) const
{
    // A process counts as running while its folder under procRoot exists. The 0 that lockOwner
    // returns on failure is never running.
    return pid > 0 && QFileInfo::exists(m_procRoot + QLatin1Char('/') + QString::number(pid));
}

// Adds the profile only if DevToolsActivePort exists and either the lock's pid or the caller's pid
// is alive. When the lock names a pid, that pid is the one recorded.
void LinuxBrowserBridge::addChromiumProfile(QList<Profile>& profiles, const BrowserRow& row,
                                            const QString& folder, qint64 pid) const
{
    if (!QFileInfo::exists(folder + QStringLiteral("/DevToolsActivePort")))
        return;
    // A port file left by a browser that ended is no browser.
    const qint64 owner = lockOwner(folder + QStringLiteral("/SingletonLock"), u'-');
    if (!isRunning(owner) && !isRunning(pid))
        return;
    profiles.append({{row.signature, owner ? owner : pid}, folder, false});
}

void LinuxBrowserBridge::addFirefoxProfiles(QList<Profile>& profiles, const QString& root,
                                            BrowserSignature signature) const
{
    // Only groups whose name starts with "Profile" describe profiles; every other group is
    // skipped.
    QSettings ini(root + QStringLiteral("/profiles.ini"), QSettings::IniFormat);
    for (const QString& group : ini.childGroups()) {
        if (!group.startsWith(QLatin1String("Profile")))
            continue;
        ini.beginGroup(group);
        const QString path = ini.value(QStringLiteral("Path")).toString();
        // A missing IsRelative counts as relative, so Path is joined to the root: Path
        // "abc.default" under root R gives R/abc.default.
        const bool relative = ini.value(QStringLiteral("IsRelative"), 1).toInt() != 0;
        ini.endGroup();
        if (path.isEmpty())
            continue;
        const QString folder = relative ? root + QLatin1Char('/') + path : path;
        const qint64 owner = lockOwner(folder + QStringLiteral("/lock"), u':');
        // Only a lock held by a live process adds the profile. A Firefox profile has no caller pid
        // to fall back on.
        if (isRunning(owner))
            profiles.append({{signature, owner}, folder, true});
    }
}

// Collects profiles from three places in turn. These are each row's Chromium profile under the
// configuration folder, each row's Firefox roots, and the user-data folders the process scan
// reports. The stable sort then orders them by pid and keeps the collection order among equal
// pids.
QList<LinuxBrowserBridge::Profile> LinuxBrowserBridge::askableProfiles() const
{
    QList<Profile> profiles;
    for (const BrowserRow& row : browserTable()) {
        // Pid 0 leaves the profile's lock as the only proof that the browser runs.
        if (!row.linuxProfile.isEmpty())
            addChromiumProfile(profiles, row, m_configFolder + QLatin1Char('/') + row.linuxProfile,
                               0);
        for (const QString& folder : row.firefoxProfiles)
            addFirefoxProfiles(profiles,
                               folder.startsWith(QLatin1String("~/"))
                                   ? m_homeFolder + folder.sliced(1)
                                   : m_configFolder + QLatin1Char('/') + folder,
                               row.signature);
    }
    // A profile of its own, given on the command line.
    for (const BrowserProcessScan::Found& found : m_scan.scan())
        if (!found.userDataDir.isEmpty())
            if (const BrowserRow* row = browserRowForSignature(found.browser.signature))
                addChromiumProfile(profiles, *row, found.userDataDir, found.browser.pid);
    std::stable_sort(profiles.begin(), profiles.end(), [](const Profile& a, const Profile& b) {
        return a.browser.pid < b.browser.pid;
    });
    return profiles;
}

QList<RunningBrowser> LinuxBrowserBridge::runningBrowsers()
{
    // Each call rescans and replaces m_profiles, the list frontPage searches.
    m_profiles = askableProfiles();
    QList<RunningBrowser> browsers;
    for (const Profile& profile : std::as_const(m_profiles))
        browsers.append(profile.browser);
    return browsers;
}

std::optional<DevToolsPageReader::Page> LinuxBrowserBridge::frontPage(BrowserSignature signature)
{
    // Scans here only when no list is held yet or the last one was empty. Otherwise the earlier
    // list is used as it stands.
    if (m_profiles.isEmpty())
        m_profiles = askableProfiles();
    // The first profile with this signature wins. After the sort, that is the one with the lowest
    // pid.
    const auto profile =
        std::find_if(m_profiles.cbegin(), m_profiles.cend(),
                     [signature](const Profile& p) { return p.browser.signature == signature; });
    if (profile == m_profiles.cend())
        return std::nullopt;
    if (profile->sessionStore) {
        QFile store(profile->folder + QStringLiteral("/sessionstore-backups/recovery.jsonlz4"));
        // A store larger than SessionStoreReader's limit is refused before readAll, so no more
        // than that is read into memory.
        if (!store.open(QIODevice::ReadOnly) || store.size() > SessionStoreReader::MostStoreBytes)
            return std::nullopt;
        return SessionStoreReader::frontPage(store.readAll());
    }
    const std::optional<quint16> port = DevToolsPageReader::activePort(profile->folder);
    if (!port)
        return std::nullopt;
    return DevToolsPageReader::frontPage(*port);
}

std::optional<QString> LinuxBrowserBridge::url(BrowserSignature signature)
{
    // The signature is recorded before the read, so title can tell whether m_page belongs to it.
    m_pageSignature = signature;
    m_page = frontPage(signature);
    if (!m_page)
        return std::nullopt;
    return m_page->url;
}

std::optional<QString> LinuxBrowserBridge::title(BrowserSignature signature)
{
    // Reads afresh only when the last url call was for another browser or found no page. A title
    // asked right after url for the same browser comes from that same read.
    if (m_pageSignature != signature || !m_page)
        url(signature);
    return m_page ? m_page->title : std::nullopt;
}
