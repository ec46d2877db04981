// The controller goes away while a window waits for it: its end of the pty is
// closed in the middle of each window's wait whose failure the window reports.
// The window shows the lost-connection text once and nothing after it: none of
// its own texts for a controller that is there and does not answer, and no
// second box from the link's own polls. The connect's login, after which
// the connect asks its own question, has a test of its own at the end.
#include <gtest/gtest.h>

#include "device/api/NicCardStatus.h"
#include "device/events/DeviceTexts.h"
#include "device/link/Comm_unit.h"
#include "emulator/DeviceKinds.h"
#include "frame/Chg_Password_GUI.h"
#include "frame/LocalNO_Search.h"
#include "frame/Password_GUI.h"
#include "frame/language.h"
#include "mainwin/Ph_Book.h"
#include "service/Debug.h"
#include "service/Diag_Old.h"
#include "service/GUI2.h"
#include "service/Iwu_Option.h"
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
  // What the controller and the program folder hold before the connect.
  std::function<void(LostConnectionTest&)> arrange = {};
};

// The main window on the emulator; the controller goes away when a case
// arms it.
class LostConnectionFixture : public MainWindowFixture {
 public:
  // What the cases arrange.
  using MainWindowFixture::Dialogs;
  using MainWindowFixture::Folder;
  using MainWindowFixture::Model;
  using MainWindowFixture::WritePrgdef;

  void TearDown() override {
    for (TForm* form : std::initializer_list<TForm*>{Form11, Form12, Form2, Form4, Form16, Form9})
      if (form) form->Hide();
    // The Preferences form keeps its choice: back to the default codes.
    if (Form2) Form2->RadioButton1->SetChecked(true);
    plat::ResetTerminated();
    MainWindowFixture::TearDown();
  }

  // From now on the controller answers nothing, and its end of the pty is
  // closed as soon as `when` holds: by default once a wait of the link runs.
  void Arm(std::function<bool()> when = [] { return LinkBusy(); }) {
    Emu->SetSilent(true);
    ArmQuiet(std::move(when));
  }
  // Its end is closed as soon as `when` holds; it answers as before until then.
  void ArmQuiet(std::function<bool()> when) {
    FWatch.CloseWhen(*Emu, std::move(when), [this] { FShownBefore = MessageTexts().size(); });
  }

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

  // The boxes shown since the controller went away.
  QStringList TextsSinceTheLoss() const { return MessageTexts().mid(FShownBefore); }

  testsupport::TDeadPortWatch FWatch;
  qsizetype FShownBefore = 0;  // boxes of the procedure before the controller went
};

class LostConnectionTest : public LostConnectionFixture, public ::testing::WithParamInterface<TLostCase> {
 public:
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
    if (c.arrange) c.arrange(*this);
    ConnectWindow();
    ASSERT_FALSE(plat::Terminated());
    ASSERT_TRUE(ZoltSystem);
    Dialogs().ClearRecords();
  }
};

using TStep = std::function<void(LostConnectionTest&)>;

// A case whose procedure is `before`, then the press that waits for the
// controller, which goes during that wait.
TLostCase Pressed(const char* name, zemu::DeviceKind kind, TStep before, std::function<void()> press) {
  return {name, kind, [before = std::move(before), press = std::move(press)](LostConnectionTest& t) {
            if (before) before(t);
            t.Arm();
            press();
          }};
}

// The same on the Preferences form opened on a page.
TLostCase OnPage(const char* name, zemu::DeviceKind kind, TTabSheet* TForm2::*page, TStep before,
                 std::function<void()> press) {
  return {name, kind, [page, before = std::move(before), press = std::move(press)](LostConnectionTest& t) {
            t.OnPreferences(page, [&] {
              if (before) before(t);
              t.Arm();
              press();
            });
          }};
}

// A press of a Preferences button on its page of a solo system.
TLostCase OnPage(const char* name, TTabSheet* TForm2::*page, TButton* TForm2::*button) {
  return OnPage(name, zemu::DeviceKind::Solo, page, {}, [button] { (Form2->*button)->Click(); });
}

// The same for a dialog the main window opens modally (the impedance window).
TLostCase InDialog(const char* name, zemu::DeviceKind kind, std::function<void()> open, std::function<void()> press) {
  return {name, kind, [open = std::move(open), press = std::move(press)](LostConnectionTest& t) {
            t.Dialogs().AnswerForm([&](TForm&) {
              t.Arm();
              press();
              return int(mrCancel);
            });
            open();
          }};
}

// The case with what it arranges before the connect.
TLostCase Arranged(TStep arrange, TLostCase c) {
  c.arrange = std::move(arrange);
  return c;
}

// The program definition with every list of the card settings.
void WriteCardSettingLists(LostConnectionTest& t) { t.WritePrgdef(AllOn(), QString::fromLatin1(CardSettingLists)); }

void ShowSetupPage(LostConnectionTest&) { Form1->PageControl1->SetActivePage(Form1->ZOLT); }

void ChooseLine(int line) {
  Form1->CHCombo->SetItemIndex(line);
  Form1->CHCombo->OnChange();
}

void OpenPhoneBookOnRow(LostConnectionTest& t, int row) {
  t.OpenPhoneBook();
  Form11->Phone_Book_Grid->SetRow(row);
}

using zemu::DeviceKind;

const std::vector<TLostCase> Cases = {
    // ---- Preferences ----
    OnPage("call statistic", DeviceKind::Solo, &TForm2::TabSheet6,
           [](LostConnectionTest&) { Form2->ComboBox3->SetText(QStringLiteral("Calls=1")); },
           [] { Form2->Button15->Click(); }),
    OnPage("call statistic reset", &TForm2::TabSheet6, &TForm2::Button17),
    OnPage("system statistics start", &TForm2::TabSheet5, &TForm2::Button9),
    OnPage("system statistics stop", &TForm2::TabSheet5, &TForm2::Button10),
    OnPage("log upload", DeviceKind::Solo, &TForm2::TabSheet5,
           [](LostConnectionTest& t) { t.Dialogs().AnswerFile(t.Folder() + QStringLiteral("/pp.log")); },
           [] { Form2->Button11->Click(); }),
    OnPage("subscription mode", DeviceKind::Solo, &TForm2::TabSheet1, {},
           [] { Form2->AllowCheck->SetChecked(!Form2->AllowCheck->Checked()); }),
    OnPage("default codes", DeviceKind::Solo, &TForm2::TabSheet1,
           [](LostConnectionTest&) {
             Form2->IWUCardCombo->SetItemIndex(Form2->IWUCardCombo->Items().IndexOf(QStringLiteral("0")));
           },
           [] { Form2->Button1->Click(); }),
    // The IWU codes database's set written to card 0.
    Arranged(WriteCardSettingLists,
             OnPage("iwu codes database ok", DeviceKind::Solo, &TForm2::TabSheet1,
                    [](LostConnectionTest& t) {
                      WriteFile(t.Folder() + QStringLiteral("/SYSTEM/C_CODES.Dat"),
                                QStringLiteral("Office=DL00000000\n"));
                      Form2->IWUCardCombo->SetItemIndex(Form2->IWUCardCombo->Items().IndexOf(QStringLiteral("0")));
                      Form2->RadioButton2->SetChecked(true);
                      Form2->Button1->Click();
                      ASSERT_TRUE(Form9->Visible());
                      ASSERT_EQ(Form9->ComboBox1->Text(), "Office");
                    },
                    [] { Form9->Button4->Click(); })),
    OnPage("restart", DeviceKind::Solo, &TForm2::TabSheet1,
           [](LostConnectionTest& t) { t.Dialogs().AnswerResult(mrYes); }, [] { Form2->Button6->Click(); }),
    OnPage("block new calls", &TForm2::TabSheet1, &TForm2::Button30),
    OnPage("allow new calls", &TForm2::TabSheet1, &TForm2::Button32),
    OnPage("date and time read", DeviceKind::IsdnVoip, &TForm2::TabSheet1, {},
           [] { Form2->btnReadDateTime->Click(); }),
    OnPage("date and time write", DeviceKind::IsdnVoip, &TForm2::TabSheet1, {},
           [] { Form2->btnWriteDateTime->Click(); }),
    OnPage("link system", &TForm2::TabSheet1, &TForm2::Button27),
    OnPage("rfp slot mode read", &TForm2::TabSheet1, &TForm2::btnReadRfp),
    OnPage("rfp slot mode write", DeviceKind::Solo, &TForm2::TabSheet1,
           [](LostConnectionTest&) { Form2->rgRfpMode->SetItemIndex(0); }, [] { Form2->btnWriteRfp->Click(); }),
    OnPage("diagnostic", &TForm2::TabSheet1, &TForm2::Button24),
    // The diagnostic's window closes: the default-mode text is out, unanswered.
    {"diagnostic window close", DeviceKind::Solo,
     [](LostConnectionTest& t) {
       t.OnPreferences(&TForm2::TabSheet7, [&t] {
         Form2->Button24->Click();
         ASSERT_TRUE(Form10->Visible());
         t.Arm([] { return Link.CmdLinesOff; });
         Form10->Button1->Click();
       });
     }},
    OnPage("eeprom clear", DeviceKind::Solo, &TForm2::TabSheet1,
           [](LostConnectionTest& t) {
             WriteFile(t.Folder() + QStringLiteral("/ZOLT_Adm.ini"),
                       QStringLiteral("[USER]\nPort=COM1\nMode=DIRECT\n[SERVICE]\nEraseCode=4711\n"));
             t.Dialogs().AnswerResult(mrYes);
           },
           [] { Form2->Button28->Click(); }),
    Pressed("change password", DeviceKind::Solo,
            [](LostConnectionTest&) {
              Form4->Edit1->SetText(QStringLiteral("old"));
              Form4->Edit2->SetText(QStringLiteral("new"));
              Form4->Edit3->SetText(QStringLiteral("new"));
            },
            [] { Form4->Button1->Click(); }),
    InDialog("impedance read", DeviceKind::Small, [] { Form1->ImpedanceSetup1Click(); },
             [] { Form16->Button1->Click(); }),
    InDialog("impedance write", DeviceKind::Small, [] { Form1->ImpedanceSetup1Click(); },
             [] { Form16->Button2->Click(); }),
    Pressed("rfp code load status level", DeviceKind::Solo,
            [](LostConnectionTest&) {
              Form1->Debug1Click();
              Form12->PageControl1->SetActivePage(Form12->TabSheet3);
              for (TCheckBox* box : Form12->CheckBoxes) box->SetChecked(false);
              Form12->CheckBoxes[1]->SetChecked(true);
            },
            [] { Form12->Button31->Click(); }),
    // ---- Main window ----
    Pressed("status level", DeviceKind::Solo, {}, [] { Form1->ViewCurrentStatusLevel1Click(); }),
    Pressed("ringing mode", DeviceKind::Solo, ShowSetupPage,
            [] {
              Form1->RingingMode->SetItemIndex(1);
              Form1->RingingModeChange();
            }),
    Pressed("exchange code", DeviceKind::Solo, ShowSetupPage,
            [] {
              Form1->ExchcodeTxt->SetText(QStringLiteral("9"));
              Form1->ExchcodeTxtExit();
            }),
    Pressed("set date and time", DeviceKind::Solo, ShowSetupPage, [] { Form1->Button3Click(); }),
    // An unconfigured card gets the default codes.
    Pressed("card defaults", DeviceKind::Solo,
            [](LostConnectionTest& t) {
              ShowSetupPage(t);
              ZoltSystem->SetCard(0, QStringLiteral("7;255;0;255;255;0;255;255;255;255;255;"));
              Form1->ZOLTIWUCombo->SetItemIndex(Form1->ZOLTIWUCombo->Items().IndexOf(QStringLiteral("0")));
            },
            [] { Form1->Button2Click(); }),
    // Card 0's settings as the page shows them.
    Arranged(WriteCardSettingLists,
             Pressed("card settings save", DeviceKind::Solo,
                     [](LostConnectionTest& t) {
                       ShowSetupPage(t);
                       Form1->ZOLTIWUCombo->SetItemIndex(Form1->ZOLTIWUCombo->Items().IndexOf(QStringLiteral("0")));
                       Form1->ZOLTIWUComboChange();
                       ASSERT_EQ(Form1->SuppressionCombo->Text(), "S12=0C");
                     },
                     [] { Form1->Button1Click(); })),
    Pressed("ringer delay", DeviceKind::Small, ShowSetupPage, [] { Form1->btnWriteRingerDelay->Click(); }),
    Pressed("create user", DeviceKind::MasterSlave,
            [](LostConnectionTest&) {
              ChooseLine(5);
              Form1->SerialTxt->SetText(QStringLiteral("0012345678901"));
              Form1->LocalTxt->SetText(QStringLiteral("201"));
              Form1->UserTxt->SetText(QStringLiteral("Anna"));
            },
            [] { Form1->EditBtn->Click(); }),
    Pressed("replace user", DeviceKind::MasterSlave,
            [](LostConnectionTest&) {
              ChooseLine(1);
              Form1->SerialTxt->SetText(QStringLiteral("0012345678901"));
            },
            [] { Form1->EditBtn->Click(); }),
    Pressed("user on local number", DeviceKind::MasterSlave,
            [](LostConnectionTest& t) {
              t.Dialogs().AnswerForm([](TForm& form) {
                auto& search = static_cast<TForm18&>(form);
                search.Edit1->SetText(QStringLiteral("101"));
                search.Button1->Click();
                return int(mrOk);
              });
            },
            [] { Form1->UseronLocalNo1->Click(); }),
    Pressed("classic backup", DeviceKind::MasterSlave,
            [](LostConnectionTest& t) { t.Dialogs().AnswerFile(t.Folder() + QStringLiteral("/backup.dat")); },
            [] { Form1->Save2->Click(); }),
    Pressed("classic restore", DeviceKind::MasterSlave,
            [](LostConnectionTest& t) {
              const QString path = t.Folder() + QStringLiteral("/backup.dat");
              t.Dialogs().AnswerFile(path);
              Form1->Save2->Click();
              t.Dialogs().AnswerFile(path);
              t.Dialogs().AnswerResult(mrYes);
            },
            [] { Form1->Open2->Click(); }),
    {"isdn card status", DeviceKind::IsdnVoip,
     [](LostConnectionTest& t) {
       // A master's part comes, the slave's never does.
       t.Model.nicMaster = true;
       t.Model.ReplyWith(0x22, 0x45, zemu::Frame{0x22, 0x46, QByteArray::fromHex("01010300000000000000000000"), {}, {}});
       t.ArmQuiet([] { return LinkBusy() && NicCardStatus.FMasterRead; });
       Form1->PageControl1->SetActivePage(Form1->QDV);
       Form1->ISDNUserGrid->SetTag(0);  // the page sets itself up again
       Form1->PageControl1->SetActivePage(Form1->TabSheet3);
     }},
    Pressed("isdn read all", DeviceKind::IsdnVoip, {}, [] { Form1->GetUserBtn->Click(); }),
    Pressed("isdn create", DeviceKind::IsdnVoip,
            [](LostConnectionTest&) {
              Form1->NICSerialTxt->SetText(QStringLiteral("12345 0123456"));
              Form1->NICLocalNoTxt->SetText(QStringLiteral("201"));
              Form1->NICACTxt->SetText(QStringLiteral("99"));
            },
            [] { Form1->Button17->Click(); }),
    // The user read and chosen in the grid, its new local number confirmed.
    Pressed("isdn edit", DeviceKind::IsdnVoip,
            [](LostConnectionTest& t) {
              zemu::DeviceModel::NicUser user;
              user.localNo = "201";
              user.ipei = "12345 0123456";
              user.acNo = "99";
              t.Model.nicUsers[0] = user;
              Form1->GetUserBtn->Click();
              Form1->ISDNUserGridSelectCell(1, 1);
              ASSERT_EQ(Form1->NicSel.SelLocalNo, "201");
              Form1->NICLocalNoTxt->SetText(QStringLiteral("202"));
              t.Dialogs().AnswerResult(mrOk);
            },
            [] { Form1->Button19->Click(); }),
    Pressed("isdn create all", DeviceKind::IsdnVoip,
            [](LostConnectionTest& t) { t.Dialogs().AnswerResult(mrOk); }, [] { Form1->btnCreateAllUsers->Click(); }),
    Pressed("isdn delete all", DeviceKind::IsdnVoip,
            [](LostConnectionTest& t) { t.Dialogs().AnswerResult(mrYes); }, [] { Form1->btnDeleteAllUsers->Click(); }),
    // ---- Phone book ----
    Pressed("phone book request", DeviceKind::Solo, {},
            [] {
              Form1->Phone1Click();
              plat::WaitUntil([] { return !Form11->isVisible(); }, 100000);
            }),
    // The controller took the request; it goes while the entries come.
    {"phone book load", DeviceKind::Solo,
     [](LostConnectionTest& t) {
       t.Model.AnswerWith(0x29, 0x22, zemu::Answer::AcceptOnly());
       t.ArmQuiet([] { return Form11->Loading() && !LinkBusy(); });
       Form1->Phone1Click();
       plat::WaitUntil([] { return !Form11->Loading(); }, 100000);
     },
     true},
    Pressed("phone book add", DeviceKind::Solo,
            [](LostConnectionTest& t) {
              t.OpenPhoneBook();
              Form11->Button3->Click();
              Form11->Edit1->SetText(QStringLiteral("Cy"));
              Form11->Edit2->SetText(QStringLiteral("Dot"));
              Form11->Edit3->SetText(QStringLiteral("9"));
            },
            [] { Form11->Button1->Click(); }),
    Pressed("phone book edit", DeviceKind::Solo,
            [](LostConnectionTest& t) {
              OpenPhoneBookOnRow(t, 1);
              Form11->Edit1->SetText(QStringLiteral("Bobby"));
            },
            [] { Form11->Button2->Click(); }),
    Pressed("phone book delete", DeviceKind::Solo, [](LostConnectionTest& t) { OpenPhoneBookOnRow(t, 1); },
            [] { Form11->Button4->Click(); }),
};

TEST_P(LostConnectionTest, ShowsTheLostConnectionTextOnceAndNothingAfterIt) {
  const TLostCase& c = GetParam();
  c.run(*this);
  ASSERT_TRUE(FWatch.Closed()) << "the procedure ended before the controller went away";
  LetTheKeepAliveTick();
  const QStringList texts = TextsSinceTheLoss();
  ASSERT_EQ(texts.size(), 1) << texts.join(QStringLiteral(" | ")).toStdString();
  if (c.linkMayReport && texts[0] == Form14->CommText17->Caption()) return;
  EXPECT_TRUE(testsupport::IsLostConnectionText(texts[0], Emu->SlavePath())) << texts[0].toStdString();
  EXPECT_FALSE(plat::Terminated());
}

INSTANTIATE_TEST_SUITE_P(Waits, LostConnectionTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<TLostCase>& info) {
                           return testsupport::CaseName(info.param.name);
                         });

// The connect's login: the controller took the password (its acceptance is
// data that the login sees) and goes away before it answers. The login
// dialog tells the loss, not a wrong password nor "Communication Error", and
// ends; the connect then takes its road for a lost port: no second report of
// the loss, only its question whether to change the port settings (Escape
// answers No, and the program ends).
using LostConnectionAtLoginTest = LostConnectionFixture;

TEST_F(LostConnectionAtLoginTest, TheLoginDialogTellsTheLossOnceAndTheConnectAsksForThePort) {
  zemu::ApplyKind(Model, zemu::DeviceKind::Solo);
  zemu::ControllerFront front(*Emu, Model);
  front.SetLocked(true);
  constexpr std::uint8_t LoginClass = 0x20, LoginCmd = 0x22;
  Model.AnswerWith(LoginClass, LoginCmd, zemu::Answer::AcceptOnly());
  Dialogs().AnswerForm([this](TForm&) {
    ArmQuiet([this] {
      return LinkBusy() && !Model.Requests().empty() && Model.Requests().back().cls == LoginClass &&
             Model.Requests().back().cmd == LoginCmd;
    });
    Form5->Edit1->SetText(QStringLiteral("secret"));
    Form5->Button1->Click();
    return int(mrCancel);
  });
  ConnectWindow();
  ASSERT_TRUE(FWatch.Closed()) << "the connect ended before the controller went away";
  LetTheKeepAliveTick();
  const QStringList texts = TextsSinceTheLoss();
  ASSERT_EQ(texts.size(), 2) << texts.join(QStringLiteral(" | ")).toStdString();
  EXPECT_TRUE(testsupport::IsLostConnectionText(texts[0], Emu->SlavePath())) << texts[0].toStdString();
  EXPECT_TRUE(texts[1].startsWith(DeviceText(TDeviceText::FuncText2))) << texts[1].toStdString();
  EXPECT_TRUE(plat::Terminated());
}

}  // namespace
