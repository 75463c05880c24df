#pragma once

#include "BrowserBridge.h"
#include "BrowserProcessScan.h"
#include "DevToolsPageReader.h"

#include <QString>

// The browsers of this machine that can be asked for their front page, found by their
// profiles, not by the names of their programs:
// - a Chromium-family browser started with "--remote-debugging-port=0" writes its
//   debugging port to "DevToolsActivePort" in its profile, and is asked there;
// - a Firefox-family browser keeps its open tabs in its profile's session store, which is
//   read as it stands.
// A profile counts while the browser that locked it runs; the browsers come in the order
// of their processes.
class LinuxBrowserBridge : public BrowserBridge {
public:
    // Empty folders: the user's configuration folder and home.
    explicit LinuxBrowserBridge(QString procRoot = QStringLiteral("/proc"),
                                QString configFolder = QString(), QString homeFolder = QString());

    QList<RunningBrowser> runningBrowsers() override;
    std::optional<QString> url(BrowserSignature signature) override;
    std::optional<QString> title(BrowserSignature signature) override;

private:
    struct Profile {
        RunningBrowser browser;
        QString folder;
        bool sessionStore = false;
    };
    QList<Profile> askableProfiles() const;
    void addChromiumProfile(QList<Profile>& profiles, const BrowserRow& row, const QString& folder,
                            qint64 pid) const;
    void addFirefoxProfiles(QList<Profile>& profiles, const QString& root,
                            BrowserSignature signature) const;
    bool isRunning(qint64 pid) const;
    std::optional<DevToolsPageReader::Page> frontPage(BrowserSignature signature);

    QString m_procRoot;
    BrowserProcessScan m_scan;
    QString m_configFolder;
    QString m_homeFolder;
    QList<Profile> m_profiles;
    // The title comes with the address; asking twice could tell of two different pages.
    BrowserSignature m_pageSignature = NoBrowserSignature;
    std::optional<DevToolsPageReader::Page> m_page;
};
