// The windows of the program as main() assembles it: the panels float above the
// datafiles' windows without menu bars of their own, and every window opens on the screen.
#include "JourneyTestBase.h"

#include "FindAndReplaceController.h"
#include "MultiFileFindController.h"
#include "PreferencesController.h"
#include "QtPresenter.h"

#include <QMessageBox>
#include <QProcess>
#include <QScreen>

namespace {

class WindowsJourneyTest : public JourneyTestBase {
protected:
    // The visible window of the controller's kind.
    template <typename Controller> static Controller* shown()
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* controller =
                    dynamic_cast<Controller*>(WindowController::controllerForWindow(window));
                controller && window->isVisible())
                return controller;
        }
        return nullptr;
    }

    static QString describe(const QRect& rect)
    {
        return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(
            rect.height());
    }

    EditorWindowController* openDatafile(const QString& name)
    {
        const QString path = m_dir.filePath(name);
        writeRecords(path, {"Name"}, {{"Ann", ""}});
        return openWithCommand(path);
    }
};

// A datafile over a gigabyte (as its size is read here) named on the command line, opened
// as the program starts, with the alerts as the user sees them.
class CommandLineDatafileJourneyTest : public WindowsJourneyTest {
protected:
    void beforeLaunch() override
    {
        m_path = m_dir.filePath("Large.nv3");
        writeRecords(m_path, {"Name"}, {{"Ann", ""}});
        EditorWindowController::setFileSizeForTesting(
            [](const QString&) { return qint64(1) << 30; });
        Presenter::setShared(&m_shown);
    }
    bool startWindowInFront() const override { return false; }
    ApplicationAssembly::LaunchOptions launchOptions() override
    {
        ApplicationAssembly::LaunchOptions options;
        options.files = {m_path};
        return options;
    }
    void TearDown() override
    {
        EditorWindowController::setFileSizeForTesting(nullptr);
        WindowsJourneyTest::TearDown();
    }

    // The program's windows from the bottom up, as the window manager stacks them.
    static QList<WId> stackingOrder()
    {
        QProcess xprop;
        xprop.start("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
        xprop.waitForFinished(5000);
        const QString line = QString::fromLatin1(xprop.readAllStandardOutput());
        QList<WId> order;
        for (const QString& id : line.mid(line.indexOf('#') + 1).split(',', Qt::SkipEmptyParts))
            order.append(WId(id.trimmed().toULongLong(nullptr, 16)));
        return order;
    }

    QString m_path;
    QtPresenter m_shown;
};

} // namespace

TEST_F(CommandLineDatafileJourneyTest,
       SizeWarning_ComesOnTopOfItsWindowAndTakesTheKeysUnderWindowManager)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "stacking is the window manager's";
    Document* document = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            document = DocumentController::shared().documentForURL(QUrl::fromLocalFile(m_path));
            return document != nullptr;
        },
        5000));
    QWidget* window = document->windowForSheet();
    QMessageBox* warning = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            warning = window->findChild<QMessageBox*>();
            return warning && warning->isVisible() && window->isVisible();
        },
        5000));
    EXPECT_EQ(warning->text(), "This datafile is over 1 GB in size.");
    EXPECT_TRUE(QTest::qWaitForWindowActive(warning, 3000));
    QTest::qWait(500);
    const QList<WId> order = stackingOrder();
    ASSERT_TRUE(order.contains(warning->winId()) && order.contains(window->winId()));
    EXPECT_GT(order.indexOf(warning->winId()), order.indexOf(window->winId()))
        << "the warning is behind its window";
    window->screen()->grabWindow(0).save(QDir::temp().filePath("norva-size-warning.png"));

    // Return, with nothing clicked first, answers it.
    QTest::keyClick(QApplication::activeWindow(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->findChild<QMessageBox*>(); }, 3000));
}

TEST_F(WindowsJourneyTest, ThePanels_AreToolWindowsWithoutMenuBars_WhoseKeysStillWork)
{
    EditorWindowController* editor = openDatafile("people.nv3");
    ASSERT_TRUE(editor);
    ASSERT_TRUE(chooseMenuItem(editor->window(), "startFindAndReplace:"));
    auto* findAndReplace = shown<FindAndReplaceController>();
    ASSERT_TRUE(findAndReplace);
    activate(editor->window());
    ASSERT_TRUE(chooseMenuItem(editor->window(), "startMultiFileFind:"));
    auto* multiFileFind = shown<MultiFileFindController>();
    ASSERT_TRUE(multiFileFind);

    // Ctrl+, in the Find and Replace panel: its key equivalents are the application's.
    activate(findAndReplace->window());
    QTest::keyClick(findAndReplace->window(), Qt::Key_Comma, Qt::ControlModifier);
    auto* preferences = shown<PreferencesController>();
    ASSERT_TRUE(preferences);

    for (QWidget* panel :
         {findAndReplace->window(), multiFileFind->window(), preferences->window()}) {
        const std::string title = panel->windowTitle().toStdString();
        EXPECT_EQ(panel->windowType(), Qt::Tool) << title;
        EXPECT_FALSE(panel->findChild<QMenuBar*>()) << title;
    }
    // The datafile's own window keeps the menus.
    EXPECT_EQ(editor->window()->windowType(), Qt::Window);
    EXPECT_TRUE(editor->window()->findChild<QMenuBar*>());
}

TEST_F(WindowsJourneyTest, NewEditorWindows_OpenWhollyOnTheScreen)
{
    QList<QRect> frames;
    for (const char* name : {"one.nv3", "two.nv3", "three.nv3"}) {
        EditorWindowController* editor = openDatafile(QString::fromLatin1(name));
        ASSERT_TRUE(editor);
        const QRect available = editor->window()->screen()->availableGeometry();
        const QRect frame = editor->window()->frameGeometry();
        EXPECT_TRUE(available.contains(frame))
            << name << ": " << describe(frame).toStdString() << " in "
            << describe(available).toStdString();
        frames.append(frame);
    }
    // Each one where there is room for it: a step from the one before, or back at the top.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    for (qsizetype i = 1; i < frames.size(); ++i) {
        const QPoint step = frames[i].topLeft() - frames[i - 1].topLeft();
        EXPECT_TRUE(step == QPoint(24, 24) || frames[i].topLeft() == available.topLeft())
            << describe(frames[i]).toStdString();
    }
}
