// The shipped program itself, started as a user starts it: its own process
// on the desktop, in a copy of its program folder whose settings point at the
// emulator. It connects (it reads the users of a card) and ends
// cleanly when the session asks it to (SIGTERM, as the run command does).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <string>

#include "emulator/DeviceKinds.h"
#include "emulator/DeviceModel.h"
#include "emulator/Emulator.h"
#include "platform/Pump.h"
#include "tests/desktop/Desktop.h"
#include "tests/desktop/ProgramFolder.h"
#include "tests/support/TimeFactor.h"

namespace {

bool AskedForUsers(const zemu::DeviceModel& model) {
  for (const zemu::Unit& u : model.Requests())
    if (u.cls == 0x22 && u.cmd == 0x22) return true;
  return false;
}

// The requests the controller answered, as "class command" in hex.
std::string Requests(const zemu::DeviceModel& model) {
  QStringList out;
  for (const zemu::Unit& u : model.Requests())
    out << QString::asprintf("%02X %02X", u.cls, u.cmd);
  return out.join(", ").toStdString();
}

TEST(ShippedProgram, StartsConnectsAndEndsCleanly) {
  ASSERT_TRUE(testsupport::DesktopSkipReason().isEmpty()) << testsupport::DesktopSkipReason().toStdString();
  const QString shipped = QStringLiteral(ZOLT_SHIPPED_PROGRAM_DIR);
  ASSERT_TRUE(QFileInfo(QDir(shipped).filePath("zolt-admin")).isExecutable()) << shipped.toStdString();

  zemu::Emulator emu;
  zemu::DeviceModel model;
  zemu::ApplyKind(model, zemu::DeviceKind::MasterSlave);
  zemu::FillUsers(model, 0, 3);
  model.Attach(emu);
  zemu::ControllerFront front(emu, model);

  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  ASSERT_TRUE(testsupport::CopyProgramFolder(shipped, folder.path()));
  QFile settings(folder.filePath("ZOLT_Adm.ini"));
  ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
  settings.write("[USER]\r\nPort=" + emu.SlavePath().toLocal8Bit() + "\r\nMode=DIRECT\r\nLanguage=\r\n");
  settings.close();

  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "xcb");  // the desktop's DISPLAY is inherited
  program.setProcessEnvironment(env);
  program.setWorkingDirectory(folder.path());
  program.setProcessChannelMode(QProcess::MergedChannels);
  program.start(folder.filePath("zolt-admin"), {});
  ASSERT_TRUE(program.waitForStarted(10000)) << program.errorString().toStdString();

  // The welcome window stays up for 3 s before the connect begins.
  const int deadline = static_cast<int>(60000 * testsupport::SuiteTimeFactor());
  plat::WaitUntil([&] { return AskedForUsers(model) || program.state() == QProcess::NotRunning; },
                  deadline);
  ASSERT_TRUE(AskedForUsers(model)) << "requests: " << Requests(model)
                                     << "\noutput: " << program.readAll().toStdString();

  program.terminate();
  plat::WaitUntil([&] { return program.state() == QProcess::NotRunning; }, deadline);
  ASSERT_EQ(program.state(), QProcess::NotRunning) << "the program did not end";
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0) << "output: " << program.readAll().toStdString();
}

}  // namespace
