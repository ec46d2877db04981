// The controller goes away while a window waits for it: its end of the pty is
// closed in the middle of each window's wait whose failure the window reports.
// The window shows the lost-connection text once and nothing after it: none of
// its own texts for a controller that is there and does not answer, and no
// second box from the link's own polls.
#include <gtest/gtest.h>

#include <QTimer>
#include <cctype>

#include "device/api/NicCardStatus.h"
#include "device/link/Comm_unit.h"
#include "emulator/DeviceKinds.h"
#include "frame/Chg_Password_GUI.h"
#include "frame/LocalNO_Search.h"
#include "frame/language.h"
#include "mainwin/Ph_Book.h"
#include "service/Debug.h"
#include "service/GUI2.h"
#include "service/Unit16.h"
#include "tests/mainwin/MainWindowFixture.h"
#include "tests/support/DeadPortWatch.h"

using namespace mainwintest;

namespace {

class LostConnectionTest;

struct TLostCase {
  const char* name;
  zemu::DeviceKind kind;
  // The user's procedure: it calls Arm() where the wait that is to lose the
  // controller is next, and returns when the procedure has ended.
  std::function<void(LostConnectionTest&)> run;
  // No wait of the link runs: the link's keep-alive poll may find the dead
  // port first, by a write that fails before the hang-up is seen, and then
  // the one box is the link's "Communication Error".
  bool linkMayReport = false;
};

class LostConnectionTest : public MainWindowFixture, public ::testing::WithParamInterface<TLostCase> {
 public:
  using MainWindowFixture::Dialogs;
  using MainWindowFixture::Emu;
  using MainWindowFixture::Folder;
  using MainWindowFixture::MessageTexts;
  using MainWindowFixture::Model;

  void SetUp() override {
    MainWindowFixture::SetUp();
    const TLostCase& c = GetParam();
    zemu::ApplyKind(Model, c.kind);
    if (c.kind == zemu::DeviceKind::MasterSlave) {
      zemu::FillUsers(Model, 0, 3);
      zemu::FillUsers(Model, 9, 2);
    }
    if (c.kind == zemu::DeviceKind::IsdnVoip) {
      Model.nicMasterPart.allowedUsers = 3;
      Model.nicCapacity = 3;
      Model.nicReadReplyKind = 1;
      Form1->ISDNUserGrid->SetTag(0);
    }
    Model.phoneBook = {{1, {"Bob", "Acme", "555"}}, {2, {"Al", "Zelk", "12"}}};
    ConnectWindow();
    ASSERT_FALSE(plat::Terminated());
    ASSERT_TRUE(ZoltSystem);
    Dialogs().ClearRecords();
  }

  void TearDown() override {
    for (TForm* form : std::initializer_list<TForm*>{Form11, Form12, Form2, Form4, Form16})
      if (form) form->Hide();
    plat::ResetTerminated();
    MainWindowFixture::TearDown();
  }

  // From now on the controller answers nothing, and its end of the pty is
  // closed as soon as `when` holds (by default: once a wait of the link runs).
  void Arm(std::function<bool()> when = [] { return LinkBusy(); }) {
    Emu->SetSilent(true);
    FWhen = std::move(when);
  }
  void ArmQuiet(std::function<bool()> when) { FWhen = std::move(when); }

  // Runs f on the Preferences form opened on the page.
  void OnPreferences(TTabSheet* TForm2::*page, const std::function<void()>& f) {
    Dialogs().AnswerForm([page, f](TForm&) {
      Form2->PageControl1->SetActivePage(Form2->*page);
      f();
      return int(mrCancel);
    });
    Form1->Preferences1Click();
  }

  // The phone book's window with the controller's book loaded and its message shown.
  void OpenPhoneBook() {
    Form1->Phone1Click();
    ASSERT_TRUE(plat::WaitUntil([this] { return MessageTexts().contains(QStringLiteral("Load of Phonebook completed !")); },
                                100000));
    ASSERT_EQ(Form11->Phone_Book_Grid->Cells(0, 2), "Al");
  }

  // The keep-alive poll of an idle link ticks twice: a second report of the
  // loss from the link would be up by then.
  void LetTheKeepAliveTick() {
    if (!CheckTimer || !CheckTimer->Enabled()) return;
    int ticks = 0;
    const std::function<void()> tick = CheckTimer->OnTimer;
    CheckTimer->OnTimer = [&ticks, tick] {
      ++ticks;
      if (tick) tick();
    };
    plat::WaitUntil([&] { return ticks >= 2; }, 100 * CheckTimerInterval);
    CheckTimer->OnTimer = tick;
  }

  std::function<bool()> FWhen;
};

const std::vector<TLostCase> Cases = {
    // ---- Preferences ----
    {"call statistic", zemu::DeviceKind::Solo,
     [](LostConnectionTest& t) {
       t.OnPreferences(&TForm2::TabSheet6, [&t] {
         Form2->ComboBox3->SetText(QStringLiteral("Calls=1"));
         t.Arm();
         Form2->Button15->Click();
       });
     }},
    {"call statistic reset", zemu::DeviceKind::Solo,
     [](LostConnectionTest& t) {
       t.OnPreferences(&TForm2::TabSheet6, [&t] {
         t.Arm();
         Form2->Button17->Click();
       });
     }},
    {"system statistics start", zemu::DeviceKind::Solo,
     [](LostConnectionTest& t) {
       t.OnPreferences(&TForm2::TabSheet5, [&t] {
         t.Arm();
         Form2->Button9->Click();
       });
     }},
    {"system statistics stop", zemu::DeviceKind::Solo,
     [](LostConnectionTest& t) {
       t.OnPreferences(&TForm2::TabSheet5, [&t] {
         t.Arm();
         Form2->Button10->Click();
       });
     }},
    {"log upload", zemu::DeviceKind::Solo,
     [](LostConnectionTest& t) {
       t.OnPreferences(&TForm2::TabSheet5, [&t] {
         t.Dialogs().AnswerFile(t.Folder() + QStringLiteral("/pp.log"));
         t.Arm();
         Form2->Button11->Click();
       });
     }},
    {"subscription mode", zemu::DeviceKind::Solo,
     [](LostConnectionTest& t) {
       t.OnPreferences(&TForm2::TabSheet1, [&t] {
         t.Arm();
         Form2->AllowCheck->SetChecked(!Form2->AllowCheck->Checked());
       });
     }},
    {"default codes", zemu::DeviceKind::Solo,
     [](LostConnectionTest& t) {
       t.OnPreferences(&TForm2::TabSheet1, [&t] {
         Form2->IWUCardCombo->SetItemIndex(Form2->IWUCardCombo->Items().IndexOf(QStringLiteral("0")));
         t.Arm();
         Form2->Button1->Click();
       });
     }},
    {"restart", zemu::DeviceKind::Solo,
     [](LostConnectionTest& t) {
       t.OnPreferences(&TForm2::TabSheet1, [&t] {
         t.Dialogs().AnswerResult(mrYes);
         t.Arm();
         Form2->Button6->Click();
       });
     }},
    {"block new calls", zemu::DeviceKind::Solo,
     [](LostConnectionTest& t) {
       t.OnPreferences(&TForm2::TabSheet1, [&t] {
         t.Arm();
         Form2->Button30->Click();
       });
     }},
    {"allow new calls", zemu::DeviceKind::Solo,
     [](LostConnectionTest& t) {
       t.OnPreferences(&TForm2::TabSheet1, [&t] {
         t.Arm();
         Form2->Button32->Click();
       });
     }},
    {"date and time read", zemu::DeviceKind::IsdnVoip,
     [](LostConnectionTest& t) {
       t.OnPreferences(&TForm2::TabSheet1, [&t] {
         t.Arm();
         Form2->btnReadDateTime->Click();
       });
     }},
    {"date and time write", zemu::DeviceKind::IsdnVoip,
     [](LostConnectionTest& t) {
       t.OnPreferences(&TForm2::TabSheet1, [&t] {
         t.Arm();
         Form2->btnWriteDateTime->Click();
       });
     }},
    {"link system", zemu::DeviceKind::Solo,
     [](LostConnectionTest& t) {
       t.OnPreferences(&TForm2::TabSheet1, [&t] {
         t.Arm();
         Form2->Button27->Click();
       });
     }},
    {"rfp slot mode read", zemu::DeviceKind::Solo,
     [](LostConnectionTest& t) {
       t.OnPreferences(&TForm2::TabSheet1, [&t] {
         t.Arm();
         Form2->btnReadRfp->Click();
       });
     }},
    {"rfp slot mode write", zemu::DeviceKind::Solo,
     [](LostConnectionTest& t) {
       t.OnPreferences(&TForm2::TabSheet1, [&t] {
         Form2->rgRfpMode->SetItemIndex(0);
         t.Arm();
         Form2->btnWriteRfp->Click();
       });
     }},
    {"diagnostic", zemu::DeviceKind::Solo,
     [](LostConnectionTest& t) {
       t.OnPreferences(&TForm2::TabSheet1, [&t] {
         t.Arm();
         Form2->Button24->Click();
       });
     }},
    {"eeprom clear", zemu::DeviceKind::Solo,
     [](LostConnectionTest& t) {
       WriteFile(t.Folder() + QStringLiteral("/ZOLT_Adm.ini"),
                 QStringLiteral("[USER]\nPort=COM1\nMode=DIRECT\n[SERVICE]\nEraseCode=4711\n"));
       t.OnPreferences(&TForm2::TabSheet1, [&t] {
         t.Dialogs().AnswerResult(mrYes);
         t.Arm();
         Form2->Button28->Click();
       });
     }},
    {"change password", zemu::DeviceKind::Solo,
     [](LostConnectionTest& t) {
       Form4->Edit1->SetText(QStringLiteral("old"));
       Form4->Edit2->SetText(QStringLiteral("new"));
       Form4->Edit3->SetText(QStringLiteral("new"));
       t.Arm();
       Form4->Button1->Click();
     }},
    {"impedance read", zemu::DeviceKind::Small,
     [](LostConnectionTest& t) {
       t.Dialogs().AnswerForm([&t](TForm&) {
         t.Arm();
         Form16->Button1->Click();
         return int(mrCancel);
       });
       Form1->ImpedanceSetup1Click();
     }},
    {"impedance write", zemu::DeviceKind::Small,
     [](LostConnectionTest& t) {
       t.Dialogs().AnswerForm([&t](TForm&) {
         t.Arm();
         Form16->Button2->Click();
         return int(mrCancel);
       });
       Form1->ImpedanceSetup1Click();
     }},
    {"rfp code load status level", zemu::DeviceKind::Solo,
     [](LostConnectionTest& t) {
       Form1->Debug1Click();
       Form12->PageControl1->SetActivePage(Form12->TabSheet3);
       for (TCheckBox* box : Form12->CheckBoxes) box->SetChecked(false);
       Form12->CheckBoxes[1]->SetChecked(true);
       t.Arm();
       Form12->Button31->Click();
     }},
    // ---- Main window ----
    {"status level", zemu::DeviceKind::Solo,
     [](LostConnectionTest& t) {
       t.Arm();
       Form1->ViewCurrentStatusLevel1Click();
     }},
    {"ringing mode", zemu::DeviceKind::Solo,
     [](LostConnectionTest& t) {
       Form1->PageControl1->SetActivePage(Form1->ZOLT);
       t.Arm();
       Form1->RingingMode->SetItemIndex(1);
       Form1->RingingModeChange();
     }},
    {"exchange code", zemu::DeviceKind::Solo,
     [](LostConnectionTest& t) {
       Form1->PageControl1->SetActivePage(Form1->ZOLT);
       t.Arm();
       Form1->ExchcodeTxt->SetText(QStringLiteral("9"));
       Form1->ExchcodeTxtExit();
     }},
    {"set date and time", zemu::DeviceKind::Solo,
     [](LostConnectionTest& t) {
       Form1->PageControl1->SetActivePage(Form1->ZOLT);
       t.Arm();
       Form1->Button3Click();
     }},
    {"ringer delay", zemu::DeviceKind::Small,
     [](LostConnectionTest& t) {
       Form1->PageControl1->SetActivePage(Form1->ZOLT);
       t.Arm();
       Form1->btnWriteRingerDelay->Click();
     }},
    {"create user", zemu::DeviceKind::MasterSlave,
     [](LostConnectionTest& t) {
       Form1->CHCombo->SetItemIndex(5);
       Form1->CHCombo->OnChange();
       Form1->SerialTxt->SetText(QStringLiteral("0012345678901"));
       Form1->LocalTxt->SetText(QStringLiteral("201"));
       Form1->UserTxt->SetText(QStringLiteral("Anna"));
       t.Arm();
       Form1->EditBtn->Click();
     }},
    {"replace user", zemu::DeviceKind::MasterSlave,
     [](LostConnectionTest& t) {
       Form1->CHCombo->SetItemIndex(1);
       Form1->CHCombo->OnChange();
       Form1->SerialTxt->SetText(QStringLiteral("0012345678901"));
       t.Arm();
       Form1->EditBtn->Click();
     }},
    {"user on local number", zemu::DeviceKind::MasterSlave,
     [](LostConnectionTest& t) {
       t.Dialogs().AnswerForm([](TForm& form) {
         auto& search = static_cast<TForm18&>(form);
         search.Edit1->SetText(QStringLiteral("101"));
         search.Button1->Click();
         return int(mrOk);
       });
       t.Arm();
       Form1->UseronLocalNo1->Click();
     }},
    {"classic backup", zemu::DeviceKind::MasterSlave,
     [](LostConnectionTest& t) {
       t.Dialogs().AnswerFile(t.Folder() + QStringLiteral("/backup.dat"));
       t.Arm();
       Form1->Save2->Click();
     }},
    {"isdn card status", zemu::DeviceKind::IsdnVoip,
     [](LostConnectionTest& t) {
       // A master's part comes, the slave's never does.
       t.Model.nicMaster = true;
       t.Model.ReplyWith(0x22, 0x45, zemu::Frame{0x22, 0x46, QByteArray::fromHex("01010300000000000000000000"), {}, {}});
       t.ArmQuiet([] { return LinkBusy() && NicCardStatus.FMasterRead; });
       Form1->PageControl1->SetActivePage(Form1->QDV);
       Form1->ISDNUserGrid->SetTag(0);  // the page sets itself up again
       Form1->PageControl1->SetActivePage(Form1->TabSheet3);
     }},
    {"isdn read all", zemu::DeviceKind::IsdnVoip,
     [](LostConnectionTest& t) {
       t.Arm();
       Form1->GetUserBtn->Click();
     }},
    {"isdn create", zemu::DeviceKind::IsdnVoip,
     [](LostConnectionTest& t) {
       Form1->NICSerialTxt->SetText(QStringLiteral("12345 0123456"));
       Form1->NICLocalNoTxt->SetText(QStringLiteral("201"));
       Form1->NICACTxt->SetText(QStringLiteral("99"));
       t.Arm();
       Form1->Button17->Click();
     }},
    {"isdn create all", zemu::DeviceKind::IsdnVoip,
     [](LostConnectionTest& t) {
       t.Dialogs().AnswerResult(mrOk);
       t.Arm();
       Form1->btnCreateAllUsers->Click();
     }},
    {"isdn delete all", zemu::DeviceKind::IsdnVoip,
     [](LostConnectionTest& t) {
       t.Dialogs().AnswerResult(mrYes);
       t.Arm();
       Form1->btnDeleteAllUsers->Click();
     }},
    // ---- Phone book ----
    {"phone book request", zemu::DeviceKind::Solo,
     [](LostConnectionTest& t) {
       t.Arm();
       Form1->Phone1Click();
       plat::WaitUntil([] { return !Form11->isVisible(); }, 100000);
     }},
    // The controller took the request; it goes while the entries come.
    {"phone book load", zemu::DeviceKind::Solo,
     [](LostConnectionTest& t) {
       t.Model.AnswerWith(0x29, 0x22, zemu::Answer::AcceptOnly());
       t.ArmQuiet([] { return Form11->Loading() && !LinkBusy(); });
       Form1->Phone1Click();
       plat::WaitUntil([] { return !Form11->Loading(); }, 100000);
     },
     true},
    {"phone book add", zemu::DeviceKind::Solo,
     [](LostConnectionTest& t) {
       t.OpenPhoneBook();
       Form11->Button3->Click();
       Form11->Edit1->SetText(QStringLiteral("Cy"));
       Form11->Edit2->SetText(QStringLiteral("Dot"));
       Form11->Edit3->SetText(QStringLiteral("9"));
       t.Arm();
       Form11->Button1->Click();
     }},
    {"phone book edit", zemu::DeviceKind::Solo,
     [](LostConnectionTest& t) {
       t.OpenPhoneBook();
       Form11->Phone_Book_Grid->SetRow(1);
       Form11->Edit1->SetText(QStringLiteral("Bobby"));
       t.Arm();
       Form11->Button2->Click();
     }},
    {"phone book delete", zemu::DeviceKind::Solo,
     [](LostConnectionTest& t) {
       t.OpenPhoneBook();
       Form11->Phone_Book_Grid->SetRow(1);
       t.Arm();
       Form11->Button4->Click();
     }},
};

TEST_P(LostConnectionTest, ShowsTheLostConnectionTextOnceAndNothingAfterIt) {
  const TLostCase& c = GetParam();
  testsupport::TDeadPortWatch watch;
  qsizetype shownBefore = 0;  // boxes of the procedure before the controller went
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (watch.Closed() || !FWhen || !FWhen()) return;
    shownBefore = MessageTexts().size();
    watch.Close(*Emu);
  });
  poll.start(1);
  c.run(*this);
  poll.stop();
  ASSERT_TRUE(watch.Closed()) << "the procedure ended before the controller went away";
  LetTheKeepAliveTick();
  const QStringList texts = MessageTexts().mid(shownBefore);
  ASSERT_EQ(texts.size(), 1) << texts.join(QStringLiteral(" | ")).toStdString();
  if (c.linkMayReport && texts[0] == Form14->CommText17->Caption()) return;
  EXPECT_TRUE(texts[0].startsWith(QStringLiteral("The connection to the controller on ") + Emu->SlavePath() +
                                  QStringLiteral(" was lost: ")))
      << texts[0].toStdString();
  EXPECT_FALSE(plat::Terminated());
}

INSTANTIATE_TEST_SUITE_P(Waits, LostConnectionTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<TLostCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

}  // namespace
