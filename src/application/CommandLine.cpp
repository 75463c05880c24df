/*
 * Reads a start's arguments. `read` walks them in order and gathers files. It stops at the first
 * option other than "--" and gives either the usage text with status 0 or an error with status 2.
 * `withoutToolkitOptions` removes the toolkit's options, with their values, and keeps everything
 * else as it was given. The two functions share no state.
 */
#include "CommandLine.h"

#include <algorithm>
#include <array>

namespace {

// The toolkit's command-line options and those of its X11 platform; the first group takes
// the next argument as its value.
constexpr std::array optionsWithValue{"-platform",
                                      "-platformpluginpath",
                                      "-platformtheme",
                                      "-plugin",
                                      "-qwindowgeometry",
                                      "-geometry",
                                      "-qwindowtitle",
                                      "-title",
                                      "-qwindowicon",
                                      "-icon",
                                      "-session",
                                      "-display",
                                      "-name",
                                      "-style",
                                      "-stylesheet",
                                      "-visual",
                                      "-ncols",
                                      "-cmap",
                                      "-qmljsdebugger"};
// These options are removed by themselves: the argument after them is looked at on its own.
constexpr std::array optionsAlone{"-reverse", "-testability", "-widgetcount",
                                  "-nograb",  "-dograb",      "-sync"};

// Exact comparison with each entry. A joined value such as "-style=fusion" has already been cut to
// "-style" by the caller.
bool isOneOf(const auto& options, const QString& name)
{
    return std::any_of(options.begin(), options.end(),
                       [&name](const char* option) { return name == QLatin1String(option); });
}

} // namespace

CommandLine::Reading CommandLine::read(const QStringList& arguments)
{
    Reading reading;
    // Once "--" is seen, every later argument is a file, even "--help" or a second "--".
    bool optionsEnded = false;
    for (const QString& argument : arguments) {
        // A lone "-" is no option: the file of that name.
        if (optionsEnded || !argument.startsWith(QLatin1Char('-')) || argument.size() == 1) {
            reading.files.append(argument);
        } else if (argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            // Files read before the help option are dropped. The usage goes to the standard output
            // with status 0.
            return {{}, 0, usage(), {}};
        } else {
            // Any other dash argument, for example "-x", "--foo" or a toolkit option still
            // present, ends the start with status 2. Files gathered so far are dropped.
            return {{},
                    2,
                    {},
                    QStringLiteral("norva: unknown option \"%1\"\nTry \"norva --help\".\n")
                        .arg(argument)};
        }
    }
    return reading;
}

QStringList CommandLine::withoutToolkitOptions(const QStringList& arguments)
{
    QStringList kept;
    // An index loop, because an option with a separate value also skips the argument after it.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--")) {
            // "--" itself is kept with the rest, so `read` still sees it. For example, ["-style",
            // "fusion", "--", "-platform"] gives ["--", "-platform"].
            kept.append(arguments.mid(i));
            break;
        }
        // The toolkit takes "--platform" as "-platform", and "-style=fusion" whole.
        QString name = argument.startsWith(QLatin1String("--")) ? argument.mid(1) : argument;
        const qsizetype equals = name.indexOf(QLatin1Char('='));
        // Only an '=' after the first character joins a value. "--style=fusion" becomes
        // "-style=fusion" and then "-style", and it is dropped alone. "-style fusion" drops both
        // arguments. If "-style" is last, the skip just runs past the end.
        const bool valueJoined = equals > 0;
        if (valueJoined)
            name.truncate(equals);
        if (isOneOf(optionsWithValue, name)) {
            if (!valueJoined)
                ++i;
        } else if (!isOneOf(optionsAlone, name)) {
            // The argument is kept as given, not the shortened name.
            kept.append(argument);
        }
    }
    return kept;
}

QString CommandLine::usage()
{
    return QStringLiteral(
        "Usage: norva [FILE]...\n"
        "Opens the datafiles (.nv3, .nvm) and templates (.zlabel, .zenv) named, in the Norva\n"
        "that runs, or starts Norva with them.\n"
        "\n"
        "  -h, --help   show this help and end\n"
        "  --           take what follows as files, even a name that begins with \"-\"\n"
        "\n"
        "  norva --service add-text [TEXT]   adds the text (or the clipboard's) as a record of\n"
        "                                    the datafile chosen in Preferences, Services\n"
        "  norva --service add-link [TEXT]   the same, for a link\n");
}
