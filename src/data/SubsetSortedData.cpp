/*
 * Adds a selection to the catalog: every new entry carries CurrentlySelectedKey and
 * PreviouslySelectedKey flags, and m_selectedIdentifiers caches the identifiers of selected
 * entries in catalog order. Most edits to the entry array end with rebuildSelectedIdentifiers,
 * which rescans the flags and passes the list to setSelectedIdentifiers. That call patches the
 * optional identifier-to-position map m_selectedIndexes for a single insertion, removal or move,
 * and otherwise drops it so that selectedIndexes rebuilds it on next use. Deletions can be queued
 * between beginDeletions and endDeletions and are then removed in one pass. Appends at the end
 * leave the cache for selectAddedAtEnd or a later rebuild.
 */
#include "SubsetSortedData.h"

#include "ParallelChunks.h"
#include "SortedStrings.h"
#include "VKArrayCategories.h"

#include <algorithm>
#include <utility>
#include <limits>
#include <vector>

void SubsetSortedData::initWithSortedArray(const std::optional<PlistArray>& array,
                                           std::shared_ptr<DatafileRecordsData> records,
                                           std::shared_ptr<VKSortCriteriaData> criteria)
{
    SortedData::initWithSortedArray(array, std::move(records), std::move(criteria));
    // Base init runs first, so the entries exist; the rebuild then fills the selection cache from
    // their flags.
    selectAll();
    rebuildSelectedIdentifiers();
}

std::shared_ptr<VKSortCriteriaData> SubsetSortedData::newSortCriteria() const
{
    return SubsetSortCriteriaData::criteria();
}

PlistDictionary SubsetSortedData::catalogDictionaryWithIdentifier(const QString& identifier) const
{
    // A new entry starts out both currently and previously selected.
    return PlistDictionary{
        {IdentifierKey, identifier}, {CurrentlySelectedKey, true}, {PreviouslySelectedKey, true}};
}

bool SubsetSortedData::sort()
{
    const bool sorted = SortedData::sort();
    // Sorting reorders the entries, so the cached selection must follow the new order.
    rebuildSelectedIdentifiers();
    return sorted;
}

void SubsetSortedData::insertIdentifier(const QString& identifier, const QString& afterIdentifier)
{
    PlistArray entries = sortedArray();
    // When no anchor is named or none is found, NotFound is passed as the position; otherwise the
    // position is one past the anchor's first entry.
    const qsizetype after = afterIdentifier.isNull() ? -1 : indexOfIdentifier(afterIdentifier);
    VKArrayCategories::insertObject(entries, catalogDictionaryWithIdentifier(identifier),
                                    after < 0 ? VKArrayCategories::NotFound : after + 1, true);
    rebuildSelectedIdentifiers();
}

// Leaves the selection cache as it was; selectAddedAtEnd or a rebuild brings it up to date.
void SubsetSortedData::insertIdentifierAtEnd(const QString& identifier)
{
    PlistArray entries = sortedArray();
    entries.append(catalogDictionaryWithIdentifier(identifier));
}

void SubsetSortedData::insertEntriesAtEnd(std::vector<PlistValue> entries)
{
    // Grown as appending one by one grows it: slices added to a large catalog would each
    // copy it to a room of exactly their size.
    PlistArray catalog = sortedArray();
    // Entries are moved out of the vector given; the cache is not rebuilt here either.
    for (PlistValue& entry : entries)
        catalog.append(std::move(entry));
}

void SubsetSortedData::insertIdentifierAtBeginning(const QString& identifier)
{
    PlistArray entries = sortedArray();
    // Every entry moves down one place; the rebuild can patch the map as one insertion at position
    // 0.
    entries.insert(0, catalogDictionaryWithIdentifier(identifier));
    rebuildSelectedIdentifiers();
}

void SubsetSortedData::insertIdentifiers(const QList<std::pair<QString, QString>>& identifiersAfter)
{
    if (identifiersAfter.isEmpty())
        return;
    PlistArray entries = sortedArray();
    // Each new entry follows its anchor at once, ahead of those placed after the same
    // anchor before it: every anchor's followers come newest first, each with its own.
    // An anchor is the first entry of that identifier, among the entries there before or
    // else among the new ones placed so far; without one, a new entry goes to the end.
    QSet<QString> anchors;
    // Collected first, so one parallel pass finds every anchor among the existing entries.
    for (const auto& [identifier, after] : identifiersAfter) {
        if (!after.isNull())
            anchors.insert(after);
    }
    const QHash<QString, qsizetype> anchorPositions = firstPositionsOf(anchors);
    const qsizetype before = entries.size();
    const qsizetype count = identifiersAfter.size();
    // Followers by node: the entries there before first, then the new ones.
    std::vector<std::vector<qsizetype>> followers(size_t(before + count));
    std::vector<qsizetype> atEnd;
    QHash<QString, qsizetype> placed;
    for (qsizetype index = 0; index < count; ++index) {
        const auto& [identifier, after] = identifiersAfter.at(index);
        const qsizetype node = before + index;
        qsizetype anchor = -1;
        if (!after.isNull()) {
            // An existing entry is preferred as the anchor and only then a new one already placed,
            // so an anchor named later in the list is not found and its entry goes to the end.
            anchor = anchorPositions.value(after, -1);
            if (anchor < 0)
                anchor = placed.value(after, -1);
        }
        if (anchor < 0)
            atEnd.push_back(node);
        else
            followers[size_t(anchor)].push_back(node);
        // Recorded after the lookup, so a new entry can anchor only those that come after it in
        // the list.
        placed.insert(identifier, node);
    }
    PlistArray::Items ordered;
    ordered.reserve(size_t(before + count));
    std::vector<qsizetype> pending;
    // Depth first on an explicit stack, so long chains need no nested calls. With [A, B] and
    // inserts X after A, Y after A, Z after X, and W with no anchor, the result is A, Y, X, Z, B,
    // W.
    const auto emitWithFollowers = [&](qsizetype root) {
        pending.push_back(root);
        while (!pending.empty()) {
            const qsizetype node = pending.back();
            pending.pop_back();
            // Existing entries are reused as they are; new ones are made here from their
            // identifiers.
            ordered.push_back(node < before ? entries.at(node)
                                            : PlistValue(catalogDictionaryWithIdentifier(
                                                  identifiersAfter.at(node - before).first)));
            // Newest first: pushed oldest first, so the newest comes off the stack next.
            for (const qsizetype follower : followers[size_t(node)])
                pending.push_back(follower);
        }
    };
    for (qsizetype index = 0; index < before; ++index)
        emitWithFollowers(index);
    for (const qsizetype node : atEnd)
        emitWithFollowers(node);
    // The same array object: its holders see the new entries.
    entries.clear();
    entries.reserve(qsizetype(ordered.size()));
    for (PlistValue& entry : ordered)
        entries.append(std::move(entry));
    rebuildSelectedIdentifiers();
}

void SubsetSortedData::insertIdentifiersAtBeginning(const QStringList& identifiers)
{
    if (identifiers.isEmpty())
        return;
    PlistArray entries = sortedArray();
    PlistArray::Items ordered;
    ordered.reserve(size_t(entries.size() + identifiers.size()));
    // Walked backwards, so [P, Q, R] starts the catalog as R, Q, P, as inserting each at the
    // beginning in turn would.
    for (qsizetype index = identifiers.size() - 1; index >= 0; --index)
        ordered.push_back(catalogDictionaryWithIdentifier(identifiers.at(index)));
    for (const PlistValue& entry : entries)
        ordered.push_back(entry);
    entries.clear();
    entries.reserve(qsizetype(ordered.size()));
    for (PlistValue& entry : ordered)
        entries.append(std::move(entry));
    rebuildSelectedIdentifiers();
}

void SubsetSortedData::moveIdentifier(const QString& identifier, qint64 index)
{
    const qsizetype from = indexOfIdentifier(identifier);
    // An identifier that is not in the catalog moves nothing.
    if (from < 0)
        return;
    PlistArray entries = sortedArray();
    // Copied before the removal; index is then a position in the shortened array.
    const PlistValue entry = entries.at(from);
    entries.removeAt(from);
    VKArrayCategories::insertObject(entries, entry, index, true);
    rebuildSelectedIdentifiers();
}

void SubsetSortedData::deleteIdentifier(const QString& identifier)
{
    // Inside a batch, identifiers are only queued; duplicates and absent identifiers do no harm,
    // since endDeletions tests membership.
    if (m_deletionBatches > 0) {
        m_pendingDeletions.append(identifier);
        return;
    }
    const qsizetype index = indexOfIdentifier(identifier);
    if (index < 0)
        return;
    PlistArray entries = sortedArray();
    entries.removeAt(index);
    rebuildSelectedIdentifiers();
}

void SubsetSortedData::beginDeletions()
{
    ++m_deletionBatches;
}

void SubsetSortedData::endDeletions()
{
    // An unmatched end is ignored, and nested batches apply only at the outermost end: after
    // begin, begin, the first end does nothing and the second end removes.
    if (m_deletionBatches == 0 || --m_deletionBatches > 0 || m_pendingDeletions.isEmpty())
        return;
    // A set made at once from them all: a large deletion names many identifiers, each
    // window's observer and the document naming them again.
    const SortedStringSet deleted(std::exchange(m_pendingDeletions, {}));
    // In place: others may hold the same array. Which entries go is found side by side:
    // a large deletion leaves many entries to look up.
    PlistArray entries = sortedArray();
    // char rather than bool: std::vector<bool> packs flags into shared words, which chunks writing
    // side by side would both touch.
    std::vector<char> gone(size_t(entries.size()));
    forEachChunk(entries.size(), [&](qsizetype begin, qsizetype end) {
        for (qsizetype index = begin; index < end; ++index)
            gone[size_t(index)] = deleted.contains(identifierOfEntry(entries.at(index)));
    });
    // Kept entries slide down in order: flags 0, 1, 0, 1 keep entries 0 and 2, the second moving
    // to slot 1, and then the tail is removed.
    qsizetype keptCount = 0;
    for (qsizetype index = 0; index < entries.size(); ++index) {
        if (gone[size_t(index)])
            continue;
        if (keptCount != index)
            entries[keptCount] = std::move(entries[index]);
        ++keptCount;
    }
    while (entries.size() > keptCount)
        entries.removeAt(entries.size() - 1);
    rebuildSelectedIdentifiers();
}

void SubsetSortedData::includeIdentifier(const QString& identifier, bool rebuild)
{
    const qsizetype index = indexOfIdentifier(identifier);
    // Only the flag changes, in the shared entry; callers that set many can pass rebuild false and
    // rebuild once.
    if (PlistArray entries = sortedArray(); index >= 0)
        setEntryFlag(entries[index], CurrentlySelectedKey, true);
    if (rebuild)
        rebuildSelectedIdentifiers();
}

void SubsetSortedData::omitIdentifier(const QString& identifier, bool rebuild)
{
    const qsizetype index = indexOfIdentifier(identifier);
    if (PlistArray entries = sortedArray(); index >= 0)
        setEntryFlag(entries[index], CurrentlySelectedKey, false);
    if (rebuild)
        rebuildSelectedIdentifiers();
}

const QStringList& SubsetSortedData::rebuildSelectedIdentifiers()
{
    // Each entry is two lookups in its dictionary, which add up in a large catalog: they
    // are made side by side, and the list put together in catalog order.
    const PlistArray& entries = sortedArray();
    std::vector<char> selected(size_t(entries.size()));
    std::vector<QString> found(size_t(entries.size()));
    forEachChunk(entries.size(), [&](qsizetype begin, qsizetype end) {
        for (qsizetype index = begin; index < end; ++index) {
            // The identifier is read only for selected entries.
            if ((selected[size_t(index)] = entryFlag(entries[index], CurrentlySelectedKey)))
                found[size_t(index)] = identifierOfEntry(entries[index]);
        }
    });
    QStringList identifiers;
    identifiers.reserve(entries.size());
    for (size_t index = 0; index < found.size(); ++index) {
        if (selected[index])
            identifiers.append(std::move(found[index]));
    }
    // Goes through setSelectedIdentifiers so that the position map is patched or dropped.
    setSelectedIdentifiers(identifiers);
    return m_selectedIdentifiers;
}

void SubsetSortedData::selectAddedAtEnd(const QStringList& identifiers)
{
    // Appended identifiers take positions from the old end: with 5 cached, X and Y get 5 and 6.
    const qsizetype first = m_selectedIdentifiers.size();
    m_selectedIdentifiers.append(identifiers);
    if (!m_selectedIndexes)
        return;
    for (qsizetype index = 0; index < identifiers.size(); ++index) {
        // An identifier that is already mapped would then stand twice, so the map is dropped and
        // rebuilt on next use.
        if (m_selectedIndexes->contains(identifiers.at(index))) {
            m_selectedIndexes.reset();
            return;
        }
        m_selectedIndexes->insert(identifiers.at(index), first + index);
    }
}

void SubsetSortedData::reserveForAdded(qsizetype count)
{
    PlistArray entries = sortedArray();
    entries.reserve(entries.size() + count);
    m_selectedIdentifiers.reserve(m_selectedIdentifiers.size() + count);
    if (m_selectedIndexes)
        m_selectedIndexes->reserve(m_selectedIdentifiers.size() + count);
}

void SubsetSortedData::setSelectedIdentifiers(const QStringList& identifiers)
{
    // A copy, shared: the list given may be this very one.
    const QStringList before = m_selectedIdentifiers;
    m_selectedIdentifiers = identifiers;
    // A change the patch cannot follow drops the map, and selectedIndexes builds it again when
    // asked.
    if (m_selectedIndexes && !patchSelectedIndexes(before, m_selectedIdentifiers))
        m_selectedIndexes.reset();
}

const IdentifierPositions& SubsetSortedData::selectedIndexes() const
{
    // Built lazily from the list; a map smaller than the list means some identifier stands twice.
    if (!m_selectedIndexes) {
        m_selectedIndexes.emplace(m_selectedIdentifiers);
        m_selectionHasDuplicates = m_selectedIndexes->size() != m_selectedIdentifiers.size();
    }
    return *m_selectedIndexes;
}

namespace {

// The lists are mostly the same strings: comparing where they are settles most pairs.
bool sameIdentifier(const QString& a, const QString& b)
{
    // Compares where the strings are stored first, and their contents only as the fallback.
    return a.constData() == b.constData() || a == b;
}

bool sameRange(const QStringList& a, qsizetype fromA, const QStringList& b, qsizetype fromB,
               qsizetype count)
{
    for (qsizetype i = 0; i < count; ++i) {
        if (!sameIdentifier(a.at(fromA + i), b.at(fromB + i)))
            return false;
    }
    return true;
}

} // namespace

bool SubsetSortedData::deleteLastEntries(const QStringList& identifiers)
{
    PlistArray entries = sortedArray();
    // The identifiers must be the catalog's last entries in the same order, or false comes back
    // with nothing changed; an empty list or one longer than the catalog is refused too.
    const qsizetype first = entries.size() - identifiers.size();
    if (identifiers.isEmpty() || first < 0)
        return false;
    QStringList selected;
    for (qsizetype index = 0; index < identifiers.size(); ++index) {
        const PlistValue& entry = entries.at(first + index);
        if (identifierOfEntry(entry) != identifiers.at(index))
            return false;
        if (entryFlag(entry, CurrentlySelectedKey))
            selected.append(identifiers.at(index));
    }
    while (entries.size() > first)
        entries.removeAt(entries.size() - 1);
    // The selected ones among them end the cache too, when it is up to date.
    const qsizetype firstSelected = m_selectedIdentifiers.size() - selected.size();
    // When the cache does not end with the selected ones, it is rebuilt: with Q selected among P
    // and Q, the cache must end with Q.
    if (firstSelected < 0 ||
        !sameRange(m_selectedIdentifiers, firstSelected, selected, 0, selected.size())) {
        rebuildSelectedIdentifiers();
        return true;
    }
    // Otherwise the selected tail is cut off directly.
    m_selectedIdentifiers.resize(firstSelected);
    // Where one stands twice its first position counts, which its removal would lose.
    if (m_selectedIndexes && m_selectionHasDuplicates)
        m_selectedIndexes.reset();
    if (m_selectedIndexes) {
        for (const QString& identifier : std::as_const(selected))
            m_selectedIndexes->remove(identifier);
    }
    return true;
}

// Finds the stretch between the shared prefix and suffix and handles one inserted, one removed or
// one moved identifier; anything else, or a selection with duplicates, returns false so that the
// caller drops the map.
bool SubsetSortedData::patchSelectedIndexes(const QStringList& before, const QStringList& after)
{
    if (m_selectionHasDuplicates)
        return false;
    IdentifierPositions& indexes = *m_selectedIndexes;
    // The stretch where the lists differ: [first, endBefore) of before, [first, endAfter) of after.
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype first = 0;
    while (first < shorter && sameIdentifier(before.at(first), after.at(first)))
        ++first;
    qsizetype endBefore = before.size();
    qsizetype endAfter = after.size();
    while (endBefore > first && endAfter > first &&
           sameIdentifier(before.at(endBefore - 1), after.at(endAfter - 1))) {
        --endBefore;
        --endAfter;
    }
    const qsizetype removed = endBefore - first;
    const qsizetype inserted = endAfter - first;
    // Identical lists leave the map as it is.
    if (removed == 0 && inserted == 0)
        return true;
    const qsizetype end = std::numeric_limits<qsizetype>::max();
    // [A, B, C] to [A, X, B, C]: first is 1, removed 0 and inserted 1, so B and C move from 1 and
    // 2 to 2 and 3, and X takes 1.
    if (removed == 0 && inserted == 1) {
        const QString& identifier = after.at(first);
        // An X that is already mapped would stand twice.
        if (indexes.contains(identifier))
            return false;
        indexes.shift(first, end, +1);
        indexes.insert(identifier, first);
        return true;
    }
    if (removed == 1 && inserted == 0) {
        // The map must hold the removed identifier at exactly that position, or it is not patched.
        if (indexes.value(before.at(first), -1) != first)
            return false;
        indexes.remove(before.at(first));
        indexes.shift(first + 1, end, -1);
        return true;
    }
    if (removed != inserted || removed < 2)
        return false;
    // One identifier moved from one end of the stretch to the other.
    const qsizetype last = first + removed - 1;
    // [A, B, C, D] to [A, C, D, B]: B moves from 1 to 3, and C and D each move down one.
    if (sameIdentifier(before.at(first), after.at(last)) &&
        sameRange(before, first + 1, after, first, removed - 1)) {
        const QString& identifier = before.at(first);
        if (indexes.value(identifier, -1) != first)
            return false;
        indexes.shift(first + 1, last, -1);
        indexes.insert(identifier, last);
        return true;
    }
    // [A, B, C, D] to [A, D, B, C]: D moves from 3 to 1, and B and C each move up one.
    if (sameIdentifier(after.at(first), before.at(last)) &&
        sameRange(before, first, after, first + 1, removed - 1)) {
        const QString& identifier = before.at(last);
        if (indexes.value(identifier, -1) != last)
            return false;
        indexes.shift(first, last - 1, +1);
        indexes.insert(identifier, first);
        return true;
    }
    return false;
}

bool SubsetSortedData::isSelectedIdentifier(const QString& identifier) const
{
    // Answers from the position map, building it on first use.
    return selectedIndexes().contains(identifier);
}

bool SubsetSortedData::isValidSelectedIndex(qint64 index) const
{
    return index >= 0 && index < m_selectedIdentifiers.size();
}

QString SubsetSortedData::selectedIdentifierAtIndex(qint64 index) const
{
    // An index out of range gives the null string.
    return isValidSelectedIndex(index) ? m_selectedIdentifiers.at(index) : QString();
}

qint64 SubsetSortedData::indexOfSelectedIdentifier(const QString& identifier) const
{
    // A null identifier is never looked up; absent ones give NotFound too.
    if (identifier.isNull())
        return VKArrayCategories::NotFound;
    return selectedIndexes().value(identifier, VKArrayCategories::NotFound);
}

bool SubsetSortedData::entryFlag(const PlistValue& entry, const QString& key) const
{
    const PlistDictionary* dictionary = entry.asDictionary();
    const PlistValue* flag = dictionary ? dictionary->find(key) : nullptr;
    // A non-dictionary entry or a missing key reads as false.
    return flag && flag->boolValue();
}

void SubsetSortedData::setEntryFlag(PlistValue& entry, const QString& key, bool flag)
{
    // The entry is shared with every array that holds it: it changes in place.
    PlistDictionary* dictionary = entry.asDictionary();
    // Non-dictionary entries are left alone; an existing flag is overwritten and a missing one is
    // added.
    if (!dictionary)
        return;
    if (PlistValue* stored = dictionary->find(key))
        *stored = flag;
    else
        dictionary->insert(key, flag);
}
