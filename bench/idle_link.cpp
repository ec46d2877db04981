// The idle link: the program polls a controller emulator that answers at
// once (in a thread of its own) and nothing else happens. Prints the polls
// per second, the program's CPU time as a share of one core and per poll
// cycle, and the event loop's turns per poll cycle (each a wake-up from
// poll()). With a baud rate the emulator paces the line. Run by hand:
//   bench_idle_link [seconds [baud]]
#include <QAbstractEventDispatcher>
#include <QObject>
#include <sys/resource.h>

#include <atomic>
#include <cstdio>

#include "bench/BenchSupport.h"
#include "device/Comm_unit.h"
#include "emulator/Emulator.h"
#include "platform/Application.h"
#include "platform/Pump.h"

namespace {

// The calling thread's user and system CPU time, in milliseconds.
std::pair<double, double> ThreadUserSystemMs() {
  rusage use{};
  getrusage(RUSAGE_THREAD, &use);
  const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  return {ms(use.ru_utime), ms(use.ru_stime)};
}

}  // namespace

int main(int argc, char** argv) {
  bench::HeadlessApp app(argc, argv);
  const int seconds = bench::IntArg(argc, argv, 1, 10, 1);
  const int baud = bench::IntArg(argc, argv, 2, 0, 0);

  std::atomic<int> polls{0};
  bench::EmulatorThread controller([&polls](zemu::Emulator& emulator, const std::function<void()>& serve) {
    emulator.SetUnitObserver([&polls](const zemu::Unit& u) {
      if (u.kind == zemu::UnitKind::Poll) ++polls;
    });
    serve();
  });
  controller.SetLineRate(baud);
  controller.start();
  OpenLink(controller.WaitForPath());
  CheckTimer->SetEnabled(true);
  SendEnq();
  plat::WaitFor(500);  // the polling runs

  int turns = 0;
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                   [&turns] { ++turns; });
  const auto [user0, system0] = ThreadUserSystemMs();
  const bench::Figures f = bench::Measure(polls, [seconds] { plat::WaitFor(seconds * 1000); });
  const auto [user1, system1] = ThreadUserSystemMs();
  CloseLink();
  controller.quit();
  controller.wait();

  const double perSecond = f.wallMs > 0 ? f.requests * 1000.0 / f.wallMs : 0;
  std::printf("idle link for %d s at %s: %d polls, %.1f polls/s\n", seconds,
              baud > 0 ? qPrintable(QStringLiteral("%1 baud").arg(baud)) : "no line rate", f.requests, perSecond);
  std::printf("program CPU: %.2f %% of a core, %.1f us per poll cycle; %.2f event-loop wake-ups per poll cycle\n",
              f.wallMs > 0 ? 100.0 * f.cpuMs / f.wallMs : 0.0, f.requests ? 1000.0 * f.cpuMs / f.requests : 0.0,
              f.requests ? static_cast<double>(turns) / f.requests : 0.0);
  std::printf("of it in the program itself %.1f us, in the system %.1f us per poll cycle\n",
              f.requests ? 1000.0 * (user1 - user0) / f.requests : 0.0,
              f.requests ? 1000.0 * (system1 - system0) / f.requests : 0.0);
  return f.requests > 0 ? 0 : 1;
}
