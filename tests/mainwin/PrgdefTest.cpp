// Reading the program definition file: card codes, value lists, switches.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <vector>
#include <algorithm>
#include <ranges>

#include "mainwin/Prgdef.h"
#include "platform/IniFile.h"
#include "tests/mainwin/MainWindowFixture.h"
#include "tests/platform/TestFiles.h"

// A card code is a hexadecimal code, upper or lower case, with an optional edition after "=";
// without one the edition is -1, and "1c=12345" yields an edition of 123.
TEST(CardCode, CodeAndEditionLimit) {
  struct Case {
    const char* value;
    bool ok;
    int code;
    int edition;
  };
  const Case cases[] = {{"0A=3", true, 0x0A, 3}, {"64", true, 0x64, -1}, {"f", true, 0x0F, -1},
                        {"1c=12345", true, 0x1C, 123}, {"XY", false, 0, 0}, {"123", false, 0, 0},
                        {"", false, 0, 0}, {"=3", false, 0, 0}};
  for (const Case& c : cases) {
    TCardCode code;
    EXPECT_EQ(ParseCardCode(QString::fromLatin1(c.value), code), c.ok) << c.value;
    // Code and edition are only checked for values that parse.
    if (!c.ok) continue;
    EXPECT_EQ(code.Code, c.code) << c.value;
    EXPECT_EQ(code.Edition, c.edition) << c.value;
  }
}

TEST(ValueList, ItemsInFileOrderAndLookupByName) {
  QTemporaryDir dir;
  const QString path = dir.filePath("prgdef.ini");
  // The section is found whatever its capitals; the comment line is skipped and, with validation
  // on, Broken=G1 goes to the rejected list.
  mainwintest::WriteFile(path, "[Loopbreak]\nShort=10\n; a comment\nLong=14=3\nBroken=G1\n[AlarmType]\nBeep=1\n");
  TIniFile ini(path);
  QStringList rejected;
  const QStringList items = ReadValueList(ini, "loopbreak", true, &rejected);
  EXPECT_EQ(items, (QStringList{"Short=10", "Long=14=3"}));
  EXPECT_EQ(rejected.size(), 1);
  // ValueOf matches the name case-insensitively and returns everything after the first "=",
  // including an edition; an unknown name gives an empty text.
  EXPECT_EQ(ValueOf(items, "LONG"), "14=3");
  EXPECT_EQ(ValueOf(items, "none"), "");
  // A missing section reads as an empty list.
  EXPECT_TRUE(ReadValueList(ini, "Missing", false).isEmpty());
}

TEST(TextLines, AnyLineBreak) {
  QTemporaryDir dir;
  const QString path = dir.filePath("t.txt");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // CR LF, a bare LF and a bare CR each end a line, and the byte E9 is read as é.
  f.write("a\r\nb\nc\r\xe9\r\n");
  f.close();
  QStringList lines;
  ASSERT_TRUE(ReadTextLines(path, lines));
  EXPECT_EQ(lines, (QStringList{"a", "b", "c", QStringLiteral("\u00e9")}));
  // A missing file makes ReadTextLines return false.
  EXPECT_FALSE(ReadTextLines(dir.filePath("missing.txt"), lines));
}

TEST(ShippedDefinition, SwitchesEveryPageOnAndHasValidLists) {
  TIniFile ini(QStringLiteral(ZOLT_SOURCE_DIR "/data/SYSTEM/prgdef.ini"));
  // Every switch the fixture turns on must be on in the shipped file.
  for (const QString& key : mainwintest::AllOn() | std::views::keys) EXPECT_TRUE(SwitchOn(ini, key)) << key.toStdString();
  // The card lists are read with validation and must have items and no rejected line; the others
  // only need items.
  for (const char* section : {"DTMFTiming", "Pulse", "Loopbreak", "Earthpulse", "RingingFreq", "DialtoneFilter",
                              "Pausetime", "Suppression"}) {
    QStringList rejected;
    EXPECT_FALSE(ReadValueList(ini, section, true, &rejected).isEmpty()) << section;
    EXPECT_TRUE(rejected.isEmpty()) << section;
  }
  for (const char* section : {"Ringing", "AlarmType", "Statistic"})
    EXPECT_FALSE(ReadValueList(ini, section, false).isEmpty()) << section;
  // The MODEM section's TONE key must be present.
  EXPECT_NE(ini.ReadString("MODEM", "TONE", "Unknown"), "Unknown");
}

// A program definition over 16 MB is not read into memory: the connect names
// it in a message and goes on with every switch off.
class HugeDefinition : public mainwintest::MainWindowFixture {};

TEST_F(HugeDefinition, IsRefusedWithAMessageNamingIt) {
  {
    QFile file(ProgramDefinitionPath());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // 17 × 1024 × 1024 = 17825792 bytes, over the 16 MB limit; the block closes the file before
    // the connect.
    ASSERT_TRUE(file.resize(17 * 1024 * 1024));
  }
  ConnectWindow();
  const QStringList texts = MessageTexts();
  // Some message must name both the file's path and the limit.
  const bool named = std::any_of(texts.begin(), texts.end(), [](const QString& t) {
    return t.contains(ProgramDefinitionPath()) && t.contains("16 MB");
  });
  EXPECT_TRUE(named) << texts.join('|').toStdString();
}

// A program definition that is there and cannot be read (a FIFO with no
// writer, a device) is named with its label and the reason, at once.
TEST_F(HugeDefinition, AnyThatCannotBeReadIsNamedWithTheReason) {
  const QString path = ProgramDefinitionPath();
  for (const testfiles::TUnreadableFile& c : testfiles::UnreadableFiles(path, "[System]\n")) {
    SCOPED_TRACE(c.name);
    if (!c.make()) continue;
    Dialogs().ClearRecords();
    ApplyProgramDefinition();
    const QStringList texts = MessageTexts().filter(Form1->lblPrgdefReadFailed->Caption());
    // Exactly one message contains the label's caption for each kind of unreadable file.
    ASSERT_EQ(texts.size(), 1) << MessageTexts().join('|').toStdString();
    EXPECT_TRUE(texts[0].contains(c.telling, Qt::CaseInsensitive)) << texts[0].toStdString();
  }
  testfiles::Clear(path);
}

// The link text that is there and cannot be read is named with its label at
// the connect.
class UnreadableLinkText : public mainwintest::MainWindowFixture {};

TEST_F(UnreadableLinkText, IsNamedWithTheReason) {
  const QString path = Folder() + QStringLiteral("/SYSTEM/LinkText.txt");
  for (const testfiles::TUnreadableFile& c : testfiles::UnreadableFiles(path, "Link line 1\n")) {
    SCOPED_TRACE(c.name);
    if (!c.make()) continue;
    Dialogs().ClearRecords();
    ApplyProgramDefinition();
    // Exactly one message mentions the link text, beginning with the label caption and a space and
    // naming the reason.
    const QStringList texts = MessageTexts().filter("link text");
    ASSERT_EQ(texts.size(), 1) << MessageTexts().join('|').toStdString();
    EXPECT_TRUE(texts[0].startsWith(Form1->lblLinkTextReadFailed->Caption() + " ")) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains(c.telling, Qt::CaseInsensitive)) << texts[0].toStdString();
  }
  testfiles::Clear(path);
}
