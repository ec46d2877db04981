// 1,000 exchange-code reads through the whole handshake against the
// controller emulator; prints the program's CPU time and the wall time per
// request, and both as ratios to the bare system calls. The emulator runs in
// a thread of its own so the GUI thread's CPU time is the program's alone; it
// answers each unit after the answer delay (ms, default 0; a real controller
// takes about 20). Run by hand:
//   bench_link_requests [count [baud [answer delay [rounds]]]]
// With a baud rate the emulator paces the line (19200: 1920 bytes/s) and the
// wall time is set against the protocol's floor (bench::LineFloorMs): every
// byte each way at the line rate plus the 2 x 5 ms enquiry delays of each
// request, of which the 10 17 00 that the PC writes at the start of one
// costs nothing. The same exchanges follow in the same run, against the
// same emulator, played with nothing but system calls (bench::BareClient)
// and played on Qt's event loop with nothing of the program (bench::QtClient:
// a socket notifier, the loop's wait, a precise timer: the least a program
// on that loop can spend). The requests are split into
// rounds (default 10), each a round of the program's followed by one of the
// bare client's and one of the Qt client's, so that all three sides see the
// same load of the machine.
#include <QApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <memory>

#include "bench/BareClient.h"
#include "bench/BenchSupport.h"
#include "bench/QtClient.h"
#include "device/link/Comm_unit.h"
#include "device/protocol/STD_Protocol_impl.h"
#include "emulator/Emulator.h"
#include "platform/Application.h"

namespace {

// One exchange-code read, byte for byte and delay for delay what the link
// writes, by a client of the benchmark's own (bench::BareClient or
// bench::QtClient); false when an answer is not the emulator's standard
// one. Like the link, it reads the end of the exchange before (10 17 00) in
// the request that follows it (none before a round's first request).
// Not inlined (nor the program's request below), so that an instruction
// counter can be pointed at each side.
template <typename Client>
[[gnu::noinline]] bool PlayRequest(Client& pc, const QByteArray& request, bool afterRequest) {
  const auto answered = [&pc](const QByteArray& unit, const char* answer, int size) {
    return pc.Write(unit) && pc.Take(size) == QByteArray(answer, size);
  };
  if (afterRequest && pc.Take(3) != QByteArray("\x10\x17\x00", 3)) return false;
  pc.DelayFromLastRead(EnqTimerInterval);
  if (!answered(QByteArray("\x05\x31", 2), "\x15\x03", 2) || !answered(QByteArray("\x05\x32", 2), "\x06", 1) ||
      !answered(request, "\x00\x06", 2) || !pc.Write(QByteArray("\x10\x17\x00", 3)))
    return false;
  pc.DelayFromLastRead(EnqTimerInterval);
  if (!pc.Write(QByteArray("\x05\x31", 2))) return false;
  QByteArray reply = pc.Take(4);
  if (reply.size() < 4) return false;
  reply += pc.Take(static_cast<std::uint8_t>(reply[3]) + 7 - static_cast<int>(reply.size()));
  const char ack[2] = {reply[0], 0x06};
  return pc.Write(QByteArray(ack, 2));
}

// One exchange-code read by the program: the request built and sent at the
// go-ahead of the polls, and its reply; false when none came.
[[gnu::noinline]] bool ProgramRequest(std::array<std::uint8_t, 257>& reply) {
  TCommandGuard guard;
  BuildReadExchangeCode(Link.LinkMsg, Link.TxSeq);
  return WaitReply(reply.data(), static_cast<int>(reply.size()));
}

}  // namespace

int main(int argc, char** argv) {
  bench::HeadlessApp app(argc, argv);
  const int count = bench::IntArg(argc, argv, 1, 1000, 1);
  const int baud = bench::IntArg(argc, argv, 2, 0, 0);
  const int answerDelayMs = bench::AnswerDelayArg(argc, argv, 3);
  const int rounds = std::min(count, bench::IntArg(argc, argv, 4, 10, 1));

  bench::EmulatorThread controller;
  controller.SetLineRate(baud);
  controller.SetAnswerDelayMs(answerDelayMs);
  controller.start();
  const QString portName = controller.WaitForPath();

  TMsg request;
  BuildReadExchangeCode(request, 0);
  const QByteArray requestBytes(reinterpret_cast<const char*>(request.FFrame.data()), request.FLength);

  std::array<std::uint8_t, 257> reply{};
  int failures = 0;
  int bareFailures = 0;
  int qtFailures = 0;
  std::atomic<int> requests{0};
  bench::Figures f, b, q;
  for (int round = 0; round < rounds && bareFailures == 0 && qtFailures == 0; ++round) {
    const int share = count / rounds + (round < count % rounds ? 1 : 0);
    OpenLink(portName);
    CheckTimer->SetEnabled(true);
    SendEnq();  // start the polling at once rather than at the first keep-alive tick
    f.Add(bench::Measure(requests, [&] {
      for (int i = 0; i < share; ++i) {
        if (!ProgramRequest(reply)) ++failures;
        ++requests;
      }
    }));
    const QString path = TVaComm::MapDeviceName(VACom->DeviceName);
    CloseLink();

    // A client's round: the answers to the last units before it settle
    // first, and it reads the end of its own last exchange.
    const auto play = [&](auto& client, bench::Figures& figures, int& clientFailures) {
      QThread::msleep(static_cast<unsigned long>(answerDelayMs) + 100);
      client.Flush();
      figures.Add(bench::Measure(requests, [&] {
        for (int i = 0; i < share && clientFailures == 0; ++i) {
          if (!PlayRequest(client, requestBytes, i > 0)) ++clientFailures;
          ++requests;
        }
      }));
      if (clientFailures == 0 && client.Take(3) != QByteArray("\x10\x17\x00", 3)) ++clientFailures;
    };
    {
      bench::BareClient bare(path);
      play(bare, b, bareFailures);
    }
    if (bareFailures == 0) {
      bench::QtClient qt(path);
      play(qt, q, qtFailures);
    }
  }
  controller.quit();
  controller.wait();

  std::printf("%d requests in %d rounds at %s, answer delay %d ms, %d failed\n", count, rounds,
              baud > 0 ? qPrintable(QStringLiteral("%1 baud").arg(baud)) : "no line rate", answerDelayMs, failures);
  bench::PrintFigures("exchange-code reads", f, controller.FloorMs(f));
  bench::PrintExcess(f, controller.ExcessMs(f));
  bench::PrintFigures("bare system calls", b, controller.FloorMs(b));
  bench::PrintExcess(b, controller.ExcessMs(b));
  bench::PrintFigures("Qt event loop", q, controller.FloorMs(q));
  bench::PrintExcess(q, controller.ExcessMs(q));
  if (b.requests > 0 && b.wallMs > 0 && b.cpuMs > 0)
    std::printf("program / bare: wall per request %.3f, CPU per request %.3f (target: CPU at most 1.2)\n",
                f.PerRequest() / b.PerRequest(), f.CpuPerRequest() / b.CpuPerRequest());
  if (b.requests > 0 && q.requests > 0 && b.wallMs > 0 && b.cpuMs > 0 && q.cpuMs > 0)
    std::printf("Qt event loop / bare: wall per request %.3f, CPU per request %.3f; program / Qt event loop: CPU per "
                "request %.3f\n",
                q.PerRequest() / b.PerRequest(), q.CpuPerRequest() / b.CpuPerRequest(),
                f.CpuPerRequest() / q.CpuPerRequest());
  if (bareFailures) std::printf("the bare exchange stopped: an answer was not the expected one\n");
  if (qtFailures) std::printf("the Qt event loop's exchange stopped: an answer was not the expected one\n");
  return failures == 0 && bareFailures == 0 && qtFailures == 0 ? 0 : 1;
}
