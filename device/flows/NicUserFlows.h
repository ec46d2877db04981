#pragma once
// The loops of the ISDN/VoIP page over all positions of the card: reading
// every user, checking that the card is empty, deleting every user and
// creating the users of a grid filled from a backup file. Each runs one
// request at a time and asks its hooks between two requests, so a STOP
// click (processed while a request waits) ends it there.
#include <QString>
#include <array>
#include <functional>
#include <vector>

#include "device/api/Comm_services_api.h"

// What a loop asks between two requests.
struct TNicLoopHooks {
  // Position or row about to be handled (counted from 0).
  std::function<void(int Index)> Progress;
  // True: the loop ends before the next request.
  std::function<bool()> StopRequested;
};

struct TNicReadAll {
  std::vector<TNicUserRecord> Users;  // in position order
  int Unanswered = 0;                 // positions that gave no answer
  bool Stopped = false;
};
// Reads the positions 0 to Positions - 1; empty positions give no user.
TNicReadAll ReadAllNicUsers(int Positions, const TNicLoopHooks& Hooks);

enum class TNicPositionsCheck { Empty, Occupied, NoAnswer, NoPositions };
// Whether every position holds no user; stops at the first that does not.
TNicPositionsCheck CheckNicPositionsEmpty(int Positions, const TNicLoopHooks& Hooks);

struct TNicDeleteAll {
  int Failed = 0;  // positions neither deleted nor empty (no answer or a refusal)
  bool Stopped = false;
};
TNicDeleteAll DeleteAllNicUsers(int Positions, const TNicLoopHooks& Hooks);

// One row of the user grid, columns 1-8: IPEI, AC number, local number,
// standby text, PPID, slot caption, part number, PCS.
using TNicUserRow = std::array<QString, 8>;
enum TNicColumn { NicIpei, NicAcNo, NicLocalNo, NicStandby, NicPpid, NicSlot, NicPartNo, NicPcs };

struct TNicCreateAll {
  int Created = 0;
  int FailedRow = -1;           // the row (index into Rows) that was refused or not answered
  bool FailedUnanswered = false;  // that row got no answer (a refusal has shown its error flags)
  std::vector<int> NoLocalNo;   // rows with an IPEI but no local number: not created
  bool Stopped = false;
};
// Creates the user of each row that has an IPEI and a local number, on the
// slave when its slot cell is one of SlaveCaptions, with the PPID cell + 1 as
// the number (0 when the cell is empty or not a number). Stops at the first
// row that fails.
TNicCreateAll CreateAllNicUsers(const std::vector<TNicUserRow>& Rows, const QStringList& SlaveCaptions,
                                const TNicLoopHooks& Hooks);

// The row of a user as the grid shows it; SlotCaption gives the caption of
// slot 0 and slot 8 (empty for any other).
TNicUserRow NicUserRow(const TNicUserRecord& Rec, const std::function<QString(int Slot)>& SlotCaption);
