#pragma once
// A table of controller requests that fail: each case is run with the
// controller silent, refusing at once (10 17 x instead of 00 06) or refusing
// after its acceptance (00 06, then 10 17 x), and must give the result its
// caller is promised for that failure.
#include <gtest/gtest.h>

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "device/link/Comm_unit.h"
#include "emulator/DeviceModel.h"

namespace testsupport {

struct TFailureCase {
  const char* name;
  std::uint8_t cls, cmd;
  std::function<QString()> call;
  QString silent;         // the result when nothing answers
  QString refused;        // the result of a refusal
  bool ackOnly = false;   // the exchange ends at the controller's 00 06: nothing to refuse after it
  bool stream = false;    // a stream read: its wait does not tell how it ended
};

enum class TFailure { Silent, RefusedAtOnce, RefusedAfterAcceptance };

// Runs every case that the failure applies to; `after` runs after each call
// (further checks, letting the link settle).
inline void RunFailureTable(zemu::DeviceModel& model, const std::vector<TFailureCase>& cases, TFailure failure,
                            const std::function<void(const TFailureCase&)>& after = {}) {
  constexpr std::uint8_t status = 5;
  for (const TFailureCase& c : cases) {
    if (failure == TFailure::RefusedAfterAcceptance && c.ackOnly) continue;
    SCOPED_TRACE(c.name);
    model.ClearOverrides();
    switch (failure) {
      case TFailure::Silent: model.Silence(c.cls, c.cmd); break;
      case TFailure::RefusedAtOnce: model.AnswerWith(c.cls, c.cmd, zemu::Answer::RejectWith(status)); break;
      case TFailure::RefusedAfterAcceptance: model.Refuse(c.cls, c.cmd, status); break;
    }
    model.ClearRequests();
    const bool silent = failure == TFailure::Silent;
    EXPECT_EQ(c.call(), silent ? c.silent : c.refused);
    // The failure is the controller's answer to the request, not a request that never went out.
    const std::vector<zemu::Unit>& requests = model.Requests();
    EXPECT_TRUE(requests.size() == 1 && requests.front().cls == c.cls && requests.front().cmd == c.cmd)
        << requests.size() << " requests taken";
    if (!c.stream) {
      EXPECT_EQ(Link.LastWaitEnd, silent ? TWaitEnd::TimedOut : TWaitEnd::Refused);
    }
    if (after) after(c);
  }
}

}  // namespace testsupport
