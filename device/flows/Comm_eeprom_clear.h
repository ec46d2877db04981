#pragma once
// The EEPROM clears of the Preferences form: the controller's command mode,
// the erase command "E", the erase code and the way back to the framed
// protocol. The erase code comes from the settings file and never reaches the
// protocol log, the trace or the diagnostic window (its echo shows masked).
// Nothing here shows a message; every wait ends after CommandAnswerTimeout.
#include <QString>
#include <functional>

#include "device/flows/Comm_service.h"

// Where the erase code lives: section "SERVICE", key "EraseCode" of the
// settings file ZOLT_Adm.ini in the program folder.
inline constexpr char EraseCodeSection[] = "SERVICE";
inline constexpr char EraseCodeKey[] = "EraseCode";

// The erase code read from the settings file.
struct TEraseCodeRead {
  QString Code;       // the key's value when it is exactly four decimal digits, else ""
  QString ReadError;  // why a settings file that is there could not be read (Code is then "")
};
TEraseCodeRead ReadEraseCode();
bool IsEraseCode(const QString& Code);

// A command-mode line handler that hands Out the controller's text with every
// echo of Secret shown as "****". A piece that ends in what may be the start
// of the secret (at the start of a word) shows those characters as '*' too,
// so that an echo split over two pieces never shows a digit of it.
TCmdLineHandler MaskedLines(const QString& Secret, TCmdLineHandler Out);

// Which controller's EEPROM is cleared. The smaller model (SmallSystem) has
// only the master's clear, which ends without the default-mode text.
enum class TEepromUnit { Master, Slave };

enum class TEepromClearEnd {
  Cleared,      // every answer came; the master's or slave's clear is back in the framed protocol
  NoEraseCode,  // EraseCode is not four digits: nothing was sent
  NotEntered,   // the controller did not take the command-mode request: nothing more was sent
  NoAnswer,     // an answer did not come in time (or a line was not written): the clear
                // stopped and took the controller back to the framed protocol
  Busy,         // another exchange held the link: nothing was sent
};

// Pause(ms): the form's wait between the smaller model's lines.
using TFormPause = std::function<void(int Ms)>;

// Runs the clear: command mode (the plain request for the master, unit 2's
// for the slave), "E", the code, then on the master and
// slave 10 s for the erase, "R1" (master with a slave) or "R2" (slave), 1 s,
// and the default-mode text with its answer. On the smaller model: the form's
// waits of 3 s and 1.5 s before "E" and the code, then the PC leaves command
// mode and polls (no default-mode text, no restart). The restart request that
// follows a master's or slave's clear is the caller's (RestartSystem).
// Lines receives the controller's text, the code's echo masked.
TEepromClearEnd ClearEeprom(TEepromUnit Unit, const QString& EraseCode, const TCmdLineHandler& Lines,
                            const TFormPause& Pause);
