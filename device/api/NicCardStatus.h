#pragma once
// The ISDN/VoIP card status as the controller reports it: the solo or master
// part, and on a master the slave part that follows on its own.
#include <cstdint>

struct TNicCardStatus {
  bool FIsMaster = false;
  bool FMasterValid = false;
  std::uint16_t FMasterUsers = 0;
  std::uint32_t FMasterInfo1 = 0;
  std::uint32_t FMasterInfo2 = 0;
  bool FMasterRead = false;
  bool FSlaveValid = false;
  std::uint16_t FSlaveUsers = 0;
  std::uint32_t FSlaveInfo1 = 0;
  std::uint32_t FSlaveInfo2 = 0;
  bool FSlaveRead = false;
};

// Sequence byte, class, command, L and the twelve data bytes.
constexpr int CardStatusFrameSize = 16;

// The status of the last card-status read.
extern TNicCardStatus NicCardStatus;

// Stores one part of a card status reply (the frame from its sequence byte
// on, Len bytes): the solo or master part, or the slave part. Data bytes
// start at Data[4]: valid, part, users (low byte first), two 32-bit numbers
// (high byte first); bytes past Len read as 0. A frame too short to name its
// part, or a part above 2, changes nothing.
void StoreNicCardStatus(TNicCardStatus& Status, const std::uint8_t* Data, int Len);
