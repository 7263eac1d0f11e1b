/*
 * Tests the kivo `convert` command between dictionaries and gettext PO files, and its refusals and
 * messages. Ktc builds the CSV-flavour text the writer produces, so a test can write an input or
 * predict an output byte for byte. Each test writes files into the fixture's folder, runs the tool
 * through Run, and checks the exit status, stderr and the files left behind. The Po fixture adds a
 * msgfmt check of written PO files. TGettext installs a compiled catalogue in a private locale
 * tree so dgettext's answers can be compared with lookups in the converted binary dictionary.
 */
#include "tools/kivo/Po.h"

#include <libintl.h>
#include <locale.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "KivoTool.h"
#include "kivo/core/KivoCore.h"
#include "kivo/core/KivoMultiDD.h"
#include "kivo/core/KivoMultiDDWriter.h"

namespace kivo::tool {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using Row = std::vector<std::optional<std::string>>;
// The null value: Ktc writes nothing for it, while an empty string still goes through the encoder,
// so the two stay distinct (the tests expect a null SeqNo to give no msgctxt and an empty one to
// give msgctxt "").
const std::optional<std::string> kNone;

// A CSV-flavour dictionary of `fields` and `rows` (kNone for a null value), as the writer writes
// it.
std::string Ktc(const std::vector<std::string>& fields, const std::vector<Row>& rows) {
  std::string out;
  // Every field name, the last one included, is followed by a comma, and each line ends in CRLF,
  // so a row of n values holds n commas.
  for (const std::string& field : fields) out += EncodeTextCSVStr(field, '"') + ",";
  out += "\r\n";
  for (const Row& row : rows) {
    for (const std::optional<std::string>& value : row)
      out += (value ? EncodeTextCSVStr(*value, '"') : "") + ",";
    out += "\r\n";
  }
  return out;
}

// A dictionary of the four standard fields.
std::string Ktc(const std::vector<Row>& rows) {
  // Rows passed here must list their values in this order.
  return Ktc({"DDKey", "CodePage", "SeqNo", "DisplayValue"}, rows);
}

class Po : public KivoTool {
 protected:
  // Runs msgfmt --check on `name` in the test's folder; skips the test without msgfmt.
  void ExpectMsgfmtAccepts(const std::string& name) {
    // GTEST_SKIP returns from this function, so no msgfmt command runs without the program.
    if (!HaveProgram("msgfmt")) GTEST_SKIP() << "msgfmt is not installed";
    const ShellResult check =
        Shell("msgfmt --check -o /dev/null " + ShellQuoted(Path(name)) + " 2>&1 | grep -v warning");
    const ShellResult status = Shell("msgfmt --check -o /dev/null " + ShellQuoted(Path(name)));
    EXPECT_EQ(status.status, 0) << check.output << ReadFile(name);
  }
};

TEST_F(Po, ADictionaryConvertsToAPoFileAndBackUnchanged) {
  // The rows cover quotes, CR LF, tab and backslash, a line feed that both key and value begin
  // with, a null, an empty and a set SeqNo, and a null translation.
  const std::string dictionary = Ktc({
      {"File", "65001", kNone, "Datei"},
      {"Say \"hi\"", "65001", "", "50%\r\nmore"},
      {"Tab\tand \\back", "65001", "2",
       "\xC3\x96"
       "ffnen \"x\""},
      {"\n leading line feed", "65001", kNone, "\n f\xC3\xBChrender Zeilenvorschub"},
      {"Untranslated", "65001", kNone, kNone},
  });
  WriteFile("de.ktc", dictionary);
  // "{dir}" names the test's folder; the same placeholder is filled into expected messages by
  // Expand.
  RunResult result = Run({"convert", "{dir}/de.ktc", "{dir}/de.po"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const std::string po = ReadFile("de.po");
  EXPECT_NE(po.find("\"Content-Type: text/plain; charset=UTF-8\\n\""), std::string::npos) << po;
  EXPECT_NE(po.find("\n\nmsgid \"File\"\nmsgstr \"Datei\"\n"), std::string::npos) << po;
  // The empty SeqNo of "Say \"hi\"" becomes an empty msgctxt, distinct from the absent msgctxt of
  // "File".
  EXPECT_NE(po.find("\nmsgctxt \"\"\nmsgid \"Say \\\"hi\\\"\"\n"), std::string::npos) << po;
  EXPECT_NE(po.find("\nmsgctxt \"2\"\nmsgid \"Tab\\tand \\\\back\"\n"), std::string::npos) << po;
  // A null DisplayValue becomes an empty msgstr, which is how a PO file marks an entry
  // untranslated.
  EXPECT_NE(po.find("\nmsgid \"Untranslated\"\nmsgstr \"\"\n"), std::string::npos) << po;
  ExpectMsgfmtAccepts("de.po");

  // The PO file carries no code page, so it is given again; --untranslated keeps the null row, so
  // the result must equal the input exactly.
  result =
      Run({"convert", "{dir}/de.po", "{dir}/back.ktc", "--codepage", "65001", "--untranslated"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(ReadFile("back.ktc"), dictionary);

  // Without --untranslated the untranslated entry is left out, and said so.
  result = Run({"convert", "{dir}/de.po", "{dir}/some.ktc", "--codepage=65001"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, Expand("kivo: left out 1 untranslated entry of \"{dir}/de.po\" "
                               "(--untranslated to keep them)\n"));
  // The untranslated row is the last one and its key is its first value, so cutting at the last
  // quoted "Untranslated" leaves every other row intact.
  EXPECT_EQ(ReadFile("some.ktc"), dictionary.substr(0, dictionary.rfind("\"Untranslated\"")));
}

TEST_F(Po, ReadingKeepsWhatItIsAskedForAndSaysWhatItLeftOut) {
  WriteFile("de.po",
            "msgid \"\"\n"
            "msgstr \"\"\n"
            "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
            "\"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n"
            "\n"
            "msgid \"Open\"\n"
            "msgstr \"\xC3\x96"
            "ffnen\"\n"
            "\n"
            "msgctxt \"menu\"\n"
            "msgid \"Open\"\n"
            "msgstr \"\xC3\x96&ffnen\"\n"
            "\n"
            "msgid \"Close\"\n"
            "msgstr \"\"\n"
            "\n"
            "#, fuzzy\n"
            "msgid \"Save\"\n"
            "msgstr \"Sichern\"\n"
            "\n"
            "msgid \"%d file\"\n"
            "msgid_plural \"%d files\"\n"
            "msgstr[0] \"%d Datei\"\n"
            "msgstr[1] \"%d Dateien\"\n"
            "\n"
            "#~ msgid \"Gone\"\n"
            "#~ msgstr \"Weg\"\n");
  // The code page of every row comes from --codepage on the command line.
  const Row open = {"Open", "1252", kNone,
                    "\xC3\x96"
                    "ffnen"};
  const Row open_menu = {"Open", "1252", "menu", "\xC3\x96&ffnen"};
  const Row close = {"Close", "1252", kNone, kNone};
  const Row save = {"Save", "1252", kNone, "Sichern"};
  const Row files = {"%d file", "1252", kNone, "%d Datei"};
  // This row comes from the obsolete "#~" entry and appears only with --obsolete.
  const Row gone = {"Gone", "1252", kNone, "Weg"};
  // In every case the plural entry keeps only msgstr[0], and this note stays in stderr even with
  // every option given.
  const std::string plural = "kept only the first form of 1 plural entry of \"{dir}/de.po\"";
  struct Case {
    std::vector<std::string> options;
    std::vector<Row> records;
    std::string err;
  };
  // Without options the untranslated "Close", fuzzy "Save" and obsolete "Gone" are left out; each
  // option brings back its kind in the entries' file order.
  const std::vector<Case> cases = {
      {{},
       {open, open_menu, files},
       "kivo: left out 1 untranslated, 1 fuzzy, 1 obsolete entries of \"{dir}/de.po\" "
       "(--untranslated, --fuzzy, --obsolete to keep them); " +
           plural + "\n"},
      {{"--fuzzy"},
       {open, open_menu, save, files},
       "kivo: left out 1 untranslated, 1 obsolete entries of \"{dir}/de.po\" (--untranslated, "
       "--obsolete to keep them); " +
           plural + "\n"},
      {{"--untranslated", "--fuzzy", "--obsolete"},
       {open, open_menu, close, save, files, gone},
       "kivo: " + plural + "\n"},
  };
  for (const Case& row : cases) {
    // Only the first option labels a case; the three cases still differ by it.
    SCOPED_TRACE(row.options.empty() ? "no options" : row.options[0]);
    std::vector<std::string> args = {"convert", "{dir}/de.po", "{dir}/de.ktc", "--codepage",
                                     "1252"};
    args.insert(args.end(), row.options.begin(), row.options.end());
    const RunResult result = Run(args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, Expand(row.err));
    // de.ktc is overwritten by each run, so each case checks only its own output.
    EXPECT_EQ(ReadFile("de.ktc"), Ktc(row.records));
  }
}

TEST_F(Po, WritingRefusesWhatAPoFileCannotCarryAndLeavesTheOutput) {
  const std::vector<std::string> comment = {"DDKey", "CodePage", "SeqNo", "DisplayValue",
                                            "Comment"};
  struct Case {
    const char* name;
    std::string dictionary;
    std::string err;
    std::vector<std::string> options = {};
  };
  // The %d is replaced by the 1-based number of the data row; message(2, "r") gives "...record 2
  // of ...: r" plus a line feed.
  const std::string refused = "kivo: cannot write record %d of \"{dir}/in.ktc\" to a PO file: ";
  const auto message = [&refused](int record, const std::string& reason) {
    std::string text = refused;
    text.replace(text.find("%d"), 2, std::to_string(record));
    return text + reason + "\n";
  };
  // In the duplicate case, record 2 shares the key of record 1 but has a null SeqNo and is
  // accepted; only record 3, with key "a" and SeqNo "1" again, is refused.
  const std::vector<Case> cases = {
      {"empty display value",
       Ktc({{"File", "65001", kNone, "Datei"}, {"Edit", "65001", kNone, ""}}),
       message(2,
               "its DisplayValue is empty, which a PO file cannot tell from an untranslated "
               "entry")},
      {"empty key", Ktc({{"", "65001", kNone, "x"}}),
       message(1, "its DDKey is empty, which is the msgid of the PO header")},
      {"NUL byte in the key", Ktc({{"a\0b"s, "65001", kNone, "x"}}),
       message(1, "its DDKey holds a NUL byte")},
      {"EOT in the display value", Ktc({{"a", "65001", kNone, "x\x04"}}),
       message(1, "its DisplayValue holds the byte 4 (EOT), the context separator of gettext")},
      {"EOT in the sequence number", Ktc({{"a", "65001", "\x04", "x"}}),
       message(1, "its SeqNo holds the byte 4 (EOT), the context separator of gettext")},
      {"a value of another field",
       Ktc(comment, {{"a", "65001", kNone, "x", kNone}, {"b", "65001", kNone, "y", "note"}}),
       message(2, "its field \"Comment\" has a value, and a PO file has no place for it")},
      {"the same key and sequence number twice",
       Ktc({{"a", "65001", "1", "x"}, {"a", "65001", kNone, "y"}, {"a", "65001", "1", "z"}}),
       message(3,
               "its DDKey and SeqNo are those of record 1, and a PO file holds one entry for "
               "them")},
      {"a line feed that only the key begins with", Ktc({{"\nx", "65001", kNone, "x"}}),
       message(1, "msgfmt --check: 'msgid' and 'msgstr' entries do not both begin with '\\n'")},
      {"not UTF-8 in code page 65001", Ktc({{"x", "65001", kNone, "\xFF"}}),
       message(1, "its DisplayValue is not valid UTF-8")},
      {"not in the charset given",
       Ktc({{"\x81", "1252", kNone, "x"}}),
       message(1, "its DDKey is not valid CP1252"),
       {"--charset", "CP1252"}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    // The folder is rebuilt for each case so Files() sees only this case's two files.
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    WriteFile("in.ktc", row.dictionary);
    // Prefilling out.po lets the test show that a refused conversion leaves it unchanged and
    // creates no other file.
    WriteFile("out.po", "old contents");
    std::vector<std::string> args = {"convert", "{dir}/in.ktc", "{dir}/out.po"};
    args.insert(args.end(), row.options.begin(), row.options.end());
    const RunResult result = Run(args);
    // Refused data gives status 1, while the usage errors of the next test give status 2.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, Expand(row.err));
    EXPECT_EQ(ReadFile("out.po"), "old contents");
    EXPECT_EQ(Files(), (std::vector<std::string>{"in.ktc", "out.po"}));
  }
}

TEST_F(Po, TheCodePageIsChosenOnTheCommandLineWhenItCannotBeTold) {
  // The same key appears in two code pages, so a PO file, which holds one translation per key and
  // context, needs a code page chosen.
  WriteFile("demo.ktc", Ktc({{"&File", "1252", kNone, "&Datei"},
                             {"&File", "936", kNone, "\xE6\x96\x87\xE4\xBB\xB6(&F)"}}));
  WriteFile("de.po", "msgid \"a\"\nmsgstr \"b\"\n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const std::string hint = "Try 'kivo convert --help'.\n";
  // Usage errors end in status 2 with the help hint; a code page that no record has is status 1
  // without the hint and names --force.
  const std::vector<Case> cases = {
      {"several code pages",
       {"{dir}/demo.ktc", "{dir}/out.po"},
       2,
       "kivo: \"{dir}/demo.ktc\" holds the code pages \"1252\", \"936\"; give --codepage CP\n" +
           hint},
      {"a code page no record has",
       {"{dir}/demo.ktc", "{dir}/out.po", "--codepage", "437"},
       1,
       "kivo: \"{dir}/demo.ktc\" has no record of code page \"437\" (its code pages: \"1252\", "
       "\"936\"); --force converts it all the same\n"},
      {"a PO file without --codepage",
       {"{dir}/de.po", "{dir}/out.ktc"},
       2,
       "kivo: converting the PO file \"{dir}/de.po\" needs --codepage CP, the code page of its "
       "translations\n" +
           hint},
      {"--charset for a dictionary",
       {"{dir}/demo.ktc", "{dir}/out.kbf", "--charset", "UTF-8"},
       2,
       "kivo: option \"--charset\" applies only to a PO file OUT\n" + hint},
      {"--fuzzy for a dictionary",
       {"{dir}/demo.ktc", "{dir}/out.po", "--fuzzy"},
       2,
       "kivo: option \"--fuzzy\" applies only to a PO file IN\n" + hint},
      {"--codepage between dictionaries",
       {"{dir}/demo.ktc", "{dir}/out.kbf", "--codepage", "936"},
       2,
       "kivo: option \"--codepage\" applies only to a PO file IN or OUT\n" + hint},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> args = {"convert"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const RunResult result = Run(args);
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(result.err, Expand(row.err));
    // No case may leave any file behind.
    EXPECT_EQ(Files(), (std::vector<std::string>{"de.po", "demo.ktc"}));
  }

  // With 936 chosen, only that record's translation is written and the 1252 one is dropped.
  const RunResult chinese = Run({"convert", "{dir}/demo.ktc", "{dir}/zh.po", "--codepage", "936"});
  EXPECT_EQ(chinese.status, 0) << chinese.err;
  EXPECT_NE(ReadFile("zh.po").find("msgstr \"\xE6\x96\x87\xE4\xBB\xB6(&F)\""), std::string::npos);
  EXPECT_EQ(ReadFile("zh.po").find("Datei"), std::string::npos);
}

TEST_F(Po, TheHeaderNamesACharsetInWhichEveryTextIsValid) {
  struct Case {
    const char* name;
    std::string code_page;
    std::string text;
    std::vector<std::string> options;
    std::string charset;  // "" when refused
  };
  // Text that is ASCII or valid UTF-8 is declared UTF-8 whatever the code page; other bytes take
  // the charset the code page names (1252 gives CP1252, 936 gives GBK); "custom" names none, so it
  // is refused unless --charset is given.
  const std::vector<Case> cases = {
      {"ASCII in a Windows code page", "1252", "Open", {}, "UTF-8"},
      {"UTF-8 in a Windows code page",
       "1252",
       "\xC3\x96"
       "ffnen",
       {},
       "UTF-8"},
      {"Windows-1252 bytes",
       "1252",
       "\xD6"
       "ffnen \x80",
       {},
       "CP1252"},
      {"GBK bytes", "936", "\xCE\xC4\xBC\xFE", {}, "GBK"},
      {"bytes of no charset the code page names",
       "custom",
       "\xD6"
       "ffnen",
       {},
       ""},
      {"--charset",
       "custom",
       "\xD6"
       "ffnen",
       {"--charset", "ISO-8859-1"},
       "ISO-8859-1"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    // The value differs from the key by a trailing "!", so a swap of key and value would show.
    const std::string dictionary = Ktc({{row.text, row.code_page, kNone, row.text + "!"}});
    WriteFile("in.ktc", dictionary);
    std::vector<std::string> args = {"convert", "{dir}/in.ktc", "{dir}/out.po"};
    args.insert(args.end(), row.options.begin(), row.options.end());
    RunResult result = Run(args);
    if (row.charset.empty()) {
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err,
                "kivo: cannot name the character set of the texts of code page \"custom\" for a "
                "PO file (they are not UTF-8); give --charset NAME\n");
      continue;
    }
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(ReadFile("out.po").find("charset=" + row.charset + "\\n"), std::string::npos);
    ExpectMsgfmtAccepts("out.po");
    // Reading back with the same code page must restore the original bytes, so the declared
    // charset must round-trip them.
    result = Run({"convert", "{dir}/out.po", "{dir}/back.ktc", "--codepage", row.code_page});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadFile("back.ktc"), dictionary);
  }
}

TEST_F(Po, AMalformedPoFileIsAnErrorNamingFileAndLine) {
  struct Case {
    const char* name;
    std::string text;
    std::string err;
  };
  // Each case expects the reported line number and, for the unknown keyword, the count of errors
  // the reader found.
  const std::vector<Case> cases = {
      {"a string without its end", "msgid \"a\"\nmsgstr \"b\n",
       "kivo: end-of-line within string at {dir}/de.po:3\n"},
      {"the context separator in a string", "msgid \"a\\004b\"\nmsgstr \"c\"\n",
       "kivo: context separator <EOT> within string at {dir}/de.po:1\n"},
      {"a message twice", "msgid \"a\"\nmsgstr \"b\"\n\nmsgid \"a\"\nmsgstr \"c\"\n",
       "kivo: duplicate message definition at {dir}/de.po:4\n"},
      {"a keyword that PO files do not have", "msgid \"a\"\nmsgtxt \"b\"\n",
       "kivo: keyword \"msgtxt\" unknown at {dir}/de.po:2 (1 of 3 errors)\n"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    WriteFile("de.po", row.text);
    const RunResult result = Run({"convert", "{dir}/de.po", "{dir}/de.ktc", "--codepage", "65001"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, Expand(row.err));
    // A malformed PO file must not leave even a partial dictionary.
    EXPECT_FALSE(fs::exists(Path("de.ktc")));
  }
}

// --- A real catalogue against gettext itself

// The translation that gettext's dgettext gives for `key` (with `context`, as pgettext asks)
// from the catalogue `mo`, installed for the test in a locale tree of its own.
class TGettext {
 public:
  // The process id keeps the domain name apart from that of any other test process running at the
  // same time.
  TGettext(const fs::path& folder, const std::string& mo)
      : domain_("kivo-test-" + std::to_string(getpid())) {
    // With LANGUAGE set to "xx", gettext looks for the domain under folder/xx/LC_MESSAGES.
    const fs::path messages = folder / "xx" / "LC_MESSAGES";
    fs::create_directories(messages);
    fs::copy_file(mo, messages / (domain_ + ".mo"));
    // LANGUAGE is saved so the destructor can restore it, or unset it if it was unset.
    const char* language = getenv("LANGUAGE");
    if (language != nullptr) saved_language_ = language;
    setenv("LANGUAGE", "xx", 1);
    // setlocale with nullptr only queries; the result is copied because a later setlocale call may
    // overwrite the string it points to.
    saved_locale_ = setlocale(LC_MESSAGES, nullptr);
    // glibc's gettext translates in any locale but "C" and "POSIX"; C.UTF-8 is always there.
    locale_set_ = setlocale(LC_MESSAGES, "C.UTF-8") != nullptr;
    bindtextdomain(domain_.c_str(), folder.c_str());
    // Answers come back as UTF-8 bytes, the form in which the code page 65001 dictionary holds
    // them.
    bind_textdomain_codeset(domain_.c_str(), "UTF-8");
  }
  // Restores the locale and LANGUAGE, so each test's changes to process-wide state end with the
  // object.
  ~TGettext() {
    setlocale(LC_MESSAGES, saved_locale_.c_str());
    if (saved_language_)
      setenv("LANGUAGE", saved_language_->c_str(), 1);
    else
      unsetenv("LANGUAGE");
  }
  // Copies are deleted because each copy's destructor would restore the saved state again.
  TGettext(const TGettext&) = delete;
  TGettext& operator=(const TGettext&) = delete;

  bool Ready() const { return locale_set_; }
  std::string Translate(const std::string& key, const std::optional<std::string>& context) const {
    // A context is joined to the key with byte 4, the separator gettext uses for pgettext lookups.
    const std::string id = context ? *context + '\x04' + key : key;
    const char* answer = dgettext(domain_.c_str(), id.c_str());
    // dgettext returns its argument when it has no translation; that case gives the bare key, so
    // "menu", "Open" untranslated answers "Open", not "menu\x04Open".
    return answer == id.c_str() || std::string(answer) == id ? key : std::string(answer);
  }

 private:
  std::string domain_;
  std::string saved_locale_;
  std::optional<std::string> saved_language_;
  bool locale_set_ = false;
};

TEST_F(Po, ADictionaryFromASystemCatalogueAnswersAsGettextDoes) {
  if (!HaveProgram("msgfmt") || !HaveProgram("msgunfmt"))
    GTEST_SKIP() << "msgfmt or msgunfmt is not installed";
  // A catalogue built here, with contexts and a plural entry, and gettext's own catalogue of its
  // tools, which every system with the gettext package has (in some language).
  WriteFile("built.po",
            "msgid \"\"\n"
            "msgstr \"\"\n"
            "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
            "\"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n"
            "\n"
            "msgid \"Open\"\nmsgstr \"\xC3\x96"
            "ffnen\"\n\n"
            "msgctxt \"menu\"\nmsgid \"Open\"\nmsgstr \"\xC3\x96&ffnen\"\n\n"
            "msgctxt \"\"\nmsgid \"Close\"\nmsgstr \"Schlie\xC3\x9F"
            "en\"\n\n"
            "msgid \"Two\\nlines\"\nmsgstr \"Zwei\\nZeilen\"\n\n"
            "msgid \"%d file\"\nmsgid_plural \"%d files\"\n"
            "msgstr[0] \"%d Datei\"\nmsgstr[1] \"%d Dateien\"\n");
  ASSERT_EQ(
      Shell("msgfmt -o " + ShellQuoted(Path("built.mo")) + " " + ShellQuoted(Path("built.po")))
          .status,
      0);
  // The catalogue built here comes first, then at most one gettext-tools catalogue, from the first
  // listed language installed.
  std::vector<std::string> catalogues = {Path("built.mo")};
  for (const std::string language : {"de", "fr", "es", "it", "pt_BR", "ja"}) {
    const std::string mo = "/usr/share/locale/" + language + "/LC_MESSAGES/gettext-tools.mo";
    if (fs::exists(mo)) {
      catalogues.push_back(mo);
      break;
    }
  }

  for (size_t n = 0; n < catalogues.size(); ++n) {
    const std::string& mo = catalogues[n];
    SCOPED_TRACE(mo);
    const std::string po = "catalogue" + std::to_string(n) + ".po";
    const std::string kbf = "catalogue" + std::to_string(n) + ".kbf";
    // msgunfmt turns the compiled catalogue back into a PO file, the input of the conversion under
    // test.
    ASSERT_EQ(Shell("msgunfmt -o " + ShellQuoted(Path(po)) + " " + ShellQuoted(mo)).status, 0);
    const RunResult converted = Run({"convert", Path(po), Path(kbf), "--codepage", "65001"});
    ASSERT_EQ(converted.status, 0) << converted.err;
    // The only stderr allowed is the note about plural entries keeping their first form.
    EXPECT_TRUE(converted.err.empty() || converted.err.find("plural") != std::string::npos)
        << converted.err;

    const fs::path locale = dir_ / ("locale" + std::to_string(n));
    // Built inside the loop, so the environment and locale are restored before the next catalogue
    // is installed.
    const TGettext gettext(locale, mo);
    ASSERT_TRUE(gettext.Ready()) << "no locale C.UTF-8";
    TKivoCore core;
    TKivoMultiFileDD dictionary(nullptr);
    dictionary.SetFileName(Path(kbf));
    dictionary.SetDDReaderID("KivoBinary");
    size_t compared = 0, translated = 0;
    for (const TPoEntry& entry : ReadPoFile(Path(po))) {
      if (entry.IsHeader()) continue;
      const std::string expected = gettext.Translate(entry.id, entry.context);
      // An entry without a context is looked up with an empty SeqNo, the same as an empty msgctxt.
      EXPECT_EQ(dictionary.GetDisplayValue(entry.id, "65001", entry.context.value_or("")), expected)
          << entry.id;
      ++compared;
      if (expected != entry.id) ++translated;
    }
    EXPECT_GE(compared, 5u);
    // At least nine tenths must be translated; with 50 compared, 50 - 5 gives 45, and with 5
    // compared, all 5 must be.
    EXPECT_GE(translated, compared - compared / 10) << "gettext translates too few texts";

    // Back to a PO file: every entry as it was, but for what a dictionary has no place for (the
    // plural entries' other forms).
    const std::string back = "back" + std::to_string(n) + ".po";
    // No --codepage is needed here, as the dictionary holds only code page 65001.
    const RunResult written = Run({"convert", Path(kbf), Path(back)});
    ASSERT_EQ(written.status, 0) << written.err;
    ExpectMsgfmtAccepts(back);
    std::vector<TPoEntry> original = ReadPoFile(Path(po)), again = ReadPoFile(Path(back));
    // Headers are dropped before comparing, since the tool writes its own header.
    std::erase_if(original, [](const TPoEntry& entry) { return entry.IsHeader(); });
    std::erase_if(again, [](const TPoEntry& entry) { return entry.IsHeader(); });
    // Entries are compared in order, so the writer must keep the catalogue's entry order.
    ASSERT_EQ(again.size(), original.size());
    for (size_t i = 0; i < original.size(); ++i) {
      EXPECT_EQ(again[i].context, original[i].context) << original[i].id;
      EXPECT_EQ(again[i].id, original[i].id);
      EXPECT_EQ(again[i].translation, original[i].translation) << original[i].id;
    }
  }
}

}  // namespace
}  // namespace kivo::tool
