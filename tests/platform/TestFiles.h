#pragma once
// Small helpers for the file tests: raw bytes on disk and a file-size limit
// that makes writes fail (also for root, who ignores permissions).
#include <sys/resource.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <csignal>
#include <functional>
#include <vector>

namespace testfiles {

inline void WriteRaw(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
}

inline QByteArray ReadRaw(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether this process reads files whatever their permissions say (root
// does): a case of a file without read permission then cannot happen and is
// skipped.
inline bool ReadsUnreadableFiles() { return ::geteuid() == 0; }

// Writes the file and takes every permission away from it; false when the
// case cannot be made (see ReadsUnreadableFiles()).
inline bool WriteUnreadable(const QString& path, const QByteArray& bytes) {
  if (ReadsUnreadableFiles()) return false;
  WriteRaw(path, bytes);
  return QFile::setPermissions(path, QFileDevice::Permissions());
}

// A file of the given size over the whole-file limit (sparse: nothing is written).
inline void WriteOversized(const QString& path, const QByteArray& head, qint64 size = 17 * 1024 * 1024) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
  file.write(head);
  file.resize(size);
}

// One way a file can be there and still not be read whole.
struct TUnreadableFile {
  const char* name;
  std::function<bool()> make;  // false: the case cannot be made here
  const char* telling;         // the part of the reason that names the case
};

// The ways the file at `path` can be there and not be read: a folder, a file
// over the 16 MB whole-file limit and one without read permission, the two
// files beginning with `content`. Each `make` first clears what stands at the
// path. Root reads a file without read permission: that case is skipped when
// running as root.
inline std::vector<TUnreadableFile> UnreadableFiles(const QString& path, const QByteArray& content) {
  const auto clear = [path] {
    QDir().rmdir(path);
    QFile::remove(path);
  };
  return {
      {"a folder", [=] { clear(); return QDir().mkpath(path); }, "directory"},
      {"over 16 MB", [=] { clear(); WriteOversized(path, content); return true; }, "16 MB"},
      {"unreadable", [=] { clear(); return WriteUnreadable(path, content); }, "Permission denied"},
  };
}

// While it lives, no file of the process can grow beyond `bytes`.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &FOld);
    FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = FOld;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &FOld);
    std::signal(SIGXFSZ, FOldHandler);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit FOld{};
  void (*FOldHandler)(int) = nullptr;
};

}  // namespace testfiles
