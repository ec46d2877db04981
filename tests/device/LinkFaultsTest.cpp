// Faults on the link against the emulated controller: stray bytes and junk
// on an idle link leave it polling; a controller that goes away ends the
// connect at once with one message, and an idle link reports it once; reply
// time-outs while the controller answers every poll answer each of its units
// once; a request after the controller fell silent polls at once; a
// keep-alive tick polls no second time beside the controller's unread answer;
// a poll that finds the hang-up first tells the lost connection.
#include <gtest/gtest.h>
#include "tests/support/TimeFactor.h"

#include <QElapsedTimer>
#include <QTimer>
#include <random>

#include "device/api/Comm_commands.h"
#include "device/events/DeviceTexts.h"
#include "device/link/Comm_exchange.h"

#include "tests/device/EmulatedController.h"

namespace {

using ctltest::EmulatedController;

class LinkFaults : public EmulatedController {
 protected:
  void SetUp() override {
    EmulatedController::SetUp();
    zemu::ApplyKind(Model, zemu::DeviceKind::Solo);
    zemu::FillUsers(Model, 0, 3);
  }
  void Connected() {
    ASSERT_EQ(OpenAndConnect(), ConnectDone);
    Dialogs().ClearRecords();
  }

  // Polls the controller saw in the three seconds that begin 2 s from now.
  std::size_t PollsAfterTwoSeconds() {
    plat::WaitFor(2000);
    const std::size_t before = Emu().CountOf(zemu::UnitKind::Poll);
    plat::WaitFor(3000);
    return Emu().CountOf(zemu::UnitKind::Poll) - before;
  }
};

// An idle link polls every few milliseconds; in command mode it polls once
// in two seconds.
constexpr std::size_t NormalPolling = 8;

TEST_F(LinkFaults, StrayBytesAndJunkLeaveTheLinkPolling) {
  Connected();
  // The text settle time scaled to 60 ms: a loaded or sanitized run's pauses
  // in the flood stay below it, as a real line's do below 300 ms.
  plat::SetTimeScale(testsupport::Stretched(0.2));
  Emu().SetTimeScale(testsupport::Stretched(0.2));
  ASSERT_GE(PollsAfterTwoSeconds(), NormalPolling) << "the idle link polls";
  for (const char stray : {' ', '\n'}) {
    SCOPED_TRACE(int(stray));
    Emu().SendRaw(QByteArray(1, stray));
    EXPECT_GE(PollsAfterTwoSeconds(), NormalPolling);
    EXPECT_FALSE(Link.CommandMode);
  }

  // 30 s of random bytes between the controller's answers.
  std::mt19937 rng(26);
  QTimer flood;
  flood.setInterval(1);
  QObject::connect(&flood, &QTimer::timeout, [&] {
    QByteArray junk(16, '\0');
    for (char& b : junk) b = static_cast<char>(rng() & 0xFF);
    Emu().SendRaw(junk);
  });
  flood.start();
  plat::WaitFor(30000);
  flood.stop();
  // The flood ends on a byte that is no text: junk whose tail is a line start,
  // text and then silence is what a controller in command mode sends, and the
  // link rightly takes it so.
  Emu().SendRaw(QByteArray(1, '\x7F'));
  EXPECT_GE(PollsAfterTwoSeconds(), NormalPolling);
  EXPECT_FALSE(Link.CommandMode);
}

}  // namespace

TEST_F(LinkFaults, ControllerGoneMidConnectEndsTheConnectWithOneMessage) {
  const QString device = Emu().SlavePath();
  QElapsedTimer sinceKill;
  // The controller goes away while the connect reads the first card.
  Emu().SetUnitObserver([&](const zemu::Unit& u) {
    if (u.kind == zemu::UnitKind::Request && u.cls == 0x23 && !sinceKill.isValid()) {
      sinceKill.start();
      QTimer::singleShot(0, [this] { KillController(); });
    }
  });
  OpenLink(device);
  EXPECT_EQ(Connect(true), ConnectFailed) << "the question is answered No";
  ASSERT_TRUE(sinceKill.isValid());
  EXPECT_LT(sinceKill.elapsed(), RcvTimerInterval * plat::TimeScale()) << "no request waits out its time-out";
  const QStringList texts = MessageTexts();
  ASSERT_EQ(texts.size(), 2) << texts.join(" | ").toStdString();
  EXPECT_TRUE(texts[0].contains(device)) << texts[0].toStdString();
  EXPECT_TRUE(texts[1].startsWith(DeviceText(TDeviceText::FuncText2))) << "the no-communication question";
  EXPECT_EQ(ZoltSystem, nullptr) << "no model of a dead controller";
}

TEST_F(LinkFaults, ControllerGoneWhileIdleIsReportedOnce) {
  Connected();
  KillController();
  plat::WaitFor(60000);
  // The connect's lost-connection text, not "Communication Error".
  EXPECT_EQ(MessageTexts(), QStringList{PortLostText()});
  EXPECT_TRUE(PortLostText().startsWith("The connection to the controller on ")) << PortLostText().toStdString();
  EXPECT_TRUE(Link.PortLost);
  // A wait on the lost port ends at once with its own ending.
  QElapsedTimer t;
  t.start();
  QString s;
  ReadSystemInfo(s);
  EXPECT_EQ(Link.LastWaitEnd, TWaitEnd::PortLost);
  EXPECT_LT(t.elapsed(), RcvTimerInterval * plat::TimeScale());
}

// A controller locked by its password accepts the identity request and sends
// no identity, but it answers every poll: the reply time runs out while the
// poll chain runs. With its bytes arriving one at a time, the time-out must
// not add a poll of its own beside the chain's: each unit of the controller
// gets at most one answer (the emulator reports a second one as a protocol
// error, which fails the case).
TEST_F(LinkFaults, ReplyTimeOutsOfALockedControllerAnswerEachUnitOnce) {
  Front().SetLocked(true);
  Emu().SetChunking(zemu::Chunking::ByteByByte);
  // A reply time-out takes 100 ms: the chain's polls come faster than the
  // controller's byte-by-byte answers, so a poll is almost always outstanding.
  plat::SetTimeScale(testsupport::Stretched(0.01));
  Emu().SetTimeScale(testsupport::Stretched(0.01));
  OpenLink(Emu().SlavePath());
  for (int cycle = 0; cycle < 20; ++cycle) {
    QString identity;
    ReadSystemInfo(identity);
    ASSERT_TRUE(identity.isEmpty()) << "cycle " << cycle;
    ASSERT_EQ(Link.LastWaitEnd, TWaitEnd::TimedOut) << "cycle " << cycle;
  }
  EXPECT_TRUE(Emu().ProtocolErrors().empty());
}

// The keep-alive is off (a form's own traffic) and the controller fell silent
// with the PC's poll unanswered: the poll chain has ended. A request then
// polls at once, so the controller, answering again, gets it within one
// poll cycle.
TEST_F(LinkFaults, ARequestAfterTheControllerFellSilentPollsAtOnce) {
  Connected();
  Model.statusLevel = 2;
  const TKeepAlivePause pause;
  Emu().SetSilent(true);
  ASSERT_TRUE(plat::WaitUntil([] { return Exchange.ControllerSilent(); }, 2 * RcvTimerInterval));
  Emu().SetSilent(false);
  Emu().ClearLog();
  QElapsedTimer t;
  t.start();
  EXPECT_EQ(ReadStatusMessageLevel(), 2);
  EXPECT_LT(t.elapsed(), CheckTimerInterval * plat::TimeScale()) << "within one poll cycle";
  EXPECT_EQ(Emu().CountOf(zemu::UnitKind::Request), 1u);
}

// A busy event loop runs the keep-alive tick before the read of bytes that
// have come: the controller's late answer to the PC's poll is in the port,
// unread. The tick polls no second time beside it (the engine answers it once
// it has read it), or the controller would get two answers to its one unit.
TEST_F(LinkFaults, AKeepAliveTickDoesNotPollBesideTheControllersUnreadAnswer) {
  Connected();
  const TKeepAlivePause pause;
  Emu().SetSilent(true);
  ASSERT_TRUE(plat::WaitUntil([] { return Exchange.ControllerSilent(); }, 2 * RcvTimerInterval));
  Emu().SendRaw(QByteArray::fromHex("1503"));  // its idle answer, late
  // The system hands the bytes to the PC's end soon; no event is run meanwhile.
  QElapsedTimer arriving;
  arriving.start();
  while (!VACom->InputWaiting() && arriving.elapsed() < 1000) {
  }
  ASSERT_TRUE(VACom->InputWaiting());
  CheckTimerTimer();
  CheckTimerTimer();
  EXPECT_TRUE(Exchange.ControllerSilent()) << "the tick wrote a poll while the controller's answer was unread";
  // Read, it is answered.
  ASSERT_TRUE(plat::WaitUntil([] { return !Exchange.ControllerSilent(); }, 2 * RcvTimerInterval));
}

// The controller's end goes away and the PC's next poll is written before
// the event loop has read the hang-up: the failed write tells the lost
// connection, as the read would have, not "Communication Error".
TEST_F(LinkFaults, APollThatFindsTheHangUpFirstTellsTheLostConnection) {
  Connected();
  const TKeepAlivePause pause;
  ASSERT_TRUE(plat::WaitUntil([] { return !Exchange.ControllerSilent() && Exchange.PollAllowed(); }, RcvTimerInterval));
  Emu().ClosePty();
  EXPECT_EQ(Exchange.WritePoll(), -1);
  const QStringList texts = MessageTexts();
  ASSERT_EQ(texts.size(), 1) << texts.join(QStringLiteral(" | ")).toStdString();
  EXPECT_EQ(texts[0].toStdString(), PortLostText().toStdString());
  EXPECT_TRUE(PortLostText().contains(QStringLiteral("the line hung up"))) << PortLostText().toStdString();
}
