// Removing the records that repeat another one.
#include "EditorRecordsController.h"

#include "BackgroundPurging.h"
#include "BackgroundRelease.h"
#include "DatafileDocument.h"
#include "EditorWindowController.h"
#include "FieldPositionHints.h"
#include "Localization.h"
#include "ParallelChunks.h"
#include "Presenter.h"
#include "RichText.h"
#include "SortCriteriaData.h"
#include "StringFormat.h"

#include <QHash>

#include <functional>
#include <optional>
#include <utility>
#include <string_view>
#include <vector>

namespace {

// What two duplicates hold alike: every field's value (a missing one is empty) and the
// plain text. One per thread: it remembers where records keep their fields.
class RecordContents {
public:
    explicit RecordContents(const QStringList& fieldIdentifiers)
        : m_fields(fieldIdentifiers), m_hints(size_t(fieldIdentifiers.size()))
    {
    }

    size_t hash(const RecordData& record)
    {
        size_t hash = 0;
        for (qsizetype field = 0; field < m_fields.size(); ++field)
            hash = combine(hash, hashOf(valueOf(record, field)));
        return combine(hash, hashOf(record.textString()));
    }

    bool same(const RecordData& first, const RecordData& second)
    {
        if (first.textString() != second.textString())
            return false;
        for (qsizetype field = 0; field < m_fields.size(); ++field) {
            if (valueOf(first, field) != valueOf(second, field))
                return false;
        }
        return true;
    }

private:
    QStringView valueOf(const RecordData& record, qsizetype field)
    {
        return m_hints.text(record.fields(), size_t(field), m_fields.at(field));
    }

    // The standard library's string hash: several times faster than the seeded one of Qt
    // on texts of a page, and no seed is needed within one pass.
    static size_t hashOf(QStringView text)
    {
        return std::hash<std::u16string_view>()(std::u16string_view(text.utf16(), size_t(text.size())));
    }

    static size_t combine(size_t seed, size_t hash)
    {
        return seed ^ (hash + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
    }

    const QStringList& m_fields;
    FieldPositionHints m_hints;
};

// The plain strings of records' rich texts, each read once; none for one that cannot be
// read.
class RichTextStrings {
public:
    explicit RichTextStrings(qsizetype count) : m_strings(size_t(count)) {}

    const std::optional<QString>& at(qsizetype index, const RecordData& record)
    {
        std::optional<std::optional<QString>>& string = m_strings[size_t(index)];
        if (!string) {
            const RichTextResult rich = RichText::fromRtfd(record.textRTFD());
            string.emplace(rich.ok() && rich.document
                               ? std::optional<QString>(RichText::plainText(*rich.document))
                               : std::nullopt);
        }
        return *string;
    }

    // Records whose plain texts agree: the same rich text bytes, or rich texts that read as
    // the same string, so that styling alone never keeps a duplicate. A rich text that
    // cannot be read is never taken for another: deleting it could lose what it holds.
    bool same(qsizetype earlierIndex, const RecordData& earlier, qsizetype laterIndex,
              const RecordData& later)
    {
        if (sameWithoutReading(earlier, later))
            return true;
        const std::optional<QString>& first = at(earlierIndex, earlier);
        const std::optional<QString>& second = at(laterIndex, later);
        return first && second && *first == *second;
    }

    // Whether they agree before either is read: one is empty, or the bytes are the same.
    static bool sameWithoutReading(const RecordData& earlier, const RecordData& later)
    {
        return earlier.textRTFD().isEmpty() || later.textRTFD().isEmpty() ||
               earlier.textRTFD() == later.textRTFD();
    }

private:
    std::vector<std::optional<std::optional<QString>>> m_strings;
};

// The records the identifiers name, as many of each as the list names, in the order met
// walking the shown records from the last up.
QList<std::shared_ptr<RecordData>> fromTheLast(const QStringList& shown, const QStringList& identifiers,
                                               const DatafileRecordsData& records)
{
    QHash<QString, qsizetype> wanted;
    wanted.reserve(identifiers.size());
    for (const QString& identifier : identifiers)
        ++wanted[identifier];
    // Which shown records are named, and their records, are looked up side by side; the
    // walk then only counts them.
    using Stored = std::shared_ptr<RecordData>;
    std::vector<const Stored*> named(size_t(shown.size()), nullptr);
    const QHash<QString, qsizetype>& lookup = wanted;
    const QHash<QString, Stored>& collection = records.collection();
    forEachChunk(shown.size(), [&](qsizetype begin, qsizetype end) {
        for (qsizetype index = begin; index < end; ++index) {
            if (!lookup.contains(shown.at(index)))
                continue;
            const auto found = collection.constFind(shown.at(index));
            if (found != collection.cend())
                named[size_t(index)] = &found.value();
        }
    });
    QList<Stored> ordered;
    ordered.reserve(identifiers.size());
    for (qsizetype index = shown.size() - 1; index >= 0 && !wanted.isEmpty(); --index) {
        if (!named[size_t(index)])
            continue;
        const auto found = wanted.find(shown.at(index));
        if (found == wanted.end())
            continue;
        ordered.append(*named[size_t(index)]);
        if (--found.value() == 0)
            wanted.erase(found);
    }
    return ordered;
}

} // namespace

QStringList EditorRecordsController::duplicateIdentifiers(
    const std::vector<const RecordData*>& records, const QStringList& fieldIdentifiers,
    bool compareRichText)
{
    // Each record is compared with the earlier ones that hold the same contents, not only
    // with its neighbour: equal records need not stand side by side when the sort takes
    // strings that differ for equal. The contents are hashed side by side; only records of
    // one hash are compared.
    const qsizetype count = qsizetype(records.size());
    std::vector<size_t> hashes(static_cast<size_t>(count));
    forEachChunk(count, [&](qsizetype begin, qsizetype end) {
        RecordContents contents(fieldIdentifiers);
        for (qsizetype index = begin; index < end; ++index) {
            if (const RecordData* record = records[size_t(index)])
                hashes[size_t(index)] = contents.hash(*record);
        }
    });

    // Records are only ever compared with records of their own hash, so each group of one
    // hash is walked on its own, side by side with the others, in the records' order. A
    // group that needs a rich text read is walked again here: reading rich text stays on
    // this thread.
    // Each record's hash beside its position: sorted by both, the records of one hash stay
    // in the records' order, and the sort reads no other memory.
    std::vector<std::pair<size_t, qsizetype>> byHash;
    byHash.reserve(size_t(count));
    for (qsizetype index = 0; index < count; ++index) {
        if (records[size_t(index)])
            byHash.emplace_back(hashes[size_t(index)], index);
    }
    std::sort(byHash.begin(), byHash.end());
    struct Group {
        size_t begin;
        size_t end;
    };
    std::vector<Group> groups;
    for (size_t begin = 0, end = 0; begin < byHash.size(); begin = end) {
        const size_t hash = byHash[begin].first;
        for (end = begin + 1; end < byHash.size() && byHash[end].first == hash; ++end) {
        }
        if (end - begin > 1)
            groups.push_back({begin, end});
    }
    std::optional<RichTextStrings> richStrings;
    if (compareRichText)
        richStrings.emplace(count);
    std::vector<char> isDuplicate(size_t(count), 0);
    // Whether the group was walked; not when it needs a rich text read and may not read.
    const auto walk = [&](const Group& group, RecordContents& contents, bool mayRead) {
        std::vector<qsizetype> kept;
        for (size_t position = group.begin; position < group.end; ++position) {
            const qsizetype index = byHash[position].second;
            const RecordData& record = *records[size_t(index)];
            bool duplicate = false;
            for (auto earlier = kept.cbegin(); earlier != kept.cend() && !duplicate; ++earlier) {
                const RecordData& other = *records[size_t(*earlier)];
                if (!contents.same(other, record))
                    continue;
                if (!richStrings || RichTextStrings::sameWithoutReading(other, record)) {
                    duplicate = true;
                } else if (!mayRead) {
                    return false;
                } else {
                    duplicate = richStrings->same(*earlier, other, index, record);
                }
            }
            isDuplicate[size_t(index)] = duplicate;
            if (!duplicate)
                kept.push_back(index);
        }
        return true;
    };
    std::vector<char> walked(groups.size(), 0);
    forEachChunk(
        qsizetype(groups.size()),
        [&](qsizetype begin, qsizetype end) {
            RecordContents contents(fieldIdentifiers);
            for (qsizetype group = begin; group < end; ++group)
                walked[size_t(group)] = walk(groups[size_t(group)], contents, false);
        },
        256);
    RecordContents contents(fieldIdentifiers);
    for (size_t group = 0; group < groups.size(); ++group) {
        if (!walked[group])
            walk(groups[group], contents, true);
    }
    QStringList duplicates;
    for (qsizetype index = 0; index < count; ++index) {
        if (isDuplicate[size_t(index)])
            duplicates.append(records[size_t(index)]->identifier());
    }
    // Removed from the last up, as the comparison walks.
    std::reverse(duplicates.begin(), duplicates.end());
    return duplicates;
}

void EditorRecordsController::sortDatafileByWholeRecord()
{
    const std::shared_ptr<SortCriteriaData> criteria = SortCriteriaData::criteria();
    criteria->setCompareSelector(SortCriteriaData::AllFieldsKind);
    const std::shared_ptr<SubsetSortedData>& catalog = m_editor.engine().catalog();
    catalog->setCriteria(criteria);
    catalog->sort();
}

qint64 EditorRecordsController::stripDuplicateRecords(bool compareRichText)
{
    CurrentRecordEngine& engine = m_editor.engine();
    const std::shared_ptr<SubsetSortedData> catalog = engine.catalog();
    if (!catalog || !catalog->records() || engine.isClone() || engine.nowSyncing())
        return 0;
    const std::shared_ptr<VKSortCriteriaData> criteria = catalog->criteria();
    const PlistArray saved = catalog->pushCatalog();

    QStringList fieldIdentifiers;
    const qint64 fieldCount = engine.currentRecordNumberOfFields();
    for (qint64 index = 0; index < fieldCount; ++index) {
        const std::optional<PlistDictionary> field = engine.fieldInformationAtIndex(index);
        fieldIdentifiers.append(field ? field->stringForKey(DatafileSettingsData::FieldIdentifierKey)
                                      : QString());
    }
    // Which of equal records stays needs no sort: the whole-record sort is stable and gives
    // equal records equal terms, so they keep the order they have now, every record shown.
    const PlistArray& entries = catalog->sortedArray();
    std::vector<const RecordData*> records(size_t(entries.size()));
    forEachChunk(entries.size(), [&](qsizetype begin, qsizetype end) {
        for (qsizetype index = begin; index < end; ++index)
            records[size_t(index)] = catalog->recordForEntry(entries[index]);
    });
    QStringList duplicates = duplicateIdentifiers(records, fieldIdentifiers, compareRichText);
    records.clear();

    if (duplicates.isEmpty()) {
        // Nothing to remove: the order, the selection and the sort the user had are back.
        // The entries made for the comparison are freed off the main thread.
        BackgroundRelease::release(std::make_shared<const PlistArray>(catalog->sortedArray()));
        catalog->popCatalog(saved);
        catalog->setCriteria(criteria);
        catalog->rebuildSelectedIdentifiers();
        return 0;
    }
    // What stays is left in whole-record order; the duplicates go from the last in that
    // order up.
    sortDatafileByWholeRecord();
    QList<std::shared_ptr<RecordData>> removed =
        fromTheLast(catalog->selectedIdentifiers(), duplicates, *catalog->records());
    const std::shared_ptr<RecordData> current = engine.currentRecord();
    const qint64 count = removed.size();
    m_editor.datafileDocument()->changes().removeRecords(removed);
    // The records that went, and the entries the catalog had before, are freed off the
    // main thread.
    BackgroundRelease::release(
        std::make_shared<const QList<std::shared_ptr<RecordData>>>(std::move(removed)));
    BackgroundRelease::release(std::make_shared<const PlistArray>(saved));
    if (current && !engine.isValidRecord(current))
        engine.setCurrentRecord(nullptr);
    m_editor.reloadTables();
    engine.goToLastRecord();
    engine.goToFirstRecord();
    return count;
}
void EditorRecordsController::removeDuplicateRecords()
{
    CurrentRecordEngine& engine = m_editor.engine();
    if (engine.nowSyncing() || refusedInAClone())
        return;
    m_editor.endEditing();
    engine.saveIfDifferentRecord(nullptr);
    engine.autoSaveChanges(false);

    m_editor.startIndeterminateProgressPanel(localized(QStringLiteral("Removing Duplicate Records...")));
    qint64 removed = 0;
    {
        // Its parallel hashing follows the release of the edits before it: purged inline,
        // those pages stalled its threads.
        const BackgroundPurging purging;
        removed = stripDuplicateRecords(true);
    }
    m_editor.endIndeterminateProgressPanel();

    QString message;
    if (removed > 0) {
        message = stringWithFormat(localized(QStringLiteral("%d duplicate record(s) removed.")),
                                   removed);
        engine.setDatafileChanged();
        m_editor.reloadStatusBar();
        engine.goToFirstRecord();
    } else {
        message = localized(QStringLiteral("No duplicate records were removed."));
    }
    AlertRequest alert;
    alert.style = AlertRequest::Style::Informational;
    alert.messageText = message;
    alert.buttons = {localized(QStringLiteral("OK"))};
    Presenter::shared().beginAlertSheet(alert, m_editor.window(), [](const AlertResponse&) {});
}
