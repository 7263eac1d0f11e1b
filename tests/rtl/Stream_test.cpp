/*
 * Tests TMemoryStream, TMemoryBlock, the operations every TStream shares, and TFileStream,
 * checking results, positions and the exact text of each exception. Pattern builds distinct byte
 * runs, Fill preloads a memory stream and puts its position, and SystemText gives the errno text
 * that the file messages are expected to end with. FailingStream from the support code gives
 * sources and destinations that fail once a byte limit is reached, so CopyFrom and LoadFromStream
 * can be made to fail at each chunk boundary. Each file test works in its own temporary directory,
 * created in SetUp and removed in TearDown.
 */
#include "kivo/rtl/Stream.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "kivo/rtl/Exceptions.h"
#include "support/Errors.h"
#include "support/FailingStream.h"

namespace kivo {
namespace {

namespace fs = std::filesystem;
using testing::FailingStream;
using testing::Raises;

// The chunk size TStream copies in; sizes are picked on, just below and just above it and its
// multiples, so that copies end exactly on a chunk boundary and on either side of one.
constexpr int64_t kChunk = TStream::kCopyChunkSize;

// `size` bytes that cover every byte value, NUL included, without repeating every 256 bytes.
std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  // Index 1 gives 131 and index 2 gives 262 & 0xFF = 6. The added i / 251 grows by at least one
  // across any 256 indices, so byte i and byte i + 256 differ, and a chunk copied to the wrong
  // place shows up as a mismatch.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
  return bytes;
}

// Writes the bytes at the stream's current position and then moves the position, so a test can
// start reading or writing in the middle of known contents. It returns the same stream.
TMemoryStream& Fill(TMemoryStream& stream, std::string_view bytes, int64_t position) {
  stream.WriteString(bytes);
  stream.SetPosition(position);
  return stream;
}

// The system's text for an errno value, as std::strerror gives it; the file stream messages are
// expected to end with it.
std::string SystemText(int error) { return std::strerror(error); }

// ----- TMemoryStream -----

TEST(MemoryStream, ReadsAndWritesAtThePosition) {
  TMemoryStream s;
  EXPECT_EQ(s.Write("hello", 5), 5);
  EXPECT_EQ(s.Position(), 5);
  EXPECT_EQ(s.Size(), 5);

  char buffer[8] = {};
  s.SetPosition(1);
  EXPECT_EQ(s.Read(buffer, 3), 3);
  EXPECT_EQ(std::string(buffer, 3), "ell");
  // After position 4 only one byte is left, so a read of 8 returns 1 and leaves the position at 5.
  EXPECT_EQ(s.Read(buffer, 8), 1);  // short near the end
  EXPECT_EQ(buffer[0], 'o');
  EXPECT_EQ(s.Read(buffer, 8), 0);  // at the end
  EXPECT_EQ(s.Position(), 5);

  s.SetPosition(2);
  // Writing four bytes at position 2 of a 5-byte stream replaces bytes 2 to 4 and makes the size
  // 6.
  EXPECT_EQ(s.Write("LLO!", 4), 4);  // overwrites three bytes, appends one
  EXPECT_EQ(s.Bytes(), "heLLO!");
  EXPECT_EQ(std::string(s.Memory(), static_cast<size_t>(s.Size())), "heLLO!");
  EXPECT_EQ(s.Position(), 6);
}

TEST(MemoryStream, SeeksFromEachOrigin) {
  struct Row {
    const char* name;
    int64_t offset;
    TSeekOrigin origin;
    int64_t position;
  } rows[] = {
      {"from the beginning", 3, soBeginning, 3},
      {"to the beginning", 0, soBeginning, 0},
      {"forward from the position", 2, soCurrent, 6},
      {"back to the first byte", -4, soCurrent, 0},
      {"to the end", 0, soEnd, 10},
      {"back from the end", -1, soEnd, 9},
      {"past the end", 5, soEnd, 15},
  };
  // Each row starts from a fresh 10-byte stream at position 4, so soCurrent offsets count from 4:
  // 2 gives 6 and -4 gives 0. A seek past the end moves the position but leaves the size at 10.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TMemoryStream s;
    Fill(s, "0123456789", 4);
    EXPECT_EQ(s.Seek(row.offset, row.origin), row.position);
    EXPECT_EQ(s.Position(), row.position);
    EXPECT_EQ(s.Size(), 10);
  }
}

TEST(MemoryStream, SeekBeforeTheBeginningFailsAndKeepsThePosition) {
  struct Row {
    int64_t offset;
    TSeekOrigin origin;
    const char* message;
  } rows[] = {
      {-1, soBeginning, "Seek before the beginning of the stream (-1)"},
      {-5, soCurrent, "Seek before the beginning of the stream (-1)"},
      {-13, soEnd, "Seek before the beginning of the stream (-3)"},
      {std::numeric_limits<int64_t>::min(), soCurrent,
       "Seek before the beginning of the stream (-9223372036854775804)"},
      {std::numeric_limits<int64_t>::max(), soCurrent, "Stream position out of range"},
      {0, static_cast<TSeekOrigin>(7), "Invalid seek origin (7)"},
  };
  // The message gives the position the seek would reach: -5 from 4 is -1, -13 from the end at 10
  // is -3, and INT64_MIN from 4 is INT64_MIN + 4. INT64_MAX from 4 would overflow, so it is
  // reported as out of range instead. An origin outside the enum has its own message. In every
  // case the position must stay at 4.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message + (" at offset " + std::to_string(row.offset)));
    TMemoryStream s;
    Fill(s, "0123456789", 4);
    EXPECT_TRUE(Raises<EStreamError>([&] { s.Seek(row.offset, row.origin); }, row.message));
    EXPECT_EQ(s.Position(), 4);
  }
}

TEST(MemoryStream, WritingPastTheEndFillsTheGapWithZeros) {
  TMemoryStream s;
  s.WriteString("ab");
  EXPECT_EQ(s.Seek(3, soEnd), 5);
  char c = 'x';
  EXPECT_EQ(s.Read(&c, 1), 0);  // reading past the end neither fails nor extends
  EXPECT_EQ(s.Size(), 2);
  // Writing at position 5 of a 2-byte stream zero-fills bytes 2 to 4 before putting 'z' at 5.
  s.WriteString("z");
  EXPECT_EQ(s.Bytes(), std::string("ab\0\0\0z", 6));
  EXPECT_EQ(s.Position(), 6);
}

TEST(MemoryStream, SetSizeTruncatesExtendsAndClampsThePosition) {
  TMemoryStream s;
  s.WriteString("abcdef");
  s.SetSize(3);
  EXPECT_EQ(s.Bytes(), "abc");
  EXPECT_EQ(s.Position(), 3);  // was past the new end

  s.SetPosition(1);
  // Growing keeps position 1 and fills the three new bytes with zeros.
  s.SetSize(5);
  EXPECT_EQ(s.Bytes(), std::string("abc\0\0", 5));
  EXPECT_EQ(s.Position(), 1);

  s.Clear();
  EXPECT_EQ(s.Size(), 0);
  EXPECT_EQ(s.Position(), 0);
  EXPECT_EQ(s.Bytes(), "");
  // Even at size 0, Clear is expected to leave Memory non-null.
  EXPECT_NE(s.Memory(), nullptr);
}

TEST(MemoryStream, LoadFromStreamTakesTheWholeSourceWhateverItsPosition) {
  TMemoryStream source;
  Fill(source, "abcdef", 4);
  TMemoryStream s;
  Fill(s, "old content", 3);

  // The source is at position 4, yet all six bytes are loaded and the source ends at its end. The
  // old contents are replaced and the position goes back to 0.
  s.LoadFromStream(source);
  EXPECT_EQ(s.Bytes(), "abcdef");
  EXPECT_EQ(s.Position(), 0);
  EXPECT_EQ(source.Position(), 6);
}

TEST(MemoryStream, LoadFromStreamLeavesTheStreamUnchangedWhenTheSourceFails) {
  // A 100-byte source whose reads fail after 50 bytes and whose writes never fail.
  FailingStream source(Pattern(100), 50, FailingStream::kNever);
  TMemoryStream s;
  Fill(s, "keep", 2);
  // The load either completes or leaves the destination's bytes and position exactly as they were.
  EXPECT_TRUE(Raises<EReadError>([&] { s.LoadFromStream(source); }, "Stream read error"));
  EXPECT_EQ(s.Bytes(), "keep");
  EXPECT_EQ(s.Position(), 2);
}

TEST(MemoryStream, SaveToStreamWritesEveryByteAtTheDestinationPosition) {
  TMemoryStream s;
  Fill(s, "abc", 2);
  TMemoryStream dest;
  Fill(dest, "0123", 1);
  // SaveToStream writes from its first byte whatever its own position 2. It overwrites dest from
  // position 1 and grows dest to 4 bytes, and its own position does not change.
  s.SaveToStream(dest);
  EXPECT_EQ(dest.Bytes(), "0abc");
  EXPECT_EQ(dest.Position(), 4);
  EXPECT_EQ(s.Position(), 2);
}

// ----- TMemoryBlock, and memory streams of large-page size -----

TEST(MemoryBlock, SmallBlocksAreExactAndLargeOnesWholeAlignedLargePages) {
  // Below kLargeBlockSize the capacity is exactly what was asked. From kLargeBlockSize up it is
  // rounded up to whole kLargePageSize units: kLargeBlockSize stays as it is, while
  // kLargeBlockSize + 1 becomes kLargeBlockSize + kLargePageSize. A request of 0 gives no data at
  // all.
  const struct {
    size_t asked;
    size_t capacity;
  } rows[] = {
      {0, 0},
      {1, 1},
      {kLargeBlockSize - 1, kLargeBlockSize - 1},
      {kLargeBlockSize, kLargeBlockSize},
      {kLargeBlockSize + 1, kLargeBlockSize + kLargePageSize},
      {3 * kLargePageSize - 7, 3 * kLargePageSize},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.asked);
    TMemoryBlock block;
    block.Allocate(row.asked);
    EXPECT_EQ(block.Capacity(), row.capacity);
    EXPECT_EQ(block.Data() == nullptr, row.asked == 0);
    if (row.asked >= kLargeBlockSize) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(block.Data()) % kLargePageSize, 0U);
    }
    // Writing over the whole reported capacity lets a memory checker catch a block shorter than
    // Capacity says.
    if (row.capacity > 0) std::memset(block.Data(), 0x5A, block.Capacity());  // all of it is ours
  }
}

// Growing, shrinking and moving keep the first bytes, across the size where large pages start.
TEST(MemoryBlock, ResizeShrinkAndMoveKeepTheFirstBytes) {
  const std::string bytes = Pattern(kLargeBlockSize + 3);
  auto prefix = [](const TMemoryBlock& b, size_t n) { return std::string(b.Data(), n); };
  TMemoryBlock block;
  block.Resize(100);  // an empty block is allocated
  ASSERT_EQ(block.Capacity(), 100U);
  std::memcpy(block.Data(), bytes.data(), 100);
  // Growing from 100 bytes to past kLargeBlockSize crosses into page-rounded sizes, and the first
  // 100 bytes must come along.
  block.Resize(bytes.size());
  EXPECT_EQ(block.Capacity(), bytes.size());
  EXPECT_EQ(prefix(block, 100), bytes.substr(0, 100));
  std::memcpy(block.Data(), bytes.data(), bytes.size());
  block.Resize(2 * bytes.size());
  EXPECT_EQ(prefix(block, bytes.size()), bytes);
  // Shrinking sets the capacity to exactly what is asked, even when that is not a whole number of
  // pages.
  block.ShrinkTo(kLargePageSize + 1);
  EXPECT_EQ(block.Capacity(), kLargePageSize + 1);
  EXPECT_EQ(prefix(block, kLargePageSize + 1), bytes.substr(0, kLargePageSize + 1));
  block.ShrinkTo(2 * kLargePageSize);  // not below the capacity: nothing
  EXPECT_EQ(block.Capacity(), kLargePageSize + 1);

  // Move construction leaves the source empty. Move assignment replaces the 5-byte block that the
  // destination held with the moved storage.
  TMemoryBlock moved(std::move(block));
  EXPECT_EQ(block.Data(), nullptr);  // NOLINT(bugprone-use-after-move): moved-from is empty
  EXPECT_EQ(block.Capacity(), 0U);
  EXPECT_EQ(prefix(moved, 10), bytes.substr(0, 10));
  TMemoryBlock assigned;
  assigned.Allocate(5);
  assigned = std::move(moved);
  EXPECT_EQ(assigned.Capacity(), kLargePageSize + 1);
  EXPECT_EQ(prefix(assigned, 10), bytes.substr(0, 10));
  // Resizing to 0 leaves no data pointer, as Allocate(0) does.
  assigned.Resize(0);
  EXPECT_EQ(assigned.Data(), nullptr);
}

// A zeroed block is zero whatever the block held before, has the capacities of Allocate, and
// grows, shrinks and moves keeping its first bytes, small or mapped from the system.
TEST(MemoryBlock, ZeroedBlocksAreZeroAndBehaveAsOthers) {
  const struct {
    size_t asked;
    size_t capacity;
  } rows[] = {
      {0, 0},
      {1, 1},
      {kLargeBlockSize - 1, kLargeBlockSize - 1},
      {kLargeBlockSize, kLargeBlockSize},
      {kLargeBlockSize + 1, kLargeBlockSize + kLargePageSize},
      {3 * kLargePageSize - 7, 3 * kLargePageSize},
  };
  const auto zero = [](const TMemoryBlock& b) {
    return std::all_of(b.Data(), b.Data() + b.Capacity(), [](char c) { return c == 0; });
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.asked);
    {
      TMemoryBlock dirty;  // freed bytes that a new block of the size may reuse
      dirty.Allocate(row.asked);
      if (row.asked > 0) std::memset(dirty.Data(), 0x5A, dirty.Capacity());
    }
    TMemoryBlock block;
    // A large block full of non-zero bytes is replaced by AllocateZeroed, so the zeros cannot come
    // from storage that just happened to be fresh.
    block.Allocate(kLargeBlockSize + 5);  // a block that held bytes, replaced
    std::memset(block.Data(), 0x5A, block.Capacity());
    block.AllocateZeroed(row.asked);
    EXPECT_EQ(block.Capacity(), row.capacity);
    EXPECT_EQ(block.Data() == nullptr, row.asked == 0);
    if (row.asked >= kLargeBlockSize) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(block.Data()) % kLargePageSize, 0U);
    }
    EXPECT_TRUE(zero(block));
    if (row.capacity == 0) continue;
    const std::string bytes = Pattern(row.capacity);
    std::memcpy(block.Data(), bytes.data(), bytes.size());
    // The pattern must survive growth to twice the capacity plus 3, a size that is not
    // page-aligned.
    block.Resize(2 * row.capacity + 3);
    EXPECT_EQ(block.Capacity(), 2 * row.capacity + 3);
    EXPECT_TRUE(std::string(block.Data(), bytes.size()) == bytes);
    // Half plus one never goes to 0: a capacity of 1 shrinks to 1, which ShrinkTo leaves as it is.
    block.ShrinkTo(row.capacity / 2 + 1);
    EXPECT_EQ(block.Capacity(), row.capacity / 2 + 1);
    EXPECT_TRUE(std::string(block.Data(), block.Capacity()) == bytes.substr(0, block.Capacity()));
    TMemoryBlock moved(std::move(block));
    EXPECT_EQ(block.Data(), nullptr);  // NOLINT(bugprone-use-after-move): moved-from is empty
    EXPECT_TRUE(std::string(moved.Data(), moved.Capacity()) == bytes.substr(0, moved.Capacity()));
    moved.AllocateZeroed(row.asked);  // over a mapped or a small block alike
    EXPECT_TRUE(zero(moved));
    moved.Resize(0);
    EXPECT_EQ(moved.Data(), nullptr);
  }
}

TEST(MemoryStream, LargeContentsSurviveLoadingGrowthAndResizing) {
  const std::string bytes = Pattern(kLargeBlockSize + 12345);
  TMemoryStream source;
  // The source sits at 17 to show that the load still starts from the source's first byte.
  Fill(source, bytes, 17);
  TMemoryStream loaded;
  loaded.LoadFromStream(source);
  EXPECT_TRUE(loaded.Bytes() == bytes);

  // Chunk by chunk past the large size, with a gap before the last chunk.
  TMemoryStream grown;
  // Each write extends the stream by at most one chunk, so it grows many times before and after it
  // passes kLargeBlockSize.
  for (size_t at = 0; at < bytes.size(); at += kChunk) {
    grown.WriteString(std::string_view(bytes).substr(at, kChunk));
  }
  // The next write starts three bytes past the end, so those three bytes must be zero-filled
  // before "end".
  grown.Seek(3, soEnd);
  grown.WriteString("end");
  EXPECT_TRUE(grown.Bytes() == bytes + std::string(3, '\0') + "end");
  // Cutting to 5 bytes and growing back to kLargeBlockSize must give zeros after the first five
  // bytes, not the bytes that were there before.
  grown.SetSize(5);
  grown.SetSize(kLargeBlockSize);
  EXPECT_EQ(grown.Bytes().substr(0, 5), bytes.substr(0, 5));
  EXPECT_EQ(grown.Bytes().find_first_not_of('\0', 5), std::string_view::npos);
}

// A source that announces more bytes than it has: read where the announced size can be had at
// once, in chunks where it cannot; either way the stream is left as it was.
TEST(MemoryStream, LoadFromASourceThatEndsBeforeItsSizeFailsAndChangesNothing) {
  class Announcing : public TMemoryStream {
   public:
    // Holds the given bytes, but its Size reports the size it was built with, which is the figure
    // the load is tested against.
    Announcing(std::string_view bytes, int64_t size) : size_(size) { WriteString(bytes); }
    int64_t Size() const override { return size_; }

   private:
    int64_t size_;
  };
  std::vector<int64_t> sizes = {2 * kChunk, int64_t{kLargeBlockSize}};
#ifndef __SANITIZE_ADDRESS__  // AddressSanitizer reports an allocation this large, not fails it
  sizes.push_back(int64_t{1} << 50);
#endif
  for (int64_t size : sizes) {
    SCOPED_TRACE(size);
    // The source really holds kChunk + 1 bytes, the 65537 in the expected message, so kChunk is
    // 65536 here.
    Announcing source(Pattern(kChunk + 1), size);
    TMemoryStream s;
    Fill(s, "keep", 2);
    EXPECT_TRUE(Raises<EReadError>(
        [&] { s.LoadFromStream(source); },
        "Stream read error. The data ended after 65537 of " + std::to_string(size) + " bytes"));
    // Whichever path the load takes, the destination keeps "keep" and position 2.
    EXPECT_TRUE(s.Bytes() == "keep");
    EXPECT_EQ(s.Position(), 2);
  }
}

// A source that claims fewer bytes than it has — none, as a pipe or a /proc file does, or fewer
// because it grows while it is read — is read to its end all the same.
TEST(MemoryStream, LoadFromASourceThatClaimsLessReadsItToItsEnd) {
  class Claiming : public TMemoryStream {
   public:
    Claiming(std::string_view bytes, int64_t claim) : claim_(claim) { WriteString(bytes); }
    // Size reports claim_, which is less than the bytes actually held.
    int64_t Size() const override { return claim_; }

   private:
    int64_t claim_;
  };
  const std::string bytes = Pattern(3 * kChunk + 5);
  // Claims of 0, 1, one chunk, and one byte short of the real 3 * kChunk + 5 bytes. In each case
  // the load must keep reading past the claimed size, and end at position 0 with every byte.
  for (const int64_t claim : {int64_t{0}, int64_t{1}, kChunk, 3 * kChunk + 4}) {
    SCOPED_TRACE(claim);
    Claiming source(bytes, claim);
    TMemoryStream s;
    s.LoadFromStream(source);
    EXPECT_TRUE(s.Bytes() == bytes);
    EXPECT_EQ(s.Position(), 0);
  }
}

// ----- TStream operations -----

TEST(Stream, NegativeCountsAndSizesAreRejected) {
  struct Row {
    const char* name;
    std::function<void(TMemoryStream&)> call;
    const char* message;
  } rows[] = {
      {"Read", [](TMemoryStream& s) { s.Read(nullptr, -1); }, "Negative stream byte count (-1)"},
      {"Write", [](TMemoryStream& s) { s.Write("", -1); }, "Negative stream byte count (-1)"},
      {"ReadBuffer", [](TMemoryStream& s) { s.ReadBuffer(nullptr, -2); },
       "Negative stream byte count (-2)"},
      {"WriteBuffer", [](TMemoryStream& s) { s.WriteBuffer("", -3); },
       "Negative stream byte count (-3)"},
      {"ReadString", [](TMemoryStream& s) { s.ReadString(-4); }, "Negative stream byte count (-4)"},
      {"CopyFrom",
       [](TMemoryStream& s) {
         TMemoryStream source;
         source.WriteString("xyz");
         s.CopyFrom(source, -5);
       },
       "Negative stream byte count (-5)"},
      {"SetSize", [](TMemoryStream& s) { s.SetSize(-6); }, "Negative stream size (-6)"},
  };
  // Every call must fail before it acts: after each one the 3-byte stream still holds "abc" at
  // position 1.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TMemoryStream s;
    Fill(s, "abc", 1);
    EXPECT_TRUE(Raises<EStreamError>([&] { row.call(s); }, row.message));
    EXPECT_EQ(s.Bytes(), "abc");
    EXPECT_EQ(s.Position(), 1);
  }
}

TEST(Stream, ReadBufferPastTheEndFailsWithoutTouchingTheBytesBeyond) {
  TMemoryStream s;
  Fill(s, "abcde", 3);
  char buffer[6] = "xxxxx";
  // From position 3 only two bytes remain for the four asked. Those two are copied into the buffer
  // before the exception, so "de" replaces the first two x's and the rest stay.
  EXPECT_TRUE(Raises<EReadError>([&] { s.ReadBuffer(buffer, 4); }, "Stream read error"));
  EXPECT_STREQ(buffer, "dexxx");

  s.SetPosition(1);
  s.ReadBuffer(buffer, 4);
  EXPECT_STREQ(buffer, "bcdex");
  s.ReadBuffer(buffer, 0);  // nothing to read, also at the end
}

TEST(Stream, ReadStringReadsExactlyAndRefusesAHugeCountWithoutAllocatingIt) {
  const std::string bytes = Pattern(3 * kChunk + 5);
  TMemoryStream s;
  Fill(s, bytes, 0);
  EXPECT_EQ(s.ReadString(7), bytes.substr(0, 7));
  // Reading exactly what remains spans several chunks and stops at the end.
  EXPECT_EQ(s.ReadString(static_cast<int64_t>(bytes.size()) - 7), bytes.substr(7));
  EXPECT_EQ(s.ReadString(0), "");

  // A length read from damaged data: the stream ends long before it.
  s.SetPosition(0);
  // A count of 2^60 must end in a read error rather than an attempt to allocate that much.
  EXPECT_TRUE(Raises<EReadError>([&] { s.ReadString(int64_t{1} << 60); }, "Stream read error"));
}

TEST(Stream, CopyFromZeroCopiesTheWholeSourceFromItsFirstByte) {
  TMemoryStream source;
  Fill(source, "0123456789", 7);
  TMemoryStream dest;
  dest.WriteString("<");
  // A count of 0 means the whole source. It is rewound from position 7, all 10 bytes are appended
  // after "<", and the source ends at 10.
  EXPECT_EQ(dest.CopyFrom(source, 0), 10);
  EXPECT_EQ(dest.Bytes(), "<0123456789");
  EXPECT_EQ(source.Position(), 10);
}

TEST(Stream, CopyFromACountStartsAtTheSourcePosition) {
  TMemoryStream source;
  Fill(source, "0123456789", 3);
  TMemoryStream dest;
  // From position 3, four bytes give "3456" and leave the source at 7.
  EXPECT_EQ(dest.CopyFrom(source, 4), 4);
  EXPECT_EQ(dest.Bytes(), "3456");
  EXPECT_EQ(source.Position(), 7);

  // Three bytes left for four asked: nothing of the short chunk is written.
  EXPECT_TRUE(Raises<EReadError>([&] { dest.CopyFrom(source, 4); }, "Stream read error"));
  EXPECT_EQ(dest.Bytes(), "3456");
}

TEST(Stream, CopyFromMovesSourcesOfEverySizeAcrossChunks) {
  // Sizes of 0 and 1 and sizes around one chunk hit the edges of the chunk loop; 3 * kChunk + 17
  // needs three full chunks and a short last one.
  for (int64_t size : {int64_t{0}, int64_t{1}, kChunk - 1, kChunk, kChunk + 1, 3 * kChunk + 17}) {
    SCOPED_TRACE("size " + std::to_string(size));
    const std::string bytes = Pattern(static_cast<size_t>(size));
    TMemoryStream source;
    // The source starts halfway through, so a whole copy has to rewind it.
    Fill(source, bytes, size / 2);

    TMemoryStream whole;
    EXPECT_EQ(whole.CopyFrom(source, 0), size);
    EXPECT_EQ(whole.Bytes(), bytes);

    // For an empty source a counted copy would be CopyFrom(source, 0), which again means the whole
    // source, so the counted case is skipped.
    if (size == 0) continue;
    source.SetPosition(0);
    TMemoryStream counted;
    EXPECT_EQ(counted.CopyFrom(source, size), size);
    EXPECT_EQ(counted.Bytes(), bytes);
  }
}

// ----- FailingStream, through CopyFrom -----

// The limits swept: every chunk boundary and a stride over the rest.
std::vector<int64_t> Limits(int64_t size) {
  // The fixed limits are 0, 1, the values around one chunk, and the values around the size, where
  // size + 1 never fails. A stride of 997 from 2 adds points in between.
  std::vector<int64_t> limits = {0, 1, kChunk - 1, kChunk, kChunk + 1, size - 1, size, size + 1};
  for (int64_t n = 2; n < size; n += 997) limits.push_back(n);
  return limits;
}

TEST(FailingStream, AFailingDestinationStopsCopyFromAtEveryLimit) {
  // One and a half chunks plus 3 bytes, so a copy takes a full chunk and a short second one.
  const int64_t size = kChunk + kChunk / 2 + 3;
  const std::string bytes = Pattern(static_cast<size_t>(size));
  for (int64_t limit : Limits(size)) {
    SCOPED_TRACE("write limit " + std::to_string(limit));
    TMemoryStream source;
    Fill(source, bytes, 0);
    FailingStream dest("", FailingStream::kNever, limit);
    // With a limit below the size the write must fail, and the destination must hold exactly the
    // first limit bytes, even when the limit falls inside a chunk.
    if (limit < size) {
      EXPECT_TRUE(Raises<EWriteError>([&] { dest.CopyFrom(source, 0); }, "Stream write error"));
      EXPECT_EQ(dest.Bytes(), bytes.substr(0, static_cast<size_t>(limit)));
    } else {
      EXPECT_EQ(dest.CopyFrom(source, 0), size);
      EXPECT_EQ(dest.Bytes(), bytes);
    }
    // Bytes written never go past the limit, or past the size when the limit is larger.
    EXPECT_EQ(dest.BytesWritten(), std::min(limit, size));
  }
}

TEST(FailingStream, AFailingSourceStopsCopyFromAtEveryLimit) {
  const int64_t size = kChunk + kChunk / 2 + 3;
  const std::string bytes = Pattern(static_cast<size_t>(size));
  for (int64_t limit : Limits(size)) {
    SCOPED_TRACE("read limit " + std::to_string(limit));
    FailingStream source(bytes, limit, FailingStream::kNever);
    TMemoryStream dest;
    // A failing source may leave the destination shorter than the limit, because a chunk that
    // cannot be read whole is not written. Whatever was written must still be a prefix of the
    // pattern.
    if (limit < size) {
      EXPECT_TRUE(Raises<EReadError>([&] { dest.CopyFrom(source, size); }, "Stream read error"));
      EXPECT_LE(dest.Size(), limit);
      EXPECT_EQ(dest.Bytes(), bytes.substr(0, static_cast<size_t>(dest.Size())));
    } else {
      EXPECT_EQ(dest.CopyFrom(source, size), size);
      EXPECT_EQ(dest.Bytes(), bytes);
    }
    // The source must not be read past its limit, or past the size when the limit is larger.
    EXPECT_EQ(source.BytesRead(), std::min(limit, size));
  }
}

// ----- TFileStream -----

class FileStream : public ::testing::Test {
 protected:
  // mkdtemp replaces the trailing XXXXXX in place, so afterwards the string's buffer holds the
  // name of the directory it created.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kivo-stream-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << SystemText(errno);
    dir_ = pattern;
  }
  void TearDown() override {
    // Removal errors are collected and ignored so that cleanup never fails a test.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
  static void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  fs::path dir_;
};

TEST_F(FileStream, SaveToFileAndLoadFromFileRoundTrip) {
  const std::string path = PathOf("round.bin");
  WriteFile(path, std::string(300000, 'x'));  // longer than what is saved: must be truncated
  const std::string bytes = Pattern(100003);
  TMemoryStream saved;
  Fill(saved, bytes, 5);
  // Saving writes every byte from the first, whatever position 5 is, and the longer old file is
  // cut to the new length.
  saved.SaveToFile(path);
  EXPECT_EQ(ReadFile(path), bytes);

  TMemoryStream loaded;
  Fill(loaded, "old", 1);
  // Loading replaces "old" and resets the position to 0.
  loaded.LoadFromFile(path);
  EXPECT_EQ(loaded.Bytes(), bytes);
  EXPECT_EQ(loaded.Position(), 0);
}

TEST_F(FileStream, ReadsWritesSeeksAndResizesTheFile) {
  const std::string path = PathOf("data.bin");
  {
    TFileStream f(path, fmCreate);
    EXPECT_EQ(f.FileName(), path);
    f.WriteString("hello world");
    EXPECT_EQ(f.Size(), 11);
    // Seek returns the new position: 11 - 5 = 6.
    EXPECT_EQ(f.Seek(-5, soEnd), 6);
    EXPECT_EQ(f.ReadString(5), "world");
    char c = 0;
    EXPECT_EQ(f.Read(&c, 1), 0);
    // Seeking 3 past the 11-byte end gives 14, and writing one byte there makes the size 15 with a
    // gap of zeros.
    EXPECT_EQ(f.Seek(3, soEnd), 14);
    f.WriteString("!");
    EXPECT_EQ(f.Size(), 15);
    f.SetSize(5);
    EXPECT_EQ(f.Position(), 5);  // was past the new end
    f.SetPosition(2);
    f.SetSize(8);
    EXPECT_EQ(f.Position(), 2);
  }
  // The file was cut to "hello" and then grown to 8 bytes with three zeros.
  EXPECT_EQ(ReadFile(path), std::string("hello\0\0\0", 8));
  {
    // Opening for read-write starts at position 0 without truncating, and the read follows the
    // one-byte write from position 1.
    TFileStream f(path, fmOpenReadWrite);
    EXPECT_EQ(f.Position(), 0);
    f.WriteString("J");
    EXPECT_EQ(f.ReadString(4), "ello");
  }
  EXPECT_EQ(ReadFile(path), std::string("Jello\0\0\0", 8));
  {
    TFileStream f(path, fmOpenRead);
    char buffer[10] = {};
    // The file holds 8 bytes, so a ReadBuffer of 9 fails.
    EXPECT_TRUE(Raises<EReadError>([&] { f.ReadBuffer(buffer, 9); }, "Stream read error"));
  }
}

TEST_F(FileStream, OpenFailuresNameTheFileAndTheReason) {
  const std::string existing = PathOf("existing.bin");
  WriteFile(existing, "abc");
  // create_error selects EFCreateError and "Cannot create file" for fmCreate opens, and
  // EFOpenError and "Cannot open file" for the rest. reason is the system text that follows the
  // quoted path.
  struct Row {
    const char* name;
    std::string path;
    uint16_t mode;
    bool create_error;
    std::string reason;
  } rows[] = {
      {"missing file", PathOf("missing.bin"), fmOpenRead, false, SystemText(ENOENT)},
      {"missing file for writing", PathOf("missing.bin"), fmOpenWrite, false, SystemText(ENOENT)},
      {"create in a missing directory", PathOf("no/such/dir/a.bin"), fmCreate, true,
       SystemText(ENOENT)},
      {"directory", dir_.string(), fmOpenRead | fmShareDenyWrite, false, SystemText(EISDIR)},
      {"create over a directory", dir_.string(), fmCreate, true, SystemText(EISDIR)},
      {"access mode 3", existing, 0x0003, false, SystemText(EINVAL)},
      {"unknown share mode", existing, fmOpenRead | 0x0030, false, SystemText(EINVAL)},
      {"stray high bits", existing, 0x0100, false, SystemText(EINVAL)},
      {"create with an unknown share mode", existing, fmCreate | 0x0080, true, SystemText(EINVAL)},
  };
  // The last four rows pass an access mode, share mode or stray bits that the stream rejects, with
  // EINVAL's text as the reason.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string message = row.create_error
                                    ? "Cannot create file \"" + row.path + "\". " + row.reason
                                    : "Cannot open file \"" + row.path + "\". " + row.reason;
    auto open = [&] { TFileStream f(row.path, row.mode); };
    if (row.create_error) {
      EXPECT_TRUE(Raises<EFCreateError>(open, message));
    } else {
      EXPECT_TRUE(Raises<EFOpenError>(open, message));
    }
  }
  // No failed open may change an existing file or create a missing one.
  EXPECT_EQ(ReadFile(existing), "abc");
  EXPECT_FALSE(fs::exists(PathOf("missing.bin")));
}

TEST_F(FileStream, SystemFailuresCarryTheReason) {
  const std::string path = PathOf("data.bin");
  WriteFile(path, "abc");
  {
    // A read-only stream must fail a write with EBADF's text and truncation with EINVAL's.
    TFileStream reader(path, fmOpenRead);
    EXPECT_TRUE(Raises<EWriteError>([&] { reader.WriteString("x"); },
                                    "Stream write error. " + SystemText(EBADF)));
    EXPECT_TRUE(Raises<EWriteError>([&] { reader.SetSize(1); },
                                    "Stream write error. " + SystemText(EINVAL)));
    // A seek before the start reports EINVAL's text and leaves the position at 0.
    EXPECT_TRUE(Raises<EStreamError>([&] { reader.Seek(-1, soBeginning); },
                                     "Stream seek error. " + SystemText(EINVAL)));
    EXPECT_EQ(reader.Position(), 0);
  }
  {
    TFileStream writer(path, fmOpenWrite);
    // On a write-only stream a read fails with EBADF's text, and the file keeps "abc".
    EXPECT_TRUE(Raises<EReadError>([&] { writer.ReadString(1); },
                                   "Stream read error. " + SystemText(EBADF)));
  }
  EXPECT_EQ(ReadFile(path), "abc");
}

// A pipe says its size is 0 and cannot seek: it is read to its end from where it is, a seek
// that stays there answers the bytes moved so far, and one elsewhere fails.
TEST_F(FileStream, APipeIsReadToItsEndAndSeeksOnlyWhereItIs) {
  // ends[0] is the read end and ends[1] the write end, as pipe defines them.
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  // More than a pipe holds, so that the writer and the reader take turns.
  const std::string bytes = Pattern(5 * kChunk + 7);
  // The writer loops because a write to a pipe may take fewer bytes than asked. It closes its end
  // when it is done, so the reader sees end of file.
  std::thread writer([&] {
    size_t at = 0;
    while (at < bytes.size()) {
      const ssize_t n = ::write(ends[1], bytes.data() + at, bytes.size() - at);
      if (n <= 0) break;
      at += static_cast<size_t>(n);
    }
    ::close(ends[1]);
  });
  // Opening the read end again through /proc/self/fd gives the stream a descriptor of its own, so
  // the original can be closed at once.
  TFileStream pipe("/proc/self/fd/" + std::to_string(ends[0]), fmOpenRead);
  ::close(ends[0]);
  TMemoryStream s;
  // The load runs while the writer is still writing, so reads have to wait for data. The thread is
  // joined only afterwards.
  s.LoadFromStream(pipe);
  writer.join();
  EXPECT_TRUE(s.Bytes() == bytes);
  EXPECT_EQ(pipe.Position(), static_cast<int64_t>(bytes.size()));
  // A seek of 0 from the current position returns the bytes read so far instead of failing.
  EXPECT_EQ(pipe.Seek(0, soCurrent), static_cast<int64_t>(bytes.size()));
  EXPECT_TRUE(Raises<EStreamError>([&] { pipe.SetPosition(0); },
                                   "Stream seek error. " + SystemText(ESPIPE)));
}

// A file that is cut shorter while it is read names itself and how far it got.
TEST_F(FileStream, AFileThatShrinksWhileItIsReadSaysWhereItEnded) {
  class Shrinking : public TFileStream {
   public:
    using TFileStream::TFileStream;
    // The file loses its second half once it has been asked for its size.
    int64_t Size() const override {
      // Each call returns the full length and then cuts the file on disk to half of it, so the
      // bytes run out halfway through a load that trusts the size.
      const int64_t size = TFileStream::Size();
      fs::resize_file(FileName(), static_cast<uintmax_t>(size / 2));
      return size;
    }
  };
  WriteFile(PathOf("de.ktc"), Pattern(1000));
  Shrinking file(PathOf("de.ktc"), fmOpenRead);
  TMemoryStream s;
  // Pattern(1000) is cut to 500 bytes, which the message reports together with the quoted file
  // name.
  EXPECT_TRUE(Raises<EReadError>(
      [&] { s.LoadFromStream(file); },
      "Stream read error in \"" + PathOf("de.ktc") + "\": the file ended after 500 of 1000 bytes"));
}

TEST_F(FileStream, ADenyWriteReaderKeepsWritersOut) {
  const std::string path = PathOf("shared.bin");
  WriteFile(path, "original");
  const std::string in_use = "The file is in use";
  struct Row {
    const char* name;
    uint16_t mode;
    std::string message;  // empty: the open succeeds
  } rows[] = {
      {"create", fmCreate, "Cannot create file \"" + path + "\". " + in_use},
      {"write", fmOpenWrite, "Cannot open file \"" + path + "\". " + in_use},
      {"read-write denying writes", fmOpenReadWrite | fmShareDenyWrite,
       "Cannot open file \"" + path + "\". " + in_use},
      {"exclusive reader", fmOpenRead | fmShareExclusive,
       "Cannot open file \"" + path + "\". " + in_use},
      {"another deny-write reader", fmOpenRead | fmShareDenyWrite, ""},
      {"plain reader", fmOpenRead, ""},
      {"writer that denies nothing", fmOpenReadWrite | fmShareDenyNone, ""},
  };
  {
    // While this reader holds the file, each row's open is tried in turn. Rows with a message must
    // fail with it, and rows without one must open and see all 8 bytes. The file keeps its
    // contents either way.
    TFileStream reader(path, fmOpenRead | fmShareDenyWrite);
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      if (row.message.empty()) {
        TFileStream other(path, row.mode);
        EXPECT_EQ(other.Size(), 8);
      } else {
        EXPECT_TRUE(Raises<EStreamError>([&] { TFileStream other(path, row.mode); }, row.message));
      }
      EXPECT_EQ(ReadFile(path), "original");
    }
    // SaveToFile is kept out just as the create row is, with the same message.
    EXPECT_TRUE(Raises<EFCreateError>([&] { TMemoryStream().SaveToFile(path); }, rows[0].message));
    EXPECT_EQ(reader.ReadString(8), "original");
  }
  {
    // Once the reader is gone, fmCreate truncates and rewrites the file.
    TFileStream writer(path, fmCreate);
    writer.WriteString("new");
  }
  EXPECT_EQ(ReadFile(path), "new");
}

TEST_F(FileStream, AWriterKeepsDenyWriteReadersOut) {
  const std::string path = PathOf("busy.bin");
  TFileStream writer(path, fmCreate);
  writer.WriteString("partial");
  const std::string message = "Cannot open file \"" + path + "\". The file is in use";
  // An open writer keeps out readers that deny writes, and LoadFromFile gets the same message. A
  // plain reader still sees the bytes written so far.
  EXPECT_TRUE(
      Raises<EFOpenError>([&] { TFileStream(path, fmOpenRead | fmShareDenyWrite); }, message));
  EXPECT_TRUE(Raises<EFOpenError>([&] { TMemoryStream().LoadFromFile(path); }, message));
  TFileStream plain_reader(path, fmOpenRead);
  EXPECT_EQ(plain_reader.ReadString(7), "partial");
}

TEST_F(FileStream, CloseReleasesTheLockAndReportsAFailedClose) {
  const std::string path = PathOf("closed.bin");
  TFileStream writer(path, fmCreate);
  writer.WriteString("done");
  writer.Close();
  writer.Close();  // nothing more
  EXPECT_EQ(ReadFile(path), "done");
  TFileStream reader(path, fmOpenRead | fmShareDenyWrite);  // the lock went with the descriptor
  // Writing after Close reports the bad descriptor, because the stream no longer holds one.
  EXPECT_TRUE(Raises<EWriteError>([&] { writer.WriteString("x"); },
                                  "Stream write error. Bad file descriptor"));

  // A descriptor closed behind the stream's back is the one failure of close that can be had
  // on demand; the stream must say so rather than drop it.
  TFileStream victim(PathOf("victim.bin"), fmCreate);
  int fd = -1;
  // Finds the victim's descriptor by matching where each /proc/self/fd link points; the last match
  // wins.
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (fs::read_symlink(entry.path(), ec) == fs::path(PathOf("victim.bin")))
      fd = std::stoi(entry.path().filename().string());
  }
  ASSERT_GE(fd, 0);
  // Once its descriptor is closed directly, the stream's own close fails, and that failure must
  // come out of Close as a write error.
  ASSERT_EQ(::close(fd), 0);
  EXPECT_TRUE(
      Raises<EWriteError>([&] { victim.Close(); }, "Stream write error. Bad file descriptor"));
}

}  // namespace
}  // namespace kivo
