#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace plat {
namespace {

QString& AppPathOverride() {
  static QString folder;
  return folder;
}

QString WithTrailingSlash(QString folder) {
  folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder;
}

// The name under which `name` exists in `dir`: the exact name when it exists,
// else the first case-insensitive match in sorted order; empty when none.
QString FindEntry(const QString& dir, const QString& name) {
  const QString folder = dir.isEmpty() ? QStringLiteral(".") : dir;
  if (QFileInfo::exists(folder + QLatin1Char('/') + name)) return name;
  const QStringList entries = QDir(folder).entryList(
      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString& entry : entries)
    if (entry.compare(name, Qt::CaseInsensitive) == 0) return entry;
  return QString();
}

}  // namespace

QString AppPath() {
  if (!AppPathOverride().isEmpty()) return AppPathOverride();
  return WithTrailingSlash(QCoreApplication::applicationDirPath());
}

void SetAppPath(const QString& folder) {
  AppPathOverride() = folder.isEmpty() ? QString() : WithTrailingSlash(folder);
}

QString ResolvePath(const QString& path) {
  QString unixPath = path;
  unixPath.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (unixPath.isEmpty()) return unixPath;

  const bool absolute = unixPath.startsWith(QLatin1Char('/'));
  const bool trailing = unixPath.size() > 1 && unixPath.endsWith(QLatin1Char('/'));
  QString result = absolute ? QStringLiteral("/") : QString();
  // The folder the next component is looked up in ("" = the current folder).
  QString lookup = absolute ? QStringLiteral("/") : QString();
  bool onDisk = true;  // everything resolved so far exists

  const QStringList parts = unixPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  for (const QString& part : parts) {
    QString name = part;
    if (onDisk && part != QLatin1String(".") && part != QLatin1String("..")) {
      const QString found = FindEntry(lookup, part);
      if (found.isEmpty())
        onDisk = false;  // the rest cannot exist: keep the case given
      else
        name = found;
    }
    if (!result.isEmpty() && !result.endsWith(QLatin1Char('/'))) result += QLatin1Char('/');
    result += name;
    lookup = result;
  }
  if (trailing && !result.endsWith(QLatin1Char('/'))) result += QLatin1Char('/');
  return result;
}

QString ProgramFile(const QString& relativeWindowsPath) {
  return ResolvePath(AppPath() + relativeWindowsPath);
}

}  // namespace plat
