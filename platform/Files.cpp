#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "platform/Encoding.h"

namespace plat {
namespace {

bool Report(QString* error, const QString& text) {
  if (error) *error = text;
  return false;
}

}  // namespace

// Written on the system calls rather than QSaveFile, which commits a file
// whose write came up short (a full disk or a size limit) as if it were whole.
bool WriteFileAtomic(const QString& path, const QByteArray& data, QString* error) {
  // A link is followed, so the file it names is replaced and the link stays.
  const QFileInfo info(path);
  const QString target = info.isSymLink() && info.exists() ? info.canonicalFilePath() : path;
  const auto fail = [&](const QString& what, int code) {
    return Report(error, QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(code))));
  };

  QByteArray temp = QFile::encodeName(target) + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return fail(QStringLiteral("Cannot create"), errno);
  const auto discard = [&](int code) {
    ::close(fd);
    ::unlink(temp.constData());
    return fail(QStringLiteral("Cannot write"), code);
  };

  // Each write is checked, so a short write (disk full, size limit) is a failure.
  for (qsizetype done = 0; done < data.size();) {
    const ssize_t n = ::write(fd, data.constData() + done, static_cast<size_t>(data.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return discard(n < 0 ? errno : EIO);
    done += n;
  }
  // The new file gets the old file's permissions, else the usual ones for a new file.
  struct stat old {};
  mode_t mode;
  if (::stat(QFile::encodeName(target).constData(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) return discard(errno);
  if (::close(fd) != 0) {
    const int code = errno;
    ::unlink(temp.constData());
    return fail(QStringLiteral("Cannot write"), code);
  }
  if (::rename(temp.constData(), QFile::encodeName(target).constData()) != 0) {
    const int code = errno;
    ::unlink(temp.constData());
    return fail(QStringLiteral("Cannot replace"), code);
  }
  return true;
}

bool ReadWholeFile(const QString& path, QByteArray& out, QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return Report(error, QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()));
  QByteArray data = file.readAll();
  if (file.error() != QFileDevice::NoError)
    return Report(error, QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
  out = std::move(data);
  return true;
}

}  // namespace plat

bool TTextLog::Fail(const QString& what) {
  // The full path names the folder too.
  FError = QStringLiteral("%1 %2: %3").arg(what, QFileInfo(FFile.fileName()).absoluteFilePath(), FFile.errorString());
  return false;
}

bool TTextLog::Open(const QString& path, bool truncate) {
  Close();
  FError.clear();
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
