#pragma once
// Waits on the emulated controller that several test fixtures share.
#include "emulator/Emulator.h"
#include "platform/Pump.h"

namespace testsupport {

// Waits until the program has polled the controller since its log was last
// cleared and the answer has gone out: a poll the program wrote into a
// silence or before a reset no longer holds its next request back.
inline bool PolledAndAnswered(const zemu::Emulator& emu) {
  return plat::WaitUntil(
      [&emu] { return emu.Received().contains(zemu::FromHex("05 31")) && !emu.Sent().isEmpty() && emu.OutputIdle(); },
      100000);
}

}  // namespace testsupport
