/*
 * Drives the extensions sheet and the now-dialing sheet with a fake clock, a pseudo-terminal modem
 * and a speaker recorder, all from DialingTestFixture. Each test opens a sheet over a shown editor
 * window, advances m_clock to reach each timed step, and checks the bytes the modem got, the
 * sheet's step trace, its visibility, and the port state through expectRaw and expectRestored. For
 * the modem, the extensions sheet waits 60, then 90 before sending "+++", then 90 before each dial
 * command, and 375 after the last piece; the now-dialing sheet waits 60, writes once, then waits
 * 125. TearDown cancels any sheet of either kind still open, so no timed step outlives its test.
 */
#include "DialExtensionsSheetController.h"
#include "DialingTestFixture.h"
#include "EditorDialingController.h"
#include "NumberBeingDialedController.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

constexpr int modem = EditorDialingController::modemDialingMethod;
constexpr int speaker = EditorDialingController::speakerDialingMethod;

class DialSheetsTest : public DialingTestFixture {
protected:
    void SetUp() override
    {
        DialingTestFixture::SetUp();
        // Every sheet is opened window-modal over this widget, which must be shown before a sheet
        // can appear.
        m_editor = std::make_unique<QWidget>();
        m_editor->resize(600, 400);
        m_editor->show();
    }

    void TearDown() override
    {
        // Each kind of sheet is cancelled if one is still topmost, which stops its pending steps
        // before the editor and the fixture go away.
        for (VKSheetController* sheet :
             {static_cast<VKSheetController*>(VKSheetController::topmostController<DialExtensionsSheetController>()),
              static_cast<VKSheetController*>(VKSheetController::topmostController<NumberBeingDialedController>())})
            if (sheet)
                sheet->cancel();
        m_editor.reset();
        DialingTestFixture::TearDown();
    }

    DialExtensionsSheetController* dialExtensions(const QStringList& pieces, int method,
                                                  const QString& path = QString())
    {
        // controller<> can hand back the same instance on a second call, as the now-dialing test
        // shows, so a sheet may be reused across calls.
        auto* sheet = VKSheetController::controller<DialExtensionsSheetController>();
        // Modem dialing with no path given uses the fixture's modem. The speaker passes the path
        // as given, which is empty by default.
        sheet->dialExtensions(pieces, m_editor.get(), method == modem && path.isEmpty() ? m_modem.path() : path,
                              method);
        return sheet;
    }

    std::unique_ptr<QWidget> m_editor;
};

TEST_F(DialSheetsTest, Extensions_ByModem_EachPieceAfterTheEscape_ThenThreeDelaysAndClose)
{
    DialExtensionsSheetController* sheet = dialExtensions({"555-1234", "12"}, modem);
    EXPECT_TRUE(sheet->window()->isVisible());
    EXPECT_EQ(sheet->window()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->window()->parentWidget(), m_editor.get());
    EXPECT_EQ(sheet->nowDialingField()->text(), "555-1234");
    EXPECT_NE(sheet->fileDescriptor2(), -1);
    EXPECT_FALSE(sheet->nextButton()->isEnabled());
    expectRaw();

    // Traced: "+++" goes out at 60 + 90 = 150, and the first dial command at 150 + 90 = 240.
    m_clock.advance(60 + 90);
    EXPECT_EQ(m_modem.receivedEndingWith("+++"), QByteArray("+++"));
    m_clock.advance(90);
    EXPECT_EQ(m_modem.receivedEndingWith(";\r"), QByteArray("+++atdt555-1234;\r"));
    EXPECT_EQ(sheet->steps().trace(),
              QStringList({"open", "60", "90", "+++", "90", "atdt", "555-1234;\r"}));
    // Waiting for the user, the pieces shown.
    EXPECT_FALSE(sheet->steps().isRunning());
    EXPECT_EQ(sheet->currentNumberIndex(), 0u);
    EXPECT_EQ(sheet->nowDialingField()->text(), "555-1234");
    EXPECT_EQ(sheet->nextNumberField()->text(), "12");
    ASSERT_TRUE(sheet->nextButton()->isEnabled());

    QTest::mouseClick(sheet->nextButton(), Qt::LeftButton);
    EXPECT_EQ(sheet->nowDialingField()->text(), "12");
    EXPECT_EQ(sheet->nextNumberField()->text(), "");
    EXPECT_FALSE(sheet->nextButton()->isEnabled());
    // After Next, the guard wait and the command wait take 90 + 90 = 180 before "12;\r" is sent.
    m_clock.advance(180);
    EXPECT_EQ(m_modem.receivedEndingWith("12;\r"), QByteArray("+++atdt555-1234;\r+++atdt12;\r"));
    // The closing wait is 375, so the sheet is still open at 374.9 and closes exactly at 375.
    m_clock.advance(374.9);
    EXPECT_TRUE(sheet->window()->isVisible());
    expectRaw();
    m_clock.advance(0.1);
    EXPECT_FALSE(sheet->window()->isVisible());
    expectRestored();
    EXPECT_EQ(sheet->fileDescriptor2(), -1);
    EXPECT_EQ(sheet->steps().trace(),
              QStringList({"open", "60", "90", "+++", "90", "atdt", "555-1234;\r", "Next", "90",
                           "+++", "90", "atdt", "12;\r", "375", "close"}));
    EXPECT_EQ(m_modem.receivedAfterAMoment(), QByteArray("+++atdt555-1234;\r+++atdt12;\r"));
}

TEST_F(DialSheetsTest, Extensions_Cancel_StopsEveryPendingStep)
{
    // Between pieces, and in the middle of a guard wait.
    for (const double cancelAfter : {240.0, 200.0, 30.0}) {
        SCOPED_TRACE(cancelAfter);
        // A fresh modem for each pass keeps one pass's bytes apart from the next.
        PseudoTerminalModem other(false);
        DialExtensionsSheetController* sheet = dialExtensions({"555", "1", "2"}, modem, other.path());
        m_clock.advance(cancelAfter);
        const QByteArray before = other.receivedAfterAMoment();
        QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        EXPECT_FALSE(sheet->window()->isVisible());
        EXPECT_EQ(sheet->fileDescriptor2(), -1);
        EXPECT_EQ(sheet->steps().trace().constLast(), "close");
        // Running every timer left on the clock must send nothing more, which shows the cancel
        // removed every pending step.
        m_clock.runAll();
        EXPECT_EQ(other.receivedAfterAMoment(), before);
        EXPECT_FALSE(sheet->steps().isRunning());
    }
    expectRestored();
}

TEST_F(DialSheetsTest, Extensions_NextWhileAPieceGoesOut_DoesNothing)
{
    DialExtensionsSheetController* sheet = dialExtensions({"555", "1"}, modem);
    // At 100 the first piece is still on its way out (it is sent at 240), so Next is ignored. By
    // 240 it has gone out, and Next is accepted.
    m_clock.advance(100);
    sheet->dialNextNumber();
    EXPECT_EQ(sheet->currentNumberIndex(), 0u);
    m_clock.advance(140);
    EXPECT_EQ(sheet->nextNumberField()->text(), "1");
    sheet->dialNextNumber();
    EXPECT_EQ(sheet->currentNumberIndex(), 1u);
}

TEST_F(DialSheetsTest, Extensions_BySpeaker_FirstPieceAtOnce_ClosesRightAfterTheLast)
{
    const auto heard = [this] {
        return SpeakerRecorder::digitsOf(SpeakerRecorder::decode(m_speaker.samples()));
    };
    DialExtensionsSheetController* sheet = dialExtensions({"555-1234", "12"}, speaker);
    EXPECT_EQ(sheet->fileDescriptor2(), -1);
    // Speaker tones for the whole first piece come at once, without its dash.
    EXPECT_EQ(heard(), "5551234");
    m_clock.runAll();
    // One wait of 0.25 per digit: seven digits of "555-1234" take 1.75.
    EXPECT_DOUBLE_EQ(m_clock.now(), 7 * 0.25);
    EXPECT_TRUE(sheet->window()->isVisible());
    ASSERT_TRUE(sheet->nextButton()->isEnabled());

    QTest::mouseClick(sheet->nextButton(), Qt::LeftButton);
    EXPECT_EQ(heard(), "555123412");
    // The last piece "12" has two digits, so the sheet closes after 2 × 0.25 = 0.5.
    m_clock.advance(0.25);
    EXPECT_TRUE(sheet->window()->isVisible());
    m_clock.advance(0.25);
    EXPECT_FALSE(sheet->window()->isVisible());
    // The sheet closing after its last tone's wait lets the tone play out.
    EXPECT_EQ(m_speaker.stopCount(), 0);
    EXPECT_EQ(m_modem.receivedAfterAMoment(), QByteArray());

    // Cancel while tones are due silences them.
    sheet = dialExtensions({"555-1234", "12"}, speaker);
    // At 0.5 the first piece's 1.75 of waits are still running, so the cancel stops the speaker
    // once.
    m_clock.advance(0.5);
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(sheet->window()->isVisible());
    EXPECT_EQ(m_speaker.stopCount(), 1);
}

TEST_F(DialSheetsTest, PortThatCannotOpen_EndsEitherSheetAtOnceAndSaysSo)
{
    DialExtensionsSheetController* sheet =
        dialExtensions({"555", "1"}, modem, m_dir.filePath("no-tty"));
    EXPECT_FALSE(sheet->window()->isVisible());
    m_clock.runAll();
    EXPECT_EQ(sheet->steps().trace(), QStringList({"open failed"}));
    EXPECT_EQ(m_presenter.alertMessages(), QStringList{"The modem does not answer."});
    // The alert is shown as a sheet.
    EXPECT_TRUE(m_presenter.lastAlert().sheet);

    auto* nowDialing = VKSheetController::controller<NumberBeingDialedController>();
    nowDialing->dialPhoneShowingNumber("555-1234", m_editor.get(), m_dir.filePath("no-tty"), modem);
    EXPECT_FALSE(nowDialing->window()->isVisible());
    m_clock.runAll();
    EXPECT_EQ(nowDialing->steps().trace(), QStringList({"open failed"}));
    // The now-dialing sheet fails the same way and adds a second alert.
    EXPECT_EQ(m_presenter.alertMessages().size(), 2);
}

TEST_F(DialSheetsTest, Extensions_ParentWindowGoes_DialStops)
{
    DialExtensionsSheetController* sheet = dialExtensions({"555", "1"}, modem);
    // At 100 the sheet has not yet reached "+++" at 150, so destroying the parent leaves the modem
    // with no bytes at all and puts the port back.
    m_clock.advance(100);
    m_editor.reset();
    expectRestored();
    m_clock.runAll();
    EXPECT_EQ(m_modem.receivedAfterAMoment(), QByteArray());
    EXPECT_FALSE(sheet->steps().isRunning());
}

TEST_F(DialSheetsTest, NowDialing_ByModem_OneWrite_TheDelay_ThenClosesItself)
{
    auto* sheet = VKSheetController::controller<NumberBeingDialedController>();
    sheet->dialPhoneShowingNumber("555-1234", m_editor.get(), m_modem.path(), modem);
    EXPECT_TRUE(sheet->window()->isVisible());
    EXPECT_EQ(sheet->window()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->nowDialingField()->text(), "555-1234");
    m_clock.advance(60);
    EXPECT_EQ(m_modem.receivedEndingWith("\r"), QByteArray("atdt555-1234;\r"));
    // 60 + 124.9 is still within the closing wait of 125. The sheet closes at 185.
    m_clock.advance(124.9);
    EXPECT_TRUE(sheet->window()->isVisible());
    m_clock.advance(0.1);
    EXPECT_FALSE(sheet->window()->isVisible());
    expectRestored();
    EXPECT_EQ(sheet->steps().trace(), QStringList({"open", "60", "atdt555-1234;\r", "125", "close"}));

    // Again, by the speaker: the same sheet, the new number.
    auto* again = VKSheetController::controller<NumberBeingDialedController>();
    EXPECT_EQ(again, sheet);
    again->dialPhoneShowingNumber("12", m_editor.get(), QString(), speaker);
    EXPECT_EQ(again->nowDialingField()->text(), "12");
    EXPECT_EQ(SpeakerRecorder::digitsOf(SpeakerRecorder::decode(m_speaker.samples())), "12");
    m_clock.advance(0.25);
    EXPECT_TRUE(again->window()->isVisible());
    m_clock.advance(0.25);
    EXPECT_FALSE(again->window()->isVisible());
    // Each of the two digits is followed by one 0.25 wait.
    EXPECT_EQ(again->steps().trace(), QStringList({"n222s_1", "0.25", "n222s_2", "0.25"}));

    // Any other method dials nothing.
    again->dialPhoneShowingNumber("12", m_editor.get(), m_modem.path(), 1);
    EXPECT_FALSE(again->window()->isVisible());
    // Only the first call's bytes reach the modem.
    EXPECT_EQ(m_modem.receivedAfterAMoment(), QByteArray("atdt555-1234;\r"));
}

TEST_F(DialSheetsTest, NowDialing_CancelDuringTheSettling_SendsNothing)
{
    auto* sheet = VKSheetController::controller<NumberBeingDialedController>();
    sheet->dialPhoneShowingNumber("555", m_editor.get(), m_modem.path(), modem);
    // 30 falls inside the settling wait of 60, so Escape cancels before any byte is written.
    m_clock.advance(30);
    QTest::keyClick(sheet->window(), Qt::Key_Escape);
    EXPECT_FALSE(sheet->window()->isVisible());
    expectRestored();
    m_clock.runAll();
    EXPECT_EQ(m_modem.receivedAfterAMoment(), QByteArray());
}

} // namespace
