#pragma once

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

// How a strict XML 1.0 reader takes a document, as other programs read our files: a
// character XML forbids, raw or as a reference, makes the whole document unreadable.
// Empty when the document is well-formed, otherwise what is wrong and where.
inline QString strictXmlError(const QByteArray& bytes)
{
    QXmlStreamReader reader(bytes);
    while (!reader.atEnd())
        reader.readNext();
    if (!reader.hasError())
        return {};
    return QStringLiteral("line %1, column %2: %3")
        .arg(reader.lineNumber())
        .arg(reader.columnNumber())
        .arg(reader.errorString());
}
