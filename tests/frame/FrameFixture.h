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

#include "device/Comm_unit.h"
#include "frame/ProgramBlock.h"
#include "frame/Upstart.h"
#include "mainwin/GUI.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/Pump.h"

namespace test {

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    FOldCurrent = QDir::currentPath();
    QDir::setCurrent(FDir.path());
    plat::SetAppPath(FDir.path());
    plat::ResetTerminated();
    plat::SetTimeScale(Scale);
    LogEnabled = false;
    BaudSelect = 1;
    CommandLineParams.clear();
    FreshWindows();
    FDialogs = std::make_unique<plat::ScriptedDialogs>();
    UseFakePort();
  }
  void TearDown() override {
    CloseLink();
    LinkPortOpener = nullptr;
    FDialogs.reset();
    FreeForms();  // the next case finds the windows in their design state
    CreateForms();
    LogEnabled = false;
    BaudSelect = 1;
    ModemMode = false;
    CommandLineParams.clear();
    plat::SetTimeScale(1.0);
    plat::ResetTerminated();
    plat::SetAppPath(QString());
    QDir::setCurrent(FOldCurrent);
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
    LinkPortOpener = [this](TVACom& port) {
      FOpened << port.DeviceName;
      port.OpenFake();
    };
  }
  void WriteSettings(const QByteArray& text) {
    QFile f(QDir(FDir.path()).filePath(QStringLiteral("ZOLT_Adm.ini")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
  }
  QByteArray ReadFile(const QString& name) const {
    QFile f(QDir(FDir.path()).filePath(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QStringList MessageTexts() const {
    QStringList texts;
    for (const plat::DialogRecord& r : FDialogs->Records())
      if (r.kind == plat::DialogRecord::Kind::Message) texts << r.text;
    return texts;
  }

  double Scale = 0.01;
  QTemporaryDir FDir;
  QString FOldCurrent;
  std::unique_ptr<plat::ScriptedDialogs> FDialogs;
  QStringList FOpened;  // device names the link opened
  int FWelcomeEntered = 0;
};

}  // namespace test
