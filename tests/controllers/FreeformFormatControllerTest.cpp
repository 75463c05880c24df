// The Format commands on the Freeform Text Area's selection, the panels and the ruler,
// and what they set kept in the record's stored rich text.
#include "EditorTestBase.h"
#include "RecordDataTesting.h"

#include "FreeformFormatController.h"
#include "FreeformRuler.h"
#include "FreeformTextView.h"
#include "RichText.h"
#include "RtfTextProperty.h"
#include "TextCursorTesting.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QTextBlock>

namespace {

// Left, centre, right or justified, whether or not the writing direction may flip it.
Qt::Alignment horizontal(const QTextBlockFormat& format)
{
    // Masking with the horizontal flags minus AlignAbsolute drops the vertical flags and the
    // absolute bit, so a block stored as AlignRight | AlignAbsolute still compares equal to
    // Qt::AlignRight.
    return format.alignment() & (Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute);
}

// The fixture opens one record in List mode in an editor window and sends Format commands through
// the editor's action dispatch. Results are read twice: from the live view and from the RTFD the
// record holds once committed.
class FreeformFormatControllerTest : public EditorTestBase {
protected:
    // Every character starts at 20 points, so size changes have a known base. The modifyFont cases
    // below expect 21 and 19 from it, and the font panel is expected to open at 20.
    EditorWindowController* openText(const QString& text)
    {
        QTextDocument rich;
        QTextCursor cursor(&rich);
        QTextCharFormat format;
        format.setFontPointSize(20);
        cursor.insertText(text, format);
        return openRich(rich);
    }

    // The record is given both the plain string and the RTFD of the same document. Its identifier
    // is listed in the catalog and the selected identifiers are rebuilt before the document is
    // shown.
    EditorWindowController* openRich(const QTextDocument& rich)
    {
        auto document = std::make_unique<DatafileDocument>();
        document->datafileSettings()->setMode("List");
        auto record = std::make_shared<RecordData>();
        record->setTextString(RichText::plainText(rich), RecordDataTesting::key());
        record->setTextRTFD(RichText::toRtfd(rich), RecordDataTesting::key());
        document->datafileRecords()->setRecord(record, record->identifier());
        document->datafileCatalog()->insertIdentifierAtEnd(record->identifier());
        document->datafileCatalog()->rebuildSelectedIdentifiers();
        EditorWindowController* editor = editorOf(show(std::move(document)));
        FreeformTextView* view = editor->freeformTextView();
        // The window is shown and made active and the view takes focus. Processing events then
        // lets all of that take effect before any command is sent.
        view->window()->show();
        QApplication::setActiveWindow(view->window());
        view->setFocus();
        QCoreApplication::processEvents();
        return editor;
    }

    // The text as the record stores it once committed, read back.
    static std::unique_ptr<QTextDocument> stored(EditorWindowController* editor)
    {
        // Committing first matters: it writes the view's edits into the record, and only then does
        // textRTFD reflect the commands the test sent.
        editor->engine().updateCurrentRecord();
        RichTextResult read = RichText::fromRtfd(editor->engine().currentRecord()->textRTFD());
        // A parse failure is a non-fatal expectation, so the test goes on to its own checks.
        EXPECT_TRUE(read.ok());
        return std::move(read.document);
    }

    static void perform(EditorWindowController* editor, const char* selector, int tag = 0)
    {
        // The tag travels as the sender action's data. The QAction lives only for the call, and
        // commands that need no tag get 0.
        QAction sender;
        sender.setData(tag);
        editor->performAction(QString::fromLatin1(selector), &sender);
    }
};

} // namespace

// Each case opens a fresh record and selects "Some" (0 to 4) before running one command. It then
// checks position 1 inside the selection and position 6, the "e" of "text", outside it. Both
// checks run in the view and in the stored RTFD read back.
TEST_F(FreeformFormatControllerTest, Commands_SetTheSelectionsAttributes_KeptInTheStoredText)
{
    using Check = std::function<bool(const QTextCharFormat&)>;
    const struct {
        const char* selector;
        int tag;
        Check check;
    } cases[] = {
        {"underline:", 0, [](const QTextCharFormat& f) { return f.fontUnderline(); }},
        {"modifyFont:", 3, [](const QTextCharFormat& f) { return f.fontPointSize() == 21; }},
        {"modifyFont:", 4, [](const QTextCharFormat& f) { return f.fontPointSize() == 19; }},
        {"addFontTrait:", 2, [](const QTextCharFormat& f) { return f.fontWeight() == QFont::Bold; }},
        {"addFontTrait:", 1, [](const QTextCharFormat& f) { return f.fontItalic(); }},
        {"tightenKerning:", 0,
         [](const QTextCharFormat& f) { return f.intProperty(RtfTextProperty::Expansion) == -20; }},
        {"loosenKerning:", 0,
         [](const QTextCharFormat& f) { return f.intProperty(RtfTextProperty::Expansion) == 20; }},
        {"turnOffKerning:", 0,
         [](const QTextCharFormat& f) {
             // intProperty returns 0 for an absent property too, so the hasProperty check is what
             // tells "switched off, stored as 0" apart from "never set". The ligature case below
             // relies on the same distinction.
             return f.hasProperty(RtfTextProperty::Expansion) && f.intProperty(RtfTextProperty::Expansion) == 0;
         }},
        {"turnOffLigatures:", 0,
         [](const QTextCharFormat& f) {
             return f.hasProperty(RtfTextProperty::Ligature) && f.intProperty(RtfTextProperty::Ligature) == 0;
         }},
        {"useAllLigatures:", 0,
         [](const QTextCharFormat& f) { return f.intProperty(RtfTextProperty::Ligature) == 2; }},
        {"superscript:", 0,
         [](const QTextCharFormat& f) { return f.verticalAlignment() == QTextCharFormat::AlignSuperScript; }},
        {"subscript:", 0,
         [](const QTextCharFormat& f) { return f.verticalAlignment() == QTextCharFormat::AlignSubScript; }},
        {"raiseBaseline:", 0,
         [](const QTextCharFormat& f) { return f.intProperty(RtfTextProperty::BaselineOffset) == 2; }},
        {"lowerBaseline:", 0,
         [](const QTextCharFormat& f) { return f.intProperty(RtfTextProperty::BaselineOffset) == -2; }},
    };
    // Clearing the fixture's documents at the end of each pass makes every case start from an
    // untouched record.
    for (const auto& c : cases) {
        // The trace joins selector and tag, for example "modifyFont:3". Both modifyFont and
        // addFontTrait appear twice with different tags.
        SCOPED_TRACE(std::string(c.selector) + std::to_string(c.tag));
        EditorWindowController* editor = openText("Some text here");
        FreeformTextView* view = editor->freeformTextView();
        selectText(view, 0, 4);
        perform(editor, c.selector, c.tag);
        EXPECT_TRUE(c.check(formatAt(view, 1)));
        EXPECT_FALSE(c.check(formatAt(view, 6))); // outside the selection
        const std::unique_ptr<QTextDocument> document = stored(editor);
        EXPECT_TRUE(c.check(formatAt(document.get(), 1)));
        EXPECT_FALSE(c.check(formatAt(document.get(), 6)));
        m_documents.clear();
    }
}

// The values loaded here sit at INT_MAX and -INT_MAX. The test expects each outward step to leave
// them there rather than wrap. After loosen and raise on "Some", and tighten and lower on "text",
// both runs keep ±2147483647. Note that \dn2147483647 is read as a BaselineOffset of -2147483647.
TEST_F(FreeformFormatControllerTest, KerningAndBaselineSteps_StopAtTheEndsOfTheirRange)
{
    // Spacing and offsets read from a file at the ends of an int, stepped further out.
    const RichTextResult read =
        RichText::fromRtf(QByteArray("{\\rtf1 {\\expndtw2147483647\\up2147483647 Some} "
                                     "{\\expndtw-2147483647\\dn2147483647 text}}"));
    ASSERT_TRUE(read.ok());
    EditorWindowController* editor = openRich(*read.document);
    FreeformTextView* view = editor->freeformTextView();
    selectText(view, 0, 4);
    perform(editor, "loosenKerning:");
    perform(editor, "raiseBaseline:");
    selectText(view, 5, 9);
    perform(editor, "tightenKerning:");
    perform(editor, "lowerBaseline:");
    const std::unique_ptr<QTextDocument> document = stored(editor);
    // The text is "Some text". Position 1 lies in "Some" (sign +1) and position 6 in "text" (sign
    // -1), so one loop checks both ends of the range.
    for (const auto& [position, sign] : {std::pair{1, 1}, std::pair{6, -1}}) {
        const QTextCharFormat format = formatAt(document.get(), position);
        EXPECT_EQ(format.intProperty(RtfTextProperty::Expansion), sign * 2147483647) << position;
        EXPECT_EQ(format.intProperty(RtfTextProperty::BaselineOffset), sign * 2147483647)
            << position;
    }
}

// Turning kerning and ligatures off, superscript, and raising the baseline each set a property.
// The standard and unscript commands must remove each property outright rather than store 0, which
// is why hasProperty is tested. unscript: is expected to clear the raised BaselineOffset as well.
TEST_F(FreeformFormatControllerTest, StandardKerningAndUnscript_TakeTheAttributesOffAgain)
{
    EditorWindowController* editor = openText("Some text here");
    FreeformTextView* view = editor->freeformTextView();
    selectText(view, 0, 4);
    for (const char* selector : {"turnOffKerning:", "turnOffLigatures:", "superscript:", "raiseBaseline:"})
        perform(editor, selector);
    for (const char* selector : {"useStandardKerning:", "useStandardLigatures:", "unscript:"})
        perform(editor, selector);
    const std::unique_ptr<QTextDocument> document = stored(editor);
    const QTextCharFormat format = formatAt(document.get(), 1);
    // The casts let RtfTextProperty values and Qt's TextVerticalAlignment share one initializer
    // list.
    for (const int property : {int(RtfTextProperty::Expansion), int(RtfTextProperty::Ligature),
                               int(RtfTextProperty::BaselineOffset), int(QTextFormat::TextVerticalAlignment)})
        EXPECT_FALSE(format.hasProperty(property)) << property;
}

// In "First\nSecond", centring with a collapsed cursor at 0 reaches only the first paragraph.
// "Fir" is underlined, and both its style and its ruler are copied. They are pasted onto "ec" (7
// to 9) of "Second". Position 8 is then underlined and 11 ("d") is not. The pasted ruler centres
// the second paragraph too, so every block checks as centred.
TEST_F(FreeformFormatControllerTest, Alignment_StyleAndRulerCopiedAndPasted)
{
    EditorWindowController* editor = openText("First\nSecond");
    FreeformTextView* view = editor->freeformTextView();
    selectText(view, 0, 0);
    perform(editor, "alignCenter:");
    selectText(view, 0, 3);
    perform(editor, "underline:");
    perform(editor, "copyFont:");
    perform(editor, "copyRuler:");
    selectText(view, 7, 9);
    perform(editor, "pasteFTAStyle:");
    perform(editor, "pasteFTARuler:");
    const std::unique_ptr<QTextDocument> document = stored(editor);
    EXPECT_TRUE(formatAt(document.get(), 8).fontUnderline());
    EXPECT_FALSE(formatAt(document.get(), 11).fontUnderline());
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        EXPECT_EQ(horizontal(block.blockFormat()), Qt::AlignHCenter);
    // Alignment is changed again on the first paragraph only. Justified is followed by Left, and
    // only the last command survives into the stored text.
    selectText(view, 0, 0);
    perform(editor, "alignRight:");
    EXPECT_EQ(horizontal(view->document()->firstBlock().blockFormat()), Qt::AlignRight);
    perform(editor, "alignJustified:");
    perform(editor, "alignLeft:");
    EXPECT_EQ(horizontal(stored(editor)->firstBlock().blockFormat()), Qt::AlignLeft);
}

// The font panel opens at the selection's 20 points. Picking Courier 30 italic changes only "text"
// (5 to 9); position 1 in "Some" stays at 20.
TEST_F(FreeformFormatControllerTest, FontAndColorPanels_SetTheSelection_NotInALockedRecord)
{
    EditorWindowController* editor = openText("Some text here");
    FreeformTextView* view = editor->freeformTextView();
    selectText(view, 5, 9);
    perform(editor, "orderFrontFontPanel:");
    EXPECT_EQ(m_presenter.fontPanelFont().pointSizeF(), 20);
    QFont picked("Courier", 30);
    picked.setItalic(true);
    m_presenter.pickFont(picked);
    EXPECT_EQ(formatAt(view, 6).fontPointSize(), 30);
    EXPECT_TRUE(formatAt(view, 6).fontItalic());
    EXPECT_EQ(formatAt(view, 1).fontPointSize(), 20);

    // The colour answer is set before the command, so the presenter has a colour to return when
    // the panel is ordered front.
    m_presenter.answerColorPanel(QColor(0, 0, 200));
    perform(editor, "orderFrontColorPanel:");
    // The first fragment of the first block is "Some". It keeping 20 points shows that the colour
    // command touched neither size nor text outside the selection.
    EXPECT_EQ(stored(editor)->begin().begin().fragment().charFormat().fontPointSize(), 20);
    EXPECT_EQ(formatAt(stored(editor).get(), 6).foreground().color(), QColor(0, 0, 200));

    // After locking and refreshing editability, neither a font pick nor underline may change the
    // text. Position 6 keeps the earlier 30 points and gains no underline.
    editor->engine().currentRecord()->setRecordLocked(true);
    editor->engine().updateTextEditability();
    m_presenter.pickFont(QFont("Courier", 40));
    perform(editor, "underline:");
    EXPECT_EQ(formatAt(view, 6).fontPointSize(), 30);
    EXPECT_FALSE(formatAt(view, 6).fontUnderline());
}

// The text "One\tTwo\nThree" has two paragraphs. Every ruler control acts on the first one through
// a collapsed cursor at 0.
TEST_F(FreeformFormatControllerTest, Ruler_ShowsAndSetsTheParagraphs_KeptInTheStoredText)
{
    EditorWindowController* editor = openText("One\tTwo\nThree");
    FreeformTextView* view = editor->freeformTextView();
    editor->performAction("toggleFreeformRuler:");
    FreeformRuler* ruler = editor->formatController().ruler();
    ASSERT_TRUE(ruler);
    EXPECT_TRUE(ruler->isVisible());
    // The viewport's top lies below the ruler's top, which shows the ruler is placed above the
    // text it formats.
    EXPECT_GT(view->viewport()->geometry().top(), ruler->geometry().top());

    selectText(view, 0, 0);
    ruler->alignmentButtons()->button(int(Qt::AlignRight))->click();
    // setCurrentIndex does not emit activated, which Qt sends only for a user's choice. The signal
    // is emitted by hand so the ruler applies the 150 proportional spacing.
    ruler->spacingBox()->setCurrentIndex(ruler->spacingBox()->findData(150));
    Q_EMIT ruler->spacingBox()->activated(ruler->spacingBox()->currentIndex());
    ruler->indentBox()->setValue(18);
    ruler->firstLineBox()->setValue(9);
    // Clicks at 70 and 144 add two stops, and the one from 70 is expected stored at 72. The click
    // at 145 falls on the second stop and removes it, leaving exactly one left tab.
    ruler->tabStrip()->clickAt(70);
    ruler->tabStrip()->clickAt(144);
    ruler->tabStrip()->clickAt(145); // on the stop: taken away

    const std::unique_ptr<QTextDocument> document = stored(editor);
    const QTextBlockFormat first = document->firstBlock().blockFormat();
    EXPECT_EQ(horizontal(first), Qt::AlignRight);
    EXPECT_EQ(first.lineHeightType(), QTextBlockFormat::ProportionalHeight);
    EXPECT_EQ(first.lineHeight(), 150);
    EXPECT_EQ(first.leftMargin(), 18);
    EXPECT_EQ(first.textIndent(), 9);
    ASSERT_EQ(first.tabPositions().size(), 1);
    EXPECT_EQ(first.tabPositions().front().position, 72);
    EXPECT_EQ(first.tabPositions().front().type, QTextOption::LeftTab);
    // Only the first paragraph held the cursor, so "Three" carries no left-margin property at all,
    // not even 0.
    EXPECT_FALSE(document->lastBlock().blockFormat().hasProperty(QTextFormat::BlockLeftMargin));

    // The ruler shows the paragraph the cursor goes to.
    selectText(view, 9, 9);
    EXPECT_EQ(ruler->indentBox()->value(), 0);
    selectText(view, 1, 1);
    EXPECT_EQ(ruler->indentBox()->value(), 18);
    EXPECT_EQ(ruler->tabStrip()->tabs(), QList<qreal>({72}));

    editor->performAction("toggleFreeformRuler:");
    EXPECT_FALSE(ruler->isVisible());
}
