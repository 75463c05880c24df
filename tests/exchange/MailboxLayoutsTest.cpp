// Mailboxes in the layouts mail programs store (body lines quoted once or "rd"-style,
// Content-Length with and without quoting, no blank line before a "From " line), each
// message in 7bit, 8bit, quoted-printable or base64: every message reads as Python's
// email and mailbox modules read it.
#include "EmailMessage.h"
#include "Mailbox.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

const QString LayoutsFolder = QStringLiteral(NORVA_FIXTURES_DIR "/mailbox-layouts/");

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// Subject and text of each message, as a record keeps them.
QList<std::pair<std::string, std::string>> imported(const QByteArray& mailbox, int client)
{
    QList<std::pair<std::string, std::string>> messages;
    MailboxCutter cutter(mailbox, client);
    while (const std::optional<QByteArrayView> message = cutter.next()) {
        const EmailMessage::Content content = EmailMessage::createRecordFromMessage(
            message->toByteArray(), message->size(), client, QString(), false);
        QString text = EmailMessage::recordText(content, false).text.value_or("<no text>");
        while (text.endsWith(u'\n'))
            text.chop(1);
        messages.append(
            {content.fields[EmailMessage::SubjectField].value_or("<unset>").toStdString(),
             text.toStdString()});
    }
    return messages;
}

} // namespace

TEST(MailboxLayoutsTest, EveryLayoutAndTransferEncoding_ReadsAsPythonReadsIt)
{
    const QJsonArray entries =
        QJsonDocument::fromJson(bytesOf(LayoutsFolder + "expected.json")).array();
    ASSERT_GE(entries.size(), 5);
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        const QString file = entry.value("file").toString();
        SCOPED_TRACE(file.toStdString());
        const QJsonArray expected = entry.value("records").toArray();
        const QList<std::pair<std::string, std::string>> messages =
            imported(bytesOf(LayoutsFolder + file), entry.value("client").toInt());
        EXPECT_EQ(messages.size(), expected.size());
        int wrong = 0;
        for (qsizetype index = 0; index < std::min(messages.size(), expected.size()); ++index) {
            const QJsonArray want = expected.at(index).toArray();
            const std::pair<std::string, std::string> record{want.at(0).toString().toStdString(),
                                                             want.at(1).toString().toStdString()};
            EXPECT_EQ(messages.at(index), record) << "message " << index;
            // A message lost early shifts every later one: the first few tell.
            if (messages.at(index) != record && ++wrong == 3)
                break;
        }
    }
}
