#pragma once
// The users of cards 1-15 read line by line into the model, as the link
// layer alone does it (the connect has read card 0).
#include <QString>

#include "device/Comm_commands.h"
#include "device/ZOLT_Classes.h"

namespace bench {

// The number of lines that held a user.
inline int ReadRemainingUsers() {
  int users = 0;
  for (int card = 1; card < IwuCardSlots; ++card)
    for (int line = 0; line < IwuLineCount; ++line) {
      QString reply, status, record;
      ReadIwuLine(card, line, reply);
      if (!SplitReplyStatus(reply, status, record) || !ZoltSystem) continue;
      ZoltSystem->EnsureCard(card)->SetUser(line, record);
      if (status == QLatin1String("0")) ++users;
    }
  return users;
}

}  // namespace bench
