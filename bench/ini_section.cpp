// Reading one large INI section: a program definition of one section with
// N keys (default 100,000); prints the wall time of ReadSection and
// ReadSectionValues and fails when either is slower than linear (more than
// 5 s for 40,000 keys, where a quadratic read takes about half a minute).
// Run by hand:
//   bench_ini_section [keys]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "bench/BenchSupport.h"
#include "platform/IniFile.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int keys = bench::IntArg(argc, argv, 1, 100000, 1);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("prgdef.ini"));
  QByteArray text = "[Features]\r\n";
  for (int i = 0; i < keys; ++i) text += "Key" + QByteArray::number(i) + "=" + QByteArray::number(i % 2) + "\r\n";
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) return 1;
  f.close();

  TIniFile ini(path);
  QElapsedTimer t;
  t.start();
  const qsizetype names = ini.ReadSection(QStringLiteral("Features")).size();
  const qint64 sectionMs = t.restart();
  const qsizetype lines = ini.ReadSectionValues(QStringLiteral("Features")).size();
  const qint64 valuesMs = t.elapsed();
  std::printf("%d keys (%lld bytes): ReadSection %lld ms (%lld keys), ReadSectionValues %lld ms (%lld lines)\n", keys,
              static_cast<long long>(text.size()), static_cast<long long>(sectionMs), static_cast<long long>(names),
              static_cast<long long>(valuesMs), static_cast<long long>(lines));
  const double linearBoundMs = 5000.0 * keys / 40000;
  const bool linear = sectionMs <= linearBoundMs && valuesMs <= linearBoundMs;
  if (!linear) std::printf("slower than linear: more than %.0f ms\n", linearBoundMs);
  return names == keys && lines == keys && linear ? 0 : 1;
}
