/*
 * Tests VKSheetController through small subclasses, mainly CountingSheet, which counts calls to
 * its hooks and adds one text field. The tests cover the per-class pool that controller<T>() draws
 * from: it reuses an ended controller and makes a new one while another is up or held by InUse.
 * They also cover beginning as a modal sheet or as a free window, and each way of ending, which
 * must call the did-end callback once after hiding. Other tests cover validate blocking OK, the
 * Return key, table edits, lookup by object, recycling, help and saved window frames. The fixture
 * installs temporary UserDefaults and a ScriptedPresenter as the shared instances and removes them
 * in TearDown.
 */
#include "VKSheetController.h"

#include "InternalInconsistency.h"
#include "ScriptedPresenter.h"
#include "UserDefaults.h"
#include "WindowFrameAutosave.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A sheet that counts its hooks. Each test uses its own Tag, so the shared pool holds
// nothing from another test.
template <typename Tag> class CountingSheet : public VKSheetController {
public:
    // Counts of how often each hook ran. Later tests compare them with expected numbers of builds
    // and preparations.
    int prepareCount = 0;
    int maintainCount = 0;
    int setupCount = 0;
    // Returned by validate(). Setting it false makes OK leave the sheet up without calling back.
    bool validates = true;
    QLineEdit* nameField = nullptr;

    bool prepare() override
    {
        ++prepareCount;
        return true;
    }
    bool maintainButtons() override
    {
        ++maintainCount;
        return true;
    }
    bool validate() override { return validates; }

protected:
    // Every sheet class must return a name: a subclass without one makes controller<T>() throw.
    // The name also keys the saved window frame.
    QString nibName() const override { return QStringLiteral("CountingSheet"); }
    // Calls the base first, so contentArea() and contentLayout() exist before the field is added.
    // connectControl makes edits to the field call maintainButtons.
    void buildInterface(QDialog* window) override
    {
        VKSheetController::buildInterface(window);
        nameField = new QLineEdit(contentArea());
        contentLayout()->addWidget(nameField);
        connectControl(nameField);
    }
    // Counts window builds. A controller whose window was destroyed runs it again, which makes the
    // count 2.
    void setup() override { ++setupCount; }
};

// What a did-end callback saw.
struct Ending {
    // The defaults are chosen so that an absent callback fails the checks: calls stays 0,
    // returnCode stays -1 and windowWasVisible stays true.
    int calls = 0;
    int returnCode = -1;
    bool windowWasVisible = true;
    QString identifierSeen;
};

// Captures the Ending by reference, so it must outlive the sheet's end. The identifier is read
// inside the callback to show the controller's state is still set when it runs.
template <typename Sheet> VKSheetController::DidEndCallback recordInto(Ending& ending, Sheet* sheet)
{
    return [&ending, sheet](QWidget* window, int returnCode) {
        ++ending.calls;
        ending.returnCode = returnCode;
        ending.windowWasVisible = window->isVisible();
        ending.identifierSeen = sheet->identifier();
    };
}

class VKSheetControllerTest : public testing::Test {
protected:
    // Points the standard defaults at the temporary folder, so saved frames land there and start
    // empty. The scripted presenter receives the URLs that help opens.
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_defaults = std::make_unique<UserDefaults>(m_folder.path());
        UserDefaults::setStandardUserDefaults(m_defaults.get());
        Presenter::setShared(&m_presenter);
    }
    // Clears both shared pointers before the members they point to are destroyed.
    void TearDown() override
    {
        Presenter::setShared(nullptr);
        UserDefaults::setStandardUserDefaults(nullptr);
    }

    QTemporaryDir m_folder;
    std::unique_ptr<UserDefaults> m_defaults;
    ScriptedPresenter m_presenter;
    QWidget m_parentWindow;
};

TEST_F(VKSheetControllerTest, Controller_WhileOneIsUp_MakesAnotherAndReusesTheFirstWhenAllEnded)
{
    struct Tag;
    using Sheet = CountingSheet<Tag>;
    Sheet* first = VKSheetController::controller<Sheet>();
    first->beginSheetModalForWindow(&m_parentWindow, {});
    Sheet* second = VKSheetController::controller<Sheet>();
    EXPECT_NE(first, second);
    // Begins the second controller as a free window while the first is up as a sheet. This shows
    // both can be up at once.
    second->beginWindowForObject(QVariant(), {});
    EXPECT_EQ(first->setupCount, 1);

    first->cancel();
    second->cancel();
    // Once both have ended, the pool hands back the first one. Asking again without beginning it
    // does not mark it busy, and setup does not run again.
    EXPECT_EQ(VKSheetController::controller<Sheet>(), first);
    EXPECT_EQ(VKSheetController::controller<Sheet>(), first) << "a controller not begun stays free";
    EXPECT_EQ(first->setupCount, 1);
}

// The sheet is gone while the work it began goes on (an import adding its records): a
// controller asked for meanwhile, as another window's import asks, is another one. A callback
// asking for its own controller's kind, with nothing in use, gets the one that ended.
TEST_F(VKSheetControllerTest, Controller_WhileOneIsInUse_MakesAnother)
{
    struct Tag;
    using Sheet = CountingSheet<Tag>;
    Sheet* first = VKSheetController::controller<Sheet>();
    Sheet* askedMeanwhile = nullptr;
    Sheet* askedByTheCallback = nullptr;
    // When this runs, the sheet has ended but nothing holds it, so asking for the kind returns it.
    // InUse then marks it busy until the callback returns, so the second request gets a new
    // controller.
    first->beginSheetModalForWindow(&m_parentWindow, [&](QWidget*, int) {
        askedByTheCallback = VKSheetController::controller<Sheet>();
        const VKSheetController::InUse working(*first);
        askedMeanwhile = VKSheetController::controller<Sheet>();
        // Begun and ended here so it goes back to the pool and does not stay on screen.
        askedMeanwhile->beginSheetModalForWindow(&m_parentWindow, {});
        askedMeanwhile->okay();
    });
    first->okay();
    EXPECT_EQ(askedByTheCallback, first);
    EXPECT_NE(askedMeanwhile, first);
    EXPECT_EQ(VKSheetController::controller<Sheet>(), first) << "free again once the work ended";
}

TEST_F(VKSheetControllerTest, Controller_OfSubclassAndParent_NeverHandedOutForTheOther)
{
    struct ParentTag;
    using ParentSheet = CountingSheet<ParentTag>;
    // Deriving an unchanged class still gives it a separate pool: a child controller is never
    // returned for the parent, nor the other way round.
    class ChildSheet : public ParentSheet {};
    ChildSheet* child = VKSheetController::controller<ChildSheet>();
    ParentSheet* parent = VKSheetController::controller<ParentSheet>();
    EXPECT_NE(static_cast<ParentSheet*>(child), parent);
    EXPECT_EQ(VKSheetController::controller<ChildSheet>(), child);
    EXPECT_EQ(VKSheetController::controller<ParentSheet>(), parent);
}

TEST_F(VKSheetControllerTest, Window_ParentDeletedWhileUp_GoesWithItAndIsRebuiltOnUse)
{
    struct Tag;
    using Sheet = CountingSheet<Tag>;
    Sheet* sheet = VKSheetController::controller<Sheet>();
    auto* parentWindow = new QWidget;
    sheet->beginSheetModalForWindow(parentWindow, {});
    // The dying window passes through the controller's event filter as it goes.
    delete parentWindow;

    // The controller stays in the pool after its window is gone. Asking for its window builds a
    // new one with no parent, and setup runs a second time.
    EXPECT_EQ(VKSheetController::controller<Sheet>(), sheet);
    QDialog* rebuilt = sheet->window();
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt->parentWidget(), nullptr);
    EXPECT_EQ(sheet->setupCount, 2);
}

TEST_F(VKSheetControllerTest, Controller_WithoutNibName_RaisesInternalInconsistency)
{
    // Has no nibName override, so asking the pool for it throws. The message is checked word for
    // word.
    class NamelessSheet : public VKSheetController {};
    try {
        VKSheetController::controller<NamelessSheet>();
        FAIL() << "no exception";
    } catch (const InternalInconsistency& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Must override +nibName"));
    }
}

TEST_F(VKSheetControllerTest, Okay_WhenValidateRefuses_KeepsTheSheetUpWithoutCallback)
{
    struct Tag;
    using Sheet = CountingSheet<Tag>;
    Sheet* sheet = VKSheetController::controller<Sheet>();
    Ending ending;
    sheet->beginSheetModalForWindow(&m_parentWindow, recordInto(ending, sheet));
    // A modal begin parents the window to the given window and makes it window-modal.
    EXPECT_EQ(sheet->window()->parentWidget(), &m_parentWindow);
    EXPECT_EQ(sheet->window()->windowModality(), Qt::WindowModal);

    sheet->validates = false;
    // Goes through the real button. With validation refusing, the window stays visible and no
    // callback runs.
    sheet->okayButton()->click();
    EXPECT_TRUE(sheet->window()->isVisible());
    EXPECT_EQ(ending.calls, 0);

    sheet->validates = true;
    sheet->okayButton()->click();
    EXPECT_EQ(ending.calls, 1);
    // OK ends with return code 1. Cancel and closing end with 0.
    EXPECT_EQ(ending.returnCode, 1);
}

TEST_F(VKSheetControllerTest, Ending_EachWay_CallsBackOnceAfterHidingWithStateIntact)
{
    struct Tag;
    using Sheet = CountingSheet<Tag>;
    // Six ways of ending. Each is run once modal and once as a free window. Because each run ends
    // before the next begins, every run gets the same pooled controller.
    const struct {
        const char* way;
        std::function<void(Sheet*)> end;
        int returnCode;
    } cases[] = {
        {"okay", [](Sheet* sheet) { sheet->okay(); }, 1},
        {"OK button", [](Sheet* sheet) { sheet->okayButton()->click(); }, 1},
        {"cancel", [](Sheet* sheet) { sheet->cancel(); }, 0},
        {"Cancel button", [](Sheet* sheet) { sheet->cancelButton()->click(); }, 0},
        {"closing the window", [](Sheet* sheet) { sheet->window()->close(); }, 0},
        {"action by name", [](Sheet* sheet) { sheet->performAction(QStringLiteral("okay:")); }, 1},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.way);
        for (const bool modal : {true, false}) {
            Sheet* sheet = VKSheetController::controller<Sheet>();
            Ending ending;
            if (modal)
                sheet->beginSheetModalForWindow(&m_parentWindow, recordInto(ending, sheet));
            else
                sheet->beginWindowForObject(QVariant(), recordInto(ending, sheet));
            // Set after beginning, so seeing it in the callback shows the identifier is not
            // cleared until after the callback has run.
            sheet->setIdentifier(QStringLiteral("tagged"));
            EXPECT_EQ(sheet->isModal(), modal);

            testCase.end(sheet);
            sheet->endWithReturnCode(testCase.returnCode); // a second end calls nothing
            EXPECT_EQ(ending.calls, 1);
            EXPECT_EQ(ending.returnCode, testCase.returnCode);
            // The callback saw the window already hidden, and afterwards the window has no parent
            // in either mode.
            EXPECT_FALSE(ending.windowWasVisible);
            EXPECT_EQ(ending.identifierSeen, QStringLiteral("tagged"));
            EXPECT_EQ(sheet->window()->parentWidget(), nullptr);
        }
    }
}

TEST_F(VKSheetControllerTest, ReturnKey_WithTheFocusOnCancel_StillEndsWithOK)
{
    struct Tag;
    using Sheet = CountingSheet<Tag>;
    // Twice: the second time the sheet is reused, with the focus where it was left.
    for (int round = 0; round < 2; ++round) {
        Sheet* sheet = VKSheetController::controller<Sheet>();
        Ending ending;
        sheet->beginSheetModalForWindow(&m_parentWindow, recordInto(ending, sheet));
        // As when the user tabs to it.
        QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
        // The Return key still gives code 1 even with Cancel focused. The second round shows this
        // still holds when the focus is left on Cancel from the last use.
        QApplication::sendEvent(sheet->cancelButton(), &focusIn);
        QTest::keyClick(sheet->window(), Qt::Key_Return);
        EXPECT_EQ(ending.calls, 1) << round;
        EXPECT_EQ(ending.returnCode, 1) << round;
    }
}

TEST_F(VKSheetControllerTest, Okay_WithOpenTableEdit_CommitsItBeforeTheCallback)
{
    class TableSheet : public VKSheetController {
    public:
        // Two rows, one column. Row 1 starts as "old", so the callback's reading tells whether the
        // open editor was committed.
        QStandardItemModel model{2, 1};
        QTableView* table = nullptr;

    protected:
        QString nibName() const override { return QStringLiteral("TableSheet"); }
        void buildInterface(QDialog* window) override
        {
            VKSheetController::buildInterface(window);
            table = new QTableView(contentArea());
            table->setModel(&model);
            contentLayout()->addWidget(table);
        }
    };
    TableSheet* sheet = VKSheetController::controller<TableSheet>();
    sheet->model.setData(sheet->model.index(1, 0), QStringLiteral("old"));
    QString seen;
    sheet->beginSheetModalForWindow(&m_parentWindow, [&seen, sheet](QWidget*, int) {
        seen = sheet->model.data(sheet->model.index(1, 0)).toString();
    });
    sheet->table->edit(sheet->model.index(1, 0));
    // edit() gives the editor focus, and that editor is where the typed text goes.
    auto* editor = qobject_cast<QLineEdit*>(sheet->window()->focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("typed"));

    // The typed text never reached the model by any other path, so seeing "typed" in the callback
    // means okay committed the editor before calling back.
    sheet->okay();
    EXPECT_EQ(seen, QStringLiteral("typed"));
}

TEST_F(VKSheetControllerTest, FindControllerForObject_OnlyVisibleControllersOfExactlyTheClass)
{
    struct Tag;
    struct OtherTag;
    using Sheet = CountingSheet<Tag>;
    using OtherSheet = CountingSheet<OtherTag>;
    const QVariant object(QStringLiteral("record 7"));

    EXPECT_EQ(VKSheetController::findControllerForObject<Sheet>(object), nullptr);
    // Opens another class's sheet on the same object. Lookup for Sheet must still find nothing.
    OtherSheet* other = VKSheetController::controllerForObject<OtherSheet>(object);
    EXPECT_EQ(VKSheetController::findControllerForObject<Sheet>(object), nullptr);

    // A valid object makes the sheet an altering one. After that, it is found by that object and
    // not by another.
    Sheet* sheet = VKSheetController::controllerForObject<Sheet>(object);
    EXPECT_TRUE(sheet->isAltering());
    EXPECT_EQ(VKSheetController::findControllerForObject<Sheet>(object), sheet);
    EXPECT_EQ(VKSheetController::findControllerForObject<Sheet>(QStringLiteral("record 8")),
              nullptr);
    EXPECT_EQ(VKSheetController::topmostController<Sheet>(), sheet);

    // With the first sheet up, an invalid object gets a second, non-altering controller. The
    // topmost is now the one opened last.
    Sheet* added = VKSheetController::controllerForObject<Sheet>(QVariant());
    EXPECT_NE(added, sheet);
    EXPECT_FALSE(added->isAltering());
    EXPECT_EQ(VKSheetController::topmostController<Sheet>(), added);

    // A sheet that has ended is no longer found. The other two are ended too, so they leave the
    // screen and return to their pools.
    sheet->cancel();
    EXPECT_EQ(VKSheetController::findControllerForObject<Sheet>(object), nullptr);
    added->cancel();
    other->cancel();
}

TEST_F(VKSheetControllerTest, ControllerForObject_AlreadyOnScreen_BroughtForwardUnprepared)
{
    struct Tag;
    using Sheet = CountingSheet<Tag>;
    const QVariant object(42);
    int firstCallbacks = 0;
    Sheet* sheet = VKSheetController::controllerForObject<Sheet>(
        object, [&firstCallbacks](QWidget*, int) { ++firstCallbacks; });
    EXPECT_EQ(sheet->prepareCount, 1);
    EXPECT_FALSE(sheet->isModal());

    int secondCallbacks = 0;
    // The same object returns the sheet already up, without preparing it again. Its callback stays
    // the first one, so only firstCallbacks counts the end.
    EXPECT_EQ(VKSheetController::controllerForObject<Sheet>(
                  object, [&secondCallbacks](QWidget*, int) { ++secondCallbacks; }),
              sheet);
    EXPECT_EQ(sheet->prepareCount, 1);

    sheet->okay();
    EXPECT_EQ(firstCallbacks, 1);
    EXPECT_EQ(secondCallbacks, 0);
}

TEST_F(VKSheetControllerTest, Recycle_OnReuse_ClearsTheCallersStateButKeepsControls)
{
    struct Tag;
    using Sheet = CountingSheet<Tag>;
    Sheet* sheet = VKSheetController::controllerForObject<Sheet>(QStringLiteral("object"));
    sheet->setIdentifier(QStringLiteral("id"));
    sheet->userInfo().insert(QStringLiteral("key"), 1);
    sheet->nameField->setText(QStringLiteral("left as typed"));
    sheet->cancel();

    // The cancelled sheet comes back from the pool with modal reset to true and every caller-set
    // value cleared. Text typed into its controls is kept.
    ASSERT_EQ(VKSheetController::controller<Sheet>(), sheet);
    EXPECT_TRUE(sheet->isModal());
    EXPECT_FALSE(sheet->isAltering());
    EXPECT_TRUE(sheet->identifier().isNull());
    EXPECT_FALSE(sheet->object().isValid());
    EXPECT_TRUE(sheet->userInfo().isEmpty());
    EXPECT_FALSE(sheet->didEnd());
    EXPECT_EQ(sheet->nameField->text(), QStringLiteral("left as typed"));
}

TEST_F(VKSheetControllerTest, ControlChanges_MaintainButtons)
{
    struct Tag;
    using Sheet = CountingSheet<Tag>;
    Sheet* sheet = VKSheetController::controller<Sheet>();
    sheet->beginSheetModalForWindow(&m_parentWindow, {});
    const int before = sheet->maintainCount;
    // Both a text change in the connected field and the "hit:" action call maintainButtons once
    // each, which adds 2.
    sheet->nameField->setText(QStringLiteral("a"));
    sheet->performAction(QStringLiteral("hit:"));
    EXPECT_EQ(sheet->maintainCount, before + 2);
    sheet->cancel();
}

TEST_F(VKSheetControllerTest, SettersAndAddOrAlterTexts_IgnoreNullAndPickByAltering)
{
    struct Tag;
    using Sheet = CountingSheet<Tag>;
    Sheet* sheet = VKSheetController::controller<Sheet>();
    sheet->setPrompt(QStringLiteral("Prompt"));
    // Null arguments are ignored, so the prompt keeps "Prompt" and the OK title keeps "OK". A null
    // icon is ignored as well.
    sheet->setPrompt(QString());
    sheet->setOkayTitle(QString());
    sheet->setIcon(QPixmap());
    EXPECT_EQ(sheet->prompt(), QStringLiteral("Prompt"));
    EXPECT_EQ(sheet->okayTitle(), QStringLiteral("OK"));

    for (const bool altering : {false, true}) {
        sheet->setAltering(altering);
        // The altering flag picks which texts apply. The altering round passes no OK title, so the
        // "Add" set in the first round stays.
        sheet->setAddWindowTitle(QStringLiteral("New Field"), QStringLiteral("Add a field"),
                                 QStringLiteral("Add"), QString(), QStringLiteral("Field"),
                                 QStringLiteral("Change the field"), QString(), QString());
        EXPECT_EQ(sheet->windowTitle(), altering ? "Field" : "New Field");
        EXPECT_EQ(sheet->prompt(), altering ? "Change the field" : "Add a field");
        EXPECT_EQ(sheet->okayTitle(), QStringLiteral("Add")) << "a null title keeps the last";
    }
}

TEST_F(VKSheetControllerTest, Help_OpensTheGuidesIndexPage)
{
    struct Tag;
    using Sheet = CountingSheet<Tag>;
    Sheet* sheet = VKSheetController::controller<Sheet>();
    // The help action sends the sheet's help URL to the shared presenter, which records it here
    // instead of opening it.
    sheet->performAction(QStringLiteral("help:"));
    ASSERT_EQ(m_presenter.openedUrls().size(), 1);
    EXPECT_EQ(m_presenter.openedUrls().first().toString(), sheet->helpURL());
    EXPECT_TRUE(sheet->helpURL().endsWith(QStringLiteral("/index.html")));
}

TEST_F(VKSheetControllerTest, Window_FrameRememberedUnderTheNibName)
{
    class FramedSheet : public VKSheetController {
    protected:
        QString nibName() const override { return QStringLiteral("FramedSheet"); }
    };
    // A frame is saved under a key made from the nib name as "x y width height". It is applied
    // when the window is built.
    const QString key = WindowFrameAutosave::defaultsKey(QStringLiteral("FramedSheet"));
    m_defaults->setObject(QStringLiteral("30 40 320 210"), key);
    FramedSheet* sheet = VKSheetController::controller<FramedSheet>();
    EXPECT_EQ(sheet->window()->geometry(), QRect(30, 40, 320, 210));

    sheet->beginWindowForObject(QVariant(), {});
    sheet->window()->resize(400, 250);
    // Ending saves the resized frame: 400×250 at the same 30,40.
    sheet->cancel();
    EXPECT_EQ(m_defaults->stringForKey(key), QStringLiteral("30 40 400 250"));
}

} // namespace
