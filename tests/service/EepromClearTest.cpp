// "Clear Master EEprom" and "Clear Slave EEprom" against the controller
// emulator: the wire sequences of the master, slave and smaller-model clears
// and their pauses, the erase code from the settings file (never in the
// protocol log, the trace or the diagnostic window), a silent or refusing
// controller.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QDir>
#include <algorithm>
#include <functional>
#include <vector>

#include "device/flows/Comm_eeprom_clear.h"
#include "tests/platform/TestFiles.h"
#include "tests/service/CommandModeFixture.h"

using namespace cmdmodetest;

namespace {

class EepromClearTest : public CommandModeFixture {
 protected:
  void SetUp() override {
    CommandModeFixture::SetUp();
    SetEraseCode(QStringLiteral("EraseCode=4711\n"));
  }

  void SetEraseCode(const QString& service) {
    mainwintest::WriteFile(Folder() + QStringLiteral("/ZOLT_Adm.ini"),
                           QStringLiteral("[USER]\nPort=COM1\nMode=DIRECT\n[SERVICE]\n") + service);
  }

  // Presses the button on Advanced Options, answers the question with Yes.
  void Clear(TButton* TForm2::*button) {
    OnPage(Form2->TabSheet1, [&] {
      Dialogs().AnswerResult(mrYes);
      (Form2->*button)->Click();
    });
  }

  // The wire up to and with the restart request, the polls before the entry left out.
  QStringList ClearWire() const {
    QStringList w = Wire();
    while (!w.isEmpty() && w.first() == QLatin1String("05 31")) w.removeFirst();
    const qsizetype restart = w.indexOf(QStringLiteral("24 31"));
    if (restart >= 0) w = w.mid(0, restart + 1);
    return w;
  }
};

TEST_F(EepromClearTest, MasterAndSlaveClearsSendTheirExactSequenceAndAnnounceTheRestart) {
  struct Case {
    const char* name;
    zemu::DeviceKind kind;
    TButton* TForm2::*button;
    QStringList wire;
    std::vector<int> unitRestarts;
  };
  const QStringList head{"line ", "line E", "line 4711"};
  const std::vector<Case> cases{
      {"solo master", zemu::DeviceKind::Solo, &TForm2::Button28,
       QStringList{"20 20"} + head + QStringList{"default mode", "05 31", "24 31"}, {}},
      {"master with a slave", zemu::DeviceKind::MasterSlave, &TForm2::Button28,
       QStringList{"20 20"} + head + QStringList{"line R1", "default mode", "05 31", "24 31"}, {1}},
      {"slave", zemu::DeviceKind::MasterSlave, &TForm2::Button29,
       QStringList{"20 4c"} + head + QStringList{"line R2", "default mode", "05 31", "24 31"}, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Connect(c.kind);
    Emu->SetRestartPauseMs(100000);  // the restart is looked at apart
    Model.eepromClears = 0;
    Model.unitRestarts.clear();
    Clear(c.button);
    EXPECT_EQ(Text(ClearWire()), Text(c.wire));
    EXPECT_EQ(Model.eepromClears, 1);
    EXPECT_EQ(Model.unitRestarts, c.unitRestarts);
    EXPECT_EQ(Text(MessageTexts()), Text(QStringList{"Are you sure you want to Clear the EEprom ?",
                                           "The EEprom was Cleared. The system will now restart !"}));
    // The pauses: 100 ms before "E" and the code, 10 s for the erase, 1 s before the default-mode text.
    EXPECT_GE(GapMs("line 4711", "default mode"), 11000);
    if (!c.unitRestarts.empty()) {
      EXPECT_GE(GapMs("line 4711", c.wire.at(c.wire.size() - 4)), 10000);
    }
    // Announced: the restart road reconnects; the form is closed on the Welcome page.
    EXPECT_TRUE(Link.RestartExpected);
    EXPECT_FALSE(Form2->Visible());
    EXPECT_TRUE(Form1->TabSheet1->TabVisible());
    EXPECT_FALSE(Link.CommandMode);
    EXPECT_FALSE(Link.CmdLinesOff);
    EXPECT_TRUE(CheckTimer->Enabled());
    Emu->Reset();
    Link.RestartExpected = false;
  }
}

TEST_F(EepromClearTest, TheRestartAfterTheClearReconnects) {
  Connect();
  Clear(&TForm2::Button28);
  ASSERT_TRUE(Link.RestartExpected);
  Model.ClearRequests();
  EXPECT_TRUE(plat::WaitUntil([&] { return !Link.RestartExpected && ZoltSystem && Form1->Visible(); }, Unscaled(5000)));
}

TEST_F(EepromClearTest, TheSmallerModelsClearSendsNoDefaultModeTextNorRestartAndEndsTheProgram) {
  Connect(zemu::DeviceKind::Small);
  Clear(&TForm2::Button28);
  const QStringList w = ClearWire();
  ASSERT_GE(w.size(), 5);
  EXPECT_EQ(Text(w.mid(0, 5)), Text(QStringList{"20 20", "line ", "line E", "line 4711", "05 31"}));
  EXPECT_FALSE(w.contains("default mode"));
  EXPECT_FALSE(w.contains("24 31"));
  // The form's waits: 3 s before "E", 1.5 s before the code.
  EXPECT_GE(GapMs("line ", "line E"), 3000);
  EXPECT_GE(GapMs("line E", "line 4711"), 1500);
  EXPECT_EQ(Text(MessageTexts().mid(0, 2)), Text(QStringList{"Are you sure you want to Clear the EEprom ?",
                                                   "Disconnect the Power for 10 seconds to Reset the Device !"}));
  EXPECT_EQ(Model.eepromClears, 1);
  // The main window's close sequence followed (status level 0, new calls
  // allowed), which the controller, still in its command mode, leaves
  // unanswered; the program ends.
  EXPECT_FALSE(Form2->Visible());
  EXPECT_TRUE(plat::Terminated());
  EXPECT_EQ(STD_Mesg->Label2->Caption(), "Allowing Calls on the system");
  EXPECT_FALSE(Link.CommandMode);
}

TEST_F(EepromClearTest, ASilentControllerEndsTheClearAtEachDeadline) {
  struct Case {
    const char* name;
    QByteArray silentLine;  // "" the greeting after the entry
    bool silentDefaultMode;
    QStringList wire;
  };
  const std::vector<Case> cases{
      {"no greeting", "", false, {"20 20", "line ", "default mode", "05 31"}},
      {"no answer to E", "E", false, {"20 20", "line ", "line E", "default mode", "05 31"}},
      {"no answer to the code", "4711", false, {"20 20", "line ", "line E", "line 4711", "default mode", "05 31"}},
      {"no answer to the default-mode text", "-", true,
       {"20 20", "line ", "line E", "line 4711", "default mode", "05 31"}},
  };
  Connect();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model.silentLines = {c.silentLine};
    Emu->SetUnitObserver([&](const zemu::Unit& u) {
      if (c.silentDefaultMode && u.kind == zemu::UnitKind::DefaultModeText) Emu->SetSilent(true);
    });
    QElapsedTimer clock;
    clock.start();
    Clear(&TForm2::Button28);
    Emu->SetUnitObserver(nullptr);
    Emu->SetSilent(false);
    plat::WaitUntil([&] { return ClearWire() == c.wire; }, Unscaled(1000));  // the poll's bytes on their way
    EXPECT_EQ(Text(ClearWire()), Text(c.wire));
    EXPECT_EQ(Text(MessageTexts()), Text(QStringList{"Are you sure you want to Clear the EEprom ?",
                                           "The ZOLT did not answer. The EEprom clear was stopped !"}));
    EXPECT_EQ(Model.eepromClears, c.silentDefaultMode ? 1 : 0);
    EXPECT_FALSE(Link.RestartExpected);
    EXPECT_FALSE(Link.CommandMode);
    EXPECT_TRUE(CheckTimer->Enabled());
    EXPECT_TRUE(Form2->isEnabled());
    // Each wait ends at its 10 s.
    EXPECT_GE(double(clock.elapsed()) / Scale, 10000);
    Model.eepromClears = 0;
    Emu->Reset();
  }
}

TEST_F(EepromClearTest, ARefusedCommandModeSendsNothingMore) {
  Connect();
  Model.Silence(0x20, 0x20);
  Clear(&TForm2::Button28);
  EXPECT_EQ(ClearWire().filter(QRegularExpression("^(line|default|2)")), QStringList{"20 20"});
  EXPECT_EQ(Text(MessageTexts()), Text(QStringList{"Are you sure you want to Clear the EEprom ?",
                                         "The ZOLT did not enter its command mode. The function was not carried out."}));
  EXPECT_TRUE(CheckTimer->Enabled());
}

TEST_F(EepromClearTest, WithoutFourDigitsInEraseCodeNothingIsSentAndTheKeyIsNamed) {
  Connect();
  for (const char* service : {"", "EraseCode=\n", "EraseCode=123\n", "EraseCode=12345\n", "EraseCode=47a1\n"}) {
    SCOPED_TRACE(service);
    SetEraseCode(QString::fromLatin1(service));
    OnPage(Form2->TabSheet1, [&] { Form2->Button28->Click(); });
    EXPECT_TRUE(ClearWire().filter(QRegularExpression("^(line|default|2)")).isEmpty()) << ClearWire().join(',').toStdString();
    ASSERT_EQ(MessageTexts().size(), 1);
    EXPECT_TRUE(MessageTexts().first().contains("\"EraseCode\""));
    EXPECT_TRUE(MessageTexts().first().contains("[SERVICE]"));
    EXPECT_TRUE(CheckTimer->Enabled());
  }
  QFile::remove(Folder() + QStringLiteral("/ZOLT_Adm.ini"));
  OnPage(Form2->TabSheet1, [&] { Form2->Button28->Click(); });
  EXPECT_TRUE(ClearWire().filter(QRegularExpression("^(line|default|2)")).isEmpty());
}

// A settings file that cannot be read gives no erase code: the clear says why
// (not that no code is set) and sends nothing.
TEST_F(EepromClearTest, ASettingsFileThatCannotBeReadSaysWhyAndSendsNothing) {
  Connect();
  const QString path = Folder() + QStringLiteral("/ZOLT_Adm.ini");
  const QByteArray settings = "[USER]\nPort=COM1\nMode=DIRECT\n[SERVICE]\nEraseCode=4711\n";
  for (const testfiles::TUnreadableFile& c : testfiles::UnreadableFiles(path, settings)) {
    SCOPED_TRACE(c.name);
    if (!c.make()) continue;
    Dialogs().ClearRecords();
    OnPage(Form2->TabSheet1, [&] { Form2->Button28->Click(); });
    EXPECT_TRUE(ClearWire().filter(QRegularExpression("^(line|default|2)")).isEmpty()) << ClearWire().join(',').toStdString();
    const QStringList texts = MessageTexts();
    ASSERT_EQ(texts.size(), 1) << texts.join('|').toStdString();
    EXPECT_TRUE(texts[0].startsWith("The settings file cannot be read: ")) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains(c.telling, Qt::CaseInsensitive)) << texts[0].toStdString();
    EXPECT_TRUE(CheckTimer->Enabled());
  }
  testfiles::Clear(path);
  SetEraseCode(QStringLiteral("EraseCode=4711\n"));
}

TEST_F(EepromClearTest, AnsweringNoSendsNothingAndLeavesTheKeepAliveOn) {
  Connect();
  OnPage(Form2->TabSheet1, [&] {
    Dialogs().AnswerResult(mrNo);
    Form2->Button28->Click();
  });
  EXPECT_TRUE(ClearWire().filter(QRegularExpression("^(line|default|2)")).isEmpty());
  EXPECT_EQ(Text(MessageTexts()), Text(QStringList{"Are you sure you want to Clear the EEprom ?"}));
  EXPECT_TRUE(CheckTimer->Enabled());
}

TEST_F(EepromClearTest, TheCodeNeverReachesTheLogTheTraceOrTheMemo) {
  LogEnabled = true;
  OpenLink(Emu->SlavePath());
  TTraceRecorder trace;
  Connect();
  if (Form10) Form10->Memo1->Clear();
  Clear(&TForm2::Button28);
  ASSERT_EQ(Model.eepromClears, 1);
  QFile logFile(Folder() + QStringLiteral("/Wheeee.txt"));
  ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
  const QByteArray log = logFile.readAll();
  ASSERT_FALSE(log.isEmpty());
  const QString traced = trace.lines.join('\n');
  ASSERT_FALSE(traced.isEmpty());
  for (const char* form : {"4711", "52 55 49 49", "34 37 31 31"}) {
    EXPECT_FALSE(log.contains(form)) << form;
    EXPECT_FALSE(traced.contains(QLatin1String(form))) << form;
  }
  // The controller's echo of the code shows masked; the rest of its text is there.
  const QString memo = Form10->Memo1->Lines().Text();
  EXPECT_FALSE(memo.contains("4711"));
  EXPECT_TRUE(memo.contains("code:****")) << memo.toStdString();
  EXPECT_TRUE(memo.contains("EEPROM cleared"));
  // Nor does the link keep it.
  EXPECT_EQ(std::count(Link.SendBuf.begin(), Link.SendBuf.end(), std::uint8_t('7')), 0);
}

TEST_F(EepromClearTest, AWrongCodeIsRefusedByTheControllerAndShowsMaskedInTheMemo) {
  SetEraseCode(QStringLiteral("EraseCode= 1234 \n"));  // blanks around a value do not count
  Connect();
  if (Form10) Form10->Memo1->Clear();
  Clear(&TForm2::Button28);
  EXPECT_EQ(Model.eepromClears, 0);
  EXPECT_TRUE(Wire().contains("line 1234"));
  const QString memo = Form10->Memo1->Lines().Text();
  EXPECT_TRUE(memo.contains("code:****")) << memo.toStdString();
  EXPECT_TRUE(memo.contains("Wrong code, EEPROM not cleared"));
  EXPECT_FALSE(memo.contains("1234"));
}

// The echo mask over the pieces of command-mode text as the engine hands them
// on: a piece that continues a line comes with CmdLineOpen set.
TEST(SecretEchoMaskTest, EchoesOfTheCodeShowMaskedHoweverTheTextIsSplit) {
  struct Case {
    const char* name;
    QStringList pieces;  // a piece ending in '\n' closes its line
    QStringList shown;   // the lines as the memo shows them
  };
  const std::vector<Case> cases{
      {"whole", {"4711\n"}, {"****"}},
      {"after a prompt", {"code:4711 ok\n"}, {"code:**** ok"}},
      {"split in two", {"code:47", "11\n"}, {"code:****"}},
      {"byte by byte", {"4", "7", "1", "1", " done\n"}, {"**** done"}},
      {"inside a word", {"R4711x and 4711\n"}, {"R****x and ****"}},
      // A piece's end may be a line's end or not: a prefix there is masked.
      {"a prefix at a piece's end", {"47\n", "next\n"}, {"**", "next"}},
      {"a number that only begins alike", {"Code 47", "99\n"}, {"Code **99"}},
      {"other digits", {"R1 12 0047\n"}, {"R1 12 0047"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList lines;
    bool open = false;
    const TCmdLineHandler masked = MaskedLines(QStringLiteral("4711"), [&](const QString& piece) {
      if (Link.CmdLineOpen && !lines.isEmpty())
        lines.last() += piece;
      else
        lines << piece;
    });
    Link.CmdLineOpen = false;
    for (const QString& piece : c.pieces) {
      const bool ends = piece.endsWith('\n');
      masked(ends ? piece.chopped(1) : piece);
      Link.CmdLineOpen = !ends;
      open = !ends;
    }
    EXPECT_FALSE(open);
    EXPECT_EQ(lines, c.shown);
  }
  Link.CmdLineOpen = false;
}

}  // namespace
