#include "FreeformTextView.h"

#include "FreeformTextBuild.h"
#include "RichText.h"
#include "TextWrapping.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QImage>
#include <QLocale>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>

#include <gtest/gtest.h>

#include <algorithm>

TEST(FreeformTextViewTest, Loads_AreNoEditsAndUnreadableRichTextLeavesTheText)
{
    FreeformTextView view;
    int edits = 0;
    QObject::connect(&view, &FreeformTextView::textEdited, [&] { ++edits; });

    QFont font("Serif", 17);
    view.setTextFont(font);
    view.loadPlainText("one\ntwo");
    EXPECT_EQ(view.plainText(), "one\ntwo");
    EXPECT_EQ(view.document()->begin().charFormat().font().pointSize(), 17);
    EXPECT_FALSE(view.document()->isUndoAvailable());

    EXPECT_FALSE(view.loadRtfd("not rich text"));
    EXPECT_EQ(view.plainText(), "one\ntwo");
    EXPECT_TRUE(view.loadRtfd(view.rtfd()));
    EXPECT_EQ(view.plainText(), "one\ntwo");
    view.removeLinks();
    EXPECT_EQ(edits, 0);

    QTextCursor(view.document()).insertText("zero ");
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(view.plainText(), "zero one\ntwo");
}

TEST(FreeformTextViewTest, PlainTextOnly_PastesWithoutFormatting)
{
    for (const bool plainOnly : {false, true}) {
        FreeformTextView view;
        view.setPlainTextOnly(plainOnly);
        auto* rich = new QMimeData;
        rich->setHtml("<b>bold</b>");
        rich->setText("bold");
        QApplication::clipboard()->setMimeData(rich);
        view.paste();
        EXPECT_EQ(view.plainText(), "bold");
        QTextCursor cursor(view.document());
        cursor.movePosition(QTextCursor::NextCharacter);
        EXPECT_EQ(cursor.charFormat().fontWeight() == QFont::Bold, !plainOnly) << plainOnly;
    }
}

TEST(FreeformTextViewTest, Pastes_LeaveOutStrayControls_AndUndoInOneStep)
{
    // Plain, rich (a character reference too) and as plain text: a bell, a NUL and an escape
    // stay out, tab and line ends stay in.
    struct Case {
        const char* name;
        QString html;
        QString text;
        bool asPlainText;
        QString pasted;
    };
    const QString raw = QString::fromLatin1("bell\x07 x\0y\tz\x1b!", 13);
    const Case cases[] = {
        {"plain", {}, raw, false, "bell xy\tz!"},
        // HTML's white space is one blank.
        {"rich", QStringLiteral("bell&#7; x\x01y\tz<b>\x1b!</b>"), raw, false, "bell xy z!"},
        {"as plain text", QStringLiteral("<b>bold</b>"), raw, true, "bell xy\tz!"},
    };
    for (const Case& test : cases) {
        FreeformTextView view;
        view.loadPlainText("start ");
        QTextCursor end(view.document());
        end.movePosition(QTextCursor::End);
        view.setTextCursor(end);
        QMimeData data;
        if (!test.html.isEmpty())
            data.setHtml(test.html);
        data.setText(test.text);
        if (test.asPlainText)
            view.pasteAsPlainText(&data);
        else
            view.readSelectionFromPasteboard(&data);
        EXPECT_EQ(view.plainText(), "start " + test.pasted) << test.name;
        view.undo();
        EXPECT_EQ(view.plainText(), "start ") << test.name;
    }
}

// Where the picture is drawn: the bounds of its red pixels in the text's viewport.
static QRect redPixels(FreeformTextView& view)
{
    const QImage shown = view.viewport()->grab().toImage();
    QRect found;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixelColor(x, y) == Qt::red)
                found |= QRect(x, y, 1, 1);
    return found;
}

TEST(FreeformTextViewTest, Scale_ShowsSizedTextAndPicturesScaled_AndClicksLandOnWhatIsShown)
{
    FreeformTextView view;
    view.resize(600, 200);
    view.show();
    // Text of its own size and a picture: neither follows a bigger default font.
    QTextCursor cursor(view.document());
    QTextCharFormat sized;
    sized.setFontPointSize(14);
    cursor.insertText("The quick brown fox", sized);
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    view.document()->addResource(QTextDocument::ImageResource, QUrl("picture"), picture);
    QTextImageFormat image;
    image.setName("picture");
    cursor.insertImage(image);
    for (int line = 0; line < 40; ++line)
        cursor.insertText("\njumps over the lazy dog", sized);
    view.moveCursor(QTextCursor::Start);
    const QString text = view.plainText();
    const QByteArray rtfd = view.rtfd();
    int edits = 0;
    QObject::connect(&view, &FreeformTextView::textEdited, [&] { ++edits; });

    const auto caretAt = [&](int position) {
        QTextCursor at(view.document());
        at.setPosition(position);
        return view.cursorRect(at);
    };
    const int pictureAt = 19;
    const int secondLine = 25;
    const double lineHeight = caretAt(secondLine).height();
    const double textWidth = caretAt(pictureAt).x() - caretAt(0).x();
    ASSERT_EQ(redPixels(view).size(), QSize(40, 20));

    for (const double scale : {0.5, 2.0}) {
        view.setScale(scale);
        const QRect shown = redPixels(view);
        EXPECT_NEAR(shown.width(), 40 * scale, 1) << scale;
        EXPECT_NEAR(shown.height(), 20 * scale, 1) << scale;
        // Sized glyphs are hinted at each size: near the scale, not on it.
        EXPECT_NEAR(caretAt(secondLine).height(), lineHeight * scale, lineHeight * scale * 0.15);
        EXPECT_NEAR(caretAt(pictureAt).x() - caretAt(0).x(), textWidth * scale,
                    textWidth * scale * 0.15);
        // A click on the left of the picture drawn puts the caret before it, on its right after.
        const int middle = shown.center().y();
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                          QPoint(shown.left() + shown.width() / 4, middle));
        EXPECT_EQ(view.textCursor().position(), pictureAt) << scale;
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                          QPoint(shown.right() - shown.width() / 4, middle));
        EXPECT_EQ(view.textCursor().position(), pictureAt + 1) << scale;
        // The end scrolls into view.
        view.moveCursor(QTextCursor::End);
        EXPECT_TRUE(view.viewport()->rect().contains(view.cursorRect().center())) << scale;
        view.moveCursor(QTextCursor::Start);
    }
    view.setScale(1.0);
    EXPECT_EQ(redPixels(view).size(), QSize(40, 20));
    EXPECT_EQ(edits, 0);
    EXPECT_EQ(view.plainText(), text);
    EXPECT_EQ(view.rtfd(), rtfd);
    EXPECT_TRUE(view.document()->isUndoAvailable());
}

TEST(FreeformTextViewTest, LongText_LaidOutAsFarAsShownAndLinksLookedAtInSight)
{
    FreeformTextView view;
    view.resize(400, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QString text;
    QList<FreeformTextView::Link> links;
    for (int line = 0; line < 20000; ++line) {
        text += QStringLiteral("line %1 ").arg(line);
        const QString url = QStringLiteral("www.example.org/%1").arg(line);
        links.append({text.size(), url.size(), QStringLiteral("http://") + url});
        text += url + QLatin1Char('\n');
    }
    text.chop(1);
    view.loadPlainText(text, links);

    EXPECT_EQ(view.plainText(), text);
    QTextDocument* document = view.document();
    // As showing a record does: the caret at the start, in sight.
    view.setTextCursor(QTextCursor(document));
    view.ensureCursorVisible();
    EXPECT_GT(document->firstBlock().layout()->lineCount(), 0);
    EXPECT_EQ(document->lastBlock().layout()->lineCount(), 0);
    for (const FreeformTextView::Link& link : {links.first(), links.last()}) {
        QTextCursor inLink(document);
        inLink.setPosition(int(link.location + 1));
        EXPECT_EQ(inLink.charFormat().anchorHref(), link.url);
    }

    // Every link has the attribute; only those in sight have the look, once the window has
    // turned, and scrolling brings the look with it.
    const auto looksAt = [&](const FreeformTextView::Link& link) {
        const QList<QTextEdit::ExtraSelection> looks = view.extraSelections();
        return std::any_of(looks.cbegin(), looks.cend(), [&](const auto& look) {
            return look.cursor.selectionStart() == link.location;
        });
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return looksAt(links.first()); }));
    EXPECT_LT(view.extraSelections().size(), 100);
    EXPECT_FALSE(looksAt(links.last()));
    view.moveCursor(QTextCursor::End);
    // The scroll bars reach the end once the rest is laid out, as the window has time.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        view.ensureCursorVisible();
        return looksAt(links.last());
    }));
    EXPECT_FALSE(looksAt(links.first()));
}

namespace {

QStringList g_warnings;

} // namespace

// The links of a text are not looked up in the next one: a view resized as the next goes
// in (its window laid out again for it) finds what is in sight in the new text alone.
TEST(FreeformTextViewTest, TextAfterALongerOne_NeverLooksForTheLinksOfTheOneBefore)
{
    FreeformTextView view;
    view.resize(400, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QString text;
    QList<FreeformTextView::Link> links;
    for (int line = 0; line < 200; ++line) {
        const QString url = QStringLiteral("www.example.org/%1").arg(line);
        links.append({text.size(), url.size(), QStringLiteral("http://") + url});
        text += url + QStringLiteral(" line %1\n").arg(line);
    }
    view.loadPlainText(text, links);
    QApplication::processEvents();

    g_warnings.clear();
    const QtMessageHandler before =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
            g_warnings.append(message);
        });
    const QMetaObject::Connection resizing =
        QObject::connect(view.document(), &QTextDocument::contentsChange, &view,
                         [&view] { view.resize(view.width() - 10, view.height()); });
    view.loadPlainText(QStringLiteral("short"));
    QObject::disconnect(resizing);
    QApplication::processEvents();
    qInstallMessageHandler(before);
    EXPECT_EQ(g_warnings.join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(view.plainText(), "short");
    EXPECT_TRUE(view.extraSelections().isEmpty());
}

// Qt never ends laying out a text taller than its fixed-point lengths reach: no scale asked
// for, no text shown and no narrowing of the view may make it that tall.
TEST(FreeformTextViewTest, TooTallAtAScale_TheScaleIsRefusedOrLowered)
{
    FreeformTextView view;
    view.resize(400, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const qreal spacing = QFontMetricsF(view.textFont()).lineSpacing();
    const qreal tallest = 2000 * spacing;
    view.setTallestLaidOut(tallest);
    const auto lines = [](int count, int width = 1) {
        QString text;
        for (int line = 0; line < count; ++line)
            text += QStringLiteral("line %1 ").arg(line).repeated(width) + QLatin1Char('\n');
        return text;
    };
    QSignalSpy lowered(&view, &FreeformTextView::scaleLowered);

    view.loadPlainText(lines(500));
    EXPECT_TRUE(view.setScale(2.0));
    EXPECT_FALSE(view.setScale(8.0));
    EXPECT_EQ(view.scale(), 2.0);
    EXPECT_TRUE(view.setScale(0.5));
    EXPECT_TRUE(view.setScale(2.0));
    EXPECT_EQ(lowered.count(), 0);

    // A taller text lowers the scale before it is laid out, and says to what; laid out, it
    // is within reach (the tallest keeps half of it to spare for what the measure misses).
    view.loadPlainText(lines(3000));
    ASSERT_EQ(lowered.count(), 1);
    EXPECT_EQ(lowered.first().first().toDouble(), view.scale());
    EXPECT_LT(view.scale(), 1.0);
    EXPECT_LE(view.scale(), view.largestScale());
    QElapsedTimer laying;
    laying.start();
    while (laying.elapsed() < 500)
        QApplication::processEvents();
    EXPECT_LE(view.loadedDocument()->documentLayout()->documentSize().height(), 2 * tallest);

    // Long lines wrap into more as the view narrows.
    view.setScale(0.1);
    view.loadPlainText(lines(100, 20));
    ASSERT_TRUE(view.setScale(1.0));
    lowered.clear();
    view.resize(60, 300);
    QApplication::processEvents();
    EXPECT_EQ(lowered.count(), 1);
    EXPECT_LT(view.scale(), 1.0);
}

// A long text goes in on a worker, and the window waits for none of it: its lines are
// counted there too, the scale lowered once they are; shown again while it goes in, as the
// record is when an import ends on it, it goes on going in rather than starting anew.
TEST(FreeformTextViewTest, LongTextGoingIn_CountedAndKeptGoingWithoutTheWindowWaiting)
{
    FreeformTextView view;
    view.resize(400, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.setTallestLaidOut(2000 * QFontMetricsF(view.textFont()).lineSpacing());
    view.setLongestTextLoadedAtOnce(4 * 1024);
    QString text;
    for (int line = 0; line < 3000; ++line)
        text += QStringLiteral("line %1\n").arg(line);
    QSignalSpy lowered(&view, &FreeformTextView::scaleLowered);

    ASSERT_TRUE(view.loadPlainTextInBackground(text));
    const QPointer<FreeformTextBuild> building = view.findChild<FreeformTextBuild*>();
    ASSERT_TRUE(building);
    EXPECT_EQ(lowered.count(), 0);
    EXPECT_EQ(view.scale(), 1.0);
    ASSERT_TRUE(view.loadPlainTextInBackground(text));
    EXPECT_TRUE(building);
    EXPECT_EQ(view.findChildren<FreeformTextBuild*>().size(), 1);

    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.isLoading(); }, 10000));
    EXPECT_EQ(lowered.count(), 1);
    EXPECT_LT(view.scale(), 1.0);
    EXPECT_LE(view.scale(), view.largestScale());
    EXPECT_EQ(view.loadedDocument()->toPlainText(), text);

    // Another text, even one that begins alike, is one of its own.
    const QString longer = text + QStringLiteral("more\n");
    ASSERT_TRUE(view.loadPlainTextInBackground(longer));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.isLoading(); }, 10000));
    EXPECT_EQ(view.loadedDocument()->toPlainText(), longer);
}

TEST(FreeformTextViewTest, WordsLongerThanAnyLine_BreakAnywhereAndTheTextStaysWhole)
{
    const QString letters(TextWrapping::LongestWord, QLatin1Char('w'));
    struct Case {
        QString text;
        QTextOption::WrapMode mode;
    };
    const Case cases[] = {
        {QStringLiteral("word ").repeated(2000), QTextOption::WrapAtWordBoundaryOrAnywhere},
        {letters + QStringLiteral(" ") + letters, QTextOption::WrapAtWordBoundaryOrAnywhere},
        {QStringLiteral("a ") + letters + QStringLiteral("w b"), QTextOption::WrapAnywhere},
        {QStringLiteral("w").repeated(200000), QTextOption::WrapAnywhere},
    };
    FreeformTextView view;
    for (const Case& c : cases) {
        view.loadPlainText(c.text);
        EXPECT_EQ(view.wordWrapMode(), c.mode) << c.text.size();
        EXPECT_EQ(view.plainText(), c.text);
    }

    // Rich text read back, and the user joining two words into one too long.
    view.loadPlainText(QStringLiteral("a ") + letters + QStringLiteral("w b"));
    const QByteArray longWord = view.rtfd();
    view.loadPlainText(QStringLiteral("short"));
    EXPECT_EQ(view.wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    ASSERT_TRUE(view.loadRtfd(longWord));
    EXPECT_EQ(view.wordWrapMode(), QTextOption::WrapAnywhere);

    const QString half(TextWrapping::LongestWord / 2 + 1, QLatin1Char('h'));
    view.loadPlainText(half + QStringLiteral(" ") + half);
    EXPECT_EQ(view.wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    QTextCursor space(view.document());
    space.setPosition(int(half.size()));
    space.deleteChar();
    EXPECT_EQ(view.wordWrapMode(), QTextOption::WrapAnywhere);
    EXPECT_EQ(view.plainText(), half + half);
}

// Qt lays a paragraph out whole: a long one that needs the scroll bar is laid out once, with
// the bar already shown, not again for the bar and again for the narrower view.
TEST(FreeformTextViewTest, LongParagraph_LaidOutOnceAndTheScrollBarFollowsTheText)
{
    FreeformTextView view;
    view.resize(400, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QString paragraph = QStringLiteral("word ").repeated(20000);
    const QAbstractTextDocumentLayout* layout = view.document()->documentLayout();
    for (const QString& text : {QStringLiteral("short"), paragraph, QStringLiteral("short"),
                                QStringLiteral("a\n").repeated(100), paragraph}) {
        QSignalSpy sized(layout, &QAbstractTextDocumentLayout::documentSizeChanged);
        view.loadPlainText(text);
        QApplication::processEvents();
        const bool tall = text.size() > 100;
        EXPECT_EQ(view.verticalScrollBar()->isVisible(), tall) << text.size();
        EXPECT_EQ(view.verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        const auto laidOut = std::count_if(sized.cbegin(), sized.cend(), [](const auto& size) {
            return size.first().toSizeF().height() > 10000;
        });
        EXPECT_EQ(laidOut, text == paragraph ? 1 : 0) << text.size();
    }
}

// A stretch of a text going in on the worker ends at a line's end, else between words, else
// anywhere but inside a character; a line without end is never one stretch, which a dropped
// load would wait for whole.
TEST(FreeformTextViewTest, Stretches_EndAtALineEndOrABlankWithinTheirReach)
{
    const QString emoji = QStringLiteral("\U0001F600");
    const struct {
        QString text;
        qsizetype from;
        qsizetype end;
    } cases[] = {
        {QStringLiteral("abcd\nefgh ijkl"), 2, 5},
        {QStringLiteral("abcdefgh ijkl\nmn"), 6, 9},
        {QStringLiteral("abcdefghijklmnop"), 2, 6},
        {QStringLiteral("abc") + emoji + QStringLiteral("defghijk"), 0, 5},
        {QStringLiteral("abcdef"), 4, 6},
        {QStringLiteral("abcdef"), 9, 6},
    };
    for (const auto& [text, from, end] : cases)
        EXPECT_EQ(FreeformTextBuild::stretchEndFrom(text, from, 4), end) << text.toStdString();

    // A line of a million words: its stretches are each within twice the stretch's length.
    const QString line = QStringLiteral("word ").repeated(1'000'000);
    qsizetype stretches = 0;
    for (qsizetype at = 0; at < line.size(); ++stretches) {
        const qsizetype to = FreeformTextBuild::stretchEndFrom(
            line, at + FreeformTextBuild::StretchATurn, FreeformTextBuild::StretchATurn);
        EXPECT_LE(to - at, 2 * FreeformTextBuild::StretchATurn);
        at = to;
    }
    EXPECT_GE(stretches, line.size() / (2 * FreeformTextBuild::StretchATurn));
}

// Lines and the longest paragraph, counted a part at a time: a paragraph may run across parts.
TEST(FreeformTextViewTest, Paragraphs_CountedWholeAcrossTheWorkersParts)
{
    QString across(3'000'000, QLatin1Char('w'));
    across[500'000] = QLatin1Char('\n');
    across[2'900'000] = QLatin1Char('\n');
    const struct {
        QString text;
        qsizetype lines;
        qsizetype longest;
    } cases[] = {
        {QString(), 1, 0},
        {QStringLiteral("\n"), 2, 0},
        {QStringLiteral("a\nbbb\ncc"), 3, 3},
        {QStringLiteral("abcdefghij\n"), 2, 10},
        {QStringLiteral("\n\n\nabcdefghijklmnopq\nab"), 5, 17},
        {across, 3, 2'399'999},
        {QString(2'500'000, QLatin1Char('w')), 1, 2'500'000},
    };
    QTextDocument like;
    for (const auto& [text, lines, longest] : cases) {
        const FreeformTextBuild::Paragraphs atOnce = FreeformTextBuild::paragraphsOf(text);
        EXPECT_EQ(atOnce.lines, lines) << text.size();
        EXPECT_EQ(atOnce.longest, longest) << text.size();
        FreeformTextBuild build(text, QTextCharFormat(), like, {}, 0);
        EXPECT_EQ(build.paragraphs().lines, lines) << text.size();
        EXPECT_EQ(build.paragraphs().longest, longest) << text.size();
        EXPECT_EQ(build.take().document == nullptr, longest > 0) << text.size();
    }
}

// A text holding a paragraph too long to lay out shows its start alone, read-only, and says
// so; it is never taken in whole, and whatever reads the text gets it as it was loaded.
TEST(FreeformTextViewTest, ParagraphTooLong_ShowsTheStartReadOnlyAndKeepsTheText)
{
    FreeformTextView view;
    view.resize(400, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.setLongestTextLoadedAtOnce(8 * 1024);
    view.setLongestParagraphShown(1000);
    const QString paragraph = QStringLiteral("word ").repeated(600);
    const QString lines = QStringLiteral("a line\n").repeated(3000);
    QTextDocument richSource;
    richSource.setPlainText(lines + paragraph);
    const struct {
        QString text;
        QByteArray rtfd;
    } cases[] = {
        {QStringLiteral("before\n") + paragraph + QStringLiteral("\nafter"), {}},
        {lines + paragraph + QStringLiteral("\n") + lines, {}},
        {lines + paragraph, RichText::toRtfd(richSource)},
        {paragraph, RichText::toRtfd(QTextDocument(paragraph))},
    };
    int edits = 0;
    QObject::connect(&view, &FreeformTextView::textEdited, [&] { ++edits; });
    for (const auto& [text, rtfd] : cases) {
        QSignalSpy inPart(&view, &FreeformTextView::shownInPart);
        ASSERT_TRUE(rtfd.isEmpty() ? view.loadPlainTextInBackground(text)
                                   : view.loadRtfdInBackground(rtfd, text))
            << text.size();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !inPart.isEmpty(); }, 10000)) << text.size();
        EXPECT_FALSE(view.isLoading());
        EXPECT_EQ(inPart.size(), 1);
        EXPECT_EQ(inPart.value(0).value(0).toLongLong(), paragraph.size());
        EXPECT_EQ(view.paragraphTooLong(), paragraph.size());
        EXPECT_TRUE(view.partShownNote().contains(QLocale().toString(paragraph.size())));
        EXPECT_TRUE(view.isReadOnly());
        const QString shown = view.loadedDocument()->toPlainText();
        EXPECT_TRUE(text.startsWith(shown)) << text.size();
        EXPECT_LE(shown.size(), 1000) << text.size();
        // Nothing waits for a whole that never comes; the commands see the text as loaded.
        EXPECT_EQ(view.document()->toPlainText(), shown);
        EXPECT_EQ(view.plainText(), text);
        EXPECT_EQ(view.toPlainText(), text);
        EXPECT_EQ(view.rtfd(), rtfd);
        view.selectAll();
        EXPECT_EQ(view.textCursor().selectedText(), QString(shown).replace(u'\n', QChar::ParagraphSeparator));
        view.setFocus();
        QTest::keyClicks(&view, "typed");
        view.setReadOnly(false);
        EXPECT_TRUE(view.isReadOnly());
        view.setChangedSinceLoad();
        EXPECT_FALSE(view.isChangedSinceLoad());
        EXPECT_EQ(view.loadedDocument()->toPlainText(), shown);
        EXPECT_EQ(edits, 0);
        // Loaded again as it is, it stays as it is and says so again.
        ASSERT_TRUE(rtfd.isEmpty() ? view.loadPlainTextInBackground(text)
                                   : view.loadRtfdInBackground(rtfd, text));
        EXPECT_EQ(inPart.size(), 2);
        EXPECT_EQ(view.plainText(), text);

        // The next text is shown whole, and editable again.
        view.loadPlainText(QStringLiteral("short"));
        EXPECT_FALSE(view.isShownInPart());
        EXPECT_TRUE(view.partShownNote().isEmpty());
        EXPECT_FALSE(view.isReadOnly());
        EXPECT_EQ(view.plainText(), "short");
    }

    // A paragraph as long as shown is shown whole.
    const QString longest = QString(999, QLatin1Char('w')) + QStringLiteral("\n") + lines;
    ASSERT_TRUE(view.loadPlainTextInBackground(longest));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.isLoading(); }, 10000));
    EXPECT_FALSE(view.isShownInPart());
    EXPECT_EQ(view.loadedDocument()->toPlainText(), longest);
    EXPECT_FALSE(view.loadPlainTextInBackground(QString(999, QLatin1Char('w'))));
}
