/*
 * Registers the editor's find commands and answers what a search needs to know about the window,
 * forwarding to the current-record engine, the table controller and the freeform text view. The
 * constructor binds menu selectors to lambdas that call back into this object. Find text flows
 * from the find box to the search controller, and hits come back through the table methods here
 * (selectRow, selectRangeInField, scrollToField) or the text methods (showFreeformHits,
 * highlightCharacter). Moves between records go through the window's registered actions by name,
 * so they behave as the menu commands do.
 */
#include "EditorWindowSearchViews.h"

#include "BasicViewModel.h"
#include "EditorDatafileController.h"
#include "EditorRecordsController.h"
#include "EditorTableController.h"
#include "EditorWindowController.h"
#include "FieldCellEditor.h"
#include "FindBoxView.h"
#include "FreeformTextView.h"
#include "ListViewModel.h"
#include "RXTableView.h"

#include <QApplication>
#include <QTextCursor>

#include <algorithm>

EditorWindowSearchViews::EditorWindowSearchViews(EditorWindowController& editor) : m_editor(editor)
{
    // Find Next and Find Previous, and their "and Edit" forms, which leave the hit
    // selected for editing.
    const auto findCommand = [this](bool forward, bool highlight) {
        return [this, forward, highlight](QObject*) { searchForFindBoxText(forward, highlight); };
    };
    m_editor.registerAction(QStringLiteral("forwardSearchForFindBoxText:"), findCommand(true, false));
    m_editor.registerAction(QStringLiteral("reverseSearchForFindBoxText:"), findCommand(false, false));
    m_editor.registerAction(QStringLiteral("forwardSearchHighlight:"), findCommand(true, true));
    m_editor.registerAction(QStringLiteral("reverseSearchHighlight:"), findCommand(false, true));
    m_editor.registerAction(QStringLiteral("skipThenSearchForward:"),
                            [this](QObject*) { skipThenSearch(true); });
    m_editor.registerAction(QStringLiteral("skipThenReverseSearch:"),
                            [this](QObject*) { skipThenSearch(false); });
    m_editor.registerAction(QStringLiteral("findNextInClone:"), [this](QObject*) { findNextInClone(); });
    m_editor.registerAction(QStringLiteral("activateFindBox:"),
                            [this](QObject*) { m_editor.activateFindBox(); });
}

void EditorWindowSearchViews::searchForFindBoxText(bool forward, bool highlight)
{
    // During a sync the command returns at once, before anything is committed or saved.
    if (m_editor.nowSyncing())
        return;
    // What was typed is searched too.
    m_editor.engine().updateCurrentRecord();
    // Changes are saved without forcing, before the search can move away from the current record.
    m_editor.engine().autoSaveChanges(false);
    EditorSearchController& search = m_editor.editorSearchController();
    // Highlight mode tells the search controller the Control key is down, whether or not it is;
    // the real modifiers are still passed alongside.
    if (highlight)
        search.setSimulatedControlKeyDown(true);
    if (forward)
        search.forwardSearch(QApplication::keyboardModifiers());
    else
        search.reverseSearch(QApplication::keyboardModifiers());
}

void EditorWindowSearchViews::skipThenSearch(bool forward)
{
    if (m_editor.nowSyncing())
        return;
    EditorSearchController& search = m_editor.editorSearchController();
    // The skip forms first move one record on or back and only then search, so the search starts
    // from the neighbouring record rather than the current one.
    if (forward) {
        goToNextRecord();
        search.forwardSearchSkip(QApplication::keyboardModifiers());
    } else {
        goToPreviousRecord();
        search.reverseSearchSkip(QApplication::keyboardModifiers());
    }
}

void EditorWindowSearchViews::findNextInClone()
{
    const QString text = m_editor.editorSearchController().searchField()->toPlainText();
    // An empty find box opens no clone.
    if (text.isEmpty())
        return;
    EditorWindowController* clone = m_editor.openCloneWindowAndReturnController();
    // Opening the clone can fail; then nothing further happens.
    if (!clone)
        return;
    // The find text is typed into the clone's own find box; the clone then moves to its next
    // record and runs Find Next, both through its registered actions by name.
    clone->editorSearchController().searchField()->insertPlainText(text);
    clone->performAction(QStringLiteral("goToNextRecord:"));
    clone->performAction(QStringLiteral("forwardSearchForFindBoxText:"));
}

qint64 EditorWindowSearchViews::selectedRecordCount() const
{
    return m_editor.engine().selectedRecordCount();
}

std::shared_ptr<RecordData> EditorWindowSearchViews::recordAtIndex(qint64 index) const
{
    return m_editor.engine().recordAtIndex(index);
}

std::shared_ptr<RecordData> EditorWindowSearchViews::currentRecord() const
{
    return m_editor.engine().currentRecord();
}

qint64 EditorWindowSearchViews::indexOfCurrentRecord() const
{
    return m_editor.engine().indexOfCurrentRecord();
}

qint64 EditorWindowSearchViews::lastHitField() const
{
    return m_editor.engine().lastHitField();
}

void EditorWindowSearchViews::setLastHitField(qint64 code)
{
    m_editor.engine().setLastHitField(code);
}

quint64 EditorWindowSearchViews::currentField() const
{
    return m_editor.currentField();
}

bool EditorWindowSearchViews::tableTextSelected() const
{
    // Only the second member of the range is tested: anything above zero counts as selected text,
    // and a value of 0 counts as none.
    return m_editor.tableController()->tableTextSelectedRange().second > 0;
}

bool EditorWindowSearchViews::listViewShown() const
{
    return m_editor.tableController()->currentTableViewName() == EditorTableController::ListMode;
}

TextRange EditorWindowSearchViews::freeformSelection() const
{
    const QTextCursor cursor = m_editor.freeformTextView()->textCursor();
    // Qt gives start and end; the range keeps start and length, e.g. a selection from 4 to 9
    // becomes {4, 5}, and a bare caret at 7 becomes {7, 0}.
    return TextRange{cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

bool EditorWindowSearchViews::freeformCanUndo() const
{
    // A text loading in the background has no typing to undo.
    return m_editor.freeformTextView()->loadedDocument()->isUndoAvailable();
}

void EditorWindowSearchViews::commitFreeformText()
{
    m_editor.engine().commitFreeformText();
}

void EditorWindowSearchViews::updateCurrentRecord()
{
    m_editor.engine().updateCurrentRecord();
}

void EditorWindowSearchViews::setDatafileChanged()
{
    m_editor.engine().setDatafileChanged();
}

void EditorWindowSearchViews::autoSaveChanges(bool force)
{
    m_editor.engine().autoSaveChanges(force);
}

void EditorWindowSearchViews::loadRecordAtIndex(qint64 index)
{
    m_editor.engine().loadRecordAtIndex(index);
}

void EditorWindowSearchViews::deleteIfEmptyRecordAtIndex(qint64 index)
{
    m_editor.engine().deleteIfEmptyRecordAtIndex(index);
}

void EditorWindowSearchViews::goToNextRecord()
{
    // Performed by selector, so the move runs the same action the window's menu command does.
    m_editor.performAction(QStringLiteral("goToNextRecord:"));
}

void EditorWindowSearchViews::goToPreviousRecord()
{
    m_editor.performAction(QStringLiteral("goToPreviousRecord:"));
}

void EditorWindowSearchViews::freshenWindowContentSettings()
{
    m_editor.engine().freshenWindowContentSettings();
}

void EditorWindowSearchViews::selectRow(qint64 row)
{
    m_editor.tableController()->selectRow(row);
}

void EditorWindowSearchViews::selectRangeInField(qint64 column, qint64 row)
{
    EditorTableController* tables = m_editor.tableController();
    tables->selectRangeInField(tables->currentTableView(), column, row, 0, 0, false);
}

void EditorWindowSearchViews::setFieldFoundTextColor(const QColor& color)
{
    m_editor.tableController()->setFieldFoundTextColor(color);
}

void EditorWindowSearchViews::scrollToField(qint64 row, qint64 field)
{
    EditorTableController* tables = m_editor.tableController();
    // The basic view lists fields as rows with one value column, so only the field picks the row
    // and the record row is ignored; the list view has records as rows, so the field index is
    // first turned into its column from the settings' fields.
    if (!listViewShown()) {
        tables->basicTableView()->scrollTo(
            tables->basicViewModel()->index(int(field), BasicViewModel::ValueColumn));
        return;
    }
    const qint64 column =
        EditorSearchController::columnFromFieldIndex(m_editor.settings()->fields(), field);
    tables->listTableView()->scrollTo(tables->listViewModel()->index(int(row), int(column)));
}

void EditorWindowSearchViews::showFreeformHits(const QList<TextRange>& ranges, const QColor& color,
                                               bool focus)
{
    FreeformTextView* view = m_editor.freeformTextView();
    // The view takes Qt pairs of position and length, so each TextRange is copied into one; focus
    // moves to the text only when asked.
    QList<QPair<qsizetype, qsizetype>> hits;
    for (const TextRange& range : ranges)
        hits.append({range.position, range.length});
    view->showSearchHits(hits, color);
    view->ensureCursorVisible();
    if (focus)
        view->setFocus(Qt::OtherFocusReason);
}

void EditorWindowSearchViews::activateFreeformText()
{
    m_editor.activateFreeformText();
}

void EditorWindowSearchViews::highlightCharacter(qsizetype location)
{
    FreeformTextView* view = m_editor.freeformTextView();
    QTextCursor cursor(view->document());
    // A hit in the stored text past the start of a text shown in part selects the end shown.
    const int end = view->document()->characterCount() - 1;
    // Both ends are clamped to 0 through characterCount() - 1, since the document counts one
    // character past its text; e.g. for "abc" the count is 4, so end is 3; location 2 selects "c",
    // and location 10 collapses to an empty selection at 3.
    cursor.setPosition(std::clamp(int(location), 0, end));
    cursor.setPosition(std::clamp(int(location + 1), 0, end), QTextCursor::KeepAnchor);
    view->setTextCursor(cursor);
    view->ensureCursorVisible();
}

void EditorWindowSearchViews::highlightBeginningOfCurrentRecord()
{
    // An empty document has no character to select, so nothing is highlighted.
    if (!m_editor.freeformTextView()->document()->isEmpty())
        highlightCharacter(0);
}

void EditorWindowSearchViews::highlightEndOfCurrentRecord()
{
    // One less than characterCount() is the text's length; e.g. "abc" gives 3 and highlights index
    // 2, while an empty text gives 0 and nothing is highlighted.
    const qsizetype length = m_editor.freeformTextView()->document()->characterCount() - 1;
    if (length > 0)
        highlightCharacter(length - 1);
}

void EditorWindowSearchViews::tableViewHit()
{
    m_editor.tableController()->enterCurrentField();
}

QPlainTextEdit* EditorWindowSearchViews::fieldEditor() const
{
    return m_editor.tableController()->currentTableView()->cellEditor();
}
