// Template windows among the others: quitting and logging out with templates open, where
// their windows and sheets open, and what their page shows as the datafile changes.
#include "TemplatesJourneyFixture.h"

#include "AddressGraphic.h"
#include "AddressToolFontController.h"
#include "Application.h"
#include "AssociateDatafileSheetController.h"
#include "DesignToolPaletteController.h"
#include "FieldToolFontController.h"
#include "LabelCopiesSheetController.h"
#include "LogOutRequest.h"
#include "MutableDesignView.h"
#include "PageSetupDialog.h"
#include "PageView.h"
#include "PageViewController.h"
#include "PopUpButton.h"
#include "QtPresenter.h"
#include "SinglePageSheetController.h"
#include "PrintInfo.h"
#include "TemplateEnvelopePageSheetController.h"
#include "TemplateLabelPageSheetController.h"
#include "TemplatePageWindowController.h"
#include "TextGraphic.h"
#include "TextGraphicEditor.h"
#include "WindowFrameAutosave.h"
#include "WindowPlacement.h"

#include <QClipboard>
#include <QFontDialog>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSet>
#include <QSignalSpy>
#include <QTimer>

#include <cmath>

namespace {

// These helpers run the program's real event loop until it quits. They open templates beside their
// datafiles and check where windows land on screen. They also read what a page's cells show and
// stand in for the session during a log-out.
class TemplateWindowsJourneyTest : public TemplatesJourneyTest {
protected:
    // Runs the program's event loop, as main() does, with Ctrl and the key pressed in the
    // window as its first event; whether the loop ended by itself (the program quit).
    static bool eventLoopEndsAfterKey(QWidget* window, Qt::Key key)
    {
        // QPointer makes the key press be skipped if the window is gone by the time the queued
        // call runs, rather than sent to a deleted widget.
        QPointer<QWidget> target = window;
        return eventLoopEndsAfter([target, key] {
            if (target)
                QTest::keyClick(target, key, Qt::ControlModifier);
        });
    }

    // The same with what happens first given.
    static bool eventLoopEndsAfter(const std::function<void()>& first)
    {
        // The first action is queued on a zero-delay timer, so it runs only once exec() has
        // started the loop. The watchdog ends the loop with code 1 after 5000 ms and sets
        // timedOut. The result is therefore true only when something else, such as the program
        // quitting, ended the loop, and a program that never quits fails the test instead of
        // hanging it.
        QTimer::singleShot(0, qApp, first);
        bool timedOut = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&timedOut] {
            timedOut = true;
            QCoreApplication::exit(1);
        });
        watchdog.start(5000);
        QApplication::exec();
        return !timedOut;
    }

    // Returns the window of the document's first window controller; callers pass only documents
    // that have one.
    static QWidget* windowOf(Document* document)
    {
        return document->windowControllers().front()->window();
    }

    // The cast is unchecked. It holds only for template documents, whose first controller is their
    // page window controller.
    static TemplatePageWindowController* pageOf(Document* document)
    {
        return static_cast<TemplatePageWindowController*>(
            document->windowControllers().front().get());
    }

    // Only the xcb platform counts as having a window manager. Elsewhere, placement tests skip or
    // leave out the checks that depend on frames.
    static bool underWindowManager() { return QGuiApplication::platformName() == "xcb"; }

    // A #10 envelope template opened with Ctrl+O, its Edit Design sheet up; null when
    // either did not open.
    TemplateDesignSheetController* openEnvelopeDesignSheet()
    {
        // The settings mark the file as an envelope of the given width and height. The open panel
        // is answered before Ctrl+O goes to the active window, so the open runs without a real
        // panel.
        const QString envelopePath =
            writeLabels("Templates/Envelope.zenv", [](PlistDictionary& settings) {
                settings.insert("IsEnvelope", true);
                settings.insert("Width", 684.0);
                settings.insert("Height", 297.0);
            });
        m_presenter.answerOpenPanel({QUrl::fromLocalFile(envelopePath)});
        QTest::keyClick(QApplication::activeWindow(), Qt::Key_O, Qt::ControlModifier);
        Document* envelope =
            DocumentController::shared().documentForURL(QUrl::fromLocalFile(envelopePath));
        // Null when the envelope did not open. settle() gives the window manager time to frame the
        // template's window before the sheet is placed over it, and again before the sheet is
        // returned.
        if (!envelope)
            return nullptr;
        settle();
        TemplateDesignSheetController* sheet = openDesignSheet(windowOf(envelope));
        settle();
        return sheet;
    }

    // The window's frame wholly inside the free area of its screen.
    static bool wholeOnScreen(const QWidget* window)
    {
        // A window with no screen counts as not on screen. availableGeometry leaves out panels and
        // docks, and frameGeometry includes the decorations, so the title bar must be inside too.
        const QScreen* screen = window->screen();
        return screen && screen->availableGeometry().contains(window->frameGeometry());
    }

    // The frames' centres at most a few pixels apart (decorations come later than frames).
    static bool centredOn(const QWidget* window, const QWidget* owner)
    {
        // The limit of 40 is on the sum of the x and y offsets. An offset of (25, 15) gives 40 and
        // passes; (30, 15) gives 45 and fails.
        const QPoint offset = window->frameGeometry().center() - owner->frameGeometry().center();
        return offset.manhattanLength() <= 40;
    }

    // A template of the labels over a datafile of these people, two labels a page.
    QString writePairs(const QString& datafile, const QString& name)
    {
        // Two rows and one column give two cells per page. Six records therefore fill three pages,
        // and two records fill one.
        return writeLabels(name, [&](PlistDictionary& settings) {
            settings.insert("AssociatedDatafileURL", QUrl::fromLocalFile(datafile).toString());
            settings.insert("LabelRows", 2);
            settings.insert("LabelColumns", 1);
        });
    }

    // The texts the laid-out page's cells show.
    static QStringList cellTexts(const PageViewController& engine)
    {
        // Cells without graphics are skipped. Texts come in cell order and, within a cell, in
        // graphic order, from any graphic that is a TextGraphic or derives from one.
        QStringList texts;
        for (const PageCell& cell : engine.cells())
            if (cell.graphics)
                for (const std::shared_ptr<Graphic>& graphic : *cell.graphics)
                    if (const auto* text = dynamic_cast<const TextGraphic*>(graphic.get()))
                        texts.append(text->document().toPlainText());
        return texts;
    }

    // The session's side of a log-out: what the program called, in order.
    struct SessionLogOut : LogOutRequest {
        // Every call the program makes is appended to calls. allowsInteraction answers with
        // interactionAllowed, so a test can refuse leave to ask and then compare which calls
        // followed and in what order.
        bool interactionAllowed = true;
        QStringList calls;
        bool allowsInteraction() override
        {
            calls.append("allowsInteraction");
            return interactionAllowed;
        }
        void release() override { calls.append("release"); }
        void cancel() override { calls.append("cancel"); }
    };

    // People.nv3 and its templates opened after it: Labels clean, Other.zlabel edited.
    struct DatafileWithTemplates {
        EditorWindowController* people = nullptr;
        TemplateDocument* labels = nullptr;
        TemplateDocument* other = nullptr;
        QString otherPath;
    };
    // The steps run in order: People by command, Labels clean, then Other.zlabel opened with
    // Ctrl+O from the Labels window and given three label copies so it becomes edited. A failed
    // step returns early with the later fields still null, so callers assert on other before using
    // it.
    DatafileWithTemplates openDatafileWithTemplates()
    {
        DatafileWithTemplates opened;
        opened.people = openWithCommand(m_datafile);
        opened.labels = opened.people ? openLabels() : nullptr;
        if (!opened.labels)
            return opened;
        opened.otherPath = writeLabels("Templates/Other.zlabel", [](PlistDictionary&) {});
        m_presenter.answerOpenPanel({QUrl::fromLocalFile(opened.otherPath)});
        QTest::keyClick(windowOf(opened.labels), Qt::Key_O, Qt::ControlModifier);
        opened.other = qobject_cast<TemplateDocument*>(
            DocumentController::shared().documentForURL(QUrl::fromLocalFile(opened.otherPath)));
        if (!opened.other)
            return opened;
        activate(windowOf(opened.other));
        // The copies sheet's OK applies 3 and marks Other edited. EXPECT is used rather than
        // ASSERT so the partly filled struct is still returned.
        QTest::mouseClick(toolbarButton(windowOf(opened.other), "NumberOfLabelCopies"),
                          Qt::LeftButton);
        auto* copies = VKSheetController::topmostController<LabelCopiesSheetController>();
        EXPECT_TRUE(copies);
        if (copies) {
            copies->labelCopiesText()->setText("3");
            copies->okay();
        }
        EXPECT_TRUE(opened.other->isDocumentEdited());
        return opened;
    }

    // Contents are read in the order of the paths, so index i of the result belongs to paths[i]
    // when comparing before and after.
    static QList<QByteArray> contentsOfAll(const QStringList& paths)
    {
        QList<QByteArray> contents;
        for (const QString& path : paths)
            contents.append(contentsOf(path));
        return contents;
    }

    // The program's own panels in place of the script's, for as long as it lives.
    struct ProgramPanels {
        // While an instance lives, a real QtPresenter is the shared presenter, so real dialogs and
        // alerts show. The destructor puts the scripted presenter back, even when an ASSERT
        // returns early from the scope that made it.
        QtPresenter presenter;
        Presenter* script;
        explicit ProgramPanels(Presenter* scripted) : script(scripted)
        {
            Presenter::setShared(&presenter);
        }
        ~ProgramPanels() { Presenter::setShared(script); }
    };

    // Keys typed into the menus as the user types them: Alt and the menu's letter, then
    // each key to the menu open at that moment.
    static void typeIntoMenus(Qt::Key menuLetter, const QList<Qt::Key>& keys)
    {
        // After Alt and the menu letter, each key waits up to 3000 ms for a popup and is sent to
        // whichever popup is active then. That popup may be a submenu opened by the key before it.
        pressInFront(menuLetter, Qt::AltModifier);
        for (const Qt::Key key : keys) {
            ASSERT_TRUE(
                QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 3000))
                << "no menu open";
            QTest::keyClick(QApplication::activePopupWidget(), key);
        }
    }

    // Down in the open menu until the item of that title is the active one.
    static void downTo(const QString& title)
    {
        // The active item is checked before each press, so an item already active needs none. At
        // most 8 Down presses are made before the search fails.
        for (int step = 0; step < 8; ++step) {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_TRUE(menu) << "no menu open";
            if (menu->activeAction() && menu->activeAction()->text() == title)
                return;
            QTest::keyClick(menu, Qt::Key_Down);
        }
        FAIL() << "no item " << title.toStdString();
    }

    // Every top-level window's frame, once the window manager has framed it.
    static void settle() { QTest::qWait(underWindowManager() ? 400 : 0); }
};

} // namespace

// Quit is pressed in a second datafile's window while People, the clean Labels and the edited
// Other are open. Only Other is asked about, and every file must be byte for byte as it was.
TEST_F(TemplateWindowsJourneyTest, QuitWithTemplatesOpen_AsksOnceClosesAllAndWritesNothing)
{
    // The datafile opened first, then its templates: a clean one and one edited.
    const DatafileWithTemplates opened = openDatafileWithTemplates();
    ASSERT_TRUE(opened.other && opened.other->isDocumentEdited());
    EditorWindowController* second = openWithCommand(copyFixture("five.nv3"));
    ASSERT_TRUE(second);
    // Both templates count as People's because they are tied to it; the second datafile has none.
    ASSERT_EQ(opened.people->openTemplateCount(), 2);

    const QStringList paths = {m_datafile, m_template, opened.otherPath,
                               second->document()->fileURL().toLocalFile()};
    const QList<QByteArray> before = contentsOfAll(paths);
    // Alerts recorded while setting up are cleared, so only those raised by the quit are compared.
    m_presenter.clear();
    m_presenter.answerAlertWithButton("Don’t Save");
    QSignalSpy quitting(&Application::shared(), &Application::willTerminate);

    // Ctrl+Q goes to the second window inside the real loop. The helper returns true only if the
    // program ended the loop itself within 5 s.
    EXPECT_TRUE(eventLoopEndsAfterKey(second->window(), Qt::Key_Q));

    EXPECT_EQ(m_presenter.alertMessages(),
              QStringList{"Do you want to save the changes made to the document “Other.zlabel”?"});
    EXPECT_EQ(quitting.count(), 1);
    EXPECT_TRUE(DocumentController::shared().documents().empty());
    for (qsizetype i = 0; i < paths.size(); ++i)
        EXPECT_TRUE(contentsOf(paths[i]) == before[i]) << paths[i].toStdString();
}

// The save question is held as a pending sheet. A timer at 100 ms records the session's calls
// while the question is still up, then ends the held sheets, which gives the Don't Save answer.
// Before the answer the program may only have asked whether interaction is allowed; release comes
// after.
TEST_F(TemplateWindowsJourneyTest, LogOutAnsweredDontSave_WaitsForTheAnswerThenEndsTheProgram)
{
    const DatafileWithTemplates opened = openDatafileWithTemplates();
    ASSERT_TRUE(opened.other && opened.other->isDocumentEdited());
    const QStringList paths = {m_datafile, m_template, opened.otherPath};
    const QList<QByteArray> before = contentsOfAll(paths);
    m_presenter.clear();
    m_presenter.answerAlertWithButton("Don’t Save");
    // The save question stays up as a sheet does, until the user answers it.
    m_presenter.setHoldSheets(true);
    QSignalSpy quitting(&Application::shared(), &Application::willTerminate);
    SessionLogOut session;
    QStringList callsWhileAsking;
    QTimer::singleShot(100, qApp, [&] {
        callsWhileAsking = session.calls;
        m_presenter.endSheets();
    });

    // logOut runs as the first event inside exec(), so the held question and the timer are served
    // by that same loop.
    EXPECT_TRUE(eventLoopEndsAfter([&session] { Application::shared().logOut(session); }));

    EXPECT_EQ(callsWhileAsking, QStringList{"allowsInteraction"});
    EXPECT_EQ(session.calls, (QStringList{"allowsInteraction", "release"}));
    EXPECT_EQ(m_presenter.alertMessages(),
              QStringList{"Do you want to save the changes made to the document “Other.zlabel”?"});
    EXPECT_EQ(quitting.count(), 1);
    EXPECT_TRUE(DocumentController::shared().documents().empty());
    for (qsizetype i = 0; i < paths.size(); ++i)
        EXPECT_TRUE(contentsOf(paths[i]) == before[i]) << paths[i].toStdString();
}

// Each case is answered Cancel. With leave to ask, the program asks about Other, releases the
// session, then cancels the log-out. Without leave it stops after the first call. Both cases must
// leave the same three documents open.
TEST_F(TemplateWindowsJourneyTest, LogOutCancelledOrNotAllowedToAsk_KeepsEverythingOpen)
{
    const DatafileWithTemplates opened = openDatafileWithTemplates();
    ASSERT_TRUE(opened.other && opened.other->isDocumentEdited());
    const QString question = "Do you want to save the changes made to the document “Other.zlabel”?";
    const struct {
        bool interactionAllowed;
        QStringList calls;
        QStringList alerts;
    } cases[] = {
        {true, {"allowsInteraction", "release", "cancel"}, {question}},
        // Without leave to ask, nothing is asked, saved or closed.
        {false, {"allowsInteraction"}, {}},
    };
    // The files' contents are taken once and compared after both cases, so neither case may have
    // written anything.
    const QList<QByteArray> before = contentsOfAll({m_datafile, m_template, opened.otherPath});
    QSignalSpy quitting(&Application::shared(), &Application::willTerminate);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.interactionAllowed);
        m_presenter.clear();
        m_presenter.answerAlertWithButton("Cancel");
        SessionLogOut session;
        session.interactionAllowed = test.interactionAllowed;

        Application::shared().logOut(session);

        EXPECT_EQ(session.calls, test.calls);
        EXPECT_EQ(m_presenter.alertMessages(), test.alerts);
        EXPECT_EQ(quitting.count(), 0);
        // Three documents: People, Labels and Other.
        EXPECT_EQ(DocumentController::shared().documents().size(), 3u);
        EXPECT_TRUE(opened.other->isDocumentEdited());
        EXPECT_TRUE(opened.people->window()->isVisible());
    }
    EXPECT_EQ(contentsOfAll({m_datafile, m_template, opened.otherPath}), before);

    // A Quit afterwards still asks and ends as before.
    m_presenter.clear();
    m_presenter.answerAlertWithButton("Don’t Save");
    // After both refused log-outs, a plain Quit must still ask about Other and close everything,
    // so a refused log-out leaves no state behind that blocks quitting.
    EXPECT_TRUE(eventLoopEndsAfterKey(opened.people->window(), Qt::Key_Q));
    EXPECT_EQ(m_presenter.alertMessages(), QStringList{question});
    EXPECT_TRUE(DocumentController::shared().documents().empty());
}

// Close All is chosen from the template's window. The clean template closes without an alert, and
// so does the datafile it was opened from.
TEST_F(TemplateWindowsJourneyTest, CloseAllWithATemplateOpenedAfterItsDatafile_ClosesBoth)
{
    EditorWindowController* people = openWithCommand(m_datafile);
    ASSERT_TRUE(people);
    TemplateDocument* labels = openLabels();
    ASSERT_TRUE(labels);
    const QByteArray before = contentsOf(m_datafile);
    m_presenter.clear();

    ASSERT_TRUE(chooseMenuItem(windowOf(labels), "closeAllOpenDatafiles:"));
    // Deferred deletes are flushed so the closed windows are destroyed before the documents are
    // counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_TRUE(m_presenter.alertMessages().isEmpty());
    EXPECT_TRUE(DocumentController::shared().documents().empty());
    EXPECT_EQ(contentsOf(m_datafile), before);
}

TEST_F(TemplateWindowsJourneyTest, CloseAllWithAnEditedTemplate_AsksItFirstAndDontSaveClosesBoth)
{
    EditorWindowController* people = openWithCommand(m_datafile);
    ASSERT_TRUE(people);
    TemplateDocument* labels = openLabels();
    ASSERT_TRUE(labels);
    // OK on the design sheet, even untouched, marks the template edited, as the ASSERT below
    // requires, so Close All has something to ask about.
    TemplateDesignSheetController* design = openDesignSheet(windowOf(labels));
    ASSERT_TRUE(design);
    design->okay();
    ASSERT_TRUE(labels->isDocumentEdited());
    const QList<QByteArray> before = contentsOfAll({m_datafile, m_template});
    const QString question =
        "Do you want to save the changes made to the document “Labels.zlabel”?";
    // Each question stays up as a sheet does, until it is answered.
    m_presenter.setHoldSheets(true);

    // Cancelled: Close All ends there; the template stays, and so does its datafile,
    // without a word.
    m_presenter.clear();
    m_presenter.answerAlertWithButton("Cancel");
    ASSERT_TRUE(chooseMenuItem(windowOf(labels), "closeAllOpenDatafiles:"));
    EXPECT_EQ(m_presenter.alertMessages(), QStringList{question});
    // endSheets returns how many held sheets it answered; exactly one means the Cancel answer was
    // the only question pending. After it, no further question may come.
    EXPECT_EQ(m_presenter.endSheets(), 1);
    EXPECT_EQ(m_presenter.alertMessages(), QStringList{question});
    EXPECT_EQ(m_presenter.heldSheetCount(), 0);
    EXPECT_EQ(DocumentController::shared().documents().size(), 2u);
    EXPECT_TRUE(labels->isDocumentEdited());
    EXPECT_EQ(people->openTemplateCount(), 1);

    // Don't Save: the template closes, then the datafile it held, without a word more.
    m_presenter.clear();
    m_presenter.answerAlertWithButton("Don’t Save");
    ASSERT_TRUE(chooseMenuItem(windowOf(labels), "closeAllOpenDatafiles:"));
    EXPECT_EQ(m_presenter.alertMessages(), QStringList{question});
    // With the answer still held, both documents stay open: closing waits for the user's answer.
    EXPECT_EQ(DocumentController::shared().documents().size(), 2u);
    EXPECT_EQ(m_presenter.endSheets(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(m_presenter.alertMessages(), QStringList{question});
    EXPECT_EQ(m_presenter.heldSheetCount(), 0);
    EXPECT_TRUE(DocumentController::shared().documents().empty());
    EXPECT_EQ(contentsOfAll({m_datafile, m_template}), before);
}

// The new label is tied to People or to nothing. In both cases Save is chosen and the save panel
// is then cancelled, answered with nullopt. This must stop Close All with both documents still
// open and the template still edited.
TEST_F(TemplateWindowsJourneyTest, CloseAllSaveOfANewTemplateCancelledInThePanel_EndsCloseAll)
{
    // The new label tied to the open datafile, or to none while the datafile is open.
    for (const bool tied : {true, false}) {
        SCOPED_TRACE(tied ? "tied to the datafile" : "without a datafile");
        activate(&m_assembly->startWindow());
        EditorWindowController* people = openWithCommand(m_datafile);
        ASSERT_TRUE(people);
        ASSERT_TRUE(chooseMenuItem(people->window(), "newLabel:"));
        auto* label =
            qobject_cast<TemplateDocument*>(DocumentController::shared().documents().back());
        ASSERT_TRUE(label);
        auto* associate = VKSheetController::topmostController<AssociateDatafileSheetController>();
        ASSERT_TRUE(associate);
        QAction* choice = nullptr;
        for (QAction* item : associate->datafilesPopup()->menu()->actions())
            if (item->text() == (tied ? "People" : "None"))
                choice = item;
        ASSERT_TRUE(choice);
        choice->trigger();
        auto* page = VKSheetController::topmostController<TemplateLabelPageSheetController>();
        ASSERT_TRUE(page);
        // Two rows make the page sheet's OK change the template, so the new label is edited before
        // Close All.
        page->sizeRowsField()->setText("2");
        page->okay();
        ASSERT_TRUE(label->isDocumentEdited());
        ASSERT_EQ(people->openTemplateCount(), tied ? 1 : 0);
        m_presenter.setHoldSheets(true);
        m_presenter.clear();
        m_presenter.answerAlertWithButton("Save");
        m_presenter.answerSavePanel(std::nullopt);

        ASSERT_TRUE(chooseMenuItem(windowOf(label), "closeAllOpenDatafiles:"));
        // The first call answers the held save question. The second answers any sheet that answer
        // raised; its count is not checked.
        EXPECT_EQ(m_presenter.endSheets(), 1);
        m_presenter.endSheets();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        EXPECT_EQ(m_presenter.alertMessages(),
                  QStringList{"Do you want to save the changes made to the document “Untitled”?"});
        EXPECT_EQ(m_presenter.savePanels().size(), 1);
        EXPECT_EQ(DocumentController::shared().documents().size(), 2u);
        EXPECT_TRUE(label->isDocumentEdited());
        EXPECT_TRUE(people->window()->isVisible());
        EXPECT_EQ(people->openTemplateCount(), tied ? 1 : 0);

        // Don't Save then closes both.
        m_presenter.setHoldSheets(false);
        // With holding off, Don't Save takes effect at once. Both documents close, so the next
        // round starts from the start window with nothing open.
        m_presenter.clear();
        m_presenter.answerAlertWithButton("Don’t Save");
        ASSERT_TRUE(chooseMenuItem(windowOf(label), "closeAllOpenDatafiles:"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(DocumentController::shared().documents().empty());
    }
}

// Here the real panels are used, and a new label is tied to People by clicking its pop-up and then
// the item. The Page Setup dialog that follows must be a child of the page sheet and, under a
// window manager, the active window, wholly on screen.
TEST_F(TemplateWindowsJourneyTest, NewLabelDatafileChosenWithTheMouse_PageSetupInFrontUnderWindowManager)
{
    ProgramPanels panels(&m_presenter);
    ASSERT_TRUE(chooseMenuItem(QApplication::activeWindow(), "newLabel:"));
    auto* label = qobject_cast<TemplateDocument*>(DocumentController::shared().documents().back());
    ASSERT_TRUE(label);
    auto* associate = VKSheetController::topmostController<AssociateDatafileSheetController>();
    ASSERT_TRUE(associate && QTest::qWaitForWindowExposed(associate->window()));
    settle();
    // The keyboard starts on the pop-up: Space opens its menu, not OK.
    if (underWindowManager()) {
        EXPECT_TRUE(QTest::qWaitForWindowActive(associate->window()));
    }
    EXPECT_EQ(associate->window()->focusWidget(),
              static_cast<QWidget*>(associate->datafilesPopup()));

    // The pop-up clicked, then its datafile, as a user does with the mouse.
    bool chosen = false;
    // The timer is set before the click because the pop-up's menu must be answered while it is up.
    // The click returns only after the menu closes, as the check of chosen right after it relies
    // on. When no People item appears, the menu is closed so the test does not wait on it.
    QTimer::singleShot(300, qApp, [&chosen] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* item : menu->actions())
            if (item->text() == "People") {
                chosen = true;
                QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                                  menu->actionGeometry(item).center());
            }
        if (!chosen)
            menu->close();
    });
    QTest::mouseClick(associate->datafilesPopup(), Qt::LeftButton);
    ASSERT_TRUE(chosen);
    EXPECT_FALSE(associate->window()->isVisible());

    // Page Setup is there first, in front of the page sheet and of the datafile opened.
    PageSetupDialog* setup = nullptr;
    // All top-level widgets are polled for up to 3000 ms for a visible Page Setup dialog; when
    // several are found, the last one wins.
    EXPECT_TRUE(QTest::qWaitFor(
        [&setup] {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* shown = dynamic_cast<PageSetupDialog*>(window);
                    shown && shown->isVisible())
                    setup = shown;
            return setup != nullptr;
        },
        3000));
    ASSERT_TRUE(setup);
    settle();
    auto* page = VKSheetController::topmostController<TemplateLabelPageSheetController>();
    ASSERT_TRUE(page);
    EXPECT_EQ(setup->parentWidget(), page->window());
    if (underWindowManager()) {
        EXPECT_EQ(QApplication::activeWindow(), setup);
        EXPECT_TRUE(wholeOnScreen(setup));
        setup->screen()->grabWindow(0).save(
            QDir::temp().filePath("norva-new-label-page-setup.png"));
    }
    // The dialog is rejected and then the page sheet cancelled, so the new label is left without
    // open sheets.
    setup->reject();
    page->cancel();
}

TEST_F(TemplateWindowsJourneyTest,
       DatafileSelectionChanged_ThePageFollowsItAndTheStatusBarTellsTrue)
{
    // Record i gets the phone 555-010i and a two-line address whose second line is "i Elm St". Six
    // records therefore give six distinct cells to look for.
    QList<QStringList> people;
    for (int i = 1; i <= 6; ++i)
        people.append(
            {QStringLiteral("555-010%1").arg(i), QStringLiteral("Person %1\n%1 Elm St").arg(i)});
    const QString six = writeDatafile("Six.nv3", {{"PHONE-ID", "Phone"}}, people);
    const QString pairs = writePairs(six, "Pairs.zlabel");
    m_presenter.answerOpenPanel({QUrl::fromLocalFile(pairs)});
    QTest::keyClick(QApplication::activeWindow(), Qt::Key_O, Qt::ControlModifier);
    Document* opened = DocumentController::shared().documentForURL(QUrl::fromLocalFile(pairs));
    ASSERT_TRUE(opened);
    TemplatePageWindowController* page = pageOf(opened);
    QWidget* window = page->window();
    const auto status = [page] {
        return page->recordNumberButton()->text() + " / " + page->selectionButton()->text();
    };
    activate(window);
    EXPECT_EQ(status(), "1 of 3 pages / 6 of 6 selected");

    // Four records left out of the selection in the datafile's window.
    auto* editor =
        static_cast<EditorWindowController*>(DocumentController::shared()
                                                 .documentForURL(QUrl::fromLocalFile(six))
                                                 ->windowControllers()
                                                 .front()
                                                 .get());
    activate(editor->window());
    // Four deselections leave two selected records. The template's window reads the new selection
    // once it is activated again.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(chooseMenuItem(editor->window(), "deselectCurrentRecord:"));
    ASSERT_EQ(editor->engine().selectedRecordCount(), 2);

    // Back on the template: its pages are those of the two records left.
    activate(window);
    // Two records at two per page make one page, and the button's text then uses the singular.
    EXPECT_EQ(status(), "1 of 1 page / 2 of 2 selected");
    QStringList shown = cellTexts(page->pageViewController());
    // Neither placeholder may show, so every cell on the page holds one of the two selected
    // records.
    EXPECT_FALSE(shown.contains(PageViewController::addressBlockPlaceholder));
    EXPECT_FALSE(shown.contains(PageViewController::noFieldData));
    EXPECT_EQ(shown.filter("Elm St").size(), 2);

    // All selected again: the page turned to is one of the new selection's.
    activate(editor->window());
    ASSERT_TRUE(chooseMenuItem(editor->window(), "selectAllRecords:"));
    activate(window);
    // With all six selected again, the last page is page 3, holding records 5 and 6 in that order.
    ASSERT_TRUE(chooseMenuItem(window, "goToLastRecord:"));
    EXPECT_EQ(status(), "3 of 3 pages / 6 of 6 selected");
    shown = cellTexts(page->pageViewController());
    EXPECT_EQ(shown.filter("Elm St"), QStringList({"Person 5\n5 Elm St", "Person 6\n6 Elm St"}));
}

TEST_F(TemplateWindowsJourneyTest, NothingPrintable_StatusBarReadsNoPageOfNone)
{
    // An empty datafile leaves nothing to lay out, and the status must read no page of none rather
    // than one empty page.
    const QString none = writeDatafile("None.nv3", {{"PHONE-ID", "Phone"}}, {});
    const QString pairs = writePairs(none, "Empty.zlabel");
    m_presenter.answerOpenPanel({QUrl::fromLocalFile(pairs)});
    QTest::keyClick(QApplication::activeWindow(), Qt::Key_O, Qt::ControlModifier);
    Document* opened = DocumentController::shared().documentForURL(QUrl::fromLocalFile(pairs));
    ASSERT_TRUE(opened);
    EXPECT_EQ(pageOf(opened)->recordNumberButton()->text(), "0 of 0 pages");
}

TEST_F(TemplateWindowsJourneyTest, TemplateOfAnOpenDatafile_OpensInFrontWithoutRaisingTheDatafile)
{
    EditorWindowController* people = openWithCommand(m_datafile);
    ASSERT_TRUE(people);
    int activations = 0;
    // The filter counts WindowActivate events on the datafile's window while the template opens.
    // It returns false so the events still reach the window.
    struct Counter : QObject {
        int* count;
        explicit Counter(int* c) : count(c) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::WindowActivate)
                ++*count;
            return false;
        }
    } counter(&activations);
    people->window()->installEventFilter(&counter);

    TemplateDocument* labels = openLabels();
    ASSERT_TRUE(labels);
    // A short wait off the window manager and a longer one under it leave time for any activation
    // to arrive before the count is read.
    QTest::qWait(underWindowManager() ? 400 : 10);

    people->window()->removeEventFilter(&counter);
    EXPECT_EQ(activations, 0);
    EXPECT_EQ(QApplication::activeWindow(), windowOf(labels));
    EXPECT_EQ(people->openTemplateCount(), 1);
}

TEST_F(TemplateWindowsJourneyTest, TemplateWindowMenus_OnlyThoseThatCanServeIt)
{
    TemplateDocument* labels = openLabels();
    ASSERT_TRUE(labels);
    QWidget* window = windowOf(labels);
    QStringList titles;
    // Mnemonic ampersands are removed so titles compare as shown. The template window's menu bar
    // must leave out the datafile-only menus.
    for (QAction* menu : window->findChild<QMenuBar*>()->actions())
        titles.append(menu->text().remove('&'));
    EXPECT_FALSE(titles.contains("Fields"));
    EXPECT_FALSE(titles.contains("Datafile"));
    EXPECT_FALSE(titles.contains("Format"));
    EXPECT_FALSE(titles.contains("Dial"));
    EXPECT_TRUE(titles.contains("File"));
    EXPECT_TRUE(titles.contains("Records"));

    // The pages' items stay in the Records menu; the File menu's two print items differ.
    showMenusOf(window);
    EXPECT_EQ(menuItem(window, "goToFirstRecord:")->text(), "First Page");
    EXPECT_EQ(menuItem(window, "printCurrentRecord:")->text(), "Print Pages...");
    EXPECT_NE(menuItem(window, "printDocument:")->text(), "Print Pages...");
    // A datafile's window keeps every menu.
    EditorWindowController* people =
        static_cast<EditorWindowController*>(DocumentController::shared()
                                                 .documentForURL(QUrl::fromLocalFile(m_datafile))
                                                 ->windowControllers()
                                                 .front()
                                                 .get());
    // A datafile's own window still offers the datafile items and has no template design item.
    EXPECT_TRUE(menuItem(people->window(), "modifyFields:"));
    EXPECT_TRUE(menuItem(people->window(), "editDatafileSettings:"));
    EXPECT_FALSE(menuItem(people->window(), "editDesignLayout:"));

    // The toolbar's sheets from the Template menu, each menu with an Alt letter of its own.
    EXPECT_TRUE(titles.contains("Template"));
    QSet<QChar> letters;
    // Every top-level menu must carry a mnemonic, and no two may share a letter, compared in lower
    // case. &File and &Fields, for example, would both give f and fail.
    for (QAction* menu : window->findChild<QMenuBar*>()->actions()) {
        const qsizetype marker = menu->text().indexOf('&');
        ASSERT_GE(marker, 0) << menu->text().toStdString();
        EXPECT_FALSE(letters.contains(menu->text().at(marker + 1).toLower()));
        letters.insert(menu->text().at(marker + 1).toLower());
    }
    activate(window);
    ASSERT_TRUE(chooseMenuItem(window, "editPageLayout:"));
    auto* page = VKSheetController::topmostController<TemplateLabelPageSheetController>();
    ASSERT_TRUE(page && page->window()->isVisible());
    page->cancel();
    ASSERT_TRUE(chooseMenuItem(window, "editLabelCopies:"));
    auto* copies = VKSheetController::topmostController<LabelCopiesSheetController>();
    ASSERT_TRUE(copies && copies->window()->isVisible());
    copies->cancel();
    ASSERT_TRUE(chooseMenuItem(window, "editDesignLayout:"));
    auto* design = VKSheetController::topmostController<TemplateDesignSheetController>();
    ASSERT_TRUE(design && design->window()->isVisible());
    QStringList designMenus;
    for (QAction* menu : design->window()->findChild<QMenuBar*>()->actions())
        designMenus.append(menu->text());
    // The design sheet has a menu bar of its own with exactly these two menus, in this order.
    EXPECT_EQ(designMenus, QStringList({"&Edit", "&Arrange"}));
    design->cancel();
}

TEST_F(TemplateWindowsJourneyTest, PrintSingleFromClipboard_HasAnItemOfItsOwn)
{
    EditorWindowController* editor = openWithCommand(m_datafile);
    ASSERT_TRUE(editor);
    // The clipboard holds a two-line address. The clipboard item must address the single print
    // with it and report the Option-key state as down.
    QGuiApplication::clipboard()->setText(QStringLiteral("Clip Board\n9 Paste Rd"));

    ASSERT_TRUE(chooseMenuItem(editor->window(), "printSingleEnvelopeOrLabelFromClipboard:"));
    auto* sheet = VKSheetController::topmostController<SinglePageSheetController>();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->optionKeyDown());
    EXPECT_TRUE(cellTexts(sheet->pageViewController()).contains("Clip Board\n9 Paste Rd"));
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);

    // The plain item still addresses it from the record.
    ASSERT_TRUE(chooseMenuItem(editor->window(), "printSingleEnvelopeOrLabel:"));
    // The same sheet controller serves the second open, which is why it is not looked up again.
    // Opened from the plain item, it addresses from the current record instead of the clipboard.
    EXPECT_FALSE(sheet->optionKeyDown());
    EXPECT_FALSE(cellTexts(sheet->pageViewController()).contains("Clip Board\n9 Paste Rd"));
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
}

TEST_F(TemplateWindowsJourneyTest, LabelCopiesOutOfRange_SaysTheRangeAndWaitsUnderWindowManager)
{
    TemplateDocument* labels = openLabels();
    ASSERT_TRUE(labels);
    QWidget* window = windowOf(labels);
    settle();
    QToolButton* copiesButton = toolbarButton(window, "NumberOfLabelCopies");
    ASSERT_TRUE(copiesButton);
    QTest::mouseClick(copiesButton, Qt::LeftButton);
    auto* sheet = VKSheetController::topmostController<LabelCopiesSheetController>();
    ASSERT_TRUE(sheet && QTest::qWaitForWindowExposed(sheet->window()));
    settle();
    // The range shown runs from 1 to 100. The height check below asserts the sheet was sized to
    // its content before being centred.
    EXPECT_EQ(sheet->rangeText()->text(), "(1 to 100)");
    // Centred at the size it shows in, not at a never-shown window's default.
    EXPECT_LT(sheet->window()->height(), 2 * sheet->window()->sizeHint().height());
    EXPECT_TRUE(sheet->rangeText()->isVisible());
    if (underWindowManager()) {
        EXPECT_TRUE(wholeOnScreen(sheet->window()));
        EXPECT_TRUE(centredOn(sheet->window(), window));
        sheet->window()->screen()->grabWindow(0).save(
            QDir::temp().filePath("norva-label-copies-screen.png"));
    }

    // 0 and 101 lie just outside the range. Each must disable OK, and Return must leave the sheet
    // up.
    for (const char* refused : {"0", "101"}) {
        SCOPED_TRACE(refused);
        // selectAll makes the typed text replace the field's value rather than adding to it.
        sheet->labelCopiesText()->selectAll();
        QTest::keyClicks(sheet->labelCopiesText(), refused);
        EXPECT_FALSE(sheet->okayButton()->isEnabled());
        QTest::keyClick(sheet->labelCopiesText(), Qt::Key_Return);
        EXPECT_TRUE(sheet->window()->isVisible());
    }
    // 100, the top of the range, enables OK, and Return then closes the sheet and stores the
    // copies.
    sheet->labelCopiesText()->selectAll();
    QTest::keyClicks(sheet->labelCopiesText(), "100");
    EXPECT_TRUE(sheet->okayButton()->isEnabled());
    QTest::keyClick(sheet->labelCopiesText(), Qt::Key_Return);
    EXPECT_FALSE(sheet->window()->isVisible());
    EXPECT_EQ(labels->templateSettings()->labelCopies(), 100);
}

TEST_F(TemplateWindowsJourneyTest,
       EditDesignAndItsPalette_OnScreenOverTheirWindowPaletteAboveUnderWindowManager)
{
    TemplateDocument* labels = openLabels();
    ASSERT_TRUE(labels);
    QWidget* window = windowOf(labels);
    settle();
    if (underWindowManager()) {
        EXPECT_TRUE(wholeOnScreen(window));
    }

    // The palette is shared by all design sheets. It must be a child of the sheet it serves while
    // that sheet is up, and after the sheet's Cancel it is hidden and has no parent.
    TemplateDesignSheetController* sheet = openDesignSheet(window);
    ASSERT_TRUE(sheet);
    DesignToolPaletteController& palette =
        DesignToolPaletteController::sharedDesignToolPaletteController();
    QWidget* tools = palette.window();
    settle();
    ASSERT_TRUE(tools->isVisible());
    // A tool window of the sheet it serves.
    EXPECT_EQ(tools->parentWidget(), sheet->window());
    if (underWindowManager()) {
        EXPECT_TRUE(wholeOnScreen(sheet->window()));
        EXPECT_TRUE(centredOn(sheet->window(), window));
        EXPECT_TRUE(wholeOnScreen(tools));
    }

    // Closed with its title bar's button, the palette comes back from the sheet's menu.
    tools->close();
    ASSERT_FALSE(tools->isVisible());
    // The Show Tools item is found among the sheet's actions by its text.
    QAction* showTools = nullptr;
    for (QAction* item : sheet->window()->findChildren<QAction*>())
        if (item->text() == "Show Tools")
            showTools = item;
    ASSERT_TRUE(showTools);
    showTools->trigger();
    EXPECT_TRUE(tools->isVisible());

    if (underWindowManager()) {
        // Moved over the sheet and the sheet clicked: the palette still shows on top.
        const QRect sheetFrame = sheet->window()->frameGeometry();
        // The palette's centre is moved onto the sheet's centre, so the two are sure to overlap
        // before the sheet is clicked and activated.
        tools->move(sheetFrame.center() - QPoint(tools->width() / 2, tools->height() / 2));
        settle();
        QTest::mouseClick(sheet->designView(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        sheet->window()->activateWindow();
        settle();
        // geometry() is the palette's client area in screen coordinates, so the screen grab covers
        // only its inside. The palette's own rendering is scaled to the grab's size, and more than
        // eight tenths of the pixels must match: for a 200 by 100 area, more than 16000 of 20000.
        const QRect client = tools->geometry();
        const QImage onScreen =
            tools->screen()
                ->grabWindow(0, client.x(), client.y(), client.width(), client.height())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        const QImage itself =
            tools->grab().toImage().convertToFormat(QImage::Format_RGB32).scaled(onScreen.size());
        int same = 0;
        for (int y = 0; y < onScreen.height(); ++y)
            for (int x = 0; x < onScreen.width(); ++x)
                same += onScreen.pixel(x, y) == itself.pixel(x, y);
        EXPECT_GT(same, onScreen.width() * onScreen.height() * 8 / 10);
        onScreen.save(QDir::temp().filePath("norva-palette-on-screen.png"));
    }
    sheet->cancel();
    // Cancelling the sheet hides the palette and takes it out from under the sheet.
    EXPECT_FALSE(tools->isVisible());
    EXPECT_EQ(tools->parentWidget(), nullptr);
}

TEST_F(TemplateWindowsJourneyTest, TextTool_TypingGoesIntoTheNewTextUnderWindowManager)
{
    TemplateDocument* labels = openLabels();
    ASSERT_TRUE(labels);
    TemplateDesignSheetController* sheet = openDesignSheet(windowOf(labels));
    ASSERT_TRUE(sheet);
    settle();
    DesignToolPaletteController& palette =
        DesignToolPaletteController::sharedDesignToolPaletteController();
    MutableDesignView* canvas = sheet->designView();
    // The Text tool is chosen, then a press at (40, 40), a move and a release at (160, 80) drag
    // out the new text's rectangle.
    QTest::mouseClick(palette.toolButton(DesignToolPaletteController::TextTool), Qt::LeftButton);
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
    QTest::mouseMove(canvas, QPoint(100, 60));
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(160, 80));
    settle();

    // The font panel comes forward; the keyboard stays with the new text.
    EXPECT_TRUE(m_presenter.fontPanelShown());
    // An editor view means the new text is open for typing.
    ASSERT_TRUE(canvas->editorView());
    if (underWindowManager()) {
        EXPECT_EQ(QApplication::activeWindow(), sheet->window());
        // Typed as the user does: to whatever has the keyboard.
        QTest::keyClicks(nullptr, "Hi");
        // The typed text must have reached the new text's editor.
        EXPECT_EQ(canvas->editorView()->toPlainText(), "Hi");
    }
    sheet->cancel();
}

// On an envelope's sheet, the font panel the Text tool raises must stand beside the design sheet,
// wholly on screen, while the keyboard stays with the text.
TEST_F(TemplateWindowsJourneyTest, TextToolOnAnEnvelope_FontPanelBesideTheSheetUnderWindowManager)
{
    TemplateDesignSheetController* sheet = openEnvelopeDesignSheet();
    ASSERT_TRUE(sheet);
    DesignToolPaletteController& palette =
        DesignToolPaletteController::sharedDesignToolPaletteController();
    MutableDesignView* canvas = sheet->designView();
    // The program's own font panel, placed as the user sees it.
    ProgramPanels panels(&m_presenter);
    // ProgramPanels is made just before the tool is used, so only the font panel and what follows
    // are real.
    QTest::mouseClick(palette.toolButton(DesignToolPaletteController::TextTool), Qt::LeftButton);
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
    QTest::mouseMove(canvas, QPoint(100, 60));
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(160, 80));
    settle();

    // The panel shows beside the sheet, not over it, and the keyboard stays with the text.
    QFontDialog* panel = sheet->window()->findChild<QFontDialog*>();
    // The panel is found as a child of the sheet's window.
    ASSERT_TRUE(panel && panel->isVisible());
    ASSERT_TRUE(canvas->editorView());
    if (underWindowManager()) {
        sheet->window()->screen()->grabWindow(0).save(
            QDir::temp().filePath("norva-envelope-text-font-panel.png"));
        EXPECT_FALSE(panel->frameGeometry().intersects(sheet->window()->frameGeometry()))
            << "panel " << panel->frameGeometry().x() << "," << panel->frameGeometry().y() << " "
            << panel->frameGeometry().width() << "x" << panel->frameGeometry().height()
            << ", sheet " << sheet->window()->frameGeometry().x() << ","
            << sheet->window()->frameGeometry().y() << " "
            << sheet->window()->frameGeometry().width() << "x"
            << sheet->window()->frameGeometry().height();
        EXPECT_TRUE(wholeOnScreen(panel));
        EXPECT_TRUE(wholeOnScreen(sheet->window()));
        EXPECT_EQ(QApplication::activeWindow(), sheet->window());
        QTest::keyClicks(nullptr, "Hi");
        EXPECT_EQ(canvas->editorView()->toPlainText(), "Hi");
    }
    // The shared presenter is still the real one here, since panels lives to the end of the test,
    // so this closes the real font panel before the sheet is cancelled.
    Presenter::shared().closeFontPanel();
    sheet->cancel();
}

TEST_F(TemplateWindowsJourneyTest, TextToolWithThePaletteMovedBelowTheSheet_FontPanelClearOfItUnderWindowManager)
{
    if (!underWindowManager())
        GTEST_SKIP() << "placement is the window manager's";
    TemplateDesignSheetController* sheet = openEnvelopeDesignSheet();
    ASSERT_TRUE(sheet);
    DesignToolPaletteController& palette =
        DesignToolPaletteController::sharedDesignToolPaletteController();
    QWidget* tools = palette.window();
    ASSERT_TRUE(tools && tools->isVisible());
    // The user drags the sheet to the top of the screen and the palette just under its right
    // half: the screen's lower part still has room for the panel, left of the palette.
    const QRect available = sheet->window()->screen()->availableGeometry();
    // The sheet is moved to 40 pixels right of the screen's free top-left corner.
    sheet->window()->move(available.left() + 40, available.top());
    settle();
    const QRect sheetFrame = sheet->window()->frameGeometry();
    // The palette's left edge is placed its own width plus 40 pixels in from the sheet's right
    // edge, and its top 20 pixels above the sheet's bottom. A sheet ending at x 900 with a
    // 200-wide palette gives x 660.
    tools->move(sheetFrame.right() - tools->frameGeometry().width() - 40, sheetFrame.bottom() - 20);
    settle();
    // The palette must overlap the sheet before the Text tool is used; otherwise the arrangement
    // under test never came about.
    ASSERT_TRUE(tools->frameGeometry().intersects(sheetFrame));

    ProgramPanels panels(&m_presenter);
    MutableDesignView* canvas = sheet->designView();
    QTest::mouseClick(palette.toolButton(DesignToolPaletteController::TextTool), Qt::LeftButton);
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
    QTest::mouseMove(canvas, QPoint(100, 60));
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(160, 80));
    settle();

    QFontDialog* panel = sheet->window()->findChild<QFontDialog*>();
    ASSERT_TRUE(panel && panel->isVisible());
    sheet->window()->screen()->grabWindow(0).save(
        QDir::temp().filePath("norva-envelope-font-panel-palette-below.png"));
    // Frames are compared, so the panel's decorations must also stay clear of the design sheet's.
    const QRect panelFrame = panel->frameGeometry();
    const QRect designFrame = sheet->window()->frameGeometry();
    EXPECT_FALSE(panelFrame.intersects(designFrame))
        << "panel " << panelFrame.x() << "," << panelFrame.y() << " " << panelFrame.width()
        << "x" << panelFrame.height() << ", sheet " << designFrame.x() << "," << designFrame.y()
        << " " << designFrame.width() << "x" << designFrame.height();
    EXPECT_TRUE(wholeOnScreen(panel));
    EXPECT_TRUE(wholeOnScreen(sheet->window()));
    Presenter::shared().closeFontPanel();
    sheet->cancel();
}

// Typing 14 into the real font panel's size field changes the address font. The minimum-size
// stepper's maximum follows the font size, and its value stays the 8 set before, not lowered by
// the 1 the field passes through. Both the sheet and the block after OK must show 14 and 8.
TEST_F(TemplateWindowsJourneyTest, AddressFontSizeTypedInTheFontPanel_KeepsTheMinimumSize)
{
    TemplateDocument* labels = openLabels();
    ASSERT_TRUE(labels);
    TemplateDesignSheetController* design = openDesignSheet(windowOf(labels));
    ASSERT_TRUE(design);
    MutableDesignView* canvas = design->designView();
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(100, 60));
    ASSERT_TRUE(canvas->addressGraphicSelected());
    QCoreApplication::processEvents();
    DesignToolPaletteController& palette =
        DesignToolPaletteController::sharedDesignToolPaletteController();
    QTest::mouseClick(palette.changeAddressFontButton(), Qt::LeftButton);
    auto* sheet = VKSheetController::topmostController<AddressToolFontController>();
    ASSERT_TRUE(sheet);
    // The stepper starts at 8, and the checks after typing compare against this value.
    ASSERT_EQ(sheet->minimumPointSizeStepper()->value(), 8.0);

    // The program's own panel; the user types 14 into its size field, which reads 1 on
    // the way, and ends it with Return.
    ProgramPanels panels(&m_presenter);
    // The font button of the Address Font sheet opens the real panel, which is found as a visible
    // QFontDialog among the top-level windows.
    QTest::mouseClick(sheet->textFontButton(), Qt::LeftButton);
    QFontDialog* panel = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* shown = qobject_cast<QFontDialog*>(window); shown && shown->isVisible())
            panel = shown;
    ASSERT_TRUE(panel);
    QLineEdit* size = nullptr;
    // The size field is taken to be the panel's line edit that has an integer validator.
    for (QLineEdit* field : panel->findChildren<QLineEdit*>())
        if (qobject_cast<const QIntValidator*>(field->validator()))
            size = field;
    ASSERT_TRUE(size);
    activate(panel);
    // Focus is set and the text selected so "14" replaces the current size. Return then ends the
    // entry, as a user's Return would.
    size->setFocus(Qt::MouseFocusReason);
    size->selectAll();
    QTest::keyClicks(size, "14");
    QTest::keyClick(size, Qt::Key_Return);

    EXPECT_EQ(sheet->font().size(), 14.0);
    EXPECT_EQ(sheet->minimumPointSizeStepper()->maximum(), 14.0);
    EXPECT_EQ(sheet->minimumPointSizeStepper()->value(), 8.0);
    QTest::mouseClick(sheet->okayButton(), Qt::LeftButton);
    // OK applies the sheet's font and minimum size to the address block on the canvas.
    auto block = std::dynamic_pointer_cast<AddressGraphic>(canvas->addressGraphic());
    ASSERT_TRUE(block);
    EXPECT_EQ(block->font().size(), 14.0);
    EXPECT_EQ(block->minimumPointSize(), 8.0f);
    design->cancel();
}

TEST_F(TemplateWindowsJourneyTest, SecondTemplateWindow_CascadesFromTheFirstUnderWindowManager)
{
    if (!underWindowManager())
        GTEST_SKIP() << "placement is the window manager's";
    TemplateDocument* labels = openLabels();
    ASSERT_TRUE(labels);
    settle();
    // A new label is made from the first template's window. It must open at another top-left and
    // wholly on screen, and its datafile sheet must hang centred over the new window.
    ASSERT_TRUE(chooseMenuItem(windowOf(labels), "newLabel:"));
    auto* other = qobject_cast<TemplateDocument*>(DocumentController::shared().documents().back());
    ASSERT_TRUE(other && other != labels);
    settle();
    QWidget* first = windowOf(labels);
    QWidget* second = windowOf(other);
    EXPECT_TRUE(wholeOnScreen(first));
    EXPECT_TRUE(wholeOnScreen(second));
    EXPECT_NE(second->frameGeometry().topLeft(), first->frameGeometry().topLeft());
    // The new template's datafile sheet hangs over its own window.
    auto* associate = VKSheetController::topmostController<AssociateDatafileSheetController>();
    ASSERT_TRUE(associate && associate->window()->isVisible());
    EXPECT_EQ(associate->window()->parentWidget(), second);
    EXPECT_TRUE(centredOn(associate->window(), second));
    EXPECT_TRUE(wholeOnScreen(associate->window()));
    associate->cancel();
}

// A template remembers where its window was; one saved where another window now is opens a
// step beside it, not over it.
TEST_F(TemplateWindowsJourneyTest, ReopenedTemplateSavedWhereAnotherIs_OpensBesideItUnderWindowManager)
{
    if (!underWindowManager())
        GTEST_SKIP() << "placement is the window manager's";
    // Other.zlabel is written with default settings, and the first template's frame is then saved
    // under Other's path. Other's remembered place is therefore exactly where the first window
    // stands.
    const QString otherPath = writeLabels("Templates/Other.zlabel", [](PlistDictionary&) {});
    TemplateDocument* labels = openLabels();
    ASSERT_TRUE(labels);
    settle();
    QWidget* first = windowOf(labels);
    WindowFrameAutosave::saveFrameUsingName(first, otherPath);

    m_presenter.answerOpenPanel({QUrl::fromLocalFile(otherPath)});
    QTest::keyClick(first, Qt::Key_O, Qt::ControlModifier);
    Document* other = DocumentController::shared().documentForURL(QUrl::fromLocalFile(otherPath));
    ASSERT_TRUE(other);
    settle();
    QWidget* second = windowOf(other);
    EXPECT_TRUE(wholeOnScreen(second));
    EXPECT_NE(second->frameGeometry().topLeft(), first->frameGeometry().topLeft());
    // Only the position moves aside: the size remembered under that name is kept.
    EXPECT_EQ(second->size(), first->size()) << "the saved size is kept";
}

TEST_F(TemplateWindowsJourneyTest, EditDesign_SheetSizeFollowsTheLabelAfterAWiderOne)
{
    // A wider label is opened first, so the next design sheet starts from a size larger than it
    // needs.
    const QString widePath = writeLabels("Templates/Wide.zlabel", [](PlistDictionary& settings) {
        settings.insert("Width", 684.0);
        settings.insert("Height", 306.0);
    });
    m_presenter.answerOpenPanel({QUrl::fromLocalFile(widePath)});
    QTest::keyClick(QApplication::activeWindow(), Qt::Key_O, Qt::ControlModifier);
    Document* wide = DocumentController::shared().documentForURL(QUrl::fromLocalFile(widePath));
    ASSERT_TRUE(wide);
    TemplateDesignSheetController* sheet = openDesignSheet(windowOf(wide));
    ASSERT_TRUE(sheet);
    const QSize wideSheet = sheet->window()->size();
    sheet->cancel();

    TemplateDocument* labels = openLabels();
    ASSERT_TRUE(labels);
    sheet = openDesignSheet(windowOf(labels));
    ASSERT_TRUE(sheet);
    // The difference between the sheet and its canvas is what the rulers, menu bar and buttons
    // take. Its limits, 80 wide and 160 tall, catch a sheet left at the wider label's size.
    const QSize canvas = sheet->designView()->size();
    const QSize around = sheet->window()->size() - canvas;
    EXPECT_LT(sheet->window()->width(), wideSheet.width());
    EXPECT_LT(sheet->window()->height(), wideSheet.height());
    // No more around the canvas than its rulers, the menu bar and the buttons take.
    EXPECT_LT(around.width(), 80);
    EXPECT_LT(around.height(), 160);
    sheet->cancel();
}

TEST_F(TemplateWindowsJourneyTest,
       ToolsPalette_CoversNoSheetOrFontPanelItServesUnderWindowManager)
{
    // An envelope template is written up front and opened later from the label's window, so the
    // palette's placement is checked on two sheets of different width.
    const QString envelopePath =
        writeLabels("Templates/Envelope.zenv", [](PlistDictionary& settings) {
            settings.insert("IsEnvelope", true);
            settings.insert("Width", 684.0);
            settings.insert("Height", 306.0);
        });
    DesignToolPaletteController& palette =
        DesignToolPaletteController::sharedDesignToolPaletteController();
    QWidget* tools = palette.window();
    // What the user sees of the window, its inside, clear of the palette. The offscreen
    // platform's one small screen has no room for both beside each other.
    const auto uncovered = [tools](const QWidget* window, const char* what) {
        // ASSERT_TRUE inside the lambda returns only from the lambda, after the visibility checks.
        // Off the window manager it returns before comparing, since the small offscreen screen
        // cannot hold both side by side.
        SCOPED_TRACE(what);
        ASSERT_TRUE(window && window->isVisible());
        ASSERT_TRUE(tools->isVisible());
        if (!underWindowManager())
            return;
        // The palette's frame is compared with the window's client geometry, so the palette must
        // keep off what the user works in; only the window's decorations may lie under it.
        const QRect covering = tools->frameGeometry();
        EXPECT_FALSE(covering.intersects(window->geometry()))
            << "palette " << covering.x() << "," << covering.y() << " " << covering.width()
            << "x" << covering.height() << " over " << window->geometry().x() << ","
            << window->geometry().y() << " " << window->width() << "x" << window->height();
    };
    // The Address Block Font sheet from the selected block's button, the Field Font sheet
    // from the Field tool, each with the font panel its Select button opens.
    const auto fontSheets = [&](TemplateDesignSheetController* design, const QString& shot) {
        // The real panels stay in place for both font sheets and are restored when the lambda
        // returns.
        const ProgramPanels panels(&m_presenter);
        for (const bool address : {true, false}) {
            SCOPED_TRACE(address ? "address" : "field");
            if (address) {
                design->designView()->selectGraphic(design->designView()->addressGraphic());
                ASSERT_TRUE(palette.changeAddressFontButton()->isEnabled());
                QTest::mouseClick(palette.changeAddressFontButton(), Qt::LeftButton);
            } else {
                QTest::mouseClick(palette.toolButton(DesignToolPaletteController::FieldTool),
                                  Qt::LeftButton);
            }
            // Both sheets are used through their shared base class, looked up by their own classes
            // as the topmost controller.
            ToolFontSheetController* sheet =
                address ? static_cast<ToolFontSheetController*>(
                              VKSheetController::topmostController<AddressToolFontController>())
                        : VKSheetController::topmostController<FieldToolFontController>();
            ASSERT_TRUE(sheet && QTest::qWaitForWindowExposed(sheet->window()));
            settle();
            uncovered(sheet->window(), "font sheet");
            QTest::mouseClick(sheet->textFontButton(), Qt::LeftButton);
            settle();
            QFontDialog* panel = sheet->window()->findChild<QFontDialog*>();
            uncovered(panel, "font panel");
            if (panel && underWindowManager()) {
                tools->screen()->grabWindow(0).save(
                    QDir::temp().filePath(shot + (address ? "address.png" : "field.png")));
            }
            // Each font sheet is cancelled before the next is opened, so only one is up at a time.
            sheet->cancel();
        }
    };

    TemplateDocument* labels = openLabels();
    ASSERT_TRUE(labels);
    settle();
    TemplateDesignSheetController* sheet = openDesignSheet(windowOf(labels));
    ASSERT_TRUE(sheet);
    settle();
    uncovered(sheet->window(), "label design");
    fontSheets(sheet, "norva-palette-label-font-sheet-");
    sheet->cancel();

    // On an envelope's wider sheet, the palette left beside the label's.
    m_presenter.answerOpenPanel({QUrl::fromLocalFile(envelopePath)});
    activate(windowOf(labels));
    // The design sheet was cancelled first, so Ctrl+O goes to the label's window itself.
    QTest::keyClick(windowOf(labels), Qt::Key_O, Qt::ControlModifier);
    Document* envelope =
        DocumentController::shared().documentForURL(QUrl::fromLocalFile(envelopePath));
    ASSERT_TRUE(envelope);
    settle();
    sheet = openDesignSheet(windowOf(envelope));
    ASSERT_TRUE(sheet);
    settle();
    uncovered(sheet->window(), "envelope design");
    if (underWindowManager())
        tools->screen()->grabWindow(0).save(QDir::temp().filePath("norva-palette-envelope.png"));
    fontSheets(sheet, "norva-palette-envelope-font-sheet-");
    sheet->cancel();
}

// Print Single must fit inside the screen's free area in both directions. Under a window manager
// it is centred on the datafile's window, as far as WindowPlacement::fitted lets it stay within
// the screen, within 40 pixels.
TEST_F(TemplateWindowsJourneyTest, PrintSingle_OpensCentredOnItsWindowAtItsOwnSizeUnderWindowManager)
{
    EditorWindowController* editor = openWithCommand(m_datafile);
    ASSERT_TRUE(editor);
    settle();

    ASSERT_TRUE(chooseMenuItem(editor->window(), "printSingleEnvelopeOrLabel:"));
    auto* sheet = VKSheetController::topmostController<SinglePageSheetController>();
    ASSERT_TRUE(sheet && QTest::qWaitForWindowExposed(sheet->window()));
    settle();
    QWidget* shown = sheet->window();
    const QRect available = shown->screen()->availableGeometry();
    // The paper's preview and the controls, where the screen has room: not squeezed into it.
    EXPECT_LT(shown->frameGeometry().width(), available.width());
    EXPECT_LT(shown->frameGeometry().height(), available.height());
    // Centred on the window, as far as the screen's edges let it: the offscreen one is small.
    if (underWindowManager()) {
        // The expected place is found the same way: the sheet's frame is moved onto the window's
        // centre, then fitted into the free area.
        QRect centred = shown->frameGeometry();
        centred.moveCenter(editor->window()->frameGeometry().center());
        centred = WindowPlacement::fitted(centred, available);
        EXPECT_LE((shown->frameGeometry().topLeft() - centred.topLeft()).manhattanLength(), 40);
        EXPECT_TRUE(wholeOnScreen(shown));
        shown->screen()->grabWindow(0).save(QDir::temp().filePath("norva-print-single.png"));
    }
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);

    // Switched to a wide envelope, it grows and stays wholly on the screen; its print is
    // proposed under the envelope's name.
    writeLabels("Templates/Wide.zenv", [](PlistDictionary& settings) {
        settings.insert("IsEnvelope", true);
        settings.insert("Width", 684.0);
        settings.insert("Height", 297.0);
    });
    // The templates menu is rebuilt after the new file is written, so the pop-up lists Wide.
    m_assembly->mainController().setupTemplatesMenu();
    activate(editor->window());
    ASSERT_TRUE(chooseMenuItem(editor->window(), "printSingleEnvelopeOrLabel:"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
    settle();
    QAction* wide = nullptr;
    for (QAction* item : sheet->templatesPopUp()->menu()->actions())
        if (item->text() == "Wide")
            wide = item;
    ASSERT_TRUE(wide);
    wide->trigger();
    settle();
    EXPECT_TRUE(wholeOnScreen(shown)) << shown->frameGeometry().x();
    m_presenter.clear();
    // The print request is answered without printing, but it is still recorded, so its proposed
    // file name can be read.
    m_presenter.answerPrintJob(false);
    sheet->printSingle();
    ASSERT_EQ(m_presenter.printJobs().size(), 1);
    // After the switch, the name proposed for the print is that of the template in use.
    EXPECT_EQ(m_presenter.printJobs().back().request.fileNameProposal, "Wide");
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
}

// Closed after a switch to a larger template, Print Single opens again at the size that
// shows that template's preview, not squeezed around the size it last had.
TEST_F(TemplateWindowsJourneyTest, PrintSingleReopenedAfterASwitch_ShowsItsPreviewUnderWindowManager)
{
    // The wide envelope is written and the menu rebuilt before the datafile opens, so the pop-up
    // lists it from the first open.
    writeLabels("Templates/Wide.zenv", [](PlistDictionary& settings) {
        settings.insert("IsEnvelope", true);
        settings.insert("Width", 684.0);
        settings.insert("Height", 297.0);
    });
    m_assembly->mainController().setupTemplatesMenu();
    EditorWindowController* editor = openWithCommand(m_datafile);
    ASSERT_TRUE(editor);
    settle();
    ASSERT_TRUE(chooseMenuItem(editor->window(), "printSingleEnvelopeOrLabel:"));
    auto* sheet = VKSheetController::topmostController<SinglePageSheetController>();
    ASSERT_TRUE(sheet && QTest::qWaitForWindowExposed(sheet->window()));
    QWidget* shown = sheet->window();
    auto* preview = shown->findChild<QScrollArea*>();
    ASSERT_TRUE(preview);
    QAction* wide = nullptr;
    for (QAction* item : sheet->templatesPopUp()->menu()->actions())
        if (item->text() == "Wide")
            wide = item;
    ASSERT_TRUE(wide);
    wide->trigger();
    settle();
    // The size after the switch is the one the reopened sheet must show again, within 2 pixels.
    const QSize switched = shown->size();
    // Closed with Escape, reopened from the menu: the template chosen last, as large.
    QTest::keyClick(shown, Qt::Key_Escape);
    ASSERT_FALSE(shown->isVisible());
    activate(editor->window());
    ASSERT_TRUE(chooseMenuItem(editor->window(), "printSingleEnvelopeOrLabel:"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
    settle();
    EXPECT_EQ(sheet->templatesPopUp()->titleOfSelectedItem(), "Wide");
    EXPECT_LE(std::abs(shown->width() - switched.width()), 2) << shown->width();
    EXPECT_LE(std::abs(shown->height() - switched.height()), 2) << shown->height();
    // The preview as large as the screen lets it be: its paper shows across its width.
    const int page = sheet->pageView()->width();
    // The preview's viewport must be at least as wide as the page or half the screen's free width,
    // whichever is smaller. A 700-wide page on a 1280 screen needs at least 640.
    EXPECT_GE(preview->viewport()->width(), std::min(page, shown->screen()->availableSize().width() / 2));
    if (underWindowManager()) {
        EXPECT_TRUE(wholeOnScreen(shown));
        shown->screen()->grabWindow(0).save(
            QDir::temp().filePath("norva-print-single-reopened.png"));
    }
    QTest::keyClick(shown, Qt::Key_Escape);
}

// The font panel of the Address Block Font and Field Font sheets stands clear of the Edit
// Design sheet, as the Text tool's does, and of the font sheet it serves.
TEST_F(TemplateWindowsJourneyTest, FontSheetsFontPanel_BesideTheDesignSheetUnderWindowManager)
{
    if (!underWindowManager())
        GTEST_SKIP() << "placement is the window manager's";
    // For each font sheet, its font panel's frame must not meet the frame of either the design
    // sheet or the font sheet itself, and it must be wholly on screen.
    const auto check = [this](TemplateDesignSheetController* design, const QString& shot) {
        DesignToolPaletteController& palette =
            DesignToolPaletteController::sharedDesignToolPaletteController();
        const ProgramPanels panels(&m_presenter);
        for (const bool address : {true, false}) {
            SCOPED_TRACE(address ? "address" : "field");
            if (address) {
                design->designView()->selectGraphic(design->designView()->addressGraphic());
                QTest::mouseClick(palette.changeAddressFontButton(), Qt::LeftButton);
            } else {
                QTest::mouseClick(palette.toolButton(DesignToolPaletteController::FieldTool),
                                  Qt::LeftButton);
            }
            ToolFontSheetController* sheet =
                address ? static_cast<ToolFontSheetController*>(
                              VKSheetController::topmostController<AddressToolFontController>())
                        : VKSheetController::topmostController<FieldToolFontController>();
            ASSERT_TRUE(sheet && QTest::qWaitForWindowExposed(sheet->window()));
            settle();
            QTest::mouseClick(sheet->textFontButton(), Qt::LeftButton);
            settle();
            QFontDialog* panel = sheet->window()->findChild<QFontDialog*>();
            ASSERT_TRUE(panel && panel->isVisible());
            sheet->window()->screen()->grabWindow(0).save(
                QDir::temp().filePath(shot + (address ? "address.png" : "field.png")));
            const QRect panelFrame = panel->frameGeometry();
            // Both windows' frames are checked in one loop, and each message names the covered
            // window by its title.
            for (const QWidget* covered :
                 {static_cast<QWidget*>(design->window()), static_cast<QWidget*>(sheet->window())})
                EXPECT_FALSE(panelFrame.intersects(covered->frameGeometry()))
                    << "panel " << panelFrame.x() << "," << panelFrame.y() << " "
                    << panelFrame.width() << "x" << panelFrame.height() << " over "
                    << covered->windowTitle().toStdString() << " "
                    << covered->frameGeometry().x() << "," << covered->frameGeometry().y() << " "
                    << covered->frameGeometry().width() << "x"
                    << covered->frameGeometry().height();
            EXPECT_TRUE(wholeOnScreen(panel));
            sheet->cancel();
        }
    };
    TemplateDocument* labels = openLabels();
    ASSERT_TRUE(labels);
    settle();
    TemplateDesignSheetController* design = openDesignSheet(windowOf(labels));
    ASSERT_TRUE(design);
    settle();
    check(design, "norva-font-sheet-panel-label-");
    design->cancel();

    // The envelope helper opens its own template and returns its design sheet, or null when either
    // did not open.
    design = openEnvelopeDesignSheet();
    ASSERT_TRUE(design);
    check(design, "norva-font-sheet-panel-envelope-");
    design->cancel();
}

// The alert on the records too large, given after each change, does not hold the program:
// Ctrl+Q in it quits, asking what Quit asks.
TEST_F(TemplateWindowsJourneyTest, CtrlQWhileTheTooLargeAlertIsUp_QuitsAskingAsQuitDoes)
{
    // The datafile is written so that opening the template over it reports exactly one record as
    // too large, as asserted below.
    const QString five = writeDatafile("Five.nv3", {{"PHONE-ID", "Phone"}},
                                       {{"555-0101", "Ann Lee\n1 Elm St"}, {"555-0103", ""}});
    const QString pairs = writePairs(five, "Pairs.zlabel");
    m_presenter.answerOpenPanel({QUrl::fromLocalFile(pairs)});
    // The first too-large alert, raised on opening, is answered by the scripted presenter so the
    // template comes up.
    m_presenter.answerAlertWithButton("Do Nothing");
    QTest::keyClick(QApplication::activeWindow(), Qt::Key_O, Qt::ControlModifier);
    Document* opened = DocumentController::shared().documentForURL(QUrl::fromLocalFile(pairs));
    ASSERT_TRUE(opened);
    ASSERT_EQ(m_presenter.alertMessages(),
              QStringList{"There is 1 record that is too large to fit this template."});
    QWidget* window = windowOf(opened);
    activate(window);
    const QByteArray before = contentsOf(pairs);

    // The copies changed: the template is edited, and the program's own alert is up.
    const ProgramPanels panels(&m_presenter);
    // Real panels are in place from here. Changing the copies raises the program's own too-large
    // alert as a real message box.
    ASSERT_TRUE(chooseMenuItem(window, "editLabelCopies:"));
    auto* copies = VKSheetController::topmostController<LabelCopiesSheetController>();
    ASSERT_TRUE(copies);
    copies->labelCopiesText()->setText("2");
    QTest::keyClick(copies->labelCopiesText(), Qt::Key_Return);
    ASSERT_TRUE(opened->isDocumentEdited());
    QMessageBox* tooLarge = nullptr;
    // All top-level windows are polled for up to 3000 ms for the visible alert whose text mentions
    // the records being too large.
    ASSERT_TRUE(QTest::qWaitFor(
        [&tooLarge] {
            for (QWidget* shown : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(shown);
                    box && box->isVisible() && box->text().contains("too large"))
                    tooLarge = box;
            return tooLarge != nullptr;
        },
        3000));
    // The keyboard with the alert once the window manager is done, where the user types.
    settle();
    EXPECT_TRUE(QTest::qWaitForWindowActive(tooLarge));

    // The save question is answered Don't Save as the user would, with its button.
    QStringList asked;
    // The timer repeats every 50 ms because the save question appears only once Ctrl+Q is handled
    // inside the loop. Each tick records any visible save question and clicks its Don't Save
    // button.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&asked] {
        for (QWidget* shown : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(shown);
                box && box->isVisible() && box->text().startsWith("Do you want to save")) {
                asked.append(box->text());
                for (QAbstractButton* button : box->buttons())
                    if (button->text() == "Don’t Save")
                        button->click();
            }
    });
    answer.start(50);
    QSignalSpy quitting(&Application::shared(), &Application::willTerminate);

    // Ctrl+Q is pressed in front, where the alert has the keyboard. The loop must end by itself
    // within the watchdog's time.
    EXPECT_TRUE(eventLoopEndsAfter([] { pressInFront(Qt::Key_Q, Qt::ControlModifier); }));

    EXPECT_EQ(asked, QStringList{"Do you want to save the changes made to the document "
                                 "“Pairs.zlabel”?"});
    EXPECT_EQ(quitting.count(), 1);
    EXPECT_TRUE(DocumentController::shared().documents().empty());
    EXPECT_EQ(contentsOf(pairs), before);
}

// Page Options says so when the labels no longer fit the paper, as after a change to
// smaller paper, and keeps the sheet up until they do.
TEST_F(TemplateWindowsJourneyTest, PageOptionsAfterSmallerPaper_SaysTheLabelsDoNotFitUntilTheyDo)
{
    // The shared paper is set to Letter first, so the template opens on paper its labels fit.
    PrintInfo letter = PrintInfo::sharedPrintInfo();
    letter.setPaperSize(QSizeF(612, 792));
    PrintInfo::setSharedPrintInfo(letter);
    // Two labels of 4 in across, from a margin of 0.25 in with 0.09 in between: they fit
    // Letter and reach 0.07 in past the right edge of A4.
    const QString path = writeLabels("Templates/Across.zlabel", [](PlistDictionary& settings) {
        settings.insert("LabelLeftMargin", 18.0);
        settings.insert("LabelHorizontalSpacing", 6.33);
    });
    m_presenter.answerOpenPanel({QUrl::fromLocalFile(path)});
    QTest::keyClick(QApplication::activeWindow(), Qt::Key_O, Qt::ControlModifier);
    auto* labels =
        qobject_cast<TemplateDocument*>(DocumentController::shared().documentForURL(QUrl::fromLocalFile(path)));
    ASSERT_TRUE(labels);
    QWidget* window = windowOf(labels);
    activate(window);
    const float leftBefore = labels->templateSettings()->labelLeftMargin();

    ASSERT_TRUE(chooseMenuItem(window, "editPageLayout:"));
    auto* page = VKSheetController::topmostController<TemplateLabelPageSheetController>();
    ASSERT_TRUE(page && page->window()->isVisible());
    PrintInfo a4 = letter;
    // The Page Setup answer switches to A4, which is narrower than Letter, so the labels no longer
    // fit.
    a4.setPaperSize(QSizeF(595.28, 841.89));
    m_presenter.clear();
    m_presenter.answerPageLayout(a4);
    QPushButton* pageSetup = nullptr;
    for (QPushButton* button : page->window()->findChildren<QPushButton*>())
        if (button->text() == "Page Setup...")
            pageSetup = button;
    ASSERT_TRUE(pageSetup);
    // Clicking Page Setup applies the new paper at once and raises the alert over the page sheet.
    // The right margin field then shows the overrun as a negative margin.
    QTest::mouseClick(pageSetup, Qt::LeftButton);
    const QString message = "The labels do not fit on the paper.";
    const QString information =
        "With these margins and spacing the labels reach 0.07 in past the right edge of the "
        "paper. Make the labels, the margins or the spacing smaller, or choose larger paper "
        "with Page Setup.";
    ASSERT_EQ(m_presenter.alerts().size(), 1);
    EXPECT_EQ(m_presenter.lastAlert().request.messageText, message);
    EXPECT_EQ(m_presenter.lastAlert().request.informativeText, information);
    EXPECT_EQ(m_presenter.lastAlert().window, page->window());
    EXPECT_EQ(page->marginsRightField()->text(), "-0.07");

    // OK: refused with the same words; the template keeps its paper.
    m_presenter.clear();
    // OK is refused with the same message. The template keeps Letter and is not marked edited.
    page->okay();
    EXPECT_TRUE(page->window()->isVisible());
    EXPECT_EQ(m_presenter.alertMessages(), QStringList{message});
    EXPECT_EQ(labels->templateSettings()->printInfo().paperSize(), QSizeF(612, 792));
    EXPECT_FALSE(labels->isDocumentEdited());

    // A smaller left margin makes them fit: accepted without a word.
    m_presenter.clear();
    // Moving the left margin from 0.25 in to 0.15 in gains 0.10 in, more than the 0.07 in overrun.
    // The labels then end 0.03 in inside the edge, so OK closes the sheet and A4 is taken.
    page->marginsLeftField()->setText("0.15");
    page->okay();
    EXPECT_FALSE(page->window()->isVisible());
    EXPECT_TRUE(m_presenter.alerts().isEmpty());
    EXPECT_EQ(labels->templateSettings()->printInfo().paperSize(), QSizeF(595.28, 841.89));
    EXPECT_NE(labels->templateSettings()->labelLeftMargin(), leftBefore);
}

// A template's window opens a step beside the datafile's, new or reopened, and a reopened
// one has the size it was saved with.
TEST_F(TemplateWindowsJourneyTest, NewAndReopenedEnvelope_BesideTheDatafileAtItsSavedSizeUnderWindowManager)
{
    if (!underWindowManager())
        GTEST_SKIP() << "placement is the window manager's";
    EditorWindowController* people = openWithCommand(m_datafile);
    ASSERT_TRUE(people);
    settle();
    QWidget* datafileWindow = people->window();
    // A new envelope is made from the datafile's window and tied to People. Its page sheet's OK
    // brings up its window, which must open beside the datafile's.
    ASSERT_TRUE(chooseMenuItem(datafileWindow, "newEnvelope:"));
    auto* envelope =
        qobject_cast<TemplateDocument*>(DocumentController::shared().documents().back());
    ASSERT_TRUE(envelope);
    auto* associate = VKSheetController::topmostController<AssociateDatafileSheetController>();
    ASSERT_TRUE(associate);
    for (QAction* item : associate->datafilesPopup()->menu()->actions())
        if (item->text() == "People")
            item->trigger();
    auto* page = VKSheetController::topmostController<TemplateEnvelopePageSheetController>();
    ASSERT_TRUE(page);
    page->okay();
    settle();
    QWidget* window = windowOf(envelope);
    // Builds the message for a failed placement check, giving the template's and the datafile's
    // frames.
    const auto frames = [datafileWindow](const QWidget* shown) {
        const QRect frame = shown->frameGeometry();
        const QRect under = datafileWindow->frameGeometry();
        return QStringLiteral("template %1,%2 %3x%4, datafile %5,%6 %7x%8")
            .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
            .arg(under.x()).arg(under.y()).arg(under.width()).arg(under.height())
            .toStdString();
    };
    EXPECT_NE(window->frameGeometry().topLeft(), datafileWindow->frameGeometry().topLeft())
        << frames(window);
    EXPECT_TRUE(wholeOnScreen(window)) << frames(window);
    window->screen()->grabWindow(0).save(QDir::temp().filePath("norva-new-envelope-window.png"));

    // The user makes it smaller, saves it and closes it.
    window->resize(640, 420);
    // The size is read after settle(), since the window manager may adjust the requested 640 by
    // 420.
    settle();
    const QSize saved = window->size();
    const QString path = m_dir.filePath("Templates/Letters.zenv");
    // The save panel is answered with the path under Templates before Ctrl+S, and the file must
    // exist afterwards.
    m_presenter.answerSavePanel(QUrl::fromLocalFile(path));
    activate(window);
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(QFile::exists(path));
    QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
    // Deferred deletes are flushed so the closed document is gone before it is looked up by URL.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(DocumentController::shared().documentForURL(QUrl::fromLocalFile(path)));

    m_presenter.answerOpenPanel({QUrl::fromLocalFile(path)});
    activate(datafileWindow);
    QTest::keyClick(datafileWindow, Qt::Key_O, Qt::ControlModifier);
    Document* reopened = DocumentController::shared().documentForURL(QUrl::fromLocalFile(path));
    ASSERT_TRUE(reopened);
    settle();
    QWidget* again = windowOf(reopened);
    again->screen()->grabWindow(0).save(QDir::temp().filePath("norva-reopened-envelope-window.png"));
    // The reopened window has the size it was saved with, and it must again stand apart from the
    // datafile's window.
    EXPECT_EQ(again->size(), saved);
    EXPECT_NE(again->frameGeometry().topLeft(), datafileWindow->frameGeometry().topLeft())
        << frames(again);
    EXPECT_TRUE(wholeOnScreen(again)) << frames(again);
}

// A template whose datafile was moved, reconnected with the keyboard alone: Alt+T opens the
// Template menu, S its Select Datafile list, the arrows and Return choose the datafile in
// its new place; then Alt+T, T tests the addresses against it.
TEST_F(TemplateWindowsJourneyTest, DatafileMoved_ReconnectedAndTestedByKeysAloneUnderWindowManager)
{
    const QString moved = m_dir.filePath("Friends.nv3");
    // The datafile is renamed, so the template's stored URL no longer points at it, and opening
    // the template raises the one request to choose a datafile.
    ASSERT_TRUE(QFile::rename(m_datafile, moved));
    TemplateDocument* labels = openLabels();
    ASSERT_TRUE(labels);
    ASSERT_EQ(m_presenter.alertMessages().count(
                  "Please select a datafile from the popup menu on this window."),
              1);
    TemplatePageWindowController* page = pageOf(labels);
    // With the datafile missing, the page has no datafile window controller to lay out from.
    EXPECT_FALSE(page->pageViewController().editorWindowController());
    settle();
    ASSERT_EQ(QApplication::activeWindow(), windowOf(labels));

    // Alt+T opens the Template menu and S its Select Datafile submenu, where Down moves to the
    // datafile's new name.
    typeIntoMenus(Qt::Key_T, {Qt::Key_S});
    downTo("Friends");
    // The screenshot is taken only when the environment variable is set, and is saved in the
    // folder it names.
    if (qEnvironmentVariableIsSet("NORVA_SHOTS"))
        QApplication::activePopupWidget()->grab().save(qEnvironmentVariable("NORVA_SHOTS") +
                                                       "/template-select-datafile.png");
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }, 3000));
    // Choosing the datafile stores its new URL and marks the template edited. It also opens the
    // datafile, so the page lays out from its records.
    EXPECT_EQ(labels->templateSettings()->associatedDatafileURL(), QUrl::fromLocalFile(moved));
    EXPECT_TRUE(labels->isDocumentEdited());
    // Laid out over the datafile's records, opened from its new place.
    EXPECT_TRUE(page->pageViewController().editorWindowController());
    EXPECT_TRUE(DocumentController::shared().documentForURL(QUrl::fromLocalFile(moved)));

    // The addresses tested against the datafile found again.
    activate(windowOf(labels));
    // Alerts from here on are compared with the count taken now.
    const qsizetype before = m_presenter.alerts().size();
    typeIntoMenus(Qt::Key_T, {});
    if (qEnvironmentVariableIsSet("NORVA_SHOTS")) {
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget(); }, 3000));
        QApplication::activePopupWidget()->grab().save(qEnvironmentVariable("NORVA_SHOTS") +
                                                       "/template-menu.png");
    }
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget(); }, 3000));
    // T in the open Template menu runs the test. Either result is accepted, but the request to
    // choose a datafile must not come again.
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_T);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_presenter.alerts().size() > before; }, 3000));
    const QString told = m_presenter.lastAlert().request.messageText;
    EXPECT_TRUE(told == "All records fit on this template." || told.contains("too large"))
        << told.toStdString();
    EXPECT_FALSE(m_presenter.alertMessages().mid(before).contains(
        "Please select a datafile from the popup menu on this window."));
}

// Templates opened and made one after another beside their open datafile, each of the
// same size: every window opens on a place of its own, never exactly over another.
TEST_F(TemplateWindowsJourneyTest, SeveralTemplates_NoTwoWindowsOpenOnOnePlaceUnderWindowManager)
{
    if (!underWindowManager())
        GTEST_SKIP() << "placement is the window manager's";
    ASSERT_TRUE(openWithCommand(m_datafile));
    settle();
    // The places shared by two windows of documents, named by their titles.
    const auto shared = [] {
        // Visible windows of all documents whose controllers have loaded them are collected, and
        // every pair sharing a top-left corner is named by their titles.
        QList<QWidget*> windows;
        for (Document* document : DocumentController::shared().documents())
            for (const auto& controller : document->windowControllers())
                if (controller->isWindowLoaded() && controller->window()->isVisible())
                    windows.append(controller->window());
        QStringList found;
        for (qsizetype i = 0; i < windows.size(); ++i)
            for (qsizetype j = i + 1; j < windows.size(); ++j)
                if (windows[i]->frameGeometry().topLeft() == windows[j]->frameGeometry().topLeft())
                    found.append(windows[i]->windowTitle() + " = " + windows[j]->windowTitle());
        return found;
    };
    // Three rounds each open a new copy of the labels and make a new label. After each, no two
    // windows may stand on the same place.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const QString path = writeLabels(QStringLiteral("Templates/Copy%1.zlabel").arg(round),
                                         [](PlistDictionary&) {});
        m_presenter.answerOpenPanel({QUrl::fromLocalFile(path)});
        pressInFront(Qt::Key_O, Qt::ControlModifier);
        ASSERT_TRUE(DocumentController::shared().documentForURL(QUrl::fromLocalFile(path)));
        settle();
        EXPECT_EQ(shared(), QStringList());

        ASSERT_TRUE(chooseMenuItem(QApplication::activeWindow(), "newLabel:"));
        // Whichever of the new label's two sheets comes up is cancelled before the windows are
        // compared.
        if (auto* associate =
                VKSheetController::topmostController<AssociateDatafileSheetController>())
            associate->cancel();
        if (auto* pageSheet =
                VKSheetController::topmostController<TemplateLabelPageSheetController>())
            pageSheet->cancel();
        settle();
        EXPECT_EQ(shared(), QStringList());
    }
}

// The datafile a template takes its addresses from is not where it was: the window says so
// once, not again after each change made to the template meanwhile.
TEST_F(TemplateWindowsJourneyTest, DatafileMissing_SaidOnceNotAfterEachChange)
{
    // The datafile is moved into a subfolder, so the template's stored URL no longer finds it.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("Elsewhere"));
    ASSERT_TRUE(QFile::rename(m_datafile, m_dir.filePath("Elsewhere/People.nv3")));
    const QString asked = "Please select a datafile from the popup menu on this window.";
    TemplateDocument* labels = openLabels();
    ASSERT_TRUE(labels);
    ASSERT_EQ(m_presenter.alertMessages().count(asked), 1);
    QWidget* window = windowOf(labels);

    // New label copies, the addresses tested, the design kept, the page options kept.
    ASSERT_TRUE(chooseMenuItem(window, "editLabelCopies:"));
    auto* copies = VKSheetController::topmostController<LabelCopiesSheetController>();
    ASSERT_TRUE(copies);
    copies->labelCopiesText()->setText("2");
    copies->okay();
    // Changed copies, a test of the addresses, the design's OK and the page sheet's OK each change
    // or check the template. None of them may repeat the request.
    ASSERT_TRUE(chooseMenuItem(window, "testNonPrintableRecords:"));
    ASSERT_TRUE(chooseMenuItem(window, "editDesignLayout:"));
    auto* design = VKSheetController::topmostController<TemplateDesignSheetController>();
    ASSERT_TRUE(design);
    design->okay();
    ASSERT_TRUE(chooseMenuItem(window, "editPageLayout:"));
    auto* pageSheet = VKSheetController::topmostController<TemplateLabelPageSheetController>();
    ASSERT_TRUE(pageSheet);
    pageSheet->okay();
    EXPECT_EQ(m_presenter.alertMessages().count(asked), 1)
        << m_presenter.alertMessages().join('|').toStdString();

    // Told again for a new need: the template let go of its datafile.
    ASSERT_TRUE(chooseMenuItem(window, "disassociateDatafile:"));
    // Letting go of the datafile is a new reason to ask, so the request comes a second time.
    EXPECT_EQ(m_presenter.alertMessages().count(asked), 2);
}

// Ctrl+Q while the window says it needs its datafile: the program quits, as from the
// other alerts that come unasked.
TEST_F(TemplateWindowsJourneyTest, CtrlQWhileTheDatafileAlertIsUp_QuitsUnderWindowManager)
{
    if (!underWindowManager())
        GTEST_SKIP() << "which window has the keys is the window manager's";
    // The labels of an address block, saved without a datafile.
    const QString loose = writeLabels("Loose.zlabel", [](PlistDictionary& settings) {
        // The saved labels lose their datafile URL, and the file then replaces m_template, so
        // openLabels opens a template with no datafile.
        settings.remove("AssociatedDatafileURL");
    });
    ASSERT_TRUE(QFile::remove(m_template));
    ASSERT_TRUE(QFile::rename(loose, m_template));
    // Real panels make the request a real message box that can hold the keyboard.
    const ProgramPanels panels(&m_presenter);
    TemplateDocument* labels = openLabels();
    ASSERT_TRUE(labels);
    QMessageBox* alert = nullptr;
    // All top-level windows are polled for up to 3000 ms for the visible alert asking for a
    // datafile.
    ASSERT_TRUE(QTest::qWaitFor(
        [&alert] {
            for (QWidget* shown : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(shown);
                    box && box->isVisible() && box->text().startsWith("Please select a datafile"))
                    alert = box;
            return alert != nullptr;
        },
        3000));
    settle();
    EXPECT_TRUE(QTest::qWaitForWindowActive(alert));
    QSignalSpy quitting(&Application::shared(), &Application::willTerminate);

    // Ctrl+Q is pressed in front while the alert is active. The program must quit and close every
    // document.
    EXPECT_TRUE(eventLoopEndsAfter([] { pressInFront(Qt::Key_Q, Qt::ControlModifier); }));

    EXPECT_EQ(quitting.count(), 1);
    EXPECT_TRUE(DocumentController::shared().documents().empty());
}
