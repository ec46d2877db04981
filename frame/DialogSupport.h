#pragma once
// Small pieces the frame's dialogs share: ending a dialog, the checks of
// password and port-name fields, the settings file, and the refusal of a
// press while the link is busy (which every window uses).
#include <QString>
#include <cstdint>

#include "platform/MessageKinds.h"

class TForm;

// Ends a dialog: with the modal result when it runs modally, else closes it.
void EndDialog(TForm& form, int result);

// The designed texts of the dialogs' shared messages; the language form's
// labels of the same names hold them (translated by a language file).
namespace SharedTextDesign {
inline constexpr const char* lblPasswordRefused = "The password may hold at most %1 characters and no control characters.";
inline constexpr const char* lblPortNotSerial = "\"%1\" is not a serial port.";
inline constexpr const char* lblPortMissing = "\"%1\" does not exist.";
inline constexpr const char* lblPortUse = "Use COM1, COM2, ... or the path of a serial device, such as /dev/ttyUSB0.";
inline constexpr const char* lblSettingsNotSaved = "The settings could not be saved in \"%1\": %2";
}

// Password fields take at most this many characters: the login and the
// change-password requests then always fit the request frame.
constexpr int MaxPasswordLength = 32;
// A password may hold no control characters and only characters the
// controller's single-byte text can carry. Empty is acceptable.
bool PasswordTextAcceptable(const QString& password);
// The message shown for a password that is not acceptable.
QString PasswordRefusedText();

// A port name is "COMn" (any case) or the path of a serial device under /dev.
// Returns an empty text when the name is acceptable, else why not.
QString PortNameProblem(const QString& portName);

// A press whose work needs the link, made while another exchange holds it
// (the windows stay live during a wait), is refused: the user is told and
// nothing is sent. True when refused.
bool RefusedWhileLinkBusy();
// Tells the user that the link was busy and the press did nothing.
void ShowLinkBusy();

// Tells the user that a request to the controller failed: the window's own
// NoAnswer text, or, when the port went away, the lost-connection text once
// (RequestFailedText); no box when the loss was told already. True when the
// port went away: the window then shows nothing more of its procedure.
bool ShowRequestFailed(const QString& NoAnswer, std::uint8_t DlgType = mtCustom);

// The settings file and its keys.
QString SettingsFileName();
inline constexpr const char* SettingsSection = "USER";
// Writes the port and mode; an empty text when written, else the reason.
QString WriteComSettings(const QString& port, const QString& mode);
