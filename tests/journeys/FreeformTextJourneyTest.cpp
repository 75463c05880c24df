// A user's journeys through the Freeform Text's commands in the program as main() runs it:
// Format ▸ Bold and the highlighter on the selection, Remove Blank Lines over the records,
// the record link and the date stamp, each from its menu item or key.
#include "JourneyTestBase.h"

#include "FreeformFormatController.h"
#include "FreeformPanelsController.h"
#include "FreeformRuler.h"
#include "FreeformTextCommands.h"
#include "FreeformTextView.h"
#include "RichText.h"
#include "RtfTextProperty.h"
#include "SpellingPanelController.h"
#include "TextCursorTesting.h"

#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QSpinBox>
#include <QTextTable>

namespace {

// Fixture for these journeys: writeTexts builds the datafile each test opens with openWithCommand,
// savedText reads back what a save wrote to that same file, and saveGrab keeps window images; the
// tests drive the editor only by keys and menu selectors.
class FreeformTextJourneyTest : public JourneyTestBase {
protected:
    // One record per text, as rich text, in the List View.
    QString writeTexts(const QStringList& texts)
    {
        // Records are keyed by identifier, while the catalog array gives their order; number
        // counts from 1, so the first text is record 1.
        PlistDictionary records;
        PlistArray catalog;
        int number = 0;
        for (const QString& text : texts) {
            // The count is padded with zeros to 12 decimal digits after a fixed prefix, so the
            // second text gets ...-000000000002; savedText rebuilds the same form, so its number
            // must be the 1-based position in texts.
            const QString identifier = QStringLiteral("00000000-0000-4000-8000-%1")
                                           .arg(++number, 12, 10, QLatin1Char('0'));
            // The rich text is made from the same plain text, so TextString and TextRTFD agree
            // before any edit.
            QTextDocument document;
            document.setPlainText(text);
            records.insert(identifier, PlistDictionary{{"RecordIdentifier", identifier},
                                                       {"TextString", text},
                                                       {"TextRTFD", RichText::toRtfd(document)}});
            // Both selection flags are set on every catalog entry.
            catalog.append(PlistDictionary{{"Identifier", identifier},
                                           {"CurrentlySelected", true},
                                           {"PreviouslySelected", true}});
        }
        // The three top-level keys are Settings, Records and Catalog; Mode "List" is the List View
        // the header comment names.
        const PlistDictionary datafile{{"Settings", PlistDictionary{{"DataFormat", 1}, {"Mode", "List"}}},
                                       {"Records", records},
                                       {"Catalog", catalog}};
        // The name is fixed, so savedText finds this file with no path passed to it, and each test
        // has one datafile.
        const QString path = m_dir.filePath("texts.nv3");
        QFile file(path);
        // EXPECT rather than ASSERT: a failed open or write is reported, but the path is still
        // returned.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(writePropertyList(datafile, file, PlistFormat::Xml));
        return path;
    }

    // The first record's rich text as the saved file holds it, and its plain text.
    RichTextResult savedFirstText(QString* plain) { return savedText(1, plain); }
    // Reads the file as it stands on disk, so a test must save (Ctrl+S) before calling it; rtfd,
    // when given, receives the raw saved bytes for a byte-for-byte comparison.
    RichTextResult savedText(int number, QString* plain, QByteArray* rtfd = nullptr)
    {
        const PlistDictionary saved = readDatafile(m_dir.filePath("texts.nv3"));
        const PlistValue records = saved.value("Records");
        const PlistValue record = records.asDictionary()->value(
            QStringLiteral("00000000-0000-4000-8000-%1").arg(number, 12, 10, QLatin1Char('0')));
        *plain = record.asDictionary()->value("TextString").stringValue();
        const PlistValue text = record.asDictionary()->value("TextRTFD");
        // Bytes are copied only when the caller asked for them and the record holds rich data.
        if (rtfd && text.asData())
            *rtfd = *text.asData();
        // Without TextRTFD data, an empty result marked "none" is returned instead of parsing
        // anything.
        return text.asData() ? RichText::fromRtfd(*text.asData()) : RichTextResult{{}, {}, {}, "none"};
    }

    // Images go to a norva-journeys folder under the system temp directory; mkpath creates it when
    // it is missing, so the first grab does not fail to save.
    static void saveGrab(QWidget* window, const QString& name)
    {
        const QString folder = QDir::temp().filePath(QStringLiteral("norva-journeys"));
        QDir().mkpath(folder);
        window->grab().save(QDir(folder).filePath(name));
    }
};

} // namespace

// Selection 0–10 is "Bold words" and 15–26 is "highlighted"; position 12 lies in "and", outside
// both, so it must stay unbolded.
TEST_F(FreeformTextJourneyTest, FormatMenu_BoldKeyAndHighlighter_OnTheSelection)
{
    EditorWindowController* editor = openWithCommand(writeTexts({"Bold words and highlighted ones"}));
    ASSERT_TRUE(editor);
    FreeformTextView* view = editor->freeformTextView();
    view->setFocus();
    selectText(view, 0, 10);
    QTest::keyClick(view, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(formatAt(view, 2).fontWeight(), QFont::Bold);
    EXPECT_NE(formatAt(view, 12).fontWeight(), QFont::Bold);

    view->setFocus();
    selectText(view, 15, 26);
    ASSERT_TRUE(chooseMenuItem(editor->window(), "toggleHighlighter:"));
    EXPECT_EQ(formatAt(view, 20).background().color(), FreeformTextCommands::highlighterColor());
    // Not while the focus is elsewhere.
    editor->activateFindBox();
    // With the find box focused, the Format item is off, so choosing it fails.
    EXPECT_FALSE(chooseMenuItem(editor->window(), "underline:"));
    saveGrab(editor->window(), "freeform-text-bold-highlighted.png");

    // What the commands set is saved with the record.
    QTest::keyClick(editor->window(), Qt::Key_S, Qt::ControlModifier);
    // The saved rich text must carry the bold and the highlight, read at the same positions as in
    // the view.
    QString plain;
    const RichTextResult rich = savedFirstText(&plain);
    ASSERT_TRUE(rich.ok());
    EXPECT_EQ(formatAt(rich.document.get(), 2).fontWeight(), QFont::Bold);
    EXPECT_EQ(formatAt(rich.document.get(), 20).background().color(),
              FreeformTextCommands::highlighterColor());
}

TEST_F(FreeformTextJourneyTest, RemoveBlankLines_RecordLinkAndDateStamp_FromTheirMenus)
{
    // Both defaults are set before the editor opens, so the stamp is made under them.
    m_defaults.setObject(0, "GeneralDateTimeFormat");
    m_defaults.setBool(true, "GeneralTimeInDateStamp");
    // The first two records begin with blank lines; "Third" has none.
    EditorWindowController* editor = openWithCommand(writeTexts({"\n\nFirst", "\n\n\nSecond", "Third"}));
    ASSERT_TRUE(editor);
    // One command cleans every record: the shown record becomes "First", and record 1 in the
    // engine, which is not shown, holds "Second".
    ASSERT_TRUE(chooseMenuItem(editor->window(), "removeBlankLines:"));
    EXPECT_EQ(editor->freeformTextView()->plainText(), "First");
    EXPECT_EQ(editor->engine().recordAtIndex(1)->textString(), "Second");

    // The link carries the shown record's identifier, the one writeTexts gave text 1.
    ASSERT_TRUE(chooseMenuItem(editor->window(), "copyRecordIdentifierToPasteboard:"));
    EXPECT_EQ(QApplication::clipboard()->text(), "uuid://00000000-0000-4000-8000-000000000001");

    FreeformTextView* view = editor->freeformTextView();
    view->setFocus();
    // An empty selection at 5 puts the caret after "First", so Ctrl+Alt+T appends the stamp.
    selectText(view, 5, 5);
    QTest::keyClick(view, Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(view->plainText(), "First" + FreeformTextCommands::dateTimeStamp());
    saveGrab(editor->window(), "freeform-text-stamped.png");
}

TEST_F(FreeformTextJourneyTest, PasteAsPlainText_EnabledOnlyWhileTheClipboardHoldsText)
{
    // The clipboard is emptied before opening, so the item starts disabled.
    QApplication::clipboard()->clear();
    EditorWindowController* editor = openWithCommand(writeTexts({"Copy me"}));
    ASSERT_TRUE(editor);
    // The QAction is kept so its enabled state can be read after each menu refresh.
    QAction* pastePlain = menuItem(editor->window(), "pastePlainText:");
    ASSERT_TRUE(pastePlain);
    FreeformTextView* view = editor->freeformTextView();
    view->setFocus();
    EXPECT_FALSE(chooseMenuItem(editor->window(), "pastePlainText:"));
    EXPECT_FALSE(pastePlain->isEnabled());

    // "Copy" is copied, then pasted at 7, the end of "Copy me", giving "Copy meCopy".
    selectText(view, 0, 4);
    ASSERT_TRUE(chooseMenuItem(editor->window(), "copy:"));
    selectText(view, 7, 7);
    ASSERT_TRUE(chooseMenuItem(editor->window(), "pastePlainText:"));
    EXPECT_EQ(view->plainText(), "Copy meCopy");

    // Emptied again, and again with only a picture on it.
    QApplication::clipboard()->clear();
    // The menus are shown again so their enabled state is read after the clipboard change.
    showMenusOf(editor->window());
    EXPECT_FALSE(pastePlain->isEnabled());
    // A 4×4 image alone on the clipboard is not text, so the item must stay off.
    QApplication::clipboard()->setImage(QImage(4, 4, QImage::Format_RGB32));
    showMenusOf(editor->window());
    EXPECT_FALSE(pastePlain->isEnabled());
}

TEST_F(FreeformTextJourneyTest, FormatMenu_FontPanelSizeKerningAlignmentAndRuler)
{
    EditorWindowController* editor = openWithCommand(writeTexts({"Format these words"}));
    ASSERT_TRUE(editor);
    FreeformTextView* view = editor->freeformTextView();
    view->setFocus();
    selectText(view, 0, 6);
    ASSERT_TRUE(chooseMenuItem(editor->window(), "orderFrontFontPanel:"));
    // The presenter answers the font panel with Serif 24, which is applied to "Format" (0–6).
    m_presenter.pickFont(QFont("Serif", 24));
    // Bigger, then the Kern and Baseline submenus, then Center.
    QAction* bigger = menuItem(editor->window(), "modifyFont:");
    ASSERT_TRUE(bigger);
    showMenusOf(editor->window());
    bigger->trigger();
    ASSERT_TRUE(chooseMenuItem(editor->window(), "loosenKerning:"));
    ASSERT_TRUE(chooseMenuItem(editor->window(), "superscript:"));
    ASSERT_TRUE(chooseMenuItem(editor->window(), "alignCenter:"));
    EXPECT_EQ(formatAt(view, 2).fontPointSize(), 25);
    // One Loosen step gives an Expansion of 20 in the character format.
    EXPECT_EQ(formatAt(view, 2).intProperty(RtfTextProperty::Expansion), 20);
    EXPECT_EQ(formatAt(view, 2).verticalAlignment(), QTextCharFormat::AlignSuperScript);
    EXPECT_EQ(view->document()->firstBlock().blockFormat().alignment(), Qt::AlignHCenter);

    // Ctrl+Alt+R shows the ruler; the click at 108 on its tab strip is the one the grab records.
    QTest::keyClick(view, Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
    FreeformRuler* ruler = editor->formatController().ruler();
    ASSERT_TRUE(ruler);
    EXPECT_TRUE(ruler->isVisible());
    ruler->tabStrip()->clickAt(108);
    saveGrab(editor->window(), "freeform-text-format-ruler.png");

    // Without the text in front, the Format commands are off.
    editor->activateFindBox();
    EXPECT_FALSE(chooseMenuItem(editor->window(), "modifyFont:"));
}

TEST_F(FreeformTextJourneyTest, FormatMenu_TablePanelInsertsATableSavedWithTheRecord)
{
    EditorWindowController* editor = openWithCommand(writeTexts({"Above the table"}));
    ASSERT_TRUE(editor);
    FreeformTextView* view = editor->freeformTextView();
    view->setFocus();
    // The caret is moved to the end so the table follows "Above the table".
    view->moveCursor(QTextCursor::End);
    ASSERT_TRUE(chooseMenuItem(editor->window(), "orderFrontTablePanel:"));
    FreeformPanelsController& panels = editor->panelsController();
    ASSERT_TRUE(panels.tablePanel() && panels.tablePanel()->isVisible());
    // Three columns are set in the panel before insertTable reads them.
    panels.tableColumnsBox()->setValue(3);
    panels.insertTable();
    // Typed into the table, "cell" is saved on its own line after the text above.
    QTest::keyClicks(view, "cell");
    saveGrab(editor->window(), "freeform-text-table.png");
    saveGrab(panels.tablePanel(), "freeform-text-table-panel.png");

    QTest::keyClick(editor->window(), Qt::Key_S, Qt::ControlModifier);
    QString plain;
    const RichTextResult rich = savedFirstText(&plain);
    ASSERT_TRUE(rich.ok());
    EXPECT_TRUE(RichText::plainText(*rich.document).startsWith("Above the table\ncell\n"));
    // The saved TextString must equal the plain text of the saved rich text, table included.
    EXPECT_EQ(plain, RichText::plainText(*rich.document));
}

TEST_F(FreeformTextJourneyTest, CheckSpelling_SelectsTheWordAndCorrectsIt)
{
    EditorWindowController* editor = openWithCommand(writeTexts({"A wrod to check"}));
    ASSERT_TRUE(editor);
    FreeformTextView* view = editor->freeformTextView();
    view->setFocus();
    // The panel opens on the first misspelled word, "wrod"; choosing the guess "word" and
    // correcting replaces it in place.
    ASSERT_TRUE(chooseMenuItem(editor->window(), "showGuessPanel:"));
    SpellingPanelController& spelling = editor->spellingPanelController();
    ASSERT_TRUE(spelling.panel() && spelling.panel()->isVisible());
    EXPECT_EQ(spelling.wordLabel()->text(), "wrod");
    saveGrab(editor->window(), "freeform-text-spelling.png");
    saveGrab(spelling.panel(), "freeform-text-spelling-panel.png");
    const QList<QListWidgetItem*> word = spelling.guessList()->findItems("word", Qt::MatchExactly);
    ASSERT_FALSE(word.isEmpty());
    spelling.guessList()->setCurrentItem(word.front());
    spelling.correct();
    EXPECT_EQ(view->plainText(), "A word to check");
}

// The links' look follows them as the text around them is typed and deleted.
TEST_F(FreeformTextJourneyTest, LinksAreDrawnWhereTheyAre_WhileTheTextAboveThemIsEdited)
{
    // Three links are found: a www address, a mail address and an http URL.
    EditorWindowController* editor = openWithCommand(writeTexts(
        {"first line\nsee www.example.com or mail ann@example.org\nlast http://norva.test/x"}));
    ASSERT_TRUE(editor);
    FreeformTextView* view = editor->freeformTextView();
    // Turns the drawn extra selections into sorted start/end pairs.
    const auto ranges = [](const QList<QTextEdit::ExtraSelection>& selections) {
        QList<std::pair<int, int>> found;
        for (const QTextEdit::ExtraSelection& selection : selections)
            found.append({selection.cursor.selectionStart(), selection.cursor.selectionEnd()});
        std::sort(found.begin(), found.end());
        return found;
    };
    // Walks the fragments in document order, so the anchor ranges come out already sorted and
    // compare directly with ranges.
    const auto linked = [view] {
        QList<std::pair<int, int>> found;
        for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isAnchor())
                    found.append({it.fragment().position(),
                                  it.fragment().position() + it.fragment().length()});
        return found;
    };
    ASSERT_EQ(linked().size(), 3);
    EXPECT_EQ(ranges(view->extraSelections()), linked());

    // The steps run in order on one text, each starting where the last left the caret.
    const struct {
        const char* step;
        std::function<void()> type;
    } steps[] = {
        {"Return at the start",
         [view] {
             // Ctrl+Home then Return puts a new line above "first line", leaving the caret at its
             // start.
             QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
             QTest::keyClick(view, Qt::Key_Return);
         }},
        {"the line above retyped",
         [view] {
             // Shift+End selects "first line", and typing replaces it.
             QTest::keyClick(view, Qt::Key_End, Qt::ShiftModifier);
             QTest::keyClicks(view, "a longer first line");
         }},
        {"characters deleted above",
         [view] {
             // Six backspaces trim the retyped line from 19 characters to 13, "a longer firs".
             for (int n = 0; n < 6; ++n)
                 QTest::keyClick(view, Qt::Key_Backspace);
         }},
        {"a line joined to the links'", [view] { QTest::keyClick(view, Qt::Key_Delete); }},
    };
    view->setFocus();
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        step.type();
        // Gives queued work 20 ms before the drawn links are compared with the anchors.
        QTest::qWait(20);
        ASSERT_EQ(linked().size(), 3);
        EXPECT_EQ(ranges(view->extraSelections()), linked());
    }
}

// Return, Return makes a blank line wherever it is typed, and what follows is in the font of
// what came before, the datafile's text font in a text begun: an empty paragraph keeps its
// format. The text of a record not typed in is
// saved as it was.
TEST_F(FreeformTextJourneyTest, ReturnReturn_MakesABlankLine_InTheTextFont_SavedSo)
{
    // Record 1 is empty, record 2 has text, and record 3 is never edited.
    EditorWindowController* editor =
        openWithCommand(writeTexts({"", "Kept words", "Not typed in"}));
    ASSERT_TRUE(editor);
    QString plain;
    QByteArray untouched;
    // Record 3's saved bytes are taken before any typing, to check they are unchanged after the
    // save.
    savedText(3, &plain, &untouched);
    const struct {
        int record;
        QString before;
    } cases[] = {{1, ""}, {2, "Kept words"}};
    FreeformTextView* view = editor->freeformTextView();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        // Record 1 is shown at open; record 2 is reached with Next Record.
        if (c.record > 1) {
            ASSERT_TRUE(chooseMenuItem(editor->window(), "goToNextRecord:"));
        }
        view->setFocus();
        view->moveCursor(QTextCursor::End);
        QTest::keyClicks(view, "First paragraph");
        QTest::keyClick(view, Qt::Key_Return);
        QTest::keyClick(view, Qt::Key_Return);
        QTest::keyClicks(view, "Second paragraph after a blank line");
        EXPECT_EQ(view->toPlainText(),
                  c.before + "First paragraph\n\nSecond paragraph after a blank line");
        // Offset before+3 lies inside "First paragraph"; for record 2 that is position 13, past
        // the 10 characters of "Kept words". Size−3 lies inside the last paragraph.
        const QFont typed = formatAt(view, int(c.before.size()) + 3).font();
        const QFont after = formatAt(view, view->toPlainText().size() - 3).font();
        EXPECT_EQ(after.family(), typed.family());
        EXPECT_EQ(after.pointSizeF(), typed.pointSizeF());
        // A text begun in the record types in the datafile's text font.
        if (c.before.isEmpty()) {
            // Only the empty record is checked against the datafile's text font.
            EXPECT_EQ(after.pointSizeF(), view->textFont().pointSizeF());
        }
    }
    saveGrab(editor->window(), "freeform-text-blank-line.png");

    QTest::keyClick(editor->window(), Qt::Key_S, Qt::ControlModifier);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        // Each edited record is read back after the single save above.
        const RichTextResult rich = savedText(c.record, &plain);
        ASSERT_TRUE(rich.ok());
        EXPECT_EQ(plain, c.before + "First paragraph\n\nSecond paragraph after a blank line");
        EXPECT_EQ(RichText::plainText(*rich.document), plain);
        const QFont first = formatAt(rich.document.get(), int(c.before.size()) + 3).font();
        const QFont second = formatAt(rich.document.get(), int(plain.size()) - 3).font();
        EXPECT_EQ(second.family(), first.family());
        EXPECT_EQ(second.pointSizeF(), first.pointSizeF());
    }
    QByteArray after;
    savedText(3, &plain, &after);
    // Record 3 was never typed in, so its saved rich bytes must match those read before editing.
    EXPECT_EQ(after, untouched);
}

// A link typed whole, with characters at which the finder stops (a backtick, braces, a bar),
// is one link as it is drawn: so it is saved, and so it is when the datafile is reopened.
TEST_F(FreeformTextJourneyTest, TypedLink_SavedAndReopenedAsItIsDrawn)
{
    const QString path = writeTexts({"Run "});
    EditorWindowController* editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    // The URL holds a backtick, braces and a bar, the characters the header comment names, among
    // others.
    const QString url = "http://127.0.0.1:8099/p?x=$(id)&y=`id`;z={a}|w";
    // 4 is the length of "Run ", where the typed URL begins.
    const int start = 4;
    FreeformTextView* view = editor->freeformTextView();
    view->setFocus();
    view->moveCursor(QTextCursor::End);
    // Key by key, as a user types: the link is found as its first part is typed.
    for (const QChar character : url + " then") {
        QTest::keyClicks(view, QString(character));
        QTest::qWait(1);
    }
    // Collects each anchorHref at formatAt positions 5 to 52 for this 46-character URL, and a
    // value equal to the one before is not added again. {url, ""} therefore means one unbroken
    // link, then unlinked text.
    const auto links = [&](QTextDocument* document) {
        QStringList found;
        for (int at = start; at < start + url.size() + 2; ++at) {
            const QString link = formatAt(document, at + 1).anchorHref();
            if (found.isEmpty() || found.back() != link)
                found.append(link);
        }
        return found;
    };
    EXPECT_EQ(links(view->document()), (QStringList{url, ""}));
    saveGrab(editor->window(), "freeform-text-typed-link.png");

    QTest::keyClick(editor->window(), Qt::Key_S, Qt::ControlModifier);
    QString plain;
    const RichTextResult rich = savedFirstText(&plain);
    ASSERT_TRUE(rich.ok());
    EXPECT_EQ(plain, "Run " + url + " then");
    EXPECT_EQ(links(rich.document.get()), (QStringList{url, ""}));

    // The document is closed and deferred deletes are delivered before the same path is opened
    // again.
    editor->document()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    // Reopened from disk, the link must read the same as it was drawn.
    EXPECT_EQ(links(editor->freeformTextView()->document()), (QStringList{url, ""}));
}
