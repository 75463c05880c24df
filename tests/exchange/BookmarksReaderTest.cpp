// Bookmark files of the four layouts as {category, title, address}.
#include "BookmarksReader.h"

#include "PropertyList.h"

#include <gtest/gtest.h>

using BookmarksReader::Bookmark;

// Failures name the bookmarks, not their bytes.
namespace BookmarksReader {
void PrintTo(const Bookmark& bookmark, std::ostream* stream);
// Google Test finds PrintTo by argument-dependent lookup, so it has to sit in Bookmark's own
// namespace. The category prints quoted, or as none when the optional is empty, so a missing
// category and an empty one ("") read differently in a failure.
void PrintTo(const Bookmark& bookmark, std::ostream* stream)
{
    *stream << "{" << (bookmark.category ? '"' + bookmark.category->toStdString() + '"' : "none")
            << ", \"" << bookmark.title.toStdString() << "\", \"" << bookmark.url.toStdString()
            << "\"}";
}
} // namespace BookmarksReader

namespace {

// A Safari leaf keeps its title one level down, inside URIDictionary, and its address under
// URLString, and is marked with WebBookmarkTypeLeaf.
PlistDictionary safariLeaf(const QString& title, const QString& url)
{
    return PlistDictionary{{"URIDictionary", PlistDictionary{{"title", title}}},
                           {"URLString", url},
                           {"WebBookmarkType", "WebBookmarkTypeLeaf"}};
}

// The same Title and Children keys serve as a folder for both the Safari and the Camino trees in
// these tests.
PlistDictionary folder(const QString& title, PlistArray children)
{
    return PlistDictionary{{"Title", title}, {"Children", children}};
}

// Through the file as the browser stores it, and back.
PlistDictionary throughFile(const PlistDictionary& root, PlistFormat format)
{
    // Writing the tree to bytes and parsing them back tests the reader on what the property list
    // parser gives, not on the hand-built dictionary.
    const PlistReadResult read = readPropertyList(propertyListBytes(root, format));
    EXPECT_TRUE(read.ok());
    // EXPECT_TRUE does not stop the test, so on a failed read an empty dictionary is returned
    // instead of dereferencing an absent value. The bookmark comparison then fails as well.
    return read.ok() ? *read.value.asDictionary() : PlistDictionary();
}

} // namespace

TEST(BookmarksReaderTest, Safari_FoldersJoinedBySlashes_TitlesKeptWhole)
{
    const PlistDictionary root{
        {"Children",
         PlistArray{
             folder("Outer", PlistArray{folder("A/B C", PlistArray{safariLeaf("Deep", "d:")}),
                                        safariLeaf("Mid", "m:")}),
             // A folder without a title, and a titled one holding nothing, close no level
             // but their own.
             folder("Empty", PlistArray{}),
             PlistDictionary{{"Children", PlistArray{safariLeaf("Untitled", "u:")}}},
             PlistDictionary{{"Title", "History"}, {"WebBookmarkType", "WebBookmarkTypeProxy"}},
             safariLeaf("Top", "t:"),
             PlistDictionary{{"URIDictionary", PlistDictionary{}}},
             "not a node",
         }}};
    // Folder names join with " / " while a slash inside a title stays: "Outer" then "A/B C" gives
    // "Outer / A/B C". The proxy node, the empty folder and the bare string add nothing. The node
    // with an empty URIDictionary still counts, with empty title and address.
    const QList<Bookmark> expected = {
        {"Outer / A/B C", "Deep", "d:"},
        {"Outer", "Mid", "m:"},
        {std::nullopt, "Untitled", "u:"},
        {std::nullopt, "Top", "t:"},
        {std::nullopt, "", ""},
    };
    EXPECT_EQ(BookmarksReader::processSafariBookmarks(throughFile(root, PlistFormat::Binary)),
              expected);
    // The kind is checked on the hand-built root, with no trip through a file.
    EXPECT_EQ(BookmarksReader::propertyListKind(root), BookmarksReader::SafariBookmarks);
}

TEST(BookmarksReaderTest, Safari_UntitledFolderInsideATitledOne_KeepsItsParentsCategory)
{
    const PlistDictionary root{
        {"Children",
         PlistArray{folder("Outer", PlistArray{PlistDictionary{{"Children", PlistArray{}}},
                                               safariLeaf("After", "a:")})}}};
    // Leaving the untitled empty folder must not clear "Outer" for the sibling after it.
    EXPECT_EQ(BookmarksReader::processSafariBookmarks(root),
              QList<Bookmark>({{"Outer", "After", "a:"}}));
}

TEST(BookmarksReaderTest, CaminoDemeter_EachFolderFollowedByABlank_TopLevelEmpty)
{
    const PlistDictionary root{
        {"Children",
         PlistArray{folder("F", PlistArray{PlistDictionary{{"Title", "In"}, {"URL", "i:"}},
                                           folder("G", PlistArray{PlistDictionary{{"URL", "g:"}}})}),
                    PlistDictionary{{"Title", "Top"}, {"URL", "t:"}},
                    PlistDictionary{{"Separator", true}}}}};
    // Camino categories end each folder name with a blank: "F " and then "F G ". The top level
    // gets "", not the empty optional Safari gives. A leaf with no Title gives "", and the
    // separator gives no bookmark.
    const QList<Bookmark> expected = {{"F ", "In", "i:"}, {"F G ", "", "g:"}, {"", "Top", "t:"}};
    EXPECT_EQ(BookmarksReader::processCaminoDemeterBookmarks(throughFile(root, PlistFormat::Xml)),
              expected);
    EXPECT_EQ(BookmarksReader::propertyListKind(root), BookmarksReader::CaminoBookmarks);
    // Another property list, a datafile say, holds none.
    EXPECT_TRUE(BookmarksReader::processCaminoDemeterBookmarks(
                    PlistDictionary{{"Settings", PlistDictionary{}}, {"Records", PlistDictionary{}}})
                    .isEmpty());
}

TEST(BookmarksReaderTest, PropertyLists_NestedBeyondAnyStack_WalkedToTheLeaf)
{
    PlistDictionary node = safariLeaf("Leaf", "l:");
    // Each pass wraps the previous tree in one more folder, so the leaf ends up 3000 levels down.
    for (int level = 0; level < 3000; ++level)
        node = folder("f", PlistArray{node});
    const QList<Bookmark> found = BookmarksReader::processSafariBookmarks(node);
    ASSERT_EQ(found.size(), 1);
    // The outermost of the 3000 folders is the root passed in, and its title is not expected in
    // the category. The 2999 remaining names give 2998 separators.
    EXPECT_EQ(found.front().category->count(QStringLiteral(" / ")), 3000 - 2);
}

TEST(BookmarksReaderTest, Html_HeadingsEncloseTheirLists)
{
    const QString file = QStringLiteral(
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n"
        "<DL><p>\n"
        "    <DT><A HREF=\"top:\" ADD_DATE=\"1\">Top</A>\n"
        "    <DT><H3 ADD_DATE=\"2\">A</H3>\n"
        "    <DL><p>\n"
        "        <DT><A HREF=\"a:\">In A</A>\n"
        "        <DT><H3>B</H3>\n"
        "        <DL><p>\n"
        "            <DT><A HREF=\"b:\">In B</A>\n"
        "            <DD>a description\n"
        "        </DL><p>\n"
        "        <DT><A HREF=\"a2:\">After B</A>\n"
        "        <DT><H3></H3>\n"
        "        <DL><p>\n"
        "            <DT><A HREF=\"e:\">In nameless</A>\n"
        "        </DL><p>\n"
        "        <DT><A ADD_DATE=\"1234\" HREF=\"x:\">Dated</A>\n"
        "        <DT><A HREF=\"q:?a=1&amp;b=2\">Tom &amp; &quot;Jerry&quot; &#39;s &lt;3&gt; &#x41;</A>\n"
        "    </DL><p>\n"
        "    <DT><A HREF=\"end:\">End</A>\n"
        "</DL><p>\n");
    // Here the top level has no category at all, and each heading adds its name and a blank. The
    // nameless H3 adds nothing, so "In nameless" stays in "A ". The DD description adds no
    // bookmark. Entities are decoded in both title and address.
    const QList<Bookmark> expected = {
        {std::nullopt, "Top", "top:"},
        {"A ", "In A", "a:"},
        {"A B ", "In B", "b:"},
        {"A ", "After B", "a2:"},
        {"A ", "In nameless", "e:"},
        // The first quoted attribute is taken as the address, whatever it is.
        {"A ", "Dated", "1234"},
        {"A ", "Tom & \"Jerry\" 's <3> A", "q:?a=1&b=2"},
        {std::nullopt, "End", "end:"},
    };
    EXPECT_EQ(BookmarksReader::importHtmlBookmarks(file), expected);
    // The same text checked against the lower-case reader shows that the two readers do not
    // overlap.
    EXPECT_EQ(BookmarksReader::htmlKind(file), BookmarksReader::HtmlBookmarks);
    // Upper-case tags are not the lower-case layout's.
    EXPECT_TRUE(BookmarksReader::importOmniWebBookmarks(file).isEmpty());
}

TEST(BookmarksReaderTest, Html_CompactAndDeeplyNestedLists)
{
    // Twenty folders deep, written without a break between the tags.
    QString file = QStringLiteral("<DL>");
    QString category;
    for (int level = 1; level <= 20; ++level) {
        file += QStringLiteral("<DT><H3>F%1</H3><DL>").arg(level);
        // The expected category grows as the file does: "F1 F2 … F20 ", each name followed by a
        // blank.
        category += QStringLiteral("F%1 ").arg(level);
    }
    file += QStringLiteral("<DT><A HREF=\"deep:\">Deep</A>");
    for (int level = 1; level <= 20; ++level)
        file += QStringLiteral("</DL>");
    // Once all twenty lists are closed, "Out" is back at the top level, so its category is empty.
    file += QStringLiteral("<DT><A HREF=\"out:\">Out</A></DL>\n");
    EXPECT_EQ(BookmarksReader::importHtmlBookmarks(file),
              QList<Bookmark>({{category, "Deep", "deep:"}, {std::nullopt, "Out", "out:"}}));
}

TEST(BookmarksReaderTest, OmniWeb_LowerCaseTags_HeadingNameInsideItsNestedTag)
{
    const QString file = QStringLiteral(
        "<html><body><dl>\n"
        "<dt><h3><a name=\"f1\">News &amp; Views</a></h3>\n"
        "<dl>\n"
        "<dt><a href=\"n:\">Daily</a>\n"
        "</dl>\n"
        "<dt><a href=\"t:\">Top</a>\n"
        "</dl></body></html>\n");
    EXPECT_EQ(BookmarksReader::htmlKind(file), BookmarksReader::OmniWebBookmarks);
    // The folder name comes from the anchor nested in the h3, with &amp; decoded, and keeps the
    // trailing blank.
    EXPECT_EQ(BookmarksReader::importOmniWebBookmarks(file),
              QList<Bookmark>({{"News & Views ", "Daily", "n:"}, {std::nullopt, "Top", "t:"}}));
    // The upper-case reader finds nothing in lower-case tags.
    EXPECT_TRUE(BookmarksReader::importHtmlBookmarks(file).isEmpty());
}

// The heading's name in a tag of its own, or right in the heading, attributes or none.
TEST(BookmarksReaderTest, LowerCaseTags_HeadingNamedInsideOrDirectly)
{
    // There are four heading forms: an anchor, bare text, attributes including one without a
    // value, and another nested tag. Every form must give the same "Work " category.
    for (const char* heading : {"<h3><a name=\"w\">Work</a></h3>", "<h3>Work</h3>",
                                "<h3 add_date=\"1\" folded>Work</h3>", "<h3><b>Work</b></h3>"}) {
        const QString file =
            QStringLiteral("<dl><p>\n    <dt>") + QLatin1String(heading) +
            QStringLiteral("\n    <dl><p>\n        <dt><a href=\"w:\">Wiki</a>\n"
                           "    </dl><p>\n    <dt><a href=\"n:\">News</a>\n</dl>\n");
        EXPECT_EQ(BookmarksReader::htmlKind(file), BookmarksReader::OmniWebBookmarks) << heading;
        // The streamed heading text shows which form failed.
        EXPECT_EQ(BookmarksReader::importOmniWebBookmarks(file),
                  QList<Bookmark>({{"Work ", "Wiki", "w:"}, {std::nullopt, "News", "n:"}}))
            << heading;
    }
}

TEST(BookmarksReaderTest, Html_TextsThatAreNoBookmarkFile_GiveNothing)
{
    // These are cut-off tags, unclosed quotes, a heading with no list, closing tags with no
    // opening ones, and text with no tags. Each is expected to yield an empty list.
    for (const char* text :
         {"", "<", "<DT>", "<DT><A HREF=\"unfinished", "<DT><A HREF=\"u\">no end", "plain words",
          "<DT><H3>never closed", "</DL></DL><DL>", "<DT><X><DT><A HREF=\"u\">t</A>"}) {
        const QList<Bookmark> found = BookmarksReader::importHtmlBookmarks(QString::fromUtf8(text));
        // This text alone has a complete anchor. The unknown tag before it is skipped, and the
        // anchor is read with no category.
        if (QByteArray(text) == "<DT><X><DT><A HREF=\"u\">t</A>")
            EXPECT_EQ(found, QList<Bookmark>({{std::nullopt, "t", "u"}}));
        else
            EXPECT_TRUE(found.isEmpty()) << text;
    }
}

TEST(BookmarksReaderTest, Entities_EveryNamedAndNumericReferenceDecoded_OthersKept)
{
    // These cases cover named, decimal and hexadecimal references, including one beyond the 16-bit
    // range. Unknown names, a missing semicolon, empty or zero numbers, a surrogate, a value past
    // the Unicode range, trailing non-digits and bare ampersands must all come through unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"a&amp;b", "a&b"},
        {"&quot;&apos;&#39;&#x27;&lt;&gt;", "\"'''<>"},
        {"&#8364; &#x1F600;", "\u20ac \U0001F600"},
        {"a&#xFEFF;b&#65279;", "a\uFEFFb\uFEFF"},
        {"&nbsp;", "\u00a0"},
        {"Caf&eacute; &copy; 2024 &euro;&hellip; &Omega;&mdash;&szlig;",
         "Caf\u00e9 \u00a9 2024 \u20ac\u2026 \u03a9\u2014\u00df"},
        {"&unknown; &amp", "&unknown; &amp"},
        {"&#; &#x; &#0; &#xD800; &#99999999; &#12a;", "&#; &#x; &#0; &#xD800; &#99999999; &#12a;"},
        {"& &amp;&", "& &&"},
        {"no references", "no references"},
    };
    // Both sides go through QString::fromUtf8, so the escapes in the expected strings compare as
    // the same characters.
    for (const auto& [text, decoded] : cases)
        EXPECT_EQ(BookmarksReader::decodeHtmlEntities(QString::fromUtf8(text)),
                  QString::fromUtf8(decoded))
            << text;
}
