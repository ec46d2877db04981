// Test main of the platform, device and emulator tests: an offscreen
// application object so timers and the serial port work headless. No
// window of the program exists; the device layer's message boxes are shown
// as the windows would show them.
#include <gtest/gtest.h>

#include "tests/support/TimeFactor.h"

#include <QByteArray>

#include "emulator/Emulator.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "tests/support/MessageBoxEvents.h"

int main(int argc, char** argv) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  TApplication app(argc, argv);
  testsupport::TMessageBoxEvents messageBoxes;
  LinkEvents = &messageBoxes;
  ::testing::InitGoogleTest(&argc, argv);
  testsupport::ReportTimeFactor();
  // A protocol error that the emulated controller notices fails the test
  // (a test that provokes one on purpose says so to its emulator).
  zemu::Emulator::SetProtocolErrorHandler(
      [](const QString& what) { ADD_FAILURE() << "controller: protocol error: " << what.toStdString(); });
  plat::SetScriptedMessageObserver([](bool open) { zemu::Emulator::MessageBoxShown(open); });
  const int result = RUN_ALL_TESTS();
  LinkEvents = nullptr;
  return result;
}
