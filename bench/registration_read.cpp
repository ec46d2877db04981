// The Registration page reading the users of all sixteen cards of a
// master/slave system (every card full), measured against the link layer
// reading the same lines right after a connect. With a baud rate the emulator
// paces the line and the page may take no longer than the protocol's floor of
// its own exchanges plus 5 %; without one, no longer than the link's time per
// request times its own number of requests, plus 5 %. The controller emulator
// runs in a thread of its own and answers after the answer delay (ms,
// default 0). Run by hand:
//   bench_registration_read [rounds [baud [answer delay]]]
#include <QElapsedTimer>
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
#include "mainwin/GUI.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"

namespace {

using bench::Figures;
using bench::Measure;

int UsersShown() {
  int users = 0;
  for (int row = 0; row < IwuLineCount; ++row) users += !Form1->Usergrid->Cells(2, row).isEmpty();
  return users;
}

}  // namespace

int main(int argc, char** argv) {
  bench::WindowBench run(argc, argv, 3, bench::WindowBench::Folder::Shipped, bench::FullMasterSlave);
  const int rounds = run.rounds;
  std::atomic<int>& requestCount = run.requestCount;

  // The link alone: a connect and every line of cards 1-15, after one
  // connect that is not counted (the first waits for the controller).
  Connect(true);
  Figures link;
  for (int round = 0; round < rounds; ++round) {
    const Figures f = Measure(requestCount, [] {
      Connect(false);
      bench::ReadRemainingUsers();
    });
    link.Add(f);
  }

  // The window connects, then the page shows every card, each read afresh.
  Form1->Show();
  Form1->FocusWelcomePage();
  Figures page;
  int failures = 0;
  for (int round = 0; round < rounds; ++round) {
    if (!ZoltSystem) {
      ++failures;
      break;
    }
    for (int card = 0; card < IwuCardSlots; ++card)
      if (TIWUCard* c = ZoltSystem->Card(card)) c->FUsersLoaded = false;
    const Figures f = Measure(requestCount, [&failures] {
      for (int card = 0; card < IwuCardSlots; ++card) {
        Form1->IWUCombo->SetText(QString::number(card));
        Form1->IWUComboChange();
        if (UsersShown() != IwuLineCount) ++failures;
      }
    });
    page.Add(f);
  }
  Form1->Timer1->SetEnabled(false);
  Form1->Hide();
  run.Close();

  const double linkFloorMs = run.controller.FloorMs(link), pageFloorMs = run.controller.FloorMs(page);
  const double budgetMs = bench::PageBudgetMs(link, page, pageFloorMs);
  std::printf("%d rounds; %d cards shown without all their users\n", rounds, failures);
  bench::PrintFigures("link", link, linkFloorMs);
  bench::PrintFigures("page", page, pageFloorMs);
  std::printf("page wall %.1f ms, budget %.1f ms (the line's floor + 5 %%; without a line rate the link per request + 5 %%): %s\n", page.wallMs,
              budgetMs, page.wallMs <= budgetMs ? "within" : "OVER");
  return failures == 0 && page.wallMs <= budgetMs ? 0 : 1;
}
