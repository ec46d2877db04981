// The EEPROM backup, the EEPROM restore and the flash download from the
// Preferences form against the controller emulator: the file's bytes and the
// progress, the controller's image after a restore, the records on the wire,
// and the ways a transfer is refused or stopped.
#include <gtest/gtest.h>

#include <QTimer>

#include <QFile>

#include "device/formats/ZelkBinary.h"
#include "device/link/Comm_unit.h"
#include "frame/STDMesg.h"
#include "service/Back_Rest.h"
#include "service/GUI2.h"
#include "service/SaveEepromUnit.h"
#include "tests/mainwin/MainWindowFixture.h"
#include "tests/platform/TestFiles.h"

using namespace mainwintest;

namespace {

std::vector<zemu::DeviceModel::EepromBlock> Image(int Count) {
  std::vector<zemu::DeviceModel::EepromBlock> image;
  for (int k = 0; k < Count; ++k) {
    QByteArray bytes;
    for (int i = 0; i <= k % 5; ++i) bytes.append(static_cast<char>((k * 3 + i * 0x10) & 0xFF));
    image.push_back({static_cast<std::uint32_t>(0x40 * k + 0x1000), bytes});
  }
  return image;
}

QByteArray FileOf(const std::vector<zemu::DeviceModel::EepromBlock>& image) {
  TQzm qzm;
  for (const auto& b : image)
    qzm.Add(MakeQzmRecord(b.address, std::vector<std::uint8_t>(b.bytes.begin(), b.bytes.end())));
  return qzm.ToBytes();
}

// A qzm file of Count one-byte records.
QByteArray QzmOfRecords(int Count) {
  TQzm qzm;
  for (int i = 0; i < Count; ++i) qzm.Add(MakeQzmRecord(static_cast<std::uint32_t>(i), std::vector<std::uint8_t>{1}));
  return qzm.ToBytes();
}

class TransferTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    ConnectWindow();
    ASSERT_FALSE(plat::Terminated());
    Model.ClearRequests();
    Dialogs().ClearRecords();
  }
  void TearDown() override {
    Emu->SetUnitObserver({});
    plat::ResetTerminated();
    MainWindowFixture::TearDown();
  }

  // Runs f on the Preferences form opened from the menu, on its first page.
  void OnPreferences(const std::function<void()>& f) {
    Dialogs().AnswerForm([this, f](TForm&) {
      Form2->PageControl1->SetActivePage(Form2->TabSheet1);
      Model.ClearRequests();
      f();
      return int(mrCancel);
    });
    Form1->Preferences1Click();
  }

  // Clicks Transfer Flash Code to ZOLT; the modal transfer form runs its
  // procedure as it is shown, and stays until the restart road closes it.
  void FlashFrom(const QString& path) {
    OnPreferences([this, path] {
      Model.ClearRequests();
      Emu->ClearLog();
      Dialogs().AnswerForm([this, path](TForm&) {
        Dialogs().AnswerFile(path);
        Form7->Show();
        plat::WaitUntil([] { return !FlashMode && !Form7->Running(); }, 60000);
        FUpAfterItsRun = Form7->Visible();
        plat::WaitUntil([] { return !Form7->Visible() || plat::Terminated(); }, 5000);
        return int(mrOk);
      });
      Form2->Button4->Click();
    });
  }

  QString Path(const QString& name) const { return Folder() + QLatin1Char('/') + name; }

  QString WriteQzm(const QString& name, const QByteArray& bytes) const {
    testfiles::WriteRaw(Path(name), bytes);
    return Path(name);
  }

  QStringList Lines() const { return {Form7->Label1->Caption(), Form7->Label3->Caption(), Form7->Label2->Caption()}; }

  // FlashFrom: the transfer form was still up when its procedure had ended.
  bool FUpAfterItsRun = false;

  // A controller silent after two records: while record 3 waits for its
  // acknowledgement the event loop turns.
  void ExpectTheWindowsAliveInARecordWait(bool restore);
};

TEST_F(TransferTest, BackupWritesTheFileAndShowsEachBlock) {
  for (int last : {0, 7, 255}) {
    Model.eeprom = Image(last + 1);
    const QString path = Path(QStringLiteral("backup%1.qzm").arg(last));
    QStringList progress;
    // Each block request goes out after the window showed that block.
    Emu->SetUnitObserver([&](const zemu::Unit& u) {
      if (u.kind == zemu::UnitKind::Request && u.cls == 0x24 && u.cmd == 0x44)
        progress << SaveEepromForm->lblProgress->Caption() + QStringLiteral(" %1").arg(SaveEepromForm->GaugeQzm->Progress());
    });
    OnPreferences([&] {
      Dialogs().AnswerFile(path);
      Form2->Button2->Click();
    });
    Emu->SetUnitObserver({});
    EXPECT_EQ(testfiles::ReadRaw(path), FileOf(Model.eeprom)) << last;
    const int n = last + 1;
    ASSERT_EQ(progress.size(), n) << last;
    // The request for the last block follows the file's writing.
    if (n == 8) {
      EXPECT_EQ(progress[0], QStringLiteral("Block 1 of 8 12"));  // 12.5, halves to even
      EXPECT_EQ(progress[2], QStringLiteral("Block 3 of 8 38"));  // 37.5
      EXPECT_EQ(progress[3], QStringLiteral("Block 4 of 8 50"));
    }
    if (n == 256) {
      EXPECT_EQ(progress[0], QStringLiteral("Block 1 of 256 0"));    // 0.39
      EXPECT_EQ(progress[1], QStringLiteral("Block 2 of 256 1"));    // 0.78
      EXPECT_EQ(progress[127], QStringLiteral("Block 128 of 256 50"));
    }
    EXPECT_EQ(progress.back(), QStringLiteral("Writing to file 100"));
    EXPECT_EQ(MessageTexts().last(), QStringLiteral("EEPROM backup finished.")) << last;
    EXPECT_FALSE(SaveEepromForm->Visible());
  }
}

TEST_F(TransferTest, BackupThatFailsSaysWhyAndLeavesNoNewFile) {
  struct Case {
    const char* name;
    std::function<void(zemu::DeviceModel&)> arrange;
    const char* message;
    bool unwritable;
  };
  const std::vector<Case> cases = {
      {"error flag", [](zemu::DeviceModel& m) { m.eepromError = 1; }, "Saving EEPROM failed.", false},
      {"refusal", [](zemu::DeviceModel& m) { m.AnswerWith(0x24, 0x42, zemu::Answer::RejectWith(1)); },
       "No reply from ZOLT!", false},
      {"silence", [](zemu::DeviceModel& m) { m.Silence(0x24, 0x44); }, "No reply from ZOLT!", false},
      {"unwritable path", [](zemu::DeviceModel&) {}, "Saving EEPROM failed.", true},
  };
  for (const Case& c : cases) {
    Model.ClearOverrides();
    Model.eepromError = 0;
    Model.eeprom = Image(3);
    c.arrange(Model);
    const QString path = c.unwritable ? Path("missing/x.qzm") : Path(QStringLiteral("%1.qzm").arg(c.name));
    Dialogs().ClearRecords();
    OnPreferences([&] {
      Dialogs().AnswerFile(path);
      Form2->Button2->Click();
    });
    EXPECT_EQ(MessageTexts(), QStringList{c.message}) << c.name;
    EXPECT_FALSE(QFile::exists(path)) << c.name;
    EXPECT_FALSE(SaveEepromForm->Visible()) << c.name;
    plat::WaitFor(3000);  // a late answer of the controller passes
  }
}

TEST_F(TransferTest, RestoreOfABackupGivesTheControllerTheSameImage) {
  Model.eeprom = Image(12);
  const auto backedUp = Model.eeprom;
  OnPreferences([this] {
    Dialogs().AnswerFile(Path("e.qzm"));
    Form2->Button2->Click();
  });
  Model.eeprom = Image(2);
  Dialogs().ClearRecords();
  QStringList first;
  Emu->SetUnitObserver([&](const zemu::Unit& u) {
    if (u.kind == zemu::UnitKind::RawBlock && first.isEmpty()) first = Lines();
  });
  OnPreferences([this] {
    Dialogs().AnswerFile(Path("e.qzm"));
    Form2->Button3->Click();
    EXPECT_FALSE(Form7->Visible());
    EXPECT_TRUE(STD_Mesg->Visible());
    EXPECT_EQ(STD_Mesg->Label2->Caption(), QStringLiteral("Awaiting Restart Command !"));
  });
  EXPECT_EQ(first, (QStringList{"Restoring system from file", Path("e.qzm"), "Total number of packets 12"}));
  EXPECT_EQ(Form7->Label2->Caption(), QStringLiteral("Packet No. 12 of 12"));
  EXPECT_EQ(Form7->Gauge1->Progress(), 12);
  ASSERT_EQ(Model.eeprom.size(), backedUp.size());
  for (std::size_t i = 0; i < backedUp.size(); ++i) {
    EXPECT_EQ(Model.eeprom[i].address, backedUp[i].address) << i;
    EXPECT_EQ(Model.eeprom[i].bytes, backedUp[i].bytes) << i;
  }
  EXPECT_TRUE(plat::WaitUntil([this] { return Emu->Received().contains(zemu::FromHex("10 04 00 05 31")); }, 2000));
  EXPECT_TRUE(MessageTexts().isEmpty()) << MessageTexts().join('|').toStdString();
}

TEST_F(TransferTest, FlashDownloadSendsEveryRecordResendsRefusedOnesAndEndsWithTheRestart) {
  TQzm qzm;
  for (int i = 0; i < 6; ++i)
    qzm.Add(MakeQzmRecord(static_cast<std::uint32_t>(0x8000 + 0x100 * i), std::vector<std::uint8_t>(150 + 40 * i, 0x10)));
  const QString path = WriteQzm("Flash.qzm", qzm.ToBytes());
  Model.nakBlock = {{2, 1}, {5, 1}};
  FlashFrom(path);
  EXPECT_FALSE(plat::Terminated());
  EXPECT_EQ(Model.transferBlocks.size(), 6u);
  EXPECT_EQ(Model.blockVerdicts, 8);
  const auto units = Emu->Units();
  std::vector<zemu::Unit> seen;
  for (const auto& u : units)
    if (u.kind == zemu::UnitKind::RawBlock || u.kind == zemu::UnitKind::EndOfTransfer || u.kind == zemu::UnitKind::Request)
      seen.push_back(u);
  ASSERT_EQ(seen.size(), 10u);
  EXPECT_EQ(seen[0].cmd, 0x2C);
  EXPECT_EQ(seen[3].wire, seen[4].wire);  // record 2 again, byte for byte
  EXPECT_EQ(seen[7].wire, seen[8].wire);  // the last one as well
  EXPECT_EQ(seen[9].kind, zemu::UnitKind::EndOfTransfer);
  EXPECT_EQ(Form7->Label2->Caption(), QStringLiteral("Packet No. 6 of 6"));
  // The restart closed the form; the reconnect follows.
  EXPECT_FALSE(Form7->Visible());
  EXPECT_TRUE(Link.RestartSeen);
}

TEST_F(TransferTest, RefusedFlashDownloadShowsTheThreeLinesAndEndsTheProgram) {
  TQzm qzm;
  qzm.Add(MakeQzmRecord(0, std::vector<std::uint8_t>{1, 2}));
  const QString path = WriteQzm("Flash.qzm", qzm.ToBytes());
  Model.AnswerWith(0x24, 0x2C, zemu::Answer::RejectWith(1));
  FlashFrom(path);
  EXPECT_TRUE(plat::Terminated());
  EXPECT_EQ(Lines(), (QStringList{"Procedure cancelled", "Due to internal error",
                                  "The program is shutting down, Start and load a new flash !"}));
  EXPECT_EQ(RequestCodes(), QStringList{"24 2c"});  // no close sequence
  EXPECT_EQ(Emu->CountOf(zemu::UnitKind::RawBlock), 0u);
}

TEST_F(TransferTest, ControllerThatStopsAnsweringStopsTheDownloadAndIsToldItsEnd) {
  TQzm qzm;
  for (int i = 0; i < 4; ++i) qzm.Add(MakeQzmRecord(static_cast<std::uint32_t>(i), std::vector<std::uint8_t>{1}));
  const QString path = WriteQzm("Flash.qzm", qzm.ToBytes());
  Model.silentAfterBlocks = 2;
  // The transfer form goes on painting while the wait for record 3 runs.
  struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      paints += e->type() == QEvent::Paint;
      return false;
    }
  } counter;
  Form7->installEventFilter(&counter);
  int paintsInWait = 0;
  QTimer repaint;
  QObject::connect(&repaint, &QTimer::timeout, [&] {
    if (!Link.RawAckWait) return;
    paintsInWait = counter.paints;
    Form7->update();
  });
  repaint.start(20);
  FlashFrom(path);
  repaint.stop();
  Form7->removeEventFilter(&counter);
  // No answer to record 3: the controller is told the end of the download
  // and answers (it restarts); the message names the record and what it
  // means, and the program stays.
  EXPECT_EQ(MessageTexts(), QStringList{"The ZOLT did not answer record 3 of 4; the transfer stopped there. The flash "
                                        "image on the ZOLT is incomplete: download it again."});
  EXPECT_GT(paintsInWait, 0) << "the window repaints during the wait for an acknowledgement";
  EXPECT_EQ(Form7->Label1->Caption(), QStringLiteral("Procedure cancelled"));
  EXPECT_EQ(Form7->Label3->Caption(), QStringLiteral("Due to internal error"));
  EXPECT_FALSE(FUpAfterItsRun) << "the stopped download was told: the form has nothing more to do";
  EXPECT_EQ(Emu->CountOf(zemu::UnitKind::EndOfTransfer), 1u);
  EXPECT_FALSE(Link.RawAckMode);
  EXPECT_TRUE(CheckTimer->Enabled());
  EXPECT_FALSE(plat::Terminated());
}

// While a record waits for its acknowledgement from a silent controller the
// event loop turns: a timer of the windows fires, the transfer form and the
// main window paint, and the progress stands at the records acknowledged.
void TransferTest::ExpectTheWindowsAliveInARecordWait(bool restore) {
  Dialogs().ClearRecords();
  Model.silentAfterBlocks = 2;
  const QString path = WriteQzm("Blocks.qzm", QzmOfRecords(4));
  struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      paints += e->type() == QEvent::Paint;
      return false;
    }
  } form7Paints, form1Paints;
  Form7->installEventFilter(&form7Paints);
  Form1->installEventFilter(&form1Paints);
  int ticksInWait = 0, form7PaintsInWait = 0, form1PaintsInWait = 0, progressInWait = -1;
  int firstTick = -1, firstForm7 = -1, firstForm1 = -1;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (!Link.RawAckWait || Emu->CountOf(zemu::UnitKind::RawBlock) != 3) return;
    if (firstTick < 0) {
      firstTick = 0;
      firstForm7 = form7Paints.paints;
      firstForm1 = form1Paints.paints;
    }
    ++ticksInWait;
    form7PaintsInWait = form7Paints.paints - firstForm7;
    form1PaintsInWait = form1Paints.paints - firstForm1;
    progressInWait = Form7->Gauge1->Progress();
    Form7->update();
    Form1->update();
  });
  tick.start(1);
  if (restore) {
    OnPreferences([&] {
      Dialogs().AnswerFile(path);
      Form2->Button3->Click();
    });
  } else {
    FlashFrom(path);
  }
  tick.stop();
  Form7->removeEventFilter(&form7Paints);
  Form1->removeEventFilter(&form1Paints);
  EXPECT_GT(ticksInWait, 1) << "the timer fires during the wait";
  EXPECT_GT(form7PaintsInWait, 0) << "the transfer form paints during the wait";
  EXPECT_GT(form1PaintsInWait, 0) << "the main window paints during the wait";
  EXPECT_EQ(progressInWait, 2) << "the progress shows the records acknowledged";
  ASSERT_EQ(MessageTexts().size(), 1);
  EXPECT_TRUE(MessageTexts()[0].startsWith(QStringLiteral("The ZOLT did not answer record 3 of 4;")))
      << MessageTexts()[0].toStdString();
  EXPECT_FALSE(plat::Terminated());
  EXPECT_FALSE(restore ? Form7->Visible() : FUpAfterItsRun) << "the stopped transfer was told: the form has nothing more to do";
}

// A controller that hangs in block mode once it fell silent: the stopped
// transfer tells it the end all the same, and as it then answers no poll
// for the reply time the user is told once what to do, in place of a retry
// that cannot work.
TEST_F(TransferTest, AControllerHungInBlockModeIsToldTheEndAndTheUserWhatToDo) {
  const QString path = WriteQzm("Blocks.qzm", QzmOfRecords(4));
  struct Case {
    const char* name;
    bool restore;
    const char* end;  // the end sequence on the wire
  };
  for (const Case& c : {Case{"flash download", false, "10 04 00"}, Case{"restore", true, "10 04 00 05 31"}}) {
    SCOPED_TRACE(c.name);
    Model.silentAfterBlocks = 2;
    Model.hangInBlockMode = true;
    Dialogs().ClearRecords();
    Emu->ClearLog();
    if (c.restore) {
      OnPreferences([&] {
        Emu->ClearLog();
        Dialogs().AnswerFile(path);
        Form2->Button3->Click();
      });
    } else {
      FlashFrom(path);
    }
    EXPECT_EQ(MessageTexts(), QStringList{"The ZOLT did not answer record 3 of 4; the transfer stopped there. The ZOLT "
                                          "does not answer. Switch the ZOLT off and on again."});
    EXPECT_TRUE(Emu->Received().contains(zemu::FromHex(c.end))) << zemu::Hex(Emu->Received()).toStdString();
    EXPECT_EQ(Emu->LinkMode(), zemu::Recogniser::Mode::RawBlocks) << "the controller still hangs";
    // The keep-alive polls the hung controller for more than a reply time:
    // the notice does not come again.
    const qsizetype polls = Emu->Received().count(zemu::FromHex("05 31"));
    ASSERT_TRUE(plat::WaitUntil([&] { return Emu->Received().count(zemu::FromHex("05 31")) >= polls + 6; }, 100000));
    EXPECT_EQ(MessageTexts().size(), 1);
    EXPECT_FALSE(Link.RawAckMode || Link.RawAckWait || Link.RestartExpected);
    EXPECT_FALSE(plat::Terminated());
    Form7->Close();
    EXPECT_TRUE(PowerCycleController());
  }
}

TEST_F(TransferTest, AFlashRecordsWaitForItsAcknowledgementKeepsTheWindowsAlive) {
  ExpectTheWindowsAliveInARecordWait(false);
}

TEST_F(TransferTest, ARestoreRecordsWaitForItsAcknowledgementKeepsTheWindowsAlive) {
  ExpectTheWindowsAliveInARecordWait(true);
}

TEST_F(TransferTest, ControllerThatGoesAwayMidDownloadIsReportedAndTheFormCloses) {
  TQzm qzm;
  for (int i = 0; i < 4; ++i) qzm.Add(MakeQzmRecord(static_cast<std::uint32_t>(i), std::vector<std::uint8_t>{1}));
  const QString path = WriteQzm("Flash.qzm", qzm.ToBytes());
  Model.silentAfterBlocks = 2;
  QTimer close;
  close.setSingleShot(true);
  QObject::connect(&close, &QTimer::timeout, [&] {
    if (Link.RawAckWait && Emu->CountOf(zemu::UnitKind::RawBlock) == 3)
      Emu->ClosePty();
    else
      close.start(10);
  });
  close.start(10);
  FlashFrom(path);
  ASSERT_EQ(MessageTexts().size(), 1);
  EXPECT_TRUE(MessageTexts()[0].startsWith(QStringLiteral("The connection to the controller on ") + Emu->SlavePath() +
                                           QStringLiteral(" was lost: ")))
      << MessageTexts()[0].toStdString();
  EXPECT_FALSE(Form7->Visible());
  EXPECT_FALSE(plat::Terminated());
}

// Each job of the transfer form starts from empty lines and an empty gauge:
// a file refused after a finished restore shows nothing of that restore.
TEST_F(TransferTest, ARefusedFileAfterAFinishedRestoreShowsOnlyItsOwnLines) {
  const QString four = WriteQzm("Four.qzm", QzmOfRecords(4));
  const QString truncated = WriteQzm("Truncated.qzm", QzmOfRecords(1).chopped(1));
  QStringList finished, refused;
  int finishedGauge = -1, refusedGauge = -1;
  bool upWithTheRefusal = false;
  OnPreferences([&] {
    Dialogs().AnswerFile(four);
    Form2->Button3->Click();
    finished = Lines();
    finishedGauge = Form7->Gauge1->Progress();
    Dialogs().AnswerFile(truncated);
    Dialogs().AnswerRunning([&] {
      refused = Lines();
      refusedGauge = Form7->Gauge1->Progress();
      upWithTheRefusal = Form7->Visible();
    });
    Form2->Button3->Click();
    EXPECT_FALSE(Form7->Visible()) << "the refusal was told: the form leaves the Preferences form free";
  });
  EXPECT_EQ(finished, (QStringList{"Restoring system from file", four, "Packet No. 4 of 4"}));
  EXPECT_EQ(finishedGauge, 4);
  EXPECT_EQ(refused, (QStringList{"Procedure cancelled", "", ""}));
  EXPECT_EQ(refusedGauge, 0);
  EXPECT_TRUE(upWithTheRefusal);
  ASSERT_EQ(MessageTexts().size(), 1);
  EXPECT_TRUE(MessageTexts()[0].contains(QStringLiteral("Truncated.qzm"))) << MessageTexts()[0].toStdString();
}

TEST_F(TransferTest, BadFilesAndACancelledDialogSendNothing) {
  TQzm good;
  good.Add(MakeQzmRecord(0x10, std::vector<std::uint8_t>{1, 2, 3}));
  QByteArray wrongSum = good.ToBytes();
  wrongSum[2] = static_cast<char>(wrongSum[2] + 1);
  TQzm big;
  big.Add(MakeQzmRecord(0, std::vector<std::uint8_t>(QzmBlockSize, 0x10)));
  struct Case {
    const char* name;
    QByteArray bytes;  // empty name: the dialog is cancelled
    const char* label1;
  };
  const std::vector<Case> cases = {
      {"truncated", good.ToBytes().chopped(1), "Procedure cancelled"},
      {"wrong checksum", wrongSum, "Procedure cancelled"},
      {"oversized", big.ToBytes(), "Procedure cancelled"},
      {"empty", QByteArray(), "Procedure cancelled"},
      {"", QByteArray(), "Procedure cancelled by user"},
  };
  for (bool restore : {false, true}) {
    for (const Case& c : cases) {
      Dialogs().ClearRecords();
      Model.ClearRequests();
      Emu->ClearLog();
      const auto answerFile = [&] {
        if (*c.name)
          Dialogs().AnswerFile(WriteQzm(QStringLiteral("%1.qzm").arg(c.name), c.bytes));
        else
          Dialogs().CancelFile();
      };
      OnPreferences([&] {
        if (restore) {
          answerFile();
          Form2->Button3->Click();
        } else {
          Dialogs().AnswerForm([&](TForm&) {
            answerFile();
            Form7->Show();
            plat::WaitUntil([] { return !FlashMode && !Form7->Running(); }, 5000);
            EXPECT_FALSE(Form7->Visible()) << c.name;
            return int(mrCancel);
          });
          Form2->Button4->Click();
        }
        // Told, or cancelled by the user: the form leaves the Preferences form free.
        EXPECT_FALSE(Form7->Visible()) << c.name << restore;
      });
      EXPECT_EQ(Form7->Label1->Caption(), QString::fromLatin1(c.label1)) << c.name << restore;
      EXPECT_TRUE(RequestCodes().isEmpty()) << c.name << restore;
      EXPECT_EQ(Emu->CountOf(zemu::UnitKind::RawBlock), 0u) << c.name;
      if (*c.name) {
        ASSERT_EQ(MessageTexts().size(), 1) << c.name;
        EXPECT_TRUE(MessageTexts()[0].contains(QStringLiteral("%1.qzm").arg(c.name))) << c.name;
      }
      EXPECT_FALSE(plat::Terminated());
    }
  }
}

}  // namespace
