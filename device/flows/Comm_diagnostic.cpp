// The command-mode diagnostics of the Preferences form.
#include "device/flows/Comm_diagnostic.h"

#include "device/api/Comm_commands.h"
#include "device/link/Comm_exchange.h"
#include "device/link/Comm_unit.h"
#include "device/model/ZOLT_Classes.h"

namespace {

// Nothing more goes out: a controller left in command mode goes back.
TCommandModeResult Abandon(TCommandModeResult Result) {
  // A controller still in command mode is taken back to the framed protocol; when the request was
  // never taken, nothing more is written.
  if (Link.CommandMode) ReturnToDefaultMode();
  Exchange.SetKeepAlive(true);
  return Result;
}

}  // namespace

TCommandModeResult StartDiagnostic(TDiagnostic Which, TCmdLineHandler Lines, const std::function<void(int Ms)>& Pause,
                                   const std::function<void()>& DiscardGreeting) {
  // Every failing path below goes through Abandon, which switches the keep-alive on again.
  Exchange.SetKeepAlive(false);
  // ReturnToDefaultMode sets this while its own text is echoed; it is cleared here so the
  // controller's text reaches Lines.
  Link.CmdLinesOff = false;
  TCommandModeResult entered;
  if (Which == TDiagnostic::RfpSlave)
    entered = EnterUnitTextCommandMode(std::move(Lines), 2, CommandAnswerTimeout);
  else if (ZoltSlave)
    entered = EnterUnitTextCommandMode(std::move(Lines), 1, CommandAnswerTimeout);
  else
    entered = EnterTextCommandMode(std::move(Lines), CommandAnswerTimeout);
  // Any other result is passed through unchanged by Abandon.
  if (entered != TCommandModeResult::Answered) return Abandon(entered);
  Pause(2500);
  if (DiscardGreeting) DiscardGreeting();
  Pause(2500);
  // "v" only for PcsVersions, "t" for both RFP diagnostics; a write of zero bytes or fewer ends as
  // WriteFailed.
  if (SendLine(Which == TDiagnostic::PcsVersions ? QStringLiteral("v") : QStringLiteral("t")) <= 0)
    return Abandon(TCommandModeResult::WriteFailed);
  return TCommandModeResult::Answered;
}

bool EndDiagnostic(const std::function<void()>& Settle) {
  const bool answered = ReturnToDefaultMode(Settle);
  Exchange.SetKeepAlive(true);
  return answered;
}
