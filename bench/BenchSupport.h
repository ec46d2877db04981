#pragma once
// What the benchmarks share: a CPU clock and the controller emulator running
// in a thread of its own, answering at once, so the program's side is what
// the figures measure.
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QThread>
#include <QWaitCondition>
#include <ctime>
#include <functional>

#include "emulator/Emulator.h"

namespace bench {

inline double CpuSeconds(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Setup runs in the emulator's thread before it serves (a device model to
// attach, an observer to install); whatever it creates must live as long as
// its arguments, so it gets a place to keep it alive: the thread's event loop.
class EmulatorThread : public QThread {
 public:
  using Setup = std::function<void(zemu::Emulator&, const std::function<void()>& serve)>;
  explicit EmulatorThread(Setup setup = {}) : FSetup(std::move(setup)) {}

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
  }

 private:
  Setup FSetup;
  QMutex FMutex;
  QWaitCondition FReady;
  QString FPath;
};

}  // namespace bench
