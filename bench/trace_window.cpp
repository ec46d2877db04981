// The trace window's cost: the idle link polls the controller emulator with
// the protocol log on, first with the trace window hidden, then with it
// shown, side by side in one run. Prints the program's CPU time as a share of
// one core each way, the lines the window took, its cost per line and the
// ratio shown / hidden (target at most 2). Run by hand:
//   bench_trace_window [seconds [answer delay]]
#include <QTemporaryDir>
#include <atomic>
#include <cstdio>

#include "bench/BenchSupport.h"
#include "device/events/TraceFeed.h"
#include "device/link/Comm_unit.h"
#include "frame/myDebug.h"
#include "platform/Paths.h"
#include "platform/Pump.h"

namespace {

struct Run {
  bench::Figures f;
  int lines = 0;
  double Share() const { return f.wallMs > 0 ? 100.0 * f.cpuMs / f.wallMs : 0.0; }
};

Run Measure(std::atomic<int>& polls, int seconds) {
  Run r;
  const int lines0 = DebugLineCount;
  r.f = bench::Measure(polls, [seconds] { plat::WaitFor(seconds * 1000); });
  r.lines = DebugLineCount - lines0;
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  bench::HeadlessApp app(argc, argv);
  const int seconds = bench::IntArg(argc, argv, 1, 10, 1);
  const int answerDelayMs = bench::AnswerDelayArg(argc, argv, 2);
  QTemporaryDir dir;
  plat::SetAppPath(dir.path());  // the protocol log goes there

  std::atomic<int> polls{0};
  bench::EmulatorThread controller([&polls](zemu::Emulator& emulator, const std::function<void()>& serve) {
    emulator.SetUnitObserver([&polls](const zemu::Unit& u) {
      if (u.kind == zemu::UnitKind::Poll) ++polls;
    });
    serve();
  });
  controller.SetAnswerDelayMs(answerDelayMs);
  controller.start();
  myDebugForm = new TmyDebugForm;
  LogEnabled = true;
  OpenLink(controller.WaitForPath());
  CheckTimer->SetEnabled(true);
  SendEnq();
  plat::WaitFor(500);  // the polling runs

  const Run hidden = Measure(polls, seconds);
  myDebugForm->Show();
  plat::WaitFor(200);
  const Run shown = Measure(polls, seconds);
  const int memoLines = myDebugForm->Memo->Lines().Count();
  myDebugForm->Hide();
  CloseLink();
  controller.quit();
  controller.wait();

  std::printf("idle link with the protocol log for 2 x %d s, answer delay %d ms\n", seconds, answerDelayMs);
  std::printf("trace window hidden: %d polls, CPU %.2f %% of a core\n", hidden.f.requests, hidden.Share());
  std::printf("trace window shown: %d polls, %d lines (%d in the memo), CPU %.2f %% of a core, %.3f ms per line\n",
              shown.f.requests, shown.lines, memoLines, shown.Share(),
              shown.lines ? shown.f.cpuMs / shown.lines : 0.0);
  const double ratio = hidden.Share() > 0 ? shown.Share() / hidden.Share() : 0.0;
  std::printf("shown / hidden: %.2f (target at most 2): %s\n", ratio, ratio <= 2.0 ? "within" : "OVER");
  delete myDebugForm;
  myDebugForm = nullptr;
  return shown.lines > 0 && ratio <= 2.0 ? 0 : 1;
}
