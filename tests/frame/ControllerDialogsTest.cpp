// The login, change-password and Com Settings dialogs against the controller
// emulator.
#include <gtest/gtest.h>
#include "tests/support/TimeFactor.h"
#include "tests/support/EmulatorWaits.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <memory>

#include "device/flows/Func_Layer.h"
#include "emulator/Emulator.h"
#include "frame/Chg_Password_GUI.h"
#include "frame/Password_GUI.h"
#include "frame/Unit6.h"
#include "tests/frame/FrameFixture.h"

namespace {

// Each test gets a fresh emulator whose requests all go to Answer; FEmu2 is built only by the test
// that moves the link to a second port.
class ControllerDialogsTest : public test::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    LinkConsumers.PortOpener = nullptr;
    FEmu = std::make_unique<zemu::Emulator>();
    FEmu->SetTimeScale(testsupport::Stretched(Scale));
    // Every request the program sends reaches Answer, which decides both the password check and
    // the change.
    FEmu->SetRequestHandler([this](const zemu::Unit& u) { return Answer(u); });
    LogEnabled = true;
    // The link is opened on the emulator's pty before the check timer is enabled, so the program's
    // polling goes to this emulator from the start.
    OpenLink(FEmu->SlavePath());
    CheckTimer->SetEnabled(true);
    LoginCancelled = false;
  }
  void TearDown() override {
    // The link is closed before the emulators are destroyed, and the flag is reset so the next
    // test starts from a login that was not cancelled.
    CloseLink();
    FEmu.reset();
    FEmu2.reset();
    LoginCancelled = false;
    FrameTest::TearDown();
  }

  // The controller's password check and change.
  zemu::Answer Answer(const zemu::Unit& u) {
    // A login is accepted only when the data is the stored password plus one zero byte; "secret"
    // must arrive as seven bytes.
    if (u.cls == 0x20 && u.cmd == 0x22) {
      ++FLoginRequests;
      if (u.data == FPassword + QByteArray(1, '\0')) return zemu::Answer::WithReply(0x20, 0x23, {});
      return zemu::Answer::AcceptOnly();  // no acceptance reply: refused
    }
    if (u.cls == 0x24 && u.cmd == 0x3A) {
      // A change request splits at zero bytes into new, retyped and old: for
      // "new1\0new1\0secret\0" the parts are new1, new1, secret and an empty one, so it is
      // accepted, new1 is stored and the reply byte is 1.
      const QList<QByteArray> parts = u.data.split('\0');
      const bool ok = parts.size() >= 3 && parts[2] == FPassword && parts[0] == parts[1];
      if (ok) FPassword = parts[0];
      return zemu::Answer::WithReply(0x24, 0x3B, QByteArray(1, ok ? '\1' : '\0'));
    }
    // Any other request gets the emulator's default answer, so polling and identification go on as
    // usual.
    return zemu::DefaultAnswer(u);
  }

  // The controller's stored password; the change test reads it to see what the controller kept.
  QByteArray FPassword = "secret";
  // Counts login requests so the tests can show that a refused or cancelled dialog sent none.
  int FLoginRequests = 0;
  std::unique_ptr<zemu::Emulator> FEmu;
  std::unique_ptr<zemu::Emulator> FEmu2;
};

TEST_F(ControllerDialogsTest, LoginRightWrongAndNoAnswer) {
  struct Case {
    const char* password;
    bool silent;
    const char* message;  // empty: accepted
  };
  // Order matters: wrong password, then the right one with no reply, then the right one answered;
  // only the last closes the form.
  const Case cases[] = {
      {"wrong", false, "Wrong Password, Try again !"},
      {"secret", true, "Communication Error"},
      {"secret", false, ""},
  };
  Form5->Show();
  EXPECT_EQ(Form5->Edit1->PasswordChar(), QChar('*'));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password);
    Dialogs().ClearRecords();
    FEmu->SetSilent(c.silent);
    if (!c.silent) {
      // The program polls the controller again and has its answer: a poll
      // it wrote into the silence no longer holds the next request back.
      FEmu->ClearLog();
      ASSERT_TRUE(testsupport::PolledAndAnswered(*FEmu));
    } else {
      // With the emulator silent there is no poll to wait for, so earlier traffic is given time to
      // pass before the login goes out.
      plat::WaitFor(200);  // what the controller sent before goes by
    }
    Form5->Edit1->SetText(c.password);
    // Enter in the field acts as OK.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(Form5->Edit1, &enter);
    // An empty message means the login is expected to succeed.
    if (*c.message) {
      EXPECT_EQ(MessageTexts(), QStringList{c.message});
      EXPECT_TRUE(Form5->Visible());
    } else {
      EXPECT_EQ(MessageTexts().join(" | ").toStdString(), "");
      EXPECT_FALSE(Form5->Visible());
    }
  }
  EXPECT_FALSE(LoginCancelled);
  // The password never reaches the protocol log: the request shows its first four bytes only.
  const QByteArray log = ReadFile("Wheeee.txt");
  EXPECT_TRUE(log.contains("<-- 0 32 34 0  to ZOLT")) << log.toStdString();
  EXPECT_FALSE(log.contains("115 101 99 114 101 116"));
}

TEST_F(ControllerDialogsTest, LoginRefusesControlCharactersAndLimitsTheLength) {
  Form5->Show();
  EXPECT_EQ(Form5->Edit1->MaxLength(), 32);
  // A newline inside the password is refused before any request is made, so FLoginRequests stays
  // 0.
  Form5->Edit1->SetText(QStringLiteral("se\ncret"));
  Form5->Button1->Click();
  ASSERT_EQ(MessageTexts().size(), 1);
  EXPECT_TRUE(MessageTexts()[0].contains("control characters"));
  EXPECT_EQ(FLoginRequests, 0);
  EXPECT_TRUE(Form5->Visible());
}

TEST_F(ControllerDialogsTest, LoginCancelAndTitleBarCloseAskFirst) {
  for (bool titleBar : {false, true}) {
    SCOPED_TRACE(titleBar ? "title bar" : "Cancel");
    // The OK round sets the termination flag, so it is reset each time before the next exit is
    // tried.
    plat::ResetTerminated();
    LoginCancelled = false;
    Dialogs().ClearRecords();
    Form5->Show();
    auto leave = [&] { titleBar ? Form5->Close() : Form5->Button2->Click(); };
    // The first confirmation is answered Cancel and must change nothing; the second is answered OK
    // and must both cancel the login and end the program.
    Dialogs().AnswerButton("Cancel");
    leave();
    EXPECT_EQ(MessageTexts(), QStringList{"This will terminate the program !"});
    EXPECT_TRUE(Form5->Visible());
    EXPECT_FALSE(LoginCancelled);
    EXPECT_FALSE(plat::Terminated());
    Dialogs().AnswerButton("OK");
    leave();
    EXPECT_TRUE(LoginCancelled);
    EXPECT_TRUE(plat::Terminated());
    EXPECT_FALSE(Form5->Visible());
  }
  EXPECT_EQ(FLoginRequests, 0);
}

TEST_F(ControllerDialogsTest, ChangePasswordAcceptedAndRefused) {
  struct Case {
    const char* oldPassword;
    const char* newPassword;
    const char* retyped;
    const char* message;
    bool closed;
    const char* stored;
  };
  // A wrong old password and a mismatched retype both leave "secret" stored and the form open;
  // only the third case stores new1 and closes.
  const Case cases[] = {
      {"wrong", "new1", "new1", "Password not changed !", false, "secret"},
      {"secret", "new1", "new2", "Password not changed !", false, "secret"},
      {"secret", "new1", "new1", "Password changed !", true, "new1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Dialogs().ClearRecords();
    Form4->Show();
    Form4->Edit1->SetText(c.oldPassword);
    Form4->Edit2->SetText(c.newPassword);
    Form4->Edit3->SetText(c.retyped);
    Form4->Button1->Click();
    EXPECT_EQ(MessageTexts(), QStringList{c.message});
    EXPECT_EQ(Form4->Visible(), !c.closed);
    EXPECT_EQ(FPassword, c.stored);
    // Closing with Button2 must also clear the password fields, which the next case would
    // otherwise see.
    Form4->Button2->Click();
    EXPECT_FALSE(Form4->Visible());
    // Nothing of the passwords stays in the dialog.
    EXPECT_TRUE(Form4->Edit1->Text().isEmpty());
    EXPECT_TRUE(Form4->Edit3->Text().isEmpty());
  }
  // The change request reached the log, shown by its first bytes only.
  EXPECT_TRUE(ReadFile("Wheeee.txt").contains("<-- 0 36 58 "));
}

TEST_F(ControllerDialogsTest, ComSettingsReopensWithPortBaudAndLogWhilePollingGoesOn) {
  FEmu2 = std::make_unique<zemu::Emulator>();
  FEmu2->SetTimeScale(testsupport::Stretched(Scale));
  // The log starts off and its file is removed, so an existing file afterwards shows that ticking
  // the box turned logging on again.
  LogEnabled = false;
  Form3->Label3->SetCaption(FEmu->SlavePath());
  Form6->Show();
  EXPECT_EQ(Form6->ComboBox1->Text(), FEmu->SlavePath());
  // The dialog shows the current port and "br19200"; item index 1 is the baud whose result the
  // test reads as 9600.
  EXPECT_EQ(Form6->ComboBox3->Text(), "br19200");
  Form6->ComboBox1->SetText(FEmu2->SlavePath());
  Form6->ComboBox3->SetItemIndex(1);
  Form6->CheckBox1->SetChecked(true);
  QFile::remove(FScene->FilePath("Wheeee.txt"));
  Form6->Button1->Click();
  EXPECT_TRUE(MessageTexts().isEmpty()) << MessageTexts().join("|").toStdString();
  EXPECT_FALSE(Form6->Visible());
  ASSERT_TRUE(VACom && VACom->Active());
  EXPECT_TRUE(VACom->DeviceName.endsWith(FEmu2->SlavePath()));
  EXPECT_EQ(VACom->BaudRate, 9600);
  EXPECT_TRUE(LogEnabled);
  EXPECT_TRUE(QFile::exists(FScene->FilePath("Wheeee.txt")));
  EXPECT_TRUE(CheckTimer->Enabled());
  // The saved settings and the caption must both follow the new port.
  EXPECT_TRUE(ReadFile("ZOLT_Adm.ini").contains(("Port=" + FEmu2->SlavePath()).toLatin1()));
  EXPECT_EQ(Form3->Label3->Caption(), FEmu2->SlavePath());
  // The keep-alive poll reaches the new port.
  EXPECT_TRUE(plat::WaitUntil([&] { return FEmu2->CountOf(zemu::UnitKind::Poll) > 0; }, 10000));
}

TEST_F(ControllerDialogsTest, ComSettingsKeepsTheOldSettingsWhenTheNewPortFails) {
  // Every failing case below must leave this Port=COM1 line unchanged.
  WriteSettings("[USER]\r\nPort=COM1\r\nMode=DIRECT\r\n");
  struct Case {
    const char* port;
    const char* message;
  };
  // A plain file where a device is expected.
  const QString plainFile = QStringLiteral("/dev/shm/zolt-test-%1").arg(QCoreApplication::applicationPid());
  {
    QFile f(plainFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  const QByteArray plain = plainFile.toLatin1();
  // The missing-device case only holds if that device really is absent here.
  ASSERT_FALSE(QFileInfo::exists(QStringLiteral("/dev/ttyUSB9")));
  // The expected message for COM99 names ttyS98; the other names are reported as given.
  for (const Case& c : {Case{"COM99", "ttyS98"}, Case{"/etc/passwd", "\"/etc/passwd\" is not a serial port"},
                        Case{"/dev/ttyUSB9", "\"/dev/ttyUSB9\" does not exist. Use COM1, COM2"},
                        Case{"/dev/pts", "\"/dev/pts\" is not a serial port"},
                        Case{plain.constData(), "is not a serial port"}}) {
    SCOPED_TRACE(c.port);
    Dialogs().ClearRecords();
    Form6->Show();
    Form6->ComboBox1->SetText(c.port);
    Form6->Button1->Click();
    ASSERT_EQ(MessageTexts().size(), 1);
    EXPECT_TRUE(MessageTexts()[0].contains(c.message)) << MessageTexts()[0].toStdString();
    EXPECT_TRUE(Form6->Visible());
    // For names that are not COMn the message must quote the name as typed.
    if (!QString::fromLatin1(c.port).startsWith("COM")) {
      EXPECT_TRUE(MessageTexts()[0].contains(QString::fromLatin1(c.port)));
    }
    EXPECT_TRUE(ReadFile("ZOLT_Adm.ini").contains("Port=COM1\r\n"));
    // Hiding resets the dialog so the next case's Show starts from a closed window.
    Form6->Hide();
  }
  QFile::remove(plainFile);
}

TEST_F(ControllerDialogsTest, AnUnwritableSettingsFileIsReportedAndThePortStillChanges) {
  // The app path points into a folder that does not exist, so saving the settings fails; the test
  // expects one message, a closed dialog and an active link anyway.
  plat::SetAppPath(Folder() + "/missing-folder");
  Form6->Show();
  Form6->ComboBox1->SetText(FEmu->SlavePath());
  Form6->Button1->Click();
  ASSERT_EQ(MessageTexts().size(), 1);
  EXPECT_TRUE(MessageTexts()[0].contains("could not be saved"));
  EXPECT_FALSE(Form6->Visible());
  EXPECT_TRUE(VACom && VACom->Active());
}

}  // namespace
