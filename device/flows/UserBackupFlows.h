#pragma once
// The classic backup and restore of all users against the controller.
#include <functional>
#include <vector>

#include "device/formats/UserBackup.h"

// The cards of the system: card 0 on the smaller model, 0-15 when a slave
// exists, otherwise 0-7.
std::vector<int> BackupCards();

// Tries of a line read before the backup gives up.
constexpr int BackupLineTries = 3;

struct TClassicSave {
  std::vector<TIniSection> Sections;  // [IWU] and [Users], when complete
  bool Complete = false;
  int FailedCard = -1, FailedLine = -1;  // the line that gave no valid record
};
// The settings of each card from the device model and the record of every
// line read from the controller. Progress gets each line once it was read.
TClassicSave ReadClassicBackupData(const std::function<void(int Card, int Line)>& Progress);

enum class TRestoreStep { Settings, Deleting, Loading };
struct TClassicRestore {
  int SettingsFailed = 0, DeletesFailed = 0, CreatesFailed = 0;
  // Cards whose users in the file were not written, because the controller
  // has no such card (absent, or beyond the system's cards), in card order.
  std::vector<int> CardsSkipped;
  bool Failed() const { return SettingsFailed + DeletesFailed + CreatesFailed > 0; }
};
// Sends each [IWU] line to the card its key names (cards the system lacks
// are skipped; a refusal is sent once more), empties every line of the
// system's cards, then writes each [Users] line of the system's cards and
// lines 0-7. A card that the model holds as absent gets none of the three
// steps; CardsSkipped names it when the file holds a user on it. Progress
// gets each step's card (the
// settings: the line's position) and line.
TClassicRestore RestoreClassicBackup(const TClassicBackup& Backup,
                                     const std::function<void(TRestoreStep, int Card, int Line)>& Progress);
