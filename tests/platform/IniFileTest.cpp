/*
 * Tests TIniFile, a reader and writer of Windows-style profile files. Lookups ignore case and take
 * the first of duplicate keys and sections, numbers and switches are read as the Windows reader
 * reads them, text is Windows-1252, and writes edit the file in place and replace it on disk. Each
 * test writes its own test.ini in a fresh QTemporaryDir with WriteRaw and checks the bytes with
 * ReadRaw. Plain reads look at the file on disk, while BeginUpdate and CommitUpdate gather writes
 * and put them on disk as one replacement. A file that cannot be read whole is refused for writes
 * too.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <vector>

#include <sys/stat.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include "TestFiles.h"
#include "platform/Files.h"
#include "platform/IniFile.h"

namespace {

using testfiles::ReadRaw;
using testfiles::WriteRaw;

class IniFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    // Every test uses the same file name inside its own temporary folder.
    Path = FDir.path() + "/test.ini";
  }
  QTemporaryDir FDir;
  QString Path;
};

// Covers a comment, a key before any section, padded names and values, a duplicate key in another
// case, a commented-out key, empty and quoted values, a value holding '=', a duplicate section
// spelled "[ user ]", and a last line with LF only.
const QByteArray kSample =
    "; a comment\r\n"
    "top=outside any section\r\n"
    "[User]\r\n"
    "  Port  =  COM3  \r\n"
    "port=COM9\r\n"
    ";Mode=commented out\r\n"
    "Mode=MODEM\r\n"
    "Empty=\r\n"
    "Quoted=\"  spaced  \"\r\n"
    "Card=0A=3\r\n"
    "\r\n"
    "[ user ]\r\n"
    "Port=COM7\r\n"
    "Extra=1\r\n"
    "[Numbers]\r\n"
    "Dec=42\r\n"
    "Hex=0x1F\r\n"
    "Neg=-12abc\r\n"
    "Word=abc\r\n"
    "One=1\r\n"
    "Zero=0\r\n"
    "True=TRUE\r\n"
    "False=false\n";  // the last line ends LF only

TEST_F(IniFile, ReadsWithProfileSemantics) {
  WriteRaw(Path, kSample);
  const TIniFile ini(Path);
  struct Case {
    const char *section, *key, *expected;
  } cases[] = {
      {"USER", "PORT", "COM3"},           // names case-insensitive, first key wins, trimmed
      {"user", "mode", "MODEM"},          // a comment line is no key
      {"User", "Empty", ""},              // an empty value is not the default
      {"User", "Quoted", "  spaced  "},   // quotes are removed
      {"User", "Card", "0A=3"},           // the key ends at the first '='
      {"User", "Extra", "default"},       // only the first [User] counts
      {"User", "top", "default"},
      {"NoSection", "Port", "default"},
      {"Numbers", "False", "false"},
  };
  // Each read passes "default", so a missing key is told apart from a key whose value is empty.
  for (const auto& c : cases)
    EXPECT_EQ(ini.ReadString(c.section, c.key, "default"), c.expected) << c.section << "/" << c.key;
}

TEST_F(IniFile, ReadsNumbersAndSwitches) {
  WriteRaw(Path, kSample);
  const TIniFile ini(Path);
  // "-12abc" reads its leading number -12, "abc" has none and gives the default 5, and "0x1F"
  // reads as hex 31.
  const std::pair<const char*, int> integers[] = {
      {"Dec", 42}, {"Hex", 31}, {"Neg", -12}, {"Word", 5}, {"Missing", 5}};
  for (const auto& [key, expected] : integers) EXPECT_EQ(ini.ReadInteger("numbers", key, 5), expected) << key;
  // An empty value gives the default for an integer, while ReadString gives the empty text.
  EXPECT_EQ(ini.ReadInteger("User", "Empty", 7), 7);

  // "1" and "TRUE" read true and "0" and "false" read false whatever the default; a missing key
  // returns the default, tried both ways.
  const std::tuple<const char*, bool, bool> switches[] = {
      {"One", false, true},  {"Zero", true, false},    {"True", false, true},
      {"False", true, false}, {"Missing", true, true}, {"Missing", false, false}};
  for (const auto& [key, defaultValue, expected] : switches)
    EXPECT_EQ(ini.ReadBool("Numbers", key, defaultValue), expected) << key;
}

TEST_F(IniFile, ListsSectionsAndKeysInFileOrder) {
  WriteRaw(Path, kSample);
  const TIniFile ini(Path);
  // The key before any section opens none, and "[ user ]" is not listed again, so only two
  // sections remain.
  EXPECT_EQ(ini.ReadSections(), (QStringList{"User", "Numbers"}));
  // Keys come in file order with their first spelling, "Port" rather than "port", and the
  // commented Mode line is no key.
  EXPECT_EQ(ini.ReadSection("USER"), (QStringList{"Port", "Mode", "Empty", "Quoted", "Card"}));
  EXPECT_EQ(ini.ReadSectionValues("user"),
            (QStringList{"Port=COM3", "Mode=MODEM", "Empty=", "Quoted=  spaced  ", "Card=0A=3"}));
  EXPECT_TRUE(ini.SectionExists("NUMBERS"));
  EXPECT_FALSE(ini.SectionExists("Missing"));
  // An empty value still exists, and Extra from the second user section does not.
  EXPECT_TRUE(ini.ValueExists("user", "EMPTY"));
  EXPECT_FALSE(ini.ValueExists("user", "Extra"));
  EXPECT_TRUE(ini.ReadSection("Missing").isEmpty());
}

// The edges of 32 bits read as the Windows reader reads them (and, under the
// sanitizers, without undefined behaviour).
TEST_F(IniFile, ReadsIntegersAtTheEdgesOfThirtyTwoBits) {
  WriteRaw(Path, "[N]\r\nMin=-2147483648\r\nMinHex=-0x80000000\r\nMax=2147483647\r\nAll=4294967295\r\n"
                 "NegAll=-4294967295\r\nBeyond=99999999999\r\n");
  const TIniFile ini(Path);
  // 4294967295 is 0xFFFFFFFF and reads as -1 in 32 bits, its negation reads as 1, and 99999999999
  // reads as -1.
  const std::pair<const char*, int> cases[] = {{"Min", INT_MIN}, {"MinHex", INT_MIN}, {"Max", INT_MAX},
                                               {"All", -1},      {"NegAll", 1},       {"Beyond", -1}};
  for (const auto& [key, expected] : cases) EXPECT_EQ(ini.ReadInteger("N", key, 5), expected) << key;
}

// A section of many keys reads whole, with the first spelling and value of
// each key (bench_ini_section holds that the time is linear in its size).
TEST_F(IniFile, ReadsALargeSectionWithTheFirstSpellingOfEachKey) {
  QByteArray text = "[S]\r\n";
  constexpr int Keys = 40000;
  for (int i = 0; i < Keys; ++i) text += "Key" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\r\n";
  // A later duplicate of Key0 in another case must neither add an entry nor replace "0".
  text += "KEY0=later\r\n";
  WriteRaw(Path, text);
  const TIniFile ini(Path);
  const QStringList values = ini.ReadSectionValues("s");
  ASSERT_EQ(values.size(), Keys);
  EXPECT_EQ(values.first(), "Key0=0");
  EXPECT_EQ(ini.ReadSection("S").size(), Keys);
}

TEST_F(IniFile, MissingFileReadsEmptyAndIsCreatedByTheFirstWrite) {
  TIniFile ini(Path);
  EXPECT_EQ(ini.ReadString("USER", "Port", "COM1"), "COM1");
  EXPECT_TRUE(ini.ReadSections().isEmpty());
  // The first write creates the file with the section header and CRLF line ends.
  ASSERT_TRUE(ini.WriteString("USER", "Port", "COM2"));
  EXPECT_EQ(ReadRaw(Path), "[USER]\r\nPort=COM2\r\n");
  EXPECT_EQ(ini.ReadString("user", "port", "COM1"), "COM2");
}

TEST_F(IniFile, WritesInPlaceAtTheSectionEndOrAsANewSection) {
  WriteRaw(Path, "; keep me\r\n[A]\r\nx=1\r\ny=2\r\n\r\n[B]\r\nz=3\r\n");
  TIniFile ini(Path);
  // "a" and "X" match "[A]" and "x", so the value is replaced in place and the line keeps its
  // spelling "x".
  ASSERT_TRUE(ini.WriteString("a", "X", "9"));
  // A new key goes at the end of its section, before the blank line that ends it.
  ASSERT_TRUE(ini.WriteString("A", "new", "n"));
  // A new section is added at the file's end after a blank line, as the expected text shows before
  // "[C]".
  ASSERT_TRUE(ini.WriteInteger("C", "count", -4));
  ASSERT_TRUE(ini.WriteBool("C", "on", true));
  EXPECT_EQ(ReadRaw(Path),
            "; keep me\r\n[A]\r\nx=9\r\ny=2\r\nnew=n\r\n\r\n[B]\r\nz=3\r\n\r\n[C]\r\ncount=-4\r\non=1\r\n");
  EXPECT_EQ(ini.ReadInteger("c", "COUNT", 0), -4);
  EXPECT_TRUE(ini.ReadBool("c", "on", false));
}

TEST_F(IniFile, ErasesSectionsAndDeletesKeys) {
  WriteRaw(Path, "[A]\r\nx=1\r\nx=2\r\n[B]\r\nz=3\r\n[a]\r\nw=4\r\n");
  TIniFile ini(Path);
  // Only the first of the two x entries goes, so x=2 now answers.
  ASSERT_TRUE(ini.DeleteKey("a", "X"));
  EXPECT_EQ(ReadRaw(Path), "[A]\r\nx=2\r\n[B]\r\nz=3\r\n[a]\r\nw=4\r\n");
  // "[a]" is a later duplicate of A and no match for "b", so it stays.
  ASSERT_TRUE(ini.EraseSection("b"));
  EXPECT_EQ(ReadRaw(Path), "[A]\r\nx=2\r\n[a]\r\nw=4\r\n");
  // Deleting from or erasing a section that does not exist returns true and leaves the file as it
  // was.
  EXPECT_TRUE(ini.DeleteKey("Missing", "x"));  // nothing to delete is no failure
  EXPECT_TRUE(ini.EraseSection("Missing"));
  EXPECT_EQ(ReadRaw(Path), "[A]\r\nx=2\r\n[a]\r\nw=4\r\n");
}

TEST_F(IniFile, EachDeleteTakesTheFirstOfAKeysEntries) {
  WriteRaw(Path, "[S]\r\nKey=1\r\nother=x\r\nkey=2\r\n  KEY = 3 \r\n\xC4rger=a\r\n\xE4RGER=b\r\n");
  TIniFile ini(Path);
  EXPECT_EQ(ini.ReadSectionValues("s"), QStringList({"Key=1", "other=x", QString::fromUtf8("\u00C4rger=a")}));
  // Removes "Key=1", so "key=2" comes forward. The write below replaces it in place as "key=two",
  // the next delete takes that, and the trimmed "  KEY = 3 " comes forward.
  ASSERT_TRUE(ini.DeleteKey("s", "kEY"));
  EXPECT_EQ(ini.ReadString("S", "key", ""), "2");
  ASSERT_TRUE(ini.WriteString("S", "KEY", "two"));  // the entry that came forward keeps its spelling
  EXPECT_EQ(ReadRaw(Path), "[S]\r\nother=x\r\nkey=two\r\n  KEY = 3 \r\n\xC4rger=a\r\n\xE4RGER=b\r\n");
  ASSERT_TRUE(ini.DeleteKey("s", "key"));
  EXPECT_EQ(ini.ReadString("S", "key", ""), "3");
  ASSERT_TRUE(ini.DeleteKey("s", "Key"));
  EXPECT_FALSE(ini.ValueExists("S", "key"));
  // ä matches Ä, so the first "\xC4rger" line goes and "\xE4RGER=b" answers.
  ASSERT_TRUE(ini.DeleteKey("s", QString::fromUtf8("\u00E4rger")));  // a letter beyond ASCII folds too
  EXPECT_EQ(ini.ReadString("S", QString::fromUtf8("\u00C4RGER"), ""), "b");
  EXPECT_EQ(ReadRaw(Path), "[S]\r\nother=x\r\n\xE4RGER=b\r\n");
}

TEST_F(IniFile, TextIsWindows1252AndAValueStaysOneLine) {
  TIniFile ini(Path);
  ASSERT_TRUE(ini.WriteString("S", "K", QString::fromUtf8("é€")));
  // CRLF and a lone LF each become a single CR, so "first\r\nsecond\nthird" is stored on one line
  // as "first\rsecond\rthird".
  ASSERT_TRUE(ini.WriteString("S", "Memo", "first\r\nsecond\nthird"));
  EXPECT_EQ(ReadRaw(Path), "[S]\r\nK=\xE9\x80\r\nMemo=first\rsecond\rthird\r\n");
  EXPECT_EQ(ini.ReadString("S", "K", ""), QString::fromUtf8("é€"));
  EXPECT_EQ(ini.ReadString("S", "Memo", ""), "first\rsecond\rthird");
  EXPECT_EQ(ini.ReadSection("S"), (QStringList{"K", "Memo"}));
}

TEST_F(IniFile, ReadsSeeTheFileAsItIsOnDisk) {
  WriteRaw(Path, "[S]\r\nk=1\r\n");
  // A const reader still sees the other object's write, because reads go to the file.
  const TIniFile reader(Path);
  EXPECT_EQ(reader.ReadString("S", "k", ""), "1");
  TIniFile writer(Path);
  ASSERT_TRUE(writer.WriteString("S", "k", "2"));
  EXPECT_EQ(reader.ReadString("S", "k", ""), "2");
  // The rewrite keeps the size, so the reader cannot judge a change by size alone and must still
  // see "3".
  WriteRaw(Path, "[S]\r\nk=3\r\n");  // same size, same file, rewritten in place
  EXPECT_EQ(reader.ReadString("S", "k", ""), "3");
}

TEST_F(IniFile, FailedWriteLeavesTheOldFile) {
  const QByteArray old = "[S]\r\nk=1\r\n";
  WriteRaw(Path, old);
  TIniFile ini(Path);
  {
    // The limit leaves room for only 4 more bytes, far fewer than the 200-character value needs.
    testfiles::FileSizeLimit limit(old.size() + 4);
    EXPECT_FALSE(ini.WriteString("S", "long", QString(200, 'x')));
  }
  EXPECT_EQ(ReadRaw(Path), old);
  EXPECT_TRUE(ini.LastError().contains("test.ini")) << ini.LastError().toStdString();
  // The failed write is not kept in memory either.
  EXPECT_FALSE(ini.ValueExists("S", "long"));
}

// An update puts all its writes on disk as one replacement of the file; reads
// in between see them.
TEST_F(IniFile, AnUpdateWritesTheFileOnce) {
  WriteRaw(Path, "[USER]\r\nPort=COM1\r\nMode=DIRECT\r\n[Q]\r\na=1\r\n");
  TIniFile ini(Path);
  // A file replaced through a temporary file gets a new inode, which tells a replacement from an
  // edit in place.
  const auto inode = [&] {
    struct stat st {};
    ::stat(QFile::encodeName(Path).constData(), &st);
    return st.st_ino;
  };
  const auto before = inode();
  ASSERT_TRUE(ini.BeginUpdate());
  ASSERT_TRUE(ini.WriteString("USER", "Port", "COM3"));
  ASSERT_TRUE(ini.WriteString("user", "Mode", "MODEM"));
  ASSERT_TRUE(ini.EraseSection("Q"));
  ASSERT_TRUE(ini.WriteString("Q", "b", "2"));
  EXPECT_EQ(ini.ReadString("USER", "Port", ""), "COM3");
  EXPECT_FALSE(ini.ValueExists("Q", "a"));
  // Until CommitUpdate the disk keeps its old bytes and inode, while reads in the update see the
  // changes.
  EXPECT_EQ(ReadRaw(Path), "[USER]\r\nPort=COM1\r\nMode=DIRECT\r\n[Q]\r\na=1\r\n");  // nothing on disk yet
  EXPECT_EQ(inode(), before);
  ASSERT_TRUE(ini.CommitUpdate()) << ini.LastError().toStdString();
  // Q was erased and written again, so it comes back at the end after a blank line, holding only
  // b=2.
  EXPECT_EQ(ReadRaw(Path), "[USER]\r\nPort=COM3\r\nMode=MODEM\r\n\r\n[Q]\r\nb=2\r\n");
  EXPECT_NE(inode(), before);

  // An update that changes nothing leaves the file alone.
  const auto written = inode();
  ASSERT_TRUE(ini.BeginUpdate());
  ASSERT_TRUE(ini.WriteString("USER", "Port", "COM3"));
  ASSERT_TRUE(ini.CommitUpdate());
  // The value written equals the stored one, so the commit does not replace the file.
  EXPECT_EQ(inode(), written);
}

// The same writes give the same file and the same reads whether each goes
// to disk at once or all together in one update; reads in the update see
// each write at once (duplicates of keys and sections come forward when the
// first goes).
TEST_F(IniFile, AnUpdateGivesTheFileAndReadsOfTheSameWritesOneByOne) {
  using Op = std::function<void(TIniFile&)>;
  // Each operation runs once per write and once inside one update; the results are compared below.
  const std::vector<Op> ops = {
      [](TIniFile& i) { i.DeleteKey("user", "PORT"); },           // port=COM9 comes forward
      [](TIniFile& i) { i.WriteString("User", "port", "COM5"); },  // replaces it
      [](TIniFile& i) { i.WriteString("User", "New", " x ");  },
      [](TIniFile& i) { i.EraseSection("USER"); },                 // "[ user ]" comes forward
      [](TIniFile& i) { i.WriteString("user", "Added", "1"); },
      [](TIniFile& i) { i.WriteString("Numbers", "Dec", "43"); },
      [](TIniFile& i) { i.WriteString("Fresh", "k", "v"); },
      [](TIniFile& i) { i.WriteString("Fresh", "[odd", "w"); },    // reads as a header when read again
      [](TIniFile& i) { i.WriteString("Fresh", "after", "z"); },
      [](TIniFile& i) { i.DeleteKey("Numbers", "Hex"); },
      [](TIniFile& i) { i.WriteString("Numbers", "Hex", "0x20"); },
      [](TIniFile& i) { i.EraseSection("nothing"); },
  };
  // "odd" and "user" are read as well as the listed sections, so what the odd key and the
  // duplicate user section give is compared too.
  const auto reads = [](const TIniFile& i) {
    QStringList out;
    for (const QString& section : i.ReadSections() + QStringList{"odd", "user"})
      out << "[" + section + "]" << i.ReadSectionValues(section);
    return out;
  };
  QStringList seenOneByOne, seenInUpdate;
  WriteRaw(Path, kSample);
  {
    TIniFile ini(Path);
    for (const Op& op : ops) {
      op(ini);
      seenOneByOne << reads(ini);
    }
  }
  const QByteArray oneByOne = ReadRaw(Path);
  WriteRaw(Path, kSample);
  TIniFile ini(Path);
  ASSERT_TRUE(ini.BeginUpdate());
  for (const Op& op : ops) {
    op(ini);
    seenInUpdate << reads(ini);
  }
  ASSERT_TRUE(ini.CommitUpdate());
  EXPECT_EQ(ReadRaw(Path), oneByOne);
  EXPECT_EQ(seenInUpdate, seenOneByOne);
  // After the commit, what the object reads must match a new reader of the file.
  EXPECT_EQ(reads(ini), reads(TIniFile(Path)));
  EXPECT_EQ(ini.ReadString("user", "Added", ""), "1");
  EXPECT_EQ(ini.ReadString("Numbers", "Hex", ""), "0x20");
}

// A message database's worth of keys written in one update and read back.
TEST_F(IniFile, ManyKeysOfAnUpdateReadBackInFileOrder) {
  constexpr int Keys = 20000;
  TIniFile ini(Path);
  ASSERT_TRUE(ini.BeginUpdate());
  for (int i = 0; i < Keys; ++i) ASSERT_TRUE(ini.WriteString("Many", "k" + QString::number(i), QString::number(i)));
  // "K7" matches "k7" regardless of case and replaces its value, so the key count stays 20000.
  ASSERT_TRUE(ini.WriteString("Many", "K7", "again"));
  ASSERT_TRUE(ini.CommitUpdate());
  const TIniFile again(Path);
  const QStringList keys = again.ReadSection("many");
  ASSERT_EQ(keys.size(), Keys);
  EXPECT_EQ(keys.first(), "k0");
  EXPECT_EQ(keys.last(), "k" + QString::number(Keys - 1));
  EXPECT_EQ(again.ReadString("MANY", "k7", ""), "again");
  EXPECT_EQ(again.ReadInteger("Many", "k19999", 0), 19999);
}

TEST_F(IniFile, AFailedUpdateLeavesTheOldFile) {
  const QByteArray old = "[S]\r\nk=1\r\n";
  WriteRaw(Path, old);
  TIniFile ini(Path);
  ASSERT_TRUE(ini.BeginUpdate());
  ASSERT_TRUE(ini.WriteString("S", "k", "2"));
  ASSERT_TRUE(ini.WriteString("S", "long", QString(200, 'x')));
  {
    testfiles::FileSizeLimit limit(old.size() + 4);
    // The limit makes the single replacement fail, so nothing of the update reaches the disk.
    EXPECT_FALSE(ini.CommitUpdate());
  }
  EXPECT_EQ(ReadRaw(Path), old);
  EXPECT_TRUE(ini.LastError().contains("test.ini")) << ini.LastError().toStdString();
  // The failed commit drops the pending writes, and reads give the disk value "1" again.
  EXPECT_EQ(ini.ReadString("S", "k", ""), "1");
}

// A settings file that is no regular file (a FIFO with no writer, a device)
// reads as empty at once, says why, and no write replaces it.
TEST_F(IniFile, AFileThatIsNoRegularFileIsRefused) {
  // Each case puts a different kind of unreadable object at the path. A case whose make() fails is
  // skipped.
  for (const testfiles::TUnreadableFile& c : testfiles::UnreadableFiles(Path, "[USER]\r\nPort=COM3\r\n")) {
    SCOPED_TRACE(c.name);
    if (!c.make()) continue;
    const mode_t kind = testfiles::KindAt(Path);
    TIniFile ini(Path);
    // The unreadable file reads as empty, so the default comes back and ReadError says why.
    EXPECT_EQ(ini.ReadString("USER", "Port", "COM1"), "COM1");
    EXPECT_TRUE(ini.ReadError().contains(c.telling, Qt::CaseInsensitive)) << ini.ReadError().toStdString();
    EXPECT_FALSE(ini.WriteString("USER", "Port", "COM2"));
    EXPECT_TRUE(ini.LastError().contains(Path)) << ini.LastError().toStdString();
    // An update cannot begin either, and a commit without a begun update fails.
    EXPECT_FALSE(ini.BeginUpdate());
    EXPECT_FALSE(ini.CommitUpdate());
    EXPECT_EQ(testfiles::KindAt(Path), kind);
  }
  testfiles::Clear(Path);
}

// A file over 16 MB is not read: it reads as empty, says why, and no write
// replaces it.
TEST_F(IniFile, AFileOverSixteenMegabytesIsRefused) {
  {
    QFile file(Path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[USER]\r\nPort=COM3\r\n");
    // The header is written first and then resize extends the file to 17 MB, past the 16 MB read
    // limit.
    ASSERT_TRUE(file.resize(17 * 1024 * 1024));
  }
  TIniFile ini(Path);
  EXPECT_EQ(ini.ReadString("USER", "Port", "COM1"), "COM1");
  EXPECT_TRUE(ini.ReadError().contains(Path) && ini.ReadError().contains("16 MB")) << ini.ReadError().toStdString();
  EXPECT_FALSE(ini.WriteString("USER", "Port", "COM2"));
  EXPECT_TRUE(ini.LastError().contains(Path));
  EXPECT_FALSE(ini.BeginUpdate());
  // After the refused BeginUpdate, writes are still refused rather than gathered in memory.
  EXPECT_FALSE(ini.WriteString("USER", "Port", "COM2"));
  EXPECT_FALSE(ini.CommitUpdate());
  // The size is unchanged, so no write replaced the file.
  EXPECT_EQ(QFileInfo(Path).size(), 17 * 1024 * 1024);
}

}  // namespace
