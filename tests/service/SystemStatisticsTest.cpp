// The System Statistics page against the controller emulator: starting and
// stopping logs in the controller and to the PC, downloads of stored logs
// (solo, master/slave, silence, refusal, a stall), the three viewers over
// crafted device log files, the master/slave toggle and the text export.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <utility>

#include "device/link/Comm_unit.h"
#include "emulator/Wire.h"
#include "platform/Pump.h"
#include "tests/platform/TestFiles.h"
#include "tests/service/LogPagesFixture.h"

using namespace logpagestest;

namespace {

// Parses space-separated hex text with the emulator's own parser, so the expected bytes in these
// tests are read the same way as the bytes the emulator handles.
QByteArray Hex(const char* text) { return zemu::FromHex(QString::fromLatin1(text)); }

// One ten-byte PP entry shared by the stream, download and viewer tests; the viewer test expects
// it shown as the row 5|12|3|45|0.75.
const QByteArray Entry = Hex("05 00 0C 00 03 00 2D 00 00 00");  // hour 5, PP 12, 3 calls, 45 min

// Truncate drops any earlier contents, so each case starts from exactly these bytes. ASSERT_TRUE
// in a void helper only leaves the helper, so a failed open is recorded as a failure but the
// calling test goes on.
void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// Returns the marker <missing> instead of an empty array when the file cannot be opened, so an
// absent file never compares equal to expected content.
QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Builds one log record: a unit byte, a type byte, the entries, then a fixed three-byte tail
// ending in zero. Crafted files keep the zero, and tests that compare with the wire swap it
// through chopped(1). Example: Record(0x20, 0x20, Entry) is 1 + 1 + 10 + 3 = 15 bytes, the record
// size the download tests count in.
QByteArray Record(int unit, int type, const QByteArray& entries) {
  return QByteArray(1, char(unit)) + char(type) + entries + Hex("10 1E 00");
}

class SystemStatistics : public LogPagesFixture {
 protected:
  void SetUp() override {
    LogPagesFixture::SetUp();
    // With zero hours per second the emulated log does not advance, so the running and stop
    // messages below expect an elapsed time of 0.
    Model.diagLog.hoursPerSecond = 0;
  }
  // Edit1 takes the hours as raw text, so spaces reach the page as in " 24 ". The two combo
  // indexes pick the save location and the kind, and -1 leaves a combo without a choice, which the
  // refusal cases use.
  void Fill(const QString& hours, int location, int kind) {
    Form2->Edit1->SetText(hours);
    Form2->ComboBox1->SetItemIndex(location);
    Form2->ComboBox2->SetItemIndex(kind);
  }
  // Cells are joined with '|'. The expected rows end in '|' because the grids have one more, empty
  // column after the data cells.
  static QStringList GridRows(const TListGrid* g) {
    QStringList rows;
    for (int r = 0; r < g->RowCount(); ++r) {
      QStringList cells;
      for (int c = 0; c < g->ColCount(); ++c) cells << g->Cells(c, r);
      rows << cells.join(QLatin1Char('|'));
    }
    return rows;
  }
};

// ---- Start and stop ----

TEST_F(SystemStatistics, StartLogInTheControllerSendsItsStartFrame) {
  Connect();
  OnPage(Form2->TabSheet5, [&] {
    Fill(" 24 ", 0, 0);
    Form2->Button9->Click();
    // The status request 26 goes out before the start frame 20. The hours typed as " 24 " arrive
    // as 18 hex in both the logged payload and the wire frame.
    EXPECT_EQ(LogRequests(), (QStringList{"26", "20 0018002000000000"}));
    EXPECT_EQ(MessageTexts(), QStringList{"The log has started to record"});
    EXPECT_TRUE(Model.diagLog.running);
    EXPECT_EQ(Model.diagLog.totalHours, 24);
  });
  // Requests().back() is the start frame itself. Its whole wire form fixes the bytes around the
  // payload as well, not only the payload that LogRequests shows.
  const zemu::Unit& start = Model.Requests().back();
  EXPECT_EQ(zemu::Hex(start.wire), "00 27 20 08 00 18 00 20 00 00 00 00 10 1E 87");
}

TEST_F(SystemStatistics, StartLogWhileALogRunsReportsItAndHidesTheSetup) {
  Connect();
  // The emulator reports a 300-hour log already running, so the status answer alone decides. No
  // start frame follows, and the page switches to its stop control, Button10.
  Model.diagLog.running = true;
  Model.diagLog.totalHours = 300;
  OnPage(Form2->TabSheet5, [&] {
    Form2->Button9->Click();
    EXPECT_EQ(LogRequests(), QStringList{"26"});
    EXPECT_EQ(MessageTexts(), QStringList{"The Log is running. Time Elapsed: 0 Time Total: 300"});
    EXPECT_FALSE(Form2->Button9->isVisible());
    EXPECT_FALSE(Form2->Edit1->isVisible());
    EXPECT_TRUE(Form2->Button10->isVisible());
  });
}

TEST_F(SystemStatistics, StartLogRefusesWrongInputAndSendsNoStart) {
  Connect();
  struct Case {
    const char* hours;
    int location, kind;
    const char* message;
  };
  const Case cases[] = {
      {"", 0, 0, "must be a number, Try again !"},
      {"abc", 0, 0, "must be a number, Try again !"},
      {"0", 0, 0, "must be a number, Try again !"},
      {"65536", 0, 0, "must be a number, Try again !"},
      {"-3", 0, 0, "must be a number, Try again !"},
      {"24", -1, 0, "Save Location : must be one of the preentered  values, Try again !"},
      {"24", 0, -1, "What to Log : must be one of the preentered  values, Try again !"},
  };
  OnPage(Form2->TabSheet5, [&] {
    for (const Case& c : cases) {
      // Requests and dialog records are cleared per case, so each case's expectations see only its
      // own click.
      Model.ClearRequests();
      Dialogs().ClearRecords();
      Fill(c.hours, c.location, c.kind);
      Form2->Button9->Click();
      EXPECT_EQ(LogRequests(), QStringList{"26"}) << c.hours;
      EXPECT_EQ(MessageTexts(), QStringList{c.message}) << c.hours;
    }
  });
  // After all seven refusals, no log was started in the emulator.
  EXPECT_FALSE(Model.diagLog.running);
}

TEST_F(SystemStatistics, NoAnswerToTheStatusOrTheStartIsACommunicationError) {
  Connect();
  OnPage(Form2->TabSheet5, [&] {
    Fill("24", 0, 1);
    // With the status request unanswered, both start and stop fail at the status step with the
    // same message.
    Model.Silence(0x27, 0x26);
    Form2->Button9->Click();
    Form2->Button10->Click();
    EXPECT_EQ(MessageTexts(), (QStringList{"Error in Communication to ZOLT", "Error in Communication to ZOLT"}));
    // Status answers again while the start frame 0x20 goes unanswered: an unanswered start after
    // an answered status gives the same error.
    Model.Normal(0x27, 0x26);
    Model.Silence(0x27, 0x20);
    Dialogs().ClearRecords();
    Form2->Button9->Click();
    EXPECT_EQ(MessageTexts(), QStringList{"Error in Communication to ZOLT"});
  });
}

TEST_F(SystemStatistics, StopLogAsksWithTheHoursAndStops) {
  Connect();
  Model.diagLog.running = true;
  Model.diagLog.totalHours = 24;
  OnPage(Form2->TabSheet5, [&] {
    // The first confirmation is answered No, so only the status goes out and the log keeps
    // running. The Yes click asks the same question again, hence two identical questions in the
    // records.
    Dialogs().AnswerButton("No");
    Form2->Button10->Click();
    EXPECT_EQ(LogRequests(), QStringList{"26"});
    EXPECT_TRUE(Model.diagLog.running);
    Dialogs().AnswerButton("Yes");
    Form2->Button10->Click();
    EXPECT_EQ(MessageTexts(),
              (QStringList{"Sure you want to stop the current running log, which have been running for 0 of 24 ?",
                           "Sure you want to stop the current running log, which have been running for 0 of 24 ?",
                           "The log has been stopped"}));
    EXPECT_FALSE(Model.diagLog.running);
    EXPECT_FALSE(Form2->Button10->isVisible());
    Dialogs().ClearRecords();
    // With the log stopped, a further stop click reports "No log running" and asks nothing.
    Form2->Button10->Click();
    EXPECT_EQ(MessageTexts(), QStringList{"No log running"});
  });
}

TEST_F(SystemStatistics, LogStreamedToThePcArrivesWhileItRunsAndIsClosedAtTheLogFinishedFrame) {
  Connect();
  // The emulator streams two Entry blocks 150 ms apart. Location index 1 saves to the PC, so the
  // file chosen in the dialog must already be open once the start is answered.
  Model.streamedLog = {Entry, Entry};
  Model.streamBlockMs = 150;
  const QString path = File("stream.log");
  OnPage(Form2->TabSheet5, [&] {
    Fill("2", 1, 0);
    Dialogs().AnswerFile(path);
    Form2->Button9->Click();
    EXPECT_EQ(LogRequests(), (QStringList{"26", "20 0102002000000000"}));
    EXPECT_TRUE(DiagStreamFile.IsOpen());
    // The wait is bounded, and the next line checks the closing itself. The message wait after it
    // lets the finished notice arrive before the records are compared outside the page.
    plat::WaitUntil([] { return Link.DiagLogFinished && !DiagStreamFile.IsOpen(); }, 3000 / Scale);
    EXPECT_FALSE(DiagStreamFile.IsOpen());
    plat::WaitUntil([&] { return MessageTexts().size() == 2; }, 1000 / Scale);
  });
  EXPECT_EQ(MessageTexts(), (QStringList{"The log has started to record", "The Diagnostic log is finished"}));
  // Each streamed block lands in the file as a 15-byte record whose last byte is the one that
  // block carried: 0x98, then 0x51, the same bytes the solo download writes.
  EXPECT_EQ(ReadBytes(path), Record(0x20, 0x20, Entry).chopped(1) + char(0x98) +
                                 Record(0x20, 0x20, Entry).chopped(1) + char(0x51));
}

TEST_F(SystemStatistics, ARefusedStreamedStartClosesItsFile) {
  Connect();
  // The start frame is answered with 0x21 and payload 01, which the page reports as a running log.
  // The stream file opened for that start must be closed again.
  Model.AnswerWith(0x27, 0x20, zemu::Answer::WithReply(0x27, 0x21, Hex("01")));
  OnPage(Form2->TabSheet5, [&] {
    Fill("2", 1, 1);
    Dialogs().AnswerFile(File("stream.log"));
    Form2->Button9->Click();
    EXPECT_EQ(MessageTexts(), QStringList{"A log is allready running"});
    EXPECT_FALSE(DiagStreamFile.IsOpen());
  });
}

TEST_F(SystemStatistics, ADownloadDuringAStreamedLogUsesItsOwnFile) {
  Connect();
  Model.streamedLog = {Entry, Entry};
  Model.streamBlockMs = 400;
  // A stored log of type 0x21 lets Button14 download while the stream of type 0x20 still runs.
  Model.storedLogs[0x21] = {Hex("21 0A 1E 05 0C 03 07 00 00 00")};
  const QString stream = File("stream.log"), download = File("trace.log");
  OnPage(Form2->TabSheet5, [&] {
    Fill("2", 1, 0);
    Dialogs().AnswerFile(stream);
    Form2->Button9->Click();
    Model.diagLog.running = false;  // the controller can upload meanwhile
    Dialogs().AnswerFile(download);
    Form2->Button14->Click();
    EXPECT_TRUE(DiagStreamFile.IsOpen());
    plat::WaitUntil([] { return Link.DiagLogFinished; }, 3000 / Scale);
  });
  // The download file holds only its own 15-byte block. The stream file holds both streamed
  // blocks, 2 * 15 bytes, and nothing of the download.
  EXPECT_EQ(ReadBytes(download).left(2), Hex("20 22"));
  EXPECT_EQ(ReadBytes(download).size(), 15);
  EXPECT_EQ(ReadBytes(stream).size(), 2 * 15);
  EXPECT_FALSE(DiagStreamFile.IsOpen());
}

// ---- Downloads ----

TEST_F(SystemStatistics, SoloDownloadOfTwoBlocksGivesExactlyTwoRecords) {
  Connect();
  // Two stored blocks of type 0x20. The request 30 20 asks for that type, and the emulator sends
  // the second block only after the first was acknowledged.
  Model.storedLogs[0x20] = {Entry, Entry};
  const QString path = File("traffic.log");
  OnPage(Form2->TabSheet5, [&] {
    Dialogs().AnswerFile(path);
    Form2->Button11->Click();
    EXPECT_EQ(LogRequests(), (QStringList{"26", "30 20"}));
    EXPECT_EQ(MessageTexts(), QStringList{"Download Completed"});
    // Button11 is enabled again once the download completed.
    EXPECT_TRUE(Form2->Button11->isEnabled());
  });
  // The blocks of the controller's example, each acknowledged by its own
  // sequence byte (the emulator sends the next only then).
  EXPECT_EQ(ReadBytes(path).toHex(' '),
            Hex("20 20 05 00 0C 00 03 00 2D 00 00 00 10 1E 98 20 20 05 00 0C 00 03 00 2D 00 00 00 10 1E 51").toHex(' '));
}

TEST_F(SystemStatistics, MasterSlaveTraceDownloadEndsWithTheSlavesLastBlock) {
  Connect(zemu::DeviceKind::MasterSlave);
  const QByteArray reset = Hex("21 0A 1E 05 0C 03 07 00 00 00");
  // The master stores two blocks and the slave one, so the file should hold three 15-byte records.
  Model.storedLogs[0x21] = {reset, reset};
  Model.slaveStoredLogs[0x21] = {reset};
  const QString path = File("trace.log");
  OnPage(Form2->TabSheet5, [&] {
    Dialogs().AnswerFile(path);
    Form2->Button14->Click();
    EXPECT_EQ(LogRequests(), (QStringList{"26", "30 21"}));
    EXPECT_EQ(MessageTexts(), QStringList{"Download Completed"});
  });
  const QByteArray file = ReadBytes(path);
  ASSERT_EQ(file.size(), 3 * 15);
  EXPECT_EQ(file.left(2), Hex("21 22"));
  EXPECT_EQ(file.mid(15, 2), Hex("21 22"));
  // The third record, the slave's, starts with a different unit byte than the master's two at
  // offsets 0 and 15.
  EXPECT_EQ(file.mid(30, 2), Hex("22 22"));
}

TEST_F(SystemStatistics, NoLogSilenceRefusalAndAStallLeaveTheChosenFileAsItWas) {
  Connect(zemu::DeviceKind::MasterSlave);
  const QString path = File("kept.log");
  // The file exists with known contents beforehand, so every case can show that it was neither
  // truncated nor replaced.
  WriteBytes(path, "old contents");
  struct Case {
    const char* name;
    std::function<void()> setUp;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"no stored log", [] {}, "No log available"},
      {"status unanswered",
       [&] {
         Model.storedLogs[0x20] = {Entry};
         Model.Silence(0x27, 0x26);
       },
       "No log available"},
      {"refused", [&] { Model.AnswerWith(0x27, 0x30, zemu::Answer::RejectWith(1)); }, "No log available"},
      // The master's part of two blocks comes; the slave's never does.
      {"stall after two blocks",
       [&] {
         Model.storedLogs[0x20] = {Entry, Entry};
         Model.slaveStoredLogs[0x20] = {};
       },
       "The download is incomplete: the ZOLT stopped sending the log."},
  };
  // Every case starts from no stored logs and normal answers to 0x26 and 0x30, so the overrides of
  // one case do not leak into the next.
  for (const Case& c : cases) {
    Model.storedLogs.clear();
    Model.slaveStoredLogs.clear();
    Model.Normal(0x27, 0x26);
    Model.Normal(0x27, 0x30);
    c.setUp();
    OnPage(Form2->TabSheet5, [&] {
      Dialogs().AnswerFile(path);
      Form2->Button11->Click();
      EXPECT_EQ(MessageTexts(), QStringList{c.message}) << c.name;
      // GroupBox4 is enabled again after each failure, so the page stays usable for the next case.
      EXPECT_TRUE(Form2->GroupBox4->isEnabled()) << c.name;
    });
    EXPECT_EQ(ReadBytes(path), "old contents") << c.name;
  }
}

// ---- Viewers and export ----

TEST_F(SystemStatistics, PpLogOfAMasterSystemAndTheSlaveToggle) {
  Connect();
  const QString path = File("pp.log");
  // A PP record and an RFP record from unit 0x21, and a PP record from unit 0x22. Only the PP
  // records reach the grids: 0x21's into StringGrid1 and 0x22's into StringGrid2. Erlang is
  // minutes over 60, so 45 gives 0.75 and 60 gives 1.
  WriteBytes(path, Record(0x21, 0x20, Entry) + Record(0x21, 0x21, Hex("01 00 02 03 04 00 05 00 00 00")) +
                       Record(0x22, 0x20, Hex("06 00 10 1E 01 00 3C 00 00 00")));
  OnPage(Form2->TabSheet5, [&] {
    Dialogs().AnswerFile(path);
    Form2->Button12->Click();
    EXPECT_TRUE(Form2->PPLogShown);
    EXPECT_FALSE(Form2->RfpLogShown || Form2->TraceLogShown);
    EXPECT_EQ(GridRows(Form2->StringGrid1),
              (QStringList{"Hour of Log|PP No.|No Calls|Minute|Erlang|", "5|12|3|45|0.75|"}));
    EXPECT_EQ(GridRows(Form2->StringGrid2),
              (QStringList{"Hour of Log|PP No.|No Calls|Minute|Erlang|", "6|7760|1|60|1|"}));
    EXPECT_EQ(Form2->GroupBox4->Caption(), "Diagnostics Retrieval Master system");
    EXPECT_TRUE(Form2->StringGrid1->isVisible());
    EXPECT_EQ(Form2->StringGrid1->geometry(), QRect(8, 24, 497, 145));
    EXPECT_TRUE(Form2->Button22->isVisible());
    EXPECT_EQ(Form2->SlaveButtonCaption, "Slave diagnostics");
    EXPECT_TRUE(Form2->Button34->isVisible());

    // Button22 swaps the visible grid, the box caption and its own caption. A second click returns
    // to the master grid.
    Form2->Button22->Click();
    EXPECT_TRUE(Form2->StringGrid2->isVisible());
    EXPECT_FALSE(Form2->StringGrid1->isVisible());
    EXPECT_EQ(Form2->GroupBox4->Caption(), "Diagnostics Retrieval Slave System:");
    EXPECT_EQ(Form2->Button22->Caption(), "Master Diagnostics");
    Form2->Button22->Click();
    EXPECT_TRUE(Form2->StringGrid1->isVisible());
    EXPECT_EQ(Form2->GroupBox4->Caption(), "Diagnostics Retrieval Master system:");
    EXPECT_EQ(Form2->Button22->Caption(), "Slave diagnostics");
  });
}

TEST_F(SystemStatistics, ViewersOverCraftedFilesAndTheirExport) {
  Connect();
  struct Case {
    const char* name;
    QByteArray file;
    // A pointer to a button member of TForm2 lets each case name its viewer; the loop clicks it
    // through Form2->*viewer.
    TButton* TForm2::*viewer;
    QString caption;
    QStringList grid1;
    QStringList exported;
  };
  // GroupBox4's caption is reset to this before each case, so the empty-file case can show that
  // the caption was left unchanged.
  const QString before = QStringLiteral("before");
  const std::vector<Case> cases = {
      {"solo RFP log", Record(0x20, 0x21, Hex("05 00 03 02 07 00 2D 00 00 00")), &TForm2::Button13,
       "Diagnostics Retrieval Solo System",
       {"Hour of Log|RPN|Channel|Calls|Minute|", "5|3|2|7|45|"},
       {"RFP traffic data;", "Hour of Log;RPN;Channel;Calls;Minute;;", "5;3;2;7;45;;"}},
      // A trace event at 16:30, an unknown type skipped whole, a partial entry.
      {"trace log", Record(0x22, 0x22, Hex("20 10 1E 03 04 05 06 07 00 00 33 01 01 01 01 01 01 01 01 01"
                                           "22 01 02 03 04 09 0B 00 00 00")) + Hex("20 22 21 01"),
       &TForm2::Button16, "Diagnostics Retrieval :",
       {"HO Error|Hour|Minute|Month|Day|From RFP|To RFP|PP No.|", "32|16|30|3|4|5|6|7|"},
       {"Trace data;", "HO Error;Hour;Minute;Month;Day;From RFP;To RFP;PP No.;;", "32;16;30;3;4;5;6;7;;",
        "Abn. Release;Hour;Minute;Month;Day;PP No.;;", "34;1;2;3;4;9;11;"}},
      // An empty file shows title rows only and leaves the caption.
      {"empty PP log", {}, &TForm2::Button12, before, {"Hour of Log|PP No.|No Calls|Minute|Erlang|"},
       {"PP traffic data;"}},
  };
  for (const Case& c : cases) {
    const QString path = File("view.log"), out = File("view.txt");
    WriteBytes(path, c.file);
    OnPage(Form2->TabSheet5, [&] {
      Form2->GroupBox4->SetCaption(before);
      Dialogs().AnswerFile(path);
      (Form2->*c.viewer)->Click();
      EXPECT_EQ(Form2->GroupBox4->Caption(), c.caption) << c.name;
      EXPECT_EQ(GridRows(Form2->StringGrid1), c.grid1) << c.name;
      Dialogs().AnswerFile(out);
      Form2->Button34->Click();
      EXPECT_EQ(MessageTexts(), QStringList{"Done"}) << c.name;
    });
    // The export is Latin-1 text with CRLF after every line, the first line naming the log kind
    // and the cells separated by ';'.
    EXPECT_EQ(ReadBytes(out), (c.exported.join("\r\n") + "\r\n").toLatin1()) << c.name;
  }
}

// A long log is in its grid at once, every row of it, and so is its export.
TEST_F(SystemStatistics, ALongLogShowsEveryRowAndItsExportHoldsThemAll) {
  Connect();
  const int records = 400, perRecord = 25;  // 10 000 entries
  QByteArray file;
  for (int r = 0; r < records; ++r) {
    QByteArray entries;
    for (int e = 0; e < perRecord; ++e)
      entries += QByteArray(1, char(e)) + Hex("00") + char(r % 200) + Hex("00 03 00 2D 00 00 00");
    file += Record(0x20, 0x20, entries);
  }
  const QString path = File("long.log"), out = File("long.txt");
  WriteBytes(path, file);
  // One title row plus 400 * 25 = 10 000 data rows gives 10 001.
  const int rows = 1 + records * perRecord;
  OnPage(Form2->TabSheet5, [&] {
    Dialogs().AnswerFile(path);
    Form2->Button12->Click();
    ASSERT_EQ(Form2->StringGrid1->RowCount(), rows);
    Dialogs().AnswerFile(out);
    Form2->Button34->Click();
    EXPECT_EQ(MessageTexts(), QStringList{"Done"});
    EXPECT_EQ(Form2->StringGrid1->Cells(0, rows - 1), "24");
    EXPECT_EQ(Form2->StringGrid1->Cells(1, rows - 1), QString::number((records - 1) % 200));
  });
  const QList<QByteArray> lines = ReadBytes(out).split('\n');
  ASSERT_EQ(lines.size(), 1 + rows + 1);  // the kind line, the rows, and the empty rest after the last break
  // lines[0] is the kind line and lines[1] the title row, so lines[rows] is the last data row. It
  // keeps its '\r' because the split is on '\n' only.
  EXPECT_EQ(lines[rows], "24;" + QByteArray::number((records - 1) % 200) + ";3;45;0.75;;\r");
}

TEST_F(SystemStatistics, UnreadableLogAndUncreatableExportShowTheFileErrorAndChangeNothing) {
  Connect();
  OnPage(Form2->TabSheet5, [&] {
    Form2->GroupBox4->SetCaption("before");
    // Each of the PP, RFP and trace viewers gets a missing file. With the export to a folder that
    // does not exist, that makes four identical file errors.
    for (TButton* viewer : {Form2->Button12, Form2->Button13, Form2->Button16}) {
      Dialogs().AnswerFile(File("missing.log"));
      viewer->Click();
    }
    // No viewer changed the caption after failing to read its file.
    EXPECT_EQ(Form2->GroupBox4->Caption(), "before");
    Dialogs().AnswerFile(File("no/such/folder/out.txt"));
    Form2->Button34->Click();
    EXPECT_EQ(MessageTexts(),
              (QStringList{"Error opening file !!", "Error opening file !!", "Error opening file !!",
                           "Error opening file !!"}));
  });
}

// A log that is there and cannot be read (a folder, over 16 MB, a FIFO, a
// device) says why.
TEST_F(SystemStatistics, ALogThatIsThereAndCannotBeReadSaysWhy) {
  Connect();
  const QString path = File("unreadable.log");
  OnPage(Form2->TabSheet5, [&] {
    Form2->GroupBox4->SetCaption("before");
    // Each unreadable kind comes with a make() that builds it at path and a telling text the
    // message must contain. A kind that make() cannot build here is skipped.
    for (const testfiles::TUnreadableFile& c : testfiles::UnreadableFiles(path, QByteArray(64, '\0'))) {
      SCOPED_TRACE(c.name);
      if (!c.make()) continue;
      for (TButton* viewer : {Form2->Button12, Form2->Button13, Form2->Button16}) {
        Dialogs().ClearRecords();
        Dialogs().AnswerFile(path);
        viewer->Click();
        const QStringList texts = MessageTexts();
        ASSERT_EQ(texts.size(), 1);
        // The message keeps the common prefix, followed by a space and the reason, so the plain
        // error is not enough to pass.
        EXPECT_TRUE(texts[0].startsWith("Error opening file !! ")) << texts[0].toStdString();
        EXPECT_TRUE(texts[0].contains(c.telling, Qt::CaseInsensitive)) << texts[0].toStdString();
      }
    }
    EXPECT_EQ(Form2->GroupBox4->Caption(), "before");
  });
  // Removes whatever the last kind made at path, so no folder, FIFO or file is left behind.
  testfiles::Clear(path);
}

}  // namespace
