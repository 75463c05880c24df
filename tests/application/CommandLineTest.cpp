/*
 * Tests CommandLine in two tables. read turns arguments into file names, an optional exit code and
 * the texts for standard output and error. withoutToolkitOptions strips the toolkit's own options
 * before that.
 */
#include "CommandLine.h"

#include <gtest/gtest.h>

// A help option anywhere answers with the usage and exit code 0 and drops the files already read.
// An unknown option, --version included, exits with 2 and names itself in the error.
TEST(CommandLineTest, OptionsAreAnsweredAndEndTheStart_FilesAreKept)
{
    const QString unknown = "norva: unknown option \"%1\"\nTry \"norva --help\".\n";
    const struct {
        QStringList arguments;
        QStringList files;
        std::optional<int> exitCode;
        QString output;
        QString errors;
    } cases[] = {
        {{}, {}, std::nullopt, "", ""},
        {{"a.nv3", "b.zlabel"}, {"a.nv3", "b.zlabel"}, std::nullopt, "", ""},
        {{"--help"}, {}, 0, CommandLine::usage(), ""},
        {{"a.nv3", "-h"}, {}, 0, CommandLine::usage(), ""},
        {{"--version"}, {}, 2, "", unknown.arg("--version")},
        {{"a.nv3", "-x", "b.nv3"}, {}, 2, "", unknown.arg("-x")},
        // After "--", and a lone "-", names of files.
        {{"--", "--help", "-b.nv3"}, {"--help", "-b.nv3"}, std::nullopt, "", ""},
        {{"-"}, {"-"}, std::nullopt, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CommandLine::Reading reading = CommandLine::read(c.arguments);
        EXPECT_EQ(reading.files, c.files);
        EXPECT_EQ(reading.exitCode, c.exitCode);
        EXPECT_EQ(reading.output, c.output);
        EXPECT_EQ(reading.errors, c.errors);
    }
    EXPECT_TRUE(CommandLine::usage().startsWith("Usage: norva [FILE]...\n"));
}

// Toolkit options lose their separate value too, as -platform xcb and -display :1 show; an option
// written with = carries its value inline.
TEST(CommandLineTest, ToolkitOptionsAreLeftOut_WithTheirValues)
{
    const struct {
        QStringList arguments;
        QStringList kept;
    } cases[] = {
        {{"-platform", "xcb", "a.nv3"}, {"a.nv3"}},
        {{"--platform", "offscreen", "-h"}, {"-h"}},
        {{"-style=fusion", "-reverse", "--help"}, {"--help"}},
        {{"-display", ":1", "-x"}, {"-x"}},
        // After "--", a file of that name.
        {{"--", "-platform", "b.nv3"}, {"--", "-platform", "b.nv3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        EXPECT_EQ(CommandLine::withoutToolkitOptions(c.arguments), c.kept);
    }
}
