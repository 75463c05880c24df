/*
 * Keeps a catalog of small entry dictionaries in step with the record collection, each entry
 * naming one record by its identifier under IdentifierKey. Lookups go from an entry to its
 * identifier to its record. initWithSortedArray adopts the array it is given, or builds one entry
 * per record and sorts them when no array or an empty one is given. pushCatalog saves the current
 * array and puts fresh entries in its place, and popCatalog restores the saved array. The position
 * lookups scan in catalog order, and firstPositionsOf splits its scan into chunks run by
 * forEachChunk.
 */
#include "SortedData.h"

#include "ParallelChunks.h"

#include <mutex>

void SortedData::initWithSortedArray(const std::optional<PlistArray>& array,
                                     std::shared_ptr<DatafileRecordsData> records,
                                     std::shared_ptr<VKSortCriteriaData> criteria)
{
    // Read from the array as given, before initWithArray takes it: with nullopt or an empty array,
    // the catalog is rebuilt from the records and sorted.
    const bool hadEntries = array && !array->isEmpty();
    initWithArray(array, std::move(criteria));
    // Set before the rebuild below, which reads the collection to make its entries.
    m_records = std::move(records);
    if (!hadEntries)
        rebuildCatalog(true);
}

std::shared_ptr<VKSortCriteriaData> SortedData::newSortCriteria() const
{
    return SortCriteriaData::criteria();
}

PlistDictionary SortedData::catalogDictionaryWithIdentifier(const QString& identifier) const
{
    return PlistDictionary{{IdentifierKey, identifier}};
}

void SortedData::rebuildCatalog(bool sort)
{
    PlistArray entries;
    if (m_records) {
        entries.reserve(m_records->count());
        // Without a sort, the entries follow the collection's own iteration order.
        for (auto it = m_records->collection().cbegin(); it != m_records->collection().cend(); ++it)
            entries.append(catalogDictionaryWithIdentifier(it.key()));
    }
    setSortedArray(entries);
    if (sort)
        this->sort();
}

PlistArray SortedData::pushCatalog()
{
    PlistArray saved = sortedArray().shallowCopy();
    // New entries in the order shown, so that a stable sort after this keeps the earlier
    // of two equal records first; a catalog that names other records than the collection
    // holds is made from the collection.
    if (!m_records || saved.size() != m_records->count()) {
        // Not sorted here: the fresh entries take the collection's order, while the caller still
        // gets the old array back to restore with popCatalog.
        rebuildCatalog(false);
        return saved;
    }
    // Made side by side: a large catalog makes many.
    PlistArray::Items entries(size_t(saved.size()));
    forEachChunk(saved.size(), [&](qsizetype begin, qsizetype end) {
        for (qsizetype index = begin; index < end; ++index)
            entries[size_t(index)] = catalogDictionaryWithIdentifier(identifierOfEntry(saved.at(index)));
    });
    adoptSortedArray(PlistArray(std::move(entries)));
    return saved;
}

PlistArray SortedData::fieldDefinitions() const
{
    // With no source set, this is an empty list, so whole-record sorts and the AllFields term see
    // no fields.
    return m_fieldDefinitions ? m_fieldDefinitions() : PlistArray();
}

QString SortedData::identifierOfEntry(const PlistValue& entry)
{
    if (const PlistDictionary* dictionary = entry.asDictionary()) {
        if (const PlistValue* identifier = dictionary->find(IdentifierKey)) {
            if (const QString* text = identifier->asString())
                return *text;
        }
    }
    return {};
}

// A linear scan from the front, so among duplicate entries only the first is ever found; a null
// identifier matches the first entry that names none.
qsizetype SortedData::indexOfIdentifier(const QString& identifier) const
{
    const PlistArray& entries = sortedArray();
    for (qsizetype index = 0; index < entries.size(); ++index) {
        if (identifierOfEntry(entries.at(index)) == identifier)
            return index;
    }
    return -1;
}

QHash<QString, qsizetype> SortedData::firstPositionsOf(const QSet<QString>& identifiers) const
{
    QHash<QString, qsizetype> positions;
    if (identifiers.isEmpty())
        return positions;
    const PlistArray& entries = sortedArray();
    // A null string stands for entries that name no identifier, so named can stay a reference
    // without a copy.
    static const QString none;
    std::mutex found;
    forEachChunk(entries.size(), [&](qsizetype begin, qsizetype end) {
        // Each chunk keeps its own first positions without the lock and takes the lock only once,
        // to merge them.
        QHash<QString, qsizetype> chunk;
        for (qsizetype index = begin; index < end; ++index) {
            const PlistDictionary* dictionary = entries.at(index).asDictionary();
            const PlistValue* value = dictionary ? dictionary->find(IdentifierKey) : nullptr;
            const QString* identifier = value ? value->asString() : nullptr;
            const QString& named = identifier ? *identifier : none;
            if (identifiers.contains(named) && !chunk.contains(named))
                chunk.insert(named, index);
        }
        const std::lock_guard lock(found);
        for (auto it = chunk.cbegin(); it != chunk.cend(); ++it) {
            // Chunks finish in any order, so the smaller position wins: with A at 10 in one chunk
            // and at 600 in another, 10 is kept either way.
            auto known = positions.find(it.key());
            if (known == positions.end())
                positions.insert(it.key(), it.value());
            else
                *known = std::min(*known, it.value());
        }
    });
    return positions;
}

const RecordData* SortedData::recordForEntry(const PlistValue& entry) const
{
    if (!m_records)
        return nullptr;
    // Runs once per entry in every selection and sort: no copies of the identifier or
    // of the record's pointer.
    const PlistDictionary* dictionary = entry.asDictionary();
    const PlistValue* identifier = dictionary ? dictionary->find(IdentifierKey) : nullptr;
    const QString* text = identifier ? identifier->asString() : nullptr;
    if (!text)
        return nullptr;
    const auto& collection = m_records->collection();
    const auto found = collection.constFind(*text);
    return found == collection.cend() ? nullptr : found->get();
}
