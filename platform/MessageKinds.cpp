#include "platform/MessageKinds.h"

#include <array>
#include <utility>

int EscapeResult(int Buttons) {
  // Cancel, No and OK first; then the closing buttons in the order they are
  // shown (Help does not close the box).
  constexpr std::array<std::pair<int, int>, 10> Order = {{
      {mbCancel, mrCancel}, {mbNo, mrNo}, {mbOK, mrOk}, {mbYes, mrYes}, {mbAbort, mrAbort}, {mbRetry, mrRetry},
      {mbIgnore, mrIgnore}, {mbAll, mrAll}, {mbNoToAll, mrNoToAll}, {mbYesToAll, mrYesToAll}}};
  for (const auto& [bit, result] : Order)
    if (Buttons & bit) return result;
  return mrCancel;
}
