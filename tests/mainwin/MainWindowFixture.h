#pragma once
// The main window connected to the controller emulator over a pty, in a
// scratch program folder whose SYSTEM\prgdef.ini each test writes, with
// scripted dialogs and scaled time.
#include <gtest/gtest.h>
#include "tests/support/TimeFactor.h"
#include "tests/support/EmulatorWaits.h"

#include <QDir>
#include <QFile>
#include <map>
#include <memory>

#include "device/flows/Func_Layer.h"
#include "device/link/Comm_unit.h"
#include "device/model/ZOLT_Classes.h"
#include "emulator/DeviceKinds.h"
#include "emulator/DeviceModel.h"
#include "emulator/Emulator.h"
#include "frame/STDMesg.h"
#include "frame/Upstart.h"
#include "mainwin/GUI.h"
#include "platform/Dialogs.h"
#include "platform/Encoding.h"
#include "platform/Paths.h"
#include "platform/Pump.h"
#include "service/Debug.h"
#include "service/GUI2.h"
#include "tests/support/TestScene.h"

namespace mainwintest {

using TSwitches = std::map<QString, QString>;

// Every switch of section "System" on.
inline TSwitches AllOn() {
  TSwitches s;
  for (const char* key : {"O", "SM", "CLIPPBX", "FREQHOP", "RFPMAN", "PPPCS", "RFPDATA", "RFPFLASH", "MENUDEBUG", "M",
                          "C", "S", "R", "AO", "IV", "BS", "PC", "D", "CS", "OD", "LS", "NIC"})
    s[QString::fromLatin1(key)] = QStringLiteral("ON");
  return s;
}

inline void WriteFile(const QString& path, const QString& text) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(plat::ToCp1252(QString(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n"))));
}

// Every card setting list but DTMFTiming (T70=01, T100=02=3), which
// WritePrgdef always writes. Card 0 of every device kind holds an entry of
// each (zemu::ApplyKind).
inline const char* const CardSettingLists =
    "[RingingFreq]\nF25=01\nF50=02\nF75=03=5\n"
    "[Loopbreak]\nLB80=10\nLB100=11\n"
    "[Earthpulse]\nEP1=01\nEP2=02\n"
    "[Pulse]\nP1=01\nP2=02\n"
    "[DialtoneFilter]\nD1=01\nD2=02\n"
    "[Pausetime]\nPA1=01\nPA2=02\n"
    "[Suppression]\nS12=0C\nS13=0D=9\n";

class MainWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    FScene = std::make_unique<testsupport::TTestScene>(Scale, testsupport::SceneFolder::CurrentAndProgram);
    ASSERT_TRUE(FScene->Valid());
    EndProcessNow = [this] { ++ProcessEnds; };
    ModemMode = false;
    WriteFile(FScene->FilePath(QStringLiteral("SYSTEM/LinkText.txt")), QStringLiteral("Link line 1\nLink line 2\n"));
    WritePrgdef(AllOn());
    Emu = std::make_unique<zemu::Emulator>();
    Emu->SetTimeScale(testsupport::Stretched(Scale));
    Model.Attach(*Emu);
    OpenLink(Emu->SlavePath());
    Form1->Memo2->Clear();
    Form1->ListBox3->Clear();
  }

  void TearDown() override {
    Form1->KillApplicationTimer->SetEnabled(false);
    Form1->Restarttimer->SetEnabled(false);
    Form1->Timer1->SetEnabled(false);
    CloseLink();
    Emu.reset();
    for (TForm* form : {static_cast<TForm*>(Form1), static_cast<TForm*>(Form12), static_cast<TForm*>(STD_Mesg)})
      if (form) form->Hide();
    Form1->setEnabled(true);
    EndProcessNow = nullptr;
    ModemMode = false;
    FScene.reset();
  }

  void WritePrgdef(const TSwitches& switches, const QString& extra = QString()) {
    QString text = QStringLiteral("[System]\n");
    for (const auto& [key, value] : switches) text += key + QLatin1Char('=') + value + QLatin1Char('\n');
    text += QStringLiteral(
        "SoftwareVersion=4.2\nSoftwareFirm=ZOLT Systems\nCopyright=2026\n"
        "[Ringing]\nNormal=A\nDistinct=B\n"
        "[Dialmode]\nDTMF=1\n[Recall]\nLoopbreak=0\n"
        "[DTMFTiming]\nT70=01\nT100=02=3\n"
        "[AlarmType]\nNone=0\nBeep=1\n"
        "[Statistic]\nCalls=1\nDuration=2\n");
    text += extra;
    WriteFile(FScene->FilePath(QStringLiteral("SYSTEM/prgdef.ini")), text);
  }

  void UsePart(const char* part, zemu::DeviceModel::Layout layout = zemu::DeviceModel::Layout::Solo) {
    Model.identity.partNumber = part;
    Model.layout = layout;
  }

  // Shows the window and enters the Welcome page, as the start step does.
  // A hidden window opens on its Welcome page, as at the program's start: a
  // working page left active by an earlier case would set itself up when
  // the window is shown, before the connect.
  void ConnectWindow() {
    if (!Form1->isVisible()) Form1->PageControl1->SetActivePage(Form1->TabSheet1);
    Form1->Show();
    Form1->FocusWelcomePage();
  }

  // Makes the controller one of the given kind and connects the window to it;
  // a fatal failure when the program ended or no system was made (callers
  // wrap it in ASSERT_NO_FATAL_FAILURE).
  void ConnectAs(zemu::DeviceKind kind) {
    zemu::ApplyKind(Model, kind);
    ConnectWindow();
    ASSERT_FALSE(plat::Terminated());
    ASSERT_TRUE(ZoltSystem);
  }

  // The requests the emulator answered, as "class cmd data" in hexadecimal.
  QStringList RequestCodes() const {
    QStringList codes;
    for (const zemu::Unit& u : Model.Requests())
      codes << QStringLiteral("%1 %2 %3")
                   .arg(u.cls, 2, 16, QLatin1Char('0'))
                   .arg(u.cmd, 2, 16, QLatin1Char('0'))
                   .arg(QString::fromLatin1(u.data.toHex()))
                   .trimmed();
    return codes;
  }

  // The controller is switched off and on while the program polls it: the
  // answer it was about to give is lost. True once the program has polled it
  // again and that poll's answer has gone out, so the next step starts from
  // a link at rest, as a technician's next click would.
  bool PowerCycleController() {
    Emu->Reset();
    Emu->ClearLog();
    return testsupport::PolledAndAnswered(*Emu);
  }

  plat::ScriptedDialogs& Dialogs() { return FScene->Dialogs(); }
  QStringList MessageTexts() const { return FScene->MessageTexts(); }
  QString Folder() const { return FScene->Folder(); }

  double Scale = 0.01;
  int ProcessEnds = 0;
  zemu::DeviceModel Model;
  std::unique_ptr<zemu::Emulator> Emu;

 private:
  std::unique_ptr<testsupport::TTestScene> FScene;
};

}  // namespace mainwintest
