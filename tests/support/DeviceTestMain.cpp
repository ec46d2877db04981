// Test main of the platform, device and emulator tests: an offscreen
// application object so timers and the serial port work headless. No
// window of the program exists.
#include <gtest/gtest.h>

#include <QByteArray>

#include "emulator/Emulator.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"

int main(int argc, char** argv) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  TApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  // A protocol error that the emulated controller notices fails the test
  // (a test that provokes one on purpose says so to its emulator).
  zemu::Emulator::SetProtocolErrorHandler(
      [](const QString& what) { ADD_FAILURE() << "controller: protocol error: " << what.toStdString(); });
  plat::SetScriptedMessageObserver([](bool open) { zemu::Emulator::MessageBoxShown(open); });
  return RUN_ALL_TESTS();
}
