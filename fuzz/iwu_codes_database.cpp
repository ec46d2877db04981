// libFuzzer target: arbitrary bytes as the IWU codes database, read as its
// window reads it, every set written back as a line that must read as the
// same set, then rewritten through the temporary file (the first set's lines
// replaced) and read again: every set but the replaced ones stays, in order.
// See fuzz/README.md for how to build and run it.
#include <QDir>
#include <QFileInfo>
#include <cstdint>
#include <cstdlib>

#include "device/formats/IwuCodesDatabase.h"
#include "fuzz/FuzzScratch.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzsupport::InitScratch(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString path = fuzzsupport::WriteInput(QStringLiteral("C_CODES.Dat"), data, size);
  if (path.isEmpty()) return 0;
  std::vector<TIwuCodeSet> sets;
  if (!ReadIwuDatabase(path, sets)) return 0;
  for (const TIwuCodeSet& set : sets) {
    Check(!set.Name.isEmpty() && !set.Name.contains(QLatin1Char('=')));
    const TIwuCodeSet again = ParseIwuLine(IwuLine(set));
    Check(again.Name == set.Name && again.Codes == set.Codes);
    for (const std::uint8_t i : set.Codes.Indexes()) Check(i <= IwuCodesMaxIndex);
  }
  if (sets.empty()) return 0;
  const QString temp = QFileInfo(path).dir().filePath(QStringLiteral("C.Dat"));
  const TIwuCodeSet first = sets.front();
  if (!RewriteIwuDatabase(path, temp, first.Name, IwuLine({first.Name, IWUdata{}}))) return 0;
  Check(!QFileInfo::exists(temp));
  std::vector<TIwuCodeSet> after;
  Check(ReadIwuDatabase(path, after));
  Check(after.size() == sets.size());
  for (std::size_t i = 0; i < sets.size(); ++i) {
    Check(after[i].Name == sets[i].Name);
    Check(after[i].Codes == (sets[i].Name == first.Name ? IWUdata{} : sets[i].Codes));
  }
  return 0;
}
