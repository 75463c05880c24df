/*
 * Loads plain text into the view and gives the links their attribute a stretch at a time. The show
 * function loads the text with the first stretch's links. A zero-interval single-shot timer then
 * runs scanMore once per event-loop turn, adding each next stretch's links until the text ends.
 * The view's load count is noted at the start, so a later load or an edit stops the scan. Text
 * that the view loads in the background skips all of this.
 */
#include "FreeformLinkScanner.h"

#include "LinkFinder.h"

FreeformLinkScanner::FreeformLinkScanner(QObject* parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &FreeformLinkScanner::scanMore);
}

qsizetype FreeformLinkScanner::stretchEnd(qsizetype from) const
{
    // A remainder within StretchATurn ends at the text's end; otherwise the stretch runs to just
    // past the first newline at or beyond from + StretchATurn.
    if (m_text.size() - from <= StretchATurn)
        return m_text.size();
    // No link reaches across a line's end, so the stretches find the links the whole text
    // holds.
    const qsizetype lineEnd = m_text.indexOf(QLatin1Char('\n'), from + StretchATurn);
    return lineEnd < 0 ? m_text.size() : lineEnd + 1;
}

QList<FreeformTextView::Link> FreeformLinkScanner::linksIn(const QString& text, qsizetype from,
                                                           qsizetype to)
{
    // The whole text is passed without slicing, and each location is offset by from to give a
    // position in the document.
    const QString stretch = from == 0 && to == text.size() ? text : text.sliced(from, to - from);
    QList<FreeformTextView::Link> links;
    for (const LinkFinder::Link& link :
         LinkFinder::linksInString(stretch, LinkFinder::Characters::FreeformText))
        links.append({from + link.range.location, link.range.length, link.url});
    return links;
}

QList<FreeformTextView::Link> FreeformLinkScanner::linksIn(qsizetype from, qsizetype to) const
{
    return linksIn(m_text, from, to);
}

void FreeformLinkScanner::show(FreeformTextView* view, const QString& text)
{
    stop();
    // A text too long to load at once finds its links on the worker that loads it.
    if (view->loadPlainTextInBackground(text, linksOnAnyThread()))
        return;
    m_text = text;
    m_position = stretchEnd(0);
    view->loadPlainText(text, linksIn(0, m_position));
    // All the links were in the first stretch, so nothing is scheduled and the text is let go.
    if (m_position >= m_text.size()) {
        m_text.clear();
        return;
    }
    m_view = view;
    // Noting the load count lets scanMore tell when other text has replaced this text.
    m_load = view->loadCount();
    m_timer.start();
}

bool FreeformLinkScanner::showRtfdInBackground(FreeformTextView* view, const QByteArray& rtfd,
                                               const QString& plainText)
{
    stop();
    return view->loadRtfdInBackground(rtfd, plainText, linksOnAnyThread());
}

FreeformTextView::LinksIn FreeformLinkScanner::linksOnAnyThread()
{
    return
        [](const QString& text, qsizetype from, qsizetype to) { return linksIn(text, from, to); };
}

void FreeformLinkScanner::stop()
{
    m_timer.stop();
    m_view.clear();
    m_text.clear();
}

void FreeformLinkScanner::scanMore()
{
    // Another text shown, or this one edited: the positions found would be wrong.
    if (!m_view || m_view->loadCount() != m_load || m_view->isChangedSinceLoad()) {
        stop();
        return;
    }
    const qsizetype end = stretchEnd(m_position);
    m_view->addLinks(linksIn(m_position, end));
    m_position = end;
    if (m_position < m_text.size())
        m_timer.start();
    else
        stop();
}
