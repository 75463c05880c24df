/*
 * Builds how the text editors mark a link: an extra selection from start to end, underlined in the
 * palette's link brush. Also builds the tool tip over a link.
 */
#include "LinkLook.h"

#include "Localization.h"

#include <QTextCursor>

QTextEdit::ExtraSelection linkLook(QTextDocument* document, int start, int end,
                                   const QPalette& palette)
{
    QTextCharFormat look;
    look.setForeground(palette.link());
    look.setFontUnderline(true);
    QTextCursor cursor(document);
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    return {cursor, look};
}

QString linkToolTip(const QString& url)
{
    return url + QLatin1Char('\n') + localized(QStringLiteral("Ctrl+click to open the link"));
}
