/*
 * Tests the controller that gives the Preferences window its toolbar. Each test gets a fixture
 * with a temporary defaults folder, installed as the standard user defaults, and a window
 * controller that records every pane action it receives along with its sender. The tests check six
 * things: the six pane items, their labels and images, their Alt-number tooltips, that clicking
 * each item sends its pane action, that showChangedStyle builds a new toolbar without touching the
 * saved configuration, and that the base controller's three items find their images.
 */
#include "PreferencesToolbarController.h"

#include "Localization.h"
#include "SystemLog.h"
#include "Toolbar.h"
#include "UserDefaults.h"
#include "VKImageCategories.h"
#include "VKToolbarCategories.h"
#include "WindowController.h"

#include <QAction>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Order matters: tests compare identifiers and labels with this list directly, and tooltips number
// the panes from 1 in this order, so Updates is Alt+1.
const QStringList kPanes{"Updates", "General", "Modem", "Dialing", "Services", "Special"};
// Kept in the same order as kPanes, because the click test expects the recorded actions in exactly
// this sequence.
const QStringList kPaneActions{"showUpdatesTab:", "showGeneralTab:",  "showModemTab:",
                               "showDialingTab:", "showServicesTab:", "showSpecialTab:"};

// Stands in for the Preferences window's controller: it answers the pane actions.
class PreferencesWindow : public WindowController {
public:
    PreferencesWindow()
    {
        for (const QString& selector : kPaneActions) {
            // The selector is captured by value so each handler records its own name; the sender
            // is kept so a test can check which object sent the action.
            registerAction(selector, [this, selector](QObject* sender) {
                actions.append(selector);
                senders.append(sender);
            });
        }
    }
    // The cast holds because makeWindow always creates a QMainWindow.
    QMainWindow* mainWindow() { return static_cast<QMainWindow*>(window()); }
    QStringList actions;
    QList<QObject*> senders;

protected:
    std::unique_ptr<QWidget> makeWindow() override { return std::make_unique<QMainWindow>(); }
};

// The base's three items, to see them with the application's images and strings.
class BaseItemsController : public VKToolbarController {
public:
    QString identifier() const override { return QStringLiteral("BaseItems"); }
};

class PreferencesToolbarControllerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The defaults object writes into this folder, so a failure to create it stops the test
        // before anything uses it.
        ASSERT_TRUE(m_folder.isValid());
        m_defaults = std::make_unique<UserDefaults>(m_folder.path());
        // Toolbar code that reads the standard defaults then sees only this test's folder;
        // TearDown clears the pointer before m_defaults is destroyed.
        UserDefaults::setStandardUserDefaults(m_defaults.get());
        // The window must be set before setup, since the tests expect the toolbar to be found
        // through this window.
        m_controller.setWindow(m_window.mainWindow());
    }
    void TearDown() override
    {
        // Runs pending deleteLater deletions now, while the window and defaults still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        UserDefaults::setStandardUserDefaults(nullptr);
    }

    QTemporaryDir m_folder;
    std::unique_ptr<UserDefaults> m_defaults;
    // Members are destroyed in reverse order, so the controller goes before the window it was
    // attached to.
    PreferencesWindow m_window;
    PreferencesToolbarController m_controller;
};

QStringList labelsOf(const QList<ToolbarItem*>& items)
{
    QStringList labels;
    for (const ToolbarItem* item : items)
        labels.append(item->label());
    return labels;
}

} // namespace

TEST_F(PreferencesToolbarControllerTest, ShowsTheSixPanesWithLabelsAndImages_NotCustomizable)
{
    // Captures log output so the test can require that setup found every image and string without
    // logging.
    ScopedLogCapture log;
    m_controller.setup();
    Toolbar* toolbar = m_controller.toolbar();
    EXPECT_EQ(Toolbar::toolbarForWindow(m_window.mainWindow()), toolbar);
    EXPECT_EQ(toolbar->identifier(), "PreferencesToolbar");
    EXPECT_EQ(toolbar->itemIdentifiers(), kPanes);
    EXPECT_EQ(labelsOf(toolbar->items()), kPanes);
    EXPECT_EQ(toolbar->displayMode(), Toolbar::DisplayMode::IconAndLabel);
    EXPECT_EQ(toolbar->toolBar()->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    // Counts from 1 so the first item's tooltip reads "Updates (Alt+1)".
    int number = 0;
    for (const ToolbarItem* item : toolbar->items()) {
        SCOPED_TRACE(item->itemIdentifier().toStdString());
        EXPECT_EQ(item->paletteLabel(), item->itemIdentifier());
        // Each names the key that chooses it.
        EXPECT_EQ(item->toolTip(),
                  QStringLiteral("%1 (Alt+%2)").arg(item->itemIdentifier()).arg(++number));
        EXPECT_TRUE(item->isEnabled());
        EXPECT_FALSE(item->image().pixmap(24, 24).isNull());
    }
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();

    EXPECT_FALSE(toolbar->allowsUserCustomization());
    // Customization is off, so asking to customize must open no palette.
    m_controller.customizeToolbar();
    EXPECT_EQ(toolbar->customizationPalette(), nullptr);
}

TEST_F(PreferencesToolbarControllerTest, ItemClick_SendsThePanesActionWithTheItem)
{
    m_controller.setup();
    QToolBar* bar = m_controller.toolbar()->toolBar();
    for (ToolbarItem* item : m_controller.toolbar()->items()) {
        // Finds the real button for the item's action, so the click goes through Qt's own signal
        // path.
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(item->buttonAction()));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    EXPECT_EQ(m_window.actions, kPaneActions);
    ASSERT_EQ(m_window.senders.size(), 6);
    // The sender is the ToolbarItem itself, not the QToolButton that was clicked.
    EXPECT_EQ(m_window.senders.front(), m_controller.toolbar()->items().front());
}

TEST_F(PreferencesToolbarControllerTest, ShowChangedStyle_RebuildsInPlaceWithoutSaving)
{
    // An arrangement saved under the identifier is read by the first set-up only.
    m_defaults->setObject(PlistDictionary{{Toolbar::ItemIdentifiersKey, PlistArray({"General"})}},
                          Toolbar::configurationKey("PreferencesToolbar"));
    // The saved arrangement is honoured here, so only General shows.
    m_controller.setup();
    EXPECT_EQ(m_controller.toolbar()->itemIdentifiers(), QStringList{"General"});
    // A snapshot of the saved entry, compared after the rebuilt toolbar is changed.
    const PlistValue savedBefore =
        m_defaults->objectForKey(Toolbar::configurationKey("PreferencesToolbar"));

    const Toolbar* before = m_controller.toolbar();
    // Rebuilding ignores the saved arrangement and shows all six panes on a new toolbar that
    // neither autosaves nor allows customization.
    m_controller.showChangedStyle();
    Toolbar* after = m_controller.toolbar();
    EXPECT_NE(after, before);
    EXPECT_FALSE(after->autosavesConfiguration());
    EXPECT_FALSE(after->allowsUserCustomization());
    EXPECT_EQ(Toolbar::toolbarForWindow(m_window.mainWindow()), after);
    EXPECT_EQ(after->itemIdentifiers(), kPanes);

    // These changes would be saved by an autosaving toolbar; here the entry must stay as it was.
    after->setVisible(false);
    after->setDisplayMode(Toolbar::DisplayMode::IconOnly);
    EXPECT_EQ(m_defaults->objectForKey(Toolbar::configurationKey("PreferencesToolbar")),
              savedBefore);
    // The old bar leaves the window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(m_window.mainWindow()->findChildren<QToolBar*>(), QList<QToolBar*>{after->toolBar()});
}

TEST_F(PreferencesToolbarControllerTest, BaseItems_HaveTheirImages_AndToolTipsNameLinuxKeys)
{
    BaseItemsController controller;
    ScopedLogCapture log;
    controller.setup();
    ASSERT_EQ(controller.toolbarItems().size(), 3u);
    for (const auto& item : controller.toolbarItems())
        EXPECT_FALSE(item->image().isNull()) << item->itemIdentifier().toStdString();
    EXPECT_TRUE(log.lines().isEmpty());
    // Index 1 is the Preferences item; its tooltip puts the shortcut on a second line.
    EXPECT_EQ(controller.toolbarItems()[1]->toolTip(), "Show the Preferences window\nCtrl+,");

    // An image named with another format's extension is our artwork of that name.
    EXPECT_FALSE(VKImageCategories::iconNamed("UpdatesPane.icns").isNull());
    EXPECT_FALSE(VKImageCategories::iconNamed("UpdatesPane").isNull());
    // An unknown name gives a null icon rather than a fallback image.
    EXPECT_TRUE(VKImageCategories::iconNamed("NoSuchPane").isNull());
}
