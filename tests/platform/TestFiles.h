#pragma once
// Small helpers for the file tests: raw bytes on disk and a file-size limit
// that makes writes fail (also for root, who ignores permissions).
#include <sys/resource.h>
#include <sys/stat.h>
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

// Removes what stands at the path (a file, an empty folder, a FIFO, a link:
// never what a link names).
inline void Clear(const QString& path) {
  QDir().rmdir(path);
  QFile::remove(path);
}

// The kind of what stands at the path itself (S_IFREG, S_IFIFO, S_IFLNK, ...;
// 0 when nothing): a refused write leaves it.
inline mode_t KindAt(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// Gives a file of the table its read and write permission back, so it can be
// looked at; a link is left alone (its permissions would be the device's).
inline void MakeReadable(const QString& path) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISLNK(st.st_mode))
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// The ways the file at `path` can be there and not be read: a folder, a file
// over the 16 MB whole-file limit and one without read permission, the two
// files beginning with `content`, a FIFO with no writer (its open waits for
// one) and links to /dev/zero (endless) and /dev/null (empty). Each `make`
// first clears what stands at the path; a case that leaves a FIFO or a link
// there is left by Clear(), never by writing to or changing the permissions
// of the path (that would wait for a reader, or reach the device). Root reads
// a file without read permission: that case is skipped when running as root.
inline std::vector<TUnreadableFile> UnreadableFiles(const QString& path, const QByteArray& content) {
  const auto link = [path](const char* device) {
    return [path, device] {
      Clear(path);
      return QFile::link(QString::fromLatin1(device), path);
    };
  };
  return {
      {"a folder", [=] { Clear(path); return QDir().mkpath(path); }, "directory"},
      {"over 16 MB", [=] { Clear(path); WriteOversized(path, content); return true; }, "16 MB"},
      {"unreadable", [=] { Clear(path); return WriteUnreadable(path, content); }, "Permission denied"},
      {"a FIFO", [=] { Clear(path); return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; },
       "is not a regular file"},
      {"a link to /dev/zero", link("/dev/zero"), "is not a regular file"},
      {"a link to /dev/null", link("/dev/null"), "is not a regular file"},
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
