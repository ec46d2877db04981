#pragma once
// What the benchmarks share: a CPU clock and the controller emulator running
// in a thread of its own, answering at once, so the program's side is what
// the figures measure.
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QThread>
#include <QElapsedTimer>
#include <QWaitCondition>
#include <atomic>
#include <ctime>
#include <functional>

#include "emulator/Emulator.h"

namespace bench {

inline double CpuSeconds(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Requests, wall and program CPU time of a measured run (summed over rounds
// with Add).
struct Figures {
  int requests = 0;
  double wallMs = 0;
  double cpuMs = 0;
  double PerRequest() const { return requests ? wallMs / requests : 0; }
  void Add(const Figures& f) {
    requests += f.requests;
    wallMs += f.wallMs;
    cpuMs += f.cpuMs;
  }
};

// Runs run once and measures it; requestCount is counted by the emulator.
template <typename Run>
Figures Measure(std::atomic<int>& requestCount, Run run) {
  const int before = requestCount.load();
  QElapsedTimer wall;
  wall.start();
  const double cpu0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
  run();
  Figures f;
  f.cpuMs = (CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu0) * 1000.0;
  f.wallMs = static_cast<double>(wall.nsecsElapsed()) / 1e6;
  f.requests = requestCount.load() - before;
  return f;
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
  // After the thread ended: the bytes that crossed the line each way.
  qint64 BytesFromPc() const { return FFromPc; }
  qint64 BytesToPc() const { return FToPc; }

  QString WaitForPath() {
    QMutexLocker lock(&FMutex);
    while (FPath.isEmpty()) FReady.wait(&FMutex);
    return FPath;
  }

 protected:
  void run() override {
    zemu::Emulator emulator;
    emulator.SetReplyDelayMs(0);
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
    FFromPc = emulator.Received().size();
    FToPc = emulator.Sent().size();
  }

 private:
  Setup FSetup;
  int FBaud = 0;
  qint64 FFromPc = 0, FToPc = 0;
  QMutex FMutex;
  QWaitCondition FReady;
  QString FPath;
};

// The protocol's floor: every byte each way at the line rate (baud / 10
// bytes per second, 8N1) plus the fixed delays, in milliseconds.
inline double FloorMs(qint64 bytes, int baud, double fixedMs) {
  return baud > 0 ? static_cast<double>(bytes) * 1000.0 / (baud / 10.0) + fixedMs : fixedMs;
}

}  // namespace bench
