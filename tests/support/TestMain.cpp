// Test main: an offscreen application object so forms, timers and the
// serial port work headless; the program's windows exist as in the program.
#include <gtest/gtest.h>

#include <QByteArray>

#include "frame/ProgramBlock.h"
#include "platform/Application.h"

int main(int argc, char** argv) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  TApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  CreateForms();
  const int result = RUN_ALL_TESTS();
  FreeForms();
  return result;
}
