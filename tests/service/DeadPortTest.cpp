// The controller goes away in the middle of each kind of wait of the
// transfers and the command-mode window, and while nothing waits for it (the
// main window idle, the command-mode window open): its end of the pty is
// closed. The program shows the connect's lost-connection text once, and
// none of its other texts, the transfer window closes and the program stays.
// The time from the close to the message and the CPU time of the second
// after it are printed.
#include <gtest/gtest.h>

#include "device/formats/ZelkBinary.h"
#include "device/link/Comm_unit.h"
#include "emulator/DeviceKinds.h"
#include "service/Back_Rest.h"
#include "service/Debug.h"
#include "service/GUI2.h"
#include "service/SaveEepromUnit.h"
#include "service/ZOLT_Com.h"
#include "tests/mainwin/MainWindowFixture.h"
#include "tests/platform/TestFiles.h"
#include "tests/support/DeadPortWatch.h"

using namespace mainwintest;

namespace {

class DeadPortFixture;

struct TDeadPortCase {
  const char* name;
  double scale;  // the program's time scale while the wait runs
  // Before the user's click, at the fixture's scale.
  std::function<void(DeadPortFixture&)> arrange;
  // Polled while the click runs: the wait has begun, the controller goes.
  std::function<bool(DeadPortFixture&)> closeWhen;
  // The user's click; returns when its procedure has ended.
  std::function<void(DeadPortFixture&)> click;
  // The window that shows the procedure and must close, or null.
  std::function<const TForm*()> window;
};

QByteArray QzmOf(int Count, int Size) {
  TQzm qzm;
  for (int i = 0; i < Count; ++i)
    qzm.Add(MakeQzmRecord(0x1000u + 0x100u * static_cast<std::uint32_t>(i),
                          std::vector<std::uint8_t>(static_cast<std::size_t>(Size), static_cast<std::uint8_t>(i))));
  return qzm.ToBytes();
}

class DeadPortFixture : public MainWindowFixture {
 public:
  // What the cases arrange and read.
  using MainWindowFixture::Dialogs;
  using MainWindowFixture::Emu;
  using MainWindowFixture::Folder;
  using MainWindowFixture::MessageTexts;
  using MainWindowFixture::Model;

  void SetUp() override {
    MainWindowFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(ConnectAs(zemu::DeviceKind::Solo));
    Model.ClearRequests();
    Dialogs().ClearRecords();
  }
  void TearDown() override {
    Emu->SetUnitObserver({});
    for (TForm* form : std::initializer_list<TForm*>{Form7, SaveEepromForm, Form12, Sio, Form2})
      if (form) form->Hide();
    if (Sio) {
      Sio->Timer1->SetEnabled(false);
      Sio->Timer2->SetEnabled(false);
      Sio->Timer2->SetInterval(3500);
    }
    plat::ResetTerminated();
    MainWindowFixture::TearDown();
  }

  // Runs f on the Preferences form opened from the menu.
  void OnPreferences(const std::function<void()>& f) {
    Dialogs().AnswerForm([f](TForm&) {
      Form2->PageControl1->SetActivePage(Form2->TabSheet1);
      f();
      return int(mrCancel);
    });
    Form1->Preferences1Click();
  }

  QString Path(const QString& name) const { return Folder() + QLatin1Char('/') + name; }

  QString WriteQzm(const QString& name, const QByteArray& bytes) const {
    testfiles::WriteRaw(Path(name), bytes);
    return Path(name);
  }

  bool Requested(std::uint8_t cls, std::uint8_t cmd) const {
    for (const zemu::Unit& u : Model.Requests())
      if (u.cls == cls && u.cmd == cmd) return true;
    return false;
  }

  // Waiting for the acknowledgement of raw block n (counted from 1).
  bool InRawWaitOfBlock(std::size_t n) const { return Link.RawAckWait && Emu->CountOf(zemu::UnitKind::RawBlock) == n; }

  // Transfer Flash Code to ZOLT: the modal transfer form runs as it is shown.
  void FlashFrom(const QString& path) {
    OnPreferences([this, path] {
      Dialogs().AnswerForm([this, path](TForm&) {
        Dialogs().AnswerFile(path);
        Form7->Show();
        plat::WaitUntil([] { return !FlashMode && !Form7->Running(); }, 600000);
        return int(mrOk);
      });
      Form2->Button4->Click();
    });
  }

  void Backup() {
    OnPreferences([this] {
      Dialogs().AnswerFile(Path("backup.qzm"));
      Form2->Button2->Click();
    });
  }

  // Options > Commandmode, then the master's terminal.
  void OpenTerminal() {
    Form1->UploadBackup1Click();
    ASSERT_TRUE(Sio->Visible());
    ASSERT_TRUE(plat::WaitUntil([] { return !LinkBusy(); }, 1000000));
    Sio->Button5->Click();
    ASSERT_TRUE(plat::WaitUntil([] { return Link.CommandMode && !LinkBusy(); }, 1000000));
  }

};

class DeadPortWindowTest : public DeadPortFixture, public ::testing::WithParamInterface<TDeadPortCase> {};

const std::vector<TDeadPortCase> Cases = {
    {"eeprom backup go-ahead", 1.0,
     [](DeadPortFixture& t) { t.Model.eeprom = {{0x1000, "ab"}, {0x1040, "cd"}}; },
     // The enquiry for the go-ahead of the header read is out, unanswered.
     [](DeadPortFixture& t) { return LinkBusy() && t.Emu->Received().contains(zemu::FromHex("05 32")); },
     [](DeadPortFixture& t) {
       t.Emu->ClearLog();
       t.Emu->WithholdGoAhead(true);
       t.Backup();
     },
     [] { return SaveEepromForm; }},
    {"eeprom backup reply", 1.0,
     [](DeadPortFixture& t) {
       t.Model.eeprom = {{0x1000, "ab"}, {0x1040, "cd"}, {0x1080, "ef"}};
       t.Model.Silence(0x24, 0x44);
     },
     [](DeadPortFixture& t) { return t.Requested(0x24, 0x44); }, [](DeadPortFixture& t) { t.Backup(); },
     [] { return SaveEepromForm; }},
    {"flash download request reply", 1.0,
     [](DeadPortFixture& t) {
       t.WriteQzm("Flash.qzm", QzmOf(4, 20));
       t.Model.Silence(0x24, 0x2C);
     },
     [](DeadPortFixture& t) { return t.Requested(0x24, 0x2C); },
     [](DeadPortFixture& t) { t.FlashFrom(t.Path("Flash.qzm")); }, [] { return Form7; }},
    {"flash download block acknowledgement", 1.0,
     [](DeadPortFixture& t) {
       t.WriteQzm("Flash.qzm", QzmOf(4, 20));
       t.Model.silentAfterBlocks = 2;
     },
     [](DeadPortFixture& t) { return t.InRawWaitOfBlock(3); },
     [](DeadPortFixture& t) { t.FlashFrom(t.Path("Flash.qzm")); }, [] { return Form7; }},
    {"eeprom restore block acknowledgement", 1.0,
     [](DeadPortFixture& t) {
       t.WriteQzm("Restore.qzm", QzmOf(4, 20));
       t.Model.silentAfterBlocks = 2;
     },
     [](DeadPortFixture& t) { return t.InRawWaitOfBlock(3); },
     [](DeadPortFixture& t) {
       t.OnPreferences([&t] {
         t.Dialogs().AnswerFile(t.Path("Restore.qzm"));
         Form2->Button3->Click();
       });
     },
     [] { return Form7; }},
    {"rfp code load block acknowledgement", 1.0,
     [](DeadPortFixture& t) {
       t.WriteQzm("Tavik.qzm", QzmOf(2, 40));
       t.WriteQzm("rfp_code.qzm", QzmOf(3, 40));
       t.Model.silentAfterBlocks = 3;
       Form1->Debug1Click();
       Form12->PageControl1->SetActivePage(Form12->TabSheet3);
       for (TCheckBox* box : Form12->CheckBoxes) box->SetChecked(false);
       Form12->CheckBoxes[1]->SetChecked(true);
     },
     [](DeadPortFixture& t) { return t.InRawWaitOfBlock(4); },
     [](DeadPortFixture& t) {
       t.Dialogs().AnswerRunning([] {});  // the status level box
       t.Dialogs().AnswerFile(t.Path("Tavik.qzm"));
       t.Dialogs().AnswerFile(t.Path("rfp_code.qzm"));
       Form12->Button31->Click();
     },
     [] { return Form7; }},
    {"command mode back to default mode", 1.0, [](DeadPortFixture& t) { t.OpenTerminal(); },
     // The default-mode text is out; the controller does not answer it.
     [](DeadPortFixture&) { return Link.CmdLinesOff; },
     [](DeadPortFixture& t) {
       t.Emu->SetSilent(true);
       Sio->Button9->Click();
     },
     [] { return Sio; }},
    // The automatic download's start and pause take 11 s of program time.
    {"command mode flash download block acknowledgement", 0.25,
     [](DeadPortFixture& t) {
       testfiles::WriteRaw(t.Folder() + QStringLiteral("/Flash.qzm"), QzmOf(3, 10));
       t.OpenTerminal();
       t.Model.silentAfterBlocks = 1;
     },
     [](DeadPortFixture& t) { return t.InRawWaitOfBlock(2); },
     [](DeadPortFixture& t) {
       t.Model.RequestFlashDownload();
       plat::WaitUntil([&t] { return !t.MessageTexts().isEmpty(); }, 600000);
     },
     nullptr},
};

TEST_P(DeadPortWindowTest, ShowsTheLostConnectionTextOnceAndClosesTheTransferWindow) {
  const TDeadPortCase& c = GetParam();
  c.arrange(*this);
  Model.ClearRequests();
  Dialogs().ClearRecords();
  // The program's own time limits are not what ends the wait.
  plat::SetTimeScale(testsupport::Stretched(c.scale));
  testsupport::TDeadPortWatch watch;
  qsizetype shownBefore = 0;  // messages of the procedure before the controller went
  watch.CloseWhen(*Emu, [&] { return c.closeWhen(*this); }, [&] { shownBefore = MessageTexts().size(); });
  c.click(*this);
  ASSERT_TRUE(watch.Closed()) << "the procedure ended before the controller went away";
  ASSERT_TRUE(watch.BoxShown());
  watch.Report(c.name);
  const QStringList texts = MessageTexts().mid(shownBefore);
  ASSERT_EQ(texts.size(), 1) << texts.join(QStringLiteral(" | ")).toStdString();
  EXPECT_TRUE(testsupport::IsLostConnectionText(texts[0], Emu->SlavePath())) << texts[0].toStdString();
  if (c.window) {
    EXPECT_FALSE(c.window()->Visible());
  }
  EXPECT_FALSE(plat::Terminated());
}

INSTANTIATE_TEST_SUITE_P(Waits, DeadPortWindowTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<TDeadPortCase>& info) {
                           return testsupport::CaseName(info.param.name);
                         });

// The controller goes while nothing waits for it, nothing is written that
// could fail: the port's own watch for a hang-up tells.
struct TAtRestCase {
  const char* name;
  std::function<void(DeadPortFixture&)> arrange;
  // The user leaves what the case opened.
  std::function<void()> leave;
};

class DeadPortAtRestTest : public DeadPortFixture, public ::testing::WithParamInterface<TAtRestCase> {};

const std::vector<TAtRestCase> AtRestCases = {
    {"idle main window", [](DeadPortFixture&) {}, [] {}},
    // No keep-alive poll goes out in command mode.
    {"command mode window", [](DeadPortFixture& t) { t.OpenTerminal(); }, [] { Sio->Button9->Click(); }},
};

TEST_P(DeadPortAtRestTest, ShowsTheLostConnectionTextWithinASecondOnceAndTheUserCanQuit) {
  const TAtRestCase& c = GetParam();
  c.arrange(*this);
  // The real intervals: the keep-alive poll's failed write, 2 s on, is not
  // what tells.
  plat::SetTimeScale(testsupport::Stretched(1.0));
  CheckTimer->SetEnabled(false);
  CheckTimer->SetEnabled(true);
  Dialogs().ClearRecords();
  testsupport::TDeadPortWatch watch;
  watch.Close(*Emu);
  ASSERT_TRUE(plat::WaitUntil([&] { return watch.BoxShown(); }, 1000)) << "no message within a second";
  watch.Report(c.name);
  ASSERT_EQ(MessageTexts().size(), 1) << MessageTexts().join(QStringLiteral(" | ")).toStdString();
  EXPECT_TRUE(testsupport::IsLostConnectionText(MessageTexts()[0], Emu->SlavePath())) << MessageTexts()[0].toStdString();
  c.leave();
  EXPECT_EQ(MessageTexts().size(), 1) << MessageTexts().join(QStringLiteral(" | ")).toStdString();
  EXPECT_FALSE(Sio->Visible());
  EXPECT_TRUE(Form1->Visible());
  Form1->Exit1Click();
  EXPECT_TRUE(plat::WaitUntil([this] { return plat::Terminated() || ProcessEnds > 0; }, 5000));
  EXPECT_TRUE(plat::Terminated());
  EXPECT_EQ(ProcessEnds, 0) << "the program ended on its own, not by the kill timer";
}

INSTANTIATE_TEST_SUITE_P(AtRest, DeadPortAtRestTest, ::testing::ValuesIn(AtRestCases),
                         [](const ::testing::TestParamInfo<TAtRestCase>& info) { return testsupport::CaseName(info.param.name); });

}  // namespace
