/*
 * Tests VKToolbarController through a subclass that only supplies an identifier, attached to a
 * main window whose controller answers checkForUpdates:. makeController sets the editor window
 * controller and the window before calling setup. The tests check that a missing identifier throws
 * and which items and defaults the base offers. They also check that changes made in the
 * customization dialog are saved to the temporary defaults and read by the next controller, and
 * that an unreadable saved arrangement falls back to the defaults. Finally, they check how items
 * route their action to the focused responder and enable themselves by whether it answers.
 */
#include "VKToolbarController.h"

#include "ActionRouter.h"
#include "InternalInconsistency.h"
#include "SystemLog.h"
#include "Toolbar.h"
#include "ToolbarCustomizationDialog.h"
#include "UserDefaults.h"
#include "VKToolbarCategories.h"
#include "WindowController.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// The base's items and defaults under an identifier of its own.
class TestToolbarController : public VKToolbarController {
public:
    QString identifier() const override { return QStringLiteral("TestToolbar"); }
};

// Lacks an identifier, so both identifier() and setup() throw.
class NamelessToolbarController : public VKToolbarController {};

// The window's controller answers checkForUpdates: and keeps who sent it.
class Window : public WindowController {
public:
    Window()
    {
        // Records each sender, so a test can check that a toolbar item passes itself as the
        // sender.
        registerAction("checkForUpdates:", [this](QObject* sender) { senders.append(sender); });
    }
    QMainWindow* mainWindow() { return static_cast<QMainWindow*>(window()); }
    QList<QObject*> senders;

protected:
    // Builds a QMainWindow, which makes the cast in mainWindow() valid.
    std::unique_ptr<QWidget> makeWindow() override { return std::make_unique<QMainWindow>(); }
};

class VKToolbarControllerTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_defaults = std::make_unique<UserDefaults>(m_folder.path());
        UserDefaults::setStandardUserDefaults(m_defaults.get());
    }
    void TearDown() override
    {
        // Runs pending deleteLater deletions while the temporary defaults are still installed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        UserDefaults::setStandardUserDefaults(nullptr);
    }

    std::unique_ptr<TestToolbarController> makeController(Window& window)
    {
        auto controller = std::make_unique<TestToolbarController>();
        controller->setEditorWindowController(&window);
        controller->setWindow(window.mainWindow());
        controller->setup();
        return controller;
    }

    QTemporaryDir m_folder;
    std::unique_ptr<UserDefaults> m_defaults;
    // The images are the application's; this test has none of them.
    ScopedLogCapture m_log;
};

// What the toolbar shows by default. The default list ends with "User Guide", but no item has that
// identifier, so it is not shown.
const QStringList kShownDefaults{
    ToolbarItem::SeparatorItemIdentifier, ToolbarItem::ShowFontsItemIdentifier,
    ToolbarItem::ShowColorsItemIdentifier, ToolbarItem::FlexibleSpaceItemIdentifier, "Feedback"};

} // namespace

TEST_F(VKToolbarControllerTest, Identifier_MustBeOverridden)
{
    NamelessToolbarController controller;
    try {
        (void)controller.identifier();
        FAIL() << "no exception";
    } catch (const InternalInconsistency& error) {
        EXPECT_EQ(error.message(), "VKToolbarController -identifier -- Forgot to override to "
                                   "specify the toolbar identifier.");
    }
    // setup fails the same way and leaves no toolbar, which also reads as not visible.
    EXPECT_THROW(controller.setup(), InternalInconsistency);
    EXPECT_EQ(controller.toolbar(), nullptr);
    EXPECT_FALSE(controller.toolbarIsVisible());
}

TEST_F(VKToolbarControllerTest, Setup_OffersTheBaseItems_AndShowsTheDefaultsItHas)
{
    Window window;
    auto controller = makeController(window);
    Toolbar* toolbar = controller->toolbar();
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(Toolbar::toolbarForWindow(window.mainWindow()), toolbar);
    EXPECT_EQ(toolbar->identifier(), "TestToolbar");
    EXPECT_TRUE(toolbar->allowsUserCustomization());
    EXPECT_TRUE(toolbar->autosavesConfiguration());
    EXPECT_TRUE(controller->toolbarIsVisible());

    const struct {
        QString identifier, label, paletteLabel, toolTip, action;
    } expected[] = {
        {"Check for Updates...", "Check for Updates", "Check for Updates",
         "Check for software updates", "checkForUpdates:"},
        {"Preferences...", "Preferences", "Preferences", "Show the Preferences window\nCtrl+,",
         "startPreferences:"},
        {"Feedback", "Feedback", "Provide Feedback", "Send feedback on the application",
         "helpFeedback:"},
    };
    // Exactly three items, in this order, each with tag 0. Each has a null target, so its action
    // goes to the focused responder.
    ASSERT_EQ(controller->toolbarItems().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const ToolbarItem* item = controller->toolbarItems()[i].get();
        SCOPED_TRACE(item->itemIdentifier().toStdString());
        EXPECT_EQ(item->itemIdentifier(), expected[i].identifier);
        EXPECT_EQ(item->label(), expected[i].label);
        EXPECT_EQ(item->paletteLabel(), expected[i].paletteLabel);
        EXPECT_EQ(item->toolTip(), expected[i].toolTip);
        EXPECT_EQ(item->action(), expected[i].action);
        EXPECT_TRUE(item->target() == nullptr);
        EXPECT_EQ(item->tag(), 0);
    }
    // Without the application's images, each item says which it misses.
    EXPECT_EQ(m_log.lines().size(), 3);

    // An identifier the list lacks gives no item: "User Guide" is left out.
    EXPECT_EQ(controller->toolbarItemForItemIdentifier(toolbar, "User Guide", true), nullptr);
    EXPECT_EQ(controller->toolbarItemForItemIdentifier(toolbar, "Feedback", true),
              controller->toolbarItems()[2].get());
    // The default list still names "User Guide" even though it is not shown.
    EXPECT_EQ(controller->toolbarDefaultItemIdentifiers(toolbar).last(), "User Guide");
    EXPECT_EQ(toolbar->itemIdentifiers(), kShownDefaults);
    // The three items, then customize, flexible space, space and separator. Show Fonts and Show
    // Colors are shown by default yet are not in this list.
    EXPECT_EQ(
        controller->toolbarAllowedItemIdentifiers(toolbar),
        QStringList({"Check for Updates...", "Preferences...", "Feedback",
                     ToolbarItem::CustomizeToolbarItemIdentifier,
                     ToolbarItem::FlexibleSpaceItemIdentifier, ToolbarItem::SpaceItemIdentifier,
                     ToolbarItem::SeparatorItemIdentifier}));

    controller->showHideToolbar();
    EXPECT_FALSE(controller->toolbarIsVisible());
    // A hidden toolbar takes no height. The named action toggles it back and reports that it was
    // handled.
    EXPECT_EQ(VKToolbarCategories::toolbarHeightForWindow(window.mainWindow()), 0);
    EXPECT_TRUE(controller->performAction("showHideToolbar:"));
    EXPECT_TRUE(controller->toolbarIsVisible());
}

TEST_F(VKToolbarControllerTest, ArrangementChangedInTheDialog_ComesBackInTheNextController)
{
    const QStringList arranged{ToolbarItem::SeparatorItemIdentifier,
                               ToolbarItem::ShowColorsItemIdentifier,
                               ToolbarItem::ShowFontsItemIdentifier, "Feedback"};
    {
        Window window;
        auto controller = makeController(window);
        controller->customizeToolbar();
        ToolbarCustomizationDialog* dialog = controller->toolbar()->customizationPalette();
        ASSERT_NE(dialog, nullptr);
        // One item out, two swapped, text only, small, then hidden.
        dialog->toolbarItemsList()->setCurrentRow(3);
        dialog->removeItem();
        dialog->toolbarItemsList()->setCurrentRow(1);
        dialog->moveItemDown();
        dialog->showPopup()->setCurrentIndex(2);
        // setCurrentIndex does not emit activated, so the signal is emitted by hand to apply the
        // text-only mode.
        Q_EMIT dialog->showPopup()->activated(2);
        dialog->smallSizeCheck()->setChecked(true);
        controller->showHideToolbar();
        EXPECT_EQ(controller->toolbar()->itemIdentifiers(), arranged);
    }

    Window window;
    auto controller = makeController(window);
    Toolbar* toolbar = controller->toolbar();
    EXPECT_EQ(toolbar->itemIdentifiers(), arranged);
    EXPECT_EQ(toolbar->displayMode(), Toolbar::DisplayMode::LabelOnly);
    EXPECT_EQ(toolbar->sizeMode(), Toolbar::SizeMode::Small);
    EXPECT_FALSE(controller->toolbarIsVisible());
    EXPECT_FALSE(toolbar->toolBar()->isVisibleTo(window.mainWindow()));
    EXPECT_EQ(toolbar->toolBar()->toolButtonStyle(), Qt::ToolButtonTextOnly);
    // The size mode is where readers of the saved arrangement find it.
    const PlistValue saved = m_defaults->objectForKey("NSToolbar Configuration TestToolbar");
    ASSERT_TRUE(saved.isDictionary());
    // The small size mode is saved as 2 under that key.
    EXPECT_EQ(saved.asDictionary()->value("TB Icon Size Mode").integerValue(), 2);

    // Restore Defaults brings back the default list.
    ToolbarCustomizationDialog dialog(toolbar);
    dialog.restoreDefaultsButton()->click();
    EXPECT_EQ(toolbar->itemIdentifiers(), kShownDefaults);
}

TEST_F(VKToolbarControllerTest, UnreadableSavedArrangement_GivesTheDefaults)
{
    // Three unreadable forms: a string instead of a dictionary, a number instead of a list, and a
    // list holding a number. Each gives the default items with the toolbar visible.
    for (const PlistValue& saved :
         {PlistValue("garbage"), PlistValue(PlistDictionary{{"TB Item Identifiers", 12}}),
          PlistValue(PlistDictionary{{"TB Item Identifiers", PlistArray({"Feedback", 1})}})}) {
        m_defaults->setObject(saved, "NSToolbar Configuration TestToolbar");
        Window window;
        auto controller = makeController(window);
        EXPECT_EQ(controller->toolbar()->itemIdentifiers(), kShownDefaults);
        EXPECT_TRUE(controller->toolbarIsVisible());
    }
}

TEST_F(VKToolbarControllerTest, Items_SendToTheFirstResponderWithTheItemAsSender_EnabledAsItAnswers)
{
    Window window;
    QMainWindow* mainWindow = window.mainWindow();
    auto* central = new QWidget;
    auto* plainField = new QLineEdit(central);
    auto* feedbackField = new QLineEdit(central);
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(plainField);
    layout->addWidget(feedbackField);
    mainWindow->setCentralWidget(central);
    Responder feedbackResponder;
    int feedbacks = 0;
    feedbackResponder.registerAction("helpFeedback:", [&feedbacks](QObject*) { ++feedbacks; });
    ActionRouter::setResponderForView(feedbackField, &feedbackResponder);

    auto controller = makeController(window);
    Toolbar* toolbar = controller->toolbar();
    // Check for Updates is not among the shown defaults, so it is inserted to get a button to
    // click.
    ASSERT_TRUE(toolbar->insertItemWithItemIdentifier("Check for Updates...", 0));
    mainWindow->show();
    // The window must be active so that field focus, and with it the responder chain, is real.
    QApplication::setActiveWindow(mainWindow);
    ASSERT_TRUE(QTest::qWaitForWindowActive(mainWindow));
    plainField->setFocus();
    QCoreApplication::processEvents();

    ToolbarItem* update = controller->toolbarItems()[0].get();
    ToolbarItem* feedback = controller->toolbarItems()[2].get();
    EXPECT_TRUE(update->isEnabled());
    // With the plain field focused, only the window controller answers, so Check for Updates is
    // enabled and Feedback is not.
    EXPECT_FALSE(feedback->isEnabled());
    auto* updateButton =
        qobject_cast<QToolButton*>(toolbar->toolBar()->widgetForAction(update->buttonAction()));
    ASSERT_NE(updateButton, nullptr);
    QTest::mouseClick(updateButton, Qt::LeftButton);
    EXPECT_EQ(window.senders, QList<QObject*>{update});

    feedbackField->setFocus();
    QCoreApplication::processEvents();
    // Focusing the field whose responder answers helpFeedback: enables Feedback, and triggering it
    // reaches that responder.
    EXPECT_TRUE(feedback->isEnabled());
    feedback->buttonAction()->trigger();
    EXPECT_EQ(feedbacks, 1);

    // The controller goes first, then the view's responder is unset, so the router does not point
    // at feedbackResponder when that local is destroyed.
    controller.reset();
    ActionRouter::setResponderForView(feedbackField, nullptr);
}
