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
#include <QStringEncoder>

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

// Text senders write in ways a plain search misses: parts in UTF-16 and UTF-32, the charset
// parameter as RFC 2231 and 2045 allow it, a Subject of raw bytes in the body's set, 8-bit text
// with no set declared. Each message reads as the fixtures' script reads it with Python.
TEST(MailboxLayoutsTest, TextAsSendersWriteIt_ReadsAsPythonReadsIt)
{
    const QString folder = QStringLiteral(NORVA_FIXTURES_DIR "/mail-text/");
    const QJsonArray expected =
        QJsonDocument::fromJson(bytesOf(folder + "expected.json")).object().value("mail").toArray();
    ASSERT_EQ(expected.size(), 9);
    const QList<std::pair<std::string, std::string>> messages =
        imported(bytesOf(folder + "mail-text.mbox"), 6);
    ASSERT_EQ(messages.size(), expected.size());
    for (qsizetype index = 0; index < expected.size(); ++index) {
        const QJsonObject want = expected.at(index).toObject();
        EXPECT_EQ(messages.at(index), std::make_pair(want.value("subject").toString().toStdString(),
                                                     want.value("text").toString().toStdString()))
            << "message " << index;
    }
}

// The charset parameter in each form mail writes it, and a part in a set of zero bytes.
TEST(MailboxLayoutsTest, CharsetParameterAndZeroBytes_EachFormRead)
{
    const QString russian = QStringLiteral("Встреча");
    QStringEncoder cp1251("windows-1251");
    QStringEncoder koi8("KOI8-R");
    const QByteArray inCp1251 = cp1251.encode(russian);
    const QByteArray inKoi8 = koi8.encode(russian);
    const QString atTen = russian + QStringLiteral(" 10:00");
    QStringEncoder utf16Le(QStringConverter::Utf16LE);
    QStringEncoder utf16Be(QStringConverter::Utf16BE, QStringConverter::Flag::WriteBom);
    QStringEncoder utf32(QStringConverter::Utf32LE, QStringConverter::Flag::WriteBom);
    const QByteArray inUtf16Le = utf16Le.encode(atTen);
    const QByteArray inUtf16Be = utf16Be.encode(atTen);
    const QByteArray inUtf32 = utf32.encode(atTen);
    const struct {
        const char* what;
        QByteArray contentType;
        QByteArray body;
    } cases[] = {
        {"RFC 2231 set and language", "text/plain; charset*=windows-1251'ru'", inCp1251},
        {"RFC 2231 value", "text/plain; charset*=us-ascii'en'koi8-r", inKoi8},
        {"blanks around the sign", "text/plain; charset = \"koi8-r\"", inKoi8},
        {"single quotes", "text/plain; charset='koi8-r'", inKoi8},
        {"folded", "text/plain;\n\tcharset=KOI8-R", inKoi8},
        // Its ASCII characters' zero bytes are no end of the text.
        {"UTF-16LE without a mark", "text/plain; charset=utf-16le", inUtf16Le},
        {"UTF-16 big-endian with its mark", "text/plain; charset=UTF-16", inUtf16Be},
        {"UTF-32 with its mark", "text/plain; charset=\"utf-32\"", inUtf32},
    };
    for (const auto& c : cases) {
        const QByteArray message =
            "From: ann@example.com\nSubject: x\nContent-Type: " + c.contentType + "\n\n" + c.body;
        const EmailMessage::Content content =
            EmailMessage::createRecordFromMessage(message, message.size(), 6, QString(), true);
        const QString text = c.body.contains('\0') ? atTen : russian;
        EXPECT_EQ(content.text.value_or(QString()).toStdString(), text.toStdString()) << c.what;
    }
}

// No set declared and bytes that are not UTF-8: the set the text files' import guesses when the
// guess is sure, else Mac OS Roman, a character a byte, as mail of old Macs was.
TEST(MailboxLayoutsTest, NoSetDeclared_GuessedWhenSureElseMacRoman)
{
    const struct {
        const char* what;
        QByteArray body;
        QString text;
    } cases[] = {
        {"a sentence of Latin-1",
         "Gr\xfc\xdf"
         "e aus K\xf6ln! Die Gr\xf6\xdf"
         "e passt, sch\xf6ne Gr\xfc\xdf"
         "e an J\xfcrgen und B\xe4rbel.",
         QStringLiteral("Grüße aus Köln! Die Größe passt, schöne Grüße an Jürgen und Bärbel.")},
        {"a word too short to tell",
         "Gr\xf6\xdf"
         "e",
         QStringLiteral("Grˆﬂe")},
        {"Mac OS Roman", "Caf\x8e cr\x8fme", QStringLiteral("Café crème")},
    };
    for (const auto& c : cases) {
        const QByteArray message = "From: ann@example.com\nSubject: x\n\n" + c.body;
        const EmailMessage::Content content =
            EmailMessage::createRecordFromMessage(message, message.size(), 6, QString(), true);
        EXPECT_EQ(content.text.value_or(QString()).toStdString(), c.text.toStdString()) << c.what;
    }
}
