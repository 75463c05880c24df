#include "EditorTelephonyController.h"

#include "ActionRouter.h"
#include "Application.h"
#include "CurrentRecordEngine.h"
#include "DatafileSettingsData.h"
#include "DialExtensionsSheetController.h"
#include "DialingSets.h"
#include "EditorDialingController.h"
#include "EditorTableController.h"
#include "FeatureContext.h"
#include "FieldCellEditor.h"
#include "FreeformTextView.h"
#include "Localization.h"
#include "NumberBeingDialedController.h"
#include "PopUpButton.h"
#include "Presenter.h"
#include "RXTableView.h"
#include "RecordData.h"
#include "StringFormat.h"
#include "TelephoneLinkPass.h"
#include "Telephony.h"
#include "UserDefaults.h"

#include <QAction>

namespace {

// Keys of the user defaults read here. "DialingMethod" is also written once, from
// "UseSpeakerDialing", when it still holds 0.
const QString DialingMethodKey = QStringLiteral("DialingMethod");
const QString UseSpeakerDialingKey = QStringLiteral("UseSpeakerDialing");
const QString ShowNowDialingKey = QStringLiteral("ShowNowDialing");
const QString ModemPreferredPathKey = QStringLiteral("ModemPreferredPath");
const QString UsePhoneNumberBracketKey = QStringLiteral("UsePhoneNumberBracket");
const QString PhoneNumberBracketKey = QStringLiteral("PhoneNumberBracket");

// The dialer every controller uses, shared through this pointer. setDialerForTesting swaps it, and
// null puts the real one back.
EditorTelephonyController::Dialer realDialer;
EditorTelephonyController::Dialer* dialer = &realDialer;

// Sends a named action to the application's delegate, taken as a Responder, with no sender.
void sendToApplication(const QString& selector)
{
    ActionRouter::sendAction(selector, dynamic_cast<Responder*>(Application::shared().delegate()),
                             nullptr);
}

// The set a Dial item names by its tag; none for any other sender.
std::optional<int> dialingSetOf(QObject* sender)
{
    // A QAction sender gives the tag that PopUpButton set on it.
    if (const auto* item = qobject_cast<const QAction*>(sender))
        return PopUpButton::tag(item);
    return std::nullopt;
}

} // namespace

// The real dialer's three ways only forward to other controllers. A single number goes straight to
// EditorDialingController, or to the sheet that shows the number being dialed. Pieces split at "x"
// go to the extensions sheet.
void EditorTelephonyController::Dialer::dialPhoneNumber(const QString& number,
                                                        const QString& modemPath, int dialingMethod)
{
    EditorDialingController::dialPhoneNumber(number, modemPath, dialingMethod);
}

void EditorTelephonyController::Dialer::dialExtensions(const QStringList& pieces, QWidget* window,
                                                       const QString& modemPath, int dialingMethod)
{
    VKSheetController::controller<DialExtensionsSheetController>()->dialExtensions(
        pieces, window, modemPath, dialingMethod);
}

void EditorTelephonyController::Dialer::dialPhoneShowingNumber(const QString& number,
                                                               QWidget* window,
                                                               const QString& modemPath,
                                                               int dialingMethod)
{
    VKSheetController::controller<NumberBeingDialedController>()->dialPhoneShowingNumber(
        number, window, modemPath, dialingMethod);
}

void EditorTelephonyController::setDialerForTesting(Dialer* testDialer)
{
    dialer = testDialer ? testDialer : &realDialer;
}

// The actions are looked up by these names. "dialPhone:" passes the set named by the sending item.
// Links are not created while syncing.
EditorTelephonyController::EditorTelephonyController(FeatureContext& context) : m_context(context)
{
    m_context.registerAction(QStringLiteral("dialPhone:"),
                             [this](QObject* sender) { dialPhone(dialingSetOf(sender)); });
    m_context.registerAction(QStringLiteral("dialPhoneWithBasicSet:"),
                             [this](QObject*) { dialPhoneWithBasicSet(); });
    m_context.registerAction(QStringLiteral("createLinksForAllTelephoneNumbers:"),
                             [this](QObject*) {
                                 if (!m_context.nowSyncing())
                                     createLinksForAllTelephoneNumbers();
                             });
}

EditorTelephonyController::~EditorTelephonyController() = default;

// Finding the number.

QStringList EditorTelephonyController::telephoneNumberFormatsList()
{
    return Telephony::phoneNumberTemplates();
}

// Returns the text between the first copy of the bracket and the next one. With bracket "##" and
// text "call ##555-1234## now", opening is 5, start is 7 and closing is 15, giving "555-1234". An
// empty bracket, no closing copy, or nothing between the two gives an empty string.
QString EditorTelephonyController::bracketedPhoneNumberInString(const QString& text,
                                                                const QString& bracket)
{
    if (bracket.isEmpty())
        return {};
    const qsizetype opening = text.indexOf(bracket);
    if (opening < 0)
        return {};
    const qsizetype start = opening + bracket.size();
    const qsizetype closing = text.indexOf(bracket, start);
    if (closing <= start)
        return {};
    return text.mid(start, closing - start);
}

// Splits at each lowercase "x". For "5551234x12x3" this gives "5551234", "12" and "3". A trailing
// "x" is dropped, so "555x" gives just "555". An empty piece stops the split: "x12" gives an empty
// list, and in "555xx1" the "1" is lost.
QStringList EditorTelephonyController::phoneNumberArrayFromString(const QString& number)
{
    QStringList pieces;
    for (qsizetype start = 0;;) {
        const qsizetype x = number.indexOf(u'x', start);
        const QString piece = number.mid(start, x < 0 ? -1 : x - start);
        if (piece.isEmpty())
            break;
        pieces.append(piece);
        if (x < 0 || x == number.size() - 1)
            break;
        start = x + 1;
    }
    return pieces;
}

// True only when the window's focus widget is the freeform text view itself.
bool EditorTelephonyController::textAreaFocused() const
{
    const FreeformTextView* view = m_context.host().freeformTextView();
    const QWidget* window = m_context.window();
    return view && window && window->focusWidget() == view;
}

// The selected text of the cell being edited in the shown table, or empty when no cell is edited.
QString EditorTelephonyController::tableTextSelectedText() const
{
    const EditorTableController* tables = m_context.host().tableController();
    const RXTableView* table = tables ? tables->currentTableView() : nullptr;
    const FieldCellEditor* editor = table ? table->cellEditor() : nullptr;
    return editor ? editor->textCursor().selectedText() : QString();
}

QString EditorTelephonyController::highlightedPhoneNumber() const
{
    if (textAreaFocused()) {
        const QString selected = m_context.host().freeformTextView()->textCursor().selectedText();
        // The selection reads paragraph ends as U+2029; the number is dialed as typed.
        return QString(selected).replace(QChar::ParagraphSeparator, u'\n');
    }
    // Focus in the find box ends the cell's editing, so a cell editor means field text.
    return tableTextSelectedText();
}

// Collects what both searches read. The field identifiers come in definition order, and entries
// that are not dictionaries are skipped. The text comes from the text view when there is one,
// otherwise from the stored record. The caret is the selection start clamped to the text, and 0
// without a view. The current field is clamped to the identifier count, so the ranges
// [currentField, count) and [0, currentField) are always valid. No record or no settings gives
// none.
std::optional<EditorTelephonyController::Sources> EditorTelephonyController::sources() const
{
    Sources sources;
    sources.record = m_context.currentRecord();
    const std::shared_ptr<DatafileSettingsData> settings = m_context.settings();
    if (!sources.record || !settings)
        return std::nullopt;
    for (const PlistValue& definition : settings->fields())
        if (const PlistDictionary* field = definition.asDictionary())
            sources.fieldIdentifiers.append(field->stringForKey(QStringLiteral("Identifier")));
    const FreeformTextView* view = m_context.host().freeformTextView();
    sources.text = view ? view->plainText() : sources.record->textString();
    sources.caret =
        view ? std::min<qsizetype>(view->textCursor().selectionStart(), sources.text.size()) : 0;
    sources.textFocused = textAreaFocused();
    const EditorTableController* tables = m_context.host().tableController();
    sources.currentField = qsizetype(std::min<quint64>(tables ? tables->currentField() : 0,
                                                       quint64(sources.fieldIdentifiers.size())));
    return sources;
}

// The record's value for the field at that position among the identifiers; the position must be
// below their count.
QString EditorTelephonyController::fieldValue(const Sources& sources, qsizetype field) const
{
    return sources.record->fields().stringForKey(sources.fieldIdentifiers.at(field));
}

// Only used when "UsePhoneNumberBracket" is on and a bracket is set. With the text focused, the
// search looks in the text from the caret, then in every field, then in the whole text. Otherwise
// it looks in the fields from the current one to the last, then in the text from the caret, then
// in the fields before the current one.
QString EditorTelephonyController::bracketedPhoneNumber() const
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    const QString bracket = defaults.stringForKey(PhoneNumberBracketKey).value_or(QString());
    if (!defaults.boolForKey(UsePhoneNumberBracketKey) || bracket.isEmpty())
        return {};
    const std::optional<Sources> in = sources();
    if (!in)
        return {};
    const auto inFields = [&](qsizetype from, qsizetype to) {
        for (qsizetype field = from; field < to; ++field) {
            const QString value = fieldValue(*in, field);
            if (value.isEmpty())
                continue;
            const QString found = bracketedPhoneNumberInString(value, bracket);
            if (!found.isEmpty())
                return found;
        }
        return QString();
    };
    // Computed once here, because both orders use it.
    const QString fromCaret = bracketedPhoneNumberInString(in->text.mid(in->caret), bracket);
    const qsizetype fieldCount = in->fieldIdentifiers.size();
    QString found;
    if (in->textFocused) {
        found = fromCaret;
        if (found.isEmpty())
            found = inFields(0, fieldCount);
        // A second pass over the whole text finds a pair before the caret, or one that spans it.
        // With the caret at 0 this pass would only repeat the first search.
        if (found.isEmpty() && in->caret != 0)
            found = bracketedPhoneNumberInString(in->text, bracket);
    } else {
        found = inFields(in->currentField, fieldCount);
        if (found.isEmpty())
            found = fromCaret;
        if (found.isEmpty())
            found = inFields(0, in->currentField);
    }
    return found;
}

// Has the same search order as the bracket search, but takes the first run that is a good match
// for one of the templates.
QString EditorTelephonyController::formatMatchingPhoneNumber() const
{
    const std::optional<Sources> in = sources();
    if (!in)
        return {};
    const QStringList formats = telephoneNumberFormatsList();
    const auto inFields = [&](qsizetype from, qsizetype to) {
        for (qsizetype field = from; field < to; ++field) {
            const QString stored = fieldValue(*in, field);
            // The number must begin the value, after the scheme of a linked number.
            const QStringView value = Telephony::withoutTelephoneScheme(stored);
            // Values with no character that can start a number are skipped before any matching.
            if (!std::any_of(value.cbegin(), value.cend(), Telephony::startsNumber))
                continue;
            const QString run = Telephony::possibleNumberInString(value);
            if (!run.isEmpty() && Telephony::goodMatchForString(run, formats))
                return run;
        }
        return QString();
    };
    const auto inText = [&](qsizetype start, qsizetype length) {
        return Telephony::firstMatchingNumber(in->text, start, length, formats);
    };
    const qsizetype fieldCount = in->fieldIdentifiers.size();
    QString found;
    if (in->textFocused) {
        found = inText(in->caret, in->text.size() - in->caret);
        if (found.isEmpty())
            found = inFields(0, fieldCount);
        // A number running across the caret is cut there.
        if (found.isEmpty() && in->caret != 0)
            found = inText(0, in->caret);
    } else {
        found = inFields(in->currentField, fieldCount);
        if (found.isEmpty())
            found = inText(0, in->text.size());
        if (found.isEmpty())
            found = inFields(0, in->currentField);
    }
    return found;
}

// Dialing.

void EditorTelephonyController::dialPhone(std::optional<int> dialingSet)
{
    // A non-empty selection decides the number. If it is not dialable, the user is told and the
    // other searches are not tried.
    QString number = highlightedPhoneNumber();
    if (!number.isEmpty()) {
        // A click into a field selects all of it: a name or a link's address is no number.
        const std::optional<QString> dialable = Telephony::dialableSelection(number);
        if (!dialable) {
            refuseSelection(number);
            return;
        }
        number = *dialable;
    }
    if (number.isEmpty())
        number = bracketedPhoneNumber();
    if (number.isEmpty())
        number = formatMatchingPhoneNumber();
    if (number.isEmpty()) {
        Presenter::shared().beep();
        return;
    }
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // Each method is handled only by its own branch. Any other stored value dials nothing,
    // silently.
    qint64 method = defaults.integerForKey(DialingMethodKey);
    if (method == 0) {
        // The older setting decides once; the choice is kept from then on.
        method = defaults.boolForKey(UseSpeakerDialingKey)
                     ? EditorDialingController::speakerDialingMethod
                     : EditorDialingController::modemDialingMethod;
        defaults.setInteger(method, DialingMethodKey);
    }
    switch (method) {
    case telephoneUrlDialingMethod:
        dialByFaceTime(number);
        break;
    case EditorDialingController::speakerDialingMethod:
        dialBySpeaker(number, dialingSet);
        break;
    case EditorDialingController::modemDialingMethod:
        dialByModem(number, dialingSet);
        break;
    default:
        break;
    }
}

// Dials with the first stored set marked as the default, passing its index. With no sets, or none
// marked, nothing happens and there is no beep.
void EditorTelephonyController::dialPhoneWithBasicSet()
{
    const std::optional<PlistArray> sets =
        UserDefaults::standardUserDefaults().arrayForKey(DialingSets::DialingSetListKey);
    if (!sets)
        return;
    for (qsizetype index = 0; index < sets->size(); ++index) {
        const PlistDictionary* set = sets->at(index).asDictionary();
        if (set && set->value(DialingSets::IsDefaultKey).boolValue()) {
            dialPhone(int(index));
            return;
        }
    }
}

void EditorTelephonyController::dialBySpeaker(const QString& number, std::optional<int> dialingSet)
{
    // Checked first, so no tone is played and no sheet opens when sound can't be heard.
    if (!Presenter::shared().canPlaySounds()) {
        // The tones would play to nobody, and the user would wait for a call that never went.
        showDialingFailure(localized(QStringLiteral("No sound output.")),
                           localized(QStringLiteral(
                               "Norva dials by playing the number's tones, but this computer has "
                               "no sound output. Connect speakers or headphones, or choose another "
                               "dialing method in the Dialing preferences.")));
        return;
    }
    dialWithSet(number, dialingSet, EditorDialingController::speakerDialingMethod, QString());
}

void EditorTelephonyController::dialByModem(const QString& number, std::optional<int> dialingSet)
{
    const QString path = UserDefaults::standardUserDefaults()
                             .stringForKey(ModemPreferredPathKey)
                             .value_or(QString());
    // With no modem chosen, the preferences are opened and turned to the modem tab, in that order,
    // instead of dialing.
    if (path.isEmpty()) {
        sendToApplication(QStringLiteral("startPreferences:"));
        sendToApplication(QStringLiteral("showModemPrefTab:"));
        return;
    }
    dialWithSet(number, dialingSet, EditorDialingController::modemDialingMethod, path);
}

void EditorTelephonyController::dialWithSet(const QString& number, std::optional<int> dialingSet,
                                            int dialingMethod, const QString& modemPath)
{
    if (m_context.hasCurrentRecordEngine())
        m_context.engine().saveIfDifferentRecord(nullptr);
    QString prefix;
    QString suffix;
    // An index outside the stored sets, or an entry that is not a dictionary, leaves the prefix
    // and suffix empty, and the bare number is dialed. For example, prefix "9," and number
    // "555-1234" give "9,555-1234".
    if (dialingSet) {
        const PlistArray sets = DialingSets::storedSets();
        if (*dialingSet >= 0 && *dialingSet < sets.size())
            if (const PlistDictionary* set = sets.at(*dialingSet).asDictionary()) {
                prefix = set->stringForKey(DialingSets::PrefixKey);
                suffix = set->stringForKey(DialingSets::SuffixKey);
            }
    }
    const QString fullNumber = prefix + number + suffix;
    const QStringList pieces = phoneNumberArrayFromString(fullNumber);
    if (pieces.isEmpty()) {
        // Only extensions ("x12"): there is no number to dial them after.
        Presenter::shared().beep();
        return;
    }
    QWidget* window = m_context.window();
    // More than one piece means extensions follow the number. A single piece is dialed as the full
    // string, showing the number first when "ShowNowDialing" is on.
    if (pieces.size() != 1)
        dialer->dialExtensions(pieces, window, modemPath, dialingMethod);
    else if (UserDefaults::standardUserDefaults().boolForKey(ShowNowDialingKey))
        dialer->dialPhoneShowingNumber(fullNumber, window, modemPath, dialingMethod);
    else
        dialer->dialPhoneNumber(fullNumber, modemPath, dialingMethod);
}

void EditorTelephonyController::dialByFaceTime(const QString& number)
{
    // If no URL can be made from the number, nothing is dialed and nothing is shown. The alert
    // appears only when opening the URL fails.
    std::optional<QUrl> url = Telephony::telephoneUrl(QStringLiteral("tel://") + number);
    if (url && !Presenter::shared().openUrl(*url))
        showDialingFailure(localized(QStringLiteral("No program handles telephone links.")),
                           localized(QStringLiteral(
                               "Norva hands the number to the desktop's program for telephone "
                               "links, but none is set up. Install one and make it the handler of "
                               "\"tel\" links, or choose another dialing method in the Dialing "
                               "preferences.")));
}

void EditorTelephonyController::refuseSelection(const QString& selected)
{
    QString shown = selected.simplified();
    // Blanks are collapsed first. Anything over 40 characters is cut to 39 plus an ellipsis, so a
    // 50-character selection is shown as 40.
    if (shown.size() > 40)
        shown = shown.left(39) + u'\u2026';
    showDialingFailure(
        stringWithFormat(localized(QStringLiteral("\u201c%@\u201d is not a telephone number.")),
                         shown),
        localized(QStringLiteral("Select only the number to dial, or nothing: Norva then dials the "
                                 "record's first number. A number holds digits, and may hold "
                                 "blanks, the marks - . ( ) + / * # and an \"x\" before an "
                                 "extension, but no other letters: a modem takes them as "
                                 "commands.")));
}

void EditorTelephonyController::showDialingFailure(const QString& message, const QString& detail)
{
    AlertRequest alert;
    alert.messageText = message;
    alert.informativeText = detail;
    alert.buttons = {localized(QStringLiteral("OK"))};
    // The alert has one OK button, and its response is ignored.
    Presenter::shared().beginAlertSheet(alert, m_context.window(), [](const AlertResponse&) {});
}
