// What the targets that run the link share: an application object, scripted
// dialogs, a scratch folder for the files the link creates and a fake port,
// all for the whole run, with time scaled so that every wait is short.
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <cstdlib>
#include <memory>

#include "FuzzScratch.h"
#include "device/link/Comm_unit.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Pump.h"

namespace fuzzsupport {

struct TLinkRun {
  std::unique_ptr<TApplication> app;
  std::unique_ptr<QTemporaryDir> dir;
  std::unique_ptr<plat::ScriptedDialogs> dialogs;
};

inline TLinkRun& LinkRun() {
  static TLinkRun run;
  return run;
}

// For LLVMFuzzerInitialize. The link runs without windows (nothing is
// installed as its link events).
inline void InitLink(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  TLinkRun& run = LinkRun();
  run.app = std::make_unique<TApplication>(*argc, *argv);
  run.dir = std::make_unique<QTemporaryDir>();
  run.dialogs = std::make_unique<plat::ScriptedDialogs>();
  LinkConsumers.PortOpener = [](TVACom& port) { port.OpenFake(); };
  plat::SetTimeScale(0.001);
  // libFuzzer ends with exit(): the link goes before the application object.
  std::atexit([] {
    CloseLink();
    TLinkRun& r = LinkRun();
    r.dialogs.reset();
    r.app.reset();
    r.dir.reset();
  });
}

// Runs wait (a call that waits on the link) with during run from its event
// loop once it waits; the timer goes with the call, so nothing of the input
// runs after it.
inline void DuringWait(const std::function<void()>& during, const std::function<void()>& wait) {
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, during);
  timer.start(0);
  wait();
}

// One input on the link: the scratch folder is current and the link freshly
// opened with the standard consumers; at its end the messages the input left
// are shown and forgotten.
class TLinkInput {
 public:
  TLinkInput() : FFolder(LinkRun().dir->path()) {
    OpenLink(QStringLiteral("COM1"));
    InstallRxConsumers();
  }
  ~TLinkInput() {
    plat::ProcessMessages();
    LinkRun().dialogs->ClearRecords();
  }
  TLinkInput(const TLinkInput&) = delete;
  TLinkInput& operator=(const TLinkInput&) = delete;

 private:
  TInFolder FFolder;
};

}  // namespace fuzzsupport
