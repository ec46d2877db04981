// A full connect to a master/slave system with sixteen full IWU cards, then
// the users of every card read line by line (as the Registration page reads a
// card), against the controller emulator (zero answer delay) in a thread of
// its own. Prints the wall and program CPU time of the whole run and per
// request; with a baud rate the emulator paces the line and the wall time is
// set against the protocol's floor. Run by hand:
//   bench_connect_users [rounds [baud [answer delay]]]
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
#include "device/flows/Func_Layer.h"
#include "device/link/Comm_unit.h"
#include "device/model/ZOLT_Classes.h"
#include "emulator/DeviceKinds.h"
#include "emulator/DeviceModel.h"
#include "emulator/Emulator.h"
#include "frame/ProgramBlock.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"


int main(int argc, char** argv) {
  // The controller: a master with its slave, every card full.
  bench::WindowBench run(argc, argv, 5, bench::WindowBench::Folder::Default, bench::FullMasterSlave);
  const int rounds = run.rounds;

  int failures = 0;
  int users = 0;
  const bench::Figures f = bench::Measure(run.requestCount, [&] {
    for (int round = 0; round < rounds; ++round) {
      if (Connect(round == 0) != ConnectDone) ++failures;
      const TIWUCard* card0 = ZoltSystem ? ZoltSystem->Card(0) : nullptr;
      users = bench::ReadRemainingUsers() + (card0 && card0->FUsersLoaded ? IwuLineCount : 0);
    }
  });
  run.Close();

  std::printf("%d rounds (connect + all users of 16 cards), %d failed, %d users in the last, %zu dialogs\n",
              rounds, failures, users, run.dialogs->Records().size());
  std::printf("wall per round: %.1f ms\n", f.wallMs / rounds);
  bench::PrintFigures("connect and users", f, run.controller.FloorMs(f));
  return failures == 0 && users == IwuCardSlots * IwuLineCount ? 0 : 1;
}
