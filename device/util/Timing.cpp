#include "device/util/Timing.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>

#include "platform/Pump.h"

namespace {

// The program milliseconds that take realMs real milliseconds under the time scale.
int ProgramMs(std::int64_t realMs) {
  const double scale = plat::TimeScale();
  const double ms = scale > 0 ? std::ceil(static_cast<double>(realMs) / scale) : static_cast<double>(realMs);
  if (ms < 1) return 1;
  if (ms > INT_MAX) return INT_MAX;
  return static_cast<int>(ms);
}

// Blocks in the event loop until leftRealMs() reaches 0 or the program terminates.
void WaitOut(const std::function<std::int64_t()>& leftRealMs) {
  plat::ProcessMessages();
  for (;;) {
    const std::int64_t left = leftRealMs();
    if (left <= 0 || plat::Terminated()) return;
    plat::WaitUntil([&] { return leftRealMs() <= 0; }, ProgramMs(left));
  }
}

}  // namespace

void TickDelay(int Ms) {
  if (Ms <= 0) {
    plat::ProcessMessages();
    return;
  }
  const std::uint32_t start = plat::GetTickCount();
  const std::int64_t target = plat::ScaledMs(Ms);
  // The difference modulo 2^32: a wrap of the tick counter does not extend the wait.
  WaitOut([&] { return target - static_cast<std::int64_t>(static_cast<std::uint32_t>(plat::GetTickCount() - start)); });
}

void DelayProcessMessages(int Ms) {
  if (Ms <= 0) return;
  const std::uint32_t start = plat::GetTickCount();
  const std::int64_t target = plat::ScaledMs(Ms);
  int remaining = Ms;
  while (remaining > 0 && !plat::Terminated()) {
    if (!plat::WaitForInput(remaining)) return;  // the time is up
    plat::ProcessMessages();
    const std::int64_t left =
        target - static_cast<std::int64_t>(static_cast<std::uint32_t>(plat::GetTickCount() - start));
    remaining = left > 0 ? ProgramMs(left) : 0;
  }
}

void PreciseDelay(int Ms) {
  const std::int64_t frequency = plat::PerformanceFrequency();
  if (frequency <= 0) {
    TickDelay(Ms);
    return;
  }
  if (Ms <= 0) {
    plat::ProcessMessages();
    return;
  }
  const std::int64_t counts = static_cast<std::int64_t>(plat::ScaledMs(Ms)) * frequency / 1000;
  const std::int64_t start = plat::PerformanceCounter();
  WaitOut([&] {
    const std::int64_t left = counts - (plat::PerformanceCounter() - start);
    // Whole milliseconds, rounded up, so a remainder below one millisecond still waits.
    return left <= 0 ? 0 : (left * 1000 + frequency - 1) / frequency;
  });
}
