#pragma once
// One QDV text message: a header frame and up to seven text parts that the
// controller takes one at a time. The queue owns its messages; the link's
// three active slots share them (device/link/Comm_unit.h), so a message that
// leaves the queue is never freed while a slot still refers to it.
#include <QString>
#include <array>
#include <cstdint>

#include "device/protocol/STD_Protocol_impl.h"

// A time of day in milliseconds since midnight and a day number; both 0 in an
// empty message.
struct TQdvTimeStamp {
  std::int32_t Time = 0;
  std::int32_t Date = 0;
  bool IsZero() const { return Time == 0 && Date == 0; }
  // Milliseconds from day 0, for comparisons and durations across midnight.
  std::int64_t Total() const { return static_cast<std::int64_t>(Date) * 86400000 + Time; }
};

// Now as a time stamp (the QDV clock, see device/link/Comm_qdv.h).
TQdvTimeStamp QdvNow();

class TQdv_Msg {
 public:
  std::array<TMsg, 8> FParts{};
  // The value of the all-digit local number; 0 in an empty message.
  std::int64_t FDestination = 0;
  int FPartCount = 0;
  int FCurrentPart = 0;
  TQdvTimeStamp FCreated;
  TQdvTimeStamp FLastSent;
  bool FSendPending = false;
  // The message's identity on the QDV Status list; 0 in an empty message.
  std::uint64_t FId = 0;
  QString FLocalNo;
};
