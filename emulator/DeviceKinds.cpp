/*
 * Provides presets for the emulated device: a name and part number per device kind, a reset of the
 * model's identity, layout and cards to a kind, and generated users for a card. ControllerFront
 * attaches the model to the emulator and then observes the units passing through. This lets it add
 * a login lock and a text command mode after the model has answered.
 */
#include "emulator/DeviceKinds.h"

namespace zemu {

namespace {

// These are the class and command pairs of the login request and the identity request.
constexpr std::uint8_t LoginClass = 0x20, LoginCmd = 0x22;
constexpr std::uint8_t IdentityClass = 0x24, IdentityCmd = 0x32;

// Settings of a configured card (not all unset).
constexpr std::array<std::uint8_t, 10> ConfiguredValues{2, 255, 17, 1, 255, 2, 1, 1, 2, 12};

void MakePresent(DeviceModel::Card& card) {
  card.present = true;
  card.typeCode = 7;
  card.values = ConfiguredValues;
}

}  // namespace

const char* DeviceKindName(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::Solo: return "Solo";
    case DeviceKind::MasterSlave: return "MasterSlave";
    case DeviceKind::AtSlave: return "AtSlave";
    case DeviceKind::Reduced: return "Reduced";
    case DeviceKind::Small: return "Small";
    case DeviceKind::IsdnVoip: return "IsdnVoip";
    case DeviceKind::FlashLoadOnly: return "FlashLoadOnly";
    case DeviceKind::UnknownPart: return "UnknownPart";
  }
  return "?";
}

QByteArray PartNumberOf(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::Reduced: return "72810305";
    case DeviceKind::Small: return "60417720";
    case DeviceKind::IsdnVoip: return "72810385";
    case DeviceKind::FlashLoadOnly: return "71640021";
    case DeviceKind::UnknownPart: return "99887766";
    case DeviceKind::Solo:
    case DeviceKind::MasterSlave:
    case DeviceKind::AtSlave: break;
  }
  // Solo, MasterSlave and AtSlave present the same part number and differ only by layout.
  return "72810300";
}

void ApplyKind(DeviceModel& model, DeviceKind kind) {
  model.identity.partNumber = PartNumberOf(kind);
  switch (kind) {
    case DeviceKind::MasterSlave: model.layout = DeviceModel::Layout::MasterSlave; break;
    case DeviceKind::AtSlave: model.layout = DeviceModel::Layout::AtSlave; break;
    case DeviceKind::Small: model.layout = DeviceModel::Layout::Small; break;
    default: model.layout = DeviceModel::Layout::Solo; break;
  }
  // Every card is cleared first, so no card of the previous kind stays present. Then card 0
  // becomes present, plus card 8 for MasterSlave.
  for (auto& card : model.cards) card.present = false;
  MakePresent(model.cards[0]);
  if (kind == DeviceKind::MasterSlave) MakePresent(model.cards[8]);
  model.nicReadReplyKind = kind == DeviceKind::IsdnVoip ? 1 : 0;
}

void FillUsers(DeviceModel& model, int card, int users) {
  if (card < 0 || card >= static_cast<int>(model.cards.size())) return;
  DeviceModel::Card& c = model.cards[card];
  MakePresent(c);
  for (int line = 0; line < 8 && line < users; ++line) {
    const QByteArray n = QByteArray::number(card * 8 + line);
    DeviceModel::User u;
    u.name = "User " + n;
    u.localNo = QByteArray::number(300 + card * 8 + line);
    u.standbyText = "Stby" + n;
    u.presentationText = "Pres" + n;
    u.serialNo = QByteArray::number(1000000000000LL + card * 8 + line);
    u.acNo = "12";
    c.users[line] = u;
  }
}

ControllerFront::ControllerFront(Emulator& emulator, DeviceModel& model) : FEmulator(emulator), FModel(model) {
  // The model's handlers are installed before the observer is set.
  FModel.Attach(FEmulator);
  FEmulator.SetUnitObserver([this](const Unit& unit) { OnUnit(unit); });
}

// The observer captures this, so it is removed before the object goes away.
ControllerFront::~ControllerFront() { FEmulator.SetUnitObserver(nullptr); }

void ControllerFront::SetLocked(bool locked) {
  FLocked = locked;
  if (locked)
    FModel.AnswerWith(IdentityClass, IdentityCmd, Answer::WithFrames({}));  // 00 06 and 10 17 00 only
  else
    FModel.Normal(IdentityClass, IdentityCmd);
}

void ControllerFront::SetCommandMode(bool on) {
  FCommandMode = on;
  // Silent for the framed protocol; the command-mode text is written from OnUnit.
  FEmulator.SetSilent(on);
}

void ControllerFront::SilenceWhen(std::function<bool(const Unit&)> match) {
  if (!match) {
    // Re-attaching restores all of Attach's handlers and also gives the model a new QDV handset
    // set.
    FModel.Attach(FEmulator);
    return;
  }
  // This replaces Attach's request handler, and every request still passes through Respond, so it
  // is logged and changes state. Command-text and QDV routing no longer apply here.
  FEmulator.SetRequestHandler([this, match = std::move(match)](const Unit& request) {
    const Answer a = FModel.Respond(request, [this](const Frame& f) { FEmulator.QueueUnsolicited(f); });
    return match(request) ? Answer::Silent() : a;
  });
}

void ControllerFront::OnUnit(const Unit& unit) {
  if (FCommandMode) {
    // In command mode every poll gets the prompt and all other units are ignored, logins included.
    if (unit.kind == UnitKind::Poll) FEmulator.SendRaw(QByteArray("\r\n>"));
    return;
  }
  if (unit.kind != UnitKind::Request || unit.cls != LoginClass || unit.cmd != LoginCmd) return;
  ++FLoginAttempts;
  // The model answered already; it accepts exactly its password.
  const qsizetype end = unit.data.indexOf('\0');
  const QByteArray given = end < 0 ? unit.data : unit.data.left(end);
  // Every login counts as an attempt. A matching one while locked restores the normal identity
  // answer.
  if (FLocked && given == FModel.password) SetLocked(false);
}

}  // namespace zemu
