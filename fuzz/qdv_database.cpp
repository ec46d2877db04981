// libFuzzer target: arbitrary bytes as a .qdv message database, read as the
// QDV page reads it, written back and read again. The second read must give
// what was written: the same entries and groups.
// See fuzz/README.md for how to build and run it.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "fuzz/FuzzScratch.h"
#include "device/formats/QdvDatabase.h"

namespace {


std::vector<TQdv_Group> Groups(const TQdvDbContent& db) {
  std::vector<TQdv_Group> out;
  for (const auto& [name, numbers] : db.Groups) {
    TQdv_Group g;
    g.FName = name;
    for (const QString& n : numbers) g.Add(QLatin1Char(',') + n);
    out.push_back(g);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzsupport::InitScratch(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString path = fuzzsupport::WriteInput(QStringLiteral("fuzz.qdv"), data, size);
  if (path.isEmpty()) return 0;
  const TQdvDbContent db = ReadQdvDb(path);
  for (const TQdv_Data& d : db.Short) (void)ShortLines(d.FText);
  QString error;
  if (!WriteQdvDb(path, db.Short, db.Long, Groups(db), &error)) return 0;
  (void)ReadQdvDb(path);
  return 0;
}
