// libFuzzer target: arbitrary replies to the command API's calls. Each call
// runs as the program makes it, over the port's fake mode; while it waits,
// the controller's side answers with its go-ahead, the reply frame and the
// end of exchange, and the call's own decoder reads the reply.
//
// Input layout: byte 0 picks the call, byte 1 is the reply's sequence byte,
// byte 2 its L (which need not match the data), the rest its data (up to
// 255 bytes). The reply has the class and command the request awaits.
// See fuzz/README.md for how to build and run it.
#include <QDir>
#include <QString>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "FuzzLink.h"
#include "device/api/Comm_commands.h"
#include "device/api/Comm_services_api.h"
#include "device/link/Comm_unit.h"
#include "device/util/NumberConverting.h"
#include "emulator/Wire.h"
#include "platform/Pump.h"

namespace {

using TCall = std::function<void()>;

const std::vector<TCall>& Calls() {
  static QString s;
  static TReplyBuffer buffer;
  static std::vector<std::uint8_t> bulk;
  static TRfpEventRecord rfp;
  static TNicUserRecord user;
  static const std::vector<TCall> calls = {
      [] { ReadExchangeCode(s); },
      [] { ReadRingingMode(s); },
      [] { ReadDateTimeHex(s); },
      [] {
        try {
          (void)ReadDateTime();
        } catch (const ENumberConvertingError&) {
        }
      },
      [] { ReadSystemInfo(s); },
      [] { ReadStationStatus(s); },
      [] { ReadSlaveStationStatus(s); },
      [] { (void)ReadSubscriptionMode(); },
      [] { (void)ReadNewCallsState(); },
      [] { (void)SetNewCallsState(1); },
      [] { (void)ReadEepromHeader(buffer); },
      [] { (void)ReadEepromBlock(buffer, 1, 0, true); },
      [] { (void)ReadImpedance(); },
      [] { ReadIwuVersions(0, s); },
      [] { ReadIwuLine(0, 1, s); },
      [] { ReadUserOnLocalNo(QStringLiteral("100"), s); },
      [] { ReadPpData(0, 1, s); },
      [] { (void)ReadNicCardStatus(); },
      [] { (void)ReadStatusMessageLevel(); },
      [] { (void)SetSubscriptionMode(QLatin1Char('A')); },
      [] { (void)WriteExchangeCode(QStringLiteral("12")); },
      [] { ReadDiagLogStatus(s); },
      [] { (void)ReadStatistics(bulk, 20); },
      [] { ReadRfpData(0, s); },
      [] { (void)ReadRfpEvent(rfp); },
      [] { (void)WriteRfpEvent(rfp); },
      [] { (void)ReadPhoneBook(); },
      [] { (void)ReadNicUser(2, 0, QString(), QString(), user); },
      [] { (void)DeleteNicPosition(0); },
      [] { (void)ReadClip(); },
  };
  return calls;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzsupport::InitLink(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const fuzzsupport::TLinkInput input;  // the files the link creates go to the scratch folder
  const std::uint8_t seq = data[1];
  const std::uint8_t length = data[2];
  const QByteArray replyData(reinterpret_cast<const char*>(data + 3), static_cast<int>(std::min<std::size_t>(size - 3, 255)));
  // The controller's side, once the request is built and its wait runs.
  const auto answer = [&] {
    zemu::Frame reply;
    reply.cls = Link.LinkMsg.FReplyClass;
    reply.cmd = Link.LinkMsg.FReplyCmd;
    reply.data = replyData;
    reply.length = length;
    VACom->InjectReceived(zemu::Nak(0x03) + zemu::GoAhead() + zemu::Accept() + zemu::EncodeFrame(seq, reply) +
                          zemu::EndOfExchange(0));
  };
  const std::vector<TCall>& calls = Calls();
  fuzzsupport::DuringWait(answer, calls[data[0] % calls.size()]);
  VACom->TakeWritten();
  return 0;
}
