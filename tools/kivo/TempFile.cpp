#include "tools/kivo/TempFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "kivo/rtl/Exceptions.h"

namespace kivo::tool {

std::string SystemMessage(int error) { return std::generic_category().message(error); }

namespace {

// Closes `fd`; returns 0 or the reason close gave. The descriptor is gone either way.
int CloseChecked(int fd) {
  if (::close(fd) == 0 || errno == EINTR) return 0;
  return errno;
}

// Flushes the file or folder `path` to the disk; returns 0 or the reason. `folder` opens it as
// a folder, for which a file system that cannot flush folders (EINVAL) is no failure.
int SyncPath(const std::string& path, bool folder) {
  const int fd = ::open(path.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = ::fsync(fd) == 0 ? 0 : errno;
  if (folder && error == EINVAL) error = 0;
  const int close_error = CloseChecked(fd);
  return error != 0 ? error : close_error;
}

}  // namespace

TTempFile::TTempFile(const std::string& target) : target_(target) {
  namespace fs = std::filesystem;
  fs::path path = target;
  std::error_code ec;
  if (fs::is_symlink(path, ec)) {
    const fs::path resolved = fs::canonical(path, ec);
    if (!ec) path = resolved;
  }
  destination_ = path.string();
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  folder_ = folder.string();
  struct stat info;
  if (::stat(destination_.c_str(), &info) == 0) {
    // The rename would replace a file that the user may not write: refuse it as writing it
    // in place would be refused.
    if (!S_ISDIR(info.st_mode) && ::access(destination_.c_str(), W_OK) != 0)
      throw EFCreateError(target_, SystemMessage(errno));
    mode_ = info.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode_ = 0666 & ~mask;
  }
  std::string pattern = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(pattern.data());  // mode 0600 while it is written
  if (fd < 0) throw EFCreateError(target_, SystemMessage(errno));
  name_ = pattern;
  if (const int error = CloseChecked(fd); error != 0) {
    ::unlink(name_.c_str());
    throw EFCreateError(target_, SystemMessage(error));
  }
}

TTempFile::~TTempFile() {
  if (!committed_) ::unlink(name_.c_str());
}

void TTempFile::Commit() {
  if (::chmod(name_.c_str(), mode_) != 0) throw EFCreateError(target_, SystemMessage(errno));
  if (const int error = SyncPath(name_, false); error != 0)
    throw EFCreateError(target_, SystemMessage(error));
  if (std::rename(name_.c_str(), destination_.c_str()) != 0)
    throw EFCreateError(target_, SystemMessage(errno));
  committed_ = true;
  if (const int error = SyncPath(folder_, true); error != 0)
    throw EFCreateError(target_, SystemMessage(error));
}

}  // namespace kivo::tool
