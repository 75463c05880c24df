#pragma once

// For a test that lowers the limits of its process: run again in a child process of this
// program, where the variable is set, and passed there.
#include <QFile>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

#include <unistd.h>

// The address space the process takes, in bytes, from /proc: what a lowered limit adds to.
inline qint64 addressSpaceInUse()
{
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    return status.readAll().split(' ').value(0).toLongLong() * sysconf(_SC_PAGESIZE);
}

// True in the child, which then does the test's work; in the parent, runs the child, expects
// it to end normally with the one test passed, and gives false.
inline bool inChildProcess(const char* variable, const QString& executable, const QString& filter)
{
    if (!qEnvironmentVariableIsEmpty(variable))
        return true;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(variable), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(executable, {QStringLiteral("--gtest_filter=") + filter});
    const bool ended = child.waitForFinished(60'000);
    if (!ended)
        child.kill();
    EXPECT_TRUE(ended);
    const std::string output = child.readAll().toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(child.exitCode(), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    return false;
}
