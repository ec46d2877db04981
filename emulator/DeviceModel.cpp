/*
 * Simulates the device side of the framed protocol, answering each request unit according to its
 * class and command. The state it reads and writes is held in model members: cards, users,
 * identity, EEPROM blocks and system settings. Attach installs the model's handlers on an
 * emulator. Respond logs each request, applies any per-command override, and otherwise dispatches
 * through Own to the per-class handlers. Frames a handler collects in FSlaveParts during one
 * request are passed out as unsolicited frames after its answer, and command-mode text lines go to
 * CommandLine.
 */
#include "emulator/DeviceModel.h"

namespace zemu {

namespace {

// Result codes of the line requests.
enum : std::uint8_t {
  // These are the result bytes that the line replies place after the echoed card and line codes.
  LineDone = 0,
  LineNoUser = 1,
  LinePlaceTaken = 2,
  LineBadSerial = 3,
  LineLocalInUse = 4,
  LineDataMissing = 5,
  LineDataInvalid = 7,
};

zemu::Answer Reply(std::uint8_t cls, std::uint8_t cmd, const QByteArray& data) {
  return zemu::Answer::WithReply(cls, cmd, data);
}

zemu::Answer Byte(std::uint8_t cls, std::uint8_t cmd, std::uint8_t value) {
  return Reply(cls, cmd, QByteArray(1, static_cast<char>(value)));
}

zemu::Answer AcceptOnly() { return zemu::Answer::AcceptOnly(); }

// Returns byte k of data, or 0 when data is shorter, so short requests read as if zero-filled.
std::uint8_t At(const QByteArray& data, int k) {
  return k < data.size() ? static_cast<std::uint8_t>(data[k]) : 0;
}

QByteArray Text0(const QByteArray& text) { return text + QByteArray(1, '\0'); }

char Ch(std::uint8_t b) { return static_cast<char>(b); }

// Writes v most significant byte first: 0x01020304 gives 01 02 03 04.
void AppendBigEndian(QByteArray& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.append(Ch(static_cast<std::uint8_t>(v >> shift)));
}

}  // namespace

// Splits data at each 00. A trailing piece without 00 still counts, but a final 00 adds no empty
// piece. For example, "ab\0\0c" gives "ab", "", "c", and "ab\0" gives only "ab". Empty data gives
// no texts.
std::vector<QByteArray> SplitTexts(const QByteArray& data) {
  std::vector<QByteArray> texts;
  qsizetype pos = 0;
  while (pos < data.size()) {
    const qsizetype end = data.indexOf('\0', pos);
    if (end < 0) {
      texts.push_back(data.mid(pos));
      break;
    }
    texts.push_back(data.mid(pos, end - pos));
    pos = end + 1;
  }
  return texts;
}

// The default model has the standard slave part number, card 0 present, sample statistics and
// default RFPs under keys 0-7. FDiagClock times from construction.
DeviceModel::DeviceModel() {
  slave.partNumber = "72810300";
  slave.ari = "ARI0002";
  cards[0].present = true;
  statistics = SampleStatistics();
  for (int n = 0; n < 8; ++n) rfps[n] = Rfp{};
  FDiagClock.start();
}

// Card codes 0x30-0x37 give cards 0-7, 0x88-0x8F give cards 8-15, and 0xB0 gives card 0. Any other
// code gives -1.
int DeviceModel::CardOfCode(std::uint8_t code) {
  if (code >= 0x30 && code <= 0x37) return code - 0x30;
  if (code >= 0x88 && code <= 0x8F) return code - 0x80;
  if (code == 0xB0) return 0;
  return -1;
}

int DeviceModel::LineOfCode(std::uint8_t code) { return code >= 0x30 && code <= 0x37 ? code - 0x30 : -1; }

void DeviceModel::Refuse(std::uint8_t cls, std::uint8_t cmd, std::uint8_t status) {
  AnswerWith(cls, cmd, zemu::Answer::RefuseWith(status));
}

void DeviceModel::Silence(std::uint8_t cls, std::uint8_t cmd) { AnswerWith(cls, cmd, zemu::Answer::Silent()); }

// Attach's handler logs such a request and sends the text raw with no frame. A handler that calls
// Respond directly gets only the silent answer.
void DeviceModel::AnswerInCommandMode(std::uint8_t cls, std::uint8_t cmd, const QByteArray& text) {
  FOverrides[{cls, cmd}] = Override{zemu::Answer::Silent(), text};
}

void DeviceModel::ReplyWith(std::uint8_t cls, std::uint8_t cmd, const Frame& reply) {
  AnswerWith(cls, cmd, zemu::Answer::WithFrames({reply}));
}

// An override replaces the whole answer of one pair, including any state change Own would make. A
// later override for the same pair replaces the earlier one.
void DeviceModel::AnswerWith(std::uint8_t cls, std::uint8_t cmd, const zemu::Answer& answer) {
  FOverrides[{cls, cmd}] = Override{answer, std::nullopt};
}

// Without an override the pair is answered by Own again.
void DeviceModel::Normal(std::uint8_t cls, std::uint8_t cmd) { FOverrides.erase({cls, cmd}); }

// Each call creates fresh QDV handsets and installs four handlers that capture this. The model
// must therefore outlive the emulator's use of them.
void DeviceModel::Attach(Emulator& emulator) {
  FAttached.emulator = &emulator;
  FQdv = std::make_shared<QdvHandsets>(emulator);
  // Raw blocks after the RFP flash-load request are RFP code records; others
  // belong to the flash download or the EEPROM restore.
  emulator.SetRawBlockHandler([this](const Unit& block) -> std::optional<bool> {
    // Respond clears FRfpLoading on every request, so only blocks arriving before the next request
    // count as RFP code.
    if (FRfpLoading) return RawBlock(block);
    return TransferBlock(block);
  });
  emulator.SetEndOfTransferHandler([this] { return EndOfTransfer(); });
  emulator.SetRequestHandler([this, &emulator](const Unit& request) {
    // A command-text override wins over everything. The request is logged here because Respond is
    // skipped.
    const auto it = FOverrides.find({request.cls, request.cmd});
    if (it != FOverrides.end() && it->second.commandText) {
      FRequests.push_back(request);
      emulator.SendRaw(*it->second.commandText);
      return zemu::Answer::Silent();
    }
    // QDV requests reach the handsets only when their pair has no override. They bypass Respond,
    // so they end neither a transfer nor an RFP load.
    if (it == FOverrides.end() && QdvHandsets::IsQdvRequest(request)) {
      FRequests.push_back(request);
      return FQdv->Handle(request);
    }
    return Respond(request, [&emulator](const Frame& f) { emulator.QueueUnsolicited(f); });
  });
  emulator.SetTextHandler([this](const QByteArray& line) { return CommandLine(line); });
}

// An empty result sends nothing. A line in silentLines is ignored entirely and leaves a pending
// erase code still awaited.
QByteArray DeviceModel::CommandLine(const QByteArray& line) {
  const QByteArray prompt = "\r\n>";
  if (silentLines.count(line)) return {};
  // The line after "E" is taken as the erase code, and even a wrong code ends the wait.
  if (eraseCodeAwaited) {
    eraseCodeAwaited = false;
    if (line != eraseCode) return line + "\r\nWrong code, EEPROM not cleared" + prompt;
    ++eepromClears;
    eeprom.clear();
    return line + "\r\nEEPROM cleared" + prompt;
  }
  // The RFPs of the unit in command mode, one line each.
  const auto rfpLines = [this](const std::function<QByteArray(const Rfp&)>& text) {
    QByteArray out;
    // Unit 2 lists RFPs 16-31 and any other unit lists 0-15, skipping numbers missing from rfps.
    // RFP 3 appears as "RFP 03: ".
    const int first = commandUnit == 2 ? 16 : 0;
    for (int r = first; r < first + 16; ++r) {
      const auto it = rfps.find(r);
      if (it == rfps.end()) continue;
      out += "\r\nRFP " + QByteArray::number(r).rightJustified(2, '0') + ": " + text(it->second);
    }
    return out;
  };
  struct TLine {
    const char* text;
    std::function<QByteArray()> answer;
  };
  const std::vector<TLine> table{
      {"t", [&] {
         return "\r\nRFP diagnostics" + rfpLines([](const Rfp& r) {
                  return "status " + QByteArray::number(r.status) + " sync " + QByteArray::number(r.sync);
                }) + prompt;
       }},
      {"v", [&] { return "\r\nRFP PCS versions" + rfpLines([](const Rfp& r) { return r.pcs; }) + prompt; }},
      {"E", [&] {
         eraseCodeAwaited = true;
         return QByteArray("\r\nErase EEPROM, code:");
       }},
      {"R1", [&] {
         unitRestarts.push_back(1);
         return QByteArray("\r\nUnit 1 restart") + prompt;
       }},
      {"R2", [&] {
         unitRestarts.push_back(2);
         return QByteArray("\r\nUnit 2 restart") + prompt;
       }},
  };
  // Lines must match exactly, and anything else that is not "Y n" gets just the prompt.
  for (const TLine& entry : table)
    if (line == entry.text) return entry.answer();
  if (!line.startsWith("Y ")) return prompt;
  bool ok = false;
  const int n = line.mid(2).trimmed().toInt(&ok);
  // "Y" sets the ring delay in 20 ms steps: "Y 5" stores 5 and reports 100 ms. Non-numbers and
  // values outside 0-255 leave the delay unchanged.
  if (!ok || n < 0 || n > 255) return "\r\nValue out of range" + prompt;
  ringerDelay = n;
  return "\r\nRing delay " + QByteArray::number(n * 20) + " ms" + prompt;
}

// Every request reaching here is logged and ends an RFP load or transfer before the override
// check, so overridden requests do this too.
zemu::Answer DeviceModel::Respond(const Unit& request, const std::function<void(const Frame&)>& unsolicited) {
  FRequests.push_back(request);
  FRfpLoading = false;  // a request of any kind ends an RFP code load left unfinished
  transfer = Transfer::None;  // a new request ends the blocks of a transfer
  const auto it = FOverrides.find({request.cls, request.cmd});
  if (it != FOverrides.end()) return it->second.answer;
  // Clearing before and after Own keeps frames of one request from reaching the next.
  FSlaveParts.clear();
  zemu::Answer a = Own(request);
  // With a null callback the collected frames are dropped.
  if (unsolicited)
    for (const Frame& f : FSlaveParts) unsolicited(f);
  FSlaveParts.clear();
  return a;
}

zemu::Answer DeviceModel::Own(const Unit& r) {
  switch (r.cls) {
    case 0x20:
      if (r.cmd == 0x20 || r.cmd == 0x4C) {
        // Command mode: the plain request, or "ZOLT no. n go in Command mode".
        const qsizetype no = r.data.indexOf("no. ");
        // A 0x4C request takes its unit from the character after "no. ", so "no. 2" gives unit 2.
        // Otherwise the unit is 0.
        commandUnit = r.cmd == 0x4C && no >= 0 ? At(r.data, int(no) + 4) - '0' : 0;
        // Entering command mode drops a pending erase code.
        eraseCodeAwaited = false;
      }
      if (r.cmd == 0x22) {
        // Login: the password up to its 00 (a long one has none).
        const QByteArray given = r.data.left(r.data.indexOf('\0') < 0 ? r.data.size() : r.data.indexOf('\0'));
        // A wrong password gets only the acceptance and no 0x23 reply.
        if (given == password) return Byte(0x20, 0x23, 0x00);
      }
      return AcceptOnly();
    case 0x25:
      if (r.cmd == 0x20) return Byte(0x25, 0x21, statusLevel);
      if (r.cmd == 0x22) {
        // Level 0 drops a started measurement's report. Any other level queues one 0x25/0x24 frame
        // per line of cableDelayLines, sent after this answer.
        statusLevel = At(r.data, 0);
        // A measurement that has started reports once the PC listens.
        if (FMeasuring && statusLevel != 0)
          for (const QByteArray& line : cableDelayLines) FSlaveParts.push_back(Frame{0x25, 0x24, line, {}, {}});
        FMeasuring = false;
        return Byte(0x25, 0x23, 0x00);
      }
      return AcceptOnly();
    case 0x24: return System(r);
    case 0x23: return Cards(r);
    case 0x22: return Lines(r);
    case 0x2D: return NicUsers(r);
    case 0x27: return Logs(r);
    case 0x28: return Rfps(r);
    case 0x29: return PhoneBook(r);
    default: return AcceptOnly();
  }
}

// Bit r of rfps selects RFP r. RFPs 0-15 live in stationStatus and 16-31 in slaveStationStatus, as
// triples of link byte, delay high and delay low. For example, r = 17 writes bytes 4 and 5 of
// slaveStationStatus when byte 3 is 1.
void DeviceModel::MeasureCableDelays(std::uint32_t rfps) {
  for (int r = 0; r < 32; ++r) {
    if (!(rfps & (std::uint32_t(1) << r))) continue;
    QByteArray& status = r < 16 ? stationStatus : slaveStationStatus;
    const int at = 3 * (r % 16);
    if (at + 2 >= status.size() || status[at] != 1) continue;  // no such RFP, or its link is down
    const std::uint16_t cdv = measuredCableDelays[static_cast<std::size_t>(r)];
    status[at + 1] = static_cast<char>(cdv >> 8);
    status[at + 2] = static_cast<char>(cdv & 0xFF);
  }
}

zemu::Answer DeviceModel::System(const Unit& r) {
  switch (r.cmd) {
    case 0x20:
      subscription = static_cast<char>(At(r.data, 0));
      return AcceptOnly();
    case 0x21: return Reply(0x24, 0x22, Text0(exchangeCode));
    case 0x23: {
      const auto texts = SplitTexts(r.data);
      exchangeCode = texts.empty() ? QByteArray() : texts[0];
      return Byte(0x24, 0x24, 0x00);
    }
    case 0x25: return Byte(0x24, 0x26, static_cast<std::uint8_t>(ringingMode));
    case 0x27:
      ringingMode = static_cast<char>(At(r.data, 0));
      return Byte(0x24, 0x28, 0x00);
    case 0x2D:
      // The first four bytes of dateTimeBcd are sent as stored.
      return Reply(0x24, 0x2E, QByteArray(reinterpret_cast<const char*>(dateTimeBcd.data()), 4));
    case 0x2F:
      // A nonzero dateTimeWriteResult refuses the write and keeps the stored date.
      if (dateTimeWriteResult == 0)
        for (int i = 0; i < 4; ++i) dateTimeBcd[i] = At(r.data, i);
      return Byte(0x24, 0x30, dateTimeWriteResult);
    case 0x31: {
      RestartRfps();
      zemu::Answer a = AcceptOnly();
      a.restartAfter = true;
      return a;
    }
    case 0x32: return Reply(0x24, 0x33, IdentityList());
    case 0x34:
    case 0x4E: {
      // 0x34 measures every RFP. 0x4E takes a 32-bit mask from four bytes, low byte first, so 03
      // 00 00 00 selects RFPs 0 and 1.
      std::uint32_t rfps = 0xFFFFFFFFu;
      if (r.cmd == 0x4E) {
        rfps = 0;
        for (int i = 0; i < 4; ++i) rfps |= std::uint32_t(At(r.data, i)) << (8 * i);
      }
      MeasureCableDelays(rfps);
      // The delays are reported only once a later status-level write is nonzero.
      FMeasuring = true;
      zemu::Answer a = AcceptOnly();
      if (restartAfterCableDelays) a.restartAfterMs = cableDelayRestartMs;
      return a;
    }
    case 0x36: return Reply(0x24, 0x37, stationStatus);
    case 0x3C: return Reply(0x24, 0x3D, slaveStationStatus);
    case 0x3A: {
      const auto t = SplitTexts(r.data);
      // The texts are new, repeat and old. The change succeeds only when old matches the password
      // and both new texts agree and are nonempty. The reply is 1 on success and 0 otherwise.
      const bool ok = t.size() >= 3 && t[2] == password && t[0] == t[1] && !t[0].isEmpty();
      if (ok) password = t[0];
      return Byte(0x24, 0x3B, ok ? 1 : 0);
    }
    case 0x3E: return Byte(0x24, 0x3F, static_cast<std::uint8_t>(subscription));
    case 0x40: {
      QByteArray data;
      data.append('\0').append(Ch(linkSystemResult));
      RestartRfps();
      zemu::Answer a = Reply(0x24, 0x41, data);
      a.restartAfter = true;
      return a;
    }
    case 0x2B:
    case 0x2C: return StartTransfer(r);
    case 0x42: return Reply(0x24, 0x43, EepromReply(0));
    case 0x44: {
      // Each 0x44 names the block last received, and the model answers with the next one. After
      // the last block only the acceptance comes.
      const std::size_t next = std::size_t(At(r.data, 0)) + 1;
      if (next < eeprom.size()) return Reply(0x24, 0x43, EepromReply(next));
      return AcceptOnly();  // after the last block nothing more comes
    }
    case 0x4C:
      // A request without data reads the flag, and one with data writes it without a reply.
      if (r.length == 0) return Byte(0x24, 0x4D, newCallsBlocked);
      newCallsBlocked = At(r.data, 0);
      return AcceptOnly();
    case 0x54: return Byte(0x24, 0x55, impedance);
    case 0x56:
      impedance = At(r.data, 0);
      return Byte(0x24, 0x57, 0x00);
    case 0x68:
      clip = At(r.data, 0);
      return Byte(0x24, 0x69, 0x00);
    case 0x6A: return Byte(0x24, 0x6B, clip);
    default: return AcceptOnly();
  }
}

zemu::Answer DeviceModel::Cards(const Unit& r) {
  const std::uint8_t code = At(r.data, 0);
  const int c = CardOfCode(code);
  if (r.cmd == 0x20) {
    QByteArray data;
    data.append(Ch(code));
    // An absent card or unknown code reads as status 0, type 0 and ten 0xFF settings.
    if (c >= 0 && cards[c].present) {
      const Card& card = cards[c];
      data.append(Ch(card.status)).append(Ch(card.typeCode));
      for (const std::uint8_t v : card.values) data.append(Ch(v));
    } else {
      data.append('\0').append('\0').append(QByteArray(10, Ch(0xFF)));  // no card in that place
    }
    return Reply(0x23, 0x21, data);
  }
  if (r.cmd == 0x22) {
    // A write needs 13 bytes: the code, two bytes skipped here, and ten settings. The reply's
    // second byte is 0 on success and 1 otherwise.
    const bool ok = c >= 0 && cards[c].present && r.data.size() >= 13;
    if (ok)
      for (int i = 0; i < 10; ++i) cards[c].values[i] = At(r.data, 3 + i);
    QByteArray data;
    data.append(Ch(code)).append(Ch(ok ? 0 : 1));
    return Reply(0x23, 0x23, data);
  }
  return AcceptOnly();
}

// Searches all 16 cards and 8 lines, present or not, and returns the first user with this local
// number. An empty number never matches. The place is reported through card and line when these
// are non-null.
DeviceModel::User* DeviceModel::FindLocal(const QByteArray& localNo, int* card, int* line) {
  for (int c = 0; c < 16; ++c)
    for (int l = 0; l < 8; ++l) {
      auto& u = cards[c].users[l];
      if (u && !localNo.isEmpty() && u->localNo == localNo) {
        if (card) *card = c;
        if (line) *line = l;
        return &*u;
      }
    }
  return nullptr;
}

// Echoes both codes, then 0 with the user's six texts, or 1 with six empty texts. A negative card
// or line counts as no user.
QByteArray DeviceModel::LineReply(std::uint8_t cardCode, std::uint8_t lineCode, int card, int line) const {
  QByteArray data;
  data.append(Ch(cardCode)).append(Ch(lineCode));
  const std::optional<User>* u =
      card >= 0 && line >= 0 && cards[card].users[line] ? &cards[card].users[line] : nullptr;
  data.append(Ch(u ? 0 : 1));
  const User empty;
  const User& user = u ? **u : empty;
  for (const QByteArray* t : {&user.name, &user.localNo, &user.standbyText, &user.presentationText,
                              &user.serialNo, &user.acNo})
    data.append(Text0(*t));
  return data;
}

zemu::Answer DeviceModel::Lines(const Unit& r) {
  const std::uint8_t cardCode = At(r.data, 0);
  const std::uint8_t lineCode = At(r.data, 1);
  const int c = CardOfCode(cardCode);
  const int l = LineOfCode(lineCode);
  // Requests that change users need known codes on a present card, or they fail with
  // LineDataInvalid.
  const bool place = c >= 0 && l >= 0 && cards[c].present;
  auto result = [&](std::uint8_t cmd, std::uint8_t code) {
    QByteArray data;
    data.append(Ch(cardCode)).append(Ch(lineCode)).append(Ch(code));
    return Reply(0x22, cmd, data);
  };
  switch (r.cmd) {
    case 0x20: {  // create: serial, local, name, standby, presentation, AC
      // The texts start after the two code bytes. The checks run in this order, so an invalid
      // place wins over missing data.
      const auto t = SplitTexts(r.data.mid(2));
      if (!place) return result(0x21, LineDataInvalid);
      if (t.size() < 6) return result(0x21, LineDataMissing);
      if (cards[c].users[l]) return result(0x21, LinePlaceTaken);
      if (t[0].isEmpty()) return result(0x21, LineBadSerial);
      if (FindLocal(t[1])) return result(0x21, LineLocalInUse);
      cards[c].users[l] = User{t[2], t[1], t[3], t[4], t[0], t[5]};
      return result(0x21, LineDone);
    }
    case 0x22: return Reply(0x22, 0x23, LineReply(cardCode, lineCode, place ? c : -1, l));
    case 0x2A: {
      const auto t = SplitTexts(r.data);
      int fc = -1, fl = -1;
      // Looks the local number up anywhere. The reply uses card code 0xB0 in the small layout,
      // else the card's own code, with line code 0x30+line.
      if (t.empty() || !FindLocal(t[0], &fc, &fl)) return AcceptOnly();  // unknown number: no reply
      const std::uint8_t code = SmallSystemLayout() ? 0xB0 : CardCode(fc);
      return Reply(0x22, 0x23, LineReply(code, std::uint8_t(0x30 + fl), fc, fl));
    }
    case 0x24: {  // update: local, name, standby, presentation, AC
      const auto t = SplitTexts(r.data.mid(2));
      if (!place) return result(0x25, LineDataInvalid);
      if (!cards[c].users[l]) return result(0x25, LineNoUser);
      if (t.size() < 5) return result(0x25, LineDataMissing);
      int oc = -1, ol = -1;
      // Keeping the user's own local number is allowed; it conflicts only when another place holds
      // it.
      if (FindLocal(t[0], &oc, &ol) && (oc != c || ol != l)) return result(0x25, LineLocalInUse);
      User& u = *cards[c].users[l];
      u.localNo = t[0];
      u.name = t[1];
      u.standbyText = t[2];
      u.presentationText = t[3];
      u.acNo = t[4];
      return result(0x25, LineDone);
    }
    case 0x28:
      if (!place) return result(0x29, LineDataInvalid);
      if (!cards[c].users[l]) return result(0x29, LineNoUser);
      cards[c].users[l].reset();
      return result(0x29, LineDone);
    case 0x26: {
      const int nc = CardOfCode(At(r.data, 2));
      const int nl = LineOfCode(At(r.data, 3));
      // The target card and line codes are bytes 2 and 3. The target must be a valid place on a
      // present card and free.
      if (!place || nc < 0 || nl < 0 || !cards[nc].present) return result(0x27, LineDataInvalid);
      if (!cards[c].users[l]) return result(0x27, LineNoUser);
      if (cards[nc].users[nl]) return result(0x27, LinePlaceTaken);
      cards[nc].users[nl] = std::move(cards[c].users[l]);
      // The source may still hold a moved-from User, so it is reset to leave the place empty.
      cards[c].users[l].reset();
      return result(0x27, LineDone);
    }
    case 0x42: {
      // n must be below 8. The reply carries 1 for no handset, or else 0, the part number cut or
      // blank-padded to 8 bytes, a 00, and the PCS text.
      const std::uint8_t n = lineCode;  // a plain line number here
      QByteArray data;
      data.append(Ch(cardCode)).append(Ch(n));
      const PpData* pp = c >= 0 && n < 8 && cards[c].pp[n].present ? &cards[c].pp[n] : nullptr;
      if (!pp) {
        data.append(Ch(1));
      } else {
        data.append('\0').append(pp->partNo.leftJustified(8, ' ', true)).append('\0').append(Text0(pp->pcs));
      }
      return Reply(0x22, 0x43, data);
    }
    case 0x45: {
      // Each part is a valid byte, a kind, the allowed users low byte first, then info1 and info2
      // big-endian.
      auto part = [](const NicPart& p, std::uint8_t kind) {
        QByteArray d;
        d.append(Ch(p.valid)).append(Ch(kind));
        d.append(Ch(p.allowedUsers & 0xFF)).append(Ch(p.allowedUsers >> 8));
        AppendBigEndian(d, p.info1);
        AppendBigEndian(d, p.info2);
        return d;
      };
      // With nicMaster the reply has kind 1 and the slave part follows unsolicited as kind 2;
      // without it the single part has kind 0.
      zemu::Answer a = Reply(0x22, 0x46, part(nicMasterPart, nicMaster ? 1 : 0));
      if (nicMaster) {
        Frame slavePart;
        slavePart.cls = 0x22;
        slavePart.cmd = 0x46;
        slavePart.data = part(nicSlavePart, 2);
        FSlaveParts.push_back(slavePart);
      }
      return a;
    }
    default: return AcceptOnly();
  }
}

// The list starts with part number, flash edition, boot edition and ARI, then a mode byte (0 solo,
// 1 master, 2 at slave) with date and time. Master/slave appends the slave's texts, mode 2 and its
// date and time. Small has no mode byte, and ShortList only the four texts.
QByteArray DeviceModel::IdentityList() const {
  auto fields = [](const Identity& id) {
    return Text0(id.partNumber) + Text0(id.flashEdition) + Text0(id.bootEdition) + Text0(id.ari);
  };
  auto dateTime = [](const Identity& id) { return Text0(id.date) + Text0(id.time); };
  QByteArray list = fields(identity);
  switch (layout) {
    case Layout::Solo: list += QByteArray(1, '\0') + dateTime(identity); break;
    case Layout::AtSlave: list += QByteArray(1, '\2') + dateTime(identity); break;
    case Layout::MasterSlave:
      list += QByteArray(1, '\1') + dateTime(identity);
      list += fields(slave) + QByteArray(1, '\2') + dateTime(slave);
      break;
    case Layout::Small: list += dateTime(identity); break;
    case Layout::ShortList: break;
  }
  return list;
}

// The reply starts with a 14-byte header: byte 4 holds the last block index (0 when none) and byte
// 8 holds eepromError. For an existing block, byte 9 holds its length (at most 235) and bytes
// 10-13 its address low byte first, followed by the bytes. Past the end, only the header is sent.
QByteArray DeviceModel::EepromReply(std::size_t block) const {
  QByteArray data(14, '\0');
  data[4] = Ch(eeprom.empty() ? 0 : static_cast<std::uint8_t>(eeprom.size() - 1));
  data[8] = Ch(eepromError);
  if (block < eeprom.size()) {
    const EepromBlock& b = eeprom[block];
    const QByteArray bytes = b.bytes.left(235);
    data[9] = Ch(static_cast<std::uint8_t>(bytes.size()));
    for (int i = 0; i < 4; ++i) data[10 + i] = Ch(static_cast<std::uint8_t>(b.address >> (8 * i)));
    data += bytes;
  }
  return data;
}

// ISDN/VoIP users. A delete names the user by local number (01), position
// (02, two bytes low first) or IPEI (03) after two leading bytes; the answer
// echoes those two, then the local number deleted and the error byte.
zemu::Answer DeviceModel::NicDelete(const Unit& r) {
  const std::uint8_t form = At(r.data, 2);
  auto found = nicUsers.end();
  if (form == 0x02) {
    // Position 0x0102 arrives as 02 01. Silent positions get no answer. Scripted errors answer
    // with an empty local number and that error, and the user is kept.
    const int position = At(r.data, 3) | (At(r.data, 4) << 8);
    if (nicSilentPositions.count(position)) return zemu::Answer::Silent();
    if (const auto e = nicDeleteErrors.find(position); e != nicDeleteErrors.end())
      return Reply(0x2D, 0x29, r.data.left(2) + Text0({}) + Ch(e->second));
    found = nicUsers.find(position);
  } else {
    const auto t = SplitTexts(r.data.mid(3));
    const QByteArray key = t.empty() ? QByteArray() : t[0];
    // The first text after the form byte is compared with the local number for form 01 and with
    // the IPEI for any other form. The last match in map order wins, and an empty key matches
    // none.
    for (auto it = nicUsers.begin(); it != nicUsers.end(); ++it)
      if (!key.isEmpty() && (form == 0x01 ? it->second.localNo : it->second.ipei) == key) found = it;
  }
  QByteArray data = r.data.left(2);
  // An unknown user gets an empty local number and NicNoSuchUser.
  if (found == nicUsers.end()) return Reply(0x2D, 0x29, data + Text0({}) + Ch(NicNoSuchUser));
  // Success reports the deleted local number and error byte 0.
  data += Text0(found->second.localNo) + Ch(0);
  nicUsers.erase(found);
  return Reply(0x2D, 0x29, data);
}

}  // namespace zemu
