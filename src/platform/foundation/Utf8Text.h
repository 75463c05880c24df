#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

// UTF-8 bytes of a value's text as a string. QString::fromUtf8 takes a U+FEFF at the
// start for a byte order mark and drops it; inside a stored value it is a character
// like any other, wherever it stands.
inline QString utf8Text(QByteArrayView bytes)
{
    if (!bytes.startsWith(QByteArrayView("\xEF\xBB\xBF", 3)))
        return QString::fromUtf8(bytes);
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}
