#pragma once
// Cuts the bytes that the PC sends into units, as the controller reads them.
// The result never depends on how the bytes were split into reads: units are
// completed byte by byte and handed to the sink at once, so a mode change that
// the sink makes applies to the very next byte.
#include <QByteArray>
#include <cstdint>
#include <functional>

namespace zemu {

enum class UnitKind {
  Poll,             // 05 31
  WantsToSend,      // 05 32
  Request,          // 00 class cmd L data 10 1E sum
  EndOfExchange,    // 10 17 x
  DleEsc,           // 10 1B
  Ack,              // seq 06: the PC's acknowledgement of a controller frame
  DefaultModeText,  // " V Default mode entered" + 11 blanks + CR
  EndOfTransfer,    // 10 04 00
  TextLine,         // command-mode text up to CR (the CR not included)
  TextAck,          // a lone 06 in command mode
  RawBlock,         // a transfer block: body, 10 1E, checksum
  Junk,             // a byte that starts no unit
};

const char* UnitKindName(UnitKind kind);

struct Unit {
  UnitKind kind = UnitKind::Junk;
  QByteArray wire;        // the bytes as they arrived
  qint64 atUs = 0;        // arrival time, set by the emulator
  std::uint8_t seq = 0;   // Request: sequence byte; Ack: the acknowledged sequence
  std::uint8_t cls = 0;
  std::uint8_t cmd = 0;
  std::uint8_t length = 0;  // the L byte as sent
  QByteArray data;          // Request/RawBlock: de-doubled data; TextLine: the text
  std::uint8_t sum = 0;     // Request/RawBlock: the sum byte it carried
  bool sumOk = true;        // Request: the carried sum matches
  bool raw = false;         // Request: sent without DLE doubling
  std::uint8_t status = 0;  // EndOfExchange: x
};

// Requests that the PC sends without DLE doubling.
bool IsRawRequest(std::uint8_t cls, std::uint8_t cmd);

class Recogniser {
 public:
  enum class Mode { Framed, Text, RawBlocks };
  using Sink = std::function<void(Unit)>;

  explicit Recogniser(Sink sink) : m_sink(std::move(sink)) {}

  void Feed(const QByteArray& bytes);
  void Feed(char byte);

  // Switching mode drops a half-read unit (reported as junk).
  void SetMode(Mode mode);
  Mode CurrentMode() const { return m_mode; }


 private:
  enum class State {
    Start,
    Enq,
    Dle,
    DleEtb,
    DleEot,
    Zero,
    SeqByte,
    DefaultText,
    FrameCmd,      // have 00 cls
    RawLength,
    RawBody,       // known-length raw request
    RawPassword,   // 20 22: up to the first 10 1E
    RawTrailerRs,
    RawTrailerSum,
    Doubled,       // doubled body after class
    DoubledDle,
    DoubledSum,
    DoubledSumPartner,
    TextDle,
    TextDleEtb,
    TextDleEot,
    TextEnq,
    BlockBody,
    BlockDle,
    BlockSum,
    BlockSumPartner,
    BlockEot,
  };

  void Step(std::uint8_t b);
  void StepFramed(std::uint8_t b);
  void StepText(std::uint8_t b);
  void StepBlocks(std::uint8_t b);
  void Emit(Unit unit);
  void EmitSimple(UnitKind kind);
  void EmitRequest();
  void EmitLine();
  void EmitBlock();
  // The unit in progress is no unit: its first byte is junk and the rest is
  // read again.
  void Resync();
  void Reset();

  Sink m_sink;
  Mode m_mode = Mode::Framed;
  State m_state = State::Start;
  QByteArray m_wire;    // wire bytes of the unit in progress
  QByteArray m_body;    // de-doubled bytes: class, cmd, L, data (frames) or block body
  QByteArray m_line;    // text mode: the line so far
  std::uint8_t m_sum = 0;
  int m_rawRemaining = 0;
};

}  // namespace zemu
