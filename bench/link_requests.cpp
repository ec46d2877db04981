// 1,000 exchange-code reads through the whole handshake against the
// controller emulator; prints the program's CPU time and the wall time per
// request, and both as ratios to the bare system calls. The emulator runs in
// a thread of its own so the GUI thread's CPU time is the program's alone; it
// answers each unit after the answer delay (ms, default 0; a real controller
// takes about 20). Run by hand:
//   bench_link_requests [count [baud [answer delay]]]
// With a baud rate the emulator paces the line (19200: 1920 bytes/s) and the
// wall time is set against the protocol's floor (bench::LineFloorMs): every
// byte each way at the line rate plus the 2 x 5 ms enquiry delays of each
// request, of which the 10 17 00 that the PC writes at the start of one
// costs nothing. The same exchanges played with nothing but system calls
// (bench::BareClient) follow in the same run, against the same emulator.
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

#include "bench/BareClient.h"
#include "bench/BenchSupport.h"
#include "device/link/Comm_unit.h"
#include "device/protocol/STD_Protocol_impl.h"
#include "emulator/Emulator.h"
#include "platform/Application.h"

namespace {

// One exchange-code read, byte for byte and delay for delay what the link
// writes, with nothing but system calls; false when an answer is not the
// emulator's standard one.
bool BareRequest(bench::BareClient& pc, const QByteArray& request) {
  const auto answered = [&pc](const QByteArray& unit, const char* answer, int size) {
    return pc.Write(unit) && pc.Take(size) == QByteArray(answer, size);
  };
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
  return answered(QByteArray(ack, 2), "\x10\x17\x00", 3);
}

}  // namespace

int main(int argc, char** argv) {
  bench::HeadlessApp app(argc, argv);
  const int count = bench::IntArg(argc, argv, 1, 1000, 1);
  const int baud = bench::IntArg(argc, argv, 2, 0, 0);
  const int answerDelayMs = bench::AnswerDelayArg(argc, argv, 3);

  bench::EmulatorThread controller;
  controller.SetLineRate(baud);
  controller.SetAnswerDelayMs(answerDelayMs);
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
  const QString path = TVaComm::MapDeviceName(VACom->DeviceName);
  CloseLink();

  TMsg request;
  BuildReadExchangeCode(request, 0);
  bench::BareClient bare(path);
  QThread::msleep(static_cast<unsigned long>(answerDelayMs) + 100);  // the answers to the program's last units
  bare.Flush();
  int bareFailures = 0;
  const bench::Figures b = bench::Measure(requests, [&] {
    for (int i = 0; i < count && bareFailures == 0; ++i) {
      if (!BareRequest(bare, QByteArray(reinterpret_cast<const char*>(request.FFrame.data()), request.FLength)))
        ++bareFailures;
      ++requests;
    }
  });
  controller.quit();
  controller.wait();

  std::printf("%d requests at %s, answer delay %d ms, %d failed\n", count,
              baud > 0 ? qPrintable(QStringLiteral("%1 baud").arg(baud)) : "no line rate", answerDelayMs, failures);
  bench::PrintFigures("exchange-code reads", f, controller.FloorMs(f));
  bench::PrintExcess(f, controller.ExcessMs(f));
  bench::PrintFigures("bare system calls", b, controller.FloorMs(b));
  bench::PrintExcess(b, controller.ExcessMs(b));
  if (b.requests > 0 && b.wallMs > 0 && b.cpuMs > 0)
    std::printf("program / bare: wall per request %.3f, CPU per request %.3f (target: CPU at most 1.2)\n",
                f.PerRequest() / b.PerRequest(), f.CpuPerRequest() / b.CpuPerRequest());
  if (bareFailures) std::printf("the bare exchange stopped: an answer was not the expected one\n");
  return failures == 0 && bareFailures == 0 ? 0 : 1;
}
