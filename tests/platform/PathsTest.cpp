/*
 * Tests path resolution against a temporary folder tree whose file names differ only in letter
 * case. SetUp builds the tree, and each test passes differently spelled paths through
 * plat::ResolvePath or plat::ProgramFile and compares the result with the spelling on disk.
 * TearDown clears any program-folder override so later tests see the default.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include "TestFiles.h"
#include "platform/Paths.h"

namespace {

class Paths : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    // The trailing slash lets each case append its relative path directly, and the expected values
    // are built the same way.
    Root = FDir.path() + "/";
    QDir(Root).mkpath("System/Sub");
    testfiles::WriteRaw(Root + "System/PrgDef.INI", "x");
    // These four files form two pairs that differ only by case, which exercises the tie rules:
    // "A.txt" has no exact match and picks "A.TXT", and "b.txt" picks "B.txt" because 'B' sorts
    // before 'b' in byte order.
    testfiles::WriteRaw(Root + "a.txt", "x");
    testfiles::WriteRaw(Root + "A.TXT", "x");
    testfiles::WriteRaw(Root + "b.TXT", "x");
    testfiles::WriteRaw(Root + "B.txt", "x");
  }
  // Resets here as well, so a failed assertion in the program-folder test cannot leave its
  // override in place for other tests.
  void TearDown() override { plat::SetAppPath(QString()); }

  QTemporaryDir FDir;
  QString Root;
};

struct ResolveCase {
  const char* given;
  const char* expected;
};

TEST_F(Paths, ResolvesEachComponentCaseInsensitively) {
  const ResolveCase cases[] = {
      {"SYSTEM\\prgdef.ini", "System/PrgDef.INI"},
      {"system/PRGDEF.ini", "System/PrgDef.INI"},
      {"SYSTEM\\sub\\", "System/Sub/"},
      {"System\\\\PrgDef.INI", "System/PrgDef.INI"},
      // missing components keep the case given, under the existing folder's case
      {"SYSTEM\\New.Ini", "System/New.Ini"},
      {"NoSuch\\Folder\\File.TXT", "NoSuch/Folder/File.TXT"},
      // the exact case wins; else the first match in sorted order
      {"a.txt", "a.txt"},
      {"A.TXT", "A.TXT"},
      {"A.txt", "A.TXT"},
      {"b.txt", "B.txt"},
  };
  // Streaming c.given makes a failing case name its input.
  for (const auto& c : cases)
    EXPECT_EQ(plat::ResolvePath(Root + c.given), Root + c.expected) << c.given;
}

TEST_F(Paths, RelativePathsAreTakenAgainstTheCurrentFolder) {
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(Root));
  // A relative input gives a relative output, so neither expected value carries the Root prefix.
  EXPECT_EQ(plat::ResolvePath("system\\prgdef.ini"), "System/PrgDef.INI");
  EXPECT_EQ(plat::ResolvePath("Wheeee.txt"), "Wheeee.txt");
  QDir::setCurrent(before);
}

TEST_F(Paths, ProgramFilesLieUnderTheProgramFolder) {
  EXPECT_EQ(plat::AppPath(), QCoreApplication::applicationDirPath() + "/");
  // Given without a trailing slash; AppPath adds one, so it equals Root.
  plat::SetAppPath(FDir.path());
  EXPECT_EQ(plat::AppPath(), Root);
  EXPECT_EQ(plat::ProgramFile("SYSTEM\\prgdef.ini"), Root + "System/PrgDef.INI");
  EXPECT_EQ(plat::ProgramFile("ZOLT_Adm.ini"), Root + "ZOLT_Adm.ini");
  // An empty string brings back the executable's folder.
  plat::SetAppPath(QString());
  EXPECT_EQ(plat::AppPath(), QCoreApplication::applicationDirPath() + "/");
}

}  // namespace
