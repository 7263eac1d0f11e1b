/*
 * Tests of the lookup command: SetUp writes the same dictionaries into each test's folder, and
 * ExpectLookups runs "lookup" with each case's arguments through Main. A found record prints its
 * display value and a newline. A key without a record prints the key itself, with status 0 unless
 * --exit-status is given. Read failures give status 1 and misuse gives status 2, each with one
 * error line naming the file or argument.
 */
#include <string>
#include <vector>

#include "KivoTool.h"

namespace kivo::tool {
namespace {

// Two records with the hash key "File\t936\t" (a null and an empty sequence number are the same).
const std::string kDuplicatesCSV =
    "\"DDKey\",\"CodePage\",\"SeqNo\",\"DisplayValue\",\r\n"
    "\"File\",\"936\",,\"Datei\",\r\n"
    "\"File\",\"936\",\"\",\"Fichier\",\r\n";

// The example with a second code page and a numbered entry.
const std::string kCodePagesCSV =
    "\"DDKey\",\"CodePage\",\"SeqNo\",\"DisplayValue\",\r\n"
    "\"File\",\"936\",,\"Datei\",\r\n"
    "\"File\",\"1252\",,\"Fichier\",\r\n"
    "\"File\",\"1252\",\"2\",\"Dossier\",\r\n";

// Only err goes through Expand; out is compared as written, so expected output must not hold
// "{dir}".
struct LookupCase {
  const char* name;
  std::vector<std::string> args;  // after "lookup"
  int status;
  std::string out;
  std::string err;
};

class Lookup : public KivoTool {
 protected:
  // The base SetUp runs first because it makes the folder that WriteFile's paths point into.
  // example.dat needs --reader, while pages.lng is read without it.
  void SetUp() override {
    KivoTool::SetUp();
    WriteFile("example.ktc", kExampleCSV);
    WriteFile("example.ktf", kExampleDFM);
    WriteFile("example.kbf", ExampleBinary());
    WriteFile("example.dat", ExampleBinary());
    WriteFile("pages.lng", kCodePagesCSV);
    WriteFile("duplicates.ktc", kDuplicatesCSV);
  }

  // Arguments go after "lookup", so the dictionary path is always the first argument.
  void ExpectLookups(const std::vector<LookupCase>& cases) {
    for (const LookupCase& row : cases) {
      SCOPED_TRACE(row.name);
      std::vector<std::string> args = {"lookup"};
      args.insert(args.end(), row.args.begin(), row.args.end());
      const RunResult result = Run(args);
      EXPECT_EQ(result.status, row.status);
      EXPECT_EQ(result.out, row.out);
      EXPECT_EQ(result.err, Expand(row.err));
    }
  }
};

// Reader IDs are matched without regard to letter case ("KIVOBINARY"), and "--codepage=936" is
// accepted as well as the two-argument form. A display value holding CR LF is printed raw. After
// "--", an argument that looks like an option is taken as the key.
TEST_F(Lookup, PrintsTheTranslationOrTheKeyItself) {
  ExpectLookups({
      {"translation", {"{dir}/example.ktc", "File", "--codepage", "936"}, 0, "Datei\n", ""},
      {"value with a line break",
       {"{dir}/example.ktc", "Say \"hi\"", "--codepage", "936"},
       0,
       "50%\r\nmore\n",
       ""},
      {"DFM file", {"{dir}/example.ktf", "Say \"hi\"", "--codepage=936"}, 0, "50%\r\nmore\n", ""},
      {"binary file", {"{dir}/example.kbf", "File", "--codepage", "936"}, 0, "Datei\n", ""},
      {"--reader for an unknown extension",
       {"{dir}/example.dat", "File", "--codepage", "936", "--reader", "KIVOBINARY"},
       0,
       "Datei\n",
       ""},
      {"missing key", {"{dir}/example.ktc", "Edit", "--codepage", "936"}, 0, "Edit\n", ""},
      {"no code page given", {"{dir}/example.ktc", "File"}, 0, "File\n", ""},
      {"other code page", {"{dir}/pages.lng", "File", "--codepage", "1252"}, 0, "Fichier\n", ""},
      {"sequence number",
       {"{dir}/pages.lng", "File", "--codepage", "1252", "--seqno", "2"},
       0,
       "Dossier\n",
       ""},
      {"sequence number without record",
       {"{dir}/pages.lng", "File", "--codepage", "936", "--seqno", "2"},
       0,
       "File\n",
       ""},
      {"key that looks like an option",
       {"{dir}/example.ktc", "--", "--codepage"},
       0,
       "--codepage\n",
       ""},
  });
}

// Every error leaves standard output empty. "--from" is rejected as unknown by lookup.
TEST_F(Lookup, ErrorsNameTheirSubject) {
  // Reading CSV text as binary takes its first four bytes as the field count, which is larger than
  // the file and is reported at byte 0.
  ExpectLookups({
      {"missing file",
       {"{dir}/none.ktc", "File"},
       1,
       "",
       "kivo: Cannot open file \"{dir}/none.ktc\". No such file or directory\n"},
      {"duplicate hash keys",
       {"{dir}/duplicates.ktc", "File", "--codepage", "936"},
       1,
       "",
       "kivo: Duplicate hash list entry: \"File\\t936\\t\" in \"{dir}/duplicates.ktc\"\n"},
      {"malformed binary",
       {"{dir}/example.ktc", "File", "--reader", "KivoBinary"},
       1,
       "",
       "kivo: Malformed binary dictionary: field count (1262765090) larger than the data at "
       "byte 0 in \"{dir}/example.ktc\"\n"},
      {"unknown reader",
       {"{dir}/example.ktc", "File", "--reader", "Foo"},
       2,
       "",
       "kivo: unknown dictionary format \"Foo\" for --reader (known: KivoBinary, KivoTextCSV, "
       "KivoTextDFM)\nTry 'kivo lookup --help'.\n"},
      {"unknown extension",
       {"{dir}/example.dat", "File"},
       2,
       "",
       "kivo: unknown dictionary format of \"{dir}/example.dat\" (give --reader ID)\n"
       "Try 'kivo lookup --help'.\n"},
      {"missing key argument",
       {"{dir}/example.ktc"},
       2,
       "",
       "kivo: missing argument KEY\nTry 'kivo lookup --help'.\n"},
      {"option of another command",
       {"{dir}/example.ktc", "File", "--from", "KivoBinary"},
       2,
       "",
       "kivo: unknown option \"--from\"\nTry 'kivo lookup --help'.\n"},
  });
}

// With --exit-status, status 1 means only that no record has the hash key. An empty translation,
// or one equal to the key, still gives 0. Failures move up to status 2, so a missing file gives 2
// here against 1 in ErrorsNameTheirSubject.
TEST_F(Lookup, ExitStatusTellsAMissingRecordFromATranslationEqualToTheKey) {
  WriteFile("status.ktc",
            "\"DDKey\",\"CodePage\",\"SeqNo\",\"DisplayValue\",\r\n"
            "\"File\",\"936\",,\"Datei\",\r\n"
            "\"OK\",\"936\",,\"OK\",\r\n"
            "\"Blank\",\"936\",\"2\",\"\",\r\n"
            "\"a\tb\",\"c\",,\"tab\",\r\n");
  // The "a\tb" record has code page "c" and no SeqNo, giving the hash key "a\tb\tc\t". Key "a"
  // with code page "b\tc" gives "a" + tab + "b\tc" + tab, the same key, so it is found.
  ExpectLookups({
      {"translated",
       {"{dir}/status.ktc", "File", "--codepage", "936", "--exit-status"},
       0,
       "Datei\n",
       ""},
      {"translation equal to the key",
       {"{dir}/status.ktc", "OK", "--codepage", "936", "--exit-status"},
       0,
       "OK\n",
       ""},
      {"empty translation",
       {"{dir}/status.ktc", "Blank", "--codepage", "936", "--seqno", "2", "--exit-status"},
       0,
       "\n",
       ""},
      {"missing key",
       {"{dir}/status.ktc", "Edit", "--codepage", "936", "--exit-status"},
       1,
       "Edit\n",
       ""},
      {"key under another code page",
       {"{dir}/status.ktc", "OK", "--codepage", "1252", "--exit-status"},
       1,
       "OK\n",
       ""},
      {"other sequence number",
       {"{dir}/status.ktc", "Blank", "--codepage", "936", "--exit-status"},
       1,
       "Blank\n",
       ""},
      // The hash key decides, as it decides the answer.
      {"same hash key from other fields",
       {"{dir}/status.ktc", "a", "--codepage", "b\tc", "--exit-status"},
       0,
       "tab\n",
       ""},
      {"without the option", {"{dir}/status.ktc", "Edit", "--codepage", "936"}, 0, "Edit\n", ""},
      {"error",
       {"{dir}/none.ktc", "File", "--exit-status"},
       2,
       "",
       "kivo: Cannot open file \"{dir}/none.ktc\". No such file or directory\n"},
      {"misuse",
       {"{dir}/status.ktc", "--exit-status"},
       2,
       "",
       "kivo: missing argument KEY\nTry 'kivo lookup --help'.\n"},
  });
}

}  // namespace
}  // namespace kivo::tool
