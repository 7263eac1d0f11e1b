// The system's components in form files: what the reader makes of them and what the writer writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "kivo/core/KivoCore.h"
#include "kivo/core/KivoMsgBox.h"
#include "kivo/core/KivoMultiDD.h"
#include "kivo/core/KivoMultiReplacer.h"
#include "kivo/core/KivoMultiScreen.h"
#include "kivo/rtl/controls/Forms.h"
#include "kivo/rtl/controls/StdCtrls.h"
#include "kivo/rtl/formfile/FormFile.h"
#include "support/Errors.h"
#include "support/Examples.h"

namespace kivo {
namespace {

using testing::Raises;

// The name of a component sender, for the event logs.
std::string NameOf(const TObject* sender) {
  // As gives null for a sender that is not a TComponent, and the log then shows "?" where the name
  // would be.
  const auto* c = As<TComponent>(sender);
  return c != nullptr ? c->Name() : std::string("?");
}

// A data module whose published methods the components' events are bound to; each logs
// "Method Sender".
class TMultiFormModule : public TDataModule {
  // With KIVO_DEFINE_CLASS below, this lets the reader create the root written as "object Module:
  // TMultiFormModule" and bind event names in the text to the methods published there.
  KIVO_CLASS(TMultiFormModule, TDataModule)

  explicit TMultiFormModule(TComponent* owner) : TDataModule(owner) {}

  void DictBeforeBuild(TObject* sender) { calls.push_back("DictBeforeBuild " + NameOf(sender)); }
  void DictAfterBuild(TObject* sender) { calls.push_back("DictAfterBuild " + NameOf(sender)); }
  // Only the key is logged. The accept flag is left as the dictionary passed it, so a logging
  // handler does not drop records.
  void DictBuilding(TObject* sender, const std::string& dd_key, const std::string& /*code_page*/,
                    const std::string& /*seq_no*/, bool& /*accept*/) {
    calls.push_back("DictBuilding " + NameOf(sender) + " " + dd_key);
  }
  void ReplacerBefore(TObject* sender) { calls.push_back("ReplacerBefore " + NameOf(sender)); }
  void ReplacerAfter(TObject* sender) { calls.push_back("ReplacerAfter " + NameOf(sender)); }
  // The form's name is read from the pointer, so the eye must pass a real form. The replace flag
  // is left as passed.
  void EyeBefore(TObject* sender, TCustomForm* form, bool& /*replace*/) {
    calls.push_back("EyeBefore " + NameOf(sender) + " " + form->Name());
  }
  void EyeAfter(TObject* sender, TCustomForm* form) {
    calls.push_back("EyeAfter " + NameOf(sender) + " " + form->Name());
  }

  // Events are appended in the order they fire. Tests clear the log between steps so that each
  // expectation sees only its own events.
  std::vector<std::string> calls;
};
// The published names are the ones the form text uses, as in "OnBuildingDD = DictBuilding". A
// handler name in a form with no matching entry here has nothing to bind to.
KIVO_DEFINE_CLASS(TMultiFormModule) {
  using M = TMultiFormModule;
  b.Method("DictBeforeBuild", &M::DictBeforeBuild);
  b.Method("DictAfterBuild", &M::DictAfterBuild);
  b.Method("DictBuilding", &M::DictBuilding);
  b.Method("ReplacerBefore", &M::ReplacerBefore);
  b.Method("ReplacerAfter", &M::ReplacerAfter);
  b.Method("EyeBefore", &M::EyeBefore);
  b.Method("EyeAfter", &M::EyeAfter);
}

// A form that counts its replacer's OnBeforeReplace.
class TMultiFormTestForm : public TForm {
  KIVO_CLASS(TMultiFormTestForm, TForm)

  explicit TMultiFormTestForm(TComponent* owner) : TForm(owner) {}

  // Counting the calls lets a test tell one translation from none or from two.
  void ReplacerBefore(TObject* /*sender*/) { ++replacements; }

  int replacements = 0;
};
KIVO_DEFINE_CLASS(TMultiFormTestForm) {
  b.Method("ReplacerBefore", &TMultiFormTestForm::ReplacerBefore);
}

// `bytes` as a form file writes binary data for a property indented by `indent`: hexadecimal
// digits in braces, 32 bytes a line.
std::string Hex(std::string_view bytes, int indent) {
  // Each byte becomes two upper-case digits, high nibble first. For example, bytes 0x41 0x42 with
  // indent 2 give "{\n    4142}".
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out = "{";
  for (size_t i = 0; i < bytes.size(); ++i) {
    // A line break and indent+2 spaces come before bytes 0, 32, 64 and so on. 33 bytes therefore
    // give two lines, the second with two digits. Empty input skips the loop and yields "{}",
    // which is what the writer emits for an empty dictionary.
    if (i % 32 == 0) out += "\n" + std::string(static_cast<size_t>(indent) + 2, ' ');
    const auto c = static_cast<unsigned char>(bytes[i]);
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out + "}";
}

// The names in the dictionary registry, in its order.
std::vector<std::string> RegisteredNames() {
  // Dictionaries are listed by index as the registry holds them. The tests compare this against
  // the order the form declares them in.
  std::vector<std::string> names;
  for (int i = 0; i < KivoDDStorage->GetDDCount(); ++i) {
    names.push_back(KivoDDStorage->GetDD(i)->DDName());
  }
  return names;
}

// CSV dictionary bytes whose fields are "Key" and "Text" (no code page, no sequence number).
const std::string kKeyTextCsv =
    "\"Key\",\"Text\",\r\n"
    "\"Module\",\"Modul\",\r\n"
    "\"Files\",\"Dateien\",\r\n";

// A data module with every component of the system, each set away from its defaults: the
// replacer's lists refer to components before and after it, the screen watcher holds a
// three-level settings tree in which "Grid1" is both a component item and an excluded name.
std::string FullModuleText() {
  // The text doubles as the expected writer output. Property order, quoting, indentation and the
  // 4-space Hex indent must therefore match what the writer produces exactly. Eye and LateBox are
  // referenced by the replacer before their own object blocks appear.
  return "object Module: TMultiFormModule\n"
         "  Tag = 7\n"
         "  object FileDict: TKivoMultiFileDD\n"
         "    DDName = 'Files'\n"
         "    DDReaderID = 'KivoTextDFM'\n"
         "    FileName = 'dd\\main.ktf'\n"
         "    UseDefaultFields = False\n"
         "    FieldsOption.DDKeyField = 'Key'\n"
         "    FieldsOption.CodePageField = 'Lang'\n"
         "    FieldsOption.SeqNoField = 'No'\n"
         "    FieldsOption.DisplayValueField = 'Text'\n"
         "    OnBeforeBuildDD = DictBeforeBuild\n"
         "    OnAfterBuildDD = DictAfterBuild\n"
         "    OnBuildingDD = DictBuilding\n"
         "  end\n"
         "  object StreamDict: TKivoMultiStreamDD\n"
         "    DDName = 'Forms'\n"
         "    DDReaderID = 'KivoTextCSV'\n"
         "    UseDefaultFields = False\n"
         "    FieldsOption.DDKeyField = 'Key'\n"
         "    FieldsOption.DisplayValueField = 'Text'\n"
         "    Dictionary.Data = " +
         Hex(kKeyTextCsv, 4) +
         "\n"
         "    OnBuildingDD = DictBuilding\n"
         "  end\n"
         "  object Box: TKivoMsgBox\n"
         "    CodePage = '936'\n"
         "    DDName = 'Forms'\n"
         "  end\n"
         "  object Replacer: TKivoMultiReplacer\n"
         "    ReplaceComs = <\n"
         "      item\n"
         "        Component = Box\n"
         "        ReplaceOption.DDName = 'Forms'\n"
         "        ReplaceOption.CodePage = '936'\n"
         "        ReplaceOption.SeqNo = '2'\n"
         "        ReplaceOption.Font.Name = 'Arial'\n"
         "        ReplaceOption.Font.Size = 10\n"
         "        ReplaceOption.Font.Style = [fsBold, fsItalic]\n"
         "        ReplaceOption.ReplaceSelf = False\n"
         "        ReplaceOption.ReplaceFont = True\n"
         "      end\n"
         "      item\n"
         "        Component = Eye\n"
         "        ReplaceOption.ReplaceOwned = False\n"
         "        ReplaceOption.ReplaceFont = False\n"
         "      end>\n"
         "    UnReplaceComs = <\n"
         "      item\n"
         "        Component = FileDict\n"
         "      end\n"
         "      item\n"
         "        Component = LateBox\n"
         "      end>\n"
         "    AutoReplace = False\n"
         "    OwnerOption.DDName = 'Forms'\n"
         "    OwnerOption.CodePage = '1252'\n"
         "    OwnerOption.ReplaceSon = False\n"
         "    OwnerOption.ReplaceFont = False\n"
         "    OnBeforeReplace = ReplacerBefore\n"
         "    OnAfterReplaced = ReplacerAfter\n"
         "  end\n"
         "  object Eye: TKivoMultiScreenEye\n"
         "    ReplaceNotRegister = False\n"
         "    DefaultReplaceOption.DDName = 'Forms'\n"
         "    DefaultReplaceOption.CodePage = '1252'\n"
         "    DefaultReplaceOption.ReplaceFont = True\n"
         "    ReplaceDatas = <\n"
         "      item\n"
         "        FormClassName = 'TMainForm'\n"
         "        ReplaceForms = <\n"
         "          item\n"
         "            FormName = 'Self'\n"
         "            ReplaceOption.DDName = 'Forms'\n"
         "            ReplaceOption.ReplaceFont = False\n"
         "            ReplaceComs = <\n"
         "              item\n"
         "                ReplaceOption.CodePage = '936'\n"
         "                ReplaceOption.ReplaceFont = False\n"
         "                ComName = 'Panel1'\n"
         "              end\n"
         "              item\n"
         "                ReplaceOption.ReplaceSon = False\n"
         "                ReplaceOption.ReplaceFont = False\n"
         "                ComName = 'Grid1'\n"
         "              end>\n"
         "            UnReplaceComs.Strings = (\n"
         "              'Grid1'\n"
         "              'Memo1')\n"
         "          end\n"
         "          item\n"
         "            FormName = 'MainForm2'\n"
         "            ReplaceOption.ReplaceSelf = False\n"
         "            ReplaceOption.ReplaceFont = False\n"
         "          end>\n"
         "      end\n"
         "      item\n"
         "        FormClassName = 'TAboutBox'\n"
         "      end>\n"
         "    OnBeforeReplace = EyeBefore\n"
         "    OnAfterReplace = EyeAfter\n"
         "  end\n"
         "  object LateBox: TKivoMsgBox\n"
         "    DDName = 'Files'\n"
         "  end\n"
         "end\n";
}

// Each test gets its own TKivoCore for its whole run, alongside the global dictionary registry the
// tests inspect.
class MultiForm : public ::testing::Test {
 protected:
  // Reads `text`, whose root is a TMultiFormModule; null (and a failure) for another root.
  static std::unique_ptr<TMultiFormModule> ReadModule(const std::string& text) {
    // The reader returns the root with ownership.
    std::unique_ptr<TComponent> root = ReadForm(text, TFormReadOptions{});
    // The type is checked first, so the static_cast below only ever sees a TMultiFormModule.
    if (!Is<TMultiFormModule>(root.get())) {
      ADD_FAILURE() << "the root is a " << root->ClassName();
      return nullptr;
    }
    // release hands the same object over to the typed pointer without destroying it.
    return std::unique_ptr<TMultiFormModule>(static_cast<TMultiFormModule*>(root.release()));
  }

  template <class T>
  static T* Find(TComponent& root, const std::string& name) {
    // The result is null when no component has that name or it has another type. EXPECT_NE records
    // the failure but continues, so callers ASSERT before using the pointer.
    T* found = As<T>(root.FindComponent(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  TKivoCore core_;
};

// --- Round trips

TEST_F(MultiForm, EveryComponentWithItsSettingsIsReadAndWrittenBackByteForByte) {
  // The text is read once. Writing the result must give back the same string, which checks every
  // default and non-default setting in both directions.
  const std::string text = FullModuleText();
  auto module = ReadModule(text);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(WriteForm(*module), text);

  // The reader gave every component what the text says.
  auto* file = Find<TKivoMultiFileDD>(*module, "FileDict");
  auto* stream = Find<TKivoMultiStreamDD>(*module, "StreamDict");
  auto* box = Find<TKivoMsgBox>(*module, "Box");
  auto* replacer = Find<TKivoMultiReplacer>(*module, "Replacer");
  auto* eye = Find<TKivoMultiScreenEye>(*module, "Eye");
  auto* late_box = Find<TKivoMsgBox>(*module, "LateBox");
  ASSERT_TRUE(file && stream && box && replacer && eye && late_box);
  // Each dictionary is registered under its DDName from the text, not under its component name.
  EXPECT_EQ(KivoDDStorage->FindDD("Files"), file);
  EXPECT_EQ(KivoDDStorage->FindDD("Forms"), stream);
  EXPECT_EQ(RegisteredNames(), (std::vector<std::string>{"Files", "Forms"}));
  EXPECT_EQ(file->DDReaderID(), "KivoTextDFM");
  EXPECT_FALSE(file->UseDefaultFields());
  EXPECT_EQ(file->FieldsOption()->SeqNoField(), "No");
  // The stored bytes are exactly the hex-decoded Dictionary.Data.
  EXPECT_EQ(stream->Dictionary()->Stream().Bytes(), kKeyTextCsv);
  EXPECT_EQ(box->CodePage(), "936");

  ASSERT_EQ(replacer->ReplaceComs()->Count(), 2);
  EXPECT_EQ(replacer->ReplaceComs()->Items(0)->Component(), box);
  // Eye is declared later in the file, so this link can only be resolved once the whole form has
  // been read.
  EXPECT_EQ(replacer->ReplaceComs()->Items(1)->Component(), eye);  // forward reference
  const TMultiReplaceOption* first = replacer->ReplaceComs()->Items(0)->ReplaceOption();
  EXPECT_EQ(first->SeqNo(), "2");
  EXPECT_EQ(first->Font()->Name(), "Arial");
  EXPECT_EQ(first->Font()->Size(), 10);
  EXPECT_FALSE(first->ReplaceSelf());
  EXPECT_TRUE(first->ReplaceFont());
  ASSERT_EQ(replacer->UnReplaceComs()->Count(), 2);
  EXPECT_EQ(replacer->UnReplaceComs()->Items(0)->Component(), file);
  EXPECT_EQ(replacer->UnReplaceComs()->Items(1)->Component(), late_box);  // forward reference
  EXPECT_FALSE(replacer->AutoReplace());
  EXPECT_FALSE(replacer->OwnerOption()->ReplaceSon());
  // The text never sets ReplaceOwned on OwnerOption, so true here is its default.
  EXPECT_TRUE(replacer->OwnerOption()->ReplaceOwned());

  EXPECT_FALSE(eye->ReplaceNotRegister());
  EXPECT_TRUE(eye->DefaultReplaceOption()->ReplaceFont());
  ASSERT_EQ(eye->ReplaceDatas()->Count(), 2);
  // Lookup ignores letter case: "tmainform" finds the entry written as 'TMainForm'.
  const TMultiReplaceData* data = eye->ReplaceDatas()->FindFormClass("tmainform");
  ASSERT_NE(data, nullptr);
  // The number after the class name equals the count of that entry's ReplaceForms items, which is
  // 2 here ('Self' and 'MainForm2').
  EXPECT_EQ(data->DisplayName(), "TMainForm : 2");
  const TMultiReplaceForm* self = data->ReplaceForms()->FindForm("Self");
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(self->DisplayName(), "Self - 2 - 2");
  // Component-name lookup also ignores case.
  ASSERT_NE(self->ReplaceComs()->FindCom("grid1"), nullptr);
  EXPECT_FALSE(self->ReplaceComs()->FindCom("Grid1")->ReplaceOption()->ReplaceSon());
  EXPECT_EQ(self->ReplaceComs()->FindCom("Panel1")->ReplaceOption()->CodePage(), "936");
  // Grid1 sits in both lists of one entry and the read still succeeds. The replacer, by contrast,
  // rejects one component in both of its lists (see ItemsThatBreakTheListRulesFailTheRead).
  EXPECT_EQ(self->UnReplaceComs()->IndexOf("Grid1"), 0);
  EXPECT_FALSE(data->ReplaceForms()->FindForm("MainForm2")->ReplaceOption()->ReplaceSelf());
  EXPECT_EQ(late_box->DDName(), "Files");
}

TEST_F(MultiForm, DefaultSettingsWriteOnlyWhatMustBeWritten) {
  // Each component starts at its defaults. The only edits are empty collection items, so the
  // output shows what the writer emits even when nothing was set.
  std::string text;
  {
    TMultiFormModule module(nullptr);
    module.SetName("Module");
    // The module owns each component created with it as owner, and destroys them when it goes out
    // of scope at the closing brace.
    auto* file = new TKivoMultiFileDD(&module);
    file->SetName("FileDict");
    auto* stream = new TKivoMultiStreamDD(&module);
    stream->SetName("StreamDict");
    (new TKivoMsgBox(&module))->SetName("Box");
    auto* replacer = new TKivoMultiReplacer(&module);
    replacer->SetName("Replacer");
    // An item added with no component is written as a bare "item ... end" with no Component line.
    replacer->ReplaceComs()->Add();
    replacer->UnReplaceComs()->Add();
    auto* eye = new TKivoMultiScreenEye(&module);
    eye->SetName("Eye");
    // Add<T> creates an item of the given type inside the collection and returns it typed.
    auto* data = eye->ReplaceDatas()->Add<TMultiReplaceData>();
    data->ReplaceForms()->Add<TMultiReplaceForm>()->ReplaceComs()->Add();
    // The text is taken inside the scope, while the module still exists.
    text = WriteForm(module);
    // The default DDName is generated, so it is spliced in rather than fixed. DDReaderID and an
    // empty Dictionary.Data are written though unchanged, and each replace option writes
    // ReplaceFont = False while its other properties stay out.
    EXPECT_EQ(text,
              "object Module: TMultiFormModule\n"
              "  object FileDict: TKivoMultiFileDD\n"
              "    DDName = '" +
                  file->DDName() +
                  "'\n"
                  "    DDReaderID = 'KivoTextCSV'\n"
                  "  end\n"
                  "  object StreamDict: TKivoMultiStreamDD\n"
                  "    DDName = '" +
                  stream->DDName() +
                  "'\n"
                  "    DDReaderID = 'KivoTextCSV'\n"
                  "    Dictionary.Data = {}\n"
                  "  end\n"
                  "  object Box: TKivoMsgBox\n"
                  "  end\n"
                  "  object Replacer: TKivoMultiReplacer\n"
                  "    ReplaceComs = <\n"
                  "      item\n"
                  "        ReplaceOption.ReplaceFont = False\n"
                  "      end>\n"
                  "    UnReplaceComs = <\n"
                  "      item\n"
                  "      end>\n"
                  "    OwnerOption.ReplaceFont = False\n"
                  "  end\n"
                  "  object Eye: TKivoMultiScreenEye\n"
                  "    DefaultReplaceOption.ReplaceFont = False\n"
                  "    ReplaceDatas = <\n"
                  "      item\n"
                  "        ReplaceForms = <\n"
                  "          item\n"
                  "            ReplaceOption.ReplaceFont = False\n"
                  "            ReplaceComs = <\n"
                  "              item\n"
                  "                ReplaceOption.ReplaceFont = False\n"
                  "              end>\n"
                  "          end>\n"
                  "      end>\n"
                  "  end\n"
                  "end\n");
  }
  // The original is gone, so the default names are free again.
  auto module = ReadModule(text);
  // Reading the default text and writing again must reproduce it exactly.
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(WriteForm(*module), text);
  auto* replacer = Find<TKivoMultiReplacer>(*module, "Replacer");
  ASSERT_NE(replacer, nullptr);
  // None of these properties is in the text. The values checked here therefore come from the
  // components' own defaults: AutoReplace, ReplaceSelf, ReplaceNotRegister and UseDefaultFields
  // are all true.
  EXPECT_TRUE(replacer->AutoReplace());
  EXPECT_TRUE(replacer->OwnerOption()->ReplaceSelf());
  // The bare item reads back with no component.
  EXPECT_EQ(replacer->ReplaceComs()->Items(0)->Component(), nullptr);
  auto* eye = Find<TKivoMultiScreenEye>(*module, "Eye");
  ASSERT_NE(eye, nullptr);
  EXPECT_TRUE(eye->ReplaceNotRegister());
  auto* stream = Find<TKivoMultiStreamDD>(*module, "StreamDict");
  ASSERT_NE(stream, nullptr);
  EXPECT_TRUE(stream->UseDefaultFields());
}

// An empty reader id differs from the default 'KivoTextCSV'. It must be written explicitly, and
// reading must keep it empty rather than falling back to the default.
TEST_F(MultiForm, AnEmptyReaderIdIsWrittenAndReadBackEmpty) {
  std::string text;
  {
    TMultiFormModule module(nullptr);
    module.SetName("Module");
    auto* dd = new TKivoMultiFileDD(&module);
    dd->SetName("FileDict");
    dd->SetDDName("Main");
    dd->SetDDReaderID("");
    text = WriteForm(module);
  }
  // The check looks for the exact property line, at the indent of a child component.
  EXPECT_NE(text.find("    DDReaderID = ''\n"), std::string::npos) << text;
  auto module = ReadModule(text);
  ASSERT_NE(module, nullptr);
  auto* dd = Find<TKivoMultiFileDD>(*module, "FileDict");
  ASSERT_NE(dd, nullptr);
  EXPECT_EQ(dd->DDReaderID(), "");
  EXPECT_EQ(WriteForm(*module), text);
}

// --- Form-stored dictionary bytes

TEST_F(MultiForm, DictionaryDataReplacesWhatTheDictionaryHeldAndIsWrittenBackUnchanged) {
  // 256 bytes give eight Hex lines of 32 bytes, so line breaks inside the data are exercised.
  std::string every_byte;
  for (int b = 0; b < 256; ++b) every_byte += static_cast<char>(b);
  struct Case {
    const char* name;
    std::string data;
  };
  const Case cases[] = {{"every byte value, several lines", every_byte}, {"no bytes", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TKivoMultiStreamDD dd(nullptr);
    // Preloading 300 bytes, more than either case stores, shows that the read replaces the old
    // contents instead of overwriting a prefix or appending. In the empty case nothing of the
    // preload may remain.
    dd.Dictionary()->Stream().WriteString(std::string(300, 'x'));  // more than the form holds
    const std::string text =
        "object Dict: TKivoMultiStreamDD\n"
        "  DDName = 'Bytes'\n"
        "  DDReaderID = 'KivoBinary'\n"
        "  Dictionary.Data = " +
        Hex(c.data, 2) + "\nend\n";
    // ReadFormInto fills the existing dd, so the preloaded stream is the one the data must land
    // in.
    ReadFormInto(dd, text, TFormReadOptions{});
    EXPECT_EQ(dd.Dictionary()->Stream().Bytes(), c.data);
    // After the read the stream is rewound, so a later load starts at the first byte.
    EXPECT_EQ(dd.Dictionary()->Stream().Position(), 0);
    EXPECT_EQ(WriteForm(dd), text);
  }
}

TEST_F(MultiForm, ALoadedStreamDictionaryStillWritesAllItsBytes) {
  const std::string text =
      "object Dict: TKivoMultiStreamDD\n"
      "  DDName = 'Main'\n"
      "  DDReaderID = 'KivoTextCSV'\n"
      "  Dictionary.Data = " +
      Hex(testing::kCsvExample, 2) + "\nend\n";
  // The root itself is the dictionary here, with no owning module.
  std::unique_ptr<TComponent> root = ReadForm(text, TFormReadOptions{});
  auto* dd = As<TKivoMultiStreamDD>(root.get());
  ASSERT_NE(dd, nullptr);
  // A lookup loads the dictionary from its stream. Only after that does the write below check that
  // loading consumed or changed none of the stored bytes.
  EXPECT_EQ(dd->GetDisplayValue("File", "936", ""), "Datei");
  // The lookup above is what loaded it.
  ASSERT_TRUE(dd->IsLoaded());
  EXPECT_EQ(WriteForm(*dd), text);
}

// --- Dictionary names

TEST_F(MultiForm, AFormRenamesItsDictionaryAndFailsWholeWhenTheNameIsTaken) {
  // The dictionary is created with a default name and then renamed to 'Main' from the text. The
  // registry must end up holding only the new name.
  auto first = ReadModule(
      "object First: TMultiFormModule\n"
      "  object Dict: TKivoMultiStreamDD\n"
      "    DDName = 'Main'\n"
      "    Dictionary.Data = {}\n"
      "  end\n"
      "end\n");
  ASSERT_NE(first, nullptr);
  // The dictionary left its default name for the one in the form.
  const std::vector<std::string> before = RegisteredNames();
  EXPECT_EQ(before, std::vector<std::string>{"Main"});
  EXPECT_EQ(KivoDDStorage->FindDD("Main"), first->FindComponent("Dict"));

  // Components before and after the clashing dictionary, and one more dictionary after it.
  const std::string second =
      "object Second: TMultiFormModule\n"
      "  object Box: TKivoMsgBox\n"
      "  end\n"
      "  object Dict: TKivoMultiFileDD\n"
      "    DDName = 'MAIN'\n"
      "  end\n"
      "  object Other: TKivoMultiStreamDD\n"
      "    DDName = 'Other'\n"
      "  end\n"
      "end\n";
  const std::string message =
      "data dictionary: \"MAIN\" already exists. (DDName of Dict (TKivoMultiFileDD) at form:5)";
  EXPECT_TRUE(Raises<EFormFileError>([&] { ReadForm(second, TFormReadOptions{}); }, message));
  // The failed read leaves the registry as before: 'Other', after the clash, was never registered,
  // and nothing from Second stayed registered.
  EXPECT_EQ(RegisteredNames(), before);

  // Reading into an existing root must fail the same way.
  TMultiFormModule into(nullptr);
  EXPECT_TRUE(
      Raises<EFormFileError>([&] { ReadFormInto(into, second, TFormReadOptions{}); }, message));
  // Box and Dict were created before the failure, yet none of the components from the failed read
  // remain in the root.
  EXPECT_EQ(into.ComponentCount(), 0);
  EXPECT_EQ(RegisteredNames(), before);
}

// --- Checks of the items' writers while a form is read

TEST_F(MultiForm, ItemsThatBreakTheListRulesFailTheRead) {
  // Each message names the offending item by its index path and property, and its line, counting
  // the "object M" line as 1.
  struct Case {
    const char* name;
    std::string body;  // inside "object M: TMultiFormModule … end"
    std::string message;
  };
  const std::string box = "  object Box: TKivoMsgBox\n  end\n";
  const Case cases[] = {
      {"one component twice in ReplaceComs",
       box + "  object R: TKivoMultiReplacer\n"
             "    ReplaceComs = <\n"
             "      item\n"
             "        Component = Box\n"
             "      end\n"
             "      item\n"
             "        Component = Box\n"
             "      end>\n"
             "  end\n",
       "component: \"Box\" already added. (ReplaceComs[1].Component of R (TKivoMultiReplacer) at "
       "form:10)"},
      {"one component in both lists",
       box + "  object R: TKivoMultiReplacer\n"
             "    ReplaceComs = <\n"
             "      item\n"
             "        Component = Box\n"
             "      end>\n"
             "    UnReplaceComs = <\n"
             "      item\n"
             "        Component = Box\n"
             "      end>\n"
             "  end\n",
       "component: \"Box\" already added in replace list. (UnReplaceComs[0].Component of R "
       "(TKivoMultiReplacer) at form:11)"},
      {"one form class twice, in other letter case",
       "  object E: TKivoMultiScreenEye\n"
       "    ReplaceDatas = <\n"
       "      item\n"
       "        FormClassName = 'TMainForm'\n"
       "      end\n"
       "      item\n"
       "        FormClassName = 'tmainform'\n"
       "      end>\n"
       "  end\n",
       "form class: \"tmainform\" already added. (ReplaceDatas[1].FormClassName of E "
       "(TKivoMultiScreenEye) at form:8)"},
      {"one component name twice in an entry",
       "  object E: TKivoMultiScreenEye\n"
       "    ReplaceDatas = <\n"
       "      item\n"
       "        ReplaceForms = <\n"
       "          item\n"
       "            ReplaceComs = <\n"
       "              item\n"
       "                ComName = 'Panel1'\n"
       "              end\n"
       "              item\n"
       "                ComName = 'Panel1'\n"
       "              end>\n"
       "          end>\n"
       "      end>\n"
       "  end\n",
       "component: \"Panel1\" already added. "
       "(ReplaceDatas[0].ReplaceForms[0].ReplaceComs[1].ComName of E (TKivoMultiScreenEye) at "
       "form:12)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each body is wrapped into a complete module form before reading.
    const std::string text = "object M: TMultiFormModule\n" + c.body + "end\n";
    EXPECT_TRUE(Raises<EFormFileError>([&] { ReadForm(text, TFormReadOptions{}); }, c.message));
  }
}

// --- Translation when the form has been read

TEST_F(MultiForm, AReplacerTranslatesItsOwnerOnceTheWholeFormIsReadAndNotWhenDesigning) {
  // Each translation also has an entry, so a second replacement would show "twice".
  const std::string csv =
      "\"DDKey\",\"CodePage\",\"SeqNo\",\"DisplayValue\",\r\n"
      "\"Open\",\"936\",,\"Offnen\",\r\n"
      "\"Offnen\",\"936\",,\"twice\",\r\n"
      "\"File\",\"936\",,\"Datei\",\r\n"
      "\"Datei\",\"936\",,\"twice\",\r\n";
  // The file dictionary case reads its CSV from this temporary file.
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / "kivo_multi_form_test.ktc";
  // The temporary stream is destroyed at the end of the statement, so the bytes are flushed and
  // the file closed before any read.
  std::ofstream(path, std::ios::binary) << csv;
  struct Case {
    const char* name;
    std::string dictionary;  // the dictionary's object block
    bool designing;
    bool translated;
  };
  // The dictionary block is appended after the label, so the replacer precedes both its target
  // texts and the dictionary it needs.
  const Case cases[] = {
      {"form-stored dictionary",
       "  object Dict: TKivoMultiStreamDD\n"
       "    DDName = 'Main'\n"
       "    Dictionary.Data = " +
           Hex(csv, 4) + "\n  end\n",
       false, true},
      {"file dictionary",
       "  object Dict: TKivoMultiFileDD\n"
       "    DDName = 'Main'\n"
       "    FileName = '" +
           path.string() + "'\n  end\n",
       false, true},
      {"form-stored dictionary, designing",
       "  object Dict: TKivoMultiStreamDD\n"
       "    DDName = 'Main'\n"
       "    Dictionary.Data = " +
           Hex(csv, 4) + "\n  end\n",
       true, false},
  };
  // The replacer is declared before the label and the dictionary. Translating correctly therefore
  // requires waiting until the whole form is read.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The replacer comes first: the label and the dictionary exist only later in the file.
    const std::string text =
        "object Main: TMultiFormTestForm\n"
        "  Caption = 'Open'\n"
        "  object Replacer: TKivoMultiReplacer\n"
        "    OwnerOption.DDName = 'Main'\n"
        "    OwnerOption.CodePage = '936'\n"
        "    OwnerOption.ReplaceFont = False\n"
        "    OnBeforeReplace = ReplacerBefore\n"
        "  end\n"
        "  object Label1: TLabel\n"
        "    Caption = 'File'\n"
        "  end\n" +
        c.dictionary + "end\n";
    TFormReadOptions options;
    // When designing, the form is read but nothing is translated and OnBeforeReplace never fires.
    options.designing = c.designing;
    std::unique_ptr<TComponent> root = ReadForm(text, options);
    auto* form = As<TMultiFormTestForm>(root.get());
    ASSERT_NE(form, nullptr);
    auto* label = As<TLabel>(form->FindComponent("Label1"));
    ASSERT_NE(label, nullptr);
    // Exactly one OnBeforeReplace shows the owner was translated once, not once per component
    // read.
    EXPECT_EQ(form->replacements, c.translated ? 1 : 0);
    EXPECT_EQ(form->Caption(), c.translated ? "Offnen" : "Open");
    EXPECT_EQ(label->Caption(), c.translated ? "Datei" : "File");
  }
  // The temporary file is removed once all cases have run.
  std::filesystem::remove(path);
}

// --- Events

TEST_F(MultiForm, EventsAreBoundToTheRootsMethodsByName) {
  // The module's AutoReplace is False. Only DictBuilding entries appear below, which shows that
  // reading raised no replacer or eye events.
  auto module = ReadModule(FullModuleText());
  ASSERT_NE(module, nullptr);
  auto* file = Find<TKivoMultiFileDD>(*module, "FileDict");
  auto* stream = Find<TKivoMultiStreamDD>(*module, "StreamDict");
  auto* replacer = Find<TKivoMultiReplacer>(*module, "Replacer");
  auto* eye = Find<TKivoMultiScreenEye>(*module, "Eye");
  ASSERT_TRUE(file && stream && replacer && eye);

  // The stream dictionary binds only OnBuildingDD; loading asks it for each record.
  EXPECT_EQ(stream->GetDisplayValue("Module", "", ""), "Modul");
  EXPECT_EQ(module->calls, (std::vector<std::string>{"DictBuilding StreamDict Module",
                                                     "DictBuilding StreamDict Files"}));
  module->calls.clear();

  // The file dictionary's file does not exist: its build fails after OnBeforeBuildDD.
  EXPECT_TRUE(Raises<EFOpenError>([&] { file->GetDisplayValue("Open", "", ""); },
                                  "Cannot open file \"dd\\main.ktf\". No such file or directory"));
  // The failed build logged only DictBeforeBuild. The handlers are called directly here to show
  // that OnAfterBuildDD and OnBuildingDD were bound to the module's methods.
  ASSERT_TRUE(file->OnAfterBuildDD);
  file->OnAfterBuildDD(file);
  bool accept = true;
  file->OnBuildingDD(file, "Key1", "", "", accept);
  EXPECT_EQ(module->calls,
            (std::vector<std::string>{"DictBeforeBuild FileDict", "DictAfterBuild FileDict",
                                      "DictBuilding FileDict Key1"}));
  module->calls.clear();

  // A direct Replace raises OnBeforeReplace and then OnAfterReplaced on the replacer.
  replacer->Replace();
  EXPECT_EQ(module->calls,
            (std::vector<std::string>{"ReplacerBefore Replacer", "ReplacerAfter Replacer"}));
  module->calls.clear();

  TForm other(nullptr);
  other.SetName("Other");
  // The form is a plain TForm with no ReplaceDatas entry, and ReplaceNotRegister is False. Both
  // eye events still fire with this form.
  eye->Replace(&other);
  EXPECT_EQ(module->calls, (std::vector<std::string>{"EyeBefore Eye Other", "EyeAfter Eye Other"}));
}

}  // namespace
}  // namespace kivo
