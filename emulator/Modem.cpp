/*
 * Sits between the PC and the controller and splits the PC's bytes into data and AT command text.
 * While the modem is online, Feed passes bytes through except for an escape. Otherwise it collects
 * characters into a line up to CR, and Command acts on that line. HangUp and SetDtr end a call,
 * and a change of carrier is reported through OnCarrier.
 */
#include "emulator/Modem.h"

namespace zemu {

ModemFrontEnd::ModemFrontEnd(Writer write, int guardMs) : m_write(std::move(write)), m_guardMs(guardMs) {
  m_sinceData.start();
  m_escapeGuard.setSingleShot(true);
  QObject::connect(&m_escapeGuard, &QTimer::timeout, [this] {
    // Silence after "+++": command state, the call stays.
    m_escapeHeld = false;
    m_online = false;
    Answer("OK");
  });
}

QByteArray ModemFrontEnd::Feed(const QByteArray& bytes) {
  // The silence is measured before the restart. "+++" only escapes when it arrives alone in one
  // read after a full guard time of silence, and the guard after it runs from this read.
  const bool silenceBefore = m_sinceData.elapsed() >= m_guardMs;
  m_sinceData.restart();
  QByteArray through;
  qsizetype i = 0;
  if (m_online) {
    // Bytes arriving while "+++" waits out its guard cancel the escape, so the held "+++" goes to
    // the controller ahead of the new bytes.
    if (m_escapeHeld) {  // more data inside the guard time: no escape
      m_escapeGuard.stop();
      m_escapeHeld = false;
      through += "+++";
    }
    if (silenceBefore && bytes == "+++") {
      m_escapeHeld = true;
      m_escapeGuard.start(m_guardMs);
      return through;
    }
    if (!bytes.startsWith("+++AT")) return through + bytes;
    m_online = false;  // "+++ATH" in one burst is taken as a command
    // Starting at 3 skips the "+++", so "ATH" CR in the same burst is read as a command line by
    // the loop below.
    i = 3;
  }
  for (; i < bytes.size(); ++i) {
    const char c = bytes[i];
    // An ATD in this burst that answered CONNECT makes the rest of the burst controller data.
    if (m_online) {
      through += bytes.mid(i);
      break;
    }
    if (c == '\r') {
      Command(m_line);
      m_line.clear();
    } else if (c != '\n') {
      m_line += c;
    }
  }
  return through;
}

void ModemFrontEnd::Command(const QByteArray& typed) {
  const QByteArray line = typed.trimmed();
  if (line.isEmpty()) return;
  const QByteArray upper = line.toUpper();
  if (!upper.startsWith("AT")) {
    Answer("ERROR");
    return;
  }
  if (upper.startsWith("ATD")) {
    m_dialStrings << QString::fromLatin1(line.mid(3));
    Answer(m_dialAnswer);
    if (m_dialAnswer.startsWith("CONNECT")) {
      m_online = true;
      m_carrier = true;
      if (OnCarrier) OnCarrier(true);
    }
    return;
  }
  // After hanging up, ATH falls through to the plain "OK" answer.
  if (upper.startsWith("ATH")) HangUp();
  // ATO only resumes a call that still has carrier; without carrier it is answered "OK" and stays
  // in command state.
  if (upper.startsWith("ATO") && m_carrier) {
    Answer("CONNECT");
    m_online = true;
    return;
  }
  Answer("OK");
}

void ModemFrontEnd::HangUp() {
  m_escapeGuard.stop();
  m_escapeHeld = false;
  m_online = false;
  ++m_hangUps;
  if (!m_carrier) return;
  m_carrier = false;
  if (OnCarrier) OnCarrier(false);
}

void ModemFrontEnd::SetDtr(bool on) {
  if (on || !m_carrier) return;
  HangUp();
  Answer("NO CARRIER");
}

}  // namespace zemu
