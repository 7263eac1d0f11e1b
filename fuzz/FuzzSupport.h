// What the fuzz targets share: the start-up of the library, a failure that stops the fuzzer, and
// a reference model of a dictionary's build against which the dictionaries are checked.
//
// The model reads a source through a reader directly, with the rules the build follows: the
// fields that hold the four roles are found by name (letter case ignored, the last field that
// matches a role wins, a field takes the first role it matches); a source with fields but
// without the key or the display-value field fails at once, one without fields fails at its
// first record; the records the filter accepts enter a table under key, tab, code page, tab,
// sequence number; the first error in the order of the records (a reader's error, a duplicate)
// ends the build. A dictionary built from the same bytes must then answer every record's value,
// answer a near miss with the key, and fail with exactly the model's first error.
//
// Relies on libFuzzer (the LLVMFuzzer* entry points and FuzzedDataProvider from clang's
// <fuzzer/FuzzedDataProvider.h>).
#pragma once

#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kivo/core/HashList.h"
#include "kivo/core/KivoCore.h"
#include "kivo/core/KivoDDReaderStorage.h"
#include "kivo/core/KivoMultiDD.h"
#include "kivo/core/KivoMultiDDReader.h"
#include "kivo/rtl/Exceptions.h"
#include "kivo/rtl/Format.h"
#include "kivo/rtl/StrUtils.h"

namespace kivo::fuzz {

// Starts the core once for the whole fuzzing process; it is never finalized, as libFuzzer ends
// the process without running a target's shutdown.
inline void StartCore() {
  static const bool started = [] {
    InitializeCore();
    return true;
  }();
  (void)started;
}

// Reports a broken property and aborts, which libFuzzer records as a crash with the input.
[[noreturn]] inline void Broken(const std::string& what) {
  std::fprintf(stderr, "\n*** property broken: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

inline void Require(bool condition, const std::string& what) {
  if (!condition) Broken(what);
}

// Bytes shown in a report: printable ones as they are, others as \xNN.
inline std::string Shown(std::string_view bytes) {
  std::string out;
  for (char ch : bytes) {
    auto c = static_cast<unsigned char>(ch);
    if (c >= 32 && c < 127 && c != '\\') {
      out += ch;
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return out;
}

// The four role names of a build: key, code page, sequence number, display value.
using RoleNames = std::array<std::string, 4>;

inline RoleNames DefaultRoleNames() { return {"DDKey", "CodePage", "SeqNo", "DisplayValue"}; }

// A record filter, as OnBuildingDD sees it; null accepts every record.
using Filter = std::function<bool(const std::string& key, const std::string& code_page,
                                  const std::string& seq_no)>;

// What a build of a source gives, by the model: the table, and the first error when there is
// one (the table then holds the records before it; a dictionary keeps none of them).
struct ModelBuild {
  std::map<std::string, std::string> table;  // hash key -> display value
  struct Record {
    std::string key, code_page, seq_no;
  };
  std::vector<Record> records;  // the accepted ones, in order
  std::optional<std::string> error;
};

inline std::string HashKey(const std::string& key, const std::string& code_page,
                           const std::string& seq_no) {
  return key + '\t' + code_page + '\t' + seq_no;
}

// Builds the model of a source. `open` creates the reader (its errors are the build's errors).
// `max_records` bounds the scan: a reader that delivers more records has gone wrong.
inline ModelBuild Model(const std::function<std::unique_ptr<IDataRead>()>& open,
                        const RoleNames& names, const Filter& filter, size_t max_records) {
  ModelBuild m;
  std::unique_ptr<IDataRead> reader;
  try {
    reader = open();
  } catch (const Exception& e) {
    m.error = e.Message();
    return m;
  }
  int column[4] = {-1, -1, -1, -1};
  const int field_count = reader->_GetFieldCount();
  for (int i = 0; i < field_count; ++i) {
    const std::string& n = reader->_GetFieldName(i);
    for (int role = 0; role < 4; ++role) {
      if (AnsiSameText(n, names[role])) {
        column[role] = i;
        break;
      }
    }
  }
  const int missing = column[0] < 0 ? 0 : (column[3] < 0 ? 3 : -1);
  const std::string missing_error =
      missing < 0 ? std::string()
      : names[missing].empty()
          ? FormatMessage(SDDFieldNameEmpty, {missing == 0 ? "key" : "display value"})
          : FormatMessage(SDDFieldMissing, {names[missing]});
  if (missing >= 0 && field_count > 0) {
    m.error = missing_error;
    return m;
  }
  try {
    reader->_First();
    while (!reader->_Eof()) {
      if (missing >= 0) {
        m.error = missing_error;
        return m;
      }
      Require(m.records.size() <= max_records, "a reader delivers more records than it can hold");
      ModelBuild::Record r{reader->_GetFieldValue(column[0]),
                           column[1] >= 0 ? reader->_GetFieldValue(column[1]) : std::string(),
                           column[2] >= 0 ? reader->_GetFieldValue(column[2]) : std::string()};
      if (!filter || filter(r.key, r.code_page, r.seq_no)) {
        const std::string hash_key = HashKey(r.key, r.code_page, r.seq_no);
        if (m.table.count(hash_key) != 0) {
          m.error = FormatMessage(SDuplicateHashListEntry, {hash_key});
          return m;
        }
        m.table[hash_key] = reader->_GetFieldValue(column[3]);
        m.records.push_back(std::move(r));
      }
      reader->_Next();
    }
  } catch (const Exception& e) {
    m.error = e.Message();
  }
  return m;
}

// Checks a dictionary, not yet loaded, against the model of its source.
inline void CheckAgainstModel(TCustomMultiDD& dd, const ModelBuild& m, const std::string& label) {
  if (m.error) {
    // Every lookup fails with the first error, and the dictionary stays unloaded.
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        dd.GetDisplayValue("k", "c", "s");
      } catch (const Exception& e) {
        Require(e.Message() == *m.error, label + ": the build fails with \"" + Shown(e.Message()) +
                                             "\", the model with \"" + Shown(*m.error) + "\"");
        Require(!dd.IsLoaded(), label + ": a failed build leaves the dictionary loaded");
        continue;
      }
      Broken(label + ": the build succeeds, the model fails with \"" + Shown(*m.error) + "\"");
    }
    return;
  }
  try {
    // A lookup loads the dictionary, also when no record is there to look up.
    const std::string probe = HashKey("\x01", "", "");
    const auto found = m.table.find(probe);
    Require(dd.GetDisplayValue("\x01", "", "") == (found != m.table.end() ? found->second : "\x01"),
            label + ": a key that is not there answers wrongly");
    for (const ModelBuild::Record& r : m.records) {
      const std::string& expected = m.table.at(HashKey(r.key, r.code_page, r.seq_no));
      Require(dd.GetDisplayValue(r.key, r.code_page, r.seq_no) == expected,
              label + ": record " + Shown(HashKey(r.key, r.code_page, r.seq_no)) +
                  " answers another value");
      // Near misses: another key, code page or sequence number answers the key itself.
      const std::string near[3][3] = {{r.key + "~", r.code_page, r.seq_no},
                                      {r.key, r.code_page + "~", r.seq_no},
                                      {r.key, r.code_page, r.seq_no + "~"}};
      for (const auto& n : near) {
        const auto it = m.table.find(HashKey(n[0], n[1], n[2]));
        const std::string& want = it != m.table.end() ? it->second : n[0];
        Require(dd.GetDisplayValue(n[0], n[1], n[2]) == want,
                label + ": near miss " + Shown(HashKey(n[0], n[1], n[2])) + " answers wrongly");
      }
    }
  } catch (const Exception& e) {
    Broken(label + ": the build fails with \"" + Shown(e.Message()) + "\", the model succeeds");
  }
  Require(dd.IsLoaded(), label + ": a successful build leaves the dictionary unloaded");
  Require(dd.RecordCount() == static_cast<int>(m.table.size()),
          label + ": the table holds " + std::to_string(dd.RecordCount()) + " records, the model " +
              std::to_string(m.table.size()));
}

// A reader of the registered class `id` over `bytes`.
inline std::function<std::unique_ptr<IDataRead>()> Opener(const std::string& id,
                                                          const std::string& bytes) {
  return [id, &bytes]() -> std::unique_ptr<IDataRead> {
    const TStreamDDReaderClass* kind = KivoDDReaderStorage->GetDDReader(id);
    if (kind == nullptr) {
      throw Exception(FormatMessage(SDDReaderNotRegistered, {id}));
    }
    TMemoryStream stream;
    stream.WriteString(bytes);
    stream.SetPosition(0);
    return kind->create(stream);
  };
}

}  // namespace kivo::fuzz
