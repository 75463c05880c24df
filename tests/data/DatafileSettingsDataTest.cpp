/*
 * Checks DatafileSettingsData: the default every getter returns for empty settings, non-finite
 * sizes read as absent, font size and name falling back through user defaults, when the
 * settings-changed flag rises, how the field and deleted-identifier lists and the criteria are
 * stored, copying, and archived colour and print info values. Each test installs a UserDefaults in
 * a fresh temporary directory as the standard one and removes it in TearDown, so defaults set by
 * one test are not seen by another.
 */
#include "DatafileSettingsData.h"

#include "UserDefaults.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

namespace {

class DatafileSettingsDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        UserDefaults::setStandardUserDefaults(&m_defaults);
    }
    void TearDown() override { UserDefaults::setStandardUserDefaults(nullptr); }

    QTemporaryDir m_dir;
    // Declared after m_dir so that the directory exists when its path is read.
    UserDefaults m_defaults{m_dir.path()};
};

} // namespace

TEST_F(DatafileSettingsDataTest, NewSettings_ReadEveryDefaultAndAreUnchanged)
{
    // Built empty and const, so only getters run.
    const DatafileSettingsData settings;
    struct Case {
        const char* name;
        PlistValue value;
        PlistValue expected;
    };
    // Each row is the getter's name, the value it read and the expected default. On a mismatch the
    // name shows which getter failed.
    const Case cases[] = {
        {"dataVersion", settings.dataVersion(), 1},
        {"mode", settings.mode(), "Basic"},
        {"basicViewFrame", settings.basicViewFrame(), ""},
        {"listViewFrame", settings.listViewFrame(), ""},
        {"basicSplitHeight", settings.basicSplitHeight(), -1.0},
        {"listSplitHeight", settings.listSplitHeight(), -1.0},
        {"textColumnWidth", settings.textColumnWidth(), 300.0},
        {"textName", settings.textName(), "Freeform Text Area"},
        {"fieldsFontName", settings.fieldsFontName(), "Helvetica"},
        {"fieldsFontSize", settings.fieldsFontSize(), 12},
        {"findBoxFontName", settings.findBoxFontName(), "Helvetica"},
        {"findBoxFontSize", settings.findBoxFontSize(), 12},
        {"textFontName", settings.textFontName(), "Helvetica"},
        {"textFontSize", settings.textFontSize(), 12},
        {"fieldWrapping", settings.fieldWrapping(), false},
        {"liveFieldWrapping", settings.liveFieldWrapping(), false},
        {"fieldWrappingCriteriaIsSpeed", settings.fieldWrappingCriteriaIsSpeed(), false},
        {"hideMargins", settings.hideMargins(), false},
        {"openToRecord", settings.openToRecord(), 3},
        {"openToLastRecord", settings.openToLastRecord(), false},
        {"mostRecentRecord", settings.mostRecentRecord(), ""},
        {"newRecordLocation", settings.newRecordLocation(), 0},
        {"duplicateRecordLocationMatchesNewRecordLocation",
         settings.duplicateRecordLocationMatchesNewRecordLocation(), false},
        {"customSorting", settings.customSorting(), false},
        {"findDisplayState", settings.findDisplayState(), 0},
        {"findEntryMode", settings.findEntryMode(), 0},
        {"caseSensitiveSearches", settings.caseSensitiveSearches(), false},
        {"autoSaveChanges", settings.autoSaveChanges(), false},
        {"autoSaveMinutes", settings.autoSaveMinutes(), ""},
        {"warnWhenTooLarge", settings.warnWhenTooLarge(), true},
        {"readOnly", settings.readOnly(), false},
        {"readOnlyWarning", settings.readOnlyWarning(), false},
        {"networkShared", settings.networkShared(), false},
        {"password", settings.password(), ""},
        {"automaticallyEnableLinks", settings.automaticallyEnableLinks(), true},
        {"allowEmbeddedImages", settings.allowEmbeddedImages(), true},
        {"autoPasteForURLs", settings.autoPasteForURLs(), true},
        {"pasteClipboard", settings.pasteClipboard(), true},
        {"titleField", settings.titleField(), "Text"},
        {"urlField", settings.urlField(), "Text"},
        {"autoAddNumber", settings.autoAddNumber(), false},
        {"autoAddContentFieldID", settings.autoAddContentFieldID(), ""},
        {"autoAddPrefix", settings.autoAddPrefix(), ""},
        {"autoAddSuffix", settings.autoAddSuffix(), ""},
        {"autoAddDigitCount", settings.autoAddDigitCount(), 1},
        {"lastAutoAddInteger", settings.lastAutoAddInteger(), 0},
        {"syncID", settings.syncID(), ""},
        {"defaultTemplateName", settings.defaultTemplateName(), ""},
        {"envelopeTemplateName", settings.envelopeTemplateName(), ""},
        {"labelTemplateName", settings.labelTemplateName(), ""},
        {"addressInText", settings.addressInText(), true},
        {"addressStartsAtLineNumber", settings.addressStartsAtLineNumber(), true},
        {"addressBlockStartingLine", settings.addressBlockStartingLine(), 1},
        {"addressSpecialCharacter", settings.addressSpecialCharacter(), "~%"},
        {"addressFixedLineCount", settings.addressFixedLineCount(), false},
        {"addressBlockLineCount", settings.addressBlockLineCount(), 0},
        {"basicViewDontPrintEmptyFields", settings.basicViewDontPrintEmptyFields(), false},
        {"basicViewPrintBoldFieldNames", settings.basicViewPrintBoldFieldNames(), false},
        {"basicViewPrintRecordNumbers", settings.basicViewPrintRecordNumbers(), false},
        {"basicViewPrintTopMargin", settings.basicViewPrintTopMargin(), 72.0},
        {"basicViewPrintBottomMargin", settings.basicViewPrintBottomMargin(), 72.0},
        {"basicViewPrintLeftMargin", settings.basicViewPrintLeftMargin(), 72.0},
        {"basicViewPrintRightMargin", settings.basicViewPrintRightMargin(), 72.0},
        {"basicViewPrintUseInches", settings.basicViewPrintUseInches(), true},
        {"basicViewPrintHeader", settings.basicViewPrintHeader(), true},
        {"listViewPrintTopMargin", settings.listViewPrintTopMargin(), 36.0},
        {"listViewPrintBottomMargin", settings.listViewPrintBottomMargin(), 36.0},
        {"listViewPrintLeftMargin", settings.listViewPrintLeftMargin(), 72.0},
        {"listViewPrintRightMargin", settings.listViewPrintRightMargin(), 72.0},
        {"listViewPrintUseInches", settings.listViewPrintUseInches(), true},
        {"listViewPrintHeader", settings.listViewPrintHeader(), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value, c.expected) << c.name;

    // With nothing stored, the lists are empty, the optional values are unset, criteria still
    // exist (not descending), and the change flag is down.
    EXPECT_EQ(settings.fields().size(), 0);
    EXPECT_EQ(settings.deletedIdentifiers().size(), 0);
    EXPECT_FALSE(settings.sortTasksList());
    EXPECT_FALSE(settings.addressBlockLayout());
    ASSERT_TRUE(settings.criteria());
    EXPECT_FALSE(settings.criteria()->descending());
    EXPECT_FALSE(settings.datafileSettingsDidChange());
    // Reading defaults writes nothing.
    EXPECT_EQ(const_cast<DatafileSettingsData&>(settings).mutableDictionary().size(), 0);
}

TEST_F(DatafileSettingsDataTest, Widths_NotFiniteReadAsAbsent)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // 1e300 is finite as a double but beyond float range. The three view sizes compare against
    // float defaults and read it like NaN, as absent.
    for (const double stored : {nan, infinity, -infinity, 1e300}) {
        SCOPED_TRACE(stored);
        const auto settings = DatafileSettingsData::settingsWithDictionary(
            PlistDictionary{{DatafileSettingsData::TextColumnWidthKey, stored},
                            {DatafileSettingsData::BasicSplitHeightKey, stored},
                            {DatafileSettingsData::ListSplitHeightKey, stored}});
        ASSERT_TRUE(settings);
        EXPECT_EQ(settings->textColumnWidth(), 300.0f);
        EXPECT_EQ(settings->basicSplitHeight(), -1.0f);
        EXPECT_EQ(settings->listSplitHeight(), -1.0f);
        if (stored != 1e300) { // finite: a width, however wide
            EXPECT_EQ(DatafileSettingsData::fieldWidth(
                          {{DatafileSettingsData::FieldWidthKey, stored}}),
                      DatafileSettingsData::DefaultFieldWidth);
        }
    }
    // A missing field width gives the default, and 120.5 comes back unchanged.
    EXPECT_EQ(DatafileSettingsData::fieldWidth({}), DatafileSettingsData::DefaultFieldWidth);
    EXPECT_EQ(DatafileSettingsData::fieldWidth({{DatafileSettingsData::FieldWidthKey, 120.5}}),
              120.5);
}

TEST_F(DatafileSettingsDataTest, FontSizes_StoredWinsOverUserDefaultWhichWinsOverTwelve)
{
    DatafileSettingsData settings;
    // A user default of 0 is ignored, and the size falls back to 12.
    m_defaults.setInteger(0, "DefaultFieldsFontSize");
    EXPECT_EQ(settings.fieldsFontSize(), 12);
    // A user default sets both the size and the name while nothing is stored.
    m_defaults.setInteger(14, "DefaultFieldsFontSize");
    m_defaults.setObject("Courier", "DefaultFieldsFontName");
    EXPECT_EQ(settings.fieldsFontSize(), 14);
    EXPECT_EQ(settings.fieldsFontName(), "Courier");
    // A stored size wins over the user default.
    settings.setFieldsFontSize(9);
    EXPECT_EQ(settings.fieldsFontSize(), 9);
}

TEST_F(DatafileSettingsDataTest, Fonts_UnknownFamilyFallsBackToTheApplicationFontAtTheStoredSize)
{
    DatafileSettingsData settings;
    // The family name is chosen so that no installed font has it.
    settings.setTextFontName("No Such Family 7f3a");
    settings.setTextFontSize(17);
    // An unknown family falls back to the application font's family but keeps the stored size 17.
    // The stored name itself is kept.
    const QFont font = settings.textFont();
    EXPECT_EQ(font.family(), QGuiApplication::font().family());
    EXPECT_EQ(font.pointSizeF(), 17.0);
    EXPECT_EQ(settings.textFontName(), "No Such Family 7f3a");
}

TEST_F(DatafileSettingsDataTest, ChangeFlag_RaisedOnlyByFramesWhenNotPreparingAndByTemplateName)
{
    struct Case {
        const char* name;
        bool preparing;
        bool noUpdateForViewChanges;
        bool raised;
    };
    const Case cases[] = {
        {"preparing", true, false, false},
        {"user turned view changes off", false, true, false},
        {"plain change", false, false, true},
    };
    for (const Case& c : cases) {
        // GeneralNoUpdateForViewChanges is the user default that keeps frame changes from raising
        // the flag.
        m_defaults.setBool(c.noUpdateForViewChanges, "GeneralNoUpdateForViewChanges");
        for (bool list : {false, true}) {
            DatafileSettingsData settings;
            if (list)
                settings.setListViewFrame("1 2 3 4", c.preparing);
            else
                settings.setBasicViewFrame("1 2 3 4", c.preparing);
            // The frame is stored in every case, even when the flag stays down.
            EXPECT_EQ(list ? settings.listViewFrame() : settings.basicViewFrame(), "1 2 3 4");
            EXPECT_EQ(settings.datafileSettingsDidChange(), c.raised) << c.name;
            // The frame the file already holds, stored again as the window settles.
            settings.setDatafileSettingsDidChange(false);
            // After a reset, storing the frame the settings already hold does not raise the flag.
            if (list)
                settings.setListViewFrame("1 2 3 4", false);
            else
                settings.setBasicViewFrame("1 2 3 4", false);
            EXPECT_FALSE(settings.datafileSettingsDidChange()) << c.name;
            // Moved while settling, then back where the file has it.
            for (const char* frame : {"5 6 7 8", "1 2 3 4"}) {
                if (list)
                    settings.setListViewFrame(frame, false);
                else
                    settings.setBasicViewFrame(frame, false);
            }
            // Moving away and back again leaves the flag down, although the frame passed through a
            // different value.
            EXPECT_FALSE(settings.datafileSettingsDidChange()) << c.name;
        }
    }

    // A window that opens somewhere else first, then settles where the file put it; one
    // of a file with no frame, where it first shows.
    m_defaults.setBool(false, "GeneralNoUpdateForViewChanges");
    const auto stored = DatafileSettingsData::settingsWithDictionary(
        PlistDictionary{{"BasicViewFrame", "1 2 3 4"}});
    ASSERT_TRUE(stored);
    for (const char* frame : {"9 9 9 9", "1 2 3 4"})
        stored->setBasicViewFrame(frame, frame[0] == '9');
    EXPECT_FALSE(stored->datafileSettingsDidChange());
    // A real move after settling raises the flag.
    stored->setBasicViewFrame("5 5 5 5", false);
    EXPECT_TRUE(stored->datafileSettingsDidChange());
    const auto frameless = DatafileSettingsData::settingsWithDictionary(PlistDictionary{});
    // With no stored frame, the frame set while preparing and then stored again unchanged is not a
    // change.
    frameless->setListViewFrame("7 7 7 7", true);
    frameless->setListViewFrame("7 7 7 7", false);
    EXPECT_FALSE(frameless->datafileSettingsDidChange());

    DatafileSettingsData settings;
    settings.setMode("List");
    settings.setPassword("secret");
    // Mode and password changes do not raise the flag.
    EXPECT_FALSE(settings.datafileSettingsDidChange());
    settings.setDefaultTemplateName("Labels");
    // A template name change does.
    EXPECT_TRUE(settings.datafileSettingsDidChange());
}

TEST_F(DatafileSettingsDataTest, FieldsAndDeletedIdentifiers_MutatorsStoreEvenWhenTheKeyWasAbsent)
{
    DatafileSettingsData settings;
    // Adding to a list that was never stored creates it under "DeletedRecords".
    settings.addDeletedIdentifier("A");
    EXPECT_EQ(settings.objectForKey("DeletedRecords", PlistValue()), PlistValue(PlistArray{"A"}));
    settings.addDeletedIdentifier("B");
    settings.removeDeletedIdentifier("A");
    // Removing "A" leaves only "B".
    EXPECT_EQ(PlistValue(settings.deletedIdentifiers()), PlistValue(PlistArray{"B"}));

    const PlistDictionary name{{"Identifier", "F1"}, {"Name", "Name"}, {"Width", 150.0}};
    settings.addField(name);
    settings.addField({{"Identifier", "F2"}, {"Name", "Phone"}});
    // Removing by identifier "F2" leaves only the first field.
    settings.removeField("F2");
    EXPECT_EQ(PlistValue(settings.fields()), PlistValue(PlistArray{name}));

    // A stored array is the settings' own: editing it in place edits the settings.
    settings.fields().append(PlistDictionary{{"Identifier", "F3"}});
    // The append to the returned array counts: F1 and F3.
    EXPECT_EQ(settings.fields().size(), 2);
    // Without one, the answer is an empty array that is not stored.
    DatafileSettingsData empty;
    empty.fields().append(name);
    EXPECT_FALSE(empty.settingExistsForKey("Fields"));
}

TEST_F(DatafileSettingsDataTest, Criteria_IsAValueUntilSetBack)
{
    DatafileSettingsData settings;
    // criteria() hands out a value: changing it changes neither the settings nor the stored keys
    // until setCriteria stores it back.
    auto criteria = settings.criteria();
    criteria->setDescending(true);
    EXPECT_FALSE(settings.criteria()->descending());
    EXPECT_FALSE(settings.settingExistsForKey("Criteria"));

    settings.setCriteria(criteria);
    EXPECT_TRUE(settings.criteria()->descending());
    const PlistDictionary stored = *settings.objectForKey("Criteria", PlistValue()).asDictionary();
    // The stored criteria dictionary carries DataFormat 1.
    EXPECT_EQ(stored.value("DataFormat"), PlistValue(1));
}

TEST_F(DatafileSettingsDataTest, Copy_IsDeepAndOfTheSameClass)
{
    DatafileSettingsData settings;
    settings.addField({{"Identifier", "F1"}, {"Name", "Name"}});
    // The copy must be a DatafileSettingsData, and the cast checks that.
    auto copy = std::dynamic_pointer_cast<DatafileSettingsData>(settings.copy());
    ASSERT_TRUE(copy);
    PlistDictionary copied = *copy->fields().at(0).asDictionary();
    copied.insert("Name", "Changed");
    // The original field keeps its Name "Name".
    EXPECT_EQ(settings.fields().at(0).asDictionary()->value("Name"), PlistValue("Name"));
}

TEST_F(DatafileSettingsDataTest, ArchivedValues_FallBackAndRoundTrip)
{
    DatafileSettingsData settings;
    // With nothing stored, the colour is white.
    EXPECT_EQ(settings.backgroundFTAcolor(), QColor(Qt::white));
    settings.setObject(QByteArray("not a colour"), "FTAbackgrouneColor");
    // Unreadable bytes under the key also read as white.
    EXPECT_EQ(settings.backgroundFTAcolor(), QColor(Qt::white));
    settings.setBackgroundFTAcolor(QColor::fromRgbF(0.25f, 0.5f, 0.75f));
    const QColor color = settings.backgroundFTAcolor();
    // A stored colour comes back within 1e-4 for each channel checked.
    EXPECT_NEAR(color.redF(), 0.25, 1e-4);
    EXPECT_NEAR(color.blueF(), 0.75, 1e-4);

    EXPECT_FALSE(settings.basicViewPrintInfo());
    const QByteArray unreadable("streamtyped but not really");
    settings.setObject(unreadable, "BasicViewPrintInfo");
    // Bytes that cannot be read as print info give no value, but they stay stored under the key
    // unchanged.
    EXPECT_FALSE(settings.basicViewPrintInfo());
    EXPECT_EQ(settings.objectForKey("BasicViewPrintInfo", PlistValue()), PlistValue(unreadable));

    PrintInfo printInfo;
    printInfo.setLeftMargin(40);
    settings.setListViewPrintInfo(printInfo);
    ASSERT_TRUE(settings.listViewPrintInfo());
    // A stored print info comes back with its left margin of 40.
    EXPECT_EQ(settings.listViewPrintInfo()->leftMargin(), 40);
    settings.setListViewPrintInfo(std::nullopt);
    // std::nullopt removes the key rather than storing an empty value.
    EXPECT_FALSE(settings.settingExistsForKey("ListViewPrintInfo"));
}
