// The device model's answers to the service requests: diagnostic logs and
// statistics (class 27), RFPs (class 28), the phone book (class 29) and the
// ISDN/VoIP users (class 2D).
#include <QTimer>
#include <algorithm>
#include <bit>
#include <cmath>

#include "emulator/DeviceModel.h"

namespace zemu {

namespace {

// Byte k of the data, or 0 when k lies past its end, so a short request reads as if padded with
// zero bytes.
std::uint8_t At(const QByteArray& data, int k) { return k < data.size() ? static_cast<std::uint8_t>(data[k]) : 0; }
char Ch(int b) { return static_cast<char>(b); }
QByteArray Text0(const QByteArray& text) { return text + QByteArray(1, '\0'); }
// Two bytes, low byte first, of the low 16 bits of v: 0x1234 gives 34 12. Long below is the low
// half's Word, then the high half's.
QByteArray Word(std::uint32_t v) { return QByteArray{1, Ch(v & 0xFF)} + Ch((v >> 8) & 0xFF); }
QByteArray Long(std::uint32_t v) { return Word(v & 0xFFFF) + Word(v >> 16); }
// Four bytes at k, low byte first, with missing bytes read as 0: 0F 00 00 00 gives 15. The top
// byte is widened before its shift by 24.
std::uint32_t LongAt(const QByteArray& d, int k) {
  return At(d, k) | (At(d, k + 1) << 8) | (At(d, k + 2) << 16) | (std::uint32_t(At(d, k + 3)) << 24);
}
Answer Reply(std::uint8_t cls, std::uint8_t cmd, const QByteArray& data) { return Answer::WithReply(cls, cmd, data); }
// Only class, command and data are set. The other fields keep their defaults, and LogFrames sets
// the sequence byte afterwards.
Frame MakeFrame(std::uint8_t cls, std::uint8_t cmd, const QByteArray& data) {
  Frame f;
  f.cls = cls;
  f.cmd = cmd;
  f.data = data;
  return f;
}

// The text at pos up to its 00; pos moves past the 00.
QByteArray TakeText(const QByteArray& d, int& pos) {
  // Without a 00 after pos, the rest of the data is the text and pos moves to the end, so any
  // later take returns an empty text. For example, "ab" 00 "cd" from pos 0 gives "ab" with pos 3,
  // then "cd" with pos 5.
  const qsizetype end = d.indexOf('\0', pos);
  const QByteArray t = d.mid(pos, end < 0 ? -1 : end - pos);
  pos = end < 0 ? static_cast<int>(d.size()) : static_cast<int>(end) + 1;
  return t;
}

// The ISDN/VoIP error flags.
enum : std::uint8_t {
  // The flags are OR-ed together, so one create or edit reply can carry several of them.
  NicLocalNotFound = 0x01,
  NicNoMoreUsers = 0x08,
  NicLocalInvalid = 0x40,
  NicIpeiInvalid = 0x80,
};

// "mmmmm nnnnnnn": five and seven digits with a blank between.
bool IpeiValid(const QByteArray& ipei) {
  // The size check comes first so that index 5 exists. "12345 6789012" passes; a letter anywhere
  // but the blank fails.
  if (ipei.size() != 13 || ipei[5] != ' ') return false;
  for (int i = 0; i < 13; ++i)
    if (i != 5 && (ipei[i] < '0' || ipei[i] > '9')) return false;
  return true;
}

}  // namespace

// ---- Diagnostic logs and statistics ----

std::uint16_t DeviceModel::DiagElapsedHours() {
  // The milliseconds since the start are divided by the time scale and by 1000, then multiplied by
  // hoursPerSecond. At 60 hours per second, 2000 ms at scale 1 gives 120 hours. Once this reaches
  // totalHours the log stops running and the total is returned, so a call also ends an expired
  // log.
  if (!diagLog.running) return 0;
  const double hours = FDiagClock.elapsed() / TimeScale() / 1000.0 * diagLog.hoursPerSecond;
  if (hours >= diagLog.totalHours) {
    diagLog.running = false;
    return diagLog.totalHours;
  }
  // Only whole hours are counted: 90.7 gives 90.
  return static_cast<std::uint16_t>(std::floor(hours));
}

std::map<std::uint8_t, QByteArray> DeviceModel::SampleStatistics() {
  const auto words = [](std::initializer_list<int> values) {
    QByteArray b;
    for (int v : values) b += Word(static_cast<std::uint32_t>(v));
    return b;
  };
  std::map<std::uint8_t, QByteArray> s;
  // Each value is a two-byte Word, so this payload is eight bytes.
  s[0x20] = words({40, 3, 12, 11});                              // succeed, failed, inv. total, inv. succeed
  s[0x21] = QByteArray(1, Ch(2)) + words({1, 4});                // count, then the handsets
  s[0x22] = QByteArray(1, Ch(2)) + words({21, 5, 0, 9, 7});      // simultaneous, total, per handset
  s[0x23] = QByteArray::fromHex("0100020000010000");             // per RFP
  QByteArray counters;                                           // busy, total calls, sync errors, resets
  for (int counter = 0; counter < 4; ++counter)
    for (int rfp = 0; rfp < 16; ++rfp) counters += Word(static_cast<std::uint32_t>(rfp < 8 ? counter * 3 + rfp : 0));
  s[0x24] = counters;
  s[0x25] = QByteArray::fromHex("0C0B0817") + QByteArray::fromHex("0E0B092D");  // day, month, hour, minute
  s[0x26] = words({0, 2, 1, 0});                                  // per handset
  return s;
}

// Every frame is 27 24 with the unit, the type and the payload. With MasterSlave and
// statisticsFramesPerUnit 2 the units run 21, 21, 22, 22. Unit 22 takes slaveStatistics' payload
// when it has one. A type missing from statistics gives no frames, even when the slave has it.
std::vector<Frame> DeviceModel::StatisticsStream(std::uint8_t type) const {
  std::vector<std::uint8_t> units{0x20};
  if (layout == Layout::MasterSlave) units = {0x21, 0x22};
  const auto it = statistics.find(type);
  if (it == statistics.end()) return {};  // no such statistic: the stream's end alone
  const QByteArray payload = it->second;
  const auto slaveIt = slaveStatistics.find(type);
  std::vector<Frame> frames;
  for (std::uint8_t unit : units)
    for (int i = 0; i < statisticsFramesPerUnit; ++i)
      frames.push_back(MakeFrame(0x27, 0x24,
                                 QByteArray{1, Ch(unit)} + Ch(type) +
                                     (unit == 0x22 && slaveIt != slaveStatistics.end() ? slaveIt->second : payload)));
  return frames;
}

// Log blocks: block number and last block number (low byte first); block 0
// then six bytes of the controller's own, the unit kind and the log type.
// Each block has a sequence byte of its own.
std::vector<Frame> DeviceModel::LogFrames(std::uint8_t kind, const std::vector<QByteArray>& blocks) const {
  // A trace log's blocks carry type 0x22. Any other kind carries trafficLogType.
  const std::uint8_t type = kind == 0x21 ? 0x22 : trafficLogType;
  std::vector<std::pair<std::uint8_t, const std::vector<QByteArray>*>> parts{{0x20, &blocks}};
  if (layout == Layout::MasterSlave) {
    const auto slave = slaveStoredLogs.find(kind);
    // The master part is the given blocks. The slave part is the slave's stored log of the same
    // kind, or the given blocks again when the slave has none.
    parts = {{0x21, &blocks}, {0x22, slave == slaveStoredLogs.end() ? &blocks : &slave->second}};
  }
  std::vector<Frame> frames;
  for (const auto& [unit, part] : parts) {
    // An empty part gives last = -1 and therefore no frames.
    const int last = static_cast<int>(part->size()) - 1;
    for (int b = 0; b <= last; ++b) {
      QByteArray d = Word(b) + Word(last);
      // Only block 0 carries the six zero bytes, the unit and the type after the two numbers.
      if (b == 0) d += QByteArray(6, '\0') + Ch(unit) + Ch(type);
      Frame f = MakeFrame(0x00, 0x00, d + (*part)[b]);
      // Sequence bytes run 1 to 9 over all frames of both parts: frame 8 gets 9, frame 9 gets 1
      // again.
      f.seq = static_cast<std::uint8_t>(1 + frames.size() % 9);
      frames.push_back(f);
    }
  }
  return frames;
}

// A log kept on the PC, then the end report 27 22: one block every
// streamBlockMs where a test sets it; otherwise spread evenly over the log's
// running time (its hours at hoursPerSecond, scaled as every delay of the
// emulator); at once where hoursPerSecond is 0.
void DeviceModel::StreamLog(const std::vector<Frame>& frames) {
  std::vector<Frame> all = frames;
  // The end report 27 22 00 is always the last frame streamed.
  all.push_back(MakeFrame(0x27, 0x22, QByteArray(1, Ch(0))));
  if (!FAttached.emulator) return;
  const auto count = static_cast<double>(all.size());
  // With streamBlockMs 500 and four frames the run is 2000 ms. Otherwise 120 hours at 60 hours per
  // second give 2 s, that is 2000 ms times the time scale.
  const double runMs = streamBlockMs > 0 ? streamBlockMs * count
                       : diagLog.hoursPerSecond > 0
                           ? diagLog.totalHours / diagLog.hoursPerSecond * 1000.0 * TimeScale()
                           : 0.0;
  if (runMs <= 0) {
    // The frames are sent once the request's answer is over.
    FSlaveParts.insert(FSlaveParts.end(), all.begin(), all.end());
    return;
  }
  // The timers use this object as their context. Replacing or resetting it, as a stop does,
  // destroys it, and Qt then drops the pending calls.
  FLogStream = std::make_unique<QObject>();
  for (std::size_t i = 0; i < all.size(); ++i) {
    // Frame i is due at runMs*(i+1)/count, so the end report lands at runMs: with 2000 ms and four
    // frames they fall at 500, 1000, 1500 and 2000. The delay is capped at 2e9 to fit an int.
    const int at = static_cast<int>(std::lround(std::min(runMs * (static_cast<double>(i) + 1) / count, 2e9)));
    QTimer::singleShot(at, Qt::PreciseTimer, FLogStream.get(), [this, f = all[i]] {
      if (FAttached.emulator) FAttached.emulator->QueueUnsolicited(f);
    });
  }
}

Answer DeviceModel::Logs(const Unit& r) {
  switch (r.cmd) {
    case 0x20: {  // start: location, hours (2), kind, 4 bytes
      // This is called for its side effect: a log whose hours are used up stops running before the
      // check below.
      DiagElapsedHours();  // a log whose hours are over has ended
      // A log that is still running refuses the start with 01 and keeps its own settings.
      if (diagLog.running) return Reply(0x27, 0x21, QByteArray(1, Ch(1)));
      diagLog.running = true;
      diagLog.location = At(r.data, 0);
      diagLog.totalHours = static_cast<std::uint16_t>(At(r.data, 1) | (At(r.data, 2) << 8));
      diagLog.kind = At(r.data, 3);
      FDiagClock.restart();
      // Only a log kept on the PC streams, and only when streamedLog has blocks. Kind 0x21 streams
      // as a trace log and any other kind as a traffic log.
      if (diagLog.location == 1 && !streamedLog.empty())
        StreamLog(LogFrames(diagLog.kind == 0x21 ? 0x21 : 0x20, streamedLog));
      return Reply(0x27, 0x21, QByteArray(1, Ch(0)));
    }
    case 0x28:
      diagLog.running = false;
      FLogStream.reset();  // a stopped log streams nothing more
      return Reply(0x27, 0x29, QByteArray(1, Ch(0)));
    case 0x26: {
      // Computing the elapsed hours first lets the running flag in this reply show a log that has
      // just expired.
      const std::uint16_t elapsed = DiagElapsedHours();
      return Reply(0x27, 0x27, Word(elapsed) + Word(diagLog.totalHours) + Ch(diagLog.f4) +
                                   Ch(diagLog.running ? 1 : 0) + Ch(diagLog.f6));
    }
    case 0x30: {  // upload: the stored log as blocks, one per acknowledgement
      const auto it = storedLogs.find(At(r.data, 0));
      // An unknown kind, or one with no blocks, gets no answer at all.
      if (it == storedLogs.end() || it->second.empty()) return Answer::Silent();
      const std::vector<Frame> frames = LogFrames(it->first, it->second);
      // The blocks are sent after the plain acceptance.
      FSlaveParts.insert(FSlaveParts.end(), frames.begin(), frames.end());
      return Answer::AcceptOnly();
    }
    case 0x25: {
      std::vector<Frame> frames = StatisticsStream(At(r.data, 0));
      // No section: the exchange ends at once (DLE ETB 00).
      return frames.empty() ? Answer::RefuseWith(0) : Answer::WithFrames(std::move(frames));
    }
    case 0x32:
      // Each payload is zeroed but keeps its length. slaveStatistics is left as it is.
      for (auto& [type, payload] : statistics) payload.fill('\0');
      return Reply(0x27, 0x33, QByteArray(1, Ch(0)));
    default: return Answer::AcceptOnly();
  }
}

// ---- Phone book ----

Answer DeviceModel::PhoneBook(const Unit& r) {
  switch (r.cmd) {
    case 0x20: {  // 00, name 00 firm 00 number 00
      // Position 1 skips the leading 00.
      int pos = 1;
      PhoneEntry e;
      e.name = TakeText(r.data, pos);
      e.firm = TakeText(r.data, pos);
      e.number = TakeText(r.data, pos);
      // The lowest free slot is used: with slots 1, 2 and 4 taken the entry goes to 3. A full book
      // answers 00 00 01.
      for (int slot = 1; slot <= phoneBookCapacity; ++slot) {
        if (phoneBook.count(slot)) continue;
        phoneBook[slot] = e;
        return Reply(0x29, 0x21, QByteArray{1, '\0'} + Ch(slot) + Ch(0));
      }
      return Reply(0x29, 0x21, QByteArray(2, '\0') + Ch(1));
    }
    case 0x24: {  // 00 00 slot
      const int slot = At(r.data, 2);
      // erase returns how many entries went, so a slot holding nothing answers 00 00 01.
      if (!phoneBook.erase(slot)) return Reply(0x29, 0x25, QByteArray(2, '\0') + Ch(1));
      return Reply(0x29, 0x25, QByteArray{1, '\0'} + Ch(slot) + Ch(0));
    }
    case 0x22:
      // There is one 29 23 frame per entry, in slot order, then five zero bytes. All of them are
      // queued after the acceptance.
      for (const auto& [slot, e] : phoneBook)
        FSlaveParts.push_back(MakeFrame(0x29, 0x23, Text0(e.name) + Text0(e.firm) + Text0(e.number) + Ch(slot) + Ch(0)));
      FSlaveParts.push_back(MakeFrame(0x29, 0x23, QByteArray(5, '\0')));
      return Answer::AcceptOnly();
    default: return Answer::AcceptOnly();
  }
}

// ---- RFPs ----

void DeviceModel::RestartRfps() {
  for (auto& [n, rfp] : rfps)
    if (rfp.pendingSlotMode) rfp.events[SlotModeEvent] = *std::exchange(rfp.pendingSlotMode, std::nullopt);
}

Answer DeviceModel::Rfps(const Unit& r) {
  const int n = At(r.data, 0);
  const auto it = rfps.find(n);
  // An RFP that is in the map but not installed is answered as if it were absent.
  Rfp* rfp = it == rfps.end() || !it->second.installed ? nullptr : &it->second;
  switch (r.cmd) {
    case 0x28: {
      // An absent RFP reports status 1, sync 0, eight zero bytes and an empty PCS text.
      if (!rfp) return Reply(0x28, 0x29, QByteArray{1, Ch(n)} + Ch(1) + Ch(0) + QByteArray(8, '\0') + Ch(0));
      // The part number is cut or padded with blanks to exactly eight bytes.
      return Reply(0x28, 0x29, QByteArray{1, Ch(n)} + Ch(rfp->status) + Ch(rfp->sync) +
                                   rfp->partNo.leftJustified(8, ' ', true) + Text0(rfp->pcs));
    }
    case 0x20:
    case 0x24: {  // read: rfp, count, event
      const std::uint8_t count = At(r.data, 1);
      const std::uint32_t event = LongAt(r.data, 2);
      QByteArray d = QByteArray{1, Ch(wrongRfpEcho.value_or(n))} + Ch(count) + Long(event);
      if (!rfp) return Reply(0x28, r.cmd + 1, d + Ch(1));
      if (rfp->eventStatus != 0) return Reply(0x28, r.cmd + 1, d + Ch(rfp->eventStatus));
      const auto ev = rfp->events.find(event);
      // The stored value is cut or padded with 00 to count bytes: count 3 with a stored 05 gives
      // 05 00 00. An unknown event gives count zero bytes. The reply's command is the request's
      // plus one.
      const QByteArray values = (ev == rfp->events.end() ? QByteArray() : ev->second).leftJustified(count, '\0', true);
      return Reply(0x28, r.cmd + 1, d + Ch(0) + values);
    }
    case 0x22:
    case 0x26: {  // write: rfp, count, event, values
      const std::uint8_t count = At(r.data, 1);
      const std::uint32_t event = LongAt(r.data, 2);
      const QByteArray d = QByteArray{1, Ch(wrongRfpEcho.value_or(n))} + Ch(count) + Long(event);
      if (!rfp) return Reply(0x28, r.cmd + 1, d + Ch(1));
      if (rfp->eventStatus != 0) return Reply(0x28, r.cmd + 1, d + Ch(rfp->eventStatus));
      // A slot-mode write only sets the pending mode. Reads keep giving the old mode until
      // RestartRfps.
      if (event == SlotModeEvent)
        rfp->pendingSlotMode = r.data.mid(6, count);
      else
        rfp->events[event] = r.data.mid(6, count);
      return Reply(0x28, r.cmd + 1, d + Ch(0));
    }
    case 0x2A: {  // the RFP flash load: eight masks, then raw blocks
      RfpCodeLoad load;
      for (int k = 0; k < 8; ++k) load.masks[k] = At(r.data, k);
      rfpCodeLoad = load;
      // From here raw blocks go to this load in RawBlock, and a hang from an earlier transfer is
      // cleared.
      FRfpLoading = true;
      FHungInBlocks = false;
      return Answer::AcceptOnly();
    }
    default: return Answer::AcceptOnly();
  }
}

std::optional<bool> DeviceModel::RawBlock(const Unit& block) {
  // true acknowledges a block, false refuses it with 15, and nullopt gives no verdict. Without an
  // RFP load every block is acknowledged.
  if (!FRfpLoading || !rfpCodeLoad) return true;
  // The silence limit counts stored blocks only, while blocksRead below counts refusals as well.
  // With refuseRfpBlocks {1}, read 0 is stored, read 1 is refused and the resend, read 2, is
  // stored.
  if (silentAfterBlocks >= 0 && static_cast<int>(rfpCodeLoad->blocks.size()) >= silentAfterBlocks)
    return FallSilentInBlocks();
  const int n = rfpCodeLoad->blocksRead++;
  if (std::find(refuseRfpBlocks.begin(), refuseRfpBlocks.end(), n) != refuseRfpBlocks.end()) return false;
  rfpCodeLoad->blocks.push_back(block.data);
  return true;
}

std::optional<int> DeviceModel::EndOfTransfer() {
  // A controller hung in block mode ignores the end sequence.
  if (FHungInBlocks) return std::nullopt;
  if (!FRfpLoading || !rfpCodeLoad) return 0;
  FRfpLoading = false;
  rfpCodeLoad->ended = true;
  std::vector<int> chosen;
  // RFP r is chosen by bit r%8 of mask r/8: a mask 1 of 0x05 chooses RFPs 8 and 10.
  for (int r = 0; r < 64; ++r)
    if (rfpCodeLoad->masks[static_cast<std::size_t>(r / 8)] & (1u << (r % 8))) chosen.push_back(r);
  // One status line as each RFP's load begins.
  FRfpLoadLines = std::make_unique<QObject>();
  // Lines are sent only while a status level is set. The first comes at once and the next ones
  // rfpLoadMsPerRfp (scaled) apart.
  for (std::size_t k = 0; k < chosen.size() && statusLevel != 0; ++k) {
    const int at = static_cast<int>(std::lround(static_cast<double>(k) * rfpLoadMsPerRfp * TimeScale()));
    const QByteArray line = "Loading code into RFP " + QByteArray::number(chosen[k]);
    QTimer::singleShot(at, Qt::PreciseTimer, FRfpLoadLines.get(), [this, line] {
      if (FAttached.emulator) FAttached.emulator->QueueUnsolicited(Frame{0x25, 0x24, line, {}, {}});
    });
  }
  // Two RFPs at 3000 ms give 6000. A load that chose no RFP still gives 1, unlike the 0 returned
  // when no RFP load ran.
  return std::max(1, static_cast<int>(chosen.size()) * rfpLoadMsPerRfp);
}

// ---- ISDN/VoIP users ----

Answer DeviceModel::NicUsers(const Unit& r) {
  // The dispatch is by command; any other command is just accepted.
  switch (r.cmd) {
    case 0x20: return NicCreate(r);
    case 0x22: return NicRead(r);
    case 0x24: return NicEdit(r);
    case 0x28: return NicDelete(r);
    default: return Answer::AcceptOnly();
  }
}

// number (2), local 00, 02, slot, ipei 00, standby 00, ac 00.
Answer DeviceModel::NicCreate(const Unit& r) {
  // The requested number is two bytes, low byte first.
  const std::uint16_t number = static_cast<std::uint16_t>(At(r.data, 0) | (At(r.data, 1) << 8));
  int pos = 2;
  NicUser u;
  u.localNo = TakeText(r.data, pos);
  // The 02 byte is skipped without being checked.
  pos += 1;  // 02
  u.slot = At(r.data, pos++);
  u.ipei = TakeText(r.data, pos);
  u.standbyText = TakeText(r.data, pos);
  u.acNo = TakeText(r.data, pos);
  // The forced flags start the error and every check below adds its own. An empty local number
  // that is also taken gets LocalInvalid just once.
  std::uint8_t error = nicForcedError;
  if (u.localNo.isEmpty()) error |= NicLocalInvalid;
  if (!IpeiValid(u.ipei)) error |= NicIpeiInvalid;
  for (const auto& [p, other] : nicUsers)
    if (other.localNo == u.localNo) error |= NicLocalInvalid;
  if (static_cast<int>(nicUsers.size()) >= nicCapacity) error |= NicNoMoreUsers;
  const auto reply = [&](std::uint8_t e) { return Reply(0x2D, 0x21, QByteArray(2, '\0') + Text0(u.localNo) + Ch(e)); };
  if (error) return reply(error);
  // A number n gives ppid n-1, so 5 gives 4. A number of 0 takes the lowest ppid no user has: with
  // 0, 1 and 3 taken it takes 2.
  if (number > 0) {
    u.ppid = static_cast<std::uint16_t>(number - 1);
  } else {
    std::uint16_t ppid = 0;
    const auto taken = [&](std::uint16_t p) {
      return std::any_of(nicUsers.begin(), nicUsers.end(), [p](const auto& kv) { return kv.second.ppid == p; });
    };
    while (taken(ppid)) ++ppid;
    u.ppid = ppid;
  }
  // The user goes to the lowest free position.
  int position = 0;
  while (nicUsers.count(position)) ++position;
  nicUsers[position] = u;
  return reply(0);
}

// 00 00, mode, key: 1 local 00, 2 index (2) 00, 3 ipei 00.
Answer DeviceModel::NicRead(const Unit& r) {
  const std::uint8_t mode = At(r.data, 2);
  QByteArray d = QByteArray{1, '\0'} + Ch(mode);
  auto found = nicUsers.end();
  int pos = 3;
  if (mode == 2) {
    // The index is two bytes, low byte first. A silent position gets no answer even when a user
    // sits there.
    const int index = At(r.data, 3) | (At(r.data, 4) << 8);
    if (nicSilentPositions.count(index)) return Answer::Silent();
    found = nicUsers.find(index);
    d += Word(index) + Ch(0);
  } else {
    const QByteArray key = TakeText(r.data, pos);
    // Mode 1 compares local numbers and every mode other than 1 and 2 compares IPEIs. The loop
    // keeps the last user that matches.
    for (auto it = nicUsers.begin(); it != nicUsers.end(); ++it)
      if ((mode == 1 ? it->second.localNo : it->second.ipei) == key) found = it;
    d += Text0(key);
  }
  if (found == nicUsers.end()) return Reply(0x2D, 0x23, d + Ch(1));
  const NicUser& u = found->second;
  // The reply names the user found in its own way when one is set.
  switch (nicReadReplyKind) {
    // These replace the echoed key and name the user as nicReadReplyKind says.
    case 1: d = QByteArray{1, '\0'} + Ch(1) + Text0(u.localNo); break;
    case 2: d = QByteArray{1, '\0'} + Ch(2) + Word(static_cast<std::uint32_t>(found->first)) + Ch(0); break;
    case 3: d = QByteArray{1, '\0'} + Ch(3) + Text0(u.ipei); break;
    default: break;
  }
  // A 00 result, then the slot, the ppid low byte first, and five 00-ended texts.
  d += Ch(0) + QByteArray(1, Ch(u.slot)) + Word(u.ppid) + Text0(u.ipei) + Text0(u.standbyText) + Text0(u.acNo) +
       Text0(u.partNumber) + Text0(u.pcs);
  return Reply(0x2D, 0x23, d);
}

// 00 00, local 00, 02, slot, new local 00, standby field, AC field (00
// alone: unchanged; 20 00: cleared).
Answer DeviceModel::NicEdit(const Unit& r) {
  int pos = 2;
  const QByteArray localNo = TakeText(r.data, pos);
  pos += 1;  // 02
  const std::uint8_t slot = At(r.data, pos++);
  const QByteArray newLocal = TakeText(r.data, pos);
  const QByteArray standby = TakeText(r.data, pos);
  const QByteArray ac = TakeText(r.data, pos);
  // A user that is not found gets LocalNotFound, along with any forced flags; the user is then
  // left unchanged.
  auto found = std::find_if(nicUsers.begin(), nicUsers.end(), [&](const auto& kv) { return kv.second.localNo == localNo; });
  std::uint8_t error = nicForcedError;
  if (found == nicUsers.end()) error |= NicLocalNotFound;
  const auto reply = [&](std::uint8_t e) { return Reply(0x2D, 0x25, QByteArray(2, '\0') + Text0(localNo) + Ch(e)); };
  if (error) return reply(error);
  NicUser& u = found->second;
  u.slot = slot;
  // A sent blank clears the field, an empty text leaves it as it is, and any other text replaces
  // it.
  const auto apply = [](QByteArray& field, const QByteArray& sent) {
    if (sent == " ") field.clear();
    else if (!sent.isEmpty()) field = sent;
  };
  // The local number is replaced by any non-empty text; a single blank is stored as it is.
  if (!newLocal.isEmpty()) u.localNo = newLocal;
  apply(u.standbyText, standby);
  apply(u.acNo, ac);
  return reply(0);
}

}  // namespace zemu
