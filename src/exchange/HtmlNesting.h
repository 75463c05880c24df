#pragma once

#include <QString>

// HTML whose elements nest no deeper than a limit: start tags beyond it, and the end tags
// that close them, are left out, their text kept. The text document's HTML reader takes
// time growing with the square of the nesting, and a mail of unclosed tags would
// otherwise hold the import for minutes. One pass, linear in the text's size.
namespace HtmlNesting {

constexpr int DeepestNesting = 128;

QString limited(const QString& html, int deepest = DeepestNesting);

} // namespace HtmlNesting
