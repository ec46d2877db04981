// Test main of the platform, device and emulator tests: an offscreen
// application object so timers and the serial port work headless. No
// window of the program exists; the device layer's message boxes are shown
// as the windows would show them.
#include <gtest/gtest.h>

#include <QByteArray>

#include "platform/Application.h"
#include "tests/support/MessageBoxEvents.h"

int main(int argc, char** argv) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  TApplication app(argc, argv);
  testsupport::TMessageBoxEvents messageBoxes;
  LinkEvents = &messageBoxes;
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  LinkEvents = nullptr;
  return result;
}
