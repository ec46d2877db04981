// What the link tells the user on its own, each once: a port that the system
// took away while nobody waits on it, and a connected controller that
// answers no poll.
#include <QCoreApplication>
#include <QTimer>
#include <memory>

#include "device/events/DeviceTexts.h"
#include "device/events/LinkEvents.h"
#include "device/link/Comm_exchange.h"
#include "device/link/Comm_internal.h"
#include "device/link/Comm_unit.h"
#include "platform/Pump.h"
#include "platform/Timer.h"

namespace {

struct TNotices {
  // Runs from the first poll that the controller has not answered yet.
  std::unique_ptr<TTimer> SilenceWatch;
  bool Heard = false;        // the controller has sent something since the port was opened
  bool SilenceTold = false;  // the silence notice was shown; it comes again only after an answer
  unsigned Generation = 0;   // a port reopened meanwhile drops a report still queued
};
TNotices gNotices;

// The controller is silent by design (a restart the PC asked for or that it
// announced, text command mode, the modem dialler, block mode), or the
// silence is told otherwise (a lost port) or no more (the program ends).
bool SilenceExpected() {
  return Link.RestartExpected || Link.RestartSeen || Link.CommandMode || Link.DialerMode || Link.RawAckMode ||
         Link.RawAckWait || Link.PortLost || plat::Terminated();
}

void SilenceWatchPassed() {
  gNotices.SilenceWatch->SetEnabled(false);
  if (gNotices.SilenceTold || !gNotices.Heard || SilenceExpected()) return;
  if (LinkBusy() || Exchange.Held()) {
    // A waiting caller reports its own time-out; the watch looks again later.
    gNotices.SilenceWatch->SetEnabled(true);
    return;
  }
  comm::TraceLine(QStringLiteral("no answer to the polls for the reply time"));
  Events().ShowMessage(TakeControllerSilentText());
}

}  // namespace

namespace comm {

void TellPortLost() {
  // A wait ends on the loss and its caller tells; the dialler tells in its
  // own window.
  if (LinkBusy() || Link.DialerMode || !QCoreApplication::instance()) return;
  const unsigned generation = gNotices.Generation;
  // Shown once the handler that noticed the loss has returned.
  QTimer::singleShot(0, QCoreApplication::instance(), [generation] {
    // A write that failed on a port still open is told by the next poll's
    // write ("Communication Error").
    if (generation != gNotices.Generation || !PortGone() || PortLostTold() || plat::Terminated()) return;
    Events().ShowMessage(TakePortLostText());
  });
}

void PollWritten() {
  if (!gNotices.SilenceWatch) {
    gNotices.SilenceWatch = std::make_unique<TTimer>(nullptr, RcvTimerInterval, false);
    gNotices.SilenceWatch->OnTimer = SilenceWatchPassed;
  }
  gNotices.SilenceWatch->SetEnabled(true);  // a running watch goes on
}

void ControllerHeard() {
  gNotices.Heard = true;
  gNotices.SilenceTold = false;
  if (gNotices.SilenceWatch) gNotices.SilenceWatch->SetEnabled(false);
}

void ResetNotices() {
  const unsigned generation = gNotices.Generation + 1;
  gNotices = TNotices{};
  gNotices.Generation = generation;
}

}  // namespace comm

bool PortLostTold() { return Link.PortLost && Link.CommErrorShown; }

QString TakeControllerSilentText() {
  gNotices.SilenceTold = true;
  return DeviceText(TDeviceText::lblZoltSilent);
}
