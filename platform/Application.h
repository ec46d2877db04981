#pragma once
// The application object of the windowed program: the top-level catch that
// shows an exception's message in an error box so no exception crosses the
// event loop, and the widget side of termination (open modal forms and
// dialogs close, the main loop ends). The exception, the guard and the
// title live in the platform's core (platform/Exception.h).
#include "platform/WidgetPart.h"

#include <QApplication>

#include "platform/Exception.h"

class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);
  ~TApplication() override;
  bool notify(QObject* receiver, QEvent* event) override;

  // The program's main loop. Returns at once when plat::Terminate() was
  // called before it started.
  static int exec();
  // Used by plat::Terminate(): ends the main loop when it runs (and with it
  // every nested loop); outside the main loop nothing happens.
  static void EndMainLoop();
  // SIGINT and SIGTERM end the program through plat::Terminate, on the GUI
  // thread, so a Ctrl-C in the starting terminal closes it cleanly.
  static void TerminateOnSignals();
};
