#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What a start of the program is given besides its own name, read before anything is
// handed to a Norva that runs: options are answered here and end the start, so that
// "--help" is never taken for a file to open. "--" ends the options: what follows is a
// file, whatever its name begins with.
class CommandLine {
public:
    struct Reading {
        // The files to open, as given.
        QStringList files;
        // Set when the start ends here, with this status, after printing `output` to the
        // standard output and `errors` to the standard error.
        std::optional<int> exitCode;
        QString output;
        QString errors;
    };
    static Reading read(const QStringList& arguments);
    // The arguments without the toolkit's own options ("-platform xcb", "-style=fusion"),
    // which the toolkit takes away itself once the display is opened: so an option can be
    // answered before that, on a terminal that has no display.
    static QStringList withoutToolkitOptions(const QStringList& arguments);
    static QString usage();
};
