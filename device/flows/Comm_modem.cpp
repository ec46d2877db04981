/*
 * Checks modem fields, builds telephone dial and LAN setup lines, and writes them unframed to the
 * link's port, along with the hang-up sequence. Every write and DTR change is skipped while the
 * port is absent or inactive.
 */
#include "device/flows/Comm_modem.h"

#include "device/link/Comm_unit.h"
#include "platform/Encoding.h"
#include "platform/Pump.h"

namespace {

// Both are in ms before SleepScaled scales them; the guard time is the silence on each side of
// "+++".
constexpr int ModemGuardTime = 1000;
constexpr int ModemDtrPause = 300;

// Empty text passes, so an empty field always passes its check.
bool OnlyOf(const QString& text, bool (*allowed)(QChar)) {
  for (QChar c : text)
    if (!allowed(c)) return false;
  return true;
}

bool Digit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool AsciiLetter(QChar c) {
  return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}
// What a telephone modem dials: digits, pauses, tone signs and dial modifiers.
bool DialCharacter(QChar c) { return Digit(c) || QStringLiteral(" ,*#!@WwPpTt").contains(c); }
bool AddressCharacter(QChar c) {
  return Digit(c) || AsciiLetter(c) || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char(':');
}

// With no active port, WriteRaw and SetDtr do nothing and report nothing.
bool PortOpen() { return VACom && VACom->Active(); }

void WriteRaw(const QByteArray& bytes) {
  if (PortOpen()) VACom->WriteText(bytes);
}

void SetDtr(bool on) {
  if (PortOpen()) VACom->SetDTR(on);
}

}  // namespace

bool TelephoneFieldsDialable(const QString& Prefix, const QString& Number, const QString& Extension) {
  return OnlyOf(Prefix, DialCharacter) && OnlyOf(Number, DialCharacter) && OnlyOf(Extension, DialCharacter);
}

bool LanFieldsDialable(const QString& UpperPort, const QString& Address, const QString& LowerPort) {
  return OnlyOf(UpperPort, Digit) && OnlyOf(LowerPort, Digit) && OnlyOf(Address, AddressCharacter);
}

QString TelephoneDialLine(const TModemPrefixes& Prefixes, bool Pulse, const QString& Prefix, const QString& Number,
                          const QString& Extension) {
  // Example with Tone "ATDT", Wait "W", Prefix "0", Number "123", Extension "45": tone dialling
  // gives "ATDT0W123,,45", and pulse dialling gives the line without ",,45".
  QString line = (Pulse ? Prefixes.Pulse : Prefixes.Tone) + Prefix + Prefixes.Wait + Number;
  if (!Pulse && !Extension.isEmpty()) line += QStringLiteral(",,") + Extension;
  return line;
}

std::vector<TLanModemCommand> LanModemCommands(const QString& UpperPort, const QString& Address,
                                               const QString& LowerPort) {
  // The table order is the send order (upper port, lower port, then the address dial), whatever
  // the parameter order.
  const struct {
    TLanModemStep step;
    const char* command;
    const QString& field;
  } steps[] = {{TLanModemStep::UpperPort, "ATU", UpperPort},
               {TLanModemStep::LowerPort, "ATL", LowerPort},
               {TLanModemStep::Dial, "ATD", Address}};
  std::vector<TLanModemCommand> commands;
  for (const auto& s : steps)
    if (!s.field.isEmpty()) commands.push_back({s.step, QString::fromLatin1(s.command) + s.field});
  return commands;
}

void BeginModemDialling() {
  Link.DialerMode = true;
  Streams.DialerLineDone = false;
}

void EndModemDialling() { Link.DialerMode = false; }

void BeginModemLink() {
  DropUnfinishedUnit();
  ModemMode = true;
}

void WriteModemLine(const QString& Line) { WriteRaw(plat::ToCp1252(Line) + "\r\n"); }

// The sleeps still run when the port is closed, about 2.3 s unscaled.
void ModemHangUp() {
  plat::SleepScaled(ModemGuardTime);
  WriteRaw("+++");
  plat::SleepScaled(ModemGuardTime);
  WriteRaw("ATH\r\n");
  plat::SleepScaled(ModemDtrPause);
  SetDtr(false);
}

void ModemHangUpAndRearm() {
  ModemHangUp();
  plat::SleepScaled(ModemDtrPause);
  SetDtr(true);
}
