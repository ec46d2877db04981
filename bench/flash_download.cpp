// A flash download of a 512 KiB qzm image through the whole program path
// (the request's handshake, the pause before the blocks, the raw-acknowledge
// packet loop, the end sequence) against the controller emulator, which
// checks every block. Prints the wall and program CPU time and the line's
// floor (bench::LineFloorMs): every byte each way at 1920 bytes/s (19200
// baud, 10 bits a byte), plus the enquiry delays of the request's handshake
// and the 1000 ms pause before the first block. With "auto" it measures the
// automatic download that the controller asks for from its text command mode
// instead (LF DLE 05, the 5 s start, the 6 s pause, the ACK, the blocks in
// 200-byte pieces 25 ms apart, the end sequence); its floor adds the pauses
// and the gaps. Either fails unless the controller acknowledged every record
// the program sent. Run by hand:
//   bench_flash_download [KiB] [record size] [auto]
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <memory>

#include "bench/BenchSupport.h"
#include "device/api/Comm_commands.h"
#include "device/flows/Comm_autoflash.h"
#include "device/flows/Comm_transfers.h"
#include "device/link/Comm_unit.h"
#include "device/util/Timing.h"
#include "emulator/DeviceModel.h"
#include "platform/Application.h"
#include "platform/Pump.h"

namespace {

constexpr int PauseBeforeBlocksMs = 1000;
constexpr int LineBytesPerSecond = 1920;  // 19200 baud, 10 bits a byte

// The pause comes before the first block of the transfer.
double FlashDelayMs(const bench::LineUnit& unit, const bench::LineUnit* previousFromPc) {
  if (unit.fromPc && unit.kind == zemu::UnitKind::RawBlock &&
      !(previousFromPc && previousFromPc->kind == zemu::UnitKind::RawBlock))
    return PauseBeforeBlocksMs;
  return bench::StandardDelayMs(unit, previousFromPc);
}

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

// Whether the controller took every record the program sent (each block it
// checked and acknowledged), as a note to the printed count.
const char* AckedVerdict(const TQzmFile& file, std::size_t acked) {
  return acked == file.Records.size() ? " (every record)" : " - NOT every record sent: FAILED";
}

// The controller's request reaches the program: the window's start timer.
struct TRequestSeen : ILinkEvents {
  bool Seen = false;
  void StartCommandModeTimer() override { Seen = true; }
};

// Gaps of the automatic download: one after each 200-byte piece but the last.
long long PieceGaps(const TQzmFile& file) {
  long long gaps = 0;
  for (const TQzmRecord& r : file.Records) gaps += (FramedSize(r) + RawPieceSize - 1) / RawPieceSize - 1;
  return gaps;
}

int RunAutomatic(const TQzmFile& file, int kib, int recordSize) {
  QTemporaryDir dir;
  TQzm qzm;
  for (const TQzmRecord& r : file.Records) qzm.Add(r);
  const QString path = dir.filePath(QStringLiteral("Flash.qzm"));
  if (!qzm.SaveToFile(path)) return 2;

  std::size_t acked = 0;
  bench::EmulatorThread controller([&acked](zemu::Emulator& emulator, const std::function<void()>& serve) {
    zemu::DeviceModel model;
    model.Attach(emulator);
    emulator.SetLineRate(19200);
    // In command mode, once the program has opened the port, the controller asks for the download.
    QTimer::singleShot(500, [&] {
      emulator.EnterTextMode(QByteArray());
      model.RequestFlashDownload();
    });
    serve();
    acked = model.transferBlocks.size();
  });
  controller.start();
  TRequestSeen events;
  LinkEvents = &events;
  OpenLink(controller.WaitForPath());
  Link.CommandMode = true;
  const bool requested = plat::WaitUntil([&] { return events.Seen; }, 5000);

  long long framed = 0;
  for (const TQzmRecord& r : file.Records) framed += FramedSize(r);
  // LF DLE 05, 06, the blocks and their answers, 10 04 00.
  const long long lineBytes = 3 + 1 + framed + static_cast<long long>(file.Records.size()) + 3;
  const long long gaps = PieceGaps(file);
  const double pausesMs = AutoFlashStartDelay + AutoFlashPause;
  const double floorMs = 1000.0 * static_cast<double>(lineBytes) / LineBytesPerSecond + pausesMs +
                         static_cast<double>(gaps) * AutoFlashPacing.PieceGapMs;

  QElapsedTimer wall;
  wall.start();
  TAutoFlashOutcome outcome;
  outcome.Result = TAutoFlashResult::Busy;
  if (requested) {
    PreciseDelay(AutoFlashStartDelay);  // the window's start timer
    outcome = RunAutoFlashDownload(path, {});
  }
  const bool sent = requested && outcome.Result == TAutoFlashResult::Sent;
  const double wallMs = static_cast<double>(wall.nsecsElapsed()) / 1e6;
  plat::WaitFor(100);
  CloseLink();
  LinkEvents = nullptr;
  controller.quit();
  controller.wait();
  const bool ok = sent && acked == file.Records.size();

  std::printf("automatic download, %d KiB in %zu records of up to %d bytes: %s, %zu acknowledged by the controller%s\n",
              kib, file.Records.size(), recordSize, sent ? "sent" : "FAILED", acked, AckedVerdict(file, acked));
  std::printf("line bytes (request, ACK, framed, answers, end): %lld; %lld gaps of %d ms\n", lineBytes, gaps,
              AutoFlashPacing.PieceGapMs);
  std::printf("wall time: %.1f ms\n", wallMs);
  std::printf("floor at 1920 bytes/s + %.0f ms pauses + gaps: %.1f ms (wall / floor = %.3f)\n", pausesMs, floorMs,
              wallMs / floorMs);
  // The gaps follow writes that the line is still carrying, so on a paced line they overlap it.
  const double lineFloorMs = floorMs - static_cast<double>(gaps) * AutoFlashPacing.PieceGapMs;
  std::printf("floor without the gaps (they overlap the line): %.1f ms (wall / floor = %.3f)\n", lineFloorMs,
              wallMs / lineFloorMs);
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  bench::HeadlessApp app(argc, argv);
  const int kib = bench::IntArg(argc, argv, 1, 512, 1);
  const int recordSize = argc > 2 ? std::clamp(std::atoi(argv[2]), 1, 4000) : 4000;
  const TQzmFile file = Image(kib * 1024, recordSize);
  if (argc > 3 && QByteArray(argv[3]) == "auto") return RunAutomatic(file, kib, recordSize);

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

  bool ok = false;
  std::atomic<int> blocks{0};
  const bench::Figures f = bench::Measure(blocks, [&] {
    ok = RequestFlashDownload() == 0;
    TRawTransferResult result = TRawTransferResult::Busy;
    if (ok) {
      BeginRawTransfer();
      PreciseDelay(PauseBeforeBlocksMs);
      result = SendQzmRecords(file, [&blocks](int) { ++blocks; });
      ok = result == TRawTransferResult::Acked && WriteFlashDownloadEnd();
    }
    LeaveRawAckMode();
  });
  plat::WaitFor(100);
  CloseLink();
  controller.quit();
  controller.wait();
  const bool sent = ok;
  ok = sent && acked == file.Records.size();

  const double floorMs = controller.FloorMs(f, FlashDelayMs);
  std::printf("%d KiB in %zu records of up to %d bytes: %s, %zu acknowledged by the controller%s\n", kib,
              file.Records.size(), recordSize, sent ? "sent" : "FAILED", acked, AckedVerdict(file, acked));
  std::printf("wall time: %.1f ms, program CPU %.1f ms\n", f.wallMs, f.cpuMs);
  std::printf("floor at %d baud with the %d ms pause: %.1f ms (wall / floor = %.3f)\n", controller.LineRate(),
              PauseBeforeBlocksMs, floorMs, floorMs > 0 ? f.wallMs / floorMs : 0.0);
  return ok ? 0 : 1;
}
