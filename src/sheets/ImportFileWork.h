#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// An import's file read and parsed on a worker while the window stays painted and answers:
// a panel in front with a moving bar keeps the user from starting anything else meanwhile.
class ImportFileWork {
public:
    static inline const QString NotAFileFormat = QStringLiteral("%@ is not a file.");
    static inline const QString CannotReadFormat = QStringLiteral("Cannot read %@: %@");
    static inline const QString OutOfMemoryFormat =
        QStringLiteral("There was not enough memory to import %@.");

    struct Read {
        QByteArray bytes;
        // Why the file could not be read, in the user's words; empty when it was.
        QString failure;
    };

    // The whole file, on any thread. What is no regular file (a folder, a named pipe, a
    // device) is refused before it is opened for reading, since that can wait for ever.
    static Read readFile(const QString& path);

    // The work on a worker, this thread serving events under the panel until it is
    // through; false when the work ran out of memory (whatever it made is its own to drop).
    static bool run(const QString& message, const std::function<void()>& work);
};
