// The idle link: the program polls a controller emulator (in a thread of its
// own) that answers after the answer delay (ms, default 0; a real controller
// takes about 20), and nothing else happens. Prints the polls
// per second, the program's CPU time as a share of one core and per poll
// cycle, and the event loop's turns per poll cycle (each a wake-up from
// poll()). With a baud rate the emulator paces the line. Run by hand:
//   bench_idle_link [seconds [baud [answer delay]]]
#include <QAbstractEventDispatcher>
#include <QObject>
#include <QThread>

#include <atomic>
#include <cstdio>

#include "bench/BareClient.h"
#include "bench/BenchSupport.h"
#include "device/link/Comm_unit.h"
#include "emulator/Emulator.h"
#include "platform/Application.h"
#include "platform/Pump.h"

namespace {

void PrintCpu(const char* what, const bench::Figures& f, std::pair<double, double> from,
              std::pair<double, double> to) {
  const double perSecond = f.wallMs > 0 ? f.requests * 1000.0 / f.wallMs : 0;
  const double perCycle = f.requests ? 1.0 / f.requests : 0.0;
  std::printf("%s: %d polls, %.1f polls/s; CPU %.2f %% of a core, %.1f us per poll cycle (user %.1f us, system %.1f us)\n",
              what, f.requests, perSecond, f.wallMs > 0 ? 100.0 * f.cpuMs / f.wallMs : 0.0,
              1000.0 * f.cpuMs * perCycle, 1000.0 * (to.first - from.first) * perCycle,
              1000.0 * (to.second - from.second) * perCycle);
}

}  // namespace

int main(int argc, char** argv) {
  bench::HeadlessApp app(argc, argv);
  const int seconds = bench::IntArg(argc, argv, 1, 10, 1);
  const int baud = bench::IntArg(argc, argv, 2, 0, 0);
  const int answerDelayMs = bench::AnswerDelayArg(argc, argv, 3);

  std::atomic<int> polls{0};
  bench::EmulatorThread controller([&polls](zemu::Emulator& emulator, const std::function<void()>& serve) {
    emulator.SetUnitObserver([&polls](const zemu::Unit& u) {
      if (u.kind == zemu::UnitKind::Poll) ++polls;
    });
    serve();
  });
  controller.SetLineRate(baud);
  controller.SetAnswerDelayMs(answerDelayMs);
  controller.start();
  OpenLink(controller.WaitForPath());
  CheckTimer->SetEnabled(true);
  SendEnq();
  plat::WaitFor(500);  // the polling runs

  int turns = 0;
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                   [&turns] { ++turns; });
  const auto use0 = bench::ThreadUserSystemMs();
  const bench::Figures f = bench::Measure(polls, [seconds] { plat::WaitFor(seconds * 1000); });
  const auto use1 = bench::ThreadUserSystemMs();
  const QString path = VACom ? TVaComm::MapDeviceName(VACom->DeviceName) : QString();
  CloseLink();

  // The same cycle with nothing but its four system calls: write 05 31,
  // poll() until the answer, read() it, sleep the enquiry delay.
  bench::BareClient bare(path);
  const auto bare0 = bench::ThreadUserSystemMs();
  const bench::Figures b = bench::Measure(polls, [&] {
    const qint64 end = bench::SteadyUs() + static_cast<qint64>(seconds) * 1000000;
    QThread::msleep(static_cast<unsigned long>(answerDelayMs) + 100);
    bare.Flush();  // the answer to the program's last poll
    bare.Take(0);
    while (bare.IsOpen() && bench::SteadyUs() < end) {
      bare.DelayFromLastRead(EnqTimerInterval);
      if (!bare.Write(QByteArray("\x05\x31", 2)) || bare.Take(2) != QByteArray("\x15\x03", 2)) break;
    }
  });
  const auto bare1 = bench::ThreadUserSystemMs();
  controller.quit();
  controller.wait();

  std::printf("idle link for %d s at %s, answer delay %d ms\n", seconds,
              baud > 0 ? qPrintable(QStringLiteral("%1 baud").arg(baud)) : "no line rate", answerDelayMs);
  PrintCpu("program", f, use0, use1);
  std::printf("  %.2f event-loop wake-ups per poll cycle\n", f.requests ? static_cast<double>(turns) / f.requests : 0.0);
  PrintCpu("bare system calls", b, bare0, bare1);
  return f.requests > 0 ? 0 : 1;
}
