// The kivo commands over dictionaries in PostgreSQL databases: tables in a schema of the test's
// own on the test server (support/PgServer.h), written and read by the commands and inspected
// through the PostgreSQL datasets.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DatabaseTool.h"
#include "kivo/rtl/db/DB.h"
#include "kivo/rtl/postgres/Postgres.h"
#include "support/Bytes.h"
#include "support/PgServer.h"
#include "support/QueryRows.h"

namespace kivo::tool {
namespace {

namespace fs = std::filesystem;
using testing::Int32LE;

// DatabaseTool with a PostgreSQL schema of the test's own, named to the tool through Db().
class PgDatabase : public DatabaseTool {
 protected:
  // The schema is made only after the PostgreSQL check and the base set-up.
  void SetUp() override {
    KIVO_NEED_PG();
    DatabaseTool::SetUp();
    schema_ = std::make_unique<kivo::testing::PgSchema>();
  }
  // Teardown runs in reverse order: the schema is released before the base tear-down.
  void TearDown() override {
    schema_.reset();
    DatabaseTool::TearDown();
  }

  // The schema's database as the tool names it: a connection string after "pg:".
  std::string Db() const { return "pg:" + schema_->ConnectionString(); }

  // The rows of `select`, one line each, values separated by "|", NULL for a null value.
  std::string Rows(const std::string& select) const {
    // Each call opens its own connection and query over the schema's connection string, separate
    // from any the tool's commands open.
    TPgConnection db(nullptr);
    db.SetConnectionString(schema_->ConnectionString());
    TPgQuery query(nullptr);
    query.SetConnection(&db);
    query.SQL()->SetText(select);
    query.Open();
    return kivo::testing::RowsText(query, "\n", "NULL");
  }

  // Held by pointer so that it is made in SetUp after the check and released in TearDown at a
  // chosen point.
  std::unique_ptr<kivo::testing::PgSchema> schema_;
};

TEST_F(PgDatabase, EveryFormatGoesThroughATableAndBackByteForByte) {
  WriteFile("example.ktc", kExampleCSV);
  ExpectConvert(Path("example.ktc"), Path("example.po"), {"--codepage", "936"});
  const std::vector<RoundTrip> cases = {
      {"example.ktc", "", {}, {}},
      {"example.ktf", kExampleDFM, {}, {}},
      {"example.kbf", ExampleBinary(), {}, {}},
      {"example.po", "", {"--codepage", "936"}, {"--codepage", "936"}},
  };
  // Each case gets its own table, dict1 to dict4, because a table that already has rows would be
  // refused. The file written back keeps the source's extension, so it is written in the same
  // format.
  int n = 0;
  for (const RoundTrip& trip : cases) {
    ++n;
    ExpectRoundTrip(trip, Db(), {"--table", "dict" + std::to_string(n)},
                    "back" + std::to_string(n) + fs::path(trip.file).extension().string());
  }
  // The table the tool made: text columns after the row number that keeps the order.
  EXPECT_EQ(Rows("SELECT column_name || ' ' || data_type FROM information_schema.columns"
                 " WHERE table_schema = '" +
                 schema_->Name() + "' AND table_name = 'dict1' ORDER BY ordinal_position"),
            "kivo_row bigint\nDDKey text\nCodePage text\nSeqNo text\nDisplayValue text\n");
}

TEST_F(PgDatabase, EveryFormOfTheNameReachesTheDatabase) {
  WriteFile("example.ktc", kExampleCSV);
  ExpectConvert(Path("example.ktc"), Db(), {"--table", "German"});
  const std::string options = "options=-c%20search_path%3D" + schema_->Name();
  // The URI forms, the last with a capitalised scheme, carry search_path in the percent-encoded
  // options parameter. That lets the unqualified table "German" be found in the test's schema.
  for (const std::string& name :
       {Db(), "postgresql:///?" + options, "postgres://?" + options, "PostgreSQL:///?" + options}) {
    SCOPED_TRACE(name);
    const RunResult lookup =
        Run({"lookup", name, "File", "--codepage", "936", "--table", "German"});
    EXPECT_EQ(lookup.status, 0) << lookup.err;
    EXPECT_EQ(lookup.out, "Datei\n");
    // info reads through --query instead of --table, and 2 records are the example's two rows.
    const RunResult info = Run({"info", name, "--query", "SELECT * FROM \"German\""});
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("records: 2\n"), std::string::npos) << info.out;
  }
  const RunResult check = Run({"check", Db(), "--table", "German"});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  WriteFile("Main.dfm",
            "object MainForm: TForm\n"
            "  Caption = 'File'\n"
            "end\n");
  // "=Words" gives the database dictionary a name, which --use then picks for the form.
  const RunResult translated = Run({"translate", "{dir}/Main.dfm", "--codepage", "936", "--dict",
                                    Db() + "=Words", "--use", "Words", "--table", "German"});
  EXPECT_EQ(translated.status, 0) << translated.err;
  EXPECT_NE(translated.out.find("Caption = 'Datei'"), std::string::npos) << translated.out;
  // A database that cannot be reached is one line naming it.
  const RunResult nowhere =
      Run({"lookup", "pg:host=/nonexistent/kivo", "File", "--codepage", "936"});
  EXPECT_EQ(nowhere.status, 1);
  // Only the start is compared, because the rest is the connection library's own message.
  EXPECT_EQ(nowhere.err.rfind("kivo: Cannot connect to \"host=/nonexistent/kivo\": ", 0), 0)
      << nowhere.err;
}

TEST_F(PgDatabase, ATableWithRowsIsRefusedUnlessAppendedToOrReplaced) {
  WriteFile("example.ktc", kExampleCSV);
  ExpectConvert(Path("example.ktc"), Db(), {"--table", "dict"});
  // The table already holds the example's 2 rows, so a plain convert must be refused.
  const RunResult refused = Run({"convert", Path("example.ktc"), Db(), "--table", "dict"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "kivo: table \"dict\" in \"" + schema_->ConnectionString() +
                             "\" already has 2 rows; --append adds to them, --replace replaces "
                             "them\n");
  ExpectConvert(Path("example.ktc"), Db(), {"--table", "dict", "--append"});
  EXPECT_EQ(Rows("SELECT count(*) FROM dict"), "4\n");
  ExpectConvert(Path("example.ktc"), Db(), {"--table", "dict", "--replace"});
  // After --append the row numbers run 1 to 4. Rows written by --replace are numbered above them
  // rather than from 1 again, so min(kivo_row) > 4.
  EXPECT_EQ(Rows("SELECT count(*), min(kivo_row) > 4 FROM dict"), "2|True\n");
  // A table is not written while it is read.
  const RunResult itself = Run({"convert", Db(), Db(), "--table", "dict", "--replace"});
  EXPECT_EQ(itself.status, 1);
  EXPECT_EQ(itself.err, "kivo: cannot write table \"dict\" of \"" + schema_->ConnectionString() +
                            "\" while reading it\n");
}

TEST_F(PgDatabase, AFailureAtAnyRowLeavesTheTableAsItWas) {
  WriteFile("in.ktc",
            "\"DDKey\",\"CodePage\",\"SeqNo\",\"DisplayValue\",\r\n"
            "\"k1\",\"1\",\"0\",\"a\",\r\n"
            "\"k2\",\"1\",\"0\",\"b\",\r\n"
            "\"k3\",\"1\",\"0\",\"c\",\r\n");
  // The existing key collides with the first, middle and last incoming row in turn. Only the old
  // row may remain each time, so every row of the append is undone, not just those after the
  // failure.
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    schema_->Admin(
        "DROP TABLE IF EXISTS " + schema_->Name() + ".dict; CREATE TABLE " + schema_->Name() +
        ".dict (\"DDKey\" text UNIQUE, \"CodePage\" text, \"SeqNo\" text,"
        " \"DisplayValue\" text); INSERT INTO " +
        schema_->Name() + ".dict VALUES ('k" + std::to_string(n) + "', '1', '0', 'old')");
    const RunResult result = Run({"convert", Path("in.ktc"), Db(), "--table", "dict", "--append"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.rfind("kivo: duplicate key value violates unique constraint", 0), 0)
        << result.err;
    EXPECT_EQ(Rows("SELECT * FROM dict"), "k" + std::to_string(n) + "|1|0|old\n");
  }
  // A zero byte, which text cannot hold: the table is not even created.
  WriteFile("zero.kbf", Int32LE(4) + testing::LengthPrefixed("DDKey") +
                            testing::LengthPrefixed("CodePage") + testing::LengthPrefixed("SeqNo") +
                            testing::LengthPrefixed("DisplayValue") + Int32LE(1) +
                            testing::LengthPrefixed(std::string("a\0b", 3)) +
                            testing::LengthPrefixed("1252") + testing::LengthPrefixed("0") +
                            testing::LengthPrefixed("x"));
  const RunResult zero = Run({"convert", Path("zero.kbf"), Db(), "--table", "zero"});
  EXPECT_EQ(zero.status, 1);
  EXPECT_EQ(zero.err,
            "kivo: Value of column \"zero\".\"DDKey\" holds a zero byte, which PostgreSQL text "
            "cannot store in \"" +
                schema_->ConnectionString() + "\"\n");
  // The failure comes before the table "zero" is created.
  EXPECT_EQ(Rows("SELECT count(*) FROM pg_tables WHERE tablename = 'zero'"), "0\n");
}

#ifdef KIVO_PROGRAM
// The server process of the conversion goes away while the rows stream into the table: the
// program fails with a message, and the table keeps the rows it had.
TEST_F(PgDatabase, AServerLostInTheMiddleOfAConversionLeavesTheTableAsItWas) {
  // 400000 rows keep the COPY running long enough to be seen in pg_stat_activity.
  std::string big = "\"DDKey\",\"CodePage\",\"SeqNo\",\"DisplayValue\",\r\n";
  for (int i = 0; i < 400000; ++i) {
    big += "\"key " + std::to_string(i) + "\",\"1252\",\"0\",\"a value of some length " +
           std::to_string(i) + "\",\r\n";
  }
  WriteFile("big.ktc", big);
  WriteFile("example.ktc", kExampleCSV);
  // dict holds the example's 2 rows, the count it must still have after the failure.
  ExpectConvert(Path("example.ktc"), Db(), {"--table", "dict"});
  ShellResult result{-1, ""};
  // The program runs in its own process, from a thread, so this thread can look for its server
  // process meanwhile. result is read only after join.
  std::thread convert([&] {
    result = Shell(ShellQuoted(KIVO_PROGRAM) + " convert " + ShellQuoted(Path("big.ktc")) + " " +
                   ShellQuoted(Db()) + " --table dict --append");
  });
  // The copy's server process, once it is at work.
  std::string pid;
  // Polls at most 3000 times, 5 ms apart (about 15 seconds), leaving out this connection's own
  // backend.
  for (int tries = 0; tries < 3000 && pid.empty(); ++tries) {
    pid = Rows(
        "SELECT pid FROM pg_stat_activity WHERE query LIKE 'COPY %' AND pid <> "
        "pg_backend_pid()");
    if (pid.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Only the first pid is used if several lines come back. Termination comes before join, so the
  // thread can finish.
  if (!pid.empty()) Rows("SELECT pg_terminate_backend(" + pid.substr(0, pid.find('\n')) + ")");
  convert.join();
  // The assertion follows join: returning from the test with the thread still joinable would make
  // std::thread's destructor end the program.
  ASSERT_FALSE(pid.empty()) << "the copy was never seen: " << result.output;
  EXPECT_EQ(result.status, 1) << result.output;
  // libpq's message, the statement, the database: one line.
  EXPECT_EQ(result.output.rfind("kivo: ", 0), 0) << result.output;
  EXPECT_NE(result.output.find(" (in \"COPY \"dict\" (\"DDKey\", \"CodePage\", \"SeqNo\", "
                               "\"DisplayValue\") FROM STDIN\") in \"" +
                               schema_->ConnectionString() + "\"\n"),
            std::string::npos)
      << result.output;
  // The first newline is the last character, so the message is one line.
  EXPECT_EQ(result.output.find('\n'), result.output.size() - 1) << result.output;
  EXPECT_EQ(Rows("SELECT count(*) FROM dict"), "2\n");
}
#endif

}  // namespace
}  // namespace kivo::tool
