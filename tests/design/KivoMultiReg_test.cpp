/*
 * Tests the design-time registration of the core and database packages against a reset design
 * registry: which classes land on the single "Kivo Tarsel" palette page and in what order, which
 * property and component editors are bound to which properties, and how the dictionary component
 * editor's verbs behave. The Registration fixture clears the global registry around each test, so
 * every test calls the Register functions it relies on itself. DictionaryEditor builds on it: it
 * registers the core package, makes a stream dictionary owned by a form, gets its component
 * editor, and takes every file dialog from a script, recording each call and each freed dialog.
 */
#include "kivo/design/KivoMultiReg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kivo/core/KivoMsgBox.h"
#include "kivo/core/KivoMultiDD.h"
#include "kivo/core/KivoMultiReplacer.h"
#include "kivo/db/KivoDB.h"
#include "kivo/db/KivoMultiDBDD.h"
#include "kivo/design/KivoMultiDBReg.h"
#include "kivo/rtl/Exceptions.h"
#include "support/Errors.h"
#include "support/ScriptedFileDialogs.h"

namespace kivo {
namespace {

namespace fs = std::filesystem;
using testing::Raises;

// Reads raw bytes so that saved content can be compared byte for byte with what was loaded; a file
// that cannot be opened gives an empty string.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Reduces a page to class names so that expectations are plain strings and a failure prints names
// rather than class pointers.
std::vector<std::string> ClassNames(const TPalettePage& page) {
  std::vector<std::string> names;
  for (TClass cls : page.classes) names.push_back(cls->Name());
  return names;
}

// The database library (and so the core) runs; every test starts with an empty palette.
class Registration : public ::testing::Test {
 protected:
  // The registry is global; resetting on both sides keeps one test's registrations out of the
  // next, even when a test fails halfway.
  void SetUp() override { ResetDesignRegistry(); }
  void TearDown() override { ResetDesignRegistry(); }
  // Built with the fixture, before SetUp runs, and destroyed after TearDown, so it spans every
  // registration a test makes.
  TKivoDB db_;
};

TEST_F(Registration, ThePackagesFillOnePageInTheOrderTheyRegister) {
  const std::vector<std::string> core = {"TKivoMultiFileDD", "TKivoMultiStreamDD",
                                         "TKivoMultiReplacer", "TKivoMsgBox",
                                         "TKivoMultiScreenEye"};
  std::vector<std::string> both = core;
  both.push_back("TKivoMultiDBDD");
  // One row per order of Register calls; each row is run from an empty registry.
  struct Case {
    const char* name;
    std::vector<void (*)()> registers;
    std::vector<std::string> expected;
  };
  // The third row shows that the database package alone still registers onto the page of the same
  // name, without the core classes.
  const std::vector<Case> cases = {
      {"core", {&KivoMultiReg::Register}, core},
      {"core, then database", {&KivoMultiReg::Register, &KivoMultiDBReg::Register}, both},
      {"database alone", {&KivoMultiDBReg::Register}, {"TKivoMultiDBDD"}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    // SetUp resets only once per test, so each row resets again; otherwise the rows would pile
    // their classes onto one page.
    ResetDesignRegistry();
    for (auto reg : row.registers) reg();
    // Registering both packages must still give exactly one page, so the second package adds to
    // the first one's page instead of making another.
    ASSERT_EQ(PalettePages().size(), 1u);
    EXPECT_EQ(PalettePages()[0].name, "Kivo Tarsel");
    EXPECT_EQ(ClassNames(PalettePages()[0]), row.expected);
  }
}

TEST_F(Registration, TheCorePackageBindsItsEditorsToTheirProperties) {
  KivoMultiReg::Register();
  TComponent form(nullptr);
  auto* file_dd = new TKivoMultiFileDD(&form);
  auto* stream_dd = new TKivoMultiStreamDD(&form);
  auto* msg_box = new TKivoMsgBox(&form);
  auto* replacer = new TKivoMultiReplacer(&form);
  struct Case {
    TPersistent* instance;
    const char* property;
    const char* editor;
  };
  // The replacer's DDName is a property of its OwnerOption object, not of the replacer, so that
  // row uses the option object as the instance.
  const std::vector<Case> cases = {
      {stream_dd, "Dictionary", "TDictionaryProperty"},
      {stream_dd, "DDReaderID", "TDDReaderIDProperty"},
      {file_dd, "DDReaderID", "TDDReaderIDProperty"},
      {replacer->OwnerOption(), "DDName", "TDDNameProperty"},
      {msg_box, "DDName", "TDDNameProperty"},
      // A dictionary's own name is typed freely.
      {file_dd, "DDName", "TStringProperty"},
      {stream_dd, "DDName", "TStringProperty"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.instance->ClassName() + "." + row.property);
    const TPropInfo* prop = row.instance->ClassType()->FindProperty(row.property);
    ASSERT_NE(prop, nullptr);
    // A null designer is passed: choosing the editor class needs only the instance and the
    // property.
    EXPECT_EQ(CreatePropertyEditor(nullptr, *row.instance, *prop)->ClassName(), row.editor);
  }
  TDesigner designer(&form);
  // Only the stream dictionary gets the dictionary editor; the file dictionary falls back to the
  // default component editor.
  EXPECT_EQ(GetComponentEditor(stream_dd, &designer)->ClassName(), "TDictionaryEditor");
  EXPECT_EQ(GetComponentEditor(file_dd, &designer)->ClassName(), "TDefaultEditor");
}

// --- The dictionary editor

class DictionaryEditor : public Registration {
 protected:
  // The base SetUp resets the registry before Register runs; in the other order the reset would
  // wipe out the registration.
  void SetUp() override {
    Registration::SetUp();
    KivoMultiReg::Register();
    // One folder per test name, cleared first, so tests do not share files and leftovers from an
    // earlier run cannot satisfy a check.
    folder_ = fs::temp_directory_path() /
              ("kivo-design-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    dd_ = new TKivoMultiStreamDD(&form_);
    // Asked for after Register, since the editor class bound to the component comes from the
    // registry.
    editor_ = GetComponentEditor(dd_, &designer_);
  }
  void TearDown() override {
    // The editor is released first, while the form, the component and the registry it came from
    // still exist.
    editor_.reset();
    fs::remove_all(folder_);
    Registration::TearDown();
  }
  // Reads the text the designer shows for the Dictionary property, such as "(TMultiDictionary)
  // Size: 0", through a fresh property editor.
  std::string DictionaryText() {
    auto prop =
        CreatePropertyEditor(&designer_, *dd_, *dd_->ClassType()->FindProperty("Dictionary"));
    return prop->GetValue();
  }
  std::string Bytes() const { return std::string(dd_->Dictionary()->Stream().Bytes()); }

  // Declaration order matters: designer_ takes the address of form_, and guard_ is built from
  // dialogs_; members are destroyed in reverse order, so guard_ goes before dialogs_.
  TComponent form_{nullptr};
  TDesigner designer_{&form_};
  TKivoMultiStreamDD* dd_ = nullptr;  // owned by form_
  std::unique_ptr<TComponentEditor> editor_;
  testing::ScriptedFileDialogs dialogs_;
  // For the fixture's lifetime, the editor's file dialogs come from dialogs_, which answers with
  // the scripted choices and records each call.
  TScopedFileDialogService guard_{dialogs_};
  fs::path folder_;
};

// Indexes outside 0 to 3 give an empty string rather than failing.
TEST_F(DictionaryEditor, OffersFourCommands) {
  EXPECT_EQ(editor_->GetVerbCount(), 4);
  const std::vector<std::pair<int, std::string>> verbs = {
      {0, "Edit dictionary..."},
      {1, "Load dictionary from file..."},
      {2, "Save dictionary to file ..."},
      {3, "Clear dictionary"},
      {4, ""},
      {-1, ""},
  };
  for (const auto& [index, text] : verbs) EXPECT_EQ(editor_->GetVerb(index), text) << index;
}

TEST_F(DictionaryEditor, LoadsAFileAsItIsAndSavesTheSameBytes) {
  std::string content(1234, '\0');
  // Byte i is i·7 cut to a char, e.g. i = 37 gives 259, stored as 3; since 7 and 256 share no
  // factor, every byte value, zero included, turns up within 1234 bytes.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  std::ofstream(folder_ / "in.kbf", std::ios::binary) << content;
  // A text reader ID on binary content: loading copies the bytes as they are and leaves the ID
  // alone.
  dd_->SetDDReaderID("KivoTextDFM");
  dialogs_.Choose((folder_ / "in.kbf").string());
  editor_->ExecuteVerb(1);
  ASSERT_EQ(dialogs_.calls.size(), 1u);
  const testing::FileDialogCall& open = dialogs_.calls[0];
  EXPECT_FALSE(open.save);
  EXPECT_EQ(open.filter, SDictionaryFilter);
  EXPECT_EQ(open.filter,
            "All (*.ktc;*.lng;*.ktf;*.kbf)|*.ktc;*.lng;*.ktf;*.kbf|KivoTextCSV (*.ktc;*.lng)|"
            "*.ktc;*.lng|KivoTextDFM (*.ktf)|*.ktf|KivoBinary (*.kbf)|*.kbf|ANY (*.*)|*.*");
  // Index 1 selects the first pair of the filter, the combined "All" entry.
  EXPECT_EQ(open.filter_index, 1);
  EXPECT_FALSE(open.has_owner);
  EXPECT_EQ(open.title, "");
  EXPECT_EQ(open.initial_dir, "");
  EXPECT_EQ(open.default_ext, "");
  // The dialog is freed after use, so the count of freed dialogs follows the count of calls.
  EXPECT_EQ(dialogs_.freed, 1);
  EXPECT_EQ(Bytes(), content);
  EXPECT_EQ(dd_->DDReaderID(), "KivoTextDFM");  // not checked against the bytes
  EXPECT_EQ(DictionaryText(), "(TMultiDictionary) Size: 1234");
  EXPECT_TRUE(designer_.IsModified());

  // Cleared so that the check after saving shows that saving leaves the form unmodified.
  designer_.SetModified(false);
  dialogs_.Choose((folder_ / "out.kbf").string());
  editor_->ExecuteVerb(2);
  ASSERT_EQ(dialogs_.calls.size(), 2u);
  EXPECT_TRUE(dialogs_.calls[1].save);
  // The save dialog gets no filter, unlike the open dialog.
  EXPECT_EQ(dialogs_.calls[1].filter, "");
  EXPECT_EQ(dialogs_.freed, 2);
  EXPECT_EQ(ReadAll(folder_ / "out.kbf"), content);
  EXPECT_FALSE(designer_.IsModified());
}

TEST_F(DictionaryEditor, ClearsTheBytesAndMarksTheFormModified) {
  dd_->Dictionary()->Stream().WriteString("\"DDKey\",\r\n");
  editor_->ExecuteVerb(3);
  EXPECT_EQ(DictionaryText(), "(TMultiDictionary) Size: 0");
  EXPECT_TRUE(designer_.IsModified());
  // Clearing opens no dialog.
  EXPECT_TRUE(dialogs_.calls.empty());
  // An empty dictionary saves as an empty file (replacing what the file held).
  std::ofstream(folder_ / "old.ktc") << "old";
  dialogs_.Choose((folder_ / "old.ktc").string());
  editor_->ExecuteVerb(2);
  // The file stays in place but holds no bytes afterwards.
  EXPECT_TRUE(fs::exists(folder_ / "old.ktc"));
  EXPECT_EQ(ReadAll(folder_ / "old.ktc"), "");
}

TEST_F(DictionaryEditor, ACancelledDialogOrAnUnknownCommandChangesNothing) {
  dd_->Dictionary()->Stream().WriteString("abc");
  // Two cancels for the two verbs that open a dialog; verbs 4, -1 and 99 open none and take no
  // scripted answer.
  dialogs_.Cancel();
  dialogs_.Cancel();
  for (int verb : {1, 2, 4, -1, 99}) {
    SCOPED_TRACE(verb);
    editor_->ExecuteVerb(verb);
    EXPECT_EQ(Bytes(), "abc");
    EXPECT_FALSE(designer_.IsModified());
    EXPECT_TRUE(designer_.EditedProperties().empty());
  }
  EXPECT_EQ(dialogs_.calls.size(), 2u);
  EXPECT_EQ(dialogs_.freed, 2);
  // Nothing was written anywhere in the test folder.
  EXPECT_TRUE(fs::is_empty(folder_));
}

TEST_F(DictionaryEditor, AFileErrorReachesTheCallerWithTheDialogFreed) {
  dd_->Dictionary()->Stream().WriteString("abc");
  // The chosen file does not exist, so loading fails when it opens the file.
  const std::string missing = (folder_ / "missing.ktc").string();
  dialogs_.Choose(missing);
  EXPECT_TRUE(
      Raises<EFOpenError>([&] { editor_->ExecuteVerb(1); },
                          "Cannot open file \"" + missing + "\". No such file or directory"));
  EXPECT_EQ(dialogs_.freed, 1);
  EXPECT_EQ(Bytes(), "abc");
  EXPECT_FALSE(designer_.IsModified());

  // The parent folder is missing, so saving fails when it creates the file.
  const std::string nowhere = (folder_ / "no-folder" / "out.ktc").string();
  dialogs_.Choose(nowhere);
  EXPECT_TRUE(
      Raises<EFCreateError>([&] { editor_->ExecuteVerb(2); },
                            "Cannot create file \"" + nowhere + "\". No such file or directory"));
  EXPECT_EQ(dialogs_.freed, 2);
}

TEST_F(DictionaryEditor, EditRunsTheDictionaryPropertysEditOperation) {
  editor_->ExecuteVerb(0);
  // The first verb asks the designer to edit the Dictionary property; that alone does not mark the
  // form modified.
  EXPECT_EQ(designer_.EditedProperties(), std::vector<std::string>{"Dictionary"});
  EXPECT_FALSE(designer_.IsModified());
  // The double-click action is the first command.
  editor_->Edit();
  // Edit adds a second entry, the same action once more.
  EXPECT_EQ(designer_.EditedProperties().size(), 2u);
}

// --- The property editors

TEST_F(Registration, TheDictionaryPropertyShowsItsTypeAndSize) {
  KivoMultiReg::Register();
  // Made without an owner, on the stack; the property editor needs no form.
  TKivoMultiStreamDD dd(nullptr);
  auto editor = CreatePropertyEditor(nullptr, dd, *dd.ClassType()->FindProperty("Dictionary"));
  // A dialog and read-only: the value is shown, not typed in.
  EXPECT_EQ(PropertyAttributesText(editor->GetAttributes()), "[paDialog,paReadOnly]");
  EXPECT_EQ(editor->GetValue(), "(TMultiDictionary) Size: 0");
  dd.Dictionary()->Stream().WriteString("12345");
  // The shown size follows the stream: the five bytes of "12345" give Size: 5.
  EXPECT_EQ(editor->GetValue(), "(TMultiDictionary) Size: 5");
}

TEST_F(Registration, ListPropertiesOfferTheRegistriesAndTakeOtherValues) {
  KivoMultiReg::Register();
  TComponent form(nullptr);
  auto* main = new TKivoMultiFileDD(&form);
  main->SetDDName("Main");
  auto* extra = new TKivoMultiStreamDD(&form);
  extra->SetDDName("Extra");
  auto* replacer = new TKivoMultiReplacer(&form);
  auto* msg_box = new TKivoMsgBox(&form);
  TDesigner designer(&form);
  struct Case {
    TPersistent* instance;
    const char* property;
    std::vector<std::string> values;
  };
  // The dictionary names come back as Extra, then Main, although Main was made first; the reader
  // IDs are the registered readers.
  const std::vector<Case> cases = {
      {main, "DDReaderID", {"KivoBinary", "KivoTextCSV", "KivoTextDFM"}},
      {replacer->OwnerOption(), "DDName", {"Extra", "Main"}},
      {msg_box, "DDName", {"Extra", "Main"}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.property);
    auto editor = CreatePropertyEditor(&designer, *row.instance,
                                       *row.instance->ClassType()->FindProperty(row.property));
    EXPECT_EQ(PropertyAttributesText(editor->GetAttributes()),
              "[paValueList,paMultiSelect,paSortList,paRevertable]");
    std::vector<std::string> values;
    editor->GetValues([&](const std::string& v) { values.push_back(v); });
    EXPECT_EQ(values, row.values);
    // Reset for each row so that each row's modified check stands on its own.
    designer.SetModified(false);
    // A value outside the list is taken as it is and marks the form modified.
    editor->SetValue("NotListed");
    EXPECT_EQ(editor->GetValue(), "NotListed");
    EXPECT_TRUE(designer.IsModified());
  }
}

}  // namespace
}  // namespace kivo
