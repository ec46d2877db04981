// What the file-reading targets share: a Qt core application and a scratch
// folder that last the whole run, and each input written as one file there.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace fuzzsupport {

inline std::unique_ptr<QCoreApplication>& ScratchApp() {
  static std::unique_ptr<QCoreApplication> app;
  return app;
}

inline std::unique_ptr<QTemporaryDir>& ScratchDir() {
  static std::unique_ptr<QTemporaryDir> dir;
  return dir;
}

// For LLVMFuzzerInitialize.
inline void InitScratch(int* argc, char*** argv) {
  ScratchApp() = std::make_unique<QCoreApplication>(*argc, *argv);
  ScratchDir() = std::make_unique<QTemporaryDir>();
  std::atexit([] {
    ScratchDir().reset();
    ScratchApp().reset();
  });
}

// The input as the file name in the scratch folder; empty when it cannot be
// written.
inline QString WriteInput(const QString& name, const std::uint8_t* data, std::size_t size) {
  const QString path = QDir(ScratchDir()->path()).filePath(name);
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return QString();
  f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
  return path;
}

// Makes the folder current while it lives, then goes back to the folder the
// run started in, where libFuzzer writes its -jobs logs (and its findings
// when no -artifact_prefix is given).
class TInFolder {
 public:
  explicit TInFolder(const QString& folder) : FOld(QDir::currentPath()) { QDir::setCurrent(folder); }
  ~TInFolder() { QDir::setCurrent(FOld); }
  TInFolder(const TInFolder&) = delete;
  TInFolder& operator=(const TInFolder&) = delete;

 private:
  QString FOld;
};

}  // namespace fuzzsupport
