#pragma once
// A scratch copy of a built program folder, so that a run of the program
// writes its settings and files there and never in the build tree.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace testsupport {

// Copies the folder `from` into `to` (files keep their permissions); false
// when a file could not be copied.
inline bool CopyProgramFolder(const QString& from, const QString& to) {
  QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString source = it.next();
    const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(source);
    if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(source, target)) return false;
    QFile::setPermissions(target, QFileInfo(source).permissions());
  }
  return true;
}

}  // namespace testsupport
