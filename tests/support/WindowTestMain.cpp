// Test main of the window tests: an offscreen application object so forms,
// timers and the serial port work headless; the program's windows exist as in
// the program, with the windows' side of the device layer installed.
#include <gtest/gtest.h>

#include "tests/support/TimeFactor.h"

#include <QByteArray>

#include "frame/ProgramBlock.h"
#include "frame/Upstart.h"
#include "emulator/Emulator.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"

int main(int argc, char** argv) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  TApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  testsupport::ReportTimeFactor();
  // A protocol error that the emulated controller notices fails the test
  // (a test that provokes one on purpose says so to its emulator).
  zemu::Emulator::SetProtocolErrorHandler(
      [](const QString& what) { ADD_FAILURE() << "controller: protocol error: " << what.toStdString(); });
  plat::SetScriptedMessageObserver([](bool open) { zemu::Emulator::MessageBoxShown(open); });
  CreateForms();
  // The welcome window's start timer runs from creation in the program; in
  // tests the start-up cases arm it themselves, so the other cases run in a
  // quiet event loop.
  if (Form3) Form3->Timer1->SetEnabled(false);
  const int result = RUN_ALL_TESTS();
  FreeForms();
  return result;
}
