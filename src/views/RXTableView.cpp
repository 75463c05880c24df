/*
 * Routes a table's editing, drops and clicks to a controller. The view starts no edits of its own:
 * editCell opens and focuses a cell's FieldCellEditor, and cellEditor finds that editor only while
 * the view is editing. Dropped plain text goes to the drop handler along with the target cell. A
 * left click is reported only when press and release land on the same cell, and the way an editor
 * closed is sent out as a textDidEndEditing movement.
 */
#include "RXTableView.h"

#include "FieldCellEditor.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>

RXTableView::RXTableView(QWidget* parent) : QTableView(parent)
{
    // Editing starts only where the controller decides.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Whole rows, one at a time.
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Drops are delivered to the viewport, which must take them too.
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragEnabled(false);
}

namespace {

// Not QMimeData::hasText(), which also says yes to file URLs: files are not dropped.
bool hasPlainText(const QMimeData& data)
{
    return data.hasFormat(QStringLiteral("text/plain"));
}

} // namespace

void RXTableView::dragEnterEvent(QDragEnterEvent* event)
{
    // Accepting on enter is what lets move and drop events follow.
    if (hasPlainText(*event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void RXTableView::dragMoveEvent(QDragMoveEvent* event)
{
    if (hasPlainText(*event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void RXTableView::dropEvent(QDropEvent* event)
{
    const QPoint point = event->position().toPoint();
    FieldCellEditor* editor = cellEditor();
    // The drop counts as coming from the edited cell when its source is the open editor or that
    // editor's viewport.
    const bool fromEditedCell =
        editor && (event->source() == editor || event->source() == editor->viewport());
    // Refused when there is no plain text, no handler, or the handler declines. Outside any cell,
    // rowAt and columnAt pass -1 to the handler.
    if (!hasPlainText(*event->mimeData()) || !m_dropHandler ||
        !m_dropHandler(event->mimeData()->text(), rowAt(point.y()), columnAt(point.x()),
                       event->modifiers(), fromEditedCell)) {
        event->ignore();
        return;
    }
    // The cell's own text moves by the table's doing, not by the dragged-from editor's.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void RXTableView::mousePressEvent(QMouseEvent* event)
{
    // Cleared on every press, so a right press or a press outside the cells leaves nothing to
    // match.
    m_pressedCell.reset();
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid())
        m_pressedCell = std::pair(index.row(), index.column());
    QTableView::mousePressEvent(event);
}

void RXTableView::mouseReleaseEvent(QMouseEvent* event)
{
    // The recorded cell is taken out with exchange, so each press matches at most one release.
    QTableView::mouseReleaseEvent(event);
    const std::optional<std::pair<int, int>> pressed = std::exchange(m_pressedCell, std::nullopt);
    if (event->button() != Qt::LeftButton || !pressed)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    // Matched by row and column rather than by index, so a reload between the two still counts: a
    // press and a release on (2, 1) emit cellClicked(2, 1).
    if (index.isValid() && std::pair(index.row(), index.column()) == *pressed)
        Q_EMIT cellClicked(index.row(), index.column());
}

FieldCellEditor* RXTableView::cellEditor() const
{
    if (state() != QAbstractItemView::EditingState)
        return nullptr;
    // qobject_cast gives null when the cell's widget is not a FieldCellEditor.
    return qobject_cast<FieldCellEditor*>(indexWidget(currentIndex()));
}

bool RXTableView::editCell(int column, int row, bool select)
{
    // No model, or a cell out of range, gives an invalid index and false.
    const QModelIndex index = model() ? model()->index(row, column) : QModelIndex();
    if (!index.isValid())
        return false;
    setCurrentIndex(index);
    // An editor that is already open is kept, not replaced.
    if (!cellEditor())
        edit(index);
    FieldCellEditor* editor = cellEditor();
    if (!editor)
        return false;
    editor->setFocus();
    if (select)
        editor->selectAll();
    else
        editor->setCursorPosition(int(editor->text().size()));
    return true;
}

void RXTableView::endEditing()
{
    if (FieldCellEditor* editor = cellEditor()) {
        // Committed before closing so the text reaches the model. Calling the base close skips
        // this class's override, so no movement is signalled.
        commitData(editor);
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void RXTableView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Read before the base close, which moves focus away from the editor.
    const QWidget* focused = QApplication::focusWidget();
    const bool editorHadFocus =
        editor && focused && (editor == focused || editor->isAncestorOf(focused));
    // The movement is the controller's: the view itself moves nowhere.
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    // The keyboard stays in the window: with the editor gone it would be on no view.
    if (editorHadFocus && !cellEditor() && isVisible())
        setFocus(Qt::OtherFocusReason);
    // Only Return, Tab and Backtab hints become movements; any other hint emits nothing.
    switch (hint) {
    case QAbstractItemDelegate::SubmitModelCache:
        Q_EMIT textDidEndEditing(TextMovement::Return);
        break;
    case QAbstractItemDelegate::EditNextItem:
        Q_EMIT textDidEndEditing(TextMovement::Tab);
        break;
    case QAbstractItemDelegate::EditPreviousItem:
        Q_EMIT textDidEndEditing(TextMovement::Backtab);
        break;
    default:
        break;
    }
}
