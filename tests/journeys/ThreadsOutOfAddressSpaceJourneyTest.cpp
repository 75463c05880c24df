// Work that borrows a thread once the address space has no room left for a new thread's
// stack, in the program as main() assembles it: each test is a child process of its own
// whose address space is then lowered to a little above what it takes.
#include "JourneyTestBase.h"

#include "DocumentController.h"
#include "HttpBodyPoster.h"
#include "ImportEmailSheetController.h"
#include "InChildProcess.h"

#include <QImage>
#include <QLinearGradient>
#include <QNetworkRequest>
#include <QPainter>
#include <QRadioButton>

#include <sys/resource.h>

#include <optional>

namespace {

// Less than a thread's stack, enough for what the work itself allocates.
constexpr qint64 RoomLeft = 6 * 1024 * 1024;

class ThreadsOutOfAddressSpaceJourneyTest : public JourneyTestBase {
protected:
    void TearDown() override
    {
        if (m_lowered)
            setrlimit(RLIMIT_AS, &m_kept);
        JourneyTestBase::TearDown();
    }

    void lowerAddressSpace()
    {
        ASSERT_EQ(getrlimit(RLIMIT_AS, &m_kept), 0);
        rlimit lowered = m_kept;
        lowered.rlim_cur = rlim_t(addressSpaceInUse() + RoomLeft);
        ASSERT_EQ(setrlimit(RLIMIT_AS, &lowered), 0);
        m_lowered = true;
    }

    void restoreAddressSpace()
    {
        setrlimit(RLIMIT_AS, &m_kept);
        m_lowered = false;
    }

    // File ▸ Import ▸ the item, the open panel answered with the path.
    bool chooseImport(const char* selector, const QString& path)
    {
        m_presenter.answerOpenPanel({QUrl::fromLocalFile(path)});
        Q_EMIT m_assembly->mainController().menus().importMenu()->aboutToShow();
        return chooseMenuItem(QApplication::activeWindow(), selector);
    }

    // The import's records after those there were, or no record and the memory message.
    void expectRecordsOrTheMemoryMessage(EditorWindowController* editor, qint64 before,
                                         qint64 records, const QString& name)
    {
        const qint64 count = editor->engine().catalog()->count();
        if (count == before + records)
            return;
        EXPECT_EQ(count, before);
        ASSERT_FALSE(m_presenter.alerts().isEmpty());
        EXPECT_EQ(m_presenter.lastAlert().request.messageText, "No records were imported.");
        EXPECT_EQ(m_presenter.lastAlert().request.informativeText,
                  "There was not enough memory to import " + name + ".");
    }

    static bool inChild(const char* test)
    {
        return inChildProcess(
            "NORVA_THREADS_OUT_OF_ADDRESS_SPACE_CHILD", QCoreApplication::applicationFilePath(),
            QStringLiteral("ThreadsOutOfAddressSpaceJourneyTest.") + QLatin1String(test));
    }

private:
    rlimit m_kept{};
    bool m_lowered = false;
};

} // namespace

// Qt's painting splits a large fill among the threads of the shared pool and waits for every
// part: a part whose thread could not be made would leave the window waiting for ever.
TEST_F(ThreadsOutOfAddressSpaceJourneyTest, LargeFills_PaintWithNoRoomForAThread)
{
    if (!inChild("LargeFills_PaintWithNoRoomForAThread"))
        return;
    QImage canvas(1600, 1600, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    QLinearGradient shade(0, 0, 1600, 1600);
    shade.setColorAt(0, QColor(10, 20, 200, 120));
    shade.setColorAt(1, QColor(200, 20, 10, 120));
    lowerAddressSpace();
    for (int round = 0; round < 4; ++round) {
        QPainter painter(&canvas);
        painter.fillRect(canvas.rect(), shade);
        painter.fillRect(canvas.rect().adjusted(round, round, 0, 0), QColor(0, 128, 0, 60));
    }
    restoreAddressSpace();
    EXPECT_NE(canvas.pixel(800, 800), qRgb(255, 255, 255));
}

// The mail imports hand their work to threads: a mailbox's messages are cut and made into
// records on the shared pool, a mail folder's are read on a thread of its own.
TEST_F(ThreadsOutOfAddressSpaceJourneyTest, MailImports_EndWithNoRoomForAThread)
{
    if (!inChild("MailImports_EndWithNoRoomForAThread"))
        return;
    QByteArray mailbox;
    for (int index = 0; index < 40; ++index)
        mailbox += "From - a\nSubject: M" + QByteArray::number(index) + "\n\nbody\n\n";
    const QString box = writeFile("box.mbox", mailbox);
    const QByteArray message = "Subject: Kept\n\nhi\n";
    QDir(m_dir.path()).mkpath("Mail/A.mbox/Messages");
    writeFile("Mail/A.mbox/Messages/1.emlx",
              QByteArray::number(message.size()) + "\n" + message + "<plist/>\n");

    // Into a window shown before, which has what painting it takes.
    EditorWindowController* editor = openWithCommand(writeDatafile("Mail.nv3",
                                                                   {{"S", "Subject"},
                                                                    {"D", "Date"},
                                                                    {"F", "From"},
                                                                    {"R", "Reply to"},
                                                                    {"T", "To"},
                                                                    {"C", "cc"},
                                                                    {"N", "File Name"},
                                                                    {"E", "References"}},
                                                                   {}));
    ASSERT_TRUE(editor);
    activate(editor->window());
    QCoreApplication::processEvents();

    lowerAddressSpace();
    ASSERT_TRUE(chooseImport("importMozillaMail:", box));
    auto* sheet = VKSheetController::topmostController<ImportEmailSheetController>();
    ASSERT_TRUE(sheet);
    sheet->appendToCurrent()->setChecked(true);
    sheet->okay();
    expectRecordsOrTheMemoryMessage(editor, 0, 40, "box.mbox");
    const qint64 before = editor->engine().catalog()->count();

    activate(editor->window());
    ASSERT_TRUE(chooseImport("importNewAppleMail:", m_dir.filePath("Mail")));
    sheet = VKSheetController::topmostController<ImportEmailSheetController>();
    ASSERT_TRUE(sheet);
    sheet->appendToCurrent()->setChecked(true);
    sheet->importText()->setChecked(true);
    sheet->okay();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !sheet->importEmailThread() || sheet->importEmailThread()->isFinished(); },
        10000));
    QCoreApplication::processEvents();
    restoreAddressSpace();
    expectRecordsOrTheMemoryMessage(editor, before, 1, "Mail");
}

// A sync's post goes out on a thread of its own: one that cannot be made is answered as a post
// that got no reply.
TEST_F(ThreadsOutOfAddressSpaceJourneyTest, Posts_AnswerWithNoRoomForAThread)
{
    if (!inChild("Posts_AnswerWithNoRoomForAThread"))
        return;
    HttpBodyPoster poster;
    std::optional<HttpBodyPoster::Reply> reply;
    lowerAddressSpace();
    poster.post(QNetworkRequest(QUrl("http://127.0.0.1:9/")), "body", 1024,
                [&](const HttpBodyPoster::Reply& answer) { reply = answer; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return reply.has_value(); }, 10000));
    restoreAddressSpace();
    EXPECT_FALSE(reply->complete());
}
