// The IWU codes database file: its lines, the rewrite through "C.Dat", the
// append, and the database staying whole when the writer is killed.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "device/formats/IwuCodesDatabase.h"
#include "tests/platform/TestFiles.h"

namespace {

using testfiles::ReadRaw;
using testfiles::WriteRaw;

// Each case is traced through parse and write. The first two characters after the name are always
// taken as the mode letters, and any pair other than DL reads as P and E, as "dl" and "XY" show.
// Each of the next eight characters gives one index, a non-digit giving 0. So "a1-2x3b4c" gives
// 0,1,0,2,0,3,0,4, and the ninth character, "c", is dropped.
TEST(IwuCodesDatabase, LinesReadAsTheirCodesAndStoredCodesWriteTheSameLine) {
  struct Case {
    const char* line;
    const char* name;
    const char* dial;
    const char* recall;
    std::array<std::uint8_t, 8> indexes;
    const char* written;  // the line the set writes back
  };
  const std::vector<Case> cases = {
      {"Office=PE01234567", "Office", "P", "E", {0, 1, 2, 3, 4, 5, 6, 7}, "Office=PE01234567"},
      {"Short=DL12", "Short", "D", "L", {1, 2, 0, 0, 0, 0, 0, 0}, "Short=DL12000000"},
      {"Lower=dl99", "Lower", "P", "E", {9, 9, 0, 0, 0, 0, 0, 0}, "Lower=PE99000000"},
      {"Odd=XYa1-2x3b4c", "Odd", "P", "E", {0, 1, 0, 2, 0, 3, 0, 4}, "Odd=PE01020304"},
      {"My set 2=DL=12", "My set 2", "D", "L", {0, 1, 2, 0, 0, 0, 0, 0}, "My set 2=DL01200000"},
      {"DL12", "", "D", "L", {1, 2, 0, 0, 0, 0, 0, 0}, "=DL12000000"},
      {"", "", "P", "E", {}, "=PE00000000"},
  };
  for (const Case& c : cases) {
    const TIwuCodeSet set = ParseIwuLine(QString::fromLatin1(c.line));
    EXPECT_EQ(set.Name, QString::fromLatin1(c.name)) << c.line;
    EXPECT_EQ(set.Codes.FDialMode, QString::fromLatin1(c.dial)) << c.line;
    EXPECT_EQ(set.Codes.FRecallMode, QString::fromLatin1(c.recall)) << c.line;
    EXPECT_EQ(set.Codes.Indexes(), c.indexes) << c.line;
    // Writing always gives the name, '=', two mode letters and eight digits, so "DL12" comes back
    // padded as "DL12000000", and a line with no '=' comes back with an empty name.
    EXPECT_EQ(IwuLine(set), QString::fromLatin1(c.written)) << c.line;
  }
}

// A name counts only if something is left after trimming spaces. A lone space or "=" fails, while
// an inner space or a non-ASCII letter is allowed.
TEST(IwuCodesDatabase, SetNamesMustHoldSomethingAndNoEqualsOrControlCharacter) {
  for (const char* good : {"Office", " Office 2 ", "600 Hz", "Büro"})
    EXPECT_TRUE(ValidIwuSetName(QString::fromUtf8(good))) << good;
  for (const char* bad : {"", "   ", "a=b", "=", "tab\there", "line\nbreak", "cr\r"})
    EXPECT_FALSE(ValidIwuSetName(QString::fromUtf8(bad))) << bad;
}

TEST(IwuCodesDatabase, ReadingListsTheNamedSetsInFileOrderWhateverTheLineBreaks) {
  QTemporaryDir dir;
  const QString path = dir.filePath("C_CODES.Dat");
  // The same content is given with CRLF, with bare LF and no final break, and with bare CR. Each
  // time, blank lines, lines without '=' and the line with an empty name are skipped.
  for (const QByteArray& bytes : {QByteArray("A=DL1\r\n\r\nnoequals\r\nB=PE2\r\n=DL3\r\n"),
                                  QByteArray("A=DL1\n\nnoequals\nB=PE2\n=DL3"), QByteArray("A=DL1\r\rnoequals\rB=PE2\r")}) {
    WriteRaw(path, bytes);
    std::vector<TIwuCodeSet> sets;
    ASSERT_TRUE(ReadIwuDatabase(path, sets));
    ASSERT_EQ(sets.size(), 2u) << bytes.toStdString();
    EXPECT_EQ(IwuLine(sets[0]), "A=DL10000000");
    EXPECT_EQ(IwuLine(sets[1]), "B=PE20000000");
  }
  // Windows-1252 names.
  WriteRaw(path, QByteArray("B\xFCro=DL1\r\n"));
  std::vector<TIwuCodeSet> sets;
  ASSERT_TRUE(ReadIwuDatabase(path, sets));
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].Name, QString::fromUtf8("Büro"));
  // This starts as a non-empty copy so that the failed read on a missing file is seen to clear it.
  std::vector<TIwuCodeSet> none{sets};
  EXPECT_FALSE(ReadIwuDatabase(dir.filePath("missing.Dat"), none));
  EXPECT_TRUE(none.empty());
}

TEST(IwuCodesDatabase, RewriteReplacesOrDropsTheNamedLinesAndDropsLinesWithoutName) {
  const QByteArray old = "Dup=DL1\r\n\r\nKeep=PE0123 \r\nnoequals\r\n=DL5\r\nDup=PE2\r\ndup=DL3\r\n";
  // Only lines whose name matches exactly, case included, are replaced, and every such line is.
  // "dup" survives, both "Dup" lines become the new line, and unmatched lines such as "Keep=PE0123
  // " keep their bytes, trailing space included.
  EXPECT_EQ(RewrittenIwuDatabase(old, "Dup", QStringLiteral("Dup=DL77777777")),
            "Dup=DL77777777\r\nKeep=PE0123 \r\nDup=DL77777777\r\ndup=DL3\r\n");
  // Passing nullopt drops the matching lines. With no match, only the empty, no-equals and
  // nameless lines go, and the output ends each line with CRLF.
  EXPECT_EQ(RewrittenIwuDatabase(old, "Dup", std::nullopt), "Keep=PE0123 \r\ndup=DL3\r\n");
  EXPECT_EQ(RewrittenIwuDatabase(old, "None", std::nullopt), "Dup=DL1\r\nKeep=PE0123 \r\nDup=PE2\r\ndup=DL3\r\n");
  // The name is matched after decoding the byte 0xFC, and the new line is written back with that
  // same single byte, so an LF-only file comes out with CRLF.
  EXPECT_EQ(RewrittenIwuDatabase("B\xFCro=DL1\n", QString::fromUtf8("Büro"), QString::fromUtf8("Büro=PE1")),
            "B\xFCro=PE1\r\n");
}

TEST(IwuCodesDatabase, RewriteGoesThroughTheTemporaryFileWhichDoesNotRemain) {
  QTemporaryDir dir;
  const QString path = dir.filePath("C_CODES.Dat"), temp = dir.filePath("C.Dat");
  WriteRaw(path, "A=DL1\r\nB=PE2\r\n");
  // A stale temporary file must not block the rewrite or leak into the result.
  WriteRaw(temp, "left over from an earlier run");
  QString error;
  ASSERT_TRUE(RewriteIwuDatabase(path, temp, "A", QStringLiteral("A=PE9"), &error)) << error.toStdString();
  EXPECT_EQ(ReadRaw(path), "A=PE9\r\nB=PE2\r\n");
  // After the rename, only the database is left in the folder.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"C_CODES.Dat"});

  // Failures leave the database as it was.
  ASSERT_TRUE(QDir(dir.path()).mkdir("C.Dat"));  // the temporary file cannot take its place
  // A directory holding the temporary file's path makes the rewrite fail with a message.
  EXPECT_FALSE(RewriteIwuDatabase(path, temp, "A", std::nullopt, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(ReadRaw(path), "A=PE9\r\nB=PE2\r\n");
  // A missing database yields failure and creates neither the database nor the temporary file.
  EXPECT_FALSE(RewriteIwuDatabase(dir.filePath("missing.Dat"), dir.filePath("M.Dat"), "A", std::nullopt, &error));
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing.Dat")));
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("M.Dat")));
}

TEST(IwuCodesDatabase, AppendAddsTheLineToTheExistingFileOnly) {
  QTemporaryDir dir;
  const QString path = dir.filePath("C_CODES.Dat");
  WriteRaw(path, "A=DL1\r\n");
  ASSERT_TRUE(AppendIwuSet(path, "New=PE12345678"));
  EXPECT_EQ(ReadRaw(path), "A=DL1\r\nNew=PE12345678\r\n");
  // When the file lacks a final break, the append first adds CRLF so the new set starts on its own
  // line.
  WriteRaw(path, "A=DL1");  // no break after the last line
  ASSERT_TRUE(AppendIwuSet(path, "New=PE1"));
  EXPECT_EQ(ReadRaw(path), "A=DL1\r\nNew=PE1\r\n");
  QString error;
  // Appending never creates the file.
  EXPECT_FALSE(AppendIwuSet(dir.filePath("missing.Dat"), "New=PE1", &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing.Dat")));
}

// A rewriter killed at any moment leaves the old database or the new one, whole.
TEST(IwuCodesDatabase, KillingTheWriterDuringARewriteLeavesTheOldFileOrTheNewOneWhole) {
  QTemporaryDir dir;
  const QString path = dir.filePath("C_CODES.Dat"), temp = dir.filePath("C.Dat");
  // Every line bears the set's name, so each rewrite turns the whole file
  // into the other version.
  QByteArray older, newer;
  // Each version is 60000 lines of 14 bytes, that is 840000 bytes, so a write takes long enough to
  // be killed midway.
  for (int i = 0; i < 60000; ++i) {
    older += "S=DL12345678\r\n";
    newer += "S=PE87654321\r\n";
  }
  for (int trial = 0; trial < 20; ++trial) {
    WriteRaw(path, older);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child never returns. It alternates the two versions forever, PE on even passes and DL on
    // odd ones, until SIGKILL ends it.
    if (child == 0)
      for (int i = 0;; ++i)
        RewriteIwuDatabase(path, temp, "S", i % 2 ? QStringLiteral("S=DL12345678") : QStringLiteral("S=PE87654321"));
    // The kill moment moves with each trial, from 2 ms at trial 0 to 30.5 ms at trial 19.
    usleep(static_cast<useconds_t>(2000 + 1500 * trial));
    kill(child, SIGKILL);
    int status = 0;
    // The child is reaped first so that nothing still writes while the file is read.
    waitpid(child, &status, 0);
    const QByteArray now = ReadRaw(path);
    EXPECT_TRUE(now == older || now == newer) << "trial " << trial << ": " << now.size() << " bytes";
  }
}

}  // namespace
