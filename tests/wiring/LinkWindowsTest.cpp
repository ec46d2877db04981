// The windows' side of the device layer as the program block installs it:
// what a carrier change and a restart do to the real windows, and the hidden
// labels the device layer takes its texts from.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "device/events/DeviceTexts.h"
#include "device/flows/Func_Layer.h"
#include "frame/LinkWiring.h"
#include "frame/STDMesg.h"
#include "frame/language.h"
#include "frame/Upstart.h"
#include "mainwin/GUI.h"
#include "service/GUI2.h"
#include "service/Iwu_Option.h"
#include "tests/device/LinkFixture.h"

using linktest::Bytes;

namespace {

// Drives the program's installed windows through the linktest fixture and checks what the device
// layer does to them. Carrier changes and restart frames go in through VACom or Feed. Effects are
// read back from global forms, the Link state and STD_Mesg. Because these windows and flags are
// globals shared by every test, each test puts back what it changed (hiding STD_Mesg, resetting
// modes and timers). The DeviceTexts tests need no fixture: they read the hidden labels directly
// through the DeviceText lookup functions.
class LinkTest : public linktest::LinkFixture {};

TEST_F(LinkTest, CarrierChangeOnADirectLinkClosesWorkingFormsAndShowsTheSystemMessage) {
  ModemMode = false;
  Form2->Show();
  Link.CommandMode = true;
  Link.RcvCount = 4;
  Form1->TabSheet1->SetTabVisible(false);
  // A carrier drop on a direct link also resets the command mode and the receive count, and shows
  // the tab hidden just before.
  VACom->InjectCarrierChange(false);
  EXPECT_FALSE(Form2->Visible());
  EXPECT_FALSE(Link.CommandMode);
  EXPECT_EQ(Link.RcvCount, 0);
  EXPECT_TRUE(Form1->TabSheet1->TabVisible());
  ASSERT_TRUE(STD_Mesg->Visible());
  // Both message lines are copied from Form2's hidden labels, so a translated label changes the
  // message too.
  EXPECT_EQ(STD_Mesg->Label1->Caption(), Form2->Form2Text16->Caption());
  EXPECT_EQ(STD_Mesg->Label2->Caption(), Form2->Form2Text17->Caption());
  EXPECT_EQ(STD_Mesg->Label3->Caption(), QString());
  // Hidden so later tests that expect STD_Mesg closed start from a closed window.
  STD_Mesg->Hide();
}

TEST_F(LinkTest, CarrierChangeInModemModeClosesWorkingFormsOnly) {
  ModemMode = true;
  Form2->Show();
  Link.CommandMode = true;
  VACom->InjectCarrierChange(false);
  EXPECT_FALSE(Form2->Visible());
  EXPECT_FALSE(STD_Mesg->Visible());
  // In modem mode the carrier drop leaves command mode set and shows no message.
  EXPECT_TRUE(Link.CommandMode);
  ModemMode = false;
  Link.CommandMode = false;
}

TEST_F(LinkTest, AnnouncedRestartClosesTheWorkingWindowsAndShowsTheSystemMessage) {
  Form2->Show();
  Form1->TabSheet1->SetTabVisible(false);
  Link.RestartExpected = true;
  // Only with RestartExpected set does this frame take the announced-restart path.
  Feed(Bytes({0x10, 0x04}));
  EXPECT_FALSE(Form2->Visible());
  EXPECT_TRUE(Form1->Restarttimer->Enabled());
  EXPECT_TRUE(Form1->TabSheet1->TabVisible());
  ASSERT_TRUE(STD_Mesg->Visible());
  EXPECT_EQ(STD_Mesg->Label2->Caption(), Form2->Form2Text17->Caption());
  Form1->Restarttimer->SetEnabled(false);
  STD_Mesg->Hide();
  // Undoes the restart's effects on the shared main form for the tests that follow.
  Form1->SetWorkingState(true);
}

TEST_F(LinkTest, ReopeningThePortReadsTheCodesDatabaseAgain) {
  IwuDatabaseLoaded = true;
  OpenLink(QStringLiteral("COM1"));
  // OpenLink clears the loaded flag, so the codes database is read again after a reopen.
  EXPECT_FALSE(IwuDatabaseLoaded);
}

// The Status Message page and the Welcome page's log (which every reconnect
// writes again) keep their most recent lines: the oldest goes as a new one
// comes.
TEST_F(LinkTest, TheStatusAndWelcomeLogsKeepTheirMostRecentLines) {
  // One table row per log lets both logs run the same overflow check.
  struct Case {
    const char* name;
    void (*receiver)(const std::uint8_t*, int);
    int bound;
    std::function<void()> clear;
    std::function<int()> count;
    std::function<QString(int)> line;
  };
  const std::vector<Case> cases = {
      {"Status Message page", StatusLineToMemo, StatusMessageLines, [] { Form1->Memo2->Clear(); },
       [] { return Form1->Memo2->Lines().Count(); }, [](int i) { return Form1->Memo2->Lines().Strings(i); }},
      {"Welcome page", StatusLineToWelcomeList, WelcomeLogLines, [] { Form1->ListBox3->Clear(); },
       [] { return Form1->ListBox3->Items().Count(); }, [](int i) { return Form1->ListBox3->Items().Strings(i); }},
  };
  const int extra = 5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.clear();
    for (int i = 0; i < c.bound + extra; ++i) {
      const QByteArray text = "Status line " + QByteArray::number(i);
      QByteArray frame = QByteArray("\x01\x24\x21") + char(text.size()) + text;
      c.receiver(reinterpret_cast<const std::uint8_t*>(frame.constData()), static_cast<int>(frame.size()));
    }
    ASSERT_EQ(c.count(), c.bound);
    EXPECT_EQ(c.line(0), QStringLiteral("Status line %1").arg(extra));
    EXPECT_EQ(c.line(c.bound - 1), QStringLiteral("Status line %1").arg(c.bound + extra - 1));
    c.clear();
  }
  // The bounded memo keeps no undo history.
  EXPECT_FALSE(Form1->Memo2->document()->isUndoRedoEnabled());
}

TEST(DeviceTexts, EveryTextComesFromItsLabelAsDesigned) {
  // Casting each index assumes the TDeviceText values run from 0 to DeviceTextCount - 1 with no
  // gaps.
  for (int i = 0; i < DeviceTextCount; ++i) {
    const auto id = static_cast<TDeviceText>(i);
    SCOPED_TRACE(DeviceTextLabelName(id).toStdString());
    const TLabel* label = DeviceTextLabel(id);
    ASSERT_NE(label, nullptr) << "no window handed its label over";
    EXPECT_EQ(label->objectName(), DeviceTextLabelName(id));
    EXPECT_EQ(label->Caption(), DesignedDeviceText(id)) << "the label's designed caption differs";
    // DeviceText reads the label's current caption rather than a stored copy.
    EXPECT_EQ(DeviceText(id), label->Caption());
  }
}

TEST(DeviceTexts, ATranslatedLabelIsWhatTheDeviceLayerShows) {
  const QString designed = Form14->CommText17->Caption();
  Form14->CommText17->SetCaption(QStringLiteral("Kommunikationsfehler"));
  EXPECT_EQ(DeviceText(TDeviceText::CommText17), QStringLiteral("Kommunikationsfehler"));
  // Restores the designed caption, which EveryTextComesFromItsLabelAsDesigned compares against.
  Form14->CommText17->SetCaption(designed);
}

}  // namespace
