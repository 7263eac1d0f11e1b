#include "kivo/core/HashIndex.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kivo::internal {
namespace {

// Adds `key` as a hash list does: Reserve, Find, Insert; false when the key is present.
bool Add(THashIndex& index, std::string_view key, void* data, std::string_view payload) {
  index.Reserve(key.size(), payload.size());
  const THashIndex::Probe probe = index.Find(key);
  if (probe.entry != nullptr) return false;
  index.Insert(key, data, payload, probe);
  return true;
}

std::string Caption(int i) { return "Caption " + std::to_string(i) + "\t1252\t"; }

// Keys and payloads of all lengths (empty, odd, embedded zero bytes), with and without data,
// stay together through the table's growth (from small, or sized for the announced keys, one
// table large enough for large pages) and the block's shrinking, and are visited in insertion
// order.
TEST(HashIndex, EntriesKeepTheirKeyDataAndPayload) {
  std::vector<std::string> keys;
  std::vector<std::string> payloads;
  for (int i = 0; i < 5000; ++i) {
    keys.push_back(std::string(static_cast<size_t>(i % 7), 'k') + std::to_string(i));
    std::string payload(static_cast<size_t>(i % 13), static_cast<char>('a' + i % 26));
    if (i % 5 == 0) payload.push_back('\0');
    payloads.push_back(payload);
  }
  keys.push_back("");  // the empty key is a key
  payloads.push_back("empty key");
  int data[3] = {};
  // Every 97th key is added with data; every 89th gets data later, in the side map.
  auto data_of = [&](size_t i) -> void* {
    return i % 89 == 0 ? &data[1] : (i % 97 == 0 ? &data[0] : nullptr);
  };
  const struct {
    size_t expected_keys;
    size_t expected_bytes;
    bool payloads;
  } rows[] = {
      {0, 0, true}, {3, 0, true}, {5000, 200000, true}, {400000, 0, true}, {0, 0, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.expected_keys) + (row.payloads ? " with" : " without") +
                 " payloads");
    THashIndex index(row.expected_keys, row.expected_bytes, row.payloads);
    EXPECT_EQ(index.FindEntry("k1"), nullptr);  // before the first Reserve
    for (size_t i = 0; i < keys.size(); ++i) {
      ASSERT_TRUE(Add(index, keys[i], i % 97 == 0 ? &data[0] : nullptr, payloads[i])) << i;
    }
    EXPECT_FALSE(Add(index, keys[1], nullptr, "other"));
    for (size_t i = 0; i < keys.size(); i += 89)
      index.SetDataOf(index.FindEntry(keys[i]), &data[1]);
    index.SetDataOf(index.FindEntry(keys[2 * 89]), nullptr);  // out of the side map again
    index.ShrinkToFit();
    EXPECT_EQ(index.Count(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
      const char* entry = index.FindEntry(keys[i]);
      ASSERT_NE(entry, nullptr) << i;
      EXPECT_EQ(THashIndex::KeyOf(entry), keys[i]);
      if (row.payloads) {
        EXPECT_EQ(THashIndex::PayloadOf(entry), payloads[i]) << i;
      }
      EXPECT_EQ(index.DataOf(entry), i == 2 * 89 ? nullptr : data_of(i)) << i;
    }
    EXPECT_EQ(index.FindEntry("k1 absent"), nullptr);
    size_t visited = 0;
    index.ForEach([&](std::string_view key, void* d) {
      ASSERT_LT(visited, keys.size());
      EXPECT_EQ(key, keys[visited]);
      EXPECT_EQ(d, visited == 2 * 89 ? nullptr : data_of(visited));
      ++visited;
    });
    EXPECT_EQ(visited, keys.size());

    index.Clear();
    EXPECT_EQ(index.Count(), 0U);
    EXPECT_EQ(index.FindEntry(keys[1]), nullptr);
    ASSERT_TRUE(Add(index, keys[1], &data[2], "again"));
    EXPECT_EQ(index.DataOf(index.FindEntry(keys[1])), &data[2]);
  }
}

// The index hash of a key split at the end of its head is the join of the head's and the tail's
// hashes, so a lookup given the two apart finds what the joined key finds; a key split elsewhere
// is found whole.
TEST(HashIndex, JoinedLookupsFindWhatTheWholeKeyFinds) {
  const std::string long_head(40, 'L');
  THashIndex index(0, 0, true);
  const std::vector<std::string> keys = {
      "File\t1252\t", "File\t1252\t1", "A\tB\t936\t", "A\t1252\t\t",          "\t\t", "",
      "no tabs",      "one\ttab",      "x\ty\tz\tw",  long_head + "\t1252\t7"};
  for (const std::string& key : keys) ASSERT_TRUE(Add(index, key, nullptr, "p" + key));
  for (int i = 0; i < 3000; ++i) ASSERT_TRUE(Add(index, Caption(i), nullptr, std::to_string(i)));
  const std::vector<std::string> heads = {"",        "File",       "A",           "A\tB",
                                          "A\t1252", "no tabs",    "one",         "x\ty",
                                          long_head, "Caption 17", "Caption 2999"};
  const std::vector<std::string> tails = {"",           "\t1252\t",   "\t1252\t1", "\t936\t",
                                          "\t\t",       "\tB\t936\t", "\ttab",     "\tz\tw",
                                          "\t1252\t\t", "1252\t\t",   "\t1252\t7"};
  int found = 0;
  for (const std::string& tail : tails) {
    for (const std::string& head : heads) {
      SCOPED_TRACE(head + "|" + tail);
      const std::string key = head + tail;
      const char* whole = index.FindEntry(key);
      if (SplitOf(key) != head.size()) continue;  // the tail is not the key's own
      const uint64_t hash =
          JoinHashes(BytesHash(head.data(), head.size()), BytesHash(tail.data(), tail.size()));
      EXPECT_EQ(hash, IndexHash(key));
      EXPECT_EQ(index.FindJoinedEntry(head, tail, hash), whole);
      found += whole != nullptr ? 1 : 0;
    }
  }
  // Every listed key but "one\ttab" (whose head is no listed head), and two captions.
  EXPECT_EQ(found, 11);
}

// A bit changed anywhere in keys of every length up to past two 16-byte steps changes the hash,
// and so does the length alone (keys of zero bytes).
TEST(HashIndex, EveryByteOfAKeyReachesItsHash) {
  std::set<uint64_t> zeros;
  for (size_t n = 0; n <= 40; ++n) {
    std::string key(n, '\0');
    for (size_t i = 0; i < n; ++i) key[i] = static_cast<char>('a' + (i * 7) % 26);
    const uint64_t hash = BytesHash(key.data(), n);
    for (size_t i = 0; i < n; ++i) {
      for (int bit : {0, 7}) {
        std::string changed = key;
        changed[i] = static_cast<char>(changed[i] ^ (1 << bit));
        EXPECT_NE(BytesHash(changed.data(), n), hash)
            << n << " bytes, byte " << i << " bit " << bit;
      }
    }
    zeros.insert(BytesHash(std::string(n, '\0').data(), n));
  }
  EXPECT_EQ(zeros.size(), 41U);
}

// Keys whose hashes agree are compared byte for byte: a difference at any position of keys of
// every length up to past two words is seen.
TEST(HashIndex, KeysWithAgreeingHashesAreComparedByteForByte) {
  for (size_t n = 0; n <= 40; ++n) {
    std::string a(n, '\0');
    for (size_t i = 0; i < n; ++i) a[i] = static_cast<char>('a' + (i * 5) % 26);
    const std::string same = a;
    EXPECT_TRUE(SameBytes(a.data(), same.data(), n)) << n;
    for (size_t i = 0; i < n; ++i) {
      std::string b = a;
      b[i] = static_cast<char>(b[i] ^ 0x80);
      EXPECT_FALSE(SameBytes(a.data(), b.data(), n)) << n << " bytes, byte " << i;
    }
  }
}

// Appended keys enter the table a few keys late but stop at the same first duplicate as adding
// one by one: that key and the ones appended after it leave, the keys before it stay, and the
// index takes keys again afterwards. The table grows in between.
TEST(HashIndex, PipelineStopsAtTheFirstDuplicateInOrder) {
  struct Case {
    size_t expected;   // announced keys
    int duplicate_at;  // position of the repeated key; -1: none
    int repeats;       // the earlier key it repeats
  };
  const Case cases[] = {
      {0, -1, 0},     {5000, -1, 0},       // no duplicate; the table grows from small or is sized
      {0, 3, 1},      {5000, 10, 2},       // within the first window
      {0, 4000, 10},  {5000, 4999, 4998},  // a key entered long before; the last key
      {16, 300, 299},                      // right after the table grew
      {0, 40, 38},                         // both in one window
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.duplicate_at);
    THashIndex index(c.expected, 0, true);
    std::string duplicate = "none";
    size_t dropped = 0;
    int appended = 0;
    bool flushed = true;
    // As a hash list fills its table in one go: the pipeline is flushed when it is full and before
    // the table grows, and at the end.
    for (int i = 0; i < 5000 && flushed; ++i) {
      if (index.PipelineFull() || (index.IndexFull() && !index.PipelineEmpty())) {
        flushed = index.Flush(duplicate, dropped);
        if (!flushed) break;
      }
      const std::string key = Caption(i == c.duplicate_at ? c.repeats : i);
      const std::string payload = "v" + std::to_string(i);
      index.Reserve(key.size(), payload.size());
      index.Append(key, nullptr, payload);
      ++appended;
    }
    if (flushed) flushed = index.Flush(duplicate, dropped);
    EXPECT_TRUE(index.PipelineEmpty());
    const int kept = c.duplicate_at < 0 ? 5000 : c.duplicate_at;
    EXPECT_EQ(flushed, c.duplicate_at < 0);
    EXPECT_EQ(duplicate, c.duplicate_at < 0 ? "none" : Caption(c.repeats));
    EXPECT_EQ(dropped, static_cast<size_t>(appended - kept));
    EXPECT_LE(appended - kept, static_cast<int>(THashIndex::kPipeline));
    EXPECT_EQ(index.Count(), static_cast<size_t>(kept));
    for (int i = 0; i < 5000; ++i) {
      const char* entry = index.FindEntry(Caption(i));
      ASSERT_EQ(entry != nullptr, i < kept || (c.duplicate_at >= 0 && i == c.repeats)) << i;
      if (i < kept) {
        EXPECT_EQ(THashIndex::PayloadOf(entry), "v" + std::to_string(i));
      }
    }
    size_t visited = 0;
    index.ForEach([&](std::string_view, void*) { ++visited; });
    EXPECT_EQ(visited, static_cast<size_t>(kept));
    // The block ends where the kept keys end: new keys follow them.
    ASSERT_TRUE(Add(index, "after", nullptr, "a"));
    EXPECT_EQ(THashIndex::PayloadOf(index.FindEntry("after")), "a");
  }
}

}  // namespace
}  // namespace kivo::internal
