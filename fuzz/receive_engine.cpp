// libFuzzer target: arbitrary controller bytes into the receive engine
// through the port's fake mode, with the standard consumers installed.
//
// Input layout: byte 0 picks the starting mode (main path, command mode,
// statistics stream, dialler, capture), then chunks, each a length byte
// (1..64) followed by that many bytes, so read boundaries are fuzzed too.
// See fuzz/README.md for how to build and run it.
#include <QDir>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "device/Comm_commands.h"
#include "device/Comm_unit.h"
#include "device/PhoneBookEntry.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Pump.h"

namespace {

std::unique_ptr<TApplication> gApp;
std::unique_ptr<QTemporaryDir> gDir;
std::unique_ptr<plat::ScriptedDialogs> gDialogs;

void StartMode(std::uint8_t pick) {
  switch (pick % 6) {
    case 1: Link.CommandMode = true; break;
    case 2: Link.BulkRead = Link.BulkMode = true; break;
    case 3: Link.DialerMode = true; break;
    case 4: Link.CaptureMode = true; break;  // a named capture waiting for its name
    case 5: DiagLogFile.Open(QStringLiteral("diag.log")); break;
    default: break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  gApp = std::make_unique<TApplication>(*argc, *argv);
  gDir = std::make_unique<QTemporaryDir>();
  QDir::setCurrent(gDir->path());
  gDialogs = std::make_unique<plat::ScriptedDialogs>();
  LinkPortOpener = [](TVACom& port) { port.OpenFake(); };
  plat::SetTimeScale(0.001);
  // libFuzzer ends with exit(): the link goes before the application object.
  // The engine runs without windows (nothing is installed as its link events).
  std::atexit([] {
    CloseLink();
    gDialogs.reset();
    gApp.reset();
    gDir.reset();
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  OpenLink(QStringLiteral("COM1"));
  InstallRxConsumers();
  OnCmdLine = [](const QString&) {};
  OnEventFrame = [](const std::uint8_t*, int) {};
  // The phone book's entry parser, as its window installs it.
  PhBookAddEntry = [](const std::uint8_t* frame, int count) { (void)DecodePhoneBookFrame(frame, count); };
  StartMode(data[0]);
  std::size_t pos = 1;
  while (pos < size) {
    const std::size_t len = std::min<std::size_t>(1 + data[pos] % 64, size - pos - 1);
    ++pos;
    if (len == 0) break;
    VACom->InjectReceived(QByteArray(reinterpret_cast<const char*>(data + pos), static_cast<int>(len)));
    pos += len;
    VACom->TakeWritten();
  }
  plat::ProcessMessages();  // the engine's deferred messages
  gDialogs->ClearRecords();
  DiagLogFile.Close();
  DiagLogFileRef = nullptr;
  Link.DiagLogDone = Streams.DiagLogFailed = Link.DiagLogFinished = false;
  return 0;
}
