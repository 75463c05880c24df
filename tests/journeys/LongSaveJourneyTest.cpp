// A save long enough to show its panel: what the program is asked meanwhile (a desktop
// service, the window manager's close of the panel, keys typed into it, a quit) neither
// reaches the datafile the save's worker reads nor is marked saved with it.
#include "JourneyTestBase.h"

#include "Application.h"
#include "DatafileDocument.h"
#include "FreeformTextView.h"
#include "ProgressPanel.h"
#include "RecordData.h"
#include "SafeFileWriter.h"
#include "ServicesEndpoint.h"

#include <QLocalSocket>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QWindow>
#include <QtEndian>

#include <functional>
#include <memory>

namespace {

// The test's slowed disk: each write waits this long before it replaces the file, well
// past the panel's delay.
constexpr int WriteDelayMilliseconds = 1500;
// When the panel is up and the worker still writes.
constexpr int DuringTheSaveMilliseconds = 900;

class LongSaveJourneyTest : public JourneyTestBase {
protected:
    ApplicationAssembly::LaunchOptions launchOptions() override
    {
        ApplicationAssembly::LaunchOptions options;
        options.servicesEndpoint = m_dir.filePath("norva-services");
        return options;
    }

    void TearDown() override
    {
        SafeFileWriter::setDelayBeforeReplacingForTesting(0);
        JourneyTestBase::TearDown();
    }

    // A datafile of a few hundred records, opened and edited in its window.
    EditorWindowController* openEdited(const QString& name)
    {
        QList<QStringList> rows;
        for (int row = 0; row < 300; ++row)
            rows.append({QStringLiteral("Name %1").arg(row), QStringLiteral("Text %1").arg(row)});
        const QString path = m_dir.filePath(name);
        writeRecords(path, {"Name"}, rows);
        EditorWindowController* editor = openWithCommand(path);
        if (editor)
            typeIntoText(editor, " edited");
        return editor;
    }

    static void typeIntoText(EditorWindowController* editor, const QString& text)
    {
        FreeformTextView* view = editor->freeformTextView();
        view->setFocus();
        view->moveCursor(QTextCursor::End);
        QTest::keyClicks(view, text);
    }

    static ProgressPanel* shownPanel()
    {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* panel = qobject_cast<ProgressPanel*>(window); panel && panel->isVisible())
                return panel;
        return nullptr;
    }

    // Ctrl+S in the window, with `during` run while the panel is up; the save's end.
    void saveWith(EditorWindowController* editor, const std::function<void(ProgressPanel*)>& during)
    {
        SafeFileWriter::setDelayBeforeReplacingForTesting(WriteDelayMilliseconds);
        bool ran = false;
        QTimer::singleShot(DuringTheSaveMilliseconds, [&] {
            ProgressPanel* panel = shownPanel();
            ASSERT_TRUE(panel);
            ran = true;
            during(panel);
        });
        QTest::keyClick(editor->window(), Qt::Key_S, Qt::ControlModifier);
        SafeFileWriter::setDelayBeforeReplacingForTesting(0);
        EXPECT_TRUE(ran);
    }

    // A service request sent over the socket as `norva --service add-text` sends it; its
    // answer is read later.
    std::unique_ptr<QLocalSocket> sendText(const QString& text)
    {
        auto socket = std::make_unique<QLocalSocket>();
        socket->connectToServer(m_dir.filePath("norva-services"));
        EXPECT_TRUE(socket->waitForConnected(3000));
        QMimeData pasteboard;
        pasteboard.setText(text);
        socket->write(ServicesEndpoint::encodeRequest("addToPreferred", pasteboard));
        socket->flush();
        return socket;
    }

    static bool answeredYes(QLocalSocket& socket)
    {
        QByteArray bytes;
        const auto whole = [&] {
            bytes += socket.readAll();
            return bytes.size() >= 4 &&
                   bytes.size() >= 4 + qint64(qFromBigEndian<quint32>(bytes.constData()));
        };
        if (!QTest::qWaitFor(whole, 10000))
            return false;
        const PlistReadResult read = readPropertyList(QByteArrayView(bytes).sliced(4));
        const PlistDictionary* reply = read.value.asDictionary();
        return reply && reply->value("Result").boolValue();
    }

    // The records of the datafile as its file holds them, by identifier.
    static PlistDictionary recordsOnDisk(const QString& path)
    {
        return *readDatafile(path).value("Records").asDictionary();
    }
};

} // namespace

// The save writes what the datafile held when Save was chosen: a service's record sent
// meanwhile waits, comes in once the save has ended and leaves the window edited; the
// window manager cannot close the panel and so free the window; Quit then asks.
TEST_F(LongSaveJourneyTest, ServiceAndPanelCloseDuringSave_FileHoldsTheSaveTheWindowTheRestAndQuitAsks)
{
    EditorWindowController* editor = openEdited("big.nv3");
    ASSERT_TRUE(editor);
    const QString path = editor->document()->fileURL().toLocalFile();
    m_defaults.setObject(path, "PreferredServicesDatafilePath");
    auto* document = static_cast<DatafileDocument*>(editor->document());

    std::unique_ptr<QLocalSocket> request;
    bool panelStayed = false;
    saveWith(editor, [&](ProgressPanel* panel) {
        // Alt+F4 as the window manager hands it on.
        panel->windowHandle()->close();
        QCoreApplication::processEvents();
        panelStayed = panel->isVisible();
        request = sendText("during the save");
    });
    ASSERT_TRUE(request);
    EXPECT_TRUE(answeredYes(*request));
    EXPECT_TRUE(panelStayed);

    // Record by record, the file holds the datafile of the moment Save was chosen.
    const PlistDictionary onDisk = recordsOnDisk(path);
    EXPECT_EQ(onDisk.size(), 300);
    EXPECT_EQ(document->datafileRecords()->count(), 301);
    int added = 0;
    for (const auto& record : document->datafileRecords()->collection()) {
        const PlistValue saved = onDisk.value(record->identifier());
        if (record->textString() == "during the save") {
            ++added;
            EXPECT_TRUE(saved.isNull());
            continue;
        }
        const PlistDictionary* file = saved.asDictionary();
        ASSERT_TRUE(file) << record->identifier().toStdString();
        EXPECT_EQ(file->value("TextString").stringValue(), record->textString());
        EXPECT_EQ(file->value("Fields"), record->dictionary().value("Fields"));
    }
    EXPECT_EQ(added, 1);
    EXPECT_TRUE(QString::fromUtf8(contentsOf(path)).contains(" edited"));
    // The service's record is not in the file: the window says so, and Quit asks.
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_TRUE(editor->window()->isWindowModified());
    m_presenter.clear();
    m_presenter.answerAlertWithButton("Cancel");
    QSignalSpy quitting(&Application::shared(), &Application::willTerminate);
    ASSERT_TRUE(chooseMenuItem(editor->window(), "quit:"));
    QTest::qWait(50);
    EXPECT_EQ(quitting.count(), 0);
    ASSERT_EQ(m_presenter.alerts().size(), 1);
    EXPECT_EQ(m_presenter.alerts().front().request.messageText,
              "Do you want to save the changes made to the document “big.nv3”?");
}

// Keys typed while the panel has the keyboard cancel nothing; its Cancel says at once
// that it was taken, and then leaves the file as it was.
TEST_F(LongSaveJourneyTest, SpaceOrReturnIntoThePanel_CancelsNothing_CancelSaysStoppingAtOnce)
{
    EditorWindowController* editor = openEdited("big.nv3");
    ASSERT_TRUE(editor);
    const QString path = editor->document()->fileURL().toLocalFile();
    const QByteArray before = contentsOf(path);

    saveWith(editor, [](ProgressPanel* panel) {
        for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_C})
            QTest::keyClick(panel->windowHandle(), key);
    });
    EXPECT_FALSE(editor->document()->isDocumentEdited());
    EXPECT_TRUE(QString::fromUtf8(contentsOf(path)).contains(" edited"));

    typeIntoText(editor, " again");
    const QByteArray saved = contentsOf(path);
    ASSERT_NE(saved, before);
    QString shownAtOnce;
    bool buttonStillOffered = true;
    saveWith(editor, [&](ProgressPanel* panel) {
        QTest::mouseClick(panel->cancelButton(), Qt::LeftButton);
        shownAtOnce = panel->message();
        buttonStillOffered = panel->cancelButton()->isEnabled();
    });
    EXPECT_EQ(shownAtOnce, "Stopping…");
    EXPECT_FALSE(buttonStillOffered);
    EXPECT_EQ(contentsOf(path), saved);
    EXPECT_TRUE(editor->document()->isDocumentEdited());
}

// A quit asked for while a datafile is saved goes on once the save has ended: each
// datafile still changed is asked about, and "Don't Save" for the last quits.
TEST_F(LongSaveJourneyTest, QuitDuringSave_GoesOnAfterTheQuestionsAreAnswered)
{
    EditorWindowController* other = openEdited("other.nv3");
    ASSERT_TRUE(other);
    const QString otherPath = other->document()->fileURL().toLocalFile();
    const QByteArray otherBefore = contentsOf(otherPath);
    EditorWindowController* editor = openEdited("big.nv3");
    ASSERT_TRUE(editor);
    const QString path = editor->document()->fileURL().toLocalFile();

    m_presenter.clear();
    m_presenter.answerAlertWithButton("Don’t Save");
    m_presenter.answerAlertWithButton("Don’t Save");
    QSignalSpy quitting(&Application::shared(), &Application::willTerminate);
    saveWith(editor, [&](ProgressPanel*) { Application::shared().terminate(); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return quitting.count() == 1; }, 5000));

    // The save wrote its datafile whole; the other was asked about and left as it was.
    EXPECT_TRUE(QString::fromUtf8(contentsOf(path)).contains(" edited"));
    EXPECT_EQ(recordsOnDisk(path).size(), 300);
    EXPECT_EQ(contentsOf(otherPath), otherBefore);
    EXPECT_EQ(m_presenter.alertMessages(),
              QStringList{"Do you want to save the changes made to the document “other.nv3”?"});
}

// A question that came up on the window while the panel was in front (a sheet of the
// window's own) has the keyboard once the save has ended, not the window under it.
TEST_F(LongSaveJourneyTest, QuestionOpenedDuringSave_GetsTheKeyboardWhenTheSaveEnds)
{
    EditorWindowController* editor = openEdited("big.nv3");
    ASSERT_TRUE(editor);
    QMessageBox question(QMessageBox::Question, "Close", "Do you want to close?",
                         QMessageBox::Ok | QMessageBox::Cancel, editor->window());
    question.setWindowModality(Qt::WindowModal);
    saveWith(editor, [&](ProgressPanel*) { question.open(); });
    EXPECT_FALSE(editor->document()->isDocumentEdited());
    ASSERT_TRUE(question.isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &question; }, 2000))
        << (QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle().toStdString()
                                         : std::string("none"));
    question.reject();
}

// The same with the keyboard and the window manager for real: a Space typed while the
// panel has the keyboard and the manager's Alt+F4 leave the panel up and the save whole.
TEST_F(LongSaveJourneyTest, SpaceAndAltF4IntoThePanel_TheSaveGoesOnUnderWindowManager)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs a window manager";
    EditorWindowController* editor = openEdited("big.nv3");
    ASSERT_TRUE(editor);
    const QString path = editor->document()->fileURL().toLocalFile();
    bool hadTheKeyboard = false;
    bool panelStayed = false;
    saveWith(editor, [&](ProgressPanel* panel) {
        hadTheKeyboard = QTest::qWaitFor([panel] { return panel->isActiveWindow(); }, 400);
        EXPECT_EQ(QProcess::execute("xdotool", {"key", "--clearmodifiers", "space"}), 0);
        EXPECT_EQ(QProcess::execute("xdotool", {"key", "alt+F4"}), 0);
        QTest::qWait(250);
        panelStayed = panel->isVisible();
    });
    EXPECT_TRUE(hadTheKeyboard);
    EXPECT_TRUE(panelStayed);
    EXPECT_FALSE(editor->document()->isDocumentEdited());
    EXPECT_TRUE(QString::fromUtf8(contentsOf(path)).contains(" edited"));
}

// The window moved while the save's panel is up (the window manager allows it) stores its
// frame in the settings: the file holds the frame of the moment Save was chosen, and the
// new one is still to be saved.
TEST_F(LongSaveJourneyTest, WindowMovedDuringSave_ItsNewFrameStaysToBeSavedUnderWindowManager)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs a window manager";
    EditorWindowController* editor = openEdited("big.nv3");
    ASSERT_TRUE(editor);
    ASSERT_TRUE(frameSettles(editor));
    auto* document = static_cast<DatafileDocument*>(editor->document());
    const QString path = document->fileURL().toLocalFile();
    const QString frameAtSave = document->datafileSettings()->basicViewFrame();
    bool storedMeanwhile = false;
    saveWith(editor, [&](ProgressPanel*) {
        editor->window()->move(editor->window()->pos() + QPoint(60, 40));
        storedMeanwhile = QTest::qWaitFor(
            [&] { return document->datafileSettings()->basicViewFrame() != frameAtSave; }, 400);
    });
    ASSERT_TRUE(storedMeanwhile);
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_EQ(readDatafile(path).value("Settings").asDictionary()->value("BasicViewFrame").stringValue(),
              frameAtSave);
    EXPECT_TRUE(document->datafileSettings()->datafileSettingsDidChange());
}
