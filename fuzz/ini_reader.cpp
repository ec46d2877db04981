// libFuzzer target: arbitrary bytes read as an INI file the way the program
// reads its settings, definition and message database, then one key written
// in an update, which must read back as written while every other section
// reads as before. See fuzz/README.md for how to build and run it.
#include <QStringList>
#include <cstdint>

#include "FuzzScratch.h"
#include "platform/IniFile.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// Every key of a section reads as its ReadSectionValues line says.
void CheckSection(const TIniFile& ini, const QString& section) {
  const QStringList keys = ini.ReadSection(section);
  const QStringList lines = ini.ReadSectionValues(section);
  Check(keys.size() == lines.size());
  for (qsizetype i = 0; i < keys.size(); ++i) {
    Check(lines[i].startsWith(keys[i] + QLatin1Char('=')));
    Check(ini.ValueExists(section, keys[i]));
    Check(ini.ReadString(section, keys[i], QStringLiteral("\x01")) == lines[i].mid(keys[i].size() + 1));
    (void)ini.ReadInteger(section, keys[i], -1);
    (void)ini.ReadBool(section, keys[i], false);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzsupport::InitScratch(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString path = fuzzsupport::WriteInput(QStringLiteral("fuzz.ini"), data, size);
  if (path.isEmpty()) return 0;
  TIniFile ini(path);
  const QStringList sections = ini.ReadSections();
  for (const QString& section : sections) {
    Check(ini.SectionExists(section));
    CheckSection(ini, section);
  }
  QStringList before;
  for (const QString& section : sections) before << ini.ReadSectionValues(section).join(QLatin1Char('\n'));

  // One key changed in an update: it reads back, and no other section moved.
  const QString section = sections.isEmpty() ? QStringLiteral("USER") : sections.first();
  Check(ini.BeginUpdate());
  Check(ini.WriteString(section, QStringLiteral("Port"), QStringLiteral("COM7")));
  Check(ini.ReadString(section, QStringLiteral("port"), QString()) == QStringLiteral("COM7"));
  Check(ini.CommitUpdate());
  const TIniFile again(path);
  Check(again.ReadString(section, QStringLiteral("PORT"), QString()) == QStringLiteral("COM7"));
  for (qsizetype i = 0; i < sections.size(); ++i) {
    if (sections[i].compare(section, Qt::CaseInsensitive) == 0) continue;
    Check(again.ReadSectionValues(sections[i]).join(QLatin1Char('\n')) == before[i]);
  }
  return 0;
}
