/*
 * Drives two dialing sheets over an editor window. The first shows the number being dialed while
 * its digits go out through the speaker. The second dials the extensions through a pseudo-terminal
 * modem and is cancelled with Escape. A fake clock sets the pace, so dialing moves on only through
 * runAll or advance. The speaker recorder's samples are decoded back into digits, and the test
 * ends by checking that the window takes menu commands again.
 */
#include "DialExtensionsSheetController.h"
#include "EditorDialingController.h"
#include "FakeDialingClock.h"
#include "JourneyTestBase.h"
#include "NumberBeingDialedController.h"
#include "PseudoTerminalModem.h"
#include "SpeakerRecorder.h"

#include <QLabel>
#include <QPushButton>

namespace {

class DialSheetsJourneyTest : public JourneyTestBase {
protected:
    void shoot(QWidget* window, const QString& name) const
    {
        // Screenshots are saved only when NORVA_SHOTS is set; otherwise nothing is written.
        if (qEnvironmentVariableIsSet("NORVA_SHOTS"))
            window->grab().save(qEnvironmentVariable("NORVA_SHOTS") + '/' + name);
    }

    FakeDialingClock m_clock;
    SpeakerRecorder m_speaker;
};

TEST_F(DialSheetsJourneyTest, SheetsOnTheEditorWindow_ShowTheNumber_ThenGiveTheWindowBack)
{
    // One record whose phone carries the extension "x12". The sheets are given the number and its
    // pieces directly.
    const QString path = writeDatafile("Phones.nv3", {{"F1", "Name"}, {"F2", "Phone"}},
                                       {{"Ada", "555-1234x12"}});
    EditorWindowController* editor = openWithCommand(path);
    ASSERT_TRUE(editor);

    auto* nowDialing = VKSheetController::controller<NumberBeingDialedController>();
    nowDialing->dialPhoneShowingNumber("555-1234", editor->window(), QString(),
                                       EditorDialingController::speakerDialingMethod);
    QDialog* sheet = nowDialing->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    EXPECT_EQ(sheet->parentWidget(), editor->window());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(nowDialing->nowDialingField()->text(), "555-1234");
    EXPECT_FALSE(nowDialing->nowDialingField()->grab().isNull());
    shoot(sheet, "now-dialing.png");
    // Running every timer finishes the dialing and closes the sheet. The decoded digits drop the
    // dash: "555-1234" gives "5551234".
    m_clock.runAll();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(SpeakerRecorder::digitsOf(SpeakerRecorder::decode(m_speaker.samples())), "5551234");

    // Then the extensions by modem, cancelled between pieces.
    PseudoTerminalModem modem(false);
    auto* extensions = VKSheetController::controller<DialExtensionsSheetController>();
    extensions->dialExtensions({"555-1234", "12"}, editor->window(), modem.path(),
                               EditorDialingController::modemDialingMethod);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(extensions->window()));
    // Advancing the fake clock sends only the first piece. The field then shows the next piece,
    // "12", with the next button enabled.
    m_clock.advance(240);
    EXPECT_EQ(modem.receivedEndingWith(";\r"), QByteArray("+++atdt555-1234;\r"));
    EXPECT_EQ(extensions->nextNumberField()->text(), "12");
    EXPECT_TRUE(extensions->nextButton()->isEnabled());
    shoot(extensions->window(), "dial-extensions.png");
    QTest::keyClick(extensions->window(), Qt::Key_Escape);
    EXPECT_FALSE(extensions->window()->isVisible());
    // After the cancel, fileDescriptor2 is -1, and even once every timer has run, the modem has
    // received nothing beyond the first piece.
    EXPECT_EQ(extensions->fileDescriptor2(), -1);
    m_clock.runAll();
    EXPECT_EQ(modem.receivedAfterAMoment(), QByteArray("+++atdt555-1234;\r"));

    // The window takes the user's commands again.
    activate(editor->window());
    EXPECT_TRUE(chooseMenuItem(editor->window(), "addRecord:"));
    // Adding a record takes the catalog from 1 record to 2.
    EXPECT_EQ(editor->engine().catalog()->count(), 2);
}

} // namespace
