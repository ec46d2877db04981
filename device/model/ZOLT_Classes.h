#pragma once
// The device model: what the program has read from the connected controller.
// One TZOLT for the controller the PC is attached to, one TZOLTSlave for the
// slave of a master/slave system, sixteen IWU card slots (0-7 master, 8-15
// slave, all held by the master object) and eight user lines per card.
//
// Ownership: ZoltSystem owns its cards, each card owns its users. Storing a
// card or a user frees the one it replaces. An empty card or line slot is a
// null pointer; every getter on an empty slot (or an index out of range)
// returns an empty value, and nothing dereferences a missing object.
//
// Two text forms carry a user line and a card between the command API, the
// model and the pages:
// - user record text: card;line;name;local;standby;presentation;serial;ac;
// - card information text: type;v1;...;v10; (the card version text of
//   ReadIwuVersions without its status and card fields).
#include <QString>
#include <array>
#include <cstdint>
#include <memory>

// Number of settings, lines and card slots.
constexpr int IwuSettingCount = 10;
constexpr int IwuLineCount = 8;
constexpr int IwuCardSlots = 16;

// "Not configured" value of a setting.
constexpr int IwuUnsetValue = 255;

// The ten settings in wire order (index 0 = setting 1).
using TIwuValues = std::array<int, IwuSettingCount>;

// Written to a present card whose ten settings are all unset.
inline constexpr TIwuValues IwuDefaultValues = {2, 255, 17, 1, 255, 2, 1, 1, 2, 12};

// The smaller model's one IWU card is addressed as this card number (code B0).
constexpr int SmallSystemCard = 48;

// Leading-digits decimal value of a text ("12ab" -> 12, "x" -> 0); saturates.
int LeadingDecimal(const QString& text);

// The six texts of a user line, in the order of the user record text.
struct TUserTexts {
  QString Name;
  QString LocalNo;
  QString StandbyText;
  QString PresentationText;
  QString SerialNo;  // empty: the line has no user
  QString AcNo;

  bool operator==(const TUserTexts&) const = default;
};

class TUser {
 public:
  // A line without user: all fields zero or empty.
  TUser() = default;
  // From a user record text. The line field also takes the line code
  // (48-55, the character '0'-'7') that controller replies carry.
  explicit TUser(const QString& RecordText);

  QString GetName() const { return FTexts.Name; }
  QString GetLocalNo() const { return FTexts.LocalNo; }
  QString GetStandbyText() const { return FTexts.StandbyText; }
  QString GetPresentationText() const { return FTexts.PresentationText; }
  QString GetSerialNo() const { return FTexts.SerialNo; }
  QString GetAcNo() const { return FTexts.AcNo; }
  const TUserTexts& GetTexts() const { return FTexts; }

  // Replaces the six text fields; card and line stay.
  void SetFields(const TUserTexts& Texts) { FTexts = Texts; }

  // The user record text of the eight fields.
  QString RecordText() const;

  int FIwu = 0;
  int FChannel = 0;

 private:
  TUserTexts FTexts;
};

class TIWUCard {
 public:
  // An empty card: no type, settings 0, no user objects.
  TIWUCard() = default;

  QString GetName() const { return FName; }
  void SetName(const QString& Name) { FName = Name; }

  int GetRingingFreq() const { return FValues[0]; }
  int GetRecallMode() const { return FValues[1]; }
  int GetLoopBreak() const { return FValues[2]; }
  int GetEarthPulse() const { return FValues[3]; }
  int GetDialMode() const { return FValues[4]; }
  int GetDtmfTiming() const { return FValues[5]; }
  int GetPulse() const { return FValues[6]; }
  int GetPauseTime() const { return FValues[7]; }
  int GetDialToneFilter() const { return FValues[8]; }
  int GetSuppression() const { return FValues[9]; }
  const TIwuValues& GetValues() const { return FValues; }

  // Stores the ten settings in wire order.
  void SetValues(const TIwuValues& Values) { FValues = Values; }
  // The controller reported no card in this place (the name "0").
  bool IsAbsent() const { return FName == QLatin1String("0"); }
  // A present card whose settings are all unset.
  bool IsUnconfigured() const;

  // The card information text: type;v1;...;v10;
  QString GetCardInfo() const;

  // Stores a new user built from a record text in Line (frees the previous).
  void SetUser(int Line, const QString& RecordText);
  // SetFields on the user of Line; a line without user object is left alone.
  void UpdateUser(int Line, const TUserTexts& Texts);
  // Frees the user of Line; the line then holds no user object.
  void DeleteUser(int Line);
  // Gives the user in Line the card number Iwu and the line number Line.
  void SetUserPosition(int Iwu, int Line);

  // The user of Line, or null (empty slot or Line out of range).
  const TUser* User(int Line) const;
  bool HasUser(int Line) const { return User(Line) != nullptr; }

  // Empty values for a line without user object.
  QString GetUserRecord(int Line) const;
  int GetUserIwu(int Line) const;
  int GetUserChannel(int Line) const;
  TUserTexts GetUserTexts(int Line) const;
  QString GetUserSerialNo(int Line) const;
  QString GetUserAcNo(int Line) const;
  QString GetUserName(int Line) const;
  QString GetUserLocalNo(int Line) const;
  QString GetUserStandbyText(int Line) const;
  QString GetUserPresentationText(int Line) const;

  // How often the setup page re-read this card while it was absent.
  std::uint8_t FReadCount = 0;
  // All eight lines were read with a valid reply.
  bool FUsersLoaded = false;

 private:
  TUser* MutableUser(int Line);

  QString FName;  // version/type code as decimal text; "0" = no card
  TIwuValues FValues{};
  std::array<std::unique_ptr<TUser>, IwuLineCount> FUsers;
};

class TZOLT {
 public:
  TZOLT();
  virtual ~TZOLT();
  TZOLT(const TZOLT&) = delete;
  TZOLT& operator=(const TZOLT&) = delete;

  void SetPartNumber(const QString& S) { FPartNumber = S; }
  QString GetPartNumber() const { return FPartNumber; }
  void SetFlashEdition(const QString& S) { FFlashEdition = S; }
  QString GetFlashEdition() const { return FFlashEdition; }
  void SetBootEdition(const QString& S) { FBootEdition = S; }
  QString GetBootEdition() const { return FBootEdition; }
  void SetSystemAri(const QString& S) { FSystemAri = S; }
  QString GetSystemAri() const { return FSystemAri; }
  void SetSystemMode(int Mode) { FSystemMode = Mode; }
  int GetSystemMode() const { return FSystemMode; }
  void SetDateTime(const QString& S) { FDateTime = S; }
  QString GetDateTime() const { return FDateTime; }
  void SetExchangeCode(const QString& S) { FExchangeCode = S; }
  QString GetExchangeCode() const { return FExchangeCode; }
  void SetRingingMode(const QString& S) { FRingingMode = S; }
  QString GetRingingMode() const { return FRingingMode; }

  // Builds card Index (0-15) from a card information text and stores it
  // (freeing the card that was there). A present card whose ten settings are
  // all unset gets the default settings written to the controller (on the
  // smaller model to card 48); they are stored only when the controller
  // accepted them. The write waits for the controller: when this system
  // object is freed meanwhile (a controller restart), nothing more happens.
  void SetCard(int Index, const QString& CardInfo);

  // The card in slot Index, or null (empty slot or Index out of range).
  TIWUCard* Card(int Index) const;
  // The card in slot Index, an empty card being stored first when the slot
  // is empty; null only for an Index out of range.
  TIWUCard* EnsureCard(int Index);

  QString FTime2;  // smaller model: identity field 6
  QString FDate2;  // smaller model: identity field 5
  bool FUsersLoaded = false;
  std::array<std::unique_ptr<TIWUCard>, IwuCardSlots> FCards;
  bool FFullFeatures = false;

 private:
  QString FPartNumber;
  QString FFlashEdition;
  QString FBootEdition;
  QString FSystemAri;
  int FSystemMode = 0;
  QString FDateTime;
  QString FExchangeCode;
  QString FRingingMode;
  // Expires with this object, so a wait inside SetCard can tell.
  std::shared_ptr<char> FLifeToken;
};

class TZOLTSlave : public TZOLT {
 public:
  void SetOwnAri(const QString& S) { FOwnAri = S; }
  QString GetOwnAri() const { return FOwnAri; }

 private:
  QString FOwnAri;
};

// What the device model remembers between connects: the connected
// controller (none before the first connect) and its slave (none without a
// slave), and the device-kind flags that the connect sets from the
// controller's part number. The names below are the members themselves.
struct TModelState {
  std::unique_ptr<TZOLT> ZoltSystem;
  std::unique_ptr<TZOLTSlave> ZoltSlave;
  bool FlashLoadOnly = false;
  bool SmallSystem = false;
  bool IsdnVoipSystem = false;
};
extern TModelState ModelState;

inline std::unique_ptr<TZOLT>& ZoltSystem = ModelState.ZoltSystem;
inline std::unique_ptr<TZOLTSlave>& ZoltSlave = ModelState.ZoltSlave;
inline bool& FlashLoadOnly = ModelState.FlashLoadOnly;
inline bool& SmallSystem = ModelState.SmallSystem;
inline bool& IsdnVoipSystem = ModelState.IsdnVoipSystem;

// Frees both model objects and leaves both variables empty (a restart that
// the program asked for, and each connect before it builds the new model).
void ReleaseDeviceModel();

struct TDeviceKind {
  bool FlashLoadOnly = false;
  bool SmallSystem = false;
  bool IsdnVoipSystem = false;
  bool FullFeatures = true;
};

// The device kind selected by a part number (exact text comparison).
TDeviceKind DeviceKindOf(const QString& PartNumber);
// Sets the three flags from the part number, and System.FFullFeatures.
void ApplyDeviceKind(const QString& PartNumber, TZOLT& System);
