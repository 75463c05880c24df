/*
 * Answers a template's record queries by passing each one to the editor window's engine or
 * datafile document. When the window or its document is gone, it answers with empty or zero
 * values. m_editor is a QPointer, so it turns null once the window is destroyed.
 */
#include "DatafileRecordSource.h"

#include "CurrentRecordEngine.h"
#include "DatafileDocument.h"
#include "EditorDrawerController.h"
#include "EditorWindowController.h"
#include "SubsetSortedData.h"

DatafileRecordSource::DatafileRecordSource(EditorWindowController* editor) : m_editor(editor)
{
}

bool DatafileRecordSource::isAvailable() const
{
    // A live window is not enough: the document must also exist.
    return m_editor && m_editor->datafileDocument();
}

qint64 DatafileRecordSource::countSelected() const
{
    return isAvailable() ? m_editor->engine().selectedRecordCount() : 0;
}

QStringList DatafileRecordSource::selectedIdentifiers() const
{
    // A document may be open while the engine has no catalog set.
    if (!isAvailable() || !m_editor->engine().catalog())
        return {};
    return m_editor->engine().catalog()->selectedIdentifiers();
}

QString DatafileRecordSource::addressBlockAtIndex(qint64 index) const
{
    return isAvailable() ? m_editor->datafileDocument()->addressBlockAtIndex(index) : QString();
}

std::optional<QString> DatafileRecordSource::contentOfField(const QString& fieldName,
                                                            qint64 index) const
{
    if (!isAvailable())
        return std::nullopt;
    return m_editor->datafileDocument()->contentOfField(fieldName, index);
}

qint64 DatafileRecordSource::indexOfCurrentRecord() const
{
    return isAvailable() ? m_editor->engine().indexOfCurrentRecord() : 0;
}

void DatafileRecordSource::saveAndReloadCurrentRecord()
{
    if (!isAvailable())
        return;
    CurrentRecordEngine& engine = m_editor->engine();
    // Passing no record commits the views into the current record without making another one
    // current.
    engine.saveIfDifferentRecord(nullptr);
    // Reloading at the same index shows the views what was just stored.
    engine.loadRecordAtIndex(engine.indexOfCurrentRecord());
}

void DatafileRecordSource::incrementOpenTemplateCount()
{
    // This needs only the window, not its document.
    if (m_editor)
        m_editor->incrementOpenTemplateCount();
}

void DatafileRecordSource::decrementOpenTemplateCount()
{
    if (m_editor)
        m_editor->decrementOpenTemplateCount();
}

bool DatafileRecordSource::editingNonPrintableRecords() const
{
    return m_editor && m_editor->drawerController().editingNonPrintableRecords();
}

void DatafileRecordSource::editNonPrintableRecords(const QList<qint64>& printableRecords,
                                                   TemplatePageWindowController* controller)
{
    if (isAvailable())
        m_editor->drawerController().editNonPrintableRecords(printableRecords, controller);
}
