/*
 * Opens a path for reading only when what was opened is a regular file, and answers two questions
 * a folder listing asks. openForReading opens without blocking, checks the kind with fstat on that
 * same descriptor, drops the non-blocking flag, then hands the descriptor to QFile, which closes
 * it on close.
 */
#include "RegularFile.h"

#include "Localization.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

RegularFile::RegularFile(QString path) : QFile(path), m_path(std::move(path))
{
}

RegularFile::Opened RegularFile::openForReading(OpenMode extra)
{
    // Without waiting: a pipe would hold the opening until a writer came.
    int descriptor = -1;
    // Retried while a signal interrupts the call.
    do
        descriptor =
            ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return {Refusal::CannotOpen, qt_error_string(errno)};
    struct stat status {};
    // The check is made on the descriptor itself, so it is the kind actually read.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return {Refusal::NotRegular, QString()};
    }
    // A regular file never waits for a writer; it is read as any other.
    if (const int flags = ::fcntl(descriptor, F_GETFL); flags >= 0)
        ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    if (!open(descriptor, extra | ReadOnly, AutoCloseHandle)) {
        ::close(descriptor);
        return {Refusal::CannotOpen, errorString()};
    }
    return {};
}

bool RegularFile::isSpecial(const QFileInfo& entry)
{
    // A missing entry, including a dangling link, is not special.
    return entry.exists() && !entry.isFile() && !entry.isDir();
}

QString RegularFile::notRegularFileMessage()
{
    return localized(QStringLiteral("The file could not be read: it is not a regular file."));
}

std::optional<QString> RegularFile::folderListingFailure(const QString& folderPath)
{
    // Opening and closing the folder is the whole test; no entry is read.
    DIR* folder = ::opendir(QFile::encodeName(folderPath).constData());
    if (!folder)
        return qt_error_string(errno);
    ::closedir(folder);
    return std::nullopt;
}
