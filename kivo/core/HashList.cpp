/*
 * Maps string keys to data pointers. By default each bucket, chosen by hash_ modulo bucket_count_,
 * holds an unbalanced binary search tree ordered by compare_. After DeferTrees or
 * DeferTreesWithPayloads on an empty list that uses StrCompare, keys go into a THashIndex instead.
 * BuildDeferredTrees turns that index into trees on the first call that needs them (FindNode,
 * Iterate, RemoveData, BucketLink), after which the index is gone. With record_items_, items_
 * keeps a parallel list of the keys. Pipelined adds enter keys in the table only at FlushPipeline,
 * so they are counted before they can be found.
 */
#include "kivo/core/HashList.h"

#include <cstdlib>
#include <exception>
#include <string_view>

#include "kivo/core/HashIndex.h"
#include "kivo/rtl/OnFailure.h"
#include "kivo/rtl/StrUtils.h"

namespace kivo {

using internal::BytesHash;
using internal::JoinHashes;
using internal::SplitOf;
using internal::THashIndex;

namespace {

// Clearing the top bit keeps every hash non-negative as an int32_t.
constexpr uint32_t kHashMask = 0x7FFFFFFF;

// A right rotation by 6 (the two shifted parts share no bits), plus h ^ c. From h = 0 and 'a'
// (97), one step gives 97.
uint32_t StrHashStep(uint32_t h, unsigned char c) { return ((h << 26) + (h >> 6)) + (h ^ c); }

// Only A–Z are folded, so bytes of 128 and above hash as themselves.
unsigned char FoldAsciiLetter(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

[[noreturn]] void ThrowInvalidSize(int bucket_count) {
  throw EHashList(FormatMessage(SInvalidHashListSize, {std::to_string(bucket_count)}));
}

}  // namespace

// Each byte is shifted by its 1-based position mod 32, multiplied by that position, and summed mod
// 2^32. For "ab": (97 << 1) * 1 + (98 << 2) * 2 = 194 + 784 = 978.
int32_t KivoHash(const std::string& key) {
  uint32_t h = 0;
  uint32_t i = 0;
  for (unsigned char c : key) {
    ++i;
    h += (static_cast<uint32_t>(c) << (i % 32)) * i;
  }
  return static_cast<int32_t>(h & kHashMask);
}

int32_t StrHash(const std::string& key) {
  uint32_t h = 0;
  for (unsigned char c : key) h = StrHashStep(h, c);
  return static_cast<int32_t>(h & kHashMask);
}

// Equals StrHash of the key with ASCII letters lowered, so "ABC" and "abc" share a bucket.
int32_t TextHash(const std::string& key) {
  uint32_t h = 0;
  for (unsigned char c : key) h = StrHashStep(h, FoldAsciiLetter(c));
  return static_cast<int32_t>(h & kHashMask);
}

int StrCompare(const std::string& s1, const std::string& s2) { return CompareStr(s1, s2); }

int TextCompare(const std::string& s1, const std::string& s2) { return CompareText(s1, s2); }

// Returning true keeps the iteration going; the slot is nulled so the freed pointer stays out of
// the list.
bool Iterate_FreeObjects(void* /*user_data*/, const std::string& /*key*/, void*& data) {
  delete static_cast<TObject*>(data);
  data = nullptr;
  return true;
}

bool Iterate_Dispose(void* /*user_data*/, const std::string& /*key*/, void*& data) {
  std::free(data);
  data = nullptr;
  return true;
}

bool Iterate_FreeMem(void* user_data, const std::string& key, void*& data) {
  return Iterate_Dispose(user_data, key, data);
}

KIVO_DESCRIBE_CLASS(TKivoHashList) {}

// A null compare or hash falls back to StrCompare or StrHash. A count below 1 throws here,
// although SetHashSize accepts 0.
TKivoHashList::TKivoHashList(int bucket_count, TCompareFunc compare, THashFunc hash)
    : hash_(hash != nullptr ? hash : &StrHash),
      compare_(compare != nullptr ? compare : &StrCompare) {
  if (bucket_count < 1) ThrowInvalidSize(bucket_count);
  SetHashSize(bucket_count);
}

TKivoHashList::~TKivoHashList() {
  // The index, the bucket array and the key list go with their members.
  for (THashNode*& root : buckets_) DeleteNodes(&root);
}

// Every entry is dropped on a size change, because bucket indices depend on the count. With 0
// buckets, later lookups and adds throw through their bucket_count_ < 1 checks.
void TKivoHashList::SetHashSize(int bucket_count) {
  if (bucket_count < 0) ThrowInvalidSize(bucket_count);
  if (bucket_count == bucket_count_) return;
  if (count_ > 0) Clear();
  // Deferred trees get their bucket array when they are built.
  if (deferred_ == nullptr) {
    std::vector<THashNode*>(static_cast<size_t>(bucket_count), nullptr).swap(buckets_);
  }
  bucket_count_ = bucket_count;
}

void TKivoHashList::DeferTrees(size_t expected_keys) { Defer(expected_keys, 0, false); }

void TKivoHashList::DeferTreesWithPayloads(size_t expected_keys, size_t expected_bytes) {
  Defer(expected_keys, expected_bytes, true);
}

// Does nothing when already deferred, when not empty, or when the compare is not StrCompare,
// because the index matches bytes exactly. Dropping the bucket array frees its memory until the
// trees are built.
void TKivoHashList::Defer(size_t expected_keys, size_t expected_bytes, bool payloads) {
  if (deferred_ != nullptr || count_ > 0 || compare_ != &StrCompare) return;
  for (THashNode* root : buckets_) {
    if (root != nullptr) return;
  }
  deferred_ = std::make_unique<THashIndex>(expected_keys, expected_bytes, payloads);
  std::vector<THashNode*>().swap(buckets_);
}

// Without a payload index, the key goes through plain Add, its payload is discarded and the result
// is false. A duplicate throws in both paths.
bool TKivoHashList::AddWithPayload(const std::string& key, void* data, std::string_view payload) {
  if (deferred_ == nullptr || !deferred_->HasPayloads()) {
    Add(key, data);
    return false;
  }
  if (!AddDeferred(key, data, payload, false)) {
    throw EHashList(FormatMessage(SDuplicateHashListEntry, {key}));
  }
  return true;
}

// Inlined into each lookup, as the probe it wraps is.
[[gnu::always_inline]] inline const char* TKivoHashList::FindDeferred(
    const std::string& key) const {
  // Checked even though the index uses no buckets, so a zero-size list fails here as it would in
  // tree mode.
  if (bucket_count_ < 1) ThrowInvalidSize(bucket_count_);
  return deferred_->FindEntry(key);
}

// The view points into the index block. It stays valid only until the block grows or shrinks or
// the trees are built.
bool TKivoHashList::FindPayload(const std::string& key, std::string_view& payload) const {
  if (deferred_ == nullptr || !deferred_->HasPayloads()) return false;
  const char* entry = FindDeferred(key);
  if (entry == nullptr) return false;
  payload = THashIndex::PayloadOf(entry);
  return true;
}

bool TKivoHashList::FindPayload(std::string_view head, const TKeyTail& tail,
                                std::string_view& payload) const {
  // The hash is joinable only when head + tail splits exactly at the head's end. Then
  // IndexHash(head + tail) equals JoinHashes(BytesHash(head), tail.hash_), and only the head is
  // hashed. Example: head "a\tb" with tail "\tx\ty" gives key "a\tb\tx\ty", whose last tab but one
  // sits at offset 3, the head's end.
  if (!tail.joinable_) return FindPayload(std::string(head).append(tail.text_), payload);
  if (deferred_ == nullptr || !deferred_->HasPayloads()) return false;
  if (bucket_count_ < 1) ThrowInvalidSize(bucket_count_);
  const char* entry = deferred_->FindJoinedEntry(
      head, tail.text_, JoinHashes(BytesHash(head.data(), head.size()), tail.hash_));
  if (entry == nullptr) return false;
  payload = THashIndex::PayloadOf(entry);
  return true;
}

// ---- TKeyTail ----

TKeyTail::TKeyTail(std::string text) : text_(std::move(text)) {
  // Hashed once, so every lookup with this tail reuses it.
  hash_ = BytesHash(text_.data(), text_.size());
  // Head + text splits at the head's end, whatever the head, when the text's last tab but one
  // is its first byte.
  joinable_ = !text_.empty() && SplitOf(text_) == 0;
}

// The key is counted at once, but a duplicate is found only at the next flush, possibly inside a
// later call. Recording items_ takes the checked path instead.
void TKivoHashList::AddWithPayloadPipelined(const std::string& key, std::string_view payload) {
  if (deferred_ == nullptr || !deferred_->HasPayloads() || record_items_) {
    AddWithPayload(key, nullptr, payload);
    return;
  }
  if (bucket_count_ < 1) ThrowInvalidSize(bucket_count_);
  THashIndex& d = *deferred_;
  // The index grows only with every key in it.
  if (d.PipelineFull() || (d.IndexFull() && !d.PipelineEmpty())) FlushPipeline();
  d.Reserve(key.size(), payload.size());
  d.Append(key, nullptr, payload);
  ++count_;
}

// On a duplicate, the index drops that entry and every entry appended after it; count_ loses them
// before the throw, so the caller must add the later keys again.
void TKivoHashList::FlushPipeline() {
  if (deferred_ == nullptr || deferred_->PipelineEmpty()) return;
  std::string duplicate;
  size_t dropped = 0;
  if (!deferred_->Flush(duplicate, dropped)) {
    count_ -= static_cast<int>(dropped);
    throw EHashList(FormatMessage(SDuplicateHashListEntry, {duplicate}));
  }
}

void TKivoHashList::ShrinkDeferred() {
  if (deferred_ != nullptr) deferred_->ShrinkToFit();
}

// Trees are built in insertion order, so keys added in increasing order within a bucket each go
// right of the last highest without a walk, forming a right chain. If a node allocation throws,
// the nodes built so far are freed and the index is kept, so a later call builds again. Afterwards
// the index is released: entry pointers and payload views die, and the list stays in tree mode.
void TKivoHashList::BuildDeferredTrees() {
  if (deferred_ == nullptr) return;
  const auto n = static_cast<size_t>(bucket_count_);
  std::vector<THashNode*> roots(n, nullptr);
  // The smallest and the largest key of each bucket: a key beyond either ends the descent there,
  // so it is put in place without one (sorted keys would otherwise cost a walk down a chain).
  std::vector<THashNode*> lowest(n, nullptr);
  std::vector<THashNode*> highest(n, nullptr);
  {
    OnFailure free_built([&] {
      for (THashNode*& root : roots) DeleteNodes(&root);
    });
    deferred_->ForEach([&](std::string_view key, void* data) {
      THashNode* node = AllocNode();
      {
        OnFailure free_node([&] { FreeNode(node); });
        node->key.assign(key.data(), key.size());
        node->data = data;
        // The same bucket formula as FindNode, so every key is found where it is put.
        const size_t b = static_cast<uint32_t>(hash_(node->key)) % static_cast<uint32_t>(n);
        if (roots[b] == nullptr) {
          roots[b] = lowest[b] = highest[b] = node;
        } else if (compare_(node->key, highest[b]->key) > 0) {
          highest[b]->right = node;
          highest[b] = node;
        } else if (compare_(node->key, lowest[b]->key) < 0) {
          lowest[b]->left = node;
          lowest[b] = node;
        } else {
          THashNode** link = &roots[b];
          while (*link != nullptr) {
            link = compare_(node->key, (*link)->key) < 0 ? &(*link)->left : &(*link)->right;
          }
          *link = node;
        }
      }
    });
  }
  buckets_.swap(roots);
  deferred_.reset();
}

// Returns the link that holds the key, or the null link where it would be inserted. It may build
// the trees first, which is why it is not const.
THashNode** TKivoHashList::FindNode(const std::string& key) {
  if (bucket_count_ < 1) ThrowInvalidSize(bucket_count_);
  BuildDeferredTrees();
  // The cast keeps a negative hash (a faulty hash function) inside the bucket range.
  const uint32_t bucket = static_cast<uint32_t>(hash_(key)) % static_cast<uint32_t>(bucket_count_);
  THashNode** link = &buckets_[bucket];
  while (*link != nullptr) {
    const int c = compare_(key, (*link)->key);
    if (c < 0) {
      link = &(*link)->left;
    } else if (c > 0) {
      link = &(*link)->right;
    } else {
      break;
    }
  }
  return link;
}

// If copying the key or recording it throws, the node is freed before *link is set, so the tree
// and count_ are unchanged.
void TKivoHashList::InsertAt(THashNode** link, const std::string& key, void* data) {
  THashNode* node = AllocNode();
  {
    OnFailure free_node([&] { FreeNode(node); });
    node->key = key;
    node->data = data;
    if (record_items_) items_.Add(key);
  }
  *link = node;
  ++count_;
}

// Reserve comes first because Insert needs room and Find needs an empty slot to stop on. With
// replace, an existing entry gets the new data but keeps its payload.
bool TKivoHashList::AddDeferred(const std::string& key, void* data, std::string_view payload,
                                bool replace) {
  if (bucket_count_ < 1) ThrowInvalidSize(bucket_count_);
  THashIndex& d = *deferred_;
  d.Reserve(key.size(), payload.size());
  const THashIndex::Probe probe = d.Find(key);
  if (probe.entry != nullptr) {
    if (!replace) return false;
    d.SetDataOf(probe.entry, data);
    return true;
  }
  if (record_items_) items_.Add(key);
  d.Insert(key, data, payload, probe);
  ++count_;
  return true;
}

void TKivoHashList::Add(const std::string& key, void* data) {
  if (deferred_ != nullptr) {
    if (!AddDeferred(key, data, {}, false)) {
      throw EHashList(FormatMessage(SDuplicateHashListEntry, {key}));
    }
    return;
  }
  THashNode** link = FindNode(key);
  if (*link != nullptr) throw EHashList(FormatMessage(SDuplicateHashListEntry, {key}));
  InsertAt(link, key, data);
}

// In deferred mode an absent key is added without a payload.
void TKivoHashList::SetData(const std::string& key, void* data) {
  if (deferred_ != nullptr) {
    AddDeferred(key, data, {}, true);
    return;
  }
  THashNode** link = FindNode(key);
  if (*link != nullptr) {
    (*link)->data = data;
  } else {
    InsertAt(link, key, data);
  }
}

THashNode* TKivoHashList::Lookup(const std::string& key) const {
  // FindNode only reads the tree; the cast lets the const lookups share it.
  return *const_cast<TKivoHashList*>(this)->FindNode(key);
}

// Null both for an absent key and for one whose data is null; Find tells them apart.
void* TKivoHashList::GetData(const std::string& key) const {
  if (deferred_ != nullptr) {
    const char* entry = FindDeferred(key);
    return entry != nullptr ? deferred_->DataOf(entry) : nullptr;
  }
  THashNode* node = Lookup(key);
  return node != nullptr ? node->data : nullptr;
}

bool TKivoHashList::Has(const std::string& key) const {
  if (deferred_ != nullptr) return FindDeferred(key) != nullptr;
  return Lookup(key) != nullptr;
}

bool TKivoHashList::Find(const std::string& key, void*& data) const {
  if (deferred_ != nullptr) {
    const char* entry = FindDeferred(key);
    if (entry == nullptr) return false;
    data = deferred_->DataOf(entry);
    return true;
  }
  THashNode* node = Lookup(key);
  if (node == nullptr) return false;
  data = node->data;
  return true;
}

// Builds the trees through FindNode, so it leaves deferred mode; an absent key throws.
void* TKivoHashList::Remove(const std::string& key) {
  THashNode** link = FindNode(key);
  if (*link == nullptr) throw EHashList(FormatMessage(SInvalidHashListNode, {key}));
  void* data = (*link)->data;
  DeleteNode(link);
  return data;
}

// Links are collected first, since deleting during the walk would change links still waiting on
// the stack. Any number of nodes, including none, may match.
void TKivoHashList::RemoveData(const void* data) {
  struct Collector {
    const void* data;
    std::vector<THashNode**> links;
  } collector{data, {}};
  BuildDeferredTrees();
  for (THashNode*& root : buckets_) {
    NodeIterate(&root, &collector, [](void* user_data, THashNode** link) {
      auto* c = static_cast<Collector*>(user_data);
      if ((*link)->data == c->data) c->links.push_back(link);
    });
  }
  // Last collected first: a deletion changes only the deleted node's own link and links inside
  // its subtree, and no node collected earlier lies in that subtree.
  for (auto it = collector.links.rbegin(); it != collector.links.rend(); ++it) DeleteNode(*it);
}

// Reports the first match in bucket order, pre-order within a bucket.
bool TKivoHashList::FindData(const void* data, std::string& key) const {
  bool found = false;
  // The callback leaves every node unchanged.
  const_cast<TKivoHashList*>(this)->IterateMethod(
      nullptr, [&](void*, const std::string& node_key, void*& node_data) {
        if (node_data != data) return true;
        key = node_key;
        found = true;
        return false;
      });
  return found;
}

// Stops every bucket at the first callback that returns false.
void TKivoHashList::Iterate(void* user_data, TIterateFunc func) {
  if (func == nullptr) return;
  BuildDeferredTrees();
  for (THashNode* root : buckets_) {
    if (!IterateNode(root, user_data, func)) return;
  }
}

void TKivoHashList::IterateMethod(void* user_data, const TIterateMethod& method) {
  if (!method) return;
  BuildDeferredTrees();
  for (THashNode* root : buckets_) {
    if (!IterateMethodNode(root, user_data, method)) return;
  }
}

bool TKivoHashList::IterateNode(THashNode* node, void* user_data, TIterateFunc func) {
  if (func == nullptr) return true;
  return IterateMethodNode(node, user_data, TIterateMethod(func));
}

bool TKivoHashList::IterateMethodNode(THashNode* node, void* user_data,
                                      const TIterateMethod& method) {
  if (node == nullptr || !method) return true;
  // An explicit stack keeps deep trees, such as the chains that sorted keys make, off the call
  // stack. Pushing right before left visits left first, in pre-order.
  std::vector<THashNode*> stack{node};
  while (!stack.empty()) {
    THashNode* n = stack.back();
    stack.pop_back();
    if (!method(user_data, n->key, n->data)) return false;
    if (n->right != nullptr) stack.push_back(n->right);
    if (n->left != nullptr) stack.push_back(n->left);
  }
  return true;
}

// Hands the callback each link rather than the node; children are read after the callback returns.
void TKivoHashList::NodeIterate(THashNode** link, void* user_data, TNodeIterateFunc func) {
  if (link == nullptr || *link == nullptr || func == nullptr) return;
  std::vector<THashNode**> stack{link};
  while (!stack.empty()) {
    THashNode** l = stack.back();
    stack.pop_back();
    THashNode* n = *l;
    func(user_data, l);
    if (n->right != nullptr) stack.push_back(&n->right);
    if (n->left != nullptr) stack.push_back(&n->left);
  }
}

// Alternates between the in-order successor and the predecessor on successive deletions, so
// repeated removals do not skew every tree one way. In the general case the extreme node s of the
// chosen subtree takes n's place, and its one child moves up to its parent q.
void TKivoHashList::DeleteNode(THashNode** link) {
  if (link == nullptr || *link == nullptr) {
    throw EHashList(FormatMessage(SInvalidHashListNode, {""}));
  }
  THashNode* n = *link;
  delete_successor_ = !delete_successor_;
  if (delete_successor_) {
    if (n->right == nullptr) {
      *link = n->left;
    } else if (THashNode* r = n->right; r->left == nullptr) {
      r->left = n->left;
      *link = r;
    } else {
      THashNode* q = r;
      THashNode* s = r->left;
      while (s->left != nullptr) {
        q = s;
        s = s->left;
      }
      s->left = n->left;
      q->left = s->right;
      s->right = n->right;
      *link = s;
    }
  } else {
    if (n->left == nullptr) {
      *link = n->right;
    } else if (THashNode* l = n->left; l->right == nullptr) {
      l->right = n->right;
      *link = l;
    } else {
      THashNode* q = l;
      THashNode* s = l->right;
      while (s->right != nullptr) {
        q = s;
        s = s->right;
      }
      s->right = n->right;
      q->right = s->left;
      s->left = n->left;
      *link = s;
    }
  }
  --count_;
  // Keys are unique, so removing the first match removes the only one.
  if (record_items_) RemoveItem(n->key);
  FreeNode(n);
}

void TKivoHashList::DeleteNodes(THashNode** link) noexcept {
  if (link == nullptr || *link == nullptr) return;
  // Post-order without allocating: the nodes still waiting for their right subtree or their own
  // turn form a stack linked through their `left` fields, which are no longer needed once the
  // left subtree is being visited.
  THashNode* stack = nullptr;
  THashNode* node = *link;
  *link = nullptr;
  for (;;) {
    while (node != nullptr) {
      THashNode* left = node->left;
      node->left = stack;
      stack = node;
      node = left;
    }
    if (stack == nullptr) return;
    // The right subtree is cut off before it is visited, so the node, when it reaches the top of
    // the stack again, goes on to be freed.
    if (stack->right != nullptr) {
      node = stack->right;  // the right subtree, before the node itself
      stack->right = nullptr;
      continue;
    }
    THashNode* done = stack;
    stack = done->left;
    done->left = nullptr;
    FreeNode(done);
  }
}

// The bucket count and deferred mode stay; only the entries go.
void TKivoHashList::Clear() {
  if (deferred_ != nullptr) deferred_->Clear();
  for (THashNode*& root : buckets_) {
    if (root != nullptr) DeleteNodes(&root);
  }
  count_ = 0;
  if (record_items_) items_.Clear();
}

// A valid index also builds the trees, since buckets_ is empty while deferred.
THashNode** TKivoHashList::BucketLink(int bucket) {
  if (bucket < 0 || bucket >= bucket_count_) throw EListError::IndexError(bucket);
  BuildDeferredTrees();
  return &buckets_[static_cast<size_t>(bucket)];
}

void TKivoHashList::SetRecordItems(bool value) { record_items_ = value; }

// Null when not recording, or when the recorded key's data is null.
void* TKivoHashList::GetItems(int index) const {
  if (!record_items_) return nullptr;
  void* data = nullptr;
  Find(items_.Strings(index), data);
  return data;
}

std::string TKivoHashList::GetText() const { return record_items_ ? items_.Text() : std::string(); }

// Reports a std::exception from sorting as false instead of letting it through.
bool TKivoHashList::ItemsSort() {
  try {
    items_.Sort();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TKivoHashList::RemoveItem(const std::string& key) {
  const int n = items_.Count();
  for (int i = 0; i < n; ++i) {
    if (items_.Strings(i) == key) {
      items_.Delete(i);
      return;
    }
  }
}

// Every node comes from here and goes back through FreeNode.
THashNode* TKivoHashList::AllocNode() { return new THashNode; }

void TKivoHashList::FreeNode(THashNode* node) noexcept { delete node; }

}  // namespace kivo
