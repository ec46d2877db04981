/*
 * Turns the PC's byte stream into units with one state machine per mode. Feed hands each byte to
 * Step, which picks StepFramed, StepText or StepBlocks by m_mode. The step functions grow m_wire,
 * plus m_body or m_line, and when a unit completes an Emit helper resets the state and passes the
 * unit to the sink. Resync reports the first held byte as junk and reads the rest again, so a
 * false start cannot swallow the unit that follows it. SetMode reports whatever was half read as
 * junk.
 */
#include "emulator/Recogniser.h"

#include "emulator/Wire.h"

namespace zemu {

namespace {
// These caps bound the buffers when a terminator never comes: past them a frame is resynced, a
// block is reported as junk, and a text line is emitted as it stands.
constexpr int kMaxFrameBody = 1024;    // longer than any request, even doubled
constexpr int kMaxBlockBody = 20000;   // a framed transfer block fits 9216 bytes
constexpr int kMaxLine = 4096;
constexpr auto kDle = static_cast<std::uint8_t>(ctl::DLE);
}  // namespace

const char* UnitKindName(UnitKind kind) {
  switch (kind) {
    case UnitKind::Poll: return "Poll";
    case UnitKind::WantsToSend: return "WantsToSend";
    case UnitKind::Request: return "Request";
    case UnitKind::EndOfExchange: return "EndOfExchange";
    case UnitKind::DleEsc: return "DleEsc";
    case UnitKind::Ack: return "Ack";
    case UnitKind::DefaultModeText: return "DefaultModeText";
    case UnitKind::EndOfTransfer: return "EndOfTransfer";
    case UnitKind::TextLine: return "TextLine";
    case UnitKind::TextAck: return "TextAck";
    case UnitKind::RawBlock: return "RawBlock";
    case UnitKind::Junk: return "Junk";
  }
  return "?";
}

// The key puts the class in the high byte and the command in the low byte, so class 0x24 with
// command 0x2C gives 0x242C. These requests are read by their L byte, or up to the trailer, rather
// than through DLE pairs.
bool IsRawRequest(std::uint8_t cls, std::uint8_t cmd) {
  switch ((cls << 8) | cmd) {
    case 0x2020: case 0x2022: case 0x204C:
    case 0x2520: case 0x2522:
    case 0x2420: case 0x2442: case 0x242C: case 0x242B:
      return true;
    default:
      return false;
  }
}

void Recogniser::Feed(const QByteArray& bytes) {
  for (char c : bytes) Step(static_cast<std::uint8_t>(c));
}

void Recogniser::Feed(char byte) { Step(static_cast<std::uint8_t>(byte)); }

// A pending text line is reported with the held wire bytes, except when leaving RawBlocks mode,
// where only m_wire is reported; m_line is cleared in either case.
void Recogniser::SetMode(Mode mode) {
  QByteArray dropped = m_line + m_wire;
  if (m_mode == Mode::RawBlocks) dropped = m_wire;
  m_line.clear();
  Reset();
  m_mode = mode;
  if (!dropped.isEmpty()) {
    Unit u;
    u.kind = UnitKind::Junk;
    u.wire = dropped;
    m_sink(std::move(u));
  }
}

// m_line and m_mode are left alone, so text gathered in Text mode survives the control units
// emitted in the middle of a line.
void Recogniser::Reset() {
  m_state = State::Start;
  m_wire.clear();
  m_body.clear();
  m_sum = 0;
  m_rawRemaining = 0;
}

// Reset runs before the sink, so a sink that calls SetMode finds nothing held and reports no junk
// for the unit just emitted.
void Recogniser::Emit(Unit unit) {
  Reset();
  m_sink(std::move(unit));
}

void Recogniser::EmitSimple(UnitKind kind) {
  Unit u;
  u.kind = kind;
  u.wire = m_wire;
  // An Ack's sequence is whatever byte preceded the 06: "10 06" gives 0x10. EndOfExchange takes
  // the last byte, so "10 17 03" gives status 3.
  if (kind == UnitKind::Ack) u.seq = static_cast<std::uint8_t>(m_wire[0]);
  if (kind == UnitKind::EndOfExchange) u.status = static_cast<std::uint8_t>(m_wire.back());
  Emit(std::move(u));
}

// m_body is class, command, L, then the de-doubled data. The sum is recomputed over these, and a
// mismatch still emits the request, only with sumOk false.
void Recogniser::EmitRequest() {
  Unit u;
  u.kind = UnitKind::Request;
  u.wire = m_wire;
  u.seq = static_cast<std::uint8_t>(m_wire[0]);
  u.cls = static_cast<std::uint8_t>(m_body[0]);
  u.cmd = static_cast<std::uint8_t>(m_body[1]);
  u.length = static_cast<std::uint8_t>(m_body[2]);
  u.data = m_body.mid(3);
  u.sum = m_sum;
  u.sumOk = FrameSum(u.cls, u.cmd, u.length, u.data) == m_sum;
  u.raw = IsRawRequest(u.cls, u.cmd);
  Emit(std::move(u));
}

// The comparison includes the CR, so a line equal to the default-mode text is classed
// DefaultModeText. data keeps the text without the CR.
void Recogniser::EmitLine() {
  Unit u;
  u.wire = m_line + m_wire;
  u.kind = u.wire == DefaultModeText() ? UnitKind::DefaultModeText : UnitKind::TextLine;
  u.data = m_line;
  m_line.clear();
  Emit(std::move(u));
}

void Recogniser::EmitBlock() {
  Unit u;
  u.kind = UnitKind::RawBlock;
  u.wire = m_wire;
  u.data = m_body;
  u.sum = m_sum;
  Emit(std::move(u));
}

// Each pass drops exactly one byte before the replay, so nested resyncs always end. For example,
// 05 41 reports 05 as junk, and 41 then starts a SeqByte unit.
void Recogniser::Resync() {
  const QByteArray held = m_wire;
  Reset();
  Unit junk;
  junk.kind = UnitKind::Junk;
  junk.wire = held.left(1);
  m_sink(std::move(junk));
  for (qsizetype i = 1; i < held.size(); ++i) Step(static_cast<std::uint8_t>(held[i]));
}

void Recogniser::Step(std::uint8_t b) {
  switch (m_mode) {
    case Mode::Framed: StepFramed(b); break;
    case Mode::Text: StepText(b); break;
    case Mode::RawBlocks: StepBlocks(b); break;
  }
}

void Recogniser::StepFramed(std::uint8_t b) {
  // Every byte goes into m_wire first; a state that hands a byte to another state chops it off
  // before re-reading it, so it is not counted twice.
  m_wire.append(static_cast<char>(b));
  switch (m_state) {
    case State::Start:
      switch (b) {
        case 0x05: m_state = State::Enq; break;
        case kDle: m_state = State::Dle; break;
        case 0x00: m_state = State::Zero; break;
        case 0x20: m_state = State::DefaultText; break;
        // Any other first byte may be the sequence byte of an Ack ("seq 06").
        default: m_state = State::SeqByte; break;
      }
      return;
    case State::Enq:
      if (b == 0x31) return EmitSimple(UnitKind::Poll);
      if (b == 0x32) return EmitSimple(UnitKind::WantsToSend);
      if (b == 0x06) return EmitSimple(UnitKind::Ack);
      return Resync();
    case State::Dle:
      if (b == 0x17) { m_state = State::DleEtb; return; }
      if (b == 0x1B) return EmitSimple(UnitKind::DleEsc);
      if (b == 0x04) { m_state = State::DleEot; return; }
      if (b == 0x06) return EmitSimple(UnitKind::Ack);
      return Resync();
    case State::DleEtb:
      return EmitSimple(UnitKind::EndOfExchange);
    case State::DleEot:
      if (b == 0x00) return EmitSimple(UnitKind::EndOfTransfer);
      return Resync();
    case State::SeqByte:
      if (b == 0x06) return EmitSimple(UnitKind::Ack);
      return Resync();
    case State::DefaultText: {
      const QByteArray& text = DefaultModeText();
      // The leading 0x20 is text[0], so m_wire.size() - 1 is this byte's position in the text.
      if (b != static_cast<std::uint8_t>(text[m_wire.size() - 1])) return Resync();
      if (m_wire.size() == text.size()) return EmitSimple(UnitKind::DefaultModeText);
      return;
    }
    case State::Zero:
      if (b == 0x06) return EmitSimple(UnitKind::Ack);
      if (b >= 0x20 && b <= 0x2F) {
        m_body.append(static_cast<char>(b));
        m_state = State::FrameCmd;
        return;
      }
      return Resync();
    case State::FrameCmd:
      if (IsRawRequest(static_cast<std::uint8_t>(m_body[0]), b)) {
        m_body.append(static_cast<char>(b));
        m_state = State::RawLength;
        return;
      }
      // A doubled command byte is re-read in Doubled so that it enters m_body through the same
      // path as the data, including the pairing of a 10.
      m_state = State::Doubled;
      m_wire.chop(1);
      return StepFramed(b);
    case State::RawLength:
      m_body.append(static_cast<char>(b));
      // For 20 22 the password runs to the first 10 1E, so the L byte is not used as a count.
      if (m_body[0] == 0x20 && m_body[1] == 0x22) {
        m_state = State::RawPassword;  // L is 0 whatever the password's length
      } else {
        m_rawRemaining = b;
        m_state = State::RawBody;
      }
      return;
    case State::RawBody:
      // The L data bytes are taken as counted, even those equal to 10; only the byte after them
      // must be the trailer's DLE.
      if (m_rawRemaining > 0) {
        m_body.append(static_cast<char>(b));
        --m_rawRemaining;
        return;
      }
      if (b == kDle) { m_state = State::RawTrailerRs; return; }
      return Resync();
    case State::RawPassword:
      if (b == kDle) { m_state = State::RawTrailerRs; return; }
      if (m_body.size() > kMaxFrameBody) return Resync();
      m_body.append(static_cast<char>(b));
      return;
    case State::RawTrailerRs:
      if (b == 0x1E) { m_state = State::RawTrailerSum; return; }
      if (m_body[0] == 0x20 && m_body[1] == 0x22) {
        // A 10 inside the password: it is data.
        m_body.append(static_cast<char>(kDle));
        m_state = State::RawPassword;
        m_wire.chop(1);
        return StepFramed(b);
      }
      return Resync();
    case State::RawTrailerSum:
      m_sum = b;
      return EmitRequest();
    case State::Doubled:
      if (b == kDle) { m_state = State::DoubledDle; return; }
      // The size check comes before the append, so the body can exceed the cap by one byte.
      if (m_body.size() > kMaxFrameBody) return Resync();
      m_body.append(static_cast<char>(b));
      return;
    case State::DoubledDle:
      if (b == kDle) {
        m_body.append(static_cast<char>(b));
        m_state = State::Doubled;
        return;
      }
      // 10 1E ends the body only once class, command and L have all arrived.
      if (b == 0x1E && m_body.size() >= 3) { m_state = State::DoubledSum; return; }
      return Resync();
    case State::DoubledSum:
      m_sum = b;
      // A sum of 10 is doubled on the wire like any other byte, so it waits for its partner.
      if (b == kDle) { m_state = State::DoubledSumPartner; return; }
      return EmitRequest();
    case State::DoubledSumPartner:
      if (b == kDle) return EmitRequest();
      // The sum's doubling partner is missing: the frame ends at its sum.
      m_wire.chop(1);
      EmitRequest();
      return StepFramed(b);
    default:
      return Resync();
  }
}

void Recogniser::StepText(std::uint8_t b) {
  // In text mode m_wire holds only a control sequence in progress. If the sequence fails, its
  // bytes join the line and the byte is read again, so 05 41 adds 05 and then 41 to the line.
  switch (m_state) {
    case State::TextEnq:
      if (b == 0x31) {
        m_wire.append(static_cast<char>(b));
        return EmitSimple(UnitKind::Poll);
      }
      m_line.append(m_wire);
      Reset();
      return StepText(b);
    case State::TextDle:
      if (b == 0x17) { m_wire.append(static_cast<char>(b)); m_state = State::TextDleEtb; return; }
      if (b == 0x04) { m_wire.append(static_cast<char>(b)); m_state = State::TextDleEot; return; }
      m_line.append(m_wire);
      Reset();
      return StepText(b);
    case State::TextDleEtb:
      m_wire.append(static_cast<char>(b));
      return EmitSimple(UnitKind::EndOfExchange);
    case State::TextDleEot:
      if (b == 0x00) {
        m_wire.append(static_cast<char>(b));
        return EmitSimple(UnitKind::EndOfTransfer);
      }
      m_line.append(m_wire);
      Reset();
      return StepText(b);
    default:
      break;
  }
  switch (b) {
    case 0x05: m_wire.append(static_cast<char>(b)); m_state = State::TextEnq; return;
    case kDle: m_wire.append(static_cast<char>(b)); m_state = State::TextDle; return;
    case 0x06: m_wire.append(static_cast<char>(b)); return EmitSimple(UnitKind::TextAck);
    case 0x0D: m_wire.append(static_cast<char>(b)); return EmitLine();
    default:
      m_line.append(static_cast<char>(b));
      // A line that reaches kMaxLine is emitted without a CR.
      if (m_line.size() >= kMaxLine) EmitLine();
      return;
  }
}

// Within a block, 10 10 is one 10, 10 1E starts the sum, 10 04 ends the transfer, and any other 10
// x is kept as both bytes.
void Recogniser::StepBlocks(std::uint8_t b) {
  m_wire.append(static_cast<char>(b));
  switch (m_state) {
    case State::Start:
    case State::BlockBody:
      m_state = State::BlockBody;
      if (b == kDle) { m_state = State::BlockDle; return; }
      m_body.append(static_cast<char>(b));
      // Past the cap, the whole held wire goes out as junk and the block starts again from empty.
      if (m_body.size() > kMaxBlockBody) {
        Unit junk;
        junk.kind = UnitKind::Junk;
        junk.wire = m_wire;
        Emit(std::move(junk));
      }
      return;
    case State::BlockDle:
      if (b == kDle) { m_body.append(static_cast<char>(b)); m_state = State::BlockBody; return; }
      if (b == 0x1E) { m_state = State::BlockSum; return; }
      if (b == 0x04) { m_state = State::BlockEot; return; }
      m_body.append(static_cast<char>(kDle));
      m_body.append(static_cast<char>(b));
      m_state = State::BlockBody;
      return;
    case State::BlockSum:
      m_sum = b;
      if (b == kDle) { m_state = State::BlockSumPartner; return; }
      return EmitBlock();
    case State::BlockSumPartner:
      if (b == kDle) return EmitBlock();
      m_wire.chop(1);
      EmitBlock();
      return StepBlocks(b);
    // On 10 04 00 the last three wire bytes are the EndOfTransfer and anything before them is
    // junk. On 10 04 x, x is chopped, the last two bytes are the EndOfTransfer, and x is read
    // again in whatever mode the sink has left.
    case State::BlockEot: {
      const bool complete = b == 0x00;
      if (!complete) m_wire.chop(1);
      const QByteArray partial = m_wire.left(m_wire.size() - (complete ? 3 : 2));
      if (!partial.isEmpty()) {
        Unit junk;
        junk.kind = UnitKind::Junk;
        junk.wire = partial;
        m_sink(std::move(junk));
      }
      m_wire = m_wire.right(complete ? 3 : 2);
      EmitSimple(UnitKind::EndOfTransfer);
      if (!complete) Step(b);
      return;
    }
    default:
      return Resync();
  }
}

}  // namespace zemu
