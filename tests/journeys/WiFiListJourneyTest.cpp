// A user's journeys through the list of the datafiles that the mobile app holds: File ▸
// Get Datafile from Norva Mobile…, the app's server found on a scripted network and
// answering on this machine's loopback.
#include "JourneyTestBase.h"

#include "FakeMobileServer.h"
#include "HttpExchange.h"
#include "KeyedArchiveBuilder.h"
#include "PortNumberSheetController.h"
#include "ProgressPanel.h"
#include "QtPresenter.h"
#include "WiFiListRequestController.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryFile>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

// What is written to the standard error stream while it lives: the window's traces.
class TraceCapture {
public:
    // Flushes stderr so output already buffered goes to the old target. It then keeps a duplicate
    // of descriptor 2 and points descriptor 2 at the temporary file, so everything written from
    // here on is captured.
    TraceCapture()
    {
        m_file.open();
        std::fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        dup2(m_file.handle(), STDERR_FILENO);
    }
    // If text() was never called, the destructor puts stderr back.
    ~TraceCapture() { restore(); }
    // Restores stderr first so that the final flush lands in the file. It then reads the file from
    // the start, and later writes go to the real stderr again.
    QString text()
    {
        restore();
        m_file.seek(0);
        return QString::fromUtf8(m_file.readAll());
    }

private:
    // Checks m_saved first so that a second call, from text() and then the destructor, does
    // nothing.
    void restore()
    {
        if (m_saved < 0)
            return;
        // Flushes before switching back so that writes still buffered land in the file and not on
        // the terminal.
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    // The saved descriptor of the real stderr, or -1 once it has been restored.
    int m_saved = -1;
};

// The list window is found by this title prefix among the top-level widgets.
const QString ListTitle = QStringLiteral("Datafiles on Norva Mobile PLUS");

class WiFiListJourneyTest : public JourneyTestBase {
protected:
    // Installs the scripted network and a server answering as the mobile app on port 8080 before
    // the program starts. The mobile-edition test listens again on 8088.
    void beforeLaunch() override
    {
        m_network = &FakeServiceBrowser::install();
        m_server = listenAsMobileApp(*m_network, 8080);
    }

    void TearDown() override
    {
        // The program is torn down while the fake network is still installed, and the network is
        // removed after that.
        JourneyTestBase::TearDown();
        FakeServiceBrowser::uninstall();
    }

    // Each later request for "/" gets this keyed-archive list of titles, until it is answered
    // again.
    void answerList(const PlistArray& titles) { m_server->answer(QStringLiteral("/"), {200, KeyedArchiveBuilder::listOf(titles)}); }

    // Returns null if no window has the title, or if its controller is not a
    // WiFiListRequestController.
    static WiFiListRequestController* listWindow()
    {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->windowTitle().startsWith(ListTitle))
                return dynamic_cast<WiFiListRequestController*>(WindowController::controllerForWindow(window));
        return nullptr;
    }

    // File ▸ Get Datafile from Norva Mobile…, up to the list's reply.
    WiFiListRequestController* requestList()
    {
        // Counts the requests already made so the wait below ends on this command's request and
        // not on an earlier one.
        const qsizetype before = m_server->requests().size();
        EXPECT_TRUE(chooseMenuItem(&m_assembly->startWindow(), "startWiFiListRequest:"));
        WiFiListRequestController* list = listWindow();
        EXPECT_TRUE(list);
        // Waits up to 5 s for the request, then settles so the reply can fill the window.
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_server->requests().size() > before; }, 5000));
        settle();
        return list;
    }

    // Waits 50 ms so queued replies and repaints are handled before the checks.
    static void settle() { QTest::qWait(50); }

    // Lists what column 0 shows, in display order, so sorting and filtering can be checked.
    static QStringList rows(WiFiListRequestController* list)
    {
        QStringList shown;
        QAbstractItemModel* model = list->listTable()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            shown.append(model->index(row, 0).data().toString());
        return shown;
    }

    static void clickRow(WiFiListRequestController* list, int row)
    {
        QTableView* table = list->listTable();
        const QRect cell = table->visualRect(table->model()->index(row, 0));
        // Clicks the centre of the cell, in viewport coordinates, the way a user would.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    }

    // The row of the title chosen and Download clicked, up to the GETs' answers.
    void download(WiFiListRequestController* list, const QString& title)
    {
        // A title that is not listed gives -1 and fails here. An ASSERT in a void helper ends only
        // the helper, and the test goes on.
        const int row = int(rows(list).indexOf(title));
        ASSERT_GE(row, 0) << title.toStdString();
        clickRow(list, row);
        ASSERT_TRUE(list->downloadButton()->isEnabled());
        QTest::mouseClick(list->downloadButton(), Qt::LeftButton);
        settle();
    }

    // A datafile's bytes as the app would send them.
    QByteArray datafileBytes(const QString& value)
    {
        // Writes a one-record datafile under source/ and returns its bytes for the server to send.
        // Other tests copy the file from there.
        const QString path = m_dir.filePath("source/" + value + ".nv3");
        QDir().mkpath(QFileInfo(path).path());
        writeRecords(path, {"Name"}, {{value, "text"}});
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    // Counts the requests for the exact path. The download paths start with "//".
    qsizetype getsOf(const QString& path) const { return m_server->requestedPaths().count(path); }

    // Once the peer holds the request and the panel shows the message, the user stops it:
    // a click on Cancel, or Escape. The send waits in its own loop, so this runs on a timer.
    void stopWhenWaiting(WiFiListRequestController* list, const QString& message,
                         qsizetype requestsHeld, bool escape)
    {
        // Cleared before each use, so a wait on m_cancelOffered sees only this stop.
        m_cancelOffered = false;
        // Owned by the list's window, so it is deleted with the window if it never fires its stop.
        auto* poll = new QTimer(list->window());
        QObject::connect(poll, &QTimer::timeout, poll, [=, this] {
            ProgressPanel* panel = list->progressPanel();
            // Does nothing until the server holds at least requestsHeld requests, an exchange is
            // waiting, and the panel is visible with its Cancel button showing the expected
            // message.
            if (m_server->requests().size() < requestsHeld || !HttpExchange::isWaiting() ||
                !panel || !panel->isVisible() || !panel->cancelButton()->isVisible() ||
                panel->message() != message)
                return;
            // Stops any further polling once the stop has been sent.
            poll->deleteLater();
            m_cancelOffered = true;
            if (escape)
                QTest::keyClick(panel, Qt::Key_Escape);
            else
                QTest::mouseClick(panel->cancelButton(), Qt::LeftButton);
        });
        poll->start(20);
    }

    FakeServiceBrowser::Network* m_network = nullptr;
    std::unique_ptr<FakeHttpServer> m_server;
    bool m_cancelOffered = false;
};

} // namespace

TEST_F(WiFiListJourneyTest, TitlesShownSortedWithoutRegardToCase_DownloadOnlyWithARowChosen)
{
    answerList({"b", "A", "c"});
    WiFiListRequestController* list = requestList();
    ASSERT_TRUE(list);
    // The list is asked for with the LIST method on "/".
    EXPECT_TRUE(m_server->requests().front().startsWith("LIST / HTTP/1.1\r\n"));
    // Sorted without regard to case: {"b", "A", "c"} is shown as A, b, c.
    EXPECT_EQ(rows(list), QStringList({"A", "b", "c"}));
    // Download stays disabled until exactly one row is chosen.
    EXPECT_FALSE(list->downloadButton()->isEnabled());
    clickRow(list, 1);
    EXPECT_TRUE(list->downloadButton()->isEnabled());
    EXPECT_EQ(list->listTable()->selectionModel()->selectedRows().size(), 1);
    EXPECT_TRUE(m_presenter.alerts().isEmpty());
    // The screenshot is always saved, to the system temporary folder when NORVA_SHOTS is unset.
    const QString shots = qEnvironmentVariable("NORVA_SHOTS", QDir::tempPath());
    list->window()->grab().save(shots + "/wifi-list-window.png");
}

TEST_F(WiFiListJourneyTest, DownloadCards_StoredInTheDatafilesFolder_ListedInTheMenu_AndOpened)
{
    answerList({"Cards"});
    const QByteArray cards = datafileBytes("Cards");
    m_server->answer(QStringLiteral("//Cards.nv3"), {200, cards});
    WiFiListRequestController* list = requestList();
    ASSERT_TRUE(list);
    download(list, "Cards");
    // One answer with bytes takes exactly one GET.
    EXPECT_EQ(getsOf("//Cards.nv3"), 1);
    const QString stored = m_dir.filePath("Cards.nv3");
    // The datafile is stored under the test's folder with the title plus ".nv3".
    EXPECT_EQ(list->fullDatafileName(), stored);
    EXPECT_EQ(contentsOf(stored), cards);
    Document* opened = DocumentController::shared().documentForURL(QUrl::fromLocalFile(stored));
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->windowControllers().front()->window()->isVisible());
    QStringList datafiles;
    // The downloaded datafile must appear as "Cards" in the Datafiles menu.
    for (QAction* item : m_assembly->mainController().menus().datafilesMenu()->actions())
        datafiles.append(item->text());
    EXPECT_TRUE(datafiles.contains("Cards")) << datafiles.join('|').toStdString();
    EXPECT_TRUE(m_presenter.alerts().isEmpty()) << m_presenter.alertMessages().join('|').toStdString();
}

TEST_F(WiFiListJourneyTest, ARepliesOfZeroBytes_FollowedByExactlyOneMoreGet)
{
    answerList({"Cards"});
    const QByteArray cards = datafileBytes("Cards");
    WiFiListRequestController* list = requestList();
    ASSERT_TRUE(list);

    // The second answer is taken.
    m_server->answerNext(QStringLiteral("//Cards.nv3"), {200, ""});
    m_server->answer(QStringLiteral("//Cards.nv3"), {200, cards});
    download(list, "Cards");
    EXPECT_EQ(getsOf("//Cards.nv3"), 2);
    EXPECT_EQ(contentsOf(m_dir.filePath("Cards.nv3")), cards);
    // The opened document is closed and its file removed so the next round does not meet the
    // already-exists question.
    DocumentController::shared().documentForURL(QUrl::fromLocalFile(m_dir.filePath("Cards.nv3")))->close();
    QFile::remove(m_dir.filePath("Cards.nv3"));

    // Two empty answers, and no third request.
    m_server->answer(QStringLiteral("//Cards.nv3"), {200, ""});
    download(list, "Cards");
    // Two more GETs, 4 in all: after a second empty reply the download gives up, writes no file
    // and shows an alert.
    EXPECT_EQ(getsOf("//Cards.nv3"), 4);
    EXPECT_FALSE(QFile::exists(m_dir.filePath("Cards.nv3")));
    EXPECT_EQ(m_presenter.lastAlert().request.messageText, "Download Failed");
    EXPECT_EQ(m_presenter.lastAlert().request.informativeText, "Norva Mobile sent no datafile.");
}

TEST_F(WiFiListJourneyTest, FileThere_CancelKeepsItAndOpensNothing_ReplaceReplacesIt)
{
    answerList({"Cards"});
    const QByteArray mine = datafileBytes("Mine");
    const QString stored = m_dir.filePath("Cards.nv3");
    // The folder already holds a Cards.nv3 whose bytes differ from what the phone sends.
    QFile::copy(m_dir.filePath("source/Mine.nv3"), stored);
    const QByteArray theirs = datafileBytes("Cards");
    m_server->answer(QStringLiteral("//Cards.nv3"), {200, theirs});
    WiFiListRequestController* list = requestList();
    ASSERT_TRUE(list);

    // The scripted presenter answers the next alert with Cancel.
    m_presenter.answerAlertWithButton("Cancel");
    download(list, "Cards");
    ASSERT_EQ(m_presenter.alerts().size(), 1);
    const ScriptedPresenter::ShownAlert& asked = m_presenter.lastAlert();
    // The question is a window-modal alert, not a sheet, and Replace is its first button.
    EXPECT_FALSE(asked.sheet);
    EXPECT_EQ(asked.request.style, AlertRequest::Style::Warning);
    EXPECT_EQ(asked.request.messageText, "This datafile already exists.");
    EXPECT_EQ(asked.request.informativeText, "This action cannot be undone.\nAre you sure you want to replace it?");
    EXPECT_EQ(asked.request.buttons, QStringList({"Replace", "Cancel"}));
    EXPECT_EQ(contentsOf(stored), mine);
    // Cancel leaves the file as it was and opens nothing.
    EXPECT_FALSE(list->replaceExistingDatafile());
    EXPECT_FALSE(DocumentController::shared().documentForURL(QUrl::fromLocalFile(stored)));

    m_presenter.answerAlertWithButton("Replace");
    download(list, "Cards");
    // Replace is asked for again, so there are two alerts, and this time the phone's bytes
    // overwrite the file, which is then opened.
    EXPECT_EQ(m_presenter.alerts().size(), 2);
    EXPECT_TRUE(list->replaceExistingDatafile());
    EXPECT_EQ(contentsOf(stored), theirs);
    EXPECT_TRUE(DocumentController::shared().documentForURL(QUrl::fromLocalFile(stored)));
}

TEST_F(WiFiListJourneyTest, FileOpenInAWindow_IsNotReplaced)
{
    const QString stored = m_dir.filePath("Cards.nv3");
    writeRecords(stored, {"Name"}, {{"Mine", "text"}});
    const QByteArray mine = contentsOf(stored);
    ASSERT_TRUE(openWithCommand(stored));
    answerList({"Cards"});
    m_server->answer(QStringLiteral("//Cards.nv3"), {200, datafileBytes("Cards")});
    WiFiListRequestController* list = requestList();
    ASSERT_TRUE(list);
    download(list, "Cards");
    // An open datafile is refused outright with one alert, and no replace question is asked.
    ASSERT_EQ(m_presenter.alerts().size(), 1);
    EXPECT_EQ(m_presenter.lastAlert().request.messageText, "Download Failed");
    EXPECT_EQ(m_presenter.lastAlert().request.informativeText, "“Cards.nv3” is open. Close it before replacing it.");
    EXPECT_EQ(contentsOf(stored), mine);
}

TEST_F(WiFiListJourneyTest, TitlesThatAreNoFileName_AreNotListed_AndNothingIsWrittenOutside)
{
    // Path parts, dot names, an empty title, an embedded NUL and a number are all dropped, so only
    // "Safe" is listed.
    answerList({"../x", "a/b", "..", ".", "", QString("nul") + QChar(0), qint64(7), "Safe"});
    // The server would send "../x". The check is that nothing lands in the parent of the test
    // folder.
    m_server->answer(QStringLiteral("//../x.nv3"), {200, datafileBytes("x")});
    WiFiListRequestController* list = requestList();
    ASSERT_TRUE(list);
    EXPECT_EQ(rows(list), QStringList({"Safe"}));
    const QString outside = QFileInfo(m_dir.path()).dir().filePath("x.nv3");
    EXPECT_FALSE(QFile::exists(outside));
    EXPECT_TRUE(m_presenter.alerts().isEmpty());
}

TEST_F(WiFiListJourneyTest, ListFails_ConnectionFailed_ListUnchanged_ThenAReplyThatDoesNotDecodeEmptiesIt)
{
    answerList({"A", "B"});
    WiFiListRequestController* list = requestList();
    ASSERT_TRUE(list);
    ASSERT_EQ(rows(list), QStringList({"A", "B"}));

    // The server hangs up, then sends more than a list can be.
    const struct {
        FakeHttpServer::Response response;
        const char* reason;
    } failures[] = {
        {{200, "", 0, true}, "Reason = "},
        {{200, QByteArray(WiFiListRequestController::MaxListReplySize + 1, 'x')}, "Reason = The reply is too large."},
    };
    for (const auto& failure : failures) {
        m_server->answer(QStringLiteral("/"), failure.response);
        requestList();
        ASSERT_FALSE(m_presenter.alerts().isEmpty());
        EXPECT_EQ(m_presenter.lastAlert().request.messageText, "Connection Failed");
        EXPECT_TRUE(m_presenter.lastAlert().request.informativeText.contains(failure.reason))
            << m_presenter.lastAlert().request.informativeText.toStdString();
        // A failed request keeps the rows shown before it.
        EXPECT_EQ(rows(list), QStringList({"A", "B"}));
    }

    // A row chosen, then a reply that is no list: no rows, no Download.
    clickRow(list, 0);
    // Plain text, and a binary property list that is not a keyed archive, both fail to decode, and
    // either one empties the list.
    for (const QByteArray& reply : {QByteArray("File not found"), propertyListBytes(PlistArray{"A"}, PlistFormat::Binary)}) {
        m_server->answer(QStringLiteral("/"), {200, reply});
        requestList();
        EXPECT_TRUE(rows(list).isEmpty());
        EXPECT_FALSE(list->downloadButton()->isEnabled());
        // The list is refilled and a row chosen again, so the next reply starts from a chosen row.
        answerList({"A"});
        requestList();
        clickRow(list, 0);
    }
}

TEST_F(WiFiListJourneyTest, Traces_ListAndDownload)
{
    answerList({"Cards", "../x"});
    m_server->answer(QStringLiteral("//Cards.nv3"), {200, datafileBytes("Cards")});
    // Everything the program writes to stderr from the request to the end of the download is
    // captured.
    TraceCapture listing;
    WiFiListRequestController* list = requestList();
    ASSERT_TRUE(list);
    download(list, "Cards");
    // text() restores stderr, so the second capture below starts on a clean file.
    const QString traces = listing.text();
    // The traces include the left-out "../x" title with its reason, and the success of both the
    // list and the download.
    for (const char* line : {"  \nNetService did stop\n\n",
                             "  Left out the title \"../x\": it cannot name a datafile.\n",
                             "  List download successful\n", "  File download successful\n"})
        EXPECT_TRUE(traces.contains(QString::fromUtf8(line))) << line << " in " << traces.toStdString();

    TraceCapture failing;
    m_server->answer(QStringLiteral("/"), {200, "File not found"});
    requestList();
    EXPECT_TRUE(failing.text().contains("  List download failed\n"));
}

TEST_F(WiFiListJourneyTest, TheMobileEditionAnswers_IncorrectDatafileType_AndNoList)
{
    // Replaces the 8080 server with one answering as the mobile edition on 8088.
    m_server = listenAsMobileApp(*m_network, 8088);
    EXPECT_TRUE(chooseMenuItem(QApplication::activeWindow(), "startWiFiListRequest:"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_presenter.alerts().isEmpty(); }, 5000));
    EXPECT_EQ(m_presenter.lastAlert().request.messageText, "Incorrect Datafile Type");
    // Nothing is synchronised here: the text says only which edition to open.
    EXPECT_EQ(m_presenter.lastAlert().request.informativeText,
              "Norva Mobile answered, but datafiles are fetched from Norva Mobile PLUS.\nOpen the "
              "WiFi Server page in Norva Mobile PLUS, then try again.");
    settle();
    // The edition is told apart before any HTTP request is made, so the server logs none.
    EXPECT_TRUE(m_server->requests().isEmpty());
    EXPECT_TRUE(listWindow()->discovery().iPhonePath().endsWith(":8088/"));
}

TEST_F(WiFiListJourneyTest, ThePickersCancel_ClosesTheWindow)
{
    // A second server at the same addresses and port makes two candidates, which brings up the
    // port picker.
    m_network->servers.append({QStringLiteral("Phone"), m_network->servers.front().addresses, 8080});
    EXPECT_TRUE(chooseMenuItem(QApplication::activeWindow(), "startWiFiListRequest:"));
    PortNumberSheetController* picker = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // The picker is found by its controller type with an empty key. The wait ends once it
        // exists.
        return (picker = VKSheetController::findControllerForObject<PortNumberSheetController>(QVariant()));
    }, 5000));
    WiFiListRequestController* list = listWindow();
    ASSERT_TRUE(list && list->window()->isVisible());
    QTest::mouseClick(picker->cancelButton(), Qt::LeftButton);
    // Cancelling the picker hides the list window, stops browsing, and sends no request.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !list->window()->isVisible(); }, 3000));
    EXPECT_FALSE(list->discovery().isBrowsing());
    EXPECT_TRUE(m_server->requests().isEmpty());
}

TEST_F(WiFiListJourneyTest, TheCommandTwice_OneWindowAndANewRequest_DoneClosesIt)
{
    answerList({"A"});
    WiFiListRequestController* first = requestList();
    ASSERT_TRUE(first);
    // The second time from a datafile's window.
    const QString cards = m_dir.filePath("Cards.nv3");
    writeRecords(cards, {"Name"}, {{"Mine", "text"}});
    // The start window is activated before the datafile is opened, so the second command comes
    // from the editor's window.
    activate(&m_assembly->startWindow());
    EditorWindowController* editor = openWithCommand(cards);
    ASSERT_TRUE(editor);
    QTest::mouseClick(first->doneButton(), Qt::LeftButton);
    EXPECT_FALSE(first->window()->isVisible());
    EXPECT_FALSE(first->discovery().isBrowsing());
    answerList({"A", "B"});
    ASSERT_TRUE(chooseMenuItem(editor->window(), "startWiFiListRequest:"));
    // The second command reuses the hidden window and sends a new request: two in all.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_server->requests().size() == 2; }, 5000));
    settle();
    WiFiListRequestController* second = listWindow();
    EXPECT_EQ(second, first);
    EXPECT_TRUE(second->window()->isVisible());
    EXPECT_EQ(m_server->requests().size(), 2);
    EXPECT_EQ(rows(second), QStringList({"A", "B"}));
    // Only one window with the list title may exist.
    int windows = 0;
    for (QWidget* window : QApplication::topLevelWidgets())
        windows += window->windowTitle().startsWith(ListTitle) ? 1 : 0;
    EXPECT_EQ(windows, 1);
}

TEST_F(WiFiListJourneyTest, TheOverwriteQuestionAsItLooks)
{
    answerList({"Cards"});
    writeRecords(m_dir.filePath("Cards.nv3"), {"Name"}, {{"Mine", "text"}});
    m_server->answer(QStringLiteral("//Cards.nv3"), {200, datafileBytes("Cards")});
    WiFiListRequestController* list = requestList();
    ASSERT_TRUE(list);
    QtPresenter onScreen;
    // An on-screen presenter is used for this test so that a real QMessageBox appears, and the
    // scripted one is restored after.
    Presenter::setShared(&onScreen);
    const QString shots = qEnvironmentVariable("NORVA_SHOTS", QDir::tempPath());
    QString question;
    QTimer answer;
    // Every 50 ms, any visible message box has its text recorded, is saved as a picture, and is
    // cancelled. This ends the modal wait inside download.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(window);
            if (!box || !box->isVisible())
                continue;
            question = box->text();
            box->grab().save(shots + "/wifi-list-overwrite.png");
            for (QAbstractButton* button : box->buttons())
                if (button->text() == "Cancel")
                    button->click();
        }
    });
    answer.start(50);
    download(list, "Cards");
    answer.stop();
    Presenter::setShared(&m_presenter);
    EXPECT_EQ(question, "This datafile already exists.");
}

TEST(WiFiListRequestControllerTest, OverwriteDidEnd_SetsTheAnswerFromTheReturnCode)
{
    WiFiListRequestController list;
    // AlertFirstButtonReturn (Replace) sets the answer to true, and the second button sets it to
    // false.
    list.overWriteConfirmed(AlertFirstButtonReturn);
    EXPECT_TRUE(list.replaceExistingDatafile());
    list.overWriteConfirmed(AlertSecondButtonReturn);
    EXPECT_FALSE(list.replaceExistingDatafile());
    EXPECT_TRUE(list.overwriteConfirmedRan());
    // The progress panel is shown, its message changed, and hidden again without any network.
    list.startIndeterminateProgressPanel("Working");
    EXPECT_TRUE(list.progressPanel()->isVisible());
    list.incrementProgressPanel("Still working");
    EXPECT_EQ(list.progressPanel()->message(), "Still working");
    list.endIndeterminateProgressPanel();
    EXPECT_FALSE(list.progressPanel()->isVisible());
}

TEST_F(WiFiListJourneyTest, FrozenPeer_CancelStopsTheListOrTheDownloadAtOnceAndQuietly)
{
    answerList({"A", "B"});
    WiFiListRequestController* list = requestList();
    ASSERT_TRUE(list);
    ASSERT_EQ(rows(list), QStringList({"A", "B"}));
    // A peer that takes the request and never answers in a test's time.
    const FakeHttpServer::Response frozen{200, "never", 0, false, 3600000};
    QElapsedTimer clock;

    // The list asked again: Cancel.
    m_server->answer(QStringLiteral("/"), frozen);
    // The stop waits until one request beyond those already held has reached the server.
    stopWhenWaiting(list, "Getting the list...", m_server->requests().size() + 1, false);
    clock.start();
    ASSERT_TRUE(chooseMenuItem(&m_assembly->startWindow(), "startWiFiListRequest:"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return m_cancelOffered && !HttpExchange::isWaiting(); }, 10000));
    settle();
    // Cancel must end a frozen exchange well within 5 s, with no alert, the rows kept and the
    // window still open.
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(m_presenter.alerts().isEmpty())
        << m_presenter.alertMessages().join('|').toStdString();
    EXPECT_EQ(rows(list), QStringList({"A", "B"}));
    EXPECT_FALSE(list->progressPanel()->isVisible());
    EXPECT_TRUE(list->window()->isVisible());

    // A download: Escape.
    m_server->answer(QStringLiteral("//A.nv3"), frozen);
    // For the download, Escape on the panel is used instead of Cancel.
    stopWhenWaiting(list, "Downloading...", m_server->requests().size() + 1, true);
    clock.restart();
    download(list, "A");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return m_cancelOffered && !HttpExchange::isWaiting(); }, 10000));
    settle();
    EXPECT_LT(clock.elapsed(), 5000);
    // A single GET: cancelling does not retry, and no file is written.
    EXPECT_EQ(getsOf("//A.nv3"), 1);
    EXPECT_TRUE(m_presenter.alerts().isEmpty())
        << m_presenter.alertMessages().join('|').toStdString();
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath("A.nv3")));
    EXPECT_FALSE(list->progressPanel()->isVisible());
    EXPECT_FALSE(list->progressPanel()->cancelButton()->isVisible());
}

// The command again once the phone has gone: the window greys the list of the phone it
// has not found again, says that it is looking, and Escape closes it, stopping the search;
// the phone back, its list comes and the line says no more.
TEST_F(WiFiListJourneyTest, NoPhoneFound_TheWindowSaysItIsLooking_EscapeClosesIt)
{
    answerList({"A", "B"});
    WiFiListRequestController* list = requestList();
    ASSERT_TRUE(list);
    ASSERT_EQ(rows(list), QStringList({"A", "B"}));
    EXPECT_EQ(list->searchStatus()->text(), "");
    QTest::mouseClick(list->doneButton(), Qt::LeftButton);

    // The found servers are kept so the phone can be brought back later.
    const QList<FakeServiceBrowser::Server> phone = m_network->servers;
    m_network->servers.clear();
    ASSERT_TRUE(chooseMenuItem(&m_assembly->startWindow(), "startWiFiListRequest:"));
    settle();
    ASSERT_TRUE(list->window()->isVisible());
    // With no phone found, the old list is greyed, a status line says it is looking, and Download
    // is off.
    EXPECT_FALSE(list->listTable()->isEnabled());
    EXPECT_TRUE(list->searchStatus()->isVisible());
    EXPECT_EQ(list->searchStatus()->text(), "Looking for Norva Mobile PLUS on the network...");
    EXPECT_FALSE(list->downloadButton()->isEnabled());

    activate(list->window());
    // Escape closes the window and stops the search.
    QTest::keyClick(list->window(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !list->window()->isVisible(); }, 2000));
    EXPECT_FALSE(list->discovery().isBrowsing());

    m_network->servers = phone;
    answerList({"C"});
    ASSERT_TRUE(chooseMenuItem(&m_assembly->startWindow(), "startWiFiListRequest:"));
    // With the phone back, its list replaces the old rows, the status line is emptied and the
    // table is enabled again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows(list) == QStringList{"C"}; }, 5000));
    EXPECT_EQ(list->searchStatus()->text(), "");
    EXPECT_TRUE(list->listTable()->isEnabled());
}

// A datafile downloaded and opened, looked at, downloaded again (refused: it is open), then
// closed without a change: its file keeps the bytes the phone sent.
TEST_F(WiFiListJourneyTest,
       DownloadedRefusedAgainAndClosedUnchanged_KeepsItsBytesUnderWindowManager)
{
    answerList({"Cards"});
    const QByteArray cards = datafileBytes("Cards");
    m_server->answer(QStringLiteral("//Cards.nv3"), {200, cards});
    WiFiListRequestController* list = requestList();
    ASSERT_TRUE(list);
    download(list, "Cards");
    const QString stored = m_dir.filePath("Cards.nv3");
    Document* opened = DocumentController::shared().documentForURL(QUrl::fromLocalFile(stored));
    ASSERT_TRUE(opened);
    QWidget* window = opened->windowControllers().front()->window();
    activate(window);
    // The window manager places and frames it meanwhile, as for a user.
    QTest::qWait(1500);

    activate(list->window());
    download(list, "Cards");
    // The second download is refused because the datafile is open: exactly one "Download Failed"
    // alert.
    ASSERT_EQ(m_presenter.alertMessages(), QStringList{"Download Failed"});
    activate(window);
    QTest::qWait(500);
    QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
    // Flushes deferred deletes so the closed document is gone before it is looked up.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(DocumentController::shared().documentForURL(QUrl::fromLocalFile(stored)));
    // The lines that changed, to read in a failure.
    const QList<QByteArray> was = cards.split('\n');
    const QList<QByteArray> now = contentsOf(stored).split('\n');
    QStringList changed;
    // Runs to the longer of the two line lists. value() gives an empty array past an end, so lines
    // that were added or dropped show as changes.
    for (qsizetype line = 0; line < std::max(was.size(), now.size()); ++line)
        if (was.value(line) != now.value(line))
            changed.append(QString::fromUtf8(was.value(line) + " -> " + now.value(line)));
    EXPECT_TRUE(changed.isEmpty()) << changed.join('\n').toStdString();
}

// The list worked with the keyboard alone: arrows choose a row and Return downloads it; Tab
// leaves the list for Download, which Space presses; Alt+D presses it from the list.
TEST_F(WiFiListJourneyTest, DownloadByKeysAlone_ReturnSpaceAndAltDUnderWindowManager)
{
    answerList({"A", "B", "C"});
    QHash<QString, QByteArray> sent;
    for (const QString title : {"A", "B", "C"}) {
        sent.insert(title, datafileBytes(title));
        m_server->answer("//" + title + ".nv3", {200, sent.value(title)});
    }
    WiFiListRequestController* list = requestList();
    ASSERT_TRUE(list);
    ASSERT_EQ(rows(list), QStringList({"A", "B", "C"}));
    // Gives the chosen title only when exactly one row is selected, and an empty string otherwise.
    const auto chosen = [list] {
        const QModelIndexList selected = list->listTable()->selectionModel()->selectedRows();
        return selected.size() == 1 ? selected.front().data().toString() : QString();
    };
    // Stored and opened, its window in front before the user goes back to the list.
    const auto downloaded = [&](const QString& title) {
        const QString path = m_dir.filePath(title + ".nv3");
        // Waits for the stored bytes to match what was sent, then for the opened document's window
        // to become active.
        if (!QTest::qWaitFor([&] { return contentsOf(path) == sent.value(title); }, 5000))
            return false;
        Document* opened = DocumentController::shared().documentForURL(QUrl::fromLocalFile(path));
        return opened && QTest::qWaitForWindowActive(opened->windowControllers().front()->window());
    };
    activate(list->window());
    // The window opens with the keyboard in its list.
    EXPECT_EQ(QApplication::focusWidget(), list->listTable());

    // Ctrl+Home, Down: the second row; Return downloads it.
    pressInFront(Qt::Key_Home, Qt::ControlModifier);
    pressInFront(Qt::Key_Down);
    EXPECT_EQ(chosen(), "B");
    if (qEnvironmentVariableIsSet("NORVA_SHOTS"))
        list->window()->grab().save(qEnvironmentVariable("NORVA_SHOTS") + "/wifi-list-keys.png");
    pressInFront(Qt::Key_Return);
    EXPECT_TRUE(downloaded("B")) << "Return in the list did not download";

    // Back in the list: Down to the third row, Tab to Download, Space.
    activate(list->window());
    EXPECT_EQ(QApplication::focusWidget(), list->listTable());
    pressInFront(Qt::Key_Down);
    EXPECT_EQ(chosen(), "C");
    pressInFront(Qt::Key_Tab);
    // Tab moves focus to Download without changing the chosen row.
    EXPECT_EQ(chosen(), "C") << "Tab moved the row";
    EXPECT_EQ(QApplication::focusWidget(), list->downloadButton());
    pressInFront(Qt::Key_Space);
    EXPECT_TRUE(downloaded("C")) << "Space on Download did not download";

    // Shift+Tab back into the list, Up twice to the first row, Alt+D.
    activate(list->window());
    pressInFront(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), list->listTable());
    pressInFront(Qt::Key_Up);
    pressInFront(Qt::Key_Up);
    EXPECT_EQ(chosen(), "A");
    // Alt+D presses Download while focus is still in the list.
    pressInFront(Qt::Key_D, Qt::AltModifier);
    EXPECT_TRUE(downloaded("A")) << "Alt+D did not download";
    EXPECT_TRUE(m_presenter.alerts().isEmpty())
        << m_presenter.alertMessages().join('|').toStdString();
}

// No phone found again: the rows of the one that answered before stay greyed and cannot be
// chosen, so that nothing is downloaded from a phone that is gone.
TEST_F(WiFiListJourneyTest, SearchTimedOut_TheOldRowsCannotBeChosenAgain)
{
    answerList({"A", "B"});
    WiFiListRequestController* list = requestList();
    ASSERT_TRUE(list);
    ASSERT_EQ(rows(list), QStringList({"A", "B"}));
    QTest::mouseClick(list->doneButton(), Qt::LeftButton);

    m_network->servers.clear();
    ASSERT_TRUE(chooseMenuItem(&m_assembly->startWindow(), "startWiFiListRequest:"));
    // Waits for the discovery's time-out report, plus 5 s of slack.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m_presenter.alertMessages().contains("Timed Out Connecting to Server"); },
        WiFiDiscovery::TimeOutReportDelay + 5000));
    settle();
    // After the time-out the looking line is hidden, but the old rows stay.
    EXPECT_FALSE(list->searchStatus()->isVisible());
    clickRow(list, 1);
    // Neither a click nor the Down key can choose an old row, so Download stays off and B is never
    // requested.
    EXPECT_TRUE(list->listTable()->selectionModel()->selectedRows().isEmpty());
    EXPECT_FALSE(list->downloadButton()->isEnabled());
    activate(list->window());
    list->listTable()->setFocus();
    QTest::keyClick(list->listTable(), Qt::Key_Down);
    EXPECT_FALSE(list->downloadButton()->isEnabled());
    EXPECT_EQ(m_server->requestedPaths().count("//B.nv3"), 0);
}
