// The ISDN / VoIP page reading all users of a card of 256 positions (every
// position held), measured against the link layer's connect to the same
// controller. With a baud rate the emulator paces the line and Read All may
// take no longer than the protocol's floor of its own exchanges plus 5 %;
// without one, no longer than the connect's time per request times its own
// number of requests, plus 5 %. The controller emulator runs in a thread of
// its own and answers after the answer delay (ms, default 0). Run by hand:
//   bench_isdn_read_all [rounds [baud [answer delay]]]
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

constexpr int Positions = 256;

bench::EmulatorThread::Setup FullIsdnCard(std::atomic<int>& requestCount) {
  return [&requestCount](zemu::Emulator& emulator, const std::function<void()>& serve) {
    zemu::DeviceModel model;
    zemu::ApplyKind(model, zemu::DeviceKind::IsdnVoip);
    model.nicMasterPart.allowedUsers = Positions;
    model.nicCapacity = Positions;
    for (int p = 0; p < Positions; ++p) {
      zemu::DeviceModel::NicUser u;
      u.localNo = QByteArray::number(1000 + p);
      u.ipei = QByteArray::number(10000 + p) + " " + QByteArray::number(1000000 + p);
      u.standbyText = "Standby " + QByteArray::number(p);
      u.acNo = "99";
      u.ppid = static_cast<std::uint16_t>(p);
      model.nicUsers[p] = u;
    }
    model.Attach(emulator);
    emulator.SetUnitObserver([&requestCount](const zemu::Unit& u) {
      if (u.kind == zemu::UnitKind::Request) ++requestCount;
    });
    serve();
  };
}

int UsersShown() {
  int users = 0;
  for (int row = 1; row < Form1->ISDNUserGrid->RowCount(); ++row) users += !Form1->ISDNUserGrid->Cells(1, row).isEmpty();
  return users;
}

}  // namespace

int main(int argc, char** argv) {
  bench::WindowBench run(argc, argv, 3, bench::WindowBench::Folder::Shipped, FullIsdnCard);
  const int rounds = run.rounds;
  std::atomic<int>& requestCount = run.requestCount;

  // The link alone: connects, after one that is not counted.
  Connect(true);
  Figures link;
  for (int round = 0; round < rounds * 20; ++round) {
    const Figures f = Measure(requestCount, [] { Connect(false); });
    link.Add(f);
  }

  // The window connects and sets the page up; then Read All, each round.
  Form1->ISDNUserGrid->SetTag(0);
  Form1->Show();
  Form1->FocusWelcomePage();
  Figures page;
  int failures = 0;
  for (int round = 0; round < rounds; ++round) {
    const Figures f = Measure(requestCount, [] { Form1->GetUserBtnClick(); });
    if (UsersShown() != Positions) ++failures;
    page.Add(f);
  }
  Form1->Timer1->SetEnabled(false);
  Form1->Hide();
  run.Close();

  const double linkFloorMs = run.controller.FloorMs(link), pageFloorMs = run.controller.FloorMs(page);
  const double budgetMs = bench::PageBudgetMs(link, page, pageFloorMs);
  std::printf("%d rounds; %d reads without all %d users\n", rounds, failures, Positions);
  bench::PrintFigures("connect", link, linkFloorMs);
  bench::PrintFigures("read all", page, pageFloorMs);
  std::printf("read all wall %.1f ms, budget %.1f ms (the line's floor + 5 %%; without a line rate the connect per request + 5 %%): %s\n", page.wallMs,
              budgetMs, page.wallMs <= budgetMs ? "within" : "OVER");
  return failures == 0 && page.wallMs <= budgetMs ? 0 : 1;
}
