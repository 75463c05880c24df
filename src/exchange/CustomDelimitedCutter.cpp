#include "CustomDelimitedCutter.h"

#include "TextLines.h"

#include <algorithm>

namespace {

// The delimiter typed holds line feeds only, the box turning every Return into one; the file
// may end its lines any way. Where the delimiter has a line end, any of the text's matches
// (CR LF as one); every other character must be itself. The length matched, or -1.
qsizetype matchAt(QStringView text, qsizetype at, QStringView delimiter)
{
    qsizetype position = at;
    for (qsizetype d = 0; d < delimiter.size(); ++d) {
        if (position >= text.size())
            return -1;
        if (TextLines::isLineEnd(delimiter[d])) {
            if (!TextLines::isLineEnd(text[position]))
                return -1;
            // A CR LF typed or pasted into the delimiter is one line end, as in the text.
            if (delimiter[d] == u'\r' && d + 1 < delimiter.size() && delimiter[d + 1] == u'\n')
                ++d;
            position = TextLines::afterLineEnd(text, position);
        } else if (text[position] != delimiter[d]) {
            return -1;
        } else {
            ++position;
        }
    }
    return position - at;
}

// The first match from `from`: its start and length, or a start of -1.
std::pair<qsizetype, qsizetype> findDelimiter(QStringView text, qsizetype from,
                                              QStringView delimiter)
{
    const auto lineEnd = std::find_if(delimiter.begin(), delimiter.end(), TextLines::isLineEnd);
    if (lineEnd == delimiter.end()) {
        const qsizetype match = text.indexOf(delimiter, from, Qt::CaseSensitive);
        return {match, delimiter.size()};
    }
    // Where a match can begin: at the characters before its first line end, or at a line end
    // that is not the LF of a CR LF.
    const QStringView lead = delimiter.first(lineEnd - delimiter.begin());
    for (qsizetype at = from; at < text.size(); ++at) {
        if (!lead.isEmpty()) {
            at = text.indexOf(lead, at, Qt::CaseSensitive);
            if (at < 0)
                break;
        } else {
            while (at < text.size() && !TextLines::isLineEnd(text[at]))
                ++at;
            if (at >= text.size())
                break;
            if (text[at] == u'\n' && at > 0 && text[at - 1] == u'\r')
                continue;
        }
        const qsizetype length = matchAt(text, at, delimiter);
        if (length >= 0)
            return {at, length};
    }
    return {-1, 0};
}

} // namespace

QList<CustomDelimitedCutter::Piece> CustomDelimitedCutter::pieces(QStringView text,
                                                                  QStringView delimiter)
{
    QList<Piece> found;
    qsizetype start = 0;
    while (start < text.size()) {
        const auto [match, length] = delimiter.isEmpty() ? std::pair<qsizetype, qsizetype>{-1, 0}
                                                         : findDelimiter(text, start, delimiter);
        const qsizetype end = match < 0 ? text.size() : match;
        if (end > start)
            found.append({start, end - start});
        if (match < 0)
            break;
        start = match + length;
    }
    return found;
}
