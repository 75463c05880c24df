/*
 * Base of a document. It owns its window controllers, records its file's URL and type, and tracks
 * unsaved edits with a change count. It drives the Save, Save As, Revert and Close flows through
 * Presenter alerts and panels. Every save goes through saveToURL(), which calls the writer and
 * settles the change count, file state and failure alert. Every close is preceded by
 * canCloseDocument(), which shares m_discardingChanges with a cancelled quit. The state noted by
 * noteFileState() after each read or save is what saveDocument() later compares against to notice
 * changes made by other programs.
 */
#include "Document.h"

#include "Application.h"
#include "DocumentController.h"
#include "Localization.h"
#include "Presenter.h"
#include "StringFormat.h"
#include "WindowController.h"

#include <QFileInfo>

#include <algorithm>
#include <utility>

// Each command is registered by its selector. Close asks about unsaved changes first, and only
// closes once that question is answered yes.
Document::Document()
{
    registerAction(QStringLiteral("saveDocument:"), [this](QObject*) { saveDocument(); });
    registerAction(QStringLiteral("saveDocumentAs:"), [this](QObject*) { saveDocumentAs(); });
    registerAction(QStringLiteral("revertDocumentToSaved:"),
                   [this](QObject*) { revertDocumentToSaved(); });
    registerAction(QStringLiteral("performClose:"), [this](QObject*) {
        canCloseDocument([this](bool shouldClose) {
            if (shouldClose)
                close();
        });
    });
    registerAction(QStringLiteral("undo:"), [this](QObject*) { m_undoManager.undo(); });
    registerAction(QStringLiteral("redo:"), [this](QObject*) { m_undoManager.redo(); });
    // A quit cancelled after this document's "Don't Save" leaves it open with its changes.
    connect(&Application::shared(), &Application::terminationCancelled, this,
            [this] { m_discardingChanges = false; });
}

Document::~Document() = default;

// A next responder set explicitly takes precedence; otherwise the chain goes on to the
// application's delegate, when the delegate is a Responder.
Responder* Document::nextResponder() const
{
    if (Responder* set = Responder::nextResponder())
        return set;
    return dynamic_cast<Responder*>(Application::shared().delegate());
}

// Setting the same URL again is a no-op and emits nothing. Window titles are brought up to date
// before listeners hear of the change.
void Document::setFileURL(const QUrl& url)
{
    if (m_fileURL == url)
        return;
    m_fileURL = url;
    for (const auto& controller : m_windowControllers)
        controller->synchronizeWindowTitleWithDocumentName();
    Q_EMIT fileURLChanged(url);
}

// A document that has a file is named after it with its extension, for example "Card.xyz"; a
// document without a file is named "Untitled".
QString Document::displayName() const
{
    if (m_fileURL.isEmpty())
        return localized(QStringLiteral("Untitled"));
    return QFileInfo(m_fileURL.toLocalFile()).fileName();
}

QString Document::nameWithoutExtension() const
{
    if (m_fileURL.isEmpty())
        return displayName();
    // completeBaseName() drops only the last suffix, so "a.b.c" becomes "a.b".
    return QFileInfo(m_fileURL.toLocalFile()).completeBaseName();
}

// Records the file's modification time and size. A missing file is recorded with size -1, and
// fileChangedOnDisk() then has nothing to compare against.
void Document::noteFileState()
{
    const QFileInfo file(m_fileURL.toLocalFile());
    m_fileModified = file.exists() ? file.lastModified() : QDateTime();
    m_fileSize = file.exists() ? file.size() : -1;
}

// False when there is no file or no recorded state. Otherwise a deleted file, a different
// modification time or a different size all count as a change.
bool Document::fileChangedOnDisk() const
{
    if (m_fileURL.isEmpty() || m_fileSize < 0)
        return false;
    const QFileInfo file(m_fileURL.toLocalFile());
    return !file.exists() || file.lastModified() != m_fileModified || file.size() != m_fileSize;
}

// Done and Undone move the count up or down by one, so undoing past a save can take it below zero.
// Controllers and listeners are told only when the edited state actually flips, not on every step.
void Document::updateChangeCount(ChangeType change)
{
    const bool wasEdited = isDocumentEdited();
    switch (change) {
    case ChangeType::Done:
        ++m_changeCount;
        break;
    case ChangeType::Undone:
        --m_changeCount;
        break;
    case ChangeType::Cleared:
        // The document is its file again: a save under way has nothing left to clear.
        m_changeCount = 0;
        m_changeCountAtSave = 0;
        break;
    }
    if (wasEdited != isDocumentEdited()) {
        for (const auto& controller : m_windowControllers)
            controller->setDocumentEdited(isDocumentEdited());
        Q_EMIT documentEditedChanged(isDocumentEdited());
    }
}

void Document::changesSaved()
{
    const bool wasEdited = isDocumentEdited();
    // Only the changes counted when the save began are removed from the count. For example, a
    // count of 5 with 3 noted at the start leaves 2 changes that were made during the write.
    m_changeCount -= std::exchange(m_changeCountAtSave, 0);
    if (wasEdited != isDocumentEdited()) {
        for (const auto& controller : m_windowControllers)
            controller->setDocumentEdited(isDocumentEdited());
        Q_EMIT documentEditedChanged(isDocumentEdited());
    }
}

// Refuses to start while another write is running, so nested or timer-driven saves cannot overlap.
bool Document::saveToURL(const QUrl& url, const QString& type, SaveOperation operation)
{
    // One write at a time: a save asked for meanwhile (a timer's) has its turn later.
    if (m_writing)
        return false;
    m_failureReason.clear();
    m_writeStoppedByUser = false;
    // The operation stays readable while writeToURL() runs and is reset to Save afterwards.
    m_saveOperation = operation;
    m_writing = true;
    noteSaveStartsNow();
    const bool written = writeToURL(url, type);
    m_writing = false;
    m_saveOperation = SaveOperation::Save;
    // Save To writes only a copy, so the document keeps its URL, its type and its unsaved changes.
    if (written && operation != SaveOperation::SaveTo) {
        setFileType(type);
        setFileURL(url);
        // The file state is noted after the write, so the document's own file does not later look
        // as if another program had changed it.
        noteFileState();
        // What changed while the file was written is not in it.
        changesSaved();
    }
    // didSave() runs for every outcome. The failure alert is skipped when the writer marked the
    // stop as the user's own choice.
    didSave(operation, written);
    if (!written && !m_writeStoppedByUser)
        presentSaveFailure(url, m_failureReason, windowForSheet());
    return written;
}

void Document::presentSaveFailure(const QUrl& url, const QString& reason, QWidget* window)
{
    AlertRequest alert;
    alert.messageText =
        stringWithFormat(localized(QStringLiteral("The document “%@” could not be saved.")),
                         QFileInfo(url.toLocalFile()).fileName());
    alert.informativeText =
        reason.isEmpty() ? localized(QStringLiteral("The file could not be written.")) : reason;
    Presenter::shared().beginAlertSheet(alert, window, [](const AlertResponse&) {});
}

// Default hook that does nothing; subclasses can react to a save here after the count and URL are
// settled.
void Document::didSave(SaveOperation, bool)
{
}

void Document::saveDocument()
{
    // A document that has never been saved has no place to save to, so Save falls back to Save As.
    if (m_fileURL.isEmpty()) {
        saveDocumentAs();
        return;
    }
    if (fileChangedOnDisk()) {
        // Saving now would replace what another program wrote: the user decides.
        AlertRequest alert;
        alert.messageText = stringWithFormat(
            localized(QStringLiteral("The file “%@” has been changed by another application since "
                                     "you opened or saved it.")),
            displayName());
        alert.informativeText = localized(
            QStringLiteral("The changes made by the other application will be lost if you save. "
                           "Save anyway?"));
        alert.buttons = {localized(QStringLiteral("Save Anyway")),
                         localized(QStringLiteral("Cancel"))};
        // Runs modally, so the save either goes ahead or is abandoned before this method returns;
        // only the first button goes ahead.
        if (Presenter::shared().runModalAlert(alert).returnCode != AlertFirstButtonReturn)
            return;
    }
    saveToURL(m_fileURL, m_fileType, SaveOperation::Save);
}

void Document::saveDocumentAs()
{
    SavePanelRequest request;
    // The panel proposes the current name and offers the extensions of the current type, which the
    // save keeps.
    request.nameFieldValue = displayName();
    request.allowedFileTypes = DocumentController::shared().extensionsForType(m_fileType);
    // A subclass can adjust the request, or return false to abandon the save before the panel
    // opens.
    if (!prepareSavePanel(request))
        return;
    // The panel says what it saves: a document with a file is saved under another name.
    if (request.title.isEmpty())
        request.title =
            m_fileURL.isEmpty()
                ? stringWithFormat(localized(QStringLiteral("Save “%@”")), request.nameFieldValue)
                : stringWithFormat(localized(QStringLiteral("Save “%@” As")), displayName());
    // A cancelled panel gives no URL, and nothing is saved.
    const std::optional<QUrl> url = Presenter::shared().runSavePanel(request, windowForSheet());
    if (url)
        saveToURL(*url, m_fileType, SaveOperation::SaveAs);
}

// Default that leaves the request as it is and lets the save go on.
bool Document::prepareSavePanel(SavePanelRequest&)
{
    return true;
}

bool Document::revertToContentsOfURL(const QUrl& url, const QString& type)
{
    // The reason is cleared first so that only the reader can fill it in. A failed read leaves the
    // change count, file state and undo steps as they were.
    m_failureReason.clear();
    if (!readFromURL(url, type))
        return false;
    noteFileState();
    updateChangeCount(ChangeType::Cleared);
    // The steps were for what was read before.
    m_undoManager.removeAllActions();
    return true;
}

void Document::revertDocumentToSaved()
{
    // With no file there is nothing to revert to.
    if (m_fileURL.isEmpty())
        return;
    AlertRequest alert;
    alert.messageText = stringWithFormat(
        localized(QStringLiteral(
            "Do you want to revert to the most recently saved version of the document “%@”?")),
        displayName());
    alert.informativeText = localized(QStringLiteral("Your current changes will be lost."));
    alert.buttons = {localized(QStringLiteral("Revert")), localized(QStringLiteral("Cancel"))};
    Presenter::shared().beginAlertSheet(
        alert, windowForSheet(), [this](const AlertResponse& response) {
            if (response.returnCode != AlertFirstButtonReturn)
                return;
            if (!revertToContentsOfURL(m_fileURL, m_fileType)) {
                AlertRequest failure;
                failure.messageText = stringWithFormat(
                    localized(QStringLiteral("The document “%@” could not be reverted.")),
                    displayName());
                // The failure alert shows whatever reason readFromURL() left behind, which may be
                // empty.
                failure.informativeText = m_failureReason;
                Presenter::shared().beginAlertSheet(failure, windowForSheet(),
                                                    [](const AlertResponse&) {});
            }
        });
}

// decided runs either at once or later from the sheet, so callers must not depend on it having run
// by the time this method returns.
void Document::canCloseDocument(std::function<void(bool shouldClose)> decided)
{
    // Once the quit is certain, each document was asked already.
    if (Application::shared().isQuitting()) {
        decided(true);
        return;
    }
    // Each new question starts without a previous "Don't Save" still in effect.
    m_discardingChanges = false;
    if (!isDocumentEdited()) {
        decided(true);
        return;
    }
    AlertRequest alert;
    alert.messageText = stringWithFormat(
        localized(QStringLiteral("Do you want to save the changes made to the document “%@”?")),
        displayName());
    alert.informativeText =
        localized(QStringLiteral("Your changes will be lost if you don’t save them."));
    alert.buttons = {localized(QStringLiteral("Save")), localized(QStringLiteral("Don’t Save")),
                     localized(QStringLiteral("Cancel"))};
    Presenter::shared().beginAlertSheet(alert, windowForSheet(),
                                        [this, decided](const AlertResponse& response) {
                                            switch (response.returnCode) {
                                            case AlertFirstButtonReturn:
                                                // Save may first run the Save As panel or the modal
                                                // warning about a file changed on disk; both finish
                                                // before this line returns.
                                                saveDocument();
                                                // A save that failed or was cancelled keeps the
                                                // document open.
                                                decided(!isDocumentEdited());
                                                break;
                                            case AlertSecondButtonReturn:
                                                // Remembered so that the discarded changes can be
                                                // treated as intended; a cancelled quit clears it
                                                // again.
                                                m_discardingChanges = true;
                                                decided(true);
                                                break;
                                            default:
                                                decided(false);
                                                break;
                                            }
                                        });
}

void Document::close()
{
    // Calls made while a close is already under way, for example from a window closing, are
    // ignored.
    if (m_closing)
        return;
    m_closing = true;
    // Windows go first; the controller's reference goes last, as it may own us. The
    // controllers go once control is back in the event loop: a close may have begun
    // in one of their windows.
    std::vector<std::unique_ptr<WindowController>> controllers = std::move(m_windowControllers);
    for (auto& controller : controllers) {
        controller->closeWindow();
        controller.release()->deleteLater();
    }
    // Emitted while the document is still registered with the controller.
    Q_EMIT closed(this);
    DocumentController::shared().removeDocument(this);
}

bool Document::validateAction(const QString& selector) const
{
    // Revert is enabled only when there is both a file and something to lose; undo and redo follow
    // the undo manager; every other action is enabled.
    if (selector == QLatin1String("revertDocumentToSaved:"))
        return isDocumentEdited() && !m_fileURL.isEmpty();
    if (selector == QLatin1String("undo:"))
        return m_undoManager.canUndo();
    if (selector == QLatin1String("redo:"))
        return m_undoManager.canRedo();
    return true;
}

QString Document::titleForAction(const QString& selector) const
{
    const bool undo = selector == QLatin1String("undo:");
    if (!undo && selector != QLatin1String("redo:"))
        return {};
    const QString name = undo ? m_undoManager.undoActionName() : m_undoManager.redoActionName();
    if (name.isEmpty())
        return {};
    // Gives "Undo" or "Redo" followed by the action's name, for example "Undo Move". It is empty
    // for other selectors or for an action without a name.
    return localized(undo ? QStringLiteral("Undo") : QStringLiteral("Redo")) + u' ' + name;
}

void Document::addWindowController(std::unique_ptr<WindowController> controller)
{
    // The controller is linked to this document before the document takes ownership of it.
    controller->setDocument(this);
    m_windowControllers.push_back(std::move(controller));
}

void Document::removeWindowController(WindowController* controller)
{
    const auto found = std::find_if(m_windowControllers.begin(), m_windowControllers.end(),
                                    [controller](const auto& held) { return held.get() == controller; });
    // A controller that this document does not hold is ignored.
    if (found == m_windowControllers.end())
        return;
    std::unique_ptr<WindowController> removed = std::move(*found);
    m_windowControllers.erase(found);
    removed->closeWindow();
    // Deletion waits for the event loop, because this call may come from inside the controller's
    // own window.
    removed.release()->deleteLater();
}

void Document::showWindows()
{
    for (const auto& controller : m_windowControllers)
        controller->showWindow();
}

QWidget* Document::windowForSheet() const
{
    // Sheets attach to the first controller's window; with no controllers they get nullptr.
    return m_windowControllers.empty() ? nullptr : m_windowControllers.front()->window();
}
