/*
 * Builds the shared fixture for link tests. SetUp makes the scene with the subclass's time scale,
 * routes port opening to the fake, resets the debug-line state and points the global trace sink at
 * Trace, then opens the link on COM1. Tests push controller bytes with Feed and collect what the
 * PC wrote with Written.
 */
#pragma once
// A link opened over the port's fake mode, in a scratch current folder, with
// scripted dialogs and scaled time.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "device/link/Comm_unit.h"
#include "emulator/Wire.h"
#include "platform/Dialogs.h"
#include "platform/Pump.h"
#include "tests/support/TestScene.h"

namespace linktest {

// Only each value's low byte is kept, so 0x105 appends 0x05.
inline QByteArray Bytes(std::initializer_list<int> values) {
  QByteArray b;
  for (int v : values) b.append(static_cast<char>(v));
  return b;
}

// A controller frame on the wire.
inline QByteArray Frm(int seq, int cls, int cmd, const QByteArray& data) {
  // The casts keep one byte each, so seq 0x123 is sent as 0x23.
  zemu::Frame f;
  f.cls = static_cast<std::uint8_t>(cls);
  f.cmd = static_cast<std::uint8_t>(cmd);
  f.data = data;
  return zemu::EncodeFrame(static_cast<std::uint8_t>(seq), f);
}

// A trace window stand-in.
struct TraceRecorder : ITraceSink {
  bool active = true;
  QStringList lines;
  bool TraceActive() const override { return active; }
  void AddTraceLine(const QString& line) override { lines << line; }
};

class LinkFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    FScene = std::make_unique<testsupport::TTestScene>(TimeScale(), testsupport::SceneFolder::Current);
    ASSERT_TRUE(FScene->Valid());
    LinkConsumers.PortOpener = [](TVACom& port) { port.OpenFake(); };
    LogEnabled = WithLog();
    DebugLineCount = 0;
    DebugPendingLine.clear();
    TraceSink = &Trace;
    OpenLink(QStringLiteral("COM1"));
  }

  // The link closes while the sink and scene still exist. The sink is cleared before Trace, a
  // member, is destroyed, so no pointer to it remains.
  void TearDown() override {
    CloseLink();
    TraceSink = nullptr;
    FScene.reset();
  }

  // Read once in SetUp, when the scene is built.
  virtual double TimeScale() const { return 0.01; }
  virtual bool WithLog() const { return false; }

  void Feed(const QByteArray& chunk) { VACom->InjectReceived(chunk); }
  QByteArray Written() { return VACom->TakeWritten(); }

  QByteArray LogFile() const { return FScene->ReadFile(QStringLiteral("Wheeee.txt")); }

  plat::ScriptedDialogs& Dialogs() { return FScene->Dialogs(); }
  QString Folder() const { return FScene->Folder(); }

  TraceRecorder Trace;

 private:
  std::unique_ptr<testsupport::TTestScene> FScene;
};

}  // namespace linktest
