/*
 * Reads and writes a datafile's property list, whose top dictionary holds settings, records and a
 * catalog. Every read passes through partsOf, which checks the shape of the three parts and leaves
 * out values XML cannot store. read also has RecordsMade turn each record's dictionary into a
 * record as the XML reader hands it over. contentsOf then builds the settings and the records
 * collection from plain dictionaries or from records already made. Writing streams each record's
 * entries from the record itself, marking those still to sync. catalogMatchesRecords checks the
 * record order against the records, and catalogForRecords rebuilds one from them.
 */
#include "DatafileFormat.h"

#include "Localization.h"
#include "ParallelChunks.h"
#include "PlistXmlWriter.h"
#include "PropertyList.h"
#include "SortedData.h"
#include "StringFormat.h"
#include "SubsetSortedData.h"
#include "SystemLog.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace {

template <typename Value> DatafileFormat::Result<Value> failure(const QString& message)
{
    return {std::nullopt, PlistError{message, -1, 0}};
}

template <typename Value> DatafileFormat::Result<Value> damagedRecord(const QString& identifier)
{
    return failure<Value>(
        stringWithFormat(localized(QStringLiteral("The record %@ is damaged.")), identifier));
}

} // namespace

// Records made while the file is parsed, from each record's dictionary as the reader hands
// it over, so that no dictionary of a record outlives its parsing.
class DatafileFormat::RecordsMade {
public:
    using RecordPointer = DatafileRecordsData::RecordPointer;

    // The callback is held by reference, so it must outlive this object; read keeps both for the
    // whole parse.
    explicit RecordsMade(const RecordMade& made) : m_told(made) {}

    const PlistXmlReader::Handover& handover() const { return m_handover; }
    bool isEmpty() const { return m_made.empty(); }
    // The record a UID read stands for; nullptr for any other value.
    RecordPointer recordFor(const PlistValue& value) const
    {
        const PlistUid* uid = value.asUid();
        // A UID beyond the records made, or a value that is not a UID, yields nullptr, which
        // contentsOf reports as a damaged record.
        return uid && uid->value < m_made.size() ? m_made[size_t(uid->value)] : nullptr;
    }

private:
    const RecordMade& m_told;
    std::mutex m_lock;
    std::vector<RecordPointer> m_made;
    // Each dictionary handed over becomes a record at once and is replaced in the parsed tree by a
    // UID of its index, so the third one handed over reads back as UID 2. The callback is told
    // outside the lock, and the lock keeps each append paired with its index. A record that could
    // not be made is still stored as null, so its UID later finds nothing.
    const PlistXmlReader::Handover m_handover{
        RecordsKey, [this](const QString& key, PlistDictionary&& dictionary) {
            RecordPointer record = DatafileRecordsData::recordFromDictionary(key, dictionary);
            if (record && m_told)
                m_told(key, *record);
            const std::lock_guard lock(m_lock);
            m_made.push_back(std::move(record));
            return PlistUid{quint64(m_made.size() - 1)};
        }};
};

// Without a handover, every record stays a dictionary in parts.records.
DatafileFormat::Result<DatafileFormat::Parts> DatafileFormat::readParts(QByteArrayView bytes)
{
    return partsOf(readPropertyList(bytes));
}

DatafileFormat::Result<DatafileFormat::Parts> DatafileFormat::readParts(QIODevice& device)
{
    return partsOf(readPropertyList(device));
}

DatafileFormat::Result<DatafileFormat::Parts>
DatafileFormat::readParts(QByteArrayView bytes, const PlistXmlReader::Handover& handover)
{
    // Records handed over appear in the parts as UIDs, which partsOf then accepts in place of
    // dictionaries.
    return partsOf(readPropertyList(bytes, handover), true);
}

DatafileFormat::Result<DatafileFormat::Parts> DatafileFormat::partsOf(const PlistReadResult& read,
                                                                      bool recordsHandedOver)
{
    // The reader's error keeps its other fields; only its message is replaced by one that wraps
    // the reader's own text.
    if (!read.ok()) {
        PlistError error = *read.error;
        error.message = stringWithFormat(
            localized(QStringLiteral("The file is not a datafile or is damaged (%@).")),
            read.error->toString());
        return {std::nullopt, error};
    }
    const PlistDictionary* top = read.value.asDictionary();
    if (!top)
        return failure<Parts>(localized(QStringLiteral("The file is not a datafile.")));
    const PlistValue* settings = top->find(SettingsKey);
    const PlistValue* records = top->find(RecordsKey);
    const PlistValue* catalog = top->find(CatalogKey);
    // Settings and records must be dictionaries. A missing catalog is allowed and becomes empty,
    // but a catalog of another type counts as damage.
    if (!settings || !settings->isDictionary())
        return failure<Parts>(localized(QStringLiteral("The datafile has no settings.")));
    if (!records || !records->isDictionary())
        return failure<Parts>(localized(QStringLiteral("The datafile has no records.")));
    if (catalog && !catalog->isArray())
        return failure<Parts>(localized(QStringLiteral("The datafile's record order is damaged.")));

    Parts parts{*settings->asDictionary(), *records->asDictionary(),
                catalog ? *catalog->asArray() : PlistArray()};
    // A record that is neither a dictionary nor, when records were handed over, a UID is reported
    // by its key.
    for (const PlistDictionary::Entry& entry : parts.records) {
        if (!entry.value.isDictionary() && !(recordsHandedOver && entry.value.isUid()))
            return damagedRecord<Parts>(entry.key);
    }
    leaveOutWhatXmlCannotHold(parts);
    // Every catalog entry must be a dictionary, checked in its storable form.
    for (const PlistValue& entry : parts.catalog) {
        if (!entry.isDictionary())
            return failure<Parts>(
                localized(QStringLiteral("The datafile's record order is damaged.")));
    }
    return {std::move(parts), {}};
}

void DatafileFormat::leaveOutWhatXmlCannotHold(Parts& parts)
{
    // A binary property list can hold a null or a UID, which a datafile, written as XML,
    // cannot: kept, they would fail every save. Left out, what reads them finds its
    // default. (A record handed over while parsing stands as a UID of our own.)
    QStringList cleaned;
    // A copy is made only when a part holds such a value, so a file without one costs only the
    // check.
    if (!PlistValue(parts.settings).hasXmlForm()) {
        parts.settings = *PlistValue(parts.settings).xmlFormCopy().asDictionary();
        cleaned.append(SettingsKey);
    }
    // Gathered first and inserted after the loop, so the dictionary is not changed while it is
    // iterated. UIDs that stand for records handed over are not dictionaries and stay as they are.
    std::vector<PlistDictionary::Entry> storableRecords;
    for (const PlistDictionary::Entry& entry : parts.records) {
        if (entry.value.isDictionary() && !entry.value.hasXmlForm())
            storableRecords.push_back({entry.key, entry.value.xmlFormCopy()});
    }
    for (PlistDictionary::Entry& entry : storableRecords)
        parts.records.insert(entry.key, std::move(entry.value));
    if (!storableRecords.empty())
        cleaned.append(RecordsKey);
    if (!PlistValue(parts.catalog).hasXmlForm()) {
        parts.catalog = *PlistValue(parts.catalog).xmlFormCopy().asArray();
        cleaned.append(CatalogKey);
    }
    if (!cleaned.isEmpty()) {
        // One log line names every part that was cleaned, its names quoted and joined.
        SystemLog::log(QStringLiteral("The datafile holds values it cannot store (null or UID) "
                                      "in \"%1\"; they are not used.")
                           .arg(cleaned.join(QStringLiteral("\", \""))));
    }
}

DatafileFormat::Result<DatafileFormat::Contents> DatafileFormat::read(QByteArrayView bytes,
                                                                      const RecordMade& told)
{
    // made lives until contentsOf has taken its records, since the parsed parts hold only UIDs
    // that index into it.
    RecordsMade made(told);
    Result<Parts> parts = partsOf(readPropertyList(bytes, made.handover()), true);
    return parts.ok() ? contentsOf(std::move(*parts.value), &made)
                      : Result<Contents>{std::nullopt, parts.error};
}

DatafileFormat::Result<DatafileFormat::Contents> DatafileFormat::read(QIODevice& device,
                                                                      const RecordMade& told)
{
    RecordsMade made(told);
    Result<Parts> parts = partsOf(readPropertyList(device, made.handover()), true);
    return parts.ok() ? contentsOf(std::move(*parts.value), &made)
                      : Result<Contents>{std::nullopt, parts.error};
}

DatafileFormat::Result<DatafileFormat::Contents> DatafileFormat::contentsOf(Parts parts)
{
    return contentsOf(std::move(parts), nullptr);
}

DatafileFormat::Result<DatafileFormat::Contents> DatafileFormat::contentsOf(Parts parts,
                                                                            const RecordsMade* made)
{
    // Settings this code cannot read fail the whole read as a datafile from a newer version.
    std::shared_ptr<DatafileSettingsData> settings =
        DatafileSettingsData::settingsWithDictionary(parts.settings);
    if (!settings)
        return failure<Contents>(
            localized(QStringLiteral("The datafile was written by a newer version of Norva.")));
    // A mismatch does not fail the read: it is returned in Contents for the caller to act on.
    const bool matches = catalogMatchesRecords(parts.catalog, parts.records);
    std::shared_ptr<DatafileRecordsData> records;
    if (!made) {
        // Parts a caller gives may be shared, so they are left as they are.
        records = std::make_shared<DatafileRecordsData>(parts.records);
    } else if (made->isEmpty()) {
        // A binary file hands nothing over (and a UID of its own is no record): each
        // record's dictionary goes as it is made.
        for (const PlistDictionary::Entry& entry : parts.records) {
            if (entry.value.isUid())
                return damagedRecord<Contents>(entry.key);
        }
        // takeEntries moves the dictionaries out, since these parts belong to this call alone.
        records = std::make_shared<DatafileRecordsData>(parts.records.takeEntries());
    } else {
        // Each record key maps to the record its UID indexes; a single UID that matches no record
        // made fails the whole read.
        QHash<QString, DatafileRecordsData::RecordPointer> collection;
        collection.reserve(parts.records.size());
        for (const PlistDictionary::Entry& entry : parts.records) {
            DatafileRecordsData::RecordPointer record = made->recordFor(entry.value);
            if (!record)
                return damagedRecord<Contents>(entry.key);
            collection.insert(entry.key, std::move(record));
        }
        records = std::make_shared<DatafileRecordsData>();
        records->setCollection(collection);
    }
    return {Contents{std::move(settings), std::move(records), std::move(parts.catalog), matches},
            {}};
}

bool DatafileFormat::write(const Parts& parts, QIODevice& device)
{
    // Writes the parts as given, in the order settings, records, catalog.
    const PlistDictionary top{{SettingsKey, parts.settings},
                              {RecordsKey, parts.records},
                              {CatalogKey, parts.catalog}};
    return PlistXmlWriter::write(top, device);
}

bool DatafileFormat::write(const PlistDictionary& settings, const DatafileRecordsData& records,
                           const PlistArray& catalog, QIODevice& device,
                           const QSet<QString>& stillToSync)
{
    PlistXmlWriter::DictionarySource source;
    std::vector<const QString*> keys;
    std::vector<const RecordData*> written;
    keys.reserve(size_t(records.count()));
    written.reserve(size_t(records.count()));
    // Keys and record pointers are collected in the same order, so index i of source.keys names
    // written[i].
    for (auto it = records.collection().cbegin(); it != records.collection().cend(); ++it) {
        keys.push_back(&it.key());
        written.push_back(it.value().get());
    }
    // Copied side by side: each copy counts a reference in a key that lies anywhere in memory.
    source.keys.resize(keys.size());
    forEachChunk(qsizetype(keys.size()), [&](qsizetype begin, qsizetype end) {
        for (qsizetype index = begin; index < end; ++index)
            source.keys[size_t(index)] = *keys[size_t(index)];
    });
    // Called once per record index as the writer needs it. Only the entries this record appended
    // are searched, and a record still to sync is written with its needs-sync value set to true
    // whatever it held.
    source.appendEntries = [&](size_t index, PlistDictionary::Entries& entries) {
        const size_t first = entries.size();
        written[index]->appendEntries(entries);
        if (stillToSync.isEmpty() || !stillToSync.contains(written[index]->identifier()))
            return;
        for (size_t entry = first; entry < entries.size(); ++entry)
            if (entries[entry].key == VKKeyedRecordData::NeedsSyncKey)
                entries[entry].value = true;
    };
    // Records are given as a source written under RecordsKey, so no dictionary of all records is
    // built before writing.
    return PlistXmlWriter::write(PlistDictionary{{SettingsKey, settings}, {CatalogKey, catalog}},
                                 RecordsKey, source, device);
}

bool DatafileFormat::catalogMatchesRecords(const PlistArray& catalog,
                                           const PlistDictionary& records)
{
    // The counts must be equal first: 3 entries against 4 records fail without any search.
    if (catalog.size() != records.size())
        return false;
    // Each entry's record, found side by side: the catalog matches when every entry has
    // one and no two the same.
    std::vector<const PlistValue*> listed(size_t(catalog.size()));
    std::atomic<bool> missing = false;
    forEachChunk(catalog.size(), [&](qsizetype begin, qsizetype end) {
        // Each chunk stops once any chunk finds an entry without a record.
        for (qsizetype index = begin; index < end && !missing; ++index) {
            listed[size_t(index)] = records.find(SortedData::identifierOfEntry(catalog[index]));
            if (!listed[size_t(index)])
                missing = true;
        }
    });
    if (missing)
        return false;
    // Sorting puts entries that name the same record side by side: [A, B, A] sorts to [A, A, B],
    // and adjacent_find finds the pair. With equal counts and no duplicate, every record is listed
    // exactly once.
    std::sort(listed.begin(), listed.end());
    return std::adjacent_find(listed.begin(), listed.end()) == listed.end();
}

PlistArray DatafileFormat::catalogForRecords(const PlistDictionary& records)
{
    // One entry per record, in the dictionary's order, each marked as both currently and
    // previously selected.
    PlistArray rebuilt;
    rebuilt.reserve(records.size());
    for (const PlistDictionary::Entry& entry : records) {
        rebuilt.append(PlistDictionary{{SortedData::IdentifierKey, entry.key},
                                       {SubsetSortedData::CurrentlySelectedKey, true},
                                       {SubsetSortedData::PreviouslySelectedKey, true}});
    }
    return rebuilt;
}
