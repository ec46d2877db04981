// The Link Setup page against the controller emulator: the text, the
// confirmation, the link-system assignment and the restart that follows it,
// with the System Message window on a direct link and in modem mode.
#include <gtest/gtest.h>

#include "tests/service/CommandModeFixture.h"

using namespace cmdmodetest;

namespace {

class LinkSetupTest : public CommandModeFixture {
 protected:
  void Assign() {
    OnPage(Form2->TabSheet8, [&] {
      Form2->Button26->Click();
      Form2->Button27->Click();
    });
  }
};

TEST_F(LinkSetupTest, TheTextIsReadBeforeTheAssignmentIsOffered) {
  Connect();
  OnPage(Form2->TabSheet8, [&] {
    EXPECT_EQ(Form2->Memo1->Lines().Text().toStdString(), "Link line 1\r\nLink line 2\r\n");
    EXPECT_TRUE(Form2->Label26->Visible());
    EXPECT_EQ(Form2->Label26->Caption().toStdString(), "Please read the text above carefully ");
    EXPECT_TRUE(Form2->Label27->Visible());
    EXPECT_TRUE(Form2->Button26->Visible());
    EXPECT_FALSE(Form2->Button27->Visible());
    EXPECT_FALSE(Form2->Label28->Visible());
    Form2->Button26->Click();
    EXPECT_FALSE(Form2->Label27->Visible());
    EXPECT_FALSE(Form2->Button26->Visible());
    EXPECT_TRUE(Form2->Button27->Visible());
    EXPECT_TRUE(Form2->Label28->Visible());
    EXPECT_EQ(Form2->Label28->Caption().toStdString(), "The setup is completed by pressing \"Assign as link system\"");
    EXPECT_TRUE(RequestCodes().isEmpty() || !RequestCodes().last().startsWith("24 40"));
  });
}

TEST_F(LinkSetupTest, AnAnsweredAssignmentClosesTheFormAndTheRestartShowsTheSystemMessage) {
  struct Case {
    const char* name;
    bool modem;
  };
  for (const Case c : {Case{"direct", false}, Case{"modem", true}}) {
    SCOPED_TRACE(c.name);
    Connect();
    ModemMode = c.modem;
    Emu->SetRestartPauseMs(50000);  // 0.5 s at the tests' scale: the checks come first
    Model.ClearRequests();
    Assign();
    EXPECT_EQ(Text(RequestCodes().filter("24 40")), "24 40 01");
    EXPECT_EQ(Emu->UnitsOf(zemu::UnitKind::Request).back().wire.toHex(' '), "00 24 40 01 01 10 1e 66");
    EXPECT_TRUE(MessageTexts().isEmpty());
    EXPECT_FALSE(Form2->Visible());
    EXPECT_TRUE(Form1->Visible());
    EXPECT_TRUE(Form1->TabSheet1->TabVisible());
    EXPECT_TRUE(Link.RestartExpected);
    // On a direct link the button shows no System Message; in modem mode it does, and polls once.
    EXPECT_EQ(STD_Mesg->Visible(), c.modem);
    if (c.modem) {
      EXPECT_EQ(STD_Mesg->Label1->Caption(), "Connection Established to ZOLT");
      EXPECT_EQ(STD_Mesg->Label2->Caption(), "Awaiting Restart Command !");
      EXPECT_EQ(STD_Mesg->Label3->Caption(), "");
    } else {
      // The carrier change of the restart shows it on a direct link.
      VACom->InjectCarrierChange(false);
      EXPECT_TRUE(STD_Mesg->Visible());
      EXPECT_EQ(STD_Mesg->Label1->Caption(), "Connection Established to ZOLT");
      VACom->InjectCarrierChange(true);
    }
    // The controller's restart (10 04) ends the expectation; the System Message stays up for the reconnect.
    EXPECT_TRUE(plat::WaitUntil([] { return !Link.RestartExpected; }, Unscaled(5000)));
    EXPECT_TRUE(STD_Mesg->Visible());
    // The next case starts on a program that has reconnected: the restart
    // timer has run and the connect ended in the working state, which takes
    // the System Message down.
    EXPECT_TRUE(plat::WaitUntil([] { return !Form1->Restarttimer->Enabled() && Form1->WorkingState(); },
                                Unscaled(30000)));
    EXPECT_FALSE(STD_Mesg->Visible());
    ModemMode = false;
  }
}

TEST_F(LinkSetupTest, AnUnansweredAssignmentKeepsTheFormAndExpectsNoRestart) {
  Connect();
  Model.Silence(0x24, 0x40);
  OnPage(Form2->TabSheet8, [&] {
    Form2->Button26->Click();
    Form2->Button27->Click();
    EXPECT_TRUE(Form2->Visible());
    EXPECT_FALSE(Link.RestartExpected);
  });
  EXPECT_EQ(Text(MessageTexts()), Text(QStringList{"Error writing to the ZOLT, Try again !"}));
}

}  // namespace
