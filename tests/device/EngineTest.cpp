// The receive engine over the port's fake mode. Every scripted controller
// stream is fed whole, byte by byte and in random splits; the PC's writes,
// the protocol log, the poll and the flags must come out the same each time.
#include <QTimer>
#include <random>
#include <vector>

#include "device/protocol/STD_Protocol_impl.h"
#include "device/model/ZOLT_Classes.h"
#include "device/events/DeviceTexts.h"
#include "platform/Files.h"
#include "tests/device/LinkFixture.h"
#include "tests/support/RecordingEvents.h"

using linktest::Bytes;

namespace {

// Which wait Run wraps the feeding in: None feeds directly, while Reply and CmdAck queue the feed
// on a zero-delay timer and then block in WaitReply or WaitCmdAck, so the bytes arrive while that
// wait runs.
enum class Wait { None, Reply, CmdAck };

// What Run gathers once the last piece is fed: the PC's writes, the protocol log, whether EnqTimer
// is enabled and, for waiting cases, the wait's return value and Link.LastWaitEnd.
struct Outcome {
  QByteArray writes;
  QByteArray log;
  bool poll = false;
  bool waitResult = false;
  TWaitEnd waitEnd = TWaitEnd::None;
  // Handed to WaitReply with its full size of 257; in WaitReplyHandsOverTheReplyFrame byte 0 holds
  // the frame length and the frame follows from index 1.
  std::array<std::uint8_t, 257> reply{};
};

// What the consumers of the engine received.
QByteArray gCommandText;
// Frame kinds passed to UnsolicitedFramePath, in arrival order; Run clears it before each feed.
std::vector<TRxFrameKind> gKinds;
// What the windows were asked to do, and the dialogs of the running case.
testsupport::TRecordingEvents* gEvents = nullptr;
// Set by Run, so setup functions such as FailingProtocolLog, which capture nothing, can reach the
// running case's dialogs.
plat::ScriptedDialogs* gDialogs = nullptr;
// The record count at setup, so the check can demand exactly one more box.
std::size_t gBoxesBefore = 0;

// The protocol log is written to a device that is always full.
void FailingProtocolLog() {
  ProtocolLog = std::make_unique<TTextLog>();
  ProtocolLog->Open(QStringLiteral("/dev/full"), true);
  // Counted after Open, so a box raised while opening the file is not taken as the failure box.
  gBoxesBefore = gDialogs->Records().size();
}

// A status line frame (class 25 command 24) with sequence byte seq.
QByteArray StatusFrame(int seq) { return Bytes({seq, 0x25, 0x24, 0x02, 0x6F, 0x6B, 0x10, 0x1E, 0x25}); }

// One scripted stream and its expected results; the test runs it whole, byte by byte and in three
// random splits, and every split must match these same fields. waitResult and waitEnd are compared
// only when wait is not None.
struct EngineCase {
  const char* name;
  std::function<void()> setup;  // state before the stream
  QByteArray stream;            // what the controller sends
  QByteArray writes;            // what the PC writes in answer
  QByteArray log;               // the protocol log afterwards
  bool poll;                    // the one-shot poll is armed at the end
  std::function<void()> check = [] {};  // flags, right after the stream
  Wait wait = Wait::None;
  bool waitResult = false;
  TWaitEnd waitEnd = TWaitEnd::None;
};

// Puts the exchange-code read into Link.LinkMsg as the frame to send; ExchangeCodeFrame is what it
// writes once the controller gives the go-ahead.
void BuildExchangeCodeRead() { BuildReadExchangeCode(Link.LinkMsg, 0); }

// The handshake up to the controller's acceptance, for a request in LinkMsg.
const QByteArray Handshake = Bytes({0x15, 0x03, 0x06, 0x00, 0x06});
// The written frame for BuildExchangeCodeRead; the protocol log shows the same bytes in decimal,
// so 00 24 21 00 10 1E 45 appears as "0 36 33 0 16 30 69".
const QByteArray ExchangeCodeFrame = Bytes({0x00, 0x24, 0x21, 0x00, 0x10, 0x1E, 0x45});
// The controller's reply with sequence byte 01; the PC acknowledges it with 01 06.
const QByteArray ExchangeCodeReply = Bytes({0x01, 0x24, 0x22, 0x03, 0x31, 0x32, 0x00, 0x10, 0x1E, 0xAC});
// DLE ETB with status 00; the controller sends it to close an exchange, and the PC writes it after
// an acceptance.
const QByteArray Etb0 = Bytes({0x10, 0x17, 0x00});
// The log of Handshake with the exchange-code frame written in between; the wait cases append
// their own lines to it.
const char* const HandshakeLog =
    "-->$15 $03 from ZOLT\r\n"
    "<--$05 $32 to ZOLT\r\n"
    "-->$06 from ZOLT\r\n"
    "<-- 0 36 33 0 16 30 69  to ZOLT\r\n"
    "-->$0 $6from ZOLT\r\n";

// Each case's setup runs after the link is reopened and the consumers are installed, so the flags
// it sets are the only state the stream meets.
const EngineCase Cases[] = {
    // NAKs
    {"NAK 00 polls", [] {}, Bytes({0x15, 0x00}), {}, "-->$15 $00 from ZOLT\r\n", true},
    {"NAK 01 polls", [] {}, Bytes({0x15, 0x01}), {}, "-->$15 $01 from ZOLT\r\n", true},
    {"NAK 02 answers DLE ESC", [] {}, Bytes({0x15, 0x02}), Bytes({0x10, 0x1B}),
     "-->$15 $02 from ZOLT\r\n<-- $10 $1B Data Trunc to ZOLT\r\n", false},
    {"NAK 03 with nothing to send polls", [] {}, Bytes({0x15, 0x03}), {}, "-->$15 $03 from ZOLT\r\n", true},
    {"NAK 03 with a request pending asks to send", [] { Link.RequestPending = true; }, Bytes({0x15, 0x03}),
     Bytes({0x05, 0x32}), "-->$15 $03 from ZOLT\r\n<--$05 $32 to ZOLT\r\n", false},
    {"NAK 03 with a QDV slot pending asks to send", [] { QdvActive3->FSendPending = true; }, Bytes({0x15, 0x03}),
     Bytes({0x05, 0x32}), "-->$15 $03 from ZOLT\r\n<--$05 $32 to ZOLT\r\n", false},
    {"NAK with an unknown code is dropped and the stream goes on", [] {}, Bytes({0x15, 0x05, 0x15, 0x00}), {},
     "-->$15 $00 from ZOLT\r\n", true},
    {"junk before a NAK is dropped", [] {}, Bytes({0x99, 0x07, 0x15, 0x00}), {}, "-->$15 $00 from ZOLT\r\n", true},

    // The go-ahead
    {"go-ahead writes the pending frame once",
     [] {
       // The frame must be built before the go-ahead arrives, since the 06 writes whatever LinkMsg
       // holds.
       BuildExchangeCodeRead();
       Link.RequestPending = true;
     },
     Bytes({0x15, 0x03, 0x06}), Bytes({0x05, 0x32}) + ExchangeCodeFrame,
     "-->$15 $03 from ZOLT\r\n<--$05 $32 to ZOLT\r\n-->$06 from ZOLT\r\n<-- 0 36 33 0 16 30 69  to ZOLT\r\n", false,
     [] {
       // One go-ahead writes the frame exactly once, moving the link from a pending request to
       // awaiting the reply.
       EXPECT_EQ(Link.LinkMsg.FSendCount, 1);
       EXPECT_TRUE(Link.AwaitingReply);
       EXPECT_FALSE(Link.RequestPending);
     }},
    {"go-ahead with EnqAfterSend polls at once",
     [] {
       BuildExchangeCodeRead();
       // With EnqAfterSend the PC follows the frame with 05 31 at once and clears the flag.
       Link.RequestPending = Link.EnqAfterSend = true;
     },
     Bytes({0x15, 0x03, 0x06}), Bytes({0x05, 0x32}) + ExchangeCodeFrame + Bytes({0x05, 0x31}),
     "-->$15 $03 from ZOLT\r\n<--$05 $32 to ZOLT\r\n-->$06 from ZOLT\r\n<-- 0 36 33 0 16 30 69  to ZOLT\r\n", false,
     [] { EXPECT_FALSE(Link.EnqAfterSend); }},
    {"go-ahead logs only the head of a login request",
     [] {
       // The password goes out in the written frame, but the log line "0 32 34 0" stops after the
       // four head bytes 00 20 22 00, so the text never reaches the log.
       BuildPasswordRequest(Link.LinkMsg, 0, QStringLiteral("secret"));
       Link.RequestPending = true;
     },
     Bytes({0x15, 0x03, 0x06}), Bytes({0x05, 0x32, 0x00, 0x20, 0x22, 0x00}) + QByteArray("secret") + Bytes({0x00, 0x10, 0x1E, 0xC8}),
     "-->$15 $03 from ZOLT\r\n<--$05 $32 to ZOLT\r\n-->$06 from ZOLT\r\n<-- 0 32 34 0  to ZOLT\r\n", false},
    {"go-ahead logs a password change without its length",
     [] {
       BuildChangePassword(Link.LinkMsg, 0, QStringLiteral("newpw1"), QStringLiteral("newpw1"), QStringLiteral("old"));
       Link.RequestPending = true;
     },
     Bytes({0x15, 0x03, 0x06}),
     Bytes({0x05, 0x32}) + [] {
       // Builds the same change-password frame into a separate TMsg, so the expected bytes are
       // FLength bytes of FFrame rather than hand-written ones.
       TMsg m;
       BuildChangePassword(m, 0, QStringLiteral("newpw1"), QStringLiteral("newpw1"), QStringLiteral("old"));
       return QByteArray(reinterpret_cast<const char*>(m.FFrame.data()), m.FLength);
     }(),
     "-->$15 $03 from ZOLT\r\n<--$05 $32 to ZOLT\r\n-->$06 from ZOLT\r\n<-- 0 36 58  to ZOLT\r\n", false},
    {"a 06 that answers no ENQ 2 writes nothing", [] { Link.RequestPending = true; }, Bytes({0x06}), {}, {}, false},

    // The acceptance
    {"acceptance ends the exchange and polls", [] { Link.CmdAckWait = Link.CallSetupWait = true; }, Bytes({0x00, 0x06}),
     Etb0, "-->$0 $6from ZOLT\r\n", true,
     [] {
       // A single acceptance turns both waiting flags into their acknowledged counterparts.
       EXPECT_TRUE(Link.CmdAcked);
       EXPECT_TRUE(Link.CallSetupAcked);
     }},
    {"acceptance of a command-mode request enters command mode without a poll",
     [] { Link.EnterCmdMode = true; }, Bytes({0x00, 0x06, 0x0D, 0x0A}) + QByteArray("ZOLT>"), Etb0,
     "-->$0 $6from ZOLT\r\n", false,
     [] {
       // Everything after the 00 06 acceptance goes to CommandTextPath, and EnterCmdMode is
       // consumed; the PC still answers with DLE ETB 00.
       EXPECT_TRUE(Link.CommandMode);
       EXPECT_FALSE(Link.EnterCmdMode);
       EXPECT_EQ(gCommandText, QByteArray("\r\nZOLT>")) << "the text behind the acceptance is command-mode text";
     }},
    {"acceptance of a raw transfer writes nothing and switches to raw acknowledgements",
     [] { Link.RawAckWait = true; }, Bytes({0x00, 0x06}), {}, "-->$0 $6from ZOLT\r\n", false,
     [] {
       // The acceptance moves the link from waiting for a raw acknowledgement into raw
       // acknowledgement mode.
       EXPECT_TRUE(Link.RawAck && Link.RawAckMode);
       EXPECT_FALSE(Link.RawAckWait);
     }},
    {"raw acknowledgements", [] { Link.RawAckMode = true; }, Bytes({0x15, 0x33, 0x06}), {}, {}, false,
     [] { EXPECT_TRUE(Link.RawNak && Link.RawAck); }},
    {"acceptance of a statistics read starts the stream; each frame is acknowledged once",
     [] { Link.BulkRead = true; },
     Bytes({0x00, 0x06}) + Bytes({0x01, 0x27, 0x24, 0x01, 0x05, 0x10, 0x1E, 0x51}) +
         Bytes({0x02, 0x27, 0x24, 0x01, 0x10, 0x10, 0x10, 0x1E, 0x5C}) + Etb0,
     Etb0 + Bytes({0x01, 0x06, 0x02, 0x06}), "-->$0 $6from ZOLT\r\n", true,
     [] {
       // RcvBuf is read from index 1 for RcvCount bytes: both frames and the closing DLE ETB 00
       // are kept, the 00 06 acceptance is not, and the doubled DLE of the second frame (10 10 10
       // 1E) is kept as a single 10 (10 10 1E).
       EXPECT_TRUE(Link.BulkReadDone && Link.BulkDone);
       EXPECT_FALSE(Link.BulkMode);
       const QByteArray kept(reinterpret_cast<const char*>(Link.RcvBuf.data() + 1), Link.RcvCount);
       EXPECT_EQ(kept, Bytes({0x01, 0x27, 0x24, 0x01, 0x05, 0x10, 0x1E, 0x51, 0x02, 0x27, 0x24, 0x01, 0x10, 0x10,
                              0x1E, 0x5C, 0x10, 0x17, 0x00}));
     }},

    // Junk in the stream is dropped and the frames behind it are acknowledged.
    {"a DLE pair in the stream is dropped", [] { Link.BulkRead = Link.BulkMode = true; },
     Bytes({0x10, 0x41}) + Bytes({0x01, 0x27, 0x24, 0x01, 0x05, 0x10, 0x1E, 0x51}) + Etb0, Bytes({0x01, 0x06}), {},
     true, [] { EXPECT_TRUE(Link.BulkReadDone && Link.BulkDone); }},
    {"a stream that starts with DLE RS resynchronises", [] { Link.BulkRead = Link.BulkMode = true; },
     Bytes({0x10, 0x1E}) + Bytes({0x01, 0x27, 0x24, 0x01, 0x05, 0x10, 0x1E, 0x51}) +
         Bytes({0x02, 0x27, 0x24, 0x01, 0x05, 0x10, 0x1E, 0x51}) + Etb0,
     Bytes({0x01, 0x06, 0x02, 0x06}), {}, true, [] { EXPECT_TRUE(Link.BulkReadDone && Link.BulkDone); }},

    // End of exchange
    {"DLE ETB 00 ends the transaction quietly", [] { Link.AwaitingReply = true; }, Etb0, {}, "--> 16 23 0 From ZOLT\r\n",
     true,
     [] {
       // Status 00 ends the transaction but leaves AwaitingReply set and EtbStatusSeen clear,
       // unlike a nonzero status.
       EXPECT_TRUE(Link.BulkReadDone);
       EXPECT_TRUE(Link.AwaitingReply);
       EXPECT_FALSE(Link.EtbStatusSeen);
     }},
    {"DLE ETB with a status ends it as refused", [] { Link.AwaitingReply = true; }, Bytes({0x10, 0x17, 0x05}), {},
     "--> 16 23 5 From ZOLT\r\n", true,
     [] {
       // A nonzero status such as 05 marks the transaction as refused and stops the wait for a
       // reply.
       EXPECT_TRUE(Link.EtbStatusSeen);
       EXPECT_FALSE(Link.AwaitingReply);
     }},
    {"DLE ETB with a status after four writings is ignored",
     [] {
       Link.AwaitingReply = true;
       // After four writings the status is ignored and the poll stays off, so this case expects
       // poll false.
       Link.LinkMsg.FSendCount = 4;
     },
     Bytes({0x10, 0x17, 0x05}), {}, "--> 16 23 5 From ZOLT\r\n", false,
     [] {
       EXPECT_FALSE(Link.EtbStatusSeen);
       EXPECT_TRUE(Link.AwaitingReply);
     }},

    // Frames nobody awaits
    {"a frame nobody awaits is acknowledged once and closed by its DLE ETB", [] { Link.AwaitingReply = true; },
     Bytes({0x03, 0x23, 0x21, 0x01, 0x30, 0x10, 0x1E, 0x75}) + Etb0, Bytes({0x03, 0x06}), {}, true,
     [] { EXPECT_FALSE(Link.AwaitingReply); }},
    {"a frame of an unknown class is dropped unacknowledged", [] {},
     Bytes({0x03, 0x2B, 0x21, 0x00, 0x10, 0x1E, 0x4C}) + Bytes({0x15, 0x00}), {}, "-->$15 $00 from ZOLT\r\n", true},
    {"a frame with a wrong sum is used, acknowledged and marked", [] {},
     Bytes({0x03, 0x23, 0x21, 0x01, 0x30, 0x10, 0x1E, 0x74}), Bytes({0x03, 0x06}),
     "--> 3 35 33 1 48 16 30 116 sum 74, computed 75\r\n", false},
    {"a frame whose L does not fit its trailer is dropped", [] {},
     Bytes({0x03, 0x23, 0x21, 0x02, 0x30, 0x10, 0x1E, 0x75}) + Bytes({0x15, 0x00}), {}, "-->$15 $00 from ZOLT\r\n",
     true},
    {"a status line goes to its consumer and is acknowledged once", [] {},
     Bytes({0x04, 0x25, 0x24, 0x02, 0x41, 0x42, 0x10, 0x1E, 0xCE}), Bytes({0x04, 0x06}), {}, false,
     [] { EXPECT_EQ(gKinds, std::vector<TRxFrameKind>{TRxFrameKind::StatusLine}); }},
    {"the slave part of the card status is the card-status frame", [] {},
     Bytes({0x05, 0x22, 0x46, 0x02, 0x00, 0x02, 0x10, 0x1E, 0x6C}), Bytes({0x05, 0x06}), {}, false,
     [] { EXPECT_EQ(gKinds, std::vector<TRxFrameKind>{TRxFrameKind::NicCardStatus}); }},
    {"a card status that is not the slave part is another frame", [] {},
     Bytes({0x05, 0x22, 0x46, 0x02, 0x00, 0x01, 0x10, 0x1E, 0x6B}), Bytes({0x05, 0x06}), {}, false,
     [] { EXPECT_TRUE(gKinds.empty()); }},
    {"a frame with sequence byte 10 and sum 10", [] {},
     Bytes({0x10, 0x10, 0x21, 0x38, 0x01, 0xB6, 0x10, 0x1E, 0x10, 0x10}) + Bytes({0x15, 0x00}), Bytes({0x10, 0x06}),
     "-->$15 $00 from ZOLT\r\n", true,
     [] { EXPECT_EQ(gKinds, std::vector<TRxFrameKind>{TRxFrameKind::AlarmEvent}); }},
    {"the PP menu release is taken like a reply", [] {},
     Bytes({0x06, 0x21, 0x2D, 0x01, 0x03, 0x10, 0x1E, 0x52}), Bytes({0x06, 0x06}),
     "--> 6 33 45 1 3 16 30 82  from ZOLT\r\n<-- 6 6 ACK To ZOLT\r\n", false,
     [] {
       // ReplyLen counts the whole frame, 06 21 2D 01 03 10 1E 52, which is 8 bytes, trailer and
       // sum included.
       EXPECT_TRUE(Link.ReplyReady);
       EXPECT_EQ(Link.ReplyLen, 8);
       EXPECT_EQ(gKinds, std::vector<TRxFrameKind>{TRxFrameKind::PpMenuReleased});
     }},

    // Command-mode text
    // (The starts of command-mode text settle first: CommandTextNeedsText.)
    {"a blank does not while CmdLinesOff", [] { Link.CmdLinesOff = true; }, QByteArray(" V") + Bytes({0x15, 0x00}), {},
     "-->$15 $00 from ZOLT\r\n", true, [] { EXPECT_FALSE(Link.CommandMode); }},

    // Restarts
    {"an unannounced DLE EOT only marks the restart", [] {}, Bytes({0x10, 0x04}), {}, {}, true,
     [] {
       // Without RestartExpected only the restart timer starts; no system message is shown.
       EXPECT_TRUE(Link.RestartSeen);
       EXPECT_TRUE(gEvents->restartTimerStarted);
       EXPECT_FALSE(gEvents->systemMessageVisible);
       EXPECT_EQ(gEvents->calls, QStringList{"StartRestartTimer"});
     }},
    {"while a restart is expected other traffic is ignored", [] { Link.RestartExpected = true; }, Bytes({0x15, 0x00}), {},
     {}, false, [] { EXPECT_TRUE(Link.RestartExpected); }},
    {"an expected restart runs the restart actions", [] { Link.RestartExpected = true; },
     Bytes({0x41, 0x10, 0x10, 0x04, 0x15, 0x10, 0x04}), {}, {}, true,
     [] {
       // The stream is 41, a doubled DLE with 04, then 15, then 10 04; only the final lone DLE EOT
       // counts, as the next case shows, and it sets off the six window calls in the listed order.
       EXPECT_FALSE(Link.RestartExpected);
       EXPECT_TRUE(Link.RestartSeen);
       EXPECT_TRUE(gEvents->restartTimerStarted);
       EXPECT_TRUE(gEvents->systemMessageVisible);
       EXPECT_EQ(gEvents->systemMessage.value(1), DeviceText(TDeviceText::Form2Text17));
       EXPECT_EQ(gEvents->calls, (QStringList{"DeviceModelGone", "StartRestartTimer", "HideWelcomeWindow",
                                              "CloseWorkingWindows(restart)", "ShowWelcomePage", "ShowSystemMessage"}));
     }},
    {"a doubled DLE before 04 is no restart", [] { Link.RestartExpected = true; }, Bytes({0x41, 0x10, 0x10, 0x04}), {},
     {}, false, [] { EXPECT_TRUE(Link.RestartExpected); }},

    // A protocol log that cannot be written: every unit of the read is still
    // handled, and the failure is shown once.
    {"a failing protocol log loses no unit", FailingProtocolLog, StatusFrame(5) + Bytes({0x15, 0x00}) + StatusFrame(6),
     Bytes({0x05, 0x06, 0x06, 0x06}), {}, true,
     [] {
       // Both status frames reach the consumer and are acknowledged (05 06, then 06 06); the log
       // stays empty because the failed log is switched off.
       EXPECT_EQ(gKinds, (std::vector<TRxFrameKind>{TRxFrameKind::StatusLine, TRxFrameKind::StatusLine}));
       ASSERT_EQ(gDialogs->Records().size(), gBoxesBefore + 1) << "the failure is shown once";
       EXPECT_TRUE(gDialogs->Records().back().text.contains("/dev/full")) << "it names the file";
       EXPECT_FALSE(ProtocolLog) << "the log is off until it is enabled again";
     }},

    // Whole transactions under a wait
    {"a read request through the whole handshake", [] { BuildExchangeCodeRead(); },
     Handshake + ExchangeCodeReply + Etb0, Bytes({0x05, 0x32}) + ExchangeCodeFrame + Etb0 + Bytes({0x01, 0x06}),
     QByteArray(HandshakeLog) + "--> 1 36 34 3 49 50 0 16 30 172  from ZOLT\r\n<-- 1 6 ACK To ZOLT\r\n"
                                "--> 16 23 0 From ZOLT\r\n",
     true, [] {}, Wait::Reply, true, TWaitEnd::Reply},
    {"a reply acknowledged by its own sequence byte", [] { BuildExchangeCodeRead(); },
     Handshake + Bytes({0x07, 0x24, 0x22, 0x01, 0x00, 0x10, 0x1E, 0x47}),
     Bytes({0x05, 0x32}) + ExchangeCodeFrame + Etb0 + Bytes({0x07, 0x06}),
     QByteArray(HandshakeLog) + "--> 7 36 34 1 0 16 30 71  from ZOLT\r\n<-- 7 6 ACK To ZOLT\r\n", true, [] {},
     Wait::Reply, true, TWaitEnd::Reply},
    {"a reply with a wrong sum is taken, acknowledged and marked", [] { BuildExchangeCodeRead(); },
     Handshake + Bytes({0x07, 0x24, 0x22, 0x01, 0x00, 0x10, 0x1E, 0x48}),
     Bytes({0x05, 0x32}) + ExchangeCodeFrame + Etb0 + Bytes({0x07, 0x06}),
     QByteArray(HandshakeLog) + "--> 7 36 34 1 0 16 30 72 sum 48, computed 47\r\n"
                                "--> 7 36 34 1 0 16 30 72  from ZOLT\r\n<-- 7 6 ACK To ZOLT\r\n",
     true, [] {}, Wait::Reply, true, TWaitEnd::Reply},
    {"a refused read", [] { BuildExchangeCodeRead(); }, Handshake + Bytes({0x10, 0x17, 0x02}),
     Bytes({0x05, 0x32}) + ExchangeCodeFrame + Etb0, QByteArray(HandshakeLog) + "--> 16 23 2 From ZOLT\r\n", true,
     [] {}, Wait::Reply, false, TWaitEnd::Refused},
    {"a command refused instead of accepted", [] { BuildRestartSystem(Link.LinkMsg, 0); },
     Bytes({0x15, 0x03, 0x06, 0x10, 0x17, 0x01}),
     Bytes({0x05, 0x32, 0x00, 0x24, 0x31, 0x00, 0x10, 0x1E, 0x55}),
     "-->$15 $03 from ZOLT\r\n<--$05 $32 to ZOLT\r\n-->$06 from ZOLT\r\n<-- 0 36 49 0 16 30 85  to ZOLT\r\n"
     "--> 16 23 1 From ZOLT\r\n",
     true, [] {}, Wait::CmdAck, false, TWaitEnd::Refused},
    {"an accepted command", [] { BuildRestartSystem(Link.LinkMsg, 0); }, Handshake,
     Bytes({0x05, 0x32, 0x00, 0x24, 0x31, 0x00, 0x10, 0x1E, 0x55}) + Etb0,
     "-->$15 $03 from ZOLT\r\n<--$05 $32 to ZOLT\r\n-->$06 from ZOLT\r\n<-- 0 36 49 0 16 30 85  to ZOLT\r\n"
     "-->$0 $6from ZOLT\r\n",
     true, [] {}, Wait::CmdAck, true, TWaitEnd::Accepted},
};

// WithLog makes the fixture keep a protocol log that LogFile can read back.
class EngineTest : public linktest::LinkFixture {
 protected:
  bool WithLog() const override { return true; }

  void TearDown() override {
    // The consumers write into this file's globals, so they are removed and the pointers cleared
    // before the base tear-down; later tests then find no lambdas left installed.
    LinkConsumers.CommandTextPath = nullptr;
    LinkConsumers.UnsolicitedFramePath = nullptr;
    gEvents = nullptr;
    gDialogs = nullptr;
    FEvents.reset();
    linktest::LinkFixture::TearDown();
  }

  std::unique_ptr<testsupport::TRecordingEvents> FEvents;

  // Reopens the link, runs the case's stream cut into the given pieces.
  Outcome Run(const EngineCase& c, const std::vector<QByteArray>& pieces) {
    // Every run, including each split of the same case, opens the link again before the case's
    // setup.
    OpenLink(QStringLiteral("COM1"));
    FEvents.reset();  // the old recorder puts back what it replaced first
    FEvents = std::make_unique<testsupport::TRecordingEvents>();
    gEvents = FEvents.get();
    gDialogs = &Dialogs();
    gCommandText.clear();
    gKinds.clear();
    // Takes every offered byte by returning the full count.
    LinkConsumers.CommandTextPath = [](const std::uint8_t* bytes, int count) {
      gCommandText.append(reinterpret_cast<const char*>(bytes), count);
      return count;
    };
    LinkConsumers.UnsolicitedFramePath = [](TRxFrameKind kind) { gKinds.push_back(kind); };
    c.setup();
    Outcome out;
    // The check runs right after the last piece, inside the queued feed for waiting cases, so it
    // sees the flags as the stream left them and before the wait returns.
    const auto feedAll = [&] {
      for (const QByteArray& piece : pieces) Feed(piece);
      out.writes = Written();
      out.log = LogFile();
      out.poll = EnqTimer->Enabled();
      c.check();
    };
    switch (c.wait) {
      case Wait::None:
        feedAll();
        break;
      case Wait::Reply:
        // The queued feed can only run once the wait processes queued events, so the stream
        // arrives during the wait, which ReplyIsMatchedOnlyWhileAWaitRuns shows a reply needs.
        QTimer::singleShot(0, feedAll);
        out.waitResult = WaitReply(out.reply.data(), static_cast<int>(out.reply.size()));
        out.waitEnd = Link.LastWaitEnd;
        break;
      case Wait::CmdAck:
        QTimer::singleShot(0, feedAll);
        // A command acknowledgement carries no data here, so no buffer is passed.
        out.waitResult = WaitCmdAck(nullptr, 0);
        out.waitEnd = Link.LastWaitEnd;
        break;
    }
    return out;
  }
};

// One piece: the engine sees the whole stream in a single read.
std::vector<QByteArray> Whole(const QByteArray& s) { return {s}; }

// One piece per byte, so every unit is split at each byte boundary.
std::vector<QByteArray> ByteByByte(const QByteArray& s) {
  std::vector<QByteArray> v;
  for (char b : s) v.emplace_back(1, b);
  return v;
}

// Pieces of 1 to 5 bytes drawn from an mt19937 seeded with seed, so each seed gives the same split
// on every run; mid clamps the last piece, e.g. 9 bytes with draws 3, 5, 4 give pieces of 3, 5 and
// 1.
std::vector<QByteArray> RandomSplits(const QByteArray& s, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<QByteArray> v;
  int pos = 0;
  while (pos < s.size()) {
    const int len = std::uniform_int_distribution<int>(1, 5)(rng);
    v.push_back(s.mid(pos, len));
    pos += len;
  }
  return v;
}

}  // namespace

// Outcomes are compared per case and per split, with the SCOPED_TRACE naming both on any failure.
TEST_F(EngineTest, ScriptedStreamsGiveTheSameResultHoweverTheyAreSplit) {
  for (const EngineCase& c : Cases) {
    const std::vector<std::pair<std::string, std::vector<QByteArray>>> feeds = {
        {"whole", Whole(c.stream)},
        {"byte by byte", ByteByByte(c.stream)},
        {"random 1", RandomSplits(c.stream, 1)},
        {"random 2", RandomSplits(c.stream, 2)},
        {"random 3", RandomSplits(c.stream, 3)},
    };
    for (const auto& [how, pieces] : feeds) {
      SCOPED_TRACE(std::string(c.name) + ", " + how);
      const Outcome out = Run(c, pieces);
      // Compared as spaced hex so a mismatch shows readable bytes.
      EXPECT_EQ(out.writes.toHex(' '), c.writes.toHex(' '));
      EXPECT_EQ(out.log, c.log);
      EXPECT_EQ(out.poll, c.poll);
      if (c.wait != Wait::None) {
        EXPECT_EQ(out.waitResult, c.waitResult);
        EXPECT_EQ(out.waitEnd, c.waitEnd);
      }
    }
  }
}

TEST_F(EngineTest, WaitReplyHandsOverTheReplyFrame) {
  // Reuses the whole-handshake case by its name, to look at the reply buffer that the first test
  // ignores.
  const EngineCase& c = *std::find_if(std::begin(Cases), std::end(Cases), [](const EngineCase& e) {
    return QByteArray(e.name) == "a read request through the whole handshake";
  });
  Outcome out = Run(c, Whole(c.stream));
  ASSERT_TRUE(out.waitResult);
  // Byte 0 is 10, the length of ExchangeCodeReply, and those 10 bytes follow from index 1.
  EXPECT_EQ(out.reply[0], 10);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(out.reply.data() + 1), 10), ExchangeCodeReply);
  EXPECT_FALSE(Link.AwaitingReply || Link.RequestPending);
}

TEST_F(EngineTest, ReplyIsMatchedOnlyWhileAWaitRuns) {
  // A reply arrives with no wait running: it is acknowledged with 01 06 but does not set
  // ReplyReady.
  BuildExchangeCodeRead();
  Link.AwaitingReply = true;
  Feed(ExchangeCodeReply);
  EXPECT_FALSE(Link.ReplyReady) << "an old reply is no reply for a later call";
  EXPECT_EQ(Written(), Bytes({0x01, 0x06}));
}

TEST_F(EngineTest, ConsumerAcknowledgesWhenItChooses) {
  QByteArray writtenBeforeEffect;
  // The consumer acknowledges twice; Written drains what it returns, so the first call captures 04
  // 06 and the second acknowledgement must write nothing.
  LinkConsumers.UnsolicitedFramePath = [&](TRxFrameKind) {
    AckRxFrame();
    AckRxFrame();
    writtenBeforeEffect = Written();
  };
  Feed(Bytes({0x04, 0x25, 0x24, 0x02, 0x41, 0x42, 0x10, 0x1E, 0xCE}));
  EXPECT_EQ(writtenBeforeEffect, Bytes({0x04, 0x06}));
  EXPECT_EQ(Written(), QByteArray()) << "one acknowledgement per frame";
}

TEST_F(EngineTest, JunkLeavesATraceLine) {
  // An unknown NAK code leaves a trace line naming the 15 byte.
  Feed(Bytes({0x15, 0x05}));
  ASSERT_FALSE(Trace.lines.isEmpty());
  EXPECT_TRUE(Trace.lines.last().contains(QStringLiteral("15")));
}

// A DLE EOT arrives while a command wait runs under RestartExpected; the model must survive the
// wait and go only once the guard is released.
TEST_F(EngineTest, RestartWhileACommandWaitsReleasesTheModelOnlyAfterTheCommand) {
  ZoltSystem = std::make_unique<TZOLT>();
  bool modelDuringWait = false;
  Link.RestartExpected = true;
  QTimer::singleShot(0, [&] {
    Feed(Bytes({0x10, 0x04}));
    modelDuringWait = ZoltSystem != nullptr;
  });
  {
    // The guard's scope ends at the closing brace, which is where the release is expected to
    // happen.
    TCommandGuard guard;
    EXPECT_FALSE(WaitCmdAck(nullptr, 0));
    EXPECT_TRUE(ZoltSystem != nullptr) << "the caller still holds the model after its wait";
  }
  EXPECT_TRUE(modelDuringWait);
  EXPECT_EQ(ZoltSystem, nullptr);
  EXPECT_TRUE(Link.RestartSeen);
}

TEST_F(EngineTest, ReadingTheBufferEmptiedDropsAnUnfinishedUnit) {
  // A lone 15 waits in the receive buffer; zeroing RcvCount empties it, so the next 15 00 is
  // parsed afresh as a plain NAK 00.
  Feed(Bytes({0x15}));
  EXPECT_EQ(Link.RcvCount, 1) << "an unfinished unit is in the receive buffer";
  Link.RcvCount = 0;
  Feed(Bytes({0x15, 0x00}));
  EXPECT_TRUE(EnqTimer->Enabled());
  EXPECT_EQ(LogFile(), QByteArray("-->$15 $00 from ZOLT\r\n"));
}

TEST_F(EngineTest, GoAheadSendsThePendingQdvPartSentLongestAgo) {
  // All three slots are pending; slot 2 then gets a different part ("34", "y") so its written
  // frame can be told apart.
  for (auto* slot : {&QdvActive1, &QdvActive2, &QdvActive3}) {
    (*slot)->FSendPending = true;
    BuildQdvTextPart((*slot)->FParts[0], 0, 0, QStringLiteral("12"), QStringLiteral("x"));
  }
  BuildQdvTextPart(QdvActive2->FParts[0], 0, 0, QStringLiteral("34"), QStringLiteral("y"));
  // Slots 2 and 3 tie at 100, older than slot 1 at 300; slot 2, the earlier of the tied slots, is
  // expected to be sent.
  QdvActive1->FLastSent.Time = 300;
  QdvActive2->FLastSent.Time = 100;
  QdvActive3->FLastSent.Time = 100;
  // NAK 03 with a slot pending asks to send; the part itself goes out only on the 06 go-ahead.
  Feed(Bytes({0x15, 0x03}));
  EXPECT_EQ(Written(), Bytes({0x05, 0x32}));
  Feed(Bytes({0x06}));
  const TMsg& part = QdvActive2->FParts[0];
  EXPECT_EQ(Written(), QByteArray(reinterpret_cast<const char*>(part.FFrame.data()), part.FLength));
  EXPECT_FALSE(QdvActive2->FSendPending);
  EXPECT_TRUE(QdvActive1->FSendPending && QdvActive3->FSendPending);
  EXPECT_TRUE(Link.AwaitingReply);
  // Sending stamps the slot's FLastSent anew, so the next go-ahead picks another slot.
  EXPECT_NE(QdvActive2->FLastSent.Time, 100);
}

// A start of command-mode text (CR LF, LF, a blank) counts once nothing but
// text has followed it for the settle time; in front of the controller's
// framed protocol it is a stray byte, dropped at once.
TEST_F(EngineTest, CommandTextNeedsText) {
  // commandMode and text are checked after the settle time; writes and, for straightAway cases,
  // CommandMode are checked right after the stream.
  struct Case {
    const char* name;
    QByteArray stream;
    bool commandMode;     // after the settle time
    QByteArray text;      // what the command-mode path received
    QByteArray writes;    // the PC's answers, right after the stream
    bool straightAway;    // decided without the settle time
  };
  const Case cases[] = {
      {"CR LF and text", Bytes({0x0D, 0x0A}) + QByteArray("abc"), true, "abc", {}, false},
      {"a blank and text", QByteArray(" V"), true, "V", {}, false},
      {"the prompt", QByteArray("\r\n>"), true, ">", {}, false},
      {"LF alone", QByteArray("\n"), true, {}, {}, false},
      {"a stray blank before a NAK", QByteArray(" ") + Bytes({0x15, 0x00}), false, {}, {}, true},
      {"a stray LF before an acceptance", QByteArray("\n") + Bytes({0x00, 0x06}), false, {}, Bytes({0x10, 0x17, 0x00}),
       true},
      {"a stray LF before a frame", QByteArray("\n") + StatusFrame(3), false, {}, Bytes({0x03, 0x06}), true},
      {"a frame whose sequence byte is LF", StatusFrame(0x0A), false, {}, Bytes({0x0A, 0x06}), true},
      {"text then a NAK", QByteArray("\r\nab") + Bytes({0x15, 0x00}), false, {}, {}, true},
  };
  for (const Case& c : cases) {
    // Each stream is fed whole, byte by byte and in one seeded random split.
    for (const auto& pieces : {Whole(c.stream), ByteByByte(c.stream), RandomSplits(c.stream, 7)}) {
      SCOPED_TRACE(c.name);
      // An empty case with no setup, so Run only opens the link and installs the recording
      // consumers.
      const EngineCase setup{c.name, [] {}, {}, {}, {}, false};
      const Outcome out = Run(setup, pieces);
      EXPECT_EQ(out.writes.toHex(' '), c.writes.toHex(' '));
      if (c.straightAway) {
        EXPECT_EQ(Link.CommandMode, c.commandMode);
      } else {
        EXPECT_FALSE(Link.CommandMode) << "not before the settle time";
      }
      // Waits at most twice UnitSettle for command mode; cases that must stay out of it wait out
      // the whole bound.
      plat::WaitUntil([] { return Link.CommandMode; }, 2 * UnitSettle);
      EXPECT_EQ(Link.CommandMode, c.commandMode);
      // The start bytes are not passed on: "\r\n>" gives ">", a blank then "V" gives "V", and LF
      // alone gives no text.
      EXPECT_EQ(gCommandText, c.text);
    }
  }
}
