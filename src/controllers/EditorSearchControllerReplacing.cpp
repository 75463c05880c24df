// Replacing: the selected hit in the cell being edited or in the Freeform Text Area, and
// every occurrence in the shown records, fields and rich text alike.
#include "EditorSearchController.h"

#include "CurrentRecordEngine.h"
#include "DatafileSettingsData.h"
#include "FeatureContext.h"
#include "FreeformTextView.h"
#include "Localization.h"
#include "ParallelChunks.h"
#include "Presenter.h"
#include "RichText.h"
#include "StringFormat.h"

#include <QPlainTextEdit>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <vector>

namespace {

// The code point that ends just before `position`, and the one that starts at it.
char32_t codePointBefore(QStringView text, qsizetype position)
{
    // Needs position >= 1, which isWholeWord ensures by checking position > 0 first. A low
    // surrogate with a high surrogate before it is joined into one code point; any other unit,
    // even an unpaired surrogate, is returned alone.
    const QChar low = text[position - 1];
    if (low.isLowSurrogate() && position >= 2 && text[position - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(text[position - 2], low);
    return low.unicode();
}

// Needs position < text.size(), which isWholeWord ensures by checking end first. A high surrogate
// followed by a low surrogate is joined into one code point; otherwise the single unit is
// returned.
char32_t codePointAt(QStringView text, qsizetype position)
{
    const QChar high = text[position];
    if (high.isHighSurrogate() && position + 1 < text.size() && text[position + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(high, text[position + 1]);
    return high.unicode();
}

// A range is a whole word when the code point just before it and the one just after it are both
// non-word characters. A side at the text's start or end counts as a boundary. Example: "cat"
// found at 0 in "cats" gives end 3, and 's' is a word character, so the result is false.
bool isWholeWord(QStringView text, const TextRange& range)
{
    const qsizetype end = range.position + range.length;
    if (range.position > 0 && TextSearch::isWordCharacter(codePointBefore(text, range.position)))
        return false;
    return end >= text.size() || !TextSearch::isWordCharacter(codePointAt(text, end));
}

// A selection's text as the system's plain string: paragraph ends are line feeds.
QString selectedPlainText(const QTextCursor& cursor)
{
    QString text = cursor.selectedText();
    // QTextCursor::selectedText marks paragraph breaks with U+2029, so a key holding a line feed
    // would otherwise never match a selection that spans paragraphs.
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

bool equalsKey(const QString& selected, const QString& key, bool caseSensitive)
{
    return caseSensitive ? selected == key : selected.toUpper() == key.toUpper();
}

// Replaces the cursor's selection, the replacement taking the attributes of the first
// character replaced.
void replaceSelection(QTextCursor& cursor, const QString& replacement)
{
    // A second cursor selects only the first character of the selection, and its charFormat is
    // that character's. Without it, insertText would take the cursor's own format, which is the
    // format of the character before the selection's end.
    QTextCursor first(cursor.document());
    first.setPosition(cursor.selectionStart());
    first.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    cursor.insertText(replacement, first.charFormat());
}

// The text with the ranges (last first, none overlapping) replaced, made in one pass.
QString replacedText(QStringView text, const QList<TextRange>& ranges, const QString& replacement)
{
    QString result;
    // Room for the text plus one replacement per range, which is enough whenever the replacement
    // is no shorter than the key.
    result.reserve(text.size() + ranges.size() * replacement.size());
    qsizetype from = 0;
    // The ranges arrive last first, so walking them in reverse copies the text from start to end,
    // with from marking where the previous hit ended. Example: "a-b-c" with ranges {3,1},{1,1} and
    // replacement "+" appends "a+", then "b+", then "c", giving "a+b+c".
    for (auto range = ranges.crbegin(); range != ranges.crend(); ++range) {
        result.append(text.sliced(from, range->position - from));
        result.append(replacement);
        from = range->position + range->length;
    }
    result.append(text.sliced(from));
    return result;
}

// The text as the Freeform Text Area stores a plain text it shows: in the datafile's text
// font, in black.
QByteArray rtfdOfPlainText(const QString& text, const QFont& font)
{
    QTextDocument document;
    QTextCharFormat characters;
    characters.setFont(font);
    characters.setForeground(Qt::black);
    // One insertion with a single format, so the whole text gets the one font and black colour
    // before it is converted to RTFD.
    QTextCursor(&document).insertText(text, characters);
    return RichText::toRtfd(document);
}

} // namespace

// Searches backwards from the end, so the ranges come out last first and never overlap. After a
// kept hit, end moves to that hit's start. An empty key gives no ranges. Example: "aaa" with key
// "aa" finds {1,2}; end becomes 1, which is shorter than the key, so only that one range is
// returned.
QList<TextRange> EditorSearchController::replacementRanges(QStringView text, const QString& key,
                                                           bool caseSensitive, bool wholeWord)
{
    QList<TextRange> ranges;
    const Qt::CaseSensitivity sensitivity = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    qsizetype end = text.size();
    while (!key.isEmpty() && end >= key.size()) {
        const std::optional<TextRange> found =
            TextSearch::lastRangeOfLiteral(text, key, sensitivity, end);
        if (!found)
            break;
        if (wholeWord && !isWholeWord(text, *found)) {
            // A hit rejected as not a whole word only moves end back by one from the hit's end, so
            // an earlier hit that overlaps it can still be found. Example: "cats cat" with key
            // "cat" keeps {5,3}; {0,3} is then rejected because 's' follows it, end becomes 2, and
            // the loop stops.
            end = found->position + found->length - 1;
            continue;
        }
        ranges.append(*found);
        // Nothing can end before position 0, so the search stops early.
        if (found->position == 0)
            break;
        end = found->position;
    }
    return ranges;
}

qint64 EditorSearchController::replaceInString(QString& text, const QString& key,
                                               const QString& replacement, bool caseSensitive,
                                               bool wholeWord)
{
    const QList<TextRange> ranges = replacementRanges(text, key, caseSensitive, wholeWord);
    // When nothing matches, the text is not changed and 0 is returned.
    if (!ranges.isEmpty())
        text = replacedText(text, ranges, replacement);
    return ranges.size();
}

qint64 EditorSearchController::replaceInDocument(QTextDocument& document, const QString& key,
                                                 const QString& replacement, bool caseSensitive,
                                                 bool wholeWord)
{
    // Ranges found in the document's plain text are used as cursor positions. Because they are
    // replaced last first, each replacement leaves the positions of the earlier ranges unchanged.
    // The single edit block lets one undo revert the whole pass.
    const QList<TextRange> ranges =
        replacementRanges(RichText::plainText(document), key, caseSensitive, wholeWord);
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (const TextRange& range : ranges) {
        cursor.setPosition(int(range.position));
        cursor.setPosition(int(range.position + range.length), QTextCursor::KeepAnchor);
        replaceSelection(cursor, replacement);
    }
    cursor.endEditBlock();
    return ranges.size();
}

// Replaces only the current selection, and only when it equals the key under the chosen case rule.
// A selection that differs returns without marking anything changed.
void EditorSearchController::replaceString(const QString& key, const QString& replacement,
                                           bool caseSensitive, bool)
{
    const std::shared_ptr<RecordData> record = m_window.currentRecord();
    if (!record)
        return;
    if (record->recordLocked()) {
        // A locked record gets no replacement, and its last hit is cleared.
        m_window.setLastHitField(NoHit);
        return;
    }
    // Any last hit other than the Freeform Text Area means the selection is in the cell's field
    // editor.
    if (m_window.lastHitField() != FreeformHit) {
        QPlainTextEdit* editor = m_window.fieldEditor();
        if (!editor)
            return;
        QTextCursor cursor = editor->textCursor();
        if (!equalsKey(selectedPlainText(cursor), key, caseSensitive))
            return;
        const int start = cursor.selectionStart();
        cursor.insertText(replacement);
        // The cursor collapses to the start of the inserted text before it goes back to the
        // editor, and cell editing then ends.
        cursor.setPosition(start);
        editor->setTextCursor(cursor);
        m_context.host().endEditing();
    } else {
        FreeformTextView* view = m_context.host().freeformTextView();
        // A text loading in the background is stored whole once replaced in; one shown in
        // part is kept as it is.
        view->finishLoading();
        // Only a text shown whole is replaced in.
        if (view->isShownInPart())
            return;
        QTextCursor cursor = view->textCursor();
        if (!equalsKey(selectedPlainText(cursor), key, caseSensitive))
            return;
        // Unlike the field editor, rich text keeps the attributes of the first character it
        // replaces.
        replaceSelection(cursor, replacement);
        view->setTextCursor(cursor);
        m_window.commitFreeformText();
    }
    // Reached only after a replacement in either branch.
    record->modified();
    m_window.setDatafileChanged();
}

// fieldsToSearchIn is AllFieldsScope, FreeformOnlyScope or one field's index. The fields come
// first, then the Freeform text for the All and Freeform-only scopes, or for any scope when the
// record has no fields. richTextRewritten becomes true only when new RTFD is written.
qint64 EditorSearchController::replaceAllInRecord(const std::shared_ptr<RecordData>& record,
                                                  const QString& key, const QString& replacement,
                                                  bool caseSensitive, bool wholeWord,
                                                  qint64 fieldsToSearchIn, bool& richTextRewritten)
{
    richTextRewritten = false;
    qint64 total = 0;
    const qint64 n = fieldCount();
    if (fieldsToSearchIn != FreeformOnlyScope) {
        const qint64 first = fieldsToSearchIn == AllFieldsScope ? 0 : fieldsToSearchIn;
        // A field index covers [index, index+1), clipped to the field count. Example: index 2 with
        // n = 5 searches only position 2, while an index of 5 or more searches nothing.
        const qint64 end =
            fieldsToSearchIn == AllFieldsScope ? n : std::min(fieldsToSearchIn + 1, n);
        // Searched where it is stored; only a value that changes is copied.
        for (qint64 position = std::max<qint64>(first, 0); position < end; ++position) {
            const QStringView value = fieldValue(*record, position);
            if (value.isEmpty())
                continue;
            const QList<TextRange> ranges =
                replacementRanges(value, key, caseSensitive, wholeWord);
            if (ranges.isEmpty())
                continue;
            total += ranges.size();
            m_context.engine().writeField(record, m_fieldIdentifiers.at(position),
                                          replacedText(value, ranges, replacement),
                                          CurrentRecordEngine::FieldWrite::Edit);
        }
    }
    // A single-field scope stops here unless there are no fields, in which case the text is
    // searched instead.
    if (fieldsToSearchIn != FreeformOnlyScope && fieldsToSearchIn != AllFieldsScope && n > 0)
        return total;

    qint64 inText = 0;
    // On mobile, the record's text is handled as plain text even when it has RTFD.
    const bool rich = !record->textRTFD().isEmpty() && !m_context.isMobile();
    // This check ignores wholeWord, so a record that passes can still end up with no replacements
    // in its text.
    if (rich &&
        TextSearch::containsLiteral(record->textString(), key,
                                    caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive)) {
        // The rich text is read only where its plain text holds the key.
        const RichTextResult read = RichText::fromRtfd(record->textRTFD());
        if (read.ok()) {
            // An empty document has no text to replace in, so only the field count is returned.
            if (read.document->isEmpty())
                return total;
            inText = replaceInDocument(*read.document, key, replacement, caseSensitive, wholeWord);
            if (inText > 0) {
                // The plain text is taken again from the edited document, so it matches the RTFD
                // that is written with it.
                m_context.engine().writeText(record, RichText::plainText(*read.document),
                                             RichText::toRtfd(*read.document, read.attributes),
                                             CurrentRecordEngine::FieldWrite::Edit);
                richTextRewritten = true;
            }
            return total + inText;
        }
    } else if (rich) {
        // Rich text whose plain text lacks the key needs no change.
        return total;
    }
    // Plain text, or rich text that cannot be read, whose plain text the window shows: an
    // edit stores that text as the Freeform Text Area would.
    const QString& text = record->textString();
    const QList<TextRange> ranges = replacementRanges(text, key, caseSensitive, wholeWord);
    inText = ranges.size();
    if (inText > 0) {
        const QString replaced = replacedText(text, ranges, replacement);
        m_context.engine().writeText(
            record, replaced,
            rich ? rtfdOfPlainText(replaced, m_context.settings()->textFont()) : QByteArray(),
            CurrentRecordEngine::FieldWrite::Edit);
        // Rich text that could not be read is stored again as new RTFD made from the replaced
        // plain text, so only the text font and black colour remain.
        richTextRewritten = rich;
    }
    return total + inText;
}

// Works in two passes over the records: a parallel pass marks which records hold the key, then a
// serial pass replaces in only those. The range is the current record alone or indices 0 up to the
// selected record count. readFieldDefinitions runs first so that m_fieldIdentifiers is current for
// both passes.
void EditorSearchController::replaceAll(const QString& key, const QString& replacement,
                                        bool caseSensitive, bool wholeWord, qint64 fieldsToSearchIn,
                                        bool limitToCurrentRecord)
{
    m_context.progress().startIndeterminateProgressPanel(
        localized(QStringLiteral("Replacing text...")));
    readFieldDefinitions();
    const qint64 current = m_window.indexOfCurrentRecord();
    const qint64 first = limitToCurrentRecord ? current : 0;
    const qint64 end = limitToCurrentRecord ? current + 1 : m_window.selectedRecordCount();
    // Which records hold the key at all is found on every core; only those are
    // replaced in, one after the other.
    const RecordKeySearch search(m_fieldIdentifiers, key,
                                 caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive, false);
    // Without fields a field's scope replaces in the text.
    const qint64 searched = m_fieldIdentifiers.isEmpty() ? AllFieldsScope : fieldsToSearchIn;
    // vector<char> rather than vector<bool>: vector<bool> packs its elements into shared words, so
    // chunks writing neighbouring elements at the same time would race. If end is below first, the
    // vector is empty and nothing is searched.
    std::vector<char> holds(size_t(std::max<qint64>(end - first, 0)));
    forEachChunk(qsizetype(holds.size()), [&](qsizetype begin, qsizetype chunkEnd) {
        for (qsizetype offset = begin; offset < chunkEnd; ++offset) {
            const std::shared_ptr<RecordData> record = m_window.recordAtIndex(first + offset);
            holds[size_t(offset)] = record && search.holds(*record, searched);
        }
    });
    qint64 total = 0;
    qint64 richTextsRewritten = 0;
    for (qint64 index = first; index < end; ++index) {
        // Locked records are skipped even when they hold the key, and each record is fetched again
        // for the serial pass.
        if (!holds[size_t(index - first)])
            continue;
        const std::shared_ptr<RecordData> record = m_window.recordAtIndex(index);
        if (!record || record->recordLocked())
            continue;
        bool rewritten = false;
        total += replaceAllInRecord(record, key, replacement, caseSensitive, wholeWord,
                                    fieldsToSearchIn, rewritten);
        richTextsRewritten += rewritten ? 1 : 0;
    }
    QString message = localized(QStringLiteral("No changes were made."));
    if (total != 0) {
        m_window.setDatafileChanged();
        message = stringWithFormat(localized(QStringLiteral("Number of changes made: %d")), total);
    }
    // The tables are reloaded only when some record's rich text was rewritten.
    if (richTextsRewritten > 0)
        m_context.host().reloadTables();
    // The progress panel ends before the alert opens, and the alert's response is ignored.
    m_context.progress().endIndeterminateProgressPanel();
    AlertRequest alert;
    alert.messageText = message;
    alert.buttons = {localized(QStringLiteral("OK"))};
    alert.style = AlertRequest::Style::Informational;
    Presenter::shared().beginAlertSheet(alert, m_context.window(), [](const AlertResponse&) {});
}
