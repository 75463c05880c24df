#include "CommandLine.h"

CommandLine::Reading CommandLine::read(const QStringList& arguments)
{
    Reading reading;
    bool optionsEnded = false;
    for (const QString& argument : arguments) {
        // A lone "-" is no option: the file of that name.
        if (optionsEnded || !argument.startsWith(QLatin1Char('-')) || argument.size() == 1) {
            reading.files.append(argument);
        } else if (argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            return {{}, 0, usage(), {}};
        } else {
            return {{},
                    2,
                    {},
                    QStringLiteral("norva: unknown option \"%1\"\nTry \"norva --help\".\n")
                        .arg(argument)};
        }
    }
    return reading;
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
