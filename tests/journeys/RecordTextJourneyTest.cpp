// A user's journeys into a record whose Freeform Text is empty, after one with text: every
// way the program brings such a record on screen shows it empty, and saving keeps it empty.
// And the List View's text column after the text was typed and saved.
#include "JourneyTestBase.h"

#include "EditorScaleController.h"
#include "EditorSearchController.h"
#include "EditorTableController.h"
#include "EmailMessage.h"
#include "FindBoxView.h"
#include "FlatRtfd.h"
#include "FreeformTextBuild.h"
#include "FreeformTextView.h"
#include "ListViewModel.h"
#include "RXTableView.h"
#include "RichText.h"
#include "SystemLog.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <functional>

namespace {

const QString nameField = QStringLiteral("F0");
const PlistDate stamp{100000.0};

QString identifierOf(int number)
{
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(number, 12, 10, QLatin1Char('0'));
}

const QString emptyRecord = identifierOf(2);

class RecordTextJourneyTest : public JourneyTestBase {
protected:
    // Four records, the second with the empty rich text a record added without text gets;
    // the others with rich texts of their own. The catalog in the order given.
    QString writeTexts(const QList<int>& order = {1, 2, 3, 4})
    {
        const QStringList names{"Dora", "Ann", "Cy", "Bo"};
        const QStringList texts{"first text", "", "third text", "fourth text"};
        PlistDictionary records;
        PlistArray catalog;
        for (int number = 1; number <= 4; ++number) {
            QTextDocument document;
            document.setPlainText(texts.at(number - 1));
            records.insert(identifierOf(number),
                           PlistDictionary{{"RecordIdentifier", identifierOf(number)},
                                           {"RecordModifiedDate", stamp},
                                           {"Fields", PlistDictionary{{nameField, names.at(number - 1)}}},
                                           {"TextString", texts.at(number - 1)},
                                           {"TextRTFD", RichText::toRtfd(document)}});
        }
        for (int number : order)
            catalog.append(PlistDictionary{{"Identifier", identifierOf(number)},
                                           {"CurrentlySelected", true},
                                           {"PreviouslySelected", true}});
        const PlistArray fields{PlistDictionary{
            {"Identifier", nameField}, {"Name", "Name"}, {"Width", 150.0}, {"Show", true}}};
        const PlistDictionary datafile{
            {"Settings", PlistDictionary{{"DataFormat", 1}, {"Mode", "List"}, {"Fields", fields}}},
            {"Records", records},
            {"Catalog", catalog}};
        const QString path = m_dir.filePath("texts.nv3");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(writePropertyList(datafile, file, PlistFormat::Xml));
        return path;
    }

    static void key(EditorWindowController* editor, Qt::Key key,
                    Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        QTest::keyClick(editor->window(), key, modifiers);
    }

    // A right click on the List cell, and the item of the menu it brings up.
    bool chooseFromCellMenu(EditorWindowController* editor, int row, int column,
                            const QString& selector)
    {
        RXTableView* table = editor->tableController()->listTableView();
        const QPoint point = table->visualRect(table->model()->index(row, column)).center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, point,
                                table->viewport()->mapToGlobal(point));
        QApplication::sendEvent(table->viewport(), &click);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        EXPECT_TRUE(menu) << "no menu on the cell";
        if (!menu)
            return false;
        const ActionBinding& binding = m_assembly->mainController().menus().binding();
        for (QAction* item : menu->actions()) {
            if (binding.selectorFor(item) == selector) {
                menu->close();
                item->trigger();
                return true;
            }
        }
        menu->close();
        ADD_FAILURE() << "no " << selector.toStdString() << " in the cell's menu";
        return false;
    }

    static std::shared_ptr<RecordData> record(EditorWindowController* editor, int number)
    {
        return editor->engine().recordForIdentifier(identifierOf(number));
    }

    // A bold heading over the message, stored as the text area stores rich text.
    static QByteArray headedRtfd(const QString& heading, const QString& message)
    {
        QTextDocument document;
        QTextCursor cursor(&document);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        cursor.insertText(heading, bold);
        cursor.insertText(QStringLiteral("\n"));
        cursor.insertText(message, QTextCharFormat());
        return RichText::toRtfd(document);
    }

    // The record's stored rich text replaced in the datafile written.
    static void giveRichText(const QString& path, int number, const QByteArray& rtfd)
    {
        PlistDictionary datafile = readDatafile(path);
        PlistValue* records = datafile.find("Records");
        ASSERT_TRUE(records && records->asDictionary());
        PlistValue* record = records->asDictionary()->find(identifierOf(number));
        ASSERT_TRUE(record && record->asDictionary());
        record->asDictionary()->insert("TextRTFD", rtfd);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(writePropertyList(datafile, file, PlistFormat::Xml));
    }
};

struct WayIn {
    const char* name;
    QList<int> order;
    // Brings the empty record on screen in the window it returns, after another text.
    std::function<EditorWindowController*(EditorWindowController*)> go;
    // Looking, not changing: the datafile stays unedited.
    bool leavesTheDatafileClean;
};

} // namespace

// Each way in is one row; they all end the same way: shown empty, unstamped, and still
// empty in the file after moving on, adding a record and saving.
TEST_F(RecordTextJourneyTest, AnEmptyTextAfterAFullOne_IsShownEmptyAndSavedEmpty)
{
    const WayIn ways[] = {
        {"next record", {1, 2, 3, 4},
         [](EditorWindowController* editor) {
             key(editor, Qt::Key_Apostrophe);
             return editor;
         },
         true},
        {"delete record", {1, 2, 3, 4},
         [this](EditorWindowController* editor) {
             EXPECT_TRUE(chooseMenuItem(editor->window(), "deleteRecordWithoutWarning:"));
             return editor;
         },
         false},
        {"multi-file find", {1, 2, 3, 4},
         [this](EditorWindowController* editor) {
             MultiFileFindController* finder = openMultiFileFind();
             if (finder) {
                 finder->findWhatField()->setText("Ann");
                 QTest::mouseClick(finder->findNextButton(), Qt::LeftButton);
             }
             activate(editor->window());
             return editor;
         },
         true},
        {"sort from the cell's menu", {1, 2, 3, 4},
         [this](EditorWindowController* editor) {
             EXPECT_TRUE(chooseFromCellMenu(editor, 0, 0, "sortAlpha:"));
             return editor;
         },
         false},
        {"switch view there and back", {1, 2, 3, 4},
         [this](EditorWindowController* editor) {
             key(editor, Qt::Key_Apostrophe);
             EXPECT_TRUE(chooseMenuItem(editor->window(), "switchView:"));
             EXPECT_EQ(editor->settings()->mode(), "Basic");
             EXPECT_TRUE(chooseMenuItem(editor->window(), "switchView:"));
             return editor;
         },
         true},
        {"next record in a clone", {1, 2, 3, 4},
         [this](EditorWindowController* editor) {
             EXPECT_TRUE(chooseMenuItem(editor->window(), "openCloneWindow:"));
             auto* clone = static_cast<EditorWindowController*>(
                 editor->document()->windowControllers().back().get());
             activate(clone->window());
             EXPECT_EQ(clone->freeformTextView()->plainText(), "first text");
             key(clone, Qt::Key_Apostrophe);
             return clone;
         },
         true},
        // Reverting shows the first record: here the empty one, after the third's text.
        {"revert", {2, 1, 3, 4},
         [this](EditorWindowController* editor) {
             key(editor, Qt::Key_Apostrophe); // the first record's text
             key(editor, Qt::Key_Equal);      // an edit to revert
             key(editor, Qt::Key_Apostrophe); // the third record's text
             key(editor, Qt::Key_Equal);
             m_presenter.answerAlerts({AlertFirstButtonReturn});
             EXPECT_TRUE(chooseMenuItem(editor->window(), "revertDocumentToSaved:"));
             EXPECT_EQ(editor->engine().catalog()->count(), 4);
             return editor;
         },
         true},
    };
    for (const WayIn& way : ways) {
        SCOPED_TRACE(way.name);
        const QString path = writeTexts(way.order);
        activate(&m_assembly->startWindow());
        EditorWindowController* editor = openWithCommand(path);
        ASSERT_TRUE(editor);
        EditorWindowController* window = way.go(editor);
        ASSERT_TRUE(window);
        ASSERT_EQ(window->engine().currentRecord()->identifier(), emptyRecord);
        EXPECT_EQ(window->freeformTextView()->plainText(), QString());
        // Showing a text is no edit of it.
        EXPECT_EQ(record(editor, 2)->modifiedDate(), stamp);
        if (way.leavesTheDatafileClean) {
            EXPECT_FALSE(editor->document()->isDocumentEdited());
        }

        activate(editor->window());
        key(editor, Qt::Key_Apostrophe);
        key(editor, Qt::Key_Equal);
        key(editor, Qt::Key_S);
        const PlistValue saved =
            readDatafile(path).value("Records").asDictionary()->value(emptyRecord);
        ASSERT_TRUE(saved.asDictionary());
        EXPECT_EQ(saved.asDictionary()->value("TextString"), PlistValue(QString()));
        const PlistValue rich = saved.asDictionary()->value("TextRTFD");
        const RichTextResult text = rich.asData() ? RichText::fromRtfd(*rich.asData()) : RichTextResult{};
        ASSERT_TRUE(text.ok() && text.document);
        EXPECT_EQ(RichText::plainText(*text.document), QString());
        EXPECT_EQ(saved.asDictionary()->value("RecordModifiedDate"), PlistValue(stamp));

        // The next row opens the file afresh.
        editor->document()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(RecordTextJourneyTest, ListTextColumn_ShowsATextTypedAndSaved_AtOnce)
{
    EditorWindowController* editor = openWithCommand(writeTexts());
    ASSERT_TRUE(editor);
    ListViewModel* list = editor->tableController()->listViewModel();
    const QModelIndex cell = list->index(0, 1);
    ASSERT_EQ(list->columnIdentifier(1), ListViewModel::TextColumnIdentifier);
    QList<QModelIndex> shownAnew;
    QObject::connect(list, &QAbstractItemModel::dataChanged, editor->window(),
                     [&](const QModelIndex& from, const QModelIndex& to) {
                         if (from.row() <= cell.row() && cell.row() <= to.row() &&
                             from.column() <= cell.column() && cell.column() <= to.column())
                             shownAnew.append(cell);
                     });

    editor->freeformTextView()->setFocus();
    QTest::keyClicks(editor->freeformTextView(), "typed line");
    QTest::keyClick(editor->freeformTextView(), Qt::Key_Return);
    key(editor, Qt::Key_S);
    EXPECT_FALSE(editor->document()->isDocumentEdited());
    EXPECT_FALSE(shownAnew.isEmpty()) << "the text column was not shown anew";
    EXPECT_EQ(list->data(cell, Qt::DisplayRole).toString(), "typed line");
}

TEST_F(RecordTextJourneyTest, LongTexts_ShownWithTheirLinksAndKeptWhole)
{
    // One paragraph of 320 KB full of "@", and a message of 20,000 lines.
    QString paragraph;
    for (int i = 0; paragraph.size() < 320 * 1024; ++i)
        paragraph += i % 10 == 0 ? QStringLiteral("ann%1@example.org ").arg(i)
                                 : QStringLiteral("x@y %1 ").arg(i % 1000, 4, 10, QLatin1Char('0'));
    QString message;
    for (int line = 0; line < 20000; ++line)
        message += QStringLiteral("line %1 see www.example.org/%1\n").arg(line);
    const QString path = m_dir.filePath("long.nv3");
    writeRecords(path, {"Name"},
                 {{"short", "a short text"}, {"paragraph", paragraph}, {"message", message}},
                 PlistDictionary{{"AutomaticallyEnableLinks", true}});
    EditorWindowController* editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    FreeformTextView* text = editor->freeformTextView();
    // Both loaded at once, the message's links found a stretch a turn.
    text->setLongestTextLoadedAtOnce(message.size());
    const auto linkAt = [text](const QString& shown, const QString& linked) {
        QTextCursor in(text->document());
        in.setPosition(int(shown.indexOf(linked)) + 1);
        return in.charFormat().anchorHref();
    };

    key(editor, Qt::Key_Apostrophe);
    EXPECT_EQ(text->plainText(), paragraph);
    EXPECT_EQ(linkAt(paragraph, "ann0@example.org"), "mailto:ann0@example.org");
    EXPECT_EQ(text->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);

    // The message's first lines come with their links, its last ones get theirs as the
    // window goes on answering.
    key(editor, Qt::Key_Apostrophe);
    EXPECT_EQ(text->plainText(), message);
    EXPECT_EQ(linkAt(message, "www.example.org/0"), "http://www.example.org/0");
    EXPECT_EQ(linkAt(message, "www.example.org/19999"), "");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return linkAt(message, "www.example.org/19999") == "http://www.example.org/19999"; },
        5000));
    EXPECT_EQ(text->textCursor().position(), 0);
    EXPECT_EQ(text->plainText(), message);

    // Back to the first: the texts left as they were shown are stored as they were read, not
    // converted back into rich text, and saved so.
    key(editor, Qt::Key_Semicolon, Qt::ControlModifier | Qt::MetaModifier);
    EXPECT_EQ(text->plainText(), "a short text");
    for (int number : {2, 3})
        EXPECT_TRUE(
            editor->engine().recordForIdentifier(identifierOf(number))->textRTFD().isEmpty())
            << number;
    key(editor, Qt::Key_S);
    const PlistValue records = readDatafile(path).value("Records");
    ASSERT_TRUE(records.asDictionary());
    for (const auto& [number, stored] : {std::pair{2, paragraph}, std::pair{3, message}}) {
        const PlistValue record = records.asDictionary()->value(identifierOf(number));
        ASSERT_TRUE(record.asDictionary()) << number;
        EXPECT_EQ(record.asDictionary()->value("TextString"), PlistValue(stored)) << number;
        EXPECT_FALSE(record.asDictionary()->contains("TextRTFD")) << number;
    }
}

// A long text shows its start at once while the whole of it goes into a document of its own
// on a worker thread; until that takes the start's place nothing may cut the text short:
// typing is refused, leaving or saving keeps the record's text as it was, and whatever reads
// the whole text waits for all of it.
TEST_F(RecordTextJourneyTest, LongTextGoingIn_IsNeverCutShort)
{
    QString message;
    for (int line = 0; line < 2000; ++line)
        message += QStringLiteral("line %1 see www.example.org/%1 wrod\n").arg(line);
    const QString path = m_dir.filePath("long.nv3");
    writeRecords(path, {"Name"}, {{"short", "a short text"}, {"message", message}},
                 PlistDictionary{{"AutomaticallyEnableLinks", true}});
    const QByteArray before = contentsOf(path);
    EditorWindowController* editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    FreeformTextView* text = editor->freeformTextView();
    // A text this size goes in on the worker.
    text->setLongestTextLoadedAtOnce(4 * 1024);
    const auto shown = [text] { return RichText::plainText(*text->loadedDocument()); };
    const auto stored = [editor] { return record(editor, 2)->textString(); };
    const auto linkAt = [text, shown](const QString& linked) {
        QTextCursor in(text->loadedDocument());
        in.setPosition(int(shown().indexOf(linked)) + 1);
        return in.charFormat().anchorHref();
    };

    // Shown: its start with its links, read-only; typing changes nothing. Left before the
    // whole is in: nothing stored, the datafile unedited.
    key(editor, Qt::Key_Apostrophe);
    ASSERT_TRUE(text->isLoading());
    EXPECT_TRUE(message.startsWith(shown()));
    EXPECT_LT(shown().size(), message.size() / 4);
    EXPECT_EQ(linkAt("www.example.org/0"), "http://www.example.org/0");
    EXPECT_TRUE(text->isReadOnly());
    text->setFocus();
    QTest::keyClicks(text, "typed");
    EXPECT_TRUE(message.startsWith(shown()));
    key(editor, Qt::Key_Semicolon);
    EXPECT_FALSE(text->isLoading());
    EXPECT_EQ(text->plainText(), "a short text");
    EXPECT_EQ(stored(), message);
    EXPECT_TRUE(record(editor, 2)->textRTFD().isEmpty());
    EXPECT_FALSE(editor->datafileDocument()->isDocumentEdited());

    // Saving meanwhile saves the whole text, as it was read.
    key(editor, Qt::Key_Apostrophe);
    ASSERT_TRUE(text->isLoading());
    key(editor, Qt::Key_S);
    EXPECT_FALSE(editor->datafileDocument()->isDocumentEdited());
    EXPECT_EQ(contentsOf(path), before);

    // Select All, from the menu or by key, and Copy take the whole text, its end included.
    for (const bool byKey : {false, true}) {
        key(editor, Qt::Key_Semicolon);
        key(editor, Qt::Key_Apostrophe);
        ASSERT_TRUE(text->isLoading()) << byKey;
        text->setFocus();
        if (byKey)
            QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
        else
            EXPECT_TRUE(chooseMenuItem(editor->window(), "selectAll:"));
        EXPECT_FALSE(text->isLoading()) << byKey;
        EXPECT_TRUE(chooseMenuItem(editor->window(), "copy:")) << byKey;
        EXPECT_EQ(QApplication::clipboard()->text(), message) << byKey;
    }

    // Left and shown again while workers are still at it: each is dropped in turn.
    for (int again = 0; again < 10; ++again) {
        key(editor, Qt::Key_Semicolon);
        key(editor, Qt::Key_Apostrophe);
        if (again % 3 == 0)
            QCoreApplication::processEvents();
    }
    key(editor, Qt::Key_Semicolon);
    EXPECT_EQ(stored(), message);
    EXPECT_FALSE(editor->datafileDocument()->isDocumentEdited());

    // Left alone, the whole text takes the start's place: editable, the caret at its start,
    // nothing to undo, the later links and misspelled words found too.
    key(editor, Qt::Key_Apostrophe);
    ASSERT_TRUE(text->isLoading());
    const qsizetype start = shown().size();
    EXPECT_TRUE(QTest::qWaitFor([text] { return !text->isLoading(); }, 5000));
    EXPECT_EQ(shown(), message);
    EXPECT_FALSE(text->isReadOnly());
    EXPECT_EQ(text->textCursor().position(), 0);
    EXPECT_FALSE(text->loadedDocument()->isUndoAvailable());
    EXPECT_EQ(linkAt("www.example.org/1999"), "http://www.example.org/1999");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const SpellChecker::Ranges& misspelled = text->misspelledRanges();
            return !misspelled.isEmpty() && misspelled.last().first > start;
        },
        5000));

    // A later link is clicked as any other.
    QTextCursor later(text->loadedDocument());
    later.setPosition(int(message.indexOf("www.example.org/1999")) + 2);
    text->setTextCursor(later);
    text->ensureCursorVisible();
    QTest::mouseClick(text->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      text->cursorRect(later).center());
    EXPECT_TRUE(m_presenter.openedUrls().contains(QUrl("http://www.example.org/1999")));

    // Typing goes in at the start and is stored whole.
    text->setTextCursor(QTextCursor(text->loadedDocument()));
    text->setFocus();
    QTest::keyClicks(text, "typed ");
    EXPECT_EQ(shown(), "typed " + message);
    key(editor, Qt::Key_Semicolon);
    EXPECT_EQ(stored(), "typed " + message);
    EXPECT_TRUE(editor->datafileDocument()->isDocumentEdited());
}

// A text of one line without end, as a mail message can be, goes in a stretch at a time cut
// between words: left while it goes in, it stops soon; left alone, it is whole with every link.
TEST_F(RecordTextJourneyTest, LongLineGoingIn_IsCutBetweenWordsAndKeptWhole)
{
    QString line;
    for (int word = 0; line.size() < 3 * FreeformTextBuild::StretchATurn; ++word)
        line += QStringLiteral("see www.example.org/%1 now ").arg(word);
    const QString path = m_dir.filePath("line.nv3");
    writeRecords(path, {"Name"}, {{"short", "a short text"}, {"line", line}},
                 PlistDictionary{{"AutomaticallyEnableLinks", true}});
    EditorWindowController* editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    FreeformTextView* text = editor->freeformTextView();
    text->setLongestTextLoadedAtOnce(4 * 1024);
    // A line as long is laid out whole.
    text->setLongestParagraphShown(line.size());
    const auto shown = [text] { return RichText::plainText(*text->loadedDocument()); };

    key(editor, Qt::Key_Apostrophe);
    ASSERT_TRUE(text->isLoading());
    EXPECT_TRUE(line.startsWith(shown()));
    EXPECT_TRUE(shown().endsWith(u' '));
    key(editor, Qt::Key_Semicolon);
    EXPECT_EQ(text->plainText(), "a short text");

    key(editor, Qt::Key_Apostrophe);
    ASSERT_TRUE(text->isLoading());
    EXPECT_TRUE(QTest::qWaitFor([text] { return !text->isLoading(); }, 10000));
    EXPECT_EQ(shown(), line);
    const QString last = line.sliced(line.lastIndexOf(QStringLiteral("www."))).split(u' ').first();
    for (const QString& linked : {QStringLiteral("www.example.org/0"), last}) {
        QTextCursor in(text->loadedDocument());
        in.setPosition(int(line.indexOf(linked + u' ')) + 1);
        EXPECT_EQ(in.charFormat().anchorHref(), "http://" + linked);
    }
    EXPECT_EQ(record(editor, 2)->textString(), line);
    EXPECT_FALSE(editor->datafileDocument()->isDocumentEdited());
}

// A long rich text is read on the worker, its plain string's start shown meanwhile; once in,
// it has its own look and its links, and until then nothing cuts it short.
TEST_F(RecordTextJourneyTest, LongRichTextGoingIn_KeepsItsLookAndIsNeverCutShort)
{
    QString message;
    for (int line = 0; line < 2000; ++line)
        message += QStringLiteral("line %1 see www.example.org/%1\n").arg(line);
    const QString whole = "Minutes\n" + message;
    const QString path = m_dir.filePath("rich.nv3");
    writeRecords(path, {"Name"}, {{"short", "a short text"}, {"message", whole}},
                 PlistDictionary{{"AutomaticallyEnableLinks", true}});
    giveRichText(path, 2, headedRtfd("Minutes", message));
    const QByteArray before = contentsOf(path);
    EditorWindowController* editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    FreeformTextView* text = editor->freeformTextView();
    text->setLongestTextLoadedAtOnce(4 * 1024);
    const auto shown = [text] { return RichText::plainText(*text->loadedDocument()); };
    const auto formatAt = [text, shown](const QString& at) {
        QTextCursor in(text->loadedDocument());
        in.setPosition(int(shown().indexOf(at)) + 1);
        return in.charFormat();
    };

    // Its start, read-only, with its links; left and saved before the whole is in: the
    // stored rich text as it was read.
    key(editor, Qt::Key_Apostrophe);
    ASSERT_TRUE(text->isLoading());
    EXPECT_TRUE(whole.startsWith(shown()));
    EXPECT_LT(shown().size(), whole.size() / 4);
    EXPECT_EQ(formatAt("www.example.org/0").anchorHref(), "http://www.example.org/0");
    EXPECT_TRUE(text->isReadOnly());
    text->setFocus();
    QTest::keyClicks(text, "typed");
    EXPECT_TRUE(whole.startsWith(shown()));
    key(editor, Qt::Key_Semicolon);
    key(editor, Qt::Key_S);
    EXPECT_EQ(contentsOf(path), before);
    // Shown and left again while workers are still reading it: each is dropped in turn.
    for (int again = 0; again < 6; ++again) {
        key(editor, Qt::Key_Apostrophe);
        if (again % 2 == 0)
            QCoreApplication::processEvents();
        key(editor, Qt::Key_Semicolon);
    }
    EXPECT_FALSE(editor->datafileDocument()->isDocumentEdited());

    // Left alone: the rich text in the start's place, its heading bold, its later links
    // made, editable with nothing to undo.
    key(editor, Qt::Key_Apostrophe);
    ASSERT_TRUE(text->isLoading());
    EXPECT_TRUE(QTest::qWaitFor([text] { return !text->isLoading(); }, 5000));
    EXPECT_EQ(shown(), whole);
    EXPECT_EQ(formatAt("Minutes").fontWeight(), QFont::Bold);
    EXPECT_NE(formatAt("line 0").fontWeight(), QFont::Bold);
    EXPECT_EQ(formatAt("www.example.org/1999").anchorHref(), "http://www.example.org/1999");
    EXPECT_FALSE(text->isReadOnly());
    EXPECT_FALSE(text->loadedDocument()->isUndoAvailable());
    key(editor, Qt::Key_Semicolon);
    EXPECT_FALSE(editor->datafileDocument()->isDocumentEdited());

    // Typed into, it is stored whole, still rich.
    key(editor, Qt::Key_Apostrophe);
    EXPECT_TRUE(QTest::qWaitFor([text] { return !text->isLoading(); }, 5000));
    QTextCursor end(text->loadedDocument());
    end.movePosition(QTextCursor::End);
    text->setTextCursor(end);
    text->setFocus();
    QTest::keyClicks(text, "typed");
    key(editor, Qt::Key_Semicolon);
    EXPECT_EQ(record(editor, 2)->textString(), whole + "typed");
    const RichTextResult stored = RichText::fromRtfd(record(editor, 2)->textRTFD());
    ASSERT_TRUE(stored.document);
    EXPECT_EQ(RichText::plainText(*stored.document), whole + "typed");
    EXPECT_EQ(stored.document->begin().begin().fragment().charFormat().fontWeight(), QFont::Bold);
}

// A long rich text that cannot be read gives way to its plain string, whole and with its
// links, in the view's own document; the stored rich text is kept as it was.
TEST_F(RecordTextJourneyTest, LongRichTextUnreadable_GivesWayToItsPlainString)
{
    QString message;
    for (int line = 0; line < 2000; ++line)
        message += QStringLiteral("line %1 see www.example.org/%1\n").arg(line);
    const QString whole = "Minutes\n" + message;
    const QString path = m_dir.filePath("unreadable.nv3");
    writeRecords(path, {"Name"}, {{"short", "a short text"}, {"message", whole}},
                 PlistDictionary{{"AutomaticallyEnableLinks", true}});
    giveRichText(path, 2, FlatRtfd::write({{RichText::textFileName(), "{\\rtf1 never closed"}}));
    const QByteArray before = contentsOf(path);
    EditorWindowController* editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    FreeformTextView* text = editor->freeformTextView();
    text->setLongestTextLoadedAtOnce(4 * 1024);
    QTextDocument* const shownIn = text->loadedDocument();

    ScopedLogCapture log;
    key(editor, Qt::Key_Apostrophe);
    EXPECT_TRUE(text->isLoading());
    EXPECT_TRUE(QTest::qWaitFor([text] { return !text->isLoading(); }, 5000));
    EXPECT_EQ(text->loadedDocument(), shownIn);
    EXPECT_EQ(RichText::plainText(*text->loadedDocument()), whole);
    QTextCursor last(text->loadedDocument());
    last.setPosition(int(whole.indexOf("www.example.org/1999")) + 1);
    EXPECT_EQ(last.charFormat().anchorHref(), "http://www.example.org/1999");
    EXPECT_FALSE(text->isReadOnly());
    EXPECT_FALSE(text->loadedDocument()->isUndoAvailable());
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().contains(identifierOf(2)));

    key(editor, Qt::Key_Semicolon);
    key(editor, Qt::Key_S);
    EXPECT_EQ(contentsOf(path), before);
}

// A step of the Scale menu at which the record's text would be too tall to lay out is refused
// with a beep; a record too tall for the step in force lowers it to the largest step within
// reach, and the status bar says so.
TEST_F(RecordTextJourneyTest, ScaleTooLargeForALongText_IsRefusedOrLoweredToAStep)
{
    QString message;
    for (int line = 0; line < 3000; ++line)
        message += QStringLiteral("line %1\n").arg(line);
    const QString path = m_dir.filePath("zoom.nv3");
    writeRecords(path, {"Name"}, {{"short", "a short text"}, {"message", message}});
    EditorWindowController* editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    FreeformTextView* text = editor->freeformTextView();
    text->setTallestLaidOut(2000 * QFontMetricsF(text->textFont()).lineSpacing());
    const auto step = [editor] { return editor->scaleController().scaleInfo()->text(); };

    for (int up = 0; up < 4; ++up)
        ASSERT_TRUE(chooseMenuItem(editor->window(), "increaseScale:"));
    EXPECT_EQ(step(), "400%");
    EXPECT_EQ(text->scale(), 4.0);

    key(editor, Qt::Key_Apostrophe);
    EXPECT_EQ(text->plainText(), message);
    EXPECT_EQ(step(), "50%");
    EXPECT_EQ(text->scale(), 0.5);
    const int beeps = m_presenter.beepCount();
    ASSERT_TRUE(chooseMenuItem(editor->window(), "increaseScale:"));
    EXPECT_EQ(m_presenter.beepCount(), beeps + 1);
    EXPECT_EQ(step(), "50%");
    EXPECT_EQ(text->scale(), 0.5);

    // The short text takes any step again.
    key(editor, Qt::Key_Semicolon);
    ASSERT_TRUE(chooseMenuItem(editor->window(), "increaseScale:"));
    EXPECT_EQ(step(), "75%");
    EXPECT_EQ(text->scale(), 0.75);
    EXPECT_FALSE(editor->datafileDocument()->isDocumentEdited());
}

// A first record whose rich text has a list paragraph ended again in a table cell, as RTF
// gives it and as a mail's HTML becomes it: the datafile opens on that record and shows it.
TEST_F(RecordTextJourneyTest, ListParagraphInACell_FirstRecordOpensAndShowsIt)
{
    EmailMessage::Content mail;
    mail.html = QStringLiteral("<ul><li><td><li");
    const EmailMessage::RecordText fromMail = EmailMessage::recordText(mail, false);
    ASSERT_FALSE(fromMail.rtfd.isEmpty());
    const struct {
        const char* name;
        QByteArray rtfd;
        QString shown;
    } cases[] = {
        {"rtf", FlatRtfd::write({{RichText::textFileName(), "{\\rtf1\\ls1 a\\cell}"}}), "a"},
        {"mail", fromMail.rtfd, fromMail.text.value_or(QString()).trimmed()},
    };
    for (const auto& rich : cases) {
        SCOPED_TRACE(rich.name);
        const QString path = m_dir.filePath(QStringLiteral("%1.nv3").arg(rich.name));
        writeRecords(path, {"Name"}, {{"first", "a"}, {"second", "b"}});
        giveRichText(path, 1, rich.rtfd);
        EditorWindowController* editor = openWithCommand(path);
        ASSERT_TRUE(editor);
        FreeformTextView* text = editor->freeformTextView();
        EXPECT_TRUE(QTest::qWaitFor([text] { return !text->isLoading(); }, 5000));
        EXPECT_EQ(RichText::plainText(*text->loadedDocument()).trimmed(), rich.shown);
        EXPECT_FALSE(editor->window()->isWindowModified());
    }
}

// A text holding a paragraph too long to lay out shows its start alone, read-only, with a
// sentence saying so; no command writes that start back or waits for the whole, and the
// record's text stays as stored through leaving, searching, editing commands and saving.
TEST_F(RecordTextJourneyTest, ParagraphTooLongToLayOut_ShownInPartAndKeptWhole)
{
    const QString paragraph = QStringLiteral("word ").repeated(1200) + QStringLiteral("needle");
    const QString message =
        QStringLiteral("line\n").repeated(200) + paragraph + QStringLiteral("\ntail\n");
    const QString path = m_dir.filePath("long.nv3");
    writeRecords(path, {"Name"},
                 {{"short", "a short text"}, {"message", message}, {"rich", message}},
                 PlistDictionary{{"AutomaticallyEnableLinks", true}});
    QTextDocument richText(message);
    const QByteArray rtfd = RichText::toRtfd(richText);
    giveRichText(path, 3, rtfd);
    EditorWindowController* editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    FreeformTextView* text = editor->freeformTextView();
    text->setLongestTextLoadedAtOnce(4 * 1024);
    text->setLongestParagraphShown(2000);
    const auto shown = [text] { return RichText::plainText(*text->loadedDocument()); };
    const auto stored = [editor] { return record(editor, 2)->textString(); };
    const auto note = [text] {
        for (const QLabel* label : text->findChildren<QLabel*>())
            if (label->isVisible() && !label->text().isEmpty())
                return label->text();
        return QString();
    };

    key(editor, Qt::Key_Apostrophe);
    EXPECT_TRUE(QTest::qWaitFor([text] { return text->isShownInPart(); }, 10000));
    EXPECT_FALSE(text->isLoading());
    const QString start = shown();
    EXPECT_TRUE(message.startsWith(start));
    EXPECT_LT(start.size(), 2000);
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_EQ(note(), text->partShownNote());
    EXPECT_TRUE(note().contains(QLocale().toString(paragraph.size())));

    // Typing, Activate Links and Sort Lines change nothing, and nothing is stored.
    text->setFocus();
    QTest::keyClicks(text, "typed");
    EXPECT_TRUE(chooseMenuItem(editor->window(), "activateLinks:"));
    EXPECT_TRUE(chooseMenuItem(editor->window(), "sortFreeformTextByLine:"));
    EXPECT_EQ(shown(), start);
    key(editor, Qt::Key_Semicolon);
    EXPECT_EQ(text->plainText(), "a short text");
    EXPECT_TRUE(note().isEmpty());
    EXPECT_FALSE(text->isReadOnly());
    EXPECT_EQ(stored(), message);
    EXPECT_TRUE(record(editor, 2)->textRTFD().isEmpty());
    EXPECT_FALSE(editor->datafileDocument()->isDocumentEdited());

    // The find box finds a word past the start in the stored text: the record is shown, and
    // what is selected lies within the start.
    FindBoxView* box = editor->editorSearchController().searchField();
    QTest::mouseClick(box->viewport(), Qt::LeftButton);
    QTest::keyClicks(box, "needle");
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(editor->engine().currentRecord(), record(editor, 2));
    EXPECT_TRUE(QTest::qWaitFor([text] { return text->isShownInPart(); }, 10000));
    EXPECT_LE(text->textCursor().selectionEnd(), start.size());
    EXPECT_EQ(stored(), message);

    // Saved with the record shown, after an edit of the other, the text is stored whole: a
    // change made to the start by code is no edit of it. The datafile holds it as it was.
    key(editor, Qt::Key_Semicolon);
    text->setFocus();
    QTest::keyClicks(text, "edited ");
    key(editor, Qt::Key_Apostrophe);
    EXPECT_TRUE(QTest::qWaitFor([text] { return text->isShownInPart(); }, 10000));
    QTextCursor(text->document()).insertText("into the start ");
    key(editor, Qt::Key_S);
    EXPECT_FALSE(editor->datafileDocument()->isDocumentEdited());
    EXPECT_EQ(stored(), message);
    const PlistValue saved =
        readDatafile(path).value("Records").asDictionary()->value(identifierOf(2));
    ASSERT_TRUE(saved.asDictionary());
    EXPECT_EQ(saved.asDictionary()->value("TextString"), PlistValue(message));
    const PlistValue savedRtfd = saved.asDictionary()->value("TextRTFD");
    EXPECT_TRUE(!savedRtfd.asData() || savedRtfd.asData()->isEmpty());

    // A rich text shown in part keeps its RTFD byte for byte, in the record and saved.
    key(editor, Qt::Key_Apostrophe);
    EXPECT_EQ(editor->engine().currentRecord(), record(editor, 3));
    EXPECT_TRUE(QTest::qWaitFor([text] { return text->isShownInPart(); }, 10000));
    EXPECT_EQ(text->rtfd(), rtfd);
    text->setFocus();
    QTest::keyClicks(text, "typed");
    EXPECT_TRUE(chooseMenuItem(editor->window(), "activateLinks:"));
    key(editor, Qt::Key_Semicolon);
    key(editor, Qt::Key_S);
    EXPECT_EQ(record(editor, 3)->textRTFD(), rtfd);
    EXPECT_EQ(record(editor, 3)->textString(), message);
    const PlistValue savedRich =
        readDatafile(path).value("Records").asDictionary()->value(identifierOf(3));
    ASSERT_TRUE(savedRich.asDictionary());
    EXPECT_EQ(savedRich.asDictionary()->value("TextRTFD"), PlistValue(rtfd));
    EXPECT_EQ(savedRich.asDictionary()->value("TextString"), PlistValue(message));
}
