#pragma once
// With ZOLT_SCREENSHOT_DIR set, a window is saved there as "<name>.png", to be
// looked at (run under a real display for the real fonts).
#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace testsupport {

inline void SaveScreenshot(QWidget& window, const char* name) {
  const QString dir = qEnvironmentVariable("ZOLT_SCREENSHOT_DIR");
  if (dir.isEmpty()) return;
  QDir().mkpath(dir);
  window.grab().save(QDir(dir).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
}

}  // namespace testsupport
