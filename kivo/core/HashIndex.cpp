#include "kivo/core/HashIndex.h"

#include <algorithm>
#include <new>
#include <utility>

namespace kivo::internal {

void THashIndex::GrowBlock(size_t size, size_t need) {
  if (size >= kHasData || need >= kMaxBlockBytes) throw std::bad_alloc();
  const size_t capacity_now = block_.Capacity();
  if (need <= capacity_now) return;
  size_t capacity = std::max({need, capacity_now * 2, size_t{4096}});
  // The first block takes the announced room; a large one grows by halves, so that less of it
  // stands reserved and unused.
  if (capacity_now == 0) capacity = std::max(capacity, expected_bytes_);
  if (capacity_now >= kLargeBlockSize) capacity = std::max(need, capacity_now + capacity_now / 2);
  block_.Resize(capacity);
}

void THashIndex::GrowTable() {
  size_t slot_count = std::max(slot_count_ * 2, size_t{16});
  // The first growth sizes the table for the announced keys: a small table half full, so that a
  // probe for an absent key ends after about two slots, a large one fuller, to save memory.
  const double load = expected_keys_ < kSmallIndexKeys ? kSmallSizeLoad : kSizeLoad;
  const auto wanted = static_cast<size_t>(static_cast<double>(expected_keys_) / load) + 1;
  if (slot_count < wanted) slot_count = wanted;
  Rehash(slot_count);
}

void THashIndex::Rehash(size_t slot_count) {
  if (slot_count >= 0xFFFFFFFFU) throw std::bad_alloc();
  // A large table may get more slots than asked for (whole large pages); they are used.
  // Empty slots are 0: a large table's fresh pages are zero already, and are not written twice.
  TMemoryBlock slots;
  slots.AllocateZeroed(slot_count * sizeof(uint64_t));
  slot_count = slots.Capacity() / sizeof(uint64_t);
  if (slot_count >= 0xFFFFFFFFU) throw std::bad_alloc();
  auto* const table = reinterpret_cast<uint64_t*>(slots.Data());
  for (size_t at = 0; at < used_;) {
    const char* entry = block_.Data() + at;
    const uint64_t hash = IndexHash(KeyOf(entry));
    size_t i = Home(hash, slot_count);
    while (table[i] != 0) i = Next(i, slot_count);
    table[i] = ((hash >> 32) << 32) | (at / 4 + 1);
    at += SizeOf(entry);
  }
  slots_ = std::move(slots);
  slot_count_ = slot_count;
}

bool THashIndex::Flush(std::string& duplicate, size_t& dropped) {
  uint64_t* const slots = Slots();
  for (size_t k = 0; k < pending_count_; ++k) {
    const char* entry = block_.Data() + pending_[k].offset;
    const std::string_view key = KeyOf(entry);
    const Probe probe = FindHashed(key, pending_[k].hash);
    if (probe.entry != nullptr) {
      duplicate.assign(key.data(), key.size());
      dropped = pending_count_ - k;
      used_ = pending_[k].offset;
      count_ -= dropped;
      pending_count_ = 0;
      return false;
    }
    slots[probe.slot] = ((pending_[k].hash >> 32) << 32) | (pending_[k].offset / 4 + 1);
  }
  pending_count_ = 0;
  return true;
}

void THashIndex::ShrinkToFit() noexcept {
  if (used_ > 0) block_.ShrinkTo(used_);
}

void THashIndex::Clear() noexcept {
  block_.Clear();
  used_ = count_ = 0;
  slots_.Clear();
  slot_count_ = 0;
  late_data_.clear();
  pending_count_ = 0;
}

void* THashIndex::LateDataOf(const char* entry) const {
  const auto it = late_data_.find(static_cast<size_t>(entry - block_.Data()));
  return it != late_data_.end() ? it->second : nullptr;
}

void THashIndex::SetDataOf(char* entry, void* data) {
  if (HasDataSlot(entry)) {
    std::memcpy(entry + 4, &data, sizeof data);
  } else if (data != nullptr) {
    late_data_[static_cast<size_t>(entry - block_.Data())] = data;
  } else {
    late_data_.erase(static_cast<size_t>(entry - block_.Data()));
  }
}

}  // namespace kivo::internal
