// The menu bar of an editor window, walked as a user would open every menu.
#include "JourneyTestBase.h"
#include "RecordDataTesting.h"

#include "ActionRouter.h"
#include "EditorSearchController.h"
#include "EditorTableController.h"
#include "FindBoxView.h"
#include "FreeformTextView.h"

#include <QTextCursor>

#include <QMenuBar>
#include <QSet>

namespace {

// Fixture whose helpers let each test open every menu of an editor window, read an item's text as
// drawn, and look up the selector an item is bound to.
class MenuBarJourneyTest : public JourneyTestBase {
protected:
    // Every item of the window's menus and their submenus, each menu opened first.
    QList<QAction*> walk(QWidget* window)
    {
        // Only leaf items are collected: an item that carries a submenu is walked into instead of
        // appended, and separators are left out.
        QList<QAction*> items;
        const std::function<void(QMenu*)> open = [&](QMenu* menu) {
            // Emitted by hand so that any menu that sets up its items or their enabled state when
            // it is about to show does so before the items are read.
            Q_EMIT menu->aboutToShow();
            for (QAction* item : menu->actions()) {
                if (QMenu* submenu = item->menu())
                    open(submenu);
                else if (!item->isSeparator())
                    items.append(item);
            }
        };
        // Top-level entries of the bar that have no menu add nothing.
        for (QAction* top : window->findChild<QMenuBar*>()->actions())
            if (top->menu())
                open(top->menu());
        return items;
    }

    // The item's text as its menu draws it: the key's text after a tab unless the title
    // brings its own, "&&" an ampersand and a lone "&" the mnemonic's marker.
    static QString shownText(const QAction* item)
    {
        QString text = item->text();
        // A title that already holds a tab keeps its own key text. Otherwise the shortcut's native
        // text is appended, and that appended text also goes through the ampersand loop below.
        if (!text.contains('\t') && !item->shortcut().isEmpty())
            text += '\t' + item->shortcut().toString(QKeySequence::NativeText);
        QString shown;
        // Each '&' is skipped and the character after it is kept whatever it is. So "&File" gives
        // "File", "Save && Quit" gives "Save & Quit", and a trailing lone '&' ends the text.
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == '&' && ++i == text.size())
                break;
            shown += text[i];
        }
        return shown;
    }

    QString selectorOf(QAction* item) const
    {
        // The selector comes from the main controller's menu binding, not from the action itself.
        return m_assembly->mainController().menus().binding().selectorFor(item);
    }
};

} // namespace

// Three checks run in one pass over the walked items. Each item's selector is collected for the
// list check below. No two items may share a key sequence. Each enabled item must have a target
// reachable from the first responder.
TEST_F(MenuBarJourneyTest, EveryEditorCommandIsThere_NoShortcutTwice_NothingEnabledThatDoesNothing)
{
    EditorWindowController* editor = openWithCommand(copyFixture("good.nv3"));
    ASSERT_TRUE(editor);
    const QList<QAction*> items = walk(editor->window());

    QSet<QString> selectors;
    QHash<QString, QString> shortcuts;
    for (QAction* item : items) {
        const QString selector = selectorOf(item);
        selectors.insert(selector);
        if (!item->shortcut().isEmpty()) {
            // The portable toString() form is the key used for comparison, so two items clash only
            // when their key sequences are the same.
            const QString keys = item->shortcut().toString();
            EXPECT_FALSE(shortcuts.contains(keys))
                << keys.toStdString() << " for " << selector.toStdString() << " and "
                << shortcuts.value(keys).toStdString();
            // Stores the first selector seen for these keys, so a later clash names both items.
            shortcuts.insert(keys, selector);
        }
        if (item->isEnabled()) {
            // An enabled item whose selector no object along the responder chain would handle
            // counts as a failure.
            EXPECT_TRUE(ActionRouter::targetForAction(selector, ActionRouter::firstResponder()))
                << selector.toStdString() << " is enabled but nothing would do it";
        }
    }

    // The editor's commands, whether built yet or not.
    for (const char* command :
         {"saveAsOtherFormatDatafile:", "openCloneWindow:", "runPageLayout:", "printDocument:",
          "printCurrentRecord:", "printAllIndividualBasicViewRecords:",
          "printAllContinuousBasicViewRecords:", "printAllListViewRecords:", "printSelection:",
          "printSingleEnvelopeOrLabel:", "pastePlainText:", "pasteFTAStyle:", "pasteFTARuler:",
          "copyAddressBlock:", "copyRecordIdentifierToPasteboard:", "copyRecordWithFieldNames:",
          "insertDateTime:", "insertFileLink:", "grabURLWithToggle:",
          "forwardSearchForFindBoxText:", "reverseSearchForFindBoxText:", "forwardSearchHighlight:",
          "reverseSearchHighlight:", "skipThenSearchForward:", "skipThenReverseSearch:",
          "findNextInClone:", "copySelectionToFindBox:", "insertAmpersand:",
          "toggleSearchOptionLock:", "switchView:", "zoomToPrintingSize:", "scaleFTA:",
          "decreaseScale:", "increaseScale:", "activateField:", "activateFieldInNextRecord:",
          "activateFindBox:", "activateFreeformText:", "updateLineWrapping:", "customizeToolbar:",
          "toggleToolbarStyle:", "showRecordInfo:", "goToFirstRecord:", "goToPreviousRecord:",
          "goToNextRecord:", "goToLastRecord:", "goToRecordNumber:", "goBackOneRecord:",
          "goForwardOneRecord:", "selectNextField:", "selectPreviousField:", "selectNextRecord:",
          "selectPreviousRecord:", "addRecord:", "addRecordWithToggle:", "addRecordWithPaste:",
          "addRecordWithPasteAsPlainText:", "duplicateCurrentRecord:", "deleteRecord:",
          "deleteRecordWithToggle:", "deleteRecordWithoutWarning:", "deleteAllSelectedRecords:",
          "removeDuplicateRecords:", "makeThisTheFirstRecord:", "makeThisTheLastRecord:",
          "moveAfterRecordNumber:", "toggleRecordLocked:", "lockAllRecords:",
          "unlockAllRecords:", "revertAllRecordsLockedState:", "selectRecords:", "selectFromOmitted:", "selectAllRecords:",
          "switchToOmitted:", "deselectCurrentRecord:", "revertToPreviousSelection:",
          "sortDatafile:", "sortAlpha:", "sortAlphaReverse:", "sortNumeric:", "sortNumericReverse:",
          "sortAsStandardDates:", "sortAsStandardDatesReverse:", "sortAsEmailDates:",
          "sortAsEmailDatesReverse:", "modifyFields:", "addFieldWithContent:", "fillEmptyFields:",
          "replaceFieldContents:", "totalFieldContents:", "transferFieldContents:",
          "moveTextElements:", "moveCurrentFreeformTextIntoFields:", "moveAllFreeformTextIntoFields:",
          "deactivateFieldLink:", "editDatafileSettings:", "setCurrentTextFont:", "mergeDatafiles:",
          "synchronizeDatafiles:", "removeSyncID:", "exportAsCSV:", "exportAsTabDelimited:",
          "exportAsTextFile:", "exportAsFreeformDatafile:", "exportAsNorva2Datafile:",
          "toggleBold:", "toggleItalic:", "underline:", "alignLeft:", "alignCenter:",
          "alignJustified:", "alignRight:", "orderFrontFontPanel:", "orderFrontColorPanel:",
          "orderFrontSpacingPanel:", "orderFrontLinkPanel:", "orderFrontListPanel:",
          "orderFrontTablePanel:", "toggleFreeformRuler:", "toggleHighlighter:",
          "changeSelectedTextToDefaultFontAndRuler:", "changeCurrentRecordToDefaultFont:",
          "changeAllToDefaultFont:", "stripAnomalousBackgroundColors:", "removeBlankLines:",
          "sortFreeformTextByLine:", "undoSortByLine:", "redoSortByLine:", "activateLinks:",
          "removeLink:", "showGuessPanel:", "useStandardKerning:", "turnOffKerning:",
          "tightenKerning:", "loosenKerning:", "useStandardLigatures:", "turnOffLigatures:",
          "useAllLigatures:", "unscript:", "superscript:", "subscript:", "raiseBaseline:",
          "lowerBaseline:", "modifyFont:", "saveSelectedAs:", "splitDatafile:", "revealInFinder:"})
        EXPECT_TRUE(selectors.contains(QString::fromLatin1(command))) << command;
    // Defined by no command of the editor.
    EXPECT_FALSE(selectors.contains("setVisible:"));
}

// Alt and a letter opens one menu: each menu of the bar has a letter of its own.
TEST_F(MenuBarJourneyTest, EveryMenuOfTheBar_HasAnAltLetterOfItsOwn)
{
    EditorWindowController* editor = openWithCommand(copyFixture("good.nv3"));
    ASSERT_TRUE(editor);
    QMenuBar* bar = editor->window()->findChild<QMenuBar*>();
    ASSERT_TRUE(bar);
    QHash<QChar, QString> letters;
    for (QAction* menu : bar->actions()) {
        // Hidden top-level menus do not appear in the bar, so they need no letter.
        if (!menu->isVisible())
            continue;
        const QString title = menu->text();
        // The first '&' of the title marks the mnemonic. The assert requires a character to follow
        // it.
        const qsizetype at = title.indexOf(u'&');
        ASSERT_TRUE(at >= 0 && at + 1 < title.size()) << title.toStdString() << " has none";
        // Lowercased, so "&File" and "&format" count as the same letter 'f' and are reported as a
        // clash.
        const QChar letter = title.at(at + 1).toLower();
        EXPECT_FALSE(letters.contains(letter))
            << title.toStdString() << " and " << letters.value(letter).toStdString();
        letters.insert(letter, title);
    }
}

TEST_F(MenuBarJourneyTest, RemoveLink_EnabledBySelectedLinkText_DoneByCtrlMetaR_OffInACell)
{
    EditorWindowController* editor = openWithCommand(copyFixture("good.nv3"));
    ASSERT_TRUE(editor);
    FreeformTextView* text = editor->freeformTextView();
    // The text is set and its RTFD emptied before loadCurrentRecord puts the record into the view,
    // where the URL is expected to show as a link.
    editor->engine().currentRecord()->setTextString("see http://example.com today", RecordDataTesting::key());
    editor->engine().currentRecord()->setTextRTFD(QByteArray(), RecordDataTesting::key());
    editor->engine().loadCurrentRecord();
    const auto linkAt = [text](int position) {
        QTextCursor cursor(text->document());
        // QTextCursor::charFormat() gives the format of the character before the cursor. The +1
        // therefore makes linkAt(n) test character n itself.
        cursor.setPosition(position + 1);
        return cursor.charFormat().isAnchor();
    };
    // Character 6 is the 't' of "http", which lies inside the URL.
    ASSERT_TRUE(linkAt(6));

    text->setFocus();
    QTextCursor cursor(text->document());
    // "see " takes positions 0 to 3, and the 18-character URL runs from 4 to 22. This selection
    // covers exactly the link text.
    cursor.setPosition(4);
    cursor.setPosition(22, QTextCursor::KeepAnchor);
    text->setTextCursor(cursor);
    // Opens the menus so that enabled states are brought up to date before they are read.
    showMenusOf(editor->window());
    EXPECT_TRUE(menuItem(editor->window(), "removeLink:")->isEnabled());

    // The shortcut is sent to the window, not to the text view, so it goes through the menu's key
    // binding.
    QTest::keyClick(editor->window(), Qt::Key_R, Qt::ControlModifier | Qt::MetaModifier);
    EXPECT_FALSE(linkAt(6));
    EXPECT_TRUE(editor->document()->isDocumentEdited());

    // The focus in a field cell: nothing to remove a link from.
    editor->tableController()->singleClicked(0, 0);
    // With a field cell focused, the menus are shown again to refresh the item's state.
    showMenusOf(editor->window());
    EXPECT_FALSE(menuItem(editor->window(), "removeLink:")->isEnabled());
}

TEST_F(MenuBarJourneyTest, EveryItemShowsItsWholeKey_AndSearchsCtrlAmpersandStillInserts)
{
    EditorWindowController* editor = openWithCommand(copyFixture("good.nv3"));
    ASSERT_TRUE(editor);
    // For each item with a shortcut, the drawn text after the first tab must be the full native
    // key text. The part before the tab must not be empty.
    for (QAction* item : walk(editor->window())) {
        if (item->shortcut().isEmpty())
            continue;
        const QString shown = shownText(item);
        EXPECT_EQ(shown.section('\t', 1), item->shortcut().toString(QKeySequence::NativeText))
            << shown.toStdString();
        EXPECT_FALSE(shown.section('\t', 0, 0).isEmpty()) << shown.toStdString();
    }
    QAction* andSearch = menuItem(editor->window(), "insertAmpersand:");
    ASSERT_TRUE(andSearch);
    // Here the shown key ends in a literal '&', which shownText only keeps if the title's raw text
    // escaped it.
    EXPECT_EQ(shownText(andSearch), "And Search\tCtrl+&");

    FindBoxView* box = editor->editorSearchController().searchField();
    box->setFocus();
    QTest::keyClicks(box, "Smith ");
    // Ctrl+& is sent to the window while the find box has focus. Between "Smith " and " Jones" it
    // must insert "&&", not trigger some other command.
    QTest::keyClick(editor->window(), Qt::Key_Ampersand, Qt::ControlModifier);
    QTest::keyClicks(box, " Jones");
    EXPECT_EQ(box->toPlainText(), "Smith && Jones");
}
