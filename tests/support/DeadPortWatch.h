#pragma once
// The controller's end of the pty closed in the middle of a wait: when it was
// closed, when the program's first message box opened after it, and the
// process's CPU time in the second after that box. Prints the figures; the
// test checks no time (the bounds belong to the benchmarks).
#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <memory>
#include <string>

class QTimer;

namespace zemu {
class Emulator;
}

namespace testsupport {

class TDeadPortWatch {
 public:
  // Observes the scripted message boxes for its lifetime; the emulators are
  // told of each box all the same.
  TDeadPortWatch();
  ~TDeadPortWatch();
  TDeadPortWatch(const TDeadPortWatch&) = delete;
  TDeadPortWatch& operator=(const TDeadPortWatch&) = delete;

  // Closes the controller's end now.
  void Close(zemu::Emulator& Emu);
  // Closes it as soon as When() holds, looked at every millisecond of the
  // event loop until then; BeforeClose runs just before the close.
  void CloseWhen(zemu::Emulator& Emu, std::function<bool()> When, std::function<void()> BeforeClose = {});
  bool Closed() const { return FClosedAt >= 0; }
  // A message box opened since the close.
  bool BoxShown() const { return FBoxAt >= 0; }
  // Prints the name, the time from the close to the first box and the CPU
  // time of the second after (CpuInTheSecondAfter).
  void Report(const char* Name);

 private:
  QElapsedTimer FClock;
  std::unique_ptr<QTimer> FPoll;
  qint64 FClosedAt = -1;
  qint64 FBoxAt = -1;
};

// The lost-connection text for the device (its cause after it).
bool IsLostConnectionText(const QString& Text, const QString& Device);

// A case's name as a test name: its letters and digits.
std::string CaseName(const char* Name);

// User and system CPU time of the process so far, in seconds.
double ProcessCpuSeconds();

// Runs the event loop for one second of real time, whatever the time scale,
// and returns the process's CPU time in it: a program that keeps polling a
// lost port shows there.
double CpuInTheSecondAfter();

}  // namespace testsupport
