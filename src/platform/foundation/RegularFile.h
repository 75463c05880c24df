#pragma once

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <optional>

// A file the user named or a folder listed, read only when it is a regular file: opening a
// named pipe waits until something writes to it, which may be never, and the thread that
// opened it waits with it; a device has no end to read to. The kind is told from what was
// opened, without waiting, so that nothing put in the file's place after a look gets
// through either.
class RegularFile : public QFile {
public:
    enum class Refusal { None, NotRegular, CannotOpen };

    struct Opened {
        Refusal refusal = Refusal::None;
        // Why the file could not be opened, in the system's words; empty otherwise.
        QString reason;

        explicit operator bool() const { return refusal == Refusal::None; }
    };

    explicit RegularFile(QString path);

    // Opens the file for reading (a link is followed), with the extra modes given
    // (Unbuffered ...), or stays closed and says why: something other than a regular file
    // (a pipe, a device, a socket, a folder) is never read from.
    Opened openForReading(OpenMode extra = NotOpen);

    // The path it was made with, also once it is open.
    QString fileName() const override { return m_path; }

    // Whether a folder's entry (a link followed) is there and is neither a regular file nor
    // a folder: a pipe, a device or a socket, which a listing of files passes over.
    static bool isSpecial(const QFileInfo& entry);

    // What a reader of a file says of a path that names something other than a regular file.
    static QString notRegularFileMessage();

    // Why a folder cannot be listed (it is gone, not a folder, or not to be read), in the
    // system's words; nothing when it can. A listing of such a folder is merely empty.
    static std::optional<QString> folderListingFailure(const QString& folderPath);

private:
    const QString m_path;
};
