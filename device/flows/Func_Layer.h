#pragma once
// Unit Func_Layer: between the command API and the windows.
//
// - Connect finds the controller on the opened link, logs in when asked,
//   identifies the controller by its part number, sets the device-kind flags
//   (device/model/ZOLT_Classes.h), builds the device model and reads what the
//   working pages need first. Its progress goes to the main window's Welcome
//   page through the windows' link events (device/events/LinkEvents.h).
// - The user transactions change one user line on the controller and, when the
//   controller accepts, the model with it. They return a user result code.
// - Thin wrappers of command API calls for the pages.
// - The receivers of the controller's status lines.
//
// Everything runs on the GUI thread; every call pumps the message loop while
// it waits for the controller.
#include <QChar>
#include <QString>
#include <cstdint>
#include <functional>

#include "device/link/Comm_unit.h"
#include "device/model/ZOLT_Classes.h"

// What the connect and the dialler remember. The names below are the
// members themselves.
struct TFuncLayerState {
  // Set by the login dialog when the user gave up at the password prompt.
  bool LoginCancelled = false;
  // The active language file ("" = the texts as designed), set at start-up.
  QString LanguageFile;
  // The modem dial prefixes of the dialler.
  QString ModemTone;
  QString ModemPulse;
  QString ModemWait;
};
extern TFuncLayerState FuncLayerState;

inline bool& LoginCancelled = FuncLayerState.LoginCancelled;
inline QString& LanguageFile = FuncLayerState.LanguageFile;
inline QString& ModemTone = FuncLayerState.ModemTone;
inline QString& ModemPulse = FuncLayerState.ModemPulse;
inline QString& ModemWait = FuncLayerState.ModemWait;

// Connect results.
constexpr int ConnectFailed = 0;       // no identity, login given up, PC on the slave, port kept
constexpr int ConnectDone = 1;         // connected and identified
constexpr int ConnectChangePort = 2;   // the user chose to change the port settings
constexpr int ConnectFlashLoad = 3;    // flash-loading model identified
constexpr int ConnectCommandMode = -1; // the controller is in text command mode

// User result codes of the line requests.
constexpr int UserDone = 0;
constexpr int UserNotExisting = 1;
constexpr int UserPlaceTaken = 2;
constexpr int UserBadSerial = 3;
constexpr int UserLocalNoInUse = 4;
constexpr int UserDataMissing = 5;
constexpr int UserFull = 6;
constexpr int UserDataInvalid = 7;
constexpr int UserNoReply = -1;

// The text of an absent card as it is stored in the model.
inline const QString AbsentCardInfo = QStringLiteral("0;255;255;255;255;255;255;255;255;255;255");

// Full: the first connect, and on the smaller model a connect after a
// controller restart. Returns one of the connect results.
int Connect(bool Full);

// Reads the eight lines of a card into the model. A line without a usable
// reply is stored as an empty line of its place; FUsersLoaded is set when all
// eight were read. Stops when the model goes (a restart).
void ReadIwuCardUsers(int Card);
// Reads card Card's versions into the model again (TZOLT.SetCard); a reply
// that names another card counts as none. False: stored as an absent card.
bool ReadIwuCardVersions(int Card);

// ---- User transactions (each returns a user result code) ----

int CreateIwuUser(int Card, int Line, const TUserTexts& Texts);
// The serial number is not sent; a changed serial number is written by the
// caller as a delete and a create.
int UpdateIwuUser(int Card, int Line, const TUserTexts& Texts);
int DeleteIwuUser(int Card, int Line);
// Moves a user between a master card (0-7) and a slave card (8-15): deleted at
// the old place, written at the new one. When the new place refuses it, the
// user is written back to the old place; when that fails too, the user is
// told (lblUserNotWrittenBack and the serial number) and both cards are read
// again.
int RelocateIwuUser(int Card, int Line, int NewCard, int NewLine);

// What became of a user replaced by ReplaceIwuUser.
struct TUserReplacement {
  TUserTexts Old;                 // the user as the model had it
  int Removed = UserNoReply;      // the delete of the old user
  int Written = UserNoReply;      // the create of the new one, once the old one was deleted
  int WrittenBack = UserNoReply;  // the create of the old one again, once the new one was refused
  // The old user is on the controller no more.
  bool Lost() const { return Removed == UserDone && Written != UserDone && WrittenBack != UserDone; }
};

// Receives the result code of a step while a transaction goes on.
using TUserResultHandler = std::function<void(int Code)>;

// Puts a user with a new serial number in place of the one in Card/Line (the
// update request carries no serial number): the old user is deleted and the
// new one created. When the new one is refused, the old user is created again
// as the model had it; when that fails too, the user is told
// (lblUserNotWrittenBack and the old serial number) and the card is read again
// when it is shown next. OnResult gets the result of the create, and that of a
// failed write-back, as soon as each is known (the create's before the
// write-back goes out).
TUserReplacement ReplaceIwuUser(int Card, int Line, const TUserTexts& Texts, const TUserResultHandler& OnResult);

// Moves a user within one controller.
int MoveIwuUser(int Card, int Line, int NewCard, int NewLine);

// ---- Status lines ----

// The line a status frame carries (the frame from its sequence byte on,
// Count bytes): its L data bytes as characters, clamped to what was received.
QString StatusLineText(const std::uint8_t* Frame, int Count);
// Add the line to the main window's Status Message page (Memo2) or to its
// Welcome page list (ListBox3).
void StatusLineToMemo(const std::uint8_t* Frame, int Count);
void StatusLineToWelcomeList(const std::uint8_t* Frame, int Count);
// The command-line receiver of the connect probe: does nothing.
void IgnoreLine(const QString& Line);

// ---- Wrappers of the command API ----

void ReadSystemDateTime(QString& S);
int SendRingingMode(const QString& S);
int SendExchangeCode(const QString& S);
int SendIwuCodes(int Card, const TIwuValues& Values);
int SendDateTime(const QString& Day, const QString& Month, const QString& Hour, const QString& Minute);
int SendSubscriptionMode(QChar Mode);
void GetStationStatus(QString& S);
void GetSlaveStationStatus(QString& S);
int StartCableDelayMeasurement();
// -1 failed, 0 set (status lines then go to the Status Message page).
int SetStatusLevel(int Level);
