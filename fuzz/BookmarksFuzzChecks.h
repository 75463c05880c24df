#pragma once

// A bookmark file's bytes, whatever they are: every walker answers without crashing, no
// more bookmarks than items in the file, each category a run of folder names that ends
// as its layout ends it, and decoding references never lengthens a text. A character set the
// head declares is one the file holds, and reading in it answers.
#include "BookmarksReader.h"
#include "PropertyList.h"
#include "TextFileDecoding.h"

#include <QByteArrayView>

inline bool bookmarksHold(QByteArrayView bytes)
{
    using BookmarksReader::Bookmark;
    const PlistReadResult list = readPropertyList(bytes);
    if (list.ok() && list.value.isDictionary()) {
        const PlistDictionary& root = *list.value.asDictionary();
        for (const Bookmark& bookmark : BookmarksReader::processSafariBookmarks(root)) {
            if (bookmark.category && bookmark.category->isEmpty())
                return false;
        }
        for (const Bookmark& bookmark : BookmarksReader::processCaminoDemeterBookmarks(root)) {
            if (!bookmark.category ||
                (!bookmark.category->isEmpty() && !bookmark.category->endsWith(u' ')))
                return false;
        }
        return true;
    }
    // The set the head declares, whatever it names, is read or passed over.
    const QByteArray declared = BookmarksReader::declaredCharset(bytes);
    if (!bytes.toByteArray().contains(declared))
        return false;
    const std::optional<TextFileDecoding::Reading> reading =
        TextFileDecoding::read(bytes, {}, declared);
    if (!reading)
        return true;
    const std::optional<QString> text = reading->text;
    const auto holds = [&](const QList<Bookmark>& found, QLatin1StringView item) {
        if (found.size() > text->count(item))
            return false;
        for (const Bookmark& bookmark : found) {
            if (bookmark.category &&
                (bookmark.category->isEmpty() || !bookmark.category->endsWith(u' ')))
                return false;
        }
        return true;
    };
    return holds(BookmarksReader::importHtmlBookmarks(*text), QLatin1StringView("<DT>")) &&
           holds(BookmarksReader::importOmniWebBookmarks(*text), QLatin1StringView("<dt>")) &&
           BookmarksReader::decodeHtmlEntities(*text).size() <= text->size();
}
