#include "kivo/formtexts/KeptTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kivo/core/KivoCore.h"
#include "kivo/core/KivoMultiClassMethod.h"
#include "kivo/core/KivoMultiDD.h"
#include "kivo/rtl/controls/ComCtrls.h"
#include "kivo/rtl/formfile/FormFile.h"

namespace kivo {
namespace {

// A dictionary that answers every key as "<key>" and notes the keys asked.
class TMarkingDD : public TCustomMultiDD {
  KIVO_CLASS(TMarkingDD, TCustomMultiDD)

  explicit TMarkingDD(TComponent* owner) : TCustomMultiDD(owner) {}

  void BuildDictionary() override {}
  std::string GetDisplayValue(const std::string& dd_key, const std::string& /*code_page*/,
                              const std::string& /*seq_no*/) override {
    asked.push_back(dd_key);
    return "<" + dd_key + ">";
  }

  std::vector<std::string> asked;
};

KIVO_DESCRIBE_CLASS(TMarkingDD) {}

// A form of another application: its own form class, a grid and a field of classes the platform
// does not know, and known classes with properties it does not model.
constexpr const char* kForm = R"(object OrdersForm: TOrdersForm
  Left = 0
  Top = 0
  Width = 640
  Height = 480
  Caption = 'Orders'
  OldCreateOrder = False
  object Grid: TMyGrid
    Left = 8
    Caption = 'Grid'
    Hint = 'All orders'
    Text = 'grid data'
    Items.Strings = (
      'One'
      'Two')
    Filter = 'Orders|*.ord'
    Columns = <
      item
        FieldName = 'NAME'
        Title.Caption = 'Name'
      end>
  end
  object Field: TStringField
    DisplayLabel = 'Customer'
    FieldName = 'CUSTOMER'
    Hint = 'The customer'
  end
  object Search: TEdit
    TextHint = 'Search'
    Caption = 'kept on a known class'
  end
  object Go: TButton
    Caption = 'Go'
    CommandLinkHint = 'Start the search'
  end
end
)";

class KeptTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterMoreClassMethods(*KivoClassMethodStorage);
    standard_tree_ = Dump();
  }
  void TearDown() override { UnRegisterKeptTexts(); }

  // The registry as class names with their handlers' addresses, depth first.
  std::string Dump() const {
    std::string out;
    std::vector<std::pair<const TClassMethod*, int>> pending;
    for (int i = KivoClassMethodStorage->Count() - 1; i >= 0; --i)
      pending.emplace_back(static_cast<const TClassMethod*>(KivoClassMethodStorage->Items(i)), 0);
    while (!pending.empty()) {
      auto [entry, depth] = pending.back();
      pending.pop_back();
      out += std::string(static_cast<size_t>(depth) * 2, ' ') + entry->MethodClass()->Name() + " " +
             std::to_string(reinterpret_cast<uintptr_t>(entry->Proc())) + "\n";
      std::vector<const TClassMethod*> children;
      for (const TClassMethod* c = entry->FirstChild(); c != nullptr; c = c->NextSibling())
        children.push_back(c);
      for (auto c = children.rbegin(); c != children.rend(); ++c)
        pending.emplace_back(*c, depth + 1);
    }
    return out;
  }

  // The form read leniently, walked whole with a marking dictionary; returns it as written.
  std::string Translate(TTextRules rules, std::vector<std::string>* asked = nullptr) {
    RegisterKeptTexts(std::move(rules));
    TFormReadOptions options;
    options.file_name = "Orders.dfm";
    options.strict = false;
    const std::unique_ptr<TComponent> form = ReadForm(kForm, options);
    TComponent holder(nullptr);
    auto* dd = new TMarkingDD(&holder);
    dd->ReplaceComLanguage(form.get(), "de", "", nullptr, true, true, true, false);
    if (asked != nullptr) *asked = dd->asked;
    return WriteForm(*form);
  }

  TKivoCore core_;
  std::string standard_tree_;
};

TEST_F(KeptTexts, TheDefaultRulesTranslateKeptTextsAfterTheClassHandlers) {
  TFormReadOptions options;
  options.strict = false;
  std::string expected = WriteForm(*ReadForm(kForm, options));
  for (const char* text : {"Orders", "All orders", "Grid", "One", "Two", "Name", "Customer",
                           "The customer", "Search", "kept on a known class", "Go"}) {
    const std::string quoted = "'" + std::string(text) + "'";
    const size_t at = expected.find(quoted);
    ASSERT_NE(at, std::string::npos) << text;
    expected.replace(at, quoted.size(), "'<" + std::string(text) + ">'");
  }
  const std::string filter = "'Orders|*.ord'";
  expected.replace(expected.find(filter), filter.size(), "'<Orders>|*.ord'");

  std::vector<std::string> asked;
  EXPECT_EQ(Translate(TTextRules::Default(), &asked), expected);
  // Each text once: the class handlers' (the form's caption, the edit's hint, the button's
  // caption) and the walk's (a control's hint), and the kept values.
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, (std::vector<std::string>{"All orders", "Customer", "Go", "Grid", "Name", "One",
                                             "Orders", "Orders", "Search", "The customer", "Two",
                                             "kept on a known class"}));
}

TEST_F(KeptTexts, AUserTableAddsAndRemoves) {
  TTextRules rules = TTextRules::Default();
  rules.Parse(
      "-TMyGrid Hint\n"  // the walk translates a control's hint itself: this changes nothing
      "-TMy* Items.Strings\n"
      "-* Filter\n"
      "+TButtonControl CommandLinkHint\n"
      "-TEdit Caption\n"
      "+TStringField FieldName\n",
      "app.rules");
  const std::string form = Translate(std::move(rules));
  for (const char* line :
       {"    Hint = '<All orders>'\n", "      'One'\n", "    Filter = 'Orders|*.ord'\n",
        "    CommandLinkHint = '<Start the search>'\n", "    Caption = 'kept on a known class'\n",
        "    FieldName = '<CUSTOMER>'\n", "        FieldName = 'NAME'\n"}) {
    EXPECT_NE(form.find(line), std::string::npos) << line << form;
  }
}

TEST_F(KeptTexts, UnregisteringGivesBackEveryHandler) {
  RegisterKeptTexts(TTextRules::Default());
  EXPECT_NE(Dump(), standard_tree_);
  RegisterKeptTexts(TTextRules());  // again: new rules, nothing chained twice
  UnRegisterKeptTexts();
  EXPECT_EQ(Dump(), standard_tree_);
  UnRegisterKeptTexts();  // not installed: nothing happens
  EXPECT_EQ(Dump(), standard_tree_);

  // Without the handler, kept texts stay as they were read.
  TFormReadOptions options;
  options.strict = false;
  const std::unique_ptr<TComponent> form = ReadForm(kForm, options);
  TComponent holder(nullptr);
  auto* dd = new TMarkingDD(&holder);
  dd->ReplaceComLanguage(form.get(), "de", "", nullptr, true, true, true, false);
  EXPECT_NE(WriteForm(*form).find("    Caption = 'Grid'\n"), std::string::npos);
}

TEST_F(KeptTexts, AHandlerWithoutProcedureStillShadowsItsAncestors) {
  // An application silences its list views; the kept texts of its own list views still count.
  KivoClassMethodStorage->RegisterClassMethod(TListView::StaticClass(), nullptr);
  RegisterKeptTexts(TTextRules::Default());
  TFormReadOptions options;
  options.strict = false;
  const std::unique_ptr<TComponent> form = ReadForm(
      "object F: TForm\n"
      "  object List: TListView\n"
      "    Columns = <\n"
      "      item\n"
      "        Caption = 'Name'\n"
      "      end>\n"
      "    Title = 'Kept'\n"
      "  end\n"
      "end\n",
      options);
  TComponent holder(nullptr);
  auto* dd = new TMarkingDD(&holder);
  dd->ReplaceComLanguage(form.get(), "de", "", nullptr, true, true, true, false);
  const std::string written = WriteForm(*form);
  EXPECT_NE(written.find("Caption = 'Name'"), std::string::npos) << written;
  EXPECT_NE(written.find("Title = '<Kept>'"), std::string::npos) << written;
  UnRegisterKeptTexts();
  KivoClassMethodStorage->UnRegisterClassMethod(TListView::StaticClass());
}

}  // namespace
}  // namespace kivo
