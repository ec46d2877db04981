#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <limits>
#include <mutex>

#include "platform/Encoding.h"

namespace plat {
namespace {

bool Report(QString* error, const QString& text) {
  if (error) *error = text;
  return false;
}

const char* const TempMark = ".~zolt";

// "<name>.~zolt<pid>.XXXXXX": the name's last part, the process, mkstemp's six characters.
const QRegularExpression& TempNamePattern() {
  static const QRegularExpression pattern(QStringLiteral("^.+\\.~zolt([0-9]{1,10})\\.[A-Za-z0-9]{6}$"));
  return pattern;
}

bool ProcessRuns(qint64 pid) {
  if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// What a path names when it is no regular file, for the reason shown.
QString KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return QStringLiteral("a directory");
  if (S_ISFIFO(mode)) return QStringLiteral("a FIFO");
  if (S_ISCHR(mode)) return QStringLiteral("a character device");
  if (S_ISBLK(mode)) return QStringLiteral("a block device");
  if (S_ISSOCK(mode)) return QStringLiteral("a socket");
  return QStringLiteral("no file");
}

bool ReportNotRegular(QString* error, const QString& path, mode_t mode) {
  return Report(error, QStringLiteral("%1 is not a regular file (%2).").arg(QFileInfo(path).absoluteFilePath(), KindOf(mode)));
}

bool ReportSystemError(QString* error, const QString& what, const QString& path, int code) {
  return Report(error, QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(code))));
}

bool ReportTooLarge(QString* error, const QString& path, const QString& size) {
  return Report(error, QStringLiteral("The file %1 is too large (%2); files over %3 MB are not read.")
                           .arg(QFileInfo(path).absoluteFilePath(), size)
                           .arg(MaxWholeFileSize / (1024 * 1024)));
}

// A descriptor closed with its owner.
class TDescriptor {
 public:
  explicit TDescriptor(int fd) : FFd(fd) {}
  ~TDescriptor() {
    if (FFd >= 0) ::close(FFd);
  }
  TDescriptor(const TDescriptor&) = delete;
  TDescriptor& operator=(const TDescriptor&) = delete;
  int Get() const { return FFd; }

 private:
  int FFd;
};

int OpenForReading(const QByteArray& name) {
  int fd;
  do fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

// Written on the system calls rather than QSaveFile, which commits a file
// whose write came up short (a full disk or a size limit) as if it were whole.
bool WriteFileAtomic(const QString& path, const QByteArray& data, QString* error) {
  // A link is followed, so the file it names is replaced and the link stays.
  const QFileInfo info(path);
  const QString target = info.isSymLink() && info.exists() ? info.canonicalFilePath() : path;
  // What is there and no regular file is not replaced: through a link that
  // would be a device of the system (/dev/null), and a FIFO or a folder is
  // no file of ours.
  struct stat st {};
  if (::stat(QFile::encodeName(target).constData(), &st) == 0 && !S_ISREG(st.st_mode))
    return ReportNotRegular(error, path, st.st_mode);
  TAtomicFile file;
  if (file.Open(target) && file.Write(data) && file.Commit()) return true;
  return Report(error, file.LastError());
}

bool IsSymLink(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool ReadWholeFile(const QString& path, QByteArray& out, QString* error) {
  const QByteArray name = QFile::encodeName(path);
  // A name that is no regular file is not even opened where that can be seen
  // first: opening a device can act on it (a serial line's modem lines).
  struct stat st {};
  if (::stat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode)) return ReportNotRegular(error, path, st.st_mode);
  // Never blocks in open(): a FIFO without a writer opens at once with
  // O_NONBLOCK. What was opened is judged by its descriptor, so a name
  // replaced between the look above and the open changes nothing.
  // O_NONBLOCK changes nothing in a regular file's reads.
  const TDescriptor file(OpenForReading(name));
  if (file.Get() < 0) return ReportSystemError(error, QStringLiteral("Cannot open"), path, errno);
  if (::fstat(file.Get(), &st) != 0) return ReportSystemError(error, QStringLiteral("Cannot read"), path, errno);
  if (!S_ISREG(st.st_mode)) return ReportNotRegular(error, path, st.st_mode);
  if (st.st_size > MaxWholeFileSize) return ReportTooLarge(error, path, QStringLiteral("%1 bytes").arg(st.st_size));
  // At most one byte over the limit is read, whatever the size said (a file
  // that grows while it is read).
  QByteArray data;
  data.resize(std::clamp<qint64>(st.st_size + 1, 4096, MaxWholeFileSize + 1));
  qint64 done = 0;
  while (done <= MaxWholeFileSize) {
    if (done == data.size()) data.resize(std::min<qint64>(2 * data.size(), MaxWholeFileSize + 1));
    const ssize_t n = ::read(file.Get(), data.data() + done, static_cast<size_t>(data.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ReportSystemError(error, QStringLiteral("Cannot read"), path, errno);
    if (n == 0) break;
    done += n;
  }
  if (done > MaxWholeFileSize) return ReportTooLarge(error, path, QStringLiteral("more than %1 bytes").arg(MaxWholeFileSize));
  data.truncate(done);
  out = std::move(data);
  return true;
}

void RemoveStaleTempFilesBeside(const QString& path) {
  // Once per folder and run: the files a killed run left are there before
  // this run writes, and a folder is not listed again at every write.
  static std::mutex guard;
  static QSet<QString> swept;
  const QString folder = QFileInfo(path).absolutePath();
  {
    const std::lock_guard<std::mutex> lock(guard);
    if (swept.contains(folder)) return;
    swept.insert(folder);
  }
  RemoveStaleTempFiles(folder);
}

bool PathPresent(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

bool ReadFileIfPresent(const QString& path, QByteArray& out, QString* error) {
  if (!PathPresent(path)) {
    out.clear();
    return true;
  }
  return ReadWholeFile(path, out, error);
}

bool IsNoText(const QByteArray& bytes) { return bytes.contains('\0'); }

int RemoveStaleTempFiles(const QString& folder) {
  int removed = 0;
  const QDir dir(folder);
  for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
    const QRegularExpressionMatch match = TempNamePattern().match(info.fileName());
    if (!match.hasMatch() || info.isSymLink() || ProcessRuns(match.captured(1).toLongLong())) continue;
    if (QFile::remove(info.filePath())) ++removed;
  }
  return removed;
}

}  // namespace plat

bool TAtomicFile::Fail(const QString& what, int code) {
  FError = QStringLiteral("%1 %2: %3").arg(what, FPath, QString::fromLocal8Bit(std::strerror(code)));
  Discard();
  return false;
}

bool TAtomicFile::Open(const QString& path) {
  Discard();
  FPath = path;
  FError.clear();
  plat::RemoveStaleTempFilesBeside(path);
  FTemp = QFile::encodeName(path) + plat::TempMark + QByteArray::number(::getpid()) + ".XXXXXX";
  FFd = ::mkstemp(FTemp.data());
  if (FFd < 0) {
    FTemp.clear();
    return Fail(QStringLiteral("Cannot create"), errno);
  }
  return true;
}

bool TAtomicFile::Write(const QByteArray& data) {
  if (FFd < 0) return Fail(QStringLiteral("Cannot write"), EBADF);
  for (qsizetype done = 0; done < data.size();) {
    const ssize_t n = ::write(FFd, data.constData() + done, static_cast<size_t>(data.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Fail(QStringLiteral("Cannot write"), n < 0 ? errno : EIO);
    done += n;
  }
  return true;
}

bool TAtomicFile::Commit() {
  if (FFd < 0) return Fail(QStringLiteral("Cannot write"), EBADF);
  const QByteArray name = QFile::encodeName(FPath);
  // The new file gets the old file's permissions, else the usual ones for a new
  // file; a link's target lends it nothing.
  struct stat old {};
  mode_t mode;
  if (::lstat(name.constData(), &old) == 0 && S_ISREG(old.st_mode)) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(FFd, mode) != 0 || ::fsync(FFd) != 0) return Fail(QStringLiteral("Cannot write"), errno);
  const int fd = FFd;
  FFd = -1;
  if (::close(fd) != 0) return Fail(QStringLiteral("Cannot write"), errno);
  if (::rename(FTemp.constData(), name.constData()) != 0) return Fail(QStringLiteral("Cannot replace"), errno);
  FTemp.clear();
  return true;
}

void TAtomicFile::Discard() {
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
  if (!FTemp.isEmpty()) ::unlink(FTemp.constData());
  FTemp.clear();
}

bool TTextLog::Fail(const QString& what) {
  // The full path names the folder too.
  FError = QStringLiteral("%1 %2: %3").arg(what, QFileInfo(FFile.fileName()).absoluteFilePath(), FFile.errorString());
  return false;
}

bool TTextLog::Open(const QString& path, bool truncate) {
  Close();
  FError.clear();
  plat::RemoveStaleTempFilesBeside(path);
  FFile.setFileName(path);
  const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered |
                                   (truncate ? QIODevice::Truncate : QIODevice::Append);
  if (!FFile.open(mode)) return Fail(QStringLiteral("Cannot create"));
  return true;
}

bool TTextLog::WriteLine(const QString& line) {
  if (!FFile.isOpen()) {
    FError = QStringLiteral("Log file is not open");
    return false;
  }
  const QByteArray bytes = plat::ToCp1252(line) + "\r\n";
  if (FFile.write(bytes) != bytes.size() || !FFile.flush()) return Fail(QStringLiteral("Cannot write"));
  return true;
}

void TTextLog::Close() {
  if (FFile.isOpen()) FFile.close();
}
