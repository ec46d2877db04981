// The messages of a stopped transfer, of a device log that cannot be
// written and of a serial port the user has no right to open come from
// labels a language file translates: with such a file applied, each box
// shows the translation.
#include <gtest/gtest.h>

#include <QFile>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include "device/flows/Comm_diaglog.h"
#include "device/formats/ZelkBinary.h"
#include "emulator/Wire.h"
#include "frame/ProgramBlock.h"
#include "frame/Unit6.h"
#include "frame/language.h"
#include "service/Back_Rest.h"
#include "tests/service/LogPagesFixture.h"
#include "tests/support/FileRightsCheck.h"
#include "tests/support/Pty.h"

using namespace logpagestest;

namespace {

// A language-file line that translates the label's designed text.
QString Ident(const TLabel* label, const QString& translation) {
  // Reads Caption() at the time of the call, so the lines are built before ApplyLanguageFile
  // replaces the captions; a label named lblX with caption "Abc" and translation "Xyz" gives
  // "lblX;Abc#Xyz=0\r\n".
  return label->objectName() + QLatin1Char(';') + label->Caption() + QLatin1Char('#') + translation +
         QStringLiteral("=0\r\n");
}

// Each case starts with the German language file applied to Form7 and Form14 and ends with all
// forms built anew.
class TranslatedMessages : public LogPagesFixture {
 protected:
  void SetUp() override {
    LogPagesFixture::SetUp();
    // The %1 and %2 placeholders stay in the translations so the program still fills in record
    // numbers, port and group.
    const QString text = QStringLiteral("[Form7]\r\n") +
                         Ident(Form7->lblRecordNotAnswered,
                               "Der ZOLT gab auf Satz %1 von %2 keine Antwort; die Sendung endete dort.") +
                         Ident(Form7->lblFlashIncomplete, "Das Flash-Abbild ist unvollstaendig: erneut laden.") +
                         Ident(Form7->lblEepromIncomplete, "Die EEPROM-Daten sind unvollstaendig: erneut einspielen.") +
                         QStringLiteral("[Form14]\r\n") + Ident(Form14->CommText2, "Datei nicht verfuegbar") +
                         Ident(Form14->lblPortJoinGroup, "Kein Zugriff auf %1: treten Sie der Gruppe \"%2\" bei.") +
                         Ident(Form14->lblPortNoRight, "Kein Recht, %1 zu oeffnen: Gruppe dialout oder udev-Regel.");
    const QString path = File(QStringLiteral("Deutsch.lng"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The language file is written in CP1252, not UTF-8.
    f.write(plat::ToCp1252(text));
    f.close();
    ApplyLanguageFile(path, false);
    // Applying the file must raise no message box; any that do are printed joined by '|'.
    ASSERT_TRUE(MessageTexts().isEmpty()) << MessageTexts().join('|').toStdString();
  }
  void TearDown() override {
    // The fixture is torn down before the forms are freed.
    LogPagesFixture::TearDown();
    // The next case finds the windows as designed.
    FreeForms();
    CreateForms();
    Form3->Timer1->SetEnabled(false);
  }

  // A transfer of four records to a controller silent after the second.
  void StopAtTheThirdRecord(TButton* button) {
    Connect();
    // The controller answers two blocks and then stays silent, so record 3 of 4 goes unanswered
    // and the messages read "Satz 3 von 4".
    Model.silentAfterBlocks = 2;
    TQzm qzm;
    // Four records with numbers 0 to 3, each holding one byte.
    for (int i = 0; i < 4; ++i) qzm.Add(MakeQzmRecord(static_cast<std::uint32_t>(i), std::vector<std::uint8_t>{1}));
    const QString path = File(QStringLiteral("Four.qzm"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(qzm.ToBytes());
    f.close();
    OnPage(Form2->TabSheet1, [&] {
      if (button != Form2->Button4) {
        Dialogs().AnswerFile(path);
        button->Click();
        return;
      }
      // The flash download holds the transfer form modal.
      Dialogs().AnswerForm([&](TForm&) {
        Dialogs().AnswerFile(path);
        Form7->Show();
        plat::WaitUntil([] { return !FlashMode && !Form7->Running(); }, 60000);
        return int(mrCancel);
      });
      button->Click();
    });
  }
};

TEST_F(TranslatedMessages, AStoppedFlashDownloadSaysSo) {
  StopAtTheThirdRecord(Form2->Button4);
  // Both translated sentences arrive in one box, joined by a single space.
  EXPECT_EQ(MessageTexts(), QStringList{"Der ZOLT gab auf Satz 3 von 4 keine Antwort; die Sendung endete dort. "
                                        "Das Flash-Abbild ist unvollstaendig: erneut laden."});
}

TEST_F(TranslatedMessages, AStoppedRestoreSaysSo) {
  StopAtTheThirdRecord(Form2->Button3);
  EXPECT_EQ(MessageTexts(), QStringList{"Der ZOLT gab auf Satz 3 von 4 keine Antwort; die Sendung endete dort. "
                                        "Die EEPROM-Daten sind unvollstaendig: erneut einspielen."});
}

TEST_F(TranslatedMessages, ADeviceLogThatCannotBeWrittenIsNotAvailableAndSaysWhy) {
  Connect();
  Model.streamedLog = {zemu::FromHex(QStringLiteral("05 00 0C 00 03 00 2D 00 00 00"))};
  const QString path = File(QStringLiteral("full.log"));
  // Writes to /dev/full fail for lack of space, so the log file cannot be written.
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), path));
  OnPage(Form2->TabSheet5, [&] {
    Form2->Edit1->SetText(QStringLiteral("2"));
    Form2->ComboBox1->SetItemIndex(1);  // into a PC file
    Form2->ComboBox2->SetItemIndex(0);
    Dialogs().AnswerFile(path);
    Form2->Button9->Click();
    // Waits for the start box and the failure box, up to 3000 ms divided by the time scale.
    plat::WaitUntil([this] { return MessageTexts().size() == 2; }, int(3000 / Scale));
  });
  ASSERT_GE(MessageTexts().size(), 2) << MessageTexts().join('|').toStdString();
  // The start message has no line in the language file, so it stays in English.
  EXPECT_EQ(MessageTexts()[0], QStringLiteral("The log has started to record"));
  // Only the prefix is compared: after the path comes the system's reason, which differs from host
  // to host.
  EXPECT_TRUE(MessageTexts()[1].startsWith(QStringLiteral("Datei nicht verfuegbar: ") + path + QStringLiteral(": ")))
      << MessageTexts()[1].toStdString();
  EndStreamedLog();
}

// Com Settings opening a device the user has no right to: the advice names a
// group only where joining it gives the right.
TEST_F(TranslatedMessages, APortTheUserMayNotOpenGivesTheAdviceThatFitsTheDevice) {
  test::Pty device;
  const testsupport::DeviceRights rights(device.SlavePath());
  const struct group* dialout = ::getgrnam("dialout");
  ASSERT_NE(dialout, nullptr);
  const gid_t group = dialout->gr_gid;
  // Only a group that grants read and write (dialout, mode 0060) earns the join-the-group advice.
  // Group root with the same mode, or mode 0000 for the user's own device, gives the no-right
  // advice.
  const struct {
    const char* name;
    uid_t owner;
    gid_t group;
    mode_t mode;
    QString text;
  } cases[] = {
      {"a group that may read and write", 65534, group, 0060,
       QStringLiteral("Kein Zugriff auf %1: treten Sie der Gruppe \"dialout\" bei.").arg(device.SlavePath())},
      {"group root", 65534, 0, 0060,
       QStringLiteral("Kein Recht, %1 zu oeffnen: Gruppe dialout oder udev-Regel.").arg(device.SlavePath())},
      {"nobody may", ::geteuid(), rights.OwnGroup(), 0000,
       QStringLiteral("Kein Recht, %1 zu oeffnen: Gruppe dialout oder udev-Regel.").arg(device.SlavePath())},
  };
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A case this user may not set up (chown to another owner needs root) is skipped. The run
    // counter makes sure at least one case actually ran.
    if (!rights.Give(c.owner, c.group, c.mode)) continue;
    ++run;
    // Records are cleared so each case compares only its own boxes.
    Dialogs().ClearRecords();
    {
      // Root too must obey the mode bits while opening. The check ends with its scope, before the
      // comparison.
      testsupport::FileRightsCheck check;
      ASSERT_TRUE(check.On());
      Form6->ComboBox1->SetText(device.SlavePath());
      Form6->Button1Click();
    }
    EXPECT_EQ(MessageTexts(), QStringList{c.text});
  }
  EXPECT_GE(run, 1);
}

}  // namespace
