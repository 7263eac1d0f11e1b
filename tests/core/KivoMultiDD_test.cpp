/*
 * Tests for the multi-dictionaries, which build a hash table from a reader on their first lookup
 * and answer each lookup with the stored display value or, failing that, with the key itself.
 * TMemoryDD feeds the build from rows held in the test, building a new MemoryReader on each
 * BuildDictionary call and recording how many builds ran and how often the reader's controls were
 * disabled and enabled. The Dictionary fixture makes dictionaries owned by its form, so they are
 * freed with it. ReaderFedDictionary adds a temporary directory per test for dictionaries fed by
 * the registered file, stream and binary readers. The tests cover exact lookups, field naming,
 * duplicates and failed builds, the registry of names, core start-up and shut-down, the stored
 * dictionary bytes, published properties and the standard hash key.
 */
#include "kivo/core/KivoMultiDD.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "kivo/core/KivoCore.h"
#include "kivo/core/KivoDDReaderStorage.h"
#include "kivo/rtl/Exceptions.h"
#include "support/Bytes.h"
#include "support/CsvDictionary.h"
#include "support/Errors.h"
#include "support/Examples.h"
#include "support/MemoryFiler.h"
#include "support/MemoryReader.h"

namespace kivo {
namespace {

using testing::kNull;
using testing::MemoryReader;
using testing::Raises;

using Rows = std::vector<std::vector<std::string>>;
// Default source columns, in the same order as the values in each row the tests give.
const std::vector<std::string> kFields = {"DDKey", "CodePage", "SeqNo", "DisplayValue"};

// A memory reader that tells the size of its source, as the stream readers do.
class SizedMemoryReader : public MemoryReader, public ISourceSize {
 public:
  // Takes the size it reports as given; it is not derived from the rows.
  SizedMemoryReader(std::vector<std::string> names, Rows rows, size_t size)
      : MemoryReader(std::move(names), std::move(rows)), size_(size) {}
  // Const as ISourceSize requires, so the call counter it bumps has to be mutable.
  size_t SourceSize() const override {
    ++asked;
    return size_;
  }
  mutable int asked = 0;  // calls of SourceSize

 private:
  // The size handed to the constructor, returned unchanged by SourceSize.
  size_t size_;
};

// The virtual memory of the process in kB (VmSize of /proc/self/status), or -1.
long VirtualMemoryKB() {
  // The file exists only on Linux; elsewhere the stream fails, getline returns false at once, and
  // the function returns -1.
  std::ifstream status("/proc/self/status");
  std::string line;
  // rfind with position 0 only matches at the start, so this tests for the prefix; stol skips the
  // blanks after the colon and stops at the " kB" unit.
  while (std::getline(status, line))
    if (line.rfind("VmSize:", 0) == 0) return std::stol(line.substr(7));
  return -1;
}

// A dictionary whose source is a memory reader built anew for every load.
class TMemoryDD : public TCustomMultiDD {
  KIVO_CLASS(TMemoryDD, TCustomMultiDD)
  explicit TMemoryDD(TComponent* owner) : TCustomMultiDD(owner) {}

  // Column names given to the reader; tests replace them to simulate sources with other or missing
  // columns.
  std::vector<std::string> fields = kFields;
  Rows rows;
  // For example, 2 lets two records through and then makes the source raise "source failed".
  int fail_after = 0;  // the source fails after this record (0: never)
  // When true, the reader's _EnableControls raises "controls failed" at the end of the pass.
  bool fail_enable_controls = false;
  std::optional<int> announce;  // the record count the source announces, if not the rows'
  std::optional<size_t> size;   // the source's size it tells, if any
  // Counts BuildDictionary calls, including failed ones, so tests can see whether a lookup
  // reloaded.
  int builds = 0;
  // Copies of the reader's counters, set by Report when each build ends, because the reader itself
  // is local to BuildDictionary.
  int disable_calls = 0;
  int enable_calls = 0;

  // Both readers are constructed on every build; the sized one is used only when size is set, so
  // the build sees ISourceSize only then. The announced count and the failure settings are applied
  // to whichever reader is chosen.
  void BuildDictionary() override {
    ++builds;
    SizedMemoryReader sized(fields, rows, size.value_or(0));
    MemoryReader plain(fields, rows);
    MemoryReader& reader = size ? sized : plain;
    if (announce) reader.Announce(*announce);
    if (fail_after > 0) reader.FailAfter(fail_after);
    if (fail_enable_controls) reader.FailEnableControls();
    // Report the reader's bracket counts however the build ends.
    struct Report {
      // Report is declared after both readers, so it is destroyed before them and can still read
      // the chosen reader's counters, even when BuildHashTable throws.
      TMemoryDD& dd;
      MemoryReader& r;
      ~Report() {
        dd.disable_calls = r.disable_calls;
        dd.enable_calls = r.enable_calls;
      }
    } report{*this, reader};
    // The build itself runs in the base class; if it throws, Report's destructor still runs as the
    // exception leaves this function.
    BuildHashTable(reader);
  }
};
KIVO_DEFINE_CLASS(TMemoryDD) {}

class Dictionary : public ::testing::Test {
 protected:
  // The form owns each dictionary, so tests never free what they make. An empty name leaves the
  // default DD<n> name in place.
  TMemoryDD* Make(Rows rows, const std::string& name = "") {
    auto* dd = new TMemoryDD(&form_);
    dd->rows = std::move(rows);
    if (!name.empty()) dd->SetDDName(name);
    return dd;
  }

  // Declared before form_, so form_ and the dictionaries it owns are destroyed first, while core_
  // still exists.
  TKivoCore core_;
  TComponent form_{nullptr};
};

TEST_F(Dictionary, LookupsAreExactAndFallBackToTheKey) {
  // Both "Open" records use code page 1252; sequence numbers "0" and "" make their hash keys
  // differ, so they do not collide.
  TMemoryDD* dd = Make({{"Open", "1252", "0", "Offnen"},
                        {"Open", "1252", "", "Auf"},
                        {"Close", "1252", "0", ""},
                        {"Save", "936", kNull, "Speichern"}});
  struct Row {
    const char* key;
    const char* code_page;
    const char* seq_no;
    const char* expected;
  } rows[] = {
      {"Open", "1252", "0", "Offnen"},     {"Open", "1252", "", "Auf"},
      {"Open", "1252", "00", "Open"},    // no fallback to another sequence number
      {"open", "1252", "0", "open"},     // nor any case folding
      {"Open", "936", "0", "Open"},      // nor another code page
      {"Close", "1252", "0", ""},        // an empty translation is a translation
      {"Save", "936", "", "Speichern"},  // a null value reads as the empty string
      {"Missing", "1252", "0", "Missing"}, {"", "1252", "0", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.key) + "/" + r.code_page + "/" + r.seq_no);
    EXPECT_EQ(dd->GetDisplayValue(r.key, r.code_page, r.seq_no), r.expected);
  }
  // Nine lookups, but the table is built only once, on the first of them; later misses do not
  // trigger a rebuild.
  EXPECT_EQ(dd->builds, 1);  // loaded once, on the first lookup
  EXPECT_TRUE(dd->IsLoaded());
  EXPECT_EQ(dd->RecordCount(), 4);
  // Key, code page and sequence number are joined with tabs, with no trailing tab after the last
  // part.
  EXPECT_EQ(dd->GetHashKey("Open", "1252", "0"), "Open\t1252\t0");
}

TEST_F(Dictionary, SourceWithoutCodePageOrSequenceColumns) {
  // Each record has only a key and a display value; the build files it under an empty code page
  // and sequence number.
  TMemoryDD* dd = Make({{"File", "Datei"}});
  dd->fields = {"ddkey", "DISPLAYVALUE"};  // matched without regard to case
  EXPECT_EQ(dd->GetDisplayValue("File", "", ""), "Datei");
  // A non-empty code page does not fall back to the record stored with an empty one.
  EXPECT_EQ(dd->GetDisplayValue("File", "1252", ""), "File");
}

TEST_F(Dictionary, FieldNamesComeFromFieldsOptionWhenAsked) {
  // With the duplicate "Text" column the key is read from the fourth value, "x", not from "Open".
  TMemoryDD* dd = Make({{"1252", "Open", "Auf", "x"}});
  dd->fields = {"Lang", "Text", "Translation", "Text"};  // the last field of a name wins
  // With defaults off, only the names in FieldsOption are used; the sequence number field is left
  // unset, so every record gets an empty sequence number.
  dd->SetUseDefaultFields(false);
  dd->FieldsOption()->SetDDKeyField("text");
  dd->FieldsOption()->SetCodePageField("Lang");
  dd->FieldsOption()->SetDisplayValueField("Translation");
  EXPECT_EQ(dd->GetDisplayValue("x", "1252", ""), "Auf");

  // Assign copies the names, including the empty sequence number field.
  TDDFieldsOption copy;
  copy.Assign(dd->FieldsOption());
  EXPECT_EQ(copy.DDKeyField(), "text");
  EXPECT_EQ(copy.SeqNoField(), "");
  EXPECT_TRUE(Raises<EConvertError>([&] { dd->SetFieldsOption(nullptr); },
                                    "Cannot assign a nil to a TDDFieldsOption"));
  EXPECT_TRUE(Raises<EConvertError>(
      [&] {
        TMultiDictionary d;
        d.Assign(&copy);
      },
      "Cannot assign a TDDFieldsOption to a TMultiDictionary"));
}

TEST_F(Dictionary, MissingKeyOrValueFieldFailsNamingIt) {
  // Neither the key nor the value column matches the defaults, but only the missing display value
  // column is reported in this first case.
  TMemoryDD* dd = Make({{"a", "b"}});
  dd->fields = {"DDKey", "Translation"};
  EXPECT_TRUE(Raises<Exception>([&] { dd->GetDisplayValue("a", "", ""); },
                                "data dictionary: the source has no field \"DisplayValue\"."));
  // With defaults off the empty key field name is reported first; once it is set, the empty
  // display value field name is reported next.
  dd->SetUseDefaultFields(false);  // FieldsOption is empty
  EXPECT_TRUE(Raises<Exception>([&] { dd->GetDisplayValue("a", "", ""); },
                                "data dictionary: the name of the key field is empty."));
  dd->FieldsOption()->SetDDKeyField("DDKey");
  EXPECT_TRUE(Raises<Exception>([&] { dd->GetDisplayValue("a", "", ""); },
                                "data dictionary: the name of the display value field is empty."));
  // None of the three failed builds marks the dictionary as loaded.
  EXPECT_FALSE(dd->IsLoaded());
}

TEST_F(Dictionary, DuplicateHashKeysFailEveryLookupUntilFiltered) {
  // Both records produce the hash key "Open\t1252\t0".
  TMemoryDD* dd = Make({{"Open", "1252", "0", "A"}, {"Open", "1252", "0", "B"}});
  int before = 0;
  int after = 0;
  // Called before each build attempt, so it counts attempts; OnAfterBuildDD is called only when a
  // build completes.
  dd->OnBeforeBuildDD = [&](TObject* sender) {
    EXPECT_EQ(sender, dd);
    ++before;
  };
  dd->OnAfterBuildDD = [&](TObject*) { ++after; };
  // A failed build is not remembered, so each lookup builds again and fails again with the same
  // error.
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(Raises<EHashList>([&] { dd->GetDisplayValue("Open", "1252", "0"); },
                                  "Duplicate hash list entry: Open\t1252\t0"));
    // Disable and enable stay paired even when the build stops at the duplicate.
    EXPECT_EQ(dd->enable_calls, dd->disable_calls);
  }
  EXPECT_EQ(before, 2);
  EXPECT_EQ(after, 0);
  EXPECT_FALSE(dd->IsLoaded());

  // A filter that rejects the second record removes the duplicate.
  int seen = 0;
  // The filter sees the key, code page and sequence number of each record; seen is 1 for the first
  // record and 2 for the second, so only the second is rejected.
  dd->OnBuildingDD = [&](TObject*, const std::string& key, const std::string& cp,
                         const std::string& seq, bool& accept) {
    EXPECT_EQ(key + cp + seq, "Open12520");
    accept = ++seen != 2;
  };
  EXPECT_EQ(dd->GetDisplayValue("Open", "1252", "0"), "A");
  EXPECT_EQ(after, 1);
}

TEST_F(Dictionary, ASourceOfKnownSizeBoundsWhatItsAnnouncedCountReserves) {
  // A damaged or hostile header announces two billion records in a source of a hundred bytes:
  // the build reserves room for what the bytes can hold, and the records still load.
  TMemoryDD* dd = Make({{"Open", "1252", "", "Offnen"}, {"Save", "1252", "", "Sichern"}});
  // Announces INT_MAX records, far more than 100 bytes could hold.
  dd->announce = std::numeric_limits<int>::max();
  dd->size = 100;
  // Measured before the build, and again inside OnBuildingDD, where any room reserved from the
  // announced count is already allocated.
  const long before = VirtualMemoryKB();
  long during = 0;
  dd->OnBuildingDD = [&](TObject*, const std::string&, const std::string&, const std::string&,
                         bool&) { during = std::max(during, VirtualMemoryKB()); };
  EXPECT_EQ(dd->GetDisplayValue("Save", "1252", ""), "Sichern");
  ASSERT_GT(before, 0);
  // Allows 16 * 1024 kB, i.e. 16 MiB, of growth during the build.
  EXPECT_LT(during - before, 16 * 1024) << "kB reserved for a source of 100 bytes";

  // A source that does not tell its size keeps the announced count, up to the bucket limit.
  TMemoryDD* unsized = Make({{"Open", "1252", "", "Offnen"}});
  // With no size told, the announced count of 10 is used as it stands.
  unsized->announce = 10;
  EXPECT_EQ(unsized->GetDisplayValue("Open", "1252", ""), "Offnen");
}

TEST_F(Dictionary, RejectedRecordsAreAnsweredWithTheKey) {
  // Both records have empty code page and sequence number.
  TMemoryDD* dd = Make({{"Open", "", "", "Auf"}, {"Close", "", "", "Zu"}});
  // Rejects "Close", so it is not stored and its lookup misses.
  dd->OnBuildingDD = [](TObject*, const std::string& key, const std::string&, const std::string&,
                        bool& accept) { accept = key != "Close"; };
  EXPECT_EQ(dd->GetDisplayValue("Close", "", ""), "Close");
  EXPECT_EQ(dd->GetDisplayValue("Open", "", ""), "Auf");
  // Counts only the records the filter accepted.
  EXPECT_EQ(dd->RecordCount(), 1);
}

// A source whose _EnableControls fails: after a complete pass that error fails the build; after
// a failed pass the pass's error is the one reported.
TEST_F(Dictionary, AControlsErrorFailsTheBuildUnlessTheBuildFailedFirst) {
  // Each case ends with a different error, but all of them also set the controls failure.
  struct Row {
    const char* name;
    Rows rows;
    int fail_after;
    const char* error;
  } rows[] = {
      {"complete pass", {{"a", "", "", "1"}, {"b", "", "", "2"}}, 0, "controls failed"},
      {"source fails", {{"a", "", "", "1"}, {"b", "", "", "2"}}, 1, "source failed"},
      {"duplicate key",
       {{"a", "", "", "1"}, {"a", "", "", "2"}},
       0,
       "Duplicate hash list entry: a\t\t"},
  };
  // Each case makes a new dictionary, so the build counts and bracket counts start again from
  // zero.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TMemoryDD* dd = Make(row.rows);
    dd->fail_after = row.fail_after;
    dd->fail_enable_controls = true;
    EXPECT_TRUE(Raises<Exception>([&] { dd->GetDisplayValue("a", "", ""); }, row.error));
    // Controls were disabled once and enabled once, even though enabling raised.
    EXPECT_EQ(dd->disable_calls, 1);
    EXPECT_EQ(dd->enable_calls, 1);
    EXPECT_FALSE(dd->IsLoaded());
    // The next lookup builds again.
    dd->fail_after = 0;
    dd->fail_enable_controls = false;
    // Replaces the rows so the second build succeeds; the builds count includes the failed first
    // build.
    dd->rows = {{"a", "", "", "1"}};
    EXPECT_EQ(dd->GetDisplayValue("a", "", ""), "1");
    EXPECT_EQ(dd->builds, 2);
  }
}

TEST_F(Dictionary, FailedBuildLeavesItUnloadedAndTheNextLookupStartsAfresh) {
  TMemoryDD* dd = Make({{"a", "", "", "1"}, {"b", "", "", "2"}, {"c", "", "", "3"}});
  // The source raises after two of the three records.
  dd->fail_after = 2;
  EXPECT_TRUE(Raises<Exception>([&] { dd->GetDisplayValue("a", "", ""); }, "source failed"));
  EXPECT_EQ(dd->disable_calls, 1);
  EXPECT_EQ(dd->enable_calls, 1);
  EXPECT_FALSE(dd->IsLoaded());
  dd->fail_after = 0;
  EXPECT_EQ(dd->GetDisplayValue("c", "", ""), "3");
  // All three records are present after the second build; the partial first build did not leave
  // any records behind.
  EXPECT_EQ(dd->RecordCount(), 3);
  EXPECT_EQ(dd->builds, 2);

  // A loaded dictionary does not notice its source until ClearHashTable.
  dd->rows = {{"c", "", "", "new"}};
  // The rows changed, but the table is not rebuilt, so the old value is still returned.
  EXPECT_EQ(dd->GetDisplayValue("c", "", ""), "3");
  // Clears the table, so the next lookup builds it again from the current rows.
  dd->ClearHashTable();
  EXPECT_FALSE(dd->IsLoaded());
  EXPECT_EQ(dd->GetDisplayValue("c", "", ""), "new");
}

TEST_F(Dictionary, EmptySourceAnswersEveryKeyWithItself) {
  TMemoryDD* dd = Make({});
  // Zero records still count as a completed build, so the dictionary stays loaded and is not
  // rebuilt.
  EXPECT_EQ(dd->GetDisplayValue("x", "1252", "0"), "x");
  EXPECT_TRUE(dd->IsLoaded());
}

TEST_F(Dictionary, TheBaseClassHasNoSource) {
  auto* dd = new TCustomMultiDD(&form_);
  // TCustomMultiDD does not supply a source of its own, so its build raises EAbstractError.
  EXPECT_TRUE(Raises<EAbstractError>([&] { dd->GetDisplayValue("x", "", ""); }, "Abstract Error"));
}

TEST_F(Dictionary, WordByWordTranslatesRunsOfLetters) {
  // Keys are matched exactly, including case, so "file" and "File" are separate entries.
  TMemoryDD* dd = Make({{"Open", "1252", "", "Offnen"},
                        {"file", "1252", "", "Datei"},
                        {"File", "1252", "", "Datei"},
                        {"Open", "936", "", "DaKai"},
                        {"file", "936", "", "WenJian"}});
  struct Row {
    const char* text;
    const char* code_page;
    const char* expected;
  } rows[] = {
      {"Open file...", "1252", "Offnen Datei..."},
      {"Open file...", "936", "DaKaiWenJian..."},
      {"File2", "1252", "Datei2"},
      {"  Open  ", "1252", "  Offnen  "},
      {"Open, file!", "936", "DaKai,WenJian!"},
      {"caf\xE9 Open", "1252", "caf\xE9 Offnen"},  // bytes of 128 and above separate words
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(dd->GetDisplayValueWordByWord(r.text, r.code_page, ""), r.expected);
  }
  // A dictionary with no rows, used only to show that an empty text causes no build.
  TMemoryDD* unused = Make({});
  EXPECT_EQ(unused->GetDisplayValueWordByWord("", "1252", ""), "");
  EXPECT_EQ(unused->builds, 0);  // an empty text does not load
}

TEST(GetMinPrime, SmallestPrimeNotBelow) {
  // Values of 1 and below give 1; otherwise the result is the input itself when it is prime, or
  // else the next prime above it. 2147483647, i.e. INT_MAX, is itself prime.
  const int table[][2] = {{-5, 1},
                          {0, 1},
                          {1, 1},
                          {2, 2},
                          {3, 3},
                          {4, 5},
                          {8, 11},
                          {9, 11},
                          {10, 11},
                          {100, 101},
                          {1000, 1009},
                          {1024, 1031},
                          {2147483647, 2147483647}};
  for (const auto& row : table) {
    SCOPED_TRACE(row[0]);
    EXPECT_EQ(GetMinPrime(row[0]), row[1]);
  }
}

TEST_F(Dictionary, DefaultNamesTakeTheFirstFreeNumber) {
  TMemoryDD* a = Make({});
  TMemoryDD* b = Make({});
  // Default names are DD followed by the lowest number not yet taken.
  EXPECT_EQ(a->DDName(), "DD0");
  EXPECT_EQ(b->DDName(), "DD1");
  // Deleting a frees DD0, so the next dictionary reuses it and the one after takes DD2.
  delete a;
  EXPECT_EQ(Make({})->DDName(), "DD0");
  EXPECT_EQ(Make({})->DDName(), "DD2");
}

TEST_F(Dictionary, RenamingKeepsNamesUniqueWithoutRegardToCase) {
  // Names are kept unique and compared without regard to case, so FindDD("main") finds "Main".
  TMemoryDD* main = Make({}, "Main");
  TMemoryDD* other = Make({}, "Other");
  EXPECT_EQ(KivoDDStorage->FindDD("main"), main);
  // Renaming a dictionary to its own name in another case still raises.
  EXPECT_TRUE(Raises<Exception>([&] { main->SetDDName("MAIN"); },
                                "data dictionary: \"MAIN\" already exists."));
  EXPECT_TRUE(Raises<Exception>([&] { other->SetDDName("main"); },
                                "data dictionary: \"main\" already exists."));
  // A failed rename leaves the old name unchanged.
  EXPECT_EQ(other->DDName(), "Other");
  // An empty name releases "Main", so the same dictionary can take it back.
  main->SetDDName("");
  main->SetDDName("Main");
  EXPECT_EQ(main->DDName(), "Main");
  other->SetDDName("Third");
  // After a rename the old name no longer finds the dictionary.
  EXPECT_EQ(KivoDDStorage->FindDD("other"), nullptr);
  EXPECT_EQ(KivoDDStorage->FindDD("THIRD"), other);
  EXPECT_EQ(KivoDDStorage->GetDDCount(), 2);
}

TEST_F(Dictionary, RegistryListsNamesInOrderAndFreesWhatItDeletes) {
  // Made out of order; the registry lists them by name without regard to case.
  Make({}, "b");
  Make({}, "A");
  Make({}, "c");
  ASSERT_EQ(KivoDDStorage->GetDDCount(), 3);
  EXPECT_EQ(KivoDDStorage->GetDD(0)->DDName(), "A");
  EXPECT_EQ(KivoDDStorage->GetDD(1)->DDName(), "b");
  EXPECT_EQ(KivoDDStorage->GetDD(2)->DDName(), "c");
  // An index equal to the count is out of range.
  EXPECT_TRUE(Raises<EListError>([] { KivoDDStorage->GetDD(3); }, "List index out of bounds (3)"));

  // Deletes the dictionary registered as "A", matching the name without regard to case, and frees
  // the dictionary itself.
  KivoDDStorage->DeleteDD("a");
  EXPECT_EQ(KivoDDStorage->FindDD("A"), nullptr);
  EXPECT_EQ(KivoDDStorage->GetDDCount(), 2);
  EXPECT_EQ(form_.ComponentCount(), 2);  // no longer among its owner's components
  // Deleting a name that is not registered does nothing and raises nothing.
  KivoDDStorage->DeleteDD("nobody");

  // Frees every registered dictionary, after which default numbering starts again at DD0.
  KivoDDStorage->ClearDD();
  EXPECT_EQ(KivoDDStorage->GetDDCount(), 0);
  EXPECT_EQ(form_.ComponentCount(), 0);
  EXPECT_EQ(Make({})->DDName(), "DD0");
}

TEST_F(Dictionary, RegistryShortcutsByName) {
  Make({{"Open", "1252", "", "Auf"}}, "Main");
  // The registry finds the dictionary by name without regard to case and forwards the lookup to
  // it.
  EXPECT_EQ(KivoDDStorage->GetDisplayValue("MAIN", "Open", "1252", ""), "Auf");
  // When no dictionary has that name, the key is returned unchanged.
  EXPECT_EQ(KivoDDStorage->GetDisplayValue("Nobody", "Open", "1252", ""), "Open");
  EXPECT_EQ(KivoDDStorage->GetDisplayValueWordByWord("main", "Open it", "1252", ""), "Auf it");
  EXPECT_EQ(KivoDDStorage->GetDisplayValueWordByWord("Nobody", "Open it", "1252", ""), "Open it");
}

TEST(CoreLifecycle, ShutDownFreesDictionariesWhoseFormsStillExist) {
  // Declared before the first InitializeCore, so the form outlives the core and can be checked
  // after shut-down.
  TComponent form(nullptr);
  InitializeCore();
  InitializeCore();  // nested: the registries stay until the last FinalizeCore
  ASSERT_NE(KivoDDStorage, nullptr);
  ASSERT_NE(KivoDDReaderStorage, nullptr);
  new TMemoryDD(&form);
  // Only the inner of the two nested starts ends here, so the registries and the dictionary
  // survive.
  FinalizeCore();
  EXPECT_EQ(form.ComponentCount(), 1);
  // The last FinalizeCore frees the dictionary while its form still exists and takes it out of the
  // form's components.
  FinalizeCore();
  EXPECT_EQ(KivoDDStorage, nullptr);
  EXPECT_EQ(KivoDDReaderStorage, nullptr);
  EXPECT_EQ(form.ComponentCount(), 0);  // the form lost its dictionary
  FinalizeCore();                       // unbalanced: ignored

  // With no registry, the constructor raises, and the form does not keep the half-made dictionary.
  EXPECT_TRUE(Raises<Exception>(
      [&] { new TMemoryDD(&form); },
      "The dictionary registry does not exist; call kivo::InitializeCore() first"));
  EXPECT_EQ(form.ComponentCount(), 0);
}

TEST(CoreLifecycle, ADictionaryOutlivingTheRegistryDestroysCleanly) {
  InitializeCore();
  // Has no owner, so nothing frees it except the registry at shut-down.
  auto* dd = new TMemoryDD(nullptr);
  dd->rows = {{"a", "", "", "b"}};
  EXPECT_EQ(dd->GetDisplayValue("a", "", ""), "b");
  // A dictionary without owner is freed by the registry at shut-down.
  FinalizeCore();
  EXPECT_EQ(KivoDDStorage, nullptr);
}

TEST_F(Dictionary, MultiDictionaryHoldsBytesAndAlwaysWritesThem) {
  TMultiDictionary d;
  // The filer keeps what it writes in its stored map, keyed by property name.
  testing::MemoryFiler filer(testing::MemoryFiler::kWriting);
  filer.Write(d);
  ASSERT_EQ(filer.stored.count("Data"), 1u);
  EXPECT_EQ(filer.stored["Data"], "");  // written even when empty

  // Reading takes the bytes from the stream's position on and replaces any content.
  d.Stream().WriteString("old content");
  TMemoryStream source;
  // "skip|" is five bytes, so position 5 is the start of "new".
  source.WriteString("skip|new");
  source.SetPosition(5);
  // Only the bytes from the current position on are read, and they replace "old content" entirely.
  d.ReadDictionary(source);
  EXPECT_EQ(d.Stream().Bytes(), "new");
  // After reading, the position is back at 0.
  EXPECT_EQ(d.Stream().Position(), 0);

  TMultiDictionary copy;
  // Assign copies the bytes, so later writes to d do not show in copy.
  copy.Assign(&d);
  d.Stream().WriteString("XYZ");
  EXPECT_EQ(copy.Stream().Bytes(), "new");
  EXPECT_TRUE(Raises<EConvertError>([&] { copy.Assign(nullptr); },
                                    "Cannot assign a nil to a TMultiDictionary"));

  // Writes copy's bytes and reads them back into a new object through the same filer.
  filer.Write(copy);
  TMultiDictionary back;
  filer.Read(back);
  EXPECT_EQ(back.Stream().Bytes(), "new");
}

TEST_F(Dictionary, ReaderFedDictionariesPublishTheirPropertiesInOrder) {
  // Collects the names of a class's published properties in the order they are listed.
  auto names = [](TClass cls) {
    std::vector<std::string> out;
    for (const TPropInfo* p : cls->Properties()) out.push_back(p->name);
    return out;
  };
  // The file dictionary has FileName and the stream dictionary has Dictionary; otherwise the two
  // lists match.
  EXPECT_EQ(names(TKivoMultiFileDD::StaticClass()),
            (std::vector<std::string>{"Name", "Tag", "DDName", "DDReaderID", "FileName",
                                      "UseDefaultFields", "FieldsOption", "OnBeforeBuildDD",
                                      "OnAfterBuildDD", "OnBuildingDD"}));
  EXPECT_EQ(names(TKivoMultiStreamDD::StaticClass()),
            (std::vector<std::string>{"Name", "Tag", "DDName", "DDReaderID", "UseDefaultFields",
                                      "FieldsOption", "Dictionary", "OnBeforeBuildDD",
                                      "OnAfterBuildDD", "OnBuildingDD"}));
  auto* file = new TKivoMultiFileDD(&form_);
  auto* stream = new TKivoMultiStreamDD(&form_);
  EXPECT_EQ(file->DDReaderID(), "KivoTextCSV");
  EXPECT_EQ(stream->DDReaderID(), "KivoTextCSV");
  const TPropInfo* use_defaults = TKivoMultiFileDD::StaticClass()->FindProperty("UseDefaultFields");
  // IsDefault is true while UseDefaultFields keeps its value of true, and false once it is set to
  // false.
  EXPECT_TRUE(use_defaults->IsDefault(*file));  // written only when false
  file->SetUseDefaultFields(false);
  EXPECT_FALSE(use_defaults->IsDefault(*file));
  // The class is registered, so it can be found by its name.
  EXPECT_EQ(FindClass("TKivoMultiFileDD"), TKivoMultiFileDD::StaticClass());
}

// ---- dictionaries fed by the registered readers ----

using testing::kCsvExample;

class ReaderFedDictionary : public Dictionary {
 protected:
  void SetUp() override {
    // The random seed and test name give each test its own directory; remove_all first clears any
    // directory left from an earlier run.
    dir_ = std::filesystem::temp_directory_path() /
           ("kivo_dd_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
  // Written in binary mode so "\r\n" line ends reach the reader unchanged.
  void WriteFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(PathOf(name), std::ios::binary) << bytes;
  }

  std::filesystem::path dir_;
};

TEST_F(ReaderFedDictionary, FileDictionaryRetriesAMissingFileAtEveryLookup) {
  auto* dd = new TKivoMultiFileDD(&form_);
  // The file does not exist yet; it is written later in the test.
  dd->SetFileName(PathOf("main.ktc"));
  int before = 0;
  dd->OnBeforeBuildDD = [&](TObject*) { ++before; };
  // The failed open leaves the dictionary unloaded, so each lookup tries the file again and
  // OnBeforeBuildDD fires each time.
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(Raises<EFOpenError>(
        [&] { dd->GetDisplayValue("File", "936", ""); },
        "Cannot open file \"" + PathOf("main.ktc") + "\". No such file or directory"));
  }
  EXPECT_EQ(before, 2);
  WriteFile("main.ktc", kCsvExample);
  EXPECT_EQ(dd->GetDisplayValue("File", "936", ""), "Datei");
  // The reader unquotes the doubled quotes in the key and keeps the CR/LF inside the quoted value.
  EXPECT_EQ(dd->GetDisplayValue("Say \"hi\"", "936", ""), std::string("50%\r\nmore"));

  // A loaded dictionary keeps its answers when its file name changes, until it is cleared.
  WriteFile("other.ktc", "\"DDKey\",\"DisplayValue\",\r\n\"File\",\"Akte\",\r\n");
  dd->SetFileName(PathOf("other.ktc"));
  // The table loaded from main.ktc is still used after the file name changes.
  EXPECT_EQ(dd->GetDisplayValue("File", "936", ""), "Datei");
  dd->ClearHashTable();
  EXPECT_EQ(dd->GetDisplayValue("File", "", ""), "Akte");

  // A dictionary with no file name fails to open the empty path.
  auto* unnamed = new TKivoMultiFileDD(&form_);
  EXPECT_TRUE(Raises<EFOpenError>([&] { unnamed->GetDisplayValue("x", "", ""); },
                                  "Cannot open file \"\". No such file or directory"));
}

TEST_F(ReaderFedDictionary, TheFileIsHeldAgainstWritersOnlyWhileItBuilds) {
  WriteFile("main.ktc", kCsvExample);
  auto* dd = new TKivoMultiFileDD(&form_);
  dd->SetFileName(PathOf("main.ktc"));
  int building = 0;
  dd->OnBuildingDD = [&](TObject*, const std::string&, const std::string&, const std::string&,
                         bool&) {
    // Checks only on the first record, while the build has the file open.
    if (building++ > 0) return;
    EXPECT_TRUE(Raises<EFCreateError>(
        [&] { TFileStream writer(PathOf("main.ktc"), fmCreate); },
        "Cannot create file \"" + PathOf("main.ktc") + "\". The file is in use"));
  };
  EXPECT_EQ(dd->GetDisplayValue("File", "936", ""), "Datei");
  EXPECT_GT(building, 0);
  // Once the build is done the file is released and can be recreated.
  EXPECT_NO_THROW(TFileStream(PathOf("main.ktc"), fmCreate));
}

TEST_F(ReaderFedDictionary, ReaderIdIsFoundWithoutRegardToCase) {
  WriteFile("main.ktc", kCsvExample);
  auto* dd = new TKivoMultiFileDD(&form_);
  dd->SetFileName(PathOf("main.ktc"));
  // The lower-case ID still finds the "KivoTextCSV" reader.
  dd->SetDDReaderID("kivotextcsv");
  EXPECT_EQ(dd->GetDisplayValue("File", "936", ""), "Datei");
  dd->ClearHashTable();
  // The table is cleared first, so the unknown ID is hit on the next build.
  dd->SetDDReaderID("KivoXml");
  EXPECT_TRUE(Raises<Exception>([&] { dd->GetDisplayValue("File", "936", ""); },
                                "dictionary reader ID \"KivoXml\" ,not registered!"));
}

TEST_F(ReaderFedDictionary, StreamDictionaryReadsItsStoredBytes) {
  auto* dd = new TKivoMultiStreamDD(&form_);
  // The stored bytes are empty, so the build loads no records and the key is returned.
  EXPECT_EQ(dd->GetDisplayValue("File", "936", ""), "File");  // empty: no records
  dd->Dictionary()->Stream().WriteString(kCsvExample);
  // The dictionary is already loaded, so new bytes take effect only after the table is cleared.
  dd->ClearHashTable();
  EXPECT_EQ(dd->GetDisplayValue("File", "936", ""), "Datei");
  EXPECT_EQ(dd->Dictionary()->Stream().Bytes(), kCsvExample);  // a build leaves the bytes alone

  // Another dictionary gets a copy that does not follow later changes of the source.
  auto* copy = new TKivoMultiStreamDD(&form_);
  // SetDictionary copies the bytes, so clearing the source afterward does not change the copy.
  copy->SetDictionary(dd->Dictionary());
  dd->Dictionary()->Stream().Clear();
  EXPECT_EQ(copy->Dictionary()->Stream().Bytes(), kCsvExample);
  EXPECT_EQ(copy->GetDisplayValue("File", "936", ""), "Datei");
  EXPECT_TRUE(Raises<EConvertError>([&] { copy->SetDictionary(nullptr); },
                                    "Cannot assign a nil to a TMultiDictionary"));
}

// The dictionaries of the library look key and tail up apart; they answer as the joined hash key
// does, also with tabs in key, code page or sequence number, and while the code page and
// sequence number change from lookup to lookup.
TEST_F(ReaderFedDictionary, LookupsAnswerAsTheJoinedHashKey) {
  // Longer than 32 bytes, so a long key is tested as well as short ones.
  const std::string long_key = "A caption that is longer than thirty-two bytes, by far";
  auto* dd = new TKivoMultiStreamDD(&form_);
  dd->Dictionary()->Stream().WriteString(
      testing::CsvDictionary({{"File", "1252", "", "Datei"},
                              {"File", "1252", "1", "Datei 1"},
                              {"File", "936", "", "Wenjian"},
                              {"File", "12", "52", "Datei 12 52"},
                              {"A\tB", "1252", "", "tab in key"},
                              {"A", "B\t936", "", "tab in code page"},
                              {"A", "1252", "\t", "tab in sequence number"},
                              {"", "", "", "all empty"},
                              {long_key, "1252", "7", "long"}}));
  // TKivoMultiStreamDD states the standard hash key for itself.
  EXPECT_TRUE(dd->HasStandardHashKey());
  const struct {
    const char* key;
    const char* code_page;
    const char* seq_no;
    std::string expected;
  } lookups[] = {
      {"File", "1252", "", "Datei"},
      {"File", "1252", "1", "Datei 1"},
      {"File", "936", "", "Wenjian"},
      {"File", "1252", "", "Datei"},  // back to an earlier code page
      // Code page and sequence number of the same joined length as the last ones.
      {"File", "12", "52", "Datei 12 52"},
      {"File", "125", "2", "File"},
      {"File", "1252", "", "Datei"},
      {"File", "1252", "2", "File"},
      {"file", "1252", "", "file"},
      {"A\tB", "1252", "", "tab in key"},
      {"A\tB", "936", "", "tab in code page"},  // "A\tB\t936\t", as the record's hash key
      {"A", "B\t936", "", "tab in code page"},
      {"A", "1252", "\t", "tab in sequence number"},
      {"A\t1252", "", "", "tab in sequence number"},  // "A\t1252\t\t"
      {"", "", "", "all empty"},
      {long_key.c_str(), "1252", "7", "long"},
      {long_key.c_str(), "1252", "8", long_key},
  };
  // The second round repeats every lookup against the table and state left by the first round.
  for (int round = 0; round < 2; ++round) {
    for (const auto& l : lookups) {
      SCOPED_TRACE(std::string(l.key) + "|" + l.code_page + "|" + l.seq_no);
      EXPECT_EQ(dd->GetDisplayValue(l.key, l.code_page, l.seq_no), l.expected);
    }
  }
}

// A dictionary class of an application that composes its hash keys otherwise is looked up
// through its own GetHashKey.
class TSeqNoBlindDD : public TKivoMultiStreamDD {
  // With the using declaration, the other GetHashKey overloads of the base class stay visible
  // alongside this override.
  KIVO_CLASS(TSeqNoBlindDD, TKivoMultiStreamDD)
  explicit TSeqNoBlindDD(TComponent* owner) : TKivoMultiStreamDD(owner) {}
  using TCustomMultiDD::GetHashKey;
  // Leaves the sequence number out, so every sequence number finds the record stored under
  // sequence number "5".
  void GetHashKey(const std::string& dd_key, const std::string& code_page, const std::string&,
                  std::string& out) const override {
    out = dd_key + "\t" + code_page + "\t";
  }
};
KIVO_DEFINE_CLASS(TSeqNoBlindDD) {}

TEST_F(ReaderFedDictionary, AnOverriddenHashKeyServesTheLookups) {
  auto* dd = new TSeqNoBlindDD(&form_);
  EXPECT_FALSE(dd->HasStandardHashKey());
  dd->Dictionary()->Stream().WriteString(testing::CsvDictionary({{"File", "1252", "5", "Datei"}}));
  EXPECT_EQ(dd->GetDisplayValue("File", "1252", "99"), "Datei");
  EXPECT_EQ(dd->GetDisplayValue("File", "1252", ""), "Datei");
  // The code page is still part of the key, so 936 misses.
  EXPECT_EQ(dd->GetDisplayValue("File", "936", "5"), "File");
}

// Application classes that keep the standard hash key: one that says so of itself, and one that
// does not and is therefore looked up through GetHashKey.
class TStatedKeyDD : public TKivoMultiStreamDD {
  KIVO_CLASS(TStatedKeyDD, TKivoMultiStreamDD)
  explicit TStatedKeyDD(TComponent* owner) : TKivoMultiStreamDD(owner) {}

 protected:
  // Returns its own class, so this class states that it keeps the standard hash key.
  TClass StandardKeyClass() const override { return StaticClass(); }
};
KIVO_DEFINE_CLASS(TStatedKeyDD) {}

// Does not override StandardKeyClass, so the statement its base class makes about itself does not
// carry over to it.
class TSilentKeyDD : public TKivoMultiStreamDD {
  KIVO_CLASS(TSilentKeyDD, TKivoMultiStreamDD)
  explicit TSilentKeyDD(TComponent* owner) : TKivoMultiStreamDD(owner) {}
};
KIVO_DEFINE_CLASS(TSilentKeyDD) {}

// A dictionary has the standard hash key when its own class states it, not a class it derives
// from; the lookups answer alike either way.
TEST_F(ReaderFedDictionary, OnlyTheClassThatStatesItHasTheStandardHashKey) {
  const struct {
    const char* name;
    std::function<TCustomMultiDD*(TComponent*)> make;
    bool standard;
  } rows[] = {
      {"TKivoMultiFileDD", [](TComponent* o) { return new TKivoMultiFileDD(o); }, true},
      {"TKivoMultiStreamDD", [](TComponent* o) { return new TKivoMultiStreamDD(o); }, true},
      {"TStatedKeyDD", [](TComponent* o) { return new TStatedKeyDD(o); }, true},
      {"TSilentKeyDD", [](TComponent* o) { return new TSilentKeyDD(o); }, false},
      {"TSeqNoBlindDD", [](TComponent* o) { return new TSeqNoBlindDD(o); }, false},
      {"TMemoryDD", [](TComponent* o) { return new TMemoryDD(o); }, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TCustomMultiDD* dd = row.make(&form_);
    EXPECT_EQ(dd->HasStandardHashKey(), row.standard);
    // Only the stream dictionaries get records; the other classes are checked only for
    // HasStandardHashKey.
    if (auto* stream_dd = As<TKivoMultiStreamDD>(dd)) {
      stream_dd->Dictionary()->Stream().WriteString(
          testing::CsvDictionary({{"File", "1252", "", "Datei"}, {"File", "936", "", "Wenjian"}}));
      EXPECT_EQ(dd->GetDisplayValue("File", "1252", ""), "Datei");
      EXPECT_EQ(dd->GetDisplayValue("File", "936", ""), "Wenjian");
      EXPECT_EQ(dd->GetDisplayValue("Edit", "936", ""), "Edit");
    }
  }
}

// The first error in the order of the records is raised, whether each key is checked at once (with
// a filter) or a few records late (without): a duplicate before a record that cannot be read,
// or the other way round; the records before the error stay.
TEST_F(ReaderFedDictionary, TheFirstErrorInRecordOrderIsRaisedWithOrWithoutAFilter) {
  // Header line for the cases that use the DFM text reader.
  const std::string header = "DDKey,CodePage,SeqNo,DisplayValue,\r\n";
  // Builds a binary source: the field count, the four length-prefixed field names, and a record
  // count of three, followed by two records with key "a" and code page "1" that differ only in
  // value, plus the bytes passed in as the third record.
  auto binary = [](const std::string& third_record) {
    using testing::Int32LE;
    using testing::LengthPrefixed;
    std::string out = Int32LE(4);
    for (const char* name : {"DDKey", "CodePage", "SeqNo", "DisplayValue"}) {
      out += LengthPrefixed(name);
    }
    out += Int32LE(3);
    for (const char* value : {"x", "y"}) {
      out += LengthPrefixed("a") + LengthPrefixed("1") + Int32LE(-1) + LengthPrefixed(value);
    }
    return out + third_record;
  };
  // The error both duplicate records raise; the empty sequence number leaves a trailing tab.
  const std::string duplicate = "Duplicate hash list entry: a\t1\t";
  const struct {
    const char* name;
    const char* reader_id;
    std::string bytes;
    std::string error;
    // The records the table holds after the failure: in every case, just the first record.
    int kept;
  } rows[] = {
      {"DFM, duplicate first", "KivoTextDFM", header + "a,1,,x,\r\na,1,,y,\r\nb,1,,#,\r\n",
       duplicate, 1},
      {"DFM, unreadable record first", "KivoTextDFM", header + "a,1,,x,\r\nb,1,,#,\r\na,1,,y,\r\n",
       "'' is not a valid integer value", 1},
      {"binary, duplicate first", "KivoBinary", binary(testing::Int32LE(-2)), duplicate, 1},
      {"binary, duplicate last", "KivoBinary", binary(""), duplicate, 1},
  };
  for (const auto& row : rows) {
    for (bool filter : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (filter ? ", filtered" : ""));
      auto* dd = new TKivoMultiStreamDD(&form_);
      dd->SetDDReaderID(row.reader_id);
      dd->Dictionary()->Stream().WriteString(row.bytes);
      // A filter that leaves accept unchanged, so the records go through the filtered build path.
      if (filter) {
        dd->OnBuildingDD = [](TObject*, const std::string&, const std::string&, const std::string&,
                              bool&) {};
      }
      EXPECT_TRUE(Raises<Exception>([&] { dd->GetDisplayValue("a", "1", ""); }, row.error));
      // The failed build leaves the dictionary unloaded, but its records up to the error remain
      // for RecordCount.
      EXPECT_FALSE(dd->IsLoaded());
      EXPECT_EQ(dd->RecordCount(), row.kept);
    }
  }
  // A reader of the application that fails right after the duplicate.
  for (bool filter : {false, true}) {
    SCOPED_TRACE(filter ? "memory reader, filtered" : "memory reader");
    TMemoryDD* dd = Make({{"a", "1", "", "x"}, {"a", "1", "", "y"}, {"b", "1", "", "z"}});
    // The reader fails right after the second record, which is the duplicate; the duplicate error
    // is still the one raised.
    dd->fail_after = 2;
    if (filter) {
      dd->OnBuildingDD = [](TObject*, const std::string&, const std::string&, const std::string&,
                            bool&) {};
    }
    EXPECT_TRUE(Raises<EHashList>([&] { dd->GetDisplayValue("a", "1", ""); }, duplicate));
    // The controls bracket stays balanced on both the filtered and the unfiltered path.
    EXPECT_EQ(dd->enable_calls, dd->disable_calls);
  }
}

// A reader that knows its source's size, as a data set's may, offers it through ISourceSize, and
// the build asks for it whatever the reader's class; with no records announced it has no use.
TEST_F(Dictionary, TheBuildAsksAnyReaderThatKnowsItsSourceSize) {
  TMemoryDD* dd = Make({});
  // The reader does not set an announced count here; with one, the build asks for the size.
  SizedMemoryReader reader(kFields, {{"Open", "1252", "", "Auf"}, {"Close", "1252", "", "Zu"}},
                           4096);
  // Called directly, so this reader, not one from BuildDictionary, fills the table.
  dd->BuildHashTable(reader);
  EXPECT_EQ(reader.asked, 1);
  EXPECT_EQ(dd->GetDisplayValue("Close", "1252", ""), "Zu");
  // With zero records announced, the next build does not ask for the size, and the counter stays
  // at 1.
  reader.Announce(0);
  dd->BuildHashTable(reader);
  EXPECT_EQ(reader.asked, 1);
  EXPECT_EQ(dd->GetDisplayValue("Open", "1252", ""), "Auf");
}

}  // namespace
}  // namespace kivo
