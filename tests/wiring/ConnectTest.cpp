// The connect against the emulated controller: each device kind, the
// identity list variants, unreadable cards, the login road, a silent
// controller and a controller in text command mode.
#include <gtest/gtest.h>

#include <QWidget>

#include "tests/device/EmulatedController.h"

#include "frame/Password_GUI.h"
#include "frame/ProgramBlock.h"
#include "frame/STDMesg.h"
#include "mainwin/GUI.h"
#include "platform/Controls.h"
#include "service/ZOLT_Com.h"

namespace {

// The connect as the windows show it: the controller on the emulator, the
// program's windows and their side of the link installed.
class EmulatedController : public ctltest::EmulatedController {
 protected:
  // Puts the program's windows back to a known start before each case. Every form is hidden, the
  // System Message window is enabled again, and the Welcome list and memo are emptied. This way no
  // line, flag or progress position from an earlier connect leaks into the next case's checks.
  void ResetWindows() override {
    for (TForm* form : ProgramForms()) form->Hide();
    // A connect that shows the System Message window leaves it disabled (ConnectKinds checks
    // this), so the next case would otherwise start with a disabled window.
    if (STD_Mesg) STD_Mesg->setEnabled(true);
    if (Form1) {
      Form1->ListBox3->Clear();
      Form1->Memo2->Clear();
      // A maximum of 44 with a step of 4 gives eleven steps. ConnectKinds compares Position with 4
      // times the steps it expects, starting from the 0 set below.
      Form1->ProgressBar1->SetMax(44);
      Form1->ProgressBar1->SetStep(4);
      Form1->ProgressBar1->SetPosition(0);
      // The restart timer is switched off so that a timer left running by an earlier case does not
      // fire in the next case's event loop.
      Form1->Restarttimer->SetEnabled(false);
    }
  }

  // The lines of the Welcome list, which is where the connect logs each step; the tests compare
  // them in order.
  QStringList WelcomeLines() const { return Form1->ListBox3->Items().ToStringList(); }
};

using ctltest::StandardReads;
using zemu::DeviceKind;
using zemu::Frame;
using zemu::Unit;

// The requests the Small kind makes after the identity read, written in the same form as
// Requests() returns them. That is thirteen entries, matched in order.
const QStringList SmallReads{"24 21",       "24 25",       "25 22 00",    "24 20 41",    "23 20 B0",
                             "22 22 30 30", "22 22 30 31", "22 22 30 32", "22 22 30 33", "22 22 30 34",
                             "22 22 30 35", "22 22 30 36", "22 22 30 37"};

// One "Reading" line per card number from 0 up to cards - 1; for example, CardLines(2) gives the
// lines for No. 0 and No. 1.
QStringList CardLines(int cards) {
  QStringList out;
  for (int c = 0; c < cards; ++c) out << QStringLiteral("Reading The settings for IWU card No. %1").arg(c);
  return out;
}

// Always eight lines, numbered 0 to 7, in the order the Welcome list shows them.
QStringList UserLines() {
  QStringList out;
  for (int l = 0; l < 8; ++l) out << QStringLiteral("Reading User Data %1").arg(l);
  return out;
}

// A frame of class 0x24 and command 0x33 carrying the given data bytes. ConnectIdentity installs
// it as the reply to 0x24 0x32, so each case can shape the identity list byte by byte.
Frame IdentityReply(const QByteArray& data) {
  Frame f;
  f.cls = 0x24;
  f.cmd = 0x33;
  f.data = data;
  return f;
}

// ---- One connect per device kind ----

struct KindCase {
  DeviceKind kind;
  // The value OpenAndConnect is expected to return for this kind.
  int result;
  bool flashLoadOnly, smallSystem, isdnVoip, fullFeatures;
  QString systemMessage;  // empty: the System Message window stays hidden
  // The requests expected after the first "24 32", which every kind sends first.
  QStringList readsAfterIdentity;
  int progress;  // steps of 4
};

// Runs the windows-level fixture once for each KindCase below.
class ConnectKinds : public EmulatedController, public ::testing::WithParamInterface<KindCase> {};

// Builds the controller for one kind with three users on card 0 and connects once. It then checks
// the global flags, the identity fields, the exact request order, the System Message window, the
// progress bar and the check timer.
TEST_P(ConnectKinds, SetsFlagsAndReadsWhatTheKindNeeds) {
  const KindCase& k = GetParam();
  zemu::ApplyKind(Model, k.kind);
  zemu::FillUsers(Model, 0, 3);

  EXPECT_EQ(OpenAndConnect(), k.result);

  EXPECT_EQ(FlashLoadOnly, k.flashLoadOnly);
  EXPECT_EQ(SmallSystem, k.smallSystem);
  EXPECT_EQ(IsdnVoipSystem, k.isdnVoip);
  ASSERT_TRUE(ZoltSystem);
  EXPECT_EQ(ZoltSystem->FFullFeatures, k.fullFeatures);
  EXPECT_EQ(ZoltSystem->GetPartNumber(), QString::fromLatin1(zemu::PartNumberOf(k.kind)));
  EXPECT_EQ(ZoltSystem->GetFlashEdition(), "F1.00");
  EXPECT_EQ(ZoltSystem->GetSystemAri(), "ARI0001");

  QStringList expected{"24 32"};
  expected << k.readsAfterIdentity;
  EXPECT_EQ(Requests(), expected);

  // The window is shown only when a message is expected, and it stays disabled while it is shown.
  EXPECT_EQ(STD_Mesg->isVisible(), !k.systemMessage.isEmpty());
  if (!k.systemMessage.isEmpty()) {
    EXPECT_EQ(STD_Mesg->Label1->Caption(), k.systemMessage);
    EXPECT_EQ(STD_Mesg->Label2->Caption(), "");
    EXPECT_FALSE(STD_Mesg->isEnabled());
  }
  EXPECT_EQ(Form1->ProgressBar1->Position(), 4 * k.progress);
  EXPECT_TRUE(CheckTimer->Enabled());

  // Only kinds with more than one request after the identity read reach card 0. FillUsers gave
  // card 0 three users, so user 5 has an empty serial number.
  if (k.readsAfterIdentity.size() > 1) {  // card 0 and its users were read
    const TIWUCard* card = ZoltSystem->Card(0);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->GetName(), "7");
    EXPECT_EQ(card->GetUserName(1), "User 1");
    EXPECT_EQ(card->GetUserLocalNo(2), "302");
    EXPECT_EQ(card->GetUserSerialNo(0), "1000000000000");
    EXPECT_EQ(card->GetUserSerialNo(5), "");
    EXPECT_TRUE(card->FUsersLoaded);
  }
}

// The same text is shown for Solo, Reduced, IsdnVoip, FlashLoadOnly and UnknownPart.
const QString Solo = QStringLiteral("Solo System detected");

// AtSlave is the only case with result 0, no reads and no message. FlashLoadOnly returns 3 and
// reads nothing after the identity read. Each case is named by DeviceKindName.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ConnectKinds,
    ::testing::Values(
        KindCase{DeviceKind::Solo, 1, false, false, false, true, Solo, StandardReads(8), 4},
        KindCase{DeviceKind::MasterSlave, 1, false, false, false, true, "Master/Slave system detected",
                 StandardReads(16), 4},
        KindCase{DeviceKind::AtSlave, 0, false, false, false, true, "", {}, 0},
        KindCase{DeviceKind::Reduced, 1, false, false, false, false, Solo, StandardReads(8), 4},
        KindCase{DeviceKind::Small, 1, false, true, false, false, "Brimette system detected", SmallReads, 3},
        KindCase{DeviceKind::IsdnVoip, 1, false, false, true, false, Solo, {}, 0},
        KindCase{DeviceKind::FlashLoadOnly, 3, true, false, false, true, Solo, {}, 0},
        KindCase{DeviceKind::UnknownPart, 1, false, false, false, true, Solo, StandardReads(8), 4}),
    [](const auto& info) { return std::string(zemu::DeviceKindName(info.param.kind)); });

// ---- The Welcome page ----

TEST_F(EmulatedController, StandardConnectLogsEachStep) {
  // The order of the Welcome lines is fixed: six setup lines, then one line per card (eight for
  // Solo), then the eight user lines.
  zemu::ApplyKind(Model, DeviceKind::Solo);
  ASSERT_EQ(OpenAndConnect(), 1);
  QStringList expected{"Setting DefaultMode",          "Reading ZOLT Exchangecode", "Reading ZOLT Ringingmode",
                       "Status message level set to : 0", "Reading Systeminformation", "Subscription Disallowed"};
  expected << CardLines(8) << UserLines();
  EXPECT_EQ(WelcomeLines(), expected);
  EXPECT_EQ(ZoltSystem->GetExchangeCode(), "12");
  EXPECT_EQ(ZoltSystem->GetRingingMode(), "A");
  EXPECT_EQ(ZoltSystem->GetDateTime(), "01121030");
  EXPECT_EQ(ZoltSystem->GetSystemMode(), 0);
  EXPECT_EQ(Model.statusLevel, 0);
  EXPECT_EQ(Model.subscription, 'D');
  // Cards 1-7 hold empty lines; card 1 is absent.
  EXPECT_EQ(ZoltSystem->Card(1)->GetName(), "0");
  EXPECT_TRUE(ZoltSystem->Card(7)->HasUser(7));
  EXPECT_EQ(ZoltSystem->Card(7)->GetUserSerialNo(7), "");
  // A Solo controller leaves no slave object.
  EXPECT_FALSE(ZoltSlave);
}

// For the Small kind the status level line has no number and there is a single card line. The date
// and time are kept apart in FDate2 and FTime2, which leaves GetDateTime empty.
TEST_F(EmulatedController, SmallModelConnectLogsEachStep) {
  zemu::ApplyKind(Model, DeviceKind::Small);
  ASSERT_EQ(OpenAndConnect(), 1);
  QStringList expected{"Setting DefaultMode",          "Reading ZOLT Exchangecode", "Reading ZOLT Ringingmode",
                       "Status message level set to :", "Reading Systeminformation", "Subscription Allowed"};
  expected << CardLines(1) << UserLines();
  EXPECT_EQ(WelcomeLines(), expected);
  EXPECT_EQ(ZoltSystem->FDate2, "0112");
  EXPECT_EQ(ZoltSystem->FTime2, "1030");
  EXPECT_EQ(ZoltSystem->GetDateTime(), "");
  EXPECT_EQ(ZoltSystem->GetSystemMode(), 0);
  EXPECT_EQ(Model.subscription, 'A');
}

// The slave keeps its own part number and ARI but shares the master's system ARI. The mode is 1
// for the master and 2 for the slave, and cards 8 to 15 are read as well.
TEST_F(EmulatedController, MasterSlaveGivesTheSlaveItsOwnAriAndReadsSixteenCards) {
  zemu::ApplyKind(Model, DeviceKind::MasterSlave);
  Model.slave.partNumber = "72810301";
  ASSERT_EQ(OpenAndConnect(), 1);
  ASSERT_TRUE(ZoltSlave);
  EXPECT_EQ(ZoltSlave->GetPartNumber(), "72810301");
  EXPECT_EQ(ZoltSlave->GetOwnAri(), "ARI0002");
  EXPECT_EQ(ZoltSlave->GetSystemAri(), "ARI0001");
  EXPECT_EQ(ZoltSlave->GetSystemMode(), 2);
  EXPECT_EQ(ZoltSystem->GetSystemMode(), 1);
  EXPECT_EQ(ZoltSystem->Card(8)->GetName(), "7");
  EXPECT_EQ(ZoltSystem->Card(15)->GetName(), "0");
  QStringList expected{"Setting DefaultMode",          "Reading ZOLT Exchangecode", "Reading ZOLT Ringingmode",
                       "Status message level set to : 0", "Reading Systeminformation", "Subscription Disallowed"};
  expected << CardLines(16) << UserLines();
  EXPECT_EQ(WelcomeLines(), expected);
}

// When the PC is on the slave, the connect shows one single-button box and stops after the
// identity read.
TEST_F(EmulatedController, PcOnTheSlaveIsAnErrorWithNoCardsRead) {
  zemu::ApplyKind(Model, DeviceKind::AtSlave);
  EXPECT_EQ(OpenAndConnect(), 0);
  ASSERT_EQ(Dialogs().Records().size(), 1u);
  EXPECT_EQ(Dialogs().Records()[0].text,
            "The PC is attached to the slave ZOLT. Please change the cable to the Master ZOLT. "
            "The program will now shutdown");
  EXPECT_EQ(Dialogs().Records()[0].buttons.size(), 1);
  EXPECT_EQ(Requests(), QStringList{"24 32"});
}

// ---- Identity list variants ----

struct IdentityCase {
  const char* name;
  // The bytes are sent as they stand. Fields ends each field with a zero byte.
  QByteArray data;  // the identity reply's data bytes
  int result;
  bool smallSystem;
  QString dateTime;
  // Checked only when terminated is false.
  QString systemMessage;
  bool terminated;
};

class ConnectIdentity : public EmulatedController, public ::testing::WithParamInterface<IdentityCase> {};

// Replaces the identity reply with the case's bytes and checks the result, SmallSystem, the
// terminate flag and the stored date and time.
TEST_P(ConnectIdentity, IsReadFieldByField) {
  const IdentityCase& c = GetParam();
  Model.ReplyWith(0x24, 0x32, IdentityReply(c.data));
  EXPECT_EQ(OpenAndConnect(), c.result);
  EXPECT_EQ(SmallSystem, c.smallSystem);
  EXPECT_EQ(plat::Terminated(), c.terminated);
  ASSERT_TRUE(ZoltSystem);
  EXPECT_EQ(ZoltSystem->GetDateTime(), c.dateTime);
  // A list that cannot be read terminates the program with one box and no request after the
  // identity read.
  if (c.terminated) {
    EXPECT_EQ(MessageTexts(), QStringList{"A critical error, program shutting down "});
    EXPECT_EQ(Requests(), QStringList{"24 32"});
  } else {
    EXPECT_EQ(STD_Mesg->Label1->Caption(), c.systemMessage);
  }
}

// Ends each field with a zero byte; for example, Fields({"A", "BC"}) gives the five bytes A, 0, B,
// C, 0.
QByteArray Fields(std::initializer_list<const char*> fields) {
  QByteArray out;
  for (const char* f : fields) out.append(f).append('\0');
  return out;
}

// The part number with a literal "xx" counts as small, while "60417799" does not. A list that
// stops after the ARI still connects, with an empty date and time. An "X" where ModeNotANumber
// puts it terminates the program.
INSTANTIATE_TEST_SUITE_P(
    Lists, ConnectIdentity,
    ::testing::Values(
        IdentityCase{"LiteralSmallPartNumber", Fields({"604177xx", "F", "B", "ARI", "0112", "1030"}), 1, true, "",
                     "Brimette system detected", false},
        IdentityCase{"NearSmallPartNumber", Fields({"60417799", "F", "B", "ARI"}) + QByteArray(1, '\0') +
                                                 Fields({"0112", "1030"}),
                     1, false, "01121030", "Solo System detected", false},
        IdentityCase{"EndsAfterTheAri", Fields({"72810300", "F", "B", "ARI"}), 1, false, "", "Solo System detected",
                     false},
        IdentityCase{"ModeNotANumber", Fields({"72810300", "F", "B", "ARI", "X", "0112", "1030"}), 0, false, "",
                     "", true},
        // A master/slave list cut inside the slave's part: the slave's mode is missing.
        IdentityCase{"SlavePartCut", Fields({"72810300", "F", "B", "ARI"}) + QByteArray(1, '\1') +
                                         Fields({"0112", "1030", "72810300", "F", "B", "ARI2"}),
                     0, false, "01121030", "", true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Unreadable cards ----

TEST_F(EmulatedController, UnansweredCardIsStoredAbsentWithoutDefaultWrite) {
  // The silencing filter leaves this card's read unanswered. The card is still stored: its name is
  // "0" and its info is 0 followed by ten 255s. An error line is logged, and no request starting
  // "23 22" is sent.
  zemu::ApplyKind(Model, DeviceKind::Solo);
  Model.cards[3].present = true;
  Model.cards[3].values.fill(0xFF);  // would get the default settings if it were read
  Front().SilenceWhen([](const Unit& u) { return u.cls == 0x23 && u.cmd == 0x20 && u.data.startsWith('\x33'); });
  ASSERT_EQ(OpenAndConnect(), 1);
  const TIWUCard* card = ZoltSystem->Card(3);
  ASSERT_TRUE(card);
  EXPECT_EQ(card->GetName(), "0");
  EXPECT_EQ(card->GetCardInfo(), "0;255;255;255;255;255;255;255;255;255;255;");
  EXPECT_TRUE(WelcomeLines().contains("Error Reading The settings for IWU card No. 3"));
  EXPECT_FALSE(Requests().join('|').contains("23 22"));
}

// A failed slave card is logged with its own number, and reading goes on with card 13.
TEST_F(EmulatedController, UnansweredSlaveCardIsLoggedWithItsNumber) {
  zemu::ApplyKind(Model, DeviceKind::MasterSlave);
  Front().SilenceWhen([](const Unit& u) { return u.cls == 0x23 && u.cmd == 0x20 && u.data.startsWith('\x8C'); });
  ASSERT_EQ(OpenAndConnect(), 1);
  EXPECT_EQ(ZoltSystem->Card(12)->GetName(), "0");
  EXPECT_TRUE(WelcomeLines().contains("Error Reading The settings for IWU card No. 12"));
  EXPECT_TRUE(WelcomeLines().contains("Reading The settings for IWU card No. 13"));
}

// Every card read gets card 5's reply. That reply is stored under card 5, while card 0, which was
// asked for, is logged as unanswered and keeps the name "0".
TEST_F(EmulatedController, CardReplyNamingAnotherCardCountsAsNoReply) {
  zemu::ApplyKind(Model, DeviceKind::Solo);
  Frame card5;
  card5.cls = 0x23;
  card5.cmd = 0x21;
  card5.data = QByteArray("\x35\x00\x07", 3) + QByteArray(10, '\x02');
  Model.ReplyWith(0x23, 0x20, card5);
  ASSERT_EQ(OpenAndConnect(), 1);
  EXPECT_EQ(ZoltSystem->Card(5)->GetName(), "7");
  EXPECT_EQ(ZoltSystem->Card(0)->GetName(), "0");
  EXPECT_TRUE(WelcomeLines().contains("Error Reading The settings for IWU card No. 0"));
  EXPECT_TRUE(WelcomeLines().contains("Reading The settings for IWU card No. 5"));
}

// For the Small kind an unreadable card is reported in a message box, and the card is stored with
// the name "0".
TEST_F(EmulatedController, SmallModelReportsAnUnreadableCardInABox) {
  zemu::ApplyKind(Model, DeviceKind::Small);
  Front().SilenceWhen([](const Unit& u) { return u.cls == 0x23 && u.cmd == 0x20; });
  ASSERT_EQ(OpenAndConnect(), 1);
  EXPECT_EQ(MessageTexts(), QStringList{"Error Reading The settings for IWU card No. 0"});
  EXPECT_EQ(ZoltSystem->Card(0)->GetName(), "0");
}

// Silencing one user line leaves that user empty and FUsersLoaded false, yet users after it are
// still read. No Welcome line is logged for the silenced user.
TEST_F(EmulatedController, UnreadableUserLineLeavesTheCardNotLoaded) {
  zemu::ApplyKind(Model, DeviceKind::Solo);
  zemu::FillUsers(Model, 0, 8);
  Front().SilenceWhen([](const Unit& u) { return u.cls == 0x22 && u.cmd == 0x22 && u.data == "\x30\x34"; });
  ASSERT_EQ(OpenAndConnect(), 1);
  const TIWUCard* card = ZoltSystem->Card(0);
  EXPECT_FALSE(card->FUsersLoaded);
  EXPECT_EQ(card->GetUserName(4), "");
  EXPECT_EQ(card->GetUserName(5), "User 5");
  EXPECT_FALSE(WelcomeLines().contains("Reading User Data 4"));
}

// ---- Status lines ----

TEST_F(EmulatedController, StatusLineShowsExactlyItsDataBytes) {
  // An unsolicited line sent after the connect is appended to the Welcome list. The test waits up
  // to 20 s for it to appear.
  zemu::ApplyKind(Model, DeviceKind::Solo);
  ASSERT_EQ(OpenAndConnect(), 1);
  Frame line;
  line.cls = 0x25;
  line.cmd = 0x24;
  line.data = "Link 3 down";
  Emu().QueueUnsolicited(line);
  plat::WaitUntil([this] { return WelcomeLines().last() == "Link 3 down"; }, 20000);
  EXPECT_EQ(WelcomeLines().last(), "Link 3 down");
}

// The fourth byte gives the text length: 0x0B is 11, exactly "Link 3 down", so the trailing bytes
// are dropped. A length of 0xFF with only two bytes left gives "AB", and a count of 3 gives an
// empty text.
TEST(StatusLineText, TakesTheLDataBytesClampedToTheFrame) {
  const std::uint8_t frame[] = {0x03, 0x25, 0x24, 0x0B, 'L', 'i', 'n', 'k', ' ', '3',
                                ' ',  'd',  'o',  'w',  'n', 0x10, 0x1E, 0x0D};
  EXPECT_EQ(StatusLineText(frame, sizeof frame), "Link 3 down");
  std::uint8_t cut[] = {0x03, 0x25, 0x24, 0xFF, 'A', 'B'};
  EXPECT_EQ(StatusLineText(cut, sizeof cut), "AB");
  EXPECT_EQ(StatusLineText(cut, 3), "");
}

// The call returns 0 when it is answered and the model keeps the new level. It returns -1 when the
// controller is silent.
TEST_F(EmulatedController, SetStatusLevelFailsWithoutAnAnswer) {
  zemu::ApplyKind(Model, DeviceKind::Solo);
  ASSERT_EQ(OpenAndConnect(), 1);
  EXPECT_EQ(SetStatusLevel(2), 0);
  EXPECT_EQ(Model.statusLevel, 2);
  Emu().SetSilent(true);
  EXPECT_EQ(SetStatusLevel(1), -1);
}

// ---- Login ----

// Types each password into the login dialog and presses OK while the dialog
// stays open; then presses Cancel when asked to.
std::function<int(TForm&)> TypePasswords(QStringList passwords, bool cancel = false) {
  // The list is copied into the returned function. The result is mrCancel when the dialog is still
  // open or a cancel was asked for, otherwise mrOk.
  return [passwords, cancel](TForm& form) {
    auto* edit = form.Component<TEdit>("Edit1");
    auto* ok = form.Component<TButton>("Button1");
    for (const QString& p : passwords) {
      // The loop stops once a right password has closed the dialog, so later passwords are never
      // typed.
      if (!form.Visible()) break;
      edit->SetText(p);
      ok->Click();
    }
    if (cancel && form.Visible()) form.Component<TButton>("Button2")->Click();
    return int(form.Visible() || cancel ? mrCancel : mrOk);
  };
}

// The wrong password costs one box, answered with OK, before the second try. The requests run:
// identity twice, the two password requests, then identity again before the cards are read.
TEST_F(EmulatedController, LockedControllerIsReadAfterTheRightPassword) {
  zemu::ApplyKind(Model, DeviceKind::Solo);
  Front().SetLocked(true);
  Dialogs().AnswerForm(TypePasswords({"wrong", "secret"}));
  Dialogs().AnswerResult(mrOk);  // "Wrong Password, Try again !"
  EXPECT_EQ(OpenAndConnect(), 1);
  EXPECT_FALSE(Front().Locked());
  EXPECT_EQ(Front().LoginAttempts(), 2);
  ASSERT_GE(Dialogs().Records().size(), 2u);
  EXPECT_EQ(Dialogs().Records()[0].kind, plat::DialogRecord::Kind::Form);
  EXPECT_EQ(Dialogs().Records()[0].caption, "Form5");
  EXPECT_EQ(Dialogs().Records()[1].text, "Wrong Password, Try again !");
  const QStringList r = Requests();
  ASSERT_GE(r.size(), 6);
  EXPECT_EQ(r.mid(0, 2), (QStringList{"24 32", "24 32"}));
  EXPECT_TRUE(r[2].startsWith("20 22 77 72 6F 6E 67"));  // "wrong"
  EXPECT_TRUE(r[3].startsWith("20 22 73 65 63 72 65 74"));
  EXPECT_EQ(r[4], "24 32");
  EXPECT_EQ(ZoltSystem->GetPartNumber(), "72810300");
}

// After one wrong password, Cancel ends the connect with 0. Two boxes are shown, the terminate
// flag is set, and the identity is asked for only twice.
TEST_F(EmulatedController, GivingUpTheLoginEndsTheConnect) {
  Front().SetLocked(true);
  Dialogs().AnswerForm(TypePasswords({"wrong"}, true));
  Dialogs().AnswerResult(mrOk);  // "Wrong Password, Try again !"
  Dialogs().AnswerResult(mrOk);  // "This will terminate the program !"
  EXPECT_EQ(OpenAndConnect(), 0);
  EXPECT_TRUE(LoginCancelled);
  EXPECT_TRUE(plat::Terminated());
  EXPECT_EQ(Requests().count("24 32"), 2);
  EXPECT_EQ(MessageTexts(), (QStringList{"Wrong Password, Try again !", "This will terminate the program !"}));
}

// The controller is locked again right after a good login, so the third identity read also goes
// unanswered. That case reports no communication rather than a cancelled login.
TEST_F(EmulatedController, NoIdentityEvenAfterTheLoginSaysSo) {
  Front().SetLocked(true);
  Dialogs().AnswerForm([this, login = TypePasswords({"secret"})](TForm& form) {
    const int result = login(form);
    Front().SetLocked(true);  // the controller still keeps its identity back
    return result;
  });
  EXPECT_EQ(OpenAndConnect(), 0);
  EXPECT_FALSE(LoginCancelled);
  EXPECT_EQ(Requests().count("24 32"), 3);
  EXPECT_EQ(MessageTexts(),
            QStringList{"There is no communication with the ZOLT ! Try changing the Comport or Close the program ! "});
}

// ---- No answer, command mode, the second connect ----

TEST_F(EmulatedController, SilentControllerOffersTheComSettings) {
  // Answering Yes returns 2 and opens Form6 with the port closed. The probe still went out first,
  // with one DLE ESC.
  Emu().SetSilent(true);
  Dialogs().AnswerResult(mrYes);
  EXPECT_EQ(OpenAndConnect(), 2);
  ASSERT_EQ(Dialogs().Records().size(), 2u);
  const plat::DialogRecord& box = Dialogs().Records()[0];
  EXPECT_EQ(box.text, "There is no communication with the ZOLT ! Try changing the Comport or Close the program ! ");
  EXPECT_EQ(box.buttons.size(), 2);
  EXPECT_EQ(Dialogs().Records()[1].caption, "Form6");
  EXPECT_FALSE(VACom->Active());
  // The probe: default-mode text and a poll, then DLE ESC.
  EXPECT_TRUE(Emu().Received().startsWith(zemu::DefaultModeText() + QByteArray("\x05\x31")));
  EXPECT_EQ(Emu().CountOf(zemu::UnitKind::DleEsc), 1u);
}

// Answering No returns 0, leaves the port open and shows no further dialog.
TEST_F(EmulatedController, SilentControllerAndNoEndsTheConnect) {
  Emu().SetSilent(true);
  Dialogs().AnswerResult(mrNo);
  EXPECT_EQ(OpenAndConnect(), 0);
  EXPECT_TRUE(VACom->Active());
  EXPECT_EQ(Dialogs().Records().size(), 1u);
}

// A controller in text command mode returns -1 and gets the 350 by 250 Sio window. No frame
// requests are made and no system object is created.
TEST_F(EmulatedController, ControllerInCommandModeGetsTheCommandWindow) {
  Front().SetCommandMode(true);
  EXPECT_EQ(OpenAndConnect(), -1);
  EXPECT_TRUE(Sio->isVisible());
  EXPECT_EQ(Sio->width(), 350);
  EXPECT_EQ(Sio->height(), 250);
  // After the controller's text the PC sends a lone CR.
  const QByteArray probe = zemu::DefaultModeText() + QByteArray("\x05\x31");
  plat::WaitUntil([&] { return Emu().Received().size() > probe.size(); }, 5000);
  EXPECT_EQ(Emu().Received().left(probe.size() + 1), probe + "\r");
  EXPECT_TRUE(Model.Requests().empty());
  EXPECT_FALSE(ZoltSystem);
}

// Connect(false) on an already open link sends no default-mode text and starts straight with the
// identity read.
TEST_F(EmulatedController, ConnectAfterARestartSkipsTheProbe) {
  zemu::ApplyKind(Model, DeviceKind::Solo);
  OpenLink(Emu().SlavePath());
  EXPECT_EQ(Connect(false), 1);
  EXPECT_FALSE(Emu().Received().contains(zemu::DefaultModeText()));
  EXPECT_EQ(Requests().first(), "24 32");
  EXPECT_FALSE(WelcomeLines().contains("Setting DefaultMode"));
}

}  // namespace
