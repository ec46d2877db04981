#include "tests/support/TimeFactor.h"

#include <QByteArray>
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

double FromMachine() {
  double factor = 1.0;
  if (Sanitized()) factor *= 2.0;     // every case runs about twice as long
  if (UsableCores() <= 2) factor *= 1.5;  // the run's other tests share fewer cores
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
