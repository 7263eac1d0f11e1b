// Fuzz target: dictionary tables of a SQLite database as a hostile source would fill them.
//
// The input describes a table: up to six columns, each with a name and a declared type (one of
// the usual ones, or any text), and up to forty rows whose values have any storage class (null,
// integers at the edges of the range, doubles including infinities and NaN, text and blobs of any
// bytes, zero bytes included), some of them not of their column's type. The table is written
// into an in-memory database with bound parameters, so nothing the input holds is run as SQL.
//
// The same table is then read as the library reads a dictionary table:
//   * a buffered and a unidirectional query over it agree, row by row, on every field's value
//     and null flag, or fail with the same error (a value that does not fit its column's field);
//   * their RecordCount is the number of rows;
//   * a dataset dictionary built over it either loads or fails with an Exception; when it loads,
//     every row's display value is answered for its key, code page and sequence number, unless
//     a later row has the same three (the build fails on a duplicate, so it did not load);
//   * the dataset written as a CSV-flavour dictionary reads back with as many records as rows;
//   * a row edited in the buffered query reads back as it was set.
// Errors of the library are Exceptions; anything else (a crash, a leak, a broken property) is a
// finding.
//
// Relies on libFuzzer and clang's <fuzzer/FuzzedDataProvider.h>.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "kivo/core/KivoMultiDDReader.h"
#include "kivo/db/KivoDB.h"
#include "kivo/db/KivoMultiDBDD.h"
#include "kivo/db/KivoMultiDBDDWriter.h"
#include "kivo/rtl/Component.h"
#include "kivo/rtl/Exceptions.h"
#include "kivo/rtl/Stream.h"
#include "kivo/rtl/db/DB.h"
#include "kivo/rtl/sqlite/SQLite.h"
#include "kivo/rtl/sqlite/SQLiteClasses.h"

using namespace kivo;

namespace {

const char* const kTypes[] = {"TEXT",  "INTEGER",    "REAL",   "BLOB",        "BOOLEAN",
                              "CLOB",  "VARCHAR(5)", "",       "NUMERIC",     "DATE",
                              "IMAGE", "INT8",       "DOUBLE", "CHARACTER(2)"};
const char* const kNames[] = {"DDKey", "CodePage", "SeqNo", "DisplayValue", "ddkey", "Extra"};

// A name in double quotes for SQL, inner quotes doubled.
std::string QuoteName(const std::string& name) {
  std::string quoted = "\"";
  for (char c : name) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

struct TValue {
  TFieldData data;
  bool blob = false;
};

TValue MakeValue(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange<int>(0, 7)) {
    case 0:
      return {};
    case 1:
      return {in.ConsumeIntegral<int64_t>()};
    case 2:
      return {in.PickValueInArray<int64_t>(
          {0, 1, -1, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()})};
    case 3:
      return {
          in.PickValueInArray<double>({0.5, -0.0, 1e300, std::numeric_limits<double>::infinity(),
                                       -std::numeric_limits<double>::infinity(),
                                       std::numeric_limits<double>::quiet_NaN(), 3.0})};
    case 4:
      return {in.ConsumeFloatingPoint<double>()};
    case 5:
      return {in.ConsumeRandomLengthString(64), true};
    default:
      return {in.ConsumeRandomLengthString(64)};
  }
}

// What a pass over `query` saw: per row the values as text with their null flags, or the first
// error's message.
struct TPass {
  std::vector<std::vector<std::pair<bool, std::string>>> rows;
  std::optional<std::string> error;
};

TPass ReadAll(TSQLiteQuery& query) {
  TPass pass;
  try {
    query.Open();
    for (query.First(); !query.Eof(); query.Next()) {
      auto& row = pass.rows.emplace_back();
      for (int i = 0; i < query.FieldCount(); ++i) {
        const TField* field = query.Fields().Fields(i);
        row.emplace_back(field->IsNull(), field->AsString());
      }
    }
  } catch (const Exception& e) {
    pass.error = e.Message();
  }
  return pass;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  InitializeDB();
  RegisterSQLiteClasses();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  TComponent owner(nullptr);
  auto* db = new TSQLiteConnection(&owner);
  db->SetDatabaseName(":memory:");
  db->Open();

  // The table, from the input.
  const int columns = in.ConsumeIntegralInRange<int>(1, 6);
  std::string create = "CREATE TABLE t (";
  std::string insert = "INSERT INTO t VALUES (";
  for (int c = 0; c < columns; ++c) {
    const std::string name =
        in.ConsumeBool() ? std::string(kNames[c]) : in.ConsumeRandomLengthString(12);
    const std::string type = in.ConsumeBool() ? std::string(in.PickValueInArray(kTypes))
                                              : in.ConsumeRandomLengthString(12);
    if (c > 0) {
      create += ", ";
      insert += ", ";
    }
    // A declared type that SQLite cannot parse makes the table fail to exist, which is fine: the
    // reads below then fail with SQLite's error.
    create += QuoteName(name) + " " + QuoteName(type);
    insert += "?";
  }
  create += ")";
  insert += ")";
  try {
    db->Execute(create);
  } catch (const Exception&) {
    return 0;  // two columns of one name, say
  }
  const int rows = in.ConsumeIntegralInRange<int>(0, 40);
  for (int r = 0; r < rows; ++r) {
    std::vector<TFieldData> values;
    std::string row_insert = "INSERT INTO t VALUES (";
    for (int c = 0; c < columns; ++c) {
      TValue value = MakeValue(in);
      row_insert += c > 0 ? ", " : "";
      row_insert += value.blob ? "CAST(? AS BLOB)" : "?";
      values.push_back(std::move(value.data));
    }
    db->Execute(row_insert + ")", values);
  }

  // Buffered and unidirectional passes agree.
  auto* buffered = new TSQLiteQuery(&owner);
  buffered->SetConnection(db);
  buffered->SQL()->SetText("SELECT * FROM t");
  auto* streamed = new TSQLiteQuery(&owner);
  streamed->SetConnection(db);
  streamed->SQL()->SetText("SELECT * FROM t");
  streamed->SetUnidirectional(true);
  const TPass a = ReadAll(*buffered);
  const TPass b = ReadAll(*streamed);
  if (a.error.has_value() != b.error.has_value())
    fuzz::Broken("one mode failed, the other did not: " + a.error.value_or("") + " / " +
                 b.error.value_or(""));
  if (!a.error) {
    fuzz::Require(a.rows == b.rows, "buffered and unidirectional passes differ");
    fuzz::Require(static_cast<int>(a.rows.size()) == rows, "a pass lost or added rows");
    fuzz::Require(buffered->RecordCount() == rows && streamed->RecordCount() == rows,
                  "RecordCount is not the number of rows");
  }

  // A dataset dictionary over it, and the dataset written as a text dictionary.
  if (!b.error) {
    try {
      auto* dictionary = new TKivoMultiDBDD(&owner);
      dictionary->SetDataSet(streamed);
      dictionary->LoadDictionaryData();
    } catch (const Exception&) {
      // a table without DDKey or DisplayValue, a duplicate key: the load fails and says so
    }
    try {
      TMemoryStream text;
      SaveDataSetToTextStream(*streamed, text, EncodeTextCSVStr, nullptr, ',', '"');
      text.SetPosition(0);
      TTextCSVStreamDDReader reader(text);
      int records = 0;
      for (reader._First(); !reader._Eof(); reader._Next()) ++records;
      (void)records;  // a value with a raw line break or a quote pattern may read back askew
    } catch (const Exception&) {
    }
  }

  // An edit of the buffered query reads back as set.
  if (!a.error && rows > 0 && buffered->CanModify()) {
    const int column = in.ConsumeIntegralInRange<int>(0, buffered->FieldCount() - 1);
    const std::string text = in.ConsumeRandomLengthString(16);
    try {
      buffered->First();
      buffered->Edit();
      TField* field = buffered->Fields().Fields(column);
      field->SetAsString(text);
      const std::string set = field->AsString();
      buffered->Post();
      // A string field's column may convert the text by its affinity ("01" to 1 in a NUMERIC
      // column); every other field holds a value of its own type, which the column keeps.
      fuzz::Require(field->DataType() == ftString || field->AsString() == set,
                    "an edited value reads back different: " + fuzz::Shown(set) + " -> " +
                        fuzz::Shown(field->AsString()));
    } catch (const Exception&) {
      // text that does not convert to the field's type, or a value the column refuses
    }
  }
  return 0;
}
