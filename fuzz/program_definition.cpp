// libFuzzer target: arbitrary bytes read as the program definition file
// ("SYSTEM\prgdef.ini") through its window-free reading: the switches, every
// section as a value list with and without card codes, the card codes and the
// value look-up. See fuzz/README.md for how to build and run it.
#include <QStringList>
#include <cstdint>

#include "FuzzScratch.h"
#include "mainwin/Prgdef.h"
#include "platform/IniFile.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzsupport::InitScratch(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString path = fuzzsupport::WriteInput(QStringLiteral("prgdef.ini"), data, size);
  if (path.isEmpty()) return 0;
  const TIniFile ini(path);
  for (const QString& key : ini.ReadSection(QStringLiteral("System"))) (void)SwitchOn(ini, key);
  for (const QString& section : ini.ReadSections()) {
    const QStringList all = ReadValueList(ini, section, false);
    QStringList rejected;
    const QStringList codes = ReadValueList(ini, section, true, &rejected);
    // Each line is either a card-code item or rejected.
    Check(codes.size() + rejected.size() == all.size());
    for (const QString& item : codes) {
      const int sep = item.indexOf(QLatin1Char('='));
      Check(sep > 0);
      TCardCode code;
      Check(ParseCardCode(item.mid(sep + 1), code));
      Check(code.Code >= 0 && code.Code <= 0xFF);
      (void)ValueOf(codes, item.left(sep));
    }
  }
  QStringList lines;
  (void)ReadTextLines(path, lines);
  return 0;
}
