// A user's journeys through the Find and Replace panel in the program as main() runs it:
// opened from the Find menu, following the editor in front, its buttons finding and
// replacing, refusing clones, and closing once no datafile is open.
#include "JourneyTestBase.h"

#include "EditorSearchController.h"
#include "EditorTableController.h"
#include "FieldCellEditor.h"
#include "FindAndReplaceController.h"
#include "FreeformTextView.h"
#include "PopUpButton.h"
#include "RXTableView.h"
#include "RichText.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Fixture for the Find and Replace journeys. Each helper drives the running program through menus,
// clicks and keys, then reads the results back from the editor's engine.
class FindAndReplaceJourneyTest : public JourneyTestBase {
protected:
    // Writes a three-record datafile and opens it. The tests read Name as F0 and City as F1. The
    // text holds the third string of each record: "a cat sat", "", "CAT". "cat" occurs in every
    // record in some case, which the Replace All count depends on.
    EditorWindowController* openPeople()
    {
        const QString path = m_dir.filePath("people.nv3");
        writeRecords(path, {"Name", "City"},
                     {{"Cat Lee", "Catford", "a cat sat"},
                      {"cat cat", "Denver", ""},
                      {"Di", "Boston", "CAT"}},
                     PlistDictionary{{"TextName", "Notes"}});
        return openWithCommand(path);
    }

    // Find ▸ Find and Replace… chosen in the editor window; the panel in front.
    FindAndReplaceController* openPanel(EditorWindowController* editor)
    {
        // The panel is reached through the editor's menu item, not by building a controller.
        EXPECT_TRUE(chooseMenuItem(editor->window(), "startFindAndReplace:"));
        FindAndReplaceController* panel = shownPanel();
        EXPECT_TRUE(panel);
        if (panel)
            activate(panel->window());
        return panel;
    }

    // Returns the controller of the first visible top-level window whose title starts with "Find
    // and Replace". It returns null if no such window is shown, or if that window's controller is
    // not a FindAndReplaceController.
    static FindAndReplaceController* shownPanel()
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && window->windowTitle().startsWith("Find and Replace"))
                return dynamic_cast<FindAndReplaceController*>(
                    WindowController::controllerForWindow(window));
        }
        return nullptr;
    }

    // Lists the "Search in" pop-up's item texts in order, blank entries included, so tests can
    // check the item positions that selectItemAtIndex uses.
    static QStringList scopeTitles(FindAndReplaceController* panel)
    {
        QStringList titles;
        for (QAction* item : panel->searchIn()->itemArray())
            titles << item->text();
        return titles;
    }

    // Ctrl+A then Backspace clears what the view held, so the typed text replaces it rather than
    // adding to it. An empty text leaves the view empty.
    static void type(QPlainTextEdit* view, const QString& text)
    {
        view->setFocus();
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_Backspace);
        QTest::keyClicks(view, text);
    }

    static QString fieldOf(EditorWindowController* editor, qint64 index, const QString& field)
    {
        return editor->engine().recordAtIndex(index)->fields().value(field).stringValue();
    }

    // Screenshots go to the directory in NORVA_SHOTS when it is set, otherwise into the test's own
    // directory.
    QString shots() const { return qEnvironmentVariable("NORVA_SHOTS", m_dir.path()); }
};

} // namespace

TEST_F(FindAndReplaceJourneyTest, ReplaceAllFromThePanelChangesEveryShownRecord)
{
    EditorWindowController* editor = openPeople();
    ASSERT_TRUE(editor);
    FindAndReplaceController* panel = openPanel(editor);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->datafileName()->text(), editor->windowTitle());
    // With the blank second entry, index 3 is "City". A later test selects it by that index.
    EXPECT_EQ(scopeTitles(panel), (QStringList{"All Fields", "", "Name", "City", "Notes"}));
    EXPECT_EQ(panel->fieldsToSearchIn(), EditorSearchController::AllFieldsScope);

    type(panel->findWhatView(), "cat");
    type(panel->replaceWithView(), "dog");
    panel->window()->grab().save(shots() + "/find-and-replace.png");
    // Clearing the presenter first means only this Replace All's alert, and later only its beeps,
    // are counted.
    m_presenter.clear();
    QTest::mouseClick(panel->replaceAllButton(), Qt::LeftButton);
    // Case-insensitive by default: "Cat Lee" 1, "Catford" 1, "a cat sat" 1, "cat cat" 2, "CAT" 1,
    // giving 6 changes. "Denver", "Boston" and the empty text give none.
    EXPECT_EQ(m_presenter.alertMessages(), QStringList{"Number of changes made: 6"});
    EXPECT_EQ(fieldOf(editor, 0, "F0"), "dog Lee");
    EXPECT_EQ(fieldOf(editor, 0, "F1"), "dogford");
    EXPECT_EQ(fieldOf(editor, 1, "F0"), "dog dog");
    EXPECT_EQ(editor->engine().recordAtIndex(2)->textString(), "dog");
    // Replace All leaves the current record where it was. The text area then shows record 0's
    // changed text.
    EXPECT_EQ(editor->engine().indexOfCurrentRecord(), 0) << "the first record is shown";
    EXPECT_EQ(editor->freeformTextView()->plainText(), "a dog sat");

    // An empty find text only beeps.
    type(panel->findWhatView(), "");
    QTest::mouseClick(panel->replaceAllButton(), Qt::LeftButton);
    // The count is 1 because the presenter was cleared before the earlier Replace All, which did
    // not beep.
    EXPECT_EQ(m_presenter.beepCount(), 1);
}

// Rich text that cannot be read is shown as its plain text, and Replace All changes that
// text as a single Replace would, counting each change.
TEST_F(FindAndReplaceJourneyTest, ReplaceAllInUnreadableRichText_ReplacesInItsPlainText)
{
    const QString path = m_dir.filePath("unreadable.nv3");
    writeRecords(path, {"Name", "City"},
                 {{"Cat Lee", "Oslo", "a cat, a cat"}, {"Bo", "Rome", "cat"}, {"cat", "", "none"}});
    PlistDictionary datafile = readDatafile(path);
    const PlistValue records = datafile.value("Records");
    for (const auto& entry : *records.asDictionary()) {
        PlistDictionary record = *entry.value.asDictionary(); // the file's own, shared
        // Each record gains bytes that cannot be read as RTFD. The text area therefore falls back
        // to the plain TextString, as the next check on record 0 shows.
        record.insert("TextRTFD", QByteArray("not a flattened RTFD"));
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(writePropertyList(datafile, file, PlistFormat::Xml));
    file.close();
    EditorWindowController* editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->freeformTextView()->plainText(), "a cat, a cat");
    FindAndReplaceController* panel = openPanel(editor);
    ASSERT_TRUE(panel);
    type(panel->findWhatView(), "cat");
    type(panel->replaceWithView(), "dog");
    m_presenter.clear();
    QTest::mouseClick(panel->replaceAllButton(), Qt::LeftButton);

    // "Cat Lee" 1, "a cat, a cat" 2, text "cat" 1, name "cat" 1, giving 5 changes. "Oslo", "Rome",
    // "Bo", "" and "none" give none.
    EXPECT_EQ(m_presenter.alertMessages(), QStringList{"Number of changes made: 5"});
    const QStringList texts{"a dog, a dog", "dog", "none"};
    for (qint64 index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        const std::shared_ptr<RecordData> record = editor->engine().recordAtIndex(index);
        EXPECT_EQ(record->textString(), texts[index]);
        // A changed text is stored as the Freeform Text Area stores an edit; the others
        // keep what they held.
        if (index == 2) {
            EXPECT_EQ(record->textRTFD(), QByteArray("not a flattened RTFD"));
            continue;
        }
        const RichTextResult rich = RichText::fromRtfd(record->textRTFD());
        ASSERT_TRUE(rich.ok());
        EXPECT_EQ(RichText::plainText(*rich.document), texts[index]);
    }
    EXPECT_EQ(fieldOf(editor, 0, "F0"), "dog Lee");
    EXPECT_EQ(fieldOf(editor, 2, "F0"), "dog");
    EXPECT_EQ(editor->freeformTextView()->plainText(), "a dog, a dog");
    EXPECT_TRUE(editor->document()->isDocumentEdited());
}

TEST_F(FindAndReplaceJourneyTest, ReplaceThenFindSearchesTheReplacedFieldAgain)
{
    EditorWindowController* editor = openPeople();
    ASSERT_TRUE(editor);
    FindAndReplaceController* panel = openPanel(editor);
    ASSERT_TRUE(panel);
    // Case-sensitive, so "Cat Lee" and "Catford" are passed over and the first hit is "cat" in
    // record 0's text.
    panel->caseSensitive()->setChecked(true);
    type(panel->findWhatView(), "cat");
    type(panel->replaceWithView(), "dog");

    // The hit leaves a caret in the cell: Replace changes nothing until it is selected.
    QTest::mouseClick(panel->findNextButton(), Qt::LeftButton);
    ASSERT_EQ(editor->engine().indexOfCurrentRecord(), 0);
    ASSERT_EQ(editor->engine().lastHitField(), EditorSearchController::FreeformHit);
    // Replace then Find replaces the text hit, which is still selected. It then moves to "cat
    // cat", the next case-sensitive hit, in record 1's first field.
    QTest::mouseClick(panel->replaceThenFindButton(), Qt::LeftButton);
    EXPECT_EQ(editor->engine().recordAtIndex(0)->textString(), "a dog sat");
    ASSERT_EQ(editor->engine().indexOfCurrentRecord(), 1);
    ASSERT_EQ(editor->engine().lastHitField(), 0);
    FieldCellEditor* cell = editor->tableController()->currentTableView()->cellEditor();
    ASSERT_TRUE(cell);
    QTest::mouseClick(panel->replaceButton(), Qt::LeftButton);
    // Unchanged, because the hit left only a caret in the cell, as the comment above says.
    EXPECT_EQ(fieldOf(editor, 1, "F0"), "cat cat");

    // The user selects the hit in the cell, then comes back to the panel.
    activate(editor->window());
    // Selects the first "cat", characters 0 to 3, so Replace has a selection to change.
    cell->setSelection(0, 3);
    activate(panel->window());
    // Switching windows must not end the cell edit, or the selection set above would be lost.
    ASSERT_EQ(editor->tableController()->currentTableView()->cellEditor(), cell);
    QTest::mouseClick(panel->replaceThenFindButton(), Qt::LeftButton);
    EXPECT_EQ(fieldOf(editor, 1, "F0"), "dog cat");
    // "dog cat" still holds a second "cat", so the next hit stays in record 1's first field.
    EXPECT_EQ(editor->engine().indexOfCurrentRecord(), 1) << "the same field's next hit";
    EXPECT_EQ(editor->engine().lastHitField(), 0);
}

TEST_F(FindAndReplaceJourneyTest, ThePanelFollowsTheEditorInFrontAndKeepsItsScope)
{
    EditorWindowController* people = openPeople();
    ASSERT_TRUE(people);
    const QString notes = m_dir.filePath("notes.nv3");
    writeRecords(notes, {}, {{"one cat"}, {"two cats"}});

    FindAndReplaceController* panel = openPanel(people);
    ASSERT_TRUE(panel);
    // Index 3 is "City", which makes the scope field index 1. selectField is then called as the
    // pop-up's action would call it.
    panel->searchIn()->selectItemAtIndex(3);
    panel->selectField(3);
    EXPECT_EQ(panel->fieldsToSearchIn(), 1);

    EditorWindowController* noFields = openWithCommand(notes);
    ASSERT_TRUE(noFields);
    activate(panel->window());
    EXPECT_EQ(panel->datafileWindowController(), noFields);
    // The notes datafile has no fields, so the pop-up offers only "Whole Record" and the scope
    // falls back to the text alone.
    EXPECT_EQ(scopeTitles(panel), QStringList{"Whole Record"});
    EXPECT_EQ(panel->fieldsToSearchIn(), EditorSearchController::FreeformOnlyScope);
    type(panel->findWhatView(), "cats");
    QTest::mouseClick(panel->findNextButton(), Qt::LeftButton);
    // "cats" occurs only in record 1's "two cats".
    EXPECT_EQ(noFields->engine().indexOfCurrentRecord(), 1);
    EXPECT_EQ(noFields->freeformTextView()->textCursor().selectedText(), "cats");

    activate(people->window());
    activate(panel->window());
    EXPECT_EQ(panel->datafileWindowController(), people);
    // Coming back to people restores the scope chosen for it, not the one used for notes.
    EXPECT_EQ(panel->searchIn()->indexOfSelectedItem(), 3);
}

TEST_F(FindAndReplaceJourneyTest, ACloneWindowIsSearchedButNeverChanged)
{
    EditorWindowController* editor = openPeople();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(chooseMenuItem(editor->window(), "openCloneWindow:"));
    auto* clone =
        static_cast<EditorWindowController*>(editor->document()->windowControllers().back().get());
    activate(clone->window());
    FindAndReplaceController* panel = openPanel(clone);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->datafileWindowController(), clone);
    type(panel->findWhatView(), "Boston");
    type(panel->replaceWithView(), "Paris");
    m_presenter.clear();
    // All three replace buttons are pressed on the clone. Each only beeps, and none opens an
    // alert.
    for (QPushButton* button :
         {panel->replaceButton(), panel->replaceAllButton(), panel->replaceThenFindButton()})
        QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(m_presenter.beepCount(), 3);
    EXPECT_TRUE(m_presenter.alertMessages().isEmpty());
    QTest::mouseClick(panel->findNextButton(), Qt::LeftButton);
    // Find Next still works in the clone: "Boston" is Di's city in record 2, and it is left as it
    // was.
    EXPECT_EQ(clone->engine().indexOfCurrentRecord(), 2);
    EXPECT_EQ(fieldOf(clone, 2, "F1"), "Boston");
}

TEST_F(FindAndReplaceJourneyTest, ItsDatafileClosing_TheNextIsFollowed_TheLastClosesThePanel)
{
    const QString placesPath = m_dir.filePath("places.nv3");
    // Opened first, so when people closes, places is the datafile left for the panel to follow.
    writeRecords(placesPath, {"Place"}, {{"Rome", ""}, {"Oslo", ""}});
    EditorWindowController* places = openWithCommand(placesPath);
    ASSERT_TRUE(places);
    EditorWindowController* people = openPeople();
    ASSERT_TRUE(people);
    FindAndReplaceController* panel = openPanel(people);
    ASSERT_TRUE(panel);
    QWidget* window = panel->window();
    EXPECT_EQ(panel->datafileWindowController(), people);

    // Its datafile closes from the editor's File menu: the panel works on the other one.
    activate(people->window());
    QTest::keyClick(people->window(), Qt::Key_W, Qt::ControlModifier);
    // Runs pending deferred deletions, so the closed window's objects are gone before the panel's
    // state is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(panel->datafileWindowController(), places);
    EXPECT_EQ(panel->datafileName()->text(), places->windowTitle());
    // The failure message lists every scope title, joined by '|'.
    EXPECT_TRUE(scopeTitles(panel).contains("Place")) << scopeTitles(panel).join('|').toStdString();
    activate(window);
    type(panel->findWhatView(), "Oslo");
    m_presenter.clear();
    QTest::mouseClick(panel->findNextButton(), Qt::LeftButton);
    // Zero beeps shows the search ran in places, where "Oslo" is record 1, and did not fail.
    EXPECT_EQ(m_presenter.beepCount(), 0);
    EXPECT_EQ(places->engine().indexOfCurrentRecord(), 1);

    // The last one takes the panel with it.
    activate(places->window());
    QTest::keyClick(places->window(), Qt::Key_W, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(panel->datafileWindowController());
    activate(&m_assembly->startWindow());
    // Shows the start window's menus before the Find and Replace item's enabled state is read.
    // With no datafile open, that item is disabled.
    showMenusOf(&m_assembly->startWindow());
    EXPECT_FALSE(menuItem(&m_assembly->startWindow(), "startFindAndReplace:")->isEnabled());
}
