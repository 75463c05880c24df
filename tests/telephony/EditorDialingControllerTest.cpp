/*
 * Tests dialing a phone number through EditorDialingController, by modem and by speaker tones.
 * DialingTestFixture supplies the pseudo-terminal modem, the clock, the defaults, the presenter,
 * the speaker recorder and a directory. Each test dials, then moves the clock forward and checks
 * the bytes the modem got, whether its port is raw or restored, and the trace of steps. The steps
 * live on the controller rather than on a dial, so one test's dial can outlast it unless TearDown
 * cancels it.
 */
#include "EditorDialingController.h"

#include "ActionRouter.h"
#include "Application.h"
#include "DialingSteps.h"
#include "DialingTestFixture.h"
#include "ModemDialingPort.h"
#include "ModemPortClaims.h"
#include "Responder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <cerrno>

namespace {

// Stands in for the application's delegate, which opens the preferences.
class PreferencesDelegate : public ApplicationDelegate, public Responder {
public:
    PreferencesDelegate()
    {
        // Each action only counts its calls, so a test can check that a failed open opened the
        // preferences and the modem tab exactly once each.
        registerAction(QStringLiteral("startPreferences:"), [this](QObject*) { ++opened; });
        registerAction(QStringLiteral("showModemPrefTab:"), [this](QObject*) { ++modemPane; });
    }
    int opened = 0;
    int modemPane = 0;
};

class EditorDialingControllerTest : public DialingTestFixture {
protected:
    void TearDown() override
    {
        // Cancels first, so a dial still waiting on the clock stops while the fixture's modem and
        // clock still exist, and the next test starts with no steps running.
        EditorDialingController::cancelDialing();
        Application::shared().setDelegate(nullptr);
        DialingTestFixture::TearDown();
    }

    // The trace lists each step as it ran: "open" or "open failed", the bytes written, the delay,
    // then "close".
    static QStringList trace() { return EditorDialingController::steps().trace(); }
    void dialByModem(const QString& number)
    {
        EditorDialingController::dialPhoneNumber(number, m_modem.path(),
                                                 EditorDialingController::modemDialingMethod);
    }
};

TEST_F(EditorDialingControllerTest, Modem_WritesTheCommandInOneWrite_WaitsTheDelay_ThenRestoresThePort)
{
    // A delay of 7 makes the wait end at clock time 7.0: the port is still raw at 6.9 and restored
    // at 7.0.
    m_defaults.setObject(QStringLiteral("7"), QStringLiteral("ModemDialingDelayTicks"));
    dialByModem(QStringLiteral("555-1234"));
    EXPECT_EQ(m_modem.receivedEndingWith("\n"), QByteArray("atdt555-1234;\r\n"));
    expectRaw();

    m_clock.advance(6.9);
    expectRaw();
    EXPECT_TRUE(EditorDialingController::steps().isRunning());
    m_clock.advance(0.1);
    expectRestored();
    // The delay shows in the trace as the number set in the defaults, between the write and the
    // close.
    EXPECT_EQ(trace(), QStringList({"open", "atdt555-1234;\r\n", "7", "close"}));
    EXPECT_EQ(m_modem.receivedAfterAMoment(), QByteArray("atdt555-1234;\r\n"));
    EXPECT_FALSE(EditorDialingController::steps().isRunning());
}

TEST_F(EditorDialingControllerTest, Modem_CommandsAndDelays)
{
    // "atdt" plus 300 digits is 304 bytes, so the first case writes only 255 of them, with no
    // ";\r\n".
    const QString longNumber(300, QLatin1Char('5'));
    const struct {
        QString startString;
        QString delay;
        QString number;
        QByteArray written;
        QStringList trace;
    } cases[] = {
        // Cut after byte 255: the end of the command is lost.
        {"atdt", "0", longNumber, ("atdt" + longNumber.toLatin1()).left(255),
         {"open", QString::fromLatin1(("atdt" + longNumber.toLatin1()).left(255)), "close"}},
        {"", "0", "12", "12;\r\n", {"open", "12;\r\n", "close"}},
        // The leading integer of the field's text.
        {"atdp", "3 s", "9", "atdp9;\r\n", {"open", "atdp9;\r\n", "3", "close"}},
        {"atdt", "none", "9", "atdt9;\r\n", {"open", "atdt9;\r\n", "close"}},
    };
    // Each case gets a fresh modem, and runAll clears any wait so the whole trace is in place
    // before the check.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trace.join(' ').toStdString());
        PseudoTerminalModem modem(false);
        m_defaults.setObject(c.startString, QStringLiteral("ModemStartCallsString"));
        m_defaults.setObject(c.delay, QStringLiteral("ModemDialingDelayTicks"));
        EditorDialingController::dialPhoneNumber(c.number, modem.path(),
                                                 EditorDialingController::modemDialingMethod);
        m_clock.runAll();
        EXPECT_EQ(trace(), c.trace);
        EXPECT_EQ(modem.receivedAfterAMoment(), c.written);
    }
}

// With no delay set, the trace shows 125. After 60 of them, a zero timer still fires with VMIN at
// 0, so the event loop runs during the wait with the port still raw. At 60 + 64.9 the port is raw;
// at 125 it is restored.
TEST_F(EditorDialingControllerTest, Modem_RegisteredDelay_LeavesTheEventLoopRunningThroughTheWait)
{
    dialByModem(QStringLiteral("555-1234"));
    bool fired = false;
    bool portOpenWhenFired = false;
    QTimer::singleShot(0, [&] {
        fired = true;
        portOpenWhenFired = attributes().c_cc[VMIN] == 0;
    });
    m_clock.advance(60);
    QTest::qWait(20);
    EXPECT_TRUE(fired);
    EXPECT_TRUE(portOpenWhenFired);
    m_clock.advance(64.9);
    expectRaw();
    m_clock.advance(0.1);
    expectRestored();
    EXPECT_EQ(trace(), QStringList({"open", "atdt555-1234;\r\n", "125", "close"}));
}

// The path names nothing, so the open fails before any step is queued: nothing runs, and the trace
// holds only "open failed".
TEST_F(EditorDialingControllerTest, Modem_PortThatCannotOpen_SaysSoThenOpensTheModemPane)
{
    PreferencesDelegate delegate;
    Application::shared().setDelegate(&delegate);
    const QString path = m_dir.filePath("no-such-tty");
    EditorDialingController::dialPhoneNumber(QStringLiteral("555"), path,
                                             EditorDialingController::modemDialingMethod);
    EXPECT_FALSE(EditorDialingController::steps().isRunning());
    EXPECT_EQ(trace(), QStringList({"open failed"}));
    ASSERT_EQ(m_presenter.alertMessages(), QStringList{"The modem does not answer."});
    EXPECT_EQ(m_presenter.lastAlert().request.informativeText,
              "Norva cannot open the modem at " + path +
                  ": No such file or directory.\n\nMake sure that the modem is attached and "
                  "turned on, or choose another one in the Modem preferences.");
    // Together with the count of 1 after the second dial, this shows that a dial that opens its
    // port asks for no preferences.
    EXPECT_EQ(delegate.opened, 1);
    EXPECT_EQ(delegate.modemPane, 1);

    // A second try with the modem there dials.
    dialByModem(QStringLiteral("555"));
    m_clock.runAll();
    EXPECT_EQ(delegate.opened, 1);
    EXPECT_EQ(m_modem.receivedEndingWith("\n"), QByteArray("atdt555;\r\n"));
}

// Starting the second dial restores the first modem's port right away, yet each modem has received
// its own whole command.
TEST_F(EditorDialingControllerTest, NewDial_StopsTheOneGoingOut)
{
    dialByModem(QStringLiteral("111"));
    PseudoTerminalModem second(false);
    EditorDialingController::dialPhoneNumber(QStringLiteral("222"), second.path(),
                                             EditorDialingController::modemDialingMethod);
    expectRestored();
    m_clock.runAll();
    EXPECT_EQ(m_modem.receivedAfterAMoment(), QByteArray("atdt111;\r\n"));
    EXPECT_EQ(second.receivedAfterAMoment(), QByteArray("atdt222;\r\n"));
}

// Each tone heard whole, in order, one every quarter second: read back from the samples.
void expectTones(const QByteArray& samples, const QString& digits)
{
    // Accepts a start within 0.025 s of index × 0.25 and a length from 0.18 to 0.23 s, so each
    // tone ends before the next one starts.
    const QList<SpeakerRecorder::Tone> tones = SpeakerRecorder::decode(samples);
    EXPECT_EQ(SpeakerRecorder::digitsOf(tones), digits);
    for (qsizetype index = 0; index < tones.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_NEAR(tones.at(index).start, 0.25 * double(index), 0.025);
        EXPECT_GE(tones.at(index).seconds, 0.18);
        EXPECT_LE(tones.at(index).seconds, 0.23);
    }
}

TEST_F(EditorDialingControllerTest, Speaker_EveryDigitsToneWhole_OneStream_AQuarterSecondApart)
{
    // Digits repeated, and others skipped without a pause.
    EditorDialingController::dialPhoneNumber(QStringLiteral(" 555-1234"), QString(),
                                             EditorDialingController::speakerDialingMethod);
    // Handed over at once, as one stream: no tone waits for a timer or a device.
    EXPECT_EQ(m_speaker.playCount(), 1);
    expectTones(m_speaker.samples(), "5551234");
    // Two bytes per sample: seven digits at 0.25 s each come to 1.75 s of sound.
    EXPECT_NEAR(double(m_speaker.samples().size()) / 2 / DtmfTones::sampleRate, 7 * 0.25, 1e-3);
    // Right after the call, only the first digit's step and its first wait have run. The rest wait
    // on the clock.
    EXPECT_EQ(trace(), QStringList({"n222s_5", "0.25"}));
    m_clock.runAll();
    EXPECT_DOUBLE_EQ(m_clock.now(), 7 * 0.25);
    // Seven digits, each a tone step and a 0.25 wait, make 14 entries. Entry 6 is the fourth
    // digit, the "1".
    EXPECT_EQ(trace().size(), 14);
    EXPECT_EQ(trace().at(6), "n222s_1");
    // A dial that ran its course plays out; a new one is heard after it.
    EditorDialingController::dialPhoneNumber(QStringLiteral("9"), QString(),
                                             EditorDialingController::speakerDialingMethod);
    // The first dial has ended, so the new one does not stop the speaker, and its tone comes after
    // the seven already played.
    EXPECT_EQ(m_speaker.stopCount(), 0);
    expectTones(m_speaker.samples(), "55512349");
    EXPECT_EQ(m_modem.receivedAfterAMoment(), QByteArray());

    // Stopped before its last tone, a dial is silenced; nothing of it but a digit is left.
    m_clock.runAll();
    m_speaker.clear();
    EditorDialingController::dialPhoneNumber(QStringLiteral("123"), QString(),
                                             EditorDialingController::speakerDialingMethod);
    // At 0.3 the second tone has begun, so the cancel stops the speaker once.
    m_clock.advance(0.3);
    EditorDialingController::cancelDialing();
    EXPECT_EQ(m_speaker.stopCount(), 1);
    // Nor does a number without a digit open the speaker.
    EditorDialingController::dialPhoneNumber(QStringLiteral("-"), QString(),
                                             EditorDialingController::speakerDialingMethod);
    // The play count stays at the one play of "123" after the clear, since "-" yields no tone.
    EXPECT_EQ(m_speaker.playCount(), 1);
}

// Uses no fixture, so the waits run on the real timers through the event loop.
TEST(EditorDialingControllerClockTest, SystemClock_RunsTheWaitsOnTheEventLoop)
{
    ScriptedPresenter presenter;
    Presenter::setShared(&presenter);
    SpeakerRecorder speaker;
    QElapsedTimer timer;
    timer.start();
    EditorDialingController::dialPhoneNumber(QStringLiteral("12"), QString(),
                                             EditorDialingController::speakerDialingMethod);
    EXPECT_EQ(SpeakerRecorder::digitsOf(SpeakerRecorder::decode(speaker.samples())), "12");
    EXPECT_TRUE(QTest::qWaitFor([] { return !EditorDialingController::steps().isRunning(); }, 3000));
    // Two digits at 0.25 s each take 500 ms. The bound of 490 leaves 10 ms for coarse timers.
    EXPECT_GE(timer.elapsed(), 490);
    EXPECT_EQ(EditorDialingController::steps().trace(),
              QStringList({"n222s_1", "0.25", "n222s_2", "0.25"}));
    Presenter::setShared(nullptr);
}

} // namespace

// A port claimed for a test refuses a dial, whether the claim names the device or a link to it.
TEST_F(EditorDialingControllerTest, PortUnderTest_IsNotDialed_AndADialHoldsItFromTests)
{
    PreferencesDelegate delegate;
    Application::shared().setDelegate(&delegate);
    // The test may name the port by a link to it.
    const QString link = m_dir.filePath(QStringLiteral("modem"));
    ASSERT_TRUE(QFile::link(m_modem.path(), link));
    for (const QString& tested : {m_modem.path(), link}) {
        SCOPED_TRACE(tested.toStdString());
        // A claim is taken for each name in turn and released at the end of the loop, so the next
        // name starts unclaimed.
        ASSERT_TRUE(ModemPortClaims::claimForTest(tested));
        dialByModem(QStringLiteral("555-1234"));
        EXPECT_EQ(trace(), QStringList{"open failed"});
        ASSERT_EQ(m_presenter.alerts().size(), 1);
        EXPECT_EQ(m_presenter.alerts().constFirst().request.messageText,
                  "The modem is being tested.");
        // The dialing sheets' port is refused alike.
        ModemDialingPort sheetPort(ModemDialingPort::Command::OneWrite);
        // The sheets' port reports the refusal through errno as EBUSY and writes nothing to the
        // modem.
        EXPECT_EQ(sheetPort.openSerialPort(m_modem.path()), -1);
        EXPECT_EQ(errno, EBUSY);
        EXPECT_TRUE(m_modem.receivedAfterAMoment().isEmpty());
        ModemPortClaims::releaseTest(tested);
        m_presenter.clear();
    }

    dialByModem(QStringLiteral("555-1234"));
    EXPECT_EQ(m_modem.receivedEndingWith("\n"), QByteArray("atdt555-1234;\r\n"));
    // While the dial holds the port, a test cannot claim it even through the link. Once the 125
    // wait ends and the port is restored, the claim succeeds.
    EXPECT_FALSE(ModemPortClaims::claimForTest(link));
    m_clock.advance(125);
    expectRestored();
    EXPECT_TRUE(ModemPortClaims::claimForTest(m_modem.path()));
    ModemPortClaims::releaseTest(m_modem.path());
    EXPECT_TRUE(m_presenter.alerts().isEmpty());
}
