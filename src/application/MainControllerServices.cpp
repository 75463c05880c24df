// The two services the desktop offers: text, or a link, sent from another program
// becomes a new record of the user's preferred datafile.
#include "MainController.h"

#include "CurrentRecordEngine.h"
#include "Document.h"
#include "EditorRecordsController.h"
#include "EditorWindowController.h"
#include "FileURL.h"
#include "Localization.h"
#include "Presenter.h"
#include "ServicesKeys.h"
#include "SystemLog.h"
#include "UserDefaults.h"
#include "WebCaptureController.h"
#include "WindowController.h"

#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace {

// Plays the sound whose name the user defaults hold under key; an absent key and an empty name
// both become the empty string, so nothing plays.
void playSoundNamedBy(const QString& key)
{
    const QString name = UserDefaults::standardUserDefaults().stringForKey(key).value_or(QString());
    if (!name.isEmpty())
        Presenter::shared().playSound(name);
}

} // namespace

// Dispatches by exact service name; any other name still gets a Reply, marked failed and carrying
// a localized message.
ServicesEndpoint::Reply MainController::performService(const QString& service,
                                                       const QMimeData& pasteboard)
{
    if (service == QLatin1String("addToPreferred"))
        return addToPreferred(pasteboard);
    if (service == QLatin1String("addToPreferredWithURL"))
        return addToPreferredWithURL(pasteboard);
    return {false, localized(QStringLiteral("Norva offers no service of that name."))};
}

ServicesEndpoint::Reply MainController::addToPreferred(const QMimeData& pasteboard)
{
    // Text goes to the datafile named under ServicesKeys::DatafilePath; the lambda runs only once
    // that datafile's editor window has been found and shown.
    return addToPreferredDatafile(
        ServicesKeys::DatafilePath, pasteboard,
        [](EditorWindowController& editor, const QMimeData& pasteboard) -> ServicesEndpoint::Reply {
            if (editor.recordsController().addRecordWithPasteboard(&pasteboard))
                return {true, QString()};
            // A failed paste is put down to synchronization while the engine is syncing, and to
            // the sent content otherwise.
            if (editor.engine().nowSyncing())
                return {false, localized(QStringLiteral("The datafile is being synchronized; "
                                                        "try again when it is done."))};
            return {false, localized(QStringLiteral("Nothing sent could be read into the new "
                                                    "record."))};
        });
}

ServicesEndpoint::Reply MainController::addToPreferredWithURL(const QMimeData& pasteboard)
{
    // Links read their own defaults key, so text and links can land in different datafiles.
    return addToPreferredDatafile(
        ServicesKeys::DatafilePathForURLs, pasteboard,
        [](EditorWindowController& editor, const QMimeData& pasteboard) -> ServicesEndpoint::Reply {
            // An empty clipboard is no clipboard: the page is added without a paste.
            const QMimeData* paste = pasteboard.formats().isEmpty() ? nullptr : &pasteboard;
            // The keyboard modifiers held at the moment the service runs are handed to the capture
            // controller along with the pasteboard.
            if (editor.webCaptureController().grabURLWithPasteboard(
                    paste, QGuiApplication::queryKeyboardModifiers()))
                return {true, QString()};
            return {false, localized(QStringLiteral("No web page could be added."))};
        });
}

// Opens the datafile the defaults name under datafileKey, shows its first editor window and runs
// operation on it, then plays the success or failure sound to match the reply. Each failure before
// the operation returns result false with the line that was logged.
ServicesEndpoint::Reply MainController::addToPreferredDatafile(const QString& datafileKey,
                                                               const QMimeData& pasteboard,
                                                               const EditorService& operation)
{
    const QString path =
        UserDefaults::standardUserDefaults().stringForKey(datafileKey).value_or(QString());
    QString failure;
    Document* opened = nullptr;
    // With no path chosen, the logged line keeps the format of a failed open: %1 is empty and the
    // localized reason stands where the error would be.
    if (path.isEmpty()) {
        failure = QStringLiteral("Unable to open %1: Error %2")
                      .arg(path, localized(QStringLiteral("No datafile is chosen for this "
                                                          "service in the Services preferences.")));
        SystemLog::log(failure);
    } else {
        // A leading tilde is expanded before the path becomes a file URL; the log shows the path
        // as the user stored it.
        opened = openLoggingFailure(QUrl::fromLocalFile(FileURL::expandTilde(path)), path, failure);
    }
    // The document the opening yields receives the record, whatever path it was reached by.
    WindowController* window = opened && !opened->windowControllers().empty()
                                   ? opened->windowControllers().front().get()
                                   : nullptr;
    // The first window controller decides the case: a document of another kind has some other
    // controller, and the cast yields null.
    auto* editor = dynamic_cast<EditorWindowController*>(window);
    // Reached only when opening succeeded, so openLoggingFailure has left no message for this one
    // to replace.
    if (opened && !editor) {
        failure = localized(QStringLiteral("The file chosen for this service is no datafile."));
        SystemLog::log(failure);
    }
    if (!editor) {
        playSoundNamedBy(ServicesKeys::FailureSound);
        return {false, failure};
    }
    // The window is brought forward before the operation runs, whatever the operation's outcome.
    editor->showWindow();
    const ServicesEndpoint::Reply reply = operation(*editor, pasteboard);
    playSoundNamedBy(reply.result ? ServicesKeys::SuccessSound : ServicesKeys::FailureSound);
    return reply;
}
