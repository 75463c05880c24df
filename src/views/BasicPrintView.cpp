#include "BasicPrintView.h"

#include "Localization.h"
#include "StringFormat.h"

#include <QAbstractTextDocumentLayout>
#include <QDateTime>
#include <QGuiApplication>
#include <QLocale>
#include <QPainter>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace {

constexpr double HeaderFontSize = 10.0;

} // namespace

BasicPrintView::BasicPrintView(const QRectF& frame, double scalingFactor)
    : m_frame(frame), m_scalingFactor(usableScalingFactor(scalingFactor))
{
    // Built once and printed: no undo, and no layout until the pages are asked for, so
    // that adding a thousand records does not lay the text out a thousand times.
    m_textStorage.setUndoRedoEnabled(false);
    m_textStorage.setDocumentMargin(0);
    // Drawn scaled, the text is laid out in the frame as large as the scaling makes it.
    m_textStorage.setPageSize(frame.size() / m_scalingFactor);
}

double BasicPrintView::usableScalingFactor(double factor)
{
    if (!std::isfinite(factor) || factor <= 0)
        return 1.0;
    return std::clamp(factor, SmallestScalingFactor, LargestScalingFactor);
}

QAbstractTextDocumentLayout* BasicPrintView::layout()
{
    if (!m_laidOut) {
        // A new layout has measured for the screen already.
        m_textStorage.documentLayout()->setPaintDevice(pointDevice());
        m_textStorage.markContentsDirty(0, m_textStorage.characterCount());
        m_laidOut = true;
    }
    return m_textStorage.documentLayout();
}

QString BasicPrintView::headerText(const QString& printJobTitle, int pageNumber)
{
    const QString date = QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    QString header = printJobTitle + QStringLiteral("\t\t") + date;
    QString footer =
        QStringLiteral("\t\t") + stringWithFormat(localized(QStringLiteral("Page %d")), pageNumber);
    header.remove(printJobTitle.size(), 1);
    footer.remove(0, 1);
    return header + footer;
}

int BasicPrintView::pageCount()
{
    layout();
    return m_textStorage.pageCount();
}

void BasicPrintView::drawPage(QPainter& painter, int index)
{
    const QSizeF page = m_textStorage.pageSize();
    QAbstractTextDocumentLayout* laidOut = layout();
    painter.save();
    painter.translate(m_frame.topLeft());
    painter.setClipRect(QRectF(QPointF(0, 0), m_frame.size()));
    painter.scale(m_scalingFactor, m_scalingFactor);
    painter.translate(0, -index * page.height());
    const double pageTop = index * page.height();
    const double pageBottom = pageTop + page.height();
    // Qt draws, with the lines of a paragraph that a clip holds, the line just above the clip
    // and one touching its bottom: hidden by the painter's clip, they were still written into
    // the PDF's text, which held them twice. A paragraph running on from the page before has
    // its lines on this page drawn one by one; the rest of the page is drawn from below it,
    // within a clip that touches no line of another page.
    double top = pageTop;
    const QTextBlock across = blockRunningOnto(pageTop);
    if (across.isValid()) {
        const QTextLayout* lines = across.layout();
        painter.setPen(Qt::black);
        for (int n = 0; n < lines->lineCount(); ++n) {
            const QTextLine line = lines->lineAt(n);
            const double lineTop = lines->position().y() + line.y();
            if (lineTop >= pageTop - 0.5 && lineTop + line.height() <= pageBottom + 0.5)
                line.draw(&painter, lines->position());
        }
        top = laidOut->blockBoundingRect(across).bottom();
    }
    const double touching = std::min(0.5, page.height() / 4);
    if (pageBottom - top > 2 * touching) {
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = QRectF(0, top + touching, page.width(), pageBottom - top - 2 * touching);
        context.palette.setColor(QPalette::Text, Qt::black);
        laidOut->draw(&painter, context);
    }
    painter.restore();
    if (m_printHeader)
        drawPageHeader(painter, m_headerRect, m_printJobTitle, index + 1);
}

QTextBlock BasicPrintView::blockRunningOnto(double pageTop)
{
    if (pageTop <= 0)
        return QTextBlock();
    QAbstractTextDocumentLayout* laidOut = layout();
    const int position = laidOut->hitTest(QPointF(0, pageTop), Qt::FuzzyHit);
    const QTextBlock block = m_textStorage.findBlock(std::max(position, 0));
    // A paragraph of the text itself; one in a table is drawn with its table.
    if (!block.isValid() || m_textStorage.frameAt(block.position()) != m_textStorage.rootFrame())
        return QTextBlock();
    const QRectF box = laidOut->blockBoundingRect(block);
    return box.top() < pageTop - 0.5 && box.bottom() > pageTop + 0.5 ? block : QTextBlock();
}

void BasicPrintView::drawPageHeader(QPainter& painter, const QRectF& rect,
                                    const QString& printJobTitle, int pageNumber)
{
    QTextDocument header;
    header.documentLayout()->setPaintDevice(pointDevice());
    header.setDocumentMargin(0);
    QFont font = QGuiApplication::font();
    font.setPointSizeF(HeaderFontSize);
    header.setDefaultFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    header.setDefaultTextOption(option);
    header.setTextWidth(rect.width());
    QTextBlockFormat stops;
    stops.setTabPositions(
        {QTextOption::Tab(documentTabPosition(rect.width() / 2), QTextOption::CenterTab),
         QTextOption::Tab(documentTabPosition(rect.width()), QTextOption::RightTab)});
    QTextCursor cursor(&header);
    cursor.setBlockFormat(stops);
    cursor.insertText(headerText(printJobTitle, pageNumber));
    painter.save();
    painter.translate(rect.topLeft());
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(QPointF(0, 0), rect.size());
    context.palette.setColor(QPalette::Text, Qt::black);
    header.documentLayout()->draw(&painter, context);
    painter.restore();
}
