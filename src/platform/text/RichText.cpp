/*
 * Entry points for turning RTF and RTFD into a QTextDocument and back. Each is a thin step onto
 * RtfReader, RtfWriter or FlatRtfd. An RTFD is handled as a list of named files in memory. Reading
 * finds the text file by name and passes the whole list along, so that references can find their
 * files. Writing puts the text file first, with the writer's attachments after it.
 */
#include "RichText.h"

#include "FlatRtfd.h"
#include "RtfReader.h"
#include "RtfWriter.h"

#include <QTextDocument>

RichTextResult RichText::fromRtf(QByteArrayView rtf)
{
    return RtfReader::read(rtf);
}

RichTextResult RichText::fromRtfd(QByteArrayView flattenedRtfd, const std::atomic_bool* stop)
{
    FlatRtfd::ReadResult folder = FlatRtfd::read(flattenedRtfd);
    // A flattened RTFD that cannot be unpacked gives its error and no document.
    if (!folder.ok()) {
        RichTextResult result;
        result.error = folder.error;
        return result;
    }
    return fromRtfdFiles(folder.files, stop);
}

RichTextResult RichText::fromRtfdFiles(const QList<RtfdFile>& files, const std::atomic_bool* stop)
{
    // The first file whose name matches exactly is read as the text. The same list goes to the
    // reader for the attachments.
    for (const RtfdFile& file : files) {
        if (file.name == textFileName())
            return RtfReader::read(file.contents, files, stop);
    }
    RichTextResult result;
    result.error = QStringLiteral("The RTFD has no %1.").arg(textFileName());
    return result;
}

QByteArray RichText::toRtf(const QTextDocument& document, const DocumentAttributes& attributes)
{
    return RtfWriter::write(document, attributes);
}

QByteArray RichText::toRtfd(const QTextDocument& document, const DocumentAttributes& attributes)
{
    return FlatRtfd::write(toRtfdFiles(document, attributes));
}

QList<RtfdFile> RichText::toRtfdFiles(const QTextDocument& document,
                                      const DocumentAttributes& attributes)
{
    QList<RtfdFile> attachments;
    // The writer fills attachments with the files its text refers to.
    const QByteArray rtf = RtfWriter::write(document, attributes, &attachments);
    QList<RtfdFile> files{{textFileName(), rtf}};
    files += attachments;
    return files;
}

QString RichText::plainText(const QTextDocument& document)
{
    // Each of Qt's paragraph separators and frame markers becomes a line feed. Every other
    // character, the attachments' U+FFFC included, is left as it is.
    QString text = document.toRawText();
    // A table's start and end begin paragraphs too, as every cell's paragraphs do.
    for (QChar& c : text) {
        if (c == QChar::ParagraphSeparator || c == QChar(0xFDD0) || c == QChar(0xFDD1))
            c = QLatin1Char('\n');
    }
    return text;
}
