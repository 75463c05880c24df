#pragma once

// A mail's HTML, whatever it is, becomes a record's text: the rich text reads back to the
// characters of the plain text it was made with, the plain text alone is the same, and a
// reader that read other mail before gives what a new one gives. Only the characters are
// compared, not the line ends between them: RTF states no cell that spans columns and no
// table in a table, so such tables read back with empty paragraphs of their own.
#include "EmailMessage.h"
#include "EmailTextReader.h"
#include "RichText.h"

#include <QByteArrayView>
#include <QTextDocument>

namespace mailhtmlfuzz {

inline QString withoutSpaces(QString text)
{
    text.removeIf([](QChar c) { return c.isSpace(); });
    return text;
}

} // namespace mailhtmlfuzz

inline bool mailHtmlHolds(QByteArrayView bytes)
{
    using mailhtmlfuzz::withoutSpaces;
    EmailMessage::Content content;
    content.html = QString::fromUtf8(bytes);
    const EmailMessage::RecordText rich = EmailMessage::recordText(content, false);
    const EmailMessage::RecordText plain = EmailMessage::recordText(content, true);
    if (rich.text.value_or(QString()) != plain.text.value_or(QString()))
        return false;
    if (!rich.rtfd.isEmpty()) {
        const RichTextResult read = RichText::fromRtfd(rich.rtfd);
        if (!read.ok() || withoutSpaces(RichText::plainText(*read.document)) !=
                              withoutSpaces(rich.text.value_or(QString())))
            return false;
    } else if (!rich.text.value_or(QString()).isEmpty()) {
        return false;
    }
    // Kept for the next input: the document it reads into carries nothing over.
    static EmailTextReader* const reused = new EmailTextReader;
    const EmailMessage::RecordText again = reused->recordText(content, false);
    return again.text == rich.text && again.rtfd == rich.rtfd;
}
