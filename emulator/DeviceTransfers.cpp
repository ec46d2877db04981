// The emulated controller's side of the qzm transfers: the flash download
// and the EEPROM restore, block by block in raw-block mode.
#include "emulator/DeviceModel.h"

namespace zemu {

namespace {

// Adds every byte and keeps the low eight bits, so bytes F0 and 20 sum to 10.
std::uint8_t Sum(const QByteArray& bytes) {
  unsigned sum = 0;
  for (char c : bytes) sum += static_cast<std::uint8_t>(c);
  return static_cast<std::uint8_t>(sum);
}

// Reads count bytes little-endian from offset at: bytes 34 12 give 0x1234.
std::uint32_t Le(const QByteArray& bytes, int at, int count) {
  std::uint32_t v = 0;
  for (int i = 0; i < count; ++i) v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + i])) << (8 * i);
  return v;
}

}  // namespace

// Command 0x2B starts an EEPROM restore, which empties the stored image; any other command starts
// a flash download.
Answer DeviceModel::StartTransfer(const Unit& r) {
  transfer = r.cmd == 0x2B ? Transfer::Restore : Transfer::Flash;
  FRfpLoading = false;
  transferBlocks.clear();
  blockVerdicts = 0;
  FHungInBlocks = false;
  if (transfer == Transfer::Restore) eeprom.clear();
  return Answer::AcceptOnly();
}

std::nullopt_t DeviceModel::FallSilentInBlocks() {
  // The nullopt leaves the block unanswered.
  FHungInBlocks = hangInBlockMode;
  return std::nullopt;
}

void DeviceModel::RequestFlashDownload(std::uint8_t x) {
  transfer = Transfer::Flash;
  FRfpLoading = false;
  transferBlocks.clear();
  blockVerdicts = 0;
  FHungInBlocks = false;
  if (FAttached.emulator) FAttached.emulator->SendRaw(QByteArray("\n\x10", 2) + static_cast<char>(x));
}

std::optional<bool> DeviceModel::TransferBlock(const Unit& block) {
  if (transfer == Transfer::None) return true;  // blocks of another kind (the RFP code load)
  const int n = static_cast<int>(transferBlocks.size());
  // n counts blocks already taken, so a non-negative silentAfterBlocks stops answering after that
  // many.
  if (silentAfterBlocks >= 0 && n >= silentAfterBlocks) return FallSilentInBlocks();
  ++blockVerdicts;
  const QByteArray& body = block.data;
  // The first two bytes must give the body size less its six-byte head: a 10-byte body needs 4.
  const bool whole = body.size() >= 6 && static_cast<int>(Le(body, 0, 2)) == body.size() - 6;
  if (!whole || Sum(body) != block.sum) return false;
  // nakBlock refuses block n that many times before taking it.
  if (auto it = nakBlock.find(n); it != nakBlock.end() && it->second > 0) {
    --it->second;
    return false;
  }
  transferBlocks.push_back(body);
  // Bytes 2 to 5 give the address; the rest is data.
  if (transfer == Transfer::Restore) eeprom.push_back({Le(body, 2, 4), body.mid(6)});
  return true;
}

}  // namespace zemu
