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

}  // namespace

int main(int argc, char** argv) {
  bench::HeadlessApp app(argc, argv);
  const int rounds = bench::IntArg(argc, argv, 1, 5, 1);
  bool early = false;
  for (int interval : {60, 500, 1000, 3000}) {
    Lateness late;
    for (int r = 0; r < rounds; ++r) {
      const qint64 tick = FirstTick(interval);
      early = early || tick < interval;
      late.Add(tick - interval);
    }
    std::printf("timer %5d ms: first tick %lld to %lld ms late\n", interval, static_cast<long long>(late.least),
                static_cast<long long>(late.most));
  }
  for (int ms : {50, 300}) {
    Lateness late;
    for (int r = 0; r < rounds; ++r) {
      const qint64 waited = WaitOut(ms);
      early = early || waited < ms;
      late.Add(waited - ms);
    }
    std::printf("wait  %5d ms: ends %lld to %lld ms late\n", ms, static_cast<long long>(late.least),
                static_cast<long long>(late.most));
  }
  if (early) std::printf("a tick or a wait came early\n");
  return early ? 1 : 0;
}
