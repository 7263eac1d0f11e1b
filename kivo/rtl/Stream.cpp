#include "kivo/rtl/Stream.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "kivo/rtl/Exceptions.h"

namespace kivo {

KIVO_DESCRIBE_CLASS(TStream) {}
KIVO_DESCRIBE_CLASS(TMemoryStream) {}
KIVO_DESCRIBE_CLASS(TFileStream) {}

namespace {

constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();
// The most that one read() or write() call is asked to move.
constexpr int64_t kMaxSystemTransfer = int64_t{1} << 30;

// a + b in *sum; false when the sum does not fit in int64_t.
bool CheckedAdd(int64_t a, int64_t b, int64_t* sum) {
  if ((b > 0 && a > kInt64Max - b) || (b < 0 && a < kInt64Min - b)) return false;
  *sum = a + b;
  return true;
}

std::string SystemReason(int error) { return std::strerror(error); }

[[noreturn]] void ThrowInvalidOrigin(TSeekOrigin origin) {
  throw EStreamError(FormatMessage(SInvalidSeekOrigin, {std::to_string(static_cast<int>(origin))}));
}

// Makes `s` `size` bytes long (new bytes are zero), at least doubling its capacity when it must
// grow, so that repeated small extensions cost amortised linear time.
void GrowString(std::string& s, size_t size) {
  if (size > s.capacity()) {
    s.reserve(std::max(size, std::min(s.capacity() * 2, s.max_size())));
  }
  s.resize(size);
}

}  // namespace

// ----- TMemoryBlock -----

namespace {

// Asks the system to back the whole large pages of the `size` bytes at `block` with large pages;
// a block below kLargeBlockSize is left alone.
void AdviseLargePages(void* block, size_t size) {
  if (size < kLargeBlockSize) return;
  const auto at = reinterpret_cast<uintptr_t>(block);
  const uintptr_t begin = (at + kLargePageSize - 1) & ~(kLargePageSize - 1);
  const uintptr_t end = (at + size) & ~(kLargePageSize - 1);
  if (end > begin) madvise(static_cast<char*>(block) + (begin - at), end - begin, MADV_HUGEPAGE);
}

// The length of a mapping that holds `size` bytes: whole pages.
size_t MappedLength(size_t size) {
  static const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return (size + page - 1) / page * page;
}

}  // namespace

TMemoryBlock::~TMemoryBlock() { Release(); }

TMemoryBlock::TMemoryBlock(TMemoryBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)),
      mapped_(std::exchange(other.mapped_, false)) {}

TMemoryBlock& TMemoryBlock::operator=(TMemoryBlock&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    capacity_ = std::exchange(other.capacity_, 0);
    mapped_ = std::exchange(other.mapped_, false);
  }
  return *this;
}

void TMemoryBlock::Release() noexcept {
  if (mapped_) {
    munmap(data_, MappedLength(capacity_));
  } else {
    std::free(data_);
  }
}

void TMemoryBlock::Allocate(size_t capacity) {
  if (capacity == 0) {
    Clear();
    return;
  }
  void* block = nullptr;
  if (capacity >= kLargeBlockSize) {
    if (capacity > SIZE_MAX - kLargePageSize) throw std::bad_alloc();
    capacity = (capacity + kLargePageSize - 1) & ~(kLargePageSize - 1);
    block = std::aligned_alloc(kLargePageSize, capacity);  // a multiple of the alignment
    if (block != nullptr) madvise(block, capacity, MADV_HUGEPAGE);
  } else {
    block = std::malloc(capacity);
  }
  if (block == nullptr) throw std::bad_alloc();
  Take(block, capacity, false);
}

void TMemoryBlock::AllocateZeroed(size_t capacity) {
  if (capacity < kLargeBlockSize) {
    if (capacity == 0) {
      Clear();
      return;
    }
    void* block = std::calloc(1, capacity);
    if (block == nullptr) throw std::bad_alloc();
    Take(block, capacity, false);
    return;
  }
  if (capacity > SIZE_MAX - 2 * kLargePageSize) throw std::bad_alloc();
  capacity = (capacity + kLargePageSize - 1) & ~(kLargePageSize - 1);
  // One large page more than needed, so that an aligned run of `capacity` bytes lies inside; the
  // pages before and after it are given back.
  const size_t length = capacity + kLargePageSize;
  void* mapping = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) throw std::bad_alloc();
  char* const first = static_cast<char*>(mapping);
  const auto misalignment = reinterpret_cast<uintptr_t>(first) & (kLargePageSize - 1);
  const size_t head = misalignment == 0 ? 0 : kLargePageSize - misalignment;
  char* const begin = first + head;
  if (head > 0) munmap(first, head);
  if (length > head + capacity) munmap(begin + capacity, length - head - capacity);
  madvise(begin, capacity, MADV_HUGEPAGE);
  Take(begin, capacity, true);
}

void TMemoryBlock::Take(void* block, size_t capacity, bool mapped) noexcept {
  Release();
  data_ = static_cast<char*>(block);
  capacity_ = capacity;
  mapped_ = mapped;
}

void TMemoryBlock::Resize(size_t capacity) {
  if (data_ == nullptr || capacity == 0) {
    Allocate(capacity);
    return;
  }
  if (capacity == capacity_) return;
  if (mapped_) {
    void* block = mremap(data_, MappedLength(capacity_), MappedLength(capacity), MREMAP_MAYMOVE);
    if (block == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<char*>(block);
    capacity_ = capacity;
    AdviseLargePages(data_, capacity_);
    return;
  }
  // realloc moves a large block by remapping its pages rather than copying them.
  void* block = std::realloc(data_, capacity);
  if (block == nullptr) throw std::bad_alloc();
  data_ = static_cast<char*>(block);
  capacity_ = capacity;
  AdviseLargePages(data_, capacity_);
}

void TMemoryBlock::ShrinkTo(size_t capacity) noexcept {
  if (capacity >= capacity_) return;
  if (capacity == 0) {
    Clear();
    return;
  }
  if (mapped_) {
    const size_t keep = MappedLength(capacity);
    const size_t length = MappedLength(capacity_);
    if (keep < length) munmap(data_ + keep, length - keep);
    capacity_ = capacity;
    return;
  }
  void* block = std::realloc(data_, capacity);
  if (block == nullptr) return;  // the larger block stays valid
  data_ = static_cast<char*>(block);
  capacity_ = capacity;
}

void TMemoryBlock::Clear() noexcept {
  Release();
  data_ = nullptr;
  capacity_ = 0;
  mapped_ = false;
}

// ----- TStream -----

int64_t TStream::Position() { return Seek(0, soCurrent); }

void TStream::SetPosition(int64_t position) { Seek(position, soBeginning); }

void TStream::ReadBuffer(void* buffer, int64_t count) {
  CheckCount(count);
  char* p = static_cast<char*>(buffer);
  while (count > 0) {
    const int64_t n = Read(p, count);
    if (n <= 0) throw EReadError();
    p += n;
    count -= n;
  }
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  CheckCount(count);
  const char* p = static_cast<const char*>(buffer);
  while (count > 0) {
    const int64_t n = Write(p, count);
    if (n <= 0) throw EWriteError();
    p += n;
    count -= n;
  }
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  CheckCount(count);
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  std::vector<char> buffer(static_cast<size_t>(std::min(count, kCopyChunkSize)));
  for (int64_t left = count; left > 0;) {
    const int64_t n = std::min(left, kCopyChunkSize);
    source.ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    left -= n;
  }
  return count;
}

std::string TStream::ReadString(int64_t count) {
  CheckCount(count);
  std::string bytes;
  while (static_cast<int64_t>(bytes.size()) < count) {
    const size_t old_size = bytes.size();
    const int64_t n = std::min(count - static_cast<int64_t>(old_size), kCopyChunkSize);
    GrowString(bytes, old_size + static_cast<size_t>(n));
    ReadBuffer(bytes.data() + old_size, n);
  }
  return bytes;
}

void TStream::WriteString(std::string_view bytes) {
  WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void TStream::CheckCount(int64_t count) {
  if (count < 0) throw EStreamError(FormatMessage(SNegativeCount, {std::to_string(count)}));
}

void TStream::CheckSize(int64_t size) {
  if (size < 0) throw EStreamError(FormatMessage(SNegativeSize, {std::to_string(size)}));
}

// ----- TMemoryStream -----

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  CheckCount(count);
  const int64_t available = size_ - position_;
  if (count == 0 || available <= 0) return 0;
  const int64_t n = std::min(count, available);
  std::memcpy(buffer, block_.Data() + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  CheckCount(count);
  if (count == 0) return 0;
  int64_t end = 0;
  if (!CheckedAdd(position_, count, &end)) throw EStreamError(SPositionOutOfRange);
  if (end > size_) {
    Reserve(end);
    // The gap between the old end and the position reads as zeros; the rest is written now.
    if (position_ > size_)
      std::memset(block_.Data() + size_, 0, static_cast<size_t>(position_ - size_));
    size_ = end;
  }
  std::memcpy(block_.Data() + position_, buffer, static_cast<size_t>(count));
  position_ = end;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = 0;
  switch (origin) {
    case soBeginning:
      base = 0;
      break;
    case soCurrent:
      base = position_;
      break;
    case soEnd:
      base = size_;
      break;
    default:
      ThrowInvalidOrigin(origin);
  }
  int64_t position = 0;
  if (!CheckedAdd(base, offset, &position)) throw EStreamError(SPositionOutOfRange);
  if (position < 0) {
    throw EStreamError(FormatMessage(SSeekBeforeBeginning, {std::to_string(position)}));
  }
  position_ = position;
  return position_;
}

int64_t TMemoryStream::Size() const { return size_; }

void TMemoryStream::SetSize(int64_t size) {
  CheckSize(size);
  if (size > size_) {
    Reserve(size);
    std::memset(block_.Data() + size_, 0, static_cast<size_t>(size - size_));
  }
  size_ = size;
  position_ = std::min(position_, size);
}

namespace {
// What Memory() shows of a stream without a block.
char empty_memory[1] = {};
}  // namespace

const char* TMemoryStream::Memory() const {
  return block_.Data() != nullptr ? block_.Data() : empty_memory;
}

char* TMemoryStream::Memory() { return block_.Data() != nullptr ? block_.Data() : empty_memory; }

std::string_view TMemoryStream::Bytes() const { return {Memory(), static_cast<size_t>(size_)}; }

void TMemoryStream::Clear() {
  block_.Clear();
  size_ = 0;
  position_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& source) {
  source.SetPosition(0);
  const int64_t size = source.Size();
  CheckCount(size);  // as ReadString would
  // One block of the claimed size, read into directly: no growth, no second copy. A size that
  // cannot be had at once is read in chunks into a block that grows with them, which fails where
  // the data or the memory ends.
  TMemoryBlock bytes;
  bool allocated = true;
  try {
    bytes.Allocate(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    allocated = false;
  }
  // Makes the block hold `end` bytes, growing it geometrically.
  const auto make_room = [&bytes](size_t end) {
    if (end > bytes.Capacity()) bytes.Resize(std::max(end, 2 * bytes.Capacity()));
  };
  int64_t done = 0;
  while (done < size) {
    const int64_t n = allocated ? size - done : std::min(size - done, kCopyChunkSize);
    if (!allocated) make_room(static_cast<size_t>(done + n));
    const int64_t got = source.Read(bytes.Data() + done, n);
    if (got <= 0) {
      const std::string counts[] = {std::to_string(done), std::to_string(size)};
      if (const auto* file = dynamic_cast<const TFileStream*>(&source)) {
        throw EReadError(FormatMessage(SFileEndedEarly, {file->FileName(), counts[0], counts[1]}));
      }
      throw EReadError(FormatMessage(SStreamEndedEarly, {counts[0], counts[1]}));
    }
    done += got;
  }
  // What follows the claimed size: all of a source that cannot tell its size, the growth of one
  // that grows. It is first read aside, so that a source that ends where it said costs no growth.
  std::vector<char> chunk;
  for (;;) {
    if (chunk.empty()) chunk.resize(static_cast<size_t>(kCopyChunkSize));
    const int64_t got = source.Read(chunk.data(), kCopyChunkSize);
    if (got <= 0) break;
    make_room(static_cast<size_t>(done + got));
    std::memcpy(bytes.Data() + done, chunk.data(), static_cast<size_t>(got));
    done += got;
  }
  block_ = std::move(bytes);
  size_ = done;
  position_ = 0;
}

void TMemoryStream::LoadFromFile(const std::string& file_name) {
  TFileStream file(file_name, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

void TMemoryStream::SaveToStream(TStream& dest) const { dest.WriteBuffer(Memory(), size_); }

void TMemoryStream::SaveToFile(const std::string& file_name) const {
  TFileStream file(file_name, fmCreate);
  SaveToStream(file);
}

void TMemoryStream::Reserve(int64_t size) {
  const auto wanted = static_cast<size_t>(size);
  const size_t capacity = block_.Capacity();
  if (wanted <= capacity) return;
  try {
    block_.Resize(std::max(wanted, capacity <= SIZE_MAX / 2 ? 2 * capacity : SIZE_MAX));
  } catch (const std::bad_alloc&) {
    throw EStreamError(SMemoryStreamError);
  }
}

// ----- TFileStream -----

namespace {

// The lock that a file stream takes (flock operation), or 0 for none.
int LockFor(bool writes, uint16_t share) {
  if (share == fmShareDenyNone) return 0;
  if (share == fmShareExclusive || writes) return LOCK_EX;
  if (share == fmShareDenyWrite) return LOCK_SH;
  return 0;
}

// Takes `operation` (LOCK_SH or LOCK_EX) on `fd` without waiting; returns 0 or the reason.
int TryLock(int fd, int operation) {
  while (flock(fd, operation | LOCK_NB) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace

TFileStream::TFileStream(const std::string& file_name, uint16_t mode) : file_name_(file_name) {
  const bool create = (mode & fmCreate) == fmCreate;
  const uint16_t access = mode & 0x0003;
  const uint16_t share = mode & 0x00F0;
  const auto fail = [&](const std::string& reason) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (create) throw EFCreateError(file_name_, reason);
    throw EFOpenError(file_name_, reason);
  };

  const bool mode_valid = ((mode & 0xFF00) == 0 || create) && (mode & 0x000C) == 0 &&
                          (create || access != 0x0003) &&
                          (share == 0 || share == fmShareExclusive || share == fmShareDenyWrite ||
                           share == fmShareDenyNone);
  if (!mode_valid) fail(SystemReason(EINVAL));

  int flags = O_CLOEXEC;
  if (create) {
    // No O_TRUNC: the file is truncated only once the lock is held.
    flags |= O_RDWR | O_CREAT;
  } else if (access == fmOpenWrite) {
    flags |= O_WRONLY;
  } else if (access == fmOpenReadWrite) {
    flags |= O_RDWR;
  } else {
    flags |= O_RDONLY;
  }
  do {
    fd_ = ::open(file_name_.c_str(), flags, 0666);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) fail(SystemReason(errno));

  struct stat info;
  if (::fstat(fd_, &info) != 0) fail(SystemReason(errno));
  if (S_ISDIR(info.st_mode)) fail(SystemReason(EISDIR));
  seekable_ = ::lseek(fd_, 0, SEEK_CUR) >= 0;

  const int lock = LockFor(create || access != fmOpenRead, share);
  if (lock != 0) {
    const int error = TryLock(fd_, lock);
    if (error == EWOULDBLOCK) fail(SFileInUse);
    if (error != 0) fail(SystemReason(error));
  }
  if (create && ::ftruncate(fd_, 0) != 0) fail(SystemReason(errno));
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

void TFileStream::Close() {
  if (fd_ < 0) return;
  // The descriptor is released whatever close returns (also on EINTR), so it is never retried.
  const int result = ::close(std::exchange(fd_, -1));
  if (result != 0 && errno != EINTR)
    throw EWriteError(FormatMessage(SFileWriteError, {SystemReason(errno)}));
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
  CheckCount(count);
  const size_t n = static_cast<size_t>(std::min(count, kMaxSystemTransfer));
  ssize_t done = 0;
  do {
    done = ::read(fd_, buffer, n);
  } while (done < 0 && errno == EINTR);
  if (done < 0) throw EReadError(FormatMessage(SFileReadError, {SystemReason(errno)}));
  moved_ += done;
  return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  CheckCount(count);
  const size_t n = static_cast<size_t>(std::min(count, kMaxSystemTransfer));
  ssize_t done = 0;
  do {
    done = ::write(fd_, buffer, n);
  } while (done < 0 && errno == EINTR);
  if (done < 0) throw EWriteError(FormatMessage(SFileWriteError, {SystemReason(errno)}));
  moved_ += done;
  return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  int whence = SEEK_SET;
  switch (origin) {
    case soBeginning:
      whence = SEEK_SET;
      break;
    case soCurrent:
      whence = SEEK_CUR;
      break;
    case soEnd:
      whence = SEEK_END;
      break;
    default:
      ThrowInvalidOrigin(origin);
  }
  if (!seekable_) {
    // Staying where the stream is needs no seek; going anywhere else cannot be done.
    const bool stays =
        (origin == soCurrent && offset == 0) || (origin == soBeginning && offset == moved_);
    if (!stays) throw EStreamError(FormatMessage(SFileSeekError, {SystemReason(ESPIPE)}));
    return moved_;
  }
  const off_t position = ::lseek(fd_, static_cast<off_t>(offset), whence);
  if (position < 0) throw EStreamError(FormatMessage(SFileSeekError, {SystemReason(errno)}));
  return static_cast<int64_t>(position);
}

int64_t TFileStream::Size() const {
  struct stat info;
  if (::fstat(fd_, &info) != 0) {
    throw EStreamError(FormatMessage(SFileSeekError, {SystemReason(errno)}));
  }
  return static_cast<int64_t>(info.st_size);
}

void TFileStream::SetSize(int64_t size) {
  CheckSize(size);
  const int64_t position = Position();
  int result = 0;
  do {
    result = ::ftruncate(fd_, static_cast<off_t>(size));
  } while (result != 0 && errno == EINTR);
  if (result != 0) throw EWriteError(FormatMessage(SFileWriteError, {SystemReason(errno)}));
  if (position > size) Seek(size, soBeginning);
}

const std::string& TFileStream::FileName() const { return file_name_; }

}  // namespace kivo
