#pragma once
// One QDV text message: a header frame and up to seven text parts that the
// controller takes one at a time. The queue owns its messages; the link's
// three active slots share them (device/Comm_unit.h), so a message that
// leaves the queue is never freed while a slot still refers to it.
#include <array>
#include <cstdint>

#include "device/STD_Protocol_impl.h"

// A time of day in milliseconds since midnight and a day number; both 0 in an
// empty message.
struct TQdvTimeStamp {
  std::int32_t Time = 0;
  std::int32_t Date = 0;
  bool IsZero() const { return Time == 0 && Date == 0; }
};

// Now as a time stamp.
TQdvTimeStamp QdvNow();

class TQdv_Msg {
 public:
  std::array<TMsg, 8> FParts{};
  int FDestination = 0;
  int FPartCount = 0;
  int FCurrentPart = 0;
  TQdvTimeStamp FCreated;
  TQdvTimeStamp FLastSent;
  bool FSendPending = false;
};
