/*
 * A two-column table model for the Basic View: row n is the nth field definition from the editor's
 * engine, column 0 its name and column 1 the current record's value for that field. It stores
 * nothing of its own and asks the engine for every row count, definition and value, so it has to
 * be told through reload when the definitions change and through reloadValues when only the
 * record's values do. Edits from the view go back to the engine's editField.
 */
#include "BasicViewModel.h"

#include "CellText.h"
#include "EditorWindowController.h"
#include "Localization.h"

BasicViewModel::BasicViewModel(EditorWindowController& editor, QObject* parent)
    : QAbstractTableModel(parent), m_editor(editor)
{
}

void BasicViewModel::reload()
{
    // A full reset makes views read the row count again and drops their selection and open
    // editors, unlike reloadValues.
    beginResetModel();
    endResetModel();
}

void BasicViewModel::reloadValues()
{
    // Only the value column is marked changed, so the names and an editor open on a cell stay as
    // they are.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, ValueColumn), index(rowCount() - 1, ValueColumn));
}

int BasicViewModel::rowCount(const QModelIndex& parent) const
{
    // One row for each field definition, whether or not a record is loaded.
    return parent.isValid() ? 0 : int(m_editor.engine().currentRecordNumberOfFields());
}

int BasicViewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant BasicViewModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const std::optional<PlistDictionary> definition = m_editor.engine().fieldInformationAtIndex(index.row());
    if (!definition)
        return {};
    // The name shows even with no current record; the value cell is then empty.
    if (index.column() == NameColumn)
        return definition->stringForKey(DatafileSettingsData::FieldNameKey);
    const std::shared_ptr<RecordData>& record = m_editor.engine().currentRecord();
    if (!record)
        return {};
    // A number another program stored is shown as its text.
    const QString value =
        record->fields()
            .value(definition->stringForKey(DatafileSettingsData::FieldIdentifierKey))
            .stringValue();
    // The display role gets the shortened one-line form of CellText, the edit role the whole
    // value, so an editor never saves a truncated value.
    return role == Qt::DisplayRole ? CellText::shown(value) : value;
}

QVariant BasicViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == NameColumn ? localized(QStringLiteral("Field"))
                                 : localized(QStringLiteral("Value"));
}

Qt::ItemFlags BasicViewModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Value cells are editable only while a record is current; names never are.
    if (index.column() == ValueColumn && m_editor.engine().currentRecord())
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool BasicViewModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const std::shared_ptr<RecordData>& record = m_editor.engine().currentRecord();
    const std::optional<PlistDictionary> definition = m_editor.engine().fieldInformationAtIndex(index.row());
    if (role != Qt::EditRole || index.column() != ValueColumn || !record || !definition)
        return false;
    // dataChanged is sent only when editField reports a write; the edit is still reported as taken
    // when the value was left as it was.
    if (m_editor.engine().editField(
            record, definition->stringForKey(DatafileSettingsData::FieldIdentifierKey),
            value.toString()))
        Q_EMIT dataChanged(index, index);
    return true;
}
