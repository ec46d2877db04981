#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "TestFiles.h"
#include "platform/Files.h"

namespace {

class Files : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(FDir.isValid()); }
  QString Path(const QString& name) const { return FDir.path() + "/" + name; }
  QStringList Entries() const { return QDir(FDir.path()).entryList(QDir::Files | QDir::Hidden); }
  QTemporaryDir FDir;
};

TEST_F(Files, WriteReplacesTheWholeFile) {
  const QString path = Path("data.bin");
  testfiles::WriteRaw(path, "old contents that are longer");
  QString error;
  ASSERT_TRUE(plat::WriteFileAtomic(path, QByteArray("new\0data", 8), &error)) << error.toStdString();
  QByteArray read;
  ASSERT_TRUE(plat::ReadWholeFile(path, read));
  EXPECT_EQ(read, QByteArray("new\0data", 8));
  EXPECT_EQ(Entries(), QStringList{"data.bin"});  // no temporary file left
}

TEST_F(Files, FailedWriteLeavesTheOldFileAndSaysWhy) {
  const QString path = Path("data.bin");
  testfiles::WriteRaw(path, "old");
  QString error;
  {
    testfiles::FileSizeLimit limit(64);
    EXPECT_FALSE(plat::WriteFileAtomic(path, QByteArray(4096, 'x'), &error));
  }
  EXPECT_TRUE(error.contains(path)) << error.toStdString();
  EXPECT_EQ(testfiles::ReadRaw(path), "old");
  EXPECT_EQ(Entries(), QStringList{"data.bin"});

  EXPECT_FALSE(plat::WriteFileAtomic(Path("missing/data.bin"), "x", &error));
  EXPECT_TRUE(error.contains("missing/data.bin")) << error.toStdString();
}

TEST_F(Files, PiecewiseFileReplacesItsNameOnlyWhenCommitted) {
  const QString path = Path("dump.bin");
  testfiles::WriteRaw(path, "old");
  {
    TAtomicFile dropped;
    ASSERT_TRUE(dropped.Open(path)) << dropped.LastError().toStdString();
    ASSERT_TRUE(dropped.Write("half"));
  }
  EXPECT_EQ(testfiles::ReadRaw(path), "old");
  EXPECT_EQ(Entries(), QStringList{"dump.bin"});

  TAtomicFile file;
  ASSERT_TRUE(file.Open(path));
  ASSERT_TRUE(file.Write("new ") && file.Write("dump"));
  EXPECT_EQ(testfiles::ReadRaw(path), "old");
  ASSERT_TRUE(file.Commit()) << file.LastError().toStdString();
  EXPECT_EQ(testfiles::ReadRaw(path), "new dump");
  EXPECT_EQ(Entries(), QStringList{"dump.bin"});
}

TEST_F(Files, PiecewiseFileReplacesALinkOfItsNameNotItsTarget) {
  QTemporaryDir outside;
  const QString target = outside.filePath("target");
  testfiles::WriteRaw(target, "keep");
  ASSERT_TRUE(QFile::link(target, Path("dump.bin")));
  EXPECT_TRUE(plat::IsSymLink(Path("dump.bin")));
  TAtomicFile file;
  ASSERT_TRUE(file.Open(Path("dump.bin")) && file.Write("x") && file.Commit());
  EXPECT_EQ(testfiles::ReadRaw(target), "keep");
  EXPECT_FALSE(plat::IsSymLink(Path("dump.bin")));
  EXPECT_EQ(testfiles::ReadRaw(Path("dump.bin")), "x");
}

TEST_F(Files, ReadOfAMissingFileFailsWithItsName) {
  QByteArray out = "keep";
  QString error;
  EXPECT_FALSE(plat::ReadWholeFile(Path("none.txt"), out, &error));
  EXPECT_TRUE(error.contains("none.txt"));
  EXPECT_EQ(out, "keep");
}

TEST_F(Files, TextLogWritesEachLineAtOnce) {
  const QString path = Path("log.txt");
  testfiles::WriteRaw(path, "earlier run\r\n");
  TTextLog log;
  ASSERT_TRUE(log.Open(path, true)) << log.LastError().toStdString();
  ASSERT_TRUE(log.WriteLine(QString::fromUtf8("<-- $05 $31 To ZOLT é€")));
  EXPECT_EQ(testfiles::ReadRaw(path), "<-- $05 $31 To ZOLT \xE9\x80\r\n");  // on disk before Close
  ASSERT_TRUE(log.WriteLine("second"));
  log.Close();
  EXPECT_EQ(testfiles::ReadRaw(path), "<-- $05 $31 To ZOLT \xE9\x80\r\nsecond\r\n");

  ASSERT_TRUE(log.Open(path, false));
  ASSERT_TRUE(log.WriteLine("appended"));
  log.Close();
  EXPECT_TRUE(testfiles::ReadRaw(path).endsWith("second\r\nappended\r\n"));
}

TEST_F(Files, TextLogReportsFailures) {
  TTextLog log;
  EXPECT_FALSE(log.WriteLine("not open"));
  EXPECT_FALSE(log.LastError().isEmpty());
  EXPECT_FALSE(log.Open(Path("missing/log.txt")));
  EXPECT_TRUE(log.LastError().contains("missing/log.txt"));

  ASSERT_TRUE(log.Open(Path("log.txt")));
  testfiles::FileSizeLimit limit(8);
  EXPECT_FALSE(log.WriteLine("a line longer than the limit"));
  EXPECT_TRUE(log.LastError().contains("log.txt"));
}

}  // namespace
