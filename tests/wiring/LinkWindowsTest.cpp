// The windows' side of the device layer as the program block installs it:
// what a carrier change and a restart do to the real windows, and the hidden
// labels the device layer takes its texts from.
#include <gtest/gtest.h>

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

class LinkTest : public linktest::LinkFixture {};

TEST_F(LinkTest, CarrierChangeOnADirectLinkClosesWorkingFormsAndShowsTheSystemMessage) {
  ModemMode = false;
  Form2->Show();
  Link.CommandMode = true;
  Link.RcvCount = 4;
  Form1->TabSheet1->SetTabVisible(false);
  VACom->InjectCarrierChange(false);
  EXPECT_FALSE(Form2->Visible());
  EXPECT_FALSE(Link.CommandMode);
  EXPECT_EQ(Link.RcvCount, 0);
  EXPECT_TRUE(Form1->TabSheet1->TabVisible());
  ASSERT_TRUE(STD_Mesg->Visible());
  EXPECT_EQ(STD_Mesg->Label1->Caption(), Form2->Form2Text16->Caption());
  EXPECT_EQ(STD_Mesg->Label2->Caption(), Form2->Form2Text17->Caption());
  EXPECT_EQ(STD_Mesg->Label3->Caption(), QString());
  STD_Mesg->Hide();
}

TEST_F(LinkTest, CarrierChangeInModemModeClosesWorkingFormsOnly) {
  ModemMode = true;
  Form2->Show();
  Link.CommandMode = true;
  VACom->InjectCarrierChange(false);
  EXPECT_FALSE(Form2->Visible());
  EXPECT_FALSE(STD_Mesg->Visible());
  EXPECT_TRUE(Link.CommandMode);
  ModemMode = false;
  Link.CommandMode = false;
}

TEST_F(LinkTest, AnnouncedRestartClosesTheWorkingWindowsAndShowsTheSystemMessage) {
  Form2->Show();
  Form1->TabSheet1->SetTabVisible(false);
  Link.RestartExpected = true;
  Feed(Bytes({0x10, 0x04}));
  EXPECT_FALSE(Form2->Visible());
  EXPECT_TRUE(Form1->Restarttimer->Enabled());
  EXPECT_TRUE(Form1->TabSheet1->TabVisible());
  ASSERT_TRUE(STD_Mesg->Visible());
  EXPECT_EQ(STD_Mesg->Label2->Caption(), Form2->Form2Text17->Caption());
  Form1->Restarttimer->SetEnabled(false);
  STD_Mesg->Hide();
  Form1->SetWorkingState(true);
}

TEST_F(LinkTest, ReopeningThePortReadsTheCodesDatabaseAgain) {
  IwuDatabaseLoaded = true;
  OpenLink(QStringLiteral("COM1"));
  EXPECT_FALSE(IwuDatabaseLoaded);
}

// The Status Message page keeps the most recent lines: the oldest goes as a new one comes.
TEST_F(LinkTest, TheStatusMessageLogKeepsItsMostRecentLines) {
  Form1->Memo2->Clear();
  const int extra = 5;
  for (int i = 0; i < StatusMessageLines + extra; ++i) {
    const QByteArray text = "Status line " + QByteArray::number(i);
    QByteArray frame = QByteArray("\x01\x24\x21") + char(text.size()) + text;
    StatusLineToMemo(reinterpret_cast<const std::uint8_t*>(frame.constData()), static_cast<int>(frame.size()));
  }
  const TMemoLines& lines = Form1->Memo2->Lines();
  ASSERT_EQ(lines.Count(), StatusMessageLines);
  EXPECT_EQ(lines.Strings(0), QStringLiteral("Status line %1").arg(extra));
  EXPECT_EQ(lines.Strings(StatusMessageLines - 1), QStringLiteral("Status line %1").arg(StatusMessageLines + extra - 1));
  EXPECT_FALSE(Form1->Memo2->document()->isUndoRedoEnabled());
  Form1->Memo2->Clear();
}

// The Welcome page's log keeps its most recent lines: every reconnect
// writes its lines again, and the oldest go.
TEST_F(LinkTest, TheWelcomeLogKeepsItsMostRecentLines) {
  Form1->ListBox3->Clear();
  const int extra = 5;
  for (int i = 0; i < WelcomeLogLines + extra; ++i) {
    const QByteArray text = "Welcome line " + QByteArray::number(i);
    QByteArray frame = QByteArray("\x01\x24\x21") + char(text.size()) + text;
    StatusLineToWelcomeList(reinterpret_cast<const std::uint8_t*>(frame.constData()), static_cast<int>(frame.size()));
  }
  const TItemList& lines = Form1->ListBox3->Items();
  ASSERT_EQ(lines.Count(), WelcomeLogLines);
  EXPECT_EQ(lines.Strings(0), QStringLiteral("Welcome line %1").arg(extra));
  EXPECT_EQ(lines.Strings(WelcomeLogLines - 1), QStringLiteral("Welcome line %1").arg(WelcomeLogLines + extra - 1));
  Form1->ListBox3->Clear();
}

TEST(DeviceTexts, EveryTextComesFromItsLabelAsDesigned) {
  for (int i = 0; i < DeviceTextCount; ++i) {
    const auto id = static_cast<TDeviceText>(i);
    SCOPED_TRACE(DeviceTextLabelName(id).toStdString());
    const TLabel* label = DeviceTextLabel(id);
    ASSERT_NE(label, nullptr) << "no window handed its label over";
    EXPECT_EQ(label->objectName(), DeviceTextLabelName(id));
    EXPECT_EQ(label->Caption(), DesignedDeviceText(id)) << "the label's designed caption differs";
    EXPECT_EQ(DeviceText(id), label->Caption());
  }
}

TEST(DeviceTexts, ATranslatedLabelIsWhatTheDeviceLayerShows) {
  const QString designed = Form14->CommText17->Caption();
  Form14->CommText17->SetCaption(QStringLiteral("Kommunikationsfehler"));
  EXPECT_EQ(DeviceText(TDeviceText::CommText17), QStringLiteral("Kommunikationsfehler"));
  Form14->CommText17->SetCaption(designed);
}

}  // namespace
