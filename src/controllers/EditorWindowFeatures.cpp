/*
 * Adapts an EditorWindowController to the FeatureWindow and ProgressSheet interfaces, so feature
 * controllers can act on an editor window without holding the whole controller. Nearly every
 * method forwards straight to the held editor, or to its records, fields or search controller.
 * frontWindow alone looks elsewhere, at the main editor rather than this one. The editor is held
 * by reference and not owned, so it must outlive this object.
 */
#include "EditorWindowFeatures.h"

#include "EditorFieldsController.h"
#include "EditorRecordsController.h"
#include "EditorSearchController.h"
#include "EditorWindowController.h"

#include <QDialog>

DatafileDocument* EditorWindowFeatures::datafileDocument() const
{
    return m_editor.datafileDocument();
}

QWidget* EditorWindowFeatures::sheetWindow()
{
    return m_editor.window();
}

QWidget* EditorWindowFeatures::frontWindow()
{
    // The window in front is the main editor's window, not necessarily this one; with no main
    // editor there is none and nullptr is returned, so a caller must cope with a null parent.
    EditorWindowController* main = EditorWindowController::mainEditor();
    return main ? main->window() : nullptr;
}

QString EditorWindowFeatures::windowTitle() const
{
    return m_editor.windowTitle();
}

bool EditorWindowFeatures::nowSyncing() const
{
    return m_editor.nowSyncing();
}

void EditorWindowFeatures::endEditing()
{
    m_editor.endEditing();
}

void EditorWindowFeatures::reloadTables()
{
    m_editor.reloadTables();
}

void EditorWindowFeatures::reloadStatusBar()
{
    m_editor.reloadStatusBar();
}

void EditorWindowFeatures::showStatusMessage(const QString& text)
{
    m_editor.showStatusMessage(text);
}

FreeformTextView* EditorWindowFeatures::freeformTextView() const
{
    return m_editor.freeformTextView();
}

EditorTableController* EditorWindowFeatures::tableController() const
{
    return m_editor.tableController();
}

void EditorWindowFeatures::makeMain()
{
    m_editor.makeMainEditor();
}

bool EditorWindowFeatures::findInAllFields(const QString& text, bool caseSensitive, bool wholeWord)
{
    // Only the text and the two match options come from the caller; the scope is fixed to all
    // fields and the remaining flags are fixed too, so every feature searches the same way.
    return m_editor.editorSearchController().forwardSearchForString(
        text, caseSensitive, wholeWord, false, EditorSearchController::AllFieldsScope, false, false,
        true);
}

void EditorWindowFeatures::selectAllRecords()
{
    m_editor.recordsController().selectAllRecords();
}

std::shared_ptr<RecordData> EditorWindowFeatures::addNewRecord()
{
    // Hands back the record made, whereas addRecord below returns nothing and leaves to the
    // records controller whether a record is added at all.
    return m_editor.recordsController().addNewRecord();
}

void EditorWindowFeatures::addRecord()
{
    m_editor.recordsController().addRecord();
}

std::shared_ptr<RecordData> EditorWindowFeatures::addRecordForModification()
{
    return m_editor.recordsController().addRecordForModification();
}

qint64 EditorWindowFeatures::stripDuplicateRecords(bool compareRichText)
{
    // The count removed comes straight from the records controller; compareRichText decides
    // whether the rich text takes part in deciding what is a duplicate.
    return m_editor.recordsController().stripDuplicateRecords(compareRichText);
}

QString EditorWindowFeatures::addNewFieldWithName(const QString& name)
{
    return m_editor.fieldsController().addNewFieldWithName(name);
}

QString EditorWindowFeatures::appendNewFieldWithName(const QString& name)
{
    return m_editor.fieldsController().appendNewFieldWithName(name);
}

void EditorWindowFeatures::resetSplitView()
{
    m_editor.fieldsController().resetSpliterView();
}

void EditorWindowFeatures::makeThisTheFirstRecord()
{
    m_editor.recordsController().makeThisTheFirstRecord();
}

void EditorWindowFeatures::makeThisTheLastRecord()
{
    m_editor.recordsController().makeThisTheLastRecord();
}

void EditorWindowFeatures::activateFreeformLinks()
{
    m_editor.activateFreeformLinks();
}

bool EditorWindowFeatures::pasteIntoFreeformText(const QMimeData* pasteboard, bool plainText)
{
    return m_editor.recordsController().pasteIntoFreeformText(pasteboard, plainText);
}

void EditorWindowFeatures::startIndeterminateProgressPanel(const QString& message)
{
    m_editor.startIndeterminateProgressPanel(message);
}

void EditorWindowFeatures::incrementProgressPanel(const QString& message)
{
    m_editor.incrementProgressPanel(message);
}

void EditorWindowFeatures::endIndeterminateProgressPanel()
{
    m_editor.endIndeterminateProgressPanel();
}

QWidget* EditorWindowFeatures::progressPanel() const
{
    return m_editor.progressPanel();
}

void EditorWindowFeatures::setCancelAction(std::function<void()> action)
{
    // The action is moved on into the editor, so this object keeps no copy; an empty function
    // reaches the editor as empty.
    m_editor.setProgressCancelAction(std::move(action));
}

void EditorWindowFeatures::setShowsTransfer(bool transfer)
{
    // The editor's own setter calls this the progress sheet's transfer mode; the flag is passed
    // through unchanged.
    m_editor.setProgressSheetShowsTransfer(transfer);
}
