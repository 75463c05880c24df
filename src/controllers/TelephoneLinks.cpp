/*
 * Works out the telephone links of one record and lays them into a QTextDocument.
 * linkNumbersInText walks the document's plain text for runs Telephony reads as possible numbers,
 * keeps those matching a template and merges an anchor over them unless a link the user made
 * touches them. linksForRecord applies it to the stored rich text, or to rich text built from the
 * plain text, and separately links field values that match a template whole.
 */
#include "TelephoneLinks.h"

#include "RichText.h"
#include "SystemLog.h"
#include "Telephony.h"

#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// The link of the character at the position, empty for none.
QString linkAt(QTextDocument& text, qsizetype position)
{
    QTextCursor cursor(&text);
    // QTextCursor::charFormat gives the format of the character before the cursor, so the cursor
    // goes one past the position to read that character itself.
    cursor.setPosition(int(position + 1));
    const QTextCharFormat format = cursor.charFormat();
    return format.isAnchor() ? format.anchorHref() : QString();
}

// Whether a link the user made holds any of the number's characters: a "tel:" link typed
// around it, a web address with digits. A link over the number alone, made by an earlier
// pass, is made again.
bool insideOtherLink(QTextDocument& text, qsizetype location, qsizetype length,
                     const QString& address)
{
    // Any link with another address over any character of the number means the user linked it, so
    // the number is left alone.
    for (qsizetype position = location; position < location + length; ++position) {
        const QString link = linkAt(text, position);
        if (!link.isEmpty() && link != address)
            return true;
    }
    // A link typed as "tel://" and the number holds the number's address on more.
    const qsizetype end = location + length;
    // The same address just before or after the number means its link spans more than the number;
    // characterCount() includes the document's closing paragraph separator, hence the minus one
    // when checking that a character follows.
    return (location > 0 && linkAt(text, location - 1) == address) ||
           (end < text.characterCount() - 1 && linkAt(text, end) == address);
}

} // namespace

namespace TelephoneLinks {

qint64 linkNumbersInText(QTextDocument& text, const QStringList& formats)
{
    // Positions found in this plain text are used directly as document positions for the cursor.
    const QString plain = RichText::plainText(text);
    qint64 count = 0;
    Telephony::forEachPossibleNumber(
        plain, 0, plain.size(), [&](qsizetype location, const QString& run) {
            // Returning false goes on with the next run; returning true ends the walk.
            if (!Telephony::goodMatchForString(run, formats))
                return false;
            const QString address = QStringLiteral("tel://") + QString(run).replace(u' ', "%20");
            if (!Telephony::isStrictUrlText(address)) {
                SystemLog::log(QStringLiteral("Bad URL"));
                return true;
            }
            if (insideOtherLink(text, location, run.size(), address))
                return false;
            QTextCursor cursor(&text);
            cursor.setPosition(int(location));
            cursor.setPosition(int(location + run.size()), QTextCursor::KeepAnchor);
            QTextCharFormat link;
            link.setAnchor(true);
            link.setAnchorHref(address);
            // Merging keeps the run's font and colour and only adds the anchor, so a link an
            // earlier pass put over the same run is simply set again.
            cursor.mergeCharFormat(link);
            ++count;
            return false;
        });
    return count;
}

RecordLinks linksForRecord(const RecordInput& record, const QStringList& formats)
{
    RecordLinks links;
    // With no templates nothing can match, so the record gets no links.
    if (formats.isEmpty())
        return links;
    for (const auto& [identifier, value] : record.fields) {
        if (!value.isEmpty() && Telephony::goodMatchForString(value, formats)) {
            links.fields.append({identifier, QStringLiteral("tel://") + value});
            ++links.linkCount;
        }
    }
    qint64 inText = 0;
    // Rich text takes precedence; the callback tells whether the text changed, which holds only
    // when at least one link went in.
    if (!record.rtfd.isEmpty()) {
        links.text = FreeformTextEdits::editRtfd(record.rtfd, [&](QTextDocument& text) {
            inText = linkNumbersInText(text, formats);
            return inText > 0;
        });
    } else if (!record.plainText.isEmpty()) {
        // Plain text is laid into a new document in the record's font and in black, so it looks as
        // typed; it becomes rich text only when at least one link went in.
        QTextDocument text;
        QTextCharFormat characters;
        characters.setFont(record.textFont);
        characters.setForeground(Qt::black);
        QTextCursor(&text).insertText(record.plainText, characters);
        inText = linkNumbersInText(text, formats);
        if (inText > 0)
            links.text = FreeformTextEdits::EditedText{RichText::toRtfd(text),
                                                       RichText::plainText(text)};
    }
    // The count covers field links and text links together, and RecordLinks::isEmpty goes by it
    // alone.
    links.linkCount += inText;
    return links;
}

} // namespace TelephoneLinks
