/*
 * Tests how an action named by a selector string travels along a chain of Responders linked by
 * setNextResponder, and how ActionBinding ties QActions to those selectors. A call goes to the
 * first link that registered the selector, and that link both validates and performs it. The
 * binding asks its callback for the current first responder each time, so the item's enabled
 * state, title and target follow it. LoggingResponder and Chain build a window, document and
 * application chain that writes to one shared log. CountingResponder counts validations per
 * event-loop turn, and the TextViewResponder tests check how undo titles come from named text
 * steps or fall through to a document's UndoManager.
 */
#include "ActionRouter.h"
#include "ActionBinding.h"
#include "Document.h"
#include "Responder.h"
#include "TextViewResponder.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSet>
#include <QStringList>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

// A link of the chain that logs "name selector" for each action it performs and refuses
// the actions it was told to.
class LoggingResponder : public Responder {
public:
    // Each handler appends "name selector" to the shared log and keeps its sender, so a test can
    // see which link acted and with what sender; the log must outlive the responder.
    LoggingResponder(QString name, QStringList* log, const QStringList& selectors)
        : m_name(std::move(name))
    {
        for (const QString& selector : selectors) {
            registerAction(selector, [this, log, selector](QObject* sender) {
                log->append(m_name + ' ' + selector);
                lastSender = sender;
            });
        }
    }

    // Answers false for anything in refused, which tests fill after construction; every other
    // selector is accepted.
    bool validateAction(const QString& selector) const override
    {
        return !refused.contains(selector);
    }

    QSet<QString> refused;
    QObject* lastSender = nullptr;

private:
    QString m_name;
};

// Window controller, then document, then application, as the editor chains them.
struct Chain {
    // log is declared before the responders so it is constructed first and &log is valid when
    // their handlers are registered; reordering these members would break that.
    QStringList log;
    LoggingResponder application{"application", &log, {"newDocument:", "saveDocument:"}};
    LoggingResponder document{
        "document", &log, {"saveDocument:", "revertDocumentToSaved:", "printDocument:"}};
    // Window and document both register printDocument:, so the tests can show that the earlier
    // link wins.
    LoggingResponder windowController{"window", &log, {"performClose:", "printDocument:"}};

    // Links window → document → application; the application has no next responder, which ends the
    // chain.
    Chain()
    {
        windowController.setNextResponder(&document);
        document.setNextResponder(&application);
    }
};

} // namespace

// Each case builds a fresh Chain, so the log holds at most one entry. For example, saveDocument:
// is not registered by window, so document performs it and the log is {"document saveDocument:"};
// application is never reached.
TEST(ActionRouterTest, SendAction_IsPerformedByTheFirstResponderThatHandlesIt)
{
    const struct {
        QString selector;
        QString performer; // empty: nobody
    } cases[] = {
        {"performClose:", "window"},
        {"printDocument:", "window"},
        {"saveDocument:", "document"},
        {"newDocument:", "application"},
        {"addRecord:", ""},
    };
    for (const auto& c : cases) {
        Chain chain;
        QObject sender;
        const bool handled = ActionRouter::sendAction(c.selector, &chain.windowController, &sender);
        EXPECT_EQ(handled, !c.performer.isEmpty()) << c.selector.toStdString();
        EXPECT_EQ(chain.log, c.performer.isEmpty() ? QStringList()
                                                   : QStringList{c.performer + ' ' + c.selector});
    }

    Chain chain;
    QObject sender;
    // The sender given to sendAction is the one the handler receives.
    ActionRouter::sendAction("saveDocument:", &chain.windowController, &sender);
    EXPECT_EQ(chain.document.lastSender, &sender);
    // With no first responder, nothing handles the action.
    EXPECT_FALSE(ActionRouter::sendAction("saveDocument:", nullptr, &sender));
}

TEST(ActionRouterTest, ValidateAction_AsksTheResponderThatWouldPerformIt)
{
    Chain chain;
    // The application would save, but the document comes first and refuses.
    chain.document.refused.insert("saveDocument:");
    chain.application.refused.insert("printDocument:");

    // The document refuses, so the answer is false even though the application would accept; the
    // router does not skip past the refusing link.
    EXPECT_FALSE(ActionRouter::validateAction("saveDocument:", &chain.windowController));
    // Window answers first and does not refuse, so the application's refusal of printDocument: is
    // never consulted.
    EXPECT_TRUE(ActionRouter::validateAction("printDocument:", &chain.windowController));
    EXPECT_TRUE(ActionRouter::validateAction("newDocument:", &chain.windowController));
    // No link registers addRecord:, so nothing can validate it.
    EXPECT_FALSE(ActionRouter::validateAction("addRecord:", &chain.windowController));
    EXPECT_FALSE(ActionRouter::validateAction("newDocument:", nullptr));
}

TEST(ActionRouterTest, Chain_LinkedBackOntoItselfEnds_AndAResponderMayGoWhileActing)
{
    Chain chain;
    // Closes the chain into a loop: an unhandled selector must end the walk and return false
    // rather than cycle forever.
    chain.application.setNextResponder(&chain.windowController);
    EXPECT_FALSE(ActionRouter::sendAction("addRecord:", &chain.windowController, nullptr));

    // This responder deletes itself inside its own handler; the test expects sendAction still to
    // report true after the link it called is gone.
    auto* closing = new Responder;
    bool closed = false;
    closing->registerAction("performClose:", [closing, &closed](QObject*) {
        delete closing;
        closed = true;
    });
    EXPECT_TRUE(ActionRouter::sendAction("performClose:", closing, nullptr));
    EXPECT_TRUE(closed);
}

TEST(ActionRouterTest, Binding_TriggerSendsToTheCurrentFirstResponder_AndMenusValidateOnShow)
{
    Chain chain;
    Responder* firstResponder = &chain.windowController;
    // The binding calls this lambda on every validation and trigger, so reassigning firstResponder
    // below redirects the items without rebinding.
    ActionBinding binding([&firstResponder] { return firstResponder; });

    QMenu menu;
    QAction* save = menu.addAction("Save");
    QAction* revert = menu.addAction("Revert to Saved");
    QAction* addRecord = menu.addAction("Add Record");
    QAction* unbound = menu.addAction("About");
    binding.bind(save, "saveDocument:");
    binding.bind(revert, "revertDocumentToSaved:");
    binding.bind(addRecord, "addRecord:");
    // Hooks the menu so that emitting aboutToShow revalidates its bound items.
    binding.validateWhenShown(&menu);
    EXPECT_EQ(binding.selectorFor(revert), "revertDocumentToSaved:");
    // An action never bound has an empty selector; the next checks show it is left enabled.
    EXPECT_TRUE(binding.selectorFor(unbound).isEmpty());

    chain.document.refused.insert("revertDocumentToSaved:");
    Q_EMIT menu.aboutToShow();
    EXPECT_TRUE(save->isEnabled());
    EXPECT_FALSE(revert->isEnabled());
    // No link registers addRecord:, so its item is disabled.
    EXPECT_FALSE(addRecord->isEnabled());
    EXPECT_TRUE(unbound->isEnabled());

    // Triggering sends through the chain, with the QAction itself as the sender.
    save->trigger();
    EXPECT_EQ(chain.log, QStringList{"document saveDocument:"});
    EXPECT_EQ(chain.document.lastSender, save);

    // Only the application is left in the chain: it saves, nobody reverts.
    firstResponder = &chain.application;
    // With the application first, save is on (it registers saveDocument:) and revert is off, since
    // only the document registered it.
    Q_EMIT menu.aboutToShow();
    EXPECT_TRUE(save->isEnabled());
    EXPECT_FALSE(revert->isEnabled());
    save->trigger();
    EXPECT_EQ(chain.log.last(), "application saveDocument:");

    // A refused action does not run even when its item is still enabled.
    chain.application.refused.insert("saveDocument:");
    // No aboutToShow since the refusal, so save is still enabled, yet the trigger is validated
    // again and logs nothing; the log stays at its two entries.
    save->trigger();
    EXPECT_EQ(chain.log.size(), 2);
}

namespace {

// Counts the validations it answers.
class CountingResponder : public Responder {
public:
    // Two selectors are registered, so one validation pass over both bound actions counts 2.
    CountingResponder()
    {
        registerAction("copy:", [](QObject*) {});
        registerAction("paste:", [](QObject*) {});
    }
    // Counts every call; validations is mutable because validateAction is const.
    bool validateAction(const QString&) const override
    {
        ++validations;
        return enabled;
    }
    mutable int validations = 0;
    bool enabled = true;
};

} // namespace

TEST(ActionRouterTest, Binding_RevalidatesOncePerTurnAfterInputFocusAndActivation)
{
    CountingResponder responder;
    ActionBinding binding([&responder] { return &responder; });
    QAction copy("Copy");
    QAction paste("Paste");
    binding.bind(&copy, "copy:");
    binding.bind(&paste, "paste:");
    QWidget window;
    auto* first = new QLineEdit(&window);
    auto* second = new QLineEdit(&window);
    window.show();
    // The window must be active for the focus and activation events below to reach the binding.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    first->setFocus();
    QCoreApplication::processEvents();

    // The state behind the commands changes; several input events arrive in one turn.
    responder.validations = 0;
    responder.enabled = false;
    // Press, release and the key release below are all sent synchronously within one turn of the
    // event loop.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(first, &event);
    }
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
    QCoreApplication::sendEvent(first, &release);
    // Input only schedules validation: none runs before processEvents, so copy still shows the
    // stale enabled state.
    EXPECT_EQ(responder.validations, 0);
    EXPECT_TRUE(copy.isEnabled());
    QCoreApplication::processEvents();
    // One pass for the whole turn: 2 validations, one per bound action, rather than 6 for three
    // events.
    EXPECT_EQ(responder.validations, 2);
    EXPECT_FALSE(copy.isEnabled());
    EXPECT_FALSE(paste.isEnabled());

    // The focus moves.
    responder.validations = 0;
    responder.enabled = true;
    // A focus change alone is enough to schedule a pass.
    second->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(responder.validations, 2);
    EXPECT_TRUE(copy.isEnabled());

    // A window is activated.
    responder.validations = 0;
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&window, &activate);
    QCoreApplication::processEvents();
    EXPECT_EQ(responder.validations, 2);

    // A dropped binding is validated no more and sends nothing.
    binding.unbind(&paste);
    responder.validations = 0;
    // After unbind, only copy: is asked, so the count is 1.
    binding.validateActions();
    EXPECT_EQ(responder.validations, 1);
    EXPECT_TRUE(binding.selectorFor(&paste).isEmpty());
}

TEST(ActionRouterTest, Binding_UndoItemsNameTheTextsNamedStepAndGetTheirOwnTitlesBack)
{
    QTextEdit view;
    TextViewResponder responder(&view);
    ActionBinding binding([&responder] { return &responder; });
    QMenu menu;
    QAction* undo = menu.addAction("Undo");
    QAction* redo = menu.addAction("Redo");
    binding.bind(undo, "undo:");
    binding.bind(redo, "redo:");
    // Validating against the menu retitles the bound items; the helper returns their texts.
    const auto titles = [&] {
        binding.validateActions(&menu);
        return QStringList{undo->text(), redo->text()};
    };

    view.insertPlainText("typed");
    // Ordinary typing makes an unnamed step, so the items keep their base titles.
    EXPECT_EQ(titles(), (QStringList{"Undo", "Redo"}));
    QTextCursor step(view.document());
    step.beginEditBlock();
    step.insertText("sorted ");
    step.endEditBlock();
    // The edit block makes "sorted " one undo step, and setActionName names the step just made.
    responder.setActionName("Sort");
    EXPECT_EQ(titles(), (QStringList{"Undo Sort", "Redo"}));
    view.undo();
    EXPECT_EQ(titles(), (QStringList{"Undo", "Redo Sort"}));
    view.redo();
    EXPECT_EQ(titles(), (QStringList{"Undo Sort", "Redo"}));

    // An edit after the step leaves the name with it; one in its place takes it away.
    view.moveCursor(QTextCursor::End);
    // A new unnamed step now sits on top, so Undo shows no name.
    view.insertPlainText("!");
    EXPECT_EQ(titles(), (QStringList{"Undo", "Redo"}));
    view.undo();
    // Undoing "!" brings the Sort step back to the top, with its name.
    EXPECT_EQ(titles(), (QStringList{"Undo Sort", "Redo"}));
    view.undo();
    // With Sort undone, typing "?" replaces the redo stack, so the Sort step and its name are gone
    // from both sides.
    view.insertPlainText("?");
    EXPECT_EQ(responder.undoActionName(), "");
    EXPECT_EQ(responder.redoActionName(), "");
    view.undo();
    view.undo();
    EXPECT_EQ(titles(), (QStringList{"Undo", "Redo"}));

    // Emptied, the text's undo keeps no names: its next step has none.
    step.beginEditBlock();
    step.insertText("x");
    step.endEditBlock();
    responder.setActionName("Sort");
    // Clearing the stacks drops the name, so the next step, even one spanning a new block, stays
    // unnamed after redo and undo alike.
    view.document()->clearUndoRedoStacks();
    step.beginEditBlock();
    step.insertText("y");
    step.insertBlock();
    step.insertText("z");
    step.endEditBlock();
    EXPECT_EQ(titles(), (QStringList{"Undo", "Redo"}));
    view.undo();
    EXPECT_EQ(titles(), (QStringList{"Undo", "Redo"}));
}

TEST(ActionRouterTest, Binding_AHandlerTitlesItsItemEnabledOrNotUntilAnotherHandlesIt)
{
    // A window that names the shared item after what it does there.
    class PagesResponder : public LoggingResponder {
    public:
        using LoggingResponder::LoggingResponder;
        // Titles only goToNextRecord:; an empty title leaves the item's own text.
        QString titleForAction(const QString& selector) const override
        {
            return selector == QLatin1String("goToNextRecord:") ? QStringLiteral("Next Page")
                                                                : QString();
        }
    };
    QStringList log;
    PagesResponder pages("pages", &log, {"goToNextRecord:"});
    LoggingResponder records("records", &log, {"goToNextRecord:"});
    Responder* first = &pages;
    ActionBinding binding([&first] { return first; });
    QMenu menu;
    QAction* next = menu.addAction("Next Record");
    binding.bind(next, "goToNextRecord:");

    binding.validateActions(&menu);
    EXPECT_EQ(next->text(), "Next Page");
    EXPECT_TRUE(next->isEnabled());
    pages.refused.insert("goToNextRecord:");
    binding.validateActions(&menu);
    // The title stays while the handler refuses: it titles the item whether enabled or not.
    EXPECT_EQ(next->text(), "Next Page");
    EXPECT_FALSE(next->isEnabled());
    first = &records;
    binding.validateActions(&menu);
    // records gives no title, so the item's own "Next Record" comes back.
    EXPECT_EQ(next->text(), "Next Record");
    EXPECT_TRUE(next->isEnabled());
}

TEST(ActionRouterTest, TextView_WithNoStepOfItsOwn_UndoItemsAndKeysGoOnToTheDocumentsSteps)
{
    class MemoDocument : public Document {
    public:
        bool readFromURL(const QUrl&, const QString&) override { return true; }
        bool writeToURL(const QUrl&, const QString&) override { return true; }
    };
    MemoDocument document;
    UndoManager& steps = document.undoManager();
    // Steps then group only inside the explicit begin/endUndoGrouping below.
    steps.setGroupsByEvent(false);
    QString value = "new";
    // Each undo restores the old value and registers the inverse through putBack, so redo works
    // the same way. From "new", undo sets "old", and std::exchange hands "new" back to be
    // registered as the redo.
    const std::function<void(QString)> putBack = [&](QString old) {
        steps.registerUndo([&, old] { putBack(std::exchange(value, old)); });
        steps.setActionName("Change");
    };
    steps.beginUndoGrouping();
    putBack("old");
    steps.endUndoGrouping();

    QPlainTextEdit view;
    TextViewResponder responder(&view);
    // The document follows the view, so undo: and redo: the text cannot serve go on to the
    // document's steps.
    responder.setNextResponder(&document);
    ActionBinding binding([&responder] { return &responder; });
    QMenu menu;
    QAction* undo = menu.addAction("Undo");
    QAction* redo = menu.addAction("Redo");
    binding.bind(undo, "undo:");
    binding.bind(redo, "redo:");
    const auto items = [&] {
        binding.validateActions(&menu);
        return QStringList{undo->text(), undo->isEnabled() ? "on" : "off", redo->text(),
                           redo->isEnabled() ? "on" : "off"};
    };
    // Whether the text view keeps the key for itself rather than leave it to the menus.
    const auto viewTakes = [&view](QKeySequence::StandardKey standard) {
        // An accepted ShortcutOverride means the view claims the key; the first combination of the
        // standard sequence is used.
        const QKeyCombination combination = QKeySequence(standard)[0];
        QKeyEvent key(QEvent::ShortcutOverride, combination.key(), combination.keyboardModifiers());
        QApplication::sendEvent(&view, &key);
        return key.isAccepted();
    };

    // The text has nothing to take back: the document's step is the one taken.
    EXPECT_EQ(items(), (QStringList{"Undo Change", "on", "Redo", "off"}));
    EXPECT_FALSE(viewTakes(QKeySequence::Undo));
    undo->trigger();
    EXPECT_EQ(value, "old");
    EXPECT_EQ(items(), (QStringList{"Undo", "off", "Redo Change", "on"}));
    EXPECT_FALSE(viewTakes(QKeySequence::Redo));

    // Typing in the view: Undo is the typing's, and the document's steps wait.
    view.insertPlainText("typed");
    // Undo now belongs to the unnamed typing, while Redo is still the document's Change.
    EXPECT_EQ(items(), (QStringList{"Undo", "on", "Redo Change", "on"}));
    EXPECT_TRUE(viewTakes(QKeySequence::Undo));
    undo->trigger();
    EXPECT_EQ(view.toPlainText(), "");
    EXPECT_EQ(value, "old");
    // Its own redo comes first, then the document's.
    redo->trigger();
    EXPECT_EQ(view.toPlainText(), "typed");
    EXPECT_EQ(value, "old");
    // The view has no redo left, so this second redo reaches the document and restores "new".
    redo->trigger();
    EXPECT_EQ(value, "new");
    EXPECT_EQ(view.toPlainText(), "typed");
}
