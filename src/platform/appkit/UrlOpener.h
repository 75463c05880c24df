#pragma once

#include <QUrl>

#include <functional>

// Web and file addresses handed to the desktop's opener, xdg-open. It starts whether or
// not a program takes the address and tells only by how it ends (3 when no program does),
// so the answer comes once it has ended; the caller never waits for it. Without the
// opener, Qt's own way answers at once.
namespace UrlOpener {

void open(const QUrl& url, std::function<void(bool opened)> didOpen);

} // namespace UrlOpener
