#pragma once
// What the benchmarks share: a CPU clock, a probe of the event loop's turns
// and the controller emulator running in a thread of its own, answering at
// once or after a given delay (a real controller takes about 20 ms).
#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QThread>
#include <QTimer>
#include <QElapsedTimer>
#include <QWaitCondition>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "device/link/Comm_unit.h"
#include "emulator/Emulator.h"
#include "frame/ProgramBlock.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"

namespace bench {

// A benchmark's application, on the headless platform unless another one is asked for.
class HeadlessApp {
 public:
  HeadlessApp(int& argc, char** argv) : FApp((UseOffscreen(), argc), argv) {}

 private:
  static void UseOffscreen() {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  TApplication FApp;
};

// Command-line argument Index as a whole number of at least Min; Fallback
// when it is not given.
inline int IntArg(int argc, char** argv, int Index, int Fallback, int Min) {
  return argc > Index ? std::max(Min, std::atoi(argv[Index])) : Fallback;
}

// The answer delay argument of a benchmark (ms, 0 when not given).
inline int AnswerDelayArg(int argc, char** argv, int Index) { return IntArg(argc, argv, Index, 0, 0); }

inline double CpuSeconds(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// The steady clock that both threads read (QElapsedTimer's clock), in microseconds.
inline qint64 SteadyUs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<qint64>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// Requests, wall and program CPU time of a measured run (summed over rounds
// with Add), and the stretches of the steady clock it ran in.
struct Figures {
  int requests = 0;
  double wallMs = 0;
  double cpuMs = 0;
  std::vector<std::pair<qint64, qint64>> spans;
  double PerRequest() const { return requests ? wallMs / requests : 0; }
  double CpuPerRequest() const { return requests ? cpuMs / requests : 0; }
  void Add(const Figures& f) {
    requests += f.requests;
    wallMs += f.wallMs;
    cpuMs += f.cpuMs;
    spans.insert(spans.end(), f.spans.begin(), f.spans.end());
  }
};

// Runs run once and measures it. requestCount counts the requests as they
// are made: the emulator's count of those it was sent (a unit observer), or
// the run's own where it makes them (bench_link_requests' loops).
template <typename Run>
Figures Measure(std::atomic<int>& requestCount, Run run) {
  const int before = requestCount.load();
  QElapsedTimer wall;
  wall.start();
  const qint64 from = SteadyUs();
  const double cpu0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
  run();
  Figures f;
  f.cpuMs = (CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu0) * 1000.0;
  f.wallMs = static_cast<double>(wall.nsecsElapsed()) / 1e6;
  f.spans.emplace_back(from, SteadyUs());
  f.requests = requestCount.load() - before;
  return f;
}

// One unit on the line as the emulator saw it: a unit it read from the PC
// or a write of its own, its size on the wire and the steady time its last
// byte had crossed the line.
struct LineUnit {
  bool fromPc = false;
  zemu::UnitKind kind = zemu::UnitKind::Junk;  // of a unit from the PC
  qsizetype bytes = 0;
  qint64 endUs = 0;
  qint64 readUs = 0;  // of a unit from the PC: when the emulator read its last byte from the pty
};

// The fixed delay before a unit may start once the unit it answers has
// arrived: the one-shot poll's 5 ms before an ENQ '1' of the PC, the
// emulator's answer delay before the controller's.
// previousFromPc is the PC's unit before it (nullptr: none).
using DelayRule = std::function<double(const LineUnit& unit, const LineUnit* previousFromPc)>;

// The PC's fixed delays, with a controller that answers at once.
inline double StandardDelayMs(const LineUnit& unit, const LineUnit* /*previousFromPc*/) {
  return unit.fromPc && unit.kind == zemu::UnitKind::Poll ? EnqTimerInterval : 0.0;
}

// The PC's fixed delays and the controller's answer delay.
inline DelayRule AnsweringAfter(int answerDelayMs) {
  return [answerDelayMs](const LineUnit& unit, const LineUnit* previousFromPc) {
    return unit.fromPc ? StandardDelayMs(unit, previousFromPc) : static_cast<double>(answerDelayMs);
  };
}

// The longest turn of the event loop while it runs: a precise 1 ms timer
// notes each of its ticks, and the longest gap between two, less the
// interval, is the longest time the loop was busy with something else.
class LoopProbe {
 public:
  LoopProbe() {
    FTimer.setTimerType(Qt::PreciseTimer);
    FTimer.setInterval(1);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Tick(); });
  }
  void Start() {
    FLongestUs = 0;
    FLastUs = SteadyUs();
    FTimer.start();
  }
  // Call where a measured step ends (a gap is closed there too).
  double StopMs() {
    Tick();
    FTimer.stop();
    return static_cast<double>(FLongestUs) / 1000.0;
  }

 private:
  void Tick() {
    const qint64 now = SteadyUs();
    FLongestUs = std::max(FLongestUs, now - FLastUs - 1000);
    FLastUs = now;
  }
  QTimer FTimer;
  qint64 FLastUs = 0, FLongestUs = 0;
};

// Thread CPU time spent inside calls made through wrap(), in milliseconds.
struct CpuMeter {
  double ms = 0;
  template <typename F>
  auto Wrap(F f) {
    return [this, f](auto&&... args) {
      const double cpu0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
      f(std::forward<decltype(args)>(args)...);
      ms += (CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu0) * 1000.0;
    };
  }
};

// The protocol's floor over the units that ended within [fromUs, toUs]: the
// time the same units need when each side answers the other's last unit at
// once (after the fixed delay of the rule) and every byte takes its time on
// the line, baud / 10 bytes per second (8N1), one line each way. So a unit
// that the PC writes while its own fixed delay runs (the 10 17 00 before the
// next poll) costs no time of its own. Milliseconds.
inline double LineFloorMs(const std::vector<LineUnit>& units, qint64 fromUs, qint64 toUs, int baud,
                          const DelayRule& delay) {
  const double bytesPerMs = baud / 10.0 / 1000.0;
  double lastEnd[2] = {0, 0};   // per side: when its last unit had crossed the line
  double lineFree[2] = {0, 0};  // per side: when its line is free again
  double end = 0;
  const LineUnit* previousFromPc = nullptr;
  for (const LineUnit& u : units) {
    if (u.endUs <= fromUs || u.endUs > toUs) continue;
    const int side = u.fromPc ? 1 : 0;
    const double start = std::max(lastEnd[1 - side] + delay(u, previousFromPc), lineFree[side]);
    const double finish = start + (bytesPerMs > 0 ? static_cast<double>(u.bytes) / bytesPerMs : 0.0);
    lastEnd[side] = lineFree[side] = finish;
    end = std::max(end, finish);
    if (u.fromPc) previousFromPc = &u;
  }
  return end;
}

// Where the wall time above the floor went, summed over the units that
// ended within [fromUs, toUs], in milliseconds: the PC's answers (from the
// controller's unit on the line to the emulator's read of the answer, less
// the fixed delay: the program's wake-up, handling and write, the pty and
// the emulator's own wake-up to read it), the emulator's reads (its pace of
// the PC's bytes ending later than the line would) and the emulator's
// answers (its writes later than the line would allow after the unit they
// answer).
struct Excess {
  double pcMs = 0;
  double pcAfterDelayMs = 0;  // of it, the answers that follow a fixed delay (the enquiry timer's polls)
  double emulatorReadMs = 0;
  double emulatorAnswerMs = 0;
  void Add(const Excess& e) {
    pcMs += e.pcMs;
    pcAfterDelayMs += e.pcAfterDelayMs;
    emulatorReadMs += e.emulatorReadMs;
    emulatorAnswerMs += e.emulatorAnswerMs;
  }
};

inline Excess LineExcess(const std::vector<LineUnit>& units, qint64 fromUs, qint64 toUs, int baud,
                         const DelayRule& delay) {
  Excess e;
  if (baud <= 0) return e;
  const double usPerByte = 10.0 * 1e6 / baud;
  const LineUnit* last[2] = {nullptr, nullptr};  // per side: its last unit
  const LineUnit* previousFromPc = nullptr;
  for (const LineUnit& u : units) {
    if (u.endUs <= fromUs || u.endUs > toUs) continue;
    const int side = u.fromPc ? 1 : 0;
    const double lineUs = static_cast<double>(u.bytes) * usPerByte;
    const LineUnit* other = last[1 - side];
    const double ownFree = last[side] ? static_cast<double>(last[side]->endUs) : 0.0;
    if (u.fromPc) {
      if (other && u.readUs > other->endUs) {
        const double fixed = delay(u, previousFromPc);
        const double late = std::max(0.0, (u.readUs - other->endUs) / 1000.0 - fixed);
        e.pcMs += late;
        if (fixed > 0) e.pcAfterDelayMs += late;
      }
      e.emulatorReadMs += std::max(0.0, (u.endUs - std::max<double>(u.readUs, ownFree) - lineUs) / 1000.0);
    } else if (other && u.endUs > other->endUs) {
      e.emulatorAnswerMs += std::max(
          0.0, (u.endUs - std::max<double>(other->endUs + delay(u, previousFromPc) * 1000.0, ownFree) - lineUs) /
                   1000.0);
    }
    last[side] = &u;
    if (u.fromPc) previousFromPc = &u;
  }
  return e;
}

// Setup runs in the emulator's thread before it serves (a device model to
// attach, an observer to install); whatever it creates must live as long as
// its arguments, so it gets a place to keep it alive: the thread's event loop.
class EmulatorThread : public QThread {
 public:
  using Setup = std::function<void(zemu::Emulator&, const std::function<void()>& serve)>;
  explicit EmulatorThread(Setup setup = {}) : FSetup(std::move(setup)) {}
  // Before start: pace the emulator at this line rate (0: no limit).
  void SetLineRate(int baud) { FBaud = baud; }
  int LineRate() const { return FBaud; }
  // Before start: the emulator answers each unit this long after it arrived.
  void SetAnswerDelayMs(int ms) { FAnswerDelayMs = ms; }
  int AnswerDelayMs() const { return FAnswerDelayMs; }
  // The fixed delays of this run (the PC's and the emulator's answer delay).
  DelayRule Delays() const { return AnsweringAfter(FAnswerDelayMs); }
  // After the thread ended: the units that crossed the line, in the order
  // they ended, and the protocol's floor of measured figures (0 without a
  // line rate).
  const std::vector<LineUnit>& LineUnits() const { return FUnits; }
  double FloorMs(const Figures& f) const { return FloorMs(f, Delays()); }
  double FloorMs(const Figures& f, const DelayRule& delay) const {
    if (FBaud <= 0) return 0;
    double sum = 0;
    for (const auto& [from, to] : f.spans) sum += LineFloorMs(FUnits, from, to, FBaud, delay);
    return sum;
  }
  Excess ExcessMs(const Figures& f) const { return ExcessMs(f, Delays()); }
  Excess ExcessMs(const Figures& f, const DelayRule& delay) const {
    Excess sum;
    for (const auto& [from, to] : f.spans) sum.Add(LineExcess(FUnits, from, to, FBaud, delay));
    return sum;
  }

  QString WaitForPath() {
    QMutexLocker lock(&FMutex);
    while (FPath.isEmpty()) FReady.wait(&FMutex);
    return FPath;
  }

 protected:
  void run() override {
    zemu::Emulator emulator;
    const qint64 epochUs = SteadyUs() - emulator.NowUs();
    emulator.SetReplyDelayMs(FAnswerDelayMs);
    emulator.SetByteGapMs(0);
    emulator.SetChunking(zemu::Chunking::UnitPerWrite);
    emulator.SetLineRate(FBaud);
    const std::function<void()> serve = [&] {
      {
        QMutexLocker lock(&FMutex);
        FPath = emulator.SlavePath();
        FReady.wakeAll();
      }
      exec();
    };
    if (FSetup)
      FSetup(emulator, serve);
    else
      serve();
    FBaud = emulator.LineRate();  // the setup may have set its own
    // A unit's last byte came in the last read handed on by then.
    const auto& arrivals = emulator.Arrivals();
    auto arrival = arrivals.begin();
    for (const zemu::Unit& u : emulator.Units()) {
      while (arrival != arrivals.end() && std::next(arrival) != arrivals.end() && std::next(arrival)->atUs <= u.atUs)
        ++arrival;
      const qint64 readUs = arrival != arrivals.end() ? arrival->readUs : u.atUs;
      FUnits.push_back(LineUnit{true, u.kind, u.wire.size(), epochUs + u.atUs, epochUs + readUs});
    }
    for (const zemu::WriteRecord& w : emulator.Writes())
      FUnits.push_back(LineUnit{false, zemu::UnitKind::Junk, w.bytes.size(), epochUs + w.atUs});
    std::stable_sort(FUnits.begin(), FUnits.end(),
                     [](const LineUnit& a, const LineUnit& b) { return a.endUs < b.endUs; });
  }

 private:
  Setup FSetup;
  int FBaud = 0;
  int FAnswerDelayMs = 0;
  std::vector<LineUnit> FUnits;
  QMutex FMutex;
  QWaitCondition FReady;
  QString FPath;
};

// The window benchmarks run on the program folder the build lays out beside
// them: its program definition sets the pages up as shipped.
inline void UseShippedProgramFolder() {
  plat::SetAppPath(QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../zolt-admin")).absolutePath());
}

// The run of a benchmark of the program's windows against a controller in a
// thread of its own: the application, the arguments [rounds [baud [answer
// delay]]], the program folder, the program's forms, the scripted dialogs
// (any box is answered at once and counted) and the controller, counting the
// requests it is sent, with the link open to it. Close ends the link and the
// controller; the forms are freed when the run ends.
class WindowBench {
 public:
  enum class Folder { Default, Shipped };
  using SetupOf = std::function<EmulatorThread::Setup(std::atomic<int>& requestCount)>;

  WindowBench(int& argc, char** argv, int defaultRounds, Folder folder, const SetupOf& setup)
      : FApp(argc, argv),
        rounds(IntArg(argc, argv, 1, defaultRounds, 1)),
        baud(IntArg(argc, argv, 2, 0, 0)),
        answerDelayMs(AnswerDelayArg(argc, argv, 3)),
        controller(setup(requestCount)) {
    if (folder == Folder::Shipped) UseShippedProgramFolder();
    CreateForms();
    dialogs.emplace();
    controller.SetLineRate(baud);
    controller.SetAnswerDelayMs(answerDelayMs);
    controller.start();
    OpenLink(controller.WaitForPath());
  }
  WindowBench(const WindowBench&) = delete;
  WindowBench& operator=(const WindowBench&) = delete;
  ~WindowBench() { FreeForms(); }

  void Close() {
    CloseLink();
    controller.quit();
    controller.wait();
  }

 private:
  HeadlessApp FApp;

 public:
  const int rounds;
  const int baud;
  const int answerDelayMs;
  std::atomic<int> requestCount{0};
  std::optional<plat::ScriptedDialogs> dialogs;
  EmulatorThread controller;
};

// What a page may take: with a line rate, the line's floor for the page's
// own exchanges plus 5 %; without one, the link's time per request times the
// page's requests, plus 5 %.
inline double PageBudgetMs(const Figures& link, const Figures& page, double pageFloorMs) {
  if (pageFloorMs > 0) return pageFloorMs * 1.05;
  return link.PerRequest() * page.requests * 1.05;
}

// One line of figures: requests, wall, program CPU, and with a line rate the
// floor and the wall's ratio to it, per request.
inline void PrintFigures(const char* what, const Figures& f, double floorMs) {
  std::printf("%s: %d requests, wall per request %.3f ms, program CPU per request %.3f ms", what, f.requests,
              f.PerRequest(), f.CpuPerRequest());
  if (floorMs > 0 && f.requests > 0)
    std::printf(", floor per request %.3f ms, wall / floor %.3f", floorMs / f.requests, f.wallMs / floorMs);
  std::printf("\n");
}

// Where the time above the floor went, per request.
inline void PrintExcess(const Figures& f, const Excess& e) {
  if (f.requests <= 0) return;
  std::printf(
      "  above the floor per request: PC answers %.3f ms (%.3f ms of it after the fixed delays), emulator reads %.3f "
      "ms, emulator answers %.3f ms\n",
      e.pcMs / f.requests, e.pcAfterDelayMs / f.requests, e.emulatorReadMs / f.requests,
      e.emulatorAnswerMs / f.requests);
}

}  // namespace bench
