// The QDV message queue (see device/link/Comm_qdv.h).
#include "device/link/Comm_qdv.h"

#include <QDate>
#include <QTime>
#include <algorithm>

#include "device/events/DeviceTexts.h"
#include "device/events/LinkEvents.h"
#include "device/link/Comm_unit.h"
#include "platform/DateTimeText.h"

const QString QdvTitle = QStringLiteral("NEW         MESSAGE     <ENTER>");
TQdvState QdvState;

namespace {

// Stamps count days from this Julian day, so 1 January of year 1 is Date 1 and each later day adds
// one.
const qint64 FirstDay = QDate(1, 1, 1).toJulianDay();

// The clock comes from the installed link events, so every stamp and duration here follows that
// source.
QDateTime Now() { return Events().Now(); }

void AddMemoLine(const QString& line) { Events().AddQdvStatusLine(line); }
void ListChanged() { Events().QdvStatusListChanged(); }

QString Text(TDeviceText id) { return DeviceText(id); }

// "User: Local No.: 201 State: Initializing Call Started: <date time>"
QString ListLineText(const QString& localNo, const TQdvTimeStamp& started) {
  return Text(TDeviceText::CommText19) + QLatin1Char(' ') + Text(TDeviceText::CommText20) + QLatin1Char(' ') +
         localNo + QLatin1Char(' ') + Text(TDeviceText::CommText21) + QLatin1Char(' ') +
         Text(TDeviceText::CommText4) + QStringLiteral(": ") + QdvDateTimeText(started);
}

// Reason codes 0x00 and 0x02 to 0x06 each have their own text; 0x01 and every other value fall to
// the default text.
QString ReasonText(std::uint8_t reason) {
  switch (reason) {
    case 0x00: return Text(TDeviceText::CommText6);
    case 0x02: return Text(TDeviceText::CommText7);
    case 0x03: return Text(TDeviceText::CommText8);
    case 0x04: return Text(TDeviceText::CommText9);
    case 0x05: return Text(TDeviceText::CommText10);
    case 0x06: return Text(TDeviceText::CommText11);
    default: return Text(TDeviceText::CommText12);
  }
}

// "QDV Call released <reason><sep>PP released: <who>Time: <duration> Started <start>"
QString ReleaseLine(std::uint8_t type, const QString& separator, const QString& who, const TQdvTimeStamp& start) {
  // The duration runs from the start stamp to now; a start later than now shows as zero, since
  // QdvDurationText clamps negatives.
  return Text(TDeviceText::CommText5) + QLatin1Char(' ') + ReasonText(type) + separator +
         Text(TDeviceText::CommText24) + QLatin1Char(' ') + who + Text(TDeviceText::CommText3) + QLatin1Char(' ') +
         QdvDurationText(QdvNow().Total() - start.Total()) + QLatin1Char(' ') + Text(TDeviceText::CommText4) +
         QLatin1Char(' ') + QdvTimeOfDayText(start);
}

// Ids come from one counter for all status lines, and a queued message takes its line's id as FId,
// so RemoveQdv and QdvSlotReleased can find one from the other.
std::uint64_t NextId() { return ++QdvState.LastId; }

// A null pointer is never found and gives -1.
int QueuePlaceOf(const TQdv_Msg* m) {
  for (int i = 0; i < QdvQueueSize; ++i)
    if (m && QdvQueue[i].get() == m) return i;
  return -1;
}

int QueuePlaceOfId(std::uint64_t id) {
  for (int i = 0; i < QdvQueueSize; ++i)
    if (QdvQueue[i] && QdvQueue[i]->FId == id) return i;
  return -1;
}

// A slot always holds an object: FreeSlot and ResetQdv leave a fresh message there, and the slot
// counts as occupied only once that message has a created stamp.
bool Occupied(const std::shared_ptr<TQdv_Msg>& slot) { return slot && !slot->FCreated.IsZero(); }

bool InSomeSlot(const TQdv_Msg* m) {
  for (int n = 1; n <= 3; ++n)
    if (QdvSlot(n).get() == m) return true;
  return false;
}

// Whether an occupied slot other than `except` serves this destination.
bool OtherSlotServes(int except, std::int64_t destination) {
  for (int n = 1; n <= 3; ++n)
    if (n != except && Occupied(QdvSlot(n)) && QdvSlot(n)->FDestination == destination) return true;
  return false;
}

// The first queued message that is in no slot and whose destination no
// other slot serves goes into the free slot N.
void Promote(int n) {
  // Queue order decides, and a destination already held by another occupied slot is passed over,
  // so each destination keeps at most one slot. When nothing qualifies, the slot stays unoccupied.
  for (const auto& m : QdvQueue) {
    if (!m || InSomeSlot(m.get()) || OtherSlotServes(n, m->FDestination)) continue;
    QdvSlot(n) = m;
    // Marks it for QdvSlotToSend to pick up.
    m->FSendPending = true;
    return;
  }
}

// The fresh message is put in first, so Promote sees this slot as free.
void FreeSlot(int n) {
  QdvSlot(n) = std::make_shared<TQdv_Msg>();
  Promote(n);
}

// The position code of piece k (1-based) of `count` pieces.
std::uint8_t PositionCode(int k, int count) {
  // For 3 pieces the codes are First, Middle, Last; a single piece is Only.
  if (count == 1) return QdvOnlyPart;
  if (k == 1) return QdvFirstPart;
  return k == count ? QdvLastPart : QdvMiddlePart;
}

// One listed page call per destination: StartQdvCall refuses a second while its line is in the
// list.
bool PageCallListed(std::int64_t destination) {
  return std::any_of(QdvState.StatusLines.begin(), QdvState.StatusLines.end(), [&](const TQdvStatusLine& l) {
    return l.Kind == TQdvLineKind::PageCall && l.Destination == destination;
  });
}

std::uint64_t AddLine(TQdvLineKind kind, const QString& localNo, std::int64_t destination, const TQdvTimeStamp& at,
                      const TMsg& copy = TMsg{}) {
  TQdvStatusLine line;
  line.Id = NextId();
  line.Kind = kind;
  line.LocalNo = localNo;
  line.Destination = destination;
  line.Text = ListLineText(localNo, at);
  line.Copy = copy;
  QdvState.StatusLines.push_back(line);
  ListChanged();
  return line.Id;
}

}  // namespace

// ---------------------------------------------------------------------------
// Time stamps and their texts

TQdvTimeStamp QdvStamp(const QDateTime& When) {
  // Time is milliseconds since midnight, e.g. 12:00:00 gives 43200000; Date is the 1-based day
  // count from FirstDay.
  TQdvTimeStamp t;
  t.Time = When.time().msecsSinceStartOfDay();
  t.Date = static_cast<std::int32_t>(When.date().toJulianDay() - FirstDay + 1);
  return t;
}

QDateTime QdvStampDateTime(const TQdvTimeStamp& Stamp) {
  // The inverse of QdvStamp.
  return QDateTime(QDate::fromJulianDay(Stamp.Date + FirstDay - 1), QTime::fromMSecsSinceStartOfDay(Stamp.Time));
}

TQdvTimeStamp QdvNow() { return QdvStamp(Now()); }

QString QdvDateTimeText(const TQdvTimeStamp& Stamp) {
  return plat::DateTimeText(QdvStampDateTime(Stamp));
}

QString QdvTimeOfDayText(const TQdvTimeStamp& Stamp) { return TimeOfDayText(Stamp.Time); }

QString QdvDurationText(std::int64_t Ms) {
  // Hours are not wrapped: 3725000 ms gives s = 3725 and "01:02:05", and 100 hours shows as
  // "100:00:00".
  const std::int64_t s = std::max<std::int64_t>(Ms, 0) / 1000;
  return QStringLiteral("%1:%2:%3")
      .arg(s / 3600, 2, 10, QLatin1Char('0'))
      .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
      .arg(s % 60, 2, 10, QLatin1Char('0'));
}

std::optional<std::int64_t> QdvDestination(const QString& LocalNo) {
  // Only 1 to 18 ASCII digits are taken, which always fits in int64; leading zeros drop out, so
  // "0201" and "201" give the same destination 201.
  if (LocalNo.isEmpty() || LocalNo.size() > 18) return std::nullopt;
  std::int64_t v = 0;
  for (const QChar c : LocalNo) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    v = v * 10 + (c.unicode() - '0');
  }
  return v;
}

// ---------------------------------------------------------------------------
// The list

const std::vector<TQdvStatusLine>& QdvStatusLines() { return QdvState.StatusLines; }

// The pointer points into the vector and is invalidated by the next AddLine or
// DeleteQdvStatusLine.
const TQdvStatusLine* FindQdvStatusLine(std::uint64_t Id) {
  for (const auto& l : QdvState.StatusLines)
    if (l.Id == Id) return &l;
  return nullptr;
}

// An unknown id changes nothing and sends no list-changed notice.
bool DeleteQdvStatusLine(std::uint64_t Id) {
  auto& lines = QdvState.StatusLines;
  const auto it = std::find_if(lines.begin(), lines.end(), [&](const auto& l) { return l.Id == Id; });
  if (it == lines.end()) return false;
  lines.erase(it);
  ListChanged();
  return true;
}

// LastId is not reset, so ids after a reset keep rising and never meet an old one.
void ResetQdv() {
  QdvState.StatusLines.clear();
  for (auto& m : QdvQueue) m.reset();
  for (int n = 1; n <= 3; ++n) QdvSlot(n) = std::make_shared<TQdv_Msg>();
  ListChanged();
}

// ---------------------------------------------------------------------------
// Operations

TQdvQueued QueueQdvMessage(int Code, const QString& LocalNo, const QString& Text) {
  // The checks run in this order: text length, code range, local number, then a free queue place.
  // Only the last failure writes a memo line.
  if (Text.size() > QdvMaxTextLength) return TQdvQueued::TextTooLong;
  if (Code < 0 || Code > QdvMaxCode) return TQdvQueued::BadCode;
  const auto destination = QdvDestination(LocalNo);
  if (!destination) return TQdvQueued::BadLocalNo;
  // A free place is the first empty entry of the queue.
  const auto place = std::find(QdvQueue.begin(), QdvQueue.end(), nullptr);
  if (place == QdvQueue.end()) {
    AddMemoLine(DeviceText(TDeviceText::lblQdvQueueFull) + QLatin1Char(' ') + LocalNo);
    return TQdvQueued::QueueFull;
  }
  auto m = std::make_shared<TQdv_Msg>();
  // The code travels in the header with 128 added.
  BuildQdvHeader(m->FParts[0], 0, static_cast<std::uint8_t>(Code + 128), LocalNo, QdvTitle, QString());
  // Ceiling division: a text one character longer than two parts takes 3 text parts after the
  // header in FParts[0]; an empty text takes none.
  const int count = static_cast<int>((Text.size() + QdvPartLength - 1) / QdvPartLength);
  for (int k = 1; k <= count; ++k)
    BuildQdvTextPart(m->FParts[k], 0, PositionCode(k, count), LocalNo, Text.mid((k - 1) * QdvPartLength, QdvPartLength));
  m->FPartCount = count;
  m->FDestination = *destination;
  m->FLocalNo = LocalNo;
  // The message only waits in the queue here; FillFreeQdvSlots or a freed slot moves it into a
  // slot.
  m->FCreated = m->FLastSent = QdvNow();
  *place = m;
  m->FId = AddLine(TQdvLineKind::Message, LocalNo, *destination, m->FCreated);
  return TQdvQueued::Queued;
}

// The result is -1 for bad input or a header that cannot be built, and 1 when the guard fails or
// the call is not set up. It is 0 when the call is set up, and also when a page call for that
// destination is already listed.
int StartQdvCall(int Code, const QString& LocalNo, const QString& Text, const QString& CallbackNo) {
  const auto destination = QdvDestination(LocalNo);
  // The code range here is 0 to 255, not QdvMaxCode.
  if (!destination || Code < 0 || Code > 255) return -1;
  if (PageCallListed(*destination)) {
    AddMemoLine(DeviceText(TDeviceText::CommText22) + QLatin1Char(' ') + LocalNo + QLatin1Char(' ') +
                DeviceText(TDeviceText::CommText23));
    return 0;
  }
  TCommandGuard guard;
  if (!guard) return 1;
  if (BuildQdvHeader(Link.LinkMsg, 0, static_cast<std::uint8_t>(Code), LocalNo, Text, CallbackNo) < 0) return -1;
  // The copy keeps the header and its send time; QdvPageCallReleased takes the call's start from
  // it.
  TMsg copy = Link.LinkMsg;
  copy.FSentTime = Now();
  // The line is listed before the wait, so a release arriving during the wait can find and remove
  // it.
  const std::uint64_t id = AddLine(TQdvLineKind::PageCall, LocalNo, *destination, QdvStamp(copy.FSentTime), copy);
  Link.CallSetupWait = true;
  std::array<std::uint8_t, 1> none{};
  if (WaitReply(none.data(), static_cast<int>(none.size())) && Link.LastWaitEnd == TWaitEnd::CallSetup) return 0;
  // The not-accepted memo is written only while the line still exists; a release handled during
  // the wait has removed it and told already.
  if (FindQdvStatusLine(id))
    AddMemoLine(DeviceText(TDeviceText::lblQdvCallNotAccepted) + QLatin1Char(' ') + LocalNo);
  return 1;
}

// The result is 1 only when the controller acknowledges; a busy link, a header that cannot be
// built or a missing acknowledgement give -1.
int ReleaseQdv(int Code, const QString& LocalNo) {
  TCommandGuard guard;
  if (!guard) return -1;
  if (BuildReleaseQdv(Link.LinkMsg, 0, LocalNo, static_cast<std::uint8_t>(Code)) < 0) return -1;
  std::array<std::uint8_t, 1> none{};
  return WaitCmdAck(none.data(), static_cast<int>(none.size())) ? 1 : -1;
}

// The status line stays; a message that held a slot frees it, and the next queued message is
// promoted into it.
void RemoveQdv(std::uint64_t Id) {
  const int place = QueuePlaceOfId(Id);
  if (place < 0) return;  // a page call, or gone already
  const TQdv_Msg* m = QdvQueue[place].get();
  int slot = 0;
  for (int n = 1; n <= 3; ++n)
    if (QdvSlot(n).get() == m) slot = n;
  QdvQueue[place].reset();
  if (slot) FreeSlot(slot);
}

bool QdvQueued(std::int64_t Destination) {
  return std::any_of(QdvQueue.begin(), QdvQueue.end(), [&](const auto& m) { return m && m->FDestination == Destination; });
}

// Slots are filled in order 1 to 3, so an earlier slot takes the first eligible message.
void FillFreeQdvSlots() {
  for (int n = 1; n <= 3; ++n)
    if (!Occupied(QdvSlot(n))) Promote(n);
}

// ---------------------------------------------------------------------------
// The receive engine's share

std::shared_ptr<TQdv_Msg>& QdvSlot(int N) { return N == 1 ? QdvActive1 : N == 2 ? QdvActive2 : QdvActive3; }

// 0 when no occupied slot serves the destination.
int QdvSlotFor(std::int64_t Destination) {
  for (int n = 1; n <= 3; ++n)
    if (Occupied(QdvSlot(n)) && QdvSlot(n)->FDestination == Destination) return n;
  return 0;
}

// The pending message sent longest ago wins; on equal stamps the lower slot wins, because the
// compare is strict. The result is null when none is pending.
TQdv_Msg* QdvSlotToSend() {
  TQdv_Msg* best = nullptr;
  for (int n = 1; n <= 3; ++n) {
    TQdv_Msg* m = QdvSlot(n).get();
    if (m && m->FSendPending && (!best || m->FLastSent.Total() < best->FLastSent.Total())) best = m;
  }
  return best;
}

void QdvSlotReleased(int N) {
  // A copy of the pointer keeps the message alive after FreeSlot replaces the slot.
  const std::shared_ptr<TQdv_Msg> m = QdvSlot(N);
  const int place = QueuePlaceOf(m.get());
  // A slot whose message is not in the queue, such as a fresh one, is left as it is.
  if (place < 0) return;
  DeleteQdvStatusLine(m->FId);
  AddMemoLine(ReleaseLine(0, QStringLiteral(","), QString::number(m->FDestination) + QLatin1Char(' '), m->FCreated));
  QdvQueue[place].reset();
  FreeSlot(N);
}

void QdvSlotReleaseFailed(int N, std::uint8_t Type) {
  TQdv_Msg& m = *QdvSlot(N);
  // Pending again, so QdvSlotToSend offers it once more; the message stays in its slot and in the
  // queue.
  m.FSendPending = true;
  AddMemoLine(ReleaseLine(Type, QStringLiteral(", "), QString::number(m.FDestination) + QLatin1Char(' '), m.FCreated));
}

void QdvPageCallReleased(const QString& LocalNo, std::uint8_t Type) {
  const auto destination = QdvDestination(LocalNo);
  // The destination may be missing for a bad number; then no line matches and only the memo is
  // written.
  TQdvTimeStamp start = QdvNow();
  start.Time = 0;  // no call: the day's start
  const auto it = std::find_if(QdvState.StatusLines.begin(), QdvState.StatusLines.end(), [&](const TQdvStatusLine& l) {
    return l.Kind == TQdvLineKind::PageCall && destination && l.Destination == *destination;
  });
  if (it != QdvState.StatusLines.end()) {
    start = QdvStamp(it->Copy.FSentTime);
    DeleteQdvStatusLine(it->Id);
  }
  AddMemoLine(ReleaseLine(Type, QStringLiteral(", "), QString(), start));
}
