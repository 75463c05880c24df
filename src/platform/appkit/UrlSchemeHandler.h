#pragma once

#include <QUrl>

// The desktop's handler of an address's scheme (tel:, mailto: ...), as its mimeapps lists
// name it. Qt opens any address it has no rule for in the web browser, so a scheme the
// desktop has no program for would land there.
namespace UrlSchemeHandler {

bool hasHandler(const QString& scheme);
// Starts the handler with the address; false when there is none or it cannot start.
bool open(const QUrl& url);

} // namespace UrlSchemeHandler
