#include "RichTextPieces.h"

#include "RichText.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextImageFormat>
#include <QUrl>

QByteArray RichTextPieces::rtfd(qsizetype start, qsizetype length) const
{
    // The piece's characters alone are copied out of the whole: a copy of the whole cut down
    // to each piece costs the whole text per piece.
    QTextDocument piece;
    piece.setUndoRedoEnabled(false);
    if (length > 0) {
        QTextCursor from(const_cast<QTextDocument*>(&m_whole));
        from.setPosition(int(start));
        from.setPosition(int(start + length), QTextCursor::KeepAnchor);
        QTextCursor(&piece).insertFragment(from.selection());
    }
    const QTextBlock first = m_whole.findBlock(int(start));
    QTextCursor opening(&piece);
    // A piece that begins inside a list is copied behind an empty paragraph of its own, the
    // list's first paragraph after it: the two are one again.
    if (first.textList() && m_whole.characterAt(int(start)) != QChar::ParagraphSeparator &&
        piece.blockCount() > 1 && piece.begin().length() == 1) {
        const QTextBlock listed = piece.begin().next();
        opening.setBlockFormat(listed.blockFormat());
        opening.setBlockCharFormat(listed.charFormat());
        opening.setPosition(listed.position());
        opening.deletePreviousChar();
        opening.setPosition(0);
    }
    // Its first paragraph keeps the style of the paragraph it begins in, which the copy
    // leaves out; the list the copy put it in stays.
    QTextBlockFormat paragraph = first.blockFormat();
    paragraph.setObjectIndex(opening.blockFormat().objectIndex());
    opening.setBlockFormat(paragraph);
    opening.setBlockCharFormat(first.charFormat());
    // The pictures it shows, which the copy of its characters leaves behind.
    for (QTextBlock block = piece.begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const QUrl name(format.toImageFormat().name());
            if (piece.resource(QTextDocument::ImageResource, name).isNull())
                piece.addResource(QTextDocument::ImageResource, name,
                                  m_whole.resource(QTextDocument::ImageResource, name));
        }
    }
    return RichText::toRtfd(piece);
}
