// The program as its main builds it, which opens one of its modal windows the
// way a user does once it has connected and its link is idle: the
// display-loss tests kill its X server while that window is up.
//   zolt_modal_program file         the main window's "Save Status Messages to File" dialog
//   zolt_modal_program preferences  the Preferences form
//   zolt_modal_program transfer     Preferences, "Transfer Flash Code": the transfer
//                                   form with its file dialog over it
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "device/link/Comm_unit.h"
#include "frame/ProgramBlock.h"
#include "frame/Upstart.h"
#include "mainwin/GUI.h"
#include "platform/Application.h"
#include "platform/Controls.h"
#include "service/GUI2.h"

namespace {

using TSteps = std::vector<std::function<void()>>;

// What opens the window named `what`, step by step; empty when the name is unknown.
TSteps Opening(const QString& what) {
  if (what == QLatin1String("file")) return {[] { Form1->btnSaveStatusMessages->Click(); }};
  if (what == QLatin1String("preferences")) return {[] { Form1->Preferences1Click(); }};
  if (what == QLatin1String("transfer"))
    return {[] { Form1->Preferences1Click(); }, [] { Form2->Button4->Click(); }};
  return {};
}

// The main window is up, the connect is over and nothing waits on the link.
bool ConnectedAndIdle() {
  return FormsCreated() && Form1 && Form1->isVisible() && Form1->isEnabled() && !LinkBusy();
}

// Runs the steps in turn, each once the link is idle, looked at between the
// program's own events so that a step runs from an event loop as a click
// does. A step that opens a modal window runs its loop in its own timer's
// slot, so every step has a timer of its own.
class TStepRunner {
 public:
  explicit TStepRunner(TSteps steps) : FSteps(std::move(steps)) {
    for (std::size_t i = 0; i < FSteps.size(); ++i) {
      auto timer = std::make_unique<QTimer>();
      QObject::connect(timer.get(), &QTimer::timeout, [this, i] { Poll(i); });
      FTimers.push_back(std::move(timer));
    }
    if (!FTimers.empty()) FTimers.front()->start(50);
  }

 private:
  void Poll(std::size_t i) {
    if (!ConnectedAndIdle()) return;
    FTimers[i]->stop();
    if (i + 1 < FTimers.size()) FTimers[i + 1]->start(50);
    FSteps[i]();
  }

  TSteps FSteps;
  std::vector<std::unique_ptr<QTimer>> FTimers;
};

}  // namespace

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  TApplication::TerminateOnSignals();
  const QString what = QCoreApplication::arguments().value(1);
  TSteps steps = Opening(what);
  if (steps.empty()) {
    std::fprintf(stderr, "unknown window: %s\n", qPrintable(what));
    return 2;
  }
  CreateWelcomeForm();
  Form3->Show();
  TStepRunner runner(std::move(steps));
  const int result = app.exec();
  FreeForms();
  return result;
}
