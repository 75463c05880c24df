// The editor window's toolbar: its items in either image set, its groups' sizes, the
// dial pop-up's menu, rebuilding in the user's arrangement, and buttons that act where
// the focus is.
#include "EditorTestBase.h"
#include "RecordDataTesting.h"

#include "EditorTableController.h"
#include "EditorToolbarController.h"
#include "FreeformTextView.h"
#include "NotificationCenter.h"
#include "PopUpButton.h"
#include "SystemLog.h"
#include "Toolbar.h"
#include "ToolbarCustomizationDialog.h"
#include "VKImageCategories.h"
#include "VKMenuCategories.h"
#include "VKToolbarCategories.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

// Defaults key for the toolbar's image set; the first test stores 5, 6 or 7 under it, or removes
// it, before each window is opened.
const QString FormatKey = QStringLiteral("GeneralToolbarFormat");

// Every image item, sub-items included, with its colour and monochrome image.
struct ImageRow {
    // Matched by findItem against itemIdentifier(), so spaces and punctuation such as in "Reduce
    // Scale" or "Preferences..." must be kept exactly.
    const char* identifier;
    // Artwork name the item must show when the colour set is chosen; showsImage compares the
    // item's icon against it.
    const char* colour;
    // Artwork name expected for any format other than the colour one, including when the key is
    // missing.
    const char* monochrome;
};

// SwitchView is not listed because its image depends on the view mode and is checked separately,
// and the dial pop-up's face uses one image in both sets.
constexpr ImageRow imageRows[] = {
    {"BackOneRecord", "TB_C_backOneRecord", "TB_M_backOneRecord"},
    {"ForwardOneRecord", "TB_C_forwardOneRecord", "TB_M_forwardOneRecord"},
    {"FirstRecord", "TB_C_first", "TB_M_first"},
    {"PreviousRecord", "TB_C_previous", "TB_M_previous"},
    {"NextRecord", "TB_C_next", "TB_M_next"},
    {"LastRecord", "TB_C_last", "TB_M_last"},
    {"AddRecord", "TB_C_plus", "TB_M_plus"},
    {"DeleteRecord", "TB_C_minus", "TB_M_minus"},
    {"GrabURL", "TB_C_grabURL", "TB_M_grabURL"},
    {"InsertFileLink", "TB_C_insertFileLink", "TB_M_insertFileLink"},
    {"DateTime", "TB_C_date", "TB_M_date"},
    {"ToggleHighlighter", "TB_C_highlight", "TB_M_highlight"},
    {"Ampersand", "TB_C_ampersand", "TB_M_ampersand"},
    {"Reduce Scale", "TB_C_reduce", "TB_M_reduce"},
    {"Enlarge Scale", "TB_C_enlarge", "TB_M_enlarge"},
    {"ApplyDefaultFontAndRuler", "TB_C_defaultFont", "TB_M_defaultFont"},
    {"ToggleFreeformRuler", "TB_C_toggleFreeformRuler", "TB_M_toggleFreeformRuler"},
    {"Activate Links", "TB_C_activateLinks", "TB_M_activateLinks"},
    {"Remove Links", "TB_C_removeLinks", "TB_M_removeLinks"},
    {"OpenLinkPanel", "TB_C_link", "TB_M_link"},
    {"PrintRecord", "ToolbarPrint", "TB_M_print"},
    {"PrintEnvelopesAndLabels", "TB_C_envelope", "TB_M_envelope"},
    {"User Guide", "ToolbarGuide", "TB_M_help"},
    {"DialDefault", "TB_C_phone", "TB_M_phone"},
    {"Bold", "ToolbarFontBold", "TB_M_bold"},
    {"Italic", "ToolbarFontItalic", "TB_M_italic"},
    {"Underline", "ToolbarFontUnderline", "TB_M_underline"},
    {"AlignLeft", "ToolbarAlignLeft", "TB_M_alignLeft"},
    {"AlignCenter", "ToolbarAlignCenter", "TB_M_alignCenter"},
    {"AlignJustify", "ToolbarAlignJustify", "TB_M_alignJustified"},
    {"AlignRight", "ToolbarAlignRight", "TB_M_alignRight"},
    {"SharedCheckSpelling", "ToolbarCheckSpelling", "TB_M_checkSpelling"},
    {"Preferences...", "ToolbarPrefsGeneral", "TB_M_preferences"},
    {"ShowFonts", "ToolbarFontPanel", "TB_M_fonts"},
    {"ShowColors", "ToolbarColors", "TB_M_color"},
    {"RecordInfo", "ToolbarInfo", "TB_M_info"},
};

// The item of the list, or of one of its groups.
ToolbarItem* findItem(EditorToolbarController& controller, const QString& identifier)
{
    // Searches the top-level items and one level of sub-items only; the first match in list order
    // is returned.
    for (const auto& item : controller.toolbarItems()) {
        if (item->itemIdentifier() == identifier)
            return item.get();
        for (ToolbarItem* subitem : item->subitems()) {
            if (subitem->itemIdentifier() == identifier)
                return subitem;
        }
    }
    // Callers that ASSERT_NE on the result get the missing identifier in the failure message; the
    // others dereference it directly.
    return nullptr;
}

// Whether the icon is the artwork of that name (and there is such artwork).
bool showsImage(const QIcon& icon, const QString& name)
{
    // A null expected icon makes the check fail even if the item's icon is null too, so a misspelt
    // artwork name cannot pass.
    const QIcon expected = VKImageCategories::iconNamed(name);
    // QIcon has no equality of its own, so both icons are rendered at 32x32 and their images
    // compared pixel for pixel.
    return !expected.isNull() &&
           icon.pixmap(QSize(32, 32)).toImage() == expected.pixmap(QSize(32, 32)).toImage();
}

// Finds the tool button that shows an item on the bar, for clicking it and measuring its geometry.
QToolButton* buttonFor(QWidget* window, const ToolbarItem* item)
{
    // Matches on the button's default action, which is the item's buttonAction(); hidden buttons
    // are skipped, so only one laid out and shown on the bar is returned.
    for (QToolButton* button : window->findChildren<QToolButton*>()) {
        if (button->defaultAction() == item->buttonAction() && button->isVisible())
            return button;
    }
    return nullptr;
}

// Fixture giving every editor window a Dial menu owned by the test, so the pop-up's menu can be
// checked against actions the test adds.
class EditorToolbarControllerTest : public EditorTestBase {
protected:
    void SetUp() override
    {
        // Base setup runs first, so the factory installed below is in place before any document is
        // shown.
        EditorTestBase::SetUp();
        // As the application gives them: its Dial menu, in the window's menu bar.
        DatafileDocument::setEditorFactory([this](DatafileDocument&) {
            // Each window gets the same m_dialMenu: install adds it to the window's menu bar, and
            // dialMenu passes the pointer that the pop-up falls back on when no dialing sets are
            // stored.
            EditorWindowMenus menus;
            menus.install = [this](QMenuBar* menuBar) { menuBar->addMenu(&m_dialMenu); };
            menus.dialMenu = &m_dialMenu;
            return std::make_unique<EditorWindowController>(std::move(menus));
        });
    }

    // Two records, a field, the mode given; the window shown and active.
    EditorWindowController* openDatafile(const QString& mode = QStringLiteral("List"))
    {
        // One field marked Show is added, since a Basic View without fields opens as the List View
        // (see the Mode test in EditorWindowControllerTest).
        auto document = std::make_unique<DatafileDocument>();
        document->datafileSettings()->setFields(
            PlistArray{PlistDictionary{{DatafileSettingsData::FieldIdentifierKey, "N"},
                                       {DatafileSettingsData::FieldNameKey, "Name"},
                                       {"Show", true}}});
        document->datafileSettings()->setMode(mode);
        // Each record is stored under its identifier and appended to the catalog; once both are
        // in, the catalog's selected identifiers are rebuilt from them.
        for (const char* name : {"Ann", "Bob"}) {
            auto record = std::make_shared<RecordData>();
            record->setFields(PlistDictionary{{"N", name}}, RecordDataTesting::key());
            document->datafileRecords()->setRecord(record, record->identifier());
            document->datafileCatalog()->insertIdentifierAtEnd(record->identifier());
        }
        document->datafileCatalog()->rebuildSelectedIdentifiers();
        EditorWindowController* editor = editorOf(show(std::move(document)));
        QWidget* window = editor->window();
        // Activating and waiting makes this the active window, which the Ctrl+D shortcut and the
        // focus checks below need; EXPECT is used instead of ASSERT because gtest's ASSERT cannot
        // be used in a function that returns a value.
        window->activateWindow();
        QApplication::setActiveWindow(window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        return editor;
    }

    // Menu item titles in order, with any && kept as stored, so escaped ampersands can be checked.
    static QStringList titlesOf(const QMenu* menu)
    {
        QStringList titles;
        for (const QAction* item : menu->actions())
            titles.append(item->text());
        return titles;
    }

    // Reads each action's tag through PopUpButton::tag; the dial test uses it to check which index
    // each entry carries.
    static QList<int> tagsOf(const QMenu* menu)
    {
        QList<int> tags;
        for (const QAction* item : menu->actions())
            tags.append(PopUpButton::tag(item));
        return tags;
    }

    // Owned by the fixture and shared by every window opened in a test; actions added before
    // openDatafile appear in the pop-up's menu.
    QMenu m_dialMenu;
};

} // namespace

TEST_F(EditorToolbarControllerTest, ImageNames_ColourForFormat5_MonochromeOtherwise)
{
    // Only format 5 selects the colour images; 6, 7 and a missing key all give monochrome.
    const struct {
        std::optional<qint64> format;
        bool colour;
    } cases[] = {{5, true}, {6, false}, {std::nullopt, false}, {7, false}};
    for (const auto& c : cases) {
        // -1 labels the missing-key case in failure output.
        SCOPED_TRACE(c.format ? *c.format : -1);
        if (c.format)
            m_defaults.setInteger(*c.format, FormatKey);
        else
            m_defaults.removeObjectForKey(FormatKey);
        // Capture starts before the window is opened, so any log line written while the toolbar is
        // built fails the test.
        ScopedLogCapture log;
        // A fresh window each pass, opened after the format key is set for that case.
        EditorWindowController* editor = openDatafile("List");
        EditorToolbarController& toolbar = editor->toolbarController();
        // Every image is there.
        EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
        for (const ImageRow& row : imageRows) {
            ToolbarItem* item = findItem(toolbar, row.identifier);
            ASSERT_NE(item, nullptr) << row.identifier;
            EXPECT_TRUE(showsImage(item->image(), c.colour ? row.colour : row.monochrome))
                << row.identifier;
        }
        // The List View's switch leads to the Basic View; the pop-up's face is one image.
        EXPECT_TRUE(showsImage(findItem(toolbar, "SwitchView")->image(),
                               c.colour ? "TB_C_basicView" : "TB_M_basicView"));
        // The pop-up's face and the first action of its menu both use TB_C_phone2 whatever the
        // format.
        EXPECT_TRUE(showsImage(toolbar.dialPopup()->icon(), "TB_C_phone2"));
        EXPECT_TRUE(showsImage(toolbar.phoneMenu()->actions().front()->icon(), "TB_C_phone2"));
    }
}

TEST_F(EditorToolbarControllerTest, DefaultArrangement_PaletteOnlyItems_AndToolTipsNameLinuxKeys)
{
    EditorWindowController* editor = openDatafile();
    EditorToolbarController& controller = editor->toolbarController();
    Toolbar* toolbar = controller.toolbar();
    // The identifier also names the saved configuration key, through Toolbar::configurationKey in
    // the next test.
    EXPECT_EQ(toolbar->identifier(), "DatafileEditor");
    EXPECT_TRUE(toolbar->allowsUserCustomization());
    EXPECT_TRUE(toolbar->autosavesConfiguration());
    // The bar can be found from the window alone, without the controller.
    EXPECT_EQ(Toolbar::toolbarForWindow(editor->window()), toolbar);
    // Default arrangement of 19 entries, with a flexible space before User Guide.
    EXPECT_EQ(toolbar->itemIdentifiers(),
              QStringList({"BackForwardGroup", "RecordNavigationGroup", "AddDeleteGroup",
                           "SwitchView", "GrabURL", "InsertFileLink", "DateTime",
                           "ToggleHighlighter", "Ampersand", "ScaleGroup",
                           "ApplyDefaultFontAndRuler", "ToggleFreeformRuler", "LinkActivationGroup",
                           "OpenLinkPanel", "PrintRecord", "PrintEnvelopesAndLabels", "RecordInfo",
                           ToolbarItem::FlexibleSpaceItemIdentifier, "User Guide"}));
    const QStringList allowed = toolbar->allowedItemIdentifiers();
    // Each of these is offered in the customization palette but is not on the default bar.
    for (const char* paletteOnly :
         {"DialDefault", "DialPhonePopup", "FontStylesGroup", "AlignTextGroup",
          "SharedCheckSpelling", "Preferences...", "ShowFonts", "ShowColors"}) {
        EXPECT_TRUE(allowed.contains(paletteOnly)) << paletteOnly;
        EXPECT_FALSE(toolbar->itemIdentifiers().contains(paletteOnly)) << paletteOnly;
    }
    // Labels show their spaces and ampersands as given.
    EXPECT_EQ(findItem(controller, "BackForwardGroup")->label(), "  Back  Forward ");
    // A single & in an action's text marks a mnemonic in Qt, so the label "Default Font & Ruler"
    // is stored with && to show one ampersand.
    EXPECT_EQ(findItem(controller, "ApplyDefaultFontAndRuler")->buttonAction()->text(),
              "Default Font && Ruler");

    // Keys are named as on this system, in the menus' order.
    EXPECT_EQ(findItem(controller, "BackOneRecord")->toolTip(),
              "Go back one viewed record.\n" +
                  QKeySequence(Qt::META | Qt::CTRL | Qt::ALT | Qt::Key_Semicolon)
                      .toString(QKeySequence::NativeText));
    EXPECT_EQ(findItem(controller, "Remove Links")->toolTip(),
              "Remove URL links in selected freeform text.\nMeta+Ctrl+R");
    EXPECT_EQ(findItem(controller, "Ampersand")->toolTip(),
              "Insert && for multi-key search.\nCtrl+&");
    int withKeys = 0;
    for (const auto& item : controller.toolbarItems()) {
        QList<ToolbarItem*> items = item->subitems();
        items.prepend(item.get());
        for (const ToolbarItem* each : items) {
            SCOPED_TRACE(each->itemIdentifier().toStdString());
            // Mac modifier names must not appear; Control is checked only before a dash or a line
            // end, where a key name would stand.
            for (const char* macName : {"Command", "Option", "Control-", "Control\n"})
                EXPECT_FALSE(each->toolTip().contains(macName)) << each->toolTip().toStdString();
            // The item and each of its sub-items are counted separately, so a group and its
            // buttons each add one when their tooltips name Ctrl.
            withKeys += each->toolTip().contains("Ctrl+") ? 1 : 0;
        }
    }
    // 32 tooltips name a Ctrl key across top-level items and sub-items; adding or removing a
    // shortcut changes this count.
    EXPECT_EQ(withKeys, 32);
}

TEST_F(EditorToolbarControllerTest, GroupSizes_SmallFromTheSavedSizeMode_ElseRegular)
{
    EditorWindowController* editor = openDatafile();
    EditorToolbarController& controller = editor->toolbarController();
    // The toolbar's saved configuration sits in the defaults under a key built from its
    // identifier.
    const QString key = Toolbar::configurationKey("DatafileEditor");
    const struct {
        std::optional<qint64> sizeMode;
        double height;
    } cases[] = {{2, 24}, {std::nullopt, 32}, {0, 32}, {1, 32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sizeMode ? *c.sizeMode : -1);
        // Starts from the stored configuration so that only the size mode differs between passes.
        PlistDictionary configuration =
            m_defaults.dictionaryForKey(key).value_or(PlistDictionary());
        if (c.sizeMode)
            configuration.insert(Toolbar::IconSizeModeKey, *c.sizeMode);
        else
            configuration.remove(Toolbar::IconSizeModeKey);
        m_defaults.setObject(configuration, key);
        // Re-reads the configuration just written; the sizes checked below come from it.
        controller.showChangedStyle();
        // All four groups are put on the bar so each one is laid out and measured.
        controller.toolbar()->setItemIdentifiers(
            {"RecordNavigationGroup", "AlignTextGroup", "FontStylesGroup", "AddDeleteGroup"});
        QCoreApplication::processEvents(); // the bar lays its items out

        const double h = c.height;
        // Each button adds its height plus 1.3 to the width: 4 buttons give 4h + 5.2, 3 give 3h +
        // 3.9 and 2 give 2h + 2.6.
        for (const auto& [identifier, width] : {std::pair{"RecordNavigationGroup", 4 * h + 5.2},
                                                {"AlignTextGroup", 4 * h + 5.2},
                                                {"FontStylesGroup", 3 * h + 3.9},
                                                {"AddDeleteGroup", 2 * h + 2.6}}) {
            const ToolbarItem* group = findItem(controller, identifier);
            EXPECT_DOUBLE_EQ(group->maxSize().width(), width) << identifier;
            EXPECT_DOUBLE_EQ(group->maxSize().height(), h) << identifier;
            // Minimum equal to maximum, so a group keeps one size however the bar is resized.
            EXPECT_EQ(group->minSize(), group->maxSize()) << identifier;
        }
        // Literal widths pin the formula: 4 × 24 + 5.2 = 101.2 in the small size, 4 × 32 + 5.2 =
        // 133.2 in the regular one.
        if (h == 24)
            EXPECT_DOUBLE_EQ(findItem(controller, "RecordNavigationGroup")->maxSize().width(),
                             101.2);
        else
            EXPECT_DOUBLE_EQ(findItem(controller, "AlignTextGroup")->maxSize().width(), 133.2);
        // The buttons are as high as their group, side by side within its width.
        const QToolButton* first = buttonFor(editor->window(), findItem(controller, "FirstRecord"));
        const QToolButton* last = buttonFor(editor->window(), findItem(controller, "LastRecord"));
        ASSERT_TRUE(first && last);
        EXPECT_EQ(first->size(), QSize(int(h), int(h)));
        // The + 1 is needed because QRect::right() is the last pixel column, not one past it.
        EXPECT_LE(last->geometry().right() - first->geometry().left() + 1, 4 * h + 5.2);
    }
}

TEST_F(EditorToolbarControllerTest, DialMenu_FromTheDialingSets_OrTheApplicationsDialMenu)
{
    // Added before the window opens, so the pop-up copies these entries when it is built.
    QAction* basic = m_dialMenu.addAction("Basic");
    basic->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    m_dialMenu.addAction("Long Distance");
    EditorWindowController* editor = openDatafile();
    EditorToolbarController& controller = editor->toolbarController();
    const QMenu* menu = controller.phoneMenu();
    EXPECT_EQ(controller.dialPopup()->menu(), menu);

    // No list of dialing sets: the application's Dial menu, after the face.
    EXPECT_EQ(titlesOf(menu), QStringList({" ", "Basic", "Long Distance"}));
    // Tags are the entry's index in the Dial menu; the face at the top also carries 0.
    EXPECT_EQ(tagsOf(menu), QList<int>({0, 0, 1}));
    EXPECT_FALSE(menu->actions().front()->isVisible()); // the face is on the button
    EXPECT_EQ(menu->actions().at(1)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));
    // Every entry, the face included, is wired to the same selector dialPhone:.
    for (const QAction* item : menu->actions())
        EXPECT_EQ(VKMenuCategories::actionSelector(item), "dialPhone:");

    // An empty list: the face alone.
    m_defaults.setObject(PlistArray(), "DialingSetList");
    NotificationCenter::defaultCenter().postNotification("DialingSetChanged", nullptr);
    // An empty stored list wins over the application's Dial menu: the face alone remains.
    EXPECT_EQ(titlesOf(menu), QStringList({" "}));

    // The sets in their order, tagged with their index; one that is no set is left out.
    const auto set = [](const char* name, bool isDefault) {
        return PlistDictionary{{"SetName", name}, {"IsDefault", isDefault}, {"Prefix", ""}};
    };
    // "junk" is a string, not a dictionary, so it gets no entry but still uses index 2, which is
    // why Work is tagged 3.
    m_defaults.setObject(
        PlistArray{set("Home", false), set("A&B", true), "junk", set("Work", false)},
        "DialingSetList");
    NotificationCenter::defaultCenter().postNotification("DialingSetChanged", nullptr);
    // A&B is stored as A&&B so that its ampersand shows instead of being taken as a mnemonic.
    EXPECT_EQ(titlesOf(menu), QStringList({" ", "Home", "A&&B", "Work"}));
    EXPECT_EQ(tagsOf(menu), QList<int>({0, 0, 1, 3}));
    QStringList keys;
    for (const QAction* item : menu->actions())
        keys.append(VKMenuCategories::keyEquivalent(item));
    // Only the default set, A&B, gets the key equivalent d, which appears as Ctrl+D on that entry.
    EXPECT_EQ(keys, QStringList({"", "", "d", ""}));
    EXPECT_EQ(menu->actions().at(2)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));

    // Work is now default and first, so tags follow positions 0 and 1.
    m_defaults.setObject(PlistArray{set("Work", true), set("Home", false)}, "DialingSetList");
    NotificationCenter::defaultCenter().postNotification("DialingSetChanged", nullptr);
    EXPECT_EQ(titlesOf(menu), QStringList({" ", "Work", "Home"}));
    EXPECT_EQ(tagsOf(menu), QList<int>({0, 0, 1}));

    // Ctrl+D is the Dial menu's alone: shown in the pop-up, it takes nothing from the key.
    int dialed = 0;
    QObject::connect(basic, &QAction::triggered, [&dialed] { ++dialed; });
    QTest::keyClick(editor->window(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(dialed, 1);
    // No focus for the pop-up, so clicking it leaves the keyboard focus where it was.
    EXPECT_EQ(controller.dialPopup()->focusPolicy(), Qt::NoFocus);
}

TEST_F(EditorToolbarControllerTest, Rebuilds_KeepTheArrangementAndTheViewSwitch)
{
    // Colour is stored first, so the toggle below starts from a known format.
    m_defaults.setInteger(EditorToolbarController::ColourFormat, FormatKey);
    EditorWindowController* editor = openDatafile("Basic");
    EditorToolbarController& controller = editor->toolbarController();
    Toolbar* before = controller.toolbar();
    // Removing the first item and inserting the pop-up at 1 makes an arrangement unlike the
    // default, so keeping it across a rebuild can be seen.
    before->removeItemAtIndex(0);
    EXPECT_TRUE(before->insertItemWithItemIdentifier("DialPhonePopup", 1));
    const QStringList arrangement = before->itemIdentifiers();
    // In the Basic View the switch leads to the List View.
    EXPECT_TRUE(showsImage(findItem(controller, "SwitchView")->image(), "TB_C_listView"));

    // The style toggled: monochrome, the arrangement kept, the switch still leading to List.
    editor->performAction("toggleToolbarStyle:");
    EXPECT_EQ(m_defaults.integerForKey(FormatKey), EditorToolbarController::MonochromeFormat);
    Toolbar* after = controller.toolbar();
    EXPECT_NE(after, before);
    EXPECT_EQ(after->itemIdentifiers(), arrangement);
    EXPECT_TRUE(after->autosavesConfiguration());
    EXPECT_TRUE(showsImage(findItem(controller, "SwitchView")->image(), "TB_M_listView"));
    EXPECT_TRUE(showsImage(findItem(controller, "FirstRecord")->image(), "TB_M_first"));
    QCoreApplication::processEvents();
    // Deferred deletes are flushed so the old QToolBar is gone before the window's bars are
    // listed; one left over would be a second child.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(editor->window()->findChildren<QToolBar*>(), QList<QToolBar*>{after->toolBar()});
    // The pop-up moved to the new bar.
    EXPECT_TRUE(controller.phoneView()->isVisible());
    EXPECT_TRUE(after->toolBar()->isAncestorOf(controller.phoneView()));

    // The style announced: shown afresh, for the mode the window is in now.
    editor->settings()->setMode("List");
    m_defaults.setInteger(EditorToolbarController::ColourFormat, FormatKey);
    NotificationCenter::defaultCenter().postNotification("ToolbarStyleChanged", nullptr);
    EXPECT_EQ(controller.toolbar()->itemIdentifiers(), arrangement);
    // Now in the List View in colour, so the switch shows the Basic View image.
    EXPECT_TRUE(showsImage(findItem(controller, "SwitchView")->image(), "TB_C_basicView"));
    editor->performAction("toggleToolbarStyle:");
    EXPECT_EQ(m_defaults.integerForKey(FormatKey), EditorToolbarController::MonochromeFormat);
    // A second toggle returns to colour, so the flip works in both directions.
    editor->performAction("toggleToolbarStyle:");
    EXPECT_EQ(m_defaults.integerForKey(FormatKey), EditorToolbarController::ColourFormat);
}

TEST_F(EditorToolbarControllerTest, CustomizationSheet_EndingShowsTheToolbarAtItsNewSize)
{
    EditorWindowController* editor = openDatafile();
    EditorToolbarController& controller = editor->toolbarController();
    // Regular height before customizing.
    EXPECT_DOUBLE_EQ(findItem(controller, "RecordNavigationGroup")->maxSize().height(), 32);
    const Toolbar* before = controller.toolbar();
    editor->performAction("customizeToolbar:");
    // The Toolbar exposes its customization dialog while the sheet is up.
    ToolbarCustomizationDialog* palette = controller.toolbar()->customizationPalette();
    ASSERT_NE(palette, nullptr);
    palette->smallSizeCheck()->setChecked(true);
    // Accepting is what ends the sheet; the rebuild is checked only once it has closed.
    palette->accept();
    // Once the sheet has gone.
    QTest::qWait(0);
    QCoreApplication::processEvents();
    EXPECT_NE(controller.toolbar(), before);
    EXPECT_EQ(controller.toolbar()->sizeMode(), Toolbar::SizeMode::Small);
    // 101.2 = 4 × 24 + 5.2, the small width worked out in the previous test.
    EXPECT_DOUBLE_EQ(findItem(controller, "RecordNavigationGroup")->maxSize().width(), 101.2);

    // Any sheet of the window does the same; one of another window does not.
    QMainWindow elsewhere;
    elsewhere.show();
    QDialog other(&elsewhere);
    other.open();
    other.accept();
    const Toolbar* unchanged = controller.toolbar();
    QCoreApplication::processEvents();
    EXPECT_EQ(controller.toolbar(), unchanged);
    // Any dialog parented to the editor window counts as its sheet and causes a rebuild when it
    // ends.
    QDialog sheet(editor->window());
    sheet.open();
    sheet.accept();
    QCoreApplication::processEvents();
    EXPECT_NE(controller.toolbar(), unchanged);
}

TEST_F(EditorToolbarControllerTest,
       RemoveLinks_EnabledBySelectedText_ClickedKeepsTheFocus_OffInACell)
{
    EditorWindowController* editor = openDatafile();
    // Wide enough for the Link Activation group to be on the bar.
    editor->window()->resize(1600, 600);
    // Saving changes is allowed, so removing a link can mark the record dirty.
    editor->engine().setCanSaveChanges(true);
    FreeformTextView* text = editor->freeformTextView();
    // Loading the record turns the URL into a link, as the link tests in
    // EditorWindowControllerTest show.
    editor->engine().currentRecord()->setTextString("see http://example.com today", RecordDataTesting::key());
    editor->engine().loadCurrentRecord();
    // QTextCursor::charFormat() gives the format of the character before the cursor, so position +
    // 1 reads the character at position.
    const auto linkAt = [text](int position) {
        QTextCursor cursor(text->document());
        cursor.setPosition(position + 1);
        return cursor.charFormat().isAnchor();
    };
    ASSERT_TRUE(linkAt(6));
    ToolbarItem* removeLinks = findItem(editor->toolbarController(), "Remove Links");
    ASSERT_NE(removeLinks, nullptr);
    EXPECT_EQ(removeLinks->action(), "removeLink:");
    // No button of the toolbar takes the focus from the text it acts on.
    const QToolBar* bar = editor->toolbarController().toolbar()->toolBar();
    for (const QToolButton* button : bar->findChildren<QToolButton*>())
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus) << button->toolTip().toStdString();

    QTextCursor cursor(text->document());
    // Selecting 4 to 22 covers exactly the 18 characters of the URL.
    cursor.setPosition(4);
    cursor.setPosition(22, QTextCursor::KeepAnchor);
    text->setTextCursor(cursor);
    text->setFocus();
    QCoreApplication::processEvents();
    // Enabled by a text selection in the focused freeform view.
    EXPECT_TRUE(removeLinks->isEnabled());

    QToolButton* button = buttonFor(editor->window(), removeLinks);
    ASSERT_NE(button, nullptr);
    // A real mouse click on the bar's button, not a direct call of the action.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(linkAt(6));
    // Focus stays with the text because every toolbar button has Qt::NoFocus.
    EXPECT_EQ(QApplication::focusWidget(), text);
    EXPECT_TRUE(editor->engine().currentRecordDirty());

    // The focus in a field cell: nothing to remove a link from.
    editor->tableController()->singleClicked(0, 0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(removeLinks->isEnabled());
}
