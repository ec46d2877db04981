/*
 * Decodes one phone-book entry frame into its slot and three texts, or into the end-of-book mark.
 */
#include "device/formats/PhoneBookEntry.h"

#include "device/link/Comm_internal.h"
#include "platform/Encoding.h"

namespace {
constexpr int HeadBytes = 4;     // sequence, class, command, data length
constexpr int MinDataBytes = 5;  // three empty texts, the slot, the final byte
}  // namespace

std::optional<TPhoneBookFrame> DecodePhoneBookFrame(const std::uint8_t* Frame, int Count) {
  // A null frame, or one too short to hold the length byte, gives length 0, which the check
  // refuses.
  const int length = Frame && Count > HeadBytes ? Frame[3] : 0;
  if (length < MinDataBytes || HeadBytes + length > Count) {
    comm::TraceLine(QStringLiteral("phone-book entry frame dropped: %1 data bytes").arg(length));
    return std::nullopt;
  }
  const std::uint8_t* data = Frame + HeadBytes;
  TPhoneBookFrame entry;
  // The last data byte is the final byte; the slot precedes it.
  entry.Slot = data[length - 2];
  const int textBytes = length - 2;
  bool allZero = true;
  for (int i = 0; i < length; ++i) allZero = allZero && data[i] == 0;
  // Exactly five zero data bytes mark the end of the book.
  if (allZero && length == MinDataBytes) {
    entry.EndOfBook = true;
    return entry;
  }
  QString* fields[] = {&entry.Name, &entry.Firm, &entry.Number};
  int field = 0;
  int from = 0;
  // Index textBytes acts as one more zero, so a last text without its zero is still taken; missing
  // texts stay empty.
  for (int i = 0; i <= textBytes && field < 3; ++i) {
    if (i < textBytes && data[i] != 0) continue;
    *fields[field++] = plat::FromCp1252(data + from, static_cast<std::size_t>(i - from));
    from = i + 1;
  }
  return entry;
}
