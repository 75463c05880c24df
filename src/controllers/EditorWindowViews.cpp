#include "EditorWindowViews.h"

#include "DatafileDocument.h"
#include "EditorRecordsController.h"
#include "EditorTableController.h"
#include "EditorWindowController.h"
#include "FreeformTextView.h"
#include "ListViewModel.h"
#include "NotificationCenter.h"

#include <QTextBlock>
#include <QTextCursor>

QString EditorWindowViews::plainText() const
{
    const FreeformTextView* view = m_editor.freeformTextView();
    return view ? view->plainText() : QString();
}

QByteArray EditorWindowViews::rtfd() const
{
    const FreeformTextView* view = m_editor.freeformTextView();
    return view ? view->rtfd() : QByteArray();
}

bool EditorWindowViews::isChangedSinceShown() const
{
    const FreeformTextView* view = m_editor.freeformTextView();
    return view && view->isChangedSinceLoad();
}

bool EditorWindowViews::showRtfd(const QByteArray& rtfd, const QString& plainText)
{
    m_linksShown = false;
    m_linkScanner.stop();
    FreeformTextView* view = m_editor.freeformTextView();
    if (!view)
        return false;
    // A long text is read on a worker thread, which makes its links too; its plain string
    // shows its start meanwhile.
    view->setTextFont(settings()->textFont());
    const bool links = settings()->automaticallyEnableLinks();
    if (links ? m_linkScanner.showRtfdInBackground(view, rtfd, plainText)
              : view->loadRtfdInBackground(rtfd, plainText)) {
        m_linksShown = links;
        return true;
    }
    if (!view->loadRtfd(rtfd))
        return false;
    // An empty rich text has no characters to type like: typing takes the datafile's
    // text attributes, as in a record added without text, not the last record's.
    if (view->document()->isEmpty())
        showPlainText(QString());
    return true;
}

void EditorWindowViews::showPlainText(const QString& text)
{
    FreeformTextView* view = m_editor.freeformTextView();
    if (!view)
        return;
    view->setTextFont(settings()->textFont());
    view->setBackgroundColor(settings()->backgroundFTAcolor());
    // The links that showing the record makes go in with the text, which is then laid out
    // once rather than again for them.
    m_linksShown = settings()->automaticallyEnableLinks();
    if (m_linksShown) {
        m_linkScanner.show(view, text);
    } else {
        m_linkScanner.stop();
        if (!view->loadPlainTextInBackground(text))
            view->loadPlainText(text);
    }
}

void EditorWindowViews::removeLinks()
{
    // The whole text is replaced next: dropping it takes its links with it, where taking
    // them off would lay the whole of it out again first.
    m_linkScanner.stop();
    if (FreeformTextView* view = m_editor.freeformTextView(); view && view->hasLinks())
        view->loadPlainText(QString());
}

void EditorWindowViews::activateLinks()
{
    if (!std::exchange(m_linksShown, false))
        m_editor.activateFreeformLinks();
}

void EditorWindowViews::setEditable(bool editable)
{
    if (FreeformTextView* view = m_editor.freeformTextView())
        view->setReadOnly(!editable);
}

void EditorWindowViews::resetSelection()
{
    FreeformTextView* view = m_editor.freeformTextView();
    if (!view)
        return;
    // At the start of what is shown: a text loading in the background is not waited for.
    view->setTextCursor(QTextCursor(view->loadedDocument()->begin()));
    view->ensureCursorVisible();
}

bool EditorWindowViews::tableViewActive() const
{
    return m_editor.tableViewActive();
}

void EditorWindowViews::reloadTables()
{
    m_editor.reloadTables();
}

void EditorWindowViews::scrollRowToVisible(qint64 row)
{
    if (EditorTableController* tables = m_editor.tableController())
        tables->listTableView()->scrollTo(tables->listViewModel()->index(int(row), 0));
}

void EditorWindowViews::makeCurrentTableFirstResponder()
{
    if (EditorTableController* tables = m_editor.tableController())
        tables->currentTableView()->setFocus();
}

void EditorWindowViews::tableViewHit()
{
    if (EditorTableController* tables = m_editor.tableController())
        tables->tableViewHit();
}

void EditorWindowViews::editListCell(quint64 column, qint64 row)
{
    if (EditorTableController* tables = m_editor.tableController())
        tables->listTableView()->editCell(int(column), int(row), false);
}

void EditorWindowViews::endEditing()
{
    m_editor.endEditing();
}

quint64 EditorWindowViews::currentField() const
{
    return m_editor.currentField();
}

bool EditorWindowViews::isMobile() const
{
    return m_editor.datafileDocument()->isMobile();
}

std::shared_ptr<DatafileSettingsData> EditorWindowViews::settings() const
{
    return m_editor.settings();
}

bool EditorWindowViews::isDocumentEdited() const
{
    return m_editor.datafileDocument()->isDocumentEdited();
}

void EditorWindowViews::markDocumentEdited()
{
    m_editor.datafileDocument()->updateChangeCount(Document::ChangeType::Done);
}

DatafileChanges& EditorWindowViews::changes()
{
    return m_editor.datafileDocument()->changes();
}

void EditorWindowViews::removeAllUndoActions()
{
    // The text view keeps its own undo, emptied as the record's text is shown.
    m_editor.datafileDocument()->undoManager().removeAllActions();
}

void EditorWindowViews::saveDocument()
{
    m_editor.datafileDocument()->saveDocument();
}

void EditorWindowViews::showRecordLocked(bool locked)
{
    m_editor.showRecordLocked(locked);
}

void EditorWindowViews::showRecordInfo()
{
    m_editor.recordsController().updateRecordInfoPalette();
}

void EditorWindowViews::activateFindBox()
{
    m_editor.activateFindBox();
}

void EditorWindowViews::reloadStatusBar()
{
    m_editor.reloadStatusBar();
}

void EditorWindowViews::didDeleteRecord(const QString& identifier)
{
    NotificationCenter::defaultCenter().postNotification(
        DatafileChanges::DidDeleteRecordNotification, m_editor.document(),
        {{DatafileChanges::IdentifierKey, identifier}});
}
