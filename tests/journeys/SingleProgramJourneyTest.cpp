// Two starts of the real program at the same moment, as a file manager makes when the
// user opens two datafiles at once: one program stays and opens both.
#include "JourneyTestBase.h"

#include <QProcess>

#include <array>

namespace {

class SingleProgramJourneyTest : public JourneyTestBase {
protected:
    // Folders of these runs alone, so that no real user's state is touched.
    void SetUp() override
    {
        JourneyTestBase::SetUp();
        QDir root(m_dir.path());
        for (const char* folder : {"runtime", "home", "config", "Datafiles", "Templates2"})
            ASSERT_TRUE(root.mkpath(folder));
        QFile::setPermissions(root.filePath("runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert("QT_QPA_PLATFORM", "offscreen");
        m_environment.insert("XDG_RUNTIME_DIR", root.filePath("runtime"));
        m_environment.insert("HOME", root.filePath("home"));
        m_environment.insert("XDG_CONFIG_HOME", root.filePath("config"));
    }

    // A datafile shared on a network: while a program has it open, its lock file is there.
    QString sharedDatafile(const QString& name)
    {
        const QString path = m_dir.filePath("Datafiles/" + name);
        writeRecords(path, {"Name"}, {{"one", ""}}, PlistDictionary{{"NetworkShared", true}});
        return path;
    }

    // The previous session lists the datafile; both folders are known.
    void writeDefaults(const QString& sessionDatafile)
    {
        UserDefaults defaults(m_dir.filePath("config/Norva"));
        defaults.setObject(QUrl::fromLocalFile(m_dir.filePath("Datafiles")).toString() + '/',
                           "DatafilesFolderURL");
        defaults.setObject(QUrl::fromLocalFile(m_dir.filePath("Templates2")).toString() + '/',
                           "TemplatesFolderURL");
        defaults.setBool(true, "RestorePreviousSession");
        defaults.setObject(PlistArray{QUrl::fromLocalFile(sessionDatafile).toString(),
                                      "00000000-0000-4000-8000-000000000001"},
                           "PreviousSessionList");
        ASSERT_TRUE(defaults.synchronize());
    }

    QProcessEnvironment m_environment;
};

// Killed whatever the test's outcome.
struct Programs {
    std::array<QProcess, 2> processes;
    ~Programs()
    {
        for (QProcess& process : processes) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

} // namespace

TEST_F(SingleProgramJourneyTest, TwoStartsAtOnce_OneProgramOpensBothFilesAndThePreviousSession)
{
    const QString session = sharedDatafile("session.nv3");
    const QStringList files{sharedDatafile("a.nv3"), sharedDatafile("b.nv3")};
    writeDefaults(session);
    const QStringList datafiles{session, files[0], files[1]};

    // Which start gets there first varies: the race is run several times. Each round after
    // the first starts after a crash, the program before killed, its lock and socket left.
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        for (const QString& datafile : datafiles)
            QFile::remove(datafile + ".lock");
        // Each waits for a line before it becomes the program, so that both start at once.
        Programs programs;
        for (int i = 0; i < 2; ++i) {
            programs.processes[i].setProcessEnvironment(m_environment);
            programs.processes[i].start("/bin/sh", {"-c", "read go && exec \"$0\" \"$1\"",
                                                    NORVA_EXECUTABLE, files[i]});
            ASSERT_TRUE(programs.processes[i].waitForStarted(5000));
        }
        for (QProcess& process : programs.processes)
            process.write("\n");
        const auto running = [&] {
            return int(
                std::count_if(programs.processes.begin(), programs.processes.end(),
                              [](const QProcess& p) { return p.state() != QProcess::NotRunning; }));
        };
        const auto allOpen = [&] {
            return std::all_of(datafiles.begin(), datafiles.end(), [](const QString& datafile) {
                return QFile::exists(datafile + ".lock");
            });
        };
        EXPECT_TRUE(QTest::qWaitFor([&] { return running() == 1 && allOpen(); }, 20000))
            << "programs running: " << running();
        // And it stays so.
        QTest::qWait(300);
        ASSERT_EQ(running(), 1);
        for (const QProcess& process : programs.processes) {
            if (process.state() == QProcess::NotRunning) {
                EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
                EXPECT_EQ(process.exitCode(), 0);
            }
        }
        for (QProcess& process : programs.processes) {
            if (process.state() != QProcess::NotRunning) {
                process.kill();
                process.waitForFinished(5000);
            }
            const QString errors = QString::fromUtf8(process.readAllStandardError());
            EXPECT_FALSE(errors.contains("unavailable")) << errors.toStdString();
            EXPECT_FALSE(errors.contains("Unable to open")) << errors.toStdString();
        }
    }
}

TEST_F(SingleProgramJourneyTest,
       StartsOnTwoDisplays_MakeTwoPrograms_AndEachDisplayHandsOverToItsOwn)
{
    const QStringList files{sharedDatafile("first.nv3"), sharedDatafile("second.nv3"),
                            sharedDatafile("third.nv3")};
    m_environment.remove("WAYLAND_DISPLAY");
    UserDefaults defaults(m_dir.filePath("config/Norva"));
    defaults.setObject(QUrl::fromLocalFile(m_dir.filePath("Datafiles")).toString() + '/',
                       "DatafilesFolderURL");
    defaults.setObject(QUrl::fromLocalFile(m_dir.filePath("Templates2")).toString() + '/',
                       "TemplatesFolderURL");
    ASSERT_TRUE(defaults.synchronize());
    const auto startOn = [&](QProcess& process, const char* display, const QString& file) {
        QProcessEnvironment environment = m_environment;
        environment.insert("DISPLAY", QString::fromLatin1(display));
        process.setProcessEnvironment(environment);
        process.start(NORVA_EXECUTABLE, {file});
        ASSERT_TRUE(process.waitForStarted(5000));
    };
    Programs programs;
    startOn(programs.processes[0], ":91", files[0]);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(files[0] + ".lock"); }, 20000));
    // Another display's start is a program of its own, and stays.
    startOn(programs.processes[1], ":92", files[1]);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(files[1] + ".lock"); }, 20000));
    QTest::qWait(300);
    for (const QProcess& process : programs.processes)
        EXPECT_EQ(process.state(), QProcess::Running);

    // A start on the first display again gives its file to the first program, and ends.
    QProcess again;
    startOn(again, ":91", files[2]);
    EXPECT_TRUE(again.waitForFinished(20000));
    EXPECT_EQ(again.exitCode(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(files[2] + ".lock"); }, 20000));
    for (const QProcess& process : programs.processes)
        EXPECT_EQ(process.state(), QProcess::Running);
}

// "norva --help" while Norva runs: the start answers it and ends; the running program is
// handed nothing, so no file named "--help" is opened or complained of.
TEST_F(SingleProgramJourneyTest, HelpWhileNorvaRuns_IsAnsweredAndNothingIsHandedOver)
{
    const QString file = sharedDatafile("first.nv3");
    UserDefaults defaults(m_dir.filePath("config/Norva"));
    defaults.setObject(QUrl::fromLocalFile(m_dir.filePath("Datafiles")).toString() + '/',
                       "DatafilesFolderURL");
    defaults.setObject(QUrl::fromLocalFile(m_dir.filePath("Templates2")).toString() + '/',
                       "TemplatesFolderURL");
    ASSERT_TRUE(defaults.synchronize());
    Programs programs;
    QProcess& running = programs.processes[0];
    running.setProcessEnvironment(m_environment);
    running.setWorkingDirectory(m_dir.path());
    running.start(NORVA_EXECUTABLE, {file});
    ASSERT_TRUE(running.waitForStarted(5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(file + ".lock"); }, 20000));

    struct Start {
        QStringList arguments;
        int exitCode;
        const char* output;
        const char* errors;
    };
    for (const Start& start :
         {Start{{"--help"}, 0, "Usage: norva [FILE]...", ""},
          Start{{"--frobnicate"}, 2, "", "norva: unknown option \"--frobnicate\""}}) {
        SCOPED_TRACE(start.arguments.join(' ').toStdString());
        QProcess asked;
        asked.setProcessEnvironment(m_environment);
        asked.setWorkingDirectory(m_dir.path());
        asked.start(NORVA_EXECUTABLE, start.arguments);
        ASSERT_TRUE(asked.waitForFinished(10000));
        EXPECT_EQ(asked.exitCode(), start.exitCode);
        EXPECT_TRUE(asked.readAllStandardOutput().startsWith(start.output));
        EXPECT_TRUE(asked.readAllStandardError().startsWith(start.errors));
    }
    QTest::qWait(500);
    EXPECT_EQ(running.state(), QProcess::Running);
    const QString errors = QString::fromUtf8(running.readAllStandardError());
    EXPECT_FALSE(errors.contains("--help")) << errors.toStdString();
    EXPECT_FALSE(errors.contains("frobnicate")) << errors.toStdString();
}

// From a terminal with no display (a remote shell, a script): the options are answered and
// the start ends in words, before any display is asked for; the toolkit's own options
// before them are no unknown option.
TEST_F(SingleProgramJourneyTest, OptionsWithoutADisplay_AreAnsweredBeforeTheDisplayIsOpened)
{
    QProcessEnvironment environment = m_environment;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    struct Start {
        QStringList arguments;
        int exitCode;
        const char* output;
        const char* errors;
    };
    for (const Start& start :
         {Start{{"--help"}, 0, "Usage: norva [FILE]...", ""},
          Start{{"-h"}, 0, "Usage: norva [FILE]...", ""},
          Start{{"a.nv3", "--frobnicate"}, 2, "", "norva: unknown option \"--frobnicate\""},
          Start{{"-platform", "xcb", "-style=fusion", "-h"}, 0, "Usage: norva [FILE]...", ""}}) {
        SCOPED_TRACE(start.arguments.join(' ').toStdString());
        QProcess asked;
        asked.setProcessEnvironment(environment);
        asked.setWorkingDirectory(m_dir.path());
        asked.start(NORVA_EXECUTABLE, start.arguments);
        ASSERT_TRUE(asked.waitForFinished(10000));
        EXPECT_EQ(asked.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(asked.exitCode(), start.exitCode);
        const QByteArray errors = asked.readAllStandardError();
        EXPECT_TRUE(asked.readAllStandardOutput().startsWith(start.output));
        EXPECT_TRUE(errors.startsWith(start.errors)) << errors.toStdString();
    }
}
