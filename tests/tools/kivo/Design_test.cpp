// kivo design runs as the built program: it hosts the design-time packages, which bind to the
// program's own libraries when loaded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KivoTool.h"

namespace kivo::tool {
namespace {

namespace fs = std::filesystem;

// One form with two dictionaries and a replacer. Main is a stream dictionary with design verbs;
// Extra is a file dictionary with none, as the verbs test shows.
const char* const kForm =
    "object MainForm: TForm\n"
    "  Caption = 'Main'\n"
    "  object Main: TKivoMultiStreamDD\n"
    "    DDName = 'Main'\n"
    "  end\n"
    "  object Extra: TKivoMultiFileDD\n"
    "    DDName = 'Extra'\n"
    "  end\n"
    "  object Replacer: TKivoMultiReplacer\n"
    "  end\n"
    "end\n";

// Its only addition is Kivo. Every test runs the built program through a shell and sees its exit
// status and one merged stream of output.
class Design : public KivoTool {
 protected:
  // Runs `kivo design ARGS` ({dir} expanded) and gives the status and both streams, merged.
  ShellResult Kivo(const std::string& args) const {
    return Shell(ShellQuoted(KIVO_PROGRAM) + " design " + Expand(args));
  }
};

// With no --plugin the page lists the components of both packages. Each package given alone lists
// only its own part, and the DB package holds only TKivoMultiDBDD.
TEST_F(Design, PaletteListsThePageWithBothPackagesOrOnlyTheOnesGiven) {
  ShellResult result = Kivo("palette");
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(result.output,
            "Kivo Tarsel: TKivoMultiFileDD, TKivoMultiStreamDD, TKivoMultiReplacer, TKivoMsgBox, "
            "TKivoMultiScreenEye, TKivoMultiDBDD\n");
  const std::string folder = KIVO_PLUGIN_DIR;
  result = Kivo("palette --plugin " + ShellQuoted(folder + "/KivoTarsel_Design.so"));
  EXPECT_EQ(result.output,
            "Kivo Tarsel: TKivoMultiFileDD, TKivoMultiStreamDD, TKivoMultiReplacer, TKivoMsgBox, "
            "TKivoMultiScreenEye\n");
  result = Kivo("palette --plugin " + ShellQuoted(folder + "/KivoTarselDB_Design.so"));
  EXPECT_EQ(result.output, "Kivo Tarsel: TKivoMultiDBDD\n");
}

TEST_F(Design, PaletteWritesTheBitmapsAsFilesAndAPageOfIcons) {
  const ShellResult result = Kivo("palette --bmp {dir}/bmp --html {dir}/palette.html");
  ASSERT_EQ(result.status, 0) << result.output;
  for (const char* name : {"TKIVOMULTIFILEDD", "TKIVOMULTISTREAMDD", "TKIVOMULTIREPLACER",
                           "TKIVOMSGBOX", "TKIVOMULTISCREENEYE", "TKIVOMULTIDBDD"}) {
    SCOPED_TRACE(name);
    const std::string bmp = ReadFile(std::string("bmp/") + name + ".bmp");
    // Each bitmap is a 14-byte file header plus 1640 more bytes, and starts with the "BM"
    // signature.
    ASSERT_EQ(bmp.size(), 14u + 1640u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
  }
  const std::string html = ReadFile("palette.html");
  size_t images = 0;
  // ++at steps past each match so no match is counted twice. The six expected equal the six
  // components listed.
  for (size_t at = 0;
       (at = html.find("src=\"data:image/png;base64,iVBORw0KGgo", at)) != std::string::npos; ++at)
    ++images;
  EXPECT_EQ(images, 6u);
  // Each component's published properties, with their editors.
  EXPECT_NE(html.find("<td>Dictionary</td><td>TMultiDictionary</td><td>(TMultiDictionary) Size: "
                      "0</td><td>TDictionaryProperty</td>"),
            std::string::npos);
  EXPECT_NE(html.find("<td>DDReaderID</td><td>String</td><td>KivoTextCSV</td><td>"
                      "TDDReaderIDProperty</td>"),
            std::string::npos);
}

TEST_F(Design, EmbedsADictionaryInAFormTakesItOutAndClearsIt) {
  WriteFile("form.dfm", kForm);
  std::string dictionary(1234, '\0');
  // Byte i is i*13+1 cut to a char, so neighbouring bytes always differ, and a truncated or
  // shifted copy would not compare equal.
  for (size_t i = 0; i < dictionary.size(); ++i) dictionary[i] = static_cast<char>(i * 13 + 1);
  WriteFile("Italian.kbf", dictionary);

  // Main offers four verbs, indexed from 0.
  ShellResult result = Kivo("verbs {dir}/form.dfm Main");
  EXPECT_EQ(result.output,
            "0: Edit dictionary...\n1: Load dictionary from file...\n2: Save dictionary to file "
            "...\n3: Clear dictionary\n");
  EXPECT_EQ(Kivo("verbs {dir}/form.dfm Extra").output, "");

  // Verb 1 loads the file into Main. -o sends the changed form to out.dfm, and form.dfm stays as
  // it was.
  result = Kivo("exec {dir}/form.dfm Main 1 --file {dir}/Italian.kbf -o {dir}/out.dfm");
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(ReadFile("form.dfm"), kForm);
  // show prints the property's value, then its attribute set.
  EXPECT_EQ(Kivo("show {dir}/out.dfm Main Dictionary").output,
            "(TMultiDictionary) Size: 1234\n[paDialog,paReadOnly]\n");

  const std::string embedded = ReadFile("out.dfm");
  // Verb 2 writes the embedded dictionary to the file given by --file.
  result = Kivo("exec {dir}/out.dfm Main 2 --file {dir}/back.kbf");
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(ReadFile("back.kbf"), dictionary);
  EXPECT_EQ(ReadFile("out.dfm"), embedded) << "saving does not change the form";

  // Commands that change nothing write nothing: a cancelled dialog, an unknown index.
  for (const char* args : {"exec {dir}/out.dfm Main 1", "exec {dir}/out.dfm Main 2",
                           "exec {dir}/out.dfm Main 4 --file {dir}/Italian.kbf"}) {
    SCOPED_TRACE(args);
    // Without --file, verbs 1 and 2 act as a cancelled dialog; index 4 lies past the last verb.
    result = Kivo(args);
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(ReadFile("out.dfm"), embedded);
  }

  // Without -o, verb 3 rewrites out.dfm itself, as the Size 0 read back shows.
  result = Kivo("exec {dir}/out.dfm Main 3");
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(Kivo("show {dir}/out.dfm Main Dictionary").output,
            "(TMultiDictionary) Size: 0\n[paDialog,paReadOnly]\n");
  result = Kivo("exec {dir}/out.dfm Main 2 --file {dir}/empty.kbf");
  // Saving a cleared dictionary writes an empty file.
  EXPECT_EQ(ReadFile("empty.kbf"), "");
}

TEST_F(Design, ListsTheValuesAReplacerAndADictionaryCanUse) {
  WriteFile("form.dfm", kForm);
  // The replacer's DDName list offers the names of the form's dictionaries, sorted.
  EXPECT_EQ(Kivo("values {dir}/form.dfm Replacer OwnerOption.DDName").output, "Extra\nMain\n");
  EXPECT_EQ(Kivo("show {dir}/form.dfm Replacer OwnerOption.DDName").output,
            "\n[paValueList,paMultiSelect,paSortList,paRevertable]\n");
  // The dictionary's reader IDs, sorted.
  EXPECT_EQ(Kivo("values {dir}/form.dfm Extra DDReaderID").output,
            "KivoBinary\nKivoTextCSV\nKivoTextDFM\n");
  // A dictionary's own name has no list.
  EXPECT_EQ(Kivo("values {dir}/form.dfm Extra DDName").output, "");
}

TEST_F(Design, ErrorsNameWhatWasWrong) {
  WriteFile("form.dfm", kForm);
  struct Case {
    const char* args;
    int status;
    const char* output;
  };
  // Status 1 marks a wrong component, property, file or package; status 2 a malformed command
  // line, followed by the "Try" hint.
  const std::vector<Case> cases = {
      {"exec {dir}/form.dfm Nope 1", 1, "kivo: no component \"Nope\" in \"{dir}/form.dfm\"\n"},
      {"exec {dir}/form.dfm Main one", 2,
       "kivo: command index \"one\" is no integer\nTry 'kivo design --help'.\n"},
      {"paint", 2,
       "kivo: unknown design command \"paint\" (palette, verbs, exec, show, values)\n"
       "Try 'kivo design --help'.\n"},
      {"show {dir}/form.dfm Main Colour", 1,
       "kivo: no property \"Colour\" in Main (TKivoMultiStreamDD)\n"},
      {"show {dir}/form.dfm Replacer DDName.X", 1,
       "kivo: no property \"DDName\" in Replacer (TKivoMultiReplacer)\n"},
      {"show {dir}/form.dfm Main DDName.X", 1,
       "kivo: property \"DDName\" of Main (TKivoMultiStreamDD) holds no object\n"},
      {"exec {dir}/form.dfm Main 1 --file {dir}/missing.ktc", 1,
       "kivo: Cannot open file \"{dir}/missing.ktc\". No such file or directory\n"},
      {"palette --plugin {dir}/form.dfm", 1, nullptr},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.args);
    const ShellResult result = Kivo(row.args);
    EXPECT_EQ(result.status, row.status);
    if (row.output != nullptr) {
      EXPECT_EQ(result.output, Expand(row.output));
    } else {
      // For a file that is no package, only the start of the message is checked.
      EXPECT_EQ(
          result.output.rfind(Expand("kivo: Cannot load design package \"{dir}/form.dfm\": "), 0),
          0u)
          << result.output;
    }
  }
  // None of the failing commands touched the form.
  EXPECT_EQ(ReadFile("form.dfm"), kForm);
}

}  // namespace
}  // namespace kivo::tool
