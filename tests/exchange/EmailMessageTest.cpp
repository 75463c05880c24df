// Mail bodies decoded on bytes, messages read into the e-mail fields and a text, mailbox
// files cut into messages and message files measured.
#include "EmailMessage.h"
#include "HtmlNesting.h"
#include "Mailbox.h"
#include "MimeBodyDecoders.h"
#include "NamedPipe.h"
#include "RichText.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>

#include <functional>

namespace {

using Content = EmailMessage::Content;

QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(NORVA_FIXTURES_DIR "/email/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

QByteArray withCarriageReturns(QByteArray bytes)
{
    return bytes.replace('\n', '\r');
}

Content parse(const QByteArray& message, int client, bool textOnly = false,
              const QString& fileName = QString())
{
    return EmailMessage::createRecordFromMessage(message, message.size(), client, fileName,
                                                 textOnly);
}

// The QP decoders read in a character set, as the parser does.
QString quotedPrintable(QByteArray bytes, const char* charset)
{
    MimeBodyDecoders::convertQuotedPrintable(bytes, false);
    return MimeBodyDecoders::decodeCharset(bytes, charset).value_or(QStringLiteral("<failed>"));
}

} // namespace

TEST(MimeBodyDecodersTest, Base64_SkipsWhatIsOutsideTheAlphabet_EndsAtItsPadding)
{
    const struct {
        const char* encoded;
        const char* decoded;
    } cases[] = {
        {"QQ==", "A"},
        {"SGVsbG8=", "Hello"},
        // Line ends and blanks at either end of a line, as senders write them.
        {"SGVs\nbG8=", "Hello"},
        {"SGVs \r\nbG8= \r\n", "Hello"},
        {" SGVs\n bG8=", "Hello"},
        {"SGVs*bG8", "Hello"},
        // Padding that completes a group ends the data; a stray one does not.
        {"QQ==QUI=", "A"},
        {"QUI=x", "AB"},
        {"S=GVsbG8=", "Hello"},
        {"Q", ""},
        {"", ""},
    };
    for (const auto& test : cases)
        EXPECT_EQ(MimeBodyDecoders::convertBase64(test.encoded), QByteArray(test.decoded))
            << test.encoded;
    char buffer[8];
    EXPECT_EQ(MimeBodyDecoders::Base64decode(buffer, "SGVsbA", 6), 4u);
    EXPECT_EQ(QByteArray(buffer), QByteArray("Hell"));
}

TEST(MimeBodyDecodersTest, QuotedPrintable_EveryEscapeIsItsByteInTheCharset)
{
    const struct {
        const char* encoded;
        const char* charset;
        QString decoded;
    } cases[] = {
        {"=3D41", "UTF-8", QStringLiteral("=41")},
        {"a=0D=0Ab=0Dc=0Ad", "UTF-8", QStringLiteral("a\nb\nc\nd")},
        {"caf=C3=A9", "UTF-8", QStringLiteral("café")},
        {"=93hi=94", "windows-1252", QStringLiteral("\u201Chi\u201D")},
        {"=23 =24", nullptr, QStringLiteral("# $")},
        {"=E9", nullptr, QStringLiteral("È")},
        {"=e9", "ISO-8859-1", QStringLiteral("é")},
        {"=84", "windows-1252", QStringLiteral("\u201E")},
        // Not an escape: left as written.
        {"=G1 =", "UTF-8", QStringLiteral("=G1 =")},
    };
    for (const auto& test : cases)
        EXPECT_EQ(quotedPrintable(test.encoded, test.charset), test.decoded) << test.encoded;
    QByteArray simple("=E9");
    MimeBodyDecoders::convertQuotedPrintableSimple(simple);
    EXPECT_EQ(simple, QByteArray("\xE9"));
}

TEST(MimeBodyDecodersTest, SoftReturns_RemovedAndCounted)
{
    // CR LF breaks go first, then LF, then CR: what one removal leaves is not looked at
    // again by the same one.
    const struct {
        QByteArray text;
        QByteArray left;
        qsizetype count;
    } cases[] = {
        {"a=\r\nb=\nc=\rd=", "abcd=", 4},
        {"", "", 0},
        {"=", "=", 0},
        {"=3D=\n", "=3D", 1},
        {"==\n\n", "=\n", 1},
        {"=\r=\n\n", "\n", 2},
        {"a==\r\n\r\nb", "a\nb", 3},
        {"=\r\r\n", "\r\n", 1},
    };
    for (const auto& test : cases) {
        QByteArray text = test.text;
        EXPECT_EQ(MimeBodyDecoders::removeSoftReturns(text, 6), test.count)
            << test.text.toStdString();
        EXPECT_EQ(text, test.left) << test.text.toStdString();
    }
}

TEST(MimeBodyDecodersTest, Charset_BytesOutsideItFail_UnlessLossy)
{
    EXPECT_FALSE(MimeBodyDecoders::decodeCharset("\xC3(", "UTF-8"));
    EXPECT_EQ(MimeBodyDecoders::decodeCharset("\xC3(", "UTF-8", true), QStringLiteral("\uFFFD("));
    EXPECT_EQ(MimeBodyDecoders::decodeCharset(QByteArray("ab\0cd", 5), "UTF-8"),
              QStringLiteral("ab"));
}

TEST(EmailMessageTest, Multipart_HeadersAndRichTextByDefault_PlainPartWithTextOnly)
{
    for (const bool carriageReturns : {false, true}) {
        const QByteArray lf = fixture("multipart.eml");
        const QByteArray message = carriageReturns ? withCarriageReturns(lf) : lf;
        const int client = carriageReturns ? 4 : 6;
        SCOPED_TRACE(client);
        const Content rich = parse(message, client, false, QStringLiteral("a.emlx"));
        // Headers as mail programs show them: folded lines joined, blanks trimmed.
        EXPECT_EQ(rich.fields[EmailMessage::SubjectField], QStringLiteral("Lunch on Friday"));
        EXPECT_EQ(rich.fields[EmailMessage::DateField],
                  QStringLiteral("Tue, 3 Mar 2026 10:00:00 +0100"));
        EXPECT_EQ(rich.fields[EmailMessage::FromField], QStringLiteral("Ann <ann@example.com>"));
        // Reply-To as mail writes it; the first one counts.
        EXPECT_EQ(rich.fields[EmailMessage::ReplyToField],
                  QStringLiteral("Ann Home <ann@home.example>"));
        EXPECT_EQ(rich.fields[EmailMessage::ToField], QStringLiteral("bo@example.com"));
        EXPECT_EQ(rich.fields[EmailMessage::CcField], QStringLiteral("cy@example.com"));
        EXPECT_EQ(rich.fields[EmailMessage::FileNameField], QStringLiteral("a.emlx"));
        EXPECT_EQ(rich.fields[EmailMessage::ReferencesField], QStringLiteral("<a1@example.com>"));
        ASSERT_TRUE(rich.html);
        const EmailMessage::RecordText richText = EmailMessage::recordText(rich, false);
        EXPECT_EQ(richText.text, QStringLiteral("Café at noon"));
        EXPECT_FALSE(richText.rtfd.isEmpty());

        const Content plain = parse(message, client, true);
        EXPECT_FALSE(plain.html);
        EXPECT_EQ(plain.text, QStringLiteral("Café at noon, a line that is broken softly."));
        const EmailMessage::RecordText plainText = EmailMessage::recordText(plain, true);
        EXPECT_EQ(plainText.text, plain.text);
        EXPECT_TRUE(plainText.rtfd.isEmpty());
    }
}

TEST(EmailMessageTest, CrLfLineEnds_ReadAsTheLfTwin)
{
    const QByteArray lf = fixture("multipart.eml");
    const QByteArray crlf = QByteArray(lf).replace("\n", "\r\n");
    for (const bool textOnly : {false, true}) {
        const Content twin = parse(lf, 6, textOnly);
        const Content content = parse(crlf, 6, textOnly);
        EXPECT_EQ(content.fields, twin.fields);
        EXPECT_EQ(content.text, twin.text);
        EXPECT_EQ(content.html, twin.html);
        EXPECT_TRUE(content.text || content.html);
    }
    // A size short of the whole message counts the bytes written, line ends CR LF.
    const qsizetype headers = crlf.indexOf("\r\n\r\n") + 4;
    EXPECT_EQ(EmailMessage::createRecordFromMessage(crlf, headers, 6, QString(), false).fields,
              EmailMessage::createRecordFromMessage(lf, lf.indexOf("\n\n") + 2, 6, QString(), false)
                  .fields);
}

TEST(EmailMessageTest, HeaderValue_EncodedWordsDecoded_OthersKept)
{
    const std::pair<const char*, const char*> cases[] = {
        {"=?UTF-8?B?R3LDvMOfZQ==?=", "Grüße"},
        {"=?iso-8859-1?q?Caf=E9_cr=E8me?=", "Café crème"},
        // Blanks between two encoded words are not text; around plain words they are.
        {"=?utf-8?q?a?= =?utf-8?q?b?= c  =?utf-8?q?d?=", "ab c  d"},
        // A character split over two words of one set.
        {"=?utf-8?b?w6k=?= =?utf-8?b?w6k=?=", "éé"},
        {"=?utf-8?q?split_=C3?= =?utf-8?q?=A9?=", "split é"},
        {"=?utf-8*en?q?lang?=", "lang"},
        // Unknown sets, encodings and broken words stay as they were.
        {"=?x-none?q?abc?=", "=?x-none?q?abc?="},
        {"=?utf-8?x?abc?=", "=?utf-8?x?abc?="},
        {"=?utf-8?q?no end", "=?utf-8?q?no end"},
        {"=?utf-8?q?a b?=", "=?utf-8?q?a b?="},
        {"Zoë raw", "Zoë raw"},
        {"Zo\xEB latin", "Zoë latin"},
    };
    for (const auto& [raw, shown] : cases)
        EXPECT_EQ(EmailMessage::decodedHeaderValue(raw).toStdString(), shown) << raw;
}

TEST(EmailMessageTest, HtmlOfUnclosedTags_NestsNoDeeperThanTheLimit_TextKept)
{
    const QString ordinary =
        QStringLiteral("<html><body><p>a<p>b<br><img src=\"x>y\"/><!-- <div> --><ul><li>c<li>d</ul>"
                       "<DIV class='q'>e</div></body></html>");
    EXPECT_EQ(HtmlNesting::limited(ordinary), ordinary);
    // Beyond the limit start tags go, and the end tags that close them; text stays.
    EXPECT_EQ(HtmlNesting::limited("<b>1<i>2<u>3</u>4</i>5</b>6", 2), "<b>1<i>234</i>5</b>6");

    QByteArray html = "<html><body>";
    for (int tag = 0; tag < 30000; ++tag)
        html += "<div><font color=red>x";
    Content content;
    content.html = html;
    // Read as written, the text document takes minutes over it.
    const EmailMessage::RecordText text = EmailMessage::recordText(content, false);
    ASSERT_TRUE(text.text);
    EXPECT_EQ(text.text->count(u'x'), 30000);
}

TEST(EmailMessageTest, HtmlLengthsBeyondRtfsNumbers_KeepTheirSignInTheRichText)
{
    // The record's rich text states lengths in twips, as ints; HTML's may be any size.
    const struct {
        const char* html;
        std::function<double(const QTextBlockFormat&)> length;
    } cases[] = {
        {"<p style=\"margin-left:1e9px\">x</p>", &QTextBlockFormat::leftMargin},
        {"<p style=\"margin-right:1e9px\">x</p>", &QTextBlockFormat::rightMargin},
        {"<p style=\"margin-top:1e9px\">x</p>", &QTextBlockFormat::topMargin},
        {"<p style=\"text-indent:1e9px\">x</p>", &QTextBlockFormat::textIndent},
        {"<p style=\"line-height:1e9px\">x</p>",
         [](const QTextBlockFormat& f) { return f.lineHeight(); }},
    };
    for (const auto& c : cases) {
        Content content;
        content.html = QString::fromLatin1(c.html);
        const EmailMessage::RecordText text = EmailMessage::recordText(content, false);
        EXPECT_EQ(text.text, QStringLiteral("x")) << c.html;
        const RichTextResult read = RichText::fromRtfd(text.rtfd);
        ASSERT_TRUE(read.ok()) << c.html;
        EXPECT_EQ(RichText::plainText(*read.document), QStringLiteral("x")) << c.html;
        EXPECT_GT(c.length(read.document->firstBlock().blockFormat()), 1e6) << c.html;
    }
}

TEST(EmailMessageTest, LineEndSet_ByClient_AnyOtherNumberIsLF)
{
    const QByteArray lf = fixture("multipart.eml");
    for (const int client : {-1, 0, 2, 5, 6, 10, 12})
        EXPECT_EQ(parse(lf, client).fields[EmailMessage::ToField], QStringLiteral("bo@example.com"))
            << client;
    for (const int client : {3, 4, 7, 8, 9}) {
        EXPECT_EQ(parse(withCarriageReturns(lf), client).fields[EmailMessage::ToField],
                  QStringLiteral("bo@example.com"))
            << client;
        EXPECT_FALSE(parse(lf, client).fields[EmailMessage::ToField]) << client;
    }
}

TEST(EmailMessageTest, NoBlankLine_EmptyMessageWithItsHeaders)
{
    const Content content = parse(fixture("no-blank-line.eml"), 6);
    EXPECT_EQ(content.text, QStringLiteral("<EMPTY MESSAGE>"));
    EXPECT_EQ(content.fields[EmailMessage::SubjectField], QStringLiteral("Headers only"));
    EXPECT_EQ(content.fields[EmailMessage::FromField], QStringLiteral("Dee <dee@example.com>"));
    EXPECT_FALSE(content.fields[EmailMessage::DateField]);
}

TEST(EmailMessageTest, Base64HtmlPart_DecodedAfterItsHeaders)
{
    const Content content = parse(fixture("base64-html.eml"), 6);
    ASSERT_TRUE(content.html);
    EXPECT_EQ(EmailMessage::recordText(content, false).text, QStringLiteral("Grüße aus Köln"));
    EXPECT_EQ(EmailMessage::recordText(content, true).text, QStringLiteral("Grüße aus Köln"));
}

TEST(EmailMessageTest, Gb2312TextPart_ReadAsGbkWhenGb2312CannotHoldIt)
{
    const Content content = parse(fixture("gbk-body.eml"), 6);
    EXPECT_EQ(content.text, QStringLiteral("\u5803\u4e2d\u6587"));
    // The boundary is the whole quoted value, one character or many.
    QByteArray shortBoundary = fixture("gbk-body.eml");
    shortBoundary.replace("=_g", "g");
    EXPECT_EQ(parse(shortBoundary, 6).text, QStringLiteral("\u5803\u4e2d\u6587"));
}

TEST(EmailMessageTest, Bodies_WholeBodyBase64AndEudoraHtml)
{
    const struct {
        const char* message;
        int client;
        std::optional<QString> text;
        std::optional<QString> html;
    } cases[] = {
        // The whole body, read as Mac OS Roman without a charset.
        {"x\nSubject: s\n\nplain \x8E body\n", 6, QStringLiteral("plain é body\n"), {}},
        // A base64 attachment and nothing to show: no text.
        {"x\nContent-Type: multipart/mixed; boundary=q\n\n--q\nContent-Type: image/png\n"
         "Content-Transfer-Encoding: base64\n\niVBORw0K\n--q--\n",
         6,
         {},
         {}},
        // A single base64 text body.
        {"x\nContent-Type: text/plain\nContent-Transfer-Encoding: base64\n\nSGVs\nbG8=\n",
         5,
         QStringLiteral("Hello"),
         {}},
        {"x\rSubject: s\r\r<x-html>Hi</x-html>\r", 4, {}, QStringLiteral("<html>Hi</html>")},
        {"x\nSubject: s\n\n", 6, {}, {}},
    };
    for (const auto& test : cases) {
        const Content content = parse(test.message, test.client);
        EXPECT_EQ(content.text, test.text) << test.message;
        EXPECT_EQ(content.html, test.html) << test.message;
    }
}

// A text part reads in the set its own header declares; one that declares none reads as UTF-8
// when it is, else in the set the message declares elsewhere, else as Mac OS Roman.
TEST(EmailMessageTest, TextParts_EachInItsOwnSet_ElseUtf8_ElseTheMessagesSet)
{
    const auto twoParts = [](const QByteArray& first, const QByteArray& second) {
        return "x\nContent-Type: multipart/mixed; boundary=q\n\n--q\nContent-Type: text/plain" +
               first + "\n--q\nContent-Type: text/plain" + second + "\n--q--\n";
    };
    const struct {
        QByteArray message;
        bool textOnly;
        std::optional<QString> text;
        std::optional<QString> html;
    } cases[] = {
        {twoParts("; charset=utf-8\n\nK\xc3\xb6ln", "; charset=iso-8859-1\n\nK\xf6ln"),
         true,
         QStringLiteral("K\u00f6ln"),
         {}},
        {twoParts("\n\nK\xc3\xb6ln", "; charset=iso-8859-1\n\nx"),
         true,
         QStringLiteral("K\u00f6ln"),
         {}},
        {twoParts("\n\nK\xf6ln", "; charset=iso-8859-1\n\nx"),
         true,
         QStringLiteral("K\u00f6ln"),
         {}},
        {twoParts("\n\nplain \x8E", "\n\nx"), true, QStringLiteral("plain \u00e9"), {}},
        // HTML in the set of its part, or of its own head.
        {"x\nContent-Type: multipart/alternative; boundary=q\n\n--q\nContent-Type: text/plain; "
         "charset=iso-8859-1\n\nK\xf6ln\n--q\nContent-Type: text/html; charset=utf-8\n\n"
         "<html>K\xc3\xb6ln</html>\n--q--\n",
         false,
         {},
         QStringLiteral("<html>K\u00f6ln</html>")},
        {"x\nContent-Type: text/html\n\n<html><head><meta charset=windows-1251></head>\xcc\xee"
         "\xf1\xea\xe2\xe0</html>\n",
         false,
         {},
         QStringLiteral("<html><head><meta charset=windows-1251></head>\u041c\u043e\u0441"
                        "\u043a\u0432\u0430</html>")},
    };
    for (const auto& c : cases) {
        const Content content = parse(c.message, 6, c.textOnly);
        EXPECT_EQ(content.text, c.text) << c.message.toStdString();
        EXPECT_EQ(content.html, c.html) << c.message.toStdString();
    }
}

TEST(EmailMessageTest, SizeBeyondTheMessage_ReadsAsEmpty)
{
    const QByteArray message("x\nSubject: s\n\nbody\n");
    EXPECT_EQ(
        EmailMessage::createRecordFromMessage(message, message.size() + 40, 6, {}, false).text,
        QStringLiteral("<Empty Message>"));
    EXPECT_EQ(EmailMessage::createRecordFromMessage(message, 15, 6, {}, false).text,
              QStringLiteral("b"));
}

TEST(MailboxCutterTest, MessagesWithoutTheirSeparators_ByClient)
{
    const struct {
        int client;
        const char* mailbox;
        QList<QByteArray> messages;
    } cases[] = {
        {4,
         "From ???@??? Mon 1\rSubject: One\r\rbody one\r\rFrom ???@??? Tue 2\rSubject: Two\r\r"
         "body two\r",
         {"???@??? Mon 1\rSubject: One\r\rbody one\r", "Tue 2\rSubject: Two\r\rbody two\r"}},
        // Mozilla: a "From " line after a blank one; one after a single line end is body text.
        {6,
         "From - Mon\nSubject: A\n\nbody a\n\nFrom - Tue\nSubject: B\n\nbody b\n\nFrom - Wed\n"
         "Subject: C\n\nc\nFrom - not a message\n",
         {"- Mon\nSubject: A\n\nbody a", "- Tue\nSubject: B\n\nbody b",
          "- Wed\nSubject: C\n\nc\nFrom - not a message\n"}},
        // An escaped "From " paragraph of a body is body text, whatever follows it: lines
        // that look like headers too.
        {6,
         "From - Mon\nSubject: A\n\nquote:\n\n>From - the page\nmore\n\n>From - Tue\n"
         "Subject: B\n\nb",
         {"- Mon\nSubject: A\n\nquote:\n\n>From - the page\nmore\n\n>From - Tue\nSubject: B\n\nb"}},
        {6,
         "From - Mon\nSubject: A\n\nMinutes of the meeting.\n\n>From - the chair's notes\n"
         "Time: 10:00\nPlace: room 2\n\nFrom - Tue\nSubject: B\n\nb\n",
         {"- Mon\nSubject: A\n\nMinutes of the meeting.\n\n>From - the chair's notes\nTime: "
          "10:00\nPlace: room 2",
          "- Tue\nSubject: B\n\nb\n"}},
        // The first message opens a line: "From " inside one is a word.
        {3, "junk From a\r\rFrom ???@??? b\r", {"???@??? b\r"}},
        {6, "Sent From the office\n", {}},
        {6,
         "\xEF\xBB\xBF"
         "From - a\nSubject: A\n\na\n",
         {"- a\nSubject: A\n\na\n"}},
        // A line shaped as an envelope separates without a blank line before it, with LF or
        // CR LF; one of text does not, nor does one after a blank line that no header follows.
        {6,
         "From a@b Mon Mar  2 09:00:00 2026\nSubject: A\n\na\nFrom b@c Tue Mar  3 10:00:00 "
         "2026\nSubject: B\n\nFrom here on\nb\n",
         {"a@b Mon Mar  2 09:00:00 2026\nSubject: A\n\na",
          "b@c Tue Mar  3 10:00:00 2026\nSubject: B\n\nFrom here on\nb\n"}},
        {6,
         "From a Mon Mar  2 09:00:00 2026\r\nSubject: A\r\n\r\na\r\nFrom b Tue, 3 Mar 2026 "
         "10:00:00 +0000\r\nSubject: B\r\n\r\nb\r\n",
         {"a Mon Mar  2 09:00:00 2026\r\nSubject: A\r\n\r\na",
          "b Tue, 3 Mar 2026 10:00:00 +0000\r\nSubject: B\r\n\r\nb\r\n"}},
        {6,
         "From - Mon\nSubject: A\n\nFrom Monday 10:00 on\nFrom 2026 to 2030\n",
         {"- Mon\nSubject: A\n\nFrom Monday 10:00 on\nFrom 2026 to 2030\n"}},
        // Content-Length that ends the message just before the next "From " line: nothing
        // inside it separates. One that ends it elsewhere is passed over.
        {6,
         "From - Mon\nSubject: A\nContent-Length: 21\n\nx\n\nFrom here on\nmore\n\n"
         "From - Tue\nSubject: B\n\nb\n",
         {"- Mon\nSubject: A\nContent-Length: 21\n\nx\n\nFrom here on\nmore",
          "- Tue\nSubject: B\n\nb\n"}},
        {6,
         "From - Mon\r\ncontent-length:  49 \r\n\r\nx\n\nFrom b@c Tue Mar  3 10:00:00 2026\n"
         "Subject: no\n",
         {"- Mon\r\ncontent-length:  49 \r\n\r\nx\n\nFrom b@c Tue Mar  3 10:00:00 2026\n"
          "Subject: no\n"}},
        {6,
         "From - Mon\nSubject: A\nContent-Length: 3\n\nx\n\nFrom - Tue\nSubject: B\n\nb\n",
         {"- Mon\nSubject: A\nContent-Length: 3\n\nx", "- Tue\nSubject: B\n\nb\n"}},
        {6, "From - Mon\nContent-Length: 99\n\nx\n", {"- Mon\nContent-Length: 99\n\nx\n"}},
        {5,
         "From ???@??? a\nContent-Length: 23\n\nx\n\nFrom ???@??? inside\n\nFrom ???@??? b\n\nb",
         {"???@??? a\nContent-Length: 23\n\nx\n\nFrom ???@??? inside", "b\n\nb"}},
        {5, "no separator here", {}},
        // Without a separator of its own, the first message runs to the end.
        {12, "From a\n\nFrom b\n", {"a\n\nFrom b\n"}},
        {7, "From \rFrom -x", {"", "x"}},
    };
    for (const auto& test : cases) {
        MailboxCutter cutter(test.mailbox, test.client);
        QList<QByteArray> messages;
        while (const std::optional<QByteArrayView> message = cutter.next())
            messages.append(message->toByteArray());
        EXPECT_EQ(messages, test.messages) << test.mailbox;
    }
}

TEST(MailFolderTest, EmlxMessageEnd_FromTheLengthLine_NeverPastTheFile)
{
    const struct {
        const char* file;
        qsizetype end;
    } cases[] = {
        {"5\nabcde<plist/>", 7}, {"   5  \nabcde", 12}, {"999999999999999999\nabc", 22},
        {"x\nabc", 2},           {"no line end", 1},    {"", 0},
    };
    for (const auto& test : cases)
        EXPECT_EQ(MailFolder::emlxMessageEnd(test.file), test.end) << test.file;
}

TEST(MailFolderTest, MessageFiles_OnlyRegularFilesAreRead_APipeIsPassedOverAtOnce)
{
    // Opened for reading, a pipe waits for a writer that never comes.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    {
        QFile message(folder.filePath("1.emlx"));
        ASSERT_TRUE(message.open(QIODevice::WriteOnly));
        message.write("4\nSubject: hi");
    }
    const NamedPipe pipe(folder.filePath("2.emlx"));
    ASSERT_TRUE(pipe.made());
    ASSERT_TRUE(QFile::link(pipe.path(), folder.filePath("3.emlx")));

    QElapsedTimer took;
    took.start();
    QStringList read;
    QStringList files = MailFolder::buildLionEmailFileArray(folder.path());
    files += MailFolder::outlookEmailFileArray(folder.path());
    files += {pipe.path(), folder.filePath("3.emlx")};
    for (const QString& path : std::as_const(files)) {
        if (MailFolder::readMessageFile(path))
            read.append(QFileInfo(path).fileName());
    }
    EXPECT_LT(took.elapsed(), 1000);
    EXPECT_FALSE(pipe.readerWaited());
    EXPECT_EQ(read, (QStringList{"1.emlx", "1.emlx"}));
}
