#include "FreeformTextBuild.h"

#include <QString>

#include <gtest/gtest.h>

TEST(FreeformTextBuildTest, LineCount_CountsEveryLineEndOfAnyPart)
{
    const qsizetype stretch = qsizetype(1) << 20;
    // A text long enough to be counted in parts, with line ends at its ends and between.
    QString across(3 * stretch + 5, QLatin1Char('x'));
    for (const qsizetype at : {qsizetype(0), stretch - 1, stretch, 2 * stretch, across.size() - 1})
        across[at] = QLatin1Char('\n');
    struct Case {
        QString text;
        qsizetype lines;
    };
    const Case cases[] = {
        {QString(), 1},
        {QStringLiteral("one"), 1},
        {QStringLiteral("one\ntwo\n"), 3},
        {QString(stretch, QLatin1Char('\n')), stretch + 1},
        {across, 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FreeformTextBuild::lineCount(c.text), c.lines) << c.text.size();
}
