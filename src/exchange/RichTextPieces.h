#pragma once

#include <QByteArray>

class QTextDocument;

// Pieces of a rich text as records keep them: the RTFD of each piece's characters, with
// their styles and attachments, without the whole text's document attributes.
class RichTextPieces {
public:
    // The text must outlive the pieces taken from it.
    explicit RichTextPieces(const QTextDocument& whole) : m_whole(whole) {}

    // The characters from start, length of them.
    QByteArray rtfd(qsizetype start, qsizetype length) const;

private:
    const QTextDocument& m_whole;
};
