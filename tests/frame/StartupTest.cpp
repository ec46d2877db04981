// Start-up: the settings file, the two roads, the "-Debug" switch, the splash
// minimum and a port that will not open.
#include <gtest/gtest.h>
#include "tests/support/TimeFactor.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <vector>

#include <QApplication>

#include "frame/Dialer.h"
#include "frame/DialogsUnit.h"
#include "frame/ProgramBlock.h"
#include "frame/Unit6.h"
#include "frame/myDebug.h"
#include "platform/DialogsTranslation.h"
#include "tests/frame/FrameFixture.h"
#include "tests/platform/TestFiles.h"

namespace {

using test::FrameTest;

class StartupTest : public FrameTest {
 protected:
  // Shows the welcome window and runs the start step (the timer's first tick).
  void Start() {
    Form3->Show();
    Form3->Timer1Timer();
  }
};

struct TRoadCase {
  const char* name;
  QByteArray settings;  // empty: no settings file
  QStringList params;
  const char* port;     // shown and opened
  const char* mode;
  bool modemRoad;
  bool traceShown;
};

// The program block makes the welcome window alone; the other windows follow
// in their order once it is on the screen, or when the start step needs them
// before that.
TEST_F(StartupTest, TheWelcomeWindowIsMadeFirstAndTheOthersOnceItIsOnTheScreen) {
  std::vector<QString> order;
  for (const TForm* form : ProgramForms()) order.push_back(form->objectName());
  WriteSettings("[USER]\r\nPort=COM3\r\nMode=DIRECT\r\n");
  CommandLineParams = QStringList{"-Debug"};
  for (const bool stepFirst : {false, true}) {
    SCOPED_TRACE(stepFirst ? "the start step comes first" : "the picture comes first");
    FOpened.clear();
    FreeForms();
    CreateWelcomeForm();
    ASSERT_NE(Form3, nullptr);
    EXPECT_FALSE(FormsCreated());
    EXPECT_EQ(Form1, nullptr);
    EXPECT_EQ(ProgramForms().size(), 1u);
    Form3->Show();
    Form3->Timer1->SetEnabled(false);  // the step runs here or not at all
    if (stepFirst) Form3->Timer1Timer();
    ASSERT_TRUE(plat::WaitUntil([] { return FormsCreated(); }, 10000));
    std::vector<QString> made;
    for (const TForm* form : ProgramForms()) made.push_back(form->objectName());
    EXPECT_EQ(made, order);
    ASSERT_NE(Form1, nullptr);
    EXPECT_EQ(Form1->TabSheet1->PageControl()->ActivePage(), Form1->TabSheet1);
    EXPECT_EQ(Form1->Caption(), "ZOLT Administration Program");
    EXPECT_TRUE(myDebugForm->Visible());
    CloseLink();
    Form3->Hide();
  }
}

TEST_F(StartupTest, SettingsDecideTheRoadAndTheSwitchShowsTheTraceWindow) {
  const std::vector<TRoadCase> cases = {
      {"no settings file", "", {}, "COM1", "DIRECT", false, false},
      {"direct", "[USER]\r\nPort=COM3\r\nMode=DIRECT\r\n", {}, "COM3", "DIRECT", false, false},
      {"modem", "[user]\r\nport = COM2 \r\nMODE=MODEM\r\n", {}, "COM2", "MODEM", true, false},
      {"modem in lower case is direct", "[USER]\r\nMode=modem\r\n", {}, "COM1", "modem", false, false},
      {"language file named but missing", "[USER]\r\nPort=COM4\r\nLanguage=/nowhere/Deutsch.lng\r\n",
       {}, "COM4", "DIRECT", false, false},
      {"-DEBUG in any case", "", {"-dEbUg"}, "COM1", "DIRECT", false, true},
      {"-Debug only as the second parameter", "", {"x", "-Debug"}, "COM1", "DIRECT", false, false},
      {"-Debug on the modem road", "[USER]\r\nMode=MODEM\r\n", {"-Debug"}, "COM1", "MODEM", true, true},
  };
  for (const TRoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    FreshWindows();
    FOpened.clear();
    Dialogs().ClearRecords();
    QFile::remove(FScene->FilePath("ZOLT_Adm.ini"));
    if (!c.settings.isEmpty()) WriteSettings(c.settings);
    CommandLineParams = c.params;

    Start();

    EXPECT_EQ(Form3->Label3->Caption(), c.port);
    EXPECT_EQ(Form3->Label4->Caption(), c.mode);
    EXPECT_EQ(FOpened, QStringList{QStringLiteral("\\\\.\\") + c.port});
    EXPECT_EQ(ModemMode, c.modemRoad);
    EXPECT_EQ(Form3->Visible(), c.modemRoad);
    EXPECT_EQ(Form8->Visible(), c.modemRoad);
    EXPECT_EQ(Form1->Visible(), !c.modemRoad);
    EXPECT_EQ(FWelcomeEntered, c.modemRoad ? 0 : 1);
    EXPECT_EQ(Form1->PageControl1->ActivePage(), Form1->TabSheet1);
    EXPECT_EQ(Form1->Caption(), "ZOLT Administration Program");
    EXPECT_EQ(myDebugForm->Visible(), c.traceShown);
    if (c.traceShown) {
      EXPECT_EQ(myDebugForm->pos(), QPoint(0, 0));
    }
    // The dialler finds no site phone book in the scratch folder: a fresh
    // install's empty one, nothing to report.
    EXPECT_EQ(MessageTexts(), QStringList{});
    EXPECT_EQ(plat::ApplicationTitle(), "ZOLT Administration");
    EXPECT_FALSE(Form3->Timer1->Enabled());
    CloseLink();
  }
}

TEST_F(StartupTest, TheTimerRunsTheStepOnceAfterTheWelcomeWindowIsShown) {
  EXPECT_EQ(Form3->Timer1->Interval(), 500);
  EXPECT_TRUE(Form3->Timer1->Enabled());  // from the creation on
  Form3->Timer1Timer();  // not shown yet: nothing happens
  EXPECT_FALSE(Form3->Timer1->Enabled());
  EXPECT_TRUE(FOpened.isEmpty());
  Form3->Show();
  EXPECT_TRUE(Form3->Timer1->Enabled());
  ASSERT_TRUE(plat::WaitUntil([&] { return Form1->Visible(); }, 5000));
  EXPECT_FALSE(Form3->Timer1->Enabled());
  Form3->Timer1->SetEnabled(true);
  Form3->Timer1Timer();
  EXPECT_EQ(FOpened.size(), 1);
}

TEST_F(StartupTest, TheSplashStaysAtLeastThreeSeconds) {
  plat::SetTimeScale(testsupport::Stretched(0.1));
  Form3->Show();
  QElapsedTimer clock;
  clock.start();
  Form3->Timer1Timer();
  EXPECT_GE(clock.elapsed(), 299);  // 3000 ms at a tenth of the time
  EXPECT_EQ(Form3->ProgressBar1->Position(), 10000);
  EXPECT_TRUE(Form1->Visible());
}

// Notes when a window is hidden.
class THideClock : public QObject {
 public:
  explicit THideClock(const QElapsedTimer& clock) : FClock(clock) {}
  qint64 hiddenAt = -1;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Hide && hiddenAt < 0) hiddenAt = FClock.elapsed();
    return false;
  }

 private:
  const QElapsedTimer& FClock;
};

// The port opens while the welcome window is up; the welcome window stays
// for its whole time, however early the port opened, and the connect loop
// follows it.
TEST_F(StartupTest, ThePortOpensUnderTheWelcomeWindowAndTheMainWindowFollowsItsTime) {
  const double scale = testsupport::Stretched(0.1);
  plat::SetTimeScale(scale);
  Form3->Show();
  QElapsedTimer clock;
  THideClock welcomeHidden(clock);
  Form3->installEventFilter(&welcomeHidden);
  bool welcomeUpAtOpening = false, mainUpAtOpening = true;
  LinkConsumers.PortOpener = [&](TVACom& port) {
    welcomeUpAtOpening = Form3->Visible();
    mainUpAtOpening = Form1->Visible();
    port.OpenFake();
  };
  qint64 enteredAt = -1;
  bool welcomeUpAtEntry = true;
  Form1->TabSheet1->OnEnter = [&] {
    enteredAt = clock.elapsed();
    welcomeUpAtEntry = Form3->Visible();
  };
  clock.start();
  Form3->Timer1Timer();
  EXPECT_TRUE(welcomeUpAtOpening);
  EXPECT_FALSE(mainUpAtOpening);
  const qint64 welcomeTime = static_cast<qint64>(3000 * scale) - 2;  // the clocks' rounding
  EXPECT_GE(welcomeHidden.hiddenAt, welcomeTime);
  EXPECT_GE(enteredAt, welcomeTime);
  EXPECT_FALSE(welcomeUpAtEntry);
  EXPECT_TRUE(Form1->Visible());
  Form3->removeEventFilter(&welcomeHidden);
}

TEST_F(StartupTest, SplashPictureAndIconOfTheProgramFolder) {
  // The shipped picture and icon, found whatever the case of the folder name.
  plat::SetAppPath(ZOLT_PROGRAM_DIR);
  Form3->Show();
  EXPECT_EQ(Form3->Image1->Tag(), 1);
  EXPECT_TRUE(Form3->Image1->Visible());
  EXPECT_FALSE(QApplication::windowIcon().isNull());
}

TEST_F(StartupTest, AMissingOrUnreadablePictureIsSkipped) {
  Form3->Show();
  EXPECT_EQ(Form3->Image1->Tag(), 0);
  EXPECT_FALSE(Form3->Image1->Visible());
  Form3->Hide();

  QDir(Folder()).mkdir("SYSTEM");
  for (const char* name : {"SYSTEM/startup.bmp", "SYSTEM/Zelk.Ico"}) {
    QFile f(FScene->FilePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
  }
  FreshWindows();
  Start();
  EXPECT_EQ(Form3->Image1->Tag(), 0);
  EXPECT_FALSE(Form3->Image1->Visible());
  EXPECT_TRUE(MessageTexts().isEmpty());
  EXPECT_TRUE(Form1->Visible());  // the settings were read and the road taken
  Form3->Hide();

  // Nor is a picture that cannot be read waited on (a FIFO) or read without end.
  const QString picture = FScene->FilePath("SYSTEM/startup.bmp"), icon = FScene->FilePath("SYSTEM/Zelk.Ico");
  const std::vector<testfiles::TUnreadableFile> pictures = testfiles::UnreadableFiles(picture, "BM");
  const std::vector<testfiles::TUnreadableFile> icons = testfiles::UnreadableFiles(icon, QByteArray("\0\0\1\0", 4));
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    SCOPED_TRACE(pictures[i].name);
    if (!pictures[i].make() || !icons[i].make()) continue;
    Dialogs().ClearRecords();
    Form3->Show();
    EXPECT_EQ(Form3->Image1->Tag(), 0);
    EXPECT_FALSE(Form3->Image1->Visible());
    EXPECT_TRUE(MessageTexts().isEmpty());
    Form3->Hide();
  }
  for (const QString& path : {picture, icon}) testfiles::Clear(path);
}

TEST_F(StartupTest, APortThatWillNotOpenKeepsTheWelcomeWindowUntilComSettingsOpensOne) {
  WriteSettings("[USER]\r\nPort=COM99\r\nMode=DIRECT\r\n");
  LinkConsumers.PortOpener = nullptr;  // the real device: /dev/ttyS98 does not exist
  Start();
  ASSERT_EQ(MessageTexts().size(), 1);
  EXPECT_TRUE(MessageTexts()[0].contains("ttyS98")) << MessageTexts()[0].toStdString();
  EXPECT_TRUE(Form3->Visible());
  EXPECT_FALSE(Form1->Visible());
  EXPECT_EQ(FWelcomeEntered, 0);
  EXPECT_TRUE(Form3->RoadPending());

  // Com Settings shows the settings in use and opens the chosen port.
  UseFakePort();
  QString shownPort;
  Dialogs().AnswerForm([&](TForm&) {
    shownPort = Form6->ComboBox1->Text();
    Form6->ComboBox1->SetText("COM2");
    Form6->Button1->Click();
    return Form6->ModalResult();
  });
  Form3->Button1Click();
  EXPECT_EQ(shownPort, "COM99");
  EXPECT_EQ(FOpened, QStringList{"\\\\.\\COM2"});
  EXPECT_FALSE(Form3->Visible());
  EXPECT_TRUE(Form1->Visible());
  EXPECT_EQ(FWelcomeEntered, 1);
  EXPECT_TRUE(ReadFile("ZOLT_Adm.ini").contains("Port=COM2\r\n"));
}

TEST_F(StartupTest, ComSettingsDuringTheSplashChoosesThePortTheStepOpens) {
  WriteSettings("[USER]\r\nPort=COM1\r\nMode=DIRECT\r\nLanguage=\r\n");
  Form3->Show();
  Dialogs().AnswerForm([&](TForm&) {
    Form6->ComboBox1->SetText("com5");
    Form6->ComboBox2->SetText("MODEM");
    Form6->Button1->Click();
    return Form6->ModalResult();
  });
  Form3->Button1Click();
  EXPECT_TRUE(FOpened.isEmpty());
  EXPECT_EQ(Form3->Label3->Caption(), "com5");
  // Nothing is written before the port opened with the new values.
  EXPECT_TRUE(ReadFile("ZOLT_Adm.ini").contains("Port=COM1\r\n"));
  Form3->Timer1Timer();
  EXPECT_EQ(FOpened, QStringList{"\\\\.\\com5"});
  EXPECT_TRUE(ModemMode);
  EXPECT_TRUE(Form8->Visible());
  const QByteArray ini = ReadFile("ZOLT_Adm.ini");
  EXPECT_TRUE(ini.contains("Port=com5\r\n")) << ini.toStdString();
  EXPECT_TRUE(ini.contains("Mode=MODEM\r\n"));
  EXPECT_TRUE(ini.contains("Language=\r\n"));
}

TEST_F(StartupTest, ComSettingsOpenWhenTheStartTimerComesHoldsTheStepUntilItCloses) {
  WriteSettings("[USER]\r\nPort=COM1\r\nMode=DIRECT\r\nLanguage=\r\n");
  Form3->Show();
  bool openedMeanwhile = true;
  Dialogs().AnswerForm([&](TForm&) {
    // The start timer's first tick while the dialog is still open.
    Form3->Timer1Timer();
    openedMeanwhile = !FOpened.isEmpty();
    Form6->ComboBox1->SetText("com5");
    Form6->Button1->Click();
    return Form6->ModalResult();
  });
  Form3->Button1Click();
  EXPECT_FALSE(openedMeanwhile);
  // Then the step ran once, with the port the dialog left.
  EXPECT_EQ(FOpened, QStringList{"\\\\.\\com5"});
  EXPECT_TRUE(Form1->Visible());
  EXPECT_EQ(FWelcomeEntered, 1);
  EXPECT_TRUE(ReadFile("ZOLT_Adm.ini").contains("Port=com5\r\n"));
}

TEST_F(StartupTest, APortNameThatIsNoSerialDeviceIsRefused) {
  WriteSettings("[USER]\r\nPort=../../etc/passwd\r\n");
  Start();
  EXPECT_TRUE(FOpened.isEmpty());
  ASSERT_EQ(MessageTexts().size(), 1);
  EXPECT_TRUE(MessageTexts()[0].contains("is not a serial port"));
  EXPECT_TRUE(Form3->Visible());
  EXPECT_FALSE(Form1->Visible());

  // No port was opened: Com Settings' choice is opened and the road goes on.
  Dialogs().AnswerForm([&](TForm&) {
    Form6->ComboBox1->SetText("COM2");
    Form6->Button1->Click();
    return Form6->ModalResult();
  });
  Form3->Button1Click();
  EXPECT_EQ(FOpened, QStringList{"\\\\.\\COM2"});
  EXPECT_TRUE(Form1->Visible());
  EXPECT_TRUE(ReadFile("ZOLT_Adm.ini").contains("Port=COM2\r\n"));
}

TEST_F(StartupTest, DialogCaptionsAreHandedOnByTheStep) {
  DialogsForm->lblYes->SetCaption("Ja");
  Start();
  EXPECT_EQ(DialogTexts.FYes, "Ja");
  DialogsForm->lblYes->SetCaption("Yes");
  Form3->LoadDialogCaptions();
  EXPECT_EQ(DialogTexts.FYes, "Yes");
}

}  // namespace
