// scripts/run in a fresh clone, with the tools it would run replaced by ones that only note
// that they ran: without a display it says so before anything is installed or built.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The whole of the script's standard error is compared against this, byte for byte and with its
// trailing newline, so any change to the script's wording must be made here too.
const QByteArray noDisplay = "norva: no display found; start it from a desktop session, or "
                             "without one: xvfb-run scripts/run\n";

// Holds one run of the script. exitCode stays -1 unless the process ended normally. toolsRun gets
// one line per stub tool call, in call order.
struct ScriptRun {
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
    QByteArray toolsRun;
};

ScriptRun runScript(const QProcessEnvironment& display)
{
    // The directory and the whole clone are removed when dir goes out of scope at return, so the
    // tool log is read before then.
    QTemporaryDir dir;
    EXPECT_TRUE(dir.isValid());
    const QDir clone(dir.filePath("clone"));
    EXPECT_TRUE(QDir().mkpath(clone.filePath("scripts")));
    // Only these three script files are copied, so the clone has no sources for a real build to
    // use.
    for (const char* name : {"run", "lib.sh", "packages"})
        EXPECT_TRUE(QFile::copy(QStringLiteral(NORVA_SOURCE_DIR "/scripts/") + name,
                                clone.filePath(QStringLiteral("scripts/") + name)));
    // Each tool notes its name; dpkg-query finds every package installed.
    const QString bin = dir.filePath("bin");
    const QString log = dir.filePath("tools-run");
    EXPECT_TRUE(QDir().mkpath(bin));
    // Each stub appends its own name to the log. dpkg-query also prints an installed status, so
    // every package check passes. cmake exits 1, so a run that gets as far as the build ends with
    // exit code 1.
    for (const char* tool : {"cmake", "ninja", "apt-get", "dpkg-query", "ccache", "nproc"}) {
        QFile script(bin + '/' + tool);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\necho %1 >> '%2'\n").arg(tool, log).toUtf8());
        if (QByteArray(tool) == "dpkg-query")
            script.write("echo 'install ok installed'\n");
        else if (QByteArray(tool) == "cmake")
            script.write("exit 1\n");
        script.close();
        // Without the owner execute bit, the PATH lookup would pass over the stub and reach the
        // real tool in /usr/bin.
        script.setPermissions(script.permissions() | QFile::ExeOwner);
    }

    // The environment is built from the given variables alone and inherits nothing from the test
    // runner, so the runner's own display variables never reach the script.
    QProcessEnvironment environment = display;
    // The stub directory comes first so that its tools shadow the real ones. HOME points into the
    // temporary directory so nothing is written to the user's home.
    environment.insert("PATH", bin + ":/usr/bin:/bin");
    environment.insert("HOME", dir.path());
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start("/bin/bash", {clone.filePath("scripts/run")});
    EXPECT_TRUE(process.waitForFinished(30000));
    ScriptRun run;
    // A crash also gives -1, which keeps it apart from the script's own exit code of 1.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = process.readAllStandardOutput();
    run.errors = process.readAllStandardError();
    QFile tools(log);
    // The log file exists only if some stub ran; if none ran, toolsRun stays empty, as the first
    // test expects.
    if (tools.open(QIODevice::ReadOnly))
        run.toolsRun = tools.readAll();
    return run;
}

TEST(RunScriptTest, WithoutADisplay_SaysSoFirst_BuildsNothing)
{
    // The empty environment has none of DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM.
    const ScriptRun run = runScript(QProcessEnvironment());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errors, noDisplay);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.toolsRun, "") << "ran before saying there is no display";
}

TEST(RunScriptTest, WithADisplay_GoesOnToBuild)
{
    // Each variable is set alone, so every one of them must be enough on its own to count as a
    // display.
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        SCOPED_TRACE(variable);
        QProcessEnvironment display;
        display.insert(variable, "offscreen");
        const ScriptRun run = runScript(display);
        // The stand-in cmake fails the build.
        EXPECT_EQ(run.exitCode, 1);
        // Both tests end with exit code 1, so the missing message and the logged cmake call are
        // what show that this run got past the display check.
        EXPECT_FALSE(run.errors.contains("no display"));
        EXPECT_TRUE(run.toolsRun.contains("cmake"));
    }
}

} // namespace
