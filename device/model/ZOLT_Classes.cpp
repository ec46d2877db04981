/*
 * Parses and stores the device model. User record texts and card information texts are split on
 * ';' into fields, and numeric fields are read by their leading digits. The results go into owned
 * TUser and TIWUCard slots, and every line or slot accessor checks its index first. TZOLT::SetCard
 * builds a card and, for a present card with all settings unset, writes default settings through
 * WriteIwuCodes; a weak pointer to the life token stops it if the object was freed during that
 * wait. Free functions map a part number to the device-kind flags held in ModelState.
 */
#include "device/model/ZOLT_Classes.h"

#include <QStringList>
#include <climits>

#include "device/api/Comm_commands.h"

// The one instance that the header's reference variables, such as ZoltSystem and SmallSystem,
// point into.
TModelState ModelState;

namespace {

bool ValidLine(int Line) { return Line >= 0 && Line < IwuLineCount; }
bool ValidCard(int Index) { return Index >= 0 && Index < IwuCardSlots; }

// Splits a text into its ';'-terminated fields; the last field runs to the
// end of the text when no ';' follows it, and an empty text has no fields.
QStringList SplitFields(const QString& text) {
  QStringList fields;
  qsizetype pos = 0;
  // Looping only while text remains means a trailing ';' adds no empty field: "a;b;" gives
  // ["a","b"], while "a;;b" gives ["a","","b"].
  while (pos < text.size()) {
    const qsizetype end = text.indexOf(QLatin1Char(';'), pos);
    if (end < 0) {
      fields << text.mid(pos);
      break;
    }
    fields << text.mid(pos, end - pos);
    pos = end + 1;
  }
  return fields;
}

QString Field(const QString& text) { return text + QLatin1Char(';'); }

}  // namespace

// Accumulates in long long so the INT_MAX check catches overflow before narrowing: "2147483648"
// returns INT_MAX, and a leading sign or space gives 0.
int LeadingDecimal(const QString& text) {
  long long value = 0;
  for (const QChar c : text) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) break;
    value = value * 10 + (c.unicode() - '0');
    if (value > INT_MAX) return INT_MAX;
  }
  return static_cast<int>(value);
}

// ---- TUser ---------------------------------------------------------------

TUser::TUser(const QString& RecordText) {
  const QStringList fields = SplitFields(RecordText);
  // Fields past the eighth are ignored, and a short record leaves the remaining members at zero or
  // empty.
  for (int i = 0; i < fields.size() && i < 8; ++i) {
    const QString& f = fields[i];
    switch (i) {
      case 0: FIwu = LeadingDecimal(f); break;
      case 1: {
        const int v = LeadingDecimal(f);
        // Replies carry the line as a character code, so 48 becomes 0 and 55 becomes 7; values
        // below 48 are kept as line numbers as they stand.
        FChannel = v < 48 ? v : v - 48;
        break;
      }
      case 2: FTexts.Name = f; break;
      case 3: FTexts.LocalNo = f; break;
      case 4: FTexts.StandbyText = f; break;
      case 5: FTexts.PresentationText = f; break;
      case 6: FTexts.SerialNo = f; break;
      case 7: FTexts.AcNo = f; break;
    }
  }
}

// Each field gets its own ';', so a record whose texts contain no ';' parses back through the
// constructor to the same values.
QString TUser::RecordText() const {
  return Field(QString::number(FIwu)) + Field(QString::number(FChannel)) + Field(FTexts.Name) +
         Field(FTexts.LocalNo) + Field(FTexts.StandbyText) + Field(FTexts.PresentationText) +
         Field(FTexts.SerialNo) + Field(FTexts.AcNo);
}

// ---- TIWUCard ------------------------------------------------------------

bool TIWUCard::IsUnconfigured() const {
  // An absent card counts as configured, so SetCard never writes defaults for a slot without a
  // card.
  if (IsAbsent()) return false;
  for (const int v : FValues)
    if (v != IwuUnsetValue) return false;
  return true;
}

QString TIWUCard::GetCardInfo() const {
  QString text = Field(FName);
  for (const int v : FValues) text += Field(QString::number(v));
  return text;
}

const TUser* TIWUCard::User(int Line) const { return ValidLine(Line) ? FUsers[Line].get() : nullptr; }

TUser* TIWUCard::MutableUser(int Line) { return ValidLine(Line) ? FUsers[Line].get() : nullptr; }

void TIWUCard::SetUser(int Line, const QString& RecordText) {
  if (!ValidLine(Line)) return;
  FUsers[Line] = std::make_unique<TUser>(RecordText);
}

void TIWUCard::UpdateUser(int Line, const TUserTexts& Texts) {
  if (TUser* u = MutableUser(Line)) u->SetFields(Texts);
}

void TIWUCard::DeleteUser(int Line) {
  if (ValidLine(Line)) FUsers[Line].reset();
}

void TIWUCard::SetUserPosition(int Iwu, int Line) {
  if (TUser* u = MutableUser(Line)) {
    u->FIwu = Iwu;
    // The channel becomes the slot index, replacing any value parsed from the record.
    u->FChannel = Line;
  }
}

QString TIWUCard::GetUserRecord(int Line) const {
  const TUser* u = User(Line);
  return u ? u->RecordText() : QString();
}
int TIWUCard::GetUserIwu(int Line) const {
  const TUser* u = User(Line);
  return u ? u->FIwu : 0;
}
int TIWUCard::GetUserChannel(int Line) const {
  const TUser* u = User(Line);
  return u ? u->FChannel : 0;
}
TUserTexts TIWUCard::GetUserTexts(int Line) const {
  const TUser* u = User(Line);
  return u ? u->GetTexts() : TUserTexts();
}
QString TIWUCard::GetUserSerialNo(int Line) const { return GetUserTexts(Line).SerialNo; }
QString TIWUCard::GetUserAcNo(int Line) const { return GetUserTexts(Line).AcNo; }
QString TIWUCard::GetUserName(int Line) const { return GetUserTexts(Line).Name; }
QString TIWUCard::GetUserLocalNo(int Line) const { return GetUserTexts(Line).LocalNo; }
QString TIWUCard::GetUserStandbyText(int Line) const { return GetUserTexts(Line).StandbyText; }
QString TIWUCard::GetUserPresentationText(int Line) const { return GetUserTexts(Line).PresentationText; }

// ---- TZOLT ---------------------------------------------------------------

TZOLT::TZOLT() : FLifeToken(std::make_shared<char>(0)) {}
TZOLT::~TZOLT() = default;

TIWUCard* TZOLT::Card(int Index) const { return ValidCard(Index) ? FCards[Index].get() : nullptr; }

TIWUCard* TZOLT::EnsureCard(int Index) {
  if (!ValidCard(Index)) return nullptr;
  if (!FCards[Index]) FCards[Index] = std::make_unique<TIWUCard>();
  return FCards[Index].get();
}

void TZOLT::SetCard(int Index, const QString& CardInfo) {
  if (!ValidCard(Index)) return;
  auto card = std::make_unique<TIWUCard>();
  // The text before the first ';' is the card type; with no ';' the whole text becomes the name
  // and all ten settings stay 0, which is not unconfigured, so the card is stored at once.
  const qsizetype sep = CardInfo.indexOf(QLatin1Char(';'));
  card->SetName(sep < 0 ? CardInfo : CardInfo.left(sep));
  TIwuValues values{};
  if (sep >= 0) {
    const QStringList fields = SplitFields(CardInfo.mid(sep + 1));
    // Missing settings stay 0, and fields past the tenth are dropped.
    for (int i = 0; i < fields.size() && i < IwuSettingCount; ++i) values[i] = LeadingDecimal(fields[i]);
  }
  card->SetValues(values);
  if (!card->IsUnconfigured()) {
    FCards[Index] = std::move(card);
    return;
  }
  // The write pumps messages and a controller restart may free this object
  // meanwhile, so the new card stays here until the write is over.
  const std::weak_ptr<char> alive = FLifeToken;
  // (WriteIwuCodes addresses the smaller model's card as card 48.)
  const int result = WriteIwuCodes(Index, IwuDefaultValues);
  // The local card is freed on return, so nothing touches the fields of the freed object.
  if (alive.expired()) return;
  // On a nonzero result the card is still stored, with its all-255 settings.
  if (result == 0) card->SetValues(IwuDefaultValues);
  FCards[Index] = std::move(card);
}

// ---- Model lifetime and device kind --------------------------------------

void ReleaseDeviceModel() {
  ZoltSlave.reset();
  ZoltSystem.reset();
}

TDeviceKind DeviceKindOf(const QString& PartNumber) {
  static const QStringList small = {"60417700", "604177xx", "60417720", "60417705", "60417710",
                                    "60952330", "60952331", "60952335", "60952336", "60988800"};
  TDeviceKind kind;
  // The first match wins, and an unknown part number keeps the default kind: full features and no
  // flags.
  if (PartNumber == QLatin1String("71640021")) {
    kind.FlashLoadOnly = true;
  } else if (PartNumber == QLatin1String("72810305")) {
    kind.FullFeatures = false;
  } else if (small.contains(PartNumber)) {
    kind.SmallSystem = true;
    kind.FullFeatures = false;
  } else if (PartNumber == QLatin1String("72810385")) {
    kind.IsdnVoipSystem = true;
    kind.FullFeatures = false;
  }
  return kind;
}

void ApplyDeviceKind(const QString& PartNumber, TZOLT& System) {
  const TDeviceKind kind = DeviceKindOf(PartNumber);
  FlashLoadOnly = kind.FlashLoadOnly;
  SmallSystem = kind.SmallSystem;
  IsdnVoipSystem = kind.IsdnVoipSystem;
  // FullFeatures goes to the system object rather than to the shared flags.
  System.FFullFeatures = kind.FullFeatures;
}
