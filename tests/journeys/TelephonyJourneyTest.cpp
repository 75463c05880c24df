// Dialing from the Dial menu and the phone button, and Fields ▸ Make Telephone Links, in
// the program as main() assembles it; the desktop's telephone handler is the scripted
// presenter's URL opener.
#include "JourneyTestBase.h"

#include "BasicViewModel.h"
#include "DialingSteps.h"
#include "EditorDialingController.h"
#include "EditorTableController.h"
#include "EditorToolbarController.h"
#include "FlatRtfd.h"
#include "FreeformTextView.h"
#include "FieldCellEditor.h"
#include "PreferencesController.h"
#include "PseudoTerminalModem.h"
#include "RXTableView.h"
#include "RichText.h"
#include "SpeakerRecorder.h"
#include "Toolbar.h"
#include "UrlOpener.h"
#include "ToolbarItem.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>

namespace {

class TelephonyJourneyTest : public JourneyTestBase {
protected:
    void SetUp() override
    {
        // No real serial port is written to.
        PreferencesController::setModemProbeSeams([] { return QList<SerialPortEntry>(); },
                                                  [](double) { return 0.0; });
        JourneyTestBase::SetUp();
    }
    void TearDown() override
    {
        JourneyTestBase::TearDown();
        PreferencesController::setModemProbeSeams({}, {});
    }
    void beforeLaunch() override
    {
        m_defaults.setObject(QStringLiteral("nnn-nnnn\nnnn-nnn-nnnn\n(nnn) nnn-nnnn"),
                             "PhoneNumberTemplates");
        m_defaults.setInteger(1, "DialingMethod");
    }

    void shoot(QWidget* window, const QString& name) const
    {
        if (qEnvironmentVariableIsSet("NORVA_SHOTS"))
            window->grab().save(qEnvironmentVariable("NORVA_SHOTS") + '/' + name);
    }

    QStringList openedUrls() const
    {
        QStringList urls;
        for (const QUrl& url : m_presenter.openedUrls())
            urls.append(url.toString());
        return urls;
    }

    static QToolButton* phoneButton(EditorWindowController* editor)
    {
        for (QToolButton* button : editor->window()->findChildren<QToolButton*>()) {
            const QAction* action = button->defaultAction();
            const auto* item = action ? qobject_cast<ToolbarItem*>(action->parent()) : nullptr;
            if (button->isVisible() && item && item->itemIdentifier() == "DialDefault")
                return button;
        }
        return nullptr;
    }

    // The links of the text view: each linked text and its address.
    static QList<QPair<QString, QString>> linksOf(const QTextDocument& text)
    {
        QList<QPair<QString, QString>> links;
        for (QTextBlock block = text.begin(); block.isValid(); block = block.next())
            for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
                if (fragment.fragment().charFormat().isAnchor())
                    links.append({fragment.fragment().text(),
                                  fragment.fragment().charFormat().anchorHref()});
        return links;
    }

    // A click on the field's value, as the user opens it for editing.
    static void clickField(EditorWindowController* editor, int row)
    {
        RXTableView* table = editor->tableController()->basicTableView();
        const QModelIndex value = table->model()->index(row, BasicViewModel::ValueColumn);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                          table->visualRect(value).center());
    }

    static void pressDial()
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::ControlModifier);
    }

    SpeakerRecorder m_speaker;
};

TEST_F(TelephonyJourneyTest, DialBasic_OpensTheRecordsNumber_RecordAfterRecord)
{
    const QString path =
        writeDatafile("Phones.nv3", {{"F1", "Name"}, {"F2", "Phone"}},
                      {{"Ada", "555-1234"}, {"Bob", "(555) 123-4567"}, {"Cy", "none"}}, "Basic");
    EditorWindowController* editor = openWithCommand(path);
    ASSERT_TRUE(editor);

    // The Dial menu's first set is Basic.
    ASSERT_TRUE(chooseMenuItem(editor->window(), "dialPhone:"));
    // As the desktop's programs for telephone links take it: "tel:" and the number.
    EXPECT_EQ(openedUrls(), QStringList{"tel:555-1234"});

    // The next record's number; the blanks make the address the digits alone.
    ASSERT_TRUE(chooseMenuItem(editor->window(), "goToNextRecord:"));
    ASSERT_TRUE(chooseMenuItem(editor->window(), "dialPhone:"));
    EXPECT_EQ(openedUrls(), (QStringList{"tel:555-1234", "tel:5551234567"}));

    // A record without a number beeps, and nothing opens.
    ASSERT_TRUE(chooseMenuItem(editor->window(), "goToNextRecord:"));
    ASSERT_TRUE(chooseMenuItem(editor->window(), "dialPhone:"));
    EXPECT_EQ(m_presenter.beepCount(), 1);
    EXPECT_EQ(m_presenter.openedUrls().size(), 2);

    // The phone button dials with the default set, from the first record again.
    ASSERT_TRUE(chooseMenuItem(editor->window(), "goToFirstRecord:"));
    // The user put the phone item into the toolbar.
    ASSERT_TRUE(
        editor->toolbarController().toolbar()->insertItemWithItemIdentifier("DialDefault", 0));
    QCoreApplication::processEvents();
    QToolButton* phone = phoneButton(editor);
    ASSERT_TRUE(phone);
    QTest::mouseClick(phone, Qt::LeftButton);
    EXPECT_EQ(openedUrls().size(), 3);
    EXPECT_EQ(openedUrls().back(), "tel:555-1234");

    // By the modem with none chosen: the Modem pane, and the method stays.
    m_defaults.setInteger(3, "DialingMethod");
    ASSERT_TRUE(chooseMenuItem(editor->window(), "dialPhone:"));
    EXPECT_TRUE(QTest::qWaitFor(
        [] {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window->isVisible() && window->windowTitle() == "Modem")
                    return true;
            return false;
        },
        3000));
    EXPECT_EQ(m_defaults.integerForKey("DialingMethod"), 3);
}

TEST_F(TelephonyJourneyTest, MakeTelephoneLinks_FromTheFieldsMenu_LinksSurviveSaveAndReopen)
{
    const QString path = writeDatafile("Links.nv3", {{"F1", "Name"}, {"F2", "Phone"}},
                                       {{"Ada", "555-1234"}, {"Bob", "Home 555-9876"}}, "Basic");
    EditorWindowController* editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    FreeformTextView* view = editor->freeformTextView();
    view->setFocus();
    QTest::keyClicks(view, "Call (555) 123-4567 today");

    ASSERT_TRUE(chooseMenuItem(editor->window(), "createLinksForAllTelephoneNumbers:"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_presenter.alerts().isEmpty(); }, 5000));
    EXPECT_EQ(m_presenter.lastAlert().request.messageText, "2 Links Added");
    EXPECT_EQ(linksOf(*view->document()),
              (QList<QPair<QString, QString>>{{"(555) 123-4567", "tel://(555)%20123-4567"}}));
    EXPECT_TRUE(editor->window()->isWindowModified());
    shoot(editor->window(), "telephone-links.png");
    // The window under the sheet takes the keys again, as the window manager hands them.
    activate(editor->window());

    QTest::keyClick(editor->window(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_FALSE(editor->window()->isWindowModified());
    editor->window()->close();
    QCoreApplication::processEvents();
    ASSERT_FALSE(DocumentController::shared().documentForURL(QUrl::fromLocalFile(path)));

    activate(&m_assembly->startWindow());
    editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->engine().recordAtIndex(0)->fields().stringForKey("F2"), "tel://555-1234");
    EXPECT_EQ(editor->engine().recordAtIndex(1)->fields().stringForKey("F2"), "Home 555-9876");
    EXPECT_EQ(linksOf(*editor->freeformTextView()->document()),
              (QList<QPair<QString, QString>>{{"(555) 123-4567", "tel://(555)%20123-4567"}}));

    // A second pass after the first: the field holds its link already.
    ASSERT_TRUE(chooseMenuItem(editor->window(), "createLinksForAllTelephoneNumbers:"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_presenter.alerts().size() == 2; }, 5000));
    EXPECT_EQ(m_presenter.lastAlert().request.messageText, "1 Link Added");
    EXPECT_EQ(editor->engine().recordAtIndex(0)->fields().stringForKey("F2"), "tel://555-1234");
}

TEST_F(TelephonyJourneyTest, DialFailures_EachSaysWhatFailed_TheModemsOpensTheModemPane)
{
    const QString path = writeDatafile("Fail.nv3", {{"F1", "Name"}, {"F2", "Phone"}},
                                       {{"Ada", "555-1234"}}, "Basic");
    EditorWindowController* editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    const auto dialAndAlert = [&](const QString& expected) {
        const qsizetype before = m_presenter.alerts().size();
        activate(editor->window());
        EXPECT_TRUE(chooseMenuItem(editor->window(), "dialPhone:"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_presenter.alerts().size() > before; }, 3000));
        EXPECT_EQ(m_presenter.lastAlert().request.messageText, expected);
    };
    const auto modemPaneShown = [] {
        return QTest::qWaitFor(
            [] {
                for (QWidget* window : QApplication::topLevelWidgets())
                    if (window->isVisible() && window->windowTitle() == "Modem")
                        return true;
                return false;
            },
            3000);
    };

    // No program for telephone links on this desktop.
    m_presenter.setOpensUrls(false);
    dialAndAlert("No program handles telephone links.");
    EXPECT_EQ(m_presenter.lastAlert().window, editor->window());

    // No sound output: no tone is played to nobody.
    m_defaults.setInteger(2, "DialingMethod");
    m_presenter.setCanPlaySounds(false);
    dialAndAlert("No sound output.");
    EXPECT_TRUE(m_presenter.playedSounds().isEmpty());

    // The modem's port is gone, with and without the "Now dialing" sheet.
    m_defaults.setInteger(3, "DialingMethod");
    m_defaults.setObject(m_dir.filePath("ttyACM9"), "ModemPreferredPath");
    dialAndAlert("The modem does not answer.");
    EXPECT_TRUE(
        m_presenter.lastAlert().request.informativeText.contains(m_dir.filePath("ttyACM9")));
    EXPECT_TRUE(modemPaneShown());
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->windowTitle() == "Modem")
            window->close();
    }

    m_defaults.setBool(true, "ShowNowDialing");
    dialAndAlert("The modem does not answer.");
    EXPECT_TRUE(modemPaneShown());
    for (QWidget* window : QApplication::topLevelWidgets()) {
        EXPECT_FALSE(window->isVisible() && window->windowTitle() == "Dialing")
            << "the number shows as if it were dialed";
    }
}

// Dialing by the speaker: every digit's tone, in order, each heard for its whole quarter
// second, read back from the samples played, for a selection and for the record's number.
TEST_F(TelephonyJourneyTest, DialBySpeaker_EveryDigitSounds_InOrder_EachForItsWholeWait)
{
    m_defaults.setInteger(2, "DialingMethod");
    const QString path = writeDatafile("Tones.nv3", {{"F1", "Name"}, {"F2", "Phone"}},
                                       {{"Ada Plain", "555-0101"}}, "Basic");
    EditorWindowController* editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    FreeformTextView* view = editor->freeformTextView();
    view->setFocus();
    QTest::keyClicks(view, "Call 1397 now");
    QTextCursor cursor(view->document());
    cursor.setPosition(4);
    cursor.setPosition(9, QTextCursor::KeepAnchor);
    view->setTextCursor(cursor);
    ASSERT_EQ(view->textCursor().selectedText(), " 1397");

    const auto expectTones = [this](const QString& digits) {
        const QList<SpeakerRecorder::Tone> tones = SpeakerRecorder::decode(m_speaker.samples());
        EXPECT_EQ(SpeakerRecorder::digitsOf(tones), digits);
        for (qsizetype index = 0; index < tones.size(); ++index) {
            SCOPED_TRACE(index);
            EXPECT_NEAR(tones.at(index).start, 0.25 * double(index), 0.025);
            EXPECT_GE(tones.at(index).seconds, 0.18);
        }
    };
    pressDial();
    expectTones("1397");
    ASSERT_TRUE(QTest::qWaitFor([] { return !EditorDialingController::steps().isRunning(); }, 3000));
    EXPECT_EQ(m_speaker.stopCount(), 0);

    // Nothing selected, the focus in the field table: the record's number.
    m_speaker.clear();
    activate(editor->window());
    editor->tableController()->basicTableView()->setFocus();
    pressDial();
    expectTones("5550101");
    EXPECT_EQ(m_presenter.beepCount(), 0);
    ASSERT_TRUE(QTest::qWaitFor([] { return !EditorDialingController::steps().isRunning(); }, 5000));
}

// Dial after a click on a field, which selects all of it: the number of a linked field
// without its "tel://"; a name is no number and is refused with a sentence; with no field
// open, the record's number. What reaches the modem on its port.
TEST_F(TelephonyJourneyTest, DialAfterAClickOnAField_SendsItsNumber_RefusesAName)
{
    PseudoTerminalModem modem(false);
    m_defaults.setInteger(3, "DialingMethod");
    m_defaults.setObject(modem.path(), "ModemPreferredPath");
    m_defaults.setObject(QStringLiteral("0"), "ModemDialingDelayTicks");
    const QString path = writeDatafile("Ada.nv3", {{"F1", "Name"}, {"F2", "Phone"}},
                                       {{"Ada Plain", "tel://555-0101"}}, "Basic");
    EditorWindowController* editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    RXTableView* table = editor->tableController()->basicTableView();

    clickField(editor, 1);
    ASSERT_TRUE(table->cellEditor());
    EXPECT_EQ(table->cellEditor()->textCursor().selectedText(), "tel://555-0101");
    pressDial();
    EXPECT_EQ(modem.receivedEndingWith("\n"), QByteArray("atdt555-0101;\r\n"));

    clickField(editor, 0);
    ASSERT_TRUE(table->cellEditor());
    EXPECT_EQ(table->cellEditor()->textCursor().selectedText(), "Ada Plain");
    pressDial();
    ASSERT_EQ(m_presenter.alerts().size(), 1);
    EXPECT_EQ(m_presenter.lastAlert().request.messageText,
              "\u201cAda Plain\u201d is not a telephone number.");
    EXPECT_EQ(m_presenter.lastAlert().window, editor->window());
    EXPECT_EQ(modem.receivedAfterAMoment(), QByteArray("atdt555-0101;\r\n"));

    // No field open: the record's first number.
    activate(editor->window());
    QTest::keyClick(table->cellEditor(), Qt::Key_Escape);
    ASSERT_FALSE(table->cellEditor());
    pressDial();
    EXPECT_EQ(modem.receivedEndingWith(";\r\natdt555-0101;\r\n"),
              QByteArray("atdt555-0101;\r\natdt555-0101;\r\n"));
    EXPECT_EQ(m_presenter.beepCount(), 0);
}

// A new user's home: nothing stored yet but the dialing method.
class TelephonyFreshHomeJourneyTest : public TelephonyJourneyTest {
protected:
    void beforeLaunch() override { m_defaults.setInteger(1, "DialingMethod"); }
};

TEST_F(TelephonyFreshHomeJourneyTest, FirstDial_AndDialAfterMakeTelephoneLinks_FindTheNumber)
{
    const QString path = writeDatafile("Fresh.nv3", {{"F1", "Name"}, {"F2", "Phone"}},
                                       {{"Ada", "274 748-1542"}}, "Basic");
    EditorWindowController* editor = openWithCommand(path);
    ASSERT_TRUE(editor);

    ASSERT_TRUE(chooseMenuItem(editor->window(), "dialPhone:"));
    // Digits alone are no IPv4 host.
    EXPECT_EQ(openedUrls(), QStringList{"tel:2747481542"});
    EXPECT_EQ(m_presenter.beepCount(), 0);

    ASSERT_TRUE(chooseMenuItem(editor->window(), "createLinksForAllTelephoneNumbers:"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_presenter.alerts().isEmpty(); }, 5000));
    EXPECT_EQ(m_presenter.lastAlert().request.messageText, "1 Link Added");
    ASSERT_EQ(editor->engine().recordAtIndex(0)->fields().stringForKey("F2"), "tel://274 748-1542");
    activate(editor->window());

    // The linked field still holds the number to dial.
    ASSERT_TRUE(chooseMenuItem(editor->window(), "dialPhone:"));
    EXPECT_EQ(openedUrls(), (QStringList{"tel:2747481542", "tel:2747481542"}));
    EXPECT_EQ(m_presenter.beepCount(), 0);
}

} // namespace

// A record stored with its plain text alone, as the mobile app and older files store it:
// its number is linked too, and the record then keeps rich text with the link.
TEST_F(TelephonyJourneyTest, MakeTelephoneLinks_ARecordWithoutRichText_GetsItsLinkAndKeepsIt)
{
    const QString path = m_dir.filePath("Plain.nv3");
    writeRecords(path, {"Name"}, {{"Ada", "Call (555) 123-4567"}, {"Bob", "no number"}});
    EditorWindowController* editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    ASSERT_TRUE(editor->engine().recordAtIndex(0)->textRTFD().isEmpty());

    ASSERT_TRUE(chooseMenuItem(editor->window(), "createLinksForAllTelephoneNumbers:"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_presenter.alerts().isEmpty(); }, 5000));
    EXPECT_EQ(m_presenter.lastAlert().request.messageText, "1 Link Added");
    const std::shared_ptr<RecordData> record = editor->engine().recordAtIndex(0);
    EXPECT_EQ(record->textString(), "Call (555) 123-4567");
    EXPECT_FALSE(record->textRTFD().isEmpty());
    EXPECT_TRUE(editor->engine().recordAtIndex(1)->textRTFD().isEmpty());
    activate(editor->window());
    QTest::keyClick(editor->window(), Qt::Key_S, Qt::ControlModifier);
    editor->window()->close();
    QCoreApplication::processEvents();

    activate(&m_assembly->startWindow());
    editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    EXPECT_EQ(linksOf(*editor->freeformTextView()->document()),
              (QList<QPair<QString, QString>>{{"(555) 123-4567", "tel://(555)%20123-4567"}}));
}

// Ctrl+click on any link opens or dials it, or says why not: a field Make Telephone Links
// made, and a web link when no program opens web links.
TEST_F(TelephonyJourneyTest, CtrlClickOnALink_DialsOrOpensIt_OrSaysWhyNot)
{
    const QString path = writeDatafile("Links.nv3", {{"F1", "Name"}, {"F2", "Phone"}},
                                       {{"Ada", "(555) 123-4567"}}, "Basic");
    EditorWindowController* editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    ASSERT_TRUE(chooseMenuItem(editor->window(), "createLinksForAllTelephoneNumbers:"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_presenter.alerts().isEmpty(); }, 5000));
    ASSERT_EQ(editor->engine().currentRecord()->fields().stringForKey("F2"),
              "tel://(555) 123-4567");
    activate(editor->window());

    RXTableView* table = editor->tableController()->basicTableView();
    const QModelIndex phone = table->model()->index(1, BasicViewModel::ValueColumn);
    const QPoint cell = table->visualRect(phone).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier, cell);
    EXPECT_EQ(openedUrls(), QStringList{"tel:5551234567"});
    QTest::qWait(50);
    EXPECT_FALSE(table->cellEditor()) << "dialed, not opened for editing";

    // In the text: "tel:" as the desktop writes it is a link too, and a web link with no
    // program to open it says so.
    m_presenter.clear();
    m_presenter.setOpensUrls(false);
    FreeformTextView* view = editor->freeformTextView();
    view->setFocus();
    QTest::keyClicks(view, "tel:555-9876 and http://example.org/");
    ASSERT_TRUE(chooseMenuItem(editor->window(), "activateLinks:"));
    EXPECT_EQ(linksOf(*view->document()),
              (QList<QPair<QString, QString>>{{"tel:555-9876", "tel:555-9876"},
                                              {"http://example.org/", "http://example.org/"}}));
    QTextCursor cursor(view->document());
    cursor.setPosition(int(view->toPlainText().indexOf("example")));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      view->cursorRect(cursor).center() + QPoint(2, 0));
    ASSERT_EQ(m_presenter.alerts().size(), 1);
    EXPECT_EQ(m_presenter.lastAlert().request.messageText,
              "The link \u201chttp://example.org/\u201d could not be opened.");
}

// The desktop's telephone handler gets a number in one form, whether the user dials it or
// clicks its link in the text.
TEST_F(TelephonyJourneyTest, DialAndAClickOnTheNumbersLink_HandTheSameAddress)
{
    const struct {
        const char* number;
        const char* address;
    } cases[] = {
        // Written with a blank: the digits alone.
        {"(555) 003-1003", "tel:5550031003"},
        {"555-0031", "tel:555-0031"},
    };
    QList<QStringList> rows;
    for (const auto& c : cases)
        rows.append({"Ada", QStringLiteral("Call %1 today").arg(QLatin1String(c.number))});
    const QString path = m_dir.filePath("Numbers.nv3");
    writeRecords(path, {"Name"}, rows);
    EditorWindowController* editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    ASSERT_TRUE(chooseMenuItem(editor->window(), "createLinksForAllTelephoneNumbers:"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_presenter.alerts().isEmpty(); }, 5000));
    activate(editor->window());
    for (int index = 0; index < int(std::size(cases)); ++index) {
        SCOPED_TRACE(cases[index].number);
        editor->engine().loadRecordAtIndex(index);
        m_presenter.clear();
        ASSERT_TRUE(chooseMenuItem(editor->window(), "dialPhone:"));
        FreeformTextView* view = editor->freeformTextView();
        QTextCursor cursor(view->document());
        cursor.setPosition(int(view->toPlainText().indexOf(cases[index].number)) + 3);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          view->cursorRect(cursor).center());
        EXPECT_EQ(openedUrls(), QStringList({cases[index].address, cases[index].address}));
        EXPECT_TRUE(m_presenter.alerts().isEmpty());
    }
}

namespace {

// Web links go to the desktop's opener, as the program hands them over.
class DesktopOpenerPresenter : public ScriptedPresenter {
public:
    void openUrlThen(const QUrl& url, std::function<void(bool opened)> didOpen) override
    {
        UrlOpener::open(url, std::move(didOpen));
    }
};

} // namespace

// Ctrl+click on a web link where the desktop's opener runs but no program takes the link:
// said once the opener has ended, and the window never waits for it. A link it opens says
// nothing.
TEST_F(TelephonyJourneyTest, CtrlClickOnAWebLink_NoProgramOpensIt_SaysSoWhenTheOpenerEnds)
{
    const QString bin = m_dir.filePath("bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    const QString opened = m_dir.filePath("opened");
    const auto writeOpener = [&](int exitCode) {
        QFile script(bin + "/xdg-open");
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write(QStringLiteral("#!/bin/sh\nsleep 0.5\necho \"$1\" >> '%1'\n"
                                    "[ %2 = 0 ] || echo \"xdg-open: no method available for "
                                    "opening '$1'\" >&2\nexit %2\n")
                         .arg(opened)
                         .arg(exitCode)
                         .toUtf8());
        script.close();
        script.setPermissions(script.permissions() | QFile::ExeOwner);
    };
    writeOpener(3);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin) + ':' + path);
    const QString datafile = m_dir.filePath("Web.nv3");
    writeRecords(datafile, {"Name"}, {{"Ada", "See http://example.test/page"}});
    EditorWindowController* editor = openWithCommand(datafile);
    ASSERT_TRUE(editor);
    DesktopOpenerPresenter presenter;
    Presenter::setShared(&presenter);
    const auto restore = qScopeGuard([&] {
        Presenter::setShared(&m_presenter);
        qputenv("PATH", path);
    });
    FreeformTextView* view = editor->freeformTextView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !linksOf(*view->document()).isEmpty(); }, 3000));
    const auto ctrlClickLink = [&] {
        QTextCursor cursor(view->document());
        cursor.setPosition(int(view->toPlainText().indexOf("example")));
        QElapsedTimer clicking;
        clicking.start();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          view->cursorRect(cursor).center() + QPoint(2, 0));
        EXPECT_LT(clicking.elapsed(), 400) << "the window waited for the opener";
    };

    ctrlClickLink();
    EXPECT_TRUE(presenter.alerts().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !presenter.alerts().isEmpty(); }, 5000));
    EXPECT_EQ(presenter.lastAlert().request.messageText,
              "The link \u201chttp://example.test/page\u201d could not be opened.");
    EXPECT_TRUE(presenter.lastAlert().request.informativeText.startsWith(
        "No program on this computer opens \"http\" links."));
    EXPECT_EQ(presenter.lastAlert().window, editor->window());

    writeOpener(0);
    ctrlClickLink();
    const auto log = [&] {
        QFile file(opened);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return log().count('\n') == 2; }, 5000));
    QTest::qWait(200);
    EXPECT_EQ(presenter.alerts().size(), 1);
    EXPECT_EQ(log(), "http://example.test/page\nhttp://example.test/page\n");
}

// The whole text selected and typed over: what is typed is no link, wherever the old link
// was.
TEST_F(TelephonyJourneyTest, TypingOverTheWholeTextWithALink_TheNewTextHasNoLink)
{
    // The link last, or text after it; typed at once, or at a person's pace.
    int number = 0;
    for (const QString& before :
         {QStringLiteral("Web http://example.test/page"),
          QStringLiteral("Web http://example.test/page tel:555-9876 after")})
        for (const int pace : {0, 30}) {
            SCOPED_TRACE(before.toStdString() + (pace ? ", typed slowly" : ""));
            const QString datafile = m_dir.filePath(QStringLiteral("Over%1.nv3").arg(++number));
            writeRecords(datafile, {"Name"}, {{"Ada", before}});
            EditorWindowController* editor = openWithCommand(datafile);
            ASSERT_TRUE(editor);
            FreeformTextView* view = editor->freeformTextView();
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return !linksOf(*view->document()).isEmpty(); }, 3000));
            view->setFocus();
            QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(view, "Ada Plain", Qt::NoModifier, pace);
            QTest::keyClick(view, Qt::Key_Return);
            QTest::keyClicks(view, "12 Elm St", Qt::NoModifier, pace);
            QTest::keyClick(view, Qt::Key_Return);
            QTest::keyClicks(view, "Springfield", Qt::NoModifier, pace);
            QTest::qWait(1000);
            EXPECT_EQ(view->toPlainText(), "Ada Plain\n12 Elm St\nSpringfield");
            for (const auto& [text, url] : linksOf(*view->document()))
                ADD_FAILURE() << "\"" << text.toStdString() << "\" is a link to "
                              << url.toStdString();
            m_presenter.answerAlertWithButton("Don’t Save");
            ASSERT_TRUE(chooseMenuItem(editor->window(), "performClose:"));
            activate(&m_assembly->startWindow());
        }
}

// Typed right after a web link: the blank ends the link, and the telephone link typed after
// it is a link of its own, in the saved rich text too. Make Telephone Links then leaves the
// typed link whole.
TEST_F(TelephonyJourneyTest, TypingAfterAWebLink_ABlankEndsIt_ATypedTelLinkStaysWhole)
{
    const QString datafile = m_dir.filePath("Typed.nv3");
    writeRecords(datafile, {"Name"}, {{"Ada", "Web http://example.test/page"}});
    EditorWindowController* editor = openWithCommand(datafile);
    ASSERT_TRUE(editor);
    FreeformTextView* view = editor->freeformTextView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !linksOf(*view->document()).isEmpty(); }, 3000));
    view->setFocus();
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(view, " tel:555-9876 ");
    const QList<QPair<QString, QString>> typed{{"http://example.test/page", "http://example.test/page"},
                                               {"tel:555-9876", "tel:555-9876"}};
    EXPECT_TRUE(QTest::qWaitFor([&] { return linksOf(*view->document()) == typed; }, 2000))
        << linksOf(*view->document()).size();
    // A line typed after the link is no part of it either.
    QTest::keyClick(view, Qt::Key_Backspace);
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClicks(view, "Ada");
    QCoreApplication::processEvents();
    EXPECT_EQ(linksOf(*view->document()), typed);

    activate(editor->window());
    QTest::keyClick(editor->window(), Qt::Key_S, Qt::ControlModifier);
    const FlatRtfd::ReadResult saved = FlatRtfd::read(editor->engine().recordAtIndex(0)->textRTFD());
    ASSERT_TRUE(saved.ok());
    QByteArray rtf;
    for (const RtfdFile& file : saved.files)
        if (file.name == RichText::textFileName())
            rtf = file.contents;
    EXPECT_EQ(rtf.count("HYPERLINK"), 2) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("{\\fldrslt http://example.test/page}")) << rtf.toStdString();

    // Make Telephone Links: the number inside the typed link is no link of its own.
    ASSERT_TRUE(chooseMenuItem(editor->window(), "createLinksForAllTelephoneNumbers:"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_presenter.alerts().isEmpty(); }, 5000));
    EXPECT_EQ(m_presenter.lastAlert().request.messageText, "0 Links Added");
    EXPECT_EQ(linksOf(*editor->freeformTextView()->document()), typed);
}
