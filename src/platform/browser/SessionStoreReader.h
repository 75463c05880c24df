#pragma once

#include "DevToolsPageReader.h"

#include <QByteArray>

#include <optional>

// The page in the front tab of a Firefox-family browser, from its profile's session store
// ("sessionstore-backups/recovery.jsonlz4"), which the browser rewrites every few seconds
// and which needs no flag to be read.
class SessionStoreReader {
public:
    // The larger stores of real users stay far below this.
    static constexpr qsizetype MostStoreBytes = 64 * 1024 * 1024;

    // The "mozLz40\0" header, the decompressed size (32 bits, little-endian) and an LZ4
    // block; none for anything else, or a block that does not fill the size it declares.
    static std::optional<QByteArray> decompress(const QByteArray& file);
    // The selected window's selected tab's current entry; none without one.
    static std::optional<DevToolsPageReader::Page> frontPage(const QByteArray& file);
    // The same from the decompressed text.
    static std::optional<DevToolsPageReader::Page> frontPageInSession(const QByteArray& json);
};
