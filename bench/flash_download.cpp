// A flash download of a 512 KiB qzm image through the whole program path
// (the request's handshake, the pause before the blocks, the raw-acknowledge
// packet loop, the end sequence) against the controller emulator, which
// checks every block. Prints the wall time and the line's floor: every framed
// byte and every answer at 1920 bytes/s (19200 baud, 10 bits a byte), plus
// the request's handshake and the 1000 ms pause. Run by hand:
//   bench_flash_download [KiB] [record size]
#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <memory>

#include "bench/BenchSupport.h"
#include "device/Comm_commands.h"
#include "device/Comm_transfers.h"
#include "device/Comm_unit.h"
#include "device/Timing.h"
#include "emulator/DeviceModel.h"
#include "platform/Application.h"
#include "platform/Pump.h"

namespace {

constexpr int LineBytesPerSecond = 1920;
constexpr int PauseBeforeBlocksMs = 1000;
// 05 32, 06, the request 00 24 2C 00 10 1E 50, 00 06.
constexpr int HandshakeBytes = 2 + 1 + 7 + 2;

TQzmFile Image(int Bytes, int RecordSize) {
  TQzmFile file;
  std::uint32_t seed = 12345;
  for (int at = 0; at < Bytes; at += RecordSize) {
    std::vector<std::uint8_t> data(static_cast<std::size_t>(std::min(RecordSize, Bytes - at)));
    for (std::uint8_t& b : data) {
      seed = seed * 1103515245u + 12345u;
      b = static_cast<std::uint8_t>(seed >> 16);
    }
    file.Records.push_back(MakeQzmRecord(0x100000u + static_cast<std::uint32_t>(at), data));
  }
  file.BlockCount = static_cast<std::uint16_t>(file.Records.size());
  return file;
}

}  // namespace

int main(int argc, char** argv) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  TApplication app(argc, argv);
  const int kib = argc > 1 ? std::max(1, std::atoi(argv[1])) : 512;
  const int recordSize = argc > 2 ? std::clamp(std::atoi(argv[2]), 1, 4000) : 4000;
  const TQzmFile file = Image(kib * 1024, recordSize);

  std::size_t acked = 0;
  bench::EmulatorThread controller([&acked](zemu::Emulator& emulator, const std::function<void()>& serve) {
    zemu::DeviceModel model;
    model.Attach(emulator);
    emulator.SetLineRate(19200);  // the line's pace: 1920 bytes/s
    serve();
    acked = model.transferBlocks.size();
  });
  controller.start();
  OpenLink(controller.WaitForPath());
  CheckTimer->SetEnabled(true);
  SendEnq();
  plat::WaitFor(50);

  long long framed = 0;
  for (const TQzmRecord& r : file.Records) framed += FramedSize(r);
  const long long lineBytes = HandshakeBytes + framed + static_cast<long long>(file.Records.size()) + 3;
  const double floorMs = 1000.0 * static_cast<double>(lineBytes) / LineBytesPerSecond + PauseBeforeBlocksMs;

  QElapsedTimer wall;
  wall.start();
  bool ok = RequestFlashDownload() == 0;
  TRawTransferResult result = TRawTransferResult::Busy;
  if (ok) {
    BeginRawTransfer();
    PreciseDelay(PauseBeforeBlocksMs);
    result = SendQzmRecords(file, {});
    ok = result == TRawTransferResult::Acked && WriteFlashDownloadEnd();
  }
  LeaveRawAckMode();
  const double wallMs = static_cast<double>(wall.nsecsElapsed()) / 1e6;
  plat::WaitFor(100);
  CloseLink();
  controller.quit();
  controller.wait();

  std::printf("%d KiB in %zu records of up to %d bytes: %s, %zu acknowledged by the controller\n", kib,
              file.Records.size(), recordSize, ok ? "sent" : "FAILED", acked);
  std::printf("line bytes (framed, answers, handshake, end): %lld\n", lineBytes);
  std::printf("wall time: %.1f ms\n", wallMs);
  std::printf("floor at 1920 bytes/s + %d ms pause: %.1f ms (wall / floor = %.3f)\n", PauseBeforeBlocksMs, floorMs,
              wallMs / floorMs);
  return ok ? 0 : 1;
}
