// What the link tells the user on its own, each once: a port that the system
// took away while nobody waits on it, and a connected controller that
// answers no poll.
#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

#include "device/events/DeviceTexts.h"
#include "device/events/LinkEvents.h"
#include "device/link/Comm_exchange.h"
#include "device/link/Comm_internal.h"
#include "device/link/Comm_unit.h"
#include "platform/Pump.h"
#include "platform/Exception.h"

namespace {

struct TNotices {
  // Looks at the controller's silence once the reply time has passed since
  // the first poll it has not answered yet. It is not stopped by an answer
  // (a busy link would restart it at every unit): it finds the poll answered
  // and goes quiet, or looks again when the poll it finds is younger.
  std::unique_ptr<QTimer> SilenceWatch;
  std::optional<std::uint32_t> UnansweredSince;  // tick of the first poll not answered yet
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

int ReplyTimeMs() { return plat::ScaledMs(RcvTimerInterval); }

void LookAtSilenceIn(int ms) { gNotices.SilenceWatch->start(std::max(1, ms)); }

void SilenceWatchPassed() {
  if (!gNotices.UnansweredSince) return;
  const int age = static_cast<int>(plat::GetTickCount() - *gNotices.UnansweredSince);
  if (age < ReplyTimeMs()) {
    LookAtSilenceIn(ReplyTimeMs() - age);
    return;
  }
  if (gNotices.SilenceTold || !gNotices.Heard || SilenceExpected()) {
    gNotices.UnansweredSince.reset();
    return;
  }
  if (LinkBusy() || Exchange.Held()) {
    // A waiting caller reports its own time-out; the watch looks again later.
    gNotices.UnansweredSince = plat::GetTickCount();
    LookAtSilenceIn(ReplyTimeMs());
    return;
  }
  gNotices.UnansweredSince.reset();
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
  if (gNotices.UnansweredSince) return;  // the watch runs from the first one
  gNotices.UnansweredSince = plat::GetTickCount();
  if (!gNotices.SilenceWatch) {
    gNotices.SilenceWatch = std::make_unique<QTimer>();
    gNotices.SilenceWatch->setSingleShot(true);
    gNotices.SilenceWatch->setTimerType(Qt::PreciseTimer);
    QObject::connect(gNotices.SilenceWatch.get(), &QTimer::timeout, [] { plat::Guarded(SilenceWatchPassed); });
  }
  if (!gNotices.SilenceWatch->isActive()) LookAtSilenceIn(ReplyTimeMs());
}

void ControllerHeard() {
  gNotices.Heard = true;
  gNotices.SilenceTold = false;
  gNotices.UnansweredSince.reset();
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
