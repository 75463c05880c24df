/*
 * Moves text between a record's fields and its freeform text. Transfer copies or moves one chosen
 * field of each selected record into that record's text, at the start or the end, with the
 * separators that the sheet's placement tag picks. The reverse commands split the freeform text
 * into lines and write line n into field n, either for the current record or for each selected
 * record, after askToMoveTheData has asked the user. Both directions load each record in turn into
 * the engine and the freeform view and edit the text through cursors, so currentTextEditable gates
 * each record before its text changes.
 */
#include "EditorFieldContentsController.h"

#include "CurrentRecordEngine.h"
#include "FeatureContext.h"
#include "FreeformTextView.h"
#include "Localization.h"
#include "Presenter.h"
#include "TransferFieldContentsSheetController.h"

#include <QPointer>
#include <QTextCursor>

namespace {

// What a placement inserts around the value, and whether at the end.
struct Placement {
    QString before;
    QString after;
    bool atEnd = false;
};

// Tags 1 to 5 pick a placement. 0 or any other tag puts the value at the start, followed by a
// blank. Tag 4 with "Smith" appends "\nSmith" at the end of the text.
Placement placementForTag(int tag)
{
    switch (tag) {
    case 1:
        return {{}, QStringLiteral("\n"), false};
    case 2:
        return {{}, QStringLiteral("\n\n"), false};
    case 3:
        return {QStringLiteral(" "), {}, true};
    case 4:
        return {QStringLiteral("\n"), {}, true};
    case 5:
        return {QStringLiteral("\n\n"), {}, true};
    default:
        return {{}, QStringLiteral(" "), false};
    }
}

// A line as a field holds it: the field rule, and no text attachment.
QString lineForField(QString line)
{
    // U+FFFC stands in the plain text for an embedded object and is dropped so it does not land in
    // a field.
    line.remove(QChar(QChar::ObjectReplacementCharacter));
    return line;
}

QString valueOf(const RecordData& record, const QString& field)
{
    const PlistValue* value = record.fields().find(field);
    // A missing or non-string value reads as empty.
    return value && value->asString() ? *value->asString() : QString();
}

bool hasFieldContent(const RecordData& record)
{
    // Only string values count, and an empty string is no content.
    for (const PlistDictionary::Entry& entry : record.fields())
        if (const QString* value = entry.value.asString(); value && !value->isEmpty())
            return true;
    return false;
}

} // namespace

bool EditorFieldContentsController::currentTextEditable() const
{
    // Code edits the text through a cursor, which a read-only text view does not stop.
    const std::shared_ptr<RecordData>& record = m_context.engine().currentRecord();
    FreeformTextView* view = m_context.host().freeformTextView();
    // Without a current record or a freeform view the text is not editable, so callers that check
    // this never reach a missing view.
    if (!record || !view)
        return false;
    // A long text shown in part is known to be once its lines are counted.
    view->finishCounting();
    return m_context.engine().textShouldBeginEditing();
}

void EditorFieldContentsController::deleteTextRange(qsizetype location, qsizetype length)
{
    // The view must exist; the one caller has already checked it. Positions are character offsets
    // in its document.
    QTextCursor cursor(m_context.host().freeformTextView()->document());
    cursor.setPosition(int(location));
    cursor.setPosition(int(location + length), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void EditorFieldContentsController::transferFieldContents()
{
    auto* sheet = VKSheetController::controller<TransferFieldContentsSheetController>();
    sheet->beginTransferFieldContentsForWindow(
        m_context.window(), m_context.settings()->fields(),
        didEndOf(sheet, &EditorFieldContentsController::transferFieldContentsDidEnd));
}

void EditorFieldContentsController::transferFieldContentsDidEnd(
    TransferFieldContentsSheetController* sheet, int returnCode)
{
    if (returnCode != 1)
        return;
    CurrentRecordEngine& engine = m_context.engine();
    // Pending edits are committed and the current record is saved before the loop loads other
    // records into the view.
    m_context.host().endEditing();
    engine.updateCurrentRecord();
    engine.saveIfDifferentRecord(engine.currentRecord());
    const QString field = sheet->selectedFieldIdentifier();
    const bool move = sheet->transferMethod() == TransferFieldContentsSheetController::Move;
    const Placement placement = placementForTag(sheet->placement());
    // With no field selected, the command beeps and changes nothing.
    if (field.isEmpty()) {
        Presenter::shared().beep();
        return;
    }
    FreeformTextView* text = m_context.host().freeformTextView();
    const qint64 count = engine.selectedRecordCount();
    for (qint64 index = 0; index < count; ++index) {
        const std::shared_ptr<RecordData> record = engine.recordAtIndex(index);
        // Each record is loaded so that the freeform view and currentTextEditable refer to it, and
        // the insertion below edits that record's text.
        engine.loadRecord(record);
        // A null record yields an empty value and is skipped.
        const QString value = record ? valueOf(*record, field) : QString();
        // A locked record keeps its text, and so its value.
        if (value.isEmpty() || !currentTextEditable())
            continue;
        // Its end is the whole text's, stored whole.
        text->finishLoading();
        QTextCursor cursor = text->textCursor();
        // The cursor goes to the very start or the very end of the text, and the separators wrap
        // the value. Placement 1 inserts "Smith\n" at the start.
        cursor.movePosition(placement.atEnd ? QTextCursor::End : QTextCursor::Start);
        cursor.insertText(placement.before + value + placement.after);
        text->setTextCursor(cursor);
        // A move clears the field only after the text has taken its value. A copy leaves the field
        // as it was.
        if (move)
            engine.writeField(record, field, QString(), CurrentRecordEngine::FieldWrite::Bulk);
    }
    // The datafile is marked changed even if no record was touched, and the first record is shown
    // again.
    engine.setDatafileChanged();
    engine.goToFirstRecord();
}

bool EditorFieldContentsController::currentRecordHasFieldContent() const
{
    const std::shared_ptr<RecordData>& record = m_context.engine().currentRecord();
    return record && hasFieldContent(*record);
}

bool EditorFieldContentsController::datafileHasFieldContent() const
{
    const CurrentRecordEngine& engine = m_context.engine();
    // Scans the selected records and stops at the first one with a non-empty string field.
    for (qint64 index = 0; index < engine.selectedRecordCount(); ++index)
        if (const std::shared_ptr<RecordData> record = engine.recordAtIndex(index);
            record && hasFieldContent(*record))
            return true;
    return false;
}

void EditorFieldContentsController::askToMoveTheData(
    const QString& message, const QString& informative,
    void (EditorFieldContentsController::*didEnd)(int))
{
    AlertRequest alert;
    alert.messageText = message;
    alert.informativeText = informative;
    alert.buttons = {localized(QStringLiteral("Move the Data")),
                     localized(QStringLiteral("Cancel"))};
    // The guard turns the callback into a no-op if the controller is destroyed before the alert
    // ends.
    const QPointer<EditorFieldContentsController> self(this);
    Presenter::shared().beginAlertSheet(
        alert, m_context.window(), [self, didEnd](const AlertResponse& response) {
            // The first button, Move the Data, maps to 1 and any other response to 0, the codes
            // the DidEnd handlers check.
            if (self)
                (self.data()->*didEnd)(response.returnCode == AlertFirstButtonReturn ? 1 : 0);
        });
}

namespace {

QString mayReplaceFieldData()
{
    return localized(
        QStringLiteral("Current field data may be replaced by data from the Freeform Text Area.\n\n"
                       "This change will become permanent the next time you save changes to the "
                       "datafile."));
}

} // namespace

void EditorFieldContentsController::moveCurrentFreeformTextIntoFields()
{
    m_context.host().reloadTables();
    // When no field has content to overwrite, the move runs at once without an alert.
    if (!currentRecordHasFieldContent()) {
        moveCurrentFreeformTextIntoFieldsDidEnd(1);
        return;
    }
    askToMoveTheData(
        localized(QStringLiteral("Some records have fields that already contain data. Are "
                                 "you sure that you want to move Freeform Text Area data "
                                 "into fields?")),
        mayReplaceFieldData(),
        &EditorFieldContentsController::moveCurrentFreeformTextIntoFieldsDidEnd);
}

void EditorFieldContentsController::moveCurrentFreeformTextIntoFieldsDidEnd(int returnCode)
{
    // Cancel, or a record with no fields, leaves everything unchanged.
    if (returnCode != 1 || m_context.engine().currentRecordNumberOfFields() == 0)
        return;
    m_context.host().endEditing();
    moveFreeformTextIntoFields(false);
    CurrentRecordEngine& engine = m_context.engine();
    engine.saveIfDifferentRecord(nullptr);
    engine.setDatafileChanged();
    engine.setLastHitField(CurrentRecordEngine::NoHit);
    m_context.host().reloadTables();
}

void EditorFieldContentsController::moveAllFreeformTextIntoFields()
{
    m_context.host().reloadTables();
    // Unlike the current-record command, this one always asks. Only the wording depends on whether
    // any field already has content.
    if (datafileHasFieldContent())
        askToMoveTheData(
            localized(QStringLiteral("Some records have fields that already contain data. "
                                     "Are you sure that you want to move Freeform Text Area "
                                     "data into fields in all records?")),
            mayReplaceFieldData(),
            &EditorFieldContentsController::moveAllFreeformTextIntoFieldsDidEnd);
    else
        askToMoveTheData(
            localized(QStringLiteral("Are you sure that you want to move Freeform Text Area "
                                     "data into fields in all records?")),
            localized(QStringLiteral("This change will become permanent the next time you "
                                     "save changes to the datafile.")),
            &EditorFieldContentsController::moveAllFreeformTextIntoFieldsDidEnd);
}

void EditorFieldContentsController::moveAllFreeformTextIntoFieldsDidEnd(int returnCode)
{
    CurrentRecordEngine& engine = m_context.engine();
    if (returnCode != 1 || engine.currentRecordNumberOfFields() == 0)
        return;
    m_context.host().endEditing();
    const qint64 count = engine.selectedRecordCount();
    for (qint64 index = 0; index < count; ++index) {
        // Each selected record is loaded in turn, so moveFreeformTextIntoFields works on it as the
        // current record.
        engine.loadRecordAtIndex(index);
        moveFreeformTextIntoFields(true);
    }
    engine.setDatafileChanged();
    engine.setLastHitField(CurrentRecordEngine::NoHit);
    m_context.host().reloadTables();
}

void EditorFieldContentsController::moveFreeformTextIntoFields(bool allRecords)
{
    CurrentRecordEngine& engine = m_context.engine();
    FreeformTextView* view = m_context.host().freeformTextView();
    // Locked records and empty texts are left as they are.
    if (!view || !currentTextEditable())
        return;
    QString text = view->plainText();
    if (text.isEmpty())
        return;
    // Only the all-records pass turns carriage returns into newlines, in the document as well as
    // in the copy. Each replacement keeps the length, so later offsets stay valid.
    if (allRecords && text.contains(u'\r')) {
        for (qsizetype at = text.indexOf(u'\r'); at >= 0; at = text.indexOf(u'\r', at + 1)) {
            QTextCursor cursor(view->document());
            cursor.setPosition(int(at));
            cursor.setPosition(int(at + 1), QTextCursor::KeepAnchor);
            cursor.insertText(QStringLiteral("\n"));
        }
        text.replace(u'\r', u'\n');
    }
    const QStringList lines = text.split(u'\n');
    const std::shared_ptr<RecordData> record = engine.currentRecord();
    // Lines beyond the number of fields stay in the text, and fields beyond the number of lines
    // keep their values.
    const qint64 fieldCount = std::min<qint64>(engine.currentRecordNumberOfFields(), lines.size());
    qsizetype remaining = text.size();
    qsizetype cut = 0;
    for (qint64 position = 0; position < fieldCount; ++position) {
        // Each line's length counts its newline and is capped by what is left, because the last
        // line has none. Example: "Ann\nLee" with three fields gives lengths 4 and 3 and a cut of
        // 7, so the whole text goes; with one field the cut of 4 leaves "Lee".
        const qsizetype length = std::min<qsizetype>(lines[position].size() + 1, remaining);
        // Only the empty last line of a text ending in a newline, as in "Ann\n", gets length 0. A
        // single record keeps that field's value, while the all-records pass writes the empty line
        // into it.
        if (length <= 0 && !allRecords)
            continue;
        const std::optional<PlistDictionary> definition = engine.fieldInformationAtIndex(position);
        const PlistValue* identifier =
            definition ? definition->find(DatafileSettingsData::FieldIdentifierKey) : nullptr;
        // A field without a string identifier gets nothing written, but its line is still cut.
        if (identifier && identifier->asString())
            engine.writeField(record, *identifier->asString(), lineForField(lines[position]),
                              CurrentRecordEngine::FieldWrite::Bulk);
        remaining -= length;
        cut += length;
    }
    // One cut of the lines used; the record is stamped as for any edit of its text.
    if (cut > 0)
        deleteTextRange(0, cut);
}
