#include "LinkFinder.h"

#include <QStringList>
#include <QUrl>

#include <gtest/gtest.h>

TEST(LinkFinderTest, FindsLinksWithoutTrailingPunctuation)
{
    struct Case {
        QString text;
        QString found;
        bool needHttp;
        bool needMailto;
    };
    const Case cases[] = {
        {"see www.example.com.", "www.example.com", true, false},
        {"mail ann@example.org, now", "ann@example.org", false, true},
        {"call tel://5551234", "tel://5551234", false, false},
        {"mailto:ann@example.org", "mailto:ann@example.org", false, false},
        {"nothing here", "", false, false},
    };
    for (const Case& c : cases) {
        const LinkFinder::Found found = LinkFinder::urlRangeInString(c.text, {0, c.text.size()});
        // For "nothing here" the range must select no characters, so mid yields an empty string.
        EXPECT_EQ(c.text.mid(found.range.location, found.range.length), c.found)
            << c.text.toStdString();
        EXPECT_EQ(found.needHttp, c.needHttp) << c.text.toStdString();
        EXPECT_EQ(found.needMailto, c.needMailto) << c.text.toStdString();
    }
}

TEST(LinkFinderTest, LinksInString_ScansOnAndSkipsShortOrIncompleteAddresses)
{
    struct Case {
        QString text;
        QStringList urls;
    };
    const Case cases[] = {
        {"http://a.example https://b.example", {"http://a.example", "https://b.example"}},
        {"@a", {}},
        {"ann@x.c", {"mailto:ann@x.c"}},
        {"ann@xc. ann@.xc ann@x", {}},
        {"uuid://ABC-def", {"uuid://ABC-def"}},
        {"http://h/a[1]", {"http://h/a"}}, // brackets end a link in a field
    };
    for (const Case& c : cases) {
        QStringList urls;
        for (const LinkFinder::Link& link : LinkFinder::linksInString(c.text))
            urls.append(link.url);
        EXPECT_EQ(urls, c.urls) << c.text.toStdString();
    }
}

TEST(LinkFinderTest, LinksInString_FindsWhatOneSearchAtATimeFinds)
{
    // Starts of every kind, some far apart and some side by side, many "@" that are no
    // address: the scan that remembers where each start occurs must find the same links.
    QString text;
    const QStringList pieces{
        "a@b ",           "x@y.org, ",       "www.one.example. ", "@@ ",
        "mailto:m@n.io ", "http://h/p?q=1 ", "tel://5 ",          "[u@v.w] ",
        "ftp://f ",       "file:///tmp/a ",  "uuid://ID-1 ",      "https://s.example!"};
    // Because 7 and 12 share no factor, (i * 7 + round) % 12 uses all twelve pieces in each round,
    // in a different order each time. The trailing spaces grow by 13 per round (up to 507 in round
    // 39), so some starts sit far apart and others side by side.
    for (int round = 0; round < 40; ++round) {
        for (qsizetype i = 0; i < pieces.size(); ++i)
            text += pieces[(i * 7 + round) % pieces.size()];
        text += QString(round * 13, QLatin1Char(' '));
    }
    for (const LinkFinder::Characters characters :
         {LinkFinder::Characters::Field, LinkFinder::Characters::FreeformText}) {
        QList<LinkFinder::Range> expected;
        qsizetype position = 0;
        while (position < text.size()) {
            const LinkFinder::Found found =
                LinkFinder::urlRangeInString(text, {position, text.size() - position}, characters);
            const QString foundText = text.mid(found.range.location, found.range.length);
            const QString url = found.needHttp     ? QStringLiteral("http://") + foundText
                                : found.needMailto ? QStringLiteral("mailto:") + foundText
                                                   : foundText;
            // This repeats the filter linksInString is expected to apply: at least 3 characters, a
            // complete address when mailto is needed, and a URL that QUrl accepts in strict mode.
            if (foundText.size() >= 3 &&
                (!found.needMailto || LinkFinder::isCompleteMailAddress(foundText)) &&
                QUrl(url, QUrl::StrictMode).isValid())
                expected.append(found.range);
            // Scanning resumes after the found range, but always at least one character on, so an
            // empty result cannot stall the loop.
            position = std::max(position + 1, found.range.location + found.range.length);
        }
        QList<LinkFinder::Range> ranges;
        for (const LinkFinder::Link& link : LinkFinder::linksInString(text, characters))
            ranges.append(link.range);
        // 40 rounds of 12 pieces give 480 pieces, so more than 300 links shows the scan kept
        // finding starts rather than agreeing on a handful.
        EXPECT_GT(ranges.size(), 300);
        EXPECT_EQ(ranges, expected);
    }
}
