// The rows of a buffered query, held in memory, and the query's current row among them.
//
// A buffered query (a backend's TCustomQuery with Unidirectional false) reads every row of its
// statement at Open and moves over them in memory. TBufferedRows holds those rows, each with the
// key that finds it again in its table (the backend's own: SQLite's rowid, the values of a
// PostgreSQL key), and the index of the current row. The query copies the current row into its
// buffer as the cursor moves (First, Next) and hands the buffer back after a Post (Append,
// Update):
//
//   TBufferedRows<int64_t> rows;
//   rows.Add({std::string("&File")}, 1);        // at Open: each row read, with its key
//   rows.First(buffer);                         // buffer holds row 1; RecNo() == 1
//   rows.ColumnsToWrite(buffer, false, written);  // a Post of an edited row writes these
//   rows.Update(buffer);  rows.CurrentKey() = 1;  // the row as stored
//
// Invariants: one key for each row. The current index is -1 (no current row), the index of a row,
// or the number of rows while the current row is one that a Post appended without keeping it
// (ShowUnkept): the query's buffer still shows that row, but no row here holds it.
//
// Threads: those of the query that holds it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "kivo/rtl/db/DB.h"

namespace kivo {

template <typename Key>
class TBufferedRows {
 public:
  // Adds a row at the end, as read at Open; the current row stays.
  void Add(std::vector<TFieldData> values, Key key) {
    rows_.push_back(std::move(values));
    keys_.push_back(std::move(key));
  }
  // Makes room for `count` rows in all.
  void Reserve(size_t count) {
    rows_.reserve(count);
    keys_.reserve(count);
  }
  // Forgets every row; no row is current.
  void Clear() {
    rows_.clear();
    keys_.clear();
    current_ = -1;
  }

  // Makes the first row current and copies its values into `buffer`. Returns false, and leaves
  // everything as it was, when there are no rows.
  bool First(std::vector<TFieldData>& buffer) {
    if (rows_.empty()) return false;
    current_ = 0;
    buffer = rows_[0];
    return true;
  }
  // Makes the row after the current one current and copies its values into `buffer`. Returns
  // false, and leaves everything as it was, at the last row and on an unkept row.
  bool Next(std::vector<TFieldData>& buffer) {
    if (current_ + 1 >= Count()) return false;
    ++current_;
    buffer = rows_[static_cast<size_t>(current_)];
    return true;
  }

  // The number of rows, at most the largest int.
  int RecordCount() const { return ClampToInt(Count()); }
  // The current row's number from 1, at most the largest int; 0 when no row is current or the
  // current row was not kept.
  int RecNo() const { return Unkept() ? 0 : ClampToInt(current_ + 1); }
  // The bytes of the values held: the bytes of each string, 24 for each number or Boolean (its
  // longest text), nothing for a null.
  int64_t DataSize() const {
    int64_t bytes = 0;
    for (const std::vector<TFieldData>& row : rows_) {
      for (const TFieldData& value : row) {
        if (const auto* text = std::get_if<std::string>(&value)) {
          bytes += static_cast<int64_t>(text->size());
        } else if (!std::holds_alternative<std::monostate>(value)) {
          bytes += 24;  // "-9223372036854775808", "2.2250738585072014e-308"
        }
      }
    }
    return bytes;
  }

  // Whether the current row is a row appended by a Post and not kept (ShowUnkept).
  bool Unkept() const { return current_ >= Count(); }
  // The current row's values as read or last stored. REQUIRES: a current row, kept.
  const std::vector<TFieldData>& Current() const { return rows_[static_cast<size_t>(current_)]; }
  // The current row's key. REQUIRES: a current row, kept.
  Key& CurrentKey() { return keys_[static_cast<size_t>(current_)]; }
  const Key& CurrentKey() const { return keys_[static_cast<size_t>(current_)]; }

  // The number from 1 that messages give the row a Post writes: the current row's, or when
  // `appending` the number after the last row (that of the row Add adds next).
  int64_t RowNumber(bool appending) const { return appending ? Count() + 1 : current_ + 1; }
  // Sets `columns` to the indexes of the columns that a Post of `buffer` writes, in column order:
  // when `inserting`, those that are not null; else those whose values differ from the current
  // row's. REQUIRES when not inserting: a current row, kept, with as many values as `buffer`.
  void ColumnsToWrite(const std::vector<TFieldData>& buffer, bool inserting,
                      std::vector<size_t>& columns) const {
    columns.clear();
    for (size_t i = 0; i < buffer.size(); ++i) {
      const bool write = inserting ? !std::holds_alternative<std::monostate>(buffer[i])
                                   : buffer[i] != Current()[i];
      if (write) columns.push_back(i);
    }
  }

  // Adds a posted row at the end and makes it current.
  void Append(std::vector<TFieldData> values, Key key) {
    Add(std::move(values), std::move(key));
    current_ = Count() - 1;
  }
  // Makes current a row that a Post appended without keeping it: no row holds it, RecNo is 0,
  // Next finds no row and First goes back to the rows held.
  void ShowUnkept() { current_ = Count(); }
  // Replaces the current row's values with the row as stored. REQUIRES: a current row, kept.
  void Update(const std::vector<TFieldData>& values) {
    rows_[static_cast<size_t>(current_)] = values;  // into the room the row's strings have
  }

 private:
  int64_t Count() const { return static_cast<int64_t>(rows_.size()); }
  static int ClampToInt(int64_t value) {
    return static_cast<int>(std::min<int64_t>(value, std::numeric_limits<int>::max()));
  }

  std::vector<std::vector<TFieldData>> rows_;  // each row's values, one per field
  std::vector<Key> keys_;                      // each row's key, as many as rows_
  int64_t current_ = -1;  // the current row's index; -1: none; rows_.size(): an unkept row
};

}  // namespace kivo
