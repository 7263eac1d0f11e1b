/*
 * Tests the form-file text layer and the component reader and writer built on it. ParseFormText
 * turns text into a TFormObject tree, and FormObjectToText lays that tree out again; the tests
 * expect the layout to be stable under a second round trip. ReadForm and ReadFormInto build
 * components through the classes registered with KIVO_DEFINE_CLASS. They set properties, resolve
 * component references, including forward ones, and bind events to methods of the root by name,
 * and only then run Loaded. WriteForm writes the components back. Strict options raise
 * EFormFileError naming the file and line. Lenient options keep unknown classes, properties and
 * values so they can be written back, and can list them in options.kept.
 */
#include "kivo/rtl/formfile/FormFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kivo/rtl/Collection.h"
#include "kivo/rtl/Stream.h"
#include "kivo/rtl/controls/ActnList.h"
#include "kivo/rtl/controls/ExtCtrls.h"
#include "kivo/rtl/controls/Menus.h"
#include "kivo/rtl/controls/StdCtrls.h"
#include "support/Errors.h"

namespace kivo {
namespace {

using testing::Raises;

// --- Test classes: a form class with methods, a component that records Loaded and holds one
// property of each kind.

std::vector<std::string>& LoadedLog() {
  // The log is shared by every test through this static. TRecorder::Loaded appends to it, so a
  // test that checks it clears it before reading.
  static std::vector<std::string> log;
  return log;
}

// A form class whose methods are registered by name, so that event values in form text such as
// OnPing = Button1Click can be bound to them. Button1Click only counts its calls, which lets a
// test prove that a bound event reaches this instance.
class TFilerTestForm : public TForm {
  KIVO_CLASS(TFilerTestForm, TForm)
  explicit TFilerTestForm(TComponent* owner) : TForm(owner) {}
  void Button1Click(TObject* /*sender*/) { ++clicks; }
  void Other(TObject* /*sender*/, int /*x*/) {}
  int clicks = 0;
};
KIVO_DEFINE_CLASS(TFilerTestForm) {
  b.Method("Button1Click", &TFilerTestForm::Button1Click);
  // Other takes an extra int, so its signature differs from TNotifyEvent. Binding OnPing to it
  // raises the signature-mismatch error checked in the strict-error cases.
  b.Method("Other", &TFilerTestForm::Other);
}

enum TTestMode { tmOff, tmSlow, tmFast };
// The names are listed in the order of the enum values, so tmFast maps to index 2. Both the Mode
// and the Modes property read and write their identifiers through this one table.
const TEnumInfo& TestModeInfo() {
  static const TEnumInfo info{"TTestMode", {"tmOff", "tmSlow", "tmFast"}};
  return info;
}

// A collection item with one string property and one component property. It shows that references
// written inside collection items, to the root or to a sibling, are resolved like top-level ones.
class TTestItem : public TCollectionItem {
  KIVO_CLASS(TTestItem, TCollectionItem)
  explicit TTestItem(TCollection* c) : TCollectionItem(c) {}
  std::string text;
  TComponent* target = nullptr;
};
KIVO_DEFINE_CLASS(TTestItem) {
  b.String(
      "Text", [](const TTestItem& i) { return i.text; },
      [](TTestItem& i, const std::string& v) { i.text = v; });
  b.Component(
      "Target", [](const TTestItem& i) { return i.target; },
      [](TTestItem& i, TComponent* v) { i.target = v; });
}

// A component with one registered property of each kind the reader supports. This covers integer,
// boolean, enumeration, set, string, float, component reference, collection, binary data via
// DefineProperties, and event.
class TRecorder : public TComponent {
  KIVO_CLASS(TRecorder, TComponent)
  explicit TRecorder(TComponent* owner)
      : TComponent(owner), items(std::make_unique<TCollection>(TTestItem::StaticClass())) {}
  // Base Loaded runs first, then the log records the name and, if set, the peer's name. "R1->R2"
  // for R1 therefore proves that R1's forward reference to R2 was resolved before any Loaded call.
  void Loaded() override {
    TComponent::Loaded();
    LoadedLog().push_back(Name() + (peer != nullptr ? "->" + peer->Name() : std::string()));
  }
  void DefineProperties(TFiler& filer) override {
    // The fourth argument tells the filer whether to write Blob, so an empty blob is left out of
    // the written form.
    filer.DefineBinaryProperty(
        "Blob",
        [this](TStream& s) {
          // The reader is handed a stream positioned at the start of the data. The blob takes
          // every byte from there to the end: for "{00FF10}" that is three bytes.
          blob.assign(static_cast<size_t>(s.Size() - s.Position()), '\0');
          s.ReadBuffer(blob.data(), static_cast<int64_t>(blob.size()));
        },
        [this](TStream& s) { s.WriteString(blob); }, !blob.empty());
  }
  int count = 0;
  bool flag = false;
  TTestMode mode = tmOff;
  TSet<TTestMode> modes;
  std::string text;
  double ratio = 0;
  TComponent* peer = nullptr;
  std::unique_ptr<TCollection> items;
  std::string blob;
  TNotifyEvent OnPing;
};
// Count, Flag, Mode and Modes declare defaults. In kRecorderForm, R2 is written with only its Peer
// line, and the writer's output must match that exactly.
KIVO_DEFINE_CLASS(TRecorder) {
  b.Integer(
       "Count", [](const TRecorder& r) { return r.count; },
       [](TRecorder& r, int v) { r.count = v; })
      .Default(0);
  b.Boolean(
       "Flag", [](const TRecorder& r) { return r.flag; }, [](TRecorder& r, bool v) { r.flag = v; })
      .Default(false);
  b.Enumeration(
       "Mode", TestModeInfo(), [](const TRecorder& r) { return r.mode; },
       [](TRecorder& r, TTestMode v) { r.mode = v; })
      .Default(tmOff);
  b.Set(
       "Modes", TestModeInfo(), [](const TRecorder& r) { return r.modes; },
       [](TRecorder& r, TSet<TTestMode> v) { r.modes = v; })
      .Default(TSet<TTestMode>{});
  b.String(
      "Text", [](const TRecorder& r) { return r.text; },
      [](TRecorder& r, const std::string& v) { r.text = v; });
  b.Float(
      "Ratio", [](const TRecorder& r) { return r.ratio; },
      [](TRecorder& r, double v) { r.ratio = v; });
  b.Component(
      "Peer", [](const TRecorder& r) { return r.peer; },
      [](TRecorder& r, TComponent* v) { r.peer = v; });
  b.Collection(
      "Items", [](const TRecorder& r) { return r.items.get(); },
      [](TRecorder& r, TCollection* v) { r.items->Assign(v); });
  // An event property is stored as a method name in the text and bound to a method of the form
  // being read.
  b.Event("OnPing", &TRecorder::OnPing);
}

// A component class without factory: it cannot be created by name.
class TAbstractPart : public TComponent {
  // Run is pure virtual, so no instance can be made. Naming this class in a form is expected to
  // fail with "cannot be created", both as a child and as the root.
  KIVO_CLASS(TAbstractPart, TComponent)
  explicit TAbstractPart(TComponent* owner) : TComponent(owner) {}
  virtual void Run() = 0;
};
KIVO_DEFINE_CLASS(TAbstractPart) {}

// Components that fail while they are read: when placed in their parent, when loaded.
class TUnplaceable : public TComponent {
  KIVO_CLASS(TUnplaceable, TComponent)
  explicit TUnplaceable(TComponent* owner) : TComponent(owner) {}
  // Throws while the reader places the component in its parent. The expected message wraps "no
  // place" with the component, its class and the parent, then the file position.
  void SetParentComponent(TComponent* /*parent*/) override { throw Exception("no place"); }
};
KIVO_DEFINE_CLASS(TUnplaceable) {}

class TUnloadable : public TComponent {
  KIVO_CLASS(TUnloadable, TComponent)
  explicit TUnloadable(TComponent* owner) : TComponent(owner) {}
  void Loaded() override {
    TComponent::Loaded();
    // Throws after base Loaded, so the failure comes from the loading pass that runs after the
    // whole tree is read. Its expected message names the file but has no line.
    throw Exception("no load");
  }
};
KIVO_DEFINE_CLASS(TUnloadable) {}

// Default read options are strict: Lenient below only switches strict off. file_name is what error
// messages show before ":line".
TFormReadOptions Strict(std::string file = "Test.dfm") {
  TFormReadOptions o;
  o.file_name = std::move(file);
  return o;
}
TFormReadOptions Lenient(std::string file = "Test.dfm") {
  TFormReadOptions o = Strict(std::move(file));
  o.strict = false;
  return o;
}

// --- Syntax

TEST(FormSyntaxTest, ReadsEveryKindOfValue) {
  // One property for each value syntax: signed decimal, $ hexadecimal, float, a string built from
  // quoted pieces, # codes and a + continuation, a dotted identifier, a set, a parenthesised list
  // spread over two lines, a collection with one full and one empty item, binary hex over several
  // lines, and two character codes.
  const std::string text =
      "object F: TX\n"
      "  A = -12\n"
      "  B = $FF\n"
      "  C = 1.5\n"
      "  D = 'it''s'#13#10'ok' +\n"
      "    ' more'\n"
      "  E = Form1.Button1\n"
      "  F = [a, b]\n"
      "  G = ( 'x'\n 'y' )\n"
      "  H = <\n    item\n      N = 1\n    end\n    item\n    end>\n"
      "  I = {\n  0A0b\n  FF }\n"
      "  J = #$41#233\n"
      "  K = #1071\n"
      "end\n";
  TFormObject obj = ParseFormText(text, "t.dfm");
  // Properties A through K give 11 entries.
  ASSERT_EQ(obj.properties.size(), 11u);
  const auto& p = obj.properties;
  EXPECT_EQ(p[0].value.integer, -12);
  EXPECT_EQ(p[1].value.integer, 255);
  EXPECT_EQ(p[2].value.kind, TFormValue::kFloat);
  EXPECT_DOUBLE_EQ(p[2].value.number, 1.5);
  EXPECT_EQ(p[3].value.text, "it's\r\nok more");
  EXPECT_EQ(p[4].value.kind, TFormValue::kIdent);
  EXPECT_EQ(p[4].value.text, "Form1.Button1");
  ASSERT_EQ(p[5].value.items.size(), 2u);
  EXPECT_EQ(p[5].value.items[1].text, "b");
  ASSERT_EQ(p[6].value.items.size(), 2u);
  EXPECT_EQ(p[6].value.items[1].text, "y");
  ASSERT_EQ(p[7].value.collection.size(), 2u);
  EXPECT_EQ(p[7].value.collection[0][0].name, "N");
  EXPECT_TRUE(p[7].value.collection[1].empty());
  // Hex digits in a binary value may be upper or lower case and may be split across lines and
  // spaces. "0A0b FF" gives the three bytes 0x0A, 0x0B, 0xFF.
  EXPECT_EQ(p[8].value.text, std::string("\x0A\x0B\xFF", 3));
  EXPECT_EQ(p[9].value.text, "A\xC3\xA9");  // a code above 127 is a character, as UTF-8
  EXPECT_EQ(p[10].value.text, "\xD0\xAF");  // a code above 255 becomes UTF-8
  EXPECT_EQ(p[10].line, 21);

  // The layout reads back to the same tree and is stable.
  std::string layout = FormObjectToText(obj);
  // Stable means a second parse and write gives the same text, not that the first layout equals
  // the input.
  EXPECT_EQ(FormObjectToText(ParseFormText(layout, "t.dfm")), layout);
}

TEST(FormSyntaxTest, LaysOutValuesLikeAFormDesigner) {
  const std::string text =
      "object F: TX\n"
      "  S = 'a'#9'b'#39'c'\n"
      "  L = (\n"
      "    'one'\n"
      "    'two')\n"
      "  C = <\n"
      "    item\n"
      "      N = 1\n"
      "    end>\n"
      "  E = <>\n"
      "  B = {\n"
      "    000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F\n"
      "    20}\n"
      "  Z = {}\n"
      "  object TY\n"
      "  end\n"
      "end\n";
  // The layout changes only S. #39 becomes a doubled quote inside the quoted piece, while the tab
  // stays a # code. The list, collection, empty collection, empty binary value and nested object
  // keep their input shape. The 33-byte binary value is split into a 64-digit line of 32 bytes and
  // a line with the remaining byte.
  std::string layout = FormObjectToText(ParseFormText(text, "t.dfm"));
  EXPECT_EQ(layout,
            "object F: TX\n"
            "  S = 'a'#9'b''c'\n"
            "  L = (\n"
            "    'one'\n"
            "    'two')\n"
            "  C = <\n"
            "    item\n"
            "      N = 1\n"
            "    end>\n"
            "  E = <>\n"
            "  B = {\n"
            "    000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F\n"
            "    20}\n"
            "  Z = {}\n"
            "  object TY\n"
            "  end\n"
            "end\n");
}

TEST(FormSyntaxTest, MalformedTextGivesItsLine) {
  struct Case {
    std::string text;
    std::string message;
  };
  // Every message ends with "at m.dfm:N", where N is the line on which the parser found the
  // problem. For an unterminated value, that is the line where the value began.
  const std::vector<Case> cases = {
      {"object F: TX\n  S = 'abc\nend\n", "Unterminated string at m.dfm:2"},
      {"object F: TX\n  B = {\n 0G }\nend\n",
       "Invalid hexadecimal digit 'G' in binary value at m.dfm:3"},
      {"object F: TX\n  B = {0}\nend\n",
       "Odd number of hexadecimal digits in binary value at m.dfm:2"},
      {"object F: TX\n  B = {00\n", "Unterminated binary value at m.dfm:2"},
      {"object F: TX\n  object B: TY\n  end\n",
       "'end' expected for F (TX) opened at line 1, found end of file at m.dfm:4"},
      {"object F: TX\n  A 1\nend\n", "'=' expected after property name 'A' at m.dfm:2"},
      {"object F: TX\n  A = ?\nend\n", "Unexpected character '?' at m.dfm:2"},
      {"object F: TX\n  A = \nend\n", "Value expected, found 'end' at m.dfm:3"},
      {"object F: TX\n  A = 99999999999999999999\nend\n", "Integer value out of range at m.dfm:2"},
      {"object F: TX\n  A = [a b]\nend\n", "',' or ']' expected in set, found 'b' at m.dfm:2"},
      {"object F: TX\n  A = <item X = 1>\nend\n",
       "'end' expected for the item opened at line 2, found '>' at m.dfm:2"},
      {"object F: TX\nend\nobject G: TX\nend\n", "Text after the end of the form at m.dfm:3"},
      {"thing F: TX\nend\n", "'object' expected, found 'thing' at m.dfm:1"},
      {"", "'object' expected, found end of file at m.dfm:1"},
      {"object F: TX\n  A = \x01\nend\n", "Unexpected character '#1' at m.dfm:2"},
      {"object F: TX\n  A = $11111111111111111\nend\n", "Integer value out of range at m.dfm:2"},
      {"object F: TX\n  A = $\nend\n", "Hexadecimal digits expected after '$' at m.dfm:2"},
      {"object F: TX\n  A = 1e999\nend\n", "Invalid floating point value '1e999' at m.dfm:2"},
      {"object F: TX\n  A = #1114112\nend\n", "Invalid character code at m.dfm:2"},
      {"object F: TX\n  A = #x\nend\n", "Character code expected after '#' at m.dfm:2"},
      {"object 1\nend\n", "Component name or class expected at m.dfm:1"},
      {"object F: 1\nend\n", "Class name expected after ':' at m.dfm:1"},
      {"object F.G: TX\nend\n", "Invalid object header 'F.G' at m.dfm:1"},
      {"object F: TX [x]\nend\n", "Index expected at m.dfm:1"},
      {"object F: TX [1\nend\n", "']' expected after the index at m.dfm:2"},
      {"object F: TX\n  A = <\n    item [1 end>\nend\n", "']' expected after the index at m.dfm:3"},
      {"object TX\n  A = 1\n  42\n",
       "'end' expected for TX (TX) opened at line 1, found '42' at m.dfm:3"},
      {"object F: TX\n  A = -x\nend\n", "Number expected after sign at m.dfm:2"},
      {"object F: TX\n  A = 'a' + 1\nend\n", "String expected after '+' at m.dfm:2"},
      {"object F: TX\n  A =", "Value expected, found end of file at m.dfm:2"},
      {"object F: TX\n  A = )\nend\n", "Value expected, found ')' at m.dfm:2"},
      {"object F: TX\n  A = ['x']\nend\n", "Set element expected, found a string at m.dfm:2"},
      {"object F: TX\n  A = ('a'\n", "')' expected, found end of file at m.dfm:3"},
      {"object F: TX\n  A = <x>\nend\n", "'item' or '>' expected, found 'x' at m.dfm:2"},
      {"object F: TX\n  A = <{00}>\nend\n", "'item' or '>' expected, found binary data at m.dfm:2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Raises checks both the exception type and the full message.
    EXPECT_TRUE(Raises<EFormFileError>([&] { ParseFormText(c.text, "m.dfm"); }, c.message));
  }
}

TEST(FormSyntaxTest, EveryIntegerReadsBackAsWritten) {
  // The edges of the 64-bit range, written in decimal as the writer writes them, and the
  // hexadecimal forms that stay within it.
  struct Case {
    std::string text;
    int64_t value;
  };
  // "-$8000000000000000" reads as INT64_MIN even though "$8000000000000000" alone is out of range
  // below. The sign is therefore taken into account before the range check.
  const std::vector<Case> cases = {
      {"-9223372036854775808", INT64_MIN},     {"9223372036854775807", INT64_MAX},
      {"-9223372036854775807", INT64_MIN + 1}, {"$7FFFFFFFFFFFFFFF", INT64_MAX},
      {"-$8000000000000000", INT64_MIN},       {"-$7FFFFFFFFFFFFFFF", INT64_MIN + 1},
      {"+$7FFFFFFFFFFFFFFF", INT64_MAX},       {"-0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TFormObject obj = ParseFormText("object F: TX\n  A = " + c.text + "\nend\n", "i.dfm");
    ASSERT_EQ(obj.properties.size(), 1u);
    EXPECT_EQ(obj.properties[0].value.kind, TFormValue::kInteger);
    EXPECT_EQ(obj.properties[0].value.integer, c.value);
    // Written in decimal, read back to the same value, and the layout is stable.
    const std::string layout = FormObjectToText(obj);
    TFormObject again = ParseFormText(layout, "i.dfm");
    EXPECT_EQ(again.properties[0].value.integer, c.value);
    EXPECT_EQ(FormObjectToText(again), layout);
  }

  // Every integer value the writer can meet, in a tree built in memory, reads back.
  for (int64_t value : {INT64_MIN, INT64_MIN + 1, int64_t{-1}, int64_t{0}, INT64_MAX}) {
    SCOPED_TRACE(value);
    TFormObject obj;
    obj.name = "F";
    obj.class_name = "TX";
    TFormValue::Property p;
    p.name = "A";
    p.value.integer = value;
    obj.properties.push_back(p);
    TFormValue set_item;
    set_item.integer = value;
    p.name = "S";
    // p still holds A's value after the push_back. It is reset before S is built as a set from the
    // single element set_item.
    p.value = TFormValue();
    p.value.kind = TFormValue::kSet;
    p.value.items.push_back(set_item);
    obj.properties.push_back(p);
    TFormObject read = ParseFormText(FormObjectToText(obj), "i.dfm");
    EXPECT_EQ(read.properties[0].value.integer, value);
    EXPECT_EQ(read.properties[1].value.items.at(0).integer, value);
  }

  // Above the signed range, and past its negative edge, a value is refused, never wrapped.
  for (const char* text : {"$8000000000000000", "$FFFFFFFFFFFFFFFF", "+$8000000000000000",
                           "9223372036854775808", "-9223372036854775809", "-$8000000000000001",
                           "[1, $8000000000000000]", "[1, 9223372036854775808]"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(Raises<EFormFileError>(
        [&] { ParseFormText(std::string("object F: TX\n  A = ") + text + "\nend\n", "i.dfm"); },
        "Integer value out of range at i.dfm:2"));
  }
}

TEST(FormSyntaxTest, RefusesHugeLinesAndDeepNesting) {
  // 10 << 20 is 10 MiB of characters on one line, well over the 1048576-byte line limit named in
  // the message.
  std::string huge = "object F: TX\n  S = '" + std::string(10 << 20, 'x') + "'\nend\n";
  EXPECT_TRUE(Raises<EFormFileError>([&] { ParseFormText(huge, "big.dfm"); },
                                     "Line longer than 1048576 bytes at big.dfm:2"));

  std::string deep;
  for (int i = 0; i < 1000; ++i) deep += "object TX\n";
  for (int i = 0; i < 1000; ++i) deep += "end\n";
  EXPECT_TRUE(Raises<EFormFileError>([&] { ParseFormText(deep, "deep.dfm"); },
                                     "Nesting deeper than 200 levels at deep.dfm:201"));

  std::string lists =
      "object F: TX\n  A = " + std::string(1000, '(') + std::string(1000, ')') + "\nend\n";
  EXPECT_TRUE(Raises<EFormFileError>([&] { ParseFormText(lists, "deep.dfm"); },
                                     "Nesting deeper than 200 levels at deep.dfm:2"));
}

// --- Reading and writing components

const char* const kRecorderForm =
    "object FilerForm1: TFilerTestForm\n"
    "  Tag = 3\n"
    "  Left = 0\n"
    "  Top = 0\n"
    "  Width = 320\n"
    "  Height = 240\n"
    "  Caption = 'Main'\n"
    "  object R1: TRecorder\n"
    "    Count = -5\n"
    "    Flag = True\n"
    "    Mode = tmFast\n"
    "    Modes = [tmOff, tmFast]\n"
    "    Text = 'caf\xC3\xA9 ''x'''#13#10\n"
    "    Ratio = 0.25\n"
    "    Peer = R2\n"
    "    Items = <\n"
    "      item\n"
    "        Text = 'first'\n"
    "        Target = FilerForm1\n"
    "      end\n"
    "      item\n"
    "        Target = R2\n"
    "      end>\n"
    "    OnPing = Button1Click\n"
    "    Blob = {\n"
    "      00FF10}\n"
    "  end\n"
    "  object R2: TRecorder\n"
    "    Peer = R1\n"
    "  end\n"
    "end\n";

TEST(FormReaderTest, ReadsPropertiesOfEveryKind) {
  LoadedLog().clear();
  // kRecorderForm is written exactly as the writer lays it out. The round trip at the end can
  // therefore compare whole strings.
  std::unique_ptr<TComponent> root = ReadForm(kRecorderForm, Strict());
  auto* form = As<TFilerTestForm>(root.get());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->Name(), "FilerForm1");
  EXPECT_EQ(form->Tag(), 3);
  EXPECT_EQ(form->Caption(), "Main");
  ASSERT_EQ(form->ComponentCount(), 2);
  auto* r1 = As<TRecorder>(form->Components(0));
  auto* r2 = As<TRecorder>(form->Components(1));
  ASSERT_NE(r1, nullptr);
  ASSERT_NE(r2, nullptr);
  EXPECT_EQ(r1->count, -5);
  EXPECT_TRUE(r1->flag);
  EXPECT_EQ(r1->mode, tmFast);
  EXPECT_EQ(r1->modes, (TSet<TTestMode>{tmOff, tmFast}));
  EXPECT_EQ(r1->text, "caf\xC3\xA9 'x'\r\n");
  EXPECT_DOUBLE_EQ(r1->ratio, 0.25);
  // R2 is declared after R1 in the text. R1's Peer is still resolved to the R2 instance.
  EXPECT_EQ(r1->peer, r2);  // a forward reference
  EXPECT_EQ(r2->peer, r1);
  ASSERT_EQ(r1->items->Count(), 2);
  EXPECT_EQ(static_cast<TTestItem*>(r1->items->Items(0))->text, "first");
  EXPECT_EQ(static_cast<TTestItem*>(r1->items->Items(0))->target, form);
  EXPECT_EQ(static_cast<TTestItem*>(r1->items->Items(1))->target, r2);
  EXPECT_EQ(r1->blob, std::string("\x00\xFF\x10", 3));
  ASSERT_TRUE(static_cast<bool>(r1->OnPing));
  // The event was bound by name to Button1Click on this form instance, so calling it raises the
  // form's click count.
  r1->OnPing(r1);
  EXPECT_EQ(form->clicks, 1);
  // Loaded runs after every reference is resolved, in creation order; states are cleared.
  EXPECT_EQ(LoadedLog(), (std::vector<std::string>{"R1->R2", "R2->R1"}));
  // A component in csLoading after a successful read would still be treated as mid-load.
  EXPECT_FALSE(r1->ComponentState().Contains(csLoading));
  EXPECT_FALSE(form->ComponentState().Contains(csLoading));

  // What the writer writes reads back and writes again to the same bytes.
  std::string written = WriteForm(*form);
  EXPECT_EQ(written, kRecorderForm);
  // A second read and write of the written text gives the same bytes again.
  EXPECT_EQ(WriteForm(*ReadForm(written, Strict())), written);
}

TEST(FormReaderTest, ReadIntoAnExistingRootReplacesCollections) {
  TFilerTestForm form(nullptr);
  // The pre-existing component is not named in the text and survives the read. That gives 3
  // components: Old, R1 and R2.
  auto* old = new TRecorder(&form);
  old->SetName("Old");
  ReadFormInto(form, kRecorderForm, Strict());
  EXPECT_EQ(form.ComponentCount(), 3);
  EXPECT_EQ(form.Name(), "FilerForm1");
  auto* r1 = As<TRecorder>(form.FindComponent("R1"));
  ASSERT_NE(r1, nullptr);
  // Reading a collection replaces its items.
  ReadFormInto(form,
               "object FilerForm1: TForm\n"
               "  object R3: TRecorder\n"
               "  end\n"
               "end\n",
               Strict());
  // The header's class TForm is accepted for a TFilerTestForm root, and R3 is added next to the
  // components already there.
  EXPECT_NE(form.FindComponent("R3"), nullptr);
  EXPECT_TRUE(Raises<EFormFileError>(
      [&] { ReadFormInto(form, "object X: TButton\nend\n", Strict()); },
      "The form's class TButton does not match TFilerTestForm at Test.dfm:1"));
}

TEST(FormReaderTest, StrictErrorsNameFileLineComponentAndProperty) {
  struct Case {
    std::string body;
    std::string message;
  };
  // Messages name the file, the line and, where there is one, the component with its class and the
  // property. The cases show several lookup rules. Property names and component names compare
  // without regard to case ('count' after 'Count', 'r' after 'R'). 4294967296 is parsed but does
  // not fit Count's int. A collection item's property is named with its index, as in
  // 'Items[0].Textx'. A name starting with a digit such as 1R is read as a number.
  const std::vector<Case> cases = {
      {"  object Button1: TButton\n    Captionx = 'x'\n  end\n",
       "Unknown property 'Captionx' of Button1 (TButton) at MainForm.dfm:3"},
      {"  object R: TRecorder\n    Count = 'x'\n  end\n",
       "Invalid value for property 'Count' of R (TRecorder) at MainForm.dfm:3"},
      {"  object R: TRecorder\n    Mode = tmNone\n  end\n",
       "Invalid value for property 'Mode' of R (TRecorder) at MainForm.dfm:3"},
      {"  object R: TRecorder\n    Count = 4294967296\n  end\n",
       "Integer value out of range for 'Count' at MainForm.dfm:3"},
      {"  object R: TRecorder\n    Items = <\n      item\n        Textx = ''\n      end>\n  end\n",
       "Unknown property 'Items[0].Textx' of R (TRecorder) at MainForm.dfm:5"},
      {"  object R: TRecorder\n    Peer = Nobody\n  end\n",
       "Unresolved reference 'Nobody' in 'Peer' of R (TRecorder) at MainForm.dfm:3"},
      {"  object R: TRecorder\n    Peer = Other.Button\n  end\n",
       "Unresolved reference 'Other.Button' in 'Peer' of R (TRecorder) at MainForm.dfm:3"},
      {"  object B: TButton\n    Action = R\n  end\n  object R: TRecorder\n  end\n",
       "Component R (TRecorder) does not fit 'Action' of B (TButton) at MainForm.dfm:3"},
      {"  object R: TRecorder\n    OnPing = Missing\n  end\n",
       "Method 'Missing' not found in TFilerTestForm, for 'OnPing' of R (TRecorder) at "
       "MainForm.dfm:3"},
      {"  object R: TRecorder\n    Count = 1\n    count = 2\n  end\n",
       "Duplicate property 'count' of R (TRecorder) at MainForm.dfm:4"},
      {"  object V: TVendorGrid\n  end\n", "Class TVendorGrid not found, for V at MainForm.dfm:2"},
      {"  object F: TFont\n  end\n",
       "Class TFont is not a component class, for F at MainForm.dfm:2"},
      {"  object R: TRecorder\n  end\n  object r: TRecorder\n  end\n",
       "A component named r already exists at MainForm.dfm:4"},
      {"  object 1R: TRecorder\n  end\n", "Invalid number '1R' at MainForm.dfm:2"},
      {"  object TVendorGrid\n  end\n", "Class TVendorGrid not found at MainForm.dfm:2"},
      {"  object P: TAbstractPart\n  end\n",
       "Class TAbstractPart cannot be created, for P at MainForm.dfm:2"},
      {"  object R: TRecorder\n    Blob = 'x'\n  end\n",
       "Binary data expected for 'Blob' of R (TRecorder) at MainForm.dfm:3"},
      {"  object M: TMemo\n    Lines = 'x'\n  end\n",
       "String list expected for 'Lines' of M (TMemo) at MainForm.dfm:3"},
      {"  object M: TMemo\n    Lines.Strings = 'x'\n  end\n",
       "String list expected for 'Lines.Strings' of M (TMemo) at MainForm.dfm:3"},
      {"  object M: TMemo\n    Lines = (\n      1)\n  end\n",
       "Strings expected in 'Lines' of M (TMemo) at MainForm.dfm:3"},
      {"  object R: TRecorder\n    OnPing = Other\n  end\n",
       "Method Other does not match the signature of event OnPing (OnPing of R (TRecorder) at "
       "MainForm.dfm:3)"},
      {"  object U: TUnplaceable\n  end\n",
       "no place (placing U (TUnplaceable) in FilerForm1 (TFilerTestForm)) at MainForm.dfm:2"},
      {"  object TUnplaceable\n  end\n",
       "no place (placing <unnamed> (TUnplaceable) in FilerForm1 (TFilerTestForm)) at "
       "MainForm.dfm:2"},
      {"  object L: TUnloadable\n  end\n", "no load (loading L (TUnloadable) from MainForm.dfm)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    std::string text = "object FilerForm1: TFilerTestForm\n" + c.body + "end\n";
    EXPECT_TRUE(Raises<EFormFileError>([&] { ReadForm(text, Strict("MainForm.dfm")); }, c.message));
  }
}

TEST(FormReaderTest, RootsOfClassesThatCannotBeRead) {
  struct Case {
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"object TAbstractPart\nend\n", "Class TAbstractPart cannot be created at Root.dfm:1"},
      {"\nobject F: TFont\nend\n", "Class TFont is not a component class at Root.dfm:2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_TRUE(Raises<EFormFileError>([&] { ReadForm(c.text, Strict("Root.dfm")); }, c.message));
  }
}

TEST(FormReaderTest, AFailedReadLeavesNothingBehind) {
  TFilerTestForm form(nullptr);
  auto* mine = new TRecorder(&form);
  mine->SetName("Mine");
  const std::string text =
      "object FilerForm1: TFilerTestForm\n"
      "  object A: TRecorder\n"
      "  end\n"
      "  object B: TRecorder\n"
      "    Peer = Ghost\n"
      "  end\n"
      "end\n";
  EXPECT_TRUE(Raises<EFormFileError>(
      [&] { ReadFormInto(form, text, Strict()); },
      "Unresolved reference 'Ghost' in 'Peer' of B (TRecorder) at Test.dfm:5"));
  // The failed read destroys A and B, so only the component that was there before the read
  // remains.
  ASSERT_EQ(form.ComponentCount(), 1);
  EXPECT_EQ(form.Components(0), mine);
}

TEST(FormReaderTest, FailedReadIntoARootEndsItsLoadingState) {
  TFilerTestForm form(nullptr);
  EXPECT_TRUE(Raises<EFormFileError>(
      [&] { ReadFormInto(form, "object F: TForm\n  Bogus = 1\nend\n", Strict()); },
      "Unknown property 'Bogus' of F (TFilerTestForm) at Test.dfm:2"));
  // The failed read must not leave the root in its loading or reading state, where it would still
  // be treated as mid-read.
  EXPECT_FALSE(form.ComponentState().Contains(csLoading));
  EXPECT_FALSE(form.ComponentState().Contains(csReading));
}

TEST(FormReaderTest, InheritedBlocksDescribeComponentsTheRootHas) {
  TFilerTestForm form(nullptr);
  auto* base = new TRecorder(&form);
  base->SetName("Base");
  base->count = 1;
  const std::string text =
      "inherited FilerForm1: TFilerTestForm\n"
      "  inherited Base: TRecorder\n"
      "    Count = 7\n"
      "  end\n"
      "  object Added: TRecorder\n"
      "  end\n"
      "end\n";
  // An inherited block finds the existing Base by name and updates it in place instead of creating
  // a new component. The object block adds a new one.
  ReadFormInto(form, text, Strict());
  ASSERT_EQ(form.ComponentCount(), 2);
  EXPECT_EQ(form.Components(0), base);
  EXPECT_EQ(base->count, 7);
  const std::string written = WriteForm(form);
  // 36 is the length of "inherited FilerForm1: TFilerTestForm". The writer uses "inherited" for
  // the root read into, and again for Base.
  EXPECT_EQ(written.substr(0, 36), "inherited FilerForm1: TFilerTestForm");
  EXPECT_NE(written.find("  inherited Base: TRecorder\n    Count = 7\n  end\n"), std::string::npos);
  // An inherited block for a component of another class is refused.
  EXPECT_TRUE(Raises<EFormFileError>(
      [&] {
        // Base exists but is a TRecorder, so an inherited block claiming it is a TButton is
        // refused.
        ReadFormInto(form,
                     "object FilerForm1: TFilerTestForm\n  inherited Base: TButton\n  end\nend\n",
                     Strict());
      },
      "Inherited component Base (TRecorder) is not a TButton at Test.dfm:2"));
  // A component that the same read created is not the ancestor's: a second block naming it is a
  // second component of that name, in either mode.
  const std::string twice =
      "object F: TFilerTestForm\n"
      "  inherited B: TRecorder\n"
      "  end\n"
      "  inherited B: TRecorder\n"
      "    Count = 2\n"
      "  end\n"
      "end\n";
  // The first inherited B finds no B and creates one. The second block then counts as a duplicate
  // in strict mode and in lenient mode alike.
  for (const TFormReadOptions& options : {Strict(), Lenient()}) {
    SCOPED_TRACE(options.strict ? "strict" : "lenient");
    EXPECT_TRUE(Raises<EFormFileError>([&] { ReadForm(twice, options); },
                                       "A component named B already exists at Test.dfm:4"));
  }
}

// The reader learns which components it created only when an inherited block asks; one that
// asks before the others are created must still see them. A failed read into a root destroys
// what it created and takes the components that stay out of the loading state.
TEST(FormReaderTest, InheritedBlockAfterAnAncestorsOneStillSeesWhatTheReadCreated) {
  TFilerTestForm form(nullptr);
  auto* base = new TRecorder(&form);
  base->SetName("Base");
  const std::string text =
      "object FilerForm1: TFilerTestForm\n"
      "  inherited Base: TRecorder\n"
      "  end\n"
      "  inherited B: TRecorder\n"
      "  end\n"
      "  inherited B: TRecorder\n"
      "  end\n"
      "end\n";
  EXPECT_TRUE(Raises<EFormFileError>([&] { ReadFormInto(form, text, Strict()); },
                                     "A component named B already exists at Test.dfm:6"));
  ASSERT_EQ(form.ComponentCount(), 1);
  EXPECT_EQ(form.Components(0), base);
  EXPECT_FALSE(base->ComponentState().Contains(csLoading));
  EXPECT_FALSE(form.ComponentState().Contains(csLoading));
}

TEST(FormReaderTest, LenientModeKeepsWhatItDoesNotKnow) {
  const std::string text =
      "object Foreign: TVendorMainForm\n"
      "  Left = 10\n"
      "  OldCreateOrder = False\n"
      "  Font.Color = clVendorBlue\n"
      "  OnCreate = FormCreate\n"
      "  object Grid1: TVendorGrid\n"
      "    Left = 4\n"
      "    Vendor.Options = [voA, voB]\n"
      "    Bands = <\n"
      "      item\n"
      "        Caption = 'x'\n"
      "      end>\n"
      "    Blob = {\n"
      "      0102}\n"
      "    object R: TRecorder\n"
      "      Count = 2\n"
      "      Extra = 'kept'\n"
      "      Items = <\n"
      "        item\n"
      "          Text = 'a'\n"
      "          Color = 5\n"
      "        end>\n"
      "      Peer = Other.Thing\n"
      "    end\n"
      "  end\n"
      "  object Timer1: TVendorTimer\n"
      "    Interval = 100\n"
      "  end\n"
      "end\n";
  // In lenient mode an unregistered root class still reads: the root is a TUnknownForm that
  // remembers TVendorMainForm. Unknown children become TUnknownControl (Grid1) or
  // TUnknownComponent (Timer1). A registered class nested inside an unknown one, here R, is still
  // built as its real class.
  std::unique_ptr<TComponent> root = ReadForm(text, Lenient());
  ASSERT_NE(As<TUnknownForm>(root.get()), nullptr);
  EXPECT_EQ(FormClassName(*root), "TVendorMainForm");
  EXPECT_EQ(As<TControl>(root.get())->Left(), 10);
  auto* grid = As<TUnknownControl>(root->FindComponent("Grid1"));
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->Left(), 4);
  EXPECT_NE(As<TUnknownComponent>(root->FindComponent("Timer1")), nullptr);
  auto* r = As<TRecorder>(root->FindComponent("R"));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->count, 2);

  // Written back with nothing lost and nothing added: an object of an unknown class gets the
  // properties the file stored for it, the kept ones after the known ones; siblings keep their
  // order.
  const std::string written = WriteForm(*root);
  // Font.Color, a known nested property, is written before the kept OldCreateOrder, not in its
  // file order. R's kept Extra and its unresolved Peer come after its known Count and Items.
  EXPECT_EQ(written,
            "object Foreign: TVendorMainForm\n"
            "  Left = 10\n"
            "  Font.Color = clVendorBlue\n"
            "  OldCreateOrder = False\n"
            "  OnCreate = FormCreate\n"
            "  object Grid1: TVendorGrid\n"
            "    Left = 4\n"
            "    Vendor.Options = [voA, voB]\n"
            "    Bands = <\n"
            "      item\n"
            "        Caption = 'x'\n"
            "      end>\n"
            "    Blob = {\n"
            "      0102}\n"
            "    object R: TRecorder\n"
            "      Count = 2\n"
            "      Items = <\n"
            "        item\n"
            "          Text = 'a'\n"
            "          Color = 5\n"
            "        end>\n"
            "      Extra = 'kept'\n"
            "      Peer = Other.Thing\n"
            "    end\n"
            "  end\n"
            "  object Timer1: TVendorTimer\n"
            "    Interval = 100\n"
            "  end\n"
            "end\n");
  EXPECT_EQ(WriteForm(*ReadForm(written, Lenient())), written);

  // A value that does not fit a known property is written in the property's place, once.
  const std::string unfit = "object A: TForm\n  Left = True\nend\n";
  // True does not fit the integer Left. Lenient mode keeps the text and writes it where Left goes,
  // instead of the default 0.
  const std::string unfit_written = WriteForm(*ReadForm(unfit, Lenient()));
  EXPECT_NE(unfit_written.find("  Left = True\n"), std::string::npos);
  EXPECT_EQ(unfit_written.find("  Left = 0\n"), std::string::npos);
  EXPECT_EQ(WriteForm(*ReadForm(unfit_written, Lenient())), unfit_written);

  // Strict mode refuses the same file at its first unknown property.
  EXPECT_TRUE(Raises<EFormFileError>(
      [&] { ReadForm(text, Strict("Foreign.dfm")); },
      "Unknown property 'OldCreateOrder' of Foreign (TVendorMainForm) at Foreign.dfm:3"));
}

// For each case the same text is read twice. The strict read gives the error message, and the
// lenient read with options.kept set must record exactly one entry with that same message and its
// line. kind tells what was kept, and class_name is filled only for an unknown class.
TEST(FormReaderTest, LenientModeListsWhatItKeptWithTheErrorStrictModeRaises) {
  struct Case {
    std::string body;
    TFormKept::Kind kind;
    std::string class_name;
  };
  const std::vector<Case> cases = {
      {"  object Button1: TButton\n    Captionx = 'x'\n  end\n", TFormKept::kProperty, ""},
      {"  object R: TRecorder\n    Items = <\n      item\n        Textx = ''\n      end>\n  end\n",
       TFormKept::kProperty, ""},
      {"  object R: TRecorder\n    Count = 'x'\n  end\n", TFormKept::kValue, ""},
      {"  object R: TRecorder\n    Count = 4294967296\n  end\n", TFormKept::kValue, ""},
      {"  object R: TRecorder\n    Blob = 'x'\n  end\n", TFormKept::kValue, ""},
      {"  object M: TMemo\n    Lines = (\n      1)\n  end\n", TFormKept::kValue, ""},
      {"  object R: TRecorder\n    OnPing = Missing\n  end\n", TFormKept::kMethod, ""},
      {"  object R: TRecorder\n    Peer = Other.Button\n  end\n", TFormKept::kReference, ""},
      {"  object B: TButton\n    Action = R\n  end\n  object R: TRecorder\n  end\n",
       TFormKept::kValue, ""},
      {"  object V: TVendorGrid\n  end\n", TFormKept::kClass, "TVendorGrid"},
      {"  object TVendorGrid\n  end\n", TFormKept::kClass, "TVendorGrid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const std::string text = "object FilerForm1: TFilerTestForm\n" + c.body + "end\n";
    std::string strict_error;
    try {
      ReadForm(text, Strict("MainForm.dfm"));
    } catch (const EFormFileError& e) {
      strict_error = e.Message();
    }
    ASSERT_NE(strict_error, "");
    std::vector<TFormKept> kept;
    TFormReadOptions options = Lenient("MainForm.dfm");
    options.kept = &kept;
    ReadForm(text, options);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].kind, c.kind);
    EXPECT_EQ(kept[0].class_name, c.class_name);
    EXPECT_EQ(kept[0].message, strict_error);
    // The line is the number after the message's last ':', as in "MainForm.dfm:3" → 3.
    EXPECT_EQ(kept[0].line, std::stoi(strict_error.substr(strict_error.rfind(':') + 1)));
    // Strict reading lists nothing, not even what it met before its error.
    kept.clear();
    options.strict = true;
    // Setting kept does not change strict behaviour: the read still throws.
    EXPECT_THROW(ReadForm(text, options), EFormFileError);
    EXPECT_TRUE(kept.empty());
  }

  // An unregistered root class, and the events naming its methods, are how forms of other
  // applications are read: not listed. Everything kept inside an unknown class is, in order.
  const std::string text =
      "object Foreign: TVendorMainForm\n"
      "  Left = 10\n"
      "  OldCreateOrder = False\n"
      "  OnShow = FormShow\n"
      "  object Grid1: TVendorGrid\n"
      "    Left = 4\n"
      "    Vendor.Options = [voA, voB]\n"
      "    object Grid2: TVendorGrid\n"
      "      Top = True\n"
      "    end\n"
      "  end\n"
      "end\n";
  std::vector<TFormKept> kept;
  TFormReadOptions options = Lenient("Foreign.dfm");
  options.kept = &kept;
  ReadForm(text, options);
  std::vector<std::string> messages;
  for (const TFormKept& k : kept) messages.push_back(k.message);
  // Neither the unknown root class nor its OnShow method is listed. Each unknown child class is
  // listed, and so is each property kept inside it. Grid2's Top = True is listed as an invalid
  // value, so known properties of an unknown class are still checked.
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "Unknown property 'OldCreateOrder' of Foreign (TVendorMainForm) at "
                          "Foreign.dfm:3",
                          "Class TVendorGrid not found, for Grid1 at Foreign.dfm:5",
                          "Unknown property 'Vendor.Options' of Grid1 (TVendorGrid) at "
                          "Foreign.dfm:7",
                          "Class TVendorGrid not found, for Grid2 at Foreign.dfm:8",
                          "Invalid value for property 'Top' of Grid2 (TVendorGrid) at "
                          "Foreign.dfm:9",
                      }));
}

TEST(FormReaderTest, ObjectsTheirEnclosingComponentDoesNotTakeStayInside) {
  // A menu takes only menu items and an action list only actions; what else is read nested in
  // them is written back inside them, where it was read, so that a round trip moves nothing.
  const std::string text =
      "object Foreign: TVendorForm\n"
      "  Left = 1\n"
      "  object MainMenu1: TMainMenu\n"
      "    object Ribbon1: TVendorRibbon\n"
      "      object File1: TMenuItem\n"
      "        Caption = 'File'\n"
      "      end\n"
      "    end\n"
      "    object Edit1: TMenuItem\n"
      "      Caption = 'Edit'\n"
      "    end\n"
      "  end\n"
      "  object ActionList1: TActionList\n"
      "    object Timer1: TVendorTimer\n"
      "    end\n"
      "    object Button1: TButton\n"
      "    end\n"
      "  end\n"
      "end\n";
  // Ribbon1 inside the main menu, and Timer1 and Button1 inside the action list, are read in
  // lenient mode and must come back in the same nesting.
  std::unique_ptr<TComponent> root = ReadForm(text, Lenient());
  const std::string written = WriteForm(*root);
  const size_t menu = written.find("  object MainMenu1: TMainMenu\n");
  const size_t ribbon = written.find("    object Ribbon1: TVendorRibbon\n");
  const size_t file = written.find("      object File1: TMenuItem\n");
  const size_t actions = written.find("  object ActionList1: TActionList\n");
  const size_t timer = written.find("    object Timer1: TVendorTimer\n");
  const size_t button = written.find("    object Button1: TButton\n");
  ASSERT_NE(menu, std::string::npos) << written;
  ASSERT_NE(ribbon, std::string::npos) << written;
  ASSERT_NE(file, std::string::npos) << written;
  ASSERT_NE(actions, std::string::npos) << written;
  ASSERT_NE(timer, std::string::npos) << written;
  ASSERT_NE(button, std::string::npos) << written;
  // The found positions must rise in file order: menu, ribbon, File1, action list, timer, button.
  // This proves each object is written back inside the block it was read in.
  EXPECT_LT(menu, ribbon);
  EXPECT_LT(ribbon, file);
  EXPECT_LT(file, actions);
  EXPECT_LT(actions, timer);
  EXPECT_LT(timer, button);
  const std::string again = WriteForm(*ReadForm(written, Lenient()));
  EXPECT_EQ(again, written);
  // Checks that a second round trip also gives the same text, not only the first.
  EXPECT_EQ(WriteForm(*ReadForm(again, Lenient())), written);

  // The component it was read in goes first: what stayed inside it is written at the root.
  std::unique_ptr<TComponent> form = ReadForm(text, Lenient());
  delete form->FindComponent("ActionList1");
  const std::string without = WriteForm(*form);
  EXPECT_NE(without.find("\n  object Timer1: TVendorTimer\n"), std::string::npos) << without;
  EXPECT_NE(without.find("\n  object Button1: TButton\n"), std::string::npos) << without;
}

TEST(FormReaderTest, NestedObjectsGoToTheirEnclosingComponent) {
  const std::string text =
      "object FilerForm1: TFilerTestForm\n"
      "  object Panel1: TPanel\n"
      "    object Button1: TButton\n"
      "      OnClick = Button1Click\n"
      "    end\n"
      "  end\n"
      "end\n";
  // Strict mode, so every class and property here is known.
  std::unique_ptr<TComponent> root = ReadForm(text, Strict());
  auto* panel = As<TPanel>(root->FindComponent("Panel1"));
  auto* button = As<TButton>(root->FindComponent("Button1"));
  ASSERT_NE(panel, nullptr);
  ASSERT_NE(button, nullptr);
  // The root owns every component read. Nesting in the text sets the visual parent, Panel1 for
  // Button1.
  EXPECT_EQ(button->Owner(), root.get());
  EXPECT_EQ(button->Parent(), panel);
  EXPECT_EQ(panel->Parent(), root.get());
  // Clicking fires the OnClick that was bound by name to the form's Button1Click.
  button->Click();
  EXPECT_EQ(As<TFilerTestForm>(root.get())->clicks, 1);
  // Written nested again.
  std::string written = WriteForm(*root);
  EXPECT_NE(written.find("  object Panel1: TPanel\n"), std::string::npos);
  EXPECT_NE(written.find("    object Button1: TButton\n"), std::string::npos);
  EXPECT_NE(written.find("      OnClick = Button1Click\n"), std::string::npos);
  EXPECT_EQ(WriteForm(*ReadForm(written, Strict())), written);
}

TEST(FormReaderTest, DesigningStateReachesEveryComponent) {
  TFormReadOptions options = Strict();
  options.designing = true;
  // With designing set, csDesigning is placed on the root and on its components too; Components(1)
  // is R2.
  std::unique_ptr<TComponent> root = ReadForm(kRecorderForm, options);
  EXPECT_TRUE(root->ComponentState().Contains(csDesigning));
  EXPECT_TRUE(root->Components(1)->ComponentState().Contains(csDesigning));
}

TEST(FormReaderTest, ReadsAFileAndNamesItInErrors) {
  // A missing file raises EFOpenError, not EFormFileError. The message quotes the path and adds
  // the system's reason.
  EXPECT_TRUE(
      Raises<EFOpenError>([] { ReadFormFile("/nonexistent/x.dfm", Strict()); },
                          "Cannot open file \"/nonexistent/x.dfm\". No such file or directory"));
}

}  // namespace
}  // namespace kivo
