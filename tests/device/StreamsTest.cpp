// The engine's standard consumers over the port's fake mode: the frames the
// controller sends on its own, the log and statistics streams, command-mode
// text, captures and the dialler's modem text. Every stream is fed whole,
// byte by byte and in random splits, and must give the same outcome.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>
#include <optional>
#include <random>
#include <vector>

#include "device/api/Comm_commands.h"
#include "device/link/Comm_qdv.h"
#include "device/flows/Func_Layer.h"
#include "device/protocol/STD_Protocol_impl.h"
#include "emulator/Wire.h"
#include "device/api/NicCardStatus.h"
#include "platform/Controls.h"
#include "platform/Encoding.h"
#include "platform/Files.h"
#include "tests/device/LinkFixture.h"
#include "tests/platform/TestFiles.h"
#include "tests/support/ScopedLocale.h"
#include "tests/support/TestScene.h"
#include "tests/support/RecordingEvents.h"

using linktest::Bytes;
using linktest::Frm;

namespace {

// The cases write frames as spaced hex pairs mixed with double-quoted text, as in the status-line
// frame "07 25 24 0B \"Link 3 down\" 10 1E 0D".
QByteArray Hex(const char* text) { return zemu::FromHex(QString::fromLatin1(text)); }

// What the receivers got.
struct Seen {
  QStringList cmdLines;  // command-mode lines, pieces joined as CmdLineOpen says
  // Each frame handed to OnEventFrame, kept as the bytes and length it was given.
  std::vector<QByteArray> events;
  // Each frame handed to the recorder's phoneBookEntry hook, in arrival order.
  std::vector<QByteArray> phoneBook;
  // Texts of the dialog records, collected only after the run has processed its messages.
  QStringList messages;
} gSeen;

// What the windows were asked to show (installed by the fixture).
testsupport::TRecordingEvents* gEvents = nullptr;
// Dereferences gEvents without a check, so it may only be called while the fixture is set up.
const QStringList& QdvLines() { return gEvents->qdvStatusLines; }

QByteArray FileBytes(const QString& name) {
  QFile f(name);
  // The "<missing>" marker lets a check tell an absent or unreadable file from an empty one, as
  // the program-file case does for the sent spelling.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Temporary files of a capture's name left in the folder.
QStringList Leftovers(const QString& name) {
  // For "Debug.dmp" this matches any "Debug.dmp.<suffix>", hidden and system entries included; an
  // empty list means a capture left no temporary file behind.
  return QDir().entryList({name + QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System);
}

void ActiveMessage(std::shared_ptr<TQdv_Msg>& slot, int destination, int parts, int current) {
  // Replaces whatever the slot held, so a case never sees a message from an earlier run.
  slot = std::make_shared<TQdv_Msg>();
  slot->FDestination = destination;
  slot->FPartCount = parts;
  slot->FCurrentPart = current;
  // A nonzero creation stamp, so the normal-release case can prove the slot was cleared by finding
  // FCreated zero afterwards.
  slot->FCreated.Time = 1000;
  slot->FCreated.Date = 1;
}

// One scenario: setup runs after the link is open, stream is fed in every split, writes is what
// must be written while feeding, and check runs after the engine's messages.
struct StreamCase {
  const char* name;
  std::function<void()> setup;
  QByteArray stream;
  QByteArray writes;
  std::function<void()> check;
};

// The solo log of the controller's documentation: blocks 0, 1, 2 of 2.
const QByteArray LogBlock0 = Hex("01 00 00 16 00 00 02 00 00 00 00 00 00 00 20 20 01 00 05 00 02 00 07 00 00 00 10 1E 67");
// Blocks 1 and 2 say their number and the last number 2 in their first data bytes, as Block writes
// them.
const QByteArray LogBlock1 = Hex("02 00 00 0E 01 00 02 00 02 00 05 00 01 00 03 00 00 00 10 1E 1C");
const QByteArray LogBlock2 = Hex("03 00 00 0E 02 00 02 00 FF 00 00 00 00 00 00 00 00 00 10 1E 11");
// The diag.log contents the three blocks must leave; the cases compare them as spaced hex so a
// mismatch shows byte by byte.
const QByteArray SoloLogRecords = Hex("20 20 01 00 05 00 02 00 07 00 00 00 10 1E 67"
                                      " 20 20 02 00 05 00 01 00 03 00 00 00 10 1E 1C"
                                      " 20 20 FF 00 00 00 00 00 00 00 00 00 10 1E 11");
// Also fed between log blocks in the unwritable-log case, where its own "01 06" acknowledgement
// shows the link kept going.
const QByteArray StatFrame1 = Hex("01 27 24 0A 20 20 0A 00 02 00 07 00 05 00 10 1E AD");

QByteArray Block(int seq, int number, int last, const QByteArray& rest) {
  // Number and last go out low byte first, e.g. Block(2, 1, 1, "cd") gives data 01 00 01 00 63 64
  // before framing with codes 0x00 0x00.
  QByteArray d = Bytes({number & 0xFF, number >> 8, last & 0xFF, last >> 8});
  return Frm(seq, 0x00, 0x00, d + rest);
}
QByteArray Block0(int seq, int last, int hdr1, int hdr2, const QByteArray& data) {
  // Block 0 puts six zero bytes and the header pair between its number fields and data; Block0(1,
  // 1, 0x21, 0x20, "ab") gives 00 00 01 00, six zeros, 21 20 61 62.
  return Block(seq, 0, last, Bytes({0, 0, 0, 0, 0, 0, hdr1, hdr2}) + data);
}

// A failed ASSERT here only leaves this helper; the case itself runs on and fails at its checks.
void OpenLog() { ASSERT_TRUE(DiagLogFile.Open(QStringLiteral("diag.log"))); }

// A streamed log into a link to a device that is always full.
void FullStreamedLog() {
  // QFile::link does not replace an existing entry, so the link of an earlier run is removed
  // first.
  QFile::remove("full.log");
  // Every write to /dev/full fails for lack of space, so any write through this link fails.
  ASSERT_TRUE(QFile::link("/dev/full", "full.log"));
  ASSERT_TRUE(DiagStreamFile.Open("full.log"));
  // Points the log at the stream file, so the blocks go into full.log rather than diag.log.
  DiagLogFileRef = &DiagStreamFile;
}

// While set, no file of the process grows beyond a byte.
std::optional<testfiles::FileSizeLimit> gSizeLimit;
QByteArray LogRecords() {
  // Closed before reading so the whole log is compared; a log that was never opened reads as
  // "<missing>".
  DiagLogFile.Close();
  return FileBytes(QStringLiteral("diag.log"));
}

// A clock time hh:mm:ss, for memo lines whose time cannot be fixed in advance.
const QString Now = QStringLiteral(R"(\d\d:\d\d:\d\d)");

// Every case is run five times by the first test, once per split of its stream, with all state
// reset in between.
const StreamCase Cases[] = {
    // ---- Unsolicited frames ----
    {"a status line reaches its handler after its acknowledgement", [] {},
     Hex("07 25 24 0B \"Link 3 down\" 10 1E 0D"), Hex("07 06"),
     [] {
       ASSERT_EQ(gSeen.events.size(), 1u);
       // The frame is handed over whole, checksum bytes included, exactly as it arrived.
       EXPECT_EQ(gSeen.events[0], Hex("07 25 24 0B \"Link 3 down\" 10 1E 0D"));
     }},
    {"a long status line is handed over with at most 256 bytes", [] {},
     Frm(2, 0x25, 0x24, QByteArray(255, 'x')), Hex("02 06"),
     [] {
       ASSERT_EQ(gSeen.events.size(), 1u);
       // A frame with 255 data bytes is cut to 256 bytes for the handler, and StatusLineText reads
       // 252 characters from it.
       EXPECT_EQ(gSeen.events[0].size(), 256);
       EXPECT_EQ(StatusLineText(Streams.EventBuf.data(), Streams.EventLen), QString(252, QLatin1Char('x')));
     }},
    {"the slave part of the card status is stored", [] {},
     Hex("05 22 46 0C 01 02 20 00 00 00 00 00 00 00 00 00 10 1E 97"), Hex("05 06"),
     [] {
       // 19 is the length of the whole frame as fed: seven leading bytes, nine zeros and three
       // trailing bytes.
       EXPECT_EQ(Streams.EventLen, 19);
       EXPECT_EQ(Streams.EventBuf[5], 0x02);
       EXPECT_TRUE(NicCardStatus.FSlaveRead);
       EXPECT_EQ(NicCardStatus.FSlaveUsers, 32);
     }},
    {"an alarm adds its memo line", [] {}, Hex("03 21 38 00 10 1E 59"), Hex("03 06"),
     [] {
       ASSERT_GE(QdvLines().size(), 1);
       // Anchored at both ends: the fixed text, a date with dots under the German locale, the time
       // and "!".
       EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^Alarm or In/Out of Charger at \d\d\.\d\d\.\d\d )") + Now +
                                      QStringLiteral("!$"))
                       .match(QdvLines().value(0))
                       .hasMatch())
           << QdvLines().value(0).toStdString();
     }},
    {"not available is acknowledged, then reported", [] {}, Hex("03 20 55 03 41 42 43 10 1E 3E"), Hex("03 06"),
     [] { EXPECT_EQ(gSeen.messages, QStringList{"This function is not available in this Flash Software"}); }},
    {"a not-available frame of another length is consumed", [] {},
     Frm(3, 0x20, 0x55, "AB") + Hex("15 00"), Hex("03 06"), [] { EXPECT_TRUE(gSeen.messages.isEmpty()); }},
    {"the PP menu release names its reason", [] {}, Hex("05 21 2D 03 41 00 03 10 1E 95"), Hex("05 06"),
     [] { EXPECT_EQ(gSeen.messages, QStringList{"PP load of Menu released,  PP Out of Range"}); }},
    {"an outgoing message adds its memo line", [] {},
     Hex("05 21 30 15 00 00 00 00 00 00 \"201\" 00 \"202\" 00 \"Hi\" 00 \"203\" 00 10 1E D3"), Hex("05 06"),
     [] {
       // The zero-separated fields of the frame appear in order as sender, destination, text and
       // callback number.
       EXPECT_EQ(QdvLines().value(0),
                 "Outgoing Mesg: Sender: 201 Destination: 202 Text: Hi Callback No.: 203");
     }},
    {"a phone-book entry and the end of the book reach the phone book", [] {},
     Hex("04 29 23 0E \"Bo\" 00 \"Zelk\" 00 \"123\" 00 07 00 10 1E 3E") + Hex("04 29 23 05 00 00 00 00 00 10 1E 51"),
     Hex("04 06 04 06"),
     [] {
       // Two frames, each acknowledged with "04 06", both reach the phone book; the first is
       // compared whole.
       ASSERT_EQ(gSeen.phoneBook.size(), 2u);
       EXPECT_EQ(gSeen.phoneBook[0], Hex("04 29 23 0E \"Bo\" 00 \"Zelk\" 00 \"123\" 00 07 00 10 1E 3E"));
     }},

    // ---- QDV frames ----
    {"a part acknowledgement moves its slot on", [] { ActiveMessage(QdvActive2, 201, 3, 0); },
     Frm(5, 0x21, 0x27, Hex("\"201\" 00")), Hex("05 06"),
     [] {
       // The message was at part 0 of 3 for 201, so the acknowledgement moves it to part 1 and
       // marks it for sending.
       EXPECT_EQ(QdvActive2->FCurrentPart, 1);
       EXPECT_TRUE(QdvActive2->FSendPending);
     }},
    {"a part acknowledgement at the last part changes nothing", [] { ActiveMessage(QdvActive1, 201, 3, 3); },
     Frm(5, 0x21, 0x27, Hex("\"0201\" 00")), Hex("05 06"),
     [] {
       // At part 3 of 3 the acknowledgement neither steps the part nor marks a send.
       EXPECT_EQ(QdvActive1->FCurrentPart, 3);
       EXPECT_FALSE(QdvActive1->FSendPending);
     }},
    {"a part acknowledgement for no number is only acknowledged", [] { ActiveMessage(QdvActive1, 0, 3, 0); },
     Frm(5, 0x21, 0x27, Hex("\"abc\" 00")), Hex("05 06"), [] { EXPECT_EQ(QdvActive1->FCurrentPart, 0); }},
    {"back at the first part changes nothing, forward steps", [] { ActiveMessage(QdvActive3, 202, 3, 0); },
     Frm(1, 0x21, 0x25, Hex("\"202\" 00 3C")) + Frm(2, 0x21, 0x25, Hex("\"202\" 00 3E")), Hex("01 06 02 06"),
     [] {
       // Of the two frames for 202, only the second steps the message from part 0 to part 1.
       EXPECT_EQ(QdvActive3->FCurrentPart, 1);
       EXPECT_TRUE(QdvActive3->FSendPending);
     }},
    {"a release with another type sends the part again", [] { ActiveMessage(QdvActive1, 201, 3, 1); },
     Hex("05 21 26 05 32 30 31 00 04 10 1E E3"), Hex("05 06"),
     [] {
       EXPECT_TRUE(QdvActive1->FSendPending);
       // The release type byte of the frame, 04, is kept in the streams state.
       EXPECT_EQ(Streams.QdvReleaseType, 4);
     }},
    {"a normal release frees the slot",
     [] {
       ActiveMessage(QdvActive1, 201, 3, 1);
       // The queue shares the active message, so the check can see both the slot emptied and the
       // message's stamp cleared.
       QdvQueue[0] = QdvActive1;
     },
     Frm(5, 0x21, 0x26, Hex("\"201\" 00 00")), Hex("05 06"),
     [] {
       // The stamp set by ActiveMessage is now zero, so the release cleared the message.
       EXPECT_TRUE(QdvActive1->FCreated.IsZero());
       EXPECT_FALSE(QdvQueue[0]);
       EXPECT_TRUE(QdvLines().value(0).startsWith("QDV Call released Normally,PP released: 201 Time: "));
     }},
    {"a release for a number without a call counts from the day's start",
     [] { gEvents->clock = [] { return QDateTime(QDate(2026, 3, 4), QTime(12, 0, 5)); }; },
     Hex("05 21 26 05 32 30 31 00 04 10 1E E3"), Hex("05 06"),
     [] { EXPECT_EQ(QdvLines().value(0), "QDV Call released PP Busy, PP released: Time: 12:00:05 Started 00:00:00"); }},
    {"release types 01 and 09 are unknown failures", [] {},
     Frm(1, 0x21, 0x26, Hex("\"7\" 00 01")) + Frm(2, 0x21, 0x26, Hex("\"7\" 00 09")), Hex("01 06 02 06"),
     [] {
       ASSERT_EQ(QdvLines().size(), 2);
       // Types 01 and 09 must give the same unknown-failure line.
       for (int i = 0; i < 2; ++i)
         EXPECT_TRUE(QdvLines().value(i).startsWith(
             "QDV Call released Reason unknown ZOLT failure, PP released: Time: "));
     }},

    // ---- Diagnostic log ----
    {"a solo log of three blocks", OpenLog, LogBlock0 + LogBlock1 + LogBlock2, Hex("01 06 02 06 03 06"),
     [] {
       // Set after block 2, the one whose number equals last.
       EXPECT_TRUE(Link.DiagLogDone);
       EXPECT_EQ(LogRecords().toHex(' '), SoloLogRecords.toHex(' '));
     }},
    {"a master's part does not end the download, the slave's part does", OpenLog,
     Block0(1, 1, 0x21, 0x20, "ab") + Block(2, 1, 1, "cd") + Block0(3, 1, 0x22, 0x20, "ef") + Block(4, 1, 1, "gh"),
     Hex("01 06 02 06 03 06 04 06"),
     [] {
       EXPECT_TRUE(Link.DiagLogDone);
       // The expected record of a block: its part's header byte with 0x20, its data, 10 1E and the
       // frame's last byte.
       const auto record = [](int hdr1, const char* text, const QByteArray& frame) {
         return Bytes({hdr1, 0x20}) + text + Hex("10 1E") + frame.right(1);
       };
       EXPECT_EQ(LogRecords().toHex(' '),
                 (record(0x21, "ab", Block0(1, 1, 0x21, 0x20, "ab")) + record(0x21, "cd", Block(2, 1, 1, "cd")) +
                  record(0x22, "ef", Block0(3, 1, 0x22, 0x20, "ef")) + record(0x22, "gh", Block(4, 1, 1, "gh")))
                     .toHex(' '));
     }},
    {"a log block with doubled DLEs is written as received, up to its sum", OpenLog,
     Block0(1, 0, 0x20, 0x20, Hex("10 1E 05")),
     Hex("01 06"),
     [] {
       EXPECT_TRUE(Link.DiagLogDone);
       QByteArray sum;
       // Worked sum: 0 + 0 + 15 + 0x20 + 0x20 + 0x10 + 0x1E + 0x05 = 130 (0x82); 15 is the data
       // length, 4 number bytes + 6 zeros + 2 header + 3 data.
       sum.append(char(0x00 + 0x00 + 15 + 0x20 + 0x20 + 0x10 + 0x1E + 0x05));
       // The doubled pair 10 1E stays in the record as received; the record still ends in 10 1E
       // and the sum.
       EXPECT_EQ(LogRecords().toHex(' '), (Hex("20 20 10 1E 05 10 1E") + sum).toHex(' '));
     }},
    {"a malformed frame inside a log does not stop the blocks behind it", OpenLog,
     LogBlock0 + Hex("09 00 00 05 01 02 10 1E 08") + LogBlock1 + LogBlock2, Hex("01 06 02 06 03 06"),
     [] {
       EXPECT_TRUE(Link.DiagLogDone);
       // The records are those of the plain three-block log, and only the three blocks are
       // acknowledged.
       EXPECT_EQ(LogRecords().toHex(' '), SoloLogRecords.toHex(' '));
     }},
    {"a streamed log that cannot be written is reported once as not available, by its path and the reason, and "
     "switched off; the link goes on",
     FullStreamedLog, LogBlock0 + LogBlock1 + StatFrame1 + LogBlock2, Hex("01 06 02 06 01 06 03 06"),
     [] {
       // Blocks 1 and 2 come after the failure, yet only one message is shown.
       ASSERT_EQ(gSeen.messages.size(), 1) << gSeen.messages.join('|').toStdString();
       EXPECT_TRUE(gSeen.messages[0].startsWith("File not available: " + QDir::current().absoluteFilePath("full.log") +
                                                ": "))
           << gSeen.messages[0].toStdString();
       EXPECT_FALSE(DiagStreamFile.IsOpen());
       EXPECT_TRUE(Streams.DiagLogFailed);
     }},
    {"a log without an open file ends the download with a message", [] { DiagLogFile.Close(); },
     LogBlock0 + LogBlock1, Hex("01 06"),
     [] {
       EXPECT_TRUE(Link.DiagLogDone);
       EXPECT_TRUE(Streams.DiagLogFailed);
       EXPECT_EQ(gSeen.messages, QStringList{"File not available"});
       // The acknowledgement of block 1 is written only after the message box, so Run's writes
       // hold just "01 06" and it appears here.
       EXPECT_EQ(VACom->TakeWritten().toHex(' '), Hex("02 06").toHex(' ')) << "the next block once the box is closed";
     }},
    {"the log-finished frame closes the streamed log and reports",
     [] {
       OpenLog();
       // The log file is also the streamed target, so the finished frame closes diag.log itself.
       DiagLogFileRef = &DiagLogFile;
     },
     Hex("05 27 22 01 00 10 1E 4A"), {},
     [] {
       EXPECT_TRUE(Link.DiagLogFinished);
       EXPECT_FALSE(DiagLogFile.IsOpen());
       EXPECT_EQ(gSeen.messages, QStringList{"The Diagnostic log is finished"});
       // Nothing is written while feeding; the acknowledgement follows the processed message.
       EXPECT_EQ(VACom->TakeWritten().toHex(' '), Hex("05 06").toHex(' ')) << "acknowledged once the box is closed";
     }},

    // ---- Statistics ----
    {"a statistics stream: each frame acknowledged with its own sequence byte",
     [] { Link.BulkRead = Link.BulkMode = true; },
     StatFrame1 + Frm(2, 0x27, 0x24, Hex("20 20 10 17 00")) + Hex("15 00") + Frm(3, 0x27, 0x24, Hex("20 20")) +
         Hex("10 17 00"),
     Hex("01 06 02 06 03 06"),
     [] {
       EXPECT_TRUE(Link.BulkReadDone);
       EXPECT_FALSE(Link.BulkMode);
       const QByteArray expected = Hex("01 27 24 0A 20 20 0A 00 02 00 07 00 05 00 10 1E AD") +
                                   Hex("02 27 24 05 20 20 10 17 00 10 1E") + char(0x27 + 0x24 + 5 + 0x40 + 0x27) +
                                   Hex("03 27 24 02 20 20 10 1E 8D 10 17 00");
       // RcvBuf is read from index 1 for RcvCount bytes: the frames in order without the stray 15
       // 00, and the closing 10 17 00.
       EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(Link.RcvBuf.data() + 1), Link.RcvCount).toHex(' '),
                 expected.toHex(' '));
     }},

    // ---- Command-mode text ----
    {"lines and pieces of command-mode text", [] { Link.CommandMode = true; },
     QByteArray("abc") + "def\n" + "x\r\n" + "y\n\r" + "z", {},
     [] {
       // "abc" and "def\n" come as separate pieces and are joined by OnCmdLine into "abcdef".
       EXPECT_EQ(gSeen.cmdLines, (QStringList{"abcdef", "x", "", "y", "z"}));
       // "z" ends the stream without a line end, so the line is still open.
       EXPECT_TRUE(Link.CmdLineOpen);
     }},
    {"LF DLE x starts the automatic flash download", [] { Link.CommandMode = true; },
     QByteArray("ab\n\x10\x05") + "cd", {},
     [] {
       // The text before and after the switch still reaches the handler as lines.
       EXPECT_TRUE(gEvents->commandModeTimerStarted);
       EXPECT_EQ(gSeen.cmdLines, (QStringList{"ab", "cd"}));
     }},
    {"with CmdLinesOff the text reaches nobody", [] { Link.CommandMode = Link.CmdLinesOff = true; }, QByteArray("abc\n"), {},
     [] { EXPECT_TRUE(gSeen.cmdLines.isEmpty()); }},

    // ---- Captures ----
    {"DLE SOH 20 captures into Debug.dmp", [] { Link.CommandMode = true; },
     Hex("10 01 20") + Hex("41 10 10 42 10 1E 43 10 1E 10 04") + "ok\n", Hex("00 06 00 06 00 06"),
     [] {
       // From 41 10 10 42 10 1E 43 10 1E 10 04 the file keeps 41 10 42 43: the doubled 10 is
       // written once and the 10 1E pairs are not written.
       EXPECT_EQ(FileBytes("Debug.dmp"), Hex("41 10 42 43"));
       EXPECT_TRUE(Link.CommandMode);
       EXPECT_FALSE(Link.CaptureMode);
       // After the capture ends, "ok\n" is command-mode text again.
       EXPECT_EQ(gSeen.cmdLines, QStringList{"ok"});
     }},
    {"DLE SOH 21 captures into zolt.log", [] { Link.CommandMode = true; }, Hex("10 01 21 58 10 1E 10 04"),
     Hex("00 06 00 06"), [] { EXPECT_EQ(FileBytes("zolt.log"), QByteArray("X")); }},
    {"a named capture takes the plain name", [] { Link.CommandMode = true; },
     Hex("0A 10 00") + Hex("01 \"C:\\\\XY.BIN\" 00") + Hex("10 04 41 10 1E") + Hex("42 10 04"), Hex("00 06 00 06"),
     [] {
       // The sent name is reduced to XY.BIN in the current folder; the 10 04 right after the name
       // is written as data.
       EXPECT_EQ(FileBytes("XY.BIN"), Hex("10 04 41 42"));
       EXPECT_TRUE(Link.CommandMode);
     }},
    {"a capture name of a program file is refused and nothing is touched",
     [] {
       Link.CommandMode = true;
       ASSERT_TRUE(plat::WriteFileAtomic("ZOLT_Adm.ini", "keep"));
     },
     Hex("0A 10 00") + Hex("01 \"..\\\\zolt_adm.INI\" 00") + Hex("41 10 1E 10 04"), Hex("00 06 00 06"),
     [] {
       // The refused name neither changes the existing program file nor creates a file of the sent
       // spelling.
       EXPECT_EQ(FileBytes("ZOLT_Adm.ini"), QByteArray("keep"));
       EXPECT_EQ(FileBytes("zolt_adm.INI"), QByteArray("<missing>"));
       EXPECT_TRUE(Link.CommandMode);
     }},
    {"a capture name that is a link out of the folder leaves the link and its target alone",
     [] {
       Link.CommandMode = true;
       ASSERT_TRUE(QDir().mkpath("outside"));
       ASSERT_TRUE(plat::WriteFileAtomic("outside/target", "keep"));
       // Removed first because QFile::link does not replace an existing entry.
       QFile::remove("LINK.BIN");
       ASSERT_TRUE(QFile::link(QDir::current().filePath("outside/target"), "LINK.BIN"));
     },
     Hex("0A 10 00") + Hex("01 \"LINK.BIN\" 00") + Hex("41 10 1E 10 04"), Hex("00 06 00 06"),
     [] {
       // The link still points at its target, which keeps its contents.
       EXPECT_EQ(QFileInfo("LINK.BIN").symLinkTarget(), QDir::current().filePath("outside/target"));
       EXPECT_EQ(FileBytes("outside/target"), QByteArray("keep"));
       EXPECT_EQ(gSeen.messages.size(), 1) << "reported once";
       EXPECT_TRUE(Leftovers("LINK.BIN").isEmpty());
       EXPECT_TRUE(Link.CommandMode);
     }},
    {"a capture that cannot be written is reported once by its path and the link goes on",
     [] {
       Link.CommandMode = true;
       QFile::remove("Debug.dmp");
       // From here no file of the process can grow beyond one byte, so writing the capture fails.
       gSizeLimit.emplace(1);
     },
     Hex("10 01 20") + Hex("41 10 10 42 10 1E 43 10 1E 10 04") + "ok\n", Hex("00 06 00 06 00 06"),
     [] {
       // Lifted before any ASSERT, since a failing ASSERT leaves the lambda and would keep the
       // limit for later runs.
       gSizeLimit.reset();
       ASSERT_EQ(gSeen.messages.size(), 1) << gSeen.messages.join('|').toStdString();
       EXPECT_TRUE(gSeen.messages[0].contains(QDir::current().absoluteFilePath("Debug.dmp"))) << gSeen.messages[0].toStdString();
       // Not even a partial Debug.dmp is left.
       EXPECT_FALSE(QFileInfo::exists("Debug.dmp"));
       EXPECT_TRUE(Leftovers("Debug.dmp").isEmpty());
       EXPECT_TRUE(Link.CommandMode);
       EXPECT_EQ(gSeen.cmdLines, QStringList{"ok"});
     }},
    {"a finished capture replaces the old file of its name",
     [] {
       Link.CommandMode = true;
       // Longer than the new capture, so "A" alone afterwards shows the file was replaced and not
       // written over in place.
       ASSERT_TRUE(plat::WriteFileAtomic("Debug.dmp", "an older and longer dump"));
     },
     Hex("10 01 20 41 10 1E 10 04"), Hex("00 06 00 06"),
     [] {
       EXPECT_EQ(FileBytes("Debug.dmp"), QByteArray("A"));
       EXPECT_TRUE(Leftovers("Debug.dmp").isEmpty()) << "no temporary file left";
     }},
    {"DLE EOT while naming returns to command mode", [] { Link.CommandMode = true; },
     Hex("0A 10 00") + Hex("10 04") + "hi\n", {},
     [] {
       EXPECT_TRUE(Link.CommandMode);
       EXPECT_FALSE(Link.CaptureMode);
       // The 0A before the naming sequence gives the empty line, and "hi" after 10 04 is a command
       // line.
       EXPECT_EQ(gSeen.cmdLines, (QStringList{"", "hi"}));
     }},

    // ---- Dialler ----
    {"modem answers continue the dialler's list",
     [] {
       Link.DialerMode = true;
       // Cleared here because Reset sets it back to true before every run.
       Streams.DialerLineDone = false;
       // Preseeded so the check sees the modem's answers appended after an existing entry.
       gEvents->SetDialerList({"Connecting"});
     },
     QByteArray("\r\nOK\r\nCONNECT 9600"), {},
     [] { EXPECT_EQ(gEvents->DialerList(), (QStringList{"Connecting", "OK", "CONNECT 9600"})); }},
};

// The Cases table holds captureless lambdas, so the fixture hands them what they need through
// gSeen and gEvents.
class StreamsTest : public linktest::LinkFixture {
 protected:
  // Lives for the whole fixture, so every run formats dates and times under the German locale.
  const TScopedLocale FLocale{QLocale(QLocale::German, QLocale::Germany)};
  void SetUp() override {
    linktest::LinkFixture::SetUp();
    InstallRxConsumers();
    FEvents = std::make_unique<testsupport::TRecordingEvents>();
    FEvents->withDialerList = true;
    // Published only after the recorder exists, for QdvLines and the case lambdas.
    gEvents = FEvents.get();
  }
  void TearDown() override {
    // Reset uses gEvents, so it runs before the pointer is cleared and the recorder destroyed.
    Reset();
    gEvents = nullptr;
    FEvents.reset();
    linktest::LinkFixture::TearDown();
  }

  // Owns the recorder that gEvents points at.
  std::unique_ptr<testsupport::TRecordingEvents> FEvents;

  // Called at the start of each run and in TearDown, so no state from one split or case reaches
  // the next.
  void Reset() {
    OnCmdLine = nullptr;
    OnEventFrame = nullptr;
    // Both hooks capture nothing, but are cleared so no handler outlives its run.
    if (gEvents) gEvents->phoneBookEntry = nullptr;
    if (gEvents) gEvents->clock = nullptr;
    ResetQdv();
    DiagLogFile.Close();
    DiagStreamFile.Close();
    DiagLogFileRef = nullptr;
    // These flags are set by the log cases and read by their checks, so each run starts with them
    // false.
    Streams.DiagLogFailed = Link.DiagLogDone = Link.DiagLogFinished = false;
    Streams.DialerLineDone = true;
    Link.CmdLineOpen = false;
    if (gEvents) gEvents->Clear();
    // Delivers messages still queued from the previous run before the next one starts.
    plat::ProcessMessages();
  }

  void Run(const StreamCase& c, const std::vector<QByteArray>& pieces) {
    Reset();
    OpenLink(QStringLiteral("COM1"));
    // Cleared after the link is opened and before setup, so only this run's results are checked.
    gSeen = {};
    OnCmdLine = [](const QString& line) {
      // While the engine says the line is open, a piece is appended to the last line instead of
      // starting a new one.
      if (Link.CmdLineOpen && !gSeen.cmdLines.isEmpty())
        gSeen.cmdLines.last() += line;
      else
        gSeen.cmdLines << line;
    };
    OnEventFrame = [](const std::uint8_t* f, int n) {
      gSeen.events.emplace_back(reinterpret_cast<const char*>(f), n);
    };
    gEvents->phoneBookEntry = [](const std::uint8_t* f, int n) {
      gSeen.phoneBook.emplace_back(reinterpret_cast<const char*>(f), n);
    };
    c.setup();
    // Records are cleared after setup, so only messages raised by the stream are counted.
    Dialogs().ClearRecords();
    for (const QByteArray& piece : pieces) Feed(piece);
    // Taken before messages are processed, so acknowledgements sent after a message box are left
    // for the case's check.
    const QByteArray writes = Written();
    plat::ProcessMessages();  // the engine's messages come after it returns
    for (const auto& r : Dialogs().Records()) gSeen.messages << r.text;
    EXPECT_EQ(writes.toHex(' '), c.writes.toHex(' '));
    c.check();
    // Switches off a timer the run may have started, so it does not fire during the next run.
    if (EnqTimer) EnqTimer->SetEnabled(false);
  }
};

// Five splits of s: whole, one byte per piece, and three random ones with pieces of 1 to 6 bytes.
std::vector<std::vector<QByteArray>> Splits(const QByteArray& s) {
  std::vector<std::vector<QByteArray>> all;
  all.push_back({s});
  std::vector<QByteArray> single;
  for (char b : s) single.emplace_back(1, b);
  all.push_back(single);
  for (unsigned seed = 1; seed <= 3; ++seed) {
    // Fixed seeds 1 to 3 give the same splits on every run, so a failure can be repeated.
    std::mt19937 rng(seed);
    std::vector<QByteArray> v;
    for (int pos = 0; pos < s.size();) {
      const int len = std::uniform_int_distribution<int>(1, 6)(rng);
      // mid clips the last piece at the end of s, so the pieces always add up to s.
      v.push_back(s.mid(pos, len));
      pos += len;
    }
    all.push_back(v);
  }
  return all;
}

}  // namespace

TEST_F(StreamsTest, EveryStreamGivesTheSameOutcomeHoweverItIsSplit) {
  for (const StreamCase& c : Cases) {
    int how = 0;
    for (const auto& pieces : Splits(c.stream)) {
      // Split 0 is whole, 1 is byte by byte, 2 to 4 are the seeded random ones.
      SCOPED_TRACE(std::string(c.name) + ", split " + std::to_string(how++));
      Run(c, pieces);
    }
  }
}

TEST_F(StreamsTest, StatusLineIsAcknowledgedBeforeItsHandlerRuns) {
  QByteArray before;
  // Records what had been written at the moment the handler runs.
  OnEventFrame = [&](const std::uint8_t*, int) { before = Written(); };
  Feed(Hex("07 25 24 0B \"Link 3 down\" 10 1E 0D"));
  EXPECT_EQ(before, Hex("07 06"));
}

TEST_F(StreamsTest, PpMenuReleaseEndsNoOtherWait) {
  BuildReadExchangeCode(Link.LinkMsg, 0);
  // Posted with a zero delay so the bytes are fed from inside WaitReply's event loop, not before
  // it.
  QTimer::singleShot(0, [this] {
    Feed(Hex("15 03 06 00 06"));
    Feed(Hex("05 21 2D 03 41 00 03 10 1E 95"));
    // The awaited reply of class 0x24, sent after the PP menu release.
    Feed(Hex("01 24 22 03 31 32 00 10 1E AC"));
  });
  std::array<std::uint8_t, 257> reply{};
  ASSERT_TRUE(WaitReply(reply.data(), static_cast<int>(reply.size())));
  EXPECT_EQ(Link.LastWaitEnd, TWaitEnd::Reply);
  // Byte 2 of the reply buffer holds the frame's class, so 0x24 shows the release frame did not
  // end the wait.
  EXPECT_EQ(reply[2], 0x24) << "the awaited reply, not the PP menu release";
}

TEST_F(StreamsTest, UnfinishedLogBlockIsDroppedAtItsDeadline) {
  OpenLog();
  // Only the first 10 bytes of block 0, so the block stays open.
  Feed(LogBlock0.left(10));
  EXPECT_TRUE(Link.DiagBlockOpen);
  // Waits up to twice the deadline for the open block to be dropped.
  EXPECT_TRUE(plat::WaitUntil([] { return !Link.DiagBlockOpen; }, 2 * DiagBlockDeadline));
  Feed(LogBlock1);
  EXPECT_EQ(Written(), Hex("02 06")) << "the link reads frames again";
}

TEST_F(StreamsTest, RestartCarrierChangeAndReopeningDropAnOpenCapture) {
  // Three ways a capture can be cut off; each is tried from a fresh link with a fresh Debug.dmp.
  const std::pair<const char*, std::function<void()>> ends[] = {
      {"reopen", [] { OpenLink(QStringLiteral("COM1")); }},
      {"carrier change", [] { VAComRlsd(); }},
      {"restart", [this] {
         Link.RestartExpected = true;
         Feed(Hex("10 04"));
       }},
  };
  for (const auto& [how, end] : ends) {
    SCOPED_TRACE(how);
    // Written anew for every way, so each iteration checks its own end against a known file.
    ASSERT_TRUE(plat::WriteFileAtomic("Debug.dmp", "the last whole dump"));
    OpenLink(QStringLiteral("COM1"));
    Link.CommandMode = true;
    // Starts a Debug.dmp capture and gives it two bytes, without ending it.
    Feed(Hex("10 01 20 41 42"));
    ASSERT_TRUE(Link.CaptureMode);
    end();
    // A cut-off capture leaves the old file as it was.
    EXPECT_EQ(FileBytes("Debug.dmp"), QByteArray("the last whole dump")) << "a cut-off capture destroys nothing";
    EXPECT_TRUE(Leftovers("Debug.dmp").isEmpty()) << "no temporary file left";
    EXPECT_FALSE(Link.CaptureMode);
  }
}

TEST(CaptureNames, ReducedToAPlainNameAndChecked) {
  // Each row: the name as sent, the plain name it reduces to, and whether that name may be used.
  const struct {
    const char* sent;
    const char* plain;
    bool allowed;
  } rows[] = {
      {"C:\\XY.BIN", "XY.BIN", true},    {"a/b\\c.txt", "c.txt", true},  {"D:dump", "dump", true},
      {"C:\\", "", false},               {"..", "..", false},            {"x\\.", ".", false},
      {"wheeee.TXT", "wheeee.TXT", false}, {"Flash.qzm", "Flash.qzm", false}, {"system", "system", false},
      {"a\tb", "a\tb", false},           {"", "", false},                {"   ", "   ", false},
      {"...", "...", false},             {" . ", " . ", true},          {"x\\PRGDEF.INI", "PRGDEF.INI", false},
      {"Zolthelp.HLP", "Zolthelp.HLP", false}, {"Extra.DAT", "Extra.DAT", false}, {"Extra.dat.bak", "Extra.dat.bak", true},
  };
  // The program's folder, with a file of its own in SYSTEM.
  testsupport::TTestScene scene(1.0, testsupport::SceneFolder::CurrentAndProgram);
  ASSERT_TRUE(QDir().mkdir("system"));
  // With system/extra.dat present, the rows expect "Extra.DAT" refused while "Extra.dat.bak" is
  // allowed.
  ASSERT_TRUE(plat::WriteFileAtomic("system/extra.dat", "x"));
  // The running test binary's own file name, refused in its given spelling and in capitals.
  const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  EXPECT_FALSE(CaptureNameAllowed(program)) << "the executable";
  EXPECT_FALSE(CaptureNameAllowed(program.toUpper()));
  for (const auto& r : rows) {
    SCOPED_TRACE(r.sent);
    const QString plain = PlainCaptureName(QString::fromLatin1(r.sent));
    // The name is reduced first and only the plain name is checked, as the capture cases use it.
    EXPECT_EQ(plain, QString::fromLatin1(r.plain));
    EXPECT_EQ(CaptureNameAllowed(plain), r.allowed);
  }
}
