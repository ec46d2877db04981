#pragma once
// The application object: title, help file, icon, and the top-level catch
// that shows an exception's message in an error box so no exception crosses
// the event loop.
#include <QApplication>
#include <QString>
#include <exception>
#include <stdexcept>

namespace plat {

// The program's own exceptions carry their message as a QString.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const QString& message);
  QString Message() const { return FMessage; }
 private:
  QString FMessage;
};

// Shows the message of an exception the way the default handler does
// (an error box captioned with the application title).
void ShowException(const std::exception& e);
// Runs f; an exception it throws is shown, never propagated.
template <class F>
void Guarded(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    ShowException(e);
  } catch (...) {
    ShowException(std::runtime_error("Unknown error"));
  }
}

QString ApplicationTitle();
void SetApplicationTitle(const QString& title);
QString HelpFile();
void SetHelpFile(const QString& path);

}  // namespace plat

class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);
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
