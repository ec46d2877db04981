#pragma once
// The Preferences form's command-mode diagnostics: the controller is put into
// its text command mode, one command line asks for the RFP diagnostics or the
// PCS versions, and the controller's text goes to the diagnostic window until
// that window takes the controller back to the framed protocol.
#include <functional>

#include "device/flows/Comm_service.h"

enum class TDiagnostic {
  RfpMaster,    // "t" to the master (unit 1's request with a slave, else the plain one)
  RfpSlave,     // "t" to unit 2, the slave
  PcsVersions,  // "v" as RfpMaster
};

// Keep-alive off, command-mode text on, the command-mode request with Lines as
// receiver; once the controller answered: Pause(2500), DiscardGreeting(),
// Pause(2500), the command line. Answered: the link stays in command mode
// with the keep-alive off until EndDiagnostic. Any other end: nothing more
// was sent, the controller is back in the framed protocol and the keep-alive
// runs again.
TCommandModeResult StartDiagnostic(TDiagnostic Which, TCmdLineHandler Lines, const std::function<void(int Ms)>& Pause,
                                   const std::function<void()>& DiscardGreeting);

// The way back after a diagnostic: the default-mode text, its answer (at most
// DefaultModeAnswerTimeout), Settle, then the PC leaves command mode, polls
// and switches the keep-alive on. False when the controller did not answer.
bool EndDiagnostic(const std::function<void()>& Settle);
