// 1,000 exchange-code reads through the whole handshake against the
// controller emulator (zero answer delay); prints the program's CPU time and
// the wall time per request. The emulator runs in a thread of its own so the
// GUI thread's CPU time is the program's alone. Run by hand:
//   bench_link_requests [count [baud]]
// With a baud rate the emulator paces the line (19200: 1920 bytes/s) and the
// wall time is set against the protocol's floor (bench::LineFloorMs): every
// byte each way at the line rate plus the 2 x 5 ms enquiry delays of each
// request, of which the 10 17 00 that the PC writes at the start of one
// costs nothing.
#include <QApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>
#include <array>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <memory>

#include "bench/BenchSupport.h"
#include "device/Comm_unit.h"
#include "device/STD_Protocol_impl.h"
#include "emulator/Emulator.h"
#include "platform/Application.h"

int main(int argc, char** argv) {
  bench::HeadlessApp app(argc, argv);
  const int count = bench::IntArg(argc, argv, 1, 1000, 1);
  const int baud = bench::IntArg(argc, argv, 2, 0, 0);

  bench::EmulatorThread controller;
  controller.SetLineRate(baud);
  controller.start();
  OpenLink(controller.WaitForPath());
  CheckTimer->SetEnabled(true);
  SendEnq();  // start the polling at once rather than at the first keep-alive tick

  std::array<std::uint8_t, 257> reply{};
  int failures = 0;
  std::atomic<int> requests{0};
  const bench::Figures f = bench::Measure(requests, [&] {
    for (int i = 0; i < count; ++i) {
      TCommandGuard guard;
      BuildReadExchangeCode(Link.LinkMsg, Link.TxSeq);
      if (!WaitReply(reply.data(), static_cast<int>(reply.size()))) ++failures;
      ++requests;
    }
  });
  CloseLink();
  controller.quit();
  controller.wait();

  std::printf("%d requests at %s, %d failed\n", count,
              baud > 0 ? qPrintable(QStringLiteral("%1 baud").arg(baud)) : "no line rate", failures);
  bench::PrintFigures("exchange-code reads", f, controller.FloorMs(f));
  return failures == 0 ? 0 : 1;
}
