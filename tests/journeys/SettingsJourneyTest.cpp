// A user's journeys through Datafile ▸ Datafile Settings in the program as main() runs it:
// the sheet on the window, OK, the window following what it stored, and the file saved.
#include "JourneyTestBase.h"

#include "DatafileSettingsData.h"
#include "EditorSearchController.h"
#include "EditorTableController.h"
#include "FindBoxView.h"
#include "FreeformTextView.h"
#include "ListViewModel.h"
#include "SettingsSheetController.h"
#include "ColorWell.h"
#include "CurrentTextFontSheetController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

// Fixture whose datafile is written directly as a property list, so each test controls the exact
// settings the program reads.
class SettingsJourneyTest : public JourneyTestBase {
protected:
    // Fields Name (N) and City (C) over one record, in the List View.
    QString writeDatafile(const PlistDictionary& extraSettings = {})
    {
        // Both field definitions are 150 wide. "N" and "C" are the identifiers that settings such
        // as TitleField refer to.
        PlistArray definitions;
        for (const auto& [identifier, name] :
             QList<std::pair<QString, QString>>{{"N", "Name"}, {"C", "City"}})
            definitions.append(PlistDictionary{{"Identifier", identifier}, {"Name", name}, {"Width", 150.0}});
        // One identifier ties the single record to its catalog entry.
        const QString identifier = QStringLiteral("00000000-0000-4000-8000-000000000001");
        PlistDictionary settings{{"DataFormat", 1}, {"Mode", "List"}, {"Fields", definitions}};
        // Extra settings are inserted after the defaults, so a key given here replaces the default
        // value.
        for (const auto& entry : extraSettings)
            settings.insert(entry.key, entry.value);
        // The catalog marks the record as currently and previously selected, so the window opens
        // with it shown.
        const PlistDictionary datafile{
            {"Settings", settings},
            {"Records", PlistDictionary{{identifier, PlistDictionary{{"RecordIdentifier", identifier},
                                                                     {"Fields", PlistDictionary{{"N", "Ann"}}},
                                                                     {"TextString", "Ann"}}}}},
            {"Catalog", PlistArray{PlistDictionary{{"Identifier", identifier},
                                                   {"CurrentlySelected", true},
                                                   {"PreviouslySelected", true}}}}};
        // Always the same name, so each call overwrites the previous settings.nv3 in m_dir.
        const QString path = m_dir.filePath("settings.nv3");
        QFile file(path);
        // QFile closes when it goes out of scope at return, so the XML is on disk before the
        // caller opens the path.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(writePropertyList(datafile, file, PlistFormat::Xml));
        return path;
    }

    // Returns the topmost settings sheet and expects it to be visible. Callers assert that it is
    // non-null.
    static SettingsSheetController* shownSheet()
    {
        auto* sheet = VKSheetController::topmostController<SettingsSheetController>();
        EXPECT_TRUE(sheet && sheet->window()->isVisible());
        return sheet;
    }
};

} // namespace

TEST_F(SettingsJourneyTest, DatafileSettings_OkReachesTheWindowAndTheSavedFile)
{
    const QString path = writeDatafile();
    EditorWindowController* editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    ASSERT_TRUE(chooseMenuItem(editor->window(), "editDatafileSettings:"));
    SettingsSheetController* sheet = shownSheet();
    ASSERT_TRUE(sheet);
    // The sheet is modal to its editor window and opens on the first tab.
    EXPECT_EQ(sheet->window()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->tabView()->currentIndex(), 0);

    // Tab by tab, as the user goes through them.
    sheet->saveChangesCheck()->click();
    sheet->tabView()->setCurrentIndex(1);
    sheet->textNameField()->setText("Notes");
    // The colour answer is queued before the well is clicked, so the colour panel opened by the
    // click receives it.
    m_presenter.answerColorPanel(QColor(255, 255, 204));
    sheet->backgroundColorWell()->click();
    // The font comes from the presenter's panel, is set to 20 points, and is picked as the find
    // box font.
    sheet->selectFindBoxFont();
    QFont findFont = m_presenter.fontPanelFont();
    findFont.setPointSizeF(20);
    m_presenter.pickFont(findFont);
    sheet->tabView()->setCurrentIndex(2);
    // Index 0 is the first field, Name, so "N" is stored as TitleField.
    sheet->titleFieldPopUp()->setCurrentIndex(0);
    sheet->tabView()->setCurrentIndex(4);
    // Both password fields match, so Set stores "pw".
    sheet->passwordField()->setText("pw");
    sheet->reenterPasswordField()->setText("pw");
    sheet->setPasswordButton()->click();
    if (qEnvironmentVariableIsSet("NORVA_SHOTS"))
        for (int tab = 0; tab < sheet->tabView()->count(); ++tab) {
            sheet->tabView()->setCurrentIndex(tab);
            sheet->window()->grab().save(qEnvironmentVariable("NORVA_SHOTS") +
                                         QStringLiteral("/settings-tab-%1.png").arg(tab));
        }
    // Return acts as OK and hides the sheet.
    QTest::keyClick(sheet->window(), Qt::Key_Return);
    EXPECT_FALSE(sheet->window()->isVisible());

    // The window follows: the text column's name, the find box's font and focus, the colour.
    ListViewModel* list = editor->tableController()->listViewModel();
    // The freeform text column is the last column in the list, and its header now reads the new
    // name.
    EXPECT_EQ(list->headerData(list->columnCount() - 1, Qt::Horizontal, Qt::DisplayRole).toString(),
              "Notes");
    FindBoxView* findBox = editor->editorSearchController().searchField();
    EXPECT_EQ(findBox->font().pointSizeF(), 20);
    EXPECT_TRUE(findBox->hasFocus());
    EXPECT_EQ(editor->freeformTextView()->backgroundColor(), QColor(255, 255, 204));

    // Settings alone are written as the datafile closes.
    QTest::keyClick(editor->window(), Qt::Key_W, Qt::ControlModifier);
    const PlistDictionary saved = readDatafile(path);
    const PlistValue savedSettings = saved.value("Settings");
    const PlistDictionary* settings = savedSettings.asDictionary();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->value("AutoSaveChanges"), PlistValue(true));
    EXPECT_EQ(settings->value("TextName"), PlistValue("Notes"));
    // The 20-point font size is stored as an integer.
    EXPECT_EQ(settings->value("FindBoxFontSize"), PlistValue(qint64(20)));
    EXPECT_EQ(settings->value("TitleField"), PlistValue("N"));
    EXPECT_EQ(settings->value("Munge"), PlistValue("pw"));
}

// Whatever the sheet changed shows the window unsaved, and Save writes it then, before the
// window closes.
TEST_F(SettingsJourneyTest, DatafileSettings_ChangedAreUnsavedUntilCtrlSWritesThem)
{
    // Each case names a settings key, the user action that changes it, and the value expected in
    // the file.
    struct Change {
        const char* key;
        std::function<void(SettingsSheetController*)> make;
        PlistValue stored;
    };
    // Each case runs on a fresh datafile, so one change never masks another.
    const Change changes[] = {
        {"Munge",
         [](SettingsSheetController* sheet) {
             sheet->tabView()->setCurrentIndex(4);
             // Typed key by key, so the sheet sees the edit as the user makes it.
             QTest::keyClicks(sheet->passwordField(), "pw");
             QTest::keyClicks(sheet->reenterPasswordField(), "pw");
             sheet->setPasswordButton()->click();
         },
         "pw"},
        {"HideMargins", [](SettingsSheetController* sheet) { sheet->hideMarginsCheck()->click(); },
         true},
        {"TextName",
         [](SettingsSheetController* sheet) {
             sheet->tabView()->setCurrentIndex(1);
             // Selecting first makes the typed text replace the default name instead of adding to
             // it.
             sheet->textNameField()->selectAll();
             QTest::keyClicks(sheet->textNameField(), "Notes");
         },
         "Notes"},
    };
    // writeDatafile() rewrites settings.nv3 each round. The window from the previous round is
    // closed at the end of its loop, so the rewrite never meets an open file.
    for (const Change& change : changes) {
        SCOPED_TRACE(change.key);
        const QString path = writeDatafile();
        EditorWindowController* editor = openWithCommand(path);
        ASSERT_TRUE(editor);
        ASSERT_TRUE(chooseMenuItem(editor->window(), "editDatafileSettings:"));
        SettingsSheetController* sheet = shownSheet();
        ASSERT_TRUE(sheet);
        // The sheet has the keyboard before the user types, as the window system gives it.
        EXPECT_TRUE(QTest::qWaitForWindowActive(sheet->window()));
        change.make(sheet);
        QTest::keyClick(sheet->window(), Qt::Key_Return);
        ASSERT_FALSE(sheet->window()->isVisible());
        // OK with a change marks both the document and the window as unsaved.
        EXPECT_TRUE(editor->document()->isDocumentEdited());
        EXPECT_TRUE(editor->window()->isWindowModified());
        // The keyboard is back in the window before the user saves.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return QApplication::activeWindow() == editor->window(); }, 5000));

        // Ctrl+S clears both flags and writes the changed value to the file.
        pressInFront(Qt::Key_S, Qt::ControlModifier);
        EXPECT_FALSE(editor->document()->isDocumentEdited());
        EXPECT_FALSE(editor->window()->isWindowModified());
        const PlistDictionary saved = readDatafile(path);
        EXPECT_EQ(saved.value("Settings").asDictionary()->value(change.key), change.stored);

        // Confirmed again unchanged, the sheet leaves the window saved.
        ASSERT_TRUE(chooseMenuItem(editor->window(), "editDatafileSettings:"));
        sheet = shownSheet();
        ASSERT_TRUE(sheet);
        EXPECT_TRUE(QTest::qWaitForWindowActive(sheet->window()));
        // The alert answer must be queued before Return, because confirming the sheet raises it.
        if (QString(change.key) == "Munge")
            m_presenter.answerAlertWithButton("Do Not Set"); // the password shown is the stored one
        QTest::keyClick(sheet->window(), Qt::Key_Return);
        // An unchanged confirmation leaves the document unedited.
        EXPECT_FALSE(editor->document()->isDocumentEdited());
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return QApplication::activeWindow() == editor->window(); }, 5000));
        // No document may stay open, so the next round opens a fresh one.
        pressInFront(Qt::Key_W, Qt::ControlModifier);
        EXPECT_TRUE(DocumentController::shared().documents().empty());
    }
}

// The sheet opens with the keyboard on a control the user sees, on the tab shown, from
// which Tab goes on; each time it opens.
TEST_F(SettingsJourneyTest, DatafileSettings_OpensWithTheKeyboardOnTheShownTab)
{
    EditorWindowController* editor = openWithCommand(writeDatafile());
    ASSERT_TRUE(editor);
    // The sheet is opened twice to check that focus is set on each opening, not just the first.
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        ASSERT_TRUE(chooseMenuItem(editor->window(), "editDatafileSettings:"));
        SettingsSheetController* sheet = shownSheet();
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet->window()));
        // The focused widget must be visible and lie on the page of the tab that is shown.
        QWidget* focused = sheet->window()->focusWidget();
        ASSERT_TRUE(focused);
        EXPECT_TRUE(focused->isVisible()) << focused->metaObject()->className();
        EXPECT_TRUE(sheet->tabView()->currentWidget()->isAncestorOf(focused));
        // Which the window draws as focused.
        EXPECT_TRUE(sheet->window()->testAttribute(Qt::WA_KeyboardFocusChange));
        // Tab from the focused control must land on another visible one.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_TRUE(QApplication::focusWidget());
        EXPECT_TRUE(QApplication::focusWidget()->isVisible());
        // Then to the Records tab and back, as the user may.
        sheet->tabView()->setCurrentIndex(2);
        QTest::keyClick(sheet->window(), Qt::Key_Escape);
        EXPECT_FALSE(sheet->window()->isVisible());
    }
}

TEST_F(SettingsJourneyTest, DatafileSettings_CancelLeavesTheDatafileAsItWas)
{
    const QString path = writeDatafile();
    EditorWindowController* editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    ASSERT_TRUE(chooseMenuItem(editor->window(), "editDatafileSettings:"));
    SettingsSheetController* sheet = shownSheet();
    ASSERT_TRUE(sheet);
    // The text name and password are changed without switching tabs, then discarded.
    sheet->textNameField()->setText("Notes");
    sheet->passwordField()->setText("pw");
    sheet->reenterPasswordField()->setText("pw");
    sheet->setPasswordButton()->click();
    // Escape cancels, so neither the name nor the password is applied.
    QTest::keyClick(sheet->window(), Qt::Key_Escape);
    EXPECT_FALSE(sheet->window()->isVisible());
    // The datafile stores no TextName, so the default name remains.
    EXPECT_EQ(editor->settings()->textName(), "Freeform Text Area");
    EXPECT_EQ(editor->settings()->password(), "");
}

TEST_F(SettingsJourneyTest, FreeformTextFont_EachFontPickedIsTheDatafiles)
{
    EditorWindowController* editor = openWithCommand(writeDatafile());
    ASSERT_TRUE(editor);
    // The Current Text Font sheet opens from its menu item, not from Datafile Settings.
    ASSERT_TRUE(chooseMenuItem(editor->window(), "setCurrentTextFont:"));
    auto* sheet = VKSheetController::topmostController<CurrentTextFontSheetController>();
    ASSERT_TRUE(sheet && sheet->window()->isVisible());
    QTest::mouseClick(sheet->textFontButton(), Qt::LeftButton);
    QFont font = m_presenter.fontPanelFont();
    font.setPointSizeF(18.4);
    // An 18.4-point font is picked from the presenter's font panel.
    m_presenter.pickFont(font);
    if (qEnvironmentVariableIsSet("NORVA_SHOTS"))
        sheet->window()->grab().save(qEnvironmentVariable("NORVA_SHOTS") + "/text-font-sheet.png");
    QTest::keyClick(sheet->window(), Qt::Key_Escape);
    EXPECT_FALSE(sheet->window()->isVisible());
    // The sheet was closed with Escape, yet the size is kept: the pick is applied when it is made.
    // 18.4 points is held as the integer 18.
    EXPECT_EQ(editor->settings()->textFontSize(), 18);
}
