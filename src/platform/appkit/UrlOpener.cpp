#include "UrlOpener.h"

#include <QDesktopServices>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

#include <memory>
#include <utility>

namespace UrlOpener {

namespace {

// The openers still running. They are never ended by the program: an opener that waits
// for the browser it started (a desktop without a handler service does) would take it
// along. Held here, not owned by the application, so that quitting leaves them be.
QSet<QProcess*>& running()
{
    static auto* processes = new QSet<QProcess*>;
    return *processes;
}

} // namespace

void open(const QUrl& url, std::function<void(bool opened)> didOpen)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        const bool opened = QDesktopServices::openUrl(url);
        if (didOpen)
            didOpen(opened);
        return;
    }
    auto* process = new QProcess;
    process->setProgram(opener);
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    running().insert(process);
    auto answer = std::make_shared<std::function<void(bool)>>(std::move(didOpen));
    const auto finish = [process, answer](bool opened) {
        running().remove(process);
        process->deleteLater();
        const std::function<void(bool)> told = std::exchange(*answer, nullptr);
        if (told)
            told(opened);
    };
    QObject::connect(process, &QProcess::finished, process,
                     [finish](int exitCode, QProcess::ExitStatus status) {
                         finish(status == QProcess::NormalExit && exitCode == 0);
                     });
    QObject::connect(process, &QProcess::errorOccurred, process, [finish](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish(false);
    });
    process->start();
}

} // namespace UrlOpener
