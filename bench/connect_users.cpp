// A full connect to a master/slave system with sixteen full IWU cards, then
// the users of every card read line by line (as the Registration page reads a
// card), against the controller emulator (zero answer delay) in a thread of
// its own. Prints the wall and program CPU time of the whole run and per
// request. Run by hand:
//   bench_connect_users [rounds]
#include <QElapsedTimer>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>

#include "bench/BenchSupport.h"
#include "bench/FullSystem.h"
#include "device/Comm_unit.h"
#include "device/Func_Layer.h"
#include "device/ZOLT_Classes.h"
#include "emulator/DeviceKinds.h"
#include "emulator/DeviceModel.h"
#include "emulator/Emulator.h"
#include "frame/ProgramBlock.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"


int main(int argc, char** argv) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  TApplication app(argc, argv);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  CreateForms();
  plat::ScriptedDialogs dialogs;  // any box is answered at once and counted

  std::atomic<int> requestCount{0};
  // The controller: a master with its slave, every card full.
  bench::EmulatorThread controller(bench::FullMasterSlave(requestCount));
  controller.start();
  OpenLink(controller.WaitForPath());

  int failures = 0;
  int users = 0;
  QElapsedTimer wall;
  wall.start();
  const double cpu0 = bench::CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
  for (int round = 0; round < rounds; ++round) {
    if (Connect(round == 0) != ConnectDone) ++failures;
    const TIWUCard* card0 = ZoltSystem ? ZoltSystem->Card(0) : nullptr;
    users = bench::ReadRemainingUsers() + (card0 && card0->FUsersLoaded ? IwuLineCount : 0);
  }
  const double cpu = bench::CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu0;
  const double wallMs = static_cast<double>(wall.nsecsElapsed()) / 1e6;
  CloseLink();
  controller.quit();
  controller.wait();
  const int requests = requestCount.load();
  FreeForms();

  std::printf("%d rounds (connect + all users of 16 cards), %d failed, %d users in the last, %zu dialogs\n",
              rounds, failures, users, dialogs.Records().size());
  std::printf("%d requests in all (%d per round)\n", requests, requests / rounds);
  std::printf("wall per round:          %.1f ms\n", wallMs / rounds);
  std::printf("wall per request:        %.3f ms\n", wallMs / requests);
  std::printf("program CPU per request: %.3f ms\n", cpu * 1000.0 / requests);
  return failures == 0 && users == IwuCardSlots * IwuLineCount ? 0 : 1;
}
