// The EEPROM clears through the controller's command mode.
#include "device/flows/Comm_eeprom_clear.h"

#include <memory>

#include "device/api/Comm_commands.h"
#include "device/link/Comm_unit.h"
#include "device/model/ZOLT_Classes.h"
#include "device/util/Timing.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

TEraseCodeRead ReadEraseCode() {
  const TIniFile ini(plat::ProgramFile(QStringLiteral("ZOLT_Adm.ini")));
  const QString code =
      ini.ReadString(QString::fromLatin1(EraseCodeSection), QString::fromLatin1(EraseCodeKey), QString());
  return {IsEraseCode(code) ? code : QString(), ini.ReadError()};
}

bool IsEraseCode(const QString& Code) {
  if (Code.size() != 4) return false;
  for (const QChar c : Code)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

namespace {

const QString Masked = QStringLiteral("****");

struct TMaskState {
  QString secret;
  TCmdLineHandler out;
  int matched = 0;        // characters of the secret at the end of what went out
  bool wordStart = true;  // the next character starts a word
};

void MaskPiece(TMaskState& s, const QString& piece) {
  if (!Link.CmdLineOpen) {  // a new line
    s.matched = 0;
    s.wordStart = true;
  }
  QString out;
  qsizetype matchFrom = 0;  // where this piece's part of a running match begins
  for (const QChar c : piece) {
    if ((s.matched > 0 || s.wordStart) && c == s.secret.at(s.matched)) {
      if (s.matched == 0) matchFrom = out.size();
      out += c;
      if (++s.matched == s.secret.size()) {
        out.replace(matchFrom, out.size() - matchFrom, QString(out.size() - matchFrom, QLatin1Char('*')));
        s.matched = 0;
      }
      s.wordStart = false;
      continue;
    }
    s.matched = 0;
    out += c;
    s.wordStart = !c.isLetterOrNumber();
  }
  if (s.matched > 0) out.replace(matchFrom, out.size() - matchFrom, QString(out.size() - matchFrom, QLatin1Char('*')));
  out.replace(s.secret, Masked);
  if (s.out) s.out(out);
}

// The command-mode requests of the clear and what they answered.
TCommandModeResult Enter(TEepromUnit Unit, const TCmdLineHandler& Lines) {
  if (Unit == TEepromUnit::Slave) return EnterUnitTextCommandMode(Lines, 2, CommandAnswerTimeout);
  return EnterTextCommandMode(Lines, CommandAnswerTimeout);
}

bool Answered(const QString& Line, TLineSecrecy Secrecy = TLineSecrecy::Plain) {
  return SendCommandLine(Line, CommandAnswerTimeout, Secrecy) == TCommandModeResult::Answered;
}

// The clear stops: the controller goes back to the framed protocol.
TEepromClearEnd Stop() {
  ReturnToDefaultMode();
  return TEepromClearEnd::NoAnswer;
}

TEepromClearEnd ClearSmallerModel(const QString& EraseCode, const TFormPause& Pause) {
  Pause(3000);
  if (!Answered(QStringLiteral("E"))) return Stop();
  Pause(1500);
  if (!Answered(EraseCode, TLineSecrecy::Secret)) return Stop();
  // The controller stays in its command mode until it is power-cycled.
  DropUnfinishedUnit();
  Link.CommandMode = false;
  SendEnq();
  return TEepromClearEnd::Cleared;
}

TEepromClearEnd ClearUnit(TEepromUnit Unit, const QString& EraseCode) {
  DelayProcessMessages(100);
  if (!Answered(QStringLiteral("E"))) return Stop();
  DelayProcessMessages(100);
  if (!Answered(EraseCode, TLineSecrecy::Secret)) return Stop();
  DelayProcessMessages(10000);  // the erase
  const bool restartLine = Unit == TEepromUnit::Slave || ZoltSlave != nullptr;
  if (restartLine && SendLine(Unit == TEepromUnit::Slave ? QStringLiteral("R2") : QStringLiteral("R1")) <= 0)
    return Stop();
  DelayProcessMessages(1000);
  return ReturnToDefaultMode() ? TEepromClearEnd::Cleared : TEepromClearEnd::NoAnswer;
}

}  // namespace

TCmdLineHandler MaskedLines(const QString& Secret, TCmdLineHandler Out) {
  if (Secret.isEmpty()) return Out;
  auto state = std::make_shared<TMaskState>();
  state->secret = Secret;
  state->out = std::move(Out);
  return [state](const QString& Piece) { MaskPiece(*state, Piece); };
}

TEepromClearEnd ClearEeprom(TEepromUnit Unit, const QString& EraseCode, const TCmdLineHandler& Lines,
                            const TFormPause& Pause) {
  if (!IsEraseCode(EraseCode)) return TEepromClearEnd::NoEraseCode;
  // Whatever carries the code while the clear runs is logged and traced masked.
  const TLoggedSecret secret(EraseCode);
  if (SmallSystem) Unit = TEepromUnit::Master;
  switch (Enter(Unit, MaskedLines(EraseCode, Lines))) {
    case TCommandModeResult::Answered:
      break;
    case TCommandModeResult::NotEntered:
      return TEepromClearEnd::NotEntered;
    case TCommandModeResult::Busy:
      return TEepromClearEnd::Busy;
    default:
      // Entered but silent: back to the framed protocol; not entered: nothing more.
      return Link.CommandMode ? Stop() : TEepromClearEnd::NotEntered;
  }
  return SmallSystem ? ClearSmallerModel(EraseCode, Pause) : ClearUnit(Unit, EraseCode);
}
