// The modem dialler against the emulator's modem front end over a pty: dial
// bytes, the modem's answers in the status list, hang-up, cancel, the way on
// to the controller behind the modem, and the site phone book file.
#include <gtest/gtest.h>
#include "tests/support/TimeFactor.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <vector>

#include "device/link/Comm_unit.h"
#include "emulator/DeviceModel.h"
#include "emulator/Emulator.h"
#include "frame/Dialer.h"
#include "frame/SiteBook.h"
#include "tests/frame/FrameFixture.h"
#include "tests/platform/TestFiles.h"
#include "tests/support/DeadPortWatch.h"

namespace {

using test::FrameTest;

// A modem section with all three keys; the dial cases replace it to show what a missing key does.
const QByteArray Modem = "[MODEM]\r\nTONE=ATDT\r\nPULSE=ATDP\r\nWAIT=W\r\n";

class DialerTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    LinkConsumers.PortOpener = nullptr;
    Emu = std::make_unique<zemu::Emulator>();
    Emu->SetTimeScale(testsupport::Stretched(Scale));
    // The device model answers the controller's requests behind the modem; the proceed test reads
    // its request list.
    Model.Attach(*Emu);
    // The modem front end's carrier changes are passed into the program's port, so the port's RLSD
    // follows the emulated carrier.
    Emu->EnableModem().OnCarrier = [](bool up) {
      if (VACom) VACom->InjectCarrierChange(up);
    };
    QDir().mkpath(FScene->FilePath("system"));
    WritePrgdef(Modem);
    ModemMode = true;
    OpenLink(Emu->SlavePath());
  }
  void TearDown() override {
    // Dialler mode is turned off before the link closes, and the port opener is cleared again
    // after the emulator is gone.
    Link.DialerMode = false;
    CloseLink();
    Emu.reset();
    LinkConsumers.PortOpener = nullptr;
    FrameTest::TearDown();
  }
  void WritePrgdef(const QByteArray& text) { WriteAt("system/prgdef.ini", text); }
  void WriteSites(const QByteArray& text) { WriteAt("system/Ph_book.Dat", text); }
  // Truncate makes a shorter text replace the file completely, with no tail left from an earlier
  // case.
  void WriteAt(const QString& name, const QByteArray& text) {
    QFile f(FScene->FilePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
  }
  QByteArray Sites() const { return ReadFile("system/Ph_book.Dat"); }
  // The dialler shown on the modem road, with the site of that name chosen.
  void ShowDialer(const QString& site = QString()) {
    Form8->Show();
    if (site.isEmpty()) return;
    Form8->ComboBox1->SetItemIndex(Form8->ComboBox1->Items().IndexOf(site));
    Form8->ComboBox1Change();
  }
  // What reached the modem once the link is quiet.
  QByteArray ModemReceived(const QByteArray& expected) {
    // Waits until at least as many bytes as expected have arrived, then 30 ms more so any extra
    // byte shows in the comparison; returns everything received.
    plat::WaitUntil([&] { return Emu->Received().size() >= expected.size(); }, 2000);
    plat::WaitFor(30);
    return Emu->Received();
  }
  QStringList StatusLines() const { return Form8->ListBox1->Items().ToStringList(); }

  zemu::DeviceModel Model;
  std::unique_ptr<zemu::Emulator> Emu;
};

struct TDialCase {
  const char* name;
  QByteArray prgdef;
  const char* site;
  bool pulse;
  QByteArray bytes;
  QStringList status;  // before the modem's answer
};

TEST_F(DialerTest, DialWritesTheModemCommandsAndTheStatusListShowsTheAnswers) {
  // Office has extension 42 and Home none; Lan ends with the LAN marker after lower port 6000,
  // while Lan2 has the marker where the lower port would be, so it has no lower port.
  const QByteArray sites = "Office=0=123456=42\r\nHome=9=555=\r\nLan=5000=10.0.0.7=6000=<LAN MODEM>\r\n"
                           "Lan2=5000=host-1.example=<LAN MODEM>=\r\n";
  // Worked trace: Office in tone dials ATDT, prefix 0, WAIT "W", 123456, then ",," and extension
  // 42; pulse drops ",,42"; with WAIT missing, "Unknown" takes its place, giving ATDT9Unknown555.
  const std::vector<TDialCase> cases = {
      {"tone with extension", Modem, "Office", false, "ATDT0W123456,,42\r\n",
       {"Connecting", "Dialing", "ATDT0W123456,,42"}},
      {"pulse leaves the extension out", Modem, "Office", true, "ATDP0W123456\r\n",
       {"Connecting", "Dialing", "ATDP0W123456"}},
      {"no extension, no commas", Modem, "Home", false, "ATDT9W555\r\n", {"Connecting", "Dialing", "ATDT9W555"}},
      {"missing keys dial Unknown", "[MODEM]\r\nTONE=ATDT\r\n", "Home", false, "ATDT9Unknown555\r\n",
       {"Connecting", "Dialing", "ATDT9Unknown555"}},
      {"LAN modem: upper, lower, address", Modem, "Lan", false, "ATU5000\r\nATL6000\r\nATD10.0.0.7\r\n",
       {"Connecting", "Setting Upper Port", "ATU5000", "Setting Lower Port", "ATL6000", "Dialing", "ATD10.0.0.7"}},
      {"LAN modem without lower port", Modem, "Lan2", false, "ATU5000\r\nATDhost-1.example\r\n",
       {"Connecting", "Setting Upper Port", "ATU5000", "Dialing", "ATDhost-1.example"}},
  };
  for (const TDialCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh windows, files and log each round, so no status line or received byte carries over
    // from the previous case.
    FreshWindows();
    WriteSites(sites);
    WritePrgdef(c.prgdef);
    Emu->ClearLog();
    Emu->EnableModem();
    ShowDialer(c.site);
    Form8->chkPulseDialing->SetChecked(c.pulse);
    Form8->Button1Click();
    EXPECT_EQ(Form8->Button2->Caption(), "Hang up and close");
    EXPECT_TRUE(Form8->Button1->Enabled());
    EXPECT_EQ(ModemReceived(c.bytes), c.bytes);
    QStringList expected = c.status;
    // The modem's first answer continues the last line Dial added.
    const bool lan = QByteArray(c.site).startsWith("Lan");
    if (lan) {
      expected.last() += "OK";  // the answer to the first command
      if (c.bytes.count("\r\n") == 3) expected << "OK";
    }
    expected << "CONNECT 9600" << "";
    ASSERT_TRUE(plat::WaitUntil([&] { return StatusLines().size() >= expected.size(); }, 2000));
    EXPECT_EQ(StatusLines(), expected);
    // Exactly one dial string per case.
    EXPECT_EQ(Emu->Modem()->DialStrings().size(), 1);
    // Dialler mode off and window hidden so the next case opens a closed dialler.
    Link.DialerMode = false;
    Form8->Hide();
  }
}

TEST_F(DialerTest, AFieldTheModemMustNotGetPutsNothingOnTheWire) {
  WriteSites("Office=0=123456=42\r\n");
  ShowDialer("Office");
  // Each of the two phone fields in turn gets a text with a command in it and must be refused; its
  // text is put back afterwards.
  for (TEdit* field : {Form8->edit2, Form8->edit3}) {
    const QString before = field->Text();
    field->SetText("123;ATZ");
    Dialogs().ClearRecords();
    Form8->Button1Click();
    ASSERT_EQ(MessageTexts().size(), 1);
    EXPECT_TRUE(MessageTexts().front().startsWith("Only dial characters"));
    field->SetText(before);
  }
  // On the LAN page the address field is refused too: nothing reaches the modem and dialler mode
  // stays off.
  Form8->pcData->SetActivePage(Form8->tsLanModem);
  Form8->edtIpAddress->SetText("10.0.0.1;ATZ");
  Form8->Button1Click();
  plat::WaitFor(30);
  EXPECT_EQ(Emu->Received(), QByteArray());
  EXPECT_FALSE(Link.DialerMode);
}

TEST_F(DialerTest, HangUpEscapesHangsUpAndRaisesDtrAgain) {
  WriteSites("Office=0=123456=42\r\n");
  ShowDialer("Office");
  Form8->Button1Click();
  // Both the emulated carrier and the program's RLSD must be up before hang-up, or the test would
  // not start from a live call.
  ASSERT_TRUE(plat::WaitUntil([&] { return Emu->Modem()->CarrierUp(); }, 2000));
  ASSERT_TRUE(plat::WaitUntil([&] { return VACom->RLSD(); }, 2000));
  Emu->ClearLog();
  // Earlier DTR changes are drained so only the hang-up's changes are counted.
  VACom->TakeDtrChanges();
  Form8->Button8Click();
  EXPECT_EQ(ModemReceived("+++ATH\r\n"), "+++ATH\r\n");
  const auto dtr = VACom->TakeDtrChanges();
  // Hang up drops DTR and raises it again, at least a scaled 300 ms apart.
  ASSERT_EQ(dtr.size(), 2u);
  EXPECT_FALSE(dtr[0].On);
  EXPECT_TRUE(dtr[1].On);
  EXPECT_GE(dtr[1].Tick - dtr[0].Tick, static_cast<std::uint32_t>(plat::ScaledMs(300)));
  ASSERT_TRUE(plat::WaitUntil([&] { return !Emu->Modem()->CarrierUp(); }, 2000));
  EXPECT_EQ(Emu->Modem()->HangUps(), 1);
  EXPECT_TRUE(Form8->Visible());
  EXPECT_FALSE(plat::Terminated());
}

TEST_F(DialerTest, CancelAndTheTitleBarHangUpAndEndTheProgram) {
  for (bool titleBar : {false, true}) {
    SCOPED_TRACE(titleBar ? "title bar" : "Cancel");
    FreshWindows();
    ShowDialer();
    Emu->ClearLog();
    VACom->TakeDtrChanges();
    // Both exits end the program, still send the escape and hang-up, and change DTR only once,
    // dropping it without raising it again.
    if (titleBar)
      Form8->close();
    else
      Form8->Button2Click();
    EXPECT_TRUE(plat::Terminated());
    EXPECT_FALSE(Form8->Visible());
    plat::ResetTerminated();
    EXPECT_EQ(ModemReceived("+++ATH\r\n"), "+++ATH\r\n");
    const auto dtr = VACom->TakeDtrChanges();
    ASSERT_EQ(dtr.size(), 1u);
    EXPECT_FALSE(dtr[0].On);
    // DTR is raised by hand so the next round starts with it on.
    VACom->SetDTR(true);
  }
}

// The modem goes away while the dialler waits for its answer: the status list
// and a message give the connect's lost-connection text, once, and the
// window stays.
TEST_F(DialerTest, AModemThatGoesAwayIsReportedWithTheLostConnectionText) {
  WriteSites("Office=0=123456=42\r\n");
  ShowDialer("Office");
  Form8->Button1Click();
  ASSERT_TRUE(plat::WaitUntil([&] { return Emu->Modem()->CarrierUp(); }, 2000));
  Dialogs().ClearRecords();
  // The watch closes the emulator's side while the call is up and then waits for the program's
  // message box.
  testsupport::TDeadPortWatch watch;
  watch.Close(*Emu);
  ASSERT_TRUE(plat::WaitUntil([&] { return watch.BoxShown(); }, 1000000));
  watch.Report("modem dialler");
  ASSERT_EQ(MessageTexts().size(), 1) << MessageTexts().join(QStringLiteral(" | ")).toStdString();
  const QString text = MessageTexts()[0];
  EXPECT_TRUE(text.startsWith(QStringLiteral("The connection to the controller on ") + Emu->SlavePath() +
                              QStringLiteral(" was lost: ")))
      << text.toStdString();
  // The status list's last line is the same text as the message.
  EXPECT_EQ(StatusLines().last(), text);
  EXPECT_TRUE(Form8->Visible());
  EXPECT_FALSE(plat::Terminated());
}

TEST_F(DialerTest, ProceedConnectsThroughTheModemToTheController) {
  FreeForms();  // the windows as the program builds them: the Welcome page runs the connect
  CreateForms();
  WriteSites("Office=0=123456=42\r\n");
  ShowDialer("Office");
  Form8->Button1Click();
  // The modem must be online, and given a moment more, before Proceed hands the link on to the
  // controller.
  ASSERT_TRUE(plat::WaitUntil([&] { return Emu->Modem()->Online(); }, 2000));
  plat::WaitFor(30);
  Form8->Button7Click();
  EXPECT_FALSE(Form8->Visible());
  EXPECT_FALSE(Link.DialerMode);
  EXPECT_TRUE(ModemMode);
  EXPECT_TRUE(Form1->Visible());
  // The controller behind the modem was reached and identified.
  EXPECT_FALSE(Model.Requests().empty());
  EXPECT_TRUE(Emu->Modem()->Online());
}

TEST_F(DialerTest, TheSiteFileKeepsItsMarkersOrderAndLinesThroughChanges) {
  // The file has a blank line and no final CR LF; the list shows it sorted with an empty entry
  // first for the blank line, and nothing is chosen.
  WriteSites("zeta=1=2=3\r\nLan=5000=10.0.0.7=6000=<LAN MODEM>\r\n\r\nalpha=9=555=1");  // no last CR LF
  ShowDialer();
  EXPECT_EQ(Form8->ComboBox1->Items().ToStringList(), (QStringList{"", "alpha", "Lan", "zeta"}));
  EXPECT_EQ(Form8->ComboBox1->ItemIndex(), 0);

  ShowDialer("alpha");
  EXPECT_EQ(Form8->pcData->ActivePage(), Form8->tsModem);
  EXPECT_EQ(Form8->edit2->Text(), "555");
  Form8->edit2->SetText("556");
  Form8->Button5Click();  // a change rewrites the whole file in list order
  // Worked trace: the blank line is written as "===", sites follow in list order, and the missing
  // final CR LF is now there.
  EXPECT_EQ(Sites(), "===\r\nalpha=9=556=1\r\nLan=5000=10.0.0.7=6000=<LAN MODEM>\r\nzeta=1=2=3\r\n");

  Form8->Button3Click();  // Add
  EXPECT_FALSE(Form8->ComboBox1->Visible());
  EXPECT_EQ(Form8->edit2->Text(), "");
  Form8->Edit4->SetText("Beta");
  Form8->pcData->SetActivePage(Form8->tsLanModem);
  Form8->edtIpUpperPort->SetText("1");
  for (const char* refused : {"a=b", "<LAN MODEM>"}) {  // would shift the fields, or read as the marker
    Form8->edtIpAddress->SetText(refused);
    Form8->Button5Click();
    EXPECT_TRUE(Form8->Edit4->Visible());
    EXPECT_EQ(MessageTexts().last(), "A site's name and fields cannot hold \"=\" or \"<LAN MODEM>\".");
  }
  Form8->edtIpAddress->SetText("host");
  Form8->Button5Click();
  EXPECT_TRUE(Form8->ComboBox1->Visible());
  // The new site is chosen after it is saved.
  EXPECT_EQ(Form8->ChosenSite()->FName, "Beta");
  // Beta is a LAN site with no lower port, so its fields are 1, host, an empty one and the marker.
  EXPECT_EQ(Sites(), "===\r\nalpha=9=556=1\r\nBeta=1=host==<LAN MODEM>\r\n"
                     "Lan=5000=10.0.0.7=6000=<LAN MODEM>\r\nzeta=1=2=3\r\n");

  // The removal's question is answered Yes; afterwards nothing is chosen and the file is rewritten
  // without Beta.
  Dialogs().AnswerResult(mrYes);
  Form8->Button4Click();  // Remove the chosen one
  EXPECT_EQ(Form8->ComboBox1->ItemIndex(), -1);
  EXPECT_EQ(Sites(), "===\r\nalpha=9=556=1\r\nLan=5000=10.0.0.7=6000=<LAN MODEM>\r\nzeta=1=2=3\r\n");
}

TEST_F(DialerTest, TheFirstAddCreatesAMissingSiteFile) {
  ShowDialer();
  // A fresh install has no site book yet: an empty one, nothing to report.
  EXPECT_EQ(MessageTexts(), QStringList{});
  EXPECT_EQ(Form8->ComboBox1->Items().Count(), 0);
  Form8->FormActivate();  // not read again
  EXPECT_EQ(MessageTexts().size(), 0);
  Form8->Button3Click();
  Form8->Edit4->SetText("First");
  Form8->edit2->SetText("123");
  Form8->Button5Click();
  // The empty prefix and extension keep their separators: "First==123=".
  EXPECT_EQ(Sites(), "First==123=\r\n");
  EXPECT_EQ(Form8->ComboBox1->Items().ToStringList(), QStringList{"First"});
}

// A site file that is there and cannot be read says so and why, and is
// never written over by an Add, a change or a removal.
TEST_F(DialerTest, ASiteFileThatCannotBeReadSaysWhyAndIsNeverWrittenOver) {
  const QString path = FScene->FilePath("system/Ph_book.Dat");
  // Each way of making the file unreadable is tried; a variant that cannot be made here is
  // skipped.
  for (const testfiles::TUnreadableFile& c : testfiles::UnreadableFiles(path, "Home=1=2=3\r\n")) {
    SCOPED_TRACE(c.name);
    FreshWindows();
    PhoneBookLoaded = false;
    if (!c.make()) continue;
    // The path may end up not being a plain file; its bytes are recorded only when it is one.
    const bool file = QFileInfo(path).isFile();
    const QByteArray before = file ? Sites() : QByteArray();
    Dialogs().ClearRecords();
    ShowDialer();
    const QStringList texts = MessageTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith("Error opening File: ")) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains(c.telling, Qt::CaseInsensitive)) << texts[0].toStdString();
    Form8->Button3Click();
    Form8->Edit4->SetText("First");
    Form8->edit2->SetText("123");
    Form8->Button5Click();
    // The save after Add gives a second message with the same reason and leaves the file as it
    // was.
    ASSERT_EQ(MessageTexts().size(), 2);
    EXPECT_TRUE(MessageTexts().last().contains(c.telling, Qt::CaseInsensitive)) << MessageTexts().last().toStdString();
    EXPECT_EQ(QFileInfo(path).isFile(), file);
    if (file) {
      EXPECT_TRUE(Sites() == before);
    }
    EXPECT_EQ(Form8->ComboBox1->Items().Count(), 0);
    Form8->Hide();
  }
  testfiles::Clear(path);
}

// A program definition file that is there and cannot be read says why when
// the dialler opens, once (not again when the window is active after the
// box); the modem commands are then "Unknown".
TEST_F(DialerTest, AProgramDefinitionFileThatCannotBeReadSaysWhyOnce) {
  const QString path = FScene->FilePath("system/prgdef.ini");
  for (const testfiles::TUnreadableFile& c : testfiles::UnreadableFiles(path, Modem)) {
    SCOPED_TRACE(c.name);
    FreshWindows();
    if (!c.make()) continue;
    Dialogs().ClearRecords();
    ShowDialer();
    // Activation after the box must not show a second message.
    Form8->FormActivate();  // active again after the box
    const QStringList texts = MessageTexts();
    ASSERT_EQ(texts.size(), 1) << texts.join('|').toStdString();
    EXPECT_TRUE(texts[0].startsWith("The program definition file cannot be read: ")) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains(c.telling, Qt::CaseInsensitive)) << texts[0].toStdString();
    // With the file unreadable the tone command falls back to "Unknown".
    EXPECT_EQ(Form8->ModemTone, "Unknown");
    Form8->Hide();
    // A readable file is put back for the next variant.
    testfiles::Clear(path);
    WritePrgdef(Modem);
  }
}

TEST(SiteBookTest, LinesReadAsTheFieldsAndMarkerSay) {
  // The marker can stand in any field and is written last: "n=<LAN MODEM>=1=a=2" becomes
  // "n=1=a=2=<LAN MODEM>"; a one-field line is written with three empty fields, and everything
  // past the fourth field stays in the extension, as "d=e".
  const Company_Data lan = ReadSiteLine("n=<LAN MODEM>=1=a=2");
  EXPECT_TRUE(lan.FLanModem);
  EXPECT_EQ(SiteLine(lan), "n=1=a=2=<LAN MODEM>");
  const Company_Data shortLine = ReadSiteLine("only");
  EXPECT_EQ(SiteLine(shortLine), "only===");
  const Company_Data rest = ReadSiteLine("a=b=c=d=e");
  EXPECT_EQ(rest.FExtension, "d=e");
}

}  // namespace
