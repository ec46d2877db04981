#pragma once
// The QDV message queue: page calls, the queue of text messages, the three
// active slots that deliver them part by part, and the QDV Status list of
// calls and messages in transit.
//
// Every list line carries the id of its message or page call. The windows
// show the list (ILinkEvents::QdvStatusListChanged) and address a line by
// its id, so a line released by the controller while a question or a wait is
// open is simply no longer found.
#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "device/protocol/Qdv_Msg.h"
#include "device/protocol/STD_Protocol_impl.h"

constexpr int QdvQueueSize = 128;
constexpr int QdvPartLength = 36;
constexpr int QdvMaxTextParts = 7;
constexpr int QdvMaxTextLength = QdvPartLength * QdvMaxTextParts;  // 252
constexpr int QdvMaxCode = 127;  // the header's code byte is the type + 128

// Position codes of the text parts.
constexpr std::uint8_t QdvOnlyPart = 0x00;
constexpr std::uint8_t QdvFirstPart = 0x50;
constexpr std::uint8_t QdvMiddlePart = 0x78;
constexpr std::uint8_t QdvLastPart = 0x28;

// The title of a text message's header (31 characters).
extern const QString QdvTitle;


// The queue's time stamps are taken from ILinkEvents::Now.
TQdvTimeStamp QdvStamp(const QDateTime& When);
QDateTime QdvStampDateTime(const TQdvTimeStamp& Stamp);

// The destination value of a local number: present only for a non-empty
// all-digit text of at most 18 digits.
std::optional<std::int64_t> QdvDestination(const QString& LocalNo);

// Texts of the times on the QDV Status page: a date and time, a time of day
// and a duration (full hours past 24 are counted on).
QString QdvDateTimeText(const TQdvTimeStamp& Stamp);
QString QdvTimeOfDayText(const TQdvTimeStamp& Stamp);
QString QdvDurationText(std::int64_t Ms);

// ---------------------------------------------------------------------------
// The QDV Status list

enum class TQdvLineKind { Message, PageCall };

struct TQdvStatusLine {
  std::uint64_t Id = 0;
  TQdvLineKind Kind = TQdvLineKind::Message;
  QString Text;                 // as the list shows it
  QString LocalNo;              // the number the call or message goes to
  std::int64_t Destination = 0;
  TMsg Copy;                    // a page call: the request as it was sent
};

// What the QDV unit remembers: the queue's places (an empty place holds
// nothing), the QDV Status list and the last id it gave a line. It lives for
// the program's run: a reopen of the port leaves the queue's messages alone;
// only ResetQdv empties the queue and the list (the last id goes on).
struct TQdvState {
  std::array<std::shared_ptr<TQdv_Msg>, QdvQueueSize> QdvQueue;
  std::vector<TQdvStatusLine> StatusLines;
  std::uint64_t LastId = 0;
};
extern TQdvState QdvState;

inline std::array<std::shared_ptr<TQdv_Msg>, QdvQueueSize>& QdvQueue = QdvState.QdvQueue;

const std::vector<TQdvStatusLine>& QdvStatusLines();
const TQdvStatusLine* FindQdvStatusLine(std::uint64_t Id);
// Deletes the line of this id; false when there is none (any more).
bool DeleteQdvStatusLine(std::uint64_t Id);
// Empties the list and the queue and frees the slots (tests; the program's end).
void ResetQdv();

// ---------------------------------------------------------------------------
// Operations

enum class TQdvQueued {
  Queued,       // in the queue and listed
  TextTooLong,  // more than QdvMaxTextLength characters: nothing queued
  BadCode,      // the alarm type is outside 0..QdvMaxCode
  BadLocalNo,   // not an all-digit local number
  QueueFull,    // no free place (the Status memo says so)
};
// Queues a text message: a header with Code + 128 and QdvTitle, and the text
// in parts of 36 characters. Several messages to one number may be queued.
TQdvQueued QueueQdvMessage(int Code, const QString& LocalNo, const QString& Text);

// Starts a page call and waits for the controller's acceptance: 0 when it
// accepted, and also when the number already has a running call (the memo
// says so, nothing is sent); 1 when it did not accept in time (the memo says
// so; the line stays). -1 when the number is not all digits or the request
// does not fit a frame (nothing sent).
int StartQdvCall(int Code, const QString& LocalNo, const QString& Text, const QString& CallbackNo);

// Asks the controller to release the call or message to LocalNo: 1 accepted,
// -1 time-out or refusal.
int ReleaseQdv(int Code, const QString& LocalNo);

// Drops the message or page call of a list line from the queue's bookkeeping
// after its line was removed; unknown ids are ignored.
void RemoveQdv(std::uint64_t Id);

// Whether some queue place holds a message to this destination.
bool QdvQueued(std::int64_t Destination);

// Puts queued messages into the free slots (to destinations no occupied slot
// holds), each pending; no wait.
void FillFreeQdvSlots();

// ---------------------------------------------------------------------------
// The receive engine's share

// The slot (1..3) of an occupied slot serving this destination, else 0.
int QdvSlotFor(std::int64_t Destination);
std::shared_ptr<TQdv_Msg>& QdvSlot(int N);
// The pending slot sent longest ago by date and time (the lower slot on a
// tie); null when none is pending.
TQdv_Msg* QdvSlotToSend();
// The controller released slot N's message normally: line deleted, memo
// line, queue place emptied, next message promoted.
void QdvSlotReleased(int N);
// A release of type Type for a message in slot N: its part is sent again and
// the memo gets the reason.
void QdvSlotReleaseFailed(int N, std::uint8_t Type);
// A release for a number no slot holds ends its page call: its line goes
// and the memo gets the release line.
void QdvPageCallReleased(const QString& LocalNo, std::uint8_t Type);
