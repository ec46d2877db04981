#pragma once
// A Hayes-style modem in front of the controller: it reads AT command lines
// (answering "OK", "CONNECT 9600", each ended CR LF), records the dial
// strings, and after CONNECT passes the PC's bytes on to the controller. It
// hangs up on "ATH" in command state (reached by "+++" between two guard
// times, or "+++ATH" in one burst) and on a DTR drop reported through its
// control call. A pty has no modem lines, so the carrier goes to OnCarrier.
#include <QByteArray>
#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>
#include <functional>

namespace zemu {

class ModemFrontEnd {
 public:
  using Writer = std::function<void(const QByteArray&)>;
  // write: what the modem sends to the PC; guardMs: the escape guard time.
  ModemFrontEnd(Writer write, int guardMs);

  // The PC's bytes; returns what passes on to the controller.
  QByteArray Feed(const QByteArray& bytes);
  // Control channel: the PC's DTR line (a drop ends a call).
  void SetDtr(bool on);

  bool Online() const { return m_online; }
  bool CarrierUp() const { return m_carrier; }
  const QStringList& DialStrings() const { return m_dialStrings; }
  int HangUps() const { return m_hangUps; }
  // The answer to a dial command (default "CONNECT 9600").

  std::function<void(bool up)> OnCarrier;

 private:
  void Command(const QByteArray& line);
  void HangUp();
  void Answer(const QByteArray& text) { m_write(text + "\r\n"); }

  Writer m_write;
  int m_guardMs;
  QElapsedTimer m_sinceData;  // since the PC's last bytes
  QTimer m_escapeGuard;       // "+++" held: the guard time after it
  QByteArray m_line;          // command line being typed
  QStringList m_dialStrings;
  const QByteArray m_dialAnswer = "CONNECT 9600";
  bool m_online = false;      // data passes on to the controller
  bool m_carrier = false;     // a call stands (also in command state after an escape)
  bool m_escapeHeld = false;
  int m_hangUps = 0;
};

}  // namespace zemu
