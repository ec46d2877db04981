#pragma once
// The command API's test fixture: the program's link opened on the emulated
// controller's pty, with the device model behind it, scripted dialogs and
// scaled time.
#include <gtest/gtest.h>
#include "tests/support/TimeFactor.h"

#include <QByteArray>
#include <QString>
#include <memory>

#include "device/api/Comm_commands.h"
#include "device/link/Comm_unit.h"
#include "device/model/ZOLT_Classes.h"
#include "emulator/DeviceModel.h"
#include "emulator/Emulator.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/Pump.h"
#include "tests/support/TestScene.h"

namespace apitest {

using zemu::DeviceModel;
using zemu::Frame;
using zemu::FromHex;
using zemu::Hex;

constexpr double Scale = 0.05;  // a 10 s reply time-out takes 0.5 s

inline QByteArray Bytes(std::initializer_list<int> values) {
  QByteArray b;
  for (int v : values) b.append(static_cast<char>(v));
  return b;
}

// A PC request frame with sequence 00, as the controller sees it on the wire.
inline QByteArray PcFrame(std::uint8_t cls, std::uint8_t cmd, const QByteArray& data) {
  Frame f;
  f.cls = cls;
  f.cmd = cmd;
  f.data = data;
  return zemu::EncodeFrame(0, f);
}

inline QString Dec(int v) { return QString::number(v); }

class CommandApi : public ::testing::Test {
 protected:
  void SetUp() override {
    FScene = std::make_unique<testsupport::TTestScene>(Scale, testsupport::SceneFolder::None);
    FEmu = std::make_unique<zemu::Emulator>();
    FEmu->SetTimeScale(testsupport::Stretched(Scale));
    Model.Attach(*FEmu);
    OpenLink(FEmu->SlavePath());
    CheckTimer->SetEnabled(true);
    SendEnq();
    SmallSystem = false;
  }

  void TearDown() override {
    CloseLink();
    FEmu.reset();
    OnCmdLine = nullptr;
    OnEventFrame = nullptr;
    SmallSystem = false;
    ReleaseDeviceModel();
    FScene.reset();
  }

  zemu::Emulator& Emu() { return *FEmu; }

  // The rest of the test at another time scale: the program's, the
  // emulator's, and the keep-alive tick, which the link armed at the scale of
  // its opening.
  void UseTimeScale(double scale) {
    plat::SetTimeScale(testsupport::Stretched(scale));
    FEmu->SetTimeScale(testsupport::Stretched(scale));
    if (CheckTimer && CheckTimer->Enabled()) {
      CheckTimer->SetEnabled(false);
      CheckTimer->SetEnabled(true);
    }
  }

  // The wire bytes of the last request the controller took.
  QString LastRequest() const {
    const auto requests = FEmu->UnitsOf(zemu::UnitKind::Request);
    return requests.empty() ? QString() : Hex(requests.back().wire);
  }
  std::size_t RequestCount() const { return FEmu->UnitsOf(zemu::UnitKind::Request).size(); }

  // Pumps until the emulator has nothing left to send and the link is idle.
  void Settle(int ms = 100) { plat::WaitFor(ms); }

  DeviceModel Model;
  plat::ScriptedDialogs& Dialogs() { return FScene->Dialogs(); }

 private:
  std::unique_ptr<testsupport::TTestScene> FScene;
  std::unique_ptr<zemu::Emulator> FEmu;
};

// A read into a text that starts as "unchanged".
inline QString Text(void (*read)(QString&)) {
  QString s = QStringLiteral("unchanged");
  read(s);
  return s;
}

}  // namespace apitest
