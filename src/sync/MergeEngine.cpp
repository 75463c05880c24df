#include "MergeEngine.h"

#include "DatafileDocument.h"
#include "NotificationCenter.h"
#include "ParallelChunks.h"
#include "SyncCopyDigests.h"
#include "SystemLog.h"

#include <QElapsedTimer>
#include <QSet>

#include <algorithm>

namespace {

int g_sliceMilliseconds = MergeEngine::sliceMilliseconds;

QStringList fieldIdentifiers(const PlistArray& fields)
{
    QStringList identifiers;
    identifiers.reserve(fields.size());
    for (const PlistValue& field : fields) {
        const PlistDictionary* definition = field.asDictionary();
        identifiers.append(definition
                               ? definition->stringForKey(DatafileSettingsData::FieldIdentifierKey)
                               : QString());
    }
    return identifiers;
}

// Whether taking the remote record over would leave the local one as it is.
bool sameValues(const RecordData& local, const RecordData& remote, const QStringList& fields,
                bool withRichText)
{
    if (local.textString() != remote.textString() ||
        (withRichText && local.textRTFD() != remote.textRTFD()))
        return false;
    // Written alike, the two hold the same values in the same order: read side by side,
    // without a search for each field.
    const PlistDictionary& ours = local.fields();
    const PlistDictionary& theirs = remote.fields();
    if (ours.size() == theirs.size() &&
        std::equal(ours.begin(), ours.end(), theirs.begin(),
                   [](const auto& mine, const auto& their) {
                       const QString* text = mine.value.asString();
                       const QString* other = their.value.asString();
                       return text && other && *text == *other && mine.key == their.key;
                   }))
        return true;
    for (const QString& field : fields) {
        const PlistValue* theirs = remote.fields().find(field);
        const QString* text = theirs ? theirs->asString() : nullptr;
        // A value the remote record lacks stays as it is here.
        if (!text)
            continue;
        const PlistValue* ours = local.fields().find(field);
        const QString* mine = ours ? ours->asString() : nullptr;
        if (!mine || *mine != *text)
            return false;
    }
    return true;
}

QString entryIdentifier(const PlistValue& entry)
{
    const PlistDictionary* dictionary = entry.asDictionary();
    return dictionary ? dictionary->stringForKey(SortedData::IdentifierKey) : QString();
}

} // namespace

MergeEngine::MergeEngine(DatafileDocument& local, const DatafileDocument& remote)
    : m_local(local), m_remote(remote)
{
}

bool MergeEngine::goodMatchBetweenLocalDatafile(const DatafileDocument& local,
                                                const DatafileDocument& remote)
{
    return goodMatchBetweenLocalDatafile(*local.datafileSettings(), *remote.datafileSettings());
}

bool MergeEngine::goodMatchBetweenLocalDatafile(const DatafileSettingsData& local,
                                                const DatafileSettingsData& remote)
{
    const QStringList localIdentifiers = fieldIdentifiers(local.fields());
    const QStringList remoteList = fieldIdentifiers(remote.fields());
    if (localIdentifiers.size() != remoteList.size())
        return false;
    const QSet<QString> remoteIdentifiers(remoteList.cbegin(), remoteList.cend());
    for (const QString& identifier : localIdentifiers) {
        if (!remoteIdentifiers.contains(identifier)) {
            SystemLog::log(QStringLiteral("no good match\n"));
            return false;
        }
    }
    return true;
}

void MergeEngine::overwriteRecord(const std::shared_ptr<RecordData>& localRecord,
                                  const PlistArray& localFields, const RecordData& remoteRecord,
                                  const PlistArray& remoteFields)
{
    DatafileChanges& changes = m_local.changes();
    // The door keeps the rich text out of a mobile datafile.
    changes.writeText(localRecord, remoteRecord.textString(), remoteRecord.textRTFD(),
                      DatafileChanges::Kind::Bulk);
    const QStringList remoteIdentifiers = fieldIdentifiers(remoteFields);
    const QSet<QString> remoteSet(remoteIdentifiers.cbegin(), remoteIdentifiers.cend());
    // By identifier, not position: fields in another order still land in their own field.
    for (const QString& identifier : fieldIdentifiers(localFields)) {
        if (identifier.isEmpty() || !remoteSet.contains(identifier))
            continue;
        const PlistValue* value = remoteRecord.fields().find(identifier);
        if (const QString* text = value ? value->asString() : nullptr)
            changes.writeField(localRecord, identifier, *text, DatafileChanges::Kind::Bulk);
    }
    localRecord->setNeedsSync(false);
}

void MergeEngine::setSliceMillisecondsForTesting(int milliseconds)
{
    g_sliceMilliseconds = milliseconds;
}

QSet<QString> MergeEngine::changedElsewhere(QElapsedTimer& slice)
{
    const DatafileSettingsData& localSettings = *m_local.datafileSettings();
    // Even a copy that carries this datafile's digests is read record by record: whatever
    // wrote it may have kept the settings as it found them and changed records unflagged.
    const SyncCopyDigests written = SyncCopyDigests::of(localSettings);
    // Digests not to be trusted still name versions written here; but a record absent here
    // may then have been deleted here as well as added there.
    const bool absentMeansAdded = m_trustDigests && !written.isEmpty();
    const QStringList fields = SyncCopyDigests::sortedFieldIdentifiers(localSettings.fields());
    const bool withRichText = !m_local.isMobile();
    const SyncCopyDigests::Digester digestOf(m_local);
    const auto& localCollection = m_local.datafileRecords()->collection();
    std::vector<std::pair<const QString*, const RecordData*>> remoteRecords;
    const auto& remoteCollection = m_remote.datafileRecords()->collection();
    remoteRecords.reserve(size_t(remoteCollection.size()));
    // Flagged ones are taken as such; told apart on every core, as the rest is.
    for (auto record = remoteCollection.cbegin(); record != remoteCollection.cend(); ++record)
        if (record.value())
            remoteRecords.emplace_back(&record.key(), record.value().get());
    // Side by side: every record of a large datafile is compared.
    std::vector<char> changed(remoteRecords.size(), 0);
    const auto compare = [&](qsizetype begin, qsizetype end) {
        for (qsizetype index = begin; index < end; ++index) {
            const auto& [identifier, remote] = remoteRecords[size_t(index)];
            if (remote->needsSync())
                continue;
            // A version written here: the record here is that one or changed since. Asked
            // first: the copy's digests were noted as it was read, and most records of a
            // copy are what this datafile wrote there.
            if (!written.isEmpty() && written.contains(digestOf(*identifier, *remote)))
                continue;
            const auto found = localCollection.constFind(*identifier);
            const RecordData* local =
                found != localCollection.cend() ? found.value().get() : nullptr;
            if (local && sameValues(*local, *remote, fields, withRichText))
                continue;
            // Changed there. Without digests, so is a record changed here that differs: it
            // cannot be told from one changed on both sides, and is offered as a conflict.
            changed[size_t(index)] = local || absentMeansAdded;
        }
    };
    // In slices as well: every record read at once would hold the window as long.
    const qsizetype count = qsizetype(remoteRecords.size());
    for (qsizetype begin = 0; begin < count;) {
        const qsizetype end = std::min(count, begin + ComparedPerSlice);
        forEachChunk(
            end - begin,
            [&](qsizetype first, qsizetype last) { compare(begin + first, begin + last); }, 512);
        begin = end;
        if (begin < count && m_pause && slice.elapsed() >= g_sliceMilliseconds) {
            if (!m_pause()) {
                m_stopped = true;
                return {};
            }
            slice.start();
        }
    }
    QSet<QString> elsewhere;
    for (size_t index = 0; index < changed.size(); ++index)
        if (changed[index])
            elsewhere.insert(*remoteRecords[index].first);
    return elsewhere;
}

std::optional<MergeEngine::GoneElsewhere> MergeEngine::goneElsewhere() const
{
    GoneElsewhere gone;
    // What the copy received of this datafile is known only from digests to be trusted.
    if (!m_trustDigests)
        return gone;
    const DatafileSettingsData& localSettings = *m_local.datafileSettings();
    const SyncCopyDigests written = SyncCopyDigests::of(localSettings);
    if (written.isEmpty())
        return gone;
    // The copy's writer tells what it had: a copy made anew by one that never received a
    // record (Save As New Sync File, say) does not delete it here.
    const SyncCopyDigests theirs = SyncCopyDigests::of(*m_remote.datafileSettings());
    // Those its tombstones name go as such.
    QSet<QString> tombstones;
    for (const PlistValue& deleted : m_remote.datafileSettings()->deletedIdentifiers())
        if (const QString* identifier = deleted.asString())
            tombstones.insert(*identifier);
    const QStringList fields = SyncCopyDigests::sortedFieldIdentifiers(localSettings.fields());
    const bool withRichText = !m_local.isMobile();
    if (m_pause && !m_pause())
        return std::nullopt;
    // Pointed into, not held: the event loop does not turn from here to the end, and a copy
    // of every record here would cost more than the search. In one go, on every core: most
    // of it is a lookup for each record.
    const auto& localCollection = m_local.datafileRecords()->collection();
    std::vector<std::pair<const QString*, const std::shared_ptr<RecordData>*>> localRecords;
    localRecords.reserve(size_t(localCollection.size()));
    for (auto record = localCollection.cbegin(); record != localCollection.cend(); ++record)
        if (record.value())
            localRecords.emplace_back(&record.key(), &record.value());
    // The copy's identifiers as digests: each record here is looked for among them with one
    // digest of its identifier, not in the copy's table of records, which costs several waits
    // on memory. Another identifier of the same digest counts as held there: the record stays.
    std::vector<const QString*> remoteIdentifiers;
    {
        const auto& remoteCollection = m_remote.datafileRecords()->collection();
        remoteIdentifiers.reserve(size_t(remoteCollection.size()));
        for (auto record = remoteCollection.cbegin(); record != remoteCollection.cend(); ++record)
            remoteIdentifiers.push_back(&record.key());
    }
    std::vector<quint64> heldThere(remoteIdentifiers.size());
    forEachChunk(qsizetype(remoteIdentifiers.size()), [&](qsizetype begin, qsizetype end) {
        for (qsizetype index = begin; index < end; ++index)
            heldThere[size_t(index)] =
                SyncCopyDigests::identifierDigestOf(*remoteIdentifiers[size_t(index)]);
    });
    const DigestSet copyHolds(std::move(heldThere));
    enum : char { Stays, Deleted, ChangedHere };
    std::vector<char> verdicts(localRecords.size(), Stays);
    forEachChunk(qsizetype(localRecords.size()), [&](qsizetype begin, qsizetype end) {
        for (qsizetype index = begin; index < end; ++index) {
            const QString& identifier = *localRecords[size_t(index)].first;
            if (copyHolds.contains(SyncCopyDigests::identifierDigestOf(identifier)) ||
                (!tombstones.isEmpty() && tombstones.contains(identifier)))
                continue;
            const RecordData& record = **localRecords[size_t(index)].second;
            char& verdict = verdicts[size_t(index)];
            if (record.needsSync()) {
                verdict = written.containsIdentifier(identifier) ? ChangedHere : Stays;
                continue;
            }
            const quint64 digest =
                SyncCopyDigests::digestOf(identifier, record, fields, withRichText);
            if (written.contains(digest) &&
                (theirs.contains(digest) || theirs.containsIdentifier(identifier)))
                verdict = Deleted;
        }
    });
    for (size_t index = 0; index < verdicts.size(); ++index) {
        if (verdicts[index] == Deleted)
            gone.deleted.append(*localRecords[index].second);
        else if (verdicts[index] == ChangedHere)
            ++gone.changedHere;
    }
    return gone;
}

QStringList MergeEngine::merge()
{
    m_overwrittenCount = m_addedCount = m_deletedCount = m_elsewhereCount = m_keptCount = 0;
    m_takenOver.clear();
    m_stopped = false;
    QStringList conflicts;
    const PlistArray localFields = m_local.datafileSettings()->fields();
    const PlistArray remoteFields = m_remote.datafileSettings()->fields();
    const std::shared_ptr<DatafileRecordsData>& localRecords = m_local.datafileRecords();
    const std::shared_ptr<DatafileRecordsData>& remoteRecords = m_remote.datafileRecords();
    const DatafileChanges::Placement placement =
        m_local.datafileSettings()->newRecordLocation() == 1
            ? DatafileChanges::Placement::AtBeginning
            : DatafileChanges::Placement::AtEnd;
    DatafileChanges& changes = m_local.changes();
    QString previousIdentifier = QStringLiteral("");
    const PlistArray remoteEntries = m_remote.datafileCatalog()->sortedArray();
    // The remote records that need a sync, found in one pass over the records as they lie
    // in memory: few are flagged, and a lookup for every catalog entry would wait on memory
    // twice or three times per record of a large datafile. Where many are, the lookups are
    // made anyway, and the set would only cost.
    // The first slice begins with the pass.
    QElapsedTimer slice;
    slice.start();
    QSet<QString> flagged;
    const QHash<QString, std::shared_ptr<RecordData>>& remoteCollection =
        remoteRecords->collection();
    const qsizetype mostFlagged = std::max<qsizetype>(64, remoteCollection.size() / 8);
    bool fewFlagged = true;
    for (auto record = remoteCollection.cbegin(); record != remoteCollection.cend(); ++record) {
        if (record.value() && record.value()->needsSync()) {
            if (flagged.size() >= mostFlagged) {
                fewFlagged = false;
                flagged.clear();
                break;
            }
            flagged.insert(record.key());
        }
    }
    const QSet<QString> elsewhere = m_lookElsewhere ? changedElsewhere(slice) : QSet<QString>();
    if (m_stopped)
        return conflicts;
    if (fewFlagged)
        flagged.unite(elsewhere);
    // A record deleted here that comes back, changed there.
    QSet<QString> deletedHere;
    for (const PlistValue& deleted : m_local.datafileSettings()->deletedIdentifiers())
        if (const QString* identifier = deleted.asString())
            deletedHere.insert(*identifier);
    const auto changedThere = [&elsewhere](const RecordData& record, const QString& identifier) {
        return record.needsSync() || (!elsewhere.isEmpty() && elsewhere.contains(identifier));
    };
    // Records new there are added together: one at a time, each would cost a pass over a
    // large catalog.
    QList<DatafileChanges::KeptRecord> additions;
    QSet<QString> beingAdded;
    const auto addPending = [&] {
        m_addedCount += changes.addRecordsKeepingIdentifiers(additions, placement).size();
        additions.clear();
        beingAdded.clear();
    };
    // Where few are flagged, the entries that name them are found first, on every core: the
    // loop below then passes over no other, and an entry's predecessor is read when needed.
    std::vector<qsizetype> toVisit;
    if (fewFlagged) {
        std::vector<char> named(size_t(remoteEntries.size()), 0);
        forEachChunk(remoteEntries.size(), [&](qsizetype begin, qsizetype end) {
            for (qsizetype at = begin; at < end; ++at)
                named[size_t(at)] = flagged.contains(entryIdentifier(remoteEntries.at(at)));
        });
        for (size_t at = 0; at < named.size(); ++at)
            if (named[at])
                toVisit.push_back(qsizetype(at));
    }
    const qsizetype visits = fewFlagged ? qsizetype(toVisit.size()) : remoteEntries.size();
    qsizetype visit = 0;
    while (visit < visits) {
        {
            // Each slice's changes are announced before the event loop turns.
            DatafileChanges::Batch batch(changes);
            while (visit < visits) {
                const qsizetype index = fewFlagged ? toVisit[size_t(visit)] : visit;
                ++visit;
                if (fewFlagged)
                    previousIdentifier = index > 0 ? entryIdentifier(remoteEntries.at(index - 1))
                                                   : QStringLiteral("");
                QString identifier = entryIdentifier(remoteEntries.at(index));
                // Named twice there: the second finds the first one added here.
                if (beingAdded.contains(identifier))
                    addPending();
                const std::shared_ptr<RecordData> remoteRecord =
                    !fewFlagged || flagged.contains(identifier)
                        ? remoteRecords->recordForIdentifier(identifier)
                        : nullptr;
                const bool flaggedThere = remoteRecord && changedThere(*remoteRecord, identifier);
                if (flaggedThere) {
                    const bool unflagged = !remoteRecord->needsSync();
                    if (const std::shared_ptr<RecordData> localRecord =
                            localRecords->recordForIdentifier(identifier)) {
                        if (localRecord->needsSync()) {
                            conflicts.append(identifier);
                        } else {
                            overwriteRecord(localRecord, localFields, *remoteRecord, remoteFields);
                            ++m_overwrittenCount;
                            m_elsewhereCount += unflagged;
                            m_takenOver.insert(identifier);
                            if (m_overwritten)
                                m_overwritten(localRecord);
                        }
                    } else {
                        beingAdded.insert(identifier);
                        m_elsewhereCount += unflagged;
                        m_keptCount += !deletedHere.isEmpty() && deletedHere.contains(identifier);
                        m_takenOver.insert(identifier);
                        additions.append({identifier, previousIdentifier,
                                          [this, &localFields, &remoteFields, remoteRecord](
                                              const std::shared_ptr<RecordData>& added, qsizetype) {
                                              overwriteRecord(added, localFields, *remoteRecord,
                                                              remoteFields);
                                          }});
                        if (additions.size() >= AdditionsAtOnce)
                            addPending();
                    }
                }
                previousIdentifier = std::move(identifier);
                // The clock is read after every flagged record (one taken over costs as much
                // as thousands of entries passed over) and now and then between them.
                if (m_pause && (flaggedThere || g_sliceMilliseconds == 0 || visit % 64 == 0) &&
                    slice.elapsed() >= g_sliceMilliseconds)
                    break;
            }
            addPending();
        }
        if (visit < visits) {
            if (!m_pause()) {
                m_stopped = true;
                return conflicts;
            }
            slice.start();
        }
    }

    GoneElsewhere gone;
    if (m_lookElsewhere) {
        std::optional<GoneElsewhere> found = goneElsewhere();
        if (!found) {
            m_stopped = true;
            return conflicts;
        }
        gone = std::move(*found);
    }
    if (!gone.deleted.isEmpty() && m_beforeDeletingElsewhere && !m_beforeDeletingElsewhere()) {
        m_stopped = true;
        return conflicts;
    }
    m_keptCount += gone.changedHere;

    const PlistArray remoteDeletions = m_remote.datafileSettings()->deletedIdentifiers();
    QList<std::shared_ptr<RecordData>> deletions;
    QSet<QString> listed;
    for (const PlistValue& deleted : remoteDeletions) {
        const QString* identifier = deleted.asString();
        const std::shared_ptr<RecordData> localRecord =
            identifier ? localRecords->recordForIdentifier(*identifier) : nullptr;
        // A record changed here stays, and goes back to the sync file with the copy.
        if (localRecord && !localRecord->needsSync() && !listed.contains(*identifier)) {
            listed.insert(*identifier);
            deletions.append(localRecord);
        }
    }
    deletions.append(gone.deleted);
    // In slices too, each after a turn of the event loop: many records deleted at once
    // would hold the window as long.
    for (qsizetype next = 0; next < deletions.size();) {
        if (m_pause && !m_pause()) {
            m_stopped = true;
            return conflicts;
        }
        const QList<std::shared_ptr<RecordData>> slice = deletions.mid(next, DeletionsPerSlice);
        next += slice.size();
        const qsizetype deleted = deleteLocalRecords(slice);
        m_deletedCount += deleted;
        // The last record stays: the rest would be refused as well.
        if (deleted < slice.size())
            break;
    }
    return conflicts;
}

qsizetype MergeEngine::deleteLocalRecords(const QList<std::shared_ptr<RecordData>>& records)
{
    if (m_deletionStep)
        return m_deletionStep(records);
    QList<std::shared_ptr<RecordData>> doomed = records;
    // The last record always stays.
    const qsizetype deletable = std::max<qsizetype>(0, m_local.datafileCatalog()->count() - 1);
    if (doomed.size() > deletable)
        doomed.resize(deletable);
    m_local.changes().removeRecords(doomed);
    for (const std::shared_ptr<RecordData>& record : std::as_const(doomed))
        NotificationCenter::defaultCenter().postNotification(
            DatafileChanges::DidDeleteRecordNotification, &m_local,
            {{DatafileChanges::IdentifierKey, record->identifier()}});
    return doomed.size();
}
