#include "tests/support/TimeFactor.h"

#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <sched.h>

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

// The cores this process may run on (taskset and cgroups narrow them).
int UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return CPU_COUNT(&set);
}

// Runnable work per usable core over the last minute, 1 to 3: a second build
// beside the run leaves each test a smaller share of a core, so its replies
// take longer in wall time. Where the load cannot be read, 1.
double LoadPerCore(int cores) {
  QFile file(QStringLiteral("/proc/loadavg"));
  if (!file.open(QIODevice::ReadOnly)) return 1.0;
  bool ok = false;
  const double load = file.readLine().split(' ').value(0).toDouble(&ok);
  if (!ok || !std::isfinite(load)) return 1.0;
  return std::clamp(load / cores, 1.0, 3.0);
}

double FromMachine() {
  const int cores = UsableCores();
  double factor = 1.0;
  if (Sanitized()) factor *= 2.0;     // every case runs about twice as long
  if (cores <= 2) factor *= 1.5;      // the run's other tests share fewer cores
  factor *= LoadPerCore(cores);
  return factor;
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
