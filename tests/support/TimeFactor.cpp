#include "tests/support/TimeFactor.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QList>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

// Built with AddressSanitizer (gcc and clang say so differently).
constexpr bool Sanitized() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

// This thread's time on a core and time waiting for one, in nanoseconds, as
// the scheduler counts them; false where the kernel does not say.
bool ReadSchedStat(double& run, double& wait) {
  QFile f(QStringLiteral("/proc/thread-self/schedstat"));
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QList<QByteArray> fields = f.readAll().simplified().split(' ');
  if (fields.size() < 2) return false;
  bool okRun = false;
  bool okWait = false;
  run = fields[0].toDouble(&okRun);
  wait = fields[1].toDouble(&okWait);
  return okRun && okWait;
}

// How much longer than its CPU time a busy thread takes here now: spins for
// 40 ms and compares its time on a core with the time it waited for one. A
// quiet machine gives 1; a core shared with n other busy threads about n + 1.
// Bounded to 1..1.5: a load that comes and goes is met by the cores' share
// below, this only adds for a machine busy from the start.
double Contention() {
  double run0 = 0, wait0 = 0;
  if (!ReadSchedStat(run0, wait0)) return 1.0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(40);
  volatile unsigned spin = 0;
  while (std::chrono::steady_clock::now() < until) spin = spin + 1;
  double run1 = 0, wait1 = 0;
  if (!ReadSchedStat(run1, wait1) || run1 <= run0) return 1.0;
  const double ratio = ((run1 - run0) + (wait1 - wait0)) / (run1 - run0);
  return std::clamp(ratio, 1.0, 1.5);
}

double FromMachine() {
  double factor = 1.0;
  if (Sanitized()) factor *= 2.0;     // every case runs about twice as long
  // The run's other tests share the cores: CTest runs as many programs at
  // once as there are cores, so a program under test gets no larger share on
  // sixteen cores than on two, and at the run's start (every program and its
  // emulator starting at once) a wake-up may wait a hundred milliseconds or
  // more on either. One core alone gives the program and the emulator beside
  // it half a core each.
  factor *= 3.0;
  return factor * Contention();       // and other work on the machine takes its share
}

double Compute() {
  bool ok = false;
  const double set = qEnvironmentVariable("ZOLT_TEST_TIME_FACTOR").toDouble(&ok);
  if (ok && std::isfinite(set) && set > 0) return set;
  return FromMachine();
}

}  // namespace

double testsupport::SuiteTimeFactor() {
  static const double factor = Compute();
  return factor;
}

void testsupport::ReportTimeFactor() {
  if (::testing::GTEST_FLAG(list_tests)) return;  // CTest reads that list: no line of ours in it
  std::printf("[ factor   ] deadlines stretched %.2f times\n", SuiteTimeFactor());
  std::fflush(stdout);
}
