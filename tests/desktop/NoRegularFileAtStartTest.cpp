// The shipped program started as a user starts it, with a FIFO or a device in
// place of a file it reads at start: the settings file or the language file.
// It does not wait for a writer that never comes, nor read without end: its
// box says the file cannot be read, it stays small, it goes on once the box is
// answered and it ends when the session asks it to (SIGTERM).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>

#include "emulator/DeviceKinds.h"
#include "emulator/DeviceModel.h"
#include "emulator/Emulator.h"
#include "platform/Pump.h"
#include "tests/desktop/Desktop.h"
#include "tests/desktop/ProgramFolder.h"
#include "tests/desktop/ShippedProgram.h"
#include "tests/support/TimeFactor.h"

namespace {

int Deadline() { return static_cast<int>(60000 * testsupport::SuiteTimeFactor()); }

// Runs xdotool with the arguments on the desktop; its output, or empty when it
// failed or did not end in time (the event loop runs meanwhile).
QByteArray XDoTool(const QStringList& arguments) {
  QProcess tool;
  tool.start(QStandardPaths::findExecutable(QStringLiteral("xdotool")), arguments);
  if (!plat::WaitUntil([&] { return tool.state() == QProcess::NotRunning; }, Deadline())) {
    tool.kill();
    tool.waitForFinished();
    return QByteArray();
  }
  return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0 ? tool.readAllStandardOutput().trimmed()
                                                                             : QByteArray();
}

// The resident memory of the process in kB; -1 when it cannot be read.
long ResidentKiloBytes(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
  return -1;
}

struct TStartCase {
  const char* name;
  // Puts the file in place in the program folder; the emulator's pty is given.
  std::function<bool(const QDir& folder, const QString& port)> make;
  bool connects;  // the settings name the emulator: once the box is answered, the program connects
};

bool MakeFifo(const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }

bool WriteSettings(const QDir& folder, const QByteArray& text) {
  QFile file(folder.filePath("ZOLT_Adm.ini"));
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

TEST(NoRegularFileAtStart, TheProgramSaysSoStaysSmallAndGoesOn) {
  ASSERT_TRUE(testsupport::DesktopSkipReason().isEmpty()) << testsupport::DesktopSkipReason().toStdString();
  ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) << "xdotool is not installed";
  ASSERT_TRUE(testsupport::ShippedProgramBuilt()) << testsupport::ShippedProgramFolder().toStdString();

  const std::vector<TStartCase> cases = {
      {"the settings file a FIFO",
       [](const QDir& folder, const QString&) {
         return QFile::remove(folder.filePath("ZOLT_Adm.ini")) && MakeFifo(folder.filePath("ZOLT_Adm.ini"));
       },
       false},
      {"the settings file a link to /dev/zero",
       [](const QDir& folder, const QString&) {
         return QFile::remove(folder.filePath("ZOLT_Adm.ini")) &&
                QFile::link(QStringLiteral("/dev/zero"), folder.filePath("ZOLT_Adm.ini"));
       },
       false},
      {"the language file a FIFO",
       [](const QDir& folder, const QString& port) {
         const QString language = folder.filePath("Deutsch.lng");
         return MakeFifo(language) &&
                WriteSettings(folder, "[USER]\r\nPort=" + port.toLocal8Bit() + "\r\nMode=DIRECT\r\nLanguage=" +
                                          QFile::encodeName(language) + "\r\n");
       },
       true},
  };
  for (const TStartCase& c : cases) {
    SCOPED_TRACE(c.name);
    const testsupport::TEmulatedController controller(zemu::DeviceKind::Solo, 1);
    QTemporaryDir folder;
    ASSERT_TRUE(testsupport::CopyShippedProgram(folder));
    ASSERT_TRUE(c.make(QDir(folder.path()), controller.emu.SlavePath()));

    QProcess program;
    ASSERT_TRUE(testsupport::StartProgramIn(program, folder.path())) << program.errorString().toStdString();
    const QString pid = QString::number(program.processId());

    // The start's first window is the box that names the file.
    const QByteArray box = XDoTool({"search", "--sync", "--onlyvisible", "--pid", pid, "--name", "^Error"})
                               .split('\n')
                               .value(0);
    EXPECT_FALSE(box.isEmpty()) << "no box came up";
    const long kiloBytes = ResidentKiloBytes(program.processId());
    EXPECT_GT(kiloBytes, 0);
    EXPECT_LT(kiloBytes, 100 * 1024);

    if (!box.isEmpty() && c.connects) {
      XDoTool({"windowactivate", "--sync", QString::fromLatin1(box), "key", "--clearmodifiers", "Return"});
      plat::WaitUntil([&] { return testsupport::AskedForUsers(controller.model) || program.state() == QProcess::NotRunning; }, Deadline());
      EXPECT_TRUE(testsupport::AskedForUsers(controller.model)) << "the program did not go on to connect";
    }

    // A program waiting in open() does not end on SIGTERM.
    program.terminate();
    const bool ended = plat::WaitUntil([&] { return program.state() == QProcess::NotRunning; }, Deadline());
    if (!ended) {
      program.kill();
      program.waitForFinished();
    }
    EXPECT_TRUE(ended) << "the program did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << "output: " << program.readAll().toStdString();
  }
}

}  // namespace
