#pragma once
// The command API's own helpers, shared by its two halves (Comm_commands.cpp
// and Comm_services_api.cpp) and by the decoder fuzz target. Not for other
// units: every other caller uses the calls of Comm_commands.h.
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "device/api/Comm_services_api.h"
#include "device/link/Comm_unit.h"
#include "device/protocol/Protocol.h"
#include "device/protocol/STD_Protocol_impl.h"

namespace cmdapi {

// Room for the largest frame a reply can be (L = 255) and the length byte.
inline constexpr int WaitBufSize = 1 + proto::MaxFrameLength;

// The data bytes of a reply frame, exactly as many as its L gives.
struct TReply {
  std::uint8_t Class = 0;
  std::uint8_t Command = 0;
  std::vector<std::uint8_t> Data;
  std::vector<std::uint8_t> Frame;  // sequence .. sum, as received

  int Size() const { return static_cast<int>(Data.size()); }
  bool Has(int k) const { return k >= 0 && k < Size(); }
  std::uint8_t operator[](int k) const { return Data[static_cast<std::size_t>(k)]; }
  // Data byte k, or none when the reply is too short to hold it.
  int ByteOr(int k, int none) const { return Has(k) ? Data[static_cast<std::size_t>(k)] : none; }
  // The characters from data byte k up to the first 00 or the end of the data.
  QString Text(int k) const;
};

using TBuild = std::function<int(TMsg&)>;

// Builds the request in LinkMsg. A request that does not fit one frame is
// refused with a message before anything is written; one at the controller's
// length limit is sent after the "Max reached !!!" notice.
bool Build(const TBuild& build);

// Builds the request in LinkMsg (refused builds write nothing) and waits for
// its reply frame. Only a reply of the awaited class and command counts; a
// refusal, a time-out, command mode or a frame that its L does not fill give
// nothing. The caller holds the link.
std::optional<TReply> Transact(const TBuild& build);

// The same for a request that ends with the controller's acceptance 00 06.
bool TransactAccepted(const TBuild& build);

// Takes the link, sends the request, and decodes the reply with decode; the
// no-reply result when the link is busy or no usable reply came.
template <class Result, class Decode>
Result Call(const TBuild& build, Result noReply, Decode decode) {
  TCommandGuard guard;
  if (!guard) return noReply;
  const std::optional<TReply> r = Transact(build);
  return r ? decode(*r) : noReply;
}

// Data byte k of the reply, -1 without reply (or when the reply is too short).
int CallByte(const TBuild& build, int k);

// 1 accepted, -1 otherwise.
int CallAccepted(const TBuild& build);

// A request the controller answers by entering raw block mode: 0 when the
// controller acknowledged it (RawAck), else -1.
int RequestRawTransfer(const TBuild& build);

// Trace line for a reply that is too short for the fields its call needs;
// the call then gives its no-reply result.
void TraceShortReply(const TReply& r, int needed);

}  // namespace cmdapi

// ---- Decoders of the service calls (Comm_services_api.cpp) ----
// Each reads only the reply's data; a reply too short for its fixed fields
// gives the no-reply form (nullopt, -1 or false) and is traced.

struct TRfpEventRecord;
struct TNicUserRecord;

namespace cmdapi {

// Bytes 0-6 each as a decimal + ";".
std::optional<QString> DecodeDiagLogStatus(const TReply& r);
// "rfp;status;sync;part number;pcs;".
std::optional<QString> DecodeRfpData(const TReply& r);
// The read reply into Rec.FData.
bool DecodeRfpEventRead(const TReply& r, TRfpEventRecord& Rec);
// The write echo and status into Rec.
bool DecodeRfpEventWrite(const TReply& r, TRfpEventRecord& Rec);
// Data byte 1 when byte 2 is 0; PhoneBookRefused; PhoneBookNoReply when short.
int DecodePhoneBookResult(const TReply& r);
// 1 a user (Rec filled), 0 none at the key, -1 short (Rec untouched).
int DecodeNicUser(const TReply& r, TNicUserRecord& Rec);

// An ISDN/VoIP user reply (create, edit, delete): the text from data byte 2
// up to its 00, then the error byte.
struct TNicUserResult {
  QString Text;
  std::uint8_t Error = 0;
};
std::optional<TNicUserResult> DecodeNicUserResult(const TReply& r);

}  // namespace cmdapi
