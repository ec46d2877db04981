#pragma once
// The Preferences form's command-mode functions (diagnostics, link setup,
// EEPROM clears) against the controller emulator: the connected main window,
// the form opened from the menu, and the PC's side of the wire as the
// emulator read it.
#include <gtest/gtest.h>

#include <functional>

#include "device/events/TraceFeed.h"
#include "device/link/Comm_unit.h"
#include "emulator/DeviceKinds.h"
#include "service/Diag_Old.h"
#include "tests/mainwin/MainWindowFixture.h"

namespace cmdmodetest {

// The trace window's feed while a test runs: every line offered to it.
struct TTraceRecorder : ITraceSink {
  TTraceRecorder() : FPrevious(TraceSink) { TraceSink = this; }
  ~TTraceRecorder() override { TraceSink = FPrevious; }
  TTraceRecorder(const TTraceRecorder&) = delete;
  TTraceRecorder& operator=(const TTraceRecorder&) = delete;
  bool TraceActive() const override { return true; }
  void AddTraceLine(const QString& line) override { lines << line; }
  QStringList lines;

 private:
  ITraceSink* FPrevious;
};

class CommandModeFixture : public mainwintest::MainWindowFixture {
 protected:
  void TearDown() override {
    if (Form10) Form10->Hide();
    if (Form2) Form2->Hide();
    MainWindowFixture::TearDown();
  }

  void Connect(zemu::DeviceKind kind = zemu::DeviceKind::Solo) {
    ASSERT_NO_FATAL_FAILURE(ConnectAs(kind));
    Dialogs().ClearRecords();
  }

  // Opens the Preferences form from the menu on page, marks the wire and runs f.
  void OnPage(TTabSheet* page, const std::function<void()>& f) {
    Dialogs().AnswerForm([&](TForm&) {
      Form2->PageControl1->SetActivePage(page);
      MarkWire();
      Dialogs().ClearRecords();
      f();
      return int(mrCancel);
    });
    Form1->Preferences1Click();
  }

  // Lists compared as one readable text.
  static std::string Text(const QStringList& List) { return List.join(QStringLiteral(" | ")).toStdString(); }

  // Waits (at most 1 s of real time) until the emulator has read unit, as
  // Wire() names it. Deadlines of the waits are scaled: Unscaled(ms) gives ms
  // of real time.
  bool AwaitWire(const QString& unit) const {
    return plat::WaitUntil([&] { return Wire().contains(unit); }, Unscaled(1000));
  }
  int Unscaled(int ms) const { return static_cast<int>(ms / Scale); }

  void MarkWire() { FWireFrom = Emu->Units().size(); }

  // The PC's units since the mark: requests as "class cmd" in hexadecimal,
  // command lines as "line <text>" (the lone CR as "line "), "default mode",
  // "05 31" for a run of polls; handshakes and acknowledgements left out.
  QStringList Wire() const {
    QStringList out;
    for (const zemu::Unit& u : WireUnits()) {
      const QString text = UnitText(u);
      if (text.isEmpty()) continue;
      if (text == QLatin1String("05 31") && !out.isEmpty() && out.last() == text) continue;
      out << text;
    }
    return out;
  }

  std::vector<zemu::Unit> WireUnits() const {
    const std::vector<zemu::Unit>& all = Emu->Units();
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(FWireFrom, all.size())), all.end()};
  }

  // Milliseconds (unscaled, as the program means them) from the first unit
  // that reads `from` to the first later one that reads `to`; -1 if absent.
  double GapMs(const QString& from, const QString& to) const {
    qint64 start = -1;
    for (const zemu::Unit& u : WireUnits()) {
      const QString text = UnitText(u);
      if (start < 0) {
        if (text == from) start = u.atUs;
      } else if (text == to) {
        return double(u.atUs - start) / 1000.0 / Scale;
      }
    }
    return -1;
  }

  QStringList MemoLines() const { return Form10->Memo1->Lines().Text().split(QStringLiteral("\r\n")); }

 private:
  static QString UnitText(const zemu::Unit& u) {
    switch (u.kind) {
      case zemu::UnitKind::Request:
        return QStringLiteral("%1 %2").arg(u.cls, 2, 16, QLatin1Char('0')).arg(u.cmd, 2, 16, QLatin1Char('0'));
      case zemu::UnitKind::TextLine: return QStringLiteral("line ") + QString::fromLatin1(u.data);
      case zemu::UnitKind::DefaultModeText: return QStringLiteral("default mode");
      case zemu::UnitKind::Poll: return QStringLiteral("05 31");
      default: return QString();
    }
  }

  std::size_t FWireFrom = 0;
};

}  // namespace cmdmodetest
