// libFuzzer target: arbitrary bytes as a user backup file of both kinds, read
// as File > Open reads it. An ISDN/VoIP file is written back and read again,
// which must give the same rows; every value of a classic file must lie in
// the range the file check allows.
// See fuzz/README.md for how to build and run it.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "fuzz/FuzzScratch.h"
#include "device/formats/UserBackup.h"
#include "platform/IniFile.h"

namespace {

constexpr int Rows = 256;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzsupport::InitScratch(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString path = fuzzsupport::WriteInput(QStringLiteral("fuzz.dat"), data, size);
  if (path.isEmpty()) return 0;
  if (const std::optional<TClassicBackup> classic = ReadClassicBackup(TIniFile(path))) {
    for (const auto& [card, values] : classic->Cards) {
      if (card < 0 || card > 255) std::abort();
      for (int v : values)
        if (v < 0 || v > 255) std::abort();
    }
    for (const TClassicBackupUser& u : classic->Users)
      if (u.Card < 0 || u.Card > 255 || u.Line < 0 || u.Line > 999) std::abort();
  }
  const std::optional<std::vector<TNicUserRow>> rows = ReadNicBackup(TIniFile(path), Rows);
  if (!rows) return 0;
  // Written back (with an empty heading row) and read again: the same rows,
  // as long as no cell holds what the file cannot carry.
  std::vector<TNicUserRow> written{TNicUserRow{}};
  written.insert(written.end(), rows->begin(), rows->end());
  for (const TNicUserRow& r : *rows)
    for (const QString& c : r)
      if (c.contains(QLatin1Char('\n')) || c.contains(QLatin1Char('\r')) || c != c.trimmed() || c.contains(QChar(0)))
        return 0;
  if (!WriteIniSections(path, {NicBackupSectionOf(written)})) return 0;
  const std::optional<std::vector<TNicUserRow>> again = ReadNicBackup(TIniFile(path), Rows);
  if (!again || *again != *rows) std::abort();
  return 0;
}
