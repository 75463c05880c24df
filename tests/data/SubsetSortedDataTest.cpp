/*
 * Tests SubsetSortedData, a catalog held as an ordered array of entry dictionaries, each with an
 * Identifier and CurrentlySelected and PreviouslySelected flags. Beside the array it keeps a list
 * of selected identifiers, which some changes refresh only when rebuildSelectedIdentifiers is
 * called. It also keeps positions for finding an identifier in that list, and the tests check
 * these stay in step with each change. CatalogFixture supplies a catalog over records, and its
 * order() is compared with expected identifier lists.
 */
#include "CatalogFixture.h"

#include "VKArrayCategories.h"

#include <gtest/gtest.h>

#include <random>

namespace {

CatalogFixture fiveRecords()
{
    // Five records, A to E, all selected and in that order.
    return CatalogFixture({{"A"}, {"B"}, {"C"}, {"D"}, {"E"}});
}

} // namespace

TEST(SubsetSortedDataTest, NewCatalog_FromRecordsOnly_HasOneSelectedEntryPerRecord)
{
    auto records = std::make_shared<DatafileRecordsData>(PlistDictionary());
    for (const char* identifier : {"X", "Y", "Z"}) {
        auto record = std::make_shared<RecordData>();
        record->setIdentifier(identifier);
        records->setRecord(record, identifier);
    }
    // With no stored array the catalog is built from the records: one entry each, all selected,
    // with subset sort criteria.
    auto catalog =
        SortedData::catalogWithSortedArray<SubsetSortedData>(std::nullopt, records, nullptr);
    EXPECT_EQ(catalog->count(), 3);
    EXPECT_EQ(catalog->countSelected(), 3);
    EXPECT_TRUE(std::dynamic_pointer_cast<SubsetSortCriteriaData>(catalog->criteria()));

    // With neither an array nor records, the catalog is empty.
    auto empty =
        SortedData::catalogWithSortedArray<SubsetSortedData>(std::nullopt, nullptr, nullptr);
    EXPECT_EQ(empty->count(), 0);
}

TEST(SubsetSortedDataTest, ReadCatalog_SelectsEverythingAndKeepsTheStoredSelectionOneRevertAway)
{
    PlistArray entries;
    // C's flag is the string "YES", which counts as true.
    for (auto [identifier, selected] : {std::pair{"A", true}, {"B", false}, {"C", "YES"}}) {
        entries.append(PlistDictionary{{"Identifier", identifier},
                                       {"CurrentlySelected", PlistValue(selected)},
                                       {"PreviouslySelected", false}});
    }
    auto catalog = SortedData::catalogWithSortedArray<SubsetSortedData>(entries, nullptr, nullptr);
    // Reading a stored catalog selects every entry, whatever its stored flag.
    EXPECT_EQ(catalog->selectedIdentifiers(), QStringList({"A", "B", "C"}));
    // The stored CurrentlySelected values become the previous selection, so reverting drops B,
    // whose flag was false.
    EXPECT_TRUE(catalog->revertToPrevious());
    EXPECT_EQ(catalog->selectedIdentifiers(), QStringList({"A", "C"}));
}

TEST(SubsetSortedDataTest, LargeCatalog_SelectionAndPositionsAgreeWithAWalkFromTheStart)
{
    // A catalog large enough that its selection and positions are made side by side:
    // flags of every reading, entries without an identifier and identifiers named twice.
    PlistArray entries;
    QStringList expected;
    for (int index = 0; index < 30000; ++index) {
        // Every 997th index from 5 reuses the identifier of an earlier index. For example, index 5
        // gets R1, which index 1 already has, so R1 is selected twice.
        const QString identifier = index % 997 == 5 ? QString("R%1").arg(index / 3)
                                                    : QString("R%1").arg(index);
        // Indexes not divisible by 3 are selected, and every 11th is set to the string "YES". So
        // index 0 is selected only through "YES".
        PlistValue selected = PlistValue(index % 3 != 0);
        if (index % 11 == 0)
            selected = PlistValue(QStringLiteral("YES"));
        PlistDictionary entry{{"CurrentlySelected", selected}};
        // Every 1009th index from 7 has no Identifier, and its place in expected holds a null
        // string.
        if (index % 1009 != 7)
            entry.insert("Identifier", identifier);
        entries.append(entry);
        if (selected.boolValue())
            expected.append(index % 1009 != 7 ? identifier : QString());
    }
    auto catalog = SortedData::catalogWithSortedArray<SubsetSortedData>(entries, nullptr, nullptr);
    // Reverting brings back the stored flags, after reading had selected everything.
    ASSERT_TRUE(catalog->revertToPrevious());
    ASSERT_EQ(catalog->selectedIdentifiers(), expected);
    // first maps each identifier to its lowest position in the selection, since an identifier
    // selected twice must be found at its first place.
    QHash<QString, qsizetype> first;
    for (qsizetype index = 0; index < expected.size(); ++index) {
        if (!first.contains(expected.at(index)))
            first.insert(expected.at(index), index);
    }
    for (const QString& identifier : std::as_const(expected)) {
        if (!identifier.isNull()) {
            ASSERT_EQ(catalog->indexOfSelectedIdentifier(identifier), first.value(identifier))
                << identifier.toStdString();
        }
    }
    // R3 comes only from index 3, which is divisible by 3 and not by 11, so it is unselected; R4
    // is selected.
    EXPECT_FALSE(catalog->isSelectedIdentifier("R3"));
    EXPECT_TRUE(catalog->isSelectedIdentifier("R4"));
    EXPECT_FALSE(catalog->isSelectedIdentifier("missing"));
}

TEST(SubsetSortedDataTest, InsertMoveAndDelete_FollowTheirPositionsRules)
{
    struct Case {
        const char* name;
        std::function<void(SubsetSortedData&)> change;
        QStringList order;
    };
    // Insert puts the new identifier after the named one, or at the end when that one is missing
    // or null. A move target is a position in the result; a target past the end or below zero puts
    // the identifier last. Missing identifiers change nothing.
    const Case cases[] = {
        {"insert after",
         [](auto& c) { c.insertIdentifier("N", "B"); },
         {"A", "B", "N", "C", "D", "E"}},
        {"insert after missing",
         [](auto& c) { c.insertIdentifier("N", "Q"); },
         {"A", "B", "C", "D", "E", "N"}},
        {"insert after none",
         [](auto& c) { c.insertIdentifier("N", QString()); },
         {"A", "B", "C", "D", "E", "N"}},
        {"insert at beginning",
         [](auto& c) { c.insertIdentifierAtBeginning("N"); },
         {"N", "A", "B", "C", "D", "E"}},
        {"move first to 2", [](auto& c) { c.moveIdentifier("A", 2); }, {"B", "C", "A", "D", "E"}},
        {"move past the end",
         [](auto& c) { c.moveIdentifier("A", 99); },
         {"B", "C", "D", "E", "A"}},
        {"move below 0", [](auto& c) { c.moveIdentifier("C", -1); }, {"A", "B", "D", "E", "C"}},
        {"move missing", [](auto& c) { c.moveIdentifier("Q", 0); }, {"A", "B", "C", "D", "E"}},
        {"delete", [](auto& c) { c.deleteIdentifier("C"); }, {"A", "B", "D", "E"}},
        {"delete missing", [](auto& c) { c.deleteIdentifier("Q"); }, {"A", "B", "C", "D", "E"}},
    };
    for (const Case& c : cases) {
        // A fresh fixture for each case, so the cases do not build on one another.
        CatalogFixture fixture = fiveRecords();
        c.change(*fixture.catalog);
        EXPECT_EQ(fixture.order(), c.order) << c.name;
        // The selection must equal the full order after each change, so inserted entries come in
        // selected.
        EXPECT_EQ(fixture.catalog->selectedIdentifiers(), c.order) << c.name;
    }
}

TEST(SubsetSortedDataTest, SelectionCache_RebuildsOnlyWhenAsked)
{
    CatalogFixture fixture = fiveRecords();
    SubsetSortedData& catalog = *fixture.catalog;
    // insertIdentifierAtEnd leaves the cached selection as it was until the rebuild, so the count
    // goes 5, then 6.
    catalog.insertIdentifierAtEnd("N");
    EXPECT_EQ(catalog.countSelected(), 5);
    catalog.rebuildSelectedIdentifiers();
    EXPECT_EQ(catalog.countSelected(), 6);

    // Omitting with true updates the selection at once and sets PreviouslySelected on B, the entry
    // at index 1.
    catalog.omitIdentifier("B", true);
    EXPECT_EQ(catalog.countSelected(), 5);
    EXPECT_TRUE(
        catalog.sortedArray().at(1).asDictionary()->value("PreviouslySelected").boolValue());
    EXPECT_FALSE(catalog.isSelectedIdentifier("B"));
    // Positions close over the gap, so C moves from 2 to 1.
    EXPECT_EQ(catalog.indexOfSelectedIdentifier("C"), 1);
    EXPECT_EQ(catalog.selectedIdentifierAtIndex(1), "C");
    // Position 5, past the five selected, gives a null string. An empty or unselected identifier
    // gives NotFound.
    EXPECT_TRUE(catalog.selectedIdentifierAtIndex(5).isNull());
    EXPECT_EQ(catalog.indexOfSelectedIdentifier(QString()), VKArrayCategories::NotFound);
    EXPECT_EQ(catalog.indexOfSelectedIdentifier("B"), VKArrayCategories::NotFound);

    // Including with false leaves B unselected until the rebuild, which puts it back at 1.
    catalog.includeIdentifier("B", false);
    EXPECT_FALSE(catalog.isSelectedIdentifier("B"));
    catalog.rebuildSelectedIdentifiers();
    EXPECT_EQ(catalog.indexOfSelectedIdentifier("B"), 1);
}

TEST(SubsetSortedDataTest, SelectionPositions_StayRightThroughAddsMovesDeletesAndSelections)
{
    // The positions are kept up to date across one change instead of being made again:
    // after each change of a random run they must answer as a search from the start.
    CatalogFixture fixture = fiveRecords();
    SubsetSortedData& catalog = *fixture.catalog;
    // A fixed seed, so a failing step comes up again on every run.
    std::mt19937 random(20240601);
    // pick gives a number from 0 up to count − 1, so count must be above zero.
    const auto pick = [&](qsizetype count) { return qsizetype(random() % quint32(count)); };
    const auto anyIdentifier = [&] {
        return SortedData::identifierOfEntry(catalog.sortedArray().at(pick(catalog.count())));
    };
    int made = 0;
    for (int step = 0; step < 600; ++step) {
        SCOPED_TRACE(step);
        catalog.isSelectedIdentifier("A"); // the positions exist before the change
        // Inserts and moves get two of the seven cases each; deletes, single selection changes and
        // whole selections get one each.
        switch (random() % 7) {
        case 0:
        case 1:
            // New identifiers N0, N1 and on never repeat, and each goes after a random entry.
            catalog.insertIdentifier(QString("N%1").arg(made++), anyIdentifier());
            break;
        case 2:
        case 3:
            // The target runs up to count, one past the last index.
            catalog.moveIdentifier(anyIdentifier(), pick(catalog.count() + 1));
            break;
        case 4:
            // Deletes happen only above three entries, so at least three always remain.
            if (catalog.count() > 3)
                catalog.deleteIdentifier(anyIdentifier());
            break;
        case 5: {
            const QString identifier = anyIdentifier();
            // This case omits only while another identifier stays selected; otherwise it includes,
            // so it never omits the last selected one.
            if (catalog.isSelectedIdentifier(identifier) && catalog.countSelected() > 1)
                catalog.omitIdentifier(identifier, true);
            else
                catalog.includeIdentifier(identifier, true);
            break;
        }
        case 6: {
            // A selection handed over whole, now and then naming one record twice.
            QStringList selection = catalog.selectedIdentifiers();
            // One time in four, an identifier already selected is named again at a random place;
            // otherwise one is removed.
            if (random() % 4 == 0)
                selection.insert(pick(selection.size() + 1), selection.at(pick(selection.size())));
            else
                selection.removeAt(pick(selection.size()));
            catalog.setSelectedIdentifiers(selection);
            break;
        }
        }
        // Each entry must be found at the first place of its identifier in the selection, as
        // indexOf gives, or NotFound when it is unselected.
        const QStringList& selected = catalog.selectedIdentifiers();
        for (const PlistValue& entry : catalog.sortedArray()) {
            const QString identifier = SortedData::identifierOfEntry(entry);
            const qsizetype expected = selected.indexOf(identifier);
            ASSERT_EQ(catalog.indexOfSelectedIdentifier(identifier),
                      expected < 0 ? VKArrayCategories::NotFound : expected)
                << identifier.toStdString();
        }
        ASSERT_FALSE(catalog.isSelectedIdentifier("missing"));
    }
}

TEST(SubsetSortedDataTest, PushAndPop_RestoreTheOrderAndEveryFlag)
{
    CatalogFixture fixture = fiveRecords();
    SubsetSortedData& catalog = *fixture.catalog;
    // The order becomes E, A, B, C, D, with C omitted before the push.
    catalog.moveIdentifier("E", 0);
    catalog.omitIdentifier("C", true);
    // pushCatalog hands back the entries to restore later and leaves all five in place.
    const PlistArray saved = catalog.pushCatalog();
    EXPECT_EQ(catalog.count(), 5);
    // The rebuilt entries are new objects: changing them leaves the saved ones alone.
    for (const PlistValue& entry : catalog.sortedArray())
        catalog.omitIdentifier(SortedData::identifierOfEntry(entry), false);
    // popCatalog restores the saved order and flags; the rebuild then refreshes the selection,
    // giving every entry but C.
    catalog.popCatalog(saved);
    catalog.rebuildSelectedIdentifiers();
    EXPECT_EQ(fixture.order(), QStringList({"E", "A", "B", "C", "D"}));
    EXPECT_EQ(catalog.selectedIdentifiers(), QStringList({"E", "A", "B", "D"}));
}

TEST(SubsetSortedDataTest, BatchOfDeletions_RemovesAtTheEndOfTheOutermostBatch)
{
    CatalogFixture fixture = fiveRecords();
    SubsetSortedData& catalog = *fixture.catalog;
    // E is omitted first, so the final selection shows that an omission survives the batch.
    catalog.omitIdentifier("E", true);
    // Batches nest, and deletes inside them are held until the outermost endDeletions.
    catalog.beginDeletions();
    catalog.deleteIdentifier("B");
    catalog.beginDeletions();
    catalog.deleteIdentifier("D");
    // Deleting D a second time and deleting a missing identifier add nothing more to the batch.
    catalog.deleteIdentifier("D");
    catalog.deleteIdentifier("missing");
    catalog.endDeletions();
    // Still there until the outer batch ends.
    EXPECT_EQ(catalog.count(), 5);
    catalog.endDeletions();
    // B and D go together at the outer end, and the positions follow, putting C at 1.
    EXPECT_EQ(fixture.order(), QStringList({"A", "C", "E"}));
    EXPECT_EQ(catalog.selectedIdentifiers(), QStringList({"A", "C"}));
    EXPECT_EQ(catalog.indexOfSelectedIdentifier("C"), 1);

    // Outside a batch at once; an unbalanced end changes nothing.
    catalog.deleteIdentifier("A");
    // No batch is open, so this end is unbalanced.
    catalog.endDeletions();
    EXPECT_EQ(fixture.order(), QStringList({"C", "E"}));
}
