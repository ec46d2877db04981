/*
 * Tests the file layer: whole-file writes that replace a file through a temporary file beside it,
 * piecewise TAtomicFile writes that take the name only on Commit, whole-file reads capped at
 * plat::MaxWholeFileSize, the sweep of temporary files left by ended processes, and the TTextLog
 * line log. Each test works in a fresh QTemporaryDir from the Files fixture. Entries() lists that
 * folder so a test can check that no temporary file is left behind. Failures are checked for an
 * error text that names the path.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "TestFiles.h"
#include "platform/Files.h"

namespace {

class Files : public ::testing::Test {
 protected:
  // Asserting here stops every test at once if the temporary folder could not be made, before any
  // path is built on it.
  void SetUp() override { ASSERT_TRUE(FDir.isValid()); }
  QString Path(const QString& name) const { return FDir.path() + "/" + name; }
  // Hidden entries are listed too, so no leftover file is missed whatever its name.
  QStringList Entries() const { return QDir(FDir.path()).entryList(QDir::Files | QDir::Hidden); }
  QTemporaryDir FDir;
};

TEST_F(Files, WriteReplacesTheWholeFile) {
  const QString path = Path("data.bin");
  testfiles::WriteRaw(path, "old contents that are longer");
  QString error;
  // The payload holds a zero byte, and the explicit length 8 keeps it, so the write must not stop
  // at the first NUL.
  ASSERT_TRUE(plat::WriteFileAtomic(path, QByteArray("new\0data", 8), &error)) << error.toStdString();
  QByteArray read;
  ASSERT_TRUE(plat::ReadWholeFile(path, read));
  EXPECT_EQ(read, QByteArray("new\0data", 8));
  // One entry, the target's name alone, shows that the temporary file used for the replacement is
  // gone.
  EXPECT_EQ(Entries(), QStringList{"data.bin"});  // no temporary file left
}

TEST_F(Files, FailedWriteLeavesTheOldFileAndSaysWhy) {
  const QString path = Path("data.bin");
  testfiles::WriteRaw(path, "old");
  QString error;
  {
    // The limit lives only in this block, so it ends before the old content is read back below.
    testfiles::FileSizeLimit limit(64);
    EXPECT_FALSE(plat::WriteFileAtomic(path, QByteArray(4096, 'x'), &error));
  }
  EXPECT_TRUE(error.contains(path)) << error.toStdString();
  EXPECT_EQ(testfiles::ReadRaw(path), "old");
  EXPECT_EQ(Entries(), QStringList{"data.bin"});

  // A folder that does not exist fails the write, and the error names the path that was asked for.
  EXPECT_FALSE(plat::WriteFileAtomic(Path("missing/data.bin"), "x", &error));
  EXPECT_TRUE(error.contains("missing/data.bin")) << error.toStdString();
}

TEST_F(Files, PiecewiseFileReplacesItsNameOnlyWhenCommitted) {
  const QString path = Path("dump.bin");
  testfiles::WriteRaw(path, "old");
  {
    // This file is destroyed without Commit: the name must keep "old", and no temporary file may
    // stay in the folder.
    TAtomicFile dropped;
    ASSERT_TRUE(dropped.Open(path)) << dropped.LastError().toStdString();
    ASSERT_TRUE(dropped.Write("half"));
  }
  EXPECT_EQ(testfiles::ReadRaw(path), "old");
  EXPECT_EQ(Entries(), QStringList{"dump.bin"});

  TAtomicFile file;
  ASSERT_TRUE(file.Open(path));
  ASSERT_TRUE(file.Write("new ") && file.Write("dump"));
  // Until Commit, the pieces written so far are not seen under the name.
  EXPECT_EQ(testfiles::ReadRaw(path), "old");
  ASSERT_TRUE(file.Commit()) << file.LastError().toStdString();
  EXPECT_EQ(testfiles::ReadRaw(path), "new dump");
  EXPECT_EQ(Entries(), QStringList{"dump.bin"});
}

TEST_F(Files, PiecewiseFileReplacesALinkOfItsNameNotItsTarget) {
  QTemporaryDir outside;
  const QString target = outside.filePath("target");
  testfiles::WriteRaw(target, "keep");
  // The name is a symbolic link to a file in another folder. Commit must put a regular file in
  // place of the link and leave the target as it was.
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
  // On failure the output buffer is left untouched.
  EXPECT_EQ(out, "keep");
}

// A sparse file of 17 MB: its size on disk is next to nothing.
void MakeSparseFile(const QString& path, qint64 size) {
  // The ASSERTs return from this helper only, so the test goes on after a failed setup.
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_TRUE(file.resize(size));
}

TEST_F(Files, AFileOverSixteenMegabytesIsRefusedWithItsName) {
  QByteArray out = "keep";
  QString error;
  MakeSparseFile(Path("huge.ini"), 17 * 1024 * 1024);
  EXPECT_FALSE(plat::ReadWholeFile(Path("huge.ini"), out, &error));
  EXPECT_TRUE(error.contains(Path("huge.ini")) && error.contains("16 MB")) << error.toStdString();
  EXPECT_EQ(out, "keep");
  // A file of exactly MaxWholeFileSize bytes is still read, so the limit includes its edge.
  MakeSparseFile(Path("edge.ini"), plat::MaxWholeFileSize);
  EXPECT_TRUE(plat::ReadWholeFile(Path("edge.ini"), out, &error));
  EXPECT_EQ(out.size(), plat::MaxWholeFileSize);
  // A regular file whose size says 0 is read to its end.
  ASSERT_EQ(QFileInfo("/proc/self/status").size(), 0);
  // procfs reports size 0 for this file, so the reader must read to the end rather than trust the
  // size.
  EXPECT_TRUE(plat::ReadWholeFile("/proc/self/status", out, &error)) << error.toStdString();
  EXPECT_TRUE(out.contains("VmRSS:")) << out.toStdString();
}

// What cannot be read whole (a folder, over 16 MB, no permission, a FIFO with
// no writer, a device) is refused at once with the reason and its name; a
// write over what is no regular file is refused and leaves it as it is.
TEST_F(Files, WhatCannotBeReadIsRefusedAtOnceAndNotWrittenOver) {
  const QString path = Path("settings.ini");
  // Each case makes a different kind of unreadable object at the same path. A case whose make()
  // fails is skipped.
  for (const testfiles::TUnreadableFile& c : testfiles::UnreadableFiles(path, "[USER]\r\n")) {
    SCOPED_TRACE(c.name);
    if (!c.make()) continue;
    QByteArray out = "keep";
    QString error;
    EXPECT_FALSE(plat::ReadWholeFile(path, out, &error));
    EXPECT_TRUE(error.contains(c.telling, Qt::CaseInsensitive)) << error.toStdString();
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
    EXPECT_EQ(out, "keep");
    error.clear();
    // ReadFileIfPresent must fail as well, with the same reason, since the file is present but
    // cannot be read.
    EXPECT_FALSE(plat::ReadFileIfPresent(path, out, &error));
    EXPECT_TRUE(error.contains(c.telling, Qt::CaseInsensitive)) << error.toStdString();
    const mode_t kind = testfiles::KindAt(path);
    // The over-size and no-permission cases are regular files, so only the other kinds are checked
    // for a refused write.
    if (kind == S_IFREG) continue;  // a regular file is written over as always
    error.clear();
    EXPECT_FALSE(plat::WriteFileAtomic(path, "new", &error));
    EXPECT_TRUE(error.contains("not a regular file")) << error.toStdString();
    EXPECT_EQ(testfiles::KindAt(path), kind);
    // The refused write must leave no temporary file beside it.
    EXPECT_EQ(Entries().filter(".~zolt"), QStringList());
  }
  // Removes what the last case left at the path.
  testfiles::Clear(path);
}

// Temporary files carry the writer's process in their names; the sweep
// removes those of processes that are gone and nothing else.
TEST_F(Files, SweepRemovesOnlyTheStaleTemporaryFilesOfTheProgram) {
  TAtomicFile open;
  // An open TAtomicFile keeps a temporary file named with this process's number, which the sweep
  // must leave alone.
  ASSERT_TRUE(open.Open(Path("live.ini")));
  QStringList names = Entries();
  ASSERT_EQ(names.size(), 1);
  EXPECT_TRUE(names.first().startsWith("live.ini.~zolt" + QString::number(::getpid()) + ".")) << names.first().toStdString();

  // The child exits at once and waitpid reaps it, so the returned number belongs to a process that
  // has ended.
  const pid_t gone = [] {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
  }();
  const QString stale = "ZOLT_Adm.ini.~zolt" + QString::number(gone) + ".aB3dE9";
  // Each of these names differs from the stale name's form in one part (marker, process number or
  // suffix), and the sweep must keep it.
  const QStringList kept = {"ZOLT_Adm.ini", "notes.~zolt.txt", "x.~zolt12.short", "x.~zoltabc.aB3dE9",
                            "ZOLT_Adm.ini.aB3dE9"};
  for (const QString& name : kept + QStringList{stale}) testfiles::WriteRaw(Path(name), "x");
  // A symbolic link whose name has the stale form must not be removed either.
  ASSERT_TRUE(QFile::link(Path("ZOLT_Adm.ini"), Path("y.~zolt" + QString::number(gone) + ".aB3dE9")));

  // The return value counts the removed files: only the one stale name.
  EXPECT_EQ(plat::RemoveStaleTempFiles(FDir.path()), 1);
  names = Entries();
  EXPECT_FALSE(names.contains(stale));
  for (const QString& name : kept) EXPECT_TRUE(names.contains(name)) << name.toStdString();
  EXPECT_EQ(names.size(), kept.size() + 2);  // the open file's and the link
  // Committing the open file takes its temporary file away before the folder is removed.
  ASSERT_TRUE(open.Write("x") && open.Commit());
}

// Wherever the program writes, the stale temporary files a killed run left
// beside the file go first: a file written through a temporary file, and a log.
TEST_F(Files, EveryWriteSweepsTheStaleTemporaryFilesBesideIt) {
  const pid_t gone = [] {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
  }();
  const QString live = "a.dat.~zolt" + QString::number(::getpid()) + ".aB3dE9";
  // The same stale names are put in each folder. The backup folder is then written through
  // WriteFileAtomic and the logs folder through TTextLog::Open, and each must sweep first.
  for (const char* sub : {"backup", "logs"}) {
    SCOPED_TRACE(sub);
    const QString folder = Path(sub);
    ASSERT_TRUE(QDir().mkpath(folder));
    QStringList stale;
    // %1 is the index and %2 the ended process, so i = 0 gives "b0.dat.~zolt<gone>.aB3dE0".
    for (int i = 0; i < 3; ++i) stale << QStringLiteral("b%1.dat.~zolt%2.aB3dE%1").arg(i).arg(gone);
    for (const QString& name : stale + QStringList{live}) testfiles::WriteRaw(folder + "/" + name, "x");
    if (QLatin1String(sub) == QLatin1String("backup")) {
      ASSERT_TRUE(plat::WriteFileAtomic(folder + "/User_Backup.dat", "[User Backup]\r\n"));
    } else {
      TTextLog log;
      ASSERT_TRUE(log.Open(folder + "/trace.txt"));
    }
    const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : stale) EXPECT_FALSE(left.contains(name)) << name.toStdString();
    EXPECT_TRUE(left.contains(live));  // this process still runs
  }
}

TEST_F(Files, TextLogWritesEachLineAtOnce) {
  const QString path = Path("log.txt");
  testfiles::WriteRaw(path, "earlier run\r\n");
  TTextLog log;
  // Opening with true replaces the earlier run's text: the content read below starts with the
  // first new line.
  ASSERT_TRUE(log.Open(path, true)) << log.LastError().toStdString();
  ASSERT_TRUE(log.WriteLine(QString::fromUtf8("<-- $05 $31 To ZOLT é€")));
  // In Windows-1252 é is 0xE9 and € is 0x80, and each line ends in CRLF. Reading before Close
  // shows that each line reaches the disk when it is written.
  EXPECT_EQ(testfiles::ReadRaw(path), "<-- $05 $31 To ZOLT \xE9\x80\r\n");  // on disk before Close
  ASSERT_TRUE(log.WriteLine("second"));
  log.Close();
  EXPECT_EQ(testfiles::ReadRaw(path), "<-- $05 $31 To ZOLT \xE9\x80\r\nsecond\r\n");

  // Opening with false keeps what is there and appends after it.
  ASSERT_TRUE(log.Open(path, false));
  ASSERT_TRUE(log.WriteLine("appended"));
  log.Close();
  EXPECT_TRUE(testfiles::ReadRaw(path).endsWith("second\r\nappended\r\n"));
}

TEST_F(Files, TextLogReportsFailures) {
  TTextLog log;
  // Writing to a log that was never opened fails and sets LastError rather than doing nothing
  // silently.
  EXPECT_FALSE(log.WriteLine("not open"));
  EXPECT_FALSE(log.LastError().isEmpty());
  EXPECT_FALSE(log.Open(Path("missing/log.txt")));
  EXPECT_TRUE(log.LastError().contains("missing/log.txt"));

  ASSERT_TRUE(log.Open(Path("log.txt")));
  testfiles::FileSizeLimit limit(8);
  // The 8-byte limit set after Open makes this longer line fail, and the error names the log file.
  EXPECT_FALSE(log.WriteLine("a line longer than the limit"));
  EXPECT_TRUE(log.LastError().contains("log.txt"));
}

}  // namespace
