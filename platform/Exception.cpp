/*
 * Holds the process-wide error display, title and help file, and turns exceptions into text.
 * ExceptionMessage prefers an own Exception's QString over what(). ShowException hands the message
 * to the display set by SetExceptionDisplay, or to qWarning when none is set.
 */
#include "platform/Exception.h"

#include <QCoreApplication>
#include <QtGlobal>

namespace plat {
namespace {

QString gTitle;
QString gHelpFile;
TExceptionDisplay gDisplay = nullptr;

}  // namespace

// what() holds the message as UTF-8 and ExceptionMessage decodes what() as UTF-8, so the text
// survives a catch as std::exception too.
Exception::Exception(const QString& message)
    : std::runtime_error(message.toUtf8().toStdString()), FMessage(message) {}

QString ExceptionMessage(const std::exception& e) {
  if (const auto* own = dynamic_cast<const Exception*>(&e)) return own->Message();
  return QString::fromUtf8(e.what());
}

void ShowException(const std::exception& e) {
  const QString message = ExceptionMessage(e);
  if (gDisplay)
    gDisplay(message);
  else
    qWarning("%s", qUtf8Printable(message));
}

void SetExceptionDisplay(TExceptionDisplay display) { gDisplay = display; }

QString ApplicationTitle() {
  // With no title set, the application name stands in for it.
  return gTitle.isEmpty() ? QCoreApplication::applicationName() : gTitle;
}

void SetApplicationTitle(const QString& title) { gTitle = title; }

QString HelpFile() { return gHelpFile; }

void SetHelpFile(const QString& path) { gHelpFile = path; }

}  // namespace plat
