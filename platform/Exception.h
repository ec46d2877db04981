#pragma once
// The program's own exception, the guard that keeps an exception from
// crossing the event loop, and the application's title and help file. Part
// of the platform's core: the widget part (platform/Application.h) installs
// the error box that shows a caught exception; without it the message goes
// to the warning log.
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

// The message of any exception (an own exception's QString, else what()).
QString ExceptionMessage(const std::exception& e);

// Shows the message of an exception the way the default handler does
// (an error box captioned with the application title, once the widget part
// has installed it).
void ShowException(const std::exception& e);
// Who shows a caught exception's message; null: the warning log.
using TExceptionDisplay = void (*)(const QString& message);
void SetExceptionDisplay(TExceptionDisplay display);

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
