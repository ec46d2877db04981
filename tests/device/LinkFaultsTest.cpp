// Faults on the link against the emulated controller: stray bytes and junk
// on an idle link leave it polling.
#include <gtest/gtest.h>

#include <QTimer>
#include <random>

#include "tests/device/EmulatedController.h"

namespace {

using ctltest::EmulatedController;

class LinkFaults : public EmulatedController {
 protected:
  void SetUp() override {
    EmulatedController::SetUp();
    zemu::ApplyKind(Model, zemu::DeviceKind::Solo);
    ASSERT_EQ(OpenAndConnect(), 1);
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
  EXPECT_GE(PollsAfterTwoSeconds(), NormalPolling);
  EXPECT_FALSE(Link.CommandMode);
}

}  // namespace
