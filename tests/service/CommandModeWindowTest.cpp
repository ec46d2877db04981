// The command-mode window against the controller emulator: the way into the
// terminal on the master and the slave, typed lines and the controller's
// text, Default mode (also after a connect that found command mode), and the
// flash download that the controller asks for from command mode.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include "device/events/DeviceTexts.h"
#include "device/flows/Comm_autoflash.h"
#include "device/formats/ZelkBinary.h"
#include "emulator/DeviceKinds.h"
#include "frame/language.h"
#include "service/ZOLT_Com.h"
#include "tests/mainwin/MainWindowFixture.h"
#include "tests/platform/TestFiles.h"

using namespace mainwintest;

namespace {

QByteArray Hex(const char* text) { return zemu::FromHex(QString::fromLatin1(text)); }

QStringList MemoLines() {
  QStringList lines;
  for (int i = 0; i < Sio->Memo1->Lines().Count(); ++i) lines << Sio->Memo1->Lines().Strings(i);
  return lines;
}

QString LastMemoLine() {
  const QStringList lines = MemoLines();
  return lines.isEmpty() ? QString() : lines.last();
}

class CommandModeWindowTest : public MainWindowFixture {
 protected:
  void TearDown() override {
    Emu->SetUnitObserver({});
    Sio->Timer1->SetEnabled(false);
    Sio->Timer2->SetEnabled(false);
    Sio->Timer2->SetInterval(3500);
    Sio->Hide();
    plat::ResetTerminated();
    MainWindowFixture::TearDown();
  }

  void Connected(zemu::DeviceKind kind = zemu::DeviceKind::Solo) {
    ASSERT_NO_FATAL_FAILURE(ConnectAs(kind));
    Model.ClearRequests();
    Dialogs().ClearRecords();
  }

  // Options > Commandmode, then the master's or the slave's terminal; the log
  // starts with the terminal's first byte.
  void OpenTerminal(bool slave = false) {
    Form1->UploadBackup1Click();
    ASSERT_TRUE(Sio->Visible());
    // What the main window still reads has ended.
    ASSERT_TRUE(plat::WaitUntil([] { return !LinkBusy(); }, RealMs(10000)));
    Emu->ClearLog();
    (slave ? Sio->Button1 : Sio->Button5)->Click();
    // The controller's prompt for the lone CR.
    plat::WaitUntil([] { return LastMemoLine() == QStringLiteral(">"); }, RealMs(2000));
  }

  // Program milliseconds for Ms real ones (the program's waits are scaled).
  int RealMs(int Ms) const { return static_cast<int>(Ms / Scale); }

  // The emulator has written everything and the program has read it.
  void Settle() {
    plat::WaitUntil([this] { return Emu->OutputIdle(); }, RealMs(2000));
    plat::WaitFor(RealMs(40));
  }

  QString FlashPath() const { return Folder() + QStringLiteral("/Flash.qzm"); }
};

// A record whose framed form takes Framed bytes (no DLE in it).
TQzmRecord RecordOfFramedSize(int Framed, std::uint32_t Address) {
  for (std::uint8_t fill = 0x41;; ++fill) {
    TQzmRecord r = MakeQzmRecord(Address, std::vector<std::uint8_t>(static_cast<std::size_t>(Framed - 9), fill));
    if (FramedSize(r) == Framed) return r;
  }
}

TEST_F(CommandModeWindowTest, IdleWindowOffersTheSlaveOnlyOnTheLargerModels) {
  struct Case {
    zemu::DeviceKind kind;
    bool slaveButton;
    const char* caption;
  };
  for (const Case& c : {Case{zemu::DeviceKind::Solo, true, "Master Command Mode"},
                        Case{zemu::DeviceKind::Small, false, "Command mode"}}) {
    Sio->Button5->SetCaption(QStringLiteral("Command mode"));
    Connected(c.kind);
    Form1->UploadBackup1Click();
    EXPECT_TRUE(Sio->Visible());
    EXPECT_FALSE(Form1->Visible());
    EXPECT_EQ(Sio->Caption(), QStringLiteral("Commandmode"));
    EXPECT_EQ(Sio->size(), QSize(352, 204));
    EXPECT_EQ(Sio->Button1->Visible(), c.slaveButton);
    EXPECT_EQ(Sio->Button5->Caption(), QString::fromLatin1(c.caption));
    EXPECT_FALSE(Sio->Memo1->Visible());
    EXPECT_FALSE(Sio->Label1->Visible());
    EXPECT_FALSE(CheckTimer->Enabled());
    // No title-bar buttons: only Default mode closes the window.
    EXPECT_FALSE(Sio->windowFlags() & Qt::WindowCloseButtonHint);
    Sio->Hide();
  }
}

TEST_F(CommandModeWindowTest, TerminalEntersCommandModeOnTheMasterOrTheSlave) {
  struct Case {
    bool slave;
    QByteArray request;
    const char* label;
  };
  const std::vector<Case> cases = {
      {false, Hex("00 20 20 00 10 1E 40"), "Master ZOLT"},
      {true, Hex("00 20 4C 20") + "ZOLT no. 2 go in Command mode" + Hex("20 20 0D 10 1E 30"), "Slave ZOLT"},
  };
  Connected(zemu::DeviceKind::MasterSlave);
  for (const Case& c : cases) {
    OpenTerminal(c.slave);
    // The request through the handshake, the end of the exchange, a lone CR.
    const QByteArray wire = Emu->Received();
    EXPECT_TRUE(wire.startsWith(Hex("05 32 06") + c.request) || wire.contains(Hex("05 32") + c.request))
        << wire.toHex(' ').toStdString();
    EXPECT_TRUE(wire.endsWith(c.request + Hex("10 17 00 0D"))) << wire.toHex(' ').toStdString();
    EXPECT_EQ(Sio->Label7->Caption(), QString::fromLatin1(c.label));
    EXPECT_EQ(Sio->size(), QSize(683, 600));
    for (QWidget* w : std::initializer_list<QWidget*>{Sio->Memo1, Sio->Edit1, Sio->Button8, Sio->Button9, Sio->Button2})
      EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
    EXPECT_FALSE(Sio->Button5->isVisible());
    EXPECT_FALSE(Sio->Button1->isVisible());
    EXPECT_EQ(LastMemoLine(), QStringLiteral(">"));
    EXPECT_TRUE(Link.CommandMode);
    Sio->Button9->Click();
    ASSERT_FALSE(Link.CommandMode);
  }
}

TEST_F(CommandModeWindowTest, EntryWhileAnotherExchangeHoldsTheLinkIsRefusedAndSaysSo) {
  Connected(zemu::DeviceKind::MasterSlave);
  Form1->UploadBackup1Click();
  ASSERT_TRUE(plat::WaitUntil([] { return !LinkBusy(); }, RealMs(10000)));
  // The press comes while the status level read waits for its reply.
  const QSize idle = Sio->size();
  Emu->ClearLog();
  for (TButton* entry : {Sio->Button5, Sio->Button1}) {
    SCOPED_TRACE(entry->objectName().toStdString());
    bool pressed = false;
    QTimer::singleShot(0, [&] {
      EXPECT_TRUE(LinkBusy());
      entry->Click();
      pressed = true;
    });
    EXPECT_GE(ReadStatusMessageLevel(), 0);
    ASSERT_TRUE(pressed);
  }
  EXPECT_EQ(MessageTexts(), QStringList(2, Form14->lblLinkBusy->Caption()));
  // The window still offers its two entries; neither asked the controller.
  EXPECT_EQ(Sio->size(), idle);
  EXPECT_FALSE(Sio->Memo1->isVisible());
  EXPECT_TRUE(Sio->Button5->isVisible());
  EXPECT_TRUE(Sio->Button1->isVisible());
  EXPECT_FALSE(Link.CommandMode);
  EXPECT_FALSE(Emu->Received().contains(Hex("00 20 20 00 10 1E 40"))) << Emu->Received().toHex(' ').toStdString();
  EXPECT_FALSE(Emu->Received().contains("Command mode"));
  // With the link free again the same press opens the terminal.
  OpenTerminal();
  EXPECT_EQ(LastMemoLine(), QStringLiteral(">"));
  Sio->Button9->Click();
}

TEST_F(CommandModeWindowTest, TypedLinesGoOutWithCrAndTheControllersTextFillsTheMemo) {
  Connected();
  for (const char* lineEnd : {"\r\n", "\n"}) {
    Emu->SetTextLineEnd(lineEnd);
    OpenTerminal();
    Emu->ClearLog();
    Sio->Edit1->setFocus();
    // Typed as keys: the text and CR go out, the line is emptied, Enter is not inserted.
    for (const char* key : {"a", "b", "c", "\r"}) {
      QKeyEvent press(QEvent::KeyPress, *key == '\r' ? Qt::Key_Return : Qt::Key_A + (*key - 'a'), Qt::NoModifier,
                      QString::fromLatin1(key));
      QCoreApplication::sendEvent(Sio->Edit1, &press);
    }
    EXPECT_EQ(Sio->Edit1->Text(), QString());
    Settle();
    EXPECT_EQ(Emu->Received(), QByteArray("abc\r"));
    Emu->ClearLog();
    Sio->Memo1->Clear();
    Sio->Edit1->SetText(QStringLiteral("Y 5"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(Sio->Edit1, &enter);
    EXPECT_EQ(Sio->Edit1->Text(), QString());
    // The memo was cleared while the prompt's line was open: the answer's first line end closes it.
    const QStringList answer{QString(), QStringLiteral("Ring delay 100 ms"), QStringLiteral(">")};
    EXPECT_TRUE(plat::WaitUntil([&] { return MemoLines() == answer; }, RealMs(2000)))
        << MemoLines().join('|').toStdString() << lineEnd;
    EXPECT_EQ(Emu->Received(), QByteArray("Y 5\r"));
    // Clear Screen empties the memo and sends a blank line, also when the memo is empty.
    for (int i = 0; i < 2; ++i) {
      Emu->ClearLog();
      Sio->Button2->Click();
      EXPECT_TRUE(MemoLines().isEmpty());
      Settle();
      EXPECT_EQ(Emu->Received(), QByteArray(" \r"));
    }
    Sio->Button9->Click();
  }
  Emu->SetTextLineEnd("\r\n");
}

TEST_F(CommandModeWindowTest, ControllerPiecesBecomeMemoLines) {
  Connected();
  OpenTerminal();
  struct Case {
    const char* name;
    QList<QByteArray> pieces;
    QStringList lines;
  };
  const std::vector<Case> cases = {
      {"piece without line end, then its end", {"abc", "def\n"}, {"abcdef"}},
      {"CR LF", {"Version 2.10\r\n"}, {"Version 2.10"}},
      {"LF only", {"one\ntwo\n"}, {"one", "two"}},
      {"LF CR is one line end", {"one\n\rtwo\n"}, {"one", "two"}},
      {"empty lines", {"\r\n", "\n", "\r\n"}, {}},
      {"several lines and an open piece", {"a\r\nb\r\nc"}, {"a", "b", "c"}},
  };
  for (const Case& c : cases) {
    Sio->Memo1->Clear();
    for (const QByteArray& piece : c.pieces) {
      Emu->SendRaw(piece);
      Settle();
    }
    EXPECT_EQ(MemoLines(), c.lines) << c.name;
  }
}

TEST_F(CommandModeWindowTest, DefaultModeLeavesCommandModePollsAndClosesTheWindow) {
  Connected();
  for (bool silent : {false, true}) {
    OpenTerminal();
    Emu->ClearLog();
    Dialogs().ClearRecords();
    Emu->SetSilent(silent);
    Sio->Button9->Click();
    Settle();
    EXPECT_FALSE(Sio->Visible());
    EXPECT_TRUE(Form1->Visible());
    EXPECT_TRUE(Form1->isEnabled());
    EXPECT_FALSE(Link.CommandMode);
    EXPECT_FALSE(Link.CmdLinesOff);
    EXPECT_TRUE(CheckTimer->Enabled());
    const QByteArray wire = Emu->Received();
    ASSERT_TRUE(wire.startsWith(zemu::DefaultModeText() + Hex("05 31"))) << wire.toHex(' ').toStdString();
    if (silent) {
      EXPECT_EQ(MessageTexts(), QStringList{"The ZOLT did not answer the return to default mode."});
      Emu->SetSilent(false);
      continue;
    }
    EXPECT_TRUE(MessageTexts().isEmpty());
    // The poll comes one pause (Timer2, 3500 ms) after the controller's answer.
    const auto polls = Emu->UnitsOf(zemu::UnitKind::Poll);
    ASSERT_FALSE(Emu->Writes().empty());
    ASSERT_FALSE(polls.empty());
    EXPECT_GE(polls.front().atUs - Emu->Writes().front().atUs, static_cast<qint64>(3500 * Scale * 1000));
    // The keep-alive polls resume and the controller answers them in the framed protocol.
    plat::WaitFor(10000);
    EXPECT_GE(Emu->CountOf(zemu::UnitKind::Poll), 3u);
    EXPECT_EQ(Emu->LinkMode(), zemu::Recogniser::Mode::Framed);
  }
}

TEST_F(CommandModeWindowTest, AfterAConnectThatFoundCommandModeDefaultModeConnects) {
  ReleaseDeviceModel();  // as at the program's start
  zemu::ApplyKind(Model, zemu::DeviceKind::Solo);
  // The controller is in command mode and stays there through the probe's default-mode text.
  bool entered = false;
  Emu->SetUnitObserver([&](const zemu::Unit& u) {
    if (u.kind == zemu::UnitKind::DefaultModeText && !entered) {
      entered = true;
      Emu->EnterTextMode("\r\n>");
    }
  });
  ConnectWindow();
  ASSERT_TRUE(entered);
  EXPECT_FALSE(ZoltSystem);
  EXPECT_FALSE(plat::Terminated());
  ASSERT_TRUE(Sio->Visible());
  EXPECT_EQ(Sio->size(), QSize(350, 250));
  EXPECT_TRUE(Sio->Button5->isVisible());
  EXPECT_FALSE(Sio->Memo1->isVisible());
  EXPECT_FALSE(Form1->isEnabled());
  Settle();
  // Already in text mode: the terminal writes only the CR, no request.
  Emu->ClearLog();
  Sio->Button5->Click();
  EXPECT_EQ(Emu->Received(), QByteArray("\r"));
  EXPECT_EQ(Sio->Label7->Caption(), QStringLiteral("Master ZOLT"));
  EXPECT_TRUE(plat::WaitUntil([] { return LastMemoLine() == QStringLiteral(">"); },
                              RealMs(2000)));
  // Default mode takes the controller back; without a device model the connect runs again.
  Model.ClearRequests();
  Sio->Button9->Click();
  EXPECT_FALSE(Sio->Visible());
  EXPECT_TRUE(ZoltSystem);
  EXPECT_TRUE(Form1->isEnabled());
  EXPECT_TRUE(Form1->Visible());
  EXPECT_FALSE(Model.Requests().empty());
  EXPECT_FALSE(plat::Terminated());
  EXPECT_TRUE(MessageTexts().isEmpty()) << MessageTexts().join('|').toStdString();
}

TEST_F(CommandModeWindowTest, BadFlashFileOrRepeatedRequestPutNothingMoreOnTheWire) {
  Connected();
  OpenTerminal();
  TQzm good;
  good.Add(MakeQzmRecord(0x100, std::vector<std::uint8_t>{1, 2, 3}));
  QByteArray wrongSum = good.ToBytes();
  wrongSum[2] = static_cast<char>(wrongSum[2] + 1);
  // A file that is there and cannot be read says why after the qzm label; only
  // an absent one keeps the window's own text.
  const QString cannotRead = DeviceText(TDeviceText::lblQzmCannotRead).arg(AutoFlashFileName());
  struct Case {
    const char* name;
    std::function<bool()> make;  // false: the case cannot be made here
    QString message;             // the whole message, or its start when telling is set
    const char* telling = nullptr;
  };
  const auto bytes = [this](const QByteArray& b) {
    return [this, b] { testfiles::WriteRaw(FlashPath(), b); return true; };
  };
  std::vector<Case> cases = {
      {"missing", [] { return true; }, QStringLiteral("File do not exists !!!")},
      {"wrong checksum", bytes(wrongSum), QStringLiteral("Record 1 of %1 has a wrong checksum; nothing was sent.")},
      {"truncated", bytes(good.ToBytes().chopped(1)), QStringLiteral("%1 ends inside record 1; nothing was sent.")},
  };
  for (const testfiles::TUnreadableFile& file : testfiles::UnreadableFiles(FlashPath(), good.ToBytes()))
    cases.push_back({file.name, file.make, cannotRead, file.telling});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testfiles::Clear(FlashPath());
    if (!c.make()) continue;
    Emu->ClearLog();
    Dialogs().ClearRecords();
    Sio->Memo1->Clear();
    Model.RequestFlashDownload();
    ASSERT_TRUE(plat::WaitUntil([this] { return !MessageTexts().isEmpty(); }, RealMs(5000))) << c.name;
    const QString expected = c.message.contains("%1") ? c.message.arg(AutoFlashFileName()) : c.message;
    if (c.telling) {
      ASSERT_EQ(MessageTexts().size(), 1);
      EXPECT_TRUE(MessageTexts()[0].startsWith(expected + " ")) << MessageTexts()[0].toStdString();
      EXPECT_TRUE(MessageTexts()[0].contains(c.telling, Qt::CaseInsensitive)) << MessageTexts()[0].toStdString();
    } else {
      EXPECT_EQ(MessageTexts(), QStringList{expected}) << c.name;
    }
    EXPECT_EQ(LastMemoLine(), AutoFlashFileName()) << c.name;
    Settle();
    EXPECT_TRUE(Emu->Received().isEmpty()) << c.name << Emu->Received().toHex(' ').toStdString();
    EXPECT_FALSE(Sio->FlashDownloadArmed());
    EXPECT_FALSE(Sio->Label1->Visible());
    EXPECT_TRUE(Link.CommandMode);
  }
  testfiles::Clear(FlashPath());

  // A good file: a request repeated during the wait and during the pause starts nothing more.
  TQzm qzm;
  for (int i = 0; i < 3; ++i) qzm.Add(MakeQzmRecord(0x200u * i, std::vector<std::uint8_t>(20, std::uint8_t(i))));
  testfiles::WriteRaw(FlashPath(), qzm.ToBytes());
  Emu->ClearLog();
  Dialogs().ClearRecords();
  Sio->Memo1->Clear();
  // The download runs inside the program's event loop: the repeats come from there.
  int requests = 0;
  QTimer repeat;
  QObject::connect(&repeat, &QTimer::timeout, [&] {
    const bool inPause = LastMemoLine() == AutoFlashFileName() && Emu->CountOf(zemu::UnitKind::TextAck) == 0;
    if (requests == 1 || (requests == 2 && inPause)) {  // in the 5 s before the download, in the 6 s pause
      Model.RequestFlashDownload();
      ++requests;
    }
  });
  Model.RequestFlashDownload();
  requests = 1;
  repeat.start(1);
  EXPECT_TRUE(plat::WaitUntil([] { return plat::Terminated(); }, RealMs(10000)));
  repeat.stop();
  EXPECT_EQ(requests, 3);
  EXPECT_EQ(Emu->CountOf(zemu::UnitKind::TextAck), 1u);
  EXPECT_EQ(Emu->CountOf(zemu::UnitKind::RawBlock), 3u);
  EXPECT_EQ(Model.transferBlocks.size(), 3u);
  EXPECT_EQ(Emu->CountOf(zemu::UnitKind::EndOfTransfer), 1u);
  EXPECT_EQ(MemoLines().count(AutoFlashFileName()), 1);
}

TEST_F(CommandModeWindowTest, StoppedDownloadLeavesRawModeAndTellsTheControllerItsEnd) {
  Connected();
  TQzm qzm;
  for (int i = 0; i < 3; ++i) qzm.Add(MakeQzmRecord(0x100u * i, std::vector<std::uint8_t>(10, 0x55)));
  testfiles::WriteRaw(FlashPath(), qzm.ToBytes());
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* message;
    std::size_t blocks;  // written before the stop
    const char* left;
  };
  const std::vector<Case> cases = {
      {"no verdict", [this] { Model.silentAfterBlocks = 1; }, "Somethings fishy", 2, "2"},
      {"refused too often", [this] { Model.nakBlock = {{0, MaxBlockRefusals + 5}}; },
       "The flash download was stopped.", MaxBlockRefusals, "3"},
      {"hung in block mode",
       [this] {
         Model.silentAfterBlocks = 1;
         Model.hangInBlockMode = true;
       },
       "The ZOLT does not answer. Switch the ZOLT off and on again.", 2, "2"},
  };
  for (const Case& c : cases) {
    OpenTerminal();
    Model.silentAfterBlocks = -1;
    Model.hangInBlockMode = false;
    Model.nakBlock.clear();
    c.arrange();
    Emu->ClearLog();
    Dialogs().ClearRecords();
    Model.RequestFlashDownload();
    ASSERT_TRUE(plat::WaitUntil([this] { return !MessageTexts().isEmpty(); }, RealMs(20000))) << c.name;
    EXPECT_EQ(MessageTexts(), QStringList{c.message}) << c.name;
    Settle();
    EXPECT_EQ(Emu->CountOf(zemu::UnitKind::RawBlock), c.blocks) << c.name;
    EXPECT_EQ(Emu->CountOf(zemu::UnitKind::EndOfTransfer), 1u) << c.name;
    EXPECT_EQ(Sio->Label2->Caption(), QString::fromLatin1(c.left)) << c.name;
    EXPECT_FALSE(Link.RawAckMode || Link.RawAck || Link.RawAckWait || Link.RestartExpected) << c.name;
    // Polling resumes; the program goes on.
    EXPECT_TRUE(CheckTimer->Enabled()) << c.name;
    EXPECT_FALSE(plat::Terminated()) << c.name;
    // The controller is power-cycled out of its block mode, and the user
    // leaves the terminal by Default mode: the window closes and the link
    // polls again, so the next case starts from the main window as a user's
    // next download would.
    Emu->Reset();
    Dialogs().ClearRecords();
    Sio->Button9->Click();
    EXPECT_TRUE(Dialogs().Records().empty()) << c.name << ": " << MessageTexts().join(QStringLiteral(" | ")).toStdString();
    ASSERT_FALSE(Sio->Visible()) << c.name;
    ASSERT_TRUE(Form1->Visible()) << c.name;
  }
}

// The real intervals at half: the 25 ms gaps between pieces stay well above
// the pauses a loaded machine puts into the pseudo-terminal's delivery.
class AutoFlashTimingTest : public CommandModeWindowTest {
 protected:
  AutoFlashTimingTest() { Scale = 0.5; }
};

TEST_F(AutoFlashTimingTest, DownloadSendsTheBlocksInPiecesResendsARefusedOneAndEndsTheProgram) {
  Connected();
  OpenTerminal();
  TQzm qzm;
  qzm.Add(MakeQzmRecord(0x1000, std::vector<std::uint8_t>(40, 0x10)));
  qzm.Add(RecordOfFramedSize(450, 0x20000));
  qzm.Add(MakeQzmRecord(0x3000, std::vector<std::uint8_t>{7, 8, 9}));
  testfiles::WriteRaw(FlashPath(), qzm.ToBytes());
  Model.nakBlock = {{2, 1}};
  QStringList blocksLeft;
  Emu->SetUnitObserver([&](const zemu::Unit& u) {
    if (u.kind == zemu::UnitKind::RawBlock) blocksLeft << Sio->Label2->Caption();
  });
  Emu->ClearLog();
  Model.RequestFlashDownload();
  ASSERT_TRUE(plat::WaitUntil([] { return plat::Terminated(); }, RealMs(30000)));
  EXPECT_TRUE(Dialogs().Records().empty());
  EXPECT_EQ(LastMemoLine(), AutoFlashFileName());
  EXPECT_EQ(Sio->Label1->Caption(), QStringLiteral("System restarting !!!"));
  EXPECT_EQ(Sio->Label2->Caption(), QString());
  EXPECT_EQ(blocksLeft, (QStringList{"3", "2", "1", "1"}));
  EXPECT_FALSE(Link.RawAckMode || Link.RawAck || Link.RawAckWait || Link.CommandMode);

  // On the wire: 06, the three records (the last one twice), 10 04 00.
  const auto blocks = Emu->UnitsOf(zemu::UnitKind::RawBlock);
  ASSERT_EQ(blocks.size(), 4u);
  EXPECT_EQ(blocks[2].wire, blocks[3].wire);
  QByteArray expected = Hex("06");
  for (const auto& b : blocks) expected += b.wire;
  expected += Hex("10 04 00");
  EXPECT_EQ(Emu->Received(), expected);
  EXPECT_EQ(Model.transferBlocks.size(), 3u);

  // Every byte's arrival time, from the emulator's reads.
  std::vector<qint64> at;
  for (const auto& a : Emu->Arrivals()) at.insert(at.end(), static_cast<std::size_t>(a.bytes.size()), a.atUs);
  ASSERT_EQ(at.size(), static_cast<std::size_t>(expected.size()));
  const auto scaledUs = [this](int ms) { return static_cast<qint64>(ms * Scale * 1000); };
  // The 450-byte block: 200 bytes, 25 ms, 200 bytes, 25 ms, the last 50.
  // Each piece is one write, but under load the pseudo-terminal may hand a
  // piece's tail over late, up to the next piece; so the gaps are measured
  // from piece start to piece start. The emulator reads a piece some
  // hundred microseconds after it went out, on a loaded machine now and then
  // a few milliseconds: a piece start is held to 70 % of the pause after the
  // one before (without the pause the two would be microseconds apart). That
  // waits never end early is the timers' own test.
  ASSERT_EQ(blocks[1].wire.size(), 450);
  const std::size_t start = 1 + static_cast<std::size_t>(blocks[0].wire.size());
  for (std::size_t cut : {start + 200, start + 400})
    EXPECT_GE(at[cut] - at[cut - 200], scaledUs(25) * 7 / 10) << cut;
  // The refusal: the same record again 2000 ms after the 15.
  qint64 nakAt = -1;
  for (const auto& w : Emu->Writes())
    if (w.bytes == Hex("15")) nakAt = w.atUs;
  ASSERT_GE(nakAt, 0);
  const std::size_t resent = expected.size() - 3 - static_cast<std::size_t>(blocks[3].wire.size());
  EXPECT_GE(at[resent] - nakAt, scaledUs(2000));
  // The ACK after the 5 s start delay and the 6 s pause.
  ASSERT_FALSE(Emu->Writes().empty());
  EXPECT_GE(at[0] - Emu->Writes().front().atUs, scaledUs(5000 + 6000));
}

}  // namespace
