// Text sent to the running program from the desktop (over its services socket, or by a
// second "norva --service ..." process) becomes a record of the preferred datafile.
#include "JourneyTestBase.h"

#include "CurrentRecordEngine.h"
#include "FakeBrowserBridge.h"
#include "RecordData.h"
#include "ServicesEndpoint.h"
#include "SystemLog.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLocalSocket>
#include <QMimeData>
#include <QProcess>
#include <QtEndian>

namespace {

// Fixture that starts the program with its services socket inside this test's own folder. Its
// helpers store the preferred datafile, send requests, and read back which records the window then
// holds.
class ServicesJourneyTest : public JourneyTestBase {
protected:
    // The returned options carry only the endpoint path. Every other launch option keeps its
    // default-constructed value.
    ApplicationAssembly::LaunchOptions launchOptions() override
    {
        ApplicationAssembly::LaunchOptions options;
        options.servicesEndpoint = endpointPath();
        return options;
    }

    // The runtime folder of this test alone, so tests running side by side never meet.
    QString endpointPath() const { return m_dir.filePath("norva-services"); }

    // The decoded reply. A default Answer has result false and an empty reason, and that is what
    // ask() returns when the reply is not a dictionary.
    struct Answer {
        bool result = false;
        QString reason;
    };

    // Sends the request over the socket as another program would, and waits for the
    // answer while the program serves it.
    Answer ask(const QString& service, const QString& text)
    {
        // Plain text is wrapped in a pasteboard with a single format. A text request therefore
        // goes through the same encoding as a clipboard holding several kinds of data.
        QMimeData pasteboard;
        pasteboard.setText(text);
        return ask(service, pasteboard);
    }
    // Connects, writes one encoded request, then waits up to ten seconds for a complete
    // length-prefixed reply, which it decodes as a property list.
    Answer ask(const QString& service, const QMimeData& pasteboard)
    {
        QLocalSocket socket;
        socket.connectToServer(endpointPath());
        // EXPECT rather than ASSERT, since this helper returns a value. After a failed connect the
        // write still happens and the wait below times out.
        EXPECT_TRUE(socket.waitForConnected(3000));
        socket.write(ServicesEndpoint::encodeRequest(service, pasteboard));
        QByteArray bytes;
        // Accumulates everything read so far. The reply is complete once the four-byte big-endian
        // length prefix is present and at least that many bytes follow it. For example, a prefix
        // of 0x00000020 (32) is complete at 36 bytes or more.
        const auto whole = [&] {
            bytes += socket.readAll();
            return bytes.size() >= 4 &&
                   bytes.size() >= 4 + qint64(qFromBigEndian<quint32>(bytes.constData()));
        };
        // qWaitFor spins the event loop, so the program in this same process can serve the request
        // while the test waits.
        EXPECT_TRUE(QTest::qWaitFor(whole, 10000));
        // The four length bytes are skipped, and the remainder is parsed as the property list.
        const PlistReadResult read = readPropertyList(QByteArrayView(bytes).sliced(4));
        const PlistDictionary* reply = read.value.asDictionary();
        if (!reply)
            return {};
        // The reply dictionary gives "Result" as a boolean and "Reason" as a string.
        return {reply->value("Result").boolValue(), reply->value("Reason").stringValue()};
    }

    // setObject takes the value first and the key second, so the path is stored under the given
    // key.
    void prefer(const QString& key, const QString& path) { m_defaults.setObject(path, key); }

    // The program reads these two keys for the sounds played after a request succeeds or fails;
    // tests compare them against m_presenter.playedSounds().
    void setSounds(const QString& success, const QString& failure)
    {
        m_defaults.setObject(success, "SevicesSuccessSound");
        m_defaults.setObject(failure, "SevicesFaliureSound");
    }

    // Finds the document open for the path's file URL and returns its first window controller. It
    // returns nullptr when the datafile is not open.
    static EditorWindowController* editorOf(const QString& path)
    {
        Document* document = DocumentController::shared().documentForURL(QUrl::fromLocalFile(path));
        return document ? static_cast<EditorWindowController*>(
                              document->windowControllers().front().get())
                        : nullptr;
    }

    // Texts of the records at indices 0 up to selectedRecordCount() - 1, in index order.
    static QStringList texts(EditorWindowController* editor)
    {
        QStringList texts;
        for (qint64 i = 0; i < editor->engine().selectedRecordCount(); ++i)
            texts.append(editor->engine().recordAtIndex(i)->textString());
        return texts;
    }
};

} // namespace

TEST_F(ServicesJourneyTest, TextService_ClosedDatafileOpensInFrontWithTheRecord)
{
    // The five-record fixture: after one record is added the selection holds six.
    const QString path = copyFixture("five.nv3");
    prefer("PreferredServicesDatafilePath", path);
    setSounds("Glass", "Basso");

    const Answer answer = ask("addToPreferred", "Hello from the desktop");

    EXPECT_TRUE(answer.result) << answer.reason.toStdString();
    EditorWindowController* editor = editorOf(path);
    ASSERT_TRUE(editor);
    // The service brings the datafile's window to the front, so it must become the active window.
    EXPECT_TRUE(QTest::qWaitForWindowActive(editor->window()));
    EXPECT_EQ(editor->engine().selectedRecordCount(), 6);
    EXPECT_EQ(editor->engine().currentRecord()->textString(), "Hello from the desktop");
    EXPECT_EQ(m_presenter.playedSounds(), QStringList{"Glass"});
    // The grab only proves the window renders. The image is saved only when NORVA_SHOTS names a
    // folder.
    const QPixmap shot = editor->window()->grab();
    EXPECT_FALSE(shot.isNull());
    if (qEnvironmentVariableIsSet("NORVA_SHOTS"))
        shot.save(qEnvironmentVariable("NORVA_SHOTS") + "/service-text.png");
}

TEST_F(ServicesJourneyTest, TextService_OpenDatafileReachedByLinkOrTildeGetsNoSecondWindow)
{
    const QString path = copyFixture("five.nv3");
    // This datafile is opened first, and a second one is then put in front of it, so the service
    // has to bring this one back rather than open it again.
    EditorWindowController* editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    // Another datafile in front of it.
    ASSERT_TRUE(openWithCommand(copyFixture("good.nv3")));
    // A symbolic link to the same open file: the request must resolve to the already open
    // document.
    const QString link = m_dir.filePath("linked.nv3");
    ASSERT_TRUE(QFile::link(path, link));
    const QByteArray home = qgetenv("HOME");
    // HOME points at m_dir while the tilde path is requested, so "~" expands there. It is restored
    // straight after the two requests.
    qputenv("HOME", m_dir.path().toUtf8());

    prefer("PreferredServicesDatafilePath", link);
    EXPECT_TRUE(ask("addToPreferred", "by link").result);
    prefer("PreferredServicesDatafilePath", "~/five.nv3");
    EXPECT_TRUE(ask("addToPreferred", "by tilde").result);
    qputenv("HOME", home);

    // Neither the link nor the tilde path opened a third document or a second window on the first
    // one.
    EXPECT_EQ(DocumentController::shared().documents().size(), 2u);
    EXPECT_EQ(editor->document()->windowControllers().size(), 1u);
    EXPECT_TRUE(QTest::qWaitForWindowActive(editor->window()));
    // The five records plus the two added by link and by tilde make seven.
    EXPECT_EQ(texts(editor).size(), 7);
    EXPECT_TRUE(texts(editor).contains("by link"));
    EXPECT_TRUE(texts(editor).contains("by tilde"));
    // No sound was named.
    EXPECT_TRUE(m_presenter.playedSounds().isEmpty());
}

TEST_F(ServicesJourneyTest, Failures_AreLoggedAnsweredWithTheReasonAndSoundTheFailure)
{
    setSounds("Glass", "Basso");
    const QString missing = m_dir.filePath("missing.nv3");
    prefer("PreferredServicesDatafilePath", missing);
    // Captures log lines from here on, so the count below sees only this failure.
    ScopedLogCapture log;

    const Answer unopenable = ask("addToPreferred", "lost?");

    EXPECT_FALSE(unopenable.result);
    // Exactly one line is logged, and the answer's reason is that same line, word for word.
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].startsWith("Unable to open " + missing + ": Error "))
        << log.lines()[0].toStdString();
    EXPECT_EQ(unopenable.reason, log.lines()[0]);
    // A failed open leaves no document behind and shows no alert; the failure reaches the user
    // only through the log, the answer and the sound.
    EXPECT_TRUE(DocumentController::shared().documents().empty());
    EXPECT_TRUE(m_presenter.alerts().isEmpty());

    // A datafile being synchronised refuses the record.
    const QString path = copyFixture("five.nv3");
    EditorWindowController* editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    // Syncing is switched on only for this request and off straight after, so later steps meet a
    // normal datafile.
    editor->engine().setNowSyncing(true);
    prefer("PreferredServicesDatafilePath", path);
    const Answer refused = ask("addToPreferred", "not now");
    editor->engine().setNowSyncing(false);

    EXPECT_FALSE(refused.result);
    EXPECT_FALSE(refused.reason.isEmpty());
    // The refused record was not added: the fixture still has five.
    EXPECT_EQ(editor->engine().selectedRecordCount(), 5);
    // Each of the two failures so far played the failure sound.
    EXPECT_EQ(m_presenter.playedSounds(), QStringList({"Basso", "Basso"}));

    // No datafile chosen.
    prefer("PreferredServicesDatafilePath", "");
    EXPECT_FALSE(ask("addToPreferred", "nowhere").result);
    // An unknown service name is answered with false as well.
    EXPECT_EQ(ask("noSuchService", "x").result, false);
}

TEST_F(ServicesJourneyTest, TwoServices_EachUsesItsOwnDatafile)
{
    const QString forText = copyFixture("five.nv3");
    const QString forLinks = copyFixture("good.nv3");
    prefer("PreferredServicesDatafilePath", forText);
    prefer("PreferredServicesDatafilePathForURLs", forLinks);
    setSounds("Glass", "Basso");

    // The bridge starts with no browser running, so the first link request finds no page.
    FakeBrowserBridge browsers;
    EXPECT_TRUE(ask("addToPreferred", "some text").result);
    // No browser: the link's datafile comes to the front unchanged.
    const Answer refused = ask("addToPreferredWithURL", "https://example.org/");
    EXPECT_FALSE(refused.result);
    EXPECT_EQ(refused.reason, "No web page could be added.");
    // Once a browser shows a page, the link service takes that page's title and address rather
    // than the text sent.
    browsers.run("Vivl");
    browsers.showPage("Vivl", "https://example.org/front", "Front");
    EXPECT_TRUE(ask("addToPreferredWithURL", "sent along").result);

    EditorWindowController* text = editorOf(forText);
    EditorWindowController* links = editorOf(forLinks);
    ASSERT_TRUE(text && links);
    EXPECT_TRUE(texts(text).contains("some text"));
    // The record is the title, a blank line, the address, a blank line, then the sent text.
    EXPECT_TRUE(texts(links).contains("Front\n\nhttps://example.org/front\n\nsent along"));
    EXPECT_TRUE(QTest::qWaitForWindowActive(links->window()));
    // The sounds play in request order: success, failure, success.
    EXPECT_EQ(m_presenter.playedSounds(), QStringList({"Glass", "Basso", "Glass"}));
}

TEST_F(ServicesJourneyTest, WebPageService_EmptyClipboard_AddsThePageWithoutAPaste)
{
    const QString path = copyFixture("good.nv3");
    prefer("PreferredServicesDatafilePathForURLs", path);
    FakeBrowserBridge browsers;
    browsers.run("Vivl");
    browsers.showPage("Vivl", "https://example.org/front", "Front");
    // The clipboard is emptied so that parsing add-link with no text finds nothing to send.
    QGuiApplication::clipboard()->clear();

    QString error;
    // For add-link, parsing succeeds even with an empty clipboard and gives a pasteboard with no
    // formats. The same empty clipboard makes add-text fail later in this file.
    const std::optional<ServiceCommand> command =
        ServiceCommand::parse({"--service", "add-link"}, error);
    ASSERT_TRUE(command) << error.toStdString();
    EXPECT_TRUE(command->pasteboard->formats().isEmpty());
    const Answer answer = ask(command->service, *command->pasteboard);
    EXPECT_TRUE(answer.result) << answer.reason.toStdString();
    EditorWindowController* editor = editorOf(path);
    ASSERT_TRUE(editor);
    // With nothing pasted, the record ends after the address and its two newlines.
    EXPECT_EQ(editor->engine().currentRecord()->textString(),
              "Front\n\nhttps://example.org/front\n\n");
    EXPECT_TRUE(m_presenter.alerts().isEmpty());

    // A clipboard holding empty text pastes nothing, yet the page was added: success, so
    // that nothing retries and adds it twice.
    const qsizetype records = editor->engine().catalog()->count();
    // A pasteboard that holds a text format whose text is empty.
    QMimeData emptyText;
    emptyText.setText(QString());
    const Answer added = ask(command->service, emptyText);
    EXPECT_TRUE(added.result) << added.reason.toStdString();
    EXPECT_EQ(editor->engine().catalog()->count(), records + 1);
    EXPECT_EQ(editor->engine().currentRecord()->textString(),
              "Front\n\nhttps://example.org/front\n\n");
}

TEST_F(ServicesJourneyTest, SecondProcess_HandsItsTextToTheRunningProgram)
{
    const QString path = copyFixture("five.nv3");
    prefer("PreferredServicesDatafilePath", path);
    // The child runs offscreen, needing no display. XDG_RUNTIME_DIR is pointed at m_dir, where
    // endpointPath() lies, so the child reaches this test's program.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", m_dir.path());
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);

    process.start(NORVA_EXECUTABLE, {"--service", "add-text", "Hello"});
    // The event loop is kept turning while the child runs, because the program serving its request
    // lives in this process. waitForFinished() would block it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 30000));
    // Exit code 0 on success; on failure the child's stderr is shown.
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EditorWindowController* editor = editorOf(path);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->engine().currentRecord()->textString(), "Hello");

    // A refusal exits 1 with the reason.
    prefer("PreferredServicesDatafilePathForURLs", path);
    process.start(NORVA_EXECUTABLE, {"--service", "add-link", "https://example.org/"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_EQ(process.readAllStandardError().trimmed(), "No web page could be added.");
}

namespace {

// "norva --service add-text TEXT" with no Norva running: the program starts and then
// serves the request itself.
class ServiceAtLaunchJourneyTest : public ServicesJourneyTest {
protected:
    // Runs before the program is assembled. The fixture and its preference must already be in
    // place, because the request given at launch is served as soon as the program starts. The base
    // options keep the socket, so later requests still arrive.
    ApplicationAssembly::LaunchOptions launchOptions() override
    {
        m_path = copyFixture("five.nv3");
        prefer("PreferredServicesDatafilePath", m_path);
        QString error;
        ApplicationAssembly::LaunchOptions options = ServicesJourneyTest::launchOptions();
        options.serviceRequest =
            ServiceCommand::parse({"--service", "add-text", "Sent before Norva ran"}, error);
        // A failed parse yields nullopt, so the launch simply carries no request.
        EXPECT_TRUE(options.serviceRequest) << error.toStdString();
        return options;
    }

    QString m_path;
};

} // namespace

TEST_F(ServiceAtLaunchJourneyTest, RequestGivenAtLaunch_IsServedOnceStarted)
{
    // The launch request is served once startup ends, so the editor is waited for rather than
    // looked up at once.
    ASSERT_TRUE(QTest::qWaitFor([this] { return editorOf(m_path) != nullptr; }, 5000));
    EXPECT_EQ(editorOf(m_path)->engine().currentRecord()->textString(), "Sent before Norva ran");
    // And the socket serves the next one.
    EXPECT_TRUE(ask("addToPreferred", "and after").result);
    EXPECT_TRUE(texts(editorOf(m_path)).contains("and after"));

    QString error;
    // An unknown service word fails to parse and sets the usage text as the error.
    EXPECT_FALSE(ServiceCommand::parse({"--service", "add-picture"}, error));
    EXPECT_EQ(error, "Usage: norva --service add-text|add-link [TEXT]");
    // Without a text the clipboard is sent, all the kinds of it there are.
    auto* clipboard = new QMimeData;
    clipboard->setText("copied");
    clipboard->setData("text/rtf", "{\\rtf1 copied}");
    clipboard->setData("application/x-other", "left");
    QGuiApplication::clipboard()->setMimeData(clipboard);
    const std::optional<ServiceCommand> copied =
        ServiceCommand::parse({"--service", "add-link"}, error);
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->service, "addToPreferredWithURL");
    // Plain text and RTF are kept in that order; the unrecognised type is dropped.
    EXPECT_EQ(copied->pasteboard->formats(), QStringList({"text/plain", "text/rtf"}));
    QGuiApplication::clipboard()->clear();
    // With the clipboard cleared and no text given, add-text has nothing to send and fails with
    // this message.
    EXPECT_FALSE(ServiceCommand::parse({"--service", "add-text"}, error));
    EXPECT_EQ(error, "The clipboard holds no text or picture to add.");
}

TEST_F(ServicesJourneyTest, TextService_CtrlSWithoutAClickSavesTheDatafileUnderWindowManager)
{
    // A datafile written by the base fixture: one field, Name (N), and one record, Ann.
    const QString path = writeDatafile("notes.nv3", {{"N", "Name"}}, {{"Ann", ""}});
    prefer("PreferredServicesDatafilePath", path);

    const Answer answer = ask("addToPreferred", "Kept from the desktop");

    EXPECT_TRUE(answer.result) << answer.reason.toStdString();
    EditorWindowController* editor = editorOf(path);
    ASSERT_TRUE(editor);
    // The window must become active within two seconds of the service bringing it to the front.
    EXPECT_TRUE(QTest::qWaitFor(
        [editor] { return QApplication::activeWindow() == editor->window(); }, 2000));
    // Save, Close and Print must already be enabled in the window's menus, with no click in the
    // window first.
    for (const char* selector : {"saveDocument:", "performClose:", "printDocument:"})
        EXPECT_TRUE(enabledInMenus(editor->window(), QString::fromLatin1(selector))) << selector;
    // The added record left the document edited, so a successful save is visible as this flag
    // clearing.
    ASSERT_TRUE(editor->document()->isDocumentEdited());
    // Saving is allowed a moment after the window comes to the front.
    EXPECT_TRUE(QTest::qWaitFor([editor] { return editor->canSaveChanges(); }, 3000));
    // Ctrl+S goes to the front window as a key press only.
    pressInFront(Qt::Key_S, Qt::ControlModifier);
    // On failure, the message names the focused widget's class and the number of save panels and
    // alerts the presenter saw.
    EXPECT_FALSE(editor->document()->isDocumentEdited())
        << "Ctrl+S saved; focus on "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                        : "none")
        << ", save panels " << m_presenter.savePanels().size() << ", alerts "
        << m_presenter.alerts().size();
}
