// How late the platform's timers tick and its waits end, at time scale 1:
// for each interval, the earliest and latest of N rounds (default 5) beyond
// the interval. The tests hold that nothing comes early; how little late it
// comes depends on the machine's load, so it is measured here. Run by hand:
//   bench_timer_precision [rounds]
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

#include "bench/BenchSupport.h"
#include "platform/Pump.h"
#include "platform/Timer.h"

namespace {

struct Lateness {
  qint64 least = -1;
  qint64 most = -1;
  void Add(qint64 late) {
    least = least < 0 ? late : std::min(least, late);
    most = std::max(most, late);
  }
};

// Real milliseconds from enabling a timer of `interval` to its first tick.
qint64 FirstTick(int interval) {
  TTimer timer(nullptr, interval, false);
  QElapsedTimer clock;
  qint64 tick = -1;
  timer.OnTimer = [&] {
    if (tick < 0) tick = clock.elapsed();
  };
  clock.start();
  timer.SetEnabled(true);
  plat::WaitUntil([&] { return tick >= 0; }, interval + 10000);
  return tick;
}

// Real milliseconds that a wait with a deadline of `ms` and no event takes.
qint64 WaitOut(int ms) {
  QElapsedTimer clock;
  clock.start();
  plat::WaitUntil([] { return false; }, ms);
  return clock.elapsed();
}

// Runs `measure` (real milliseconds for a nominal `ms`) `rounds` times and
// prints how late it came; true when it ever came early.
bool Report(const char* what, const char* late, int ms, int rounds, qint64 (*measure)(int)) {
  Lateness lateness;
  bool early = false;
  for (int r = 0; r < rounds; ++r) {
    const qint64 took = measure(ms);
    early = early || took < ms;
    lateness.Add(took - ms);
  }
  std::printf("%s %5d ms: %s %lld to %lld ms late\n", what, ms, late, static_cast<long long>(lateness.least),
              static_cast<long long>(lateness.most));
  return early;
}

}  // namespace

int main(int argc, char** argv) {
  bench::HeadlessApp app(argc, argv);
  const int rounds = bench::IntArg(argc, argv, 1, 5, 1);
  bool early = false;
  for (int interval : {60, 500, 1000, 3000}) early = Report("timer", "first tick", interval, rounds, FirstTick) || early;
  for (int ms : {50, 300}) early = Report("wait ", "ends", ms, rounds, WaitOut) || early;
  if (early) std::printf("a tick or a wait came early\n");
  return early ? 1 : 0;
}
