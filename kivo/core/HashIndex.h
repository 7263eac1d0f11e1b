// The hash index of a hash list's deferred keys: the keys in insertion order in one block, found
// through an open-addressing table on a 64-bit hash of their bytes.
//
// Internal to the core library: TKivoHashList keeps the keys of its deferred trees in a
// THashIndex (see "Deferred trees" in HashList.h). This header is not installed, and no installed
// header includes it.
//
//   kivo::internal::THashIndex index(0, 0, /*payloads=*/true);
//   index.Reserve(key.size(), value.size());
//   const auto probe = index.Find(key);
//   if (probe.entry == nullptr) index.Insert(key, nullptr, value, probe);
//   THashIndex::PayloadOf(index.FindEntry(key));   // value
//
// Entries. They lie one after another in one block, each a multiple of 4 bytes: the key's length
// (4 bytes; its top bit tells that a data pointer follows), the data pointer (8 bytes, only when
// the key was added with data other than null), the key's bytes, and in an index with payloads the
// payload's length (4 bytes) and bytes; then padding. Data set later on an entry without a pointer
// is kept in a side map by the entry's offset. An entry pointer (`const char*`) stays valid until
// the block next grows or shrinks (Reserve, Append, ShrinkToFit, Clear).
//
// Table. Open addressing with linear probing, at most kMaxLoad full. A key's index hash joins the
// hashes of its head and its tail (IndexHash), so that a lookup given the two apart needs not join
// their bytes; its home slot is the low 32 bits of that hash scaled to the slot count. A slot
// holds the entry's offset in 4-byte units plus one in its low 32 bits and the high 32 bits of the
// key's index hash in its high 32 bits, so that a probe reads an entry only when the hashes agree;
// 0 is an empty slot.
//
// Pipeline. An index filled in one go may append a key without entering it in the table (Append)
// and enter up to kPipeline appended keys later, in order (Flush): a key's home slot is then read
// while other work goes on.
//
// Memory. The block and the table are TMemoryBlocks: from a few megabytes on they are on large
// pages. Sizes that do not fit the layout's 32-bit fields, and memory that cannot be had, raise
// std::bad_alloc; the index is then unchanged.
// Threads: single-threaded, no locking.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "kivo/rtl/Stream.h"

namespace kivo::internal {

// ---- hashing ----

inline uint64_t Load64(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

inline uint32_t Load32(const char* p) {
  uint32_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// True when the `n` bytes at `a` and at `b` are equal; inline, as the keys compared are short and
// nearly always equal (their index hashes agree).
inline bool SameBytes(const char* a, const char* b, size_t n) {
  if (n >= 8) {
    uint64_t diff = Load64(a + n - 8) ^ Load64(b + n - 8);
    for (size_t i = 0; i + 8 < n; i += 8) diff |= Load64(a + i) ^ Load64(b + i);
    return diff == 0;
  }
  if (n >= 4) return ((Load32(a) ^ Load32(b)) | (Load32(a + n - 4) ^ Load32(b + n - 4))) == 0;
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

__extension__ typedef unsigned __int128 UInt128;  // GCC and Clang have it on 64-bit targets

// Multiplies two words and folds the 128-bit product into 64 bits: every bit of either factor
// reaches every bit of the result (unless a factor is 0).
inline uint64_t MulFold(uint64_t a, uint64_t b) {
  const UInt128 product = static_cast<UInt128>(a) * b;
  return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

// A 64-bit hash of `n` bytes in which every byte reaches every bit, so keys that differ in a few
// bytes (numbered captions) spread over the whole table. Up to 16 bytes are read as two words
// (overlapping when shorter), longer ones 16 bytes a step, the last step taking the key's last 16
// bytes; each step folds a product of two words, the first factor the step's first word, the second
// its other word mixed with the steps before and the length.
inline uint64_t BytesHash(const char* p, size_t n) {
  constexpr uint64_t kK0 = 0xA0761D6478BD642FULL;
  constexpr uint64_t kK1 = 0xE7037ED1A0B428DBULL;
  uint64_t seed = kK0 ^ n;
  uint64_t a = 0;
  uint64_t b = 0;
  if (n <= 16) {
    if (n >= 8) {
      a = Load64(p);
      b = Load64(p + n - 8);
    } else if (n >= 4) {
      a = Load32(p);
      b = Load32(p + n - 4);
    } else if (n > 0) {
      const auto* c = reinterpret_cast<const unsigned char*>(p);
      a = c[0] | (static_cast<uint64_t>(c[n / 2]) << 8) | (static_cast<uint64_t>(c[n - 1]) << 16);
    }
  } else {
    const char* const last = p + n - 16;
    for (; p < last; p += 16) seed = MulFold(Load64(p) ^ kK1, Load64(p + 8) ^ seed);
    a = Load64(last);
    b = Load64(last + 8);
  }
  return MulFold(a ^ kK1, b ^ seed);
}

// Where the index hash splits a key into head and tail: at its last tab but one (keys made as
// field, tab, field, tab, field split before the second field), or at its end when it has fewer
// than two tabs.
inline size_t SplitOf(std::string_view key) {
  const size_t last = key.rfind('\t');
  if (last == std::string_view::npos || last == 0) return key.size();
  const size_t before = key.rfind('\t', last - 1);
  return before == std::string_view::npos ? key.size() : before;
}

// The index hash of a key whose head hashes (BytesHash) to `head` and whose tail to `tail`.
inline uint64_t JoinHashes(uint64_t head, uint64_t tail) {
  return MulFold(head ^ 0x8EBC6AF09C88C6E3ULL, tail ^ 0x589965CC75374CC3ULL);
}

// The index hash of `key`: the hashes of its head and tail, split by SplitOf, joined.
inline uint64_t IndexHash(std::string_view key) {
  const size_t split = SplitOf(key);
  return JoinHashes(BytesHash(key.data(), split),
                    BytesHash(key.data() + split, key.size() - split));
}

// ---- the index ----

class THashIndex {
 public:
  // Where a key is: its entry (null when absent), the slot that holds it or would hold it, and its
  // index hash.
  struct Probe {
    char* entry;
    size_t slot;
    uint64_t hash;
  };

  // The most keys appended and not yet entered in the table.
  static constexpr size_t kPipeline = 16;

  // An empty index. The table is sized at its first growth for at least `expected_keys` keys, and
  // the first block holds at least `expected_bytes` (hints; 0 for none). With `payloads`, every
  // entry carries a payload.
  THashIndex(size_t expected_keys, size_t expected_bytes, bool payloads)
      : expected_keys_(expected_keys), expected_bytes_(expected_bytes), payloads_(payloads) {}
  THashIndex(const THashIndex&) = delete;
  THashIndex& operator=(const THashIndex&) = delete;

  bool HasPayloads() const { return payloads_; }
  // The number of entries, the appended ones not yet in the table included.
  size_t Count() const { return count_; }

  // The probe of `key`, or of `head` + `tail` whose index hash is `hash`, without joining the two.
  // REQUIRES: the table has at least one empty slot (Reserve has run once).
  Probe Find(std::string_view key) const { return FindHashed(key, IndexHash(key)); }
  Probe FindHashed(std::string_view key, uint64_t hash) const {
    return FindJoinedHashed(key, {}, hash);
  }
  [[gnu::always_inline]] Probe FindJoinedHashed(std::string_view head, std::string_view tail,
                                                uint64_t hash) const {
    const uint64_t tag = hash >> 32;
    const size_t size = head.size() + tail.size();
    const uint64_t* const slots = Slots();
    for (size_t i = Home(hash, slot_count_);; i = Next(i, slot_count_)) {
      const uint64_t slot = slots[i];
      if (slot == 0) return {nullptr, i, hash};
      if ((slot >> 32) == tag) {
        char* entry = EntryAt(slot);
        const std::string_view key = KeyOf(entry);
        if (key.size() == size && SameBytes(key.data(), head.data(), head.size()) &&
            SameBytes(key.data() + head.size(), tail.data(), tail.size())) {
          return {entry, i, hash};
        }
      }
    }
  }
  // The entry of `key`, or of `head` + `tail` with the index hash `hash`, or null; an index that
  // has never been reserved holds nothing. Appended keys are not found before Flush.
  char* FindEntry(std::string_view key) const {
    return slot_count_ == 0 ? nullptr : Find(key).entry;
  }
  char* FindJoinedEntry(std::string_view head, std::string_view tail, uint64_t hash) const {
    return slot_count_ == 0 ? nullptr : FindJoinedHashed(head, tail, hash).entry;
  }

  // Makes room for one more key of `size` bytes with a payload of `payload_size` bytes, so that
  // the next Insert or Append cannot fail. Grows the table only when it is full (IndexFull), and
  // then enters every entry of the block in the new table: appended keys must be flushed first.
  // Throws: std::bad_alloc (the index is unchanged).
  void Reserve(size_t size, size_t payload_size) {
    const size_t need = used_ + EntrySize(size, payload_size, true);
    if (need > block_.Capacity() || need >= kMaxBlockBytes || size >= kHasData) {
      GrowBlock(size, need);
    }
    if (IndexFull()) GrowTable();
  }

  // Appends `key` with `data` (and `payload` in an index with payloads) and enters it at the
  // probe's slot.
  // REQUIRES: Reserve(key.size(), payload.size()) since the last Insert or Append; `probe` is
  // Find(key) since then, and found nothing.
  void Insert(std::string_view key, void* data, std::string_view payload, const Probe& probe) {
    WriteEntry(block_.Data() + used_, key, data, payload);
    Slots()[probe.slot] = ((probe.hash >> 32) << 32) | (used_ / 4 + 1);
    used_ += EntrySize(key.size(), payload.size(), data != nullptr);
    ++count_;
  }

  bool PipelineFull() const { return pending_count_ == kPipeline; }
  bool PipelineEmpty() const { return pending_count_ == 0; }
  // True when the Reserve for one more key would grow the table.
  bool IndexFull() const {
    return static_cast<double>(count_ + 1) > static_cast<double>(slot_count_) * kMaxLoad;
  }
  // Appends `key` with `data` and `payload` without entering it in the table, and starts loading
  // its home slot.
  // REQUIRES: Reserve(key.size(), payload.size()) since the last Append or Insert; the pipeline is
  // not full.
  void Append(std::string_view key, void* data, std::string_view payload) {
    const uint64_t hash = IndexHash(key);
    __builtin_prefetch(&Slots()[Home(hash, slot_count_)]);
    WriteEntry(block_.Data() + used_, key, data, payload);
    pending_[pending_count_++] = {used_, hash};
    used_ += EntrySize(key.size(), payload.size(), data != nullptr);
    ++count_;
  }
  // Enters the appended keys in the table, in order; true when all went in. A key that is present
  // already stops it: that entry and the ones appended after it leave the block, `duplicate` is
  // set to its key and `dropped` to the number of entries that left; false then. The pipeline is
  // empty afterwards either way.
  bool Flush(std::string& duplicate, size_t& dropped);

  // Gives the block's room beyond its entries back to the system, where it can.
  void ShrinkToFit() noexcept;
  // Forgets every key and releases the block, the table and the side map.
  void Clear() noexcept;

  // Calls `f(key, data)` for every entry in insertion order.
  template <class F>
  void ForEach(F&& f) const {
    for (size_t at = 0; at < used_;) {
      const char* entry = block_.Data() + at;
      f(KeyOf(entry), DataOf(entry));
      at += SizeOf(entry);
    }
  }

  // The key of an entry.
  static std::string_view KeyOf(const char* entry) {
    uint32_t head;
    std::memcpy(&head, entry, sizeof head);
    return {entry + ((head & kHasData) != 0 ? 12 : 4), head & ~kHasData};
  }
  // The payload of an entry of an index with payloads.
  static std::string_view PayloadOf(const char* entry) {
    const std::string_view key = KeyOf(entry);
    uint32_t size;
    std::memcpy(&size, key.data() + key.size(), sizeof size);
    return {key.data() + key.size() + 4, size};
  }
  // The data of an entry.
  void* DataOf(const char* entry) const {
    void* data = nullptr;
    if (HasDataSlot(entry)) {
      std::memcpy(&data, entry + 4, sizeof data);
    } else if (!late_data_.empty()) {
      data = LateDataOf(entry);
    }
    return data;
  }
  // Sets the data of an entry; an entry added without data keeps it in the side map.
  // Throws: std::bad_alloc (from the side map).
  void SetDataOf(char* entry, void* data);

 private:
  static constexpr double kMaxLoad = 0.85;       // the table grows beyond this share of keys
  static constexpr double kSizeLoad = 0.75;      // the share of announced keys it is sized for
  static constexpr double kSmallSizeLoad = 0.5;  // … when there are fewer than
  static constexpr size_t kSmallIndexKeys = 1U << 17;  // … these
  // The top bit of an entry's first word: a data pointer follows.
  static constexpr uint32_t kHasData = 0x80000000U;
  // The block's bytes in use stay below this: a slot holds an entry's offset / 4 + 1 in 32 bits.
  static constexpr size_t kMaxBlockBytes = size_t{4} * 0xFFFFFFFFU;

  static size_t Home(uint64_t hash, size_t slot_count) {
    return static_cast<size_t>(((hash & 0xFFFFFFFFU) * slot_count) >> 32);
  }
  static size_t Next(size_t i, size_t slot_count) { return i + 1 == slot_count ? 0 : i + 1; }

  size_t EntrySize(size_t key_size, size_t payload_size, bool has_data) const {
    return (4 + (has_data ? 8 : 0) + key_size + (payloads_ ? 4 + payload_size : 0) + 3) &
           ~size_t{3};
  }
  size_t SizeOf(const char* entry) const {
    const std::string_view key = KeyOf(entry);
    return EntrySize(key.size(), payloads_ ? PayloadOf(entry).size() : 0, HasDataSlot(entry));
  }
  static bool HasDataSlot(const char* entry) {
    uint32_t head;
    std::memcpy(&head, entry, sizeof head);
    return (head & kHasData) != 0;
  }
  char* EntryAt(uint64_t slot) const {
    return block_.Data() + (static_cast<size_t>(static_cast<uint32_t>(slot)) - 1) * 4;
  }
  uint64_t* Slots() const { return reinterpret_cast<uint64_t*>(slots_.Data()); }

  void WriteEntry(char* entry, std::string_view key, void* data, std::string_view payload) const {
    const auto size = static_cast<uint32_t>(key.size());
    const uint32_t head = size | (data != nullptr ? kHasData : 0);
    std::memcpy(entry, &head, sizeof head);
    char* at = entry + 4;
    if (data != nullptr) {
      std::memcpy(at, &data, sizeof data);
      at += 8;
    }
    if (size > 0) std::memcpy(at, key.data(), size);
    if (payloads_) {
      const auto payload_size = static_cast<uint32_t>(payload.size());
      std::memcpy(at + size, &payload_size, sizeof payload_size);
      if (payload_size > 0) std::memcpy(at + size + 4, payload.data(), payload_size);
    }
  }

  // Reserve's growth of the block to hold `need` bytes, for a key of `size` bytes.
  // Throws: std::bad_alloc when the key or the block would not fit the layout, or memory fails.
  void GrowBlock(size_t size, size_t need);
  // Reserve's growth of the table.
  void GrowTable();
  // A table of `slot_count` slots holding every entry of the block.
  void Rehash(size_t slot_count);
  // The side map's data of an entry, or null.
  void* LateDataOf(const char* entry) const;

  TMemoryBlock block_;     // the entries
  size_t used_ = 0;        // bytes of `block_` in use
  size_t count_ = 0;       // entries
  size_t expected_keys_;   // the table is sized for at least these at its first growth
  size_t expected_bytes_;  // the first block is at least this large
  bool payloads_;          // entries carry a payload
  TMemoryBlock slots_;     // the table: slot_count_ uint64_t
  size_t slot_count_ = 0;  // 0 before the first Reserve
  std::unordered_map<size_t, void*> late_data_;  // by entry offset: data of entries without a slot
  struct Pending {
    size_t offset;  // of the entry in the block
    uint64_t hash;  // its key's index hash
  };
  Pending pending_[kPipeline];  // appended, not yet in the table, in order
  size_t pending_count_ = 0;
};

}  // namespace kivo::internal
