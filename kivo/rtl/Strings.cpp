/*
 * Implements the abstract string list and its in-memory vector-backed list. TStrings builds
 * adding, searching, moving and the text and comma-text conversions on virtual primitives that a
 * derived class supplies, and wraps multi-step edits in TStringsUpdate so that only the outermost
 * bracket notifies, through SetUpdateState. TStringList stores string/object pairs in items_ and
 * frames each mutation with Changing and Changed, which fire the events only while no bracket is
 * open. When sorted_ is set, AddObject places strings by the bisection in Find, and order-breaking
 * edits throw through CheckNotSorted. Sorts first permute an index vector, then apply it in one
 * step through ApplyOrder.
 */
#include "kivo/rtl/Strings.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "kivo/rtl/Exceptions.h"
#include "kivo/rtl/StrUtils.h"

namespace kivo {

KIVO_DESCRIBE_CLASS(TStrings) {}
KIVO_DESCRIBE_CLASS(TStringList) {}

namespace {

// Spaces and control characters separate comma-text items.
bool IsCommaSpace(char c) { return static_cast<unsigned char>(c) <= ' '; }

// An empty string is quoted so that a list holding only it writes "" rather than nothing, which
// SetCommaText would read back as no items.
bool NeedsCommaQuotes(const std::string& s) {
  return s.empty() || std::any_of(s.begin(), s.end(),
                                  [](char c) { return IsCommaSpace(c) || c == '"' || c == ','; });
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TStrings

void TStrings::InsertObject(int index, const std::string& s, TObject* o) {
  TStringsUpdate update(*this);
  Insert(index, s);
  SetObjects(index, o);
}

int TStrings::Add(const std::string& s) {
  int index = Count();
  Insert(index, s);
  return index;
}

int TStrings::AddObject(const std::string& s, TObject* o) {
  TStringsUpdate update(*this);
  int index = Add(s);
  SetObjects(index, o);
  return index;
}

void TStrings::AddStrings(const TStrings& source) {
  TStringsUpdate update(*this);
  if (&source == this) {
    // Adding to itself: take the entries first, the list grows while they are added.
    std::vector<std::pair<std::string, TObject*>> entries;
    entries.reserve(Count());
    // Strings are copied by value because the references Strings returns become invalid once
    // AddObject changes the list.
    for (int i = 0; i < Count(); ++i) entries.emplace_back(Strings(i), Objects(i));
    for (const auto& [s, o] : entries) AddObject(s, o);
    return;
  }
  for (int i = 0; i < source.Count(); ++i) AddObject(source.Strings(i), source.Objects(i));
}

int TStrings::IndexOf(const std::string& s) const {
  for (int i = 0; i < Count(); ++i) {
    // Uses the virtual CompareStrings, so an unsorted case-sensitive TStringList that falls back
    // here also matches case.
    if (CompareStrings(Strings(i), s) == 0) return i;
  }
  return -1;
}

int TStrings::IndexOfObject(const TObject* o) const {
  for (int i = 0; i < Count(); ++i) {
    if (Objects(i) == o) return i;
  }
  return -1;
}

void TStrings::Exchange(int i, int j) {
  CheckIndex(i);
  CheckIndex(j);
  // Returning before the bracket opens means an exchange onto itself fires no events.
  if (i == j) return;
  TStringsUpdate update(*this);
  // The string at i is copied before SetStrings(i, ...) overwrites it.
  std::string s = Strings(i);
  TObject* o = Objects(i);
  SetStrings(i, Strings(j));
  SetObjects(i, Objects(j));
  SetStrings(j, s);
  SetObjects(j, o);
}

void TStrings::Move(int cur, int new_index) {
  CheckIndex(cur);
  CheckIndex(new_index);
  if (cur == new_index) return;
  TStringsUpdate update(*this);
  std::string s = Strings(cur);
  TObject* o = Objects(cur);
  // After the delete, the later entries shift down, so inserting at new_index lands the entry
  // exactly there: [a,b,c,d] with cur 1 and new_index 3 becomes [a,c,d] and then [a,c,d,b]; a
  // new_index of Count() - 1 is now Count(), a valid append.
  Delete(cur);
  InsertObject(new_index, s, o);
}

std::string TStrings::Text() const {
  std::string text;
  for (int i = 0; i < Count(); ++i) {
    text += Strings(i);
    text += "\r\n";
  }
  return text;
}

void TStrings::SetText(std::string_view text) {
  TStringsUpdate update(*this);
  Clear();
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    Add(std::string(text.substr(pos, end - pos)));
    // Trace of "a\r\nb": end is 1, "a" is added, pos becomes 2 and then 3 past the LF; then "b" is
    // added. For "a\n" the loop stops at pos 2, so a trailing break yields no empty string, while
    // "a\n\n" yields "a" and "".
    pos = end + 1;  // past the CR or LF (or the end of the text)
    if (end < text.size() && text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
  }
}

std::string TStrings::CommaText() const {
  std::string text;
  for (int i = 0; i < Count(); ++i) {
    if (i > 0) text += ',';
    std::string s = Strings(i);
    if (!NeedsCommaQuotes(s)) {
      text += s;
      continue;
    }
    text += '"';
    for (char c : s) {
      // Each quote inside the string is written twice: say "hi" becomes "say ""hi""".
      if (c == '"') text += '"';
      text += c;
    }
    text += '"';
  }
  return text;
}

void TStrings::SetCommaText(std::string_view text) {
  TStringsUpdate update(*this);
  Clear();
  size_t pos = 0;
  auto skip_spaces = [&] {
    while (pos < text.size() && IsCommaSpace(text[pos])) ++pos;
  };
  skip_spaces();
  // Empty text, or text of spaces only, leaves the list empty.
  if (pos == text.size()) return;
  while (true) {
    std::string item;
    // A quoted item without a closing quote runs to the end of the text.
    if (pos < text.size() && text[pos] == '"') {
      ++pos;
      while (pos < text.size()) {
        if (text[pos] == '"') {
          if (pos + 1 < text.size() && text[pos + 1] == '"') {
            item += '"';
            pos += 2;
            continue;
          }
          ++pos;
          break;
        }
        item += text[pos++];
      }
    } else {
      // An unquoted item stops at a space or a comma, so a comma here yields an empty item.
      while (pos < text.size() && !IsCommaSpace(text[pos]) && text[pos] != ',') {
        item += text[pos++];
      }
    }
    Add(item);
    skip_spaces();
    if (pos == text.size()) return;
    // Trace of "a,,b": after "a" the first comma is consumed; the next item meets the second comma
    // at once and adds "", that comma is consumed, then "b" is read. A trailing comma likewise
    // adds "" before returning.
    if (text[pos] == ',') {
      ++pos;
      skip_spaces();
    }
  }
}

void TStrings::BeginUpdate() {
  // SetUpdateState runs before the count rises, so TStringList's Changing still sees UpdateCount()
  // == 0 and fires OnChanging once.
  if (update_count_ == 0) SetUpdateState(true);
  ++update_count_;
}

void TStrings::EndUpdate() {
  if (update_count_ == 0) return;
  --update_count_;
  // The count drops to zero first, so Changed sees no open bracket and fires OnChange.
  if (update_count_ == 0) SetUpdateState(false);
}

bool TStrings::Equals(const TStrings& other) const {
  if (Count() != other.Count()) return false;
  for (int i = 0; i < Count(); ++i) {
    if (Strings(i) != other.Strings(i)) return false;
  }
  return true;
}

void TStrings::Assign(const TPersistent* source) {
  if (!Is<TStrings>(source)) {
    Inherited::Assign(source);
    return;
  }
  // Without this check, Clear would empty the source as well, leaving nothing to add.
  if (source == this) return;
  TStringsUpdate update(*this);
  Clear();
  AddStrings(*static_cast<const TStrings*>(source));
}

int TStrings::CompareStrings(const std::string& s1, const std::string& s2) const {
  return AnsiCompareText(s1, s2);
}

void TStrings::SetUpdateState(bool /*updating*/) {}

void TStrings::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) throw EListError::IndexError(index);
}

// ---------------------------------------------------------------------------------------------
// TStringList

int TStringList::Count() const { return static_cast<int>(items_.size()); }

// The bounds check of Strings and SetStrings against the items themselves, rather than the
// virtual Count that CheckIndex asks: they run once per string of every translated list.
const std::string& TStringList::Strings(int index) const {
  // The cast turns a negative index into a huge unsigned value, so one comparison rejects both
  // ends.
  if (static_cast<size_t>(index) >= items_.size()) throw EListError::IndexError(index);
  return items_[index].string;
}

void TStringList::SetStrings(int index, std::string s) {
  // The sorted check runs before the index check, so a sorted list reports the sorted error even
  // for a bad index.
  CheckNotSorted();
  if (static_cast<size_t>(index) >= items_.size()) throw EListError::IndexError(index);
  Changing();
  items_[index].string = std::move(s);
  Changed();
}

TObject* TStringList::Objects(int index) const {
  CheckIndex(index);
  return items_[index].object;
}

void TStringList::SetObjects(int index, TObject* o) {
  CheckIndex(index);
  Changing();
  items_[index].object = o;
  Changed();
}

void TStringList::Insert(int index, const std::string& s) { InsertObject(index, s, nullptr); }

void TStringList::InsertObject(int index, const std::string& s, TObject* o) {
  CheckNotSorted();
  // index == Count() is allowed and appends.
  if (index < 0 || index > Count()) throw EListError::IndexError(index);
  InsertItem(index, s, o);
}

void TStringList::Delete(int index) {
  CheckIndex(index);
  Changing();
  items_.erase(items_.begin() + index);
  Changed();
}

void TStringList::Clear() {
  // Returning early on an empty list fires no events.
  if (items_.empty()) return;
  Changing();
  items_.clear();
  Changed();
}

int TStringList::Add(const std::string& s) { return AddObject(s, nullptr); }

int TStringList::AddObject(const std::string& s, TObject* o) {
  int index = Count();
  // Find sets index to the insertion place even when it finds nothing; dupAccept inserts at that
  // index, before the first equal string: adding "b" to sorted [a,b] inserts at 1.
  if (sorted_ && Find(s, index)) {
    switch (duplicates_) {
      case dupIgnore:
        return index;
      case dupError:
        throw EStringListError(SDuplicateString);
      case dupAccept:
        break;
    }
  }
  InsertItem(index, s, o);
  return index;
}

int TStringList::IndexOf(const std::string& s) const {
  if (!sorted_) return TStrings::IndexOf(s);
  int index;
  return Find(s, index) ? index : -1;
}

void TStringList::Exchange(int i, int j) {
  CheckNotSorted();
  CheckIndex(i);
  CheckIndex(j);
  if (i == j) return;
  Changing();
  // Whole items are swapped, so each object stays with its string.
  std::swap(items_[i], items_[j]);
  Changed();
}

void TStringList::Move(int cur, int new_index) {
  CheckNotSorted();
  CheckIndex(cur);
  CheckIndex(new_index);
  if (cur == new_index) return;
  Changing();
  auto first = items_.begin();
  if (cur < new_index) {
    // Forward move, [a,b,c,d] with cur 1 and new_index 3: the range b,c,d rotates left by one to
    // c,d,b. Backward move, cur 3 and new_index 1: the range b,c,d rotates with d first, giving
    // a,d,b,c.
    std::rotate(first + cur, first + cur + 1, first + new_index + 1);
  } else {
    std::rotate(first + new_index, first + cur, first + cur + 1);
  }
  Changed();
}

bool TStringList::Find(const std::string& s, int& index) const {
  // Lower bound: the first entry that does not compare below `s`.
  int lo = 0;
  int hi = Count();
  while (lo < hi) {
    // Trace over [a,b,b,c] looking for "b": mid 2 sets hi to 2, mid 1 sets hi to 1, mid 0 sets lo
    // to 1. Index 1 is the first "b", so Find returns true.
    int mid = lo + (hi - lo) / 2;
    if (CompareStrings(items_[mid].string, s) < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  index = lo;
  return lo < Count() && CompareStrings(items_[lo].string, s) == 0;
}

void TStringList::Sort() {
  // A list with sorted_ set is already in CompareStrings order.
  if (!sorted_) SortItems();
}

void TStringList::CustomSort(const TStringListSortCompare& compare) {
  CheckNotSorted();
  if (Count() < 2) return;
  std::vector<int> order(items_.size());
  std::iota(order.begin(), order.end(), 0);
  // Sorting indices keeps items_ untouched while compare runs, so compare sees the old order and
  // an exception from it leaves the list as it was.
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return compare(*this, a, b) < 0; });
  ApplyOrder(order);
}

void TStringList::SetSorted(bool sorted) {
  if (sorted && !sorted_) SortItems();
  sorted_ = sorted;
}

void TStringList::SetCaseSensitive(bool case_sensitive) {
  if (case_sensitive == case_sensitive_) return;
  case_sensitive_ = case_sensitive;
  // Find and AddObject rely on the order matching the current comparison, so the list is sorted
  // again.
  if (sorted_) SortItems();
}

int TStringList::CompareStrings(const std::string& s1, const std::string& s2) const {
  return case_sensitive_ ? AnsiCompareStr(s1, s2) : AnsiCompareText(s1, s2);
}

void TStringList::SetUpdateState(bool updating) {
  if (updating) {
    // Reached from BeginUpdate while UpdateCount() is still 0 and from EndUpdate after it returns
    // to 0, so these calls do fire.
    Changing();
  } else {
    Changed();
  }
}

void TStringList::Changing() {
  if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TStringList::Changed() {
  if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::ThrowSortedError() { throw EStringListError(SSortedListError); }

void TStringList::InsertItem(int index, const std::string& s, TObject* o) {
  Changing();
  // Callers have already checked the index and the sorted state.
  items_.insert(items_.begin() + index, TStringItem{s, o});
  Changed();
}

void TStringList::SortItems() {
  // Lists with fewer than two entries return here and fire no events.
  if (Count() < 2) return;
  std::vector<int> order(items_.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
    return CompareStrings(items_[a].string, items_[b].string) < 0;
  });
  ApplyOrder(order);
}

void TStringList::ApplyOrder(const std::vector<int>& order) {
  std::vector<TStringItem> reordered;
  reordered.reserve(items_.size());
  // The copy is built before Changing, so OnChanging fires only once the new order is ready, and
  // the swap itself cannot throw. Order [2,0,1] on [a,b,c] gives [c,a,b].
  for (int i : order) reordered.push_back(items_[i]);
  Changing();
  items_.swap(reordered);
  Changed();
}

}  // namespace kivo
