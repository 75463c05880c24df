#pragma once

#include "MemoryReserve.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class FeatureContext;
class QWidget;
class RecordData;

// Where every importer's records go: into the datafile of the window it was given,
// through the document's records door, all of them in one addition, so that every window
// and clone of the datafile follows. The window then shows all records from the first,
// and the blank record a new datafile starts with is gone.
class ImportRecordSink {
public:
    // One incoming record: its values by field position, and a text (with its rich text)
    // or none.
    struct Record {
        QStringList values;
        std::optional<QString> text;
        QByteArray rtfd;
        // Old formats store no empty values: an empty one leaves its field unset.
        bool emptyValuesUnset = false;
        // The text left out its stray controls where it was made, on a worker: a long one is
        // not looked through again on the window's thread.
        bool textWithoutStrayControls = false;
    };

    // What an importer does its own way.
    struct Flags {
        // Duplicates of the whole datafile are removed afterwards, which leaves it sorted
        // by whole record when any go.
        bool mergeIntoCurrent = false;
        // The current record is committed and the last one shown first, which removes the
        // current one when it is empty.
        bool goToLastRecordFirst = true;
    };

    // Up to this many records go in at once, a moment's work. More go in slices, between
    // which the window is painted and its progress moves.
    static constexpr qsizetype AtOnce = 100'000;
    static constexpr qsizetype SliceSize = 25'000;

    // The records of one import as they go in, a batch at a time. When memory runs out on
    // the way, here or on another thread, every record it added goes again, a slice at a time
    // with the windows answering between, and std::bad_alloc reaches the caller: an import
    // brings all of its records or none.
    class Additions {
    public:
        explicit Additions(FeatureContext& target) : m_target(target) {}
        Additions(const Additions&) = delete;
        Additions& operator=(const Additions&) = delete;

        // Room for that many more records, for records that come in slices.
        void reserve(qsizetype count);
        // The batch after the datafile's records.
        void insert(QList<Record> records);
        // Every record added so far goes again.
        void takeOut();
        // Memory ran out elsewhere in the import: what was added goes, and std::bad_alloc is
        // thrown on.
        [[noreturn]] void fail();
        qsizetype count() const { return m_added.size(); }

    private:
        FeatureContext& m_target;
        QList<std::shared_ptr<RecordData>> m_added;
        const MemoryReserve::Watch m_memory;
    };

    // The records, in order, after the datafile's; how many were added (fewer when stopped).
    // Without any, the user is told nothing was imported and a blank record is added, unless the
    // current one is blank already. When memory runs out, the records already added go again and
    // std::bad_alloc reaches the caller.
    // Asked between slices whether to stop: a stop keeps the records already in, as if
    // the file had ended there.
    static qint64 add(FeatureContext& target, const QList<Record>& records, const Flags& flags,
                      const std::function<bool()>& stopRequested = {});
    // The same for records made a slice at a time, so that what they are made of can go as
    // they go in: records [begin, end) of the count.
    using Slices = std::function<QList<Record>(qsizetype begin, qsizetype end)>;
    static qint64 add(FeatureContext& target, qsizetype count, const Slices& slice,
                      const Flags& flags, const std::function<bool()>& stopRequested = {});

    // Once all of an import's records are in (through Additions): every record selected
    // (duplicates removed when merging) and the window shown from the first.
    static void finish(FeatureContext& target, bool mergeIntoCurrent);

    // "No records were imported.", on the window (application-modal without one).
    static void reportNothingImported(QWidget* window, const QString& informativeText);
    static void reportNothingImported(QWidget* window);

private:
    // The batch after the datafile's records. Records held by nothing else give their values
    // over to the new records.
    static QList<std::shared_ptr<RecordData>> insert(FeatureContext& target, QList<Record> records);
};
