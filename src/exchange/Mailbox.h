#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

// A mailbox file cut into its messages: the first begins at the first "From " that opens a
// line, each later one at the client's separator, and each message's text starts after
// what opened it (the rest of the "From" line first, then the headers). A message whose
// Content-Length ends it just before a separator ends there, whatever its body holds.
class MailboxCutter {
public:
    MailboxCutter(QByteArrayView text, int client);

    // The next message's text; nothing once the file is through.
    std::optional<QByteArrayView> next();

private:
    using Separator = std::pair<qsizetype, qsizetype>;

    // The separator starting first at or after `from`: its position and length.
    Separator nextSeparator(qsizetype from);
    // The same in a Unix mailbox, where a "From " line after a blank one separates when a
    // message follows it, and one shaped as an envelope does wherever it stands.
    Separator nextUnixSeparator(qsizetype from) const;
    // The separator that opens the "From " line at `line`, starting no earlier than `from`.
    std::optional<Separator> unixSeparatorAt(qsizetype line, qsizetype from) const;
    std::optional<Separator> separatorOpening(qsizetype line, qsizetype from) const;
    // Where the Content-Length of the message at `start` ends it: the separator there, one
    // of length 0 at the file's end; nothing when it has none or it lands elsewhere.
    std::optional<Separator> separatorAfterContent(qsizetype start) const;

    static constexpr qsizetype NotFound = -1;
    static constexpr qsizetype NotSearched = -2;

    QByteArrayView m_text;
    QList<QByteArrayView> m_separators;
    bool m_unix = false;
    bool m_lineFeeds = true;
    // Where each separator was found last, at or after the cut.
    QList<qsizetype> m_found;
    qsizetype m_position = 0;
    qsizetype m_opening = 0;
    bool m_done = false;
};

// A folder of mail: its message files and where a message in one of them ends.
namespace MailFolder {

// Every "emlx" file below the folder, hidden entries left out, each folder's entries in
// name order and a subfolder's files where it stands among them. A folder reached twice
// through links is searched once.
QStringList buildLionEmailFileArray(const QString& folderPath);

// Every file directly in the folder, hidden ones left out, in name order.
QStringList outlookEmailFileArray(const QString& folderPath);

// The file's bytes; nothing when it cannot be read, and why in `failure` when given.
std::optional<QByteArray> readMessageFile(const QString& path, QString* failure = nullptr);

// A message file opens with a line holding the message's length in bytes: the position
// just after the message, never beyond the file.
qsizetype emlxMessageEnd(QByteArrayView file);

} // namespace MailFolder
