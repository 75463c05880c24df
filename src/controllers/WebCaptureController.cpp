/*
 * Captures the page in a browser's front window as a new record. Each grab action decides whether
 * and how the clipboard is pasted, and all of them go through capture. capture finds a browser
 * through the bridge and reads its page's address and title. It then adds a record placed as the
 * settings say, writes the title and address into fields or into the Freeform Text Area, pastes,
 * links the address and stores the text. The constructor registers the actions with the feature
 * context, which supplies the settings, the engine and the host window for every step. When no
 * browser or no page answers, an alert sheet tells the user and no record is added.
 */
#include "WebCaptureController.h"

#include "BrowserBridge.h"
#include "CurrentRecordEngine.h"
#include "DatafileSettingsData.h"
#include "FeatureContext.h"
#include "FreeformTextView.h"
#include "LinkFinder.h"
#include "Localization.h"
#include "Presenter.h"
#include "StringFormat.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// "NewRecordLocation": any other value leaves the record where it was added.
constexpr qint64 FirstRecordLocation = 1;
constexpr qint64 LastRecordLocation = 2;

// A title or URL field setting equal to this value sends that value into the Freeform Text Area
// instead of into a field.
const QString FreeformTextTarget = QStringLiteral("Text");
const QString SupportAddress = QStringLiteral("support@norva.app");
// Follows the title, the address and a paste in the text area; its length also offsets the address
// past the title when the address is linked.
const QString Paragraph = QStringLiteral("\n\n");

// May be null when no clipboard data is available; grabURLPastePlainText checks for that, while
// the other callers pass it on.
const QMimeData* clipboardContents()
{
    return QApplication::clipboard()->mimeData();
}

} // namespace

// Each selector runs its grab whatever object sent it; the toggle variant reads the modifier keys
// held at the moment the action fires.
WebCaptureController::WebCaptureController(FeatureContext& context) : m_context(context)
{
    m_context.registerAction(QStringLiteral("grabURL:"), [this](QObject*) { grabURL(); });
    m_context.registerAction(QStringLiteral("grabURLWithoutPaste:"),
                             [this](QObject*) { grabURLWithoutPaste(); });
    m_context.registerAction(QStringLiteral("grabURLWithPaste:"),
                             [this](QObject*) { grabURLWithPaste(); });
    m_context.registerAction(QStringLiteral("grabURLPastePlainText:"),
                             [this](QObject*) { grabURLPastePlainText(); });
    m_context.registerAction(QStringLiteral("grabURLWithToggle:"), [this](QObject*) {
        grabURLWithToggle(QGuiApplication::queryKeyboardModifiers());
    });
}

void WebCaptureController::grabURL()
{
    // Activation::Always: the text area is focused whenever the capture wrote anything into it,
    // pasted or not.
    capture({m_context.settings()->pasteClipboard() ? Paste::Rich : Paste::None,
             clipboardContents(), Activation::Always});
}

void WebCaptureController::grabURLWithPasteClipboard(bool paste)
{
    // Checked here as well as in capture, so that during a sync the stored setting is never
    // flipped.
    if (m_context.nowSyncing())
        return;
    const std::shared_ptr<DatafileSettingsData> settings = m_context.settings();
    const bool remembered = settings->pasteClipboard();
    // The setting is flipped only around this one synchronous grabURL and restored right after, so
    // the user's stored choice is what remains.
    settings->setPasteClipboard(paste);
    grabURL();
    settings->setPasteClipboard(remembered);
}

void WebCaptureController::grabURLWithoutPaste()
{
    grabURLWithPasteClipboard(false);
}

void WebCaptureController::grabURLWithPaste()
{
    grabURLWithPasteClipboard(true);
}

void WebCaptureController::grabURLPastePlainText()
{
    const QMimeData* clipboard = clipboardContents();
    // No clipboard data means no paste at all, rather than a plain-text paste of nothing.
    capture({clipboard ? Paste::PlainText : Paste::None, clipboard, Activation::Always});
}

void WebCaptureController::grabURLWithToggle(Qt::KeyboardModifiers modifiers)
{
    // Alt inverts the stored choice: with PasteClipboard on, holding Alt gives no paste; with it
    // off, holding Alt pastes. Shift only chooses plain text over rich when a paste happens.
    const bool paste = m_context.settings()->pasteClipboard() != modifiers.testFlag(Qt::AltModifier);
    const Paste kind = modifiers.testFlag(Qt::ShiftModifier) ? Paste::PlainText : Paste::Rich;
    capture({paste ? kind : Paste::None, clipboardContents(), Activation::Always});
}

bool WebCaptureController::grabURLWithPasteboard(const QMimeData* pasteboard,
                                                 Qt::KeyboardModifiers modifiers)
{
    // A missing pasteboard never pastes, whatever the modifiers; otherwise Alt inverts the setting
    // as in grabURLWithToggle.
    const bool paste = pasteboard && m_context.settings()->pasteClipboard() !=
                                         modifiers.testFlag(Qt::AltModifier);
    // WhenPasted: the text area takes focus only if something was pasted, and the result tells
    // only whether a page was captured.
    return capture({paste ? Paste::Rich : Paste::None, pasteboard, Activation::WhenPasted});
}

bool WebCaptureController::capture(const Capture& capture)
{
    // During a sync, or with no record engine, nothing is captured and no alert is shown.
    if (m_context.nowSyncing() || !m_context.hasCurrentRecordEngine())
        return false;
    FeatureWindow& window = m_context.host();
    FreeformTextView* text = window.freeformTextView();
    if (!text)
        return false;

    BrowserBridge& bridge = BrowserBridge::shared();
    // The row of the first browser the bridge can reach; when there is none, the user hears a beep
    // and sees an alert, and nothing is added.
    const BrowserRow* row = browserRowForSignature(FirstAvailableBrowser(bridge, NoBrowserSignature));
    if (!row) {
        reportNoBrowser();
        return false;
    }
    if (!row->automationIdentifier.isEmpty())
        checkSIPforAppIdentifier(bridge, row->automationIdentifier);
    // Without an address the browser has no page window; the alert names the browser's
    // application.
    const std::optional<QString> url = bridge.url(row->signature);
    if (!url) {
        reportNoPage(*row);
        return false;
    }
    // A page without a title still gets the literal text "Title".
    const QString title = bridge.title(row->signature).value_or(QStringLiteral("Title"));

    // The record is added before any field is written; a null record ends the capture with false
    // and nothing written.
    const std::shared_ptr<RecordData> record = window.addRecordForModification();
    if (!record)
        return false;
    const std::shared_ptr<DatafileSettingsData> settings = m_context.settings();
    switch (settings->newRecordLocation()) {
    case FirstRecordLocation:
        window.makeThisTheFirstRecord();
        break;
    case LastRecordLocation:
        window.makeThisTheLastRecord();
        break;
    default:
        break;
    }

    CurrentRecordEngine& engine = m_context.engine();
    const QString titleField = settings->titleField();
    const QString urlField = settings->urlField();
    // Title and address each go either to the field the settings name or, when that name is
    // FreeformTextTarget, into the text area; both may go to the text.
    const bool titleInText = titleField == FreeformTextTarget;
    const bool urlInText = urlField == FreeformTextTarget;
    if (!titleInText)
        engine.writeField(record, titleField, title, CurrentRecordEngine::FieldWrite::Edit);
    // Written second: one field named for both keeps the address.
    if (!urlInText)
        engine.writeField(record, urlField, *url, CurrentRecordEngine::FieldWrite::Edit);
    // The text area's content is replaced by the title and then the address, each followed by a
    // blank line: the title "News" and the address "a.b/c" give "News\n\na.b/c\n\n".
    if (titleInText || urlInText) {
        QString shown;
        if (titleInText)
            shown += title + Paragraph;
        if (urlInText)
            shown += *url + Paragraph;
        text->loadPlainText(shown);
    }
    // The paste goes after what was written.
    text->moveCursor(QTextCursor::End);

    // pasted stays false when no paste was asked for or when the paste into the text area did not
    // happen.
    const bool pasteTried = capture.paste != Paste::None;
    const bool pasted = pasteTried && window.pasteIntoFreeformText(
                                          capture.pasteboard, capture.paste == Paste::PlainText);

    // The address is one link in the text stored, as it is shown: the finder stops short of
    // some characters an address holds.
    if (urlInText && settings->automaticallyEnableLinks())
        linkWholeAddress(*text, titleInText ? title.size() + Paragraph.size() : 0, *url);
    // The door keeps the plain text alone for a mobile datafile.
    engine.writeText(record, text->plainText(), [text] { return text->rtfd(); },
                     CurrentRecordEngine::FieldWrite::Edit);
    // The record is marked changed and reloaded only after its text is stored, so the view shows
    // the record as written.
    engine.setDatafileChanged();
    engine.loadCurrentRecord();
    // After the reload and the automatic link detection, the address is linked whole again, so the
    // view matches the text that was stored.
    if (settings->automaticallyEnableLinks()) {
        window.activateFreeformLinks();
        if (urlInText)
            linkWholeAddress(*text, titleInText ? title.size() + Paragraph.size() : 0, *url);
    }

    // With Always, the text area is focused when the title, the address or a paste went in; with
    // WhenPasted, only after a paste. After a paste, a blank line is appended to type after.
    const bool wentIntoText = titleInText || urlInText || pasted;
    if (capture.activation == Activation::Always ? wentIntoText : pasted)
        activateFTA(pasted);
    // The page is in: a paste that brought nothing takes nothing away from that.
    return true;
}

void WebCaptureController::linkWholeAddress(FreeformTextView& text, qsizetype start,
                                            const QString& url)
{
    // The address must stand unchanged at start. start is 0, or the title's length plus the two
    // line feeds when the title comes first: the title "News" puts the address at 6.
    if (text.document()->toPlainText().mid(start, url.size()) != url)
        return;
    const QList<LinkFinder::Link> links =
        LinkFinder::linksInString(url, LinkFinder::Characters::FreeformText);
    // Nothing changes when the finder finds no link at the very start, or finds one that already
    // spans the whole address.
    if (links.isEmpty() || links.front().range.location != 0 ||
        links.front().range.length >= url.size())
        return;
    const LinkFinder::Link& found = links.front();
    // "http://" before an address given as "www.", as the finder puts it.
    const QString scheme = found.url.left(found.url.size() - found.range.length);
    text.addLinks({{start, url.size(), scheme + url}});
}

void WebCaptureController::activateFTA(bool append)
{
    FreeformTextView* text = m_context.host().freeformTextView();
    if (append) {
        // Appended at the document's end through a separate cursor; the view's own cursor is then
        // moved past it.
        QTextCursor end(text->document());
        end.movePosition(QTextCursor::End);
        end.insertText(Paragraph);
    }
    text->setFocus(Qt::OtherFocusReason);
    text->moveCursor(QTextCursor::End);
    text->ensureCursorVisible();
}

void WebCaptureController::reportNoBrowser()
{
    // Only a missing browser beeps; a browser without a page is reported without a beep.
    Presenter::shared().beep();
    AlertRequest alert;
    alert.messageText = localized(
        QStringLiteral("Norva Pro cannot find an open Web browser that it can communicate with."));
    // How a browser becomes one Norva can ask, before the request to report it.
    alert.informativeText =
        localized(QStringLiteral(
            "Norva reads the front page of Firefox, and of Chromium, Google Chrome, Brave, "
            "Microsoft Edge, Opera, Vivaldi or Yandex started with remote debugging, for example "
            "\"chromium --remote-debugging-port=0\".")) +
        Paragraph +
        localized(QStringLiteral("If you have a Web browser open, please report this to us at")) +
        QLatin1Char(' ') + SupportAddress + QLatin1Char('.');
    alert.buttons = {localized(QStringLiteral("OK"))};
    // The sheet is attached to the context's window, and its response is ignored.
    Presenter::shared().beginAlertSheet(alert, m_context.window(), [](const AlertResponse&) {});
}

void WebCaptureController::reportNoPage(const BrowserRow& row)
{
    AlertRequest alert;
    alert.messageText = stringWithFormat(
        localized(QStringLiteral("There is no Web page window available in the current browser "
                                 "(%@).")),
        row.applicationName);
    alert.informativeText = localized(QStringLiteral("Please open a Web page and try again."));
    alert.buttons = {localized(QStringLiteral("OK"))};
    Presenter::shared().beginAlertSheet(alert, m_context.window(), [](const AlertResponse&) {});
}
