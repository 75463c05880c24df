/*
 * Walks the HTML's tags once and keeps a stack of open element names. A start tag that would go
 * past the limit is cut out and counted by its name. A later end tag of that name that matches
 * nothing open is cut out against that count. Everything between the cut tags is copied as it
 * stands.
 */
#include "HtmlNesting.h"

#include <QHash>
#include <QSet>

#include <vector>

namespace {

// Elements that hold nothing, so never open a level.
bool isVoid(const QString& name)
{
    static const QSet<QString> names = {"area",  "base",  "br",       "col",   "embed",   "hr",
                                        "img",   "input", "link",     "meta",  "param",   "source",
                                        "track", "wbr",   "basefont", "frame", "isindex", "keygen"};
    return names.contains(name);
}

// Elements a start tag of the same name closes.
bool closesItsLike(const QString& name)
{
    static const QSet<QString> names = {"p", "li", "dt", "dd", "tr", "td", "th", "option"};
    return names.contains(name);
}

// How far down the open elements an end tag is looked for: a stray one costs no more.
constexpr qsizetype EndTagReach = 16;

bool isNameCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'-' || c == u':' || c == u'_';
}

} // namespace

QString HtmlNesting::limited(const QString& html, int deepest)
{
    std::vector<QString> open;
    // The number of start tags of each name that were cut and whose end tags are still to be cut.
    QHash<QString, qsizetype> leftOut;
    QString out;
    out.reserve(html.size());
    const qsizetype length = html.size();
    qsizetype copied = 0;
    qsizetype at = html.indexOf(u'<');
    while (at >= 0 && at + 1 < length) {
        const QChar next = html.at(at + 1);
        const bool end = next == u'/';
        qsizetype nameStart = at + (end ? 2 : 1);
        if (html.mid(at, 4) == QLatin1String("<!--")) {
            const qsizetype close = html.indexOf(QLatin1String("-->"), at + 4);
            // A comment is skipped whole, and no tag inside it counts. A comment never closed ends
            // the scan, leaving the rest as written.
            at = close < 0 ? -1 : html.indexOf(u'<', close + 3);
            continue;
        }
        qsizetype nameEnd = nameStart;
        while (nameEnd < length && isNameCharacter(html.at(nameEnd)))
            ++nameEnd;
        // A '<' or '</' with no name after it, such as a doctype or a lone '<' in text, is not a
        // tag.
        if (nameEnd == nameStart) {
            at = html.indexOf(u'<', at + 1);
            continue;
        }
        // The tag's end, past quoted attribute values.
        qsizetype tagEnd = nameEnd;
        QChar quote;
        for (; tagEnd < length; ++tagEnd) {
            const QChar c = html.at(tagEnd);
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == u'"' || c == u'\'') {
                quote = c;
            } else if (c == u'>') {
                break;
            }
        }
        // A tag never closed by '>' ends the scan, and the rest is copied as it is.
        if (tagEnd >= length)
            break;
        const QString name = html.sliced(nameStart, nameEnd - nameStart).toLower();
        bool keep = true;
        if (end) {
            // Only the innermost EndTagReach open elements are searched, so a stray end tag costs
            // a bounded amount of work.
            const qsizetype lowest = std::max<qsizetype>(0, qsizetype(open.size()) - EndTagReach);
            qsizetype found = -1;
            for (qsizetype index = qsizetype(open.size()) - 1; index >= lowest; --index) {
                if (open[size_t(index)] == name) {
                    found = index;
                    break;
                }
            }
            if (found >= 0) {
                // Closing an open element also closes every element opened inside it. Example with
                // a limit of 2: in "<div><div><div>x</div></div></div>" the third div is cut, the
                // first two end tags close the kept divs, and the last matches nothing open, so it
                // is cut against the count.
                open.resize(size_t(found));
            } else if (auto dropped = leftOut.find(name);
                       dropped != leftOut.end() && *dropped > 0) {
                --*dropped;
                keep = false;
            }
        } else if (!isVoid(name) && html.at(tagEnd - 1) != u'/') {
            // A second "p", "li" or similar tag directly inside one of its own kind ends the
            // first, so a run of items does not deepen the nesting.
            if (closesItsLike(name) && !open.empty() && open.back() == name)
                open.pop_back();
            if (qsizetype(open.size()) >= deepest) {
                ++leftOut[name];
                keep = false;
            } else {
                open.push_back(name);
            }
        }
        if (!keep) {
            out += QStringView(html).sliced(copied, at - copied);
            copied = tagEnd + 1;
        }
        at = html.indexOf(u'<', tagEnd + 1);
    }
    // When nothing was cut, the input comes back unchanged.
    if (copied == 0)
        return html;
    out += QStringView(html).sliced(copied);
    return out;
}
