// One reader making the record text of message after message gives each the text and
// RTFD it gets read alone, whatever the messages before it set in the document.
#include "EmailTextReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

EmailMessage::Content htmlContent(const char* html)
{
    EmailMessage::Content content;
    content.html = QString::fromUtf8(html);
    return content;
}

TEST(EmailTextReaderTest, MessagesReadInTurn_EachAsIfReadAlone)
{
    std::vector<EmailMessage::Content> messages = {
        // What a document could keep: a title, a page colour, a style sheet, body margins.
        htmlContent("<html><head><title>Kept?</title><style>p { margin: 0; color: #c00 }"
                    "</style></head><body bgcolor=\"#ffeecc\" style=\"font-size: 20pt; "
                    "margin: 30px\"><p>Red <b>bold</b></p><p dir=\"rtl\">two</p></body></html>"),
        htmlContent("<p>plain <a href=\"https://example.com/\">link</a> <i>it</i></p>"),
        htmlContent("<table border=1><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr>"
                    "</table><p>after</p>"),
        htmlContent("<ol><li>one<li>two</ol><ul><li>dot</ul><img src=\"cid:x\">"
                    "<pre>code</pre>"),
        htmlContent("<html><body></body></html>"),
        htmlContent("<p>last</p>"),
    };
    EmailMessage::Content plain;
    plain.text = QStringLiteral("plain text between");
    messages.insert(messages.begin() + 2, plain);

    for (const bool textOnly : {false, true}) {
        SCOPED_TRACE(textOnly);
        std::vector<EmailMessage::RecordText> alone;
        for (const EmailMessage::Content& message : messages)
            alone.push_back(EmailTextReader().recordText(message, textOnly));
        ASSERT_TRUE(alone.front().text);
        EXPECT_EQ(alone.front().rtfd.isEmpty(), textOnly);
        // The table's cells are written as cells.
        EXPECT_EQ(alone[3].rtfd.contains("\\cell "), !textOnly);

        // Forwards and backwards, so that each message follows another.
        for (const bool backwards : {false, true}) {
            std::vector<size_t> order(messages.size());
            for (size_t index = 0; index < order.size(); ++index)
                order[index] = index;
            if (backwards)
                std::reverse(order.begin(), order.end());
            EmailTextReader reader;
            for (const size_t index : order) {
                SCOPED_TRACE(index);
                const EmailMessage::RecordText read = reader.recordText(messages[index], textOnly);
                EXPECT_EQ(read.text, alone[index].text);
                EXPECT_EQ(read.rtfd, alone[index].rtfd);
            }
        }
    }
}

} // namespace
