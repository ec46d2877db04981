// The Preferences form against the controller emulator: subscription mode,
// default IWU codes, new calls, restart, IWU versions, base-station status,
// cable-delay measurements, the form's wait and its diagnostic text sink.
#include <gtest/gtest.h>
#include "tests/support/TimeFactor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QTimer>

#include "emulator/DeviceKinds.h"
#include "platform/DialogsTranslation.h"
#include "service/Diag_Old.h"
#include "service/Iwu_Option.h"
#include "tests/mainwin/MainWindowFixture.h"

using namespace mainwintest;

namespace {

// The data part of every default-codes write. It follows the card's address byte in a "23 22"
// request, so card 3 is expected as "23 22 33" followed by these bytes.
const QString DefaultsHex = QStringLiteral("ff0302ff1101ff020101020c");
// The values the program should hold for a card after a default-codes write, compared against
// ZoltSystem's card.
const TIwuValues Defaults = IwuDefaultValues;

// Each test connects the main window to the emulator, opens the Preferences form the way the menu
// does, and checks the request codes the controller received and the boxes that were shown.
class PreferencesTest : public MainWindowFixture {
 protected:
  // Every card gets the same ten values before the connect. The test for card 9 relies on these
  // reading back different from Defaults. Requests and dialog records are cleared last, so a test
  // sees only what follows the connect.
  void Connect(zemu::DeviceKind kind = zemu::DeviceKind::Solo, int cards = 1) {
    zemu::ApplyKind(Model, kind);
    for (int c = 0; c < cards; ++c) {
      zemu::FillUsers(Model, c, 0);
      Model.cards[c].values = {0x02, 0x00, 0x11, 0x02, 0xFF, 0x01, 0x01, 0x02, 0x02, 0x0C};
    }
    ConnectWindow();
    ASSERT_FALSE(plat::Terminated());
    ASSERT_TRUE(ZoltSystem);
    Model.ClearRequests();
    Dialogs().ClearRecords();
  }

  // Opens the form from the menu as the user does and runs f on it.
  void Open(const std::function<void()>& f) {
    // The answer has to be registered before the menu click because the form opens modally.
    // Returning mrCancel closes it once f has run.
    Dialogs().AnswerForm([f](TForm&) {
      f();
      return int(mrCancel);
    });
    Form1->Preferences1Click();
  }

  // Opens the form on page, runs f, and records what it sent and showed.
  void OnPage(TTabSheet* page, const std::function<void()>& f) {
    // Clearing happens after the page is activated. What opening the form and switching the page
    // send is not counted, so f sees only its own traffic; for example, the "24 3e" read on
    // opening is not counted.
    Open([&] {
      Form2->PageControl1->SetActivePage(page);
      Model.ClearRequests();
      Dialogs().ClearRecords();
      f();
    });
  }

  // Keeps the request codes starting with a hex prefix such as "24 4c", data included.
  QStringList Requests(const QString& prefix) const {
    QStringList r;
    for (const QString& code : RequestCodes())
      if (code.startsWith(prefix)) r << code;
    return r;
  }

  // Selects the card combo's item by its text, for example "3" or "All".
  static void ChooseCard(const QString& text) {
    Form2->IWUCardCombo->SetItemIndex(Form2->IWUCardCombo->Items().IndexOf(text));
  }
};

// ---- Advanced Options ----

TEST_F(PreferencesTest, PageOpenedUncheckedWhileAllowedChecksTheBoxAndWritesOnceWithoutMessage) {
  Connect();
  // The controller allows subscription while the box shows it disallowed. Opening reads the state
  // ("24 3e") and writes it back as the letter, so 'A' goes out as 41.
  Model.subscription = 'A';
  Form2->AllowCheck->SetChecked(false);
  Model.ClearRequests();
  Dialogs().ClearRecords();
  Open([] {});
  EXPECT_EQ(RequestCodes(), (QStringList{"24 3e", "24 20 41"}));
  EXPECT_TRUE(Form2->AllowCheck->Checked());
  EXPECT_TRUE(Form2->AllowCheck->Enabled());
  EXPECT_TRUE(MessageTexts().isEmpty());
  // A box that already shows the controller's state writes nothing.
  Model.ClearRequests();
  Open([] {});
  EXPECT_EQ(RequestCodes(), QStringList{"24 3e"});
}

// A read with no reply leaves the box as it was, sends no write and shows no box.
TEST_F(PreferencesTest, SubscriptionReadWithoutReplyLeavesTheBoxAndWritesNothing) {
  Connect();
  Form2->AllowCheck->SetChecked(false);
  Model.Silence(0x24, 0x3E);
  Model.ClearRequests();
  Dialogs().ClearRecords();
  Open([] {});
  EXPECT_EQ(RequestCodes(), QStringList{"24 3e"});
  EXPECT_FALSE(Form2->AllowCheck->Checked());
  EXPECT_TRUE(MessageTexts().isEmpty()) << MessageTexts().join('|').toStdString();
}

// The write carries the new state's letter: 'A' is 41 and 'D' is 44. A refused write shows the
// error and puts the box back to how it was before the click.
TEST_F(PreferencesTest, UsersChangeOfSubscriptionIsWrittenAndConfirmedOrPutBack) {
  Connect();
  Model.subscription = 'D';
  OnPage(Form2->TabSheet1, [&] {
    ASSERT_FALSE(Form2->AllowCheck->Checked());
    Form2->AllowCheck->click();
    EXPECT_EQ(RequestCodes(), QStringList{"24 20 41"});
    EXPECT_EQ(MessageTexts(), QStringList{"Subscription Allowed"});
    EXPECT_EQ(Model.subscription, 'A');

    Model.ClearRequests();
    Dialogs().ClearRecords();
    Model.AnswerWith(0x24, 0x20, zemu::Answer::RejectWith(1));
    Form2->AllowCheck->click();
    EXPECT_EQ(RequestCodes(), QStringList{"24 20 44"});
    EXPECT_EQ(MessageTexts(), QStringList{"Error writing to the ZOLT, Try again !"});
    EXPECT_TRUE(Form2->AllowCheck->Checked());
  });
}

// Cards below 8 are addressed as 0x30 plus the card number, so card 3 goes out as 33.
TEST_F(PreferencesTest, DefaultCodesToOneCard) {
  Connect(zemu::DeviceKind::Solo, 4);
  OnPage(Form2->TabSheet1, [&] {
    ChooseCard("3");
    Form2->Button1->Click();
  });
  EXPECT_EQ(Requests("23 22"), QStringList{"23 22 33" + DefaultsHex});
  EXPECT_EQ(MessageTexts(), QStringList{"The settings for IWU card No. 3 has been changed"});
  EXPECT_EQ(ZoltSystem->Card(3)->GetValues(), Defaults);
}

// The request list shows that all ten cards are written, card 9 included. Cards 0 to 8 take the
// defaults in the program. Card 9 keeps its values and its number is named in the error.
TEST_F(PreferencesTest, DefaultCodesToAllStopAtTheFirstRefusingCardAndSkipAbsentOnes) {
  Connect(zemu::DeviceKind::MasterSlave, 10);
  Model.cards[9].present = false;  // the controller refuses card 9 now
  OnPage(Form2->TabSheet1, [&] {
    ChooseCard("All");
    Form2->Button1->Click();
  });
  QStringList expected;
  for (int c = 0; c <= 9; ++c)
    expected << QStringLiteral("23 22 %1").arg(c < 8 ? 0x30 + c : 0x80 + c, 2, 16, QLatin1Char('0')) + DefaultsHex;
  EXPECT_EQ(Requests("23 22"), expected);
  EXPECT_EQ(MessageTexts(), QStringList{"Error in writing to IWU card No. 9 Procedure stopped !"});
  for (int c = 0; c <= 8; ++c) {
    EXPECT_EQ(ZoltSystem->Card(c)->GetValues(), Defaults) << c;
    EXPECT_EQ(std::vector<std::uint8_t>(Model.cards[c].values.begin(), Model.cards[c].values.end()),
              (std::vector<std::uint8_t>{2, 255, 17, 1, 255, 2, 1, 1, 2, 12}))
        << c;
  }
  EXPECT_NE(ZoltSystem->Card(9)->GetValues(), Defaults);
}

// With two cards, "All" writes only addresses 30 and 31 and ends with the one summary text, not a
// text per card.
TEST_F(PreferencesTest, DefaultCodesToAllOnASoloSystemSkipTheAbsentCards) {
  Connect(zemu::DeviceKind::Solo, 2);
  OnPage(Form2->TabSheet1, [&] {
    ChooseCard("All");
    Form2->Button1->Click();
  });
  EXPECT_EQ(Requests("23 22"), (QStringList{"23 22 30" + DefaultsHex, "23 22 31" + DefaultsHex}));
  EXPECT_EQ(MessageTexts(), QStringList{"Default Codes loaded into IWU Cards"});
}

// Both choices go to the single address b0 and name card 0 in the message. Requests and records
// are cleared on each pass so the two are checked apart.
TEST_F(PreferencesTest, DefaultCodesOnTheSmallerModelAddressCard48AndReportCard0) {
  Connect(zemu::DeviceKind::Small);
  for (const char* choice : {"0", "All"}) {
    Model.ClearRequests();
    Dialogs().ClearRecords();
    OnPage(Form2->TabSheet1, [&] {
      ChooseCard(choice);
      Form2->Button1->Click();
    });
    EXPECT_EQ(Requests("23 22"), QStringList{"23 22 b0" + DefaultsHex}) << choice;
    EXPECT_EQ(MessageTexts(), QStringList{"The settings for IWU card No. 0 has been changed"}) << choice;
  }
}

// The second radio button turns Button1 into an opener of the database window, which sends nothing
// by itself. The first radio button restores the default caption.
TEST_F(PreferencesTest, OptionalCodesOpenTheDatabaseWindowAndSendNothing) {
  Connect();
  OnPage(Form2->TabSheet1, [&] {
    Form2->RadioButton2->click();
    EXPECT_EQ(Form2->Button1->Caption(), "Select Optional Settings");
    Form2->Button1->Click();
    EXPECT_TRUE(Form9->Visible());
    // It takes input while the modal form is open.
    EXPECT_EQ(QApplication::activeModalWidget(), Form9);
    EXPECT_TRUE(RequestCodes().isEmpty());
    Form2->RadioButton1->click();
    EXPECT_EQ(Form2->Button1->Caption(), "Set Iwu Card to Default Settings");
  });
  // Form9 took input as the modal widget while the form was up, but its own modality stays
  // NonModal. It is hidden so it does not carry over into later tests.
  EXPECT_EQ(Form9->windowModality(), Qt::NonModal);
  Form9->Hide();
}

// An accepted block or allow is followed by a read of the state ("24 4c" without data). A refused
// or unanswered one sends only the write and shows the failure text.
TEST_F(PreferencesTest, BlockAndAllowNewCalls) {
  struct Case {
    const char* name;
    bool block;
    std::function<void(zemu::DeviceModel&)> controller;
    QStringList sent;
    QString message;
  };
  const std::vector<Case> cases = {
      {"block accepted", true, [](zemu::DeviceModel&) {}, {"24 4c 01", "24 4c"}, "All new calls have been blocked !"},
      {"block refused", true, [](zemu::DeviceModel& m) { m.AnswerWith(0x24, 0x4C, zemu::Answer::RejectWith(1)); }, {"24 4c 01"},
       "The block of new calls Failed. Try again !"},
      {"block unanswered", true, [](zemu::DeviceModel& m) { m.Silence(0x24, 0x4C); }, {"24 4c 01"},
       "The block of new calls Failed. Try again !"},
      {"allow accepted", false, [](zemu::DeviceModel&) {}, {"24 4c 00", "24 4c"},
       "New calls are allowed on the system"},
      {"allow refused", false, [](zemu::DeviceModel& m) { m.AnswerWith(0x24, 0x4C, zemu::Answer::RejectWith(2)); }, {"24 4c 00"},
       "The allowance of new calls failed. Try again !"},
      {"allow unanswered", false, [](zemu::DeviceModel& m) { m.Silence(0x24, 0x4C); }, {"24 4c 00"},
       "The allowance of new calls failed. Try again !"},
  };
  Connect();
  for (const Case& c : cases) {
    // Resets the answer the previous case may have changed.
    Model.Normal(0x24, 0x4C);
    // The controller starts in the opposite state, so each press is an actual change.
    Model.newCallsBlocked = c.block ? 0 : 1;
    c.controller(Model);
    // Button30 blocks new calls and Button32 allows them.
    OnPage(Form2->TabSheet1, [&] { (c.block ? Form2->Button30 : Form2->Button32)->Click(); });
    EXPECT_EQ(Requests("24 4c"), c.sent) << c.name;
    EXPECT_EQ(MessageTexts(), QStringList{c.message}) << c.name;
  }
}

// A No answer sends no "24 31" and keeps the form open. The user grid's tag is still reset to 0 by
// the press.
TEST_F(PreferencesTest, RestartAnsweredNoStillResetsTheUserGridsMarker) {
  Connect();
  Form1->ISDNUserGrid->SetTag(1);
  OnPage(Form2->TabSheet1, [&] {
    Dialogs().AnswerResult(mrNo);
    Form2->Button6->Click();
    EXPECT_TRUE(Form2->Visible());
  });
  EXPECT_EQ(Form1->ISDNUserGrid->Tag(), 0);
  EXPECT_EQ(MessageTexts(), QStringList{"This will restart the ZOLT ! Sure you want to proceed ?"});
  EXPECT_TRUE(Requests("24 31").isEmpty());
}

// A refused restart shows the error after the confirmation, stays on its page and does not set
// RestartExpected.
TEST_F(PreferencesTest, RestartRefusedLeavesTheFormOpenWithItsMessage) {
  Connect();
  Model.AnswerWith(0x24, 0x31, zemu::Answer::RejectWith(1));
  OnPage(Form2->TabSheet1, [&] {
    Dialogs().AnswerResult(mrYes);
    Form2->Button6->Click();
    EXPECT_TRUE(Form2->Visible());
    EXPECT_EQ(Form2->PageControl1->ActivePage(), Form2->TabSheet1);
  });
  EXPECT_EQ(Requests("24 31"), QStringList{"24 31"});
  EXPECT_EQ(MessageTexts(), (QStringList{"This will restart the ZOLT ! Sure you want to proceed ?",
                                         "Error writing to the ZOLT, Try again !"}));
  EXPECT_FALSE(Link.RestartExpected);
}

// The visibility is taken inside the callback because after it returns the form is closed either
// way. Only there does it show that the click handler closed it.
TEST_F(PreferencesTest, RestartAcceptedClosesTheFormAndReconnectsAfterTheControllersRestart) {
  Connect();
  bool closedByHandler = false;
  OnPage(Form2->TabSheet1, [&] {
    Dialogs().AnswerResult(mrYes);
    Form2->Button6->Click();
    closedByHandler = !Form2->Visible();
  });
  EXPECT_TRUE(closedByHandler);
  EXPECT_EQ(Requests("24 31"), QStringList{"24 31"});
  EXPECT_TRUE(Form1->TabSheet1->TabVisible());
  EXPECT_TRUE(Form1->Visible());
  // The controller restarts, and the program connects again.
  Model.ClearRequests();
  // RestartExpected ends with the controller's restart, and a "24 32" request shows that the
  // program connected again.
  EXPECT_TRUE(plat::WaitUntil([&] { return !Link.RestartExpected && Requests("24 32").size() > 0; }, 30000));
}

// The System Message is hidden first, so seeing it afterwards proves the press showed it.
// ModemMode is set only around the click.
TEST_F(PreferencesTest, RestartInModemModeShowsTheSystemMessage) {
  Connect();
  STD_Mesg->Hide();
  OnPage(Form2->TabSheet1, [&] {
    Dialogs().AnswerResult(mrYes);
    ModemMode = true;
    Form2->Button6->Click();
    ModemMode = false;
  });
  EXPECT_TRUE(STD_Mesg->Visible());
  EXPECT_EQ(STD_Mesg->Label1->Caption(), "Connection Established to ZOLT");
  EXPECT_EQ(STD_Mesg->Label2->Caption(), "Awaiting Restart Command !");
  EXPECT_EQ(STD_Mesg->Label3->Caption(), "");
  EXPECT_TRUE(plat::WaitUntil([] { return !Link.RestartExpected; }, 30000));
}

// ---- IWU Versions and Base Station Status ----

TEST_F(PreferencesTest, IwuVersionLinesForPresentReReadAndAbsentCards) {
  // Card 0 is known from the connect. Card 2 is added to the emulator only afterwards, so the
  // program has not read it yet.
  Connect(zemu::DeviceKind::Solo, 1);
  Model.cards[0].typeCode = 7;
  // Card 2 comes after the connect: the page asks for it again.
  zemu::FillUsers(Model, 2, 0);
  Model.cards[2].typeCode = 9;
  OnPage(Form2->TabSheet3, [] {});
  Model.ClearRequests();
  Open([] { Form2->PageControl1->SetActivePage(Form2->TabSheet2); });
  QStringList expected;
  for (int c = 0; c < 8; ++c)
    expected << QStringLiteral("Card %1: ").arg(c) +
                    (c == 0 || c == 2 ? QStringLiteral("Software V. %1").arg(ZoltSystem->Card(c)->GetName())
                                      : QStringLiteral("is not present "));
  // Only the prefix is checked here because the version text after it comes from the card's name.
  EXPECT_EQ(Form2->IwuCardList->Items().Strings(0).left(17), "Card 0: Software ");
  EXPECT_EQ(Form2->IwuCardList->Items().Strings(2).left(17), "Card 2: Software ");
  QStringList shown;
  for (int i = 0; i < Form2->IwuCardList->Count(); ++i) shown << Form2->IwuCardList->Items().Strings(i);
  EXPECT_EQ(shown, expected);
  EXPECT_NE(ZoltSystem->Card(2)->GetName(), "0");
  // Only the cards not known are asked for.
  EXPECT_EQ(Requests("23 20").size(), 7);
}

// Each RFP takes three numbers: a link flag, where only 1 means up, and two delay bytes shown in
// hex, so 1 and 163 give 01A3. 255 and 255 mean not measured. RPNs count up from first. A trailing
// incomplete group is dropped, and an empty reply gives no lines.
TEST_F(PreferencesTest, StationStatusLines) {
  struct Case {
    const char* name;
    QString status;
    int first;
    bool slave;
    QStringList lines;
  };
  const std::vector<Case> cases = {
      {"master up, not measured", "1;255;255;", 0, false, {"RPN 0, Link is up, CDV =Not Measured "}},
      {"master down, measured", "0;1;163;", 0, false, {"RPN 0, Link is down, CDV = 01A3"}},
      {"master up, measured", "1;0;17;", 0, false, {"RPN 0, Link is up, CDV =0011"}},
      {"master down, not measured", "0;255;255;", 0, false, {"RPN 0, Link is down, Not Measured "}},
      {"slave up, measured", "1;1;163;", 16, true, {"RPN 16, Link is up, CDV = 01A3"}},
      {"slave up, not measured", "1;255;255;", 16, true, {"RPN 16, Link is up, CDV = Not Measured "}},
      {"slave down", "0;2;0;0;255;255;", 16, true,
       {"RPN 16, Link is down, CDV = 0200", "RPN 17, Link is down, Not Measured "}},
      {"several RFPs, a partial one left out", "1;255;255;0;1;163;1;2;", 0, false,
       {"RPN 0, Link is up, CDV =Not Measured ", "RPN 1, Link is down, CDV = 01A3"}},
      {"a multi-digit link flag shifts nothing", "10;0;1;1;0;2;", 0, false,
       {"RPN 0, Link is down, CDV = 0001", "RPN 1, Link is up, CDV =0002"}},
      {"no reply", "", 0, false, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Form2->StationStatusLines(c.status, c.first, c.slave), c.lines) << c.name;
}

// Each three status bytes become one RFP. The master's RPNs start at 0 and the slave's at 16, all
// in one list.
TEST_F(PreferencesTest, BaseStationStatusPageListsMasterAndSlaveRfps) {
  Connect(zemu::DeviceKind::MasterSlave);
  Model.stationStatus = QByteArray::fromHex("01ffff0001a3");
  Model.slaveStationStatus = QByteArray::fromHex("010011");
  OnPage(Form2->TabSheet3, [] {});
  QStringList shown;
  for (int i = 0; i < Form2->RfpList->Count(); ++i) shown << Form2->RfpList->Items().Strings(i);
  EXPECT_EQ(shown, (QStringList{"RPN 0, Link is up, CDV =Not Measured ", "RPN 1, Link is down, CDV = 01A3",
                                "RPN 16, Link is up, CDV = 0011"}))
      << shown.join('|').toStdString();
}

// ---- Cable delays ----

TEST_F(PreferencesTest, ChosenMeasurementSendsTheMasksOfTheTickedRfps) {
  Connect();
  OnPage(Form2->TabSheet3, [&] {
    // A ticked RFP r sets bit r%8 of mask byte r/8. RFPs 0, 9 and 31 therefore give bytes 01, 02
    // and 80 in positions 0, 1 and 3.
    for (int r : {0, 9, 31}) Form2->CheckBoxes[r]->SetChecked(true);
    Dialogs().AnswerResult(mrYes);
    Form2->Button31->Click();
    // The boxes live on in the form and would be ticked in later tests.
    for (int r : {0, 9, 31}) Form2->CheckBoxes[r]->SetChecked(false);
  });
  EXPECT_EQ(Requests("24 4e"), QStringList{"24 4e 0102008000000000"});
  // The measurement also sets status level 3 and disables the main window until it ends.
  EXPECT_EQ(Requests("25 22"), QStringList{"25 22 03"});
  EXPECT_FALSE(Form1->isEnabled());
  EXPECT_EQ(MessageTexts().last(),
            "Cable Delay Measurement has started ! Follow the progress in the STatus Message window !");
  // No reconnect: the main window is enabled again after its limit and the user told.
  Dialogs().ClearRecords();
  EXPECT_TRUE(plat::WaitUntil([] { return Form1->isEnabled(); }, 11 * 60 * 1000));
  EXPECT_EQ(MessageTexts().size(), 1);
}

TEST_F(PreferencesTest, ChosenMeasurementEndsWithTheReconnectThatEnablesTheMainWindow) {
  Connect();
  // The emulator restarts after the measurement. The reconnect's "24 32" and the enabled main
  // window together show that the restart ended the wait.
  Model.restartAfterCableDelays = true;
  OnPage(Form2->TabSheet3, [&] {
    Form2->CheckBoxes[5]->SetChecked(true);
    Dialogs().AnswerResult(mrYes);
    Form2->Button31->Click();
    Form2->CheckBoxes[5]->SetChecked(false);
  });
  // RFP 5 alone is bit 5 of the first byte, which is 0x20.
  EXPECT_EQ(Requests("24 4e"), QStringList{"24 4e 2000000000000000"});
  EXPECT_FALSE(Form1->isEnabled());
  Model.ClearRequests();
  EXPECT_TRUE(plat::WaitUntil([&] { return !Requests("24 32").isEmpty() && Form1->isEnabled(); }, 30000));
}

// With no box ticked, the press shows the hint, sends no mask and keeps the page.
TEST_F(PreferencesTest, ChosenMeasurementWithNoBoxTickedAsksNothing) {
  Connect();
  OnPage(Form2->TabSheet3, [&] {
    Form2->Button31->Click();
    EXPECT_EQ(Form2->PageControl1->ActivePage(), Form2->TabSheet3);
  });
  EXPECT_EQ(MessageTexts(), QStringList{"No Basestations selected !"});
  EXPECT_TRUE(Requests("24 4e").isEmpty());
}

// Button8 measures every RFP with "24 34" without asking for a mask. It switches the main window
// to its status page and leaves the window enabled.
TEST_F(PreferencesTest, MeasurementOfAllSetsStatusLevel3AndShowsTheStatusPage) {
  Connect();
  OnPage(Form2->TabSheet3, [&] {
    Dialogs().AnswerResult(mrYes);
    Form2->Button8->Click();
  });
  EXPECT_EQ(Requests("24 34"), QStringList{"24 34"});
  EXPECT_EQ(Requests("25 22"), QStringList{"25 22 03"});
  EXPECT_EQ(Form1->PageControl1->ActivePage(), Form1->TabSheet2);
  EXPECT_TRUE(Form1->isEnabled());
}

TEST_F(PreferencesTest, MeasurementOfAllReportsThroughStatusLinesAndReconnectsAfterTheRestart) {
  Connect();
  Model.restartAfterCableDelays = true;
  // Both RFPs start unmeasured. The emulator's measurement changes RPN 0's delay, which the page
  // shows after the reconnect.
  Model.stationStatus = QByteArray::fromHex("01ffff00ffff");
  OnPage(Form2->TabSheet3, [&] {
    Dialogs().AnswerResult(mrYes);
    Form2->Button8->Click();
  });
  ASSERT_EQ(Requests("24 34"), QStringList{"24 34"});
  Model.ClearRequests();
  EXPECT_TRUE(plat::WaitUntil([] { return Form1->Memo2->Text().contains("Cable delay measurement finished"); }, 5000));
  EXPECT_TRUE(Form1->Memo2->Text().contains("Cable delay measurement started"));
  // The controller restarts unannounced; the program connects again.
  ASSERT_TRUE(plat::WaitUntil([&] { return !Requests("24 32").isEmpty(); }, 30000));
  ASSERT_TRUE(plat::WaitUntil([] { return !Form1->ConnectLoopRunning() && Form1->WorkingState(); }, 20000));
  // Base Station Status shows what was measured on the linked RFP.
  OnPage(Form2->TabSheet3, [] {});
  ASSERT_EQ(Form2->RfpList->Count(), 2);
  EXPECT_EQ(Form2->RfpList->Items().Strings(0), "RPN 0, Link is up, CDV =0180");
  EXPECT_EQ(Form2->RfpList->Items().Strings(1), "RPN 1, Link is down, Not Measured ");
}

// After a refusal only the confirmation box was shown, no status level was set, and the form stays
// open.
TEST_F(PreferencesTest, RefusedMeasurementEndsSilently) {
  Connect();
  Model.AnswerWith(0x24, 0x34, zemu::Answer::RejectWith(1));
  OnPage(Form2->TabSheet3, [&] {
    Dialogs().AnswerResult(mrYes);
    Form2->Button8->Click();
    EXPECT_TRUE(Form2->Visible());
  });
  EXPECT_TRUE(Requests("25 22").isEmpty());
  EXPECT_EQ(MessageTexts().size(), 1);
}

// ---- The form ----

TEST_F(PreferencesTest, AMessageBoxClosedOnAPageLeavesThatPageActiveUnlessItsTabWasHidden) {
  // Button29 is hidden so its return shows that the form's activation ran after the box closed.
  // AnswerRunning acts while the box is up. Hiding the tab there makes the form fall back to
  // TabSheet1. The tab is shown again before the form closes so the next pass starts alike.
  Connect(zemu::DeviceKind::MasterSlave);
  for (const bool hideTab : {false, true}) {
    SCOPED_TRACE(hideTab ? "tab hidden while the box is up" : "tab kept");
    OnPage(Form2->TabSheet3, [&] {
      // The form's activation puts the button back once the box has closed.
      Form2->Button29->SetVisible(false);
      Dialogs().AnswerRunning([&] {
        if (hideTab) Form2->TabSheet3->SetTabVisible(false);
      });
      Form2->Button31->Click();  // "No Basestations selected !"
      EXPECT_TRUE(Form2->Button29->Visible());
      EXPECT_EQ(Form2->PageControl1->ActivePage(), hideTab ? Form2->TabSheet1 : Form2->TabSheet3);
      Form2->TabSheet3->SetTabVisible(true);
    });
    EXPECT_EQ(MessageTexts(), QStringList{"No Basestations selected !"});
  }
  // Opening again starts on the first visible page.
  Open([] { EXPECT_EQ(Form2->PageControl1->ActivePage(), Form2->TabSheet1); });
}

// Every hidden label is looked up by its name and must carry its built-in caption and stay
// invisible on the form.
TEST_F(PreferencesTest, HiddenTextsCarryTheirBuiltInCaptionsOnce) {
  const std::pair<const char*, const char*> texts[] = {
      {"Form2Text1", "Error writing to the ZOLT, Try again !"},
      {"Form2Text2", "Subscription"},
      {"Form2Text3", "Allowed"},
      {"Form2Text4", "Disallowed"},
      {"Form2Text5", "Card"},
      {"Form2Text6", "Software V."},
      {"Form2Text7", "is not present"},
      {"Form2text8", "RPN"},
      {"Form2Text9", "Link is up, CDV ="},
      {"Form2Text10", "Not Measured"},
      {"Form2Text11", "Link is down,"},
      {"Form2Text12", "CDV ="},
      {"Form2text13", "After the Cable Delay Measurement The ZOLT will restart ! Proceed ?"},
      {"Form2Text14", "Cable Delay Measurement has started ! Follow the progress in the STatus Message window !"},
      {"Form2Text15", "This will restart the ZOLT ! Sure you want to proceed ?"},
      {"Form2Text16", "Connection Established to ZOLT"},
      {"Form2Text17", "Awaiting Restart Command !"},
      {"Form2Text81", "Set Iwu Card to Default Settings"},
      {"Form2Text82", "Select Optional Settings"},
      {"Form2Text83", "The settings for IWU card No."},
      {"Form2Text84", "has been changed"},
      {"Form2Text85", "Error in writing Iwu Data to ZOLT, try again !"},
      {"Form2Text86", "Error in writing to IWU card No."},
      {"Form2Text87", "Procedure stopped"},
      {"Form2Text88", "Default Codes loaded into IWU Cards"},
      {"Form2Text92", "No Basestations selected !"},
      {"Form2Text93", "All new calls have been blocked !"},
      {"Form2Text94", "The block of new calls Failed. Try again !"},
      {"Form2Text95", "New calls are allowed on the system"},
      {"Form2Text96", "The allowance of new calls failed. Try again !"},
      // Read by the restart, the EEPROM clear and the restore.
      {"Form2Text89", "Are you sure you want to Clear the EEprom ?"},
      {"Form2Text90", "The EEprom was Cleared. The system will now restart !"},
      {"Form2Text91", "Shutdown in progress"},
      {"lblRemovePowerToReset", "Disconnect the Power for 10 seconds to Reset the Device !"},
  };
  for (const auto& [name, text] : texts) {
    const auto* label = Form2->Component<TLabel>(QString::fromLatin1(name));
    ASSERT_NE(label, nullptr) << name;
    EXPECT_EQ(label->Caption(), QString::fromLatin1(text)) << name;
    EXPECT_FALSE(label->isVisibleTo(Form2)) << name;
  }
  // A language file addresses a text by its name: no name is made twice.
  QSet<QString> names;
  for (const QObject* component : Form2->Components()) {
    // Names are compared in lower case, so "Form2text8" would clash with a "Form2Text8".
    const QString name = component->objectName().toLower();
    if (!name.startsWith("form2text") && !name.startsWith("lbl")) continue;
    EXPECT_FALSE(names.contains(name)) << name.toStdString();
    names.insert(name);
  }
}

// Button29 is visible on a system with a slave and hidden on a solo system. Each pass reconnects
// with its own kind.
TEST_F(PreferencesTest, ClearSlaveEepromIsVisibleExactlyWhenASlaveExists) {
  for (const auto kind : {zemu::DeviceKind::MasterSlave, zemu::DeviceKind::Solo}) {
    Connect(kind);
    bool visible = false;
    Open([&] { visible = Form2->Button29->Visible(); });
    EXPECT_EQ(visible, kind == zemu::DeviceKind::MasterSlave);
  }
}

// The password dialog is found in the dialog records by its caption. Opening it sends no "24 3a"
// by itself.
TEST_F(PreferencesTest, ChangePasswordOpensThePasswordDialog) {
  Connect();
  OnPage(Form2->TabSheet1, [&] {
    Dialogs().AnswerForm([](TForm&) { return int(mrCancel); });
    Form2->Button5->Click();
  });
  bool shown = false;
  for (const plat::DialogRecord& r : Dialogs().Records())
    if (r.kind == plat::DialogRecord::Kind::Form && r.caption == "Form4") shown = true;
  EXPECT_TRUE(shown);
  EXPECT_TRUE(Requests("24 3a").isEmpty());
}

// On the smaller model the version and status pages send no "23 20" or "24 36" requests and keep
// whatever the lists held. The "kept" entry is cleared at the end so it does not reach other
// tests.
TEST_F(PreferencesTest, TheSmallerModelsVersionAndStatusPagesAskNothing) {
  Connect(zemu::DeviceKind::Small);
  Form2->IwuCardList->Clear();
  Form2->IwuCardList->Items().Add("kept");
  OnPage(Form2->TabSheet1, [] {});
  Model.ClearRequests();
  Open([] {
    Form2->PageControl1->SetActivePage(Form2->TabSheet2);
    Form2->PageControl1->SetActivePage(Form2->TabSheet3);
  });
  EXPECT_TRUE(Requests("23 20").isEmpty());
  EXPECT_TRUE(Requests("24 36").isEmpty());
  EXPECT_EQ(Form2->IwuCardList->Count(), 1);
  EXPECT_EQ(Form2->RfpList->Count(), 0);
  Form2->IwuCardList->Clear();
}

TEST_F(PreferencesTest, AWaitInsideAnotherLastsItsOwnIntervalAndLeavesTheOuterOneIntact) {
  // Time runs at a tenth of the stretch so the waits stay short. The single-shot timer starts the
  // inner wait 50 ms into the outer one.
  plat::SetTimeScale(testsupport::Stretched(0.1));
  QElapsedTimer outer;
  qint64 innerMs = -1;
  QTimer::singleShot(50, [&] {
    QElapsedTimer inner;
    inner.start();
    Form2->WaitElapsed(1000);
    innerMs = inner.elapsed();
  });
  outer.start();
  Form2->WaitElapsed(3000);
  const qint64 outerMs = outer.elapsed();
  const int innerInterval = plat::ScaledMs(1000);
  const int outerInterval = plat::ScaledMs(3000);
  // The tests' scale is restored before the checks, so the stretch ends even when a check fails.
  plat::SetTimeScale(testsupport::Stretched(Scale));
  // Each lasts its own interval (timer resolution aside): the inner one ended
  // before the outer one's interval, and did not end the outer one. (A shared
  // timer would have ended both after the inner interval and 50 ms.)
  EXPECT_GE(innerMs, innerInterval - 10);
  EXPECT_LT(innerMs, outerInterval);
  EXPECT_GE(outerMs, outerInterval - 30);
  // The outer wait still ends with its own elapsed flag set after the inner wait finished.
  EXPECT_TRUE(Form2->FWaitElapsed);
}

// With an open line, a piece continues the memo's last line. Otherwise it becomes a new line, and
// an empty piece is dropped. An open line on an empty memo always adds one, even an empty one.
TEST(AppendDiagnosticTextTest, PiecesLinesAndEmptyMemo) {
  struct Case {
    const char* name;
    QStringList before;
    bool open;
    QString piece;
    QStringList after;
  };
  const std::vector<Case> cases = {
      {"a piece continues the open line", {"a", "RFP 1"}, true, " ok", {"a", "RFP 1 ok"}},
      {"a line after an ended one", {"a"}, false, "b", {"a", "b"}},
      {"an empty line is dropped", {"a"}, false, "", {"a"}},
      {"an open line with an empty memo", {}, true, "x", {"x"}},
      {"an empty piece of an open line into an empty memo", {}, true, "", {""}},
      {"a line into an empty memo", {}, false, "y", {"y"}},
  };
  for (const Case& c : cases) {
    TMemoLines& lines = Form10->Memo1->Lines();
    lines.Clear();
    for (const QString& l : c.before) lines.Add(l);
    Link.CmdLineOpen = c.open;
    AppendDiagnosticText(c.piece);
    QStringList got;
    for (int i = 0; i < lines.Count(); ++i) got << lines.Strings(i);
    EXPECT_EQ(got, c.after) << c.name;
  }
  // The link's open-line flag and the diagnostic memo are shared with other tests, so both are
  // reset.
  Link.CmdLineOpen = false;
  Form10->Memo1->Lines().Clear();
}

}  // namespace
