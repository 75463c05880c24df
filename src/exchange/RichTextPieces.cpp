#include "RichTextPieces.h"

#include "RichText.h"

#include <QTextCursor>
#include <QTextDocument>

#include <memory>

QByteArray RichTextPieces::rtfd(qsizetype start, qsizetype length) const
{
    // A clone keeps the images the piece may show.
    std::unique_ptr<QTextDocument> piece(m_whole.clone());
    QTextCursor cursor(piece.get());
    cursor.setPosition(int(start + length));
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.setPosition(0);
    cursor.setPosition(int(start), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    return RichText::toRtfd(*piece);
}
