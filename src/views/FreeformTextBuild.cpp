#include "FreeformTextBuild.h"

#include "ParallelChunks.h"
#include "RichText.h"
#include "TextWrapping.h"

#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// What a stretch of the text holds: its line ends, where the first and last are, and its
// longest paragraph between two of them; positions in the whole text.
struct Stretch {
    qsizetype lineEnds = 0;
    qsizetype first = -1;
    qsizetype last = -1;
    qsizetype longest = 0;

    void lineEndAt(qsizetype at)
    {
        if (first < 0)
            first = at;
        else
            longest = std::max(longest, at - last - 1);
        last = at;
        ++lineEnds;
    }
};

// Eight characters a step: a text of a gigabyte is read while its start is shown.
Stretch stretchOf(QStringView text, qsizetype offset)
{
    Stretch stretch;
    qsizetype at = 0;
#if defined(__SSE2__)
    const __m128i lineEnd = _mm_set1_epi16(short(u'\n'));
    const char16_t* characters = text.utf16();
    for (; at + 8 <= text.size(); at += 8) {
        const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(characters + at));
        // Two bits a character.
        for (unsigned found = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(eight, lineEnd)));
             found != 0; found &= found - 1, found &= found - 1)
            stretch.lineEndAt(offset + at + __builtin_ctz(found) / 2);
    }
#endif
    for (; at < text.size(); ++at) {
        if (text[at] == u'\n')
            stretch.lineEndAt(offset + at);
    }
    return stretch;
}

// The stretches, in order, joined: a paragraph may run across many.
FreeformTextBuild::Paragraphs joined(const std::vector<Stretch>& stretches, qsizetype size)
{
    FreeformTextBuild::Paragraphs paragraphs;
    qsizetype lastEnd = -1;
    for (const Stretch& stretch : stretches) {
        if (stretch.first < 0)
            continue;
        paragraphs.lines += stretch.lineEnds;
        paragraphs.longest =
            std::max({paragraphs.longest, stretch.first - lastEnd - 1, stretch.longest});
        lastEnd = stretch.last;
    }
    paragraphs.longest = std::max(paragraphs.longest, size - lastEnd - 1);
    return paragraphs;
}

// In parts side by side; once stopped, the parts not begun are left out.
FreeformTextBuild::Paragraphs paragraphsIn(const QString& text, const std::atomic_bool* stop)
{
    constexpr qsizetype Part = qsizetype(1) << 20;
    std::vector<Stretch> stretches(size_t((text.size() + Part - 1) / Part));
    forEachChunk(
        qsizetype(stretches.size()),
        [&](qsizetype begin, qsizetype end) {
            for (qsizetype part = begin; part < end && !(stop && *stop); ++part) {
                const qsizetype from = part * Part;
                stretches[size_t(part)] = stretchOf(
                    QStringView(text).sliced(from, std::min(Part, text.size() - from)), from);
            }
        },
        1);
    return joined(stretches, text.size());
}

} // namespace

FreeformTextBuild::FreeformTextBuild(const QString& text, const QTextCharFormat& characters,
                                     const QTextDocument& like,
                                     const FreeformTextView::LinksIn& links,
                                     qsizetype longestParagraph)
    : m_text(text), m_characters(characters), m_defaultFont(like.defaultFont()),
      m_textOption(like.defaultTextOption()), m_margin(like.documentMargin()),
      m_longestParagraph(longestParagraph)
{
    start(links);
}

FreeformTextBuild::FreeformTextBuild(const QByteArray& rtfd, const QString& text,
                                     const QTextCharFormat& characters, const QTextDocument& like,
                                     const FreeformTextView::LinksIn& links,
                                     qsizetype longestParagraph)
    : m_text(text), m_rtfd(rtfd), m_characters(characters), m_defaultFont(like.defaultFont()),
      m_textOption(like.defaultTextOption()), m_margin(like.documentMargin()),
      m_longestParagraph(longestParagraph)
{
    start(links);
}

bool FreeformTextBuild::builds(const QString& text, const QByteArray& rtfd,
                               const QTextCharFormat& characters, bool withLinks,
                               const QTextDocument& like) const
{
    // Compared where they are held: a text of a gigabyte is not read through again.
    const auto same = [](const auto& one, const auto& other) {
        return one.constData() == other.constData() && one.size() == other.size();
    };
    return !m_dropped && same(m_text, text) && same(m_rtfd, rtfd) &&
           m_characters == characters && m_withLinks == withLinks &&
           m_defaultFont == like.defaultFont() && m_margin == like.documentMargin() &&
           m_textOption.wrapMode() == like.defaultTextOption().wrapMode() &&
           m_textOption.alignment() == like.defaultTextOption().alignment();
}

void FreeformTextBuild::start(const FreeformTextView::LinksIn& links)
{
    m_withLinks = bool(links);
    // A dropped text's count stops at its next part.
    m_counting = QtConcurrent::run([this] { return paragraphsIn(m_text, &m_dropped); });
    connect(&m_watcher, &QFutureWatcher<void>::finished, this, &FreeformTextBuild::done);
    m_future = QtConcurrent::run([this, links, owner = thread()] { build(links, owner); });
    m_watcher.setFuture(m_future);
}

void FreeformTextBuild::startParagraph(QTextCursor& cursor, const QTextCharFormat& characters)
{
    QTextBlockFormat paragraph;
    paragraph.setAlignment(Qt::AlignLeading);
    cursor.setBlockFormat(paragraph);
    cursor.setBlockCharFormat(characters);
}

void FreeformTextBuild::insert(QTextCursor& cursor, const QString& text, qsizetype from,
                               qsizetype to, const QList<FreeformTextView::Link>& links,
                               const QTextCharFormat& characters)
{
    qsizetype at = from;
    for (const FreeformTextView::Link& link : links) {
        if (link.location < at || link.location + link.length > to)
            continue;
        cursor.insertText(text.sliced(at, link.location - at), characters);
        QTextCharFormat linked = characters;
        linked.setAnchor(true);
        linked.setAnchorHref(link.url);
        cursor.insertText(text.sliced(link.location, link.length), linked);
        at = link.location + link.length;
    }
    cursor.insertText(from == 0 && to == text.size() && at == 0 ? text : text.sliced(at, to - at),
                      characters);
}

qsizetype FreeformTextBuild::lineEndFrom(const QString& text, qsizetype from)
{
    if (from >= text.size())
        return text.size();
    const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), from);
    return lineEnd < 0 ? text.size() : lineEnd + 1;
}

qsizetype FreeformTextBuild::stretchEndFrom(const QString& text, qsizetype from,
                                            qsizetype within)
{
    if (from >= text.size())
        return text.size();
    const QStringView ahead = QStringView(text).sliced(from, std::min(within, text.size() - from));
    const qsizetype lineEnd = ahead.indexOf(u'\n');
    if (lineEnd >= 0)
        return from + lineEnd + 1;
    for (qsizetype at = 0; at < ahead.size(); ++at) {
        if (ahead[at] == u' ' || ahead[at] == u'\t')
            return from + at + 1;
    }
    const qsizetype end = from + ahead.size();
    return end < text.size() && text.at(end - 1).isHighSurrogate() ? end + 1 : end;
}

qsizetype FreeformTextBuild::lineCount(const QString& text)
{
    return paragraphsIn(text, nullptr).lines;
}

FreeformTextBuild::Paragraphs FreeformTextBuild::paragraphsOf(QStringView text)
{
    return joined({stretchOf(text, 0)}, text.size());
}

void FreeformTextBuild::countLines()
{
    connect(&m_countWatcher, &QFutureWatcher<Paragraphs>::finished, this, [this] {
        if (!m_dropped)
            Q_EMIT linesCounted(m_counting.result().lines, m_counting.result().longest);
    });
    m_countWatcher.setFuture(m_counting);
}

FreeformTextBuild::Paragraphs FreeformTextBuild::paragraphs() const
{
    return m_counting.result();
}

FreeformTextBuild::~FreeformTextBuild()
{
    m_dropped = true;
    // The worker stops at its next stretch; its document is deleted here, in its own thread.
    m_future.waitForFinished();
    m_counting.waitForFinished();
}

void FreeformTextBuild::build(const FreeformTextView::LinksIn& links, QThread* owner)
{
    if (m_dropped)
        return;
    // Nothing is made of a text whose paragraph would take too long to lay out, nor read
    // from its RTFD: its plain string holds the same paragraphs.
    if (const qsizetype longest = m_counting.result().longest; longest > m_longestParagraph) {
        m_whole.paragraphTooLong = longest;
        m_whole.characters = m_characters;
        return;
    }
    if (m_rtfd.isEmpty())
        buildPlain(links, owner);
    else
        buildRich(links, owner);
}

void FreeformTextBuild::setUp(QTextDocument& document) const
{
    // The record's text, not an edit to undo.
    document.setUndoRedoEnabled(false);
    document.setDefaultFont(m_defaultFont);
    document.setDocumentMargin(m_margin);
}

void FreeformTextBuild::buildPlain(const FreeformTextView::LinksIn& links, QThread* owner)
{
    m_whole.characters = m_characters;
    auto document = std::make_unique<QTextDocument>();
    setUp(*document);
    bool longWord = false;
    {
        QTextCursor cursor(document.get());
        // One edit: the layout, once the window has the document, marks it all for laying
        // out once.
        cursor.beginEditBlock();
        startParagraph(cursor, m_characters);
        for (qsizetype from = 0; from < m_text.size() && !m_dropped;) {
            // A line without end would be one stretch, and a drop would wait for all of it.
            const qsizetype to = stretchEndFrom(m_text, from + StretchATurn, StretchATurn);
            // No link and no word reaches across a line's end or a blank.
            const QList<FreeformTextView::Link> found =
                links ? links(m_text, from, to) : QList<FreeformTextView::Link>();
            longWord =
                longWord || TextWrapping::hasLongWord(QStringView(m_text).sliced(from, to - from));
            insert(cursor, m_text, from, to, found, m_characters);
            m_whole.links += found;
            from = to;
        }
        cursor.endEditBlock();
    }
    m_whole.wrapMode = TextWrapping::wrapMode(longWord);
    QTextOption option = m_textOption;
    option.setWrapMode(m_whole.wrapMode);
    document->setDefaultTextOption(option);
    // Handed over before the worker lets go of it: only the window's thread may touch or
    // delete it from now on.
    document->moveToThread(owner);
    m_whole.document = std::move(document);
}

void FreeformTextBuild::buildRich(const FreeformTextView::LinksIn& links, QThread* owner)
{
    // Stopped once the text is dropped: reading a long one takes seconds.
    RichTextResult rich = RichText::fromRtfd(m_rtfd, &m_dropped);
    if (m_dropped)
        return;
    if (!rich.ok() || !rich.document) {
        m_whole.characters = m_characters;
        if (links && !m_dropped)
            m_whole.links = links(m_text, 0, m_text.size());
        return;
    }
    std::unique_ptr<QTextDocument> document = std::move(rich.document);
    setUp(*document);
    const QString text = RichText::plainText(*document);
    if (links) {
        QTextCursor cursor(document.get());
        cursor.beginEditBlock();
        for (qsizetype from = 0; from < text.size() && !m_dropped;) {
            const qsizetype to = stretchEndFrom(text, from + StretchATurn, StretchATurn);
            for (const FreeformTextView::Link& link : links(text, from, to)) {
                cursor.setPosition(int(link.location));
                cursor.setPosition(int(link.location + link.length), QTextCursor::KeepAnchor);
                QTextCharFormat linked;
                linked.setAnchor(true);
                linked.setAnchorHref(link.url);
                cursor.mergeCharFormat(linked);
            }
            from = to;
        }
        cursor.endEditBlock();
    }
    // Every link of the text, those it was stored with too.
    for (QTextBlock block = document->begin(); block.isValid() && !m_dropped;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isAnchor())
                m_whole.links.append(
                    {fragment.position(), fragment.length(), fragment.charFormat().anchorHref()});
        }
    }
    m_whole.wrapMode = TextWrapping::wrapModeFor(text);
    QTextOption option = m_textOption;
    option.setWrapMode(m_whole.wrapMode);
    document->setDefaultTextOption(option);
    document->moveToThread(owner);
    m_whole.document = std::move(document);
}

FreeformTextBuild::Whole FreeformTextBuild::take()
{
    m_future.waitForFinished();
    return std::move(m_whole);
}
