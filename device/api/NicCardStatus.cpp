/*
 * Decodes one card-status reply frame into a status record, filling either its master (or solo)
 * half or its slave half and marking that half read; the other half keeps its earlier values.
 */
#include "device/api/NicCardStatus.h"

TNicCardStatus NicCardStatus;

void StoreNicCardStatus(TNicCardStatus& Status, const std::uint8_t* Data, int Len) {
  if (Len < CardStatusFrameSize) return;
  auto at = [&](int i) -> std::uint32_t { return Data[i]; };
  auto be32 = [&](int i) { return at(i) << 24 | at(i + 1) << 16 | at(i + 2) << 8 | at(i + 3); };
  const std::uint32_t part = at(5);
  if (part > 2) return;
  const bool valid = at(4) == 1;
  // An invalid part stores zero users and zero numbers rather than the received bytes; bytes 6 and
  // 7 of 0x34 and 0x12 give 0x1234 users.
  const std::uint16_t users = valid ? static_cast<std::uint16_t>(at(6) + 256 * at(7)) : 0;
  const std::uint32_t info1 = valid ? be32(8) : 0;
  const std::uint32_t info2 = valid ? be32(12) : 0;
  TNicCardStatus& s = Status;
  // Parts 0 and 1 both fill the master half, and only part 1 sets FIsMaster.
  if (part < 2) {
    s.FIsMaster = part != 0;
    s.FMasterValid = valid;
    s.FMasterUsers = users;
    s.FMasterInfo1 = info1;
    s.FMasterInfo2 = info2;
    s.FMasterRead = true;
  } else {
    s.FSlaveValid = valid;
    s.FSlaveUsers = users;
    s.FSlaveInfo1 = info1;
    s.FSlaveInfo2 = info2;
    s.FSlaveRead = true;
  }
}
