#pragma once
// Common set-up of the frame's window tests: a scratch program folder and
// current folder, fresh windows, scripted dialogs, scaled time, and a port
// opener that records the device name and opens a fake port.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "device/link/Comm_unit.h"
#include "frame/ProgramBlock.h"
#include "frame/Upstart.h"
#include "mainwin/GUI.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/Pump.h"
#include "tests/support/TestScene.h"

namespace test {

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FScene = std::make_unique<testsupport::TTestScene>(Scale, testsupport::SceneFolder::CurrentAndProgram);
    ASSERT_TRUE(FScene->Valid());
    CommandLineParams.clear();
    FreshWindows();
    UseFakePort();
  }
  void TearDown() override {
    CloseLink();
    FreeForms();  // the next case finds the windows in their design state
    CreateForms();
    ModemMode = false;
    CommandLineParams.clear();
    FScene.reset();
  }

  // New windows, so every case starts from the design state; the main
  // window's Welcome page only counts how often it is entered.
  void FreshWindows() {
    FreeForms();
    CreateForms();
    FWelcomeEntered = 0;
    Form1->TabSheet1->OnEnter = [this] { ++FWelcomeEntered; };
  }
  void UseFakePort() {
    LinkConsumers.PortOpener = [this](TVACom& port) {
      FOpened << port.DeviceName;
      port.OpenFake();
    };
  }
  void WriteSettings(const QByteArray& text) {
    QFile f(FScene->FilePath(QStringLiteral("ZOLT_Adm.ini")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
  }
  QByteArray ReadFile(const QString& name) const { return FScene->ReadFile(name); }
  QStringList MessageTexts() const { return FScene->MessageTexts(); }
  plat::ScriptedDialogs& Dialogs() { return FScene->Dialogs(); }
  QString Folder() const { return FScene->Folder(); }

  double Scale = 0.01;
  std::unique_ptr<testsupport::TTestScene> FScene;
  QStringList FOpened;  // device names the link opened
  int FWelcomeEntered = 0;
};

}  // namespace test
