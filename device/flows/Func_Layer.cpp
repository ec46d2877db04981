#include "device/flows/Func_Layer.h"

#include <QStringList>

#include "device/api/Comm_commands.h"
#include "device/events/DeviceTexts.h"
#include "device/events/LinkEvents.h"
#include "device/link/Comm_exchange.h"
#include "platform/Encoding.h"
#include "platform/MessageKinds.h"
#include "platform/Pump.h"

TFuncLayerState FuncLayerState;

namespace {

// ---- Texts and the Welcome page ----

// FuncText1 .. FuncText17.
QString FuncText(int n) {
  return DeviceText(static_cast<TDeviceText>(static_cast<int>(TDeviceText::FuncText1) + n - 1));
}

void Log(const QString& line) { Events().ConnectLog(line); }

void StepProgress() { Events().ConnectProgressStep(); }

QString Reading(const QString& what) { return FuncText(11) + QLatin1Char(' ') + what; }

QString ReadingZolt(const QString& what) { return Reading(FuncText(12) + QLatin1Char(' ') + what); }

QString CardReadLine(int c) { return Reading(DeviceText(TDeviceText::Form9Text2) + QLatin1Char(' ') + QString::number(c)); }

QString CardErrorLine(int c) { return FuncText(16) + QLatin1Char(' ') + CardReadLine(c); }

QString NoCommunicationText() { return FuncText(2) + QStringLiteral(" ! ") + FuncText(3) + QStringLiteral(" ! "); }

QString AtSlaveText() {
  return FuncText(5) + QStringLiteral(". ") + FuncText(6) + QStringLiteral(". ") + FuncText(7);
}

// ---- The identity list ----

// Field n (1-based) of a text of fields each followed by ';'; "" when the
// list does not contain it.
class TFieldList {
 public:
  explicit TFieldList(const QString& text) : FFields(text.split(QLatin1Char(';'))) {
    FFields.removeLast();  // what follows the last ';'
  }
  int Count() const { return static_cast<int>(FFields.size()); }
  QString operator[](int n) const { return n >= 1 && n <= Count() ? FFields[n - 1] : QString(); }

 private:
  QStringList FFields;
};

bool ParseMode(const QString& field, int& mode) {
  bool ok = false;
  mode = field.toInt(&ok);
  return ok;
}

// ---- The model ----

// The card of the current model, stored empty when the slot is empty; null
// without a model.
TIWUCard* ModelCard(int card) { return ZoltSystem ? ZoltSystem->EnsureCard(card) : nullptr; }

// A line reply "status;card;linecode;fields..." as the user record text it
// carries; false for no reply or a status other than "0" (user) or "1" (none).
bool LineRecord(const QString& reply, QString& record) {
  QString status;
  if (!SplitReplyStatus(reply, status, record)) return false;
  if (status == QLatin1String("0") || status == QLatin1String("1")) return true;
  record.clear();
  return false;
}

// Reads one line of a card into the model; an unreadable line is stored as
// an empty line of its place. True when the controller gave the line.
bool ReadLineIntoModel(int card, int line) {
  QString reply;
  ReadIwuLine(card, line, reply);
  QString record;
  const bool ok = LineRecord(reply, record);
  if (!ok) record = QStringLiteral("%1;%2;").arg(card).arg(line);
  if (TIWUCard* c = ModelCard(card)) c->SetUser(line, record);
  return ok;
}

// Reads all lines of a card into the model (logging each read line when
// asked) and sets the card's FUsersLoaded from the outcome.
void ReadCardUsers(int card, bool logLines) {
  bool allRead = true;
  for (int line = 0; line < IwuLineCount && !Link.PortLost; ++line) {
    if (!ZoltSystem) return;  // the model went while the controller was asked
    const bool ok = ReadLineIntoModel(card, line);
    if (ok && logLines) Log(Reading(FuncText(17) + QLatin1Char(' ') + QString::number(line)));
    allRead = allRead && ok;
  }
  if (TIWUCard* c = ModelCard(card)) c->FUsersLoaded = allRead && !Link.PortLost;
}

// Reads card c's versions into the model. A reply that names another card
// counts as no reply. False when the card is stored as an absent card.
bool ReadCard(int c) {
  QString reply;
  ReadIwuVersions(c, reply);
  QString status, rest;
  bool ok = SplitReplyStatus(reply, status, rest);
  QString info;
  if (ok) {
    const qsizetype sep = rest.indexOf(QLatin1Char(';'));
    ok = sep > 0 && rest.left(sep) == QString::number(c);
    info = rest.mid(sep + 1);
  }
  if (!ZoltSystem) return ok;
  ZoltSystem->SetCard(c, ok ? info : AbsentCardInfo);
  return ok;
}

// ---- The connect steps ----

// No answer: the question to change the port settings (and connect again) or to give up.
int NoCommunicationRoad() {
  if (Events().MessageDlg(NoCommunicationText(), mtWarning, mbYes | mbNo) != mrYes) return ConnectFailed;
  if (VACom) VACom->Close();
  Events().ChangePortSettings();
  return ConnectChangePort;
}

// The port went away: one message naming the device and the cause (it
// reports the failure, so no "Communication Error" follows; none when a box
// of the connect told it already), then the no-communication road.
int PortLostRoad() {
  if (const QString text = RequestFailedText(QString()); !text.isEmpty()) Events().ShowMessage(text);
  return NoCommunicationRoad();
}

// The connect probe and the login road; the identity list in S when it was
// read. Returns true to go on, or false with the connect result in result.
bool ProbeAndLogin(QString& S, int& result) {
  OnEventFrame = StatusLineToWelcomeList;
  Log(FuncText(1));
  const int r = ProbeLinkMode(IgnoreLine);
  if (Link.PortLost) {
    result = PortLostRoad();
    return false;
  }
  if (r == -1) {
    result = NoCommunicationRoad();
    return false;
  }
  if (r == 2) {
    Events().ShowCommandModeProbeWindow();
    result = ConnectCommandMode;
    return false;
  }
  S.clear();
  ReadSystemInfo(S);
  if (S.isEmpty() && !Link.PortLost) ReadSystemInfo(S);
  if (Link.PortLost) {
    result = PortLostRoad();
    return false;
  }
  if (S.isEmpty()) {
    LoginCancelled = false;
    Events().AskPassword();
    if (LoginCancelled) {
      result = ConnectFailed;
      return false;
    }
  }
  return true;
}

// Shows FuncText4, ends the program.
int CriticalError() {
  Events().ShowMessage(FuncText(4));
  plat::Terminate();
  return ConnectFailed;
}

// Stores the identity list in the new model. Returns true to go on, or false
// with the connect result in result.
bool StoreIdentity(const TFieldList& f, int& result) {
  TZOLT& sys = *ZoltSystem;
  sys.SetPartNumber(f[1]);
  ApplyDeviceKind(f[1], sys);
  sys.SetFlashEdition(f[2]);
  sys.SetBootEdition(f[3]);
  sys.SetSystemAri(f[4]);
  sys.SetSystemMode(0);
  if (SmallSystem) {
    if (f.Count() > 4) {
      sys.FDate2 = f[5];
      sys.FTime2 = f[6];
    }
    return true;
  }
  if (f.Count() <= 4) return true;
  int mode = 0;
  if (!ParseMode(f[5], mode)) {
    result = CriticalError();
    return false;
  }
  sys.SetSystemMode(mode);
  if (mode == 2) {
    Events().MessageDlg(AtSlaveText(), mtError, mbOK);
    result = ConnectFailed;
    return false;
  }
  sys.SetDateTime(f[6] + f[7]);
  if (mode == 1) {
    ZoltSlave = std::make_unique<TZOLTSlave>();
    TZOLTSlave& slave = *ZoltSlave;
    slave.SetPartNumber(f[8]);
    slave.SetFlashEdition(f[9]);
    slave.SetBootEdition(f[10]);
    slave.SetOwnAri(f[11]);
    int slaveMode = 0;
    if (!ParseMode(f[12], slaveMode)) {
      result = CriticalError();
      return false;
    }
    slave.SetSystemMode(slaveMode);
    slave.SetDateTime(f[13] + f[14]);
    slave.SetSystemAri(sys.GetSystemAri());
  }
  return true;
}

void ShowSystemMessage(int mode) {
  if (mode != 0 && mode != 1) return;
  Events().ShowSystemMessage(mode == 1 ? FuncText(10) : SmallSystem ? FuncText(8) : FuncText(9), QString(), QString(),
                             true);
}

// Exchange code and ringing mode.
void ReadSystemSettings() {
  Log(ReadingZolt(FuncText(13)));
  QString s;
  ReadExchangeCode(s);
  if (ZoltSystem) ZoltSystem->SetExchangeCode(s);
  Log(ReadingZolt(FuncText(14)));
  s.clear();
  ReadRingingMode(s);
  if (ZoltSystem) ZoltSystem->SetRingingMode(s);
}

QString StatusLevelLine() { return DeviceText(TDeviceText::Form1Iwu21); }

QString SubscriptionLine(TDeviceText state) {
  return DeviceText(TDeviceText::Form2Text2) + QLatin1Char(' ') + DeviceText(state);
}

int ReadSmallSystem() {
  ReadSystemSettings();
  StepProgress();
  Log(StatusLevelLine());
  SetStatusMessageLevel(0, StatusLineToMemo);
  Log(Reading(FuncText(15)));
  SendSubscriptionMode(QLatin1Char('A'));
  Log(SubscriptionLine(TDeviceText::Form2Text3));
  StepProgress();
  Events().ClearCardList();
  if (ReadCard(0))
    Log(CardReadLine(0));
  else if (!Link.PortLost)
    Events().ShowMessage(CardErrorLine(0));
  ReadCardUsers(0, true);
  StepProgress();
  return ConnectDone;
}

int ReadStandardSystem() {
  ReadSystemSettings();
  Log(StatusLevelLine() + QStringLiteral(" 0"));
  SetStatusMessageLevel(0, StatusLineToWelcomeList);
  StepProgress();
  Log(Reading(FuncText(15)));
  SendSubscriptionMode(QLatin1Char('D'));
  Log(SubscriptionLine(TDeviceText::Form2Text4));
  StepProgress();
  Events().ClearCardList();
  const int cards = ZoltSlave ? IwuCardSlots : IwuLineCount;
  for (int c = 0; c < cards && !Link.PortLost; ++c) {
    Log(ReadCard(c) ? CardReadLine(c) : CardErrorLine(c));
    if (!ZoltSystem) return ConnectDone;  // a restart replaced the model
  }
  StepProgress();
  ReadCardUsers(0, true);
  for (int c = 1; c < IwuLineCount; ++c)
    if (TIWUCard* card = ModelCard(c))
      for (int line = 0; line < IwuLineCount; ++line) card->SetUser(line, QString());
  StepProgress();
  return ConnectDone;
}

// The texts of a user as the model has them; empty without a user.
TUserTexts ModelTexts(int Card, int Line) {
  const TIWUCard* card = ModelCard(Card);
  return card ? card->GetUserTexts(Line) : TUserTexts();
}

QString UserRecordText(int Card, int Line, const TUserTexts& Texts) {
  TUser user;
  user.FIwu = Card;
  user.FChannel = Line;
  user.SetFields(Texts);
  return user.RecordText();
}

// The model part of a move: the user's record goes to the new place, the old
// line is read again.
void MoveInModel(int Card, int Line, int NewCard, int NewLine) {
  TIWUCard* from = ModelCard(Card);
  TIWUCard* to = ModelCard(NewCard);
  if (from && to) {
    const QString record = from->GetUserRecord(Line);
    to->SetUser(NewLine, record);
    to->SetUserPosition(NewCard, NewLine);
    from->DeleteUser(Line);
  }
  ReadLineIntoModel(Card, Line);
}

// The requests of a user replacement, each giving a user result code.
struct TReplaceSteps {
  std::function<int()> Remove;     // the old user leaves its place
  std::function<int()> Write;      // the new user is written
  std::function<int()> WriteBack;  // the old user is written to its place again
  std::function<void()> Lost;      // the old user is gone: the model is to show the controller's lines
};

// Remove, then Write; a Write that fails is undone by WriteBack. When that
// fails too, the user is told, with the serial number of Old, and Lost runs.
TUserReplacement ReplaceUser(const TUserTexts& Old, const TReplaceSteps& Steps) {
  TUserReplacement r{.Old = Old};
  r.Removed = Steps.Remove();
  if (r.Removed != UserDone) return r;
  r.Written = Steps.Write();
  if (r.Written == UserDone) return r;
  r.WrittenBack = Steps.WriteBack();
  if (r.WrittenBack == UserDone) return r;
  // The user is now at neither place: say so, and show what the
  // controller really holds.
  Events().ShowMessage(DeviceText(TDeviceText::lblUserNotWrittenBack) + QLatin1Char(' ') +
                        Old.SerialNo);
  Steps.Lost();
  return r;
}

}  // namespace

void ReadIwuCardUsers(int Card) { ReadCardUsers(Card, false); }
bool ReadIwuCardVersions(int Card) { return ReadCard(Card); }

namespace {

int ConnectSteps(bool Full) {
  QString S;
  if (Full) {
    int result = ConnectFailed;
    if (!ProbeAndLogin(S, result)) return result;
  }
  Exchange.SetKeepAlive(true);
  if (S.isEmpty()) ReadSystemInfo(S);
  if (Link.PortLost) return PortLostRoad();
  if (S.isEmpty()) {
    Events().ShowMessage(NoCommunicationText());
    return ConnectFailed;
  }

  ReleaseDeviceModel();
  ZoltSystem = std::make_unique<TZOLT>();
  ZoltSlave.reset();

  int result = ConnectFailed;
  if (!StoreIdentity(TFieldList(S), result)) return result;
  ShowSystemMessage(ZoltSystem->GetSystemMode());

  if (SmallSystem) return ReadSmallSystem();
  if (IsdnVoipSystem) return ConnectDone;
  if (FlashLoadOnly) return ConnectFlashLoad;
  return ReadStandardSystem();
}

}  // namespace

int Connect(bool Full) {
  const int result = ConnectSteps(Full);
  // A port lost while the model was read: no connected window on a dead port.
  if (Link.PortLost && (result == ConnectDone || result == ConnectFlashLoad)) {
    ReleaseDeviceModel();
    return PortLostRoad();
  }
  return result;
}

// ---- User transactions ----

int CreateIwuUser(int Card, int Line, const TUserTexts& Texts) {
  const int r = WriteIwuLine(Card, Line, Texts);
  if (r == UserDone)
    if (TIWUCard* card = ModelCard(Card)) {
      card->SetUser(Line, UserRecordText(Card, Line, Texts));
      card->FUsersLoaded = false;
    }
  return r;
}

int UpdateIwuUser(int Card, int Line, const TUserTexts& Texts) {
  const int r = UpdateIwuLine(Card, Line, Texts);
  if (r == UserDone)
    if (TIWUCard* card = ModelCard(Card)) card->UpdateUser(Line, Texts);
  return r;
}

int DeleteIwuUser(int Card, int Line) {
  const int r = DeleteIwuLine(Card, Line);
  if (r == UserDone) {
    if (TIWUCard* card = ModelCard(Card)) card->DeleteUser(Line);
    ReadLineIntoModel(Card, Line);
  }
  return r;
}

int RelocateIwuUser(int Card, int Line, int NewCard, int NewLine) {
  // The model keeps the user at its old place until the new place took it.
  const TUserTexts user = ModelTexts(Card, Line);
  const TUserReplacement r = ReplaceUser(user, {
      .Remove = [&] { return DeleteIwuLine(Card, Line); },
      .Write = [&] { return WriteIwuLine(NewCard, NewLine, user); },
      .WriteBack = [&] { return WriteIwuLine(Card, Line, user); },
      .Lost =
          [&] {
            ReadCardUsers(Card, false);
            ReadCardUsers(NewCard, false);
          },
  });
  if (r.Removed != UserDone) return r.Removed;
  if (r.Written != UserDone) return r.Written;
  MoveInModel(Card, Line, NewCard, NewLine);
  return UserDone;
}

TUserReplacement ReplaceIwuUser(int Card, int Line, const TUserTexts& Texts, const TUserResultHandler& OnResult) {
  const auto reported = [&](int code) {
    if (OnResult) OnResult(code);
    return code;
  };
  const TUserTexts old = ModelTexts(Card, Line);
  return ReplaceUser(old, {
      .Remove = [&] { return DeleteIwuUser(Card, Line); },
      .Write = [&] { return reported(CreateIwuUser(Card, Line, Texts)); },
      .WriteBack =
          [&] {
            const int r = CreateIwuUser(Card, Line, old);
            return r == UserDone ? r : reported(r);
          },
      .Lost =
          [&] {
            if (TIWUCard* card = ModelCard(Card)) card->FUsersLoaded = false;
          },
  });
}

int MoveIwuUser(int Card, int Line, int NewCard, int NewLine) {
  const int r = MoveIwuLine(Card, Line, NewCard, NewLine);
  if (r != UserDone) return r;
  MoveInModel(Card, Line, NewCard, NewLine);
  return UserDone;
}

// ---- Status lines ----

QString StatusLineText(const std::uint8_t* Frame, int Count) {
  if (!Frame || Count < 4) return QString();
  const int n = std::min<int>(Frame[3], Count - 4);
  return plat::FromCp1252(QByteArray(reinterpret_cast<const char*>(Frame + 4), n));
}

void StatusLineToMemo(const std::uint8_t* Frame, int Count) { Events().AddStatusMessage(StatusLineText(Frame, Count)); }

void StatusLineToWelcomeList(const std::uint8_t* Frame, int Count) { Log(StatusLineText(Frame, Count)); }

void IgnoreLine(const QString& /*Line*/) {}

// ---- Wrappers ----

void ReadSystemDateTime(QString& S) { ReadDateTimeHex(S); }
int SendRingingMode(const QString& S) { return WriteRingingMode(S); }
int SendExchangeCode(const QString& S) { return WriteExchangeCode(S); }
int SendIwuCodes(int Card, const TIwuValues& Values) { return WriteIwuCodes(Card, Values); }
int SendDateTime(const QString& Day, const QString& Month, const QString& Hour, const QString& Minute) {
  return WriteDateTime(Day, Month, Hour, Minute);
}
int SendSubscriptionMode(QChar Mode) { return SetSubscriptionMode(Mode); }
void GetStationStatus(QString& S) { ReadStationStatus(S); }
void GetSlaveStationStatus(QString& S) { ReadSlaveStationStatus(S); }
int StartCableDelayMeasurement() { return MeasureAllCableDelays(); }
int SetStatusLevel(int Level) { return SetStatusMessageLevel(Level, StatusLineToMemo); }
