// The kivo commands over dictionaries in SQLite databases: real database files in the test's
// folder, written and read by the commands and inspected through the SQLite datasets.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "DatabaseTool.h"
#include "kivo/rtl/db/DB.h"
#include "kivo/rtl/sqlite/SQLite.h"
#include "support/Bytes.h"
#include "support/QueryRows.h"
#include "tools/kivo/Database.h"
#include "tools/kivo/FormRun.h"

namespace kivo::tool {
namespace {

namespace fs = std::filesystem;
using testing::Int32LE;
using testing::LengthPrefixed;

// Fixture for the database tests: it shortens the tool's busy timeout for each test and adds two
// helpers that reach SQLite directly, apart from the commands under test, to set up tables and to
// read back what the commands wrote.
class Database : public DatabaseTool {
 protected:
  // DatabaseBusyTimeout() returns a reference that persists beyond the fixture, so SetUp saves the
  // value it finds before lowering it; ALockedDatabaseFailsAndIsLeftAsItWas relies on the low
  // value.
  void SetUp() override {
    DatabaseTool::SetUp();
    saved_timeout_ = DatabaseBusyTimeout();
    DatabaseBusyTimeout() = 100;  // a locked database fails at once
  }
  // The timeout is written back before the base TearDown runs, the reverse of SetUp's order, so
  // later tests see the value SetUp found.
  void TearDown() override {
    DatabaseBusyTimeout() = saved_timeout_;
    DatabaseTool::TearDown();
  }

  // Runs `sql` (statements separated by ";") on the database `name` of the test's folder.
  void Sql(const std::string& name, const std::string& sql) const {
    // Each call opens a connection of its own, so these statements run apart from any connection
    // the commands under test hold.
    TSQLiteConnection db(nullptr);
    db.SetDatabaseName(Path(name));
    db.Open();
    db.Execute(sql);
  }

  // The rows of `select` on the database `name`, one line each, values separated by "|", NULL
  // for a null value.
  std::string Rows(const std::string& name, const std::string& select) const {
    // A fresh connection again; RowsText joins every row of the opened query, and a select with no
    // rows gives the empty string, not a blank line.
    TSQLiteConnection db(nullptr);
    db.SetDatabaseName(Path(name));
    db.Open();
    TSQLiteQuery query(nullptr);
    query.SetConnection(&db);
    query.SQL()->SetText(select);
    query.Open();
    return kivo::testing::RowsText(query, "\n", "NULL");
  }

  // The timeout SetUp found, written back by TearDown.
  int saved_timeout_ = 0;
};

// A binary dictionary with bytes the text formats do not carry: a zero byte, a value of every
// byte above 127, and null and empty values in each field.
std::string OddBinary() {
  // The 128 byte values 128 to 255, once each, in order; they form the DisplayValue of the first
  // record.
  std::string high;
  for (int c = 128; c < 256; ++c) high += static_cast<char>(c);
  // As built here: the field count 4, the four field names, the record count 3, then four fields
  // per record. Int32LE(-1) in place of a length-prefixed string reads back as a null, as the hex
  // check of the "odd" table shows for record 3's DDKey. Record 1 is key "a\0b" with a zero byte
  // inside, code page "1252", a null SeqNo and the high bytes. Record 2 has an empty DDKey. Record
  // 3 ends with "x", "0" and CR LF.
  return Int32LE(4) + LengthPrefixed("DDKey") + LengthPrefixed("CodePage") +
         LengthPrefixed("SeqNo") + LengthPrefixed("DisplayValue") + Int32LE(3) +
         LengthPrefixed(std::string("a\0b", 3)) + LengthPrefixed("1252") + Int32LE(-1) +
         LengthPrefixed(high) + LengthPrefixed("") + Int32LE(-1) + Int32LE(0) + Int32LE(-1) +
         Int32LE(-1) + LengthPrefixed("x") + LengthPrefixed("0") + LengthPrefixed("\r\n");
}

// The .po (under code page 936) and the .csv are made from the .ktc first, so the cases below that
// carry no content start from these files.
TEST_F(Database, EveryFormatGoesThroughATableAndBackByteForByte) {
  WriteFile("example.ktc", kExampleCSV);
  ExpectConvert(Path("example.ktc"), Path("example.po"), {"--codepage", "936"});
  ExpectConvert(Path("example.ktc"), Path("example.csv"));
  const std::vector<RoundTrip> cases = {
      {"example.ktc", "", {}, {}},
      {"example.ktf", kExampleDFM, {}, {}},
      {"example.kbf", ExampleBinary(), {}, {}},
      {"odd.kbf", OddBinary(), {}, {}},
      {"example.csv", "", {}, {}},
      {"example.po", "", {"--codepage", "936"}, {"--codepage", "936"}},
  };
  // Removing x.db gives each trip a new database. Otherwise the trip would find the previous
  // trip's table already holding rows, which convert refuses without --append or --replace.
  for (const RoundTrip& trip : cases) {
    fs::remove(Path("x.db"));
    // The result is written back under "back" plus the source's extension, for example "back.kbf"
    // for "odd.kbf", so each trip ends in the format it began in.
    ExpectRoundTrip(trip, "sqlite:" + Path("x.db"), {},
                    "back" + fs::path(trip.file).extension().string());
  }
}

TEST_F(Database, ATableHoldsTheFieldsAsTextColumnsWithNullsAsNull) {
  WriteFile("example.ktc", kExampleCSV);
  ExpectConvert(Path("example.ktc"), "sqlite:" + Path("x.db"), {"--table", "dict"});
  // Every field becomes a TEXT column, in the order DDKey, CodePage, SeqNo, DisplayValue, even
  // SeqNo, whose values are numbers.
  EXPECT_EQ(Rows("x.db", "SELECT name, type FROM pragma_table_info('dict')"),
            "DDKey|TEXT\nCodePage|TEXT\nSeqNo|TEXT\nDisplayValue|TEXT\n");
  // Exactly one index is made. It covers the three fields that together form a record's hash key,
  // and its name is the table's name plus "_key".
  EXPECT_EQ(Rows("x.db", "SELECT sql FROM sqlite_master WHERE type = 'index'"),
            "CREATE INDEX \"dict_key\" ON \"dict\" (\"DDKey\", \"CodePage\", \"SeqNo\")\n");
  // Record 1 has no SeqNo and stores SQL NULL, while record 2's empty SeqNo stores ''. hex shows
  // that DisplayValue keeps its raw bytes: "4461746569" is "Datei", and "3530250D0A6D6F7265" is
  // "50%", CR LF, "more".
  EXPECT_EQ(Rows("x.db",
                 "SELECT DDKey, typeof(SeqNo), quote(SeqNo), hex(DisplayValue) FROM dict "
                 "ORDER BY rowid"),
            "File|null|NULL|4461746569\nSay \"hi\"|text|''|3530250D0A6D6F7265\n");
  EXPECT_EQ(Rows("x.db", "SELECT hex(DDKey) FROM dict WHERE 0"), "");

  // The second table goes into the same x.db under its own name.
  WriteFile("odd.kbf", OddBinary());
  ExpectConvert(Path("odd.kbf"), "sqlite:" + Path("x.db"), {"--table", "odd"});
  // 610062 is "a", a zero byte, "b", so the zero byte survives inside a TEXT value. Record 2's
  // empty key stays text, and record 3's null key stays null.
  EXPECT_EQ(Rows("x.db", "SELECT hex(DDKey), typeof(DDKey) FROM odd ORDER BY rowid"),
            "610062|text\n|text\n|null\n");
}

TEST_F(Database, LookupInfoAndTranslateReadATable) {
  WriteFile("example.ktc", kExampleCSV);
  const std::string db = "sqlite:" + Path("app.db");
  // The table is named "German"; one lookup below reaches it as "german", since SQLite matches
  // table names regardless of case.
  ExpectConvert(Path("example.ktc"), db, {"--table", "German"});

  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string out;
  };
  // In "a query", upper() is aliased to DisplayValue, so the lookup takes the translation from the
  // computed column and prints "DATEI". In "no record", --exit-status turns a miss into status 1,
  // and the key itself is printed.
  const std::vector<Case> cases = {
      {"a translation",
       {"lookup", db, "File", "--codepage", "936", "--table", "German"},
       0,
       "Datei\n"},
      {"an empty sequence number",
       {"lookup", db, "Say \"hi\"", "--codepage", "936", "--table", "german"},
       0,
       "50%\r\nmore\n"},
      {"no record",
       {"lookup", db, "File", "--codepage", "1252", "--table", "German", "--exit-status"},
       1,
       "File\n"},
      {"a query",
       {"lookup", db, "File", "--codepage", "936", "--query",
        "SELECT DDKey, CodePage, SeqNo, upper(DisplayValue) AS DisplayValue FROM German"},
       0,
       "DATEI\n"},
  };
  // Every case must match its status and stdout and leave stderr empty, including the miss.
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const RunResult result = Run(row.args);
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(result.out, row.out);
    EXPECT_EQ(result.err, "");
  }

  // info describes the table, counts the records per code page and reports duplicate hash keys;
  // here both records carry 936.
  const RunResult info = Run({"info", db, "--table", "German"});
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(info.err, "");
  EXPECT_EQ(info.out, Expand("dictionary: \"sqlite:{dir}/app.db\"\n"
                             "table: \"German\"\n"
                             "fields: \"DDKey\", \"CodePage\", \"SeqNo\", \"DisplayValue\"\n"
                             "records announced: 2\n"
                             "records: 2\n"
                             "code pages: 1\n"
                             "  \"936\": 2 records\n"
                             "duplicate hash keys: none\n"));

  // A query without a field a dictionary needs is described, then refused.
  const RunResult partial =
      Run({"info", db, "--query", "SELECT DDKey, DisplayValue FROM German WHERE 0"});
  // Even for a query it refuses, info prints its whole description on stdout. It then ends with
  // status 1 and names the first missing field, CodePage, on stderr.
  EXPECT_EQ(partial.status, 1);
  EXPECT_EQ(partial.out, Expand("dictionary: \"sqlite:{dir}/app.db\"\n"
                                "query: \"SELECT DDKey, DisplayValue FROM German WHERE 0\"\n"
                                "fields: \"DDKey\", \"DisplayValue\"\n"
                                "missing fields: \"CodePage\", \"SeqNo\"\n"
                                "records announced: 0\n"
                                "records: 0\n"
                                "code pages: 0\n"
                                "duplicate hash keys: none\n"));
  EXPECT_EQ(partial.err, Expand("kivo: \"sqlite:{dir}/app.db\" has no field \"CodePage\", which a "
                                "dictionary needs (its fields: \"DDKey\", \"DisplayValue\")\n"));

  // Both captions of this form are keys of the example dictionary. from_file translates it through
  // the .ktc file, and its output is the reference the database runs must match.
  WriteFile("Main.dfm",
            "object MainForm: TForm\n"
            "  Caption = 'File'\n"
            "  object Greeting: TLabel\n"
            "    Caption = 'Say \"hi\"'\n"
            "  end\n"
            "end\n");
  const RunResult from_file =
      Run({"translate", "{dir}/Main.dfm", "--dict", "{dir}/example.ktc", "--codepage", "936"});
  ASSERT_EQ(from_file.status, 0) << from_file.err;
  EXPECT_NE(from_file.out.find("Caption = 'Datei'"), std::string::npos) << from_file.out;
  // Two ways of naming the database dictionary must give the file's output exactly. The first is
  // plain. The second uses "=Words" to name it, and "--use words" selects it despite the different
  // case.
  for (const std::vector<std::string>& dict :
       {std::vector<std::string>{"--dict", db, "--table", "German"},
        std::vector<std::string>{"--dict", db + "=Words", "--use", "words", "--table", "German"}}) {
    std::vector<std::string> args = {"translate", "{dir}/Main.dfm", "--codepage", "936"};
    args.insert(args.end(), dict.begin(), dict.end());
    const RunResult result = Run(args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, from_file.out);
  }
  // A code page the table has no record of is told as for a file.
  const RunResult other =
      Run({"translate", "{dir}/Main.dfm", "--codepage", "1252", "--dict", db, "--table", "German"});
  // A code page the table lacks is only a warning: the status stays 0, and the message lists the
  // code page the table does have.
  EXPECT_EQ(other.status, 0);
  EXPECT_EQ(other.err, Expand("kivo: warning: \"sqlite:{dir}/app.db\" has no record for code "
                              "page \"1252\" (it has 936); give --codepage\n"));
  // The default name of a database --dict is its file's name without extension.
  const RunResult named = Run({"translate", "{dir}/Main.dfm", "--codepage", "936", "--dict", db,
                               "--table", "German", "--use", "app"});
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(named.out, from_file.out);
}

// kivo check reads a table as a dictionary over it reads it, and places each finding at its
// record; --table and --query apply to the databases among the DICTs, --reader to the files.
TEST_F(Database, CheckFindsWhatIsWrongInATableByRecord) {
  // Four rows, numbered from 1 in table order by the findings below. Record 2 has "%s" in its key
  // but not in its translation. Record 3 repeats record 1's hash key. Record 4 has a null
  // translation and counts as untranslated.
  Sql("app.db",
      "CREATE TABLE dictionary (DDKey TEXT, CodePage TEXT, SeqNo TEXT, DisplayValue TEXT);"
      "INSERT INTO dictionary VALUES ('File', '936', '', 'Datei'), ('Open %s', '936', '', "
      "'Oeffnen'), ('File', '936', '', 'Akte'), ('Save', '936', NULL, NULL)");
  WriteFile("example.ktc", kExampleCSV);
  const std::string db = "sqlite:" + Path("app.db");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  };
  // Status 1 means findings or a failure while reading; 2 means misused options, with nothing on
  // stdout and the "Try" hint on stderr. In check, a query missing CodePage or SeqNo only warns
  // and gives each record the empty value, where info refuses. With a missing table, the file
  // beside it is still checked and reported.
  const std::vector<Case> cases = {
      {"the table",
       {"check", db, "--codepage", "1252"},
       1,
       "sqlite:{dir}/app.db: error: no record has code page \"1252\" [code-page]\n"
       "sqlite:{dir}/app.db:2: error: placeholders differ: \"%s\" in the key, none in the "
       "translation [placeholders]\n"
       "sqlite:{dir}/app.db:3: error: duplicate hash key: key \"File\", code page \"936\", "
       "sequence number \"\", first at record 1; the dictionary does not load [duplicate]\n"
       "sqlite:{dir}/app.db: 3 errors, 0 warnings; 4 records\n"
       "  code page \"936\": 4 records, 3 translated, 1 untranslated\n",
       ""},
      {"a query, without two fields",
       {"check", db, "--query", "SELECT DDKey, DisplayValue FROM dictionary WHERE DDKey <> 'File'"},
       1,
       "sqlite:{dir}/app.db: warning: no field \"CodePage\": every record has the empty code page "
       "(fields: \"DDKey\", \"DisplayValue\") [missing-field]\n"
       "sqlite:{dir}/app.db: warning: no field \"SeqNo\": every record has the empty sequence "
       "number (fields: \"DDKey\", \"DisplayValue\") [missing-field]\n"
       "sqlite:{dir}/app.db:1: error: placeholders differ: \"%s\" in the key, none in the "
       "translation [placeholders]\n"
       "sqlite:{dir}/app.db: 1 error, 2 warnings; 2 records\n"
       "  code page \"\": 2 records, 1 translated, 1 untranslated\n",
       ""},
      {"--table and --query",
       {"check", "{dir}/example.ktc", db, "--reader", "KivoTextCSV", "--table", "Dictionary",
        "--query", "SELECT * FROM dictionary WHERE DDKey = 'Save'"},
       2,
       "",
       "kivo: options \"--table\" and \"--query\" exclude each other\nTry 'kivo check --help'.\n"},
      {"--table without a database",
       {"check", "{dir}/example.ktc", "--table", "dictionary"},
       2,
       "",
       "kivo: option \"--table\" applies only to a database DICT\nTry 'kivo check --help'.\n"},
      {"--reader without a file",
       {"check", db, "--reader", "KivoBinary"},
       2,
       "",
       "kivo: option \"--reader\" does not apply to the database \"sqlite:{dir}/app.db\"\n"
       "Try 'kivo check --help'.\n"},
      {"a missing table",
       {"check", "{dir}/example.ktc", db, "--table", "dict"},
       1,
       "{dir}/example.ktc: 0 errors, 0 warnings; 2 records\n"
       "  code page \"936\": 2 records, 2 translated, 0 untranslated\n",
       "kivo: no such table: dict in \"{dir}/app.db\"\n"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const RunResult result = Run(row.args);
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(result.out, Expand(row.out));
    EXPECT_EQ(result.err, Expand(row.err));
  }
  // A file and a table side by side, --reader for the one and --table for the other.
  ExpectConvert(Path("example.ktc"), db, {"--table", "German"});
  const RunResult both =
      Run({"check", "{dir}/example.ktc", db, "--reader", "KivoTextCSV", "--table", "German"});
  // --reader applies to the file and --table to the database within one call, and both come out
  // clean.
  EXPECT_EQ(both.status, 0) << both.err;
  EXPECT_EQ(both.out, Expand("{dir}/example.ktc: 0 errors, 0 warnings; 2 records\n"
                             "  code page \"936\": 2 records, 2 translated, 0 untranslated\n"
                             "sqlite:{dir}/app.db: 0 errors, 0 warnings; 2 records\n"
                             "  code page \"936\": 2 records, 2 translated, 0 untranslated\n"));
}

// A form that holds its own dataset dictionary over a SQLite query, and a database grid: the tool
// reads the database classes, the dictionary loads from the table (relative to the form's folder)
// and the walk translates the grid's column titles, also those shown from the field names.
TEST_F(Database, AFormWithItsOwnDatabaseDictionaryAndGridIsTranslated) {
  // Three 1252 translations: one for the form's caption, one for a column's explicit title and one
  // for a field name shown as a title.
  WriteFile("words.ktc",
            "\"DDKey\",\"CodePage\",\"SeqNo\",\"DisplayValue\",\r\n"
            "\"Stock\",\"1252\",,\"Lager\",\r\n"
            "\"Name\",\"1252\",,\"Bezeichnung\",\r\n"
            "\"Unit price\",\"1252\",,\"Preis\",\r\n");
  ExpectConvert(Path("words.ktc"), "sqlite:" + Path("shop.db"), {"--table", "dict"});
  // products has no rows; the grid's columns name its three columns Name, Price and Qty.
  Sql("shop.db", "CREATE TABLE products (Name TEXT, Price REAL, Qty INTEGER)");
  WriteFile("Shop.dfm",
            "object ShopForm: TForm\n"
            "  Caption = 'Stock'\n"
            "  object Grid: TDBGrid\n"
            "    DataSource = Source\n"
            "    Columns = <\n"
            "      item\n"
            "        FieldName = 'Name'\n"
            "      end\n"
            "      item\n"
            "        FieldName = 'Price'\n"
            "        Title.Caption = 'Unit price'\n"
            "      end\n"
            "      item\n"
            "        FieldName = 'Qty'\n"
            "      end>\n"
            "  end\n"
            "  object Db: TSQLiteConnection\n"
            "    DatabaseName = 'shop.db'\n"
            "  end\n"
            "  object Words: TSQLiteQuery\n"
            "    Connection = Db\n"
            "    SQL.Strings = (\n"
            "      'SELECT * FROM dict')\n"
            "    Unidirectional = True\n"
            "    Active = True\n"
            "  end\n"
            "  object Dictionary: TKivoMultiDBDD\n"
            "    DDName = 'Shop'\n"
            "    DataSet = Words\n"
            "  end\n"
            "  object Products: TSQLiteQuery\n"
            "    Connection = Db\n"
            "    SQL.Strings = (\n"
            "      'SELECT * FROM products')\n"
            "    Active = True\n"
            "  end\n"
            "  object Source: TDataSource\n"
            "    DataSet = Products\n"
            "  end\n"
            "end\n");
  const RunResult result =
      Run({"translate", "{dir}/Shop.dfm", "--use", "Shop", "--codepage", "1252", "--strict"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // The caption, the Name column's title (written even though the form gave none) and the Price
  // column's explicit title must all appear translated.
  for (const char* line : {"  Caption = 'Lager'\n", "        Title.Caption = 'Bezeichnung'\n",
                           "        Title.Caption = 'Preis'\n"}) {
    EXPECT_NE(result.out.find(line), std::string::npos) << line << result.out;
  }
  // Qty has no translation: its title keeps showing the field name and is not written.
  EXPECT_EQ(result.out.find("'Qty'\n        Title.Caption"), std::string::npos) << result.out;
  // The listing shows the title that the grid showed, the field's display label, as the old text.
  const RunResult list = Run(
      {"translate", "{dir}/Shop.dfm", "--use", "Shop", "--codepage", "1252", "--strict", "--list"});
  ASSERT_EQ(list.status, 0) << list.err;
  // The expected listing puts Columns[1] before Columns[0] and leaves Qty out, since Qty has no
  // translation.
  EXPECT_EQ(list.out,
            "ShopForm Caption: \"Stock\" -> \"Lager\"\n"
            "ShopForm.Grid Columns[1].Title.Caption: \"Unit price\" -> \"Preis\"\n"
            "ShopForm.Grid Columns[0].Title.Caption: \"Name\" -> \"Bezeichnung\"\n");
}

TEST_F(Database, ATableWithRowsIsRefusedUnlessAppendedToOrReplaced) {
  WriteFile("example.ktc", kExampleCSV);
  const std::string db = "sqlite:" + Path("x.db");
  // Without --table, convert writes the table "dictionary".
  ExpectConvert(Path("example.ktc"), db);
  // once holds the example's two rows, the unit every later step compares against.
  const std::string once = Rows("x.db", "SELECT * FROM dictionary ORDER BY rowid");

  // A second plain convert finds rows already in the table.
  const RunResult refused = Run({"convert", Path("example.ktc"), db});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            Expand("kivo: table \"dictionary\" in \"{dir}/x.db\" already has 2 rows; --append "
                   "adds to them, --replace replaces them\n"));
  // The refused run left the table as it was.
  EXPECT_EQ(Rows("x.db", "SELECT * FROM dictionary ORDER BY rowid"), once);

  ExpectConvert(Path("example.ktc"), db, {"--append"});
  // --append puts the two rows after the first two, so the table holds once twice over.
  EXPECT_EQ(Rows("x.db", "SELECT * FROM dictionary ORDER BY rowid"), once + once);

  ExpectConvert(Path("example.ktc"), db, {"--replace"});
  // --replace drops all four rows and leaves just the two new ones.
  EXPECT_EQ(Rows("x.db", "SELECT * FROM dictionary ORDER BY rowid"), once);
  ExpectConvert(db, Path("back.ktc"));
  // Reading the table back gives the .ktc byte for byte.
  EXPECT_EQ(ReadFile("back.ktc"), kExampleCSV);

  // An empty table of the application's own, with a column more, takes the records as it is.
  Sql("x.db",
      "CREATE TABLE app (Id INTEGER PRIMARY KEY, DDKey TEXT, CodePage TEXT, SeqNo TEXT, "
      "DisplayValue TEXT, Note TEXT DEFAULT 'new')");
  // The records go into the columns of the same names. Id is numbered by the INTEGER PRIMARY KEY,
  // and Note takes its default 'new'. Record 1's null SeqNo shows as NULL, and record 2's empty
  // one as nothing between the bars.
  ExpectConvert(Path("example.ktc"), db, {"--table", "app"});
  EXPECT_EQ(Rows("x.db", "SELECT * FROM app"),
            "1|File|936|NULL|Datei|new\n2|Say \"hi\"|936||50%\r\nmore|new\n");
}

TEST_F(Database, TablesCopyWithinADatabaseAndBetweenDatabases) {
  WriteFile("example.ktc", kExampleCSV);
  const std::string x = "sqlite:" + Path("x.db");
  ExpectConvert(Path("example.ktc"), x);
  // Without --table, lookup reads the default table.
  const RunResult lookup = Run({"lookup", x, "File", "--codepage", "936"});
  EXPECT_EQ(lookup.out, "Datei\n");
  // Within one database the query reads while the other table is written, on one connection.
  ExpectConvert(x, x, {"--query", "SELECT * FROM dictionary ORDER BY rowid", "--table", "copy"});
  // The copy table then goes to y.db under the same name, and from there back to a .ktc that must
  // equal the original.
  ExpectConvert(x, "sqlite:" + Path("y.db"), {"--table", "copy"});
  ExpectConvert("sqlite:" + Path("y.db"), Path("back.ktc"), {"--table", "copy"});
  EXPECT_EQ(ReadFile("back.ktc"), kExampleCSV);
}

TEST_F(Database, AFailureAtAnyRowLeavesTheTableAsItWas) {
  // Three records; a row of the table already holds the key of record `n`, which the table's
  // UNIQUE constraint refuses.
  for (int n = 1; n <= 3; ++n) {
    // n runs from 1 to 3, so the clash falls on the first, the middle and then the last record of
    // in.ktc.
    SCOPED_TRACE(n);
    fs::remove(Path("x.db"));
    // The row already present, "k" plus n (for example "k2" when n is 2), collides with record n
    // under UNIQUE. The CHECK on 'bad' is only hit later, by the --replace run.
    Sql("x.db",
        "CREATE TABLE dict (DDKey TEXT UNIQUE, CodePage TEXT, SeqNo TEXT, DisplayValue TEXT "
        "CHECK (DisplayValue <> 'bad'));"
        "INSERT INTO dict VALUES ('k" +
            std::to_string(n) + "', '1', '0', 'old')");
    const std::string before = Rows("x.db", "SELECT * FROM dict ORDER BY rowid");
    WriteFile("in.ktc",
              "\"DDKey\",\"CodePage\",\"SeqNo\",\"DisplayValue\",\r\n"
              "\"k1\",\"1\",\"0\",\"a\",\r\n"
              "\"k2\",\"1\",\"0\",\"b\",\r\n"
              "\"k3\",\"1\",\"0\",\"c\",\r\n");
    const RunResult result =
        Run({"convert", Path("in.ktc"), "sqlite:" + Path("x.db"), "--table", "dict", "--append"});
    EXPECT_EQ(result.status, 1);
    // The message starts with SQLite's own constraint text and names the database path after it.
    EXPECT_EQ(result.err.rfind("kivo: UNIQUE constraint failed: dict.DDKey", 0), 0) << result.err;
    EXPECT_NE(result.err.find(Expand("in \"{dir}/x.db\"")), std::string::npos) << result.err;
    // The records inserted before the clash are gone as well: the table equals its state before
    // the run.
    EXPECT_EQ(Rows("x.db", "SELECT * FROM dict ORDER BY rowid"), before);
  }
  // The same with --replace: the old rows stay too.
  WriteFile("bad.ktc",
            "\"DDKey\",\"CodePage\",\"SeqNo\",\"DisplayValue\",\r\n"
            "\"a\",\"1\",\"0\",\"ok\",\r\n"
            "\"b\",\"1\",\"0\",\"bad\",\r\n");
  // x.db here is what the last loop pass left, the single row "k3".
  const std::string before = Rows("x.db", "SELECT * FROM dict ORDER BY rowid");
  const RunResult replaced =
      Run({"convert", Path("bad.ktc"), "sqlite:" + Path("x.db"), "--table", "dict", "--replace"});
  EXPECT_EQ(replaced.status, 1);
  // Record "a" passes, but "b" breaks the CHECK. The old row "k3" is still there afterwards, so
  // dropping the old rows was undone together with the inserts.
  EXPECT_EQ(replaced.err.rfind("kivo: CHECK constraint failed", 0), 0) << replaced.err;
  EXPECT_EQ(Rows("x.db", "SELECT * FROM dict ORDER BY rowid"), before);
}

TEST_F(Database, AColumnThatChangesAValueIsRefusedBeforeTheCommit) {
  // CodePage has INTEGER affinity, so SQLite stores "936" as the number 936, which still reads
  // back as "936". "0936" would also read back as "936", which differs from the source.
  Sql("x.db", "CREATE TABLE dict (DDKey TEXT, CodePage INTEGER, SeqNo TEXT, DisplayValue TEXT)");
  WriteFile("in.ktc",
            "\"DDKey\",\"CodePage\",\"SeqNo\",\"DisplayValue\",\r\n"
            "\"File\",\"936\",\"0\",\"Datei\",\r\n"
            "\"Edit\",\"0936\",\"0\",\"Bearbeiten\",\r\n");
  const RunResult result =
      Run({"convert", Path("in.ktc"), "sqlite:" + Path("x.db"), "--table", "dict"});
  EXPECT_EQ(result.status, 1);
  // The message names the record, its position in the source and the value it would lose.
  EXPECT_EQ(result.err, Expand("kivo: cannot write record 2 of \"{dir}/in.ktc\" into table "
                               "\"dict\" of \"{dir}/x.db\": its CodePage \"0936\" would read back "
                               "as \"936\"\n"));
  // Record 1 was fine, yet the table is empty: the value check refuses the whole write before
  // anything is committed.
  EXPECT_EQ(Rows("x.db", "SELECT count(*) FROM dict"), "0\n");
}

TEST_F(Database, ANewDatabaseThatGotNothingIsRemoved) {
  // Two fields of one name make no table.
  WriteFile("in.csv", "DDKey,ddkey,CodePage,SeqNo,DisplayValue\r\na,b,1,0,x\r\n");
  const RunResult result = Run({"convert", Path("in.csv"), "sqlite:" + Path("new.db")});
  EXPECT_EQ(result.status, 1);
  // SQLite compares column names regardless of case, so "DDKey" and "ddkey" collide when the table
  // is created.
  EXPECT_EQ(result.err.rfind("kivo: duplicate column name: ddkey", 0), 0) << result.err;
  // The new.db made for the attempt is gone; only the source file remains in the folder.
  EXPECT_EQ(Files(), std::vector<std::string>{"in.csv"});
}

TEST_F(Database, ErrorsAreOneLineNamingTheTableOrTheFile) {
  WriteFile("example.ktc", kExampleCSV);
  ExpectConvert(Path("example.ktc"), "sqlite:" + Path("x.db"));
  // words.db is plain text, not an SQLite file.
  WriteFile("words.db", "DDKey,CodePage\r\nnot a database at all\r\n");
  // typed.db holds 'abc' in an INTEGER column. SQLite keeps it as text, and reading that column
  // through the tool refuses it.
  Sql("typed.db",
      "CREATE TABLE dictionary (DDKey TEXT, CodePage INTEGER, SeqNo TEXT, DisplayValue TEXT);"
      "INSERT INTO dictionary VALUES ('File', 'abc', NULL, 'Datei')");
  const std::string db = "sqlite:" + Path("x.db");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  // Status 2 cases are misused names or options and end with the command's "Try" hint; status 1
  // cases fail while opening, querying or writing. The writing query is refused because the
  // dictionary is read through a read-only connection, as its message shows.
  const std::vector<Case> cases = {
      {"a missing table",
       {"lookup", db, "File", "--table", "dict"},
       1,
       "kivo: no such table: dict in \"{dir}/x.db\"\n"},
      {"a missing table to convert",
       {"convert", db, "{dir}/out.ktc", "--table", "dict"},
       1,
       "kivo: no such table: dict in \"{dir}/x.db\"\n"},
      {"a missing database",
       {"info", "sqlite:{dir}/none.db"},
       1,
       "kivo: Cannot open database \"{dir}/none.db\": no such file\n"},
      {"a file that is no database",
       {"lookup", "sqlite:{dir}/words.db", "File"},
       1,
       "kivo: Cannot open database \"{dir}/words.db\": file is not a database\n"},
      {"a query without DDKey to convert",
       {"convert", db, "{dir}/out.ktc", "--query", "SELECT CodePage, SeqNo FROM dictionary"},
       1,
       "kivo: \"sqlite:{dir}/x.db\" has no field \"DDKey\", which a dictionary needs (its "
       "fields: \"CodePage\", \"SeqNo\"); --force converts it all the same\n"},
      {"a query without DDKey to look up",
       {"lookup", db, "File", "--query",
        "SELECT DDKey AS Key, CodePage, SeqNo, DisplayValue FROM dictionary"},
       1,
       "kivo: \"sqlite:{dir}/x.db\" has no field \"DDKey\", which a dictionary needs (its "
       "fields: \"Key\", \"CodePage\", \"SeqNo\", \"DisplayValue\")\n"},
      {"a query SQLite refuses",
       {"lookup", db, "File", "--query", "SELECT nope FROM dictionary"},
       1,
       "kivo: no such column: nope (in \"SELECT nope FROM dictionary\") in "
       "\"{dir}/x.db\"\n"},
      {"a statement that is no query",
       {"convert", db, "{dir}/out.ktc", "--query", "DELETE FROM dictionary"},
       1,
       "kivo: Query Dictionary: the statement returns no rows (in \"DELETE FROM dictionary\") in "
       "\"{dir}/x.db\"\n"},
      {"a query that would write",
       {"lookup", db, "File", "--query", "DELETE FROM dictionary RETURNING *"},
       1,
       "kivo: attempt to write a readonly database (in \"DELETE FROM dictionary RETURNING *\") "
       "in \"{dir}/x.db\"\n"},
      {"a value its column's type refuses",
       {"lookup", "sqlite:{dir}/typed.db", "File"},
       1,
       "kivo: Value 'abc' of column dictionary.CodePage in row 1 is not an integer (in \"SELECT "
       "* FROM \"dictionary\" ORDER BY _rowid_\") in \"{dir}/typed.db\"\n"},
      {"a table read while it is written",
       {"convert", db, db, "--append"},
       1,
       "kivo: cannot write table \"dictionary\" of \"{dir}/x.db\" while reading it\n"},
      {"an unknown scheme",
       {"lookup", "xyz:words", "File"},
       2,
       "kivo: unknown database scheme \"xyz\" in \"xyz:words\" (known: sqlite, postgresql, "
       "postgres, pg); a file of that "
       "name does not exist\nTry 'kivo lookup --help'.\n"},
      {"no file after the scheme",
       {"convert", "{dir}/example.ktc", "sqlite:"},
       2,
       "kivo: missing database file in \"sqlite:\"\nTry 'kivo convert --help'.\n"},
      {"--table for files",
       {"convert", "{dir}/example.ktc", "{dir}/o.ktf", "--table", "t"},
       2,
       "kivo: option \"--table\" applies only to a database IN or OUT\n"
       "Try 'kivo convert --help'.\n"},
      {"--append into a file",
       {"convert", db, "{dir}/o.ktf", "--append"},
       2,
       "kivo: option \"--append\" applies only to a database OUT\nTry 'kivo convert --help'.\n"},
      {"--append and --replace",
       {"convert", "{dir}/example.ktc", db, "--append", "--replace"},
       2,
       "kivo: options \"--append\" and \"--replace\" exclude each other\n"
       "Try 'kivo convert --help'.\n"},
      {"--reader for a database",
       {"info", db, "--reader", "KivoBinary"},
       2,
       Expand("kivo: option \"--reader\" does not apply to the database \"sqlite:{dir}/x.db\"\n"
              "Try 'kivo info --help'.\n")},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const RunResult result = Run(row.args);
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(result.err, Expand(row.err));
  }
  // None of the cases changed x.db: the DELETE statements given as queries removed nothing.
  EXPECT_EQ(Rows("x.db", "SELECT count(*) FROM dictionary"), "2\n");
  // Opening a missing database does not create it, and the failed converts leave no out.ktc
  // behind.
  EXPECT_FALSE(fs::exists(Path("none.db")));
  EXPECT_FALSE(fs::exists(Path("out.ktc")));
}

TEST_F(Database, ALockedDatabaseFailsAndIsLeftAsItWas) {
  WriteFile("example.ktc", kExampleCSV);
  // The table exists but is empty, so any row after a run would be a partial write.
  Sql("x.db", "CREATE TABLE dictionary (DDKey TEXT, CodePage TEXT, SeqNo TEXT, DisplayValue TEXT)");
  // Another connection that keeps everyone out, or that only writes.
  for (const char* lock : {"BEGIN EXCLUSIVE", "BEGIN IMMEDIATE"}) {
    SCOPED_TRACE(lock);
    // holder is a second connection in this process and is destroyed at the end of each pass.
    TSQLiteConnection holder(nullptr);
    holder.SetDatabaseName(Path("x.db"));
    holder.Open();
    // BEGIN EXCLUSIVE keeps readers and writers out; BEGIN IMMEDIATE takes only the write lock, so
    // the tool can still read but not write.
    holder.Execute(lock);
    const RunResult result = Run({"convert", Path("example.ktc"), "sqlite:" + Path("x.db")});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.rfind("kivo: ", 0), 0) << result.err;
    EXPECT_NE(result.err.find("database is locked"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(Expand("\"{dir}/x.db\"")), std::string::npos) << result.err;
    // The rollback has to come before Rows, which could not read under the exclusive lock.
    holder.Execute("ROLLBACK");
    EXPECT_EQ(Rows("x.db", "SELECT count(*) FROM dictionary"), "0\n");
  }
}

TEST_F(Database, NamesWithAColonAreFilesUnlessTheyNameADatabase) {
  WriteFile("example.ktc", kExampleCSV);
  // A file named "xyz:words": its prefix looks like a scheme but matches none.
  WriteFile("xyz:words", kExampleCSV);
  {
    // A name with a scheme-like prefix that is no scheme is a file, when it exists or has a
    // dictionary's extension.
    TWorkingDirectory folder(dir_);
    // While folder is in scope the relative names resolve in the test's folder. "odd:name.ktf" has
    // no known scheme and a dictionary extension, so it is written as a .ktf file.
    ExpectConvert("example.ktc", "odd:name.ktf");
    const RunResult lookup = Run({"lookup", "odd:name.ktf", "File", "--codepage", "936"});
    EXPECT_EQ(lookup.out, "Datei\n");
    // xyz:words has no extension, so --reader says which format to read it in.
    const RunResult existing =
        Run({"lookup", "xyz:words", "File", "--codepage", "936", "--reader", "KivoTextCSV"});
    EXPECT_EQ(existing.out, "Datei\n");
  }
  // The .ktf written above holds the example in its DFM text form.
  EXPECT_EQ(ReadFile("odd:name.ktf"), kExampleDFM);
  std::optional<TDatabaseEndpoint> endpoint;
  // ParseEndpoint returns an empty error string here. It leaves endpoint empty for a file name and
  // sets it for a database.
  EXPECT_EQ(ParseEndpoint("C:\\dict\\de.db", endpoint), "");  // a drive letter is no scheme
  EXPECT_FALSE(endpoint);
  // The scheme matches regardless of case and is stored in lowercase; the location is what follows
  // the colon.
  EXPECT_EQ(ParseEndpoint("SQLite:app.db", endpoint), "");
  ASSERT_TRUE(endpoint);
  EXPECT_EQ(endpoint->scheme, "sqlite");
  EXPECT_EQ(endpoint->location, "app.db");
  // A scheme counts only at the very start of the name.
  EXPECT_EQ(ParseEndpoint("./sqlite:app.db", endpoint), "");
  EXPECT_FALSE(endpoint);
}

#ifdef KIVO_PROGRAM
TEST_F(Database, TheProgramConvertsIntoATableAndBack) {
  WriteFile("example.kbf", ExampleBinary());
  const std::string kivo = ShellQuoted(KIVO_PROGRAM);
  const std::string db = ShellQuoted("sqlite:" + Path("x.db"));
  EXPECT_EQ(
      Shell(kivo + " convert " + ShellQuoted(Path("example.kbf")) + " " + db + " --table dict")
          .output,
      "");
  // "-" as OUT together with --to KivoBinary sends the binary to stdout, where cmp compares it
  // with the original. cmp's status 0 means the bytes are equal.
  const ShellResult back = Shell(kivo + " convert " + db + " --table dict - --to KivoBinary | " +
                                 "cmp - " + ShellQuoted(Path("example.kbf")));
  EXPECT_EQ(back.status, 0) << back.output;
}
#endif

}  // namespace
}  // namespace kivo::tool
