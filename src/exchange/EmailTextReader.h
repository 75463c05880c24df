#pragma once

#include "EmailMessage.h"

#include <memory>

class QTextDocument;

// Makes the record text of one message after another, reading each message's HTML into
// the same text document. Qt's HTML reader takes the application's font lock for every
// format it makes, a new document's own among them, and an import's threads wait on that
// lock more than they work, so a document is made once for many messages, not once each.
// The document is never shown and loads nothing, so a reader may run on any thread, one
// thread at a time.
class EmailTextReader {
public:
    EmailTextReader();
    ~EmailTextReader();
    EmailTextReader(const EmailTextReader&) = delete;
    EmailTextReader& operator=(const EmailTextReader&) = delete;

    // What a record keeps of the content: its plain text and, for HTML kept as rich
    // text, the RTFD; the same whatever this reader read before.
    EmailMessage::RecordText recordText(const EmailMessage::Content& content, bool textOnly);

private:
    // Made at the first HTML.
    std::unique_ptr<QTextDocument> m_document;
};
