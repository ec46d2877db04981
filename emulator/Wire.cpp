/*
 * Implements the wire helpers: FrameSum and EncodeFrame build the controller's frames, the short
 * functions return the fixed control sequences, and Hex and FromHex convert between bytes and the
 * spaced hex used in messages and tests.
 */
#include "emulator/Wire.h"

namespace zemu {

std::uint8_t FrameSum(std::uint8_t cls, std::uint8_t cmd, std::uint8_t length, const QByteArray& data) {
  // Class 0x21, command 0x27, L 1 and data FF sum to 0x148, which gives 0x48.
  unsigned sum = cls + cmd + length;
  for (char c : data) sum += static_cast<std::uint8_t>(c);
  return static_cast<std::uint8_t>(sum & 0xFF);
}

namespace {
void AppendDoubled(QByteArray& out, std::uint8_t b) {
  out.append(static_cast<char>(b));
  if (b == 0x10) out.append(static_cast<char>(b));
}
}  // namespace

QByteArray EncodeFrame(std::uint8_t seq, const Frame& frame, std::uint8_t sumDelta) {
  const std::uint8_t length = frame.L();
  QByteArray out;
  out.reserve(frame.data.size() * 2 + 8);
  AppendDoubled(out, seq);
  AppendDoubled(out, frame.cls);
  AppendDoubled(out, frame.cmd);
  AppendDoubled(out, length);
  for (char c : frame.data) AppendDoubled(out, static_cast<std::uint8_t>(c));
  // The trailer's DLE is not doubled, so a reader sees 10 1E as the end of the body.
  out.append(ctl::DLE);
  out.append(ctl::RS);
  // sumDelta wraps modulo 256, and the resulting sum is doubled when it comes out as 10.
  AppendDoubled(out, static_cast<std::uint8_t>(FrameSum(frame.cls, frame.cmd, length, frame.data) + sumDelta));
  return out;
}

QByteArray Nak(std::uint8_t code) { return QByteArray{} + ctl::NAK + static_cast<char>(code); }
QByteArray GoAhead() { return QByteArray(1, ctl::ACK); }
QByteArray Accept() { return QByteArray{} + '\0' + ctl::ACK; }
QByteArray EndOfExchange(std::uint8_t x) { return QByteArray{} + ctl::DLE + ctl::ETB + static_cast<char>(x); }
QByteArray RestartAnnouncement() { return QByteArray{} + ctl::DLE + ctl::EOT; }

const QByteArray& DefaultModeText() {
  static const QByteArray text = QByteArray(" V Default mode entered") + QByteArray(11, ' ') + ctl::CR;
  return text;
}

QString Hex(const QByteArray& bytes) {
  return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

QByteArray FromHex(const QString& text) {
  QByteArray out;
  const QByteArray in = text.toLatin1();
  // Hex pairs need no blank between them ("0024" gives 00 24). An odd last digit, a bad pair or an
  // unclosed quote makes the whole result empty.
  for (qsizetype i = 0; i < in.size();) {
    const char c = in[i];
    if (c == ' ') {
      ++i;
    } else if (c == '"') {
      const qsizetype end = in.indexOf('"', i + 1);
      if (end < 0) return {};
      out.append(in.mid(i + 1, end - i - 1));
      i = end + 1;
    } else {
      if (i + 1 >= in.size()) return {};
      bool ok = false;
      const int v = in.mid(i, 2).toInt(&ok, 16);
      if (!ok) return {};
      out.append(static_cast<char>(v));
      i += 2;
    }
  }
  return out;
}

}  // namespace zemu
