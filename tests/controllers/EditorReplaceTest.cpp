// Replacing: the backward replace loop as a table, rich text keeping its styles and
// document attributes, and Replace and Replace All over real editor windows.
#include "EditorSearchController.h"
#include "RecordDataTesting.h"

#include "EditorTableController.h"
#include "EditorTestBase.h"
#include "FieldCellEditor.h"
#include "FreeformTextView.h"
#include "RXTableView.h"
#include "RichText.h"

#include <QTextCursor>
#include <QTextDocument>

#include <random>

// Failures name the strings, not their bytes.
static void PrintTo(const QString& string, std::ostream* stream)
{
    *stream << '"' << string.toStdString() << '"';
}

namespace {

// Tests the replace step of the editor's search in three layers. A table of plain-string cases
// drives EditorSearchController::replaceInString, and a small rich document checks that
// replaceInDocument carries formats over. The EditorReplaceTest fixture opens real editor windows
// over records built from rows, then runs Replace All and single Replace through the search
// controller and reads results back from the shared records. A last test runs several Replace All
// passes over thousands of random records and checks each against replaceTheOldWay, a loop that
// rewrites copies of each value.
TEST(ReplaceLoop, ReplacesBackwardsWithoutRescanning)
{
    // Each case gives the input, the search key, the replacement, the two match flags, and the
    // expected text and count; for example "aaaa" with key "aa" matches at 0 and 2 only, so it
    // gives "bb" and 2, and "aaa" with replacement "aa" gives 3 because inserted text is never
    // searched again.
    const struct {
        QString text;
        QString key;
        QString replacement;
        bool caseSensitive;
        bool wholeWord;
        QString result;
        qint64 count;
    } cases[] = {
        {"aaa", "a", "aa", true, false, "aaaaaa", 3},
        {"aaaa", "aa", "b", true, false, "bb", 2},
        {"cat concatenate cat", "cat", "dog", true, true, "dog concatenate dog", 2},
        {"Cat CAT cat", "cat", "dog", false, false, "dog dog dog", 3},
        {"Cat CAT cat", "cat", "dog", true, false, "Cat CAT dog", 1},
        // The rejected "a a" at 2 overlaps the whole word at 0.
        {"a a ab", "a a", "X", true, true, "X ab", 1},
        {"cats", "cat", "dog", true, true, "cats", 0},
        {"écat", "cat", "dog", true, true, "écat", 0},
        {"cat-cat", "cat", "", true, true, "-", 2},
        {"nothing here", "cat", "dog", false, false, "nothing here", 0},
        {"données über cat", "CAT", "dog", false, false, "données über dog", 1},
        {"cat", "", "dog", false, false, "cat", 0},
        {"ca", "cat", "dog", false, false, "ca", 0},
    };
    // The case's text is copied because replaceInString rewrites its first argument in place and
    // returns the number of replacements.
    for (const auto& each : cases) {
        QString text = each.text;
        // On failure the message names the input and key, so the failing row of the table can be
        // told apart.
        EXPECT_EQ(EditorSearchController::replaceInString(text, each.key, each.replacement,
                                                          each.caseSensitive, each.wholeWord),
                  each.count)
            << each.text.toStdString() << " / " << each.key.toStdString();
        EXPECT_EQ(text, each.result);
    }
}

TEST(ReplaceLoop, RichReplacementTakesTheFirstReplacedCharactersFormat)
{
    // The document holds "Cat and cat" with only the leading C bold, so the first hit starts bold
    // and the second is plain throughout.
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText(QStringLiteral("C"), bold);
    cursor.insertText(QStringLiteral("at and cat"), QTextCharFormat());
    EXPECT_EQ(EditorSearchController::replaceInDocument(document, "cat", "dog", false, false), 2);
    EXPECT_EQ(RichText::plainText(document), "dog and dog");
    // QTextCursor::charFormat reports the character before the cursor, so the cursor is put one
    // past the position being checked.
    const auto weightAt = [&](int position) {
        QTextCursor at(&document);
        at.setPosition(position + 1);
        return at.charFormat().fontWeight();
    };
    // Positions 0 to 2 hold the first "dog", which takes the bold of the C it replaced, not the
    // plain "at".
    for (int position : {0, 1, 2})
        EXPECT_EQ(weightAt(position), QFont::Bold) << position;
    // In "dog and dog" position 8 is the d of the second replacement, whose replaced text had no
    // bold.
    EXPECT_NE(weightAt(8), QFont::Bold);
}

// Each test builds its window with openRows before touching search(), since m_editor stays null
// until then.
class EditorReplaceTest : public EditorTestBase {
protected:
    // One record to build: its Name and City field values, its plain text, whether it is locked,
    // and optional rich text bytes, which default to empty.
    struct Row {
        Row(QString name, QString city, QString text, bool locked = false, QByteArray rtfd = {})
            : name(std::move(name)), city(std::move(city)), text(std::move(text)), locked(locked),
              rtfd(std::move(rtfd))
        {
        }
        QString name;
        QString city;
        QString text;
        bool locked;
        QByteArray rtfd;
    };

    // Fields "Name" (N) and "City" (C) over the rows (none when asked), every record
    // stamped long ago.
    EditorWindowController* openRows(const QList<Row>& rows, bool withFields = true)
    {
        // Records get a modified date of 1000 so a test can tell whether a replace touched them:
        // an untouched record keeps that date.
        auto document = std::make_unique<DatafileDocument>();
        DatafileSettingsData& settings = *document->datafileSettings();
        if (withFields)
            settings.setFields(PlistArray{
                PlistDictionary{{"Identifier", "N"}, {"Name", "Name"}, {"Width", 150.0}},
                PlistDictionary{{"Identifier", "C"}, {"Name", "City"}, {"Width", 150.0}}});
        settings.setMode("Basic");
        for (const Row& row : rows) {
            auto record = std::make_shared<RecordData>();
            // The key from RecordDataTesting is passed to each setter that changes record content.
            record->setFields(PlistDictionary{{"N", row.name}, {"C", row.city}}, RecordDataTesting::key());
            record->setTextString(row.text, RecordDataTesting::key());
            record->setTextRTFD(row.rtfd, RecordDataTesting::key());
            record->setRecordLocked(row.locked);
            record->setModifiedDate(PlistDate{1000});
            // Records go into the catalog in row order and into m_records in the same order, so a
            // row's index is its record's index.
            document->datafileRecords()->setRecord(record, record->identifier());
            document->datafileCatalog()->insertIdentifierAtEnd(record->identifier());
            m_records.append(record);
        }
        document->datafileCatalog()->selectAll();
        // The document is handed to show, and the window's editor is kept for the search calls.
        m_document = show(std::move(document));
        m_editor = editorOf(m_document);
        return m_editor;
    }

    // Reads from the record objects the document also holds, so edits made through the editor are
    // seen here.
    QString value(int record, const QString& field) const
    {
        return m_records[record]->fields().value(field).stringValue();
    }

    EditorSearchController& search() { return m_editor->editorSearchController(); }

    void replaceAll(const QString& key, const QString& replacement, bool caseSensitive = false,
                    bool wholeWord = false, qint64 scope = EditorSearchController::AllFieldsScope,
                    bool limit = false)
    {
        // Clearing first leaves only the alert of this run in alertMessages, which the tests
        // compare as a one-item list.
        m_presenter.clear();
        search().replaceAll(key, replacement, caseSensitive, wholeWord, scope, limit);
    }

    static QByteArray rtfdOf(const QTextDocument& document, const DocumentAttributes& attributes)
    {
        return RichText::toRtfd(document, attributes);
    }

    DatafileDocument* m_document = nullptr;
    EditorWindowController* m_editor = nullptr;
    QList<std::shared_ptr<RecordData>> m_records;
};

TEST_F(EditorReplaceTest, ReplaceAllSkipsLockedRecordsAndCountsTheOthers)
{
    // Case-insensitive search finds four changes: name, "Catford" and text of the first record,
    // and the third record's "CAT"; the locked second record adds none.
    openRows({{"cat", "Catford", "a cat"}, {"cat", "cat", "cat", true}, {"CAT", "", ""}});
    replaceAll("cat", "dog");
    EXPECT_EQ(m_presenter.alertMessages(), QStringList{"Number of changes made: 4"});
    EXPECT_EQ(value(0, "N"), "dog");
    EXPECT_EQ(value(0, "C"), "dogford");
    EXPECT_EQ(m_records[0]->textString(), "a dog");
    EXPECT_EQ(value(2, "N"), "dog");
    EXPECT_EQ(value(1, "N"), "cat");
    EXPECT_EQ(m_records[1]->textString(), "cat");
    // The locked record keeps its old date, while the edited third record is restamped.
    EXPECT_EQ(m_records[1]->modifiedDate(), PlistDate{1000});
    EXPECT_NE(m_records[2]->modifiedDate(), PlistDate{1000});
    EXPECT_TRUE(m_document->isDocumentEdited());
}

TEST_F(EditorReplaceTest, ReplaceAllKeepsToItsScope)
{
    openRows({{"cat", "cat", "cat"}, {"cat", "cat", "cat"}});
    // Scope 1 is the City field, the second field, so only the two cities change.
    replaceAll("cat", "dog", false, false, 1);
    EXPECT_EQ(m_presenter.alertMessages(), QStringList{"Number of changes made: 2"});
    EXPECT_EQ(value(0, "N"), "cat");
    EXPECT_EQ(value(1, "C"), "dog");
    EXPECT_EQ(m_records[0]->textString(), "cat");

    // With limit set, only the first record's text is replaced: one change.
    replaceAll("cat", "cow", false, false, EditorSearchController::FreeformOnlyScope, true);
    EXPECT_EQ(m_presenter.alertMessages(), QStringList{"Number of changes made: 1"});
    EXPECT_EQ(m_records[0]->textString(), "cow");
    EXPECT_EQ(m_records[1]->textString(), "cat");
    EXPECT_EQ(value(0, "N"), "cat");
}

TEST_F(EditorReplaceTest, ReplaceAllWithoutOccurrenceChangesNothing)
{
    openRows({{"cat", "", "cat"}});
    // No occurrence means no alert count, no edited mark and no new date.
    replaceAll("dog", "cat");
    EXPECT_EQ(m_presenter.alertMessages(), QStringList{"No changes were made."});
    EXPECT_FALSE(m_document->isDocumentEdited());
    EXPECT_EQ(m_records[0]->modifiedDate(), PlistDate{1000});
}

TEST_F(EditorReplaceTest, LineBreaksOfAReplacementBecomeBlanksInFieldsOnly)
{
    openRows({{"a-b", "", "a-b"}});
    // The replacement's newline is stored as a blank in the Name field but kept as a line break in
    // the text.
    replaceAll("-", "\n");
    EXPECT_EQ(value(0, "N"), "a b");
    EXPECT_EQ(m_records[0]->textString(), "a\nb");
}

TEST_F(EditorReplaceTest, ReplaceAllRewritesRichTextKeepingItsStylesAndAttributes)
{
    // The rich text has a bold "Cat" and a plain " sat", with paper width and view scale
    // attributes set so their survival can be checked.
    QTextDocument styled;
    QTextCursor cursor(&styled);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText("Cat", bold);
    cursor.insertText(" sat", QTextCharFormat());
    DocumentAttributes attributes;
    attributes.paperWidth = 11000;
    attributes.viewScale = 150;
    const QByteArray unreadable("not an rtfd");
    // Without fields only the text area is searched, so each record contributes one change.
    openRows({{"", "", "Cat sat", false, rtfdOf(styled, attributes)},
              {"", "", "cat", false, unreadable}},
             false);
    replaceAll("cat", "dog");

    EXPECT_EQ(m_presenter.alertMessages(), QStringList{"Number of changes made: 2"});
    EXPECT_EQ(m_records[0]->textString(), "dog sat");
    const RichTextResult rich = RichText::fromRtfd(m_records[0]->textRTFD());
    ASSERT_TRUE(rich.ok());
    EXPECT_EQ(RichText::plainText(*rich.document), "dog sat");
    EXPECT_EQ(rich.attributes.paperWidth, 11000);
    EXPECT_EQ(rich.attributes.viewScale, 150);
    QTextCursor first(rich.document.get());
    // Position 1 reads the format of the first character, the d that replaced the bold C.
    first.setPosition(1);
    EXPECT_EQ(first.charFormat().fontWeight(), QFont::Bold);
    // Rich text that cannot be read is shown as its plain text, which is replaced in and
    // stored as the text area stores a plain text.
    EXPECT_EQ(m_records[1]->textString(), "dog");
    const RichTextResult stored = RichText::fromRtfd(m_records[1]->textRTFD());
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(RichText::plainText(*stored.document), "dog");
}

TEST_F(EditorReplaceTest, ReplaceChangesOnlyTheSelectedHitOfAField)
{
    openRows({{"a Cat", "", ""}});
    // The hit opens a cell editor on the Name field, which the later steps select text in.
    ASSERT_TRUE(search().forwardSearchForString(
        "cat", false, false, false, EditorSearchController::AllFieldsScope, true, false, false));
    FieldCellEditor* cell = m_editor->tableController()->currentTableView()->cellEditor();
    ASSERT_TRUE(cell);
    // The hit leaves a caret: nothing is replaced until the text is selected.
    search().replaceString("cat", "dog", false, false);
    EXPECT_EQ(value(0, "N"), "a Cat");
    EXPECT_FALSE(m_document->isDocumentEdited());

    // Selecting from 2 with length 3 covers "Cat", the hit; the case-insensitive replace then
    // changes it and marks the record.
    cell->setSelection(2, 3);
    search().replaceString("cat", "dog", false, false);
    EXPECT_EQ(value(0, "N"), "a dog");
    EXPECT_NE(m_records[0]->modifiedDate(), PlistDate{1000});
    EXPECT_TRUE(m_document->isDocumentEdited());
}

TEST_F(EditorReplaceTest, ReplaceInTheTextAreaAfterATextHit)
{
    // Only the first "cat" is replaced, so the "cat" inside "cats" stays.
    openRows({{"", "", "one cat, two cats"}});
    ASSERT_TRUE(search().forwardSearchForString(
        "cat", true, false, false, EditorSearchController::FreeformOnlyScope, true, false, false));
    ASSERT_EQ(m_editor->engine().lastHitField(), EditorSearchController::FreeformHit);
    search().replaceString("cat", "dog", true, false);
    EXPECT_EQ(m_records[0]->textString(), "one dog, two cats");
    // The shown text view is checked as well as the stored text, so both follow the replace.
    EXPECT_EQ(m_editor->freeformTextView()->plainText(), "one dog, two cats");
    EXPECT_TRUE(m_document->isDocumentEdited());
}

TEST_F(EditorReplaceTest, ReplaceInALockedRecordOnlyForgetsTheHit)
{
    // The record is locked, so the text and view keep "cat" and the stored hit is dropped to
    // NoHit.
    openRows({{"", "", "cat", true}});
    ASSERT_TRUE(search().forwardSearchForString(
        "cat", true, false, false, EditorSearchController::FreeformOnlyScope, true, false, false));
    search().replaceString("cat", "dog", true, false);
    EXPECT_EQ(m_records[0]->textString(), "cat");
    EXPECT_EQ(m_editor->freeformTextView()->plainText(), "cat");
    EXPECT_EQ(m_editor->engine().lastHitField(), EditorSearchController::NoHit);
}

// Replace All as it was first written: every value copied, each occurrence replaced in
// the copy, record after record, in display order.
struct ReplacedBefore {
    // Values per record in m_records order after the loop, and the total number of replacements.
    QStringList names;
    QStringList cities;
    QStringList texts;
    qint64 total = 0;
};

// Builds the expected outcome of one Replace All without touching the records: locked records keep
// their values, and scope 0 or 1 picks Name or City, FreeformOnlyScope the text and AllFieldsScope
// all three.
ReplacedBefore replaceTheOldWay(const QList<std::shared_ptr<RecordData>>& records,
                                const QString& key, const QString& replacement, bool caseSensitive,
                                bool wholeWord, qint64 scope)
{
    // Applies every range replacementRanges finds and returns the new text with the range count,
    // which is the number of changes.
    const auto replaced = [&](QString text) {
        const QList<TextRange> ranges =
            EditorSearchController::replacementRanges(text, key, caseSensitive, wholeWord);
        for (const TextRange& range : ranges)
            text.replace(range.position, range.length, replacement);
        return std::pair{text, ranges.size()};
    };
    ReplacedBefore after;
    for (const std::shared_ptr<RecordData>& record : records) {
        QString name = record->fields().value("N").stringValue();
        QString city = record->fields().value("C").stringValue();
        QString text = record->textString();
        if (!record->recordLocked()) {
            const bool all = scope == EditorSearchController::AllFieldsScope;
            // The pair's second member is the scope value that selects that field.
            for (auto [field, position] : {std::pair{&name, 0}, std::pair{&city, 1}}) {
                if (all || scope == position) {
                    auto [changed, count] = replaced(*field);
                    *field = changed;
                    after.total += count;
                }
            }
            if (all || scope == EditorSearchController::FreeformOnlyScope) {
                auto [changed, count] = replaced(text);
                text = changed;
                after.total += count;
            }
        }
        // Locked records are appended unchanged, so list indices keep matching record indices.
        after.names << name;
        after.cities << city;
        after.texts << text;
    }
    return after;
}

TEST_F(EditorReplaceTest, ReplaceAllOverManyRecordsChangesWhatTheCopyingLoopChanged)
{
    // Enough records to be searched on several threads: occurrences in either case, inside
    // words, next to marks and letters beyond ASCII, in locked records and in none.
    const QStringList words{"cat", "Cat", "CAT", "concatenate", "cats", "écat", "cat-cat",
                            "dog", "", "Straße", "naïve cat", "scat"};
    // A fixed seed makes the 6000 rows the same on each run, so a failure can be repeated.
    std::mt19937 random(66);
    const auto pick = [&] {
        QStringList chosen;
        // Each value joins zero to three words, so some values are empty.
        for (int count = int(random() % 4); count > 0; --count)
            chosen << words[int(random() % words.size())];
        return chosen.join(' ');
    };
    QList<Row> rows;
    // About one row in nine is locked, since random() % 9 is zero for one value of nine.
    for (int index = 0; index < 6000; ++index)
        rows.append(Row(pick(), pick(), pick(), random() % 9 == 0));
    openRows(rows);
    // Each run on what the runs before left.
    const struct {
        QString key;
        QString replacement;
        bool caseSensitive;
        bool wholeWord;
        qint64 scope;
    } runs[] = {{"cat", "kitten", false, false, EditorSearchController::AllFieldsScope},
                {"kitten", "Cat cat", true, true, EditorSearchController::AllFieldsScope},
                {"CAT", "", false, true, 1},
                {"at", "a", true, false, EditorSearchController::FreeformOnlyScope},
                {"zebra", "cat", false, false, EditorSearchController::AllFieldsScope}};
    // The expected values are computed from the records as the previous run left them, before
    // replaceAll changes them again.
    for (const auto& run : runs) {
        const ReplacedBefore expected = replaceTheOldWay(
            m_records, run.key, run.replacement, run.caseSensitive, run.wholeWord, run.scope);
        replaceAll(run.key, run.replacement, run.caseSensitive, run.wholeWord, run.scope);
        // With no changes the alert reads "No changes were made.", as the "zebra" run expects.
        ASSERT_EQ(m_presenter.alertMessages(),
                  QStringList{expected.total
                                  ? QStringLiteral("Number of changes made: %1").arg(expected.total)
                                  : QStringLiteral("No changes were made.")})
            << run.key.toStdString();
        // ASSERT stops at the first differing record instead of reporting thousands.
        for (int index = 0; index < m_records.size(); ++index) {
            ASSERT_EQ(value(index, "N"), expected.names[index]) << index;
            ASSERT_EQ(value(index, "C"), expected.cities[index]) << index;
            ASSERT_EQ(m_records[index]->textString(), expected.texts[index]) << index;
        }
    }
}

} // namespace
