#pragma once
// FileRightsCheck: while it lives, the calling thread opens files with the rights their modes
// give a user in no group, also as root: root's overrides of a file's
// permissions (read, write, search) are out of its effective rights, and its
// groups are "nogroup" alone; both come back after. A user who holds no such
// rights keeps its own groups. Only this thread changes (the raw system
// calls, not the C library's, which would change every thread).
#include <QByteArray>
#include <QString>
#include <grp.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace testsupport {

class FileRightsCheck {
 public:
  FileRightsCheck() {
    if (::syscall(SYS_capget, &FHeader, FOld) != 0) return;
    if (::geteuid() == 0) {
      FGroups.resize(static_cast<std::size_t>(std::max(0, ::getgroups(0, nullptr))));
      FGroups.resize(static_cast<std::size_t>(std::max(0, ::getgroups(static_cast<int>(FGroups.size()), FGroups.data()))));
      FGid = ::getegid();
      FRegrouped = ::syscall(SYS_setgroups, 0, nullptr) == 0 && ::syscall(SYS_setresgid, -1, NoGroup, -1) == 0;
      if (!FRegrouped) return;
    }
    __user_cap_data_struct now[2] = {FOld[0], FOld[1]};
    now[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    FOn = ::syscall(SYS_capset, &FHeader, now) == 0;
  }
  ~FileRightsCheck() {
    if (FOn) ::syscall(SYS_capset, &FHeader, FOld);
    if (FRegrouped) {
      ::syscall(SYS_setresgid, -1, FGid, -1);
      ::syscall(SYS_setgroups, FGroups.size(), FGroups.data());
    }
  }
  FileRightsCheck(const FileRightsCheck&) = delete;
  FileRightsCheck& operator=(const FileRightsCheck&) = delete;

  // The file modes decide for this thread.
  bool On() const { return FOn; }

 private:
  static constexpr gid_t NoGroup = 65534;
  __user_cap_header_struct FHeader{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct FOld[2]{};
  std::vector<gid_t> FGroups;
  gid_t FGid = 0;
  bool FRegrouped = false;
  bool FOn = false;
};

// A device given the owner, group and mode of each case in turn; its own
// come back when this goes.
class DeviceRights {
 public:
  explicit DeviceRights(const QString& path) : FPath(path.toLocal8Bit()) { FKept = ::stat(FPath.constData(), &FOwn) == 0; }
  ~DeviceRights() {
    if (!FKept) return;
    (void)::chown(FPath.constData(), FOwn.st_uid, FOwn.st_gid);
    (void)::chmod(FPath.constData(), FOwn.st_mode & 07777);
  }
  DeviceRights(const DeviceRights&) = delete;
  DeviceRights& operator=(const DeviceRights&) = delete;

  // False when this user may not give them: another owner, or a group the
  // user is not in, needs root.
  bool Give(uid_t owner, gid_t group, mode_t mode) const {
    return FKept && ::chown(FPath.constData(), owner, group) == 0 && ::chmod(FPath.constData(), mode) == 0;
  }
  gid_t OwnGroup() const { return FOwn.st_gid; }

 private:
  QByteArray FPath;
  struct stat FOwn {};
  bool FKept = false;
};

}  // namespace testsupport
