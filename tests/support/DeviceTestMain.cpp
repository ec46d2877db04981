// Test main of the platform, device and emulator tests: an offscreen
// application object so timers and the serial port work headless. No
// window of the program exists.
#include <gtest/gtest.h>

#include <QByteArray>

#include "platform/Application.h"

int main(int argc, char** argv) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  TApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
