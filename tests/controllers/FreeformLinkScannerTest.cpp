/*
 * FreeformLinkScanner is tested as it puts text into a FreeformTextView and turns addresses into
 * anchor runs. The first stretch's links come at once and the rest arrive over later event-loop
 * turns. LinkFinder run over the whole plain string gives the reference list that the view's
 * anchor runs are compared to. A paragraph laid out whole gets every link at once. Positions found
 * before an edit or a new text must not be applied after it.
 */
#include "FreeformLinkScanner.h"

#include "LinkFinder.h"

#include <QCoreApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Lines with an address each, three turns' worth.
QString message()
{
    QString text;
    // Each line carries one email address and one www address, both numbered by the line, so every
    // url in the text differs.
    for (int line = 0; text.size() < 3 * FreeformLinkScanner::StretchATurn; ++line)
        text += QStringLiteral("line %1 to ann%1@example.org or www.example.org/%1.\n").arg(line);
    return text;
}

// (start, end, url) of every run of the text with the link attribute.
QList<std::tuple<qsizetype, qsizetype, QString>> linksOf(const QTextDocument& document)
{
    QList<std::tuple<qsizetype, qsizetype, QString>> links;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Fragments split wherever the character format changes. Each anchor run therefore
            // becomes one (start, end, href) tuple, comparable with a LinkFinder range.
            if (fragment.charFormat().isAnchor())
                links.append({fragment.position(), fragment.position() + fragment.length(),
                              fragment.charFormat().anchorHref()});
        }
    }
    return links;
}

QList<std::tuple<qsizetype, qsizetype, QString>> linksOf(const QString& text)
{
    QList<std::tuple<qsizetype, qsizetype, QString>> links;
    for (const LinkFinder::Link& link :
         LinkFinder::linksInString(text, LinkFinder::Characters::FreeformText))
        links.append({link.range.location, link.range.location + link.range.length, link.url});
    return links;
}

void finishScanning(const FreeformLinkScanner& scanner)
{
    // The 100-turn cap keeps a scanner that never finishes from hanging the test. Callers check
    // isScanning themselves afterwards.
    for (int turn = 0; scanner.isScanning() && turn < 100; ++turn)
        QCoreApplication::processEvents();
}

} // namespace

TEST(FreeformLinkScannerTest, LongMessage_ShowsTheFirstStretchsLinksAtOnceAndAllOnceScanned)
{
    const QString text = message();
    FreeformTextView view;
    // Loaded at once, not on a worker.
    view.setLongestTextLoadedAtOnce(text.size());
    FreeformLinkScanner scanner;
    scanner.show(&view, text);

    EXPECT_EQ(view.plainText(), text);
    const auto all = linksOf(text);
    const auto first = linksOf(*view.document());
    ASSERT_FALSE(first.isEmpty());
    // After show(), fewer than half of all links are present, so most were left for later turns.
    // The prefix check shows the early ones come from the start of the text, in order.
    EXPECT_LT(first.size(), all.size() / 2);
    EXPECT_EQ(first, all.mid(0, first.size()));
    EXPECT_TRUE(scanner.isScanning());

    finishScanning(scanner);
    EXPECT_FALSE(scanner.isScanning());
    EXPECT_EQ(linksOf(*view.document()), all);
    // Found in the background, they are no edit of the user's.
    EXPECT_FALSE(view.isChangedSinceLoad());
    EXPECT_EQ(view.plainText(), text);

    // The last ones, found out of sight, get their look once scrolled into it.
    view.resize(400, 300);
    view.show();
    const qsizetype lastLink = std::get<0>(all.last());
    const auto looksLinked = [&view, lastLink] {
        const QList<QTextEdit::ExtraSelection> looks = view.extraSelections();
        return std::any_of(looks.cbegin(), looks.cend(), [lastLink](const auto& look) {
            return look.cursor.selectionStart() == lastLink;
        });
    };
    EXPECT_FALSE(looksLinked());
    QTextCursor end(view.document());
    end.movePosition(QTextCursor::End);
    view.setTextCursor(end);
    view.ensureCursorVisible();
    QCoreApplication::processEvents();
    EXPECT_TRUE(looksLinked());
}

// Every tenth token is an email address. The others are "x@y" followed by a four-digit zero-padded
// number taken mod 1000, which keeps their length fixed. The paragraph runs past a stretch by at
// least 1000 characters, yet show() must finish scanning and match LinkFinder on the whole string.
TEST(FreeformLinkScannerTest, OneLongParagraph_GetsAllItsLinksWithItsText)
{
    QString paragraph;
    for (int i = 0; paragraph.size() < FreeformLinkScanner::StretchATurn + 1000; ++i)
        paragraph += i % 10 == 0 ? QStringLiteral("ann%1@example.org ").arg(i)
                                 : QStringLiteral("x@y %1 ").arg(i % 1000, 4, 10, QLatin1Char('0'));
    FreeformTextView view;
    // Laid out whole, as a paragraph within the longest shown is.
    view.setLongestParagraphShown(paragraph.size());
    FreeformLinkScanner scanner;
    scanner.show(&view, paragraph);
    EXPECT_FALSE(scanner.isScanning());
    EXPECT_EQ(linksOf(*view.document()), linksOf(paragraph));
}

TEST(FreeformLinkScannerTest, TextEditedOrReplacedWhileScanned_GetsNoLinkOfTheOldPositions)
{
    const QString text = message();
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced" : "edited");
        FreeformTextView view;
        FreeformLinkScanner scanner;
        scanner.show(&view, text);
        const qsizetype firstLinks = linksOf(*view.document()).size();
        if (replaced) {
            view.loadPlainText(QStringLiteral("another text, www.example.com"));
        } else {
            QTextCursor cursor(view.document());
            cursor.insertText(QStringLiteral("typed "));
        }
        finishScanning(scanner);
        EXPECT_FALSE(scanner.isScanning());
        EXPECT_EQ(linksOf(*view.document()).size(), replaced ? 0 : firstLinks);
    }
}
