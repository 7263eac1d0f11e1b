// The fixture of the tests of the kivo commands over database dictionaries (SQLite files,
// PostgreSQL tables): KivoTool with a conversion that has to succeed without a word, and a
// dictionary file taken through a database and back.
#pragma once

#include <string>
#include <vector>

#include "KivoTool.h"

namespace kivo::tool {

class DatabaseTool : public KivoTool {
 protected:
  // Converts `in` into `out` with `options`, expecting success without a word.
  void ExpectConvert(const std::string& in, const std::string& out,
                     const std::vector<std::string>& options = {}) const {
    std::vector<std::string> args = {"convert", in, out};
    args.insert(args.end(), options.begin(), options.end());
    const RunResult result = Run(args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "");
  }

  // A dictionary file to take through a database table and back.
  struct RoundTrip {
    std::string file;
    std::string bytes;  // empty: the file is there already
    std::vector<std::string> read_options;
    std::vector<std::string> write_options;
  };

  // Writes the file of `trip` (unless it is there already), converts it into the database `db`
  // with its read options and `options`, then from `db` into the file `back` with its write
  // options and `options`, and expects the bytes it started from.
  void ExpectRoundTrip(const RoundTrip& trip, const std::string& db,
                       const std::vector<std::string>& options, const std::string& back) const {
    SCOPED_TRACE(trip.file);
    if (!trip.bytes.empty()) WriteFile(trip.file, trip.bytes);
    const std::string original = ReadFile(trip.file);
    std::vector<std::string> read_options = trip.read_options;
    read_options.insert(read_options.end(), options.begin(), options.end());
    ExpectConvert(Path(trip.file), db, read_options);
    std::vector<std::string> write_options = trip.write_options;
    write_options.insert(write_options.end(), options.begin(), options.end());
    ExpectConvert(db, Path(back), write_options);
    EXPECT_EQ(ReadFile(back), original);
  }
};

}  // namespace kivo::tool
