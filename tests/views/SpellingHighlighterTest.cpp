#include "SpellingHighlighter.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <malloc.h>

namespace {

SpellChecker& englishChecker()
{
    static SpellChecker checker({QStringLiteral("/usr/share/hunspell")}, QStringLiteral("en_US"));
    return checker;
}

// Lines of words right and one wrong, an address and a number.
QString lines(qsizetype characters)
{
    QString text;
    for (int line = 0; text.size() < characters; ++line)
        text += QStringLiteral("the agenda will teh %1 www.example.org/%1 follow soon\n").arg(line);
    return text;
}

// The turns of the event loop the highlighter takes, until it has checked the whole text.
void checkWhole(const SpellingHighlighter& highlighter)
{
    for (int turn = 0; turn < 10'000 && !highlighter.isComplete(); ++turn)
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// The bytes the program has taken from the allocator and not given back.
qint64 allocatedBytes()
{
    return qint64(mallinfo2().uordblks) + qint64(mallinfo2().hblkhd);
}

} // namespace

// Typed, deleted, pasted, split into paragraphs, made links, before and after where the check
// has got to: the underlines are those of a full check of the text, word for word.
TEST(SpellingHighlighterTest, EditsAnywhere_UnderlineWhatAFullCheckFinds)
{
    SpellChecker& checker = englishChecker();
    ASSERT_TRUE(checker.isAvailable());
    QTextDocument document;
    // Laid out, as a view's: a document tells of its changes only then.
    document.documentLayout();
    document.setPlainText(lines(400 * 1024));
    SpellChecker::Ranges shown;
    SpellingHighlighter highlighter(&document, checker,
                                    [&](const SpellChecker::Ranges& ranges) { shown = ranges; });
    QRandomGenerator random(71);
    static const QStringList pieces = {"e", " ", "wrod", "@", "://", "x y", "'", "\n",
                                       "speling ", "www.", "tset"};
    for (int step = 0; step < 300; ++step) {
        QTextCursor cursor(&document);
        const int size = document.characterCount() - 1;
        const int at = int(random.bounded(size + 1));
        cursor.setPosition(at);
        switch (random.bounded(4)) {
        case 0:
            cursor.insertText(pieces[random.bounded(int(pieces.size()))]);
            break;
        case 1:
            cursor.setPosition(std::min(size, at + int(random.bounded(1, 12))),
                               QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            break;
        case 2: {
            // A link given to a stretch: its format alone changes.
            cursor.setPosition(std::min(size, at + int(random.bounded(1, 20))),
                               QTextCursor::KeepAnchor);
            QTextCharFormat link;
            link.setAnchor(true);
            link.setAnchorHref(QStringLiteral("http://example.org"));
            cursor.mergeCharFormat(link);
            break;
        }
        default:
            cursor.setPosition(std::min(size, at + int(random.bounded(0, 4))),
                               QTextCursor::KeepAnchor);
            cursor.insertText(pieces[random.bounded(int(pieces.size()))]);
            break;
        }
        // Some edits while the rest is still unchecked, some after.
        if (step % 50 == 49)
            checkWhole(highlighter);
        else
            QCoreApplication::processEvents();
    }
    checkWhole(highlighter);
    EXPECT_EQ(shown, checker.misspelledRanges(document.toRawText()));
}

// A long text is read where it is, a stretch at a time, and never held a second time for its
// spelling: what the check keeps is its underlines and its answers.
TEST(SpellingHighlighterTest, LongText_CheckedWithoutACopyOfIt)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps no counts of its own";
#endif
    SpellChecker& checker = englishChecker();
    QTextDocument document;
    document.documentLayout();
    document.setPlainText(lines(8 * 1024 * 1024));
    // Laid out whole first, so that what is counted is the check's alone.
    document.size();
    const qint64 textBytes = 2 * qint64(document.characterCount());
    qint64 misspelled = 0;
    const qint64 before = allocatedBytes();
    {
        SpellingHighlighter highlighter(
            &document, checker,
            [&](const SpellChecker::Ranges& ranges) { misspelled = ranges.size(); });
        checkWhole(highlighter);
        ASSERT_TRUE(highlighter.isComplete());
        const qint64 held = allocatedBytes() - before;
        // An underline a line: far less than the text.
        EXPECT_LT(held, textBytes / 2) << held << " bytes held for a text of " << textBytes;
    }
    EXPECT_GT(misspelled, 100'000);
}
