#pragma once
// Byte-level helpers for the controller's side of the serial protocol: the
// control sequences, the 8-bit sum and the DLE doubling of frames.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace zemu {

namespace ctl {
constexpr char ENQ = 0x05;
constexpr char ACK = 0x06;
constexpr char NAK = 0x15;
constexpr char DLE = 0x10;
constexpr char ETB = 0x17;
constexpr char EOT = 0x04;
constexpr char ESC = 0x1B;
constexpr char RS = 0x1E;
constexpr char CR = 0x0D;
}  // namespace ctl

// A frame as the controller sends it: sequence, class, command, L, data.
// L defaults to the number of data bytes; seq unset means "the next one of
// the sender's cycle".
struct Frame {
  std::uint8_t cls = 0;
  std::uint8_t cmd = 0;
  QByteArray data;
  std::optional<std::uint8_t> length;
  std::optional<std::uint8_t> seq;

  std::uint8_t L() const { return length ? *length : static_cast<std::uint8_t>(data.size()); }
};

// Sum modulo 256 of class, command, L and data (before doubling).
std::uint8_t FrameSum(std::uint8_t cls, std::uint8_t cmd, std::uint8_t length, const QByteArray& data);

// The wire bytes of a frame: seq cls cmd L data DLE RS sum, every 10 doubled
// except the trailer's DLE. sumDelta is added to the correct sum (a test's
// deliberately wrong sum).
QByteArray EncodeFrame(std::uint8_t seq, const Frame& frame, std::uint8_t sumDelta = 0);

// Control sequences the controller sends.
QByteArray Nak(std::uint8_t code);          // 15 code
QByteArray GoAhead();                       // 06
QByteArray Accept();                        // 00 06
QByteArray EndOfExchange(std::uint8_t x);   // 10 17 x
QByteArray RestartAnnouncement();           // 10 04

// The 35-byte text that takes the controller from command mode back to the
// framed protocol.
const QByteArray& DefaultModeText();

// "00 24 21" style hex for messages and test output.
QString Hex(const QByteArray& bytes);
// Parses "00 24 21 ..." (blanks optional) into bytes; quoted "text" pieces are
// taken as Latin-1 characters. Invalid input gives an empty array.
QByteArray FromHex(const QString& text);

}  // namespace zemu
