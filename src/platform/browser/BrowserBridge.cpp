/*
 * Holds the table of known browsers and looks rows up by signature. Each row carries a
 * four-character signature, the scripts that ask the browser for its front tab's address and
 * title, and where its program and profiles live on this desktop. The shared bridge is a
 * LinuxBrowserBridge made on first use, unless a test has put another in its place through
 * setSharedForTesting. FirstAvailableBrowser and checkSIPforAppIdentifier both walk that bridge's
 * running browsers and ignore signatures the table does not hold.
 */
#include "BrowserBridge.h"

#include "LinuxBrowserBridge.h"
#include "SystemLog.h"

namespace {

// Wraps one command in a tell block addressed to the application by its display name. For Safari
// the text is tell application "Safari", a line break, the command, a line break and end tell.
// Both placeholders are filled in one arg call, so a command that itself holds "%1" is not
// replaced again.
QString script(const QString& application, const QString& command)
{
    return QStringLiteral("tell application \"%1\" \n %2 \n end tell").arg(application, command);
}

// A browser of this desktop, asked through its profile.
BrowserRow desktopRow(const char (&code)[5], const QString& name, const QString& executable,
                      const QString& chromiumProfile, const QStringList& firefoxProfiles = {})
{
    // Fields not set here stay empty: automationIdentifier, urlScript and titleScript. A row made
    // only by desktopRow therefore carries no script.
    BrowserRow row;
    row.signature = browserSignature(code);
    row.applicationName = name;
    row.linuxExecutable = executable;
    row.linuxProfile = chromiumProfile;
    row.firefoxProfiles = firefoxProfiles;
    return row;
}

// A row that can also be scripted. Its desktop fields come from desktopRow with no Firefox
// profiles, and both scripts address the application by the same name the row shows.
BrowserRow row(const char (&code)[5], const QString& name, const QString& automation,
               const QString& urlCommand, const QString& titleCommand,
               const QString& executable = {}, const QString& profile = {})
{
    BrowserRow row = desktopRow(code, name, executable, profile);
    row.automationIdentifier = automation;
    row.urlScript = script(name, urlCommand);
    row.titleScript = script(name, titleCommand);
    return row;
}

// Set only by setSharedForTesting. While it is non-null it replaces the system bridge for every
// caller of shared().
BrowserBridge* testBridge = nullptr;

} // namespace

// Built once, on the first call, as a function-local static. Its initialisation is thread-safe,
// and the row addresses browserRowForSignature hands out stay valid for the program's life.
const QList<BrowserRow>& browserTable()
{
    // Each signature appears once. Rows with neither linuxProfile nor firefoxProfiles, such as
    // Safari or iCab, give LinuxBrowserBridge no folder to find them by.
    static const QList<BrowserRow> table = {
        row("sfri", QStringLiteral("Safari"), QStringLiteral("com.apple.Safari"),
            QStringLiteral("get URL of current tab of window 1"),
            QStringLiteral("get name of current tab of window 1")),
        row("rimZ", QStringLiteral("Google Chrome"), QStringLiteral("com.google.Chrome"),
            QStringLiteral("get URL of active tab of window 1"),
            QStringLiteral("get title of active tab of window 1"), QStringLiteral("chrome"),
            QStringLiteral("google-chrome")),
        row("Cr24", QStringLiteral("Yandex"), QStringLiteral("ru.yandex.desktop.yandex-browser"),
            QStringLiteral("get URL of active tab of window 1"),
            QStringLiteral("get title of active tab of window 1"),
            QStringLiteral("yandex_browser"), QStringLiteral("yandex-browser")),
        row("OPRA", QStringLiteral("Opera"), QStringLiteral("com.operasoftware.Opera"),
            QStringLiteral("get URL of (active tab of (item 1 of windows))"),
            QStringLiteral("get name of (active tab of (item 1 of windows))"),
            QStringLiteral("opera"), QStringLiteral("opera")),
        row("OWEB", QStringLiteral("OmniWeb"), QStringLiteral("com.xxx.xxx"),
            QStringLiteral("get address of browser 1"), QStringLiteral("get name of window 1")),
        row("Vivl", QStringLiteral("Vivaldi"), QString(),
            QStringLiteral("get URL of (active tab of (item 1 of windows))"),
            QStringLiteral("get name of (active tab of (item 1 of windows))"),
            QStringLiteral("vivaldi-bin"), QStringLiteral("vivaldi")),
        row("iCAB", QStringLiteral("iCab"), QStringLiteral("de.icab.iCab"),
            QStringLiteral("get url of document 1"), QStringLiteral("get name of window 1")),
        row("ShkX", QStringLiteral("Demeter"), QString(),
            QStringLiteral("get \u00abclass pURL\u00bb of document of window 1"),
            QStringLiteral("get name of window 1")),
        desktopRow("CrmL", QStringLiteral("Chromium"), QStringLiteral("chromium"),
                   QStringLiteral("chromium")),
        desktopRow("Brav", QStringLiteral("Brave"), QStringLiteral("brave"),
                   QStringLiteral("BraveSoftware/Brave-Browser")),
        desktopRow("MsEd", QStringLiteral("Microsoft Edge"), QStringLiteral("msedge"),
                   QStringLiteral("microsoft-edge")),
        // Firefox-family browsers: no program name needed, their profiles tell.
        desktopRow("MOZB", QStringLiteral("Firefox"), QString(), QString(),
                   {QStringLiteral("mozilla/firefox"), QStringLiteral("~/.mozilla/firefox")}),
        desktopRow("LWlf", QStringLiteral("LibreWolf"), QString(), QString(),
                   {QStringLiteral("~/.librewolf")}),
    };
    return table;
}

// A linear search over the table's thirteen rows. The returned pointer points into the static
// table, so it never dangles.
const BrowserRow* browserRowForSignature(BrowserSignature signature)
{
    for (const BrowserRow& row : browserTable()) {
        if (row.signature == signature)
            return &row;
    }
    return nullptr;
}

// The test bridge is checked on every call, so setting it after the system bridge was made still
// takes effect. The LinuxBrowserBridge is built at the first call made without a test bridge and
// then lives until exit.
BrowserBridge& BrowserBridge::shared()
{
    if (testBridge)
        return *testBridge;
    static LinuxBrowserBridge bridge;
    return bridge;
}

void BrowserBridge::setSharedForTesting(BrowserBridge* bridge)
{
    testBridge = bridge;
}

// Walks the running browsers once. Signatures outside the table are skipped, the preferred one
// returns at once, and otherwise the first known one is kept. Take Chrome then Firefox running
// with Firefox preferred: Chrome is remembered, then Firefox is met and returned. With
// NoBrowserSignature preferred, no table row matches it, so Chrome is returned.
BrowserSignature FirstAvailableBrowser(BrowserBridge& bridge, BrowserSignature preferred)
{
    BrowserSignature first = NoBrowserSignature;
    for (const RunningBrowser& running : bridge.runningBrowsers()) {
        if (!browserRowForSignature(running.signature))
            continue;
        if (running.signature == preferred)
            return preferred;
        // Only the earliest known browser is kept, while the loop goes on looking for the
        // preferred one.
        if (first == NoBrowserSignature)
            first = running.signature;
    }
    return first;
}

// Calls runningBrowsers, which on the Linux bridge rescans every profile. It then looks for a
// running browser whose row carries the given identifier. An empty identifier matches any running
// browser whose row has none, such as Vivaldi or Firefox.
bool checkSIPforAppIdentifier(BrowserBridge& bridge, const QString& identifier)
{
    for (const RunningBrowser& running : bridge.runningBrowsers()) {
        const BrowserRow* row = browserRowForSignature(running.signature);
        if (row && row->automationIdentifier == identifier) {
            SystemLog::log(QStringLiteral("Automation permitted for %1.").arg(identifier));
            return true;
        }
    }
    SystemLog::log(QStringLiteral("%1 not running, automation consent unknown.").arg(identifier));
    return false;
}
