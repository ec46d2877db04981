#pragma once
// Request frames: the frame format, DLE doubling, sums, control sequences and
// one builder per controller operation. Builders fill a TMsg; they never write.
#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>

// One request frame as it goes on the wire (after DLE doubling).
class TMsg {
 public:
  std::uint32_t FSeq = 0;
  std::array<std::uint8_t, 256> FFrame{};
  int FLength = 0;
  int FSendCount = 0;
  std::uint8_t FReplyClass = 0;
  std::uint8_t FReplyCmd = 0;
  QDateTime FSentTime;
};

// Builders follow (filled by the frames unit).
