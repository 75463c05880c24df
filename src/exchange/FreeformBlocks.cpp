/*
 * Builds a record's freeform block from a template of characters and field tokens.
 * FreeformTextFormat turns a text document into a flat list with one element per character, in
 * which each object replacement character becomes a token that names a field or names none.
 * freeformTextBlockForRecord walks that list for one record and puts each field's value where its
 * token stands. freeformRTFDBlockForRecord sets that block, in the datafile's text font, ahead of
 * the record's own text, and returns the RTFD together with the matching plain text.
 */
#include "FreeformBlocks.h"

#include "DatafileSettingsData.h"
#include "FieldDefinitions.h"
#include "RecordData.h"
#include "RichText.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

void FreeformTextFormat::appendText(const QString& text)
{
    m_elements.reserve(m_elements.size() + text.size());
    for (const QChar character : text)
        m_elements.append({character, false, std::nullopt});
}

void FreeformTextFormat::appendToken(const std::optional<QString>& fieldName)
{
    // A token keeps the object replacement character, so it takes one element, as it does in the
    // document; a token with an unset name always comes out empty in a block.
    m_elements.append({QChar(QChar::ObjectReplacementCharacter), true, fieldName});
}

FreeformTextFormat FreeformTextFormat::fromDocument(const QTextDocument& document)
{
    FreeformTextFormat format;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // Each block is a paragraph of the template, so one line end goes between blocks and none
        // goes after the last.
        if (block != document.begin())
            format.appendText(QStringLiteral("\n"));
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment piece = fragment.fragment();
            const QTextCharFormat charFormat = piece.charFormat();
            const std::optional<QString> name =
                charFormat.objectType() == TokenObjectType
                    ? std::optional<QString>(charFormat.stringProperty(FieldNameProperty))
                    : std::nullopt;
            // Every object character is an attachment; one that lost its format (pasted
            // as plain text) names no field either.
            for (const QChar character : piece.text()) {
                if (character == QChar::ObjectReplacementCharacter)
                    format.appendToken(name);
                else
                    format.m_elements.append({character, false, std::nullopt});
            }
        }
    }
    return format;
}

namespace FreeformBlocks {

QString freeformTextBlockForRecord(const RecordData& record, const PlistArray& fields,
                                   const FreeformTextFormat& format)
{
    QString block;
    // This starts true so that a token at the very start of the template counts as opening a line.
    bool previousWasLineEnd = true;
    bool skipNextLineEnd = false;
    for (const FreeformTextFormat::Element& element : format.elements()) {
        if (element.token) {
            const std::optional<QString> value =
                element.fieldName
                    ? FieldDefinitions::contentOfField(fields, *element.fieldName, record)
                    : std::nullopt;
            // A token with no value at the start of a line drops that line's end, so the line
            // leaves no blank behind; text or a value later on the line undoes this. Example:
            // "<A>\n<B>" with A unset and B "b" gives "b", while "x<A>\n<B>" gives "x\nb".
            if (value) {
                block += *value;
                previousWasLineEnd = false;
                skipNextLineEnd = false;
            } else if (previousWasLineEnd) {
                skipNextLineEnd = true;
            }
        } else if (element.character == u'\n') {
            previousWasLineEnd = true;
            if (skipNextLineEnd)
                skipNextLineEnd = false;
            else
                block += u'\n';
        } else {
            block += element.character;
            previousWasLineEnd = false;
            skipNextLineEnd = false;
        }
    }
    return block;
}

QByteArray freeformRTFDBlockForRecord(const RecordData& record,
                                      const DatafileSettingsData& settings,
                                      const FreeformTextFormat& format, QString& textString)
{
    QString block = freeformTextBlockForRecord(record, settings.fields(), format);
    RichTextResult rich;
    if (!record.textRTFD().isEmpty())
        rich = RichText::fromRtfd(record.textRTFD());
    // Two line ends part the field block from the record's own text, and they are added only when
    // the record has text.
    if (!record.textRTFD().isEmpty() || !record.textString().isEmpty())
        block += QStringLiteral("\n\n");
    QTextDocument plain;
    const bool readable = rich.ok() && rich.document;
    QTextDocument& document = readable ? *rich.document : plain;
    // The plain text keeps the characters the values and the record's text hold: the rich
    // text makes a paragraph of every CR LF, CR or paragraph separator, and reads back LF.
    const QString ownText = readable && record.textString().isEmpty()
                                ? RichText::plainText(document)
                                : record.textString();
    QTextCursor cursor(&document);
    // A record with plain text alone (imported, say), or rich text that cannot be read,
    // keeps its text as plain text.
    if (!readable)
        cursor.insertText(record.textString());
    // The block goes in ahead of everything, in the datafile's text font; the record's own text
    // keeps its formats.
    cursor.movePosition(QTextCursor::Start);
    QTextCharFormat font;
    font.setFont(settings.textFont());
    cursor.insertText(block, font);
    textString = block + ownText;
    // The attributes read with the RTFD go back out with it.
    return RichText::toRtfd(document, rich.attributes);
}

} // namespace FreeformBlocks
