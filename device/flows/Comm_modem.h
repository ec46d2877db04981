#pragma once
// The modem in front of the controller: the command lines that dial a
// telephone modem or set up a LAN modem, written through the link's port,
// and the hang-up with its guard times and DTR.
#include <QString>
#include <vector>

// The dial prefixes of the program definition's [MODEM] section.
struct TModemPrefixes {
  QString Tone, Pulse, Wait;
};

// Characters the modem may get: dial characters (digits, blank , * # ! @ W P T)
// in the telephone fields, digits in the ports, letters, digits . - : in the address.
bool TelephoneFieldsDialable(const QString& Prefix, const QString& Number, const QString& Extension);
bool LanFieldsDialable(const QString& UpperPort, const QString& Address, const QString& LowerPort);

// The dial line of a telephone modem; pulse dialling leaves the extension out.
QString TelephoneDialLine(const TModemPrefixes& Prefixes, bool Pulse, const QString& Prefix, const QString& Number,
                          const QString& Extension);

// One setup step of a LAN modem: what it sets and its command line.
enum class TLanModemStep { UpperPort, LowerPort, Dial };
struct TLanModemCommand {
  TLanModemStep Step;
  QString Line;
};
// The LAN modem's commands in the order they are sent; an empty field sends none.
std::vector<TLanModemCommand> LanModemCommands(const QString& UpperPort, const QString& Address,
                                               const QString& LowerPort);

// The link's receive engine hands the modem's answers to the dialler from here on.
void BeginModemDialling();
// The dialler is done with the modem: the receive engine reads the
// controller's protocol again.
void EndModemDialling();
// The modem has connected: what the dialler's text left unfinished is
// dropped, and from now on a carrier change only closes the working windows
// (ModemMode).
void BeginModemLink();
// Writes the line (CR LF added) to the link's port when it is open.
void WriteModemLine(const QString& Line);

// The hang-up: one second of silence, "+++", one second of silence, "ATH"
// CR LF, a pause, then DTR dropped. The pauses do not run the message loop;
// they are scaled by the time-scale seam.
void ModemHangUp();
// The hang-up, then DTR raised again after a pause so the modem can dial anew.
void ModemHangUpAndRearm();
