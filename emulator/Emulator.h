#pragma once
// The controller's side of the serial link on the master end of a pty. It
// runs in the caller's Qt event loop (a socket notifier on the master), reads
// the PC's bytes as units, plays the controller's handshake and records
// everything it received and wrote.
#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "emulator/MicroTimer.h"
#include "emulator/Modem.h"
#include "emulator/Recogniser.h"
#include "emulator/Sender.h"
#include "emulator/Wire.h"

class QSocketNotifier;

namespace zemu {

class Pty;

// What the controller does with a request it has read.
struct Answer {
  enum class Kind {
    Reply,     // 00 06, then the reply frames, each at a poll or after the previous ack, then 10 17 00
    Accept,    // 00 06 only
    Refuse,    // 00 06, then 10 17 status at the next poll
    Reject,    // 10 17 status instead of 00 06
    Silence,   // nothing at all
  };
  Kind kind = Kind::Accept;
  std::vector<Frame> frames;
  std::uint8_t status = 0;
  bool restartAfter = false;  // restart (pause, 10 04, boot silence) once the exchange is over
  int restartAfterMs = 0;      // > 0: restart this long after the acceptance (as Restart())

  static Answer WithReply(std::uint8_t cls, std::uint8_t cmd, const QByteArray& data);
  static Answer WithFrames(std::vector<Frame> frames);
  static Answer AcceptOnly();
  static Answer RefuseWith(std::uint8_t status);
  static Answer RejectWith(std::uint8_t status);
  static Answer Silent();
};

using RequestHandler = std::function<Answer(const Unit& request)>;
// The verdict on a transfer block read in raw-block mode: true acknowledges
// it (06), false refuses it (15), nothing leaves it unanswered.
using RawBlockHandler = std::function<std::optional<bool>(const Unit& block)>;
// The end of a raw transfer (10 04 00): how long until the controller
// restarts; 0 or less restarts at once; nothing: the controller hangs in
// block mode (it takes no end and answers no poll until Reset).
using EndOfTransferHandler = std::function<std::optional<int>()>;
// Command-mode text: the line typed (without CR); returns what to send back.
using TextHandler = std::function<QByteArray(const QByteArray& line)>;

// The controller's default answers: the exchange code "12" for 24 21, and
// acceptance of everything else (24 31, the restart, then restarts).
Answer DefaultAnswer(const Unit& request);

class Emulator {
 public:
  enum class Phase {
    Idle,         // answers polls with 15 03 (or a queued unsolicited frame)
    GoAheadSent,  // 06 sent after 05 32: the request frame is due
    Accepted,     // 00 06 sent; the reply (or refusal) goes out at the next poll
    AwaitingAck,  // a frame was sent; waiting for <seq> 06
    Booting,      // restarting: silent for the pause, 10 04, silent for the boot time
  };

  // Opens the pty; throws std::runtime_error with the system's reason.
  Emulator();
  ~Emulator();
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  QString SlavePath() const;

  // Settings. Every delay is in milliseconds and multiplied by the time scale.
  void SetReplyDelayMs(int ms) { m_replyDelayMs = ms < 0 ? 0 : ms; }
  void SetChunking(Chunking chunking) { m_sender->SetChunking(chunking); }
  void SetByteGapMs(int ms) { m_byteGapMs = ms < 0 ? 0 : ms; ApplyByteGap(); }
  // The silence after 10 04 until the controller answers polls again.
  void SetBootDelayMs(int ms) { m_bootDelayMs = ms < 0 ? 0 : ms; }
  // The silence between the start of a restart and its 10 04 (300 ms; a
  // restart asked for counts it from the PC's end of the exchange).
  void SetRestartPauseMs(int ms) { m_restartPauseMs = ms < 0 ? 0 : ms; }
  // Paces both directions at the line rate of baud 8N1 (baud / 10 bytes per
  // second): the emulator writes no faster and reads each byte no sooner
  // than the line carries it. 0: no limit (the default).
  void SetLineRate(int baud);
  int LineRate() const { return m_lineBaud; }
  void SetTimeScale(double scale);
  double TimeScale() const { return m_timeScale; }
  // A silent controller answers nothing (what arrives is still recorded);
  // going silent also drops what was queued but not written.
  void SetSilent(bool silent);
  bool Silent() const { return m_silent; }
  // The PC's enquiries for a go-ahead (05 32) go unanswered; the rest of the
  // protocol runs on.
  void WithholdGoAhead(bool withhold) { m_goAheadWithheld = withhold; }

  // Content.
  void SetRequestHandler(RequestHandler handler);
  void SetTextHandler(TextHandler handler);
  // Raw transfers: every block is acknowledged and the end restarts at once
  // unless these say otherwise.
  void SetRawBlockHandler(RawBlockHandler handler) { m_rawBlockHandler = std::move(handler); }
  void SetEndOfTransferHandler(EndOfTransferHandler handler) { m_endOfTransferHandler = std::move(handler); }

  // Test injections.
  // An unsolicited frame, sent in answer to a poll while no transaction runs;
  // each waits for its acknowledgement and is followed by 10 17 00.
  void QueueUnsolicited(const Frame& frame);
  std::size_t UnsolicitedQueued() const { return m_unsolicited.size(); }
  // The next frame the emulator sends carries a wrong sum.
  void CorruptNextSum() { m_corruptNextSum = true; }
  // Every frame the emulator sends carries a wrong sum (one more than the
  // rule gives).
  void SetCorruptSums(bool on) { m_corruptAllSums = on; }

  // Protocol errors: what the PC did that a controller would log as its
  // fault. Each is recorded and, unless the test expects errors, also handed
  // to the handler that the test programs install (which fails the test).
  //  - a poll (05 31) inside an exchange: while our go-ahead for its request
  //    is out, the request is being answered, or our acceptance waits for the
  //    PC's 10 17 00 (within the PC's reply time of 10 s, after which the PC
  //    may give the exchange up);
  //  - the acknowledgement of a "log finished" frame (27 22) before the box
  //    it brings has been closed;
  //  - any acknowledgement while a box is open;
  //  - a second answer to one unit: a poll or an enquiry (05 32) while our
  //    answer to the PC's last poll or enquiry is still to go out (not the
  //    first after raw bytes, which may hold units the PC answers).
  const std::vector<QString>& ProtocolErrors() const { return m_protocolErrors; }
  void ExpectProtocolErrors(bool expect) { m_expectProtocolErrors = expect; }
  static void SetProtocolErrorHandler(std::function<void(const QString&)> handler);
  // The test's dialog responder tells every emulator when the program opens
  // a message box and when it closes it. The first box after a frame that
  // brings one (27 22 "log finished", 20 55 "not available", 21 2D "PP menu
  // load released") is that frame's box: it holds the link while it is open.
  static void MessageBoxShown(bool open);
  // The controller goes away: its end of the pty is closed (the PC's port
  // sees a hang-up). Nothing is read or written afterwards.
  void ClosePty();
  // Restarts: silent for the restart pause, then 10 04 in one write, then
  // silent for the boot delay.
  void Restart();
  // Back to the framed protocol, idle, nothing queued (a power cycle).
  void Reset();

  // Raw output for tests: one unit through the chunking (no reply delay),
  // several units in one write, or bytes written at once.
  void Send(const QByteArray& unit);
  void SendCoalesced(const QList<QByteArray>& units);
  void SendRaw(const QByteArray& bytes);
  // A capture as the controller sends it in command mode: the first write at
  // once, each later one after the PC's 00 06 (for example: 10 01 20, the
  // records each ended by 10 1E, then 10 04). While it runs the PC's bytes
  // are recorded but not read as units.
  void SendCapture(const QList<QByteArray>& writes);

  // Text command mode: the controller goes into it on its own (what it had
  // queued is dropped) and sends greeting; what it answers to text lines
  // ends its lines with lineEnd instead of CR LF (for example LF alone).
  void EnterTextMode(const QByteArray& greeting = "\r\n>");
  void SetTextLineEnd(const QByteArray& lineEnd) { m_textLineEnd = lineEnd; }

  // A modem in front: the PC's bytes reach the controller only after the
  // modem connected (guard time scaled by the time scale).
  ModemFrontEnd& EnableModem(int guardMs = 1000);
  ModemFrontEnd* Modem() const { return m_modem.get(); }

  // State.
  Phase CurrentPhase() const { return m_phase; }
  Recogniser::Mode LinkMode() const { return m_recogniser.CurrentMode(); }
  bool OutputIdle() const { return m_sender->Idle(); }

  // The log, oldest first. Times are microseconds since the emulator opened.
  const QByteArray& Received() const { return m_received; }
  const std::vector<Unit>& Units() const { return m_units; }
  // Each read of the PC's bytes with its time, as they came off the line,
  // and the time the emulator read them from the pty (before the line's pace).
  struct Arrival {
    QByteArray bytes;
    qint64 atUs = 0;
    qint64 readUs = 0;
  };
  const std::vector<Arrival>& Arrivals() const { return m_arrivals; }
  std::vector<Unit> UnitsOf(UnitKind kind) const;
  std::size_t CountOf(UnitKind kind) const;
  const std::vector<WriteRecord>& Writes() const { return m_sender->Writes(); }
  // Everything written, joined.
  QByteArray Sent() const;
  void ClearLog();
  qint64 NowUs() const { return m_clock.nsecsElapsed() / 1000; }

  // Called for every unit right after it was recorded and handled.
  void SetUnitObserver(std::function<void(const Unit&)> observer) { m_observer = std::move(observer); }

 private:
  int Scaled(int ms) const;
  void ApplyByteGap();
  void OnReadable();
  void OnArrived(QByteArray bytes, qint64 readUs);
  void DeliverArrived();
  // When the bytes being handled arrived: with a line rate the time the
  // line had carried them, otherwise now.
  qint64 ArrivedUs() const;
  void OnUnit(Unit unit);
  void Respond(const QByteArray& bytes, int tag = 0);

  void OnPoll();
  void OnWantsToSend();
  void OnRequest(const Unit& request);
  void OnAck(const Unit& ack);
  void OnDleEsc();
  void OnDefaultModeText();
  void OnEndOfTransfer();
  void OnTextLine(const Unit& line);
  void OnTextAck();
  void OnRawBlock(const Unit& block);

  void SendFrame(const Frame& frame, bool unsolicited, int tag = 0);
  void ProtocolError(const QString& what);
  void CheckPoll();
  void CheckSecondAnswer(const Unit& u);
  void CheckAck(const Unit& ack);
  void AnswerIdlePoll();
  void DropTransaction();
  void ScheduleRestart();
  void OnBootTimer();

  std::unique_ptr<Pty> m_pty;
  QElapsedTimer m_clock;
  std::unique_ptr<Sender> m_sender;
  std::unique_ptr<ModemFrontEnd> m_modem;
  std::unique_ptr<QSocketNotifier> m_readable;
  Recogniser m_recogniser;

  int m_replyDelayMs = 20;
  int m_byteGapMs = 2;
  int m_bootDelayMs = 1000;
  int m_restartPauseMs = 300;
  double m_timeScale = 1.0;
  bool m_silent = false;
  bool m_goAheadWithheld = false;
  int m_lineBaud = 0;

  // Read bytes still crossing the line, each batch with its arrival time.
  struct Inbound {
    QByteArray bytes;
    qint64 atUs = 0;
    qint64 readUs = 0;
  };
  std::deque<Inbound> m_inbound;
  qint64 m_inLineFreeUs = 0;
  MicroTimer m_inboundTimer;
  qint64 m_arrivedUs = -1;  // while paced bytes are handled: when they arrived

  RequestHandler m_handler;
  TextHandler m_textHandler;
  RawBlockHandler m_rawBlockHandler;
  EndOfTransferHandler m_endOfTransferHandler;
  std::function<void(const Unit&)> m_observer;

  Phase m_phase = Phase::Idle;
  std::deque<Frame> m_replyFrames;        // frames of the running transaction still to send
  std::optional<std::uint8_t> m_refusal;  // 10 17 x due at the next poll
  std::deque<Frame> m_unsolicited;
  bool m_sendingUnsolicited = false;
  std::uint8_t m_awaitSeq = 0;
  std::uint8_t m_nextSeq = 1;
  bool m_corruptNextSum = false;
  bool m_corruptAllSums = false;
  // Protocol errors and what they are judged by.
  std::vector<QString> m_protocolErrors;
  bool m_expectProtocolErrors = false;
  bool m_exchangeOpen = false;         // 05 32 answered; open until the exchange is over for the PC
  qint64 m_exchangeUs = 0;             // when the PC asked for it (its 05 32)
  bool m_pollBehindRequestOnce = false;  // after an RFP code load: one poll right behind the next request
  bool m_rfpTransfer = false;          // the raw transfer running is an RFP code load
  void OnMessageBox(bool open);
  int m_boxFramesSent = 0;  // frames sent that bring a box, their box not opened yet
  int m_boxDepth = 0;       // boxes open; the first of them holds the link when it is a frame's
  bool m_boxHolds = false;
  std::optional<std::uint8_t> m_boxFrameSeq;  // a 27 22 frame sent, its box not closed yet
  bool m_ptyClosed = false;
  bool m_rawSent = false;  // SendRaw wrote since the last poll or enquiry
  bool m_restartAfterTransaction = false;
  bool m_acceptEnded = true;  // the PC ended (10 17 00) the exchange whose request we accepted
  bool m_announced = false;  // while booting: 10 04 has gone out
  QTimer m_bootTimer;
  QTimer m_delayedRestart;

  QByteArray m_received;
  std::vector<Unit> m_units;
  std::vector<Arrival> m_arrivals;
  QByteArray m_textLineEnd = "\r\n";

  std::deque<QByteArray> m_captureWrites;  // capture writes still to send
  bool m_captureZeroSeen = false;           // the last byte read was 00
};

}  // namespace zemu
