/*
 * Saves and restores the users of the controller's cards. The save builds one settings line per
 * card from the device model and one record per card and line read from the controller. The
 * restore sends settings, empties every line, then creates the file's users, on system cards the
 * model does not hold as absent; it counts failures instead of stopping.
 */
#include "device/flows/UserBackupFlows.h"

#include <algorithm>

#include "device/api/Comm_commands.h"
#include "device/flows/Func_Layer.h"

std::vector<int> BackupCards() {
  std::vector<int> cards;
  const int count = SmallSystem ? 1 : ZoltSlave ? 16 : 8;
  for (int card = 0; card < count; ++card) cards.push_back(card);
  return cards;
}

TClassicSave ReadClassicBackupData(const std::function<void(int Card, int Line)>& Progress) {
  TClassicSave out;
  TIniSection cards{IwuBackupSection, {}}, users{UsersBackupSection, {}};
  for (const int card : BackupCards()) {
    const TIWUCard* c = ZoltSystem ? ZoltSystem->Card(card) : nullptr;
    const TIwuValues values = c ? c->GetValues() : IwuDefaultValues;
    cards.second << QString::number(card) + QLatin1Char('=') + ClassicCardValue(values);
  }
  for (const int card : BackupCards())
    for (int line = 0; line < IwuLineCount; ++line) {
      QString reply;
      // A reply counts only when it begins with '0' or '1'; any other reply is cleared and the
      // line read again, up to BackupLineTries times.
      for (int attempt = 0; attempt < BackupLineTries; ++attempt) {
        reply.clear();
        ReadIwuLine(card, line, reply);
        if (reply.startsWith(QLatin1Char('0')) || reply.startsWith(QLatin1Char('1'))) break;
        reply.clear();
      }
      // One unread line ends the backup with Sections empty and Complete false.
      if (reply.isEmpty()) {
        out.FailedCard = card;
        out.FailedLine = line;
        return out;
      }
      users.second << QStringLiteral("%1 %2=").arg(card).arg(line) + reply.mid(2);
      if (Progress) Progress(card, line);
    }
  out.Sections = {cards, users};
  out.Complete = true;
  return out;
}

TClassicRestore RestoreClassicBackup(const TClassicBackup& Backup,
                                     const std::function<void(TRestoreStep, int Card, int Line)>& Progress) {
  TClassicRestore out;
  // The system's cards that the controller has: an absent card would refuse
  // every request and only add to the failures.
  std::vector<int> cards;
  for (const int card : BackupCards()) {
    const TIWUCard* c = ZoltSystem ? ZoltSystem->Card(card) : nullptr;
    // With no system model every card is kept.
    if (!c || !c->IsAbsent()) cards.push_back(card);
  }
  const auto ours = [&](int card) { return std::find(cards.begin(), cards.end(), card) != cards.end(); };
  for (const TClassicBackupUser& u : Backup.Users)
    if (!ours(u.Card) && !u.Texts.SerialNo.isEmpty() &&
        std::find(out.CardsSkipped.begin(), out.CardsSkipped.end(), u.Card) == out.CardsSkipped.end())
      out.CardsSkipped.push_back(u.Card);
  std::sort(out.CardsSkipped.begin(), out.CardsSkipped.end());
  const auto report = [&](TRestoreStep step, int card, int line) {
    if (Progress) Progress(step, card, line);
  };
  for (int i = 0; i < static_cast<int>(Backup.Cards.size()); ++i) {
    const auto& [card, values] = Backup.Cards[i];
    // Reported for every settings line, kept or skipped, so progress counts the file's lines.
    report(TRestoreStep::Settings, i, 0);
    if (!ours(card)) continue;
    // A refusal is sent once more; only two refusals count as one failure.
    if (SendIwuCodes(card, values) != 0 && SendIwuCodes(card, values) != 0) ++out.SettingsFailed;
  }
  for (const int card : cards)
    for (int line = 0; line < IwuLineCount; ++line) {
      report(TRestoreStep::Deleting, card, line);
      const int r = DeleteIwuUser(card, line);
      // A line that already had no user counts as emptied.
      if (r != UserDone && r != UserNotExisting) ++out.DeletesFailed;
    }
  for (const TClassicBackupUser& u : Backup.Users) {
    if (!ours(u.Card) || u.Line < 0 || u.Line >= IwuLineCount) continue;
    report(TRestoreStep::Loading, u.Card, u.Line);
    // Lines without a user are written too; the controller refuses them.
    const int r = CreateIwuUser(u.Card, u.Line, u.Texts);
    // A refusal counts only for a line with a serial number, since empty lines are also written
    // and refused.
    if (r != UserDone && !u.Texts.SerialNo.isEmpty()) ++out.CreatesFailed;
  }
  return out;
}
