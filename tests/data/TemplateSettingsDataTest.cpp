/*
 * Exercises the settings of a label or envelope template, read through typed getters over a plist
 * dictionary. One test reads the default values for each kind of template. Another checks the
 * lengths derived from the label grid and the paper size. The rest check three things: that an old
 * path key is rewritten as a URL key, that the print info falls back to the shared one, and that a
 * stored copy count is clamped without being rewritten.
 */
#include "TemplateSettingsData.h"

#include <QDir>

#include <gtest/gtest.h>

TEST(TemplateSettingsDataTest, Defaults_FollowTheKindOfTemplate)
{
    TemplateSettingsData settings;
    struct Case {
        const char* name;
        PlistValue label;
        PlistValue envelope;
    };
    // Reads the thirteen defaults in one fixed order, so that each can be compared with a whole
    // row of expected values below.
    const auto read = [&] {
        return std::vector<PlistValue>{settings.width(),
                                       settings.height(),
                                       settings.units(),
                                       settings.labelCopies(),
                                       settings.labelColumns(),
                                       settings.labelRows(),
                                       settings.labelTopMargin(),
                                       settings.labelLeftMargin(),
                                       settings.labelVerticalSpacing(),
                                       settings.labelHorizontalSpacing(),
                                       settings.horizontalAddressBlockPlacement(),
                                       settings.verticalAddressBlockPlacement(),
                                       settings.envelopeFeed()};
    };
    // Label sheet defaults in the order read() uses: a 288 by 239.976 label, units 0, 1 copy, 2
    // columns by 3 rows, top margin 36, left margin 12.024, no vertical spacing and 12.024
    // horizontal spacing, placements 1 and 1, feed 2.
    const std::vector<PlistValue> label{288.0f,  239.976f, 0,       1, 2, 3, 36.0f,
                                        12.024f, 0.0f,     12.024f, 1, 1, 2};
    // The envelope row differs from the label row only in its size of 684 by 297 and in its grid
    // of 1 column by 1 row.
    const std::vector<PlistValue> envelope{684.0f,  297.0f, 0,       1, 1, 1, 36.0f,
                                           12.024f, 0.0f,   12.024f, 1, 1, 2};
    EXPECT_EQ(read(), label);
    EXPECT_FALSE(settings.isEnvelope());
    settings.setIsEnvelope(true);
    EXPECT_EQ(read(), envelope);
    // Neither reading defaults nor switching the template's kind is expected to set the changed
    // flag.
    EXPECT_FALSE(settings.templateSettingsDidChange());
}

TEST(TemplateSettingsDataTest, DerivedLengths_OfALabelSheetAndAnEnvelope)
{
    TemplateSettingsData settings;
    // Total width is 2 columns of 288 plus one horizontal gap of 12.024, which gives 588.024.
    // Total height is 3 rows of 239.976 with no vertical gap, which gives 719.928.
    EXPECT_EQ(settings.totalWidth(), 588.024f);
    EXPECT_EQ(settings.totalHeight(), 719.928f);
    PrintInfo letter;
    letter.setPaperSize(QSizeF(612, 792));
    settings.setPrintInfo(letter);
    // The right margin is what the paper leaves after the left margin and the grid: 612 − 12.024 −
    // 588.024 = 11.952. The bottom margin works the same way: 792 − 36 − 719.928 = 36.072.
    EXPECT_EQ(settings.labelRightMargin(), 612.0f - 12.024f - 588.024f);
    EXPECT_EQ(settings.labelBottomMargin(), 792.0f - 36.0f - 719.928f);
    EXPECT_FLOAT_EQ(settings.pageWidth(), 612.0f);
    EXPECT_FLOAT_EQ(settings.pageHeight(), 792.0f);

    // A grid of no rows or columns counts as one.
    settings.setLabelColumns(0);
    // A negative row count is clamped the same way as zero, so both totals come down to a single
    // label with no gaps.
    settings.setLabelRows(-2);
    EXPECT_EQ(settings.totalWidth(), 288.0f);
    EXPECT_EQ(settings.totalHeight(), 239.976f);

    // For an envelope, the total width and the page size come from the envelope's own width and
    // height rather than from the paper in the print info.
    settings.setIsEnvelope(true);
    settings.setWidth(500);
    EXPECT_EQ(settings.totalWidth(), 500.0f);
    EXPECT_EQ(settings.pageWidth(), 500.0f);
    EXPECT_EQ(settings.pageHeight(), 297.0f);
}

TEST(TemplateSettingsDataTest, AssociatedDatafile_OldPathMovesToTheUrlForm)
{
    TemplateSettingsData settings;
    EXPECT_TRUE(settings.associatedDatafileURL().isEmpty());
    // A path in the old key, starting with a tilde, is expanded against the home directory when
    // the URL is first asked for.
    settings.setAssociatedDatafile("~/Documents/Friends.nv3");
    const QUrl url = settings.associatedDatafileURL();
    EXPECT_EQ(url, QUrl::fromLocalFile(QDir::homePath() + "/Documents/Friends.nv3"));
    // After reading, the old key is gone and the URL is stored as a string under the new key, so a
    // second read returns the same URL.
    EXPECT_FALSE(settings.settingExistsForKey("AssociatedDatafile"));
    EXPECT_EQ(settings.objectForKey("AssociatedDatafileURL", PlistValue()),
              PlistValue(url.toString()));
    EXPECT_EQ(settings.associatedDatafileURL(), url);
}

TEST(TemplateSettingsDataTest, PrintInfo_AbsentStoresTheSharedOneAndStoredBecomesShared)
{
    PrintInfo shared;
    shared.setTopMargin(11);
    PrintInfo::setSharedPrintInfo(shared);

    // No print info is stored yet, so the shared one is returned and also written into the
    // settings.
    TemplateSettingsData settings;
    EXPECT_EQ(settings.printInfo().topMargin(), 11);
    EXPECT_TRUE(settings.settingExistsForKey("PrintInfo"));

    PrintInfo own;
    own.setTopMargin(22);
    TemplateSettingsData other;
    // An archived print info stored directly is the one read back, and reading it also replaces
    // the shared print info.
    other.setObject(own.toArchive(), "PrintInfo");
    EXPECT_EQ(other.printInfo().topMargin(), 22);
    EXPECT_EQ(PrintInfo::sharedPrintInfo().topMargin(), 22);
    // Restores a default shared print info so that later tests do not inherit the top margin of
    // 22.
    PrintInfo::setSharedPrintInfo(PrintInfo());
}

TEST(TemplateSettingsDataTest, LabelCopies_ReadWithinWhatTheCopiesSheetOffers)
{
    // Stored copy counts against the counts expected from the getter: anything above 100 reads as
    // 100, and anything below 1 reads as 1.
    const std::pair<qint64, qint64> cases[] = {
        {1000000000, 100}, {101, 100}, {100, 100}, {7, 7}, {1, 1}, {0, 1}, {-5, 1},
    };
    for (const auto& [stored, copies] : cases) {
        TemplateSettingsData settings;
        // Inserts straight into the dictionary, bypassing any setter, so the getter meets the raw
        // out-of-range value.
        settings.mutableDictionary().insert(TemplateSettingsData::LabelCopiesKey, stored);
        EXPECT_EQ(settings.labelCopies(), copies) << stored;
        // The file's own value stays as it was written.
        EXPECT_EQ(*settings.mutableDictionary().find(TemplateSettingsData::LabelCopiesKey),
                  PlistValue(stored));
    }
}
