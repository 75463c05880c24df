// An import's file read and parsed on a worker: the panel's stop reaches the work, and a
// worker that cannot be had ends the wait instead of holding it for ever.
#include "ImportFileWork.h"
#include "ProgressPanel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <new>

#include <sys/resource.h>
#include <unistd.h>

namespace {

using Outcome = ImportFileWork::Outcome;

ProgressPanel* shownPanel()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* panel = qobject_cast<ProgressPanel*>(widget); panel && panel->isVisible())
            return panel;
    return nullptr;
}

qint64 addressSpaceInUse()
{
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    return status.readAll().split(' ').value(0).toLongLong() * sysconf(_SC_PAGESIZE);
}

// The work waits for the stop, and says whether it came.
bool waitForStop(const std::atomic<bool>& stop)
{
    const QDeadlineTimer deadline(10'000);
    while (!stop && !deadline.hasExpired())
        QThread::msleep(1);
    return stop;
}

} // namespace

TEST(ImportFileWorkTest, RunStoppable_CancelOrEscapeOnThePanel_StopsTheWork)
{
    const std::vector<std::function<void(ProgressPanel*)>> stops = {
        [](ProgressPanel* panel) { panel->cancelButton()->click(); },
        [](ProgressPanel* panel) { QTest::keyClick(panel, Qt::Key_Escape); },
    };
    for (const auto& stopOn : stops) {
        bool sawStop = false;
        QTimer presser;
        presser.setInterval(1);
        QObject::connect(&presser, &QTimer::timeout, [&] {
            if (ProgressPanel* panel = shownPanel(); panel && panel->cancelButton()->isVisible()) {
                presser.stop();
                stopOn(panel);
            }
        });
        presser.start();
        const Outcome outcome = ImportFileWork::runStoppable(
            QStringLiteral("Reading..."),
            [&](const std::atomic<bool>& stop) { sawStop = waitForStop(stop); });
        EXPECT_EQ(outcome, Outcome::Stopped);
        EXPECT_TRUE(sawStop);
        EXPECT_FALSE(shownPanel());
    }
    // Without a stop the work is done, and a plain run offers none.
    EXPECT_EQ(
        ImportFileWork::runStoppable(QStringLiteral("Reading..."), [](const std::atomic<bool>&) {}),
        Outcome::Done);
}

TEST(ImportFileWorkTest, ReadFile_StopAlreadyAsked_ReadsNothingAndSaysNoFailure)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("a.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Name\tCity\n");
    file.close();
    const std::atomic<bool> stopped{true};
    const ImportFileWork::Read read = ImportFileWork::readFile(file.fileName(), &stopped);
    EXPECT_TRUE(read.bytes.isEmpty());
    EXPECT_TRUE(read.failure.isEmpty());
    const std::atomic<bool> going{false};
    EXPECT_EQ(ImportFileWork::readFile(file.fileName(), &going).bytes, "Name\tCity\n");
}

// In a child process of its own, whose address space is then lowered below what a
// worker's stack takes.
TEST(ImportFileWorkTest, Run_NoMemoryForAWorker_EndsOutOfMemoryAtOnce)
{
    if (qEnvironmentVariableIsEmpty("NORVA_LOWERED_MEMORY_CHILD")) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("NORVA_LOWERED_MEMORY_CHILD", "1");
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=ImportFileWorkTest.Run_NoMemoryForAWorker_"
                     "EndsOutOfMemoryAtOnce"});
        const bool ended =
            QTest::qWaitFor([&] { return child.state() == QProcess::NotRunning; }, 30'000);
        if (!ended)
            child.kill();
        ASSERT_TRUE(ended) << "the child still waits for its worker";
        const std::string output = child.readAll().toStdString();
        EXPECT_EQ(child.exitCode(), 0) << output;
        EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
        return;
    }
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address space cannot be lowered under AddressSanitizer";
#endif
    // The panel once, so that showing it again needs little more. No worker ran before: a
    // stack of one that ended would be kept for the next.
    {
        ProgressPanel panel;
        panel.start(QStringLiteral("Reading..."));
        QCoreApplication::processEvents();
        panel.end();
    }
    rlimit kept{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &kept), 0);
    rlimit lowered = kept;
    lowered.rlim_cur = rlim_t(addressSpaceInUse() + 2 * 1024 * 1024);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &lowered), 0);
    bool ran = false;
    const Outcome outcome = ImportFileWork::runStoppable(
        QStringLiteral("Reading..."), [&](const std::atomic<bool>&) { ran = true; });
    setrlimit(RLIMIT_AS, &kept);
    EXPECT_EQ(outcome, Outcome::OutOfMemory);
    EXPECT_FALSE(ran);
}

TEST(ImportFileWorkTest, RunUnderSheet_EventsServedWithoutAPanel_AndOutOfMemoryEndsTheWait)
{
    // The work holds on until this thread has turned a few times with no panel up.
    std::atomic<int> turns{0};
    bool panelSeen = false;
    QTimer ticks;
    ticks.setInterval(0);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        panelSeen = panelSeen || shownPanel();
        ++turns;
    });
    ticks.start();
    bool sawTurns = false;
    EXPECT_TRUE(ImportFileWork::runUnderSheet([&] {
        const QDeadlineTimer deadline(10'000);
        while (turns < 3 && !deadline.hasExpired())
            QThread::msleep(1);
        sawTurns = turns >= 3;
    }));
    EXPECT_TRUE(sawTurns);
    EXPECT_FALSE(panelSeen);

    EXPECT_FALSE(ImportFileWork::runUnderSheet([] { throw std::bad_alloc(); }));
}
