// The connect loop against the controller emulator: pages, tabs, menus and
// service buttons per device kind, the landing page per program definition,
// and the roads that end the program.
#include <gtest/gtest.h>

#include <QTabBar>

#include "emulator/DeviceKinds.h"
#include "mainwin/Prgdef.h"
#include "tests/mainwin/MainWindowFixture.h"

using namespace mainwintest;
using Layout = zemu::DeviceModel::Layout;

namespace {

// Adds nothing to MainWindowFixture; each TEST_F below picks an emulator part or writes a program
// definition, calls ConnectWindow, then reads the forms.
class ConnectLoopTest : public MainWindowFixture {};

// One device kind per row: the part number and layout handed to UsePart, the shown or enabled
// state expected for each page, menu and button after the connect, and the page expected to be
// active.
struct KindCase {
  const char* name;
  const char* part;
  Layout layout;
  // Main window tabs: QDV, QDV Status, Registration, ISDN / VoIP, ZOLT Setup.
  bool qdv, status, registration, isdn, zolt;
  // phoneEnabled is checked against both Phone1 and Debug1, so those two menus must switch
  // together for every kind.
  bool impedanceMenu, phoneEnabled, userOnLocalNoVisible;
  bool prefLinkSetupTab, prefIwuVersionsTab, clearSlaveVisible, restoreEnabled;
  bool debugRfpDataTab;
  // Compared with the objectName of the active page, so it must be an object name such as
  // "TabSheet3", not a tab caption.
  const char* landing;
};

// Values follow the member order given in the heading comment. For example, IsdnVoip shows only
// the ISDN / VoIP tab of the five and lands on TabSheet3, and Smaller is the one row with the
// impedance menu shown and the debug RFP tab hidden.
const KindCase Kinds[] = {
    // name       part        layout         qdv    stat   reg    isdn   zolt   imp    phone  uoln   ls     iv     slave  rest   rfp    landing
    {"Standard", "72810300", Layout::Solo, true, true, true, false, true, false, true, true, true, true, true, true, true, "Registration"},
    {"Reduced", "72810305", Layout::Solo, true, true, true, false, true, false, false, false, true, true, false, false, true, "Registration"},
    {"Smaller", "60417700", Layout::Small, true, true, true, false, true, true, true, true, false, false, true, true, false, "Registration"},
    {"IsdnVoip", "72810385", Layout::Solo, false, false, false, true, false, false, true, false, true, false, true, true, true, "TabSheet3"},
};

// Runs the same test once for each row of Kinds.
class DeviceKindTest : public MainWindowFixture, public ::testing::WithParamInterface<KindCase> {};

// gtest uses this overload when it prints a failing parameter, so a failure names the kind instead
// of dumping the struct's bytes.
void PrintTo(const KindCase& k, std::ostream* os) { *os << k.name; }

}  // namespace

TEST_P(DeviceKindTest, PagesMenusAndServiceButtonsFollowTheDeviceKind) {
  const KindCase& k = GetParam();
  // The emulator must carry the part and layout before ConnectWindow, since the connect reads
  // them.
  UsePart(k.part, k.layout);
  ConnectWindow();
  // ASSERT, not EXPECT: after termination, the form checks below would say nothing useful.
  ASSERT_FALSE(plat::Terminated()) << k.name;
  EXPECT_TRUE(Form1->isEnabled());
  EXPECT_TRUE(Form1->WorkingState());
  // TabSheet1 and TabSheet2 are expected hidden for every kind, so they are not columns of the
  // table.
  EXPECT_FALSE(Form1->TabSheet1->TabVisible());
  EXPECT_FALSE(Form1->TabSheet2->TabVisible());
  EXPECT_EQ(Form1->QDV->TabVisible(), k.qdv);
  EXPECT_EQ(Form1->Status->TabVisible(), k.status);
  EXPECT_EQ(Form1->Registration->TabVisible(), k.registration);
  EXPECT_EQ(Form1->TabSheet3->TabVisible(), k.isdn);
  EXPECT_EQ(Form1->ZOLT->TabVisible(), k.zolt);
  EXPECT_EQ(Form1->ImpedanceSetup1->Visible(), k.impedanceMenu);
  EXPECT_EQ(Form1->Phone1->Enabled(), k.phoneEnabled);
  EXPECT_EQ(Form1->Debug1->Enabled(), k.phoneEnabled);
  EXPECT_EQ(Form1->UseronLocalNo1->Visible(), k.userOnLocalNoVisible);
  EXPECT_FALSE(Form1->UploadBackup1->Visible());
  EXPECT_EQ(Form2->TabSheet8->TabVisible(), k.prefLinkSetupTab);
  EXPECT_EQ(Form2->TabSheet2->TabVisible(), k.prefIwuVersionsTab);
  EXPECT_EQ(Form2->Button29->Visible(), k.clearSlaveVisible);
  EXPECT_EQ(Form2->Button3->Enabled(), k.restoreEnabled);
  EXPECT_EQ(Form12->TabSheet2->TabVisible(), k.debugRfpDataTab);
  ASSERT_NE(Form1->PageControl1->ActivePage(), nullptr);
  EXPECT_EQ(Form1->PageControl1->ActivePage()->objectName(), QString::fromLatin1(k.landing));
  EXPECT_EQ(Form1->Label29->Caption(), "System Started");
  // The link-setup text and the version texts of the Preferences form.
  EXPECT_EQ(Form2->Memo1->Lines().Count(), 2);
  EXPECT_EQ(Form2->Label5->Caption(), "4.2 No 72950412");
  EXPECT_EQ(Form2->Label7->Caption(), QStringLiteral("2026 \u00A9"));
}

// The generator turns each row's name into the test name, for example
// Kinds/DeviceKindTest...../Reduced, so names must stay unique identifiers.
INSTANTIATE_TEST_SUITE_P(Kinds, DeviceKindTest, ::testing::ValuesIn(Kinds),
                         [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

TEST_F(ConnectLoopTest, SmallerModelListsOneCardAndReducedDebugPages) {
  UsePart("60417700", Layout::Small);
  ConnectWindow();
  ASSERT_FALSE(plat::Terminated());
  // One card, "0", in both main window lists; the Preferences list below puts "All" ahead of it.
  EXPECT_EQ(Form1->IWUCombo->Items().ToStringList(), QStringList{"0"});
  EXPECT_EQ(Form1->mIWUCombo->Items().ToStringList(), QStringList{"0"});
  EXPECT_EQ(Form2->IWUCardCombo->Items().ToStringList(), (QStringList{"All", "0"}));
  EXPECT_EQ(Form2->Button28->Caption(), "Clear EEProm");
  EXPECT_FALSE(Form2->Button4->Enabled());
  EXPECT_FALSE(Form12->TabSheet4->TabVisible());
}

TEST_F(ConnectLoopTest, AfterTheIsdnVoipSystemAnotherModelGetsItsOwnPages) {
  UsePart("72810385");
  ConnectWindow();
  ASSERT_TRUE(Form1->TabSheet3->TabVisible());
  // The part is changed after the first connect and before FocusWelcomePage, so the checks show
  // what that call builds for the Standard kind.
  UsePart("72810300");
  Form1->FocusWelcomePage();
  EXPECT_FALSE(Form1->TabSheet3->TabVisible());
  for (TTabSheet* page : {Form1->QDV, Form1->Status, Form1->Registration, Form1->ZOLT}) {
    EXPECT_TRUE(page->TabVisible()) << page->objectName().toStdString();
    EXPECT_TRUE(page->Enabled()) << page->objectName().toStdString();
  }
  // Registration, the same landing page as the Standard row of Kinds.
  EXPECT_EQ(Form1->PageControl1->ActivePage(), Form1->Registration);
}

TEST_F(ConnectLoopTest, AnotherModelInTheSameRunDoesNotKeepTheLastLimits) {
  UsePart("72810305");
  ConnectWindow();
  ASSERT_FALSE(Form1->Phone1->Enabled());
  UsePart("72810300");
  Form1->FocusWelcomePage();
  EXPECT_TRUE(Form1->Phone1->Enabled());
  EXPECT_TRUE(Form1->Debug1->Enabled());
  EXPECT_TRUE(Form1->UseronLocalNo1->Visible());
  EXPECT_TRUE(Form2->Button29->Visible());
  EXPECT_TRUE(Form2->Button3->Enabled());
  EXPECT_EQ(Form2->Button28->Caption(), "Clear Master EEprom");
  // Lists are filled anew, not extended.
  EXPECT_EQ(Form1->IWUCombo->Items().Count(), 8);
  EXPECT_EQ(Form2->ComboBox3->Items().Count(), 2);
}

TEST_F(ConnectLoopTest, LandingPageIsTheLastPageSwitchedOn) {
  struct Case {
    std::vector<const char*> on;
    const char* landing;
  };
  // {M} lands on QDV and {M, C} on ZOLT, so C's page wins over M's; {M, C, S, R} ends on
  // Registration.
  const Case cases[] = {{{"M", "C", "S", "R"}, "Registration"}, {{"C", "S"}, "Status"}, {{"M"}, "QDV"},
                        {{"M", "C"}, "ZOLT"}};
  for (const Case& c : cases) {
    // A fresh TSwitches each round, so keys from an earlier case do not carry over.
    TSwitches s;
    for (const char* key : c.on) s[QString::fromLatin1(key)] = QStringLiteral("ON");
    WritePrgdef(s);
    ConnectWindow();
    ASSERT_FALSE(plat::Terminated()) << c.landing;
    ASSERT_NE(FirstPage, nullptr);
    EXPECT_EQ(Form1->PageControl1->ActivePage()->objectName(), QString::fromLatin1(c.landing));
  }
}

TEST_F(ConnectLoopTest, SwitchesTakeOnlyExactUpperCaseOn) {
  // Lower-case, mixed-case, padded and OFF values are all present. The checks expect QDV, ZOLT and
  // Registration hidden and Status shown and active, with only O holding exactly "ON".
  TSwitches s{{"M", "on"}, {"C", "On"}, {"S", "  ON  "}, {"R", "OFF"}, {"O", "ON"}, {"SM", "no"}};
  WritePrgdef(s);
  ConnectWindow();
  EXPECT_FALSE(Form1->QDV->TabVisible());
  EXPECT_FALSE(Form1->ZOLT->TabVisible());
  EXPECT_TRUE(Form1->Status->TabVisible());
  EXPECT_FALSE(Form1->Registration->TabVisible());
  EXPECT_TRUE(Form1->Preferences1->Visible());
  EXPECT_FALSE(Form1->StatusMessageLevel1->Visible());
  EXPECT_FALSE(Form1->Debug1->Visible());
  EXPECT_EQ(Form1->PageControl1->ActivePage(), Form1->Status);
}

TEST_F(ConnectLoopTest, IsdnWithoutNicLandsOnTheQdvPage) {
  UsePart("72810385");
  // AllOn minus NIC. FirstPage still comes out as QDV while the QDV tab itself stays hidden.
  TSwitches s = AllOn();
  s.erase(QStringLiteral("NIC"));
  WritePrgdef(s);
  ConnectWindow();
  ASSERT_FALSE(plat::Terminated());
  EXPECT_EQ(FirstPage, Form1->QDV);
  EXPECT_FALSE(Form1->QDV->TabVisible());
}

TEST_F(ConnectLoopTest, EveryPageSwitchedOffEndsTheProgram) {
  // Only O is on. The loop below scans every recorded dialog, because other messages may come
  // before the termination text.
  WritePrgdef({{"O", "ON"}});
  ConnectWindow();
  EXPECT_TRUE(plat::Terminated());
  bool shown = false;
  for (const plat::DialogRecord& r : Dialogs().Records())
    shown = shown || r.text == "All tabpages are invisible, the program will now terminate !";
  EXPECT_TRUE(shown);
}

TEST_F(ConnectLoopTest, MissingDefinitionIsNamedWithItsPathBeforeTheEnd) {
  QFile::remove(ProgramDefinitionPath());
  ConnectWindow();
  EXPECT_TRUE(plat::Terminated());
  QStringList texts;
  for (const plat::DialogRecord& r : Dialogs().Records()) texts << r.text;
  // At least two dialogs: the first names the definition's path, and the last is the termination
  // text.
  ASSERT_GE(texts.size(), 2);
  EXPECT_TRUE(texts[0].contains(ProgramDefinitionPath())) << texts.join("|").toStdString();
  EXPECT_EQ(texts.last(), "All tabpages are invisible, the program will now terminate !");
}

TEST_F(ConnectLoopTest, ItemWithoutHexadecimalCodeIsReportedAndLeftOut) {
  // Of the three Pulse items, only Good=0A is expected in the list. Both rejected lines are
  // expected in one dialog, each prefixed by its section.
  WritePrgdef(AllOn(), QStringLiteral("[Pulse]\nGood=0A\nBad=XY\nAlsoBad=123\n"));
  ConnectWindow();
  ASSERT_FALSE(plat::Terminated());
  EXPECT_EQ(Form1->PulseCombo->Items().ToStringList(), QStringList{"Good=0A"});
  bool reported = false;
  for (const plat::DialogRecord& r : Dialogs().Records())
    reported = reported || (r.text.contains("[Pulse] Bad=XY") && r.text.contains("[Pulse] AlsoBad=123"));
  EXPECT_TRUE(reported);
  // The other lists: file order, first item chosen; the Dial Mode choice.
  EXPECT_EQ(Form1->DTMFCombo->Items().ToStringList(), (QStringList{"T70=01", "T100=02=3"}));
  EXPECT_EQ(Form1->DTMFCombo->ItemIndex(), 0);
  EXPECT_EQ(Form1->RingingMode->Items().Count(), 2);
  EXPECT_EQ(Form1->RadioGroup1->ItemIndex(), 1);
  EXPECT_EQ(Form1->AlertCombo->Items().Count(), 2);
}

TEST_F(ConnectLoopTest, FailedConnectHangsUpInModemModeAndEnds) {
  // The emulator stays silent, so the connect gets no answer; mrNo answers the question about
  // changing the port.
  ModemMode = true;
  Emu->SetSilent(true);
  Dialogs().AnswerResult(mrNo);  // no communication: do not change the port
  ConnectWindow();
  EXPECT_TRUE(plat::Terminated());
  // The terminated flag is checked first and then cleared before the wait for the hang-up bytes.
  plat::ResetTerminated();
  // Waits up to 5000 for the emulator to have received "+++ATH\r\n" as its last bytes; on failure,
  // everything received is printed in hex.
  EXPECT_TRUE(plat::WaitUntil([&] { return Emu->Received().endsWith("+++ATH\r\n"); }, 5000))
      << Emu->Received().toHex().toStdString();
  EXPECT_FALSE(VACom->DTR());
}

TEST_F(ConnectLoopTest, FlashLoadingModelOffersOnlyTheQdvPagesAndTheFlashLoad) {
  UsePart("71640021");
  // This model is expected to ignore the switch: ZOLT and Registration stay hidden.
  WritePrgdef({{"M", "ON"}});  // not applied on this model
  ConnectWindow();
  ASSERT_FALSE(plat::Terminated());
  EXPECT_TRUE(Form1->isEnabled());
  EXPECT_TRUE(Form1->QDV->TabVisible());
  EXPECT_TRUE(Form1->Status->TabVisible());
  for (TTabSheet* hidden : {Form1->Registration, Form1->ZOLT, Form1->TabSheet1, Form1->TabSheet3})
    EXPECT_FALSE(hidden->TabVisible()) << hidden->objectName().toStdString();
  // The Welcome page went with its tab: the QDV Status page is on show under its own tab.
  EXPECT_EQ(Form1->PageControl1->ActivePage(), Form1->Status);
  // Checks that the tab bar's selected tab is the Status tab, so the shown page and the selected
  // tab agree.
  const QTabBar* tabs = Form1->PageControl1->findChild<QTabBar*>();
  ASSERT_TRUE(tabs);
  EXPECT_EQ(tabs->tabText(tabs->currentIndex()), Form1->Status->Caption());
  EXPECT_TRUE(Form12->Visible());
  // Form12 opens on TabSheet3, with its other three tabs hidden.
  EXPECT_EQ(Form12->PageControl1->ActivePage(), Form12->TabSheet3);
  for (TTabSheet* hidden : {Form12->TabSheet1, Form12->TabSheet2, Form12->TabSheet4})
    EXPECT_FALSE(hidden->TabVisible()) << hidden->objectName().toStdString();
  // A restart on this model does not reconnect: the QDV Status page is shown.
  Model.ClearRequests();
  Form1->RestarttimerTimer();
  EXPECT_EQ(Form1->PageControl1->ActivePage(), Form1->Status);
  EXPECT_TRUE(Model.Requests().empty());
}

// A form left on a page whose tab the next connect hides opens on a page it
// offers: no page stays on show without its tab.
TEST_F(ConnectLoopTest, NoPageStaysOnShowWithoutItsTab) {
  WritePrgdef({{"M", "ON"}, {"C", "ON"}, {"S", "ON"}, {"R", "ON"}, {"LS", "ON"}, {"CS", "ON"}, {"O", "ON"},
               {"PC", "ON"}, {"PPPCS", "ON"}, {"RFPDATA", "ON"}});
  // Form2 is left on TabSheet8 before the connect; the Small kind then hides that tab.
  Form2->PageControl1->SetActivePage(Form2->TabSheet8);  // Link Setup
  zemu::ApplyKind(Model, zemu::DeviceKind::Small);
  ConnectWindow();
  ASSERT_FALSE(plat::Terminated());
  EXPECT_FALSE(Form2->TabSheet8->TabVisible());
  // Every form's page control must end on a page whose tab is visible.
  for (TPageControl* pages : {Form1->PageControl1, Form2->PageControl1, Form12->PageControl1}) {
    ASSERT_TRUE(pages->ActivePage());
    EXPECT_TRUE(pages->ActivePage()->TabVisible()) << pages->parentWidget()->window()->objectName().toStdString();
  }
  // The Status Message tab hidden while its page is on show.
  Form1->TabSheet2->SetTabVisible(true);
  Form1->PageControl1->SetActivePage(Form1->TabSheet2);
  Dialogs().AnswerResult(mrOk);
  Form1->ShowStatusLevelSet(0);
  // The active page must have moved off TabSheet2, onto a page whose tab is visible.
  EXPECT_NE(Form1->PageControl1->ActivePage(), Form1->TabSheet2);
  EXPECT_TRUE(Form1->PageControl1->ActivePage()->TabVisible());
}
