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
#include "tests/desktop/ShippedProgram.h"
#include "tests/support/TimeFactor.h"

namespace {

using testsupport::AskedForUsers;
using testsupport::Requests;

TEST(ShippedProgram, StartsConnectsAndEndsCleanly) {
  ASSERT_TRUE(testsupport::DesktopSkipReason().isEmpty()) << testsupport::DesktopSkipReason().toStdString();
  const QString shipped = testsupport::ShippedProgramFolder();
  ASSERT_TRUE(testsupport::ShippedProgramBuilt()) << shipped.toStdString();

  testsupport::TEmulatedController controller(zemu::DeviceKind::MasterSlave, 3);
  const zemu::Emulator& emu = controller.emu;
  const zemu::DeviceModel& model = controller.model;

  QTemporaryDir folder;
  ASSERT_TRUE(testsupport::CopyShippedProgram(folder));
  QFile settings(folder.filePath("ZOLT_Adm.ini"));
  ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
  settings.write("[USER]\r\nPort=" + emu.SlavePath().toLocal8Bit() + "\r\nMode=DIRECT\r\nLanguage=\r\n");
  settings.close();

  QProcess program;
  ASSERT_TRUE(testsupport::StartProgramIn(program, folder.path())) << program.errorString().toStdString();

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
