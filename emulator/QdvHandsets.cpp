/*
 * Plays the handsets behind class 21 requests, keyed by the local number text inside each request.
 * Handle records every request's data and logs what each handset received. A page call (cmd 20
 * with a first byte below 80) and a release (cmd 23) get the configured answers. Other cmd 20 and
 * cmd 21 requests are accepted. If auto-acknowledge is set, they also queue an unsolicited 21 27
 * acknowledgement after the scaled reading delay. Queue builds the frames this side sends: the
 * local number, a NUL, then a command-specific tail.
 */
#include "emulator/QdvHandsets.h"

#include <QTimer>
#include <cmath>

namespace zemu {

namespace {

// The NUL-ended text from byte *k on (it also ends with the data).
QString TextAt(const QByteArray& data, int& k) {
  const int start = k;
  while (k < data.size() && data[k] != 0) ++k;
  const QString t = QString::fromLatin1(data.mid(start, k - start));
  // Steps past the NUL, so k points at the next text. If no NUL was found, k stays at the end and
  // a later TextAt returns empty.
  if (k < data.size()) ++k;
  return t;
}

}  // namespace

bool QdvHandsets::IsQdvRequest(const Unit& request) {
  return request.kind == UnitKind::Request && request.cls == 0x21 &&
         (request.cmd == 0x20 || request.cmd == 0x21 || request.cmd == 0x23);
}

QdvHandsets::Handset QdvHandsets::Of(const QString& localNo) const {
  const auto it = FHandsets.find(localNo);
  return it == FHandsets.end() ? Handset{} : it->second;
}

Answer QdvHandsets::Handle(const Unit& request) {
  FRequests.push_back(request.data);
  const QByteArray& d = request.data;
  // Cmd 23 data begins with the local number. For cmd 20 and cmd 21 a leading byte comes first.
  // For example, data 85 "12" 00 gives first 0x85 and local "12", and is logged as "H:5".
  int k = request.cmd == 0x23 ? 0 : 1;
  const std::uint8_t first = d.isEmpty() ? 0 : static_cast<std::uint8_t>(d[0]);
  const QString local = TextAt(d, k);
  // An unknown number gets a fresh entry here. Of, by contrast, returns an empty Handset without
  // adding one.
  Handset& h = FHandsets[local];
  switch (request.cmd) {
    case 0x20:
      if (first < 0x80) {
        ++h.pageCalls;
        return FPageCallAnswer;
      }
      h.received << QStringLiteral("H:%1").arg(first - 0x80);
      break;
    case 0x21:
      // First is written as two uppercase hex digits, then the next text. For example, 0A "7" 00
      // "hi" gives "P0A:hi".
      h.received << QStringLiteral("P%1:").arg(first, 2, 16, QLatin1Char('0')).toUpper() + TextAt(d, k);
      break;
    default:
      ++h.releases;
      return FReleaseAnswer;
  }
  if (FAutoAck) AfterReading(local);
  return Answer::AcceptOnly();
}

void QdvHandsets::AfterReading(const QString& localNo) {
  // The delay is multiplied by the emulator's time scale and rounded, so 500 ms at scale 0.1
  // becomes 50 ms.
  const int ms = static_cast<int>(std::lround(FReadingDelayMs * FEmulator.TimeScale()));
  QTimer::singleShot(ms, &FTimers, [this, localNo] { SendAcknowledge(localNo); });
}

void QdvHandsets::Queue(std::uint8_t cmd, const QString& localNo, const QByteArray& tail) {
  Frame f;
  f.cls = 0x21;
  f.cmd = cmd;
  f.data = localNo.toLatin1() + QByteArray(1, '\0') + tail;
  FEmulator.QueueUnsolicited(f);
}

void QdvHandsets::SendAcknowledge(const QString& localNo) { Queue(0x27, localNo, QByteArray()); }

void QdvHandsets::SendStep(const QString& localNo, char direction) { Queue(0x25, localNo, QByteArray(1, direction)); }

void QdvHandsets::SendRelease(const QString& localNo, std::uint8_t type) {
  Queue(0x26, localNo, QByteArray(1, static_cast<char>(type)));
}

}  // namespace zemu
