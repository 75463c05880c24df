/*
 * Shows the current record engine's selected records as a table: one row per selected record, by
 * the engine's index, and one column per entry of the list setColumns gives. Each cell is read
 * from the record at its row when asked. The text column shows the first line of the record's text
 * and is never editable. Field cells are changed through the engine's editField, whose result
 * decides whether views are told.
 */
#include "ListViewModel.h"

#include "CellText.h"
#include "EditorWindowController.h"

ListViewModel::ListViewModel(EditorWindowController& editor, QObject* parent)
    : QAbstractTableModel(parent), m_editor(editor)
{
}

void ListViewModel::setColumns(QList<Column> columns)
{
    // A reset, since the column count and every header may change.
    beginResetModel();
    m_columns = std::move(columns);
    endResetModel();
}

QString ListViewModel::columnIdentifier(int column) const
{
    return column >= 0 && column < m_columns.size() ? m_columns.at(column).identifier : QString();
}

void ListViewModel::reload()
{
    // An empty reset makes views ask again for everything, the row count included.
    beginResetModel();
    endResetModel();
}

void ListViewModel::reloadAllRows()
{
    // Without rows or columns there is no valid corner index to name.
    if (rowCount() == 0 || m_columns.isEmpty())
        return;
    Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, int(m_columns.size()) - 1));
}

void ListViewModel::reloadRow(qint64 row)
{
    if (row < 0 || row >= rowCount() || m_columns.isEmpty())
        return;
    Q_EMIT dataChanged(index(int(row), 0), index(int(row), int(m_columns.size()) - 1));
}

QString ListViewModel::textCell(const QString& text)
{
    // Only the cell's length is looked at, however long the text.
    const QStringView start = QStringView(text).left(TextCellLength);
    // For "Line one\nLine two" the cell shows "Line one"; a text without a line end is cut at
    // TextCellLength.
    const qsizetype lineEnd = start.indexOf(QLatin1Char('\n'));
    return (lineEnd < 0 ? start : start.left(lineEnd)).toString();
}

int ListViewModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_editor.engine().selectedRecordCount());
}

int ListViewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ListViewModel::data(const QModelIndex& index, int role) const
{
    if ((role != Qt::DisplayRole && role != Qt::EditRole) || !index.isValid())
        return {};
    const std::shared_ptr<RecordData> record = m_editor.engine().recordAtIndex(index.row());
    if (!record)
        return {};
    const QString identifier = columnIdentifier(index.column());
    if (identifier == TextColumnIdentifier)
        return textCell(record->textString());
    // A number another program stored is shown as its text.
    const QString value = record->fields().value(identifier).stringValue();
    // Editing starts from the stored value; only the displayed form goes through CellText.
    return role == Qt::DisplayRole ? CellText::shown(value) : value;
}

QVariant ListViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= m_columns.size())
        return {};
    return m_columns.at(section).title;
}

Qt::ItemFlags ListViewModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Field cells of an existing record are editable; the text column never is.
    if (columnIdentifier(index.column()) != TextColumnIdentifier &&
        m_editor.engine().recordAtIndex(index.row()))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool ListViewModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const std::shared_ptr<RecordData> record = m_editor.engine().recordAtIndex(index.row());
    const QString identifier = columnIdentifier(index.column());
    if (role != Qt::EditRole || !record || identifier.isEmpty() ||
        identifier == TextColumnIdentifier)
        return false;
    if (m_editor.engine().editField(record, identifier, value.toString()))
        Q_EMIT dataChanged(index, index);
    return true;
}
