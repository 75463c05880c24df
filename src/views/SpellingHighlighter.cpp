#include "SpellingHighlighter.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

namespace {

// What one turn of the event loop checks of a long text, about 10 ms of work: the window
// answers while the rest is checked, from the text's start where it is shown first.
constexpr qsizetype CharactersATurn = 128 * 1024;

// Read a character at a time.
constexpr qsizetype ShortRead = 64;

} // namespace

SpellingHighlighter::SpellingHighlighter(QTextDocument* document, const SpellChecker& checker,
                                         std::function<void(const SpellChecker::Ranges&)> show)
    : QObject(document), m_document(document), m_spelling(checker), m_show(std::move(show))
{
    // Read where it is, a stretch at a time, as the document counts positions (a paragraph's
    // end included): a long text is never held a second time for its spelling.
    m_spelling.setText({[document] { return qsizetype(document->characterCount() - 1); },
                        [document](qsizetype from, qsizetype to) {
                            const int end = document->characterCount() - 1;
                            from = std::min<qsizetype>(from, end);
                            to = std::min<qsizetype>(to, end);
                            // A few characters, as around a change, one at a time: a cursor
                            // would lay their paragraph out.
                            if (to - from <= ShortRead) {
                                QString characters;
                                characters.reserve(to - from);
                                for (qsizetype at = from; at < to; ++at)
                                    characters.append(document->characterAt(int(at)));
                                return characters;
                            }
                            QTextCursor range(document);
                            range.setPosition(int(from));
                            range.setPosition(int(to), QTextCursor::KeepAnchor);
                            return range.selectedText();
                        }});
    // The document tells of a change before its layout knows of it: the underlines follow
    // once the edit is through, one check for the edits of one turn of the event loop, of
    // the words they touched.
    connect(document, &QTextDocument::contentsChange, this,
            [this](int position, int removed, int added) {
                if (m_spelling.changed(position, removed, added))
                    scheduleRehighlight();
            });
    scheduleRehighlight();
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
    m_ranges = m_spelling.update(CharactersATurn);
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
