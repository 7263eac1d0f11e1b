#include "tools/kivo/TempFile.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>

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

// --- Removal on a signal
//
// A temporary file is listed in a slot while it exists. The handler of SIGINT, SIGTERM and SIGHUP
// removes every listed file, puts back the action that was there before and raises the signal
// again, so that the process ends as it would have. The handler uses only unlink, sigaction and
// raise, which are async-signal-safe, and lock-free atomics. The list changes only while those
// signals are blocked, so the handler never sees a file half-listed or a name half-written.

constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};

struct TSlot {
  std::atomic<bool> used{false};
  char name[PATH_MAX];  // absolute, NUL-terminated
};
static_assert(std::atomic<bool>::is_always_lock_free);

std::array<TSlot, 8> slots;                              // more live files than this go unlisted
std::array<struct sigaction, kSignals.size()> previous;  // the actions the handler replaced

void RemoveTemporaryFiles(int signal_number) {
  for (TSlot& slot : slots)
    if (slot.used.load()) ::unlink(slot.name);
  for (size_t i = 0; i < kSignals.size(); ++i)
    if (kSignals[i] == signal_number) ::sigaction(signal_number, &previous[i], nullptr);
  ::raise(signal_number);  // delivered once the handler returns, with the former action
}

// Installs the handler, once per process, for each of kSignals that is not ignored (a program
// started with nohup keeps ignoring SIGHUP).
void InstallHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_handler = RemoveTemporaryFiles;
    sigfillset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kSignals.size(); ++i) {
      if (::sigaction(kSignals[i], nullptr, &previous[i]) != 0) continue;
      if (previous[i].sa_handler == SIG_IGN) continue;
      ::sigaction(kSignals[i], &action, nullptr);
    }
  });
}

// Blocks kSignals in this thread for a scope.
class TSignalsBlocked {
 public:
  TSignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal_number : kSignals) sigaddset(&set, signal_number);
    pthread_sigmask(SIG_BLOCK, &set, &saved_);
  }
  ~TSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  TSignalsBlocked(const TSignalsBlocked&) = delete;
  TSignalsBlocked& operator=(const TSignalsBlocked&) = delete;

 private:
  sigset_t saved_;
};

// Lists `name` for removal on a signal; returns its slot, or -1 when every slot is taken or the
// name does not fit. REQUIRES: signals blocked (TSignalsBlocked).
int List(const std::string& name) {
  std::error_code ec;
  const std::string absolute = std::filesystem::absolute(name, ec).string();
  if (ec || absolute.size() >= PATH_MAX) return -1;
  for (size_t i = 0; i < slots.size(); ++i) {
    if (slots[i].used.load()) continue;
    std::memcpy(slots[i].name, absolute.c_str(), absolute.size() + 1);
    slots[i].used.store(true);
    return static_cast<int>(i);
  }
  return -1;
}

// Takes slot `slot` (or nothing for -1) off the list. REQUIRES: signals blocked.
void Unlist(int slot) {
  if (slot >= 0) slots[static_cast<size_t>(slot)].used.store(false);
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
  InstallHandler();
  int fd = -1;
  {
    const TSignalsBlocked blocked;   // the file is listed as it comes to exist
    fd = ::mkstemp(pattern.data());  // mode 0600 while it is written
    if (fd >= 0) slot_ = List(pattern);
  }
  if (fd < 0) throw EFCreateError(target_, SystemMessage(errno));
  name_ = pattern;
  if (const int error = CloseChecked(fd); error != 0) {
    ::unlink(name_.c_str());
    throw EFCreateError(target_, SystemMessage(error));
  }
}

TTempFile::~TTempFile() {
  const TSignalsBlocked blocked;
  if (!committed_) ::unlink(name_.c_str());
  Unlist(slot_);
}

void TTempFile::Commit() {
  if (::chmod(name_.c_str(), mode_) != 0) throw EFCreateError(target_, SystemMessage(errno));
  if (const int error = SyncPath(name_, false); error != 0)
    throw EFCreateError(target_, SystemMessage(error));
  {
    const TSignalsBlocked blocked;  // renamed and taken off the list at once
    if (std::rename(name_.c_str(), destination_.c_str()) != 0)
      throw EFCreateError(target_, SystemMessage(errno));
    committed_ = true;
    Unlist(std::exchange(slot_, -1));
  }
  if (const int error = SyncPath(folder_, true); error != 0)
    throw EFCreateError(target_, SystemMessage(error));
}

}  // namespace kivo::tool
