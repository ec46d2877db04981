// The program's resident memory over reconnects: each round closes the port,
// opens it again and lets the main window's Welcome page connect, as after a
// change of the port settings, against the controller emulator running as a
// program of its own (so its memory is not counted). Prints the resident
// memory after each tenth round, and the growth from round 20 to the last
// (at most 1 MB). Run by hand:
//   bench_reconnect_memory [rounds [answer delay]]
#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "bench/BenchSupport.h"
#include "device/flows/Func_Layer.h"
#include "device/link/Comm_unit.h"
#include "frame/ProgramBlock.h"
#include "mainwin/GUI.h"
#include "platform/Dialogs.h"

namespace {

// The process's resident memory, in MB.
double ResidentMb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

constexpr int FirstCountedRound = 20;
constexpr double AllowedGrowthMb = 1.0;

}  // namespace

int main(int argc, char** argv) {
  bench::HeadlessApp app(argc, argv);
  const int rounds = bench::IntArg(argc, argv, 1, 200, FirstCountedRound);
  const int answerDelayMs = bench::AnswerDelayArg(argc, argv, 2);
  bench::UseShippedProgramFolder();

  QProcess emulator;
  emulator.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../zolt-emulator"),
                 {QStringLiteral("--delay"), QString::number(answerDelayMs)});
  if (!emulator.waitForStarted()) {
    std::printf("the emulator does not start: %s\n", qPrintable(emulator.errorString()));
    return 2;
  }
  while (!emulator.canReadLine() && emulator.waitForReadyRead(10000)) {
  }
  const QString path = QString::fromLocal8Bit(emulator.readLine()).trimmed();
  if (path.isEmpty()) {
    std::printf("the emulator names no pty\n");
    return 2;
  }

  CreateForms();
  plat::ScriptedDialogs dialogs;
  OpenLink(path);
  Form1->Show();

  int failures = 0;
  double atFirstCounted = 0, last = 0;
  for (int round = 1; round <= rounds; ++round) {
    if (round > 1) {
      CloseLink();
      OpenLink(path);
    }
    Form1->FocusWelcomePage();
    if (!Form1->WorkingState()) ++failures;
    if (round % 10 == 0) {
      last = ResidentMb();
      if (round == FirstCountedRound) atFirstCounted = last;
      std::printf("round %d: resident %.2f MB\n", round, last);
      std::fflush(stdout);
    }
  }
  Form1->Timer1->SetEnabled(false);
  Form1->Hide();
  CloseLink();
  emulator.terminate();
  emulator.waitForFinished();

  const double growth = last - atFirstCounted;
  const int lastPrinted = rounds / 10 * 10;
  const int counted = std::max(1, lastPrinted - FirstCountedRound);
  std::printf("%d rounds, %d failed to connect, %zu dialogs; growth from round %d to %d: %.3f MB (%.1f kB a round), "
              "at most %.1f MB: %s\n",
              rounds, failures, dialogs.Records().size(), FirstCountedRound, lastPrinted, growth,
              growth * 1024.0 / counted, AllowedGrowthMb, growth <= AllowedGrowthMb ? "within" : "OVER");
  FreeForms();
  return failures == 0 && growth <= AllowedGrowthMb ? 0 : 1;
}
