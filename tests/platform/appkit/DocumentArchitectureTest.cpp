/*
 * Tests the document controller and the application's quit flow against a scripted presenter that
 * records each alert and answers it with a chosen button. The tests open real files written into a
 * temporary folder through the shared controller, whose registered types decide which extensions
 * can be opened. The fixture installs the presenter before each test and closes every open
 * document after it, so documents do not carry over between tests. The application test drives
 * terminate() through a delegate whose reply is set before each call, and counts the
 * terminationCancelled signal.
 */
#include "Application.h"
#include "Document.h"
#include "DocumentController.h"
#include "ScriptedPresenter.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A document whose file is plain text.
class TextDocument : public Document {
public:
    QByteArray text;
    // Reads the whole file into text; a file that cannot be opened fails, with the file's own
    // error string as the reason, which the unreadable case below expects to reach the alert as a
    // non-empty informative text.
    bool readFromURL(const QUrl& url, const QString&) override
    {
        QFile file(url.toLocalFile());
        if (!file.open(QIODevice::ReadOnly)) {
            setFailureReason(file.errorString());
            return false;
        }
        text = file.readAll();
        return true;
    }
    // Succeeds only if the file opens and every byte is written, so a short write counts as a
    // failure.
    bool writeToURL(const QUrl& url, const QString&) override
    {
        QFile file(url.toLocalFile());
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    }
};

class DocumentArchitectureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        Presenter::setShared(&m_presenter);
        // The controller is shared by every test, so the static flag makes the two types register
        // once per process rather than once per test.
        static bool registered = false;
        if (!registered) {
            registered = true;
            DocumentController::shared().registerDocumentType(
                {"Plain Text", {"txt"}, [] { return std::make_unique<TextDocument>(); }});
            // A type with no factory: its extension is known, but no document of it can be made,
            // and the unknown-file test expects the "cannot open files of this kind" alert.
            DocumentController::shared().registerDocumentType({"Not Yet", {"later"}, nullptr});
        }
    }
    void TearDown() override
    {
        // Walks a copy of the list, so the loop does not step through the controller's own list
        // while documents close.
        for (Document* document : std::vector<Document*>(DocumentController::shared().documents()))
            document->close();
        // Delivers the pending deferred deletions now, since no event loop runs between tests to
        // do it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Unhooks the presenter before the fixture member it points to is destroyed.
        Presenter::setShared(nullptr);
    }

    // Writes contents to a file of that name in the temporary folder and returns its full path; a
    // failed open is reported, but the path is still returned.
    QString file(const QString& name, const QByteArray& contents)
    {
        QFile out(m_dir.filePath(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(contents);
        return out.fileName();
    }

    QTemporaryDir m_dir;
    ScriptedPresenter m_presenter;
};

class ScriptedDelegate : public ApplicationDelegate {
public:
    TerminateReply reply = TerminateReply::Now;
    QStringList calls;
    TerminateReply applicationShouldTerminate() override
    {
        calls << "shouldTerminate";
        return reply;
    }
    void applicationWillTerminate() override { calls << "willTerminate"; }
};

} // namespace

// The second URL reaches the same file through a "." segment, so it must resolve to the document
// already open rather than make a second one.
TEST_F(DocumentArchitectureTest, Open_TheSameFileTwice_GivesTheOpenDocument)
{
    DocumentController& controller = DocumentController::shared();
    const QString path = file("notes.txt", "hello");
    Document* first = controller.openDocumentWithContentsOfURL(QUrl::fromLocalFile(path), false);
    ASSERT_TRUE(first);
    const QString sameThroughDots = m_dir.path() + "/./notes.txt";
    EXPECT_EQ(controller.openDocumentWithContentsOfURL(QUrl::fromLocalFile(sameThroughDots), false),
              first);
    EXPECT_EQ(controller.documents().size(), 1u);
    EXPECT_EQ(first->displayName(), "notes.txt");
}

// The first file's extension has a type with no factory and the second file does not exist; each
// is expected to give one alert and no document.
TEST_F(DocumentArchitectureTest, Open_UnknownOrUnreadable_TellsTheUserAndOpensNothing)
{
    DocumentController& controller = DocumentController::shared();
    EXPECT_FALSE(
        controller.openDocumentWithContentsOfURL(QUrl::fromLocalFile(file("a.later", "x")), false));
    EXPECT_FALSE(controller.openDocumentWithContentsOfURL(
        QUrl::fromLocalFile(m_dir.filePath("gone.txt")), false));
    ASSERT_EQ(m_presenter.alerts().size(), 2);
    EXPECT_EQ(m_presenter.alerts().at(0).request.messageText,
              "The document “a.later” could not be opened.");
    EXPECT_EQ(m_presenter.alerts().at(0).request.informativeText,
              "Norva cannot open files of this kind.");
    EXPECT_FALSE(m_presenter.alerts().at(1).request.informativeText.isEmpty());
    EXPECT_TRUE(controller.documents().empty());
}

TEST_F(DocumentArchitectureTest, Close_AsksAboutUnsavedChangesAndSavesWhenAsked)
{
    const QString path = file("notes.txt", "hello");
    auto* document =
        static_cast<TextDocument*>(DocumentController::shared().openDocumentWithContentsOfURL(
            QUrl::fromLocalFile(path), false));
    ASSERT_TRUE(document);
    document->text = "changed";
    // Marks the document as having unsaved changes, which is what enables Revert.
    document->updateChangeCount(Document::ChangeType::Done);
    EXPECT_TRUE(document->validateAction("revertDocumentToSaved:"));

    struct Case {
        const char* button;
        bool closes;
    };
    // Cancel must keep the document open, and Save must write it and then allow closing. The
    // variable closes starts as the opposite of the expected answer, so a callback that never runs
    // fails the check.
    for (const Case& c : {Case{"Cancel", false}, Case{"Save", true}}) {
        m_presenter.answerAlertWithButton(c.button);
        bool closes = !c.closes;
        document->canCloseDocument([&](bool shouldClose) { closes = shouldClose; });
        EXPECT_EQ(closes, c.closes) << c.button;
    }
    // The alert lists Save first, so answering "Save" picks the first button.
    EXPECT_EQ(m_presenter.lastAlert().request.buttons,
              QStringList({"Save", "Don’t Save", "Cancel"}));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Save wrote the changed text to the same path and cleared the edited state.
    EXPECT_EQ(saved.readAll(), "changed");
    EXPECT_FALSE(document->isDocumentEdited());
}

// Cancel emits terminationCancelled at once. Later leaves the question open, so a second
// terminate() asks nothing, and replying false afterwards ends it as cancelled, which raises the
// count to two. The delegate is never told willTerminate here.
TEST(ApplicationTest, Terminate_AsksTheDelegateNowLaterOrCancel)
{
    ScriptedDelegate delegate;
    Application& application = Application::shared();
    application.setDelegate(&delegate);
    // A log-out waits for this whichever answer cancels the quit.
    QSignalSpy cancelled(&application, &Application::terminationCancelled);
    delegate.reply = ApplicationDelegate::TerminateReply::Cancel;
    application.terminate();
    EXPECT_EQ(cancelled.count(), 1);
    delegate.reply = ApplicationDelegate::TerminateReply::Later;
    application.terminate();
    application.terminate(); // a question already open is not asked again
    EXPECT_EQ(cancelled.count(), 1);
    application.replyToApplicationShouldTerminate(false);
    EXPECT_EQ(delegate.calls, QStringList({"shouldTerminate", "shouldTerminate"}));
    EXPECT_EQ(cancelled.count(), 2);
    // The application is shared, so the local delegate is cleared before it is destroyed.
    application.setDelegate(nullptr);
}
