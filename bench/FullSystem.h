#pragma once
// A master/slave controller with every card full, and its users read line by
// line as the link layer alone does it.
#include <QString>
#include <atomic>

#include "bench/BenchSupport.h"
#include "emulator/DeviceKinds.h"
#include "device/api/Comm_commands.h"
#include "device/model/ZOLT_Classes.h"
#include "emulator/DeviceModel.h"

namespace bench {

// The emulator thread's setup: the controller, counting the requests it is sent.
inline EmulatorThread::Setup FullMasterSlave(std::atomic<int>& requestCount) {
  return [&requestCount](zemu::Emulator& emulator, const std::function<void()>& serve) {
    zemu::DeviceModel model;
    zemu::ApplyKind(model, zemu::DeviceKind::MasterSlave);
    for (int card = 0; card < IwuCardSlots; ++card) zemu::FillUsers(model, card, IwuLineCount);
    model.Attach(emulator);
    emulator.SetUnitObserver([&requestCount](const zemu::Unit& u) {
      if (u.kind == zemu::UnitKind::Request) ++requestCount;
    });
    serve();
  };
}

// Reads the users of cards 1-15 (the connect has read card 0) into the model;
// the number of lines that held a user.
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
