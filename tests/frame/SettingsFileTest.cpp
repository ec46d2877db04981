// The settings file under a killed write: Com Settings' port and mode change
// together or not at all, and the start-up removes what a killed write left.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <functional>
#include <random>
#include <vector>

#include "frame/DialogSupport.h"
#include "platform/IniFile.h"
#include "frame/ProgramBlock.h"
#include "frame/Upstart.h"
#include "frame/language.h"
#include "tests/frame/FrameFixture.h"
#include "tests/platform/TestFiles.h"

namespace {

using test::FrameTest;

class SettingsFileTest : public FrameTest {
 protected:
  static ino_t Inode() {
    struct stat st {};
    return ::stat(QFile::encodeName(SettingsFileName()).constData(), &st) == 0 ? st.st_ino : 0;
  }
  QStringList TempFiles() const {
    return QDir(Folder()).entryList({QStringLiteral("*.~zolt*")}, QDir::Files | QDir::Hidden);
  }
};

TEST_F(SettingsFileTest, AKilledComSettingsWriteNeverLeavesANewPortWithTheOldMode) {
  WriteSettings("[USER]\r\nPort=COM1\r\nMode=DIRECT\r\nLanguage=Deutsch.lng\r\n");
  const std::pair<QString, QString> pairs[] = {{"COM1", "DIRECT"}, {"/dev/ttyUSB0", "MODEM"}};
  // A write's time is measured first, so that a slow machine (or a
  // sanitizer build) is hit as often.
  QElapsedTimer clock;
  clock.start();
  for (int i = 0; i < 5; ++i) ASSERT_EQ(WriteComSettings(pairs[i % 2].first, pairs[i % 2].second), QString());
  const int writeMicros = static_cast<int>(clock.nsecsElapsed() / 5000);
  std::mt19937 random(26);
  std::uniform_int_distribution<int> delay(0, 3 * writeMicros);
  int changes = 0;
  QString lastPort = "COM1";
  for (int kill = 0; kill < 100; ++kill) {
    const ino_t before = Inode();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Writes the two pairs in turn until it is killed.
      for (unsigned n = 1;; ++n) WriteComSettings(pairs[n % 2].first, pairs[n % 2].second);
    }
    // Once the child has replaced the file (its start-up is slow), the kill
    // lands anywhere in its next writes.
    for (int waited = 0; Inode() == before && waited < 5000; ++waited) ::usleep(1000);
    ::usleep(static_cast<useconds_t>(delay(random)));
    ::kill(child, SIGKILL);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);

    const TIniFile ini(SettingsFileName());
    const QString port = ini.ReadString("USER", "Port", "?");
    const QString mode = ini.ReadString("USER", "Mode", "?");
    const bool consistent = (port == pairs[0].first && mode == pairs[0].second) ||
                            (port == pairs[1].first && mode == pairs[1].second);
    ASSERT_TRUE(consistent) << "after kill " << kill << ": Port=" << port.toStdString() << " Mode=" << mode.toStdString();
    ASSERT_EQ(ini.ReadString("USER", "Language", ""), "Deutsch.lng");
    if (port != lastPort) ++changes;
    lastPort = port;
  }
  EXPECT_GT(changes, 5) << "the child hardly ever finished a write";
  RecordProperty("temporary files left by the kills", static_cast<int>(TempFiles().size()));
  FreshWindows();  // the start-up
  EXPECT_TRUE(TempFiles().isEmpty()) << TempFiles().join(' ').toStdString();
}

// A settings or language file over 16 MB is not read: the start-up names it
// in a message and goes on with the defaults.
TEST_F(SettingsFileTest, ASettingsOrLanguageFileOverSixteenMegabytesIsRefusedByName) {
  const QString language = FScene->FilePath("Huge.lng");
  for (const QString& path : {SettingsFileName(), language}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    if (path == SettingsFileName()) file.write("[USER]\r\nPort=COM3\r\nLanguage=" + language.toLocal8Bit() + "\r\n");
    ASSERT_TRUE(file.resize(17 * 1024 * 1024));
  }
  Form3->Show();
  EXPECT_EQ(Form3->Label3->Caption(), "COM1");
  const QStringList texts = MessageTexts();
  ASSERT_EQ(texts.size(), 1) << texts.join('|').toStdString();
  EXPECT_TRUE(texts[0].contains(SettingsFileName()) && texts[0].contains("16 MB")) << texts[0].toStdString();

  // The language file itself, named by a readable settings file.
  Dialogs().ClearRecords();
  {
    QFile file(SettingsFileName());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[USER]\r\nLanguage=" + language.toLocal8Bit() + "\r\n");
  }
  FreshWindows();
  Form3->Show();
  const QStringList again = MessageTexts();
  ASSERT_EQ(again.size(), 1) << again.join('|').toStdString();
  EXPECT_TRUE(again[0].contains(language)) << again[0].toStdString();
}

// The program starts with the welcome window alone (the language form comes
// later): a settings or language file it cannot read then is named with its
// label, and a language file that cannot be read is reported once, not again
// by the start step that applies it to the other windows.
TEST_F(SettingsFileTest, TheStartNamesAFileItCannotReadWithItsLabelOnce) {
  const QString language = FScene->FilePath("Unreadable.lng");
  struct Case {
    std::string name;
    std::function<bool()> make;  // false: the case cannot be made here
    const char* label;
    const char* telling;
  };
  std::vector<Case> cases;
  for (const testfiles::TUnreadableFile& file :
       testfiles::UnreadableFiles(SettingsFileName(), "[USER]\r\nPort=COM3\r\n"))
    cases.push_back({std::string("settings ") + file.name, file.make, "The settings file cannot be read: ",
                     file.telling});
  for (const testfiles::TUnreadableFile& file : testfiles::UnreadableFiles(language, "[Form1]\r\n")) {
    const auto naming = [this, language, make = file.make] {
      WriteSettings("[USER]\r\nPort=COM3\r\nLanguage=" + language.toLocal8Bit() + "\r\n");
      return make();
    };
    cases.push_back({std::string("language ") + file.name, naming, "The language file cannot be read: ",
                     file.telling});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreeForms();
    testfiles::Clear(SettingsFileName());
    if (!c.make()) continue;
    Dialogs().ClearRecords();
    CreateWelcomeForm();  // what the program block makes before the show
    ASSERT_EQ(Form14, nullptr);
    Form3->Show();
    Form3->Timer1->SetEnabled(false);  // the step runs here
    Form3->Timer1Timer();
    ASSERT_TRUE(FormsCreated());
    const QStringList texts = MessageTexts().filter("cannot be read");
    ASSERT_EQ(texts.size(), 1) << MessageTexts().join('|').toStdString();
    EXPECT_TRUE(texts[0].startsWith(c.label)) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains(c.telling, Qt::CaseInsensitive)) << texts[0].toStdString();
    CloseLink();
    Form3->Hide();
    for (const QString& path : {SettingsFileName(), language}) testfiles::Clear(path);
  }
  FreshWindows();
}

}  // namespace
