/*
 * Keeps one window's current record and moves it between the record views, held together in
 * m_views: the field tables, the freeform text area, the status bar, the find box and a notifier.
 * The catalog gives the records and the order of the selected ones, which every index here refers
 * to. Loading goes through loadRecord or loadRecordAtIndex into privateLoadValidatedRecord, which
 * first commits the text of the record being left and then shows the new one; navigation commits,
 * autosaves and may drop an empty record left behind. Every write goes through the document's
 * DatafileChanges, which a clone window is denied, and a back/forward history of viewed record
 * identifiers is kept with a cursor into it.
 */
#include "CurrentRecordEngine.h"

#include "FieldDefinitions.h"
#include "SystemLog.h"
#include "VKArrayCategories.h"
#include "VKStringCategories.h"

namespace {

// An absent field, a null value, an empty string and empty data count as empty; a value of any
// other kind counts as filled.
bool isEmptyValue(const PlistValue* value)
{
    if (!value || value->isNull())
        return true;
    if (const QString* string = value->asString())
        return string->isEmpty();
    if (const QByteArray* data = value->asData())
        return data->isEmpty();
    return false;
}

using FieldDefinitions::fieldIdentifierOf;
using FieldDefinitions::fieldNameOf;

} // namespace

CurrentRecordEngine::CurrentRecordEngine(Views views) : m_views(views)
{
}

std::shared_ptr<DatafileSettingsData> CurrentRecordEngine::settings() const
{
    return m_views.document->settings();
}

void CurrentRecordEngine::setCurrentRecord(std::shared_ptr<RecordData> record)
{
    m_currentRecord = std::move(record);
}

void CurrentRecordEngine::setCurrentRecordDirty(bool dirty)
{
    // A clone never becomes dirty, so it never gives autoSaveChanges a reason to save.
    if (!m_isClone)
        m_currentRecordDirty = dirty;
}

void CurrentRecordEngine::setNowSyncing(bool syncing)
{
    m_nowSyncing = syncing;
    // Syncing makes the text read-only, so editability is worked out again here.
    updateTextEditability();
}

// Lookups

std::shared_ptr<RecordData>
CurrentRecordEngine::recordForIdentifier(const QString& identifier) const
{
    if (!m_catalog || !m_catalog->records())
        return nullptr;
    return m_catalog->records()->recordForIdentifier(identifier);
}

QList<std::shared_ptr<RecordData>>
CurrentRecordEngine::recordsForIdentifiers(const QStringList& identifiers) const
{
    if (!m_catalog || !m_catalog->records())
        return {};
    return m_catalog->records()->recordsForIdentifiers(identifiers);
}

QStringList
CurrentRecordEngine::identifiersForRecords(const QList<std::shared_ptr<RecordData>>& records) const
{
    QStringList identifiers;
    identifiers.reserve(records.size());
    for (const std::shared_ptr<RecordData>& record : records) {
        if (record)
            identifiers.append(record->identifier());
    }
    return identifiers;
}

// index counts within the selected records, in their order, while recordAtCatalogIndex counts
// within the whole catalog.
std::shared_ptr<RecordData> CurrentRecordEngine::recordAtIndex(qint64 index) const
{
    if (!m_catalog)
        return nullptr;
    return recordForIdentifier(m_catalog->selectedIdentifierAtIndex(index));
}

std::shared_ptr<RecordData> CurrentRecordEngine::recordAtCatalogIndex(qint64 index) const
{
    if (!m_catalog)
        return nullptr;
    return recordForIdentifier(SortedData::identifierOfEntry(m_catalog->objectAtIndex(index)));
}

qint64 CurrentRecordEngine::indexOfCurrentRecord() const
{
    // No record, no catalog or a record outside the selection all give 0, so callers then work
    // with the first position.
    if (!m_currentRecord || !m_catalog)
        return 0;
    const qint64 index = m_catalog->indexOfSelectedIdentifier(m_currentRecord->identifier());
    return index == VKArrayCategories::NotFound ? 0 : index;
}

qint64 CurrentRecordEngine::indexOfRecordWithIdentifier(const QString& identifier) const
{
    return m_catalog ? m_catalog->indexOfSelectedIdentifier(identifier)
                     : VKArrayCategories::NotFound;
}

bool CurrentRecordEngine::isValidRecord(const std::shared_ptr<RecordData>& record) const
{
    // A record must also be in the current selection to be loaded; a filtered-out record is not
    // valid.
    return record && !record->identifier().isEmpty() && m_catalog &&
           m_catalog->isSelectedIdentifier(record->identifier());
}

// All field values must be empty as well as the plain text; the stored rich text is not looked at.
bool CurrentRecordEngine::isEmpty(const RecordData& record)
{
    for (const PlistDictionary::Entry& field : record.fields()) {
        if (!isEmptyValue(&field.value))
            return false;
    }
    return record.textString().isEmpty();
}

// Field definitions

qint64 CurrentRecordEngine::currentRecordNumberOfFields() const
{
    return settings()->fields().size();
}

std::optional<PlistDictionary> CurrentRecordEngine::fieldInformationAtIndex(qint64 index) const
{
    const PlistArray fields = settings()->fields();
    if (index < 0 || index >= fields.size())
        return std::nullopt;
    const PlistDictionary* definition = fields.at(index).asDictionary();
    // A definition that is not a dictionary is treated like a missing one.
    return definition ? std::optional<PlistDictionary>(*definition) : std::nullopt;
}

QString CurrentRecordEngine::fieldNameForIdentifier(const QString& identifier) const
{
    for (const PlistValue& definition : settings()->fields()) {
        if (fieldIdentifierOf(definition) != identifier)
            continue;
        return fieldNameOf(definition);
    }
    // An unknown identifier gives an empty non-null string.
    return QStringLiteral("");
}

QStringList CurrentRecordEngine::fieldNames() const
{
    QStringList names;
    for (const PlistValue& definition : settings()->fields())
        names.append(fieldNameOf(definition));
    return names;
}

// Every field position starts as empty and each selected record strikes out those it fills; with
// fields [A, B, C] and one record filling only B, the result is [0, 2]. The loop stops as soon as
// no position is left.
QList<qint64> CurrentRecordEngine::emptyFieldList() const
{
    const PlistArray fields = settings()->fields();
    QList<qint64> empty;
    QStringList identifiers;
    for (qint64 position = 0; position < fields.size(); ++position) {
        empty.append(position);
        identifiers.append(fieldIdentifierOf(fields.at(position)));
    }
    if (!m_catalog)
        return empty;
    for (const QString& selected : m_catalog->selectedIdentifiers()) {
        if (empty.isEmpty())
            break;
        const std::shared_ptr<RecordData> record = recordForIdentifier(selected);
        if (!record)
            continue;
        empty.removeIf([&](qint64 position) {
            return !isEmptyValue(record->fields().find(identifiers.at(position)));
        });
    }
    return empty;
}

void CurrentRecordEngine::addField(const QString& name)
{
    // Editing ends first so an open cell's value is committed before the definitions change under
    // it; the new definition goes in at position 0.
    m_views.tables->endEditing();
    FieldDefinitions::insertNewDefinition(*settings(), name, 0);
}

bool CurrentRecordEngine::removeValuesOfUndefinedFields()
{
    return m_views.document->changes().removeValuesOfUndefinedFields();
}

// Commit and load

void CurrentRecordEngine::saveIfDifferentRecord(const std::shared_ptr<RecordData>& record)
{
    // Same record or a clone: nothing is committed, and the record, if any, just becomes current.
    if (record != m_currentRecord && !m_isClone) {
        if (record)
            record->viewed();
        CurrentRecordTables& tables = *m_views.tables;
        const bool wasTableActive = tables.tableViewActive();
        if (wasTableActive)
            tables.endEditing();
        if (m_currentRecord) {
            // The cell's column and row are read before the commit, so the same cell can be opened
            // again afterwards.
            const quint64 column = tables.currentField();
            const qint64 row = indexOfCurrentRecord();
            commitText();
            if (wasTableActive) {
                tables.makeCurrentTableFirstResponder();
                if (!record) {
                    // A commit in place: the user goes on editing the same cell.
                    tables.tableViewHit();
                    if (inListMode())
                        tables.editListCell(column, row);
                }
            }
        }
    }
    // A null record only commits in place; the current record stays as it is.
    if (record)
        setCurrentRecord(record);
}

bool CurrentRecordEngine::writeField(const std::shared_ptr<RecordData>& record,
                                     const QString& identifier, const QString& value,
                                     FieldWrite kind)
{
    // Each write reports false for a clone, which has no DatafileChanges.
    DatafileChanges* door = changes();
    return door && door->writeField(record, identifier, value, kind);
}

bool CurrentRecordEngine::editField(const std::shared_ptr<RecordData>& record,
                                    const QString& identifier, const QString& value)
{
    DatafileChanges* door = changes();
    return door && door->editField(record, identifier, value);
}

bool CurrentRecordEngine::writeText(const std::shared_ptr<RecordData>& record,
                                    const QString& plainText,
                                    const DatafileChanges::RichText& rtfd, FieldWrite kind)
{
    DatafileChanges* door = changes();
    return door && door->writeText(record, plainText, rtfd, kind);
}

bool CurrentRecordEngine::writeText(const std::shared_ptr<RecordData>& record,
                                    const QString& plainText, const QByteArray& rtfd,
                                    FieldWrite kind)
{
    DatafileChanges* door = changes();
    return door && door->writeText(record, plainText, rtfd, kind);
}

DatafileChanges* CurrentRecordEngine::changes()
{
    // A clone only shows the datafile.
    return m_isClone ? nullptr : &m_views.document->changes();
}

// Writes the text area back only when it changed since it was shown and the stored text is not to
// be kept.
void CurrentRecordEngine::commitText()
{
    CurrentRecordTextArea& textArea = *m_views.textArea;
    // Converting a long text back costs seconds, and what is stored is already what it shows.
    if (m_keepStoredText || !textArea.isChangedSinceShown())
        return;
    // Stored on every commit; typing stamped the record and marked the datafile already.
    writeText(m_currentRecord, textArea.plainText(), [&textArea] { return textArea.rtfd(); },
              FieldWrite::Commit);
}

void CurrentRecordEngine::updateCurrentRecord()
{
    if (m_views.tables->tableViewActive())
        m_views.tables->endEditing();
    commitFreeformText();
}

void CurrentRecordEngine::commitFreeformText()
{
    if (m_currentRecord && !m_isClone)
        commitText();
}

// The order matters: the record being left is committed from the text area before the new text
// replaces it.
void CurrentRecordEngine::privateLoadValidatedRecord(const std::shared_ptr<RecordData>& record)
{
    m_views.statusBar->showRecordLocked(record->recordLocked());
    saveIfDifferentRecord(record);

    CurrentRecordTextArea& textArea = *m_views.textArea;
    textArea.removeLinks();
    // These flags belong to the record shown before and are reset before the new text is shown.
    m_keepStoredText = false;
    m_textShownInPart = false;
    const bool rich = !record->textRTFD().isEmpty() && !m_views.document->isMobile();
    // Rich text is shown only when the record has RTFD and the document is not mobile; the
    // identifier is noted for the unreadable-text log.
    m_richTextShown = rich ? record->identifier() : QString();
    if (!rich || !textArea.showRtfd(record->textRTFD(), record->textString())) {
        // When the RTFD cannot be shown, the plain text is shown and richTextUnreadable keeps the
        // stored rich text from being overwritten by it.
        if (rich)
            richTextUnreadable();
        textArea.showPlainText(record->textString());
    }
    // Comes after the flags are reset, so a record shown only in part before does not leave this
    // one read-only.
    updateTextEditability();

    m_views.tables->reloadTables();
    // Only the list mode has a row of the current record to scroll to.
    if (inListMode())
        m_views.tables->scrollRowToVisible(indexOfCurrentRecord());
    textArea.resetSelection();
    m_views.statusBar->reloadStatusBar();
    // A clone only follows the first window's record: what the user did there stays
    // undoable.
    if (!m_isClone && !m_keepsUndoSteps)
        m_views.document->removeAllUndoActions();
    if (settings()->automaticallyEnableLinks())
        textArea.activateLinks();
    m_views.statusBar->showRecordInfo();
    // saveIfDifferentRecord has set it already; setting it again at the end leaves the new record
    // current whatever the steps above did.
    setCurrentRecord(record);
}

void CurrentRecordEngine::richTextUnreadable()
{
    // Once per record: stepping through records must not fill the log.
    if (!m_unreadableTextLogged.contains(m_richTextShown)) {
        // The set is keyed by record identifier, so each unreadable record is logged once per
        // engine.
        m_unreadableTextLogged.insert(m_richTextShown);
        SystemLog::log(QStringLiteral("The rich text of record %1 cannot be read; its plain "
                                      "text is shown and the rich text is kept.")
                           .arg(m_richTextShown));
    }
    m_keepStoredText = true;
}

// Part of the text is shown: it is made read-only and the stored text is kept, since committing
// would cut the record's text down to that part.
void CurrentRecordEngine::textShownInPart()
{
    m_textShownInPart = true;
    m_keepStoredText = true;
    updateTextEditability();
}

void CurrentRecordEngine::loadRecord(const std::shared_ptr<RecordData>& record)
{
    // A record that is null, unknown or outside the selection loads the first selected record
    // instead.
    if (isValidRecord(record))
        privateLoadValidatedRecord(record);
    else
        loadRecordAtIndex(0);
}

void CurrentRecordEngine::loadRecordAtIndex(qint64 index)
{
    const std::shared_ptr<RecordData> record = recordAtIndex(index);
    // No record at a later index falls back to the first; no record even at index 0 leaves the
    // current one as it is. Each fallback goes to 0, so the recursion is at most one level deep.
    if (!record) {
        if (index != 0)
            loadRecordAtIndex(0);
        return;
    }
    if (!isValidRecord(record)) {
        // The first record itself not valid: there is nothing to fall back to.
        if (index == 0)
            return;
        loadRecordAtIndex(0);
        // The record that replaced the invalid one goes into the history, which the recursive load
        // also tries.
        insertInViewedRecordList(recordAtIndex(0));
        return;
    }
    privateLoadValidatedRecord(record);
    insertInViewedRecordList(record);
}

void CurrentRecordEngine::loadCurrentRecord()
{
    loadRecord(m_currentRecord);
}

// The history is cleared and the record is loaded once while moving is flagged, which leaves it
// out of the history. Loading it again with the flag down finds it current already, so nothing is
// committed twice, and it becomes the history's only entry.
void CurrentRecordEngine::openRecordAtIndex(qint64 index)
{
    m_viewedRecordList.clear();
    m_currentRecordInList = 0;
    m_movingInViewedRecordList = true;
    loadRecordAtIndex(index);
    m_movingInViewedRecordList = false;
    loadRecordAtIndex(index); // the record shown becomes the history's first entry
    m_currentRecordInList = 0;
}

// Edited state

void CurrentRecordEngine::setDatafileChanged()
{
    // A clone or a sync in progress never marks the document edited.
    if (m_isClone || m_nowSyncing)
        return;
    m_views.document->markDocumentEdited();
}

void CurrentRecordEngine::autoSaveChanges(bool force)
{
    // Autosave must be on in the settings and allowed for this engine; force saves even when
    // nothing is marked edited.
    if (!settings()->autoSaveChanges() || !m_canSaveChanges || m_isClone || m_nowSyncing)
        return;
    if (force || m_views.document->isDocumentEdited() || m_currentRecordDirty)
        m_views.document->saveDocument();
}

void CurrentRecordEngine::deleteIfEmptyRecordAtIndex(qint64 index)
{
    // At least two selected records are needed, so removing one can never empty the selection.
    if (m_isClone || selectedRecordCount() < 2)
        return;
    const std::shared_ptr<RecordData> record = recordAtIndex(index);
    if (!record || !isEmpty(*record))
        return;
    const QString identifier = record->identifier();
    // The record the user moved to is shown again afterwards, wherever it now stands.
    const QString movedTo =
        m_currentRecord && m_currentRecord != record ? m_currentRecord->identifier() : QString();

    // No tombstone is left for a record removed only for being empty.
    m_views.document->changes().removeRecord(record, DatafileChanges::Tombstone::None);
    const qint64 last = lastIndex();
    removeFromViewedRecordList(record);
    m_currentRecord = nullptr;
    if (selectedRecordCount() == 0)
        m_catalog->selectAll();

    m_views.tables->reloadTables();
    m_views.statusBar->reloadStatusBar();
    setDatafileChanged();
    autoSaveChanges(true);

    // The record moved to is found again by identifier, since removing a record shifts the
    // positions after it.
    const std::shared_ptr<RecordData> shown = recordForIdentifier(movedTo);
    if (isValidRecord(shown))
        loadRecord(shown);
    else
        loadRecordAtIndex(last == index ? 0 : index);
    m_lastHitField = NoHit;
    m_views.notifier->didDeleteRecord(identifier);
}

void CurrentRecordEngine::deleteCurrentRecord()
{
    if (m_currentRecord)
        removeRecords({m_currentRecord}, true);
}

qsizetype CurrentRecordEngine::deleteRecords(const QList<std::shared_ptr<RecordData>>& records)
{
    return removeRecords(records, false);
}

qsizetype CurrentRecordEngine::removeRecords(const QList<std::shared_ptr<RecordData>>& records,
                                             bool autoSave)
{
    if (m_isClone || m_nowSyncing || !m_catalog)
        return 0;
    QList<std::shared_ptr<RecordData>> doomed;
    // At least one record always stays in the catalog: with 3 records and 3 asked for, only 2 go.
    // Null and repeated records are skipped.
    qsizetype left = m_catalog->count();
    for (const std::shared_ptr<RecordData>& record : records) {
        if (left < 2)
            break;
        if (record && !doomed.contains(record)) {
            doomed.append(record);
            --left;
        }
    }
    if (doomed.isEmpty())
        return 0;
    m_views.tables->endEditing();
    const bool currentGoes = m_currentRecord && doomed.contains(m_currentRecord);
    // The position is taken before the removal, so the record that followed the current one comes
    // to stand there.
    const qint64 index = indexOfCurrentRecord();
    QStringList identifiers;
    identifiers.reserve(doomed.size());
    for (const std::shared_ptr<RecordData>& record : std::as_const(doomed)) {
        identifiers.append(record->identifier());
        removeFromViewedRecordList(record);
    }
    if (doomed.size() == 1)
        m_views.document->changes().removeRecord(doomed.front());
    else
        m_views.document->changes().removeRecords(doomed);
    if (currentGoes)
        m_currentRecord = nullptr;
    // Removing every selected record selects the whole catalog again rather than leave nothing to
    // show.
    if (selectedRecordCount() == 0)
        m_catalog->selectAll();

    m_views.tables->reloadTables();
    m_views.statusBar->reloadStatusBar();
    setDatafileChanged();
    if (autoSave)
        autoSaveChanges(true);
    if (currentGoes) {
        // The record that followed it, the first when it was the last.
        loadRecordAtIndex(index > lastIndex() ? 0 : index);
        m_lastHitField = NoHit;
    }
    // Each removed identifier is announced only after the tables and status bar show the new
    // state.
    for (const QString& identifier : std::as_const(identifiers))
        m_views.notifier->didDeleteRecord(identifier);
    return doomed.size();
}

void CurrentRecordEngine::deleteSelectedRecords()
{
    if (m_isClone || m_nowSyncing || !m_catalog)
        return;
    const QStringList selected = m_catalog->selectedIdentifiers();
    // Nothing is removed when the selection is empty or covers the whole catalog, so at least one
    // record stays.
    if (selected.isEmpty() || selected.size() >= m_catalog->count())
        return;
    QList<std::shared_ptr<RecordData>> records;
    records.reserve(selected.size());
    for (auto identifier = selected.crbegin(); identifier != selected.crend(); ++identifier) {
        if (std::shared_ptr<RecordData> record = recordForIdentifier(*identifier))
            records.append(std::move(record));
    }
    m_views.document->changes().removeRecords(records);
    m_currentRecord = nullptr;
    m_catalog->selectAll();
    m_views.tables->reloadTables();
    m_views.statusBar->reloadStatusBar();
    setDatafileChanged();
    loadRecordAtIndex(0);
    m_lastHitField = NoHit;
}

// Viewed-record history

void CurrentRecordEngine::insertInViewedRecordList(const std::shared_ptr<RecordData>& record)
{
    // Loads made while moving through the history, null records and records without an identifier
    // are not recorded.
    if (m_movingInViewedRecordList || !record || record->identifier().isEmpty())
        return;
    // Visiting a record from the middle of the history drops the entries ahead: [A, B, C] at A,
    // then D, gives [A, D].
    if (m_viewedRecordList.size() >= 2 && m_currentRecordInList + 1 < m_viewedRecordList.size())
        m_viewedRecordList.resize(m_currentRecordInList + 1);
    // Loading the record that is already last adds no second entry.
    if (m_viewedRecordList.isEmpty() || m_viewedRecordList.last() != record->identifier()) {
        m_viewedRecordList.append(record->identifier());
        m_currentRecordInList = m_viewedRecordList.size() - 1;
    }
}

void CurrentRecordEngine::removeFromViewedRecordList(const std::shared_ptr<RecordData>& record)
{
    if (!record)
        return;
    // The first entry stays: the history is never empty.
    for (qsizetype i = m_viewedRecordList.size() - 1; i >= 1; --i) {
        if (m_viewedRecordList.at(i) != record->identifier())
            continue;
        m_viewedRecordList.removeAt(i);
        if (i <= m_currentRecordInList)
            --m_currentRecordInList;
    }
}

// Going back needs an earlier entry; going forward needs a later one.
bool CurrentRecordEngine::canGoBackOneRecord() const
{
    return m_viewedRecordList.size() >= 2 && m_currentRecordInList > 0;
}

bool CurrentRecordEngine::canGoForwardOneRecord() const
{
    return m_viewedRecordList.size() >= 2 && m_currentRecordInList + 1 < m_viewedRecordList.size();
}

void CurrentRecordEngine::goBackOneRecord()
{
    if (m_currentRecordInList > 0)
        moveInViewedRecordList(-1);
}

void CurrentRecordEngine::goForwardOneRecord()
{
    if (m_currentRecordInList + 1 < m_viewedRecordList.size())
        moveInViewedRecordList(+1);
}

void CurrentRecordEngine::moveInViewedRecordList(qsizetype step)
{
    // The record being left is committed and autosaved before the cursor moves.
    updateCurrentRecord();
    autoSaveChanges(false);
    m_movingInViewedRecordList = true;
    m_currentRecordInList += step;
    // A record removed since falls back to the first record; the moving flag keeps that load out
    // of the history.
    loadRecord(recordForIdentifier(m_viewedRecordList.at(m_currentRecordInList)));
    m_movingInViewedRecordList = false;
}

qint64 CurrentRecordEngine::selectedPositionOfCurrentRecord() const
{
    return m_currentRecord ? indexOfRecordWithIdentifier(m_currentRecord->identifier())
                           : VKArrayCategories::NotFound;
}

// left is the position being left; the record there is offered for removal only after the move,
// once it is no longer current.
void CurrentRecordEngine::moveToRecordAtIndex(qint64 target, qint64 left)
{
    updateCurrentRecord();
    autoSaveChanges(false);
    loadRecordAtIndex(target);
    freshenWindowContentSettings();
    if (left != VKArrayCategories::NotFound)
        deleteIfEmptyRecordAtIndex(left);
}

void CurrentRecordEngine::goToFirstRecord()
{
    const qint64 left = selectedPositionOfCurrentRecord();
    if (selectedRecordCount() <= 1 || left == 0)
        return;
    moveToRecordAtIndex(0, left);
    // An empty first record is stepped past, and the move onward also removes it while at least
    // two records are selected.
    if (m_currentRecord && isEmpty(*m_currentRecord))
        goToNextRecord();
}

void CurrentRecordEngine::goToLastRecord()
{
    const qint64 left = selectedPositionOfCurrentRecord();
    if (selectedRecordCount() <= 1 || left == lastIndex())
        return;
    moveToRecordAtIndex(lastIndex(), left);
    if (m_currentRecord && isEmpty(*m_currentRecord))
        goToPreviousRecord();
}

void CurrentRecordEngine::goToNextRecord()
{
    if (selectedRecordCount() <= 1)
        return;
    const qint64 left = selectedPositionOfCurrentRecord();
    // A current record outside the selection, or at the last position, wraps to the first.
    const bool wraps = left == VKArrayCategories::NotFound || left == lastIndex();
    moveToRecordAtIndex(wraps ? 0 : left + 1, left);
}

void CurrentRecordEngine::goToPreviousRecord()
{
    if (selectedRecordCount() <= 1)
        return;
    const qint64 left = selectedPositionOfCurrentRecord();
    // The same wrap backwards: outside the selection or at the first position goes to the last.
    const bool wraps = left == VKArrayCategories::NotFound || left == 0;
    moveToRecordAtIndex(wraps ? lastIndex() : left - 1, left);
}

void CurrentRecordEngine::goToRecordAtIndex(qint64 index)
{
    const qint64 left = selectedPositionOfCurrentRecord();
    if (index == left)
        return;
    // An index outside the selection goes to the last record.
    if (m_catalog && m_catalog->isValidSelectedIndex(index))
        moveToRecordAtIndex(index, left);
    else
        goToLastRecord(); // which offers the record left behind itself, once
}

void CurrentRecordEngine::freshenWindowContentSettings()
{
    if (m_views.findBox)
        m_views.findBox->activateFindBox();
    // The field of the last find hit is forgotten, since it belonged to the record left behind.
    m_lastHitField = NoHit;
}

// Freeform Text Area

bool CurrentRecordEngine::textShouldBeginEditing() const
{
    // Editing is refused in a clone, during a sync, when only part of the text is shown and for a
    // locked record.
    if (m_isClone || m_nowSyncing || m_textShownInPart)
        return false;
    return !(m_currentRecord && m_currentRecord->recordLocked());
}

bool CurrentRecordEngine::shouldChangeText() const
{
    return !m_nowSyncing && !m_isClone;
}

void CurrentRecordEngine::textDidChange()
{
    if (m_isClone)
        return;
    // An edit means the area's text is to be stored again, even after unreadable rich text, unless
    // only part of the text is shown.
    m_keepStoredText = m_textShownInPart;
    if (m_currentRecord)
        m_currentRecord->modified();
    m_currentRecordDirty = true;
    setDatafileChanged();
}

void CurrentRecordEngine::textDidRestore()
{
    if (m_isClone)
        return;
    m_keepStoredText = m_textShownInPart;
    setDatafileChanged();
}

void CurrentRecordEngine::updateTextEditability()
{
    m_views.textArea->setEditable(textShouldBeginEditing());
}

bool CurrentRecordEngine::inListMode() const
{
    // The mode is compared with the exact string "List"; any other mode counts as not the list.
    return settings()->mode() == QLatin1String("List");
}
