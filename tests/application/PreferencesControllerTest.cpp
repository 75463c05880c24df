/*
 * Drives PreferencesController's panes through their widgets, on top of a document fixture that
 * supplies the defaults store, a scripted presenter and a temporary folder. Each test gets the
 * controller lazily through controller(), so defaults can be set before the panes read them. It
 * then clicks or edits controls and checks the defaults written, the widgets' state and the
 * presenter's record of beeps, alerts, played sounds and color panels. Port listing and probe
 * timing go through seams the test replaces, with pseudo-terminals answering as modems. Scans of
 * datafile and sound folders and autostart entries work inside the temporary folder.
 */
#include "PreferencesController.h"

#include "ColorArchive.h"
#include "ColorWell.h"
#include "DocumentFixture.h"
#include "MainController.h"
#include "NotificationCenter.h"
#include "PopUpButton.h"
#include "PseudoTerminalModem.h"
#include "SystemLog.h"
#include "VKUpdateController.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <functional>

namespace {

class PreferencesControllerTest : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        // The application's and the updater's defaults are registered so that every key a pane
        // reads has a value before the pane is built.
        m_defaults.registerDefaults(MainController::applicationDefaults());
        VKUpdateController::sharedUpdateController().setupDefaultPrefs();
        // No real serial port is written to.
        PreferencesController::setModemProbeSeams([] { return QList<SerialPortEntry>(); }, {});
    }
    void TearDown() override
    {
        // The controller goes first, while the seams and fixture it may still use exist; the seams
        // are cleared afterwards for the next test.
        m_controller.reset();
        PreferencesController::setModemProbeSeams({}, {});
        DocumentFixture::TearDown();
    }

    PreferencesController& controller()
    {
        // Made on first use and kept until reset, so a test can write defaults first and a case
        // loop can start afresh by resetting m_controller.
        if (!m_controller)
            m_controller = std::make_unique<PreferencesController>();
        return *m_controller;
    }

    std::unique_ptr<PreferencesController> m_controller;
};

PlistDate dateAt(const char* iso)
{
    // A trailing Z keeps the parsed time in UTC, which is why the expected texts end in +0000.
    return PlistDate::fromDateTime(QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate));
}

} // namespace

TEST_F(PreferencesControllerTest, FrameForContentHeight_KeepsTheTop_StaysFiveAboveTheBottom)
{
    const QRect screen(0, 0, 1200, 900);
    struct Case {
        QRect frame;
        int contentHeight;
        QRect expected;
    };
    const Case cases[] = {
        // Dialing (606) to Modem (217): the top stays, the bottom comes up.
        {QRect(100, 50, 500, 606 + 40), 217, QRect(100, 50, 500, 257)},
        // Growing near the bottom: the bottom stops 5 above the screen's.
        {QRect(100, 600, 500, 257), 606, QRect(100, 900 - 5 - 646, 500, 646)},
        // Exactly at the limit stays.
        {QRect(0, 855 - 240 - 40, 500, 100), 240, QRect(0, 575, 500, 280)},
    };
    // The height becomes the content height plus the 40 passed in, e.g. 217 + 40 = 257, and the
    // top stays. When the bottom would pass 5 above the screen's, the frame moves up instead: 900
    // − 5 − 646 = 249.
    for (const Case& c : cases)
        EXPECT_EQ(PreferencesController::frameForContentHeight(c.frame, c.contentHeight, 40, screen),
                  c.expected);
}

TEST_F(PreferencesControllerTest, Panes_SwitchTitleAndPage_KeepTheWindowTop)
{
    PreferencesController& preferences = controller();
    EXPECT_EQ(preferences.selectedPane(), PreferencesController::UpdatesPane);
    EXPECT_EQ(preferences.window()->windowTitle(), "Updates");
    preferences.showServicesTab();
    const int top = preferences.window()->geometry().top();
    EXPECT_EQ(preferences.window()->windowTitle(), "Services");
    const int servicesHeight = preferences.window()->height();
    preferences.showModemTab();
    EXPECT_EQ(preferences.selectedPane(), PreferencesController::ModemPane);
    // Going from Services to Modem shrinks the window by 343 − 300 = 43 pixels while its top stays
    // where it was.
    EXPECT_EQ(preferences.window()->height(), servicesHeight - (343 - 300));
    EXPECT_EQ(preferences.window()->geometry().top(), top);
    // Toolbar toggling is refused in this window, while pane actions are accepted.
    EXPECT_FALSE(preferences.validateAction("showHideToolbar:"));
    EXPECT_TRUE(preferences.validateAction("showGeneralTab:"));
}

TEST_F(PreferencesControllerTest, Updates_ModeOff_DisablesFrequencyAndBlanksTheSchedule)
{
    m_defaults.setObject(dateAt("2026-01-02T13:04:05Z"), "SoftwareUpdateLastCheck");
    // Frequency 2 schedules the next check 28 days after the last one, as the expected text shows.
    m_defaults.setInteger(2, "SoftwareUpdateFrequency");
    const PreferencesController::UpdatesControls& updates = controller().updatesControls();
    EXPECT_TRUE(updates.frequencyPopup->isEnabled());
    EXPECT_EQ(updates.nextScheduledStat->text(), "Next scheduled: 2026-01-30 13:04:05 +0000");

    // Unchecking automatic checks writes mode 0, disables the frequency popup and empties the
    // schedule line; the factory-settings button is enabled afterwards.
    updates.automaticCheck->click();
    EXPECT_EQ(m_defaults.integerForKey("SoftwareUpdateMode"), 0);
    EXPECT_FALSE(updates.frequencyPopup->isEnabled());
    EXPECT_EQ(updates.nextScheduledStat->text(), "");
    EXPECT_TRUE(updates.factorySettingsButton->isEnabled());
}

TEST_F(PreferencesControllerTest, Updates_StatusTexts_FollowTheStatusAndItsNotification)
{
    m_defaults.setInteger(2, "SoftwareUpdateStatus");
    const PreferencesController::UpdatesControls& updates = controller().updatesControls();
    // Status 2 shows the welcome text under Last Check with no date, and the factory-settings
    // button stays disabled.
    EXPECT_EQ(updates.statusTitleStat->text(), "Last Check:");
    EXPECT_EQ(updates.lastStatusStat->text(), "Welcome!  Please check for an update.");
    EXPECT_EQ(updates.lastDateStat->text(), "");
    EXPECT_FALSE(updates.factorySettingsButton->isEnabled());

    // A check ran meanwhile.
    m_defaults.setInteger(3, "SoftwareUpdateStatus");
    m_defaults.setObject(QStringLiteral("Failed. No updates found."), "SoftwareUpdateLastMessage");
    m_defaults.setObject(dateAt("2026-03-04T05:06:07Z"), "SoftwareUpdateLastAttempt");
    // Posting the reset notification makes the open pane reread the status, message and attempt
    // date written behind its back; status 3 switches the title to Last Attempt.
    NotificationCenter::defaultCenter().postNotification("VKUpdateResetStatus", nullptr);
    EXPECT_EQ(updates.statusTitleStat->text(), "Last Attempt:");
    EXPECT_EQ(updates.lastStatusStat->text(), "Failed. No updates found.");
    EXPECT_EQ(updates.lastDateStat->text(), "2026-03-04 05:06:07 +0000");

    m_defaults.setInteger(7, "SoftwareUpdateStatus");
    m_defaults.setInteger(5, "SoftwareUpdateFrequency"); // a week
    m_defaults.setObject(dateAt("2026-01-02T00:00:00Z"), "SoftwareUpdateLastCheck");
    // updateStatus rereads directly. Status 7 uses the plain Status title, and frequency 5 puts
    // the next check seven days after the last.
    controller().updateStatus();
    EXPECT_EQ(updates.statusTitleStat->text(), "Status:");
    EXPECT_EQ(updates.nextScheduledStat->text(), "Next scheduled: 2026-01-09 00:00:00 +0000");

    int checks = 0;
    // Check Now posts CheckForUpdates once, which this observer counts.
    NotificationCenter::defaultCenter().addObserver("CheckForUpdates", &controller(), &controller(),
                                                    [&](const Notification&) { ++checks; });
    updates.checkNowButton->click();
    EXPECT_EQ(checks, 1);
}

TEST_F(PreferencesControllerTest, General_OneClickWritesTenKeys_FactorySettingsReloadsEveryPane)
{
    const PreferencesController::GeneralControls& general = controller().generalControls();
    const QStringList ten{"GeneralSpellCheckerOff",   "GeneralHighlightFindField",
                          "GeneralBeepWhenFindFails", "GeneralNoUpdateForViewChanges",
                          "GeneralLeaveTextSelected", "GeneralHighlightFieldText",
                          "GeneralQuitAfterLastFile", "GeneralTimeInDateStamp",
                          "GeneralShowSecondsInTimeStamp", "GeneralDateTimeFormat"};
    // One click on this checkbox writes all ten General keys, unchanged ones included, to the
    // persistent domain.
    general.leaveTextSelectedCheck->click();
    for (const QString& key : ten)
        EXPECT_TRUE(m_defaults.persistentDomainForName("Norva")->contains(key)) << key.toStdString();
    EXPECT_TRUE(m_defaults.boolForKey("GeneralLeaveTextSelected"));
    // The date format keeps its registered 1 until a button is clicked; button 4 stores 4, so a
    // button's id is the stored value.
    EXPECT_EQ(m_defaults.integerForKey("GeneralDateTimeFormat"), 1);
    general.dateFormatMatrix->button(4)->click();
    EXPECT_EQ(m_defaults.integerForKey("GeneralDateTimeFormat"), 4);

    // Another pane's value changed behind the window's back shows after the restore.
    m_defaults.setInteger(0, "SoftwareUpdateMode");
    // Factory Settings in General restores General's keys and reloads every pane. General shows
    // its defaults again, while Updates shows the mode 0 written directly, which the restore left
    // alone.
    general.factorySettingsButton->click();
    EXPECT_FALSE(m_defaults.boolForKey("GeneralLeaveTextSelected"));
    EXPECT_FALSE(general.leaveTextSelectedCheck->isChecked());
    EXPECT_TRUE(general.dateFormatMatrix->button(1)->isChecked());
    EXPECT_FALSE(controller().updatesControls().automaticCheck->isChecked());
}

TEST_F(PreferencesControllerTest, General_ColorWells_UnreadableGiveYellowAndRed_ChosenColorIsStored)
{
    // Bytes that are no color archive fall back to yellow for the highlighter well and red for the
    // search-hit well.
    m_defaults.setObject(QByteArray("not an archive"), "GeneralHighlighterColor");
    const PreferencesController::GeneralControls& general = controller().generalControls();
    EXPECT_EQ(general.colorWell->color(), QColor(Qt::yellow));
    EXPECT_EQ(general.searchHitColorWell->color(), QColor(Qt::red));
    const bool factoryEnabled = general.factorySettingsButton->isEnabled();

    // The presenter answers the next color panel with blue; the panel opens showing the well's
    // current red.
    m_presenter.answerColorPanel(QColor(0, 0, 255));
    general.searchHitColorWell->click();
    ASSERT_EQ(m_presenter.colorPanels().size(), 1);
    EXPECT_EQ(m_presenter.colorPanels().front(), QColor(Qt::red));
    const std::optional<QByteArray> stored = m_defaults.dataForKey("GeneralSearchHitColor");
    ASSERT_TRUE(stored);
    // The choice is stored as an archive that reads back as blue, and it does not change the
    // factory-settings button.
    EXPECT_EQ(ColorArchive::colorFromArchive(*stored, Qt::black), QColor(0, 0, 255));
    EXPECT_EQ(general.factorySettingsButton->isEnabled(), factoryEnabled);

    // Cancelled: nothing changes.
    general.colorWell->click();
    // The second click gets no scripted answer, and the unreadable bytes stay as stored.
    EXPECT_EQ(m_defaults.dataForKey("GeneralHighlighterColor"), QByteArray("not an archive"));
}

TEST_F(PreferencesControllerTest, General_DateSamples_ShowFourStyles)
{
    const PreferencesController::GeneralControls& general = controller().generalControls();
    for (const QLabel* sample : {general.shortDateText, general.mediumDateText,
                                 general.longDateText, general.fullDateText})
        EXPECT_FALSE(sample->text().isEmpty());
    EXPECT_GT(general.fullDateText->text().size(), general.shortDateText->text().size());
}

namespace {

// Builds dialing-set dictionaries with prefixes p0, p1, and so on, empty suffixes, and IsDefault
// true at defaultRow only; -1 marks no default.
PlistArray namedSets(const QStringList& names, int defaultRow)
{
    PlistArray sets;
    for (qsizetype row = 0; row < names.size(); ++row)
        sets.append(PlistDictionary{{"SetName", names.at(row)},
                                    {"Prefix", QString("p%1").arg(row)},
                                    {"Suffix", QString()},
                                    {"IsDefault", row == defaultRow}});
    return sets;
}

// The sets' names, the default one marked with a "*".
QStringList describe(const PlistArray& sets)
{
    QStringList names;
    for (const PlistValue& set : sets) {
        const PlistDictionary* dictionary = set.asDictionary();
        names.append(dictionary->stringForKey("SetName") +
                     (dictionary->value("IsDefault").boolValue() ? "*" : ""));
    }
    return names;
}

} // namespace

TEST_F(PreferencesControllerTest, Dialing_NothingStored_ShowsBasicAndLongDistance_StoresTemplates)
{
    const PreferencesController::DialingControls& dialing = controller().dialingControls();
    // With no stored list the table shows two built-in sets, Basic first with D in its second
    // column, and Basic's name fills the field.
    ASSERT_EQ(dialing.dialingSetTable->rowCount(), 2);
    EXPECT_EQ(dialing.dialingSetTable->item(0, 0)->text(), "Basic");
    EXPECT_EQ(dialing.dialingSetTable->item(0, 1)->text(), "D");
    EXPECT_EQ(dialing.dialingSetTable->item(1, 0)->text(), "Long Distance");
    EXPECT_EQ(dialing.dialingSetTable->item(1, 1)->text(), "");
    EXPECT_EQ(dialing.dialingSetName->text(), "Basic");
    EXPECT_EQ(dialing.bracketText->text(), "\\");
    // The templates come from the registered default: five patterns, one per line.
    EXPECT_EQ(m_defaults.stringForKey("PhoneNumberTemplates"),
              "nnn-nnnn\nnnn-nnn-nnnn\nnnn nnn-nnnn\n(nnn)nnn-nnnn\n(nnn) nnn-nnnn");
    // Each edit of the templates text is stored at once, here with the typed x at the start.
    dialing.phoneNumberTemplatesText->insertPlainText("x");
    EXPECT_TRUE(m_defaults.stringForKey("PhoneNumberTemplates")->startsWith("x"));
    // The speaker button's id is what DialingMethod stores.
    dialing.modemSpeakerMatrix->button(3)->click();
    EXPECT_EQ(m_defaults.integerForKey("DialingMethod"), 3);
    // Turning the bracket on stores the flag and keeps the registered backslash.
    dialing.bracketCheck->click();
    EXPECT_TRUE(m_defaults.boolForKey("UsePhoneNumberBracket"));
    EXPECT_EQ(m_defaults.stringForKey("PhoneNumberBracket"), "\\");
}

TEST_F(PreferencesControllerTest, DialingSets_EditsBeepWhereTheyWouldLoseASet)
{
    enum class Action { Add, Remove, Change, MakeDefault, Close };
    struct Case {
        const char* what;
        QStringList names;
        int defaultRow;
        int selectRow; // -1: none selected
        QString fieldName;
        Action action;
        QStringList expected; // the controller's list afterwards
        bool beeps;
        bool stores;
    };
    // Add appends the named set and makes it the default only in an empty list. The first row
    // cannot be removed or changed. A changed set moves to the end and keeps its default mark, and
    // removing the default makes the first row the default. Only removing or changing the default,
    // MakeDefault and closing store the list and post DialingSetChanged once; other edits change
    // only the controller's list. A refused edit beeps once and changes nothing.
    const Case cases[] = {
        {"add to an empty list makes it the default", {}, -1, -1, "New", Action::Add, {"New*"}, false, false},
        {"add to a list does not", {"A", "B"}, 0, 1, "New", Action::Add, {"A*", "B", "New"}, false, false},
        {"add without a name beeps", {"A"}, 0, 0, "", Action::Add, {"A*"}, true, false},
        {"remove the default makes the first the default", {"A", "B", "C"}, 1, 1, "B", Action::Remove,
         {"A*", "C"}, false, true},
        {"remove another stores nothing", {"A", "B", "C"}, 0, 2, "C", Action::Remove, {"A*", "B"},
         false, false},
        {"remove the first beeps", {"A", "B"}, 0, 0, "A", Action::Remove, {"A*", "B"}, true, false},
        {"remove with no row beeps", {"A", "B"}, 1, -1, "", Action::Remove, {"A", "B*"}, true, false},
        {"change the second of three moves it last", {"A", "B", "C"}, 0, 1, "B2", Action::Change,
         {"A*", "C", "B2"}, false, false},
        {"change the default keeps it the default", {"A", "B", "C"}, 1, 1, "B2", Action::Change,
         {"A", "C", "B2*"}, false, true},
        {"change the first beeps", {"A", "B"}, 0, 0, "A2", Action::Change, {"A*", "B"}, true, false},
        {"change with no row beeps", {"A", "B"}, 0, -1, "X", Action::Change, {"A*", "B"}, true, false},
        {"change to an empty name beeps", {"A", "B"}, 0, 1, "", Action::Change, {"A*", "B"}, true, false},
        {"make default", {"A", "B"}, 0, 1, "B", Action::MakeDefault, {"A", "B*"}, false, true},
        {"closing makes the selected set the default", {"A", "B", "C"}, 0, 2, "C", Action::Close,
         {"A", "B", "C*"}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh controller and presenter per case, so beeps, posts and rows count this case
        // only.
        m_controller.reset();
        m_presenter.clear();
        m_defaults.setObject(namedSets(c.names, c.defaultRow), "DialingSetList");
        int posted = 0;
        NotificationObserver observer = NotificationCenter::defaultCenter().addObserver(
            "DialingSetChanged", nullptr, [&](const Notification&) { ++posted; });
        const PreferencesController::DialingControls& dialing = controller().dialingControls();
        // Cleared so that a selectRow of -1 leaves no row selected, whatever the pane selected
        // when built.
        dialing.dialingSetTable->clearSelection();
        if (c.selectRow >= 0)
            dialing.dialingSetTable->selectRow(c.selectRow);
        // Add and Change take the name from this field; an empty name makes them beep.
        dialing.dialingSetName->setText(c.fieldName);
        switch (c.action) {
        case Action::Add:
            controller().addItem();
            break;
        case Action::Remove:
            controller().removeItem();
            break;
        case Action::Change:
            controller().changeItem();
            break;
        case Action::MakeDefault:
            controller().makeDefault();
            break;
        case Action::Close:
            // Closing the shown window makes the selected row the default and stores it.
            controller().showWindow();
            controller().window()->close();
            break;
        }
        EXPECT_EQ(describe(controller().dialingSets()), c.expected);
        EXPECT_EQ(m_presenter.beepCount(), c.beeps ? 1 : 0);
        EXPECT_EQ(posted, c.stores ? 1 : 0);
        const QStringList stored = describe(*m_defaults.arrayForKey("DialingSetList"));
        // Without a store, the defaults still hold the list the case began with.
        EXPECT_EQ(stored, c.stores ? c.expected : describe(namedSets(c.names, c.defaultRow)));
        EXPECT_EQ(dialing.dialingSetTable->rowCount(), c.expected.size());
    }
}

namespace {

void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

QStringList titlesOf(const QMenu* menu)
{
    QStringList titles;
    for (const QAction* item : menu->actions())
        titles.append(item->menu() ? item->text() + "/" : item->text());
    return titles;
}

QStringList listed(const QListWidget* list)
{
    QStringList names;
    for (int row = 0; row < list->count(); ++row)
        names.append(list->item(row)->text());
    return names;
}

} // namespace

TEST_F(PreferencesControllerTest, ServicesScan_SortsAndMarksMobileDatafiles_SkipsFoldersWithoutThem)
{
    const QString folder = m_dir.filePath("Datafiles");
    touch(folder + "/Clients.nvm");
    touch(folder + "/accounts.nv3");
    touch(folder + "/notes.txt");
    touch(folder + "/.dir/Hidden.nv3");
    touch(folder + "/Work/Deep.nv3");
    QDir().mkpath(folder + "/Empty");
    // A link back up the tree is not followed for ever.
    QFile::link(folder, folder + "/Work/Loop");

    QMenu menu;
    PlistArray entries;
    // The scan fills both the menu and the entries array.
    controller().scanDirectory(folder, &menu, entries);
    // Only datafiles are offered: the empty folder is not.
    EXPECT_EQ(titlesOf(&menu), (QStringList{"accounts", "Clients.nvm", "Work/"}));
    EXPECT_EQ(titlesOf(menu.actions().at(2)->menu()), QStringList{"Deep"});
    // Each file's menu item carries its full path as represented object.
    EXPECT_EQ(PopUpButton::representedObject(menu.actions().at(1)).toString(), folder + "/Clients.nvm");
    // The entries list the two top files and the Work group, whose IsGroup is the text YES.
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries.at(0).asDictionary()->stringForKey("Path"), folder + "/accounts.nv3");
    EXPECT_EQ(entries.at(2).asDictionary()->stringForKey("IsGroup"), "YES");
}

TEST_F(PreferencesControllerTest, Sounds_ListBothFolders_ClickPlaysAndStores_BoxOffStoresEmpty)
{
    const QString system = m_dir.filePath("system");
    const QString user = m_dir.filePath("user");
    touch(system + "/Bell.wav");
    touch(system + "/Sub/Bell.wav");
    touch(system + "/x.mp3");
    touch(user + "/Bell.oga");
    touch(user + "/Alarm.aiff");
    // The folders are set only while the pane is built, then cleared; the list read at that time
    // stays.
    PreferencesController::setSoundFolders({system, user});
    m_defaults.setObject(QStringLiteral("Unknown"), "SevicesFaliureSound");
    const PreferencesController::ServicesControls& services = controller().servicesControls();
    PreferencesController::setSoundFolders({});

    // Both folders are merged and sorted by name without extension. The same name from two folders
    // appears twice, a subfolder's sound carries its relative path, and the mp3 file is not
    // listed.
    EXPECT_EQ(controller().soundList(), (QStringList{"Alarm", "Bell", "Bell", "Sub/Bell"}));
    EXPECT_EQ(listed(services.successSoundList), controller().soundList());
    EXPECT_FALSE(services.successSoundCheck->isChecked());
    EXPECT_TRUE(services.failureSoundCheck->isChecked());
    // A stored name the list lacks still checks the failure box but selects no row; the empty
    // registered success sound leaves its box off.
    EXPECT_EQ(services.failureSoundList->currentRow(), -1);

    QListWidgetItem* bell = services.successSoundList->item(3);
    services.successSoundList->setCurrentItem(bell);
    // Emitting itemClicked as a click would plays the sound by its listed name, stores it and
    // checks the box.
    Q_EMIT services.successSoundList->itemClicked(bell);
    EXPECT_EQ(m_presenter.playedSounds(), QStringList{"Sub/Bell"});
    EXPECT_TRUE(services.successSoundCheck->isChecked());
    EXPECT_EQ(m_defaults.stringForKey("SevicesSuccessSound"), "Sub/Bell");

    // Unchecking stores an empty name; checking again brings back the selected row's name without
    // playing it again.
    services.successSoundCheck->click();
    EXPECT_EQ(m_defaults.stringForKey("SevicesSuccessSound"), "");
    services.successSoundCheck->click();
    EXPECT_EQ(m_defaults.stringForKey("SevicesSuccessSound"), "Sub/Bell");
    EXPECT_EQ(m_presenter.playedSounds().size(), 1);
}

TEST_F(PreferencesControllerTest, Sounds_EmptyList_ClicksAndBoxesChangeNothing)
{
    PreferencesController::setSoundFolders({m_dir.filePath("none")});
    m_defaults.setObject(QStringLiteral("Gone"), "SevicesSuccessSound");
    const PreferencesController::ServicesControls& services = controller().servicesControls();
    PreferencesController::setSoundFolders({});
    EXPECT_TRUE(controller().soundList().isEmpty());
    // With no sounds the boxes do not toggle: success stays checked for the stored Gone, and
    // failure stays off.
    services.successSoundCheck->click();
    EXPECT_TRUE(services.successSoundCheck->isChecked());
    services.failureSoundCheck->click();
    EXPECT_FALSE(services.failureSoundCheck->isChecked());
    // With nothing to pick, successSoundHit keeps the stored name and plays nothing.
    controller().successSoundHit();
    EXPECT_EQ(m_defaults.stringForKey("SevicesSuccessSound"), "Gone");
    EXPECT_EQ(m_defaults.stringForKey("SevicesFaliureSound"), "");
    EXPECT_TRUE(m_presenter.playedSounds().isEmpty());
}

TEST_F(PreferencesControllerTest, Special_ChecksWriteTheirKeys_LoginItemAddedTwiceIsOneEntry)
{
    const PreferencesController::SpecialControls& special = controller().specialControls();
    // The confirm-quit box stores the integer 1, not a boolean. The same click writes
    // RestorePreviousSession, which has no registered default, as false.
    special.confirmQuitCheck->click();
    EXPECT_EQ(m_defaults.objectForKey("SharedConfirmQuit"), PlistValue(qint64(1)));
    EXPECT_EQ(m_defaults.integerForKey("NoBackupForDelectedSelectedRecords"), 0);
    EXPECT_EQ(m_defaults.objectForKey("RestorePreviousSession"), PlistValue(false));
    special.syncMethodMatrix->button(4)->click();
    EXPECT_EQ(m_defaults.integerForKey("DefaultSynchMethod"), 4);
    EXPECT_TRUE(special.factorySettingsButton->isEnabled());

    const QString autostart = m_dir.filePath("autostart");
    // A command path with a space and double quotes exercises quoting in the entry.
    const QString app = "/opt/My \"Norva\"/norva";
    EXPECT_FALSE(PreferencesController::isInLoginItems(app, autostart));
    PreferencesController::loginItem(app, true, false, autostart);
    // Adding twice, the second time hidden, leaves one entry file whose hide flag is true, so the
    // second call rewrites the first call's entry.
    PreferencesController::loginItem(app, true, true, autostart);
    EXPECT_TRUE(PreferencesController::isInLoginItems(app, autostart));
    EXPECT_FALSE(PreferencesController::isInLoginItems("/usr/bin/other", autostart));
    const QStringList entries = QDir(autostart).entryList(QDir::Files);
    ASSERT_EQ(entries.size(), 1);
    QFile entry(QDir(autostart).filePath(entries.front()));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_TRUE(entry.readAll().contains("X-Norva-Hide=true\n"));
    PreferencesController::loginItem(app, false, false, autostart);
    EXPECT_FALSE(PreferencesController::isInLoginItems(app, autostart));
}

TEST_F(PreferencesControllerTest, LoginItem_EntryCannotBeWritten_OldEntryStaysAndTheReasonIsLogged)
{
    const QString autostart = m_dir.filePath("autostart");
    const QString app = "/opt/norva/norva";
    PreferencesController::loginItem(app, true, false, autostart);
    const QStringList entries = QDir(autostart).entryList(QDir::Files);
    ASSERT_EQ(entries.size(), 1);
    const QString entryPath = QDir(autostart).filePath(entries.front());
    // Reads the entry afresh each time; an unreadable entry reads as empty.
    const auto contents = [&entryPath] {
        QFile entry(entryPath);
        return entry.open(QIODevice::ReadOnly) ? entry.readAll() : QByteArray();
    };
    const QByteArray old = contents();
    ASSERT_TRUE(old.contains("X-Norva-Hide=false\n"));

    struct Case {
        const char* name;
        std::function<bool()> refuse; // false: this way cannot refuse this user
        std::function<void()> allow;
    };
    // Saved so that the full-disk case can put the file-size limit back.
    struct rlimit limit {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    // Going past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default; ignored, it lets
    // the write fail instead. The previous handler is restored at the end.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    const Case cases[] = {
        // Root writes into any folder.
        {"read-only folder",
         [&] {
             // The refuse step returns false where it cannot refuse this user, and that case is
             // skipped.
             return geteuid() != 0 &&
                    QFile::setPermissions(autostart, QFile::ReadOwner | QFile::ExeOwner);
         },
         [&] {
             QFile::setPermissions(autostart,
                                   QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
         }},
        // The disk fills part way: the new entry is cut short.
        {"full disk",
         [&] {
             struct rlimit small = limit;
             // 16 bytes is less than the entry, which holds at least its hide line, so the new
             // entry's write breaks off.
             small.rlim_cur = 16;
             return setrlimit(RLIMIT_FSIZE, &small) == 0;
         },
         [&] { setrlimit(RLIMIT_FSIZE, &limit); }},
    };
    for (const Case& c : cases) {
        if (!c.refuse())
            continue;
        ScopedLogCapture log;
        PreferencesController::loginItem(app, true, true, autostart);
        // Permissions or limit come back before the entry is read, so that reading is not refused
        // as well.
        c.allow();
        // After the refused write the old entry is intact, no other file is left beside it, and it
        // still counts as a login item. Exactly one log line names its path.
        EXPECT_EQ(contents(), old) << c.name;
        EXPECT_EQ(QDir(autostart).entryList(QDir::Files), entries) << c.name;
        EXPECT_TRUE(PreferencesController::isInLoginItems(app, autostart)) << c.name;
        ASSERT_EQ(log.lines().size(), 1) << c.name;
        EXPECT_TRUE(log.lines().front().contains(entryPath)) << c.name;
    }
    std::signal(SIGXFSZ, previousHandler);
}

namespace {

class PreferencesModemTest : public PreferencesControllerTest {
protected:
    void listPorts(const QList<SerialPortEntry>& ports, double seconds = 0.0)
    {
        // The port lister returns the given ports, and the second seam returns the given seconds
        // whatever it is asked; with 1.0 a test is still running after 300 ms.
        PreferencesController::setModemProbeSeams([ports] { return ports; },
                                                  [seconds](double) { return seconds; });
    }
    bool testEnds()
    {
        // Runs the event loop until probing stops, for at most 15 seconds; false means it did not
        // stop.
        return QTest::qWaitFor([this] { return !controller().isProbingModems(); }, 15000);
    }
    QStringList modemTitles()
    {
        QStringList titles;
        for (QAction* item : controller().modemControls().chooseModemPopup->itemArray())
            titles.append(item->text());
        return titles;
    }
    static bool untouched(const PseudoTerminalModem& port)
    {
        termios attributes{};
        // No bytes arrived and the slave end still has ICANON set, so the port was neither written
        // to nor switched out of canonical mode.
        return port.receivedAfterAMoment().isEmpty() &&
               ::tcgetattr(port.slave(), &attributes) == 0 && (attributes.c_lflag & ICANON);
    }
};

} // namespace

TEST_F(PreferencesModemTest, PortList_TouchesNoPort_PickingOneStoresIt_TestTestsThatOneOnly)
{
    PseudoTerminalModem gps(false);
    // True makes the pseudo-terminal answer as a modem; false leaves it silent.
    PseudoTerminalModem modem(true);
    // Each title is the device's file name with description, maker and the two ids in four hex
    // digits. For a port marked as a modem, the word modem follows.
    listPorts({{gps.path(), "u-blox GNSS receiver", "u-blox AG", 0x1546, 0x01a8, false},
               {modem.path(), "USB Modem", "Conexant", 0x0572, 0x1329, true}});
    const PreferencesController::ModemControls& pane = controller().modemControls();
    const QString gpsName = QFileInfo(gps.path()).fileName();
    const QString modemName = QFileInfo(modem.path()).fileName();
    // Nothing is chosen for the user.
    EXPECT_EQ(modemTitles(),
              (QStringList{"<none>", gpsName + " (u-blox GNSS receiver, u-blox AG, 1546:01a8)",
                           modemName + " (USB Modem, Conexant, 0572:1329, modem)"}));
    EXPECT_EQ(controller().modemPath(), QString());
    EXPECT_FALSE(controller().isProbingModems());
    EXPECT_TRUE(untouched(gps));
    EXPECT_TRUE(untouched(modem));
    // Nothing is stored until the user chooses.
    EXPECT_FALSE(m_defaults.persistentDomainForName("Norva")->contains("ModemPreferredPath"));

    // Editing another field of the pane chooses no port.
    pane.startCallsWith->setText("atdt9,");
    // editingFinished commits the field as a user would, and still no port is chosen or probed.
    Q_EMIT pane.startCallsWith->editingFinished();
    EXPECT_FALSE(m_defaults.persistentDomainForName("Norva")->contains("ModemPreferredPath"));
    EXPECT_FALSE(controller().isProbingModems());

    pane.chooseModemPopup->selectItemAtIndex(2);
    // Selecting and emitting activated acts as the user's choice. That stores the path and fills
    // the device field, still without opening the port.
    Q_EMIT pane.chooseModemPopup->activated(pane.chooseModemPopup->itemAtIndex(2));
    EXPECT_EQ(m_defaults.stringForKey("ModemPreferredPath"), modem.path());
    EXPECT_EQ(pane.devicePath->text(), modem.path());
    EXPECT_FALSE(controller().isProbingModems());
    EXPECT_TRUE(untouched(modem));
    // Test probes the chosen port alone and shows status text and a progress bar while it runs.
    pane.testButton->click();
    EXPECT_TRUE(controller().isProbingModems());
    EXPECT_FALSE(pane.testStatus->text().isEmpty());
    EXPECT_TRUE(pane.testProgress->isVisibleTo(pane.testStatus->parentWidget()));
    ASSERT_TRUE(testEnds());
    EXPECT_EQ(pane.testStatus->text(), "The modem on " + modem.path() + " answers.");
    // The probe sent ATI4 with a carriage return to the modem, and the other port was not touched.
    EXPECT_TRUE(modem.received().contains("ATI4\r"));
    EXPECT_TRUE(untouched(gps));
    EXPECT_TRUE(m_presenter.alerts().isEmpty());

    // Factory Settings gives back the strings only; the modem stays chosen.
    pane.startCallsWith->setText("atdp");
    // modemPrefHit commits the typed atdp before Factory Settings brings back atdt.
    controller().modemPrefHit();
    pane.factorySettingsButton->click();
    EXPECT_EQ(pane.startCallsWith->text(), "atdt");
    EXPECT_EQ(m_defaults.stringForKey("ModemPreferredPath"), modem.path());
    EXPECT_EQ(pane.chooseModemPopup->selectedItem()->text(),
              modemName + " (USB Modem, Conexant, 0572:1329, modem)");
}

TEST_F(PreferencesModemTest, NoPortListed_TypedPathIsStored_TestSaysSilenceInThePane)
{
    PseudoTerminalModem silent(false);
    listPorts({});
    const PreferencesController::ModemControls& pane = controller().modemControls();
    EXPECT_EQ(modemTitles(), QStringList{"<none>"});
    // With no port listed the controller reports a modem error, and the status line asks for a
    // path.
    EXPECT_TRUE(controller().modemError());
    EXPECT_EQ(pane.testStatus->text(), "No modem found. Type the device path of the modem.");
    // The pane is where the user can mend it.
    controller().showModemTab();
    EXPECT_EQ(controller().selectedPane(), PreferencesController::ModemPane);

    ScopedLogCapture log;
    pane.devicePath->setText(silent.path());
    Q_EMIT pane.devicePath->editingFinished();
    EXPECT_EQ(m_defaults.stringForKey("ModemPreferredPath"), silent.path());
    EXPECT_EQ(m_defaults.stringForKey("ModemPreferredName"), silent.path());
    EXPECT_EQ(modemTitles(), QStringList{silent.path()});
    EXPECT_FALSE(controller().modemError());
    EXPECT_FALSE(controller().isProbingModems());
    EXPECT_TRUE(untouched(silent));
    pane.testButton->click();
    ASSERT_TRUE(testEnds());
    // The silence is logged and reported in the pane, not in an alert, and Test is enabled again
    // afterwards.
    EXPECT_TRUE(log.lines().contains("Modem NOT Found 2\n"));
    EXPECT_EQ(pane.testStatus->text(), "No modem answers on " + silent.path() +
                                           ". Make sure that the modem is turned on and attached.");
    EXPECT_TRUE(m_presenter.alerts().isEmpty());
    EXPECT_TRUE(pane.testButton->isEnabled());
}

TEST_F(PreferencesModemTest, SlowTest_WindowTakesInput_ClosingWakesItAndGivesThePortBack)
{
    PseudoTerminalModem modem(true);
    // With the second seam returning 1.0, the probe is still running 300 ms after Test.
    listPorts({}, 1.0);
    m_defaults.setObject(modem.path(), "ModemPreferredPath");
    const PreferencesController::ModemControls& pane = controller().modemControls();
    controller().showWindow();
    EXPECT_EQ(pane.devicePath->text(), modem.path());
    EXPECT_FALSE(controller().isProbingModems());
    pane.testButton->click();
    QTest::qWait(300);
    EXPECT_TRUE(controller().isProbingModems());

    // While probing, another pane takes clicks, and its Factory Settings runs without stopping the
    // probe or raising an alert.
    controller().generalControls().leaveTextSelectedCheck->click();
    EXPECT_TRUE(m_defaults.boolForKey("GeneralLeaveTextSelected"));
    controller().generalControls().factorySettingsButton->click();
    EXPECT_TRUE(controller().isProbingModems());
    EXPECT_TRUE(m_presenter.alerts().isEmpty());

    QElapsedTimer closing;
    closing.start();
    // Destroying the controller must end the probe within 1.5 seconds and leave the port's slave
    // end in canonical mode.
    m_controller.reset();
    EXPECT_LT(closing.elapsed(), 1500);
    termios after{};
    ASSERT_EQ(::tcgetattr(modem.slave(), &after), 0);
    EXPECT_TRUE(after.c_lflag & ICANON);
}
