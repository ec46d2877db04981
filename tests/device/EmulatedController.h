#pragma once
// The program's link opened on the emulator's pty, with the device model of
// the emulator behind it, scripted dialogs and scaled time; the windows that
// the connect writes to are reset before and after each case.
#include <gtest/gtest.h>
#include "tests/support/TimeFactor.h"

#include <QStringList>
#include <memory>

#include "device/api/Comm_commands.h"
#include "device/flows/Func_Layer.h"
#include "device/link/Comm_unit.h"
#include "device/model/ZOLT_Classes.h"
#include "emulator/DeviceKinds.h"
#include "emulator/DeviceModel.h"
#include "emulator/Emulator.h"
#include "platform/Dialogs.h"
#include "platform/Pump.h"
#include "tests/support/TestScene.h"

namespace ctltest {

class EmulatedController : public ::testing::Test {
 protected:
  static constexpr double Scale = 0.05;  // a 10 s reply time-out takes 0.5 s

  void SetUp() override {
    FScene = std::make_unique<testsupport::TTestScene>(Scale, testsupport::SceneFolder::None);
    FEmu = std::make_unique<zemu::Emulator>();
    FEmu->SetTimeScale(testsupport::Stretched(Scale));
    FFront = std::make_unique<zemu::ControllerFront>(*FEmu, Model);
    ResetProgramState();
    InstallRxConsumers();  // other cases may have replaced the engine's consumers
  }

  void TearDown() override {
    CloseLink();
    FFront.reset();
    FEmu.reset();
    ResetProgramState();
    FScene.reset();
  }

  void ResetProgramState() {
    ResetWindows();
    OnCmdLine = nullptr;
    OnEventFrame = nullptr;
    LoginCancelled = false;
    FlashLoadOnly = SmallSystem = IsdnVoipSystem = false;
    ReleaseDeviceModel();
  }

  // What a fixture with windows puts back before and after each case.
  virtual void ResetWindows() {}

  // Opens the link on the emulator and connects.
  int OpenAndConnect(bool full = true) {
    OpenLink(FEmu->SlavePath());
    return Connect(full);
  }

  // The requests the controller answered, each as "class cmd data..." in hex.
  QStringList Requests() const {
    QStringList out;
    for (const zemu::Unit& u : Model.Requests()) {
      QByteArray head;
      head.append(static_cast<char>(u.cls)).append(static_cast<char>(u.cmd));
      out << zemu::Hex(head + u.data);
    }
    return out;
  }

  // Messages shown, as their texts.
  QStringList MessageTexts() const { return FScene->MessageTexts(); }

  // The controller goes away: its end of the pty is closed.
  void KillController() {
    FFront.reset();
    FEmu.reset();
  }

  zemu::Emulator& Emu() const { return *FEmu; }
  zemu::ControllerFront& Front() { return *FFront; }
  plat::ScriptedDialogs& Dialogs() { return FScene->Dialogs(); }

  zemu::DeviceModel Model;

 private:
  std::unique_ptr<testsupport::TTestScene> FScene;
  std::unique_ptr<zemu::Emulator> FEmu;
  std::unique_ptr<zemu::ControllerFront> FFront;
};

// The request texts of the standard connect after the identity list.
inline QStringList StandardReads(int cards) {
  QStringList r{"24 21", "24 25", "25 22 00", "24 20 44"};
  for (int c = 0; c < cards; ++c)
    r << QStringLiteral("23 20 %1").arg(c <= 7 ? 0x30 + c : 0x80 + c, 2, 16, QLatin1Char('0')).toUpper();
  for (int l = 0; l < 8; ++l) r << QStringLiteral("22 22 30 3%1").arg(l);
  return r;
}

}  // namespace ctltest
