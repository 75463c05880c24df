// The application delegate around the open documents as a whole: the previous session,
// the auto-open list, closing all datafiles and quitting.
#include "MainController.h"

#include "Application.h"
#include "DatafileDocument.h"
#include "Document.h"
#include "DocumentController.h"
#include "EditorWindowController.h"
#include "FileURL.h"
#include "NotificationCenter.h"
#include "Presenter.h"
#include "SystemLog.h"
#include "UserDefaults.h"
#include "WindowController.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace {

// The session list is a flat array that alternates URL strings and record identifiers.
const QString previousSessionListKey = QStringLiteral("PreviousSessionList");
const QString restorePreviousSessionKey = QStringLiteral("RestorePreviousSession");
const QString autoOpenDatafilePathsKey = QStringLiteral("AutoOpenDatafilePaths");

// A datafile of exactly our kind, not of a kind made from it.
DatafileDocument* datafileOnly(Document* document)
{
    // qobject_cast also accepts subclasses, so the exact metaObject comparison is what turns away
    // documents of a derived class.
    auto* datafile = qobject_cast<DatafileDocument*>(document);
    return datafile && datafile->metaObject() == &DatafileDocument::staticMetaObject ? datafile
                                                                                     : nullptr;
}

EditorWindowController* firstEditor(Document* document)
{
    if (!document || document->windowControllers().empty())
        return nullptr;
    return dynamic_cast<EditorWindowController*>(document->windowControllers().front().get());
}

// A snapshot of guarded pointers, because closing documents during a walk can change the
// controller's list, and a document deleted meanwhile reads as null.
QList<QPointer<Document>> openDocuments()
{
    QList<QPointer<Document>> documents;
    for (Document* document : DocumentController::shared().documents())
        documents.append(document);
    return documents;
}

// A document with a window is closed through performClose on its first window, not directly on the
// document.
void performCloseOfFirstWindow(Document* document)
{
    if (!document || document->windowControllers().empty()) {
        // A document without windows has nothing to ask the user on.
        if (document)
            document->close();
        return;
    }
    document->windowControllers().front()->performClose();
}

// Each document closes as it decides, the next asked only once the one before has
// answered; a Cancel ends the walk there. Then what comes after, told whether every
// document closed.
void closeOneAfterAnother(QList<QPointer<Document>> documents,
                          const std::function<void(bool allClosed)>& then)
{
    // Documents deleted since the list was taken are skipped; an empty or all-null list reports
    // that every document closed.
    while (!documents.isEmpty() && !documents.front())
        documents.removeFirst();
    if (documents.isEmpty()) {
        then(true);
        return;
    }
    const QPointer<Document> document = documents.takeFirst();
    // A windowless document closes without a question, and the walk goes straight on to the next.
    if (document->windowControllers().empty()) {
        document->close();
        closeOneAfterAnother(std::move(documents), then);
        return;
    }
    // The answer can arrive later, so the lambda holds its own copies of the remaining list and of
    // the guarded pointer; a document deleted before the answer comes is not closed again.
    document->canCloseDocument([document, documents, then](bool shouldClose) {
        if (!shouldClose) {
            then(false);
            return;
        }
        if (document)
            document->close();
        closeOneAfterAnother(documents, then);
    });
}

} // namespace

// The member is emptied before opening, so each launch path is opened by one call at most.
void MainController::openFilesToOpenAtLaunch()
{
    const QStringList paths = std::exchange(m_filesToOpenAtLaunch, {});
    for (const QString& path : paths)
        DocumentController::shared().openDocumentWithContentsOfURL(QUrl::fromLocalFile(path), true);
}

// Overload that throws away the logged line.
Document* MainController::openLoggingFailure(const QUrl& url, const QString& shownPath)
{
    QString logged;
    return openLoggingFailure(url, shownPath, logged);
}

// On failure it logs "Unable to open <shownPath>: Error <reason>" and hands the same line back in
// loggedLine; on success loggedLine is left untouched.
Document* MainController::openLoggingFailure(const QUrl& url, const QString& shownPath,
                                             QString& loggedLine)
{
    QString failureReason;
    Document* opened =
        DocumentController::shared().openDocumentWithContentsOfURL(url, true, failureReason);
    if (!opened) {
        loggedLine = QStringLiteral("Unable to open %1: Error %2").arg(shownPath, failureReason);
        SystemLog::log(loggedLine);
    }
    return opened;
}

void MainController::saveCurrentSession()
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // The old list is removed first, so with no documents open the session is left empty rather
    // than stale.
    defaults.removeObjectForKey(previousSessionListKey);
    const std::vector<Document*>& documents = DocumentController::shared().documents();
    if (documents.empty())
        return;
    PlistArray list;
    for (Document* document : documents) {
        // A template has no record to reopen on, an untitled datafile no file.
        if (!qobject_cast<DatafileDocument*>(document) || document->fileURL().isEmpty())
            continue;
        EditorWindowController* editor = firstEditor(document);
        const std::shared_ptr<RecordData> record =
            editor ? editor->engine().currentRecord() : nullptr;
        // Each kept document adds two entries, URL then identifier; an editor with no current
        // record adds an empty identifier, which keeps the pairs aligned.
        list.append(document->fileURL().toString(QUrl::FullyEncoded));
        list.append(record ? record->identifier() : QString());
    }
    defaults.setObject(list, previousSessionListKey);
}

void MainController::restorePreviousSession()
{
    const PlistArray list = UserDefaults::standardUserDefaults()
                                .arrayForKey(previousSessionListKey)
                                .value_or(PlistArray());
    // In pairs; a string left without its identifier is ignored.
    for (qsizetype index = 0; index + 1 < list.size(); index += 2) {
        const QString* urlString = list.at(index).asString();
        const QString* identifier = list.at(index + 1).asString();
        const QUrl stored(urlString ? *urlString : QString());
        const QString path = FileURL::localPath(stored);
        // When localPath yields an empty path, the log shows the stored URL instead.
        Document* opened = openLoggingFailure(QUrl::fromLocalFile(path),
                                              path.isEmpty() ? stored.toString() : path);
        // Only a datafile's editor has records to show; an unknown one shows the first.
        EditorWindowController* editor =
            qobject_cast<DatafileDocument*>(opened) ? firstEditor(opened) : nullptr;
        if (!editor)
            continue;
        CurrentRecordEngine& engine = editor->engine();
        engine.loadRecord(engine.recordForIdentifier(identifier ? *identifier : QString()));
    }
}

void MainController::autoOpenDatafiles()
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // Auto-open is skipped only when documents are already open and restoring is off; with
    // restoring on, these files open alongside the restored ones.
    if (!DocumentController::shared().documents().empty() &&
        defaults.integerForKey(restorePreviousSessionKey) == 0)
        return;
    const PlistArray paths = defaults.arrayForKey(autoOpenDatafilePathsKey).value_or(PlistArray());
    for (const PlistValue& entry : paths) {
        const QString* path = entry.asString();
        if (!path)
            continue;
        const QString expanded = FileURL::expandTilde(*path);
        // canonicalFilePath resolves symlinks and is empty for a file that does not exist; the
        // expanded path is then used, so the failure is logged under that path.
        const QString canonical = QFileInfo(expanded).canonicalFilePath();
        const QString resolved = canonical.isEmpty() ? expanded : canonical;
        openLoggingFailure(QUrl::fromLocalFile(resolved), resolved);
    }
}

void MainController::closeAllReadOnlyDatafiles()
{
    // Only exact datafiles opened read-only are closed, each through its first window.
    for (const QPointer<Document>& document : openDocuments()) {
        DatafileDocument* datafile = datafileOnly(document);
        if (datafile && datafile->openedReadOnly())
            performCloseOfFirstWindow(datafile);
    }
}

void MainController::closeAllOpenDatafiles(QObject*)
{
    // Templates go before the datafiles they take their records from, and a datafile is
    // asked only once every template's question is answered: a template closed with
    // Don't Save no longer holds its datafile open. A Cancel anywhere ends the whole.
    QList<QPointer<Document>> templates;
    // Every open document that is not a DatafileDocument counts as a template here.
    for (const QPointer<Document>& document : openDocuments())
        if (document && !qobject_cast<DatafileDocument*>(document))
            templates.append(document);
    // A Cancel among the templates posts AllDatafilesClosed straight away and leaves every
    // datafile open.
    closeOneAfterAnother(std::move(templates), [this](bool allClosed) {
        if (allClosed)
            closeAllDatafilesLeft();
        else
            NotificationCenter::defaultCenter().postNotification(
                QStringLiteral("AllDatafilesClosed"), nullptr);
    });
}

// Runs only after every template has closed.
void MainController::closeAllDatafilesLeft()
{
    closeAllReadOnlyDatafiles();
    for (const QPointer<Document>& document : openDocuments()) {
        DatafileDocument* datafile = datafileOnly(document);
        // Edited datafiles are left for the walk that asks, below.
        if (!datafile || datafile->isDocumentEdited())
            continue;
        // A datafile closes without a question when it has no editor, or when its current record
        // is clean and no template is open on it.
        EditorWindowController* editor = firstEditor(datafile);
        // A datafile a template still waits for says so when it is asked.
        if (!editor || (!editor->engine().currentRecordDirty() && editor->openTemplateCount() == 0))
            datafile->close();
    }
    // What is left asks as its document decides, one after another.
    QList<QPointer<Document>> left;
    // Subclasses are included here, unlike with datafileOnly above.
    for (const QPointer<Document>& document : openDocuments())
        if (qobject_cast<DatafileDocument*>(document))
            left.append(document);
    // AllDatafilesClosed is posted whether or not the user cancelled.
    closeOneAfterAnother(std::move(left), [](bool) {
        NotificationCenter::defaultCenter().postNotification(
            QStringLiteral("AllDatafilesClosed"), nullptr);
    });
}

// The session is saved before terminate; m_quitting is set only after finishQuittingStuff has
// cleared it.
void MainController::quit(QObject*)
{
    finishQuittingStuff();
    m_quitting = true;
    Application::shared().terminate();
}

void MainController::finishQuittingStuff()
{
    m_quitting = false;
    saveCurrentSession();
}

ApplicationDelegate::TerminateReply MainController::applicationShouldTerminate()
{
    // The user is asked only when SharedConfirmQuit is nonzero and the application has fully
    // started; Later leaves the decision to quitConfirmationDidEnd.
    if (UserDefaults::standardUserDefaults().integerForKey(QStringLiteral("SharedConfirmQuit")) !=
            0 &&
        fullyStarted()) {
        confirmQuit();
        return TerminateReply::Later;
    }
    return TerminateReply::Now;
}

void MainController::confirmQuit()
{
    // Not localized.
    AlertRequest alert;
    alert.messageText = QStringLiteral("Are you sure you want to quit?");
    alert.buttons = {QStringLiteral("Quit"), QStringLiteral("Cancel")};
    const AlertResponse response = Presenter::shared().runModalAlert(alert);
    // Quit maps to 1, and Cancel or any other answer maps to 0.
    quitConfirmationDidEnd(response.returnCode == AlertFirstButtonReturn ? 1 : 0);
}

void MainController::quitConfirmationDidEnd(int returnCode)
{
    // A declined quit clears the last-datafile flag, so closing the last window does not then end
    // the application.
    if (returnCode != 1)
        m_lastDatafileClosing = false;
    VKSharedController::quitConfirmationDidEnd(returnCode);
}

bool MainController::applicationShouldTerminateAfterLastWindowClosed()
{
    // All three must hold: no modal widget is up, GeneralQuitAfterLastFile is on, and the datafile
    // just closed was the last.
    return !QApplication::activeModalWidget() &&
           UserDefaults::standardUserDefaults().boolForKey(
               QStringLiteral("GeneralQuitAfterLastFile")) &&
           m_lastDatafileClosing;
}

void MainController::applicationWillTerminate()
{
    // Termination runs the same template-first walk as closing every datafile.
    closeAllOpenDatafiles(this);
}

void MainController::documentRemoved()
{
    // The flag reads the count before it is decremented: a count of 1 means this removal closes
    // the last datafile.
    setLastDatafileClosing(m_openDatafileCount == 1);
    setOpenDatafileCount(m_openDatafileCount - 1);
    if (m_openDatafileCount > 0 || !m_lastDatafileClosing)
        return;
    // Asked once the window has gone, outside the closing.
    QTimer::singleShot(0, this, [] { Application::shared().lastWindowClosed(); });
}
