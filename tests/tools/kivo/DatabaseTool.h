// The fixture of the tests of the kivo commands over database dictionaries (SQLite files,
// PostgreSQL tables): KivoTool with a conversion that has to succeed without a word.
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
};

}  // namespace kivo::tool
