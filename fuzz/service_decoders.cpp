// libFuzzer target: arbitrary reply frames into each decoder of the service
// calls (logs, RFPs, phone book, ISDN/VoIP users).
//
// Input layout: byte 0 is the reply's L (the data the decoders may read are
// at most the bytes that follow; a frame with fewer data bytes than its L is
// never handed to a decoder), then the data bytes. Every decoder gets the
// same reply. See fuzz/README.md for how to build and run it.
#include <algorithm>
#include <cstdint>

#include "device/api/Comm_api_internal.h"
#include "device/api/Comm_services_api.h"

// The decoders need no application object: they touch no window, no timer
// and no port (a short reply's trace line goes nowhere without a trace window).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t length = std::min<std::size_t>(data[0], size - 1);
  cmdapi::TReply r;
  r.Data.assign(data + 1, data + 1 + length);
  r.Frame.assign(data, data + 1 + length);

  (void)cmdapi::DecodeDiagLogStatus(r);
  (void)cmdapi::DecodeRfpData(r);
  TRfpEventRecord rfp;
  (void)cmdapi::DecodeRfpEventRead(r, rfp);
  if (rfp.FData[1] > TRfpEventRecord::MaxReadValues) __builtin_trap();
  (void)cmdapi::DecodeRfpEventWrite(r, rfp);
  (void)cmdapi::DecodePhoneBookResult(r);
  TNicUserRecord user;
  if (cmdapi::DecodeNicUser(r, user) == 1) {
    if (user.FStandbyText.size() > TNicUserRecord::StandbyMax || user.FIpei.size() > TNicUserRecord::IpeiMax ||
        user.FPcs.size() > TNicUserRecord::PcsMax)
      __builtin_trap();
  }
  (void)cmdapi::DecodeNicUserResult(r);
  return 0;
}
