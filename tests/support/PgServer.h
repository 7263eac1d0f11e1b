// The PostgreSQL server of the tests, and a schema of its own for each test.
//
// The tests reach the server through libpq's environment (PGHOST, PGUSER, PGDATABASE), which
// scripts/pg.sh sets for a throwaway server. Without PGHOST a test that needs the server is
// skipped, and says why; with KIVO_REQUIRE_PG set (scripts/pg.sh run sets it) a server that does
// not answer fails the test instead:
//
//   TEST(PgQuery, Something) {
//     KIVO_NEED_PG();
//     kivo::testing::PgSchema schema;             // "t_pgquery_something", empty, dropped after
//     kivo::TPgConnection db(nullptr);
//     db.SetConnectionString(schema.ConnectionString());
//     db.Open();                                  // its search_path is the schema
//   }
//
// Each test works in a schema named after it, so tests run in parallel without meeting.
#pragma once

#include <cctype>
#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "kivo/rtl/Exceptions.h"
#include "kivo/rtl/postgres/Postgres.h"

namespace kivo::testing {

// Why no server can be used (empty when one answers). Asked once per program.
inline const std::string& PgUnavailable() {
  static const std::string reason = [] {
    const char* host = std::getenv("PGHOST");
    if (host == nullptr || *host == '\0') {
      return std::string(
          "PGHOST is not set: no PostgreSQL server to test with (bash scripts/test.sh starts one)");
    }
    try {
      TPgConnection probe(nullptr);
      probe.SetConnectionString("connect_timeout=10");
      probe.Open();
      return std::string();
    } catch (const Exception& e) {
      return "no PostgreSQL server answers: " + e.Message();
    }
  }();
  return reason;
}

inline bool PgRequired() {
  const char* required = std::getenv("KIVO_REQUIRE_PG");
  return required != nullptr && *required != '\0' && std::string(required) != "0";
}

// Skips the test (or fails it, when KIVO_REQUIRE_PG is set) when no server can be used.
#define KIVO_NEED_PG()                                    \
  do {                                                    \
    if (!::kivo::testing::PgUnavailable().empty()) {      \
      if (::kivo::testing::PgRequired()) {                \
        GTEST_FAIL() << ::kivo::testing::PgUnavailable(); \
      } else {                                            \
        GTEST_SKIP() << ::kivo::testing::PgUnavailable(); \
      }                                                   \
    }                                                     \
  } while (0)

// A schema for the running test, created empty and dropped with everything in it at the end.
// REQUIRES: a server (KIVO_NEED_PG first).
class PgSchema {
 public:
  // `suffix` tells apart several schemas of one test.
  explicit PgSchema(const std::string& suffix = "") : name_(NameFor(suffix)) {
    Admin("DROP SCHEMA IF EXISTS " + name_ + " CASCADE; CREATE SCHEMA " + name_);
  }
  ~PgSchema() {
    try {
      Admin("DROP SCHEMA IF EXISTS " + name_ + " CASCADE");
    } catch (const Exception&) {
      // A server stopped by the test: its schema goes with its folder.
    }
  }
  PgSchema(const PgSchema&) = delete;
  PgSchema& operator=(const PgSchema&) = delete;

  const std::string& Name() const { return name_; }
  // A connection string whose search_path is the schema (the rest from the environment).
  std::string ConnectionString() const {
    return "options='-c search_path=" + name_ + "' connect_timeout=10";
  }

  // Runs `sql` on a connection of its own.
  void Admin(const std::string& sql) const {
    TPgConnection admin(nullptr);
    admin.SetConnectionString("connect_timeout=10");
    admin.Open();
    admin.Execute(sql);
  }

 private:
  // "t_" and the test's suite and name in lower case, other characters as "_"; a long one keeps
  // its end and a hash of the whole (PostgreSQL names hold 63 bytes).
  static std::string NameFor(const std::string& suffix) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string whole = std::string(info->test_suite_name()) + "_" + info->name() + suffix;
    std::string name = "t_";
    for (char c : whole) {
      name += std::isalnum(static_cast<unsigned char>(c)) != 0
                  ? static_cast<char>(std::tolower(static_cast<unsigned char>(c)))
                  : '_';
    }
    if (name.size() > 63) {
      name = "t_" + std::to_string(std::hash<std::string>()(whole) % 1000000000) + "_" +
             name.substr(name.size() - 40);
    }
    return name;
  }

  std::string name_;
};

}  // namespace kivo::testing
