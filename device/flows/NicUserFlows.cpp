/*
 * Runs whole-table loops over the controller's user positions: reading each one, checking that all
 * are empty, deleting each one, and creating users from table rows; it also turns a read record
 * into a row. Each loop passes its current index to Hooks.Progress and asks Hooks.StopRequested
 * whether to end early, and either hook may be empty. The loops return counts, plus the row or
 * stop that ended them, and show nothing themselves.
 */
#include "device/flows/NicUserFlows.h"

#include <QStringList>

namespace {

// The read mode given to ReadNicUser for a read by position index; the two text arguments then
// stay empty.
constexpr int ModeByPosition = 2;
constexpr int NoUserThere = 0x01;  // the delete's error byte: nobody at that position

void Report(const TNicLoopHooks& Hooks, int Index) {
  if (Hooks.Progress) Hooks.Progress(Index);
}

bool Stop(const TNicLoopHooks& Hooks) { return Hooks.StopRequested && Hooks.StopRequested(); }

// Digits only, below 65536; otherwise no PPID (0).
std::uint16_t NumberOfPpid(const QString& Cell) {
  if (Cell.isEmpty() || Cell.size() > 5) return 0;
  for (QChar c : Cell)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return 0;
  const int ppid = Cell.toInt();
  // The stored value is the number plus one, so 0 means no PPID: "42" gives 43, "0" gives 1, and
  // "65535" gives 0.
  return ppid < 0xFFFF ? static_cast<std::uint16_t>(ppid + 1) : 0;
}

}  // namespace

TNicReadAll ReadAllNicUsers(int Positions, const TNicLoopHooks& Hooks) {
  TNicReadAll out;
  for (int position = 0; position < Positions; ++position) {
    Report(Hooks, position);
    if (Stop(Hooks)) {
      out.Stopped = true;
      break;
    }
    TNicUserRecord rec;
    const int result = ReadNicUser(ModeByPosition, position, QString(), QString(), rec);
    // A stop is asked again after any read that did not return 0, so stopping during a failed read
    // does not count that position as unanswered.
    if (result != 0 && Stop(Hooks)) {
      out.Stopped = true;
      break;
    }
    if (result < 0) ++out.Unanswered;
    // Only result 1 with an IPEI is kept; other results, or an empty IPEI, add no user.
    if (result == 1 && !rec.FIpei.isEmpty()) out.Users.push_back(rec);
  }
  return out;
}

TNicPositionsCheck CheckNicPositionsEmpty(int Positions, const TNicLoopHooks& Hooks) {
  if (Positions <= 0) return TNicPositionsCheck::NoPositions;
  for (int position = 0; position < Positions; ++position) {
    Report(Hooks, position);
    TNicUserRecord rec;
    const int result = ReadNicUser(ModeByPosition, position, QString(), QString(), rec);
    if (result < 0) return TNicPositionsCheck::NoAnswer;
    // Any non-zero answer, or an IPEI at a position, makes the whole check Occupied.
    if (result != 0 || !rec.FIpei.isEmpty()) return TNicPositionsCheck::Occupied;
  }
  return TNicPositionsCheck::Empty;
}

TNicDeleteAll DeleteAllNicUsers(int Positions, const TNicLoopHooks& Hooks) {
  TNicDeleteAll out;
  for (int position = 0; position < Positions; ++position) {
    const int error = DeleteNicPosition(static_cast<std::uint16_t>(position));
    // NoUserThere is not a failure, so deleting an already empty position is not counted.
    if (error != 0 && error != NoUserThere) ++out.Failed;
    Report(Hooks, position);
    if (Stop(Hooks)) {
      out.Stopped = true;
      break;
    }
  }
  return out;
}

TNicCreateAll CreateAllNicUsers(const std::vector<TNicUserRow>& Rows, const QStringList& SlaveCaptions,
                                const TNicLoopHooks& Hooks) {
  TNicCreateAll out;
  for (int row = 0; row < static_cast<int>(Rows.size()); ++row) {
    if (Stop(Hooks)) {
      out.Stopped = true;
      break;
    }
    Report(Hooks, row);
    const TNicUserRow& r = Rows[row];
    if (r[NicIpei].isEmpty()) continue;
    if (r[NicLocalNo].isEmpty()) {
      out.NoLocalNo.push_back(row);
      continue;
    }
    // Slot 8 when the row's slot caption is one of SlaveCaptions, otherwise 0.
    const std::uint8_t slot = SlaveCaptions.contains(r[NicSlot]) ? 8 : 0;
    const int result = CreateNicUser(r[NicIpei], r[NicLocalNo], r[NicStandby], r[NicAcNo], slot, NumberOfPpid(r[NicPpid]));
    // Any result but 1 ends the loop at this row, and earlier rows stay created; FailedUnanswered
    // is set only when the result is negative.
    if (result != 1) {
      out.FailedRow = row;
      out.FailedUnanswered = result < 0;
      break;
    }
    ++out.Created;
  }
  return out;
}

TNicUserRow NicUserRow(const TNicUserRecord& Rec, const std::function<QString(int Slot)>& SlotCaption) {
  return {Rec.FIpei,    Rec.FAcNo, Rec.FQueryLocalNo,      Rec.FStandbyText, QString::number(Rec.FPpid),
          SlotCaption(Rec.FSlot), Rec.FPartNumber, Rec.FPcs};
}
