// Links in the Freeform Text Area, and the record links of the text area and the
// field cells.
#include "EditorWindowController.h"

#include "FreeformTextView.h"
#include "LinkFinder.h"
#include "Localization.h"
#include "Presenter.h"
#include "StringFormat.h"
#include "Telephony.h"

#include <QTextCursor>
#include <QTextDocument>

namespace {

// Record links carry the record's identifier after this prefix; clickedOnLink strips it before
// followRecordLink looks the record up.
const QString RecordLinkPrefix = QStringLiteral("uuid://");
// Used only when the system fails to open a link, so the alert shows the bare path rather than the
// whole URL.
const QString FileLinkPrefix = QStringLiteral("file://");

} // namespace

// Builds the whole list first and hands it to addLinks in one call; nothing happens without a text
// view or with empty text.
void EditorWindowController::activateFreeformLinks()
{
    if (!m_freeformTextView)
        return;
    // The text as shown: one shown in part has its links in its start alone.
    const QString text = m_freeformTextView->document()->toPlainText();
    if (text.isEmpty())
        return;
    QList<FreeformTextView::Link> links;
    QTextCursor first(m_freeformTextView->document());
    for (const LinkFinder::Link& link :
         LinkFinder::linksInString(text, LinkFinder::Characters::FreeformText)) {
        // Text that is a link already, as saved, keeps the link it has: the finder stops
        // short of some characters a link typed or captured whole holds.
        first.setPosition(int(link.range.location + 1));
        // A cursor's charFormat is that of the character just before it, so a position of location
        // + 1 reads the found link's first character. For example, a link found at 10 is tested
        // with the cursor at 11. Ranges that already start inside an anchor are left as they are.
        if (first.charFormat().isAnchor())
            continue;
        links.append({link.range.location, link.range.length, link.url});
    }
    m_freeformTextView->addLinks(links);
}

bool EditorWindowController::clickedOnLink(const QString& link)
{
    // The decoded text is used for the prefix tests and for what the alerts show. The URL opened
    // further down is built from the undecoded link, so encoded characters stay encoded there.
    const QString text = QUrl::fromPercentEncoding(link.toUtf8());
    if (text.startsWith(RecordLinkPrefix)) {
        followRecordLink(text.mid(RecordLinkPrefix.size()));
        return true;
    }
    // A telephone link is recognised when removing the telephone scheme changes the text's length,
    // that is, when there was a scheme to remove.
    if (Telephony::withoutTelephoneScheme(text).size() != text.size()) {
        const std::optional<QUrl> url = Telephony::telephoneUrl(text);
        // No URL could be built, or no handler opened it: both cases get the same alert.
        if (!url || !Presenter::shared().openUrl(*url))
            reportLinkNotOpened(text, localized(QStringLiteral(
                                          "Norva hands telephone links to the desktop's program "
                                          "for \"tel\" links, but none is set up, or the number "
                                          "cannot be dialed as written.")));
        return true;
    }
    const QUrl url(link);
    // Links the system would not handle are reported as not found, with their decoded text.
    if (!LinkFinder::isOpenedBySystem(url)) {
        reportLinkNotFound(text);
        return true;
    }
    // The desktop's opener says whether a program took the link only as it ends.
    Presenter::shared().openUrlThen(url, [self = QPointer(this), text, url](bool opened) {
        // The opener answers later, and the window may be gone by then; the QPointer is null in
        // that case and nothing is shown.
        if (opened || !self)
            return;
        // A failed file link is reported as a missing file at its path; any other scheme gets an
        // alert that names the scheme.
        if (text.startsWith(FileLinkPrefix))
            self->reportLinkNotFound(text.mid(FileLinkPrefix.size()));
        else
            self->reportLinkNotOpened(
                text, stringWithFormat(localized(QStringLiteral(
                                           "No program on this computer opens \"%@\" links. "
                                           "Choose one in the desktop's settings for default "
                                           "applications.")),
                                       url.scheme()));
    });
    // Every path returns true, even when the opening fails later, so callers always treat the
    // click as handled.
    return true;
}

void EditorWindowController::reportLinkNotOpened(const QString& link, const QString& why)
{
    AlertRequest alert;
    alert.messageText =
        stringWithFormat(localized(QStringLiteral("The link \u201c%@\u201d could not be opened.")),
                         link);
    alert.informativeText = why;
    alert.buttons = {localized(QStringLiteral("OK"))};
    // A single OK button; the response needs no handling.
    Presenter::shared().beginAlertSheet(alert, window(), [](const AlertResponse&) {});
}

void EditorWindowController::reportLinkNotFound(const QString& location)
{
    AlertRequest alert;
    alert.messageText = localized(QStringLiteral("Could not find the file at:"));
    alert.informativeText = stringWithFormat(
        localized(QStringLiteral("%@\n\nYou should update the link or remove it.")), location);
    alert.buttons = {localized(QStringLiteral("OK"))};
    Presenter::shared().beginAlertSheet(alert, window(), [](const AlertResponse&) {});
}

void EditorWindowController::followRecordLink(const QString& identifier)
{
    // A null result means no record has this identifier; loadLinkedRecord shows the stale-link
    // alert for it.
    const std::shared_ptr<RecordData> record = m_engine->recordForIdentifier(identifier);
    loadLinkedRecord(record);
    // In the history at once, whether or not the user then agrees to show it.
    if (record)
        m_engine->insertInViewedRecordList(record);
}

void EditorWindowController::loadLinkedRecord(const std::shared_ptr<RecordData>& record)
{
    AlertRequest alert;
    if (!record) {
        alert.messageText =
            localized(QStringLiteral("You have linked to a record that no longer exists."));
        alert.informativeText = localized(QStringLiteral("You should probably remove that link."));
        alert.buttons = {localized(QStringLiteral("OK"))};
        Presenter::shared().beginAlertSheet(alert, window(), [](const AlertResponse&) {});
        return;
    }
    // A record the engine accepts loads at once. Any other record is loaded only after the user
    // agrees, in loadLinkedRecordDidEnd.
    if (m_engine->isValidRecord(record)) {
        m_engine->loadRecord(record);
        return;
    }
    alert.messageText =
        localized(QStringLiteral("You have linked to a record that is not currently selected."));
    alert.informativeText = localized(QStringLiteral("Do you want to select it and show it?"));
    alert.buttons = {localized(QStringLiteral("Yes, Select the Record")),
                     localized(QStringLiteral("Cancel"))};
    Presenter::shared().beginAlertSheet(
        alert, window(), [self = QPointer(this), record](const AlertResponse& response) {
            // Guards against the window closing while the sheet is up.
            if (self)
                self->loadLinkedRecordDidEnd(response.returnCode, record);
        });
}

void EditorWindowController::loadLinkedRecordDidEnd(int returnCode,
                                                    const std::shared_ptr<RecordData>& record)
{
    // Only the first button, "Yes, Select the Record", goes on, and only while a catalog and a
    // record exist.
    if (returnCode != AlertFirstButtonReturn || !record || !m_engine->catalog())
        return;
    // The identifier is put into the selection before loading, so that the record is among those
    // shown.
    m_engine->catalog()->includeIdentifier(record->identifier(), true);
    m_engine->loadRecord(record);
}

void EditorWindowController::removeLink()
{
    if (m_freeformTextView)
        m_freeformTextView->removeLinkFromSelection();
}
