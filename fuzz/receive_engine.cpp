// libFuzzer target: arbitrary controller bytes into the receive engine
// through the port's fake mode, with the standard consumers installed.
//
// Input layout: byte 0 picks the link's state at the start (see TStart),
// bytes 1 and 2 are the class and command of the reply a pending request
// awaits, then chunks, each a length byte (1..64) followed by that many
// bytes, so read boundaries are fuzzed too. In the states with a wait the
// chunks arrive while the wait runs.
// See fuzz/README.md for how to build and run it.
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>

#include "FuzzLink.h"
#include "device/api/Comm_commands.h"
#include "device/link/Comm_exchange.h"
#include "device/link/Comm_internal.h"
#include "device/protocol/STD_Protocol_impl.h"
#include "device/link/Comm_unit.h"
#include "device/formats/PhoneBookEntry.h"
#include "platform/Pump.h"

namespace {

enum class TStart {
  Idle,           // the main path, polling
  CommandMode,    // text command mode
  BulkStream,     // a statistics stream
  Dialler,        // modem answers
  Capture,        // a named capture waiting for its name
  DiagLog,        // a log download into a file
  ReplyWait,      // a request sent, its reply of the chosen class awaited
  AcceptWait,     // a request sent, the controller's acceptance awaited
  GoAhead,        // a request waiting for the controller's go-ahead (ENQ '2' sent)
  RestartWait,    // a restart asked for and expected
  RawAckMode,     // raw block mode after an accepted transfer request
  RawAckWait,     // a raw transfer request awaiting its acceptance
  BulkReadWait,   // a bulk read awaiting its stream
  Count
};

// A request in LinkMsg whose reply is of the given class and command.
void PendingRequest(std::uint8_t replyClass, std::uint8_t replyCommand) {
  BuildReadExchangeCode(Link.LinkMsg, 0);
  Link.LinkMsg.FReplyClass = replyClass;
  Link.LinkMsg.FReplyCmd = replyCommand;
}

// Sets the state up; the wait that runs while the chunks arrive, if any.
std::function<void()> Start(TStart start, std::uint8_t replyClass, std::uint8_t replyCommand) {
  static std::array<std::uint8_t, 257> buffer;
  switch (start) {
    case TStart::CommandMode: Link.CommandMode = true; break;
    case TStart::BulkStream: Link.BulkRead = Link.BulkMode = true; break;
    case TStart::Dialler: Link.DialerMode = true; break;
    case TStart::Capture: Link.CaptureMode = true; break;
    case TStart::DiagLog: DiagLogFile.Open(QStringLiteral("diag.log")); break;
    case TStart::ReplyWait:
      PendingRequest(replyClass, replyCommand);
      return [] { (void)WaitReply(buffer.data(), static_cast<int>(buffer.size())); };
    case TStart::AcceptWait:
      PendingRequest(replyClass, replyCommand);
      return [] { (void)WaitCmdAck(nullptr, 0); };
    case TStart::GoAhead:
      PendingRequest(replyClass, replyCommand);
      Link.RequestPending = true;
      Exchange.GoAheadAsked(true);
      break;
    case TStart::RestartWait: Link.RestartExpected = true; break;
    case TStart::RawAckMode: Link.RawAckMode = true; break;
    case TStart::RawAckWait:
      PendingRequest(replyClass, replyCommand);
      Link.RawAckWait = true;
      return [] { (void)WaitReply(buffer.data(), static_cast<int>(buffer.size())); };
    case TStart::BulkReadWait:
      Link.BulkRead = true;
      return [] { (void)WaitBulkRead(buffer.data(), static_cast<int>(buffer.size())); };
    case TStart::Idle:
    case TStart::Count: break;
  }
  return {};
}

void Feed(const std::uint8_t* data, std::size_t size) {
  std::size_t pos = 0;
  while (pos < size) {
    const std::size_t len = std::min<std::size_t>(1 + data[pos] % 64, size - pos - 1);
    ++pos;
    if (len == 0) break;
    VACom->InjectReceived(QByteArray(reinterpret_cast<const char*>(data + pos), static_cast<int>(len)));
    pos += len;
    VACom->TakeWritten();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzsupport::InitLink(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const fuzzsupport::TLinkInput input;  // the files the link creates go to the scratch folder
  OnCmdLine = [](const QString&) {};
  OnEventFrame = [](const std::uint8_t*, int) {};
  // The phone book's entry parser, as its window's link events run it.
  struct TPhoneBookEvents : ILinkEvents {
    void PhoneBookEntry(const std::uint8_t* frame, int count) override { (void)DecodePhoneBookFrame(frame, count); }
  };
  static TPhoneBookEvents phoneBook;
  LinkEvents = &phoneBook;
  const auto start = static_cast<TStart>(data[0] % static_cast<int>(TStart::Count));
  const std::function<void()> wait = Start(start, data[1], data[2]);
  if (wait) {
    fuzzsupport::DuringWait([data, size] { Feed(data + 3, size - 3); }, wait);
  } else {
    Feed(data + 3, size - 3);
  }
  plat::ProcessMessages();  // the engine's deferred messages
  DiagLogFile.Close();
  DiagLogFileRef = nullptr;
  Link.DiagLogDone = Streams.DiagLogFailed = Link.DiagLogFinished = false;
  return 0;
}
