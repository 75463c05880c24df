#pragma once

#include "PlistValue.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class DatafileDocument;
class DatafileSettingsData;
class QElapsedTimer;
class RecordData;

// Brings the changes made in a sync file into the local datafile. The local datafile is
// the master: a remote record flagged "NeedsSync" is taken over unless the local one is
// flagged too (a conflict, left to the user) and remote deletions are applied unless the
// local record changed. The local tombstones stay: they go with the flags once the sync
// file holds the full copy that replaces it. Records are matched by identifier, field values by
// field identifier. Every local change goes through the document's records door.
class MergeEngine {
public:
    // Deletes local records for remote deletions, in one pass, the last record always
    // kept; how many went. Given at most DeletionsPerSlice records at a time.
    using DeletionStep =
        std::function<qsizetype(const QList<std::shared_ptr<RecordData>>& records)>;
    // Told of each local record after it took the remote record's content.
    using Overwritten = std::function<void(const std::shared_ptr<RecordData>& record)>;
    // Called between two slices of the merge (of the pull loop, then before each slice of
    // the deletions), every change made so far announced, so that the caller's event loop
    // can turn; false stops the merge where it stands.
    using Pause = std::function<bool()>;
    // Called once, before the first record another copy of this datafile deleted is deleted
    // here; false stops the merge there, with what it took over so far.
    using BeforeDeletingElsewhere = std::function<bool()>;

    MergeEngine(DatafileDocument& local, const DatafileDocument& remote);

    // Without one, records go through the door, the last one refused.
    void setDeletionStep(DeletionStep step) { m_deletionStep = std::move(step); }
    void setOverwritten(Overwritten overwritten) { m_overwritten = std::move(overwritten); }
    // Without one, the merge runs to its end at once.
    void setPause(Pause pause) { m_pause = std::move(pause); }
    void setBeforeDeletingElsewhere(BeforeDeletingElsewhere before)
    {
        m_beforeDeletingElsewhere = std::move(before);
    }
    // The sync file is this datafile's own, which another copy of the datafile may have
    // written since: its records that are not what this datafile last wrote there
    // (SyncCopyDigests), flagged or not, are changes made elsewhere, taken over as flagged
    // ones are, whatever digests the sync file carries. Without digests (or digests not to
    // be trusted), those that differ from a record here and are no version written here:
    // a record changed here among them is offered as a conflict. A record this datafile
    // wrote there as it still is, which the copy no longer holds though its writer had it,
    // was deleted elsewhere: deleted here too.
    void setLookForChangesElsewhere(bool look, bool trustDigests = true)
    {
        m_lookElsewhere = look;
        m_trustDigests = trustDigests;
    }

    // How long one slice may keep the event loop waiting; 0 pauses after every entry.
    static constexpr int sliceMilliseconds = 30;
    static void setSliceMillisecondsForTesting(int milliseconds);
    // How many local records one slice deletes at most.
    static constexpr qsizetype DeletionsPerSlice = 1000;
    // How many remote records are compared with this datafile's between two looks at the
    // clock.
    static constexpr qsizetype ComparedPerSlice = 4096;
    // How many records new there are added together at most.
    static constexpr qsizetype AdditionsAtOnce = 500;

    // The field-structure test: the same number of fields, every local field identifier
    // among the remote ones, in any order.
    static bool goodMatchBetweenLocalDatafile(const DatafileDocument& local,
                                              const DatafileDocument& remote);
    static bool goodMatchBetweenLocalDatafile(const DatafileSettingsData& local,
                                              const DatafileSettingsData& remote);

    // The remote record's text (and rich text, unless the local datafile is mobile) and
    // its values, each under its field identifier, into the local record, which then
    // needs no sync. A field the remote record holds no value for keeps its local value.
    void overwriteRecord(const std::shared_ptr<RecordData>& localRecord,
                         const PlistArray& localFields, const RecordData& remoteRecord,
                         const PlistArray& remoteFields);

    // The pull loop over the remote catalog, then the remote deletions. The identifiers of
    // the records changed on both sides, in remote catalog order. A merge its pause
    // stopped has taken over what it reached, and has deleted no records.
    QStringList merge();
    bool stopped() const { return m_stopped; }

    // The records the last merge took over, added and deleted.
    qsizetype overwrittenCount() const { return m_overwrittenCount; }
    qsizetype addedCount() const { return m_addedCount; }
    qsizetype deletedCount() const { return m_deletedCount; }
    // Of those taken over and added, the ones changed elsewhere without a flag.
    qsizetype changedElsewhereCount() const { return m_elsewhereCount; }
    // The records deleted on one side and changed on the other, which stay: changed here and
    // gone from the copy this datafile wrote them to, or deleted here and changed there.
    qsizetype keptCount() const { return m_keptCount; }
    // The identifiers of the records taken over and added.
    const QSet<QString>& takenOver() const { return m_takenOver; }

private:
    // The identifiers of the remote records changed elsewhere without a flag; read in
    // slices, the first one begun by the caller.
    QSet<QString> changedElsewhere(QElapsedTimer& slice);
    struct GoneElsewhere {
        QList<std::shared_ptr<RecordData>> deleted;
        qsizetype changedHere = 0;
    };
    // The local records that this datafile wrote to the copy and the copy no longer holds;
    // looked for in one go after a pause, none when that pause stopped the merge.
    std::optional<GoneElsewhere> goneElsewhere() const;
    qsizetype deleteLocalRecords(const QList<std::shared_ptr<RecordData>>& records);

    DatafileDocument& m_local;
    const DatafileDocument& m_remote;
    DeletionStep m_deletionStep;
    Overwritten m_overwritten;
    Pause m_pause;
    BeforeDeletingElsewhere m_beforeDeletingElsewhere;
    bool m_stopped = false;
    bool m_lookElsewhere = false;
    bool m_trustDigests = true;
    qsizetype m_overwrittenCount = 0;
    qsizetype m_addedCount = 0;
    qsizetype m_deletedCount = 0;
    qsizetype m_elsewhereCount = 0;
    qsizetype m_keptCount = 0;
    QSet<QString> m_takenOver;
};
