#include "DatafileChanges.h"

#include "DatafileDocument.h"
#include "FieldDefinitions.h"
#include "NotificationCenter.h"
#include "ParallelChunks.h"

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

namespace {

// Whether the identifiers given differ from one another. Every record an import or a paste
// fills asks about the same list, so the last one asked about on this thread is remembered;
// held, so that no other list can take its place in memory meanwhile.
bool allDiffer(const QStringList& identifiers)
{
    thread_local QStringList asked;
    thread_local bool differ = false;
    if (asked.constData() == identifiers.constData() && asked.size() == identifiers.size() &&
        !asked.isEmpty())
        return differ;
    QStringList given;
    given.reserve(identifiers.size());
    for (const QString& identifier : identifiers) {
        if (!identifier.isEmpty())
            given.append(identifier);
    }
    given.sort();
    differ = std::adjacent_find(given.cbegin(), given.cend()) == given.cend();
    asked = identifiers;
    return differ;
}

// The first `count` values under their identifiers, cleaned, those without an identifier
// left out; `value(k)` gives the k-th.
template <typename Value>
PlistDictionary filledFrom(const QStringList& identifiers, qsizetype count, Value value)
{
    if (allDiffer(identifiers)) {
        PlistDictionary::Entries entries;
        entries.reserve(size_t(count));
        for (qsizetype k = 0; k < count; ++k) {
            if (!identifiers[k].isEmpty())
                entries.push_back({identifiers[k], RecordData::cleanedFieldValue(value(k))});
        }
        return PlistDictionary::fromDistinctEntries(std::move(entries));
    }
    PlistDictionary filled;
    filled.reserve(count);
    for (qsizetype k = 0; k < count; ++k) {
        if (!identifiers[k].isEmpty())
            filled.insert(identifiers[k], RecordData::cleanedFieldValue(value(k)));
    }
    return filled;
}

} // namespace

bool DatafileChanges::writeField(const std::shared_ptr<RecordData>& record,
                                 const QString& identifier, const QString& value, Kind kind)
{
    if (!record || identifier.isEmpty())
        return false;
    const QString cleaned = RecordData::cleanedFieldValue(value);
    const PlistValue* stored = record->fields().find(identifier);
    const QString* storedValue = stored ? stored->asString() : nullptr;
    if (storedValue ? *storedValue == cleaned : cleaned.isEmpty())
        return false;
    // A number another program stored is shown as its text: that text coming back unchanged
    // leaves the number as it is.
    if (stored && stored->isNumber() && stored->stringValue() == cleaned)
        return false;
    // A value stored with breaks (by another program or a peer) is shown and edited on one
    // line: that line coming back unchanged leaves the stored value as it is.
    if (storedValue && RecordData::cleanedFieldValue(*storedValue) == cleaned)
        return false;
    // The record's own dictionary, changed in place: every holder of it sees the value.
    PlistDictionary fields = record->fields();
    fields.insert(identifier, cleaned);
    record->setFields(fields, RecordData::ChangeKey());
    changed(*record, kind);
    return true;
}

bool DatafileChanges::editField(const std::shared_ptr<RecordData>& record,
                                const QString& identifier, const QString& value)
{
    if (!record)
        return false;
    const PlistValue* stored = record->fields().find(identifier);
    std::optional<PlistValue> before = stored ? std::optional<PlistValue>(*stored) : std::nullopt;
    if (!writeField(record, identifier, value, Kind::Edit))
        return false;
    registerFieldRestore(record, identifier, std::move(before));
    return true;
}

void DatafileChanges::registerFieldRestore(const std::shared_ptr<RecordData>& record,
                                           const QString& identifier,
                                           std::optional<PlistValue> value)
{
    // The door and the undo manager are the document's: the step cannot outlive the door.
    // The record may be gone by then, and is not held for the step's sake.
    m_document.undoManager().registerUndo(
        [this, weak = std::weak_ptr<RecordData>(record), identifier, value = std::move(value)] {
            restoreField(weak, identifier, value);
        });
}

void DatafileChanges::restoreField(const std::weak_ptr<RecordData>& weak, const QString& identifier,
                                   const std::optional<PlistValue>& value)
{
    const std::shared_ptr<RecordData> record = weak.lock();
    // A record deleted since is not brought back by writing to it.
    if (!record || records().recordForIdentifier(record->identifier()) != record)
        return;
    const PlistValue* stored = record->fields().find(identifier);
    std::optional<PlistValue> now = stored ? std::optional<PlistValue>(*stored) : std::nullopt;
    PlistDictionary fields = record->fields();
    if (value)
        fields.insert(identifier, *value);
    else
        fields.remove(identifier);
    record->setFields(fields, RecordData::ChangeKey());
    changed(*record, Kind::Restore);
    // Registered while undoing, this is the redo; while redoing, the undo again.
    registerFieldRestore(record, identifier, std::move(now));
}

bool DatafileChanges::writeText(const std::shared_ptr<RecordData>& record, const QString& plainText,
                                const RichText& rtfd, Kind kind)
{
    if (!record)
        return false;
    // A mobile datafile keeps the plain text alone.
    const bool rich = !m_document.isMobile() && rtfd;
    QByteArray richText = rich ? rtfd() : QByteArray();
    const bool plainChanged = plainText != record->textString();
    const bool richChanged = rich && richText != record->textRTFD();
    if (!plainChanged && !richChanged)
        return false;
    const RecordData::ChangeKey key;
    if (plainChanged)
        record->setTextString(plainText, key);
    if (richChanged)
        record->setTextRTFD(std::move(richText), key);
    // A view's commit rewrites the rich text as the view holds it each time: only a new
    // plain text is news for the other windows.
    if (kind != Kind::Commit || plainChanged)
        changed(*record, kind);
    return true;
}

bool DatafileChanges::writeText(const std::shared_ptr<RecordData>& record, const QString& plainText,
                                const QByteArray& rtfd, Kind kind)
{
    return writeText(
        record, plainText, [&rtfd] { return rtfd; }, kind);
}

bool DatafileChanges::removeValuesOfUndefinedFields()
{
    const std::shared_ptr<DatafileSettingsData>& settings = m_document.datafileSettings();
    const QSet<QString> defined = FieldDefinitions::identifiers(settings->fields());
    // New records would be numbered into a field that no longer exists.
    if (!settings->autoAddContentFieldID().isEmpty() &&
        !defined.contains(settings->autoAddContentFieldID()))
        settings->setAutoAddContentFieldID(QStringLiteral(""));
    bool removed = false;
    QStringList undefined;
    for (const std::shared_ptr<RecordData>& record : records().collection()) {
        if (!record)
            continue;
        // In place: the record's own dictionary.
        PlistDictionary values = record->fields();
        undefined.clear();
        for (const PlistDictionary::Entry& entry : values) {
            if (!defined.contains(entry.key))
                undefined.append(entry.key);
        }
        for (const QString& key : std::as_const(undefined))
            values.remove(key);
        removed = removed || !undefined.isEmpty();
    }
    return removed;
}

std::shared_ptr<RecordData> DatafileChanges::addRecord(const QString& afterIdentifier,
                                                       const Filler& fill)
{
    const std::shared_ptr<RecordData> record = RecordData::record();
    addNewRecord(record, Placement::AtEnd, afterIdentifier, fill);
    return record;
}

QList<std::shared_ptr<RecordData>>
DatafileChanges::addRecordsKeepingIdentifiers(const QList<KeptRecord>& incoming,
                                              Placement placement)
{
    QList<std::shared_ptr<RecordData>> added;
    if (incoming.isEmpty())
        return added;
    const std::shared_ptr<SubsetSortedData>& catalog = m_document.datafileCatalog();
    QSet<QString> wanted;
    for (const KeptRecord& kept : incoming)
        wanted.insert(kept.identifier);
    // An entry without its record takes the identifier too, as it does for one record.
    const QHash<QString, qsizetype> listed = catalog->firstPositionsOf(wanted);
    added.reserve(incoming.size());
    records().reserve(records().count() + incoming.size());
    QList<std::pair<QString, QString>> placed;
    placed.reserve(incoming.size());
    for (const KeptRecord& kept : incoming) {
        const std::shared_ptr<RecordData> record = RecordData::record();
        const bool taken =
            records().recordForIdentifier(kept.identifier) || listed.contains(kept.identifier);
        if (!kept.identifier.isEmpty() && !taken)
            record->setIdentifier(kept.identifier);
        records().setRecord(record, record->identifier());
        placed.append({record->identifier(), kept.afterIdentifier});
        added.append(record);
    }
    if (placement == Placement::AtBeginning) {
        QStringList identifiers;
        identifiers.reserve(placed.size());
        for (const auto& [identifier, after] : placed)
            identifiers.append(identifier);
        catalog->insertIdentifiersAtBeginning(identifiers);
    } else {
        catalog->insertIdentifiers(placed);
    }
    for (qsizetype index = 0; index < added.size(); ++index) {
        const std::shared_ptr<RecordData>& record = added.at(index);
        if (const Filler& fill = incoming.at(index).fill) {
            Batch batch(*this);
            fill(record, 0);
            m_pendingSet.remove(record->identifier());
            m_pendingChanges.removeOne(record->identifier());
        }
    }
    markEdited();
    for (qsizetype index = 0; index < added.size(); ++index) {
        post(DidAddRecordNotification,
             {{NewIdentifierKey, added.at(index)->identifier()},
              {AfterIdentifierKey, placement == Placement::AtBeginning
                                       ? QString()
                                       : incoming.at(index).afterIdentifier}});
    }
    return added;
}

void DatafileChanges::addNewRecord(const std::shared_ptr<RecordData>& record, Placement placement,
                                   const QString& afterIdentifier, const Filler& fill)
{
    records().setRecord(record, record->identifier());
    if (placement == Placement::AtBeginning)
        m_document.datafileCatalog()->insertIdentifierAtBeginning(record->identifier());
    else
        m_document.datafileCatalog()->insertIdentifier(record->identifier(), afterIdentifier);
    if (fill) {
        // What fills it is announced with the addition, not as a change of its own.
        Batch batch(*this);
        fill(record, 0);
        m_pendingSet.remove(record->identifier());
        m_pendingChanges.removeOne(record->identifier());
    }
    markEdited();
    post(DidAddRecordNotification,
         {{NewIdentifierKey, record->identifier()},
          {AfterIdentifierKey, placement == Placement::AtBeginning ? QString() : afterIdentifier}});
}

void DatafileChanges::reserveForNewRecords(qsizetype count)
{
    if (count <= 0)
        return;
    records().reserve(records().count() + count);
    m_document.datafileCatalog()->reserveForAdded(count);
}

QList<std::shared_ptr<RecordData>> DatafileChanges::addRecords(qsizetype count, Placement placement,
                                                               const Filler& fill)
{
    if (count <= 0)
        return {};
    const NewRecords added = addNewRecords(count, placement, {});
    if (fill) {
        // What fills them is announced with their addition, not as changes of their own.
        Batch batch(*this);
        for (qsizetype index = 0; index < count; ++index)
            fill(added.records.at(index), index);
        forgetChangesOf(added.identifiers);
    }
    markEdited();
    post(DidAddRecordsNotification, {{NewIdentifiersKey, added.identifiers}});
    return added.records;
}

QList<std::shared_ptr<RecordData>>
DatafileChanges::addRecordsFilledSideBySide(qsizetype count, Placement placement,
                                            const FillerForRun& fillerForRun)
{
    if (count <= 0)
        return {};
    const NewRecords added = addNewRecords(count, placement, fillerForRun);
    markEdited();
    post(DidAddRecordsNotification, {{NewIdentifiersKey, added.identifiers}});
    return added.records;
}

DatafileChanges::NewRecords DatafileChanges::addNewRecords(qsizetype count, Placement placement,
                                                           const FillerForRun& fillerForRun)
{
    NewRecords added;
    added.records.resize(count);
    added.identifiers.resize(count);
    std::vector<PlistValue> entries(static_cast<size_t>(count));
    // The record and its identifier once more, for the collection to take over: their
    // counts of holders are raised where they are made, not on the window's thread.
    std::vector<std::pair<QString, std::shared_ptr<RecordData>>> stored(static_cast<size_t>(count));
    // Written through pointers taken here: each run writes only its own places.
    std::shared_ptr<RecordData>* madeRecords = added.records.data();
    QString* madeIdentifiers = added.identifiers.data();
    const std::shared_ptr<SubsetSortedData>& catalog = m_document.datafileCatalog();
    DatafileRecordsData& collection = records();
    collection.reserve(collection.count() + count);
    // What needs no shared state is made on all cores: the records with their identifiers
    // and stamps, what fills them and their catalog entries. The window's thread meanwhile
    // stores each run made, in order.
    qsizetype storedCount = 0;
    try {
        forEachChunkTakenInOrder(
            count,
            [&](qsizetype begin, qsizetype end) {
                const Filler fill = fillerForRun ? fillerForRun() : Filler();
                for (qsizetype index = begin; index < end; ++index) {
                    std::shared_ptr<RecordData> record = RecordData::record();
                    if (fill)
                        fill(record, index);
                    const QString& identifier = record->identifier();
                    madeIdentifiers[index] = identifier;
                    entries[size_t(index)] = catalog->catalogDictionaryWithIdentifier(identifier);
                    stored[size_t(index)] = {identifier, record};
                    madeRecords[index] = std::move(record);
                }
            },
            [&](qsizetype begin, qsizetype end) {
                for (qsizetype index = begin; index < end; ++index) {
                    auto& [identifier, record] = stored[size_t(index)];
                    collection.setRecord(std::move(record), std::move(identifier));
                    storedCount = index + 1;
                }
            },
            256);
    } catch (...) {
        // None of them was placed: those stored go again, and the datafile is as it was.
        for (qsizetype index = 0; index < storedCount; ++index)
            collection.removeRecordForIdentifier(madeIdentifiers[index]);
        throw;
    }
    catalog->insertEntriesAtEnd(std::move(entries));
    if (placement == Placement::AtBeginning) {
        // The new records, in their order, before the ones that were there.
        const PlistArray all = catalog->sortedArray();
        PlistArray reordered;
        reordered.reserve(all.size());
        const qsizetype firstAdded = all.size() - count;
        for (qsizetype index = firstAdded; index < all.size(); ++index)
            reordered.append(all.at(index));
        for (qsizetype index = 0; index < firstAdded; ++index)
            reordered.append(all.at(index));
        catalog->popCatalog(reordered);
        catalog->rebuildSelectedIdentifiers();
    } else {
        catalog->selectAddedAtEnd(added.identifiers);
    }
    return added;
}

void DatafileChanges::forgetChangesOf(const QStringList& identifiers)
{
    if (m_pendingSet.isEmpty())
        return;
    const QSet<QString> fresh(identifiers.cbegin(), identifiers.cend());
    m_pendingChanges.removeIf(
        [&](const QString& identifier) { return fresh.contains(identifier); });
    m_pendingSet.subtract(fresh);
}

void DatafileChanges::fillNewRecord(const std::shared_ptr<RecordData>& record,
                                    const QStringList& identifiers, const QStringList& values,
                                    const std::optional<QString>& plainText, const QByteArray& rtfd,
                                    Kind kind)
{
    fillNewRecord(record, filledValues(identifiers, values), plainText, rtfd, kind);
}

PlistDictionary DatafileChanges::filledValues(const QStringList& identifiers,
                                              const QStringList& values)
{
    return filledFrom(identifiers, std::min(identifiers.size(), values.size()),
                      [&](qsizetype k) -> const QString& { return values[k]; });
}

PlistDictionary DatafileChanges::filledValues(const QStringList& identifiers, QStringList&& values)
{
    // A list held elsewhere too keeps its values: taking them would copy it first.
    if (!values.isDetached())
        return filledValues(identifiers, std::as_const(values));
    PlistDictionary filled = filledFrom(identifiers, std::min(identifiers.size(), values.size()),
                                        [&](qsizetype k) { return std::move(values[k]); });
    values = QStringList();
    return filled;
}

void DatafileChanges::fillNewRecord(const std::shared_ptr<RecordData>& record,
                                    PlistDictionary values, const std::optional<QString>& plainText,
                                    const QByteArray& rtfd, Kind kind)
{
    if (!record)
        return;
    const RecordData::ChangeKey key;
    if (record->fields().isEmpty()) {
        record->setFields(std::move(values), key);
    } else {
        // The record's own dictionary, filled in place.
        PlistDictionary fields = record->fields();
        for (const PlistDictionary::Entry& entry : values)
            fields.insert(entry.key, entry.value);
    }
    if (plainText) {
        record->setTextString(*plainText, key);
        // A mobile datafile keeps the plain text alone.
        if (!m_document.isMobile() && !rtfd.isEmpty())
            record->setTextRTFD(rtfd, key);
    }
    stamp(*record, kind);
}

PlistDictionary DatafileChanges::writtenValues(const QStringList& identifiers,
                                               const QList<const QString*>& values)
{
    PlistDictionary written;
    const qsizetype count = std::min(identifiers.size(), values.size());
    written.reserve(count);
    for (qsizetype k = 0; k < count; ++k) {
        if (identifiers[k].isEmpty() || !values[k])
            continue;
        const QString cleaned = RecordData::cleanedFieldValue(*values[k]);
        const PlistValue* stored = written.find(identifiers[k]);
        const QString* storedValue = stored ? stored->asString() : nullptr;
        if (storedValue ? *storedValue == cleaned : cleaned.isEmpty())
            continue;
        written.insert(identifiers[k], cleaned);
    }
    return written;
}

void DatafileChanges::writeNewRecord(const std::shared_ptr<RecordData>& record,
                                     PlistDictionary values, QString plainText, QByteArray rtfd,
                                     Kind kind)
{
    if (!record)
        return;
    const RecordData::ChangeKey key;
    bool changed = false;
    // The values move in: touching texts made on other threads costs more than writing.
    if (plainText != record->textString()) {
        record->setTextString(std::move(plainText), key);
        changed = true;
    }
    // A mobile datafile keeps the plain text alone.
    if (!m_document.isMobile() && rtfd != record->textRTFD()) {
        record->setTextRTFD(std::move(rtfd), key);
        changed = true;
    }
    if (!values.isEmpty()) {
        // Nobody holds a new record's empty dictionary yet: the written one takes its place.
        record->setFields(std::move(values), key);
        changed = true;
    }
    if (changed)
        stamp(*record, kind);
}

void DatafileChanges::removeRecord(const std::shared_ptr<RecordData>& record, Tombstone tombstone)
{
    if (!record)
        return;
    const QString identifier = record->identifier();
    const std::shared_ptr<DatafileSettingsData>& settings = m_document.datafileSettings();
    if (tombstone == Tombstone::Kept && !settings->syncID().isEmpty())
        settings->addDeletedIdentifier(identifier);
    post(WillDeleteRecordNotification, {{IdentifierKey, identifier}});
    // Each window's own observer takes it out of the catalog; without one it must still go.
    m_document.datafileCatalog()->deleteIdentifier(identifier);
    records().removeRecordForIdentifier(identifier);
    m_pendingSet.remove(identifier);
    m_pendingChanges.removeOne(identifier);
}

void DatafileChanges::removeRecords(const QList<std::shared_ptr<RecordData>>& records)
{
    QStringList identifiers;
    identifiers.reserve(records.size());
    for (const std::shared_ptr<RecordData>& record : records) {
        if (record)
            identifiers.append(record->identifier());
    }
    if (identifiers.size() < 2) {
        for (const std::shared_ptr<RecordData>& record : records)
            removeRecord(record);
        return;
    }
    const std::shared_ptr<DatafileSettingsData>& settings = m_document.datafileSettings();
    if (!settings->syncID().isEmpty())
        settings->addDeletedIdentifiers(identifiers);
    deleteFromCatalog(identifiers);
    forgetRecords(identifiers);
}

void DatafileChanges::takeBackNewRecords(const QList<std::shared_ptr<RecordData>>& records)
{
    QStringList identifiers;
    identifiers.reserve(records.size());
    for (const std::shared_ptr<RecordData>& record : records) {
        if (record)
            identifiers.append(record->identifier());
    }
    if (identifiers.isEmpty())
        return;
    // Moved meanwhile: their entries are looked for.
    if (!m_document.datafileCatalog()->deleteLastEntries(identifiers))
        deleteFromCatalog(identifiers);
    forgetRecords(identifiers);
}

void DatafileChanges::deleteFromCatalog(const QStringList& identifiers)
{
    const std::shared_ptr<SubsetSortedData> catalog = m_document.datafileCatalog();
    catalog->beginDeletions();
    try {
        post(WillDeleteRecordsNotification, {{IdentifiersKey, identifiers}});
        // Each window's own observer takes them out of the catalog; without one they must
        // still go.
        for (const QString& identifier : identifiers)
            catalog->deleteIdentifier(identifier);
    } catch (...) {
        catalog->endDeletions();
        throw;
    }
    catalog->endDeletions();
}

void DatafileChanges::forgetRecords(const QStringList& identifiers)
{
    DatafileRecordsData& stored = this->records();
    for (const QString& identifier : identifiers)
        stored.removeRecordForIdentifier(identifier);
    if (!m_pendingSet.isEmpty()) {
        const QSet<QString> gone(identifiers.cbegin(), identifiers.cend());
        m_pendingChanges.removeIf(
            [&](const QString& identifier) { return gone.contains(identifier); });
        m_pendingSet.subtract(gone);
    }
}

DatafileRecordsData& DatafileChanges::records() const
{
    // The records the datafile's catalog lists, which are the document's own.
    return *m_document.datafileCatalog()->records();
}

void DatafileChanges::changed(RecordData& record, Kind kind)
{
    stamp(record, kind);
    // The view's own commit: the typing marked the datafile already.
    if (kind != Kind::Commit)
        markEdited();
    postChange(record.identifier());
}

void DatafileChanges::stamp(RecordData& record, Kind kind)
{
    switch (kind) {
    case Kind::Edit:
        record.modified();
        break;
    case Kind::Bulk:
    case Kind::Restore:
        record.setNeedsSync(true);
        break;
    case Kind::Commit:
        break;
    }
}

void DatafileChanges::markEdited()
{
    // While a sync runs it decides what the datafile's edited state is.
    if (!m_document.nowSyncing())
        m_document.updateChangeCount(Document::ChangeType::Done);
}

void DatafileChanges::postChange(const QString& identifier)
{
    if (m_batches == 0) {
        post(DidChangeRecordNotification, {{IdentifierKey, identifier}});
        return;
    }
    if (!m_pendingSet.contains(identifier)) {
        m_pendingSet.insert(identifier);
        m_pendingChanges.append(identifier);
    }
}

void DatafileChanges::post(const QString& name, const QVariantMap& userInfo)
{
    NotificationCenter::defaultCenter().postNotification(name, &m_document, userInfo);
}

void DatafileChanges::endBatch(bool announce)
{
    if (m_batches == 0 || --m_batches > 0)
        return;
    const QStringList changedRecords = std::exchange(m_pendingChanges, {});
    m_pendingSet.clear();
    if (!announce || changedRecords.isEmpty())
        return;
    if (changedRecords.size() == 1)
        post(DidChangeRecordNotification, {{IdentifierKey, changedRecords.front()}});
    else
        post(DidChangeRecordNotification, {{IdentifiersKey, changedRecords}});
}

DatafileChanges::Batch::Batch(DatafileChanges& changes)
    : m_changes(changes), m_exceptions(std::uncaught_exceptions())
{
    ++m_changes.m_batches;
}

DatafileChanges::Batch::~Batch() noexcept(false)
{
    // Unwinding, nobody may be told: a notice that throws here would end the program.
    m_changes.endBatch(std::uncaught_exceptions() == m_exceptions);
}
