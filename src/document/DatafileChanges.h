#pragma once

#include "DatafileRecordsData.h"
#include "RecordData.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class DatafileDocument;

// The one door through which a datafile's records change: field values, the Freeform
// Text Area's text, records added and removed. Every write skips a value equal to the
// stored one, stamps the record, marks the datafile edited and tells every window of the
// document what changed, so that editors, clones, syncs and exports all see it. It needs
// no window: a sync or an import uses it as an editor does.
class DatafileChanges {
public:
    static inline const QString DidChangeRecordNotification =
        QStringLiteral("DidChangeRecordNotification");
    static inline const QString DidAddRecordNotification =
        QStringLiteral("DidAddRecordNotification");
    // Many records added at once: one notice for all of them.
    static inline const QString DidAddRecordsNotification =
        QStringLiteral("DidAddRecordsNotification");
    static inline const QString WillDeleteRecordNotification =
        QStringLiteral("WillDeleteRecordNotification");
    // Many records about to go at once: one notice naming them all.
    static inline const QString WillDeleteRecordsNotification =
        QStringLiteral("WillDeleteRecordsNotification");
    static inline const QString DidDeleteRecordNotification =
        QStringLiteral("DidDeleteRecordNotification");
    static inline const QString IdentifierKey = QStringLiteral("Identifier");
    // Several records changed within one batch of changes.
    static inline const QString IdentifiersKey = QStringLiteral("Identifiers");
    static inline const QString NewIdentifierKey = QStringLiteral("NewIdentifier");
    static inline const QString NewIdentifiersKey = QStringLiteral("NewIdentifiers");
    static inline const QString AfterIdentifierKey = QStringLiteral("AfterIdentifier");

    // How a change stamps the record.
    enum class Kind {
        Edit,   // the user's own change: modified by whom and when, and to sync
        Bulk,   // an operation over many records: to sync only
        Commit, // what a view holds, stored after the typing that stamped it and marked the
                // datafile
        // an undo or redo putting a value back: to sync, the edit's own stamp kept
        Restore,
    };

    // Where new records go in the datafile's order.
    enum class Placement { AtEnd, AtBeginning };

    // The rich text of a change, made only when the datafile keeps rich text.
    using RichText = std::function<QByteArray()>;
    // Fills a new record before it is announced; its writes are part of the addition.
    using Filler = std::function<void(const std::shared_ptr<RecordData>& record, qsizetype index)>;

    explicit DatafileChanges(DatafileDocument& document) : m_document(document) {}
    DatafileChanges(const DatafileChanges&) = delete;
    DatafileChanges& operator=(const DatafileChanges&) = delete;

    // The value takes the field text rule; a value equal to the stored one (or an empty
    // one where none is stored) changes nothing. Whether the field changed.
    bool writeField(const std::shared_ptr<RecordData>& record, const QString& identifier,
                    const QString& value, Kind kind);
    // The user's edit of a field as one step of the document's undo: Undo puts the stored
    // value back exactly as it was (absent stays absent, uncleaned) and Redo the edit, each
    // marking the datafile. Whether the field changed.
    bool editField(const std::shared_ptr<RecordData>& record, const QString& identifier,
                   const QString& value);
    // The plain text and, for a datafile that keeps it (not a mobile one), the rich text.
    // Whether either changed.
    bool writeText(const std::shared_ptr<RecordData>& record, const QString& plainText,
                   const RichText& rtfd, Kind kind);
    bool writeText(const std::shared_ptr<RecordData>& record, const QString& plainText,
                   const QByteArray& rtfd, Kind kind);
    // Takes out the values of fields the settings no longer define, from every record,
    // unstamped. Whether any value went.
    bool removeValuesOfUndefinedFields();

    // A new record (fresh identifier, all stamps now) whose catalog entry follows the
    // given record's (at the end when there is none), filled and then announced.
    std::shared_ptr<RecordData> addRecord(const QString& afterIdentifier, const Filler& fill = {});
    // A record that came from another copy of the datafile: it keeps that record's
    // identifier when no record or catalog entry here has it (a fresh one otherwise), so
    // the two copies go on naming it alike.
    struct KeptRecord {
        QString identifier;
        // The record it follows; at the end when there is none (a null string, or one no
        // entry names yet).
        QString afterIdentifier;
        Filler fill;
    };
    // Such records added in order, each placed as if alone: at the beginning (so the last
    // one leads), or right after the record it follows (so of two that follow one record,
    // the later comes first). Placed in one pass over the catalog, so that a sync adding
    // thousands to a large datafile stays linear; each filled, then each announced.
    QList<std::shared_ptr<RecordData>>
    addRecordsKeepingIdentifiers(const QList<KeptRecord>& incoming, Placement placement);
    // Room for that many more records, for a caller that adds them in slices: growing the
    // tables of a large datafile would stall the slice that does it.
    void reserveForNewRecords(qsizetype count);
    // Many new records, in order, all placed together and announced once.
    QList<std::shared_ptr<RecordData>> addRecords(qsizetype count, Placement placement,
                                                  const Filler& fill = {});
    // Makes the filler of one run of new records, on the thread that fills them.
    using FillerForRun = std::function<Filler()>;
    // The same, each record filled as it is made on one of several threads, before any is
    // placed. A run's filler may only read shared data and fill the record it is given
    // with fillNewRecord() or writeNewRecord().
    QList<std::shared_ptr<RecordData>> addRecordsFilledSideBySide(qsizetype count,
                                                                  Placement placement,
                                                                  const FillerForRun& fillerForRun);
    // The whole content of a record a Filler is filling, in one write: each value under
    // its field, as the field text rule cleans it (an empty one stored too, as the
    // incoming file gives it), then the text when there is one; the record stamped once.
    // Its addition marks the datafile and tells every window.
    void fillNewRecord(const std::shared_ptr<RecordData>& record, const QStringList& identifiers,
                       const QStringList& values, const std::optional<QString>& plainText,
                       const QByteArray& rtfd, Kind kind);
    // The values fillNewRecord() writes, made apart from the record, so that many can be made
    // side by side before the records are added.
    static PlistDictionary filledValues(const QStringList& identifiers, const QStringList& values);
    // The same, taking the values over.
    static PlistDictionary filledValues(const QStringList& identifiers, QStringList&& values);
    // fillNewRecord() with the values made so: a new record takes them as they are.
    void fillNewRecord(const std::shared_ptr<RecordData>& record, PlistDictionary values,
                       const std::optional<QString>& plainText, const QByteArray& rtfd, Kind kind);
    // The values a new record holds once each value is written under its field in turn, as
    // writeField() leaves them (the field text rule; a value that cleans to nothing, or a
    // field without identifier, stores nothing). Made apart from the record, so that many
    // can be made side by side before the records are added.
    static PlistDictionary writtenValues(const QStringList& identifiers,
                                         const QList<const QString*>& values);
    // A record a Filler is filling takes such values and the text in one write, as the
    // field and text writes would leave it; stamped once when it holds anything. Its
    // addition marks the datafile and tells every window.
    void writeNewRecord(const std::shared_ptr<RecordData>& record, PlistDictionary values,
                        QString plainText, QByteArray rtfd, Kind kind);
    // Whether a synchronised datafile keeps the identifier to delete the record on the
    // other side: an empty record dropped by itself was never the user's to delete there.
    enum class Tombstone { Kept, None };
    // Every window is told before the entry and the record leave the datafile.
    void removeRecord(const std::shared_ptr<RecordData>& record,
                      Tombstone tombstone = Tombstone::Kept);
    // The same for many records in one pass: one notice names them all before any goes
    // (one record alone is told as removeRecord tells it), the tombstones keep their order
    // and the catalog's entries are dropped together.
    void removeRecords(const QList<std::shared_ptr<RecordData>>& records);
    // Records this door has just added at the end, taken back as if they had never come: no
    // tombstone is kept for a sync (no other copy ever had them), and while they are the
    // catalog's last entries they are cut off without a look at the others, so that taking
    // back a large import a slice at a time stays linear.
    void takeBackNewRecords(const QList<std::shared_ptr<RecordData>>& records);

    // Changes made while a batch is open are announced when the last one closes, once: one
    // record by itself, several in one notice. Batches nest.
    class Batch {
    public:
        explicit Batch(DatafileChanges& changes);
        ~Batch() noexcept(false);
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        DatafileChanges& m_changes;
        int m_exceptions;
    };

private:
    // New records in order, with their identifiers.
    struct NewRecords {
        QList<std::shared_ptr<RecordData>> records;
        QStringList identifiers;
    };
    // Makes them side by side, each filled by its run's filler, while the window's thread
    // stores each run as it is made; then places their entries and selects them.
    NewRecords addNewRecords(qsizetype count, Placement placement,
                             const FillerForRun& fillerForRun);
    // Changes of the new records are announced with their addition, not apart.
    void forgetChangesOf(const QStringList& identifiers);

    DatafileRecordsData& records() const;
    // Takes the records' entries out of the catalog, telling the windows first.
    void deleteFromCatalog(const QStringList& identifiers);
    // Drops the records from the store and their pending changes.
    void forgetRecords(const QStringList& identifiers);
    // Stores the new record, places its entry, fills and announces it.
    void addNewRecord(const std::shared_ptr<RecordData>& record, Placement placement,
                      const QString& afterIdentifier, const Filler& fill);
    void changed(RecordData& record, Kind kind);
    // Registers the step that puts the field's value back (nullopt: no value).
    void registerFieldRestore(const std::shared_ptr<RecordData>& record, const QString& identifier,
                              std::optional<PlistValue> value);
    void restoreField(const std::weak_ptr<RecordData>& record, const QString& identifier,
                      const std::optional<PlistValue>& value);
    static void stamp(RecordData& record, Kind kind);
    void markEdited();
    void post(const QString& name, const QVariantMap& userInfo);
    void postChange(const QString& identifier);
    void endBatch(bool announce);

    DatafileDocument& m_document;
    int m_batches = 0;
    QStringList m_pendingChanges;
    QSet<QString> m_pendingSet;
};
