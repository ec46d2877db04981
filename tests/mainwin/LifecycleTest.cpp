// The close sequence, the reconnect after a restart, the status level menu
// and the Status Message page, against the controller emulator.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QShortcut>
#include <functional>
#include <vector>

#include "frame/About.h"
#include "frame/Status_Sort.h"
#include "service/ZOLT_Com.h"
#include "tests/mainwin/MainWindowFixture.h"
#include "tests/platform/TestFiles.h"

using namespace mainwintest;

namespace {

// Adds to the main-window fixture a connect step that starts each test's request log empty, and
// the texts of the scripted dialogs shown so far.
class LifecycleTest : public MainWindowFixture {
 protected:
  void Connected() {
    ConnectWindow();
    ASSERT_FALSE(plat::Terminated());
    // Clears the connect's own requests, so RequestCodes and Model.Requests afterwards hold only
    // what the test itself caused.
    Model.ClearRequests();
  }
  QStringList Texts() const {
    QStringList texts;
    // Dialogs() is not const, hence the cast; the texts keep the order in which the dialogs were
    // recorded, so last() is the newest.
    for (const plat::DialogRecord& r : const_cast<LifecycleTest*>(this)->Dialogs().Records()) texts << r.text;
    return texts;
  }
};

}  // namespace

TEST_F(LifecycleTest, CloseSequenceSetsLevelZeroAllowsCallsAndEnds) {
  Connected();
  Form1->Close();
  // Exactly two requests, in this order, make up the close sequence; afterwards the window is
  // disabled and the kill timer is left to end the process.
  EXPECT_EQ(RequestCodes(), (QStringList{"25 22 00", "24 4c 00"}));
  EXPECT_TRUE(plat::Terminated());
  EXPECT_FALSE(Form1->isEnabled());
  EXPECT_TRUE(Form1->KillApplicationTimer->Enabled());
  EXPECT_EQ(STD_Mesg->Label1->Caption(), "Shuting Down system ");
  EXPECT_EQ(STD_Mesg->Label2->Caption(), "Allowing Calls on the system");
  // A second close does not run the sequence again.
  Model.ClearRequests();
  Form1->Close();
  // The close handler is also called directly, with a hide action that lives until the end of the
  // statement; neither path may send a request once the sequence has run.
  Form1->FormClose(*std::make_unique<TCloseAction>(TCloseAction::caHide));
  EXPECT_TRUE(Model.Requests().empty());
}

TEST_F(LifecycleTest, CloseSequenceInModemModeHangsUp) {
  Connected();
  ModemMode = true;
  Emu->ClearLog();
  Form1->Close();
  plat::ResetTerminated();
  plat::WaitUntil([&] { return Emu->Received().contains("ATH\r\n"); }, 5000);
  const QByteArray got = Emu->Received();
  // The modem escape has to reach the emulator before the hang-up command, and the link's DTR line
  // ends low.
  const auto escape = got.indexOf("+++");
  ASSERT_GE(escape, 0) << got.toHex().toStdString();
  EXPECT_GT(got.indexOf("ATH\r\n"), escape);
  EXPECT_FALSE(VACom->DTR());
}

TEST_F(LifecycleTest, KillTimerEndsTheProcess) {
  Form1->KillApplicationTimer->SetEnabled(true);
  // EndProcessNow, set by the fixture, only counts the ends; exactly one is expected.
  plat::WaitUntil([&] { return ProcessEnds > 0; }, 20000);
  EXPECT_EQ(ProcessEnds, 1);
}

TEST_F(LifecycleTest, AnnouncedRestartDisablesTheWorkAndReconnects) {
  Connected();
  Form1->PageControl1->SetActivePage(Form1->ZOLT);
  // The restart is announced, so losing the controller makes the window drop its system, disable
  // its working pages and start the restart timer.
  Link.RestartExpected = true;
  Emu->Restart();
  ASSERT_TRUE(plat::WaitUntil([] { return ZoltSystem == nullptr; }, 20000));
  EXPECT_FALSE(Form1->WorkingState());
  EXPECT_FALSE(Form1->ZOLT->isEnabled());
  EXPECT_FALSE(Form1->Options->Enabled());
  EXPECT_TRUE(Form1->TabSheet1->TabVisible());
  EXPECT_TRUE(Form1->Restarttimer->Enabled());
  Model.ClearRequests();
  // The reconnect 10 s later.
  ASSERT_TRUE(plat::WaitUntil([] { return !Form1->Restarttimer->Enabled() && !Form1->ConnectLoopRunning(); }, 30000));
  plat::WaitUntil([] { return ZoltSystem != nullptr && Form1->WorkingState(); }, 20000);
  ASSERT_FALSE(Model.Requests().empty());
  EXPECT_EQ(RequestCodes().first(), "24 32");  // no probe, no login: the identity first
  EXPECT_NE(ZoltSystem, nullptr);
  EXPECT_TRUE(Form1->WorkingState());
  EXPECT_EQ(Form1->PageControl1->ActivePage(), Form1->Registration);
  EXPECT_FALSE(Form1->TabSheet1->TabVisible());
  EXPECT_TRUE(Form1->ListBox3->Items().ToStringList().contains("Restart Detected !!!"));
}

TEST_F(LifecycleTest, ReconnectLandsOnlyOnAnOfferedPage) {
  // With only C and S on, the reconnect lands on Status, not on Registration as with every switch
  // on in the previous test.
  TSwitches s{{"C", "ON"}, {"S", "ON"}};
  WritePrgdef(s);
  Connected();
  Link.RestartSeen = true;
  // The timer's handler is called directly with a restart already seen, without waiting for the
  // timer.
  Form1->RestarttimerTimer();
  EXPECT_EQ(Form1->PageControl1->ActivePage(), Form1->Status);
}

TEST_F(LifecycleTest, StatusLevelMenuShowsTheTabOnlyWhenConfirmed) {
  Connected();
  Form1->StatusMessageLevel21Click();
  EXPECT_TRUE(Form1->TabSheet2->TabVisible());
  EXPECT_EQ(Texts().last(), "Status message level set to : 2");
  Form1->StatusMessageLevel01Click();
  EXPECT_FALSE(Form1->TabSheet2->TabVisible());
  // With the level request 25 22 unanswered, the tab stays hidden and no dialog is added.
  Model.Silence(0x25, 0x22);
  const auto shown = Dialogs().Records().size();
  Form1->StatusMessageLevel31Click();
  EXPECT_FALSE(Form1->TabSheet2->TabVisible());
  EXPECT_EQ(Dialogs().Records().size(), shown);
  Model.Normal(0x25, 0x22);
  Model.statusLevel = 3;
  Form1->ViewCurrentStatusLevel1Click();
  EXPECT_EQ(Texts().last(), "Status message level is current set to : 3");
}

TEST_F(LifecycleTest, StatusLinesArriveInTheLog) {
  Connected();
  Form1->StatusMessageLevel11Click();
  // An unsolicited status line from the controller lands as the first line of Memo2.
  Emu->QueueUnsolicited(zemu::Frame{0x25, 0x24, "Link 3 down", {}, {}});
  ASSERT_TRUE(plat::WaitUntil([] { return Form1->Memo2->Lines().Count() > 0; }, 20000));
  EXPECT_EQ(Form1->Memo2->Lines().Strings(0), "Link 3 down");
}

TEST_F(LifecycleTest, SeekListsMatchingLinesAgainOnEverySearch) {
  TMemo* hits = Form13->Memo1;
  hits->Clear();
  for (const char* line : {"Link 3 down", "link 4 up", "Link 3 up"}) Form1->Memo2->Lines().Add(line);
  Form1->Edit5->SetText("Link 3");
  Form1->Button11Click();
  Form1->Button11Click();
  EXPECT_EQ(hits->Lines().Count(), 4);
  EXPECT_EQ(hits->Lines().Strings(1), "Link 3 up");
  EXPECT_TRUE(Form13->Visible());
  Form1->Edit5->SetText("");
  Form1->Button11Click();
  EXPECT_EQ(hits->Lines().Count(), 4);
  Form13->Hide();
}

TEST_F(LifecycleTest, ClearAsksAndSaveWritesOneLinePerLine) {
  // The second line holds the Latin-1 byte E9, which the saved file keeps as one byte; each line
  // ends in CR LF.
  for (const char* line : {"one", QT_TR_NOOP("tw\xe9")}) Form1->Memo2->Lines().Add(QString::fromLatin1(line));
  // Cancelling the clear's question keeps both lines and says so.
  Dialogs().AnswerResult(mrCancel);
  Form1->Button12Click();
  EXPECT_EQ(Form1->Memo2->Lines().Count(), 2);
  EXPECT_EQ(Texts().last(), "Status message list not cleared !");

  const QString path = Folder() + "/status.txt";
  Dialogs().AnswerFile(path);
  Form1->btnSaveStatusMessagesClick();
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("one\r\ntw\xe9\r\n"));
  EXPECT_EQ(Dialogs().Records().back().kind, plat::DialogRecord::Kind::SaveFile);

  Dialogs().AnswerResult(mrOk);
  Form1->Button12Click();
  EXPECT_EQ(Form1->Memo2->Lines().Count(), 0);
}

TEST_F(LifecycleTest, CommandModeShortCutWorksWhileTheItemIsHidden) {
  Connected();
  // The window's own short cut, not the hidden item's, carries the keys.
  QShortcut* keys = Form1->CommandModeShortCut;
  EXPECT_EQ(keys->key(), QKeySequence(QStringLiteral("Ctrl+Shift+F12")));
  EXPECT_EQ(keys->parent(), Form1);
  EXPECT_TRUE(keys->isEnabled());
  emit keys->activated();
  plat::ProcessMessages();
  EXPECT_FALSE(Form1->UploadBackup1->Visible());
  EXPECT_TRUE(Sio->Visible());
  EXPECT_FALSE(Form1->Visible());
  Sio->Hide();
}

TEST_F(LifecycleTest, MissingHelpFileAndAboutText) {
  Form1->QuickReference1Click();
  // Neither file exists yet, so each message names the file it looked for.
  EXPECT_TRUE(Texts().last().contains("zolthelp.HLP"));
  Form1->about1Click();
  EXPECT_TRUE(Texts().last().contains("AboutText.txt"));
  EXPECT_FALSE(Form17->Visible());
  // The file is written with other capitals than the message names, and is still found.
  WriteFile(Folder() + "/SYSTEM/abouttext.TXT", "Line A\nLine B\n");
  Form1->about1Click();
  EXPECT_TRUE(Form17->Visible());
  EXPECT_EQ(Form17->ListBox1->Items().ToStringList(), (QStringList{"Line A", "Line B"}));
  Form17->Hide();
}

// An about text that is there and cannot be read is named with its label.
TEST_F(LifecycleTest, AnAboutTextThatCannotBeReadIsNamedWithTheReason) {
  const QString path = Folder() + "/SYSTEM/AboutText.txt";
  for (const testfiles::TUnreadableFile& c : testfiles::UnreadableFiles(path, "Line A\n")) {
    SCOPED_TRACE(c.name);
    // A kind of unreadable file that cannot be made here is skipped.
    if (!c.make()) continue;
    Form1->about1Click();
    ASSERT_FALSE(Texts().isEmpty());
    // The message begins with the window's label caption and a space, then names the reason,
    // compared case-insensitively.
    EXPECT_TRUE(Texts().last().startsWith(Form1->lblAboutReadFailed->Caption() + " ")) << Texts().last().toStdString();
    EXPECT_TRUE(Texts().last().contains(c.telling, Qt::CaseInsensitive)) << Texts().last().toStdString();
    EXPECT_FALSE(Form17->Visible());
  }
  testfiles::Clear(path);
}

TEST_F(LifecycleTest, HiddenWindowDoesNotReconnect) {
  Form1->Hide();
  Form1->Restarttimer->SetEnabled(true);
  // On a hidden window the handler stops the timer, sends no request and leaves the window hidden.
  Form1->RestarttimerTimer();
  EXPECT_FALSE(Form1->Restarttimer->Enabled());
  EXPECT_TRUE(Model.Requests().empty());
  EXPECT_FALSE(Form1->Visible());
}
