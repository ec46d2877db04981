/*
 * Times the program's reaction to the emulator closing its end of the pty. One clock stamps the
 * close and the first scripted message box after it. The constructor installs an observer that
 * takes that stamp and still tells the emulator of every box; the destructor stops the poll and
 * puts back a forwarding-only observer. CloseWhen polls a condition every millisecond, and Report
 * then prints the delay and the CPU used in the following second.
 */
#include "tests/support/DeadPortWatch.h"

#include <QTimer>
#include <cctype>
#include <cstdio>
#include <sys/resource.h>

#include "emulator/Emulator.h"
#include "platform/Dialogs.h"
#include "platform/Pump.h"

namespace testsupport {

double ProcessCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  // Adds user and system time: 1 s 200000 µs of user time and 0 s 300000 µs of system time give
  // 1.5.
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

bool IsLostConnectionText(const QString& Text, const QString& Device) {
  // A prefix match; the cause that follows is not compared.
  return Text.startsWith(QStringLiteral("The connection to the controller on ") + Device + QStringLiteral(" was lost: "));
}

std::string CaseName(const char* Name) {
  std::string name;
  // Keeps only letters and digits: "group root" becomes "grouproot".
  for (const char* p = Name; *p; ++p)
    if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
  return name;
}

double CpuInTheSecondAfter() {
  const double before = ProcessCpuSeconds();
  // With a time scale of 0.5 this asks WaitFor for 2000 ms.
  plat::WaitFor(static_cast<int>(1000 / plat::TimeScale()));
  return ProcessCpuSeconds() - before;
}

TDeadPortWatch::TDeadPortWatch() {
  FClock.start();
  plat::SetScriptedMessageObserver([this](bool open) {
    // Only the first box after the close is stamped; once BoxShown() holds, later boxes leave
    // FBoxAt alone.
    if (open && Closed() && !BoxShown()) FBoxAt = FClock.elapsed();
    zemu::Emulator::MessageBoxShown(open);
  });
}

TDeadPortWatch::~TDeadPortWatch() {
  // The timer goes first, so its lambda, which captures this, cannot fire after destruction.
  FPoll.reset();
  plat::SetScriptedMessageObserver([](bool open) { zemu::Emulator::MessageBoxShown(open); });
}

void TDeadPortWatch::Close(zemu::Emulator& Emu) {
  FClosedAt = FClock.elapsed();
  Emu.ClosePty();
}

void TDeadPortWatch::CloseWhen(zemu::Emulator& Emu, std::function<bool()> When, std::function<void()> BeforeClose) {
  FPoll = std::make_unique<QTimer>();
  QObject::connect(FPoll.get(), &QTimer::timeout, [this, &Emu, When = std::move(When), BeforeClose = std::move(BeforeClose)] {
    // Checking Closed() first keeps an earlier manual Close from being followed by a second one.
    if (Closed() || !When()) return;
    FPoll->stop();
    if (BeforeClose) BeforeClose();
    Close(Emu);
  });
  FPoll->start(1);
}

void TDeadPortWatch::Report(const char* Name) {
  const double cpu = CpuInTheSecondAfter();
  std::printf("[ figures  ] %s: message %lld ms after the close; %.3f s CPU in the second after\n", Name,
              BoxShown() ? static_cast<long long>(FBoxAt - FClosedAt) : -1LL, cpu);
  std::fflush(stdout);
}

}  // namespace testsupport
