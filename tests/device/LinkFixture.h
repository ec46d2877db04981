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

#include "device/Comm_unit.h"
#include "platform/Dialogs.h"
#include "platform/Pump.h"

namespace linktest {

inline QByteArray Bytes(std::initializer_list<int> values) {
  QByteArray b;
  for (int v : values) b.append(static_cast<char>(v));
  return b;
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
    ASSERT_TRUE(FDir.isValid());
    FOldCurrent = QDir::currentPath();
    QDir::setCurrent(FDir.path());
    plat::ResetTerminated();
    plat::SetTimeScale(TimeScale());
    FDialogs = std::make_unique<plat::ScriptedDialogs>();
    LinkPortOpener = [](TVACom& port) { port.OpenFake(); };
    BaudSelect = 1;
    LogEnabled = WithLog();
    DebugLineCount = 0;
    DebugPendingLine.clear();
    TraceSink = &Trace;
    OpenLink(QStringLiteral("COM1"));
  }

  void TearDown() override {
    CloseLink();
    LinkPortOpener = nullptr;
    LogEnabled = false;
    TraceSink = nullptr;
    FDialogs.reset();
    plat::SetTimeScale(1.0);
    plat::ResetTerminated();
    QDir::setCurrent(FOldCurrent);
  }

  virtual double TimeScale() const { return 0.01; }
  virtual bool WithLog() const { return false; }

  void Feed(const QByteArray& chunk) { VACom->InjectReceived(chunk); }
  QByteArray Written() { return VACom->TakeWritten(); }

  QByteArray LogFile() const {
    QFile f(QDir(FDir.path()).filePath(QStringLiteral("Wheeee.txt")));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
  }

  plat::ScriptedDialogs& Dialogs() { return *FDialogs; }
  QString Folder() const { return FDir.path(); }

  TraceRecorder Trace;

 private:
  QTemporaryDir FDir;
  QString FOldCurrent;
  std::unique_ptr<plat::ScriptedDialogs> FDialogs;
};

}  // namespace linktest
