#include "FreeformTextView.h"

#include "FreeformTextBuild.h"
#include "LinkLook.h"
#include "Localization.h"
#include "RecordData.h"
#include "RichText.h"
#include "StringFormat.h"
#include "TextWrapping.h"
#include "VKTextViewCategories.h"

#include <QAbstractTextDocumentLayout>
#include <QAbstractUndoItem>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintDevice>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QPolygonF>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

// Qt's reference resolution: a text document measures its fonts, pictures and tab stops
// for its layout's device against it.
Q_GUI_EXPORT int qt_defaultDpiY();

// A device of that resolution times the scale. Laid out on it, the text measures in the
// scaled pixels it is drawn in, so the caret, clicks and the scroll bars agree with what
// is shown; nothing is ever painted on the device itself.
class ScaledTextDevice : public QPaintDevice {
public:
    explicit ScaledTextDevice(double scale) : m_dpi(std::max(1, qRound(qt_defaultDpiY() * scale)))
    {
    }

    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return m_dpi;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            // Size and pixel ratio do not count for a layout.
            return 1;
        }
    }

private:
    int m_dpi;
};

namespace {

// A step of the text's undo that does nothing itself: it tells, while the step is undone
// or redone, that the change is a restoring one.
class RestoringUndoItem : public QAbstractUndoItem {
public:
    explicit RestoringUndoItem(std::function<void()> restoring) : m_restoring(std::move(restoring))
    {
    }
    void undo() override { m_restoring(); }
    void redo() override { m_restoring(); }

private:
    std::function<void()> m_restoring;
};

} // namespace

FreeformTextView::FreeformTextView(QWidget* parent) : QTextEdit(parent)
{
    connectDocument();
    connect(this, &QTextEdit::cursorPositionChanged, this, [this] {
        if (!m_showingHits)
            clearSearchHits();
    });
    connect(this, &QTextEdit::selectionChanged, this, [this] {
        if (!m_showingHits)
            clearSearchHits();
    });
    // Only the links in sight get their look: a long text has thousands.
    for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, [this] { showExtraSelections(); });
}

void FreeformTextView::connectDocument()
{
    QTextDocument* document = QTextEdit::document();
    m_contentsChanged = connect(document, &QTextDocument::contentsChange, this,
                                [this](int position, int removed, int added) {
                                    if (!m_wrapModeChosen)
                                        breakLongWordsAround(position, added);
                                    // The start of a text loading in the background stands for the
                                    // whole: a change to it cannot be stored, and the whole text
                                    // takes its place.
                                    if (m_loading || m_building || isShownInPart())
                                        return;
                                    followLinks(position, removed, added);
                                    m_changedSinceLoad = true;
                                    if (std::exchange(m_restoring, false))
                                        Q_EMIT textRestored();
                                    else
                                        Q_EMIT textEdited();
                                });
    // The text is laid out as far as it is shown and the rest later: what is in sight is
    // known once that is done, after the layout has spoken.
    m_sizeChanged =
        connect(document->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                [this] {
                    // One look for the layout's steps of one turn: finding what is
                    // in sight walks the text's paragraphs.
                    if (m_links.empty() || std::exchange(m_extraSelectionsPending, true))
                        return;
                    QTimer::singleShot(0, this, [this] {
                        m_extraSelectionsPending = false;
                        showExtraSelections();
                    });
                });
}

void FreeformTextView::followLinks(int position, int removed, int added)
{
    // The links after the change move with it; those in the paragraphs it touched are read
    // again from the text, which may have gained or lost some there.
    const QTextDocument* document = QTextEdit::document();
    QTextBlock first = document->findBlock(position);
    QTextBlock last = document->findBlock(position + added);
    if (!first.isValid())
        first = document->lastBlock();
    if (!last.isValid())
        last = document->lastBlock();
    const int scanStart = first.position();
    const int scanEnd = last.position() + last.length();
    const int delta = added - removed;
    std::vector<std::pair<int, int>> links;
    links.reserve(m_links.size() + 1);
    auto link = m_links.cbegin();
    for (; link != m_links.cend() && link->second <= scanStart; ++link)
        links.push_back(*link);
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isAnchor())
                links.emplace_back(fragment.position(), fragment.position() + fragment.length());
        }
        if (block == last)
            break;
    }
    // What followed the scanned paragraphs before the change, moved.
    for (; link != m_links.cend(); ++link)
        if (link->first >= scanEnd - delta)
            links.emplace_back(link->first + delta, link->second + delta);
    const bool hadLinks = !m_links.empty();
    m_links = std::move(links);
    if ((hadLinks || !m_links.empty()) && !std::exchange(m_extraSelectionsPending, true))
        QTimer::singleShot(0, this, [this] {
            m_extraSelectionsPending = false;
            showExtraSelections();
        });
}

void FreeformTextView::breakLongWordsAround(int position, int added)
{
    if (wordWrapMode() == QTextOption::WrapAnywhere)
        return;
    // A word grown past the longest reaches into the change: the text around it tells.
    const int end = QTextEdit::document()->characterCount() - 1;
    QTextCursor around(QTextEdit::document());
    around.setPosition(std::clamp(position - int(TextWrapping::LongestWord), 0, end));
    around.setPosition(std::clamp(position + added + int(TextWrapping::LongestWord), 0, end),
                       QTextCursor::KeepAnchor);
    if (TextWrapping::hasLongWord(around.selectedText()))
        setWordWrapMode(QTextOption::WrapAnywhere);
}

FreeformTextView::~FreeformTextView()
{
    // Its worker ends before the view it would hand the text to.
    delete std::exchange(m_building, nullptr);
    // The layout must not outlive its device.
    QTextEdit::document()->documentLayout()->setPaintDevice(nullptr);
}

bool FreeformTextView::setScale(double factor)
{
    if (factor <= 0)
        return false;
    if (factor > m_scale && factor > largestScale())
        return false;
    applyScale(factor);
    return true;
}

double FreeformTextView::largestScale() const
{
    qreal lines = QTextEdit::document()->blockCount();
    qreal characters = QTextEdit::document()->characterCount();
    if (m_building) {
        lines = std::max<qreal>(lines, m_buildingLines);
        characters = std::max<qreal>(characters, m_buildingCharacters);
    }
    return largestScaleFor(lines, characters);
}

double FreeformTextView::largestScaleFor(qreal lines, qreal characters) const
{
    // At a factor f each line is f times as tall, and the characters wrapped fill f times as
    // many lines of the view: the text takes the more of the two.
    const QFontMetricsF metrics(m_textFont);
    const qreal tallest = m_tallestLaidOut / metrics.lineSpacing();
    double largest = lines > 0 ? tallest / lines : std::numeric_limits<double>::infinity();
    // A view not yet shown has no width of its own: it is measured once it is.
    if (isVisible() && characters > 0) {
        const qreal filled =
            characters * metrics.averageCharWidth() / std::max(1, viewport()->width());
        largest = std::min(largest, std::sqrt(tallest / filled));
    }
    return largest;
}

void FreeformTextView::keepWithinLayoutRange()
{
    lowerScaleTo(largestScale());
}

void FreeformTextView::lowerScaleTo(double largest)
{
    if (m_scale <= largest)
        return;
    // Whoever follows the scale sets a step within reach as it hears of this: the text is
    // laid out again once.
    Q_EMIT scaleLowered(largest);
    if (m_scale > largest)
        applyScale(largest);
}

void FreeformTextView::applyScale(double factor)
{
    if (factor == m_scale)
        return;
    m_scale = factor;
    std::unique_ptr<ScaledTextDevice> device =
        factor == 1.0 ? nullptr : std::make_unique<ScaledTextDevice>(factor);
    QTextEdit::document()->documentLayout()->setPaintDevice(device.get());
    m_scaledDevice = std::move(device);
    // Setting the default font again lays the whole text out anew, and is no edit.
    QTextEdit::document()->setDefaultFont(QTextEdit::document()->defaultFont());
    ensureCursorVisible();
}

void FreeformTextView::showSearchHits(const QList<QPair<qsizetype, qsizetype>>& ranges,
                                      const QColor& color)
{
    if (ranges.isEmpty())
        return;
    clearSearchHits();
    m_showingHits = true;
    const int length = document()->characterCount() - 1;
    for (const auto& [location, size] : ranges) {
        QTextEdit::ExtraSelection hit;
        hit.cursor = QTextCursor(document());
        hit.cursor.setPosition(std::clamp(int(location), 0, length));
        hit.cursor.setPosition(std::clamp(int(location + size), 0, length),
                               QTextCursor::KeepAnchor);
        hit.format.setForeground(color);
        m_hitSelections.append(hit);
    }
    setTextCursor(m_hitSelections.last().cursor);
    m_paletteBeforeHits = palette();
    QPalette colors = palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        colors.setColor(group, QPalette::HighlightedText, color);
    setPalette(colors);
    showExtraSelections();
    m_showingHits = false;
}

void FreeformTextView::clearSearchHits()
{
    if (m_hitSelections.isEmpty())
        return;
    m_hitSelections.clear();
    QPalette colors = palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        colors.setColor(group, QPalette::HighlightedText,
                        m_paletteBeforeHits.color(group, QPalette::HighlightedText));
    setPalette(colors);
    showExtraSelections();
}

void FreeformTextView::resizeEvent(QResizeEvent* event)
{
    // Narrower, the text wraps into more lines.
    keepWithinLayoutRange();
    QTextEdit::resizeEvent(event);
    placeNote();
    showExtraSelections();
}

int FreeformTextView::positionAt(QPoint point) const
{
    // Above the first line, while Qt lays a long text out a step a turn, its hit test answers
    // with where the layout has got to, and laying the text out to there took seconds a
    // paint: a point on the first line says the same without.
    const int firstLine =
        int(QTextEdit::document()->documentMargin()) + 1 - verticalScrollBar()->value();
    point.setY(std::max(point.y(), firstLine));
    return cursorForPosition(point).position();
}

void FreeformTextView::showExtraSelections()
{
    QList<QTextEdit::ExtraSelection> selections;
    // Not known without a link: the first ones added are all taken to be in sight.
    m_lastInSight = std::numeric_limits<qsizetype>::max();
    if (!m_links.empty()) {
        const QRect shown = viewport()->rect();
        const int first = positionAt(shown.topLeft());
        const int last = positionAt(shown.bottomRight());
        m_lastInSight = last;
        auto link = std::lower_bound(m_links.cbegin(), m_links.cend(), first,
                                     [](const auto& range, int at) { return range.second <= at; });
        for (; link != m_links.cend() && link->first <= last; ++link)
            selections.append(
                linkLook(QTextEdit::document(), link->first, link->second, palette()));
    }
    setExtraSelections(selections + m_hitSelections);
}

void FreeformTextView::setMisspelledRanges(const SpellChecker::Ranges& ranges)
{
    if (ranges == m_misspelled)
        return;
    m_misspelled = ranges;
    viewport()->update();
}

void FreeformTextView::paintEvent(QPaintEvent* event)
{
    QTextEdit::paintEvent(event);
    paintMisspelledRanges(event->rect());
}

void FreeformTextView::paintMisspelledRanges(const QRect& exposed)
{
    if (m_misspelled.isEmpty())
        return;
    // Only the words in sight: a long text has thousands.
    const qsizetype first = positionAt(exposed.topLeft());
    const qsizetype last = positionAt(exposed.bottomRight());
    auto range = std::lower_bound(m_misspelled.cbegin(), m_misspelled.cend(), first,
                                  [](const auto& misspelled, qsizetype at) {
                                      return misspelled.first + misspelled.second <= at;
                                  });
    QPainter painter(viewport());
    const QPointF scrolled(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    const qreal wave = std::max(1.0, m_scale);
    painter.setPen(QPen(Qt::red, wave));
    const int documentEnd = QTextEdit::document()->characterCount() - 1;
    for (; range != m_misspelled.cend() && range->first <= last; ++range) {
        const int start = int(std::min<qsizetype>(range->first, documentEnd));
        const int end = int(std::min<qsizetype>(range->first + range->second, documentEnd));
        const QTextBlock block = QTextEdit::document()->findBlock(start);
        const QTextLayout* layout = block.layout();
        if (!block.isValid() || !layout || layout->lineCount() == 0)
            continue;
        const QPointF origin =
            QTextEdit::document()->documentLayout()->blockBoundingRect(block).topLeft() + scrolled;
        for (int at = start - block.position(); at < end - block.position();) {
            const QTextLine line = layout->lineForTextPosition(at);
            if (!line.isValid())
                break;
            const int lineEnd =
                std::min(end - block.position(), line.textStart() + line.textLength());
            const qreal left = line.cursorToX(at);
            const qreal right = line.cursorToX(lineEnd);
            const qreal y = origin.y() + line.y() + line.ascent() + line.descent() / 2;
            QPolygonF zigzag;
            int step = 0;
            for (qreal x = left; x <= right; x += 2 * wave, ++step)
                zigzag.append(QPointF(origin.x() + x, y + (step % 2 ? wave : 0)));
            painter.drawPolyline(zigzag);
            if (lineEnd <= at)
                break;
            at = lineEnd;
        }
    }
}

template <typename Change> void FreeformTextView::changeQuietly(Change change)
{
    m_loading = true;
    // Switching undo off and on again empties the undo stack: the loaded text is the
    // record's, not an edit to undo.
    setUndoRedoEnabled(false);
    change();
    setUndoRedoEnabled(true);
    m_loading = false;
}

void FreeformTextView::changeInNamedStep(const QString& name, bool restores,
                                         const std::function<void()>& change)
{
    QTextCursor step(document());
    step.beginEditBlock();
    // The text reports the change once the step is complete, after the item has spoken.
    document()->appendUndoItem(new RestoringUndoItem([view = QPointer<FreeformTextView>(this)] {
        if (!view)
            return;
        view->m_restoring = true;
        // A step that changed nothing must not leave the next edit taken for a restore.
        QTimer::singleShot(0, view, [view] { view->m_restoring = false; });
    }));
    m_restoring = restores;
    change();
    step.endEditBlock();
    m_restoring = false;
    m_textCommands.setActionName(name);
}

QColor FreeformTextView::backgroundColor() const
{
    return palette().color(QPalette::Base);
}

void FreeformTextView::setBackgroundColor(const QColor& color)
{
    QPalette colors = palette();
    colors.setColor(QPalette::Base, color);
    setPalette(colors);
}

bool FreeformTextView::loadRtfd(const QByteArray& rtfd)
{
    dropLoading();
    forgetPart();
    bool loaded = false;
    m_links.clear();
    const RichTextResult rich = RichText::fromRtfd(rtfd);
    if (rich.ok() && rich.document) {
        loaded = true;
        changeQuietly([&] {
            setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            showRichText(*rich.document);
        });
    }
    ++m_loadCount;
    if (loaded)
        m_changedSinceLoad = false;
    showLinks();
    return loaded;
}

QTextCharFormat FreeformTextView::plainTextCharacters(qsizetype length) const
{
    QTextCharFormat characters;
    characters.setFont(m_textFont);
    characters.setForeground(Qt::black);
    if (length > TextWrapping::LongestShapedText)
        characters.setFontStyleStrategy(QFont::PreferNoShaping);
    return characters;
}

void FreeformTextView::loadPlainText(const QString& text, const QList<Link>& links)
{
    dropLoading();
    forgetPart();
    showPlainText(text, links, plainTextCharacters(text.size()));
}

void FreeformTextView::showPlainText(const QString& text, const QList<Link>& links,
                                     const QTextCharFormat& characters)
{
    // The links of the text before are not looked for in this one as it goes in.
    m_links.clear();
    const qreal lines = qreal(text.count(QLatin1Char('\n')) + 1);
    withScrollBarFor(lines, qreal(text.size()), [&] {
        changeQuietly([&] {
            // The emptied text and all of the new one in one edit: the document is then laid
            // out once, and only as far as it is shown, the rest as the window has time.
            // No caret while the text goes in: carried to its end, it would have the whole text
            // laid out to say where it was once it moves back.
            setTextCursor(QTextCursor());
            QTextCursor cursor(QTextEdit::document());
            cursor.beginEditBlock();
            QTextEdit::document()->clear();
            setWordWrapMode(TextWrapping::wrapModeFor(text));
            m_wrapModeChosen = true;
            FreeformTextBuild::startParagraph(cursor, characters);
            FreeformTextBuild::insert(cursor, text, 0, text.size(), links, characters);
            cursor.endEditBlock();
            m_wrapModeChosen = false;
            setTextCursor(QTextCursor(QTextEdit::document()));
            setCurrentCharFormat(characters);
        });
    });
    m_changedSinceLoad = false;
    ++m_loadCount;
    keepWithinLayoutRange();
    showLinks();
}

void FreeformTextView::showRichText(const QTextDocument& text)
{
    // The emptied text and all of the new one in one edit, as a plain text goes in: laid out
    // as far as it is shown, the rest as the window has time.
    withScrollBarFor(qreal(text.blockCount()), qreal(text.characterCount()), [&] {
        setTextCursor(QTextCursor());
        QTextCursor cursor(QTextEdit::document());
        cursor.beginEditBlock();
        QTextEdit::document()->clear();
        VKTextViewCategories::setDocumentValue(this, text);
        cursor.endEditBlock();
        setTextCursor(QTextCursor(QTextEdit::document()));
    });
    keepWithinLayoutRange();
}

bool FreeformTextView::surelyOverflows(qreal lines, qreal characters) const
{
    // Half the rows its characters would fill at an average width: narrow letters fill fewer.
    const QFontMetricsF metrics(m_textFont);
    const qreal rows = std::max(lines, characters * metrics.averageCharWidth() * m_scale /
                                           std::max(1, viewport()->width()) / 2);
    return rows * metrics.lineSpacing() * m_scale > viewport()->height();
}

template <typename Replace>
void FreeformTextView::withScrollBarFor(qreal lines, qreal characters, Replace replace)
{
    // Shown only once the text has been laid out, the scroll bar narrows the view, and Qt lays
    // the text out twice more: a long paragraph, laid out whole each time, took three times as
    // long to show.
    const bool barFirst =
        verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded && surelyOverflows(lines, characters);
    if (barFirst)
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    replace();
    if (barFirst)
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

bool FreeformTextView::loadsInBackground(const QString& text, qsizetype longestAtOnce) const
{
    return text.size() > longestAtOnce;
}

bool FreeformTextView::loadPlainTextInBackground(const QString& text, const LinksIn& links)
{
    if (!loadsInBackground(text, m_longestLoadedAtOnce))
        return showInPartAtOnce(text, QByteArray(), links);
    startBuild(text, QByteArray(), links, [&](const QTextCharFormat& characters) {
        return new FreeformTextBuild(text, characters, *QTextEdit::document(), links,
                                     m_longestParagraphShown);
    });
    return true;
}

bool FreeformTextView::loadRtfdInBackground(const QByteArray& rtfd, const QString& text,
                                            const LinksIn& links)
{
    // Read and copied in, a rich text goes in at about a quarter of a plain one's pace.
    if (!loadsInBackground(text, m_longestLoadedAtOnce / 4))
        return showInPartAtOnce(text, rtfd, links);
    startBuild(text, rtfd, links, [&](const QTextCharFormat& characters) {
        return new FreeformTextBuild(rtfd, text, characters, *QTextEdit::document(), links,
                                     m_longestParagraphShown);
    });
    return true;
}

bool FreeformTextView::showInPartAtOnce(const QString& text, const QByteArray& rtfd,
                                        const LinksIn& links)
{
    // A text no longer than a paragraph shown is not read through at all.
    if (text.size() <= m_longestParagraphShown)
        return false;
    const qsizetype longest = FreeformTextBuild::paragraphsOf(text).longest;
    if (longest <= m_longestParagraphShown)
        return false;
    dropLoading();
    showStart(text, links, plainTextCharacters(text.size()));
    keepInPart(text, rtfd, longest);
    return true;
}

void FreeformTextView::showStart(const QString& text, const LinksIn& links,
                                 const QTextCharFormat& characters)
{
    forgetPart();
    // The start up to a line's end or a blank, where no link is cut; a paragraph longer than
    // that is cut anywhere, but not inside a character. Within twice as far, and so never a
    // paragraph too long to lay out.
    const qsizetype shown =
        std::min({StartShown, m_longestLoadedAtOnce, m_longestParagraphShown / 2});
    const qsizetype startEnd = FreeformTextBuild::stretchEndFrom(text, shown, shown);
    // The scale is lowered for the whole text once its lines are counted on a worker, and so
    // known not to be shown in part: a start kept alone stays at the scale it is shown in.
    m_buildingLines = 0;
    m_buildingCharacters = 0;
    showPlainText(text.first(startEnd), links ? links(text, 0, startEnd) : QList<Link>(),
                  characters);
}

void FreeformTextView::keepInPart(const QString& text, const QByteArray& rtfd,
                                  qsizetype longestParagraph)
{
    m_wholeText = text;
    m_wholeRtfd = rtfd;
    m_paragraphTooLong = longestParagraph;
    m_changedSinceLoad = false;
    QTextEdit::setReadOnly(true);
    if (!m_note) {
        m_note = new QLabel(this);
        m_note->setWordWrap(true);
        m_note->setMargin(4);
        m_note->setAutoFillBackground(true);
        m_note->setBackgroundRole(QPalette::Window);
    }
    m_note->setText(partShownNote());
    m_note->show();
    placeNote();
    Q_EMIT shownInPart(longestParagraph);
}

void FreeformTextView::forgetPart()
{
    if (!isShownInPart())
        return;
    m_wholeText.clear();
    m_wholeRtfd.clear();
    m_paragraphTooLong = 0;
    m_note->hide();
    placeNote();
    QTextEdit::setReadOnly(m_readOnlyAsked || isLoading());
}

QString FreeformTextView::partShownNote() const
{
    if (!isShownInPart())
        return {};
    return stringWithFormat(
        localized(QStringLiteral("This text is too long to show whole: one of its paragraphs "
                                 "has %@ characters. Its start is shown, and the text is kept "
                                 "as it is.")),
        QLocale().toString(qlonglong(m_paragraphTooLong)));
}

void FreeformTextView::setTopMargin(int height)
{
    m_topMargin = height;
    placeNote();
}

void FreeformTextView::placeNote()
{
    int noteHeight = 0;
    if (m_note && isShownInPart()) {
        // Under the text, beside the scroll bar, which runs the view's whole height.
        const int frame = frameWidth();
        const int noteWidth = viewport()->width();
        noteHeight = m_note->heightForWidth(noteWidth);
        m_note->setGeometry(viewport()->x(), height() - frame - noteHeight, noteWidth,
                            noteHeight);
        m_note->raise();
    }
    const QMargins margins(0, m_topMargin, 0, noteHeight);
    if (viewportMargins() != margins)
        setViewportMargins(margins);
}

void FreeformTextView::startBuild(
    const QString& text, const QByteArray& rtfd, const LinksIn& links,
    const std::function<FreeformTextBuild*(const QTextCharFormat&)>& build)
{
    // The same text shown again while it goes in, as a record is when an import ends on it,
    // goes on going in: the window would wait for the stretch under way, and all of it
    // would go in anew.
    const QTextCharFormat characters = plainTextCharacters(text.size());
    if (m_building &&
        m_building->builds(text, rtfd, characters, bool(links), *QTextEdit::document())) {
        m_changedSinceLoad = false;
        ++m_loadCount;
        return;
    }
    // So is one shown in part already: its start stays, and whoever loaded it hears of it.
    const auto same = [](const auto& one, const auto& other) {
        return one.constData() == other.constData() && one.size() == other.size();
    };
    if (isShownInPart() && same(m_wholeText, text) && same(m_wholeRtfd, rtfd)) {
        ++m_loadCount;
        Q_EMIT shownInPart(m_paragraphTooLong);
        return;
    }
    dropLoading();
    showStart(text, links, characters);
    m_building = build(characters);
    m_building->setParent(this);
    connect(m_building, &FreeformTextBuild::done, this, &FreeformTextView::takeWholeText);
    connect(m_building, &FreeformTextBuild::linesCounted, this,
            [this, characters = text.size()](qsizetype lines, qsizetype longestParagraph) {
                // Known too long, the text is not waited for.
                if (longestParagraph > m_longestParagraphShown) {
                    takeWholeText();
                    return;
                }
                m_buildingLines = lines;
                m_buildingCharacters = characters;
                keepWithinLayoutRange();
            });
    m_building->countLines();
    QTextEdit::setReadOnly(true);
}

void FreeformTextView::dropLoading()
{
    if (!m_building)
        return;
    // Waits for the worker's stretch under way at most.
    delete std::exchange(m_building, nullptr);
    QTextEdit::setReadOnly(m_readOnlyAsked || isShownInPart());
}

void FreeformTextView::finishLoading()
{
    if (m_building)
        takeWholeText();
}

void FreeformTextView::finishCounting()
{
    if (m_building && m_building->paragraphs().longest > m_longestParagraphShown)
        takeWholeText();
}

void FreeformTextView::takeWholeText()
{
    if (!m_building)
        return;
    FreeformTextBuild* build = std::exchange(m_building, nullptr);
    FreeformTextBuild::Whole whole = build->take();
    // Not at once: it may be telling that it is done.
    build->deleteLater();
    if (whole.paragraphTooLong > 0) {
        keepInPart(build->text(), build->rtfd(), whole.paragraphTooLong);
        return;
    }
    if (!whole.document) {
        // A rich text that cannot be read: its plain string goes in here and now, with its
        // links.
        showPlainText(build->text(), whole.links, *whole.characters);
        QTextEdit::setReadOnly(m_readOnlyAsked);
        Q_EMIT richTextUnreadable();
        return;
    }
    QTextDocument* document = whole.document.release();
    document->setParent(this);
    // Within reach even when it came in before its lines were counted.
    lowerScaleTo(largestScaleFor(qreal(document->blockCount()), qreal(document->characterCount())));
    // What is in sight stays so: the whole text's start is laid out as the start shown was.
    const int firstInSight = positionAt(QPoint(0, 0));
    if (m_scaledDevice)
        document->documentLayout()->setPaintDevice(m_scaledDevice.get());
    disconnect(m_contentsChanged);
    disconnect(m_sizeChanged);
    // Their cursors go with the document: the look of its links and any hits shown.
    clearSearchHits();
    setExtraSelections({});
    const QPointer<QTextDocument> shown = QTextEdit::document();
    shown->documentLayout()->setPaintDevice(nullptr);
    // Set before the document: the view gives its wrap mode to the document it takes.
    setWordWrapMode(whole.wrapMode);
    setDocument(document);
    // The first document is the text control's own, which it deletes itself.
    delete shown.data();
    document->setUndoRedoEnabled(true);
    connectDocument();
    m_textCommands.setDocument(document);
    setTextCursor(QTextCursor(document));
    if (whole.characters)
        setCurrentCharFormat(*whole.characters);
    if (firstInSight > 0) {
        QTextCursor top(document);
        top.setPosition(firstInSight);
        verticalScrollBar()->setValue(verticalScrollBar()->value() + cursorRect(top).top());
    }
    m_links.clear();
    m_links.reserve(whole.links.size());
    for (const Link& link : whole.links)
        m_links.emplace_back(int(link.location), int(link.location + link.length));
    QTextEdit::setReadOnly(m_readOnlyAsked);
    Q_EMIT documentReplaced(document);
    showExtraSelections();
}

void FreeformTextView::setReadOnly(bool readOnly)
{
    m_readOnlyAsked = readOnly;
    QTextEdit::setReadOnly(readOnly || isLoading() || isShownInPart());
}

QTextDocument* FreeformTextView::document() const
{
    // Reading or changing the whole text needs all of it.
    const_cast<FreeformTextView*>(this)->finishLoading();
    return QTextEdit::document();
}

QString FreeformTextView::toPlainText() const
{
    const QTextDocument* text = document();
    return isShownInPart() ? m_wholeText : text->toPlainText();
}

void FreeformTextView::selectAll()
{
    finishLoading();
    QTextEdit::selectAll();
}

void FreeformTextView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::SelectAll))
        finishLoading();
    if (!isReadOnly()) {
        if (typeOverSelectedLink(event->text())) {
            event->accept();
            return;
        }
        endLinkBeforeBlank(event->text());
        if (event->matches(QKeySequence::InsertParagraphSeparator) && insertParagraph()) {
            event->accept();
            return;
        }
    }
    QTextEdit::keyPressEvent(event);
    if (!isReadOnly())
        linkFollowsTypedText(event->text());
}

bool FreeformTextView::insertParagraph()
{
    // Qt's editor turns a Return in an empty paragraph of any format but its default into a
    // reset of that format and no new line; the text's paragraphs always carry one, so the
    // second Return of a blank line was lost and what followed lost its font. A list's empty
    // item still ends the list as Qt has it.
    QTextCursor cursor = textCursor();
    if (cursor.currentList())
        return false;
    QTextBlockFormat paragraph = cursor.blockFormat();
    // A break before the paragraph belongs to it alone.
    paragraph.clearProperty(QTextFormat::PageBreakPolicy);
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    // Typed on in the typing attributes: the text font in a text begun, else the font of the
    // text before.
    cursor.insertBlock(paragraph, currentCharFormat());
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
    return true;
}

void FreeformTextView::linkFollowsTypedText(const QString& typed)
{
    // Typed at a link's end, text takes on its link and is drawn as part of it: a link found
    // in the text, whose address is its own text, takes the longer text for its address, so
    // that it goes where it is drawn to and is saved so. A link given another address keeps
    // it.
    if (typed.isEmpty() || !std::all_of(typed.cbegin(), typed.cend(), [](QChar character) {
            return character.isPrint() && !character.isSpace();
        }))
        return;
    const QTextCursor cursor = textCursor();
    const QTextCharFormat format = cursor.charFormat();
    if (cursor.hasSelection() || !format.isAnchor() || cursor.atBlockStart())
        return;
    const QString href = format.anchorHref();
    const QTextBlock block = cursor.block();
    const QString text = block.text();
    const auto linkAt = [&](int position) {
        QTextCursor at(document());
        at.setPosition(position);
        const QTextCharFormat character = at.charFormat();
        return character.isAnchor() && character.anchorHref() == href;
    };
    int start = cursor.position();
    while (start > block.position() && linkAt(start))
        --start;
    int end = cursor.position();
    while (end < block.position() + block.length() - 1 && linkAt(end + 1))
        ++end;
    const QString drawn = text.mid(start - block.position(), end - start);
    for (const QString& scheme :
         {QString(), QStringLiteral("http://"), QStringLiteral("mailto:")}) {
        if (!href.startsWith(scheme))
            continue;
        const QString own = href.mid(scheme.size());
        if (own.size() >= drawn.size() || !drawn.startsWith(own))
            continue;
        QTextCursor link(document());
        link.joinPreviousEditBlock();
        link.setPosition(start);
        link.setPosition(end, QTextCursor::KeepAnchor);
        QTextCharFormat address;
        address.setAnchor(true);
        address.setAnchorHref(scheme + drawn);
        link.mergeCharFormat(address);
        link.endEditBlock();
        return;
    }
}

bool FreeformTextView::typeOverSelectedLink(const QString& typed)
{
    // Typed in place of a selection, text would take on the link of the selection's last
    // character: it takes the look of the first one and no link, unless the selection lies
    // inside one link, which then stays whole.
    if (typed.isEmpty() || !std::all_of(typed.cbegin(), typed.cend(),
                                        [](QChar character) { return character.isPrint(); }))
        return false;
    QTextCursor cursor = textCursor();
    if (!cursor.hasSelection() || !cursor.charFormat().isAnchor())
        return false;
    const QString link = cursor.charFormat().anchorHref();
    const auto inLink = [&link](const QTextCharFormat& format) {
        return format.isAnchor() && format.anchorHref() == link;
    };
    QTextCursor before(document());
    before.setPosition(cursor.selectionStart());
    QTextCursor after(document());
    after.setPosition(cursor.selectionEnd());
    if (!before.atBlockStart() && inLink(before.charFormat()) &&
        after.movePosition(QTextCursor::NextCharacter) && !after.atBlockStart() &&
        inLink(after.charFormat()))
        return false;
    QTextCursor first = before;
    first.movePosition(QTextCursor::NextCharacter);
    QTextCharFormat plain = first.charFormat();
    plain.setAnchor(false);
    plain.clearProperty(QTextFormat::AnchorHref);
    plain.clearProperty(QTextFormat::AnchorName);
    cursor.insertText(typed, plain);
    setTextCursor(cursor);
    ensureCursorVisible();
    return true;
}

void FreeformTextView::endLinkBeforeBlank(const QString& typed)
{
    // Text typed at a link's end would take on its link; a blank or a line break ends the
    // link there, and what follows is text of its own, a link of its own when it is one.
    if (typed.isEmpty() || !std::all_of(typed.cbegin(), typed.cend(),
                                        [](QChar character) { return character.isSpace(); }))
        return;
    const QTextCursor cursor = textCursor();
    const QTextCharFormat before = cursor.charFormat();
    if (cursor.hasSelection() || !before.isAnchor())
        return;
    QTextCursor next = cursor;
    if (next.movePosition(QTextCursor::NextCharacter) && !next.atBlockStart()) {
        const QTextCharFormat after = next.charFormat();
        if (after.isAnchor() && after.anchorHref() == before.anchorHref())
            return; // inside the link, which stays whole
    }
    QTextCharFormat plain = before;
    plain.setAnchor(false);
    plain.clearProperty(QTextFormat::AnchorHref);
    plain.clearProperty(QTextFormat::AnchorName);
    setCurrentCharFormat(plain);
}

bool FreeformTextView::readSelectionFromPasteboard(const QMimeData* pasteboard)
{
    if (isReadOnly() || !pasteboard || !canInsertFromMimeData(pasteboard))
        return false;
    insertFromMimeData(pasteboard);
    return true;
}

bool FreeformTextView::pasteAsPlainText(const QMimeData* pasteboard)
{
    if (isReadOnly() || !pasteboard || !pasteboard->hasText())
        return false;
    insertPlainText(RecordData::withoutStrayControls(pasteboard->text()));
    return true;
}

void FreeformTextView::insertFromMimeData(const QMimeData* source)
{
    const int start = textCursor().selectionStart();
    QTextEdit::insertFromMimeData(source);
    // What came in, rich text's character references too, loses the controls no saved
    // datafile can hold; from the end, so that the positions still to look at stay.
    QTextDocument* text = document();
    QTextCursor cleaner(text);
    bool joined = false;
    for (int at = textCursor().position() - 1; at >= start; --at) {
        if (!RecordData::isStrayControl(text->characterAt(at)))
            continue;
        if (!joined) {
            cleaner.joinPreviousEditBlock();
            joined = true;
        }
        cleaner.setPosition(at);
        cleaner.setPosition(at + 1, QTextCursor::KeepAnchor);
        cleaner.removeSelectedText();
    }
    if (joined)
        cleaner.endEditBlock();
}

void FreeformTextView::removeLinks()
{
    // Formats set over the whole text lay it all out again: not when there is no link.
    if (!hasLinks())
        return;
    changeQuietly([&] {
        QTextCursor cursor(document());
        cursor.select(QTextCursor::Document);
        QTextCharFormat noLink;
        noLink.setAnchor(false);
        noLink.setAnchorHref(QString());
        cursor.mergeCharFormat(noLink);
    });
    showLinks();
}

void FreeformTextView::addLinks(const QList<Link>& links)
{
    if (links.isEmpty())
        return;
    changeQuietly([&] {
        // One edit for them all: the text is laid out again once, not once a link.
        QTextCursor cursor(document());
        cursor.beginEditBlock();
        for (const Link& link : links) {
            cursor.setPosition(int(link.location));
            cursor.setPosition(int(link.location + link.length), QTextCursor::KeepAnchor);
            QTextCharFormat format;
            format.setAnchor(true);
            format.setAnchorHref(link.url);
            cursor.mergeCharFormat(format);
        }
        cursor.endEditBlock();
    });
    // Links after every one known, as a long text's later stretches bring them, are added
    // to those known instead of reading the whole text for them again.
    if (!m_links.empty() && m_links.back().second > links.first().location) {
        showLinks();
        return;
    }
    for (const Link& link : links)
        m_links.emplace_back(int(link.location), int(link.location + link.length));
    // Out of sight, they get their look once they come into it.
    if (links.first().location <= m_lastInSight)
        showExtraSelections();
}

void FreeformTextView::removeLinkFromSelection()
{
    QTextCursor cursor = textCursor();
    if (!cursor.hasSelection() || isReadOnly())
        return;
    QTextCharFormat noLink;
    noLink.setAnchor(false);
    noLink.setAnchorHref(QString());
    cursor.mergeCharFormat(noLink);
    showLinks();
}

void FreeformTextView::setLinkOnSelection(const QString& url)
{
    QTextCursor cursor = textCursor();
    if (!cursor.hasSelection() || isReadOnly())
        return;
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref(url);
    cursor.mergeCharFormat(link);
    showLinks();
}

bool FreeformTextView::hasLinks() const
{
    for (QTextBlock block = QTextEdit::document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isAnchor())
                return true;
        }
    }
    return false;
}

void FreeformTextView::showLinks()
{
    m_links.clear();
    for (QTextBlock block = QTextEdit::document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isAnchor())
                m_links.emplace_back(fragment.position(), fragment.position() + fragment.length());
        }
    }
    showExtraSelections();
}

void FreeformTextView::mousePressEvent(QMouseEvent* event)
{
    m_pressedLink.clear();
    if (event->button() == Qt::LeftButton && event->modifiers() == linkOpeningModifiers)
        m_pressedLink = anchorAt(event->position().toPoint());
    QTextEdit::mousePressEvent(event);
}

bool FreeformTextView::viewportEvent(QEvent* event)
{
    // The note under a text shown in part is as wide as the text, the scroll bar shown or not.
    if (event->type() == QEvent::Resize && m_note && isShownInPart())
        placeNote();
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString url = anchorAt(help->pos());
        if (url.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), linkToolTip(url), viewport());
        return true;
    }
    return QTextEdit::viewportEvent(event);
}

void FreeformTextView::mouseReleaseEvent(QMouseEvent* event)
{
    QTextEdit::mouseReleaseEvent(event);
    const QString pressed = std::exchange(m_pressedLink, QString());
    // A drag that selected text is not a click on the link.
    if (!pressed.isEmpty() && event->button() == Qt::LeftButton && !textCursor().hasSelection() &&
        anchorAt(event->position().toPoint()) == pressed)
        Q_EMIT linkClicked(pressed);
}

QString FreeformTextView::plainText() const
{
    const QTextDocument* text = document();
    return isShownInPart() ? m_wholeText : RichText::plainText(*text);
}

QByteArray FreeformTextView::rtfd() const
{
    const QTextDocument* text = document();
    return isShownInPart() ? m_wholeRtfd : RichText::toRtfd(*text);
}
