#pragma once
// The serial link to the controller and its receive engine.
//
// The link owns the port, the three link timers (keep-alive poll, reply
// time-out, one-shot poll), the senders of the control sequences, command
// lines and raw blocks, the waits of the command API, the receive buffer, the
// protocol log "Wheeee.txt" and the feed of the trace window. The rules that
// every poll and every wait share belong to the link's exchange
// (device/link/Comm_exchange.h).
//
// The receive engine (VAComRxChar) cuts the byte stream into the controller's
// units - control sequences, complete frames (ended by the single DLE RS and
// the sum byte with its doubling partner), command-mode text and raw
// acknowledgements - and handles each unit as if it had arrived alone, so how
// the bytes are split into reads never matters. Bytes that form no unit are
// dropped with a trace line. Every frame is acknowledged once. The sum byte
// of a received frame is not checked: a frame whose sum differs from the rule
// is used and acknowledged like any other, and only marked in the trace and
// the protocol log ("sum 5B, computed 5A").
//
// Everything runs on the GUI thread.
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "device/events/LinkEvents.h"
#include "device/events/TraceFeed.h"
#include "device/protocol/Protocol.h"
#include "device/protocol/Qdv_Msg.h"
#include "device/protocol/STD_Protocol_impl.h"
#include "platform/SerialPort.h"
#include "platform/Timer.h"

class TTextLog;

// ---------------------------------------------------------------------------
// Link objects

class TVACom : public TVaComm {
 public:
  using TVaComm::TVaComm;
  ~TVACom() override;
};

class TCheckTimer : public TTimer {
 public:
  using TTimer::TTimer;
};
class TRcvTimer : public TTimer {
 public:
  using TTimer::TTimer;
};
class TEnqTimer : public TTimer {
 public:
  using TTimer::TTimer;
};

// Fixed intervals (real milliseconds; the time-scale seam of platform/Pump.h
// scales them).
constexpr int CheckTimerInterval = 2000;
constexpr int RcvTimerInterval = proto::ReplyDeadline;
constexpr int EnqTimerInterval = 5;
constexpr int BlockAckTimeout = 10000;   // SendBlockWaitAck
constexpr int RestartDeadline = 60000;   // an expected restart
// Quiet line behind an unfinished unit: a command-mode start followed by
// text only counts as one, any other unfinished unit is junk.
constexpr int UnitSettle = 300;

constexpr int RcvBufSize = 2048;
constexpr int SendBufSize = 256;
constexpr int ChunkBufSize = 8192;

// What the link unit keeps beside TLinkState: its objects, its settings and
// its own bookkeeping. It lives for the program's run and is never reset
// whole: OpenLink replaces the port object, the timers and the QDV slots,
// CloseLink drops them; the settings change only when the user sets them.
struct TLinkUnitState {
  // The port object: replaced by each OpenLink, kept until CloseLink.
  std::unique_ptr<TVACom> VACom;
  // The three link timers, created (disabled) by OpenLink. The exchange
  // switches CheckTimer (Exchange.SetKeepAlive) and pauses it for the forms'
  // own traffic (TKeepAlivePause).
  std::unique_ptr<TCheckTimer> CheckTimer;
  std::unique_ptr<TRcvTimer> RcvTimer;
  std::unique_ptr<TEnqTimer> EnqTimer;

  // The three active QDV slots. Each always holds a message: an empty one
  // (created by OpenLink or when the slot is released) or one that the QDV
  // queue also holds. Reopening the port gives the slots new empty messages and
  // leaves the queue's messages alone.
  std::shared_ptr<TQdv_Msg> QdvActive1;
  std::shared_ptr<TQdv_Msg> QdvActive2;
  std::shared_ptr<TQdv_Msg> QdvActive3;

  // Settings
  std::unique_ptr<TTextLog> ProtocolLog;  // "Wheeee.txt" while LogEnabled
  bool LogEnabled = false;                // set by Com Settings
  int BaudSelect = 1;                     // 2 = 9600 baud, any other 19200
  // Link mode chosen at start: true on the modem road (a carrier change then
  // only closes the working windows), false on the direct road.
  bool ModemMode = false;

  // The trace window's line being collected and the number of lines added
  // so far (device/events/TraceFeed.h).
  QString DebugPendingLine;
  int DebugLineCount = 0;

  // The unit's own bookkeeping (Comm_unit.cpp): what holds the link and what
  // waits to be shown. Each count and flag is kept by the objects and calls
  // that set it (waits, command guards, TLoggedSecret), so it outlives a
  // reopen of the port.
  int WaitDepth = 0;            // waits running
  int ReplyWaitDepth = 0;       // of them, WaitReply
  int GuardDepth = 0;           // command guards held
  bool ReleasePending = false;  // a device-model release waits for the link to be free
  std::unique_ptr<TTimer> RestartDeadline;  // the watch of an expected restart
  QStringList FileErrors;                   // failed log and capture writes not shown yet
  // The forms of the secrets held by TLoggedSecret, each with its mask.
  std::vector<std::pair<QString, QString>> LoggedSecrets;
  bool ClosingWindows = false;  // a restart or a carrier change closes the working windows
};
extern TLinkUnitState LinkUnit;

inline std::unique_ptr<TVACom>& VACom = LinkUnit.VACom;
inline std::unique_ptr<TCheckTimer>& CheckTimer = LinkUnit.CheckTimer;
inline std::unique_ptr<TRcvTimer>& RcvTimer = LinkUnit.RcvTimer;
inline std::unique_ptr<TEnqTimer>& EnqTimer = LinkUnit.EnqTimer;
inline std::shared_ptr<TQdv_Msg>& QdvActive1 = LinkUnit.QdvActive1;
inline std::shared_ptr<TQdv_Msg>& QdvActive2 = LinkUnit.QdvActive2;
inline std::shared_ptr<TQdv_Msg>& QdvActive3 = LinkUnit.QdvActive3;
inline std::unique_ptr<TTextLog>& ProtocolLog = LinkUnit.ProtocolLog;
inline bool& LogEnabled = LinkUnit.LogEnabled;
inline int& BaudSelect = LinkUnit.BaudSelect;
inline bool& ModemMode = LinkUnit.ModemMode;

// ---------------------------------------------------------------------------
// Link state

// A flag with a deadline: setting it true starts the 60 s watch for the
// controller's restart announcement; when it passes, the flag drops, polling
// resumes and the user is told. Reads and assignments work like a bool.
class TRestartExpectation {
 public:
  TRestartExpectation& operator=(bool on);
  operator bool() const { return FOn; }
  bool operator==(const TRestartExpectation& other) const { return FOn == other.FOn; }

 private:
  bool FOn = false;
};

// Whether the controller announced a restart (RestartSeen) since the last
// call; the announcement is taken (cleared).
bool TakeRestartSeen();
// No restart is expected (any expectation and its deadline end).
void ClearRestartExpectation();

// How the last wait ended.
enum class TWaitEnd {
  None,         // no wait has ended yet
  Reply,        // the awaited reply frame came
  Accepted,     // the controller accepted the request (00 06)
  CallSetup,    // a page call was accepted
  CommandMode,  // the controller is in text command mode
  RawAck,       // a raw transfer or block was acknowledged (06)
  RawNak,       // a raw block was refused (15)
  StreamEnd,    // a frame stream ended (DLE ETB)
  DiagLogDone,  // the last block of a log download arrived
  Refused,      // the controller ended the exchange with a non-zero status
  TimedOut,     // the deadline passed
  Busy,         // another command was waiting: nothing was done
  WriteFailed,  // the port did not take the bytes
  PortLost,     // the port went away (a failed write, a closed device)
  Terminated,   // the program is ending
};

// The flags, buffers and counters of the link, shared by the waits, the
// receive engine, the command API and the forms. Opening the port (and
// closing it) starts again from a fresh TLinkState; the one value that
// outlives it is DiagLogFinished, which belongs to the program's run (the
// end of a log streamed into a PC file, cleared only when the next such log
// is started).
struct TLinkState {
  // The shared request frame of the command API.
  TMsg LinkMsg;

  // Received bytes, DLE doubling removed: the unit being handled (or still
  // incomplete), or, in the statistics stream, the stream so far. Indexed
  // from 1 (element 0 is unused). DropUnfinishedUnit empties it (and drops
  // an incomplete unit).
  std::array<std::uint8_t, RcvBufSize + 1> RcvBuf{};
  int RcvCount = 0;
  bool DlePaired = false;

  // The copy of the last matched reply, indexed from 1: sequence, class,
  // command, L, data, DLE, RS, sum.
  std::array<std::uint8_t, RcvBufSize + 1> ReplyBuf{};
  int ReplyLen = 0;
  bool ReplyReady = false;

  std::array<std::uint8_t, SendBufSize> SendBuf{};
  int SendLen = 0;

  bool RcvTimedOut = false;
  std::uint8_t RxEventCount = 0;  // engine calls, wrapping
  std::uint8_t RxEventSeen = 0;   // the count the keep-alive tick last saw
  std::uint8_t TxSeq = 0;         // sequence byte of PC requests: always 0

  // Transaction flags.
  bool RequestPending = false;  // LinkMsg is to be written at the next bare ACK
  bool AwaitingReply = false;   // a frame was written and its transaction is open
  bool EnterCmdMode = false;    // the pending request enters text command mode;
                                // cleared once its acceptance is handled or its wait ends
  bool CmdAckWait = false, CmdAcked = false;
  bool EtbStatusSeen = false;   // an end of exchange with a non-zero status
  bool CallSetupWait = false, CallSetupAcked = false;
  bool BulkRead = false, BulkMode = false, BulkReadDone = false, BulkDone = false;
  int BulkMark = 0;
  std::uint8_t BulkAckSeq = 0;
  bool DataReceived = false;    // set by every call of the engine
  // Raw transfers. RawAckWait is cleared once its acceptance is handled or its
  // wait ends (SendBlockWaitAck sets it for each block).
  bool RawAckWait = false, RawAckMode = false, RawAck = false, RawNak = false;
  TRestartExpectation RestartExpected;  // the PC asked the controller to restart
  bool RestartSeen = false;             // the controller announced a restart
  bool EnqAfterSend = false;            // poll at once after the next frame is written
  bool DiagLogDone = false, DiagLogFinished = false;
  // Mode flags of the engine's dispatch (the first set one decides).
  bool DialerMode = false, DiagBlockOpen = false, CommandMode = false, CaptureMode = false;
  bool CmdLinesOff = false;  // command-mode text is dropped; a blank does not switch modes
  bool CmdLineOpen = false;  // the last piece of command-mode text left its line open

  TWaitEnd LastWaitEnd = TWaitEnd::None;

  // The port went away (a write failed, or the system closed the device):
  // every wait ends at once with PortLost until the port is opened anew.
  bool PortLost = false;
  QString PortLostReason;
  // "Communication Error" was shown for the failure that still lasts; the
  // next write that succeeds, or a reopen, lets it show again.
  bool CommErrorShown = false;

  bool operator==(const TLinkState&) const = default;
};

extern TLinkState Link;

// ---------------------------------------------------------------------------
// One command at a time

// True while a command holds the link (a TCommandGuard exists) or a wait runs.
bool LinkBusy();

// Taken by every command call before it builds its request in LinkMsg. When
// the link is busy the guard is not acquired: the call returns its no-reply
// result at once and changes nothing. Releasing the last guard also runs a
// device-model release that a restart deferred.
class TCommandGuard {
 public:
  TCommandGuard();
  ~TCommandGuard();
  TCommandGuard(const TCommandGuard&) = delete;
  TCommandGuard& operator=(const TCommandGuard&) = delete;
  bool Acquired() const { return FAcquired; }
  explicit operator bool() const { return FAcquired; }

 private:
  bool FAcquired;
};

// ---------------------------------------------------------------------------
// Opening the port

// Opens the port with the fixed settings (19200 baud, or 9600 when
// BaudSelect == 2; 8N1; CTS flow control where the device has it; DTR then
// RTS on), starts the link state afresh (TLinkState), (re)creates the timers
// and the QDV slots, and truncates the protocol log when LogEnabled.
// Returns the CTS state. A port that cannot be opened throws
// plat::ESerialError (the caller shows it).
bool OpenLink(const QString& PortName);

// (Tests open the port object by LinkConsumers.PortOpener instead.)

// Stops the timers, closes the port and the protocol log, drops the link
// objects (the program's end and tests).
void CloseLink();

// ---------------------------------------------------------------------------
// Timer handlers

void CheckTimerTimer();  // keep-alive poll after a silent tick; shows Sio in command mode
void RcvTimerTimer();    // RcvTimedOut := True
void EnqTimerTimer();    // the one-shot poll

// ---------------------------------------------------------------------------
// Senders. Each returns the written count, or -1 when the write fails.

int SendEnq();        // 05 31 when Exchange.PollAllowed(); a failed write shows "Communication Error"
int SendEnq2();       // 05 32
int SendAck0();       // 00 06, logged
int SendDataTrunc();  // 10 1B, logged

// Writes S and CR as plain text (DataReceived is cleared first). A line that
// does not fit SendBuf with its CR (more than 255 characters) is not written.
constexpr int SendLineTooLong = -2;
int SendLine(const QString& S);
// As SendLine for a line that holds a secret (the EEPROM erase code): like
// every command line it reaches neither the protocol log nor the trace, and
// SendBuf and the line's copies are wiped once it has been written.
int SendSecretLine(const QString& S);

// Writes Count bytes unframed and waits for the controller's bare ACK or NAK
// (raw-acknowledge mode).
constexpr int BlockAcked = 0;
constexpr int BlockNaked = 1;
constexpr int BlockWriteFailed = -2;  // also: the link was busy, nothing written
constexpr int BlockTimedOut = -3;     // no answer within 10 s
int SendBlockWaitAck(const std::uint8_t* Buf, int Count);

// ---------------------------------------------------------------------------
// Waits (10 s each). They wait through the exchange (Exchange.Await) until
// their end condition holds, and the request goes out at the controller's
// next answer to a poll (polled at once when none is outstanding);
// LastWaitEnd says how they ended. On every way out they clear
// AwaitingReply, RequestPending, EnterCmdMode and RawAckWait, set TxSeq := 0
// and empty the receive buffer. A wait called while another wait runs returns
// its no-reply result at once (LastWaitEnd = Busy).

// The reply frame of the request in LinkMsg: Buf[0] = its length, Buf[1..] =
// the frame (at most Size bytes in all). True for a reply (Reply), and also
// when the wait ended by RawAck, CommandMode or CallSetup; False when it timed
// out or the controller refused the request (Refused).
bool WaitReply(std::uint8_t* Buf, int Size);
// The controller's acceptance 00 06. True only when accepted; an end of
// exchange with a non-zero status is a refusal (False, Refused). Buf is not
// written.
bool WaitCmdAck(std::uint8_t* Buf, int Size);
// A frame stream up to its DLE ETB: copies RcvBuf[1..RcvCount] to Buf[1..]
// (at most Size - 1 bytes) and returns RcvCount; 0 on time-out.
int WaitBulkRead(std::uint8_t* Buf, int Size);

// ---------------------------------------------------------------------------
// Receive buffer, conversions, trace

// Appends one received byte to RcvBuf, removing DLE doubling; never stores
// past RcvBufSize bytes.
void StoreRxByte(std::uint8_t B);
// Empties the receive buffer (RcvCount := 0), and with it the unit that the
// receive engine holds unfinished: at its next read the engine finds RcvCount
// changed from what it left and discards the bytes it kept of that unit. The
// end of every wait, the way back from command mode, the end of a raw mode or
// of dialling and a carrier change do it, so that nothing half-received from
// before counts for what follows.
void DropUnfinishedUnit();
void ByteToHex(std::uint8_t B, QString& S);
QString ByteToHex(std::uint8_t B);
std::uint8_t HexToByte(const QString& S);

// Collects Text (and a blank) for the trace window while it is active; at
// EndOfLine adds the numbered line.
void DebugMonitorLine(const QString& Text, bool EndOfLine);

// While it lives, every protocol-log and trace line shows Secret as "****":
// as text and as the decimal and hexadecimal byte lists the lines use (a
// dropped piece of text or a frame that carries it). The EEPROM clear holds
// its erase code so.
class TLoggedSecret {
 public:
  explicit TLoggedSecret(const QString& Secret);
  ~TLoggedSecret();
  TLoggedSecret(const TLoggedSecret&) = delete;
  TLoggedSecret& operator=(const TLoggedSecret&) = delete;
};

// True while a controller restart or a carrier change closes the working
// windows: a window closed then leaves the link alone (no way back to the
// default mode, no focus step).
bool LinkClosingWindows();

// ---------------------------------------------------------------------------
// Port events

void VAComRxChar(int Count);  // the receive engine
// The engine holds a start of command-mode text that waits for its settle
// time (UnitSettle) to tell text from a stray byte.
bool CommandTextUnsettled();

// "The connection to the controller on <device> was lost: <cause>" while
// Link.PortLost; empty otherwise.
QString PortLostText();
// The same text for a window that reports the loss itself: neither the
// link's own report nor its poll tells it a second time.
QString TakePortLostText();
// A port that did not open, in the windows' words: its device and why, and
// for a permission error the remedy that fits the device.
QString PortOpenFailureText(const plat::TPortOpenFailure& Failure);
// The system took the port away (a hang-up, an end of file, a failed read, a
// vanished device): Link.PortLost, and the port closed itself or its line has
// hung up (a write may find that before the port closes). A write that failed
// on a line still up is no such loss.
bool PortGone();
// The loss was told to the user (TakePortLostText, or the link's own report
// of a loss that came while no wait ran): a window does not tell it again.
bool PortLostTold();
// "The ZOLT does not answer. ..." (what to do) for a window that tells it
// itself: the controller stayed silent after a stopped transfer. The link's
// silence watch does not show it again until the controller is heard.
QString TakeControllerSilentText();
// The text a window shows when its request to the controller failed:
// NoAnswer while the port is there (a controller that did not answer or
// refused); once the port went away, the lost-connection text the first time
// it is asked for (as TakePortLostText) and an empty text after that, so the
// user reads the loss once and nothing after it.
QString RequestFailedText(const QString& NoAnswer);
void VAComRlsd();             // carrier change

// ---------------------------------------------------------------------------
// Consumers of the engine (installed by the parts that handle them; when one
// is missing its bytes are consumed all the same).

// Paths that read text: each gets the received bytes not yet handled, in
// order, and returns how many it took (it may take fewer when its mode ends
// inside them; the rest is then dispatched again).
using TRxTextPath = std::function<int(const std::uint8_t* Bytes, int Count)>;

// Frames the controller sends on its own. The frame is alone in
// RcvBuf[1..RcvCount]. The consumer acknowledges it with AckRxFrame() before
// or after its effect; the engine acknowledges it afterwards if it did not
// (a frame is acknowledged once).
enum class TRxFrameKind {
  QdvPartAck,       // 21 27
  QdvStep,          // 21 25
  QdvRelease,       // 21 26
  PpMenuReleased,   // 21 2D (also copied to ReplyBuf like a reply)
  OutgoingMessage,  // 21 30
  DiagLogFinished,  // 27 22
  PhoneBookEntry,   // 29 23
  StatusLine,       // 25 24
  NicCardStatus,    // 22 46 with data byte 1 = 02
  AlarmEvent,       // 21 38
  NotAvailable,     // 20 55
  DiagLogBlock,     // 00 00
};
using TRxFramePath = std::function<void(TRxFrameKind Kind)>;
void AckRxFrame();

// What the link hands its input to. It is no part of TLinkState: it outlives
// a reopen of the port. The command API installs the current line and event
// consumers (OnCmdLine, OnEventFrame in device/api/Comm_commands.h); the engine's
// paths start as the standard consumers; tests replace the paths and the
// port opener.
struct TLinkConsumers {
  // The one receiver of command-mode lines.
  std::function<void(const QString& Line)> OnCmdLine;
  // The one receiver of the controller's status frames (the frame from its
  // sequence byte on and its byte count).
  std::function<void(const std::uint8_t* Frame, int Count)> OnEventFrame;
  TRxTextPath DialerTextPath;         // while DialerMode
  TRxTextPath CommandTextPath;        // while CommandMode and not CmdLinesOff
  TRxTextPath CapturePath;            // while CaptureMode
  TRxFramePath UnsolicitedFramePath;  // frames the controller sends on its own
  // Tests: opens the port object by this function instead of TVaComm::Open
  // (e.g. TVaComm::OpenFake). Null: the device is opened.
  std::function<void(TVACom&)> PortOpener;
};
extern TLinkConsumers LinkConsumers;

// ---------------------------------------------------------------------------
// What the standard consumers (device/link/Comm_streams.cpp) keep and call.

// Installs the standard consumers as the engine's paths in LinkConsumers (they are installed from the start;
// tests that replace them call this to restore them).
void InstallRxConsumers();

constexpr int EventBufSize = 256;

// Capture of a device dump into a file in the current folder. Reset (a fresh
// object) with the link's state and whenever a capture ends.
struct TCaptureState {
  bool CaptureOpen = false;    // the name is settled and the controller was answered
  bool CaptureData = false;    // the file exists and data are being written
  bool CaptureRecEnd = false;  // a record end was seen in a named capture
  QString CaptureFileName;
  bool operator==(const TCaptureState&) const = default;
};

// What the standard consumers keep between frames.
struct TStreamState {
  // The last status line or card-status frame, from its sequence byte on, at
  // most 256 bytes of it.
  std::array<std::uint8_t, EventBufSize> EventBuf{};
  int EventLen = 0;
  // The release type byte of the last QDV release frame.
  int QdvReleaseType = 0;
  // The dialler's last list line was ended by LF.
  bool DialerLineDone = false;
  TCaptureState Capture;
  // The two header bytes of the log being downloaded (from its block 0).
  int DiagHdr1 = 0, DiagHdr2 = 0;
  // A log download ended because its file was not open or a write failed
  // (DiagLogDone is set as well). Cleared by whoever starts the next download.
  bool DiagLogFailed = false;
  // Log blocks written since the program started (a download watches it).
  int DiagBlocksWritten = 0;
  bool operator==(const TStreamState&) const = default;
};

// Reopening the port starts a fresh capture; the last event frame, the
// dialler's line state and the log download's state stay (the dialler and
// the Preferences form own them).
extern TStreamState Streams;

// Reduces a name sent by the controller to its last path component ('\\',
// '/' and a leading drive "X:" separate); empty when nothing is left.
QString PlainCaptureName(const QString& Name);
// Whether a capture may create a file of this plain name: not empty, not only
// blanks or only dots, no control characters, none of the program's own files
// (the executable, its settings, what its SYSTEM folder holds).
bool CaptureNameAllowed(const QString& Name);
// Drops an open capture (restart, carrier change, reopening the port): the
// file of its name stays as it was.
void EndCapture();

// The PC file of a diagnostic-log download or of a log streamed to the PC.
// The Preferences form opens and closes it; the engine writes the blocks.
// Write errors are kept (sticky) instead of being raised.
class TDiagLogFile {
 public:
  bool Open(const QString& Path);  // created or emptied
  // Collects the bytes in memory (a download, written out once complete).
  void OpenInMemory();
  // What an in-memory file holds.
  QByteArray Contents() const;
  void Close();
  bool IsOpen() const;
  // False when the file is not open or the write failed.
  bool Write(const std::uint8_t* Data, int Count);
  bool Failed() const { return FFailed; }
  // "Cannot write /full/path: reason"
  QString LastError() const { return FError; }
  // The failure without its verb: "/full/path: reason".
  QString LastReason() const { return FReason; }
  TDiagLogFile();
  ~TDiagLogFile();
  TDiagLogFile(const TDiagLogFile&) = delete;
  TDiagLogFile& operator=(const TDiagLogFile&) = delete;

 private:
  struct Impl;
  // Keeps the file's failure: what failed (Cannot write), the path and the
  // system's reason.
  void FileFailed(const QString& what);
  void Fail(const QString& reason);
  std::unique_ptr<Impl> FImpl;
  bool FFailed = false;
  QString FError;
  QString FReason;
};
// The diagnostic log's PC files. They live for the program's run; the
// Preferences form opens and closes them.
struct TDiagLogFiles {
  TDiagLogFile DiagLogFile;
  // Null until the Preferences form first starts a log that the controller
  // streams into a PC file; then &DiagStreamFile, the streamed log's own file.
  // Blocks go to DiagLogFile while it is open (a download), else to the
  // streamed log's file.
  TDiagLogFile* DiagLogFileRef = nullptr;
  TDiagLogFile DiagStreamFile;
};
extern TDiagLogFiles DiagLogFiles;
inline TDiagLogFile& DiagLogFile = DiagLogFiles.DiagLogFile;
inline TDiagLogFile*& DiagLogFileRef = DiagLogFiles.DiagLogFileRef;
inline TDiagLogFile& DiagStreamFile = DiagLogFiles.DiagStreamFile;
// A log block that does not complete within this time is dropped.
constexpr int DiagBlockDeadline = 10000;

// A phone-book entry goes to the phone book's window through
// ILinkEvents::PhoneBookEntry.
// Times as the memo lines show them, in the user's locale (short date, long time).
QString TimeOfDayText(std::int32_t MsSinceMidnight);
QString DateTimeText();

// The window actions of a restart or a carrier change go through the
// installed link events (device/events/LinkEvents.h); the device model is released by ReleaseDeviceModel
// (device/model/ZOLT_Classes.h), deferred while a command holds the link so that no
// waiting caller is left with a freed object.
