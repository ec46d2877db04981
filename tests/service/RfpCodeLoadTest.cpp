// The Debug form's RFP code load against the controller emulator: the masks
// of the ticked boxes, status level 3, both qzm files through the packet loop
// back to back with their progress on the transfer form, the end sequence,
// the notice and the Status Message page, the poll behind the next frame and
// the controller's own restart later; and the roads that end early.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>

#include "device/api/Comm_commands.h"
#include "device/formats/ZelkBinary.h"
#include "device/link/Comm_qdv.h"
#include "device/link/Comm_unit.h"
#include "emulator/DeviceKinds.h"
#include "platform/DateTimeText.h"
#include "service/Back_Rest.h"
#include "service/Debug.h"
#include "tests/mainwin/MainWindowFixture.h"
#include "tests/platform/TestFiles.h"

using namespace mainwintest;

namespace {

// With ZOLT_SCREENSHOT_DIR set, the windows are also saved as pictures
// while the load runs, to be looked at.
void Shot(QWidget& Window, const QString& Name) {
  const QString dir = qEnvironmentVariable("ZOLT_SCREENSHOT_DIR");
  if (!dir.isEmpty()) Window.grab().save(QDir(dir).filePath(Name + QStringLiteral(".png")));
}

std::string J(const QStringList& List) { return List.join(QStringLiteral(" | ")).toStdString(); }

// A qzm file of Count records of Size data bytes each (DLE bytes included, so
// the framing doubles some of them).
QByteArray QzmOf(int Count, int Size, std::uint32_t Base) {
  TQzm qzm;
  for (int i = 0; i < Count; ++i) {
    std::vector<std::uint8_t> data(static_cast<std::size_t>(Size));
    for (int k = 0; k < Size; ++k) data[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>((i * 7 + k) & 0x1F);
    qzm.Add(MakeQzmRecord(Base + 0x100 * static_cast<std::uint32_t>(i), data));
  }
  return qzm.ToBytes();
}

// The body of each record as the controller reads it from its block: the
// length, address and data bytes.
std::vector<QByteArray> BodiesOf(const QByteArray& File) {
  TQzmFile file;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(File.constData());
  EXPECT_FALSE(ReadQzm(std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(File.size())), file));
  std::vector<QByteArray> bodies;
  for (const TQzmRecord& r : file.Records) {
    QByteArray b;
    for (int k = 0; k < 2; ++k) b.append(static_cast<char>((r.FLength >> (8 * k)) & 0xFF));
    for (int k = 0; k < 4; ++k) b.append(static_cast<char>((r.FAddress >> (8 * k)) & 0xFF));
    b.append(reinterpret_cast<const char*>(r.FData.data()), static_cast<qsizetype>(r.FData.size()));
    bodies.push_back(b);
  }
  return bodies;
}

class RfpCodeLoadTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(ConnectAs(zemu::DeviceKind::Solo));
    Form1->Debug1Click();
    Form12->PageControl1->SetActivePage(Form12->TabSheet3);
    for (TCheckBox* box : Form12->CheckBoxes) box->SetChecked(false);
    Model.rfpLoadMsPerRfp = 20000;  // 200 ms per RFP at this scale
    Model.ClearRequests();
    Emu->ClearLog();
    Dialogs().ClearRecords();
    BootPath = Folder() + QStringLiteral("/Tavik.qzm");
    CodePath = Folder() + QStringLiteral("/rfp_code.qzm");
    BootFile = QzmOf(2, 40, 0x1000);
    CodeFile = QzmOf(3, 450, 0x8000);  // each block goes out in three pieces
    testfiles::WriteRaw(BootPath, BootFile);
    testfiles::WriteRaw(CodePath, CodeFile);
  }
  void TearDown() override {
    Emu->SetUnitObserver({});
    Form7->Hide();
    MainWindowFixture::TearDown();
  }

  void Tick(std::initializer_list<int> Rfps) {
    for (int r : Rfps) Form12->CheckBoxes[static_cast<std::size_t>(r)]->SetChecked(true);
  }

  // The answers of a load that gets both files: the status level box, then
  // the two open dialogs.
  void AnswerBothFiles() {
    Dialogs().AnswerRunning([] {});
    Dialogs().AnswerFile(BootPath);
    Dialogs().AnswerFile(CodePath);
  }

  // What the PC wrote, unit by unit, from the first request of the load on:
  // requests as "class cmd data", the rest by their kind.
  QStringList Wire() const {
    QStringList out;
    for (const zemu::Unit& u : Emu->Units()) {
      switch (u.kind) {
        case zemu::UnitKind::Request:
          out << QStringLiteral("%1 %2 %3")
                     .arg(u.cls, 2, 16, QLatin1Char('0'))
                     .arg(u.cmd, 2, 16, QLatin1Char('0'))
                     .arg(QString::fromLatin1(u.data.toHex(' ')))
                     .trimmed();
          break;
        case zemu::UnitKind::RawBlock: out << QStringLiteral("block"); break;
        case zemu::UnitKind::EndOfTransfer: out << zemu::Hex(u.wire); break;
        default: break;
      }
    }
    return out;
  }

  QStringList Form7Lines() const {
    return {Form7->Label1->Caption(), Form7->Label3->Caption(), Form7->Label2->Caption()};
  }

  // The emulator reads what the PC wrote last in the event loop. (Deadlines
  // are the program's times, scaled.)
  bool EndSequenceRead() const {
    return plat::WaitUntil([this] { return Emu->CountOf(zemu::UnitKind::EndOfTransfer) > 0; }, 100000);
  }

  bool StartedLineWritten() const { return Form1->Memo2->Text().contains(QStringLiteral("Started :")); }

  QString BootPath, CodePath;
  QByteArray BootFile, CodeFile;
};

TEST_F(RfpCodeLoadTest, LoadSendsBothFilesBackToBackAndEndsWithTheNoticeAndTheStartedLine) {
  Tick({0, 7, 8});
  Model.refuseRfpBlocks = {3};  // the second code block is refused once and sent again
  AnswerBothFiles();
  // The transfer form's lines as each block reaches the controller.
  QStringList progress;
  QString caption;
  qint64 acceptedAt = 0, firstBlockAt = 0;
  Emu->SetUnitObserver([&](const zemu::Unit& u) {
    if (u.kind == zemu::UnitKind::Request && u.cls == 0x28) acceptedAt = u.atUs;
    if (u.kind != zemu::UnitKind::RawBlock) return;
    if (firstBlockAt == 0) {
      firstBlockAt = u.atUs;
      Shot(*Form7, QStringLiteral("RfpLoadProgress"));
      for (TTabSheet* page : {Form12->TabSheet1, Form12->TabSheet2, Form12->TabSheet3}) {
        Form12->PageControl1->SetActivePage(page);
        Shot(*Form12, QStringLiteral("Debug_") + page->objectName());
      }
      Form12->PageControl1->SetActivePage(Form12->TabSheet3);
    }
    caption = Form7->Caption();
    progress << Form7Lines().join(QLatin1Char('|')) + QStringLiteral("|%1/%2").arg(Form7->Gauge1->Progress()).arg(Form7->Gauge1->MaxValue());
  });
  const QDateTime before = QDateTime::currentDateTime();
  Form12->Button31->Click();
  const QDateTime after = QDateTime::currentDateTime();
  ASSERT_TRUE(EndSequenceRead());
  Emu->SetUnitObserver({});

  // Status level 3 first, then the request with the masks, the six blocks
  // (one sent twice) with nothing between the files, and DLE EOT 00.
  EXPECT_EQ(J(Wire()), J({"25 22 03", "28 2a 81 01 00 00 00 00 00 00", "block", "block", "block", "block", "block",
                          "block", "10 04 00"}));
  ASSERT_TRUE(Model.rfpCodeLoad);
  std::vector<QByteArray> expected = BodiesOf(BootFile);
  for (const QByteArray& b : BodiesOf(CodeFile)) expected.push_back(b);
  EXPECT_EQ(Model.rfpCodeLoad->blocks, expected);
  // The 5 s pause between the acceptance and the first block (50 ms here).
  EXPECT_GE(firstBlockAt - acceptedAt, 50'000);
  EXPECT_EQ(caption, QStringLiteral("RFP Flash Load Status"));
  const QString boot = QStringLiteral("Load Flash from file|") + BootPath;
  const QString code = QStringLiteral("Load Flash from file|") + CodePath;
  EXPECT_EQ(J(progress), J({boot + "|Total number of packets 2|0/2", boot + "|Packet No. 1 Of 2|1/2",
                                   code + "|Total number of packets 3|0/3", code + "|Packet No. 1 Of 3|1/3",
                                   code + "|Packet No. 1 Of 3|1/3", code + "|Packet No. 2 Of 3|2/3"}));
  EXPECT_EQ(Form7->Label2->Caption(), QStringLiteral("Packet No. 3 Of 3"));

  EXPECT_EQ(J(MessageTexts()), J({"Status message level set to : 3",
                                         "Calculate 3-5 min. per RFP selected, System will restart when all "
                                         "RFP''s are loaded !"}));
  QStringList titles;
  for (const plat::DialogRecord& r : Dialogs().Records())
    if (r.kind == plat::DialogRecord::Kind::OpenFile) titles << r.caption;
  EXPECT_EQ(J(titles), J({"Open Tavik", "Open RFP code file"}));

  // The forms are closed; the main window shows its Status Message page with
  // the start of the load.
  EXPECT_FALSE(Form7->Visible());
  EXPECT_FALSE(Form12->Visible());
  EXPECT_TRUE(Form1->Visible());
  EXPECT_EQ(Form1->PageControl1->ActivePage(), Form1->TabSheet2);
  EXPECT_TRUE(Form1->TabSheet2->TabVisible());
  const QStringList memo = Form1->Memo2->Text().split(QStringLiteral("\n"), Qt::SkipEmptyParts);
  ASSERT_FALSE(memo.isEmpty());
  QStringList allowed;
  for (QDateTime t = before; t <= after.addSecs(1); t = t.addSecs(1))
    allowed << QStringLiteral("Started : ") + plat::DateTimeText(t);
  // The controller's status lines may follow it at once.
  const QStringList started = memo.filter(QStringLiteral("Started :"));
  ASSERT_EQ(started.size(), 1) << J(memo);
  EXPECT_TRUE(allowed.contains(started[0].trimmed())) << started[0].toStdString();
  EXPECT_TRUE(CheckTimer->Enabled());
  EXPECT_FALSE(Link.RawAckMode || Link.RawAck || Link.RawAckWait);

  // The next frame the PC writes is followed at once by a poll, and the
  // controller, back in its framed protocol, answers the request all the same.
  EXPECT_TRUE(Link.EnqAfterSend);
  Emu->ClearLog();
  EXPECT_EQ(ReadStatusMessageLevel(), 3);
  EXPECT_FALSE(Link.EnqAfterSend);
  const QByteArray rx = Emu->Received();
  const qsizetype frame = rx.indexOf(zemu::FromHex("00 25 20 00 10 1E"));
  ASSERT_GE(frame, 0) << zemu::Hex(rx).toStdString();
  EXPECT_EQ(rx.mid(frame + 7, 2), zemu::FromHex("05 31")) << zemu::Hex(rx).toStdString();

  // The controller loads its three RFPs, reporting each on the status page,
  // then restarts on its own; the program connects again.
  ASSERT_TRUE(plat::WaitUntil([] { return Form1->Memo2->Text().contains("Loading code into RFP 8"); }, 100000));
  const QString lines = Form1->Memo2->Text();
  EXPECT_LT(lines.indexOf("Loading code into RFP 0"), lines.indexOf("Loading code into RFP 7"));
  Model.ClearRequests();
  ASSERT_TRUE(plat::WaitUntil([this] { return RequestCodes().contains(QStringLiteral("24 32")); }, 200000));
  ASSERT_TRUE(plat::WaitUntil([] { return !Form1->ConnectLoopRunning() && Form1->WorkingState(); }, 100000));
  ASSERT_TRUE(plat::WaitUntil([] { return Form1->PageControl1->ActivePage() == Form1->Registration; }, 100000));
  EXPECT_FALSE(plat::Terminated());
}

TEST_F(RfpCodeLoadTest, ARefusedRequestStillEndsTheLoadButSaysSoAndLogsNoStart) {
  struct Case {
    const char* name;
    std::initializer_list<int> rfps;
    zemu::Answer answer;
    const char* request;
  };
  const Case cases[] = {
      {"refused", {0, 7, 8}, zemu::Answer::RejectWith(1), "28 2a 81 01 00 00 00 00 00 00"},
      {"silent", {31}, zemu::Answer::Silent(), "28 2a 00 00 00 80 00 00 00 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (TCheckBox* box : Form12->CheckBoxes) box->SetChecked(false);
    Tick(c.rfps);
    Model.AnswerWith(0x28, 0x2A, c.answer);
    Emu->ClearLog();
    Dialogs().ClearRecords();
    AnswerBothFiles();
    Form12->Button31->Click();
    EXPECT_TRUE(EndSequenceRead());
    // The end sequence is the only thing after the request.
    EXPECT_EQ(J(Wire()), J({"25 22 03", c.request, "10 04 00"}));
    EXPECT_EQ(J(MessageTexts()), J({"Status message level set to : 3",
                                           "The ZOLT refused the RFP code load, nothing was loaded !"}));
    EXPECT_FALSE(StartedLineWritten());
    EXPECT_FALSE(Form7->Visible());
    EXPECT_TRUE(Form12->Visible());  // the user may try again
    EXPECT_TRUE(Form12->isEnabled());
    EXPECT_TRUE(CheckTimer->Enabled());
    EXPECT_FALSE(Link.RawAckMode);
    EXPECT_TRUE(Link.EnqAfterSend);
    Model.Normal(0x28, 0x2A);
    // The link works on.
    EXPECT_EQ(ReadStatusMessageLevel(), 3);
  }
}

TEST_F(RfpCodeLoadTest, CancelledAndInvalidChoicesEndBeforeTheRequest) {
  QByteArray wrongSum = BootFile;
  wrongSum[2] = static_cast<char>(wrongSum[2] + 1);
  const QString badPath = Folder() + QStringLiteral("/bad.qzm");
  struct Case {
    const char* name;
    std::function<void()> arrange;  // the dialog answers, the emulator's behaviour
    QStringList wire;
    QStringList messages;  // a message containing this text, in order
  };
  const QString levelSet = QStringLiteral("Status message level set to : 3");
  const std::vector<Case> cases = {
      {"no RFP chosen", [] {}, {}, {"RFP load code cancelled, no RFP(s) selected !"}},
      {"status level refused",
       [this] { Model.AnswerWith(0x25, 0x22, zemu::Answer::RejectWith(1)); },
       {"25 22 03"},
       {"The write of status Failed the procedure is cancelled, Try Again !!"}},
      {"boot image dialog cancelled",
       [this] {
         Dialogs().AnswerRunning([] {});
         Dialogs().CancelFile();
       },
       {"25 22 03"},
       {levelSet, "RFP Load code cancelled"}},
      {"code file dialog cancelled",
       [this] {
         Dialogs().AnswerRunning([] {});
         Dialogs().AnswerFile(BootPath);
         Dialogs().CancelFile();
       },
       {"25 22 03"},
       {levelSet, "RFP Load code cancelled"}},
      {"boot image with a wrong checksum",
       [&] {
         testfiles::WriteRaw(badPath, wrongSum);
         Dialogs().AnswerRunning([] {});
         Dialogs().AnswerFile(badPath);
       },
       {"25 22 03"},
       {levelSet, "bad.qzm"}},
      {"code file cut short",
       [&] {
         testfiles::WriteRaw(badPath, CodeFile.chopped(3));
         Dialogs().AnswerRunning([] {});
         Dialogs().AnswerFile(BootPath);
         Dialogs().AnswerFile(badPath);
       },
       {"25 22 03"},
       {levelSet, "bad.qzm"}},
      {"code file missing",
       [&] {
         Dialogs().AnswerRunning([] {});
         Dialogs().AnswerFile(BootPath);
         Dialogs().AnswerFile(Folder() + QStringLiteral("/gone.qzm"));
       },
       {"25 22 03"},
       {levelSet, "gone.qzm"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (TCheckBox* box : Form12->CheckBoxes) box->SetChecked(false);
    if (std::string(c.name) != "no RFP chosen") Tick({5});
    Model.ClearOverrides();
    Emu->ClearLog();
    Dialogs().ClearRecords();
    c.arrange();
    Form12->Button31->Click();
    EXPECT_EQ(J(Wire()), J(c.wire));
    const QStringList shown = MessageTexts();
    ASSERT_EQ(shown.size(), c.messages.size()) << shown.join('|').toStdString();
    for (int i = 0; i < shown.size(); ++i) EXPECT_TRUE(shown[i].contains(c.messages[i])) << shown[i].toStdString();
    EXPECT_FALSE(Model.rfpCodeLoad);
    EXPECT_FALSE(Form7->Visible());
    EXPECT_TRUE(Form12->Visible());
    EXPECT_TRUE(CheckTimer->Enabled());
    EXPECT_FALSE(StartedLineWritten());
  }
}

TEST_F(RfpCodeLoadTest, AControllerThatStopsTakingBlocksStopsTheLoadAndIsToldItsEnd) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    QStringList messages;
  };
  const std::vector<Case> cases = {
      // Every block refused: the load gives up after ten sendings.
      {"refused for ever",
       [this] {
         Model.refuseRfpBlocks.clear();
         for (int n = 0; n < 40; ++n) Model.refuseRfpBlocks.push_back(n);
       },
       {"Status message level set to : 3"}},
      // No verdict on the third block.
      {"silent", [this] { Model.silentAfterBlocks = 2; }, {"Status message level set to : 3", "Somethings fishy"}},
      // Then no answer to the end either: what the user can do.
      {"hung in block mode",
       [this] {
         Model.silentAfterBlocks = 2;
         Model.hangInBlockMode = true;
       },
       {"Status message level set to : 3", "The ZOLT does not answer. Switch the ZOLT off and on again."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model = zemu::DeviceModel{};
    zemu::ApplyKind(Model, zemu::DeviceKind::Solo);
    Model.rfpLoadMsPerRfp = 20000;
    Tick({1});
    c.arrange();
    Emu->ClearLog();
    Dialogs().ClearRecords();
    AnswerBothFiles();
    Form12->Button31->Click();
    ASSERT_TRUE(EndSequenceRead());
    EXPECT_EQ(Wire().count("10 04 00"), 1) << Wire().join(',').toStdString();
    EXPECT_EQ(J(MessageTexts()), J(c.messages));
    EXPECT_EQ(J(Form7Lines().mid(0, 2)), J({"Procedure cancelled", "Due to internal error"}));
    EXPECT_FALSE(StartedLineWritten());
    EXPECT_TRUE(Form12->Visible());
    EXPECT_TRUE(CheckTimer->Enabled());
    EXPECT_FALSE(Link.RawAckMode || Link.RawAckWait);
    EXPECT_FALSE(Link.EnqAfterSend);
    // The program polls again.
    Emu->ClearLog();
    EXPECT_TRUE(plat::WaitUntil([this] { return Emu->Received().contains(zemu::FromHex("05 31")); }, 100000));
    Form7->Close();
    EXPECT_TRUE(PowerCycleController());
  }
}

}  // namespace
