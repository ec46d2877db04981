#pragma once
// The handset side of the controller's QDV service: it accepts text-message
// headers, text parts, page calls and releases with 00 06 and, like a handset
// whose user reads the message, asks for each next part with 21 27 after a
// reading delay. Tests send steps (21 25), releases (21 26) and choose how
// page calls and releases are answered. Everything is keyed by the local
// number's text.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <map>
#include <vector>

#include "emulator/Emulator.h"

namespace zemu {

class QdvHandsets {
 public:
  explicit QdvHandsets(Emulator& emulator) : FEmulator(emulator) {}

  // Whether a request belongs to the QDV service (class 21, commands 20, 21, 23).
  static bool IsQdvRequest(const Unit& request);
  // The answer to a QDV request; records it.
  Answer Handle(const Unit& request);

  // Settings.
  void SetReadingDelayMs(int ms) { FReadingDelayMs = ms < 0 ? 0 : ms; }
  // Whether each written header or part is asked past by 21 27 (default on).
  void SetAutoAcknowledge(bool on) { FAutoAck = on; }
  // How page calls (21 20 with a code below 128) and releases (21 23) are answered.
  void SetPageCallAnswer(Answer answer) { FPageCallAnswer = std::move(answer); }
  void SetReleaseAnswer(Answer answer) { FReleaseAnswer = std::move(answer); }

  // Frames of the handset, sent at the next polls.
  void SendAcknowledge(const QString& localNo);
  void SendStep(const QString& localNo, char direction);
  void SendRelease(const QString& localNo, std::uint8_t type);

  // What arrived for one local number: each header's or part's text, in
  // order ("H" for a header, then the pieces); the page calls and releases.
  struct Handset {
    QStringList received;       // "H:<code>" for a header, "P<position hex>:<piece>" for a part
    int pageCalls = 0;
    int releases = 0;
  };
  const std::map<QString, Handset>& Handsets() const { return FHandsets; }
  Handset Of(const QString& localNo) const;
  // Every QDV request as it arrived (data bytes), oldest first.
  const std::vector<QByteArray>& Requests() const { return FRequests; }

 private:
  void AfterReading(const QString& localNo);
  void Queue(std::uint8_t cmd, const QString& localNo, const QByteArray& tail);

  Emulator& FEmulator;
  QObject FTimers;  // the reading delays still running end with this object
  int FReadingDelayMs = 50;
  bool FAutoAck = true;
  Answer FPageCallAnswer = Answer::AcceptOnly();
  Answer FReleaseAnswer = Answer::AcceptOnly();
  std::map<QString, Handset> FHandsets;
  std::vector<QByteArray> FRequests;
};

}  // namespace zemu
