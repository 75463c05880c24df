/*
 * Tests the browser-inspection layer, from the signature table through process scanning and page
 * reading to the Linux bridge that joins them. ProcTree builds a /proc of its own in a temporary
 * directory, and FakeHttpServer answers where a browser's DevTools endpoint would, so no real
 * browser runs. Each reader is first checked on crafted input: a JSON page list, a
 * DevToolsActivePort file and a compressed session store. The last test gives LinuxBrowserBridge
 * temporary proc, config and home roots. It then checks which profiles count as running and which
 * reader each one is asked through.
 */
#include "BrowserBridge.h"
#include "BrowserPagesFuzzChecks.h"
#include "BrowserProcessScan.h"
#include "DevToolsPageReader.h"
#include "FakeBrowserBridge.h"
#include "FakeHttpServer.h"
#include "LinuxBrowserBridge.h"
#include "SessionStoreReader.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A /proc tree of its own: one folder per pid with its command line and, when given,
// the link to its executable.
class ProcTree {
public:
    // Writes cmdline as /proc lays it out, each argument followed by a NUL, so {"a", "b"} becomes
    // "a\0b\0". The exe link is made only when an executable is given, so a test can model a
    // process whose arguments hide its binary.
    void add(qint64 pid, const QByteArrayList& arguments, const QString& executable = {})
    {
        const QString folder = m_root.filePath(QString::number(pid));
        QDir().mkpath(folder);
        QFile cmdline(folder + QStringLiteral("/cmdline"));
        ASSERT_TRUE(cmdline.open(QIODevice::WriteOnly));
        cmdline.write(arguments.join('\0') + '\0');
        if (!executable.isEmpty())
            QFile::link(executable, folder + QStringLiteral("/exe"));
    }
    QString path() const { return m_root.path(); }

private:
    // The tree and everything add wrote go away with the ProcTree, so each test starts from an
    // empty tree.
    QTemporaryDir m_root;
};

// A service worker comes before the wanted page and another page comes after it, so a reader
// passes only if it skips non-page entries and takes the first page. url and title go in as given,
// so a caller can put HTML entities in the title.
QByteArray pageList(const QString& url, const QString& title)
{
    return QStringLiteral(R"([{"type":"service_worker","url":"chrome://sw","title":"SW"},)"
                          R"({"type":"page","url":"%1","title":"%2"},)"
                          R"({"type":"page","url":"https://other.example/","title":"Other"}])")
        .arg(url, title)
        .toUtf8();
}

} // namespace

TEST(BrowserTable, EveryRowKeepsItsNameAndThreeLineScripts)
{
    // The row count is pinned at 13, so adding or removing a row means changing this number.
    ASSERT_EQ(browserTable().size(), 13);
    const BrowserRow* chrome = browserRowForSignature(0x72696d5a);
    ASSERT_NE(chrome, nullptr);
    EXPECT_EQ(chrome->applicationName, QStringLiteral("Google Chrome"));
    EXPECT_EQ(chrome->urlScript, QStringLiteral("tell application \"Google Chrome\" \n get URL of "
                                                "active tab of window 1 \n end tell"));
    // A row whose automationIdentifier is empty must still be found by its signature.
    EXPECT_EQ(browserRowForSignature(browserSignature("Vivl"))->automationIdentifier, QString());
    EXPECT_EQ(browserRowForSignature(browserSignature("ShkX"))->urlScript,
              QStringLiteral("tell application \"Demeter\" \n get \u00abclass pURL\u00bb of "
                             "document of window 1 \n end tell"));
    // The sentinel finds no row, and its value is pinned so it cannot drift.
    EXPECT_EQ(browserRowForSignature(NoBrowserSignature), nullptr);
    EXPECT_EQ(NoBrowserSignature, 0x78787878u);
}

TEST(FirstAvailableBrowser, FirstInProcessOrderOrThePreferredOne)
{
    FakeBrowserBridge bridge;
    // With nothing running, the answer is the sentinel.
    EXPECT_EQ(FirstAvailableBrowser(bridge, NoBrowserSignature), NoBrowserSignature);
    bridge.run("abcd", 5);
    // A process whose signature has no table row does not count.
    EXPECT_EQ(FirstAvailableBrowser(bridge, NoBrowserSignature), NoBrowserSignature);
    bridge.run("Vivl", 10);
    bridge.run("rimZ", 20);
    // With no preference, the one run with the lower number (10 against 20) is returned.
    EXPECT_EQ(FirstAvailableBrowser(bridge, NoBrowserSignature), browserSignature("Vivl"));
    // A preferred signature that is running wins over the first one.
    EXPECT_EQ(FirstAvailableBrowser(bridge, browserSignature("rimZ")), browserSignature("rimZ"));
}

TEST(BrowserProcessScan, BrowsersInPidOrderWithoutTheirHelpers)
{
    ProcTree proc;
    proc.add(900, {"/usr/lib/x86_64-linux-gnu/opera/opera"});
    proc.add(30, {"/opt/google/chrome/chrome", "--type=renderer"});
    proc.add(120, {"/opt/google/chrome/chrome", "--user-data-dir=/tmp/profile"});
    proc.add(40, {"bash"});
    // Renamed arguments: the executable's link decides.
    proc.add(1000, {"browser-main"}, QStringLiteral("/opt/vivaldi/vivaldi-bin"));
    proc.add(50, {"/usr/bin/safari"});
    // A non-numeric folder like self, which a real /proc has, must be skipped rather than read as
    // a process.
    QDir().mkpath(proc.path() + QStringLiteral("/self"));

    const QList<BrowserProcessScan::Found> found = BrowserProcessScan(proc.path()).scan();
    // Of seven folders three remain: 30 is dropped for --type=renderer, 40 and 50 match no
    // browser, and self is no pid. The rest come out by pid: 120, 900, 1000.
    ASSERT_EQ(found.size(), 3);
    EXPECT_EQ(found[0].browser.signature, browserSignature("rimZ"));
    EXPECT_EQ(found[0].browser.pid, 120);
    // Taken from the value of the --user-data-dir= argument.
    EXPECT_EQ(found[0].userDataDir, QStringLiteral("/tmp/profile"));
    EXPECT_EQ(found[1].browser.signature, browserSignature("OPRA"));
    // Pid 1000 is known by its exe link alone, since its only argument is browser-main.
    EXPECT_EQ(found[2].browser.signature, browserSignature("Vivl"));
}

TEST(BrowserProcessScan, MissingTreeFindsNothing)
{
    // A root that does not exist gives an empty list, not an error.
    EXPECT_TRUE(BrowserProcessScan(QStringLiteral("/nonexistent/proc")).scan().isEmpty());
}

TEST(DevToolsPageReader, ListAnswersTheFirstPageOrNothing)
{
    // The service worker before it is skipped, and the first page is returned rather than "Other".
    const auto page = DevToolsPageReader::pageInList(pageList("https://a.example/x", "A"));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->url, QStringLiteral("https://a.example/x"));
    EXPECT_EQ(page->title, QStringLiteral("A"));

    const auto untitled = DevToolsPageReader::pageInList(R"([{"type":"page","url":"u"}])");
    ASSERT_TRUE(untitled);
    // A page without a title is still a page; only its title is empty.
    EXPECT_FALSE(untitled->title);

    // Empty input, an object, an empty array, non-JSON, a non-string url, an empty url and a
    // non-page type each give no page.
    for (const char* bad : {"", "{}", "[]", "not json", R"([{"type":"page","url":7}])",
                            R"([{"type":"page","url":""}])", R"([{"type":"iframe","url":"u"}])"})
        EXPECT_FALSE(DevToolsPageReader::pageInList(bad)) << bad;
    // A list of about 70 KiB, with an otherwise valid page, is still refused.
    const QByteArray huge =
        R"([{"type":"page","url":")" + QByteArray(70 * 1024, 'a') + R"("}])";
    EXPECT_FALSE(DevToolsPageReader::pageInList(huge));
}

TEST(DevToolsPageReader, PortFileGivesThePort)
{
    QTemporaryDir profile;
    // With no DevToolsActivePort file there is no port.
    EXPECT_FALSE(DevToolsPageReader::activePort(profile.path()));
    QFile file(profile.filePath(QStringLiteral("DevToolsActivePort")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The port is on the first line, and a browser path follows on the second.
    file.write("9222\n/devtools/browser/abc\n");
    file.close();
    EXPECT_EQ(DevToolsPageReader::activePort(profile.path()), quint16(9222));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // 70000 is above 65535, so it must be refused rather than wrapped to 4464.
    file.write("70000\n");
    file.close();
    EXPECT_FALSE(DevToolsPageReader::activePort(profile.path()));
}

TEST(DevToolsPageReader, EndpointAnswersThePageAndFailuresStayWithinTheLimit)
{
    FakeHttpServer server;
    server.answer(QStringLiteral("/json/list"), {200, pageList("https://b.example/", "B")});
    const auto port = quint16(server.url(QStringLiteral("/")).port());
    const auto page = DevToolsPageReader::frontPage(port);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->url, QStringLiteral("https://b.example/"));
    EXPECT_EQ(page->title, QStringLiteral("B"));

    // A refused connection gives no page.
    EXPECT_FALSE(DevToolsPageReader::frontPage(
        quint16(FakeHttpServer::refusedUrl(QStringLiteral("/")).port())));

    // A status other than 200 gives no page, even with a valid body.
    server.answer(QStringLiteral("/json/list"), {500, pageList("https://b.example/", "B")});
    EXPECT_FALSE(DevToolsPageReader::frontPage(port));

    // This answer is held back (the third field is 3000), and frontPage must give up within 2800
    // ms of waiting.
    server.answer(QStringLiteral("/json/list"), {200, pageList("https://slow/", "S"), 3000});
    QElapsedTimer waited;
    waited.start();
    EXPECT_FALSE(DevToolsPageReader::frontPage(port));
    EXPECT_LT(waited.elapsed(), 2800);
}

TEST(DevToolsPageReader, TitlesLoseTheEndpointsHtmlEscapes)
{
    const struct {
        const char* escaped;
        QString title;
    } cases[] = {
        {"Caf\u00e9 \u201cquotes\u201d &amp; ampersand",
         u"Caf\u00e9 \u201cquotes\u201d & ampersand"_s},
        {"Tag &lt;b&gt; &quot;double&quot; &#39;single&#39;", u"Tag <b> \"double\" 'single'"_s},
        {"&#x1F600; &#233; &apos;", u"\U0001F600 \u00e9 '"_s},
        {"&#xFEFF;a&#65279;", u"\uFEFFa\uFEFF"_s},
        // What is no reference stays.
        {"AT&T &unknown; &#xD800; & &#;", u"AT&T &unknown; &#xD800; & &#;"_s},
    };
    // Each escaped title goes in a one-page list. Named, decimal and hex references are decoded,
    // including one above the BMP and U+FEFF. Unknown names, a lone surrogate, a bare & and an
    // empty &#; stay as written.
    for (const auto& c : cases) {
        const QByteArray list =
            QByteArray(R"([{"type":"page","url":"u","title":")") + c.escaped + "\"}]";
        const auto page = DevToolsPageReader::pageInList(list);
        ASSERT_TRUE(page) << c.escaped;
        EXPECT_EQ(page->title, c.title) << c.escaped;
    }
}

TEST(SessionStoreReader, FrontWindowsSelectedTabsCurrentEntry)
{
    QFile file(QStringLiteral(NORVA_FIXTURES_DIR "/browser/firefox/norva.default-release/"
                                                 "sessionstore-backups/recovery.jsonlz4"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray store = file.readAll();
    // The result is the current entry of the selected tab in the front window of the fixture
    // store.
    const auto page = SessionStoreReader::frontPage(store);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->url, u"https://caf\u00e9.example/menu?a=1&b=2"_s);
    EXPECT_EQ(page->title, u"Caf\u00e9 \u201cquotes\u201d & ampersand"_s);

    QByteArray wrongSize = store;
    wrongSize[8] = char(wrongSize[8] + 1);
    QByteArray huge = store;
    huge[11] = char(0x7f);
    const QByteArray compressedJson =
        QByteArray("mozLz40\0", 8) + QByteArray("\x05\0\0\0", 4) + "\x50hello";
    // Refused in turn: empty input, only the first 11 bytes, a changed seventh magic character,
    // the last 5 bytes cut off, byte 8 raised by one, byte 11 set to 0x7f, and a store that
    // decompresses to something other than a session.
    const QByteArray bad[] = {QByteArray(),
                              store.left(11),
                              "mozLz41" + store.mid(7),
                              store.left(store.size() - 5),
                              wrongSize,
                              huge,
                              compressedJson};
    for (const QByteArray& file : bad)
        EXPECT_FALSE(SessionStoreReader::frontPage(file)) << file.toHex().left(40).toStdString();
    // decompress accepts compressedJson, so frontPage refuses it for its content, not for its
    // compression.
    EXPECT_EQ(SessionStoreReader::decompress(compressedJson), QByteArray("hello"));
}

TEST(SessionStoreReader, IndexesOfAnySize_NameTheirElementOrTheLast)
{
    // Two windows of two tabs of two entries; every index is 1-based.
    const auto session = [](const char* window, const char* tab, const char* entry) {
        QByteArray windows;
        for (const char* w : {"1", "2"}) {
            QByteArray tabs;
            for (const char* t : {"1", "2"}) {
                tabs += QByteArray(tabs.isEmpty() ? "" : ",") + R"({"index":)" + entry +
                        R"(,"entries":[{"url":"w)" + w + "t" + t + R"(e1"},{"url":"w)" + w + "t" +
                        t + R"(e2"}]})";
            }
            windows += QByteArray(windows.isEmpty() ? "" : ",") + R"({"selected":)" + tab +
                       R"(,"tabs":[)" + tabs + "]}";
        }
        return QByteArray(R"({"selectedWindow":)") + window + R"(,"windows":[)" + windows + "]}";
    };
    const struct {
        const char* window;
        const char* tab;
        const char* entry;
        const char* url;
    } cases[] = {
        {"1", "1", "1", "w1t1e1"},
        {"2", "2", "2", "w2t2e2"},
        {"1e300", "1", "1", "w2t1e1"},
        {"1", "1e300", "1", "w1t2e1"},
        {"1", "1", "1e300", "w1t1e2"},
        {"-1e300", "-1e300", "-1e300", "w2t2e2"},
        {"1e19", "9223372036854775807", "-9223372036854775808", "w2t2e2"},
        {"1.9", "2.99", "0", "w1t2e2"},
        {"0.5", "-0", "3", "w2t2e2"},
        {"\"1\"", "null", "true", "w2t2e2"},
    };
    // An index is cut to an integer. One that falls in 1..count names that element; 0, negatives,
    // too large a value or a non-number names the last. For example, "1.9", "2.99", "0" gives
    // w1t2e2.
    for (const auto& c : cases) {
        const QByteArray json = session(c.window, c.tab, c.entry);
        const auto page = SessionStoreReader::frontPage(sessionStoreFile(json));
        ASSERT_TRUE(page) << json.toStdString();
        EXPECT_EQ(page->url, QString::fromLatin1(c.url)) << json.toStdString();
        EXPECT_TRUE(sessionStoreHolds(json)) << json.toStdString();
    }
}

namespace {

// A profile's lock as the browser leaves it: a link whose text names its process.
void lockProfile(const QString& link, const QString& text)
{
    // symlink does not make missing folders, so the parent is made first.
    QDir().mkpath(QFileInfo(link).path());
    // The link target need not exist; only its text matters. The number at its end is matched
    // against the proc tree: 300 and 400 are there, 999 is not.
    ASSERT_EQ(::symlink(text.toLocal8Bit().constData(), link.toLocal8Bit().constData()), 0);
}

void writePortFile(const QString& profile, quint16 port)
{
    QDir().mkpath(profile);
    QFile file(profile + QStringLiteral("/DevToolsActivePort"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Written in the same two-line form that activePort reads.
    file.write(QByteArray::number(port) + "\n/devtools/browser/x\n");
}

} // namespace

TEST(LinuxBrowserBridge, ProfilesOfRunningBrowsers_InProcessOrder_EachAskedItsOwnWay)
{
    FakeHttpServer server;
    // The title is served escaped, so the bridge must return "C & D".
    server.answer(QStringLiteral("/json/list"), {200, pageList("https://c.example/", "C &amp; D")});
    const auto port = quint16(server.url(QStringLiteral("/")).port());
    ProcTree proc;
    proc.add(300, {"/usr/lib/chromium/chromium", "--remote-debugging-port=0"});
    proc.add(200, {"/usr/lib/firefox-esr/firefox-esr"});
    proc.add(400, {"/usr/bin/brave"});
    QTemporaryDir config;
    QTemporaryDir home;

    // Chromium with remote debugging; Brave without; Google Chrome gone, its files left.
    writePortFile(config.filePath("chromium"), port);
    lockProfile(config.filePath("chromium/SingletonLock"), "debian-laptop-300");
    lockProfile(config.filePath("BraveSoftware/Brave-Browser/SingletonLock"), "debian-laptop-400");
    writePortFile(config.filePath("google-chrome"), port);
    lockProfile(config.filePath("google-chrome/SingletonLock"), "debian-laptop-999");
    // Firefox's profile, locked by its running process.
    const QString firefox = home.filePath(".mozilla/firefox");
    QDir().mkpath(firefox);
    for (const QString& name :
         {u"profiles.ini"_s, u"norva.default-release/sessionstore-backups/recovery.jsonlz4"_s}) {
        QDir().mkpath(QFileInfo(firefox + '/' + name).path());
        ASSERT_TRUE(
            QFile::copy(NORVA_FIXTURES_DIR "/browser/firefox/" + name, firefox + '/' + name));
    }
    // All three roots are temporary, so nothing is read from the real system.
    LinuxBrowserBridge bridge(proc.path(), config.path(), home.path());
    // Only the pid 300 profile counts. The one locked by 400 has no port file, the one locked by
    // 999 has no process, and pid 200's profile has no lock yet.
    ASSERT_EQ(bridge.runningBrowsers().size(), 1) << "an unlocked Firefox profile counted";
    // The +200 in the lock text names the running pid 200.
    lockProfile(firefox + "/norva.default-release/lock", "127.0.1.1:+200");

    const QList<RunningBrowser> running = bridge.runningBrowsers();
    // Ordered by pid, 200 before 300. The pid 400 and pid 999 profiles stay out for the same
    // reasons as before.
    ASSERT_EQ(running.size(), 2);
    EXPECT_EQ(running[0].signature, browserSignature("MOZB"));
    EXPECT_EQ(running[0].pid, 200);
    EXPECT_EQ(running[1].signature, browserSignature("CrmL"));
    EXPECT_EQ(running[1].pid, 300);
    // First available follows process order, so pid 200 wins.
    EXPECT_EQ(FirstAvailableBrowser(bridge, NoBrowserSignature), browserSignature("MOZB"));

    EXPECT_EQ(bridge.url(browserSignature("MOZB")), u"https://caf\u00e9.example/menu?a=1&b=2"_s);
    EXPECT_EQ(bridge.title(browserSignature("MOZB")),
              u"Caf\u00e9 \u201cquotes\u201d & ampersand"_s);
    // That browser is read from its session store file, so no HTTP request has been made yet.
    EXPECT_TRUE(server.requestedPaths().isEmpty());
    EXPECT_EQ(bridge.url(browserSignature("CrmL")), QStringLiteral("https://c.example/"));
    EXPECT_EQ(bridge.title(browserSignature("CrmL")), QStringLiteral("C & D"));
    // Reading both url and title made just one /json/list request.
    EXPECT_EQ(server.requestedPaths(), QStringList{QStringLiteral("/json/list")});
    // A browser that is not running has no URL.
    EXPECT_FALSE(bridge.url(browserSignature("rimZ")));
}
