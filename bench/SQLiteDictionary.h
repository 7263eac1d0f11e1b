// A dictionary table in a SQLite database file, for the benchmarks that read one.
//
//   CreateDictionaryDatabase("/tmp/dict.db", 1000000);
//   // dict(DDKey TEXT, CodePage TEXT, SeqNo TEXT, DisplayValue TEXT), 1,000,000 rows
//
// Keys are unique ("&File Open 17 ..."), code pages cycle over 1252, 936 and 65001, SeqNo is
// empty, and one translation in ten is NULL (untranslated); keys and translations are 20 to 40
// bytes, as a form's captions are. Built by one statement inside SQLite, so a million rows take
// about a second.
#pragma once

#include <filesystem>
#include <string>

#include "kivo/rtl/sqlite/SQLite.h"

namespace kivo::bench {

// The dictionary table's query, in column order.
inline constexpr const char* kDictionarySelect =
    "SELECT DDKey, CodePage, SeqNo, DisplayValue FROM dict";

// Creates the database file `path` (replacing a file there) with `rows` dictionary rows.
// Throws: EDatabaseError when the file cannot be written.
inline void CreateDictionaryDatabase(const std::string& path, int rows) {
  std::filesystem::remove(path);
  TSQLiteConnection db(nullptr);
  db.SetDatabaseName(path);
  db.Open();
  db.Execute(
      "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;"
      "CREATE TABLE dict(DDKey TEXT, CodePage TEXT, SeqNo TEXT, DisplayValue TEXT)");
  db.Execute(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?),"
      " w(k, word) AS (VALUES (0, 'File'), (1, 'Open'), (2, 'Save'), (3, 'Close'), (4, 'Print'),"
      "   (5, 'Window'), (6, 'Settings'), (7, 'Report'), (8, 'Preview'), (9, 'Letter'))"
      " INSERT INTO dict SELECT"
      "   '&' || a.word || ' ' || b.word || ' ' || i || ' ...',"
      "   CASE i % 3 WHEN 0 THEN '1252' WHEN 1 THEN '936' ELSE '65001' END,"
      "   '',"
      "   CASE WHEN i % 10 = 9 THEN NULL"
      "        ELSE a.word || '-' || b.word || ' (&' || substr(a.word, 1, 1) || ') ' || i END"
      " FROM n JOIN w a ON a.k = i % 10 JOIN w b ON b.k = (i / 10) % 10",
      {static_cast<int64_t>(rows)});
}

}  // namespace kivo::bench
