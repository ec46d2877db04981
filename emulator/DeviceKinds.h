#pragma once
// Ready-made controllers for the emulator: one preset per device kind that
// the PC tells apart by the part number of the identity list, a controller
// that asks for the login password before it gives its identity, and a
// controller that is left in its text command mode.
#include <QByteArray>
#include <QString>
#include <functional>

#include "emulator/DeviceModel.h"
#include "emulator/Emulator.h"

namespace zemu {

enum class DeviceKind {
  Solo,           // standard system, system mode 0
  MasterSlave,    // standard master with a slave (system mode 1)
  AtSlave,        // the PC is attached to the slave (system mode 2)
  Reduced,        // standard system with reduced service functions
  Small,          // the smaller model: one IWU card, no system mode
  IsdnVoip,       // the ISDN/VoIP system
  FlashLoadOnly,  // the flash-loading model
  UnknownPart,    // a part number the PC does not know: a standard system
};

const char* DeviceKindName(DeviceKind kind);

// The part number a kind presents.
QByteArray PartNumberOf(DeviceKind kind);

// Sets the model's identity and layout for the kind and makes the kind's
// cards present (card 0 on every kind, cards 8-15 too with a slave), each
// with configured settings so that the PC writes no default settings.
// Users are left as they were.
void ApplyKind(DeviceModel& model, DeviceKind kind);

// Makes the card present and gives it Users users (at most 8, lines 0 ..
// Users-1) with distinct local and serial numbers.
void FillUsers(DeviceModel& model, int card, int users = 8);

// The login prompt and the text command mode, on top of a model attached to
// the emulator. Both must outlive the emulator's use of this object.
class ControllerFront {
 public:
  ControllerFront(Emulator& emulator, DeviceModel& model);
  ~ControllerFront();
  ControllerFront(const ControllerFront&) = delete;
  ControllerFront& operator=(const ControllerFront&) = delete;

  // A locked controller accepts the identity request but sends no identity
  // until the PC logs in with the model's password.
  void SetLocked(bool locked);
  bool Locked() const { return FLocked; }
  // Logins tried so far (right or wrong).
  int LoginAttempts() const { return FLoginAttempts; }

  // In text command mode the controller does not talk the framed protocol:
  // it answers the PC's poll with command-mode text ("\r\n>") and nothing else.
  void SetCommandMode(bool on);
  bool CommandMode() const { return FCommandMode; }

  // Requests that match are left unanswered (the model still records and
  // takes them); null answers everything again. While a match is installed
  // the model's command-mode answers (AnswerInCommandMode) are silent too.
  void SilenceWhen(std::function<bool(const Unit&)> match);

 private:
  void OnUnit(const Unit& unit);

  Emulator& FEmulator;
  DeviceModel& FModel;
  bool FLocked = false;
  bool FCommandMode = false;
  int FLoginAttempts = 0;
};

}  // namespace zemu
