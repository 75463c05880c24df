#include "SpellingHighlighter.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

namespace {

// What one turn of the event loop checks of a long text, about 10 ms of work: the window
// answers while the rest is checked, from the text's start where it is shown first.
constexpr qsizetype CharactersATurn = 128 * 1024;

} // namespace

SpellingHighlighter::SpellingHighlighter(QTextDocument* document, const SpellChecker& checker,
                                         std::function<void(const SpellChecker::Ranges&)> show)
    : QObject(document), m_document(document), m_spelling(checker), m_show(std::move(show))
{
    // The document tells of a change before its layout knows of it: the underlines follow
    // once the edit is through, one check for the edits of one turn of the event loop.
    connect(document, &QTextDocument::contentsChange, this,
            [this](int position, int removed, int added) {
                // Links given to a long text as they are found change no word.
                if (removed != added || !holdsCheckedText(position, added))
                    scheduleRehighlight();
            });
    scheduleRehighlight();
}

bool SpellingHighlighter::holdsCheckedText(int position, int length) const
{
    const QString& checked = m_spelling.text();
    if (m_pending || !m_document || position + qsizetype(length) > checked.size() ||
        position + length > m_document->characterCount() - 1)
        return false;
    QTextCursor range(m_document);
    range.setPosition(position);
    range.setPosition(position + length, QTextCursor::KeepAnchor);
    return range.selectedText() == QStringView(checked).sliced(position, length);
}

void SpellingHighlighter::scheduleRehighlight()
{
    if (std::exchange(m_pending, true))
        return;
    QTimer::singleShot(0, this, [this] {
        if (m_pending)
            rehighlight();
    });
}

void SpellingHighlighter::rehighlight()
{
    m_pending = false;
    if (!m_document)
        return;
    // The raw text counts positions as the document does, a paragraph's end included.
    m_ranges = m_spelling.update(m_document->toRawText(), CharactersATurn);
    m_show(m_ranges);
    scheduleCheckingMore();
}

void SpellingHighlighter::scheduleCheckingMore()
{
    if (m_spelling.isComplete() || std::exchange(m_checkingMore, true))
        return;
    QTimer::singleShot(0, this, [this] {
        m_checkingMore = false;
        // An edit since is checked first, and goes on from there.
        if (m_pending || m_spelling.isComplete())
            return;
        m_ranges = m_spelling.checkMore(CharactersATurn);
        m_show(m_ranges);
        scheduleCheckingMore();
    });
}

QList<QTextEdit::ExtraSelection> SpellingHighlighter::underlines(QTextDocument* document,
                                                                 const SpellChecker::Ranges& ranges)
{
    QList<QTextEdit::ExtraSelection> underlines;
    underlines.reserve(ranges.size());
    for (const auto& [start, length] : ranges) {
        QTextEdit::ExtraSelection underline;
        underline.cursor = QTextCursor(document);
        underline.cursor.setPosition(int(start));
        underline.cursor.setPosition(int(start + length), QTextCursor::KeepAnchor);
        underline.format.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
        underline.format.setUnderlineColor(Qt::red);
        underlines.append(underline);
    }
    return underlines;
}
